#pragma once
// The design settings wizard "Design Setting": edits the design settings
// record (the CustomCD row) of the presentation in hand (CurrentProjectId) on
// eight pages, orders and thins the presentation's products, and on Finish
// stores everything in one transaction and offers to publish at once.
#include "presentations/WizardGroups.h"
#include "presentations/WizardLogic.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class FrmWizard : public QDialog {
    Q_OBJECT
public:
    explicit FrmWizard(QWidget* parent = nullptr);
    ~FrmWizard() override;

    // Window state.
    QString WizardProjectId;
    int WizardPageNo = 0;
    int WizardKind() const { return m_ctx.kind; }
    bool WizardLoadPending = false;

    // Pages and buttons.
    QTabWidget* SSIndexTab1 = nullptr;
    TabRows* pageTabs = nullptr;   // the tabs of SSIndexTab1, in rows
    QLabel* Label29 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label28 = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* CmdNext = nullptr;
    QPushButton* cmdFinish = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Column groups.
    ThumbnailGroup* thumbs = nullptr;
    ListingGroup* listing = nullptr;
    DetailGroup* detail = nullptr;
    FeaturesGroup* features = nullptr;
    NavigationGroup* navigation = nullptr;
    GroupingGroup* grouping = nullptr;

    // Catalog Product page.
    QButtonGroup* OptAsk = nullptr;   // 0 Code, 1 Name, 2 Date Added/modified, 3 category
    QComboBox* ComSortOrder = nullptr;
    QPushButton* CmdProcess = nullptr;
    QPushButton* CmdMove[2] = {nullptr, nullptr};
    QPushButton* imgdelete = nullptr;
    QTreeWidget* CatTree = nullptr;
    QListWidget* ImgList = nullptr;
    Wizard::ProductOrder products;
    QTreeWidget* collectionTree = nullptr;
    QTreeWidget* tdblCollectionitem = nullptr;
    QPushButton* cmdRemovecollectionitem = nullptr;
    QStringList ProjectCollectionArr;
    QString VarSelCollectionId;

    // Loading and saving of the record.
    void Form_Activate();
    void loadDesignSettings();
    void Enable_Disable(const zk::Recordset& rs);
    // Writes the record (two updates) and the change date; errors reach the caller.
    void saveCustomizeStg();
    int getCustomthumbsize();
    // The alt-text token rule of the thumbnail tool tip and the detail page's
    // alt text and title. SetAltText: the token of the list's selected item,
    // "xxUDxx" for "User Defined", no item or any other text. GetAltText:
    // selects the item a stored token names (the short list offers the two
    // category tokens, the long list all five) and returns true; any other
    // value leaves the list as it was and returns false.
    static QString SetAltText(const QComboBox* list);
    static bool GetAltText(QComboBox* list, const QString& stored, bool longList);

    // Product list and category tree.
    void loadingImglst(const QList<Wizard::ProductRow>& rows);
    void Fill_Categories();
    void CatTree_NodeClick(QTreeWidgetItem* node);
    void ImgList_DblClick();
    void UpdateIndexno();
    QString selectedCategoryTag() const;
    void selectCategory(const QString& key);

    // Product order changes.
    void CmdMove_Click(int index);
    void CmdProcess_Click();
    void imgdelete_Click();

    // Special collections.
    void fillSpCollection();
    bool GetChildRecord1(const QString& collectionId) const;
    bool chkCollectionexistence(const QString& collectionId) const;
    void loadCollectionitem(const QString& collectionId);
    void collectionTree_NodeClick(QTreeWidgetItem* node);
    void tdblCollectionitem_DblClick();
    void cmdRemovecollectionitem_Click();

    // Page sequence and the buttons.
    void CmdNext_Click();
    void cmdBack_Click();
    void pageChanged(int index);
    // True when the wizard closed (saved), false when it stays open.
    bool cmdFinish_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildProductPage(QWidget* page);
    void showShownRows(int selectRow = -1);
    void previewProduct(const QString& pictId);
    WizardContext m_ctx;
};

// Shows the wizard modally for CurrentProjectId.
void ShowDesignWizard(QWidget* owner = nullptr);
