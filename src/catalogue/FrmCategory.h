#pragma once
// "Category Management": the modal window in which the user edits the category
// tree (create, rename, recode, move, delete, renumber the products' codes and
// names). Opened in secured mode by the main window and the import window.
#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class FrmAdOption;

class FrmCategory : public QDialog {
    Q_OBJECT
public:
    explicit FrmCategory(QWidget* parent = nullptr);
    ~FrmCategory() override;

    // The open category window, if any (the creation and move dialogs read its
    // selected node).
    static FrmCategory* activeInstance();

    // Creates the category described by the creation dialog's public fields.
    void Add_Cat();
    // Renumbers the products of every category below `ActiveCatId`.
    void updateAllCatCodeName(const QString& ActiveCatId, bool updateCode);
    // True when a category has `id` as its parent.
    bool GetChildRecord(const QString& id);

    // Selected node: key (Tag), name (Text); the root node is the first node.
    QString selectedTag() const;
    QString selectedText() const;
    bool rootSelected() const;
    // Selects the node whose Tag is `id` (tests and after reloads).
    bool selectCategory(const QString& id);
    // Reloads the tree (root and three levels), root selected.
    void reloadTree();

    // Hooks of the main window: what to refresh when this window closes.
    using ClosedHook = void (*)();
    static void SetClosedHook(ClosedHook hook);

    QTreeWidget* CatTree = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* SSFrame1 = nullptr;
    QPushButton* CmdCatMove = nullptr;
    QPushButton* CmdRenCat = nullptr;
    QPushButton* CmdEditCode = nullptr;
    QPushButton* CmdDelCat = nullptr;
    QPushButton* CmdEditAllItemCode = nullptr;
    QPushButton* CmdEditAllItemName = nullptr;
    QPushButton* CmdAddCat = nullptr;
    QPushButton* CmdClose = nullptr;

    // The creation dialog while it is open (Add_Cat reads its fields).
    FrmAdOption* creationDialog = nullptr;

public slots:
    void CmdAddCat_Click();
    void CmdRenCat_Click();
    void CmdEditCode_Click();
    void CmdDelCat_Click();
    void CmdCatMove_Click();
    void CmdEditAllItemCode_Click();
    void CmdEditAllItemName_Click();
    void CmdClose_Click();
    void CatTree_NodeClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void ShowNewCategoryDialog();
    int selectedDepth() const;
    void unloadWindow();

    bool m_unloaded = false;
    bool m_rootTestAtOpen = false;
};
