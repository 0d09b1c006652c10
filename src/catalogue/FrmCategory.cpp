/*
 * Runs the modal window that shows the category tree and turns button clicks into calls on the
 * category functions. Handlers take the selected node's id from the tree, pass it on, and those
 * that may alter the tree reload it, which puts the selection back on the root. Creation takes two
 * steps: ShowNewCategoryDialog opens the creation dialog and publishes it in creationDialog, and
 * Add_Cat reads its fields while it is still open. However the window is closed, unloadWindow runs
 * once, refreshes the active child window and withdraws the pointer that activeInstance() returns.
 */
#include "catalogue/FrmCategory.h"

#include "catalogue/CategoryEditor.h"
#include "catalogue/CategoryRecords.h"
#include "catalogue/FrmAdOption.h"
#include "catalogue/FrmMoveCategory.h"
#include "catalogue/frmAddtoDB.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"
#include "catalogue/CategoryTree.h"
#include "core/FrameServices.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kLabel = QStringLiteral("FrmCategory");
// Points to the window constructed last, and is null before the first one and after that window
// has closed. It doesn't own the window.
FrmCategory* g_active = nullptr;
// Shared by all instances and kept when a window is destroyed; null means there is nothing to call
// on closing.
FrmCategory::ClosedHook g_closedHook = nullptr;

// The parent widget owns the button. Auto-default is switched off because a push button in a
// QDialog has it on by default, and Enter would then press one of the commands.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

FrmCategory::FrmCategory(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCategory"));
    setWindowTitle(QStringLiteral("Category Management"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(8.25);
    setFont(font);

    Label3 = new QLabel(QStringLiteral("Step I    &Select specific Category"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setToolTip(QStringLiteral("browse the folder for image viewing"));
    Label3->setStyleSheet(QStringLiteral("color: white; background: grey; font-weight: bold; padding: 2px;"));
    CatTree = new QTreeWidget(this);
    CatTree->setObjectName(QStringLiteral("CatTree"));
    CatTree->setHeaderHidden(true);
    // The buddy link makes the label's Alt+S shortcut move the focus to the tree.
    Label3->setBuddy(CatTree);

    Label1 = new QLabel(
        QStringLiteral("Imporant Note:    The Category is very important section for eKalto bound digital catalog and "
                       "presentation management and creation. All products are required to be grouped / sub grouped "
                       "for effective presentation, easier navigation and quick search. Please carefully define your "
                       "category and/or sub category for effective display and performance. User is also required to "
                       "set configuration setting to be complied along with category management. Configure / review  "
                       "your settings prior to category management. "),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    SSFrame1 = new QGroupBox(QStringLiteral("Step II   Click to select specific action for selected category"), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    CmdCatMove = makeButton(SSFrame1, QStringLiteral("CmdCatMove"), QStringLiteral("&Move"));
    CmdRenCat = makeButton(SSFrame1, QStringLiteral("CmdRenCat"), QStringLiteral("&Edit Name"),
                           QStringLiteral("Rename selected category"));
    CmdEditCode = makeButton(SSFrame1, QStringLiteral("CmdEditCode"), QStringLiteral("Edit &Code"));
    CmdDelCat = makeButton(SSFrame1, QStringLiteral("CmdDelCat"), QStringLiteral("&Delete"),
                           QStringLiteral("Delete selected collection groups and sub groups thereof "));
    CmdEditAllItemCode =
        makeButton(SSFrame1, QStringLiteral("CmdEditAllItemCode"), QStringLiteral("Auto &Update Product C&odes"));
    CmdEditAllItemName =
        makeButton(SSFrame1, QStringLiteral("CmdEditAllItemName"), QStringLiteral("Auto Update Product &Names "));
    auto* frameLayout = new QGridLayout(SSFrame1);
    // The first four buttons span both grid rows, while the two product buttons share the fifth
    // column, one in each row.
    frameLayout->addWidget(CmdCatMove, 0, 0, 2, 1);
    frameLayout->addWidget(CmdRenCat, 0, 1, 2, 1);
    frameLayout->addWidget(CmdEditCode, 0, 2, 2, 1);
    frameLayout->addWidget(CmdDelCat, 0, 3, 2, 1);
    frameLayout->addWidget(CmdEditAllItemCode, 0, 4);
    frameLayout->addWidget(CmdEditAllItemName, 1, 4);

    CmdAddCat = makeButton(this, QStringLiteral("CmdAddCat"), QStringLiteral(" create new category / sub category"),
                           QStringLiteral("Add category"));
    CmdClose = makeButton(this, QStringLiteral("CmdClose"), QStringLiteral("E&xit"),
                          QStringLiteral("click to close window"));

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(Label3);
    left->addWidget(CatTree, 1);
    top->addLayout(left, 3);
    top->addWidget(Label1, 2, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CmdAddCat, 1);
    bottom->addWidget(CmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(SSFrame1);
    layout->addLayout(bottom);
    // At 15 twips per pixel, 9000 / 15 = 600 and 7065 / 15 = 471.
    setFixedSize(600, 471);   // 9000 x 7065 twips

    connect(CmdAddCat, &QPushButton::clicked, this, &FrmCategory::CmdAddCat_Click);
    connect(CmdRenCat, &QPushButton::clicked, this, &FrmCategory::CmdRenCat_Click);
    connect(CmdEditCode, &QPushButton::clicked, this, &FrmCategory::CmdEditCode_Click);
    connect(CmdDelCat, &QPushButton::clicked, this, &FrmCategory::CmdDelCat_Click);
    connect(CmdCatMove, &QPushButton::clicked, this, &FrmCategory::CmdCatMove_Click);
    connect(CmdEditAllItemCode, &QPushButton::clicked, this, &FrmCategory::CmdEditAllItemCode_Click);
    connect(CmdEditAllItemName, &QPushButton::clicked, this, &FrmCategory::CmdEditAllItemName_Click);
    connect(CmdClose, &QPushButton::clicked, this, &FrmCategory::CmdClose_Click);
    connect(CatTree, &QTreeWidget::itemClicked, this, [this] { CatTree_NodeClick(); });

    // Widgets and connections are complete at this point, so an error in the block below is
    // reported and still leaves a usable window object.
    g_active = this;
    try {
        ApplyFormStyle(this);
        // Starts this window with the shared flag down; MoveCategoryTo raises it once a move has
        // been committed.
        CategoriesChanged = false;
        reloadTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

FrmCategory::~FrmCategory()
{
    // The comparison matters when a newer window has taken the pointer over: destroying the older
    // one must not clear it.
    if (g_active == this) g_active = nullptr;
}

// Callers must test for null, which is also the answer while a closed window still exists as an
// object.
FrmCategory* FrmCategory::activeInstance()
{
    return g_active;
}

void FrmCategory::SetClosedHook(ClosedHook hook)
{
    g_closedHook = hook;
}

// ---------------------------------------------------------------------------
// The tree

void FrmCategory::reloadTree()
{
    try {
        FillCategoryTree(CatTree);
        // An empty tree has no current node, and rootSelected() then answers true, so the commands
        // that refuse the root refuse here as well.
        if (CatTree->topLevelItemCount() > 0) CatTree->setCurrentItem(CatTree->topLevelItem(0));
        // Called directly because setCurrentItem() doesn't emit itemClicked, the signal that
        // otherwise leads to this handler.
        CatTree_NodeClick();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// Returns an empty string when no node is current.
QString FrmCategory::selectedTag() const
{
    QTreeWidgetItem* node = CatTree->currentItem();
    return node ? CategoryNodeTag(node) : QString();
}

QString FrmCategory::selectedText() const
{
    QTreeWidgetItem* node = CatTree->currentItem();
    return node ? node->text(0) : QString();
}

// No selection counts as the root, so one test protects the commands from both cases. Only the
// first top-level node is the root; another top-level node would not be.
bool FrmCategory::rootSelected() const
{
    QTreeWidgetItem* node = CatTree->currentItem();
    return !node || (node->parent() == nullptr && CatTree->indexOfTopLevelItem(node) == 0);
}

// When the id isn't found, returns false and leaves the selection as it was.
bool FrmCategory::selectCategory(const QString& id)
{
    QTreeWidgetItem* node = FindCategoryNode(CatTree, id);
    if (!node) return false;
    CatTree->setCurrentItem(node);
    CatTree_NodeClick();
    return true;
}

// Counts the ancestors of the current node: 0 for the root or for no selection, 1 for a category
// directly below the root.
int FrmCategory::selectedDepth() const
{
    int depth = 0;
    for (QTreeWidgetItem* p = CatTree->currentItem() ? CatTree->currentItem()->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

void FrmCategory::CatTree_NodeClick()
{
    try {
        // Move needs a node that is not the root by position and not the root by id; ids are
        // compared without regard to case.
        CmdCatMove->setEnabled(!rootSelected() &&
                               selectedTag().compare(CategoryIds::Root, Qt::CaseInsensitive) != 0);
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// ---------------------------------------------------------------------------
// Commands

void FrmCategory::CmdAddCat_Click()
{
    if (!AdminMode) return;
    try {
        ShowNewCategoryDialog();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmCategory::ShowNewCategoryDialog()
{
    // Depth and root test are taken before the dialog opens. The root test goes into a member
    // because Add_Cat needs it later.
    const int depth = selectedDepth();
    m_rootTestAtOpen = rootSelected();
    FrmAdOption dialog(this, this);
    // At the deepest level only the first option stays available; at the root only the second. The
    // root has depth 0, so the two cases exclude each other while MaxCategoryLevel is above 0.
    if (depth == MaxCategoryLevel) {
        dialog.Optadd[1]->setEnabled(false);
        dialog.Optadd[0]->setChecked(true);
    }
    if (m_rootTestAtOpen) {
        dialog.Optadd[1]->setChecked(true);
        dialog.Optadd[0]->setEnabled(false);
    }
    // The dialog lives on the stack, so the pointer is valid only while exec() runs and is cleared
    // straight afterwards.
    creationDialog = &dialog;
    dialog.exec();
    creationDialog = nullptr;
    // Runs after a cancelled dialog too, so the selection returns to the root in either case.
    reloadTree();
}

void FrmCategory::Add_Cat()
{
    FrmAdOption* dialog = creationDialog;
    // Without an open creation dialog there are no fields to read, and the call does nothing.
    if (!dialog) return;
    // The fields are copied before accept() closes the dialog. accept() only asks the event loop
    // of exec() to end, so the category is created before ShowNewCategoryDialog goes on to reload
    // the tree.
    const QString name = dialog->VcatName;
    const bool isParent = dialog->IsParent;
    const QString code = dialog->Vcode;
    const qint32 number = dialog->VCNum;
    dialog->accept();
    // An empty name closes the dialog without creating anything.
    if (name.isEmpty()) return;
    // The root id is set explicitly because the root test is also true with nothing selected, when
    // selectedTag() would be empty.
    const QString selected = m_rootTestAtOpen ? CategoryIds::Root : selectedTag();
    CreateCategory(name, code, number, selected, isParent);
}

// The leading :: selects the free function of the same name; without it the method would call
// itself without end. The commit is reached only when the renumbering returns normally.
// AlreadyReported ends the work without a further report, while other exceptions go to
// ReportError.
void FrmCategory::updateAllCatCodeName(const QString& ActiveCatId, bool updateCode)
{
    try {
        zk::Transaction tx(DbConnection);
        ::updateAllCatCodeName(ActiveCatId, updateCode);
        tx.commit();
    } catch (const AlreadyReported&) {
    } catch (...) {
        ReportError(kLabel, false);
    }
}

bool FrmCategory::GetChildRecord(const QString& id)
{
    return ::GetChildRecord(id);
}

void FrmCategory::CmdRenCat_Click()
{
    if (!AdminMode) return;
    try {
        if (rootSelected()) return;
        // Reloads only when RenameCategory returns true; otherwise the user's selection stays in
        // place.
        if (RenameCategory(selectedTag())) reloadTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmCategory::CmdEditCode_Click()
{
    if (!AdminMode) return;
    try {
        if (rootSelected() || selectedTag().compare(CategoryIds::Root, Qt::CaseInsensitive) == 0) return;
        RecodeCategory(selectedTag());
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmCategory::CmdDelCat_Click()
{
    if (!AdminMode) return;
    try {
        if (rootSelected()) return;
        QTreeWidgetItem* node = CatTree->currentItem();
        // The second argument says whether the tree shows sub-categories under the node. A current
        // node exists here, since rootSelected() answers true without one.
        if (DeleteCategory(selectedTag(), node && node->childCount() > 0)) reloadTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmCategory::CmdCatMove_Click()
{
    try {
        // Cleared first, so that a refused move doesn't leave an earlier tag behind.
        CallerFormTag.clear();
        if (rootSelected() || selectedTag().compare(CategoryIds::Root, Qt::CaseInsensitive) == 0) return;
        // Must be set before the dialog is shown: FrmMoveCategory reads this tag to tell a
        // category move from a product move.
        CallerFormTag = QStringLiteral("CategoryFrm");
        FrmMoveCategory dialog(this);
        dialog.setCategoryToMove(selectedTag(), selectedText());
        dialog.exec();
        reloadTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmCategory::CmdEditAllItemCode_Click()
{
    try {
        // The flag chooses what is renumbered, starting from the selected category: true for
        // product codes, false for product names.
        RenumberCategoryTree(selectedTag(), true);
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmCategory::CmdEditAllItemName_Click()
{
    try {
        RenumberCategoryTree(selectedTag(), false);
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmCategory::CmdClose_Click()
{
    try {
        SeedDefaultRecords();
    } catch (...) {
        ReportError(kLabel, false);
    }
    // Stands outside the try block so that the window closes even when seeding fails. reject()
    // leads to done(), and so to unloadWindow().
    reject();
}

// ---------------------------------------------------------------------------
// Life cycle

void FrmCategory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fills the tree afresh on showing, so a selection made before that is replaced by the root.
    reloadTree();
}

void FrmCategory::closeEvent(QCloseEvent* event)
{
    // QDialog's own close handling goes through reject() to done() while the window is visible, so
    // unloadWindow() is reached twice on this path; its flag stops the second run.
    unloadWindow();
    QDialog::closeEvent(event);
}

void FrmCategory::done(int result)
{
    // Covers the ways out that send no close event, such as Escape or the exit button.
    unloadWindow();
    QDialog::done(result);
}

void FrmCategory::unloadWindow()
{
    // The flag is never lowered again, so this work is done once in the life of an instance.
    if (m_unloaded) return;
    m_unloaded = true;
    try {
        if (g_closedHook) g_closedHook();
        // The frame is used only when the main form is loaded. A browser child gets its category
        // tree and its contents refreshed, an import child only its tree, and other children
        // nothing.
        if (MainFormLoaded()) {
            const QString active = ActiveChildName();
            if (active == QLatin1String("frmMain")) {
                if (QWidget* browser = ActiveChildWindow()) {
                    Frame()->RefreshCategoryTree(browser);
                    Frame()->RefreshBrowser(browser, QString());
                }
            } else if (active == QLatin1String("frmAddtoDB")) {
                // qobject_cast yields null for no window or one of another class, and the refill
                // is then skipped.
                if (auto* import = qobject_cast<frmAddtoDB*>(ActiveChildWindow())) FillCategoryTree(import->CatTree);
            }
        }
    } catch (...) {
        ReportError(kLabel, false);
    }
    // Outside the try block, so the pointer is withdrawn even when a refresh failed.
    if (g_active == this) g_active = nullptr;
}
