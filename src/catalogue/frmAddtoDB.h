#pragma once
// The picture import window: browse a folder, filter picture types, choose the
// category, view and tick the folder's pictures page by page, and insert the
// ticked files as new products of the category. An MDI child of the main frame.
#include "catalogue/ImportEngine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace zk { class IconStore; }
class QCheckBox;
class QComboBox;
class FolderTreeModel;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

class frmAddtoDB : public QWidget {
    Q_OBJECT
public:
    explicit frmAddtoDB(QWidget* parent = nullptr);
    ~frmAddtoDB() override;

    // The frame's part of Enable_Diable: its Back button, tool buttons and top
    // menus follow `enabled`. Installed by the main window.
    using FrameCommandsHook = void (*)(bool enabled);
    static void SetFrameCommandsHook(FrameCommandsHook hook);
    // The picture viewer of the double-click: (picture to show, caption).
    // Installed by the area that owns the picture viewer window.
    using PictureViewer = std::function<void(const QString& picture, const QString& caption)>;
    static void SetPictureViewer(PictureViewer viewer);

    // ----- public members of the window
    Q_INVOKABLE void LstView_DblClick();
    void RefreshFolder();
    void FilterImgLst();
    QString GetItemID(const QString& column);
    bool makeThumbs(const QString& SelFile);
    short ReturnSelCount();
    void refreshCatTree();
    void rbackInsertion();
    void Enable_Diable(bool blnEnabled);
    bool chkCodeNameExist(const QString& path, bool code);
    void addInArray();
    void BuildPages(int plThumbsPerPage);
    void ShowPage(int plPage);
    int filledElementscount(const ImportPageTable& ImgArr) const;
    void chk_unchkInarray(int action, bool checkFlag, int Pageno);
    QString SeparateFilename1(const QString& path);
    int FunGetSecqId();

    // The insertion run (the Click handler of CmdAction(0)).
    Q_INVOKABLE void CmdAction_Click();

    // Chooses a folder as the folder tree would (runs the folder choice).
    void chooseFolder(const QString& path);
    // The folder in hand.
    QString currentFolder() const { return m_folder; }
    // Selects the category node whose Tag is `id` and runs the node click.
    bool selectCategory(const QString& id);
    // Switches the view: 0 thumbnails, 1 details (runs the view switch).
    void setView(int index);

    // Items of the list shown: count, key (path), check mark, selection.
    int listCount() const;
    QString listKey(int i) const;
    bool listChecked(int i) const;
    void setListChecked(int i, bool checked);
    void setListSelected(int i, bool selected);

    // ----- window state
    QString SelectedCatId;
    bool ProcessRunning = false;
    bool StopRequest = false;
    QString FilePath;
    short Ext = 0;
    ImportPageTable PageTable;

    // ----- controls
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label10 = nullptr;
    QTreeView* DirTree = nullptr;
    QTreeWidget* CatTree = nullptr;
    QPushButton* cmdCatogerymaster = nullptr;
    QPushButton* CmdAction[1] = {nullptr};
    QComboBox* CombViews = nullptr;
    QGroupBox* SSFrame2 = nullptr;
    QCheckBox* ChkExt[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    QGroupBox* SSFrame1 = nullptr;
    QCheckBox* ChkLockFill = nullptr;
    QPushButton* CmdView = nullptr;
    QPushButton* CmdRefresh = nullptr;
    QPushButton* cmdNavigation[2] = {nullptr, nullptr};
    QCheckBox* chkSelectallfolder = nullptr;
    QCheckBox* chkSelectcurrpg = nullptr;
    QStackedWidget* LstView = nullptr;     // thumbnails or detail rows
    QListWidget* LstThumbs = nullptr;
    QTreeWidget* LstDetail = nullptr;
    QSlider* sldNavigate = nullptr;
    QProgressBar* PanelSProgress = nullptr;
    QLabel* lblPressEsp = nullptr;
    QLabel* Thumb = nullptr;
    QFrame* Thumb_back = nullptr;
    // Under the pane: the files of the folder it leaves out, and why.
    QLabel* lblLeftOut = nullptr;

    // The files of the listed folder the pane leaves out, with their reasons
    // (those whose check has not finished as "not yet checked").
    QList<LeftOutFile> leftOutFiles() const;

public slots:
    // Each time the window becomes the active child (the frame calls it by name).
    void Form_Activate();
    void CmdView_Click();
    void CmdRefresh_Click();
    void cmdCatogerymaster_Click();
    void ChkExt_Click();
    void ChkLockFill_Click();
    void CombViews_Click();
    void cmdNavigation_Click(int index);
    void sldNavigate_Click();
    void chkSelectallfolder_Click(bool checked);
    void chkSelectcurrpg_Click(bool checked);
    void CatTree_NodeClick(QTreeWidgetItem* node);
    void DirTree_FolderChosen(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_KeyPress();
    void BeginListing();
    void EndListing();
    void FillFileView();
    void ShowFilePreview(const QString& path);
    // `thumbnail`: the file's thumbnail, made off the window thread.
    void AddFileThumb(const QString& flag, const QString& path, const QImage& thumbnail);
    void pageChange();
    void tickAllItems(bool checked);
    // Both select-all boxes cleared, with their opening captions.
    void clearSelectAllBoxes();
    QList<QPair<QString, bool>> listMarks() const;
    int listIndexOf(const QString& path) const;
    void clearList();
    void setPagerEnabled(bool enabled);
    bool detailView() const;
    void setProgress(double percent);
    void fillCategoryTree();
    void showFolderInTree(const QString& path);
    // A file of the listed folder that the pane does not show (its picture
    // cannot be made): remembered with the reason, and never ticked.
    void hideFile(int page, int slot, LeftOutReason reason);
    void untickHiddenFiles();
    // The files whose check is under way, in the order they are taken.
    void setPendingFiles(const QStringList& paths);
    // The line under the pane made again (`now`: not held back while the pane fills).
    void updateLeftOutLine(bool now);
    // Whether any file of the folder may be ticked; the select-all boxes
    // disabled when there is nothing to tick.
    bool anySelectable() const;
    void settleSelectBoxes();

    FolderTreeModel* m_dirModel = nullptr;
    QString m_folder;        // the folder the pane lists
    QString m_treeFolder;    // the folder chosen in the tree
    QString m_pattern;
    bool TreeEventArmed = false;
    bool ActionWasEnabled = false;
    bool ViewWasEnabled = false;
    bool m_busy = false;
    bool m_settingSlider = false;
    bool m_shownOnce = false;
    ImportRun* m_run = nullptr;
    QHash<QString, LeftOutReason> m_leftOut;   // files of the listed folder the pane found it cannot show
    QStringList m_pendingFiles;   // the files of the fill in hand
    int m_pendingFrom = 0;        // the first of them not yet taken
    QElapsedTimer m_lineClock;
    std::unique_ptr<zk::IconStore> m_images;   // ImgList: the thumbnails of the page shown
};
