#pragma once
// The project dialog: creates a presentation or edits one. Four pages shown
// one at a time (details, products, navigation, options) with Cancel, Back,
// Next and Finish. The opener sets the presentation in hand first
// (NewProjectMode, CurrentProjectType, CurrentProjectId or the proposals
// NewProjectName / NewProjectEmail / NewProjectSourceId).
//
// The options live in a PresentationOptions value; the widgets only show it
// and report the user's edits to it.
#include "platform/XArray.h"
#include "presentations/ProjectOptions.h"
#include "presentations/ProjectProducts.h"
#include "presentations/Projects.h"

#include <QDialog>
#include <QList>

class DateBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class QGroupBox;

class frmStart : public QDialog {
    Q_OBJECT
public:
    explicit frmStart(QWidget* parent = nullptr);
    ~frmStart() override;

    // Members of the dialog.
    int DialogKind = 0;
    int CurrentPage = 0;
    QString DialogProjectId;
    QString DialogSourceId;
    QStringList CandidateCollectionIds;

    CandidateList& candidates() { return m_list; }
    PresentationOptions& options() { return m_opts; }
    const QList<AdmittedCollection>& collectionTree() const { return m_collections; }

    void setFormcaption();
    void loadProjectInfo();
    bool validateProjectInput();
    // Loads the candidate list (once, when the dialog is first shown).
    void fillImagearray();
    void fillSpCollection();
    void Fill_Spcollection(QTreeWidget* tree);
    void loadCatalogSts();
    void Enable_Disable_opts();
    bool saveCatalogStgs();

    // The buttons and the e-mail box's check, as the user uses them.
    void CmdNext_Click();
    void CmdBack_Click();
    void CmdOk2_Click();
    void CmdAddSel_Click();
    void CmdRmSel_Click();
    void CmdClrLst_Click();
    void CmdMusic_Click();
    void TxtEmail1_LostFocus();

    // The e-mail form check: false when the address must be refused.
    static bool EmailFormAccepted(const QString& address);
    // The page shown (0..3).
    int shownPage() const;
    // Shows the options value in the widgets.
    void showOptions();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void connectEdits();
    void Form_Load();
    void showPage(int page);
    void setButtonsForPage(int page);
    QWidget* control(const QString& name) const;
    QWidget* ownerForPublishing() const;

    CandidateList m_list;
    PresentationOptions m_opts;
    zk::XArray m_languages;
    QList<AdmittedCollection> m_collections;
    bool m_listLoaded = false;
    bool m_emailChecking = false;

    QStackedWidget* SSTab1 = nullptr;
    QPushButton* CmdCancel = nullptr;
    QPushButton* CmdBack = nullptr;
    QPushButton* CmdNext = nullptr;
    QPushButton* CmdOk2 = nullptr;
    QLineEdit* TxtPName = nullptr;
    QPlainTextEdit* TxtDes = nullptr;
    QLineEdit* TxtEmail1 = nullptr;
    QRadioButton* OptAllUsrDf[2] = {};
    QGroupBox* Frame2 = nullptr;
    QRadioButton* optAvailableopts[9] = {};
    DateBox* Calendar1 = nullptr;
    QTreeWidget* CatTree = nullptr;
    QTreeWidget* spCollectiontree = nullptr;
    QTableView* ImgList = nullptr;
    QPushButton* CmdAddSel = nullptr;
    QPushButton* CmdRmSel = nullptr;
    QPushButton* CmdClrLst = nullptr;
    QLabel* Label6 = nullptr;
    QRadioButton* optViewnavigationtype[2] = {};
    QGroupBox* FraNavigationLinks = nullptr;
    QCheckBox* chkViewNavigation[3] = {};
    QGroupBox* SSFrame2 = nullptr;
    QCheckBox* specialLinkBoxes[4] = {};
    QTreeWidget* collectionTreeView = nullptr;
    QCheckBox* ChkSlide = nullptr;
    QComboBox* CmbSlide = nullptr;
    QCheckBox* ChkMusic = nullptr;
    QLineEdit* TxtMusic = nullptr;
    QPushButton* CmdMusic = nullptr;
    QCheckBox* ChkSearch = nullptr;
    QCheckBox* ChkFull = nullptr;
    QCheckBox* chkShoppingby = nullptr;
    QGroupBox* SSFrame5 = nullptr;
    QRadioButton* optShoppingtype[2] = {};
    QComboBox* tdbcShoppinglanguage = nullptr;
    QCheckBox* chkProductfullpg = nullptr;
    QRadioButton* optProductfullpg[2] = {};
    QCheckBox* ChkRightClick = nullptr;
    QCheckBox* chkResponsesheet = nullptr;
    QCheckBox* chkAdditionalforms = nullptr;
    QCheckBox* chkVisittrackingservice = nullptr;
    QCheckBox* chkLanguagetranslationservice = nullptr;
};

// Opens the project dialog modally over the main window (the entry the menus,
// the browser, the search window and the presentation manager use).
void ShowProjectDialog();
