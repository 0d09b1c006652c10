#pragma once
// "Move Category / Product": moves the category selected in the category
// management window (CallerFormTag "CategoryFrm") with everything below it, or
// one product of the catalogue browser (CallerFormTag "MainFrm") into another
// category, renumbering its category-driven code and name.
//
// Openers: set CallerFormTag; for a product move also MoveSourceCategoryTag and
// DialogProductId; for a category move call setCategoryToMove (the category
// management window does this itself); then exec().
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// ---------------------------------------------------------------------------
// The moves without a window

// True when category `destId` may receive the category `movedId` named
// `movedName`: the destination is not the moved category or below it, lies
// above level 3, the moved subtree stays within level 3 there, and no child of
// the destination bears the moved category's name (trimmed, case ignored).
bool CategoryMoveAllowed(const QString& movedId, const QString& movedName, const QString& destId);

// catExist: true when the destination already has a child named `movedName`
// (trimmed, letter case ignored).
bool CategoryNameExistsBelow(const QString& destId, const QString& movedName);

// Re-parents the category (one transaction). Sets CategoriesChanged.
// Throws zk::AppError on failure.
void MoveCategoryTo(const QString& movedId, const QString& destId);

enum class ProductMoveResult { Moved, ProductMissing, AlreadyInDestination };

// Moves a product into `destId` (one transaction): counter reset when the
// destination is empty, code and/or name renumbered when the rules are
// category-driven ("code" + LastVal without a blank), the counter advanced, the
// product's derived data refreshed. Shows "Product already exist in selected
// category " when the destination holds a product from the same source file.
// Throws zk::AppError on failure (nothing changed).
ProductMoveResult MoveProductTo(const QString& productId, const QString& destId);

// ---------------------------------------------------------------------------
// The dialog

class FrmMoveCategory : public QDialog {
    Q_OBJECT
public:
    explicit FrmMoveCategory(QWidget* parent = nullptr);

    // The category a category move moves (the category window's selected node).
    // Defaults to the active FrmCategory's selected node.
    void setCategoryToMove(const QString& id, const QString& name);

    // Fills the tree: root and three levels; with a category move the category
    // `CategoryId` and everything below it are left out.
    void Fill_Categories(const QString& CategoryId);
    // True when the selected destination already has a child named like the
    // category being moved.
    bool catExist();

    QTreeWidget* CatTree = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;
    QLabel* Label1 = nullptr;

public slots:
    void CmdOk_Click();
    void CmdCancel_Click();
    // Runs the destination check for the selected node.
    void CatTree_NodeClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isCategoryMove() const;
    QString selectedTag() const;
    int nodeLevel(QTreeWidgetItem* node) const;
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& id, const QString& name);

    bool m_loaded = false;
    QString m_moveId;        // category move: the category
    QString m_moveName;
    QString m_sourceCatId;   // product move: the browser's category
    QString m_productId;     // product move: the product
};
