#pragma once
// Slide shows written outside a publishing run, both as viewer pages read by
// jsviewer.js: the trade-show generator FrmSshowGenerator (a folder
// "slideshow" for a stand, a CD or the web) and the quick slide show
// MakeSlideShow (catalogue, category, category with sub-groups, basket or
// album; viewed from the picture library or saved as a folder).
#include "platform/Database.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace zk::publishing {

// What these windows use of the main window and its neighbours; wired by the
// main window's table of other areas' windows, empty (nothing) in tests.
struct SlideShowServices {
    std::function<QWidget*()> MainWindow;
    std::function<QString()> ActiveChildName;        // objectName of the active child, "" when none
    std::function<bool()> CatalogueBrowserOpen;      // frmMain exists
    std::function<QString()> SelectedCategoryTag;    // tag of frmMain.CatTree's selected node, "" when none
    std::function<QVariant()> SelectedAlbumId;       // AlbumId of the album window
    std::function<void(const QString& windowName)> SetMenuProfile;
    std::function<void(bool)> SetBackEnabled;        // the main window's cmdBack
    std::function<void()> PopupThumbMenu;            // the main window's ThumbMenu at the pointer
    std::function<void()> ShowProductPicture;        // picture viewer of CurrentProductId
    // Opens a file with the desktop (default: ShellOpenFile).
    std::function<void(const QString& file)> OpenPage;
};
SlideShowServices& SlideServices();

// The folder stamp of a saved quick slide show: dd-mmm-yyyy-hh-nn-ss-AM/PM,
// the month abbreviated in the desktop's language.
QString SlideShowStamp(const QDateTime& when);

// ---- Quick slide show -----------------------------------------------------------
// The product query of a source ("EC", "SC", "SCSC", "SCI", "SA", any case);
// false when the source does not apply (window not active, no node, unknown).
bool QuickSlideShowQuery(const QString& source, QString& sql, zk::Params& params);
// Runs the quick slide show of `source`.
void MakeSlideShow(const QString& source);
// The two pages (exposed for tests). True when a page was written.
bool CreateLocalSlidePage(const zk::Recordset& rs);
void SaveSlideShowFolder(const zk::Recordset& rs);
void CreateFolderSlidePage(const zk::Recordset& rs, const QString& folder);

// ---- Trade-show generator -------------------------------------------------------
class FrmSshowGenerator : public QDialog {
    Q_OBJECT
public:
    explicit FrmSshowGenerator(QWidget* parent = nullptr);

    // Controls by their names.
    QRadioButton* OptAll = nullptr;        // OptSlideshow(0)
    QRadioButton* OptProject = nullptr;    // OptSlideshow(1)
    QComboBox* CombSelProj = nullptr;
    QLineEdit* txtFolderPath = nullptr;

    QString SlideShowPath;                 // destination + "/slideshow"
    QString PreselectProjectId;
    // ProjectList: (trimmed name, trimmed id) per list row.
    QList<QPair<QString, QString>> ProjectList;

    void CmdBrowseFldr_Click();
    void CmdGenerate_Click();
    bool GenerateSlideShow();
    bool CopyImages();
    bool MakeSlideThumbnail(const QString& pictFileName);
    void CreateSlideShowPg(const zk::Recordset& rs);

private:
    QString selectedProjectId() const;
};

// Opens the generator for the presentation chosen in the presentation manager
// (callerTag "ProjMang": CurrentProjectId, CurrentProjectType).
void ShowSlideShowGenerator(const QString& callerTag);

}  // namespace zk::publishing
