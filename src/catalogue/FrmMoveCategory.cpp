/*
 * Moves a category or a product to a destination picked in a tree, and holds the rules for such
 * moves. The shared CallerFormTag decides which kind of move the dialog makes. On first showing,
 * the dialog takes over the source ids and fills the tree; each selection change then decides
 * whether Apply is enabled, and Apply calls MoveCategoryTo or MoveProductTo. MoveCategoryTo makes
 * no checks itself, so CategoryMoveAllowed has to be asked first, as the selection handler does.
 */
#include "catalogue/FrmMoveCategory.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/FrmCategory.h"
#include "catalogue/ProductUpkeep.h"
#include "platform/ErrModule.h"
#include "platform/NameOrder.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "catalogue/CategoryTree.h"
#include "core/FrameServices.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kLabel = QStringLiteral("FrmMoveCategory");

bool isRootId(const QString& id)
{
    return id.compare(CategoryIds::Root, Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The moves

bool CategoryNameExistsBelow(const QString& destId, const QString& movedName)
{
    // Names are compared without outer spaces and without regard to case, so " Rings" and "rings"
    // count as the same. Only direct children of the destination are examined, not deeper levels.
    const QString wanted = movedName.trimmed().toCaseFolded();
    zk::Recordset rs =
        DbConnection.query(QStringLiteral("select Category from tblCategories where ParentId = ?"), {destId});
    for (; !rs.eof(); rs.moveNext()) {
        if (rs.text(QStringLiteral("Category")).trimmed().toCaseFolded() == wanted) return true;
    }
    return false;
}

// Answers only whether the move may be made and changes nothing. The root can't be moved, and an
// empty id on either side is refused.
bool CategoryMoveAllowed(const QString& movedId, const QString& movedName, const QString& destId)
{
    if (movedId.isEmpty() || destId.isEmpty() || isRootId(movedId)) return false;
    // A destination inside the moved category's own subtree would make the category its own
    // ancestor and cut the branch off from the root.
    for (const QString& id : CategorySubtree(movedId)) {
        if (id.compare(destId, Qt::CaseInsensitive) == 0) return false;
    }
    const int destLevel = CategoryLevel(destId);
    // A negative level is refused, as is a destination already at the deepest level. For the
    // height test that follows, take a maximum of 3 and a destination at level 1: a subtree height
    // of 1 gives 1 + 1 + 1 = 3 and passes, while a height of 2 gives 4 and is refused.
    if (destLevel < 0 || destLevel >= MaxCategoryLevel) return false;
    // The moved category lands one level below the destination; its own
    // sub-categories must still lie within the levels the trees show.
    if (destLevel + 1 + CategorySubtreeHeight(movedId) > MaxCategoryLevel) return false;
    // This also refuses the category's present parent, because the category is found there under
    // its own name.
    return !CategoryNameExistsBelow(destId, movedName);
}

// Only the moved row changes. Its sub-categories follow by themselves, since they refer to it
// through their own ParentId. The shared flag is raised after the commit, so a failed update
// doesn't announce a change.
void MoveCategoryTo(const QString& movedId, const QString& destId)
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("update tblCategories set ParentId = ? where IDCat = ?"), {destId, movedId});
    tx.commit();
    CategoriesChanged = true;
}

ProductMoveResult MoveProductTo(const QString& productId, const QString& destId)
{
    zk::Recordset product =
        DbConnection.query(QStringLiteral("select Path from tblPictures where IDPict = ?"), {productId});
    // The missing product and the duplicate are both settled before the transaction opens, so
    // these exits write nothing.
    if (product.eof()) return ProductMoveResult::ProductMissing;
    const QVariant path = product.value(QStringLiteral("Path"));
    // A product without a stored path skips the duplicate test, which compares by path.
    if (!path.isNull() && PicturePathExists(path.toString(), destId, false)) {
        zk::MsgBox(QStringLiteral("Product already exist in selected category "), zk::MsgButtons::OK,
                   zk::MsgIcon::Information);
        return ProductMoveResult::AlreadyInDestination;
    }

    zk::Transaction tx(DbConnection);
    // Must come before the query below, so that the LastVal read there is the value after the
    // reset.
    ResetCategoryCounter(destId);
    zk::Recordset dest = DbConnection.query(
        QStringLiteral("select CatCode, Category, LastVal from tblCategories where IDCat = ?"), {destId});
    // The number stays empty when LastVal is null, and all three stay empty when the destination
    // row is not found.
    QString code, name, number;
    if (!dest.eof()) {
        code = dest.text(QStringLiteral("CatCode"));
        name = dest.text(QStringLiteral("Category"));
        const QVariant last = dest.value(QStringLiteral("LastVal"));
        if (!last.isNull()) number = QString::number(qint64(zk::JetVal(last.toString())));
    }
    // The two rules are independent, hence four forms of the update; a code or name that isn't
    // category driven keeps its old value. With CatCode "RG", Category "Rings" and LastVal 7, the
    // product gets code RG7, name Rings7, or both.
    const bool codeDriven = IsCategoryDriven(ItemCodeRule);
    const bool nameDriven = IsCategoryDriven(ItemNameRule);
    if (codeDriven && nameDriven) {
        DbConnection.execute(
            QStringLiteral("update tblPictures set CatId = ?, ItemCode = ?, ItemName = ? where IDPict = ?"),
            {destId, code + number, name + number, productId});
    } else if (nameDriven) {
        DbConnection.execute(QStringLiteral("update tblPictures set CatId = ?, ItemName = ? where IDPict = ?"),
                             {destId, name + number, productId});
    } else if (codeDriven) {
        DbConnection.execute(QStringLiteral("update tblPictures set CatId = ?, ItemCode = ? where IDPict = ?"),
                             {destId, code + number, productId});
    } else {
        DbConnection.execute(QStringLiteral("update tblPictures set CatId = ? where IDPict = ?"),
                             {destId, productId});
    }
    // The counter advances by one even when code and name were both built, since they share one
    // number: after RG7 it stands at 8. A plain move leaves it alone.
    if (codeDriven || nameDriven)
        DbConnection.execute(QStringLiteral("update tblCategories set LastVal = LastVal + 1 where IDCat = ?"),
                             {destId});
    // Runs before the commit, so the move is committed only if this step also succeeds.
    PropagateProductChanges(productId);
    tx.commit();
    return ProductMoveResult::Moved;
}

// ---------------------------------------------------------------------------
// The dialog

FrmMoveCategory::FrmMoveCategory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMoveCategory"));
    setWindowTitle(QStringLiteral("Move Category / Product"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Select the Destination Category"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CatTree = new QTreeWidget(this);
    CatTree->setObjectName(QStringLiteral("CatTree"));
    CatTree->setHeaderHidden(true);
    CatTree->setColumnCount(1);
    CmdOk = new QPushButton(QStringLiteral("&Apply"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    // Enter applies the move, but only while the button is enabled.
    CmdOk->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdOk);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(CatTree, 1);
    layout->addLayout(buttons);
    resize(360, 420);

    connect(CmdOk, &QPushButton::clicked, this, &FrmMoveCategory::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmMoveCategory::CmdCancel_Click);
    // The signal follows selection by keyboard as well as by mouse, so the state of Apply keeps up
    // with both.
    connect(CatTree, &QTreeWidget::itemSelectionChanged, this, &FrmMoveCategory::CatTree_NodeClick);

    // Takes the selection of the open category window as a starting value; setCategoryToMove() can
    // replace it before the dialog is shown.
    if (FrmCategory* window = FrmCategory::activeInstance()) {
        m_moveId = window->selectedTag();
        m_moveName = window->selectedText();
    }
}

// Clearing the loaded flag makes the next showing fill the tree again for the new category. Call
// it before the dialog is shown, as a visible tree isn't refilled.
void FrmMoveCategory::setCategoryToMove(const QString& id, const QString& name)
{
    m_moveId = id;
    m_moveName = name;
    m_loaded = false;
}

// The tag is shared state and is read anew on each call, so it must not change while the dialog is
// open. Any other value means a product move.
bool FrmMoveCategory::isCategoryMove() const
{
    return CallerFormTag == QLatin1String("CategoryFrm");
}

void FrmMoveCategory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded) return;
    // Set before the loading, so the tree is filled once and later show events keep the user's
    // selection.
    m_loaded = true;
    try {
        ApplyFormStyle(this);
        if (isCategoryMove()) {
            Fill_Categories(m_moveId);
        } else {
            // For a product move the source category and the product come from shared state, which
            // the caller must have set before showing the dialog.
            m_sourceCatId = MoveSourceCategoryTag;
            m_productId = DialogProductId;
            Fill_Categories(m_sourceCatId);
        }
        // When no root row was found the tree is empty and nothing gets selected; this call then
        // disables Apply.
        CatTree_NodeClick();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// The parent node owns the new one. The tag holds the plain id that selectedTag() returns, while
// the key joins name and id, for example Rings and 12 to Rings12.
QTreeWidgetItem* FrmMoveCategory::addNode(QTreeWidgetItem* parent, const QString& id, const QString& name)
{
    auto* node = new zk::NameTreeItem(parent, QStringList{name});
    node->setData(0, kCategoryTagRole, id);
    node->setData(0, kCategoryKeyRole, name + id);
    node->setForeground(0, QBrush(Qt::blue));
    node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    return node;
}

void FrmMoveCategory::Fill_Categories(const QString& CategoryId)
{
    CatTree->clear();
    const bool categoryMove = isCategoryMove();
    QTreeWidgetItem* root = nullptr;
    try {
        zk::Recordset rs = DbConnection.query(
            QStringLiteral("select IDCat, Category from tblCategories where ParentId = ?"), {CategoryIds::HeadRoot});
        // Without a root row the tree stays empty, and a failed read ends the same way.
        if (rs.eof()) return;
        root = new zk::NameTreeItem(CatTree, QStringList{rs.text(QStringLiteral("Category"))});
        root->setData(0, kCategoryTagRole, rs.text(QStringLiteral("IDCat")));
        root->setData(0, kCategoryKeyRole, rs.text(QStringLiteral("Category")) + rs.text(QStringLiteral("IDCat")));
        root->setForeground(0, QBrush(Qt::blue));
        root->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    } catch (...) {
        return;
    }
    CatTree->setSortingEnabled(true);
    CatTree->sortByColumn(0, Qt::AscendingOrder);

    // One level of children of `parent` (the category being moved left out).
    std::function<void(QTreeWidgetItem*, const QString&, int)> level = [&](QTreeWidgetItem* parent,
                                                                          const QString& parentId, int depth) {
        // The root is level 0 and its children level 1. The limit also ends the recursion if
        // parent links in the table form a loop.
        if (depth > MaxCategoryLevel) return;
        try {
            zk::Recordset rs = DbConnection.query(
                QStringLiteral("select IDCat, Category from tblCategories where ParentId = ? "
                               "order by Category COLLATE LOCALIZED"),
                {parentId});
            for (; !rs.eof(); rs.moveNext()) {
                const QString id = rs.text(QStringLiteral("IDCat"));
                // Skipping the moved category here leaves out its whole branch, because the
                // recursion never enters it. In a product move the source category stays visible
                // and Apply is disabled on it instead.
                if (categoryMove && id.compare(CategoryId, Qt::CaseInsensitive) == 0) continue;
                QTreeWidgetItem* node = addNode(parent, id, rs.text(QStringLiteral("Category")));
                level(node, id, depth + 1);
                node->setExpanded(true);
            }
        } catch (...) {
            // A level that cannot be read is left out; the rest of the tree is shown.
        }
    };
    level(root, CategoryIds::Root, 1);
    root->setExpanded(true);
    // Gives the dialog a selection from the start, so Apply is judged against the root first.
    CatTree->setCurrentItem(root);
}

QString FrmMoveCategory::selectedTag() const
{
    QTreeWidgetItem* node = CatTree->currentItem();
    return node ? node->data(0, kCategoryTagRole).toString() : QString();
}

// Counts ancestors, so the root and a null node both give 0.
int FrmMoveCategory::nodeLevel(QTreeWidgetItem* node) const
{
    int level = 0;
    for (QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

bool FrmMoveCategory::catExist()
{
    try {
        return CategoryNameExistsBelow(selectedTag(), m_moveName);
    } catch (...) {
        ReportError(kLabel, false);
        // A failed lookup counts as a name already present, which is the answer that speaks
        // against the move.
        return true;
    }
}

void FrmMoveCategory::CatTree_NodeClick()
{
    QTreeWidgetItem* node = CatTree->currentItem();
    if (!node) {
        CmdOk->setEnabled(false);
        return;
    }
    const QString tag = selectedTag();
    try {
        if (isCategoryMove()) {
            // The level test comes first because it needs no database access; CategoryMoveAllowed
            // runs only when it passes.
            CmdOk->setEnabled(nodeLevel(node) != MaxCategoryLevel &&
                              CategoryMoveAllowed(m_moveId, m_moveName, tag));
        } else {
            // A product can go neither to the root nor to the category it came from.
            CmdOk->setEnabled(!isRootId(tag) && tag.compare(m_sourceCatId, Qt::CaseInsensitive) != 0);
        }
    } catch (...) {
        // If the rules can't be checked, the move isn't offered.
        CmdOk->setEnabled(false);
        ReportError(kLabel, false);
    }
}

void FrmMoveCategory::CmdOk_Click()
{
    // The enabled state stands for the rules checked at the last selection change; they aren't
    // checked again before the move.
    if (!CmdOk->isEnabled()) return;
    const QString dest = selectedTag();
    try {
        if (isCategoryMove()) {
            MoveCategoryTo(m_moveId, dest);
            accept();
            return;
        }
        const ProductMoveResult result = MoveProductTo(m_productId, dest);
        // The dialog stays open when the product no longer exists.
        if (result == ProductMoveResult::ProductMissing) return;
        // Only a completed move refreshes the browser, which is given the source category the
        // product has left.
        if (result == ProductMoveResult::Moved) {
            if (MainFormLoaded()) {
                if (QWidget* browser = FindChildWindow(QStringLiteral("frmMain")))
                    Frame()->RefreshBrowser(browser, m_sourceCatId);
            }
        }
        // Also reached when the product was already in the destination; MoveProductTo has told the
        // user by then.
        accept();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmMoveCategory::CmdCancel_Click()
{
    // Nothing has been written before Apply, so there is nothing to undo.
    reject();
}
