/*
 * Runs the modal design dialog of one presentation, filling eight tab pages from its CustomCD row
 * and writing them back on Finish. The constructor builds the pages, gives most to group objects
 * sharing m_ctx, and loads products and categories; the settings row follows on first show, after
 * which Enable_Disable locks what the catalogue type rules out. Moves change the products object,
 * whose order is stored at Finish in one transaction with the settings, while removals and
 * resequencing act on the project at once and the lists are reread. pageChanged keeps
 * WizardPageNo, tabs and buttons in step.
 */
#include "presentations/FrmWizard.h"

#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "presentations/ContentTree.h"
#include "presentations/Projects.h"
#include "search/PictureWindows.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Tag of the category tree's top node. selectedCategoryTag also answers with it when no node is
// current, so "nothing chosen" and "whole collection" are treated alike.
const QString kRoot = QStringLiteral("Root");

// Adds one scrollable tab and returns the inner widget, not the scroll area. The order of calls
// fixes the tab indexes that Enable_Disable, pageChanged and the Back and Next handlers use as
// plain numbers, so a page inserted in the middle shifts them all.
QWidget* newPage(QTabWidget* tabs, const QString& caption)
{
    auto* scroll = new QScrollArea(tabs);
    // Without this the inner page would keep its own size instead of following the width of the
    // tab.
    scroll->setWidgetResizable(true);
    // Tab goes to the page's controls; the area itself shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget(scroll);
    // The layout attaches itself to the page; addStretch and buildProductPage rely on finding it
    // there.
    new QVBoxLayout(page);
    scroll->setWidget(page);
    tabs->addTab(scroll, caption);
    return page;
}

// Pushes a page's controls to the top. It has to run after the last group has added its widgets,
// since anything added later would land below the stretch.
void addStretch(QWidget* page)
{
    // The unchecked cast holds because newPage gives its pages a QVBoxLayout.
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
}

// "DD-MMM-YY" with the desktop's month names (the medium date).
QString HeaderDate(const QVariant& v)
{
    if (v.isNull())
        return QString();
    QString text = v.toString().trimmed();
    // The first ten characters are tried alone, so a time part in any notation does no harm:
    // "2024-03-05 10:20:00" is read as "2024-03-05". The whole text is parsed as an ISO date and
    // time only if that fails, and text that is no date at all is shown unchanged.
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate).date();
    if (!date.isValid())
        return text;
    return NumberFormat::MediumDate(date);
}

// Ties the wait cursor to a scope, so an early return or an exception also takes it back. Qt
// stacks override cursors, which is why each set needs exactly one restore; a copy of this object
// would restore twice.
struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

FrmWizard::FrmWizard(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmWizard"));
    setWindowTitle(QStringLiteral("Design Setting"));
    // Set before the groups are built, because each of them receives m_ctx in its constructor.
    m_ctx.window = this;
    resize(860, 640);

    auto* main = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    Label29 = new QLabel(QStringLiteral("Catalog Name"), this);
    Label29->setTextFormat(Qt::PlainText);   // the catalogue's name, as the user typed it
    QFont bold = Label29->font();
    bold.setBold(true);
    Label29->setFont(bold);
    Label27 = new QLabel(QStringLiteral("Created Date"), this);
    Label28 = new QLabel(QStringLiteral("Modified Date"), this);
    header->addWidget(Label29, 1);
    header->addWidget(Label27);
    header->addWidget(Label28);
    main->addLayout(header);

    SSIndexTab1 = new QTabWidget(this);
    // The eight captions need more than a small screen's width in one row:
    // they wrap into rows above the pages instead.
    pageTabs = new TabRows(SSIndexTab1, this);
    auto* tabbed = new QVBoxLayout;
    tabbed->setSpacing(0);
    tabbed->addWidget(pageTabs);
    tabbed->addWidget(SSIndexTab1, 1);
    main->addLayout(tabbed, 1);
    // These eight calls give the pages the indexes 0 to 7, General being 0 and Product Page
    // Formatting 7.
    QWidget* general = newPage(SSIndexTab1, QStringLiteral("General"));
    QWidget* product = newPage(SSIndexTab1, QStringLiteral("Catalog Product"));
    QWidget* thumbPage = newPage(SSIndexTab1, QStringLiteral("Thumbnail Setting"));
    QWidget* layoutPage = newPage(SSIndexTab1, QStringLiteral("Collection Layout"));
    QWidget* collectionPage = newPage(SSIndexTab1, QStringLiteral("Collection Page"));
    QWidget* navigationPage = newPage(SSIndexTab1, QStringLiteral("Collection Navigation"));
    QWidget* contentsPage = newPage(SSIndexTab1, QStringLiteral("Product Contents"));
    QWidget* formattingPage = newPage(SSIndexTab1, QStringLiteral(" Product Page Formatting"));

    buildProductPage(product);
    thumbs = new ThumbnailGroup(m_ctx, thumbPage, layoutPage);
    listing = new ListingGroup(m_ctx, layoutPage, collectionPage);
    detail = new DetailGroup(m_ctx, contentsPage, formattingPage);
    // FeaturesGroup is given two widgets that belong to detail, so DetailGroup must be constructed
    // first. Several groups also share a page, and the order of construction can therefore decide
    // the order of their boxes on it.
    features = new FeaturesGroup(m_ctx, general, layoutPage, navigationPage, detail->SSFrame3, detail->CheImgMap);
    navigation = new NavigationGroup(m_ctx, general, navigationPage, formattingPage);
    grouping = new GroupingGroup(m_ctx, navigationPage);
    for (QWidget* page : {general, product, thumbPage, layoutPage, collectionPage, navigationPage, contentsPage, formattingPage})
        addStretch(page);

    auto* buttons = new QHBoxLayout;
    cmdBack = new QPushButton(QStringLiteral("&Back"), this);
    cmdBack->setToolTip(QStringLiteral("click to move back to previous design setting pane"));
    CmdNext = new QPushButton(QStringLiteral("&Next"), this);
    CmdNext->setToolTip(QStringLiteral("click to move to next design setting pane"));
    cmdFinish = new QPushButton(QStringLiteral("&Finish"), this);
    cmdFinish->setToolTip(QStringLiteral("click to save catalog design setting"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setToolTip(QStringLiteral("click to skip changes to design setting"));
    buttons->addStretch();
    for (auto* b : {cmdBack, CmdNext, cmdFinish, cmdCancel}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an entry
        // field would then press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);

    connect(cmdBack, &QPushButton::clicked, this, &FrmWizard::cmdBack_Click);
    connect(CmdNext, &QPushButton::clicked, this, &FrmWizard::CmdNext_Click);
    connect(cmdFinish, &QPushButton::clicked, this, [this] { cmdFinish_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &FrmWizard::cmdCancel_Click);
    // Connected this late because adding the first tab already emits currentChanged, and
    // pageChanged uses the Back and Next buttons, which do not exist at that point.
    connect(SSIndexTab1, &QTabWidget::currentChanged, this, &FrmWizard::pageChanged);

    // Form_Load.
    try {
        ApplyFormStyle(this);
        // Leaves the settings row to Form_Activate, which reads it when the dialog is first shown.
        WizardLoadPending = true;
        ComSortOrder->setCurrentIndex(0);
        SSIndexTab1->setCurrentIndex(0);
        // The id is copied once, and the queries and saves below use this copy, so the dialog
        // stays with the presentation it was opened for.
        WizardProjectId = CurrentProjectId;
        const QList<Wizard::ProductRow> rows = Wizard::ProductOrder::ReadProjectProducts(WizardProjectId);
        features->fillLanguages();
        loadingImglst(rows);
        WizardLoadPending = true;
        Fill_Categories();
        SSIndexTab1->setCurrentIndex(0);
        WizardPageNo = 0;
        // Called by hand because setCurrentIndex emits nothing when tab 0 is already current, and
        // the Back button would stay enabled on the first page.
        pageChanged(0);
    } catch (...) {
        ReportError(QString(), false);
    }
}

FrmWizard::~FrmWizard() = default;

// Builds the Catalog Product page: sort options on top, then the category tree with its products,
// then the special collections with their items. The constructor calls it before its load step,
// which already uses ComSortOrder, CatTree and ImgList.
void FrmWizard::buildProductPage(QWidget* page)
{
    auto* sequence = new QGroupBox(QStringLiteral("Sequence Arrangement for Catalog Products"), page);
    sequence->setObjectName(QStringLiteral("Frame9"));
    page->layout()->addWidget(sequence);
    auto* seq = new QHBoxLayout(sequence);
    seq->addWidget(new QLabel(QStringLiteral("Set Sequence By"), sequence));
    OptAsk = new QButtonGroup(this);
    // The ids become the button ids of OptAsk. The two tables that translate to and from the
    // Sortby column are indexed by or yield these ids, and CmdProcess_Click switches on them, so a
    // renumbering has to reach all three places.
    const QList<std::tuple<int, QString, QString>> options{
        {0, "Code", "select to sort by catalog item code"},
        {1, "Name", "select to sort by catalog item name"},
        {2, "Date Added/modified", "select to sort by catalog item insertion / modification date"},
        {3, "category", "select to sort by collection groups"}};
    for (const auto& [id, text, tip] : options) {
        auto* b = new QRadioButton(text, sequence);
        b->setToolTip(tip);
        OptAsk->addButton(b, id);
        seq->addWidget(b);
    }
    // Gives checkedId() a valid answer even when the presentation has no stored sort choice.
    OptAsk->button(0)->setChecked(true);
    ComSortOrder = new QComboBox(sequence);
    ComSortOrder->addItems({QStringLiteral("Ascending"), QStringLiteral("Descending")});
    ComSortOrder->setToolTip(QStringLiteral("select sequence order- ascending or descending"));
    seq->addWidget(ComSortOrder);
    CmdProcess = new QPushButton(QStringLiteral("&Apply and Rearrange"), sequence);
    CmdProcess->setToolTip(QStringLiteral("click to process catalog item view sequence setting"));
    CmdProcess->setAutoDefault(false);
    seq->addWidget(CmdProcess);

    auto* lists = new QWidget(page);
    page->layout()->addWidget(lists);
    auto* grid = new QGridLayout(lists);
    grid->addWidget(new QLabel(QStringLiteral("Categorized Navigation"), lists), 0, 0);
    CatTree = new QTreeWidget(lists);
    CatTree->setHeaderHidden(true);
    grid->addWidget(CatTree, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("products"), lists), 0, 1);
    ImgList = new QListWidget(lists);
    ImgList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(ImgList, 1, 1);
    auto* moves = new QVBoxLayout;
    CmdMove[0] = new QPushButton(QStringLiteral("\u25B2"), lists);
    CmdMove[0]->setToolTip(QStringLiteral("click to move up for viewing sequence"));
    CmdMove[1] = new QPushButton(QStringLiteral("\u25BC"), lists);
    CmdMove[1]->setToolTip(QStringLiteral("click to move down for viewing sequence"));
    imgdelete = new QPushButton(QStringLiteral("Remove Selected"), lists);
    for (auto* b : {CmdMove[0], CmdMove[1], imgdelete}) {
        b->setAutoDefault(false);
        moves->addWidget(b);
    }
    moves->addStretch();
    grid->addLayout(moves, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("Special Collection Group "), lists), 2, 0);
    collectionTree = new QTreeWidget(lists);
    collectionTree->setHeaderHidden(true);
    grid->addWidget(collectionTree, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Catalog Items"), lists), 2, 1);
    tdblCollectionitem = new QTreeWidget(lists);
    // Column 0 holds the item's name and column 1 its picture id. The preview and the removal read
    // the id back from the text of column 1, so the column order matters.
    tdblCollectionitem->setColumnCount(2);
    tdblCollectionitem->setHeaderLabels({QString(), QString()});
    tdblCollectionitem->setRootIsDecorated(false);
    tdblCollectionitem->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(tdblCollectionitem, 3, 1);
    cmdRemovecollectionitem = new QPushButton(QStringLiteral("&Remove Selected"), lists);
    cmdRemovecollectionitem->setAutoDefault(false);
    grid->addWidget(cmdRemovecollectionitem, 4, 1);

    connect(CmdProcess, &QPushButton::clicked, this, &FrmWizard::CmdProcess_Click);
    connect(CmdMove[0], &QPushButton::clicked, this, [this] { CmdMove_Click(0); });
    connect(CmdMove[1], &QPushButton::clicked, this, [this] { CmdMove_Click(1); });
    connect(imgdelete, &QPushButton::clicked, this, &FrmWizard::imgdelete_Click);
    // itemClicked is emitted for clicks by the user, not for setCurrentItem. Code that selects a
    // node therefore calls the click handler itself, as selectCategory and fillSpCollection do.
    connect(CatTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { CatTree_NodeClick(node); });
    connect(ImgList, &QListWidget::itemDoubleClicked, this, &FrmWizard::ImgList_DblClick);
    connect(collectionTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { collectionTree_NodeClick(node); });
    connect(tdblCollectionitem, &QTreeWidget::itemDoubleClicked, this, &FrmWizard::tdblCollectionitem_DblClick);
    connect(cmdRemovecollectionitem, &QPushButton::clicked, this, &FrmWizard::cmdRemovecollectionitem_Click);
}

// ---------------------------------------------------------------------------
// Activation and the record

void FrmWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

// Runs the load on the first show and does nothing on later ones. A repeated load would overwrite
// edits not yet saved and append the dates to the header labels a second time.
void FrmWizard::Form_Activate()
{
    if (!WizardLoadPending)
        return;
    // Errors are caught and reported inside this call, so the flag below is cleared after a failed
    // load too and the load is not tried again on the next show.
    loadDesignSettings();
    WizardLoadPending = false;
}

void FrmWizard::loadDesignSettings()
{
    try {
        listing->setCaptions();
        detail->setCaptions();
        const zk::Recordset head = DbConnection.query(
            QStringLiteral("select Name, DtModified, DtCreated from Project where IdProject = ?"), {WizardProjectId});
        if (!head.isEmpty()) {
            Label29->setText(Ui::Text(head.value(QStringLiteral("Name"))));
            // The date is appended to the caption already in the label, giving "Created Date"
            // followed by the date, which is why this must run once per dialog.
            Label27->setText(Label27->text() + QLatin1Char(' ') + HeaderDate(head.value(QStringLiteral("DtCreated"))));
            Label28->setText(Label28->text() + QLatin1Char(' ') + HeaderDate(head.value(QStringLiteral("DtModified"))));
        }
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("select * from CustomCD where ProjectId = ?"), {WizardProjectId});
        // A presentation without a settings row keeps the controls as constructed; the special
        // collections are not filled and Enable_Disable is not run.
        if (rs.isEmpty())
            return;
        bool ok = false;
        const int sortBy = Ui::Number(rs.value(QStringLiteral("Sortby")), &ok);
        // Turns the stored Sortby code into a button id: 0 selects button 3 (category), 1 button 0
        // (code), 2 button 1 (name) and 3 button 2 (date). It is the inverse of codeOfOption in
        // saveCustomizeStg, so the two must change together.
        static const int optionOfCode[4] = {3, 0, 1, 2};
        if (ok && sortBy >= 0 && sortBy <= 3)
            Ui::Select(OptAsk, optionOfCode[sortBy]);
        const int order = Ui::Number(rs.value(QStringLiteral("SortOrder")), &ok);
        // Only a readable 0 means ascending; a missing or unreadable value, like any other number,
        // selects Descending.
        ComSortOrder->setCurrentIndex(ok && order == 0 ? 0 : 1);
        thumbs->loadSource(rs);
        navigation->loadWidth(rs);
        thumbs->loadCells(rs);
        listing->load(rs);
        fillSpCollection();
        grouping->load(rs);
        navigation->loadColors(rs);
        listing->loadShow(rs);
        detail->load(rs);
        features->load(rs);
        navigation->loadBlocks(rs);
        // Comes last so that the boxes it clears and the controls it locks are not set again by
        // the loads above.
        Enable_Disable(rs);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Locks the controls that do not apply to the stored Catalogtype and records the type in
// m_ctx.kind, which the thumbnail size, the paging and the publishing use. A type outside 1 to 7,
// or an unreadable one, locks nothing here and leaves m_ctx.kind as it was. The code disables
// controls but does not enable them again, as it expects a freshly built dialog.
void FrmWizard::Enable_Disable(const zk::Recordset& rs)
{
    imgdelete->setEnabled(features->WizardRemoveAllowed);
    cmdRemovecollectionitem->setEnabled(features->WizardRemoveAllowed);
    // Unchecks as well as disables, so a box loaded as checked does not stay ticked where the user
    // can no longer change it.
    const auto clearOff = [](std::initializer_list<QCheckBox*> boxes) {
        for (QCheckBox* b : boxes) {
            b->setChecked(false);
            b->setEnabled(false);
        }
    };
    FeaturesGroup* f = features;
    bool ok = false;
    const int kind = Ui::Number(rs.value(QStringLiteral("Catalogtype")), &ok);
    if (ok && kind == 1) {
        clearOff({f->chkSeealso});
        grouping->optCollectiontype->button(0)->setEnabled(false);
        m_ctx.kind = 1;
    } else if (ok && (kind == 2 || kind == 3)) {
        clearOff({f->chkNewitem, f->chkHotitems, f->chkSpecialty, f->chkOffer, detail->CheImgMap, f->chkZoomview,
                  f->chkEnlargeview, f->chkSeealso});
        grouping->optCollectiontype->button(0)->setEnabled(false);
        detail->Frame15->setEnabled(false);
        m_ctx.kind = kind;
    } else if (ok && kind >= 4 && kind <= 6) {
        clearOff({f->chkAdditionalimgs, f->chkNewitem, f->chkHotitems, f->chkSpecialty, f->chkOffer, detail->CheImgMap,
                  f->chkZoomview, f->chkEnlargeview, f->chkAnnexure, f->chkExternalfiles});
        detail->Frame15->setEnabled(false);
        thumbs->optThumbnail->button(1)->setEnabled(false);
        thumbs->optThumbnail->button(2)->setEnabled(false);
        f->optImgspickedfrom->button(1)->setEnabled(false);
        m_ctx.kind = kind;
    } else if (ok && kind == 7) {
        thumbs->optThumbnail->button(0)->setEnabled(false);
        thumbs->imgpropFrame->setEnabled(false);
        thumbs->optThumbnail->button(1)->setEnabled(false);
        grouping->optCollectiontype->button(0)->setEnabled(false);
        m_ctx.kind = 7;
        f->txtFPgHeader->setEnabled(false);
        Ui::Select(listing->OptTBg, 0);
        listing->backgroundRule(true);
        listing->CmdTP->setEnabled(false);
        listing->cmdCDefaultBkimg->setEnabled(false);
        listing->TxtTBgPicture->setReadOnly(false);
        thumbs->ChkSPage->setChecked(true);
        // setChecked does not emit clicked, so the handler is called directly to apply what
        // depends on the box.
        thumbs->ChkSPage_Click();
        listing->CmdPI->setEnabled(false);
        listing->cmdCPgDefaultBkimg->setEnabled(false);
        listing->TxtPBgPicture->setReadOnly(false);
        // Index 5 is Collection Navigation. With type 7 and this tab off, pageChanged stops Next
        // on page 4.
        SSIndexTab1->setTabEnabled(5, false);
    }
    const bool ownPages = Ui::IsTrue(rs.value(QStringLiteral("CreateFullPage")));
    const int pick = Ui::Number(rs.value(QStringLiteral("Fullpgpickfrom")), &ok);
    // The product pages, tabs 6 and 7, can be edited only if CreateFullPage is true and
    // Fullpgpickfrom is not 1. In the other cases the related boxes are disabled but, unlike in
    // clearOff, keep their ticks.
    if (!ownPages || (ok && pick == 1)) {
        for (QCheckBox* b : {f->chkZoomview, f->chkAnnexure, f->chkExternalfiles, f->chkEnlargeview,
                             f->chkAdditionalimgs, f->chkSeealso})
            b->setEnabled(false);
        SSIndexTab1->setTabEnabled(6, false);
        SSIndexTab1->setTabEnabled(7, false);
    }
    // The current tab may not have changed, so no signal would refresh the Next button and the tab
    // rows after tabs were disabled.
    pageChanged(SSIndexTab1->currentIndex());
}

// Collects the values of all groups and writes them to the CustomCD row in two updates, then
// stamps the project as modified today. It updates but does not insert: without a row nothing is
// written, the date included. cmdFinish_Click runs it inside a transaction, so a failure in the
// second update also undoes the first.
void FrmWizard::saveCustomizeStg()
{
    const QVariantList key{WizardProjectId};
    const auto exists = [&] {
        return DbConnection.scalar(QStringLiteral("select count(*) from CustomCD where ProjectId = ?"), key).toInt() > 0;
    };
    const auto update = [&](const WizardRow& row) {
        // An empty column list would produce "set where", which is not valid SQL.
        if (row.columns.isEmpty())
            return;
        QStringList sets;
        for (const QString& c : row.columns)
            sets << QStringLiteral("[%1] = ?").arg(c);
        // The values must stand in the order of the placeholders. Two columns A and B give "set
        // [A] = ?, [B] = ? where ProjectId = ?", so the project id goes last. Column names cannot
        // be bound as parameters and are written into the text.
        QVariantList values = row.values;
        values << WizardProjectId;
        DbConnection.execute(QStringLiteral("update CustomCD set %1 where ProjectId = ?").arg(sets.join(QStringLiteral(", "))),
                             values);
    };

    if (exists()) {
        WizardRow first;
        navigation->saveWidth(first);
        // Button id to Sortby code, the inverse of optionOfCode in loadDesignSettings: button 2
        // (date) is stored as 3, and 3 is loaded as button 2 again.
        static const int codeOfOption[4] = {1, 2, 3, 0};
        if (OptAsk->checkedId() >= 0)
            first.set(QStringLiteral("Sortby"), codeOfOption[OptAsk->checkedId()]);
        first.set(QStringLiteral("SortOrder"), ComSortOrder->currentIndex() == 0 ? 0 : 1);
        // The size is passed as a callback, so its query and its message box come up only if the
        // group asks for it.
        thumbs->save(first, [this] { return getCustomthumbsize(); });
        listing->save(first);
        grouping->save(first);
        navigation->saveColors(first);
        listing->saveShow(first);
        detail->save(first);
        features->save(first);
        update(first);
    }
    if (!exists())
        return;
    WizardRow second;
    features->saveWidth(second);
    navigation->saveBlocks(second);
    update(second);
    // Stored as an ISO date, the form HeaderDate tries first when the dialog is opened again.
    DbConnection.execute(QStringLiteral("update Project set DtModified = ? where IdProject = ?"),
                         {QDate::currentDate().toString(Qt::ISODate), WizardProjectId});
}

// Returns the custom thumbnail size for this presentation and type. Zero means there is none: the
// user is told, and the zero is still returned to the caller.
int FrmWizard::getCustomthumbsize()
{
    const int size = Wizard::CustomThumbSize(WizardProjectId, m_ctx.kind);
    if (size == 0)
        zk::MsgBox(QStringLiteral("There is no custom thumbnail exist in your selected catalog collection, system will "
                                  "take default thumbnail size"),
                   zk::MsgButtons::OK, zk::MsgIcon::Information);
    return size;
}

// ---------------------------------------------------------------------------
// Product list and category tree

void FrmWizard::loadingImglst(const QList<Wizard::ProductRow>& rows)
{
    products.load(rows);
    // With no rows the list widget is left as it is. imgdelete_Click relies on its own later click
    // on the tree's root to empty the list after the last product is removed.
    if (!rows.isEmpty())
        showShownRows();
}

// Redraws the list from the products that pass the current filter. Row n of ImgList is
// products.shown(n), and the move, preview and remove handlers use row numbers as indexes on that
// basis, so the list must be redrawn after each change to products or its filter.
void FrmWizard::showShownRows(int selectRow)
{
    ImgList->clear();
    for (int i = 0; i < products.shownCount(); ++i)
        ImgList->addItem(products.shown(i).name);
    // Clearing the list dropped the selection. The moved product is selected again so that
    // repeated clicks on the arrow keep moving it; a row outside the list selects nothing.
    if (selectRow >= 0 && selectRow < ImgList->count()) {
        ImgList->setCurrentRow(selectRow);
        ImgList->item(selectRow)->setSelected(true);
    }
}

void FrmWizard::Fill_Categories()
{
    CatTree->clear();
    auto* root = new QTreeWidgetItem(CatTree, {QStringLiteral("Collection")});
    root->setData(0, Qt::UserRole, kRoot);
    root->setExpanded(true);
    try {
        FillContentTree(CatTree, root, PresentationCategoryNodes(WizardProjectId));
    } catch (...) {
        // The tree keeps what could be read; nothing is reported.
    }
    // Leaves the root as the current node, so CmdProcess_Click accepts a sort straight after a
    // rebuild.
    CatTree->setCurrentItem(root);
}

QString FrmWizard::selectedCategoryTag() const
{
    const QTreeWidgetItem* node = CatTree->currentItem();
    return node ? node->data(0, Qt::UserRole).toString() : kRoot;
}

// Finds the first node with this tag and acts as if it had been clicked, which filters the product
// list. An unknown tag changes nothing.
void FrmWizard::selectCategory(const QString& key)
{
    QTreeWidgetItemIterator it(CatTree);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key) {
            CatTree->setCurrentItem(*it);
            CatTree_NodeClick(*it);
            return;
        }
}

void FrmWizard::CatTree_NodeClick(QTreeWidgetItem* node)
{
    try {
        if (!node)
            return;
        products.setFilter(node->data(0, Qt::UserRole).toString());
        showShownRows();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Shows the picture of one product. It ends quietly if the id is unknown or the record names no
// file, so a double click then has no effect.
void FrmWizard::previewProduct(const QString& pictId)
{
    const zk::Recordset rs =
        DbConnection.query(QStringLiteral("select PictFileName, ItemCode from tblPictures where IDPict = ?"), {pictId});
    if (rs.isEmpty())
        return;
    const QString file = Ui::Text(rs.value(QStringLiteral("PictFileName")));
    if (file.isEmpty())
        return;
    // A relative file name is taken from the data folder; QDir::filePath returns an absolute one
    // unchanged.
    ShowPictureFile(QDir(DataFolderPath).filePath(file), Ui::Text(rs.value(QStringLiteral("ItemCode"))));
}

void FrmWizard::ImgList_DblClick()
{
    try {
        const int row = ImgList->currentRow();
        if (row < 0 || row >= products.shownCount())
            return;
        previewProduct(products.shown(row).pictId);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Stores the order of all products, not just the shown ones, so a category filter still active at
// Finish leaves no product out.
void FrmWizard::UpdateIndexno()
{
    Wizard::UpdateIndexno(WizardProjectId, products.all());
}

// ---------------------------------------------------------------------------
// Product order changes

void FrmWizard::CmdMove_Click(int index)
{
    try {
        const int row = ImgList->currentRow();
        // The row counts within the filtered list. A negative answer means nothing was moved, for
        // instance because no row is current, and the list is then left alone.
        const int moved = products.move(row, index == 0);
        if (moved < 0)
            return;
        showShownRows(moved);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Sorts the whole presentation by the chosen option, then reads the products again from the
// project. The reread replaces the list in memory, and with it any arrow moves not yet saved.
void FrmWizard::CmdProcess_Click()
{
    try {
        const bool descending = ComSortOrder->currentIndex() != 0;
        // The sort covers the complete presentation, so it is refused while a single category is
        // selected.
        if (selectedCategoryTag() != kRoot) {
            zk::MsgBox(QStringLiteral("Select collection group from collection group pane\n to sort by available "
                                      "options(ItemCode,ItemName,Category and Date Added) "),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
            return;
        }
        // The numbers handed on match the Sortby codes: code is 1, name 2 and category 0. The date
        // option, stored as 3, has a function of its own.
        switch (OptAsk->checkedId()) {
        case 0: ResequenceProjectItems(WizardProjectId, 1, descending ? QStringLiteral("Desc") : QString()); break;
        case 1: ResequenceProjectItems(WizardProjectId, 2, descending ? QStringLiteral("Desc") : QString()); break;
        case 3: ResequenceProjectItems(WizardProjectId, 0, descending ? QStringLiteral("Desc") : QString()); break;
        case 2: Wizard::SequenceByDate(WizardProjectId, descending); break;
        default: return;
        }
        products.load(Wizard::ProductOrder::ReadProjectProducts(WizardProjectId));
        showShownRows();
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmWizard::imgdelete_Click()
{
    try {
        QList<int> rows;
        for (const auto* item : ImgList->selectedItems())
            rows << ImgList->row(item);
        if (rows.isEmpty())
            return;
        if (!zk::AskYesNo(QStringLiteral("Are you sure to delete selected product ?")))
            return;
        ProjectListStale = true;
        // The ids are gathered before the removal, because the reload below replaces the products
        // that the row numbers point into.
        QStringList ids;
        for (int r : rows)
            if (r >= 0 && r < products.shownCount())
                ids << products.shown(r).pictId;
        Wizard::RemoveProjectProducts(WizardProjectId, ids);
        const QString tag = selectedCategoryTag();
        loadingImglst(Wizard::ProductOrder::ReadProjectProducts(WizardProjectId));
        // Stays on the category while it still has products of this presentation. Otherwise the
        // tree is rebuilt, since that category may have dropped out, and the root is shown.
        if (tag != kRoot && Wizard::CategoryHasProjectProducts(WizardProjectId, tag)) {
            selectCategory(tag);
        } else {
            Fill_Categories();
            CatTree_NodeClick(CatTree->topLevelItem(0));
        }
    } catch (...) {
        ReportError(QString(), false);
    }
}

// ---------------------------------------------------------------------------
// Special collections

bool FrmWizard::chkCollectionexistence(const QString& collectionId) const
{
    // The leading :: is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    return ::chkCollectionexistence(collectionId, ProjectCollectionArr);
}

// Turns the caption chosen in a list into the token that is stored, such as "Category + Code" into
// "xxCatCodexx". No selection, or a caption not in the table, gives "xxUDxx". The lookup uses the
// visible text, so changing a caption in a list means changing it here as well.
QString FrmWizard::SetAltText(const QComboBox* list)
{
    static const QHash<QString, QString> tokens{{QStringLiteral("Category + Code"), QStringLiteral("xxCatCodexx")},
                                                {QStringLiteral("Category + Name"), QStringLiteral("xxCatNamexx")},
                                                {QStringLiteral("Category"), QStringLiteral("xxCatxx")},
                                                {QStringLiteral("Code"), QStringLiteral("xxCodexx")},
                                                {QStringLiteral("Name"), QStringLiteral("xxNamexx")}};
    if (list->currentIndex() < 0)
        return QStringLiteral("xxUDxx");
    return tokens.value(list->currentText(), QStringLiteral("xxUDxx"));
}

// The way back from SetAltText: selects the entry for a stored token and tells whether there was
// one. The position in the token list is used as the list index, so "xxCodexx" selects entry 1 of
// a long list and "xxCatNamexx" entry 1 of a short one; the items must be in the same order. For
// other tokens, "xxUDxx" among them, the list is left untouched and the caller decides.
bool FrmWizard::GetAltText(QComboBox* list, const QString& stored, bool longList)
{
    static const QStringList shortTokens{QStringLiteral("xxCatCodexx"), QStringLiteral("xxCatNamexx")};
    static const QStringList longTokens{QStringLiteral("xxCatxx"), QStringLiteral("xxCodexx"), QStringLiteral("xxNamexx"),
                                       QStringLiteral("xxCatCodexx"), QStringLiteral("xxCatNamexx")};
    const qsizetype position = (longList ? longTokens : shortTokens).indexOf(stored);
    if (position < 0)
        return false;
    list->setCurrentIndex(int(position));
    return true;
}

bool FrmWizard::GetChildRecord1(const QString& collectionId) const
{
    return ::GetChildRecord1(collectionId, ProjectCollectionArr);
}

// Rebuilds the tree of special collections and shows the items of its first node. Both lists are
// cleared first, so a presentation without collections ends with two empty lists.
void FrmWizard::fillSpCollection()
{
    collectionTree->clear();
    tdblCollectionitem->clear();
    try {
        const QStringList ids = Wizard::ProjectCollectionIds(WizardProjectId);
        if (ids.isEmpty())
            return;
        ProjectCollectionArr = ids;
        BusyCursor busy;
        QList<QTreeWidgetItem*> parents;   // the last node of each level
        for (const AdmittedCollection& c : ::fillSpCollection(ProjectCollectionArr)) {
            QTreeWidgetItem* item = nullptr;
            // A level is attached to the last node one level above it. For levels 1, 2, 3, 2 the
            // third node goes under the second, and the fourth under the first again. If no node
            // of the level above has been seen, the node goes to the top.
            if (c.level <= 1 || parents.size() < c.level - 1)
                item = new QTreeWidgetItem(collectionTree, {c.name});
            else
                item = new QTreeWidgetItem(parents.at(c.level - 2), {c.name});
            item->setData(0, Qt::UserRole, c.id);
            item->setExpanded(true);
            // Shrinking the list forgets the deeper nodes of the previous branch, so later nodes
            // cannot be attached to them.
            parents.resize(qMax(1, c.level));
            parents[qMax(1, c.level) - 1] = item;
        }
        if (collectionTree->topLevelItemCount() > 0) {
            collectionTree->setCurrentItem(collectionTree->topLevelItem(0));
            collectionTree_NodeClick(collectionTree->topLevelItem(0));
        }
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmWizard::loadCollectionitem(const QString& collectionId)
{
    tdblCollectionitem->clear();
    for (const auto& [name, id] : Wizard::CollectionItems(collectionId, WizardProjectId))
        new QTreeWidgetItem(tdblCollectionitem, {name, id});
}

void FrmWizard::collectionTree_NodeClick(QTreeWidgetItem* node)
{
    try {
        if (!node)
            return;
        // Remembered for cmdRemovecollectionitem_Click, which removes items from this collection
        // and looks for its node afterwards.
        VarSelCollectionId = node->data(0, Qt::UserRole).toString();
        if (collectionTree->topLevelItemCount() > 0)
            loadCollectionitem(VarSelCollectionId);
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmWizard::tdblCollectionitem_DblClick()
{
    try {
        const QTreeWidgetItem* item = tdblCollectionitem->currentItem();
        if (!item)
            return;
        previewProduct(item->text(1));
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmWizard::cmdRemovecollectionitem_Click()
{
    try {
        const QList<QTreeWidgetItem*> selected = tdblCollectionitem->selectedItems();
        if (selected.isEmpty())
            return;
        if (!zk::AskYesNo(QStringLiteral("Are you sure to delete selected product?")))
            return;
        ProjectListStale = true;
        QStringList ids;
        for (const auto* item : selected)
            ids << item->text(1);
        Wizard::RemoveCollectionItems(WizardProjectId, VarSelCollectionId, ids);
        // A collection without items left from this presentation no longer belongs in the tree, so
        // the tree is rebuilt. Otherwise its node is selected again, which reloads the remaining
        // items.
        if (!Wizard::CollectionHasProjectItems(VarSelCollectionId, WizardProjectId)) {
            fillSpCollection();
            return;
        }
        QTreeWidgetItemIterator it(collectionTree);
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == VarSelCollectionId) {
                collectionTree->setCurrentItem(*it);
                collectionTree_NodeClick(*it);
                break;
            }
    } catch (...) {
        ReportError(QString(), false);
    }
}

// ---------------------------------------------------------------------------
// Pages and buttons

void FrmWizard::CmdNext_Click()
{
    // Page 6 is locked for this presentation, so page 5 is the last one that can be reached.
    if (WizardPageNo == 5 && !SSIndexTab1->isTabEnabled(6))
        return;
    ++WizardPageNo;
    if (WizardPageNo == 7)
        CmdNext->setEnabled(false);
    else {
        CmdNext->setEnabled(true);
        cmdBack->setEnabled(true);
    }
    // Changing the tab calls pageChanged, which sets WizardPageNo to the same number and has the
    // last word on both buttons.
    if (WizardPageNo >= 0 && WizardPageNo <= 7)
        SSIndexTab1->setCurrentIndex(WizardPageNo);
}

void FrmWizard::cmdBack_Click()
{
    --WizardPageNo;
    if (WizardPageNo == 0)
        cmdBack->setEnabled(false);
    else {
        cmdBack->setEnabled(true);
        CmdNext->setEnabled(true);
    }
    if (WizardPageNo >= 0 && WizardPageNo <= 7)
        SSIndexTab1->setCurrentIndex(WizardPageNo);
}

// Every change of page ends here, whether it comes from a tab, from Back or Next, or from code. It
// brings WizardPageNo in line with the tab shown, so the next click on Back or Next counts from
// the right page.
void FrmWizard::pageChanged(int index)
{
    WizardPageNo = index;
    pageTabs->update();   // the current tab, and tabs enabled or disabled since
    // Back is off on the first page. Next is off on the last page and where the following page is
    // locked: on 4 for type 7 without tab 5, and on 5 without tab 6.
    bool back = true, next = true;
    if (index == 0)
        back = false;
    else if (index == 4 && m_ctx.kind == 7 && !SSIndexTab1->isTabEnabled(5))
        next = false;
    else if (index == 5 && !SSIndexTab1->isTabEnabled(6))
        next = false;
    else if (index == 7)
        next = false;
    cmdBack->setEnabled(back);
    CmdNext->setEnabled(next);
}

// Saves the settings and the product order, then offers to publish. Returns false, with the dialog
// still open, if saving failed. After a successful save it returns true even if publishing is
// declined, cancelled or fails.
bool FrmWizard::cmdFinish_Click()
{
    ProjectListStale = false;
    try {
        // Declared inside the try block, so the normal cursor is back before a handler below opens
        // a message box. The transaction is declared after it and therefore ends first.
        BusyCursor busy;
        zk::Transaction tx(DbConnection);
        saveCustomizeStg();
        UpdateIndexno();
        tx.commit();
    } catch (const zk::AppError& e) {
        // Nothing of the settings, the date or the order was stored.
        zk::MsgBox(QStringLiteral("The design settings could not be saved.\n") + e.description(), zk::MsgButtons::OK,
                   zk::MsgIcon::Critical);
        return false;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
    ProjectListStale = true;
    const QString name = Label29->text();
    try {
        if (zk::MsgBox(QStringLiteral("Do you want to publish catalog now?"), zk::MsgButtons::YesNo,
                       zk::MsgIcon::Question) != zk::MsgResult::Yes) {
            accept();
            return true;
        }
        // The dialog is out of sight during the second question and the publishing, which is why
        // publishProject gets the parent window as its owner.
        hide();
        const zk::MsgResult target =
            zk::MsgBox(QStringLiteral("Click Yes to create multimedia catalog or Click No to create web catalog"),
                       zk::MsgButtons::YesNoCancel, zk::MsgIcon::Information);
        if (target == zk::MsgResult::Cancel) {
            accept();
            return true;
        }
        // Yes stands for the multimedia catalogue and No for the web catalogue; the mode has to be
        // set before publishing starts.
        CdBuildMode = target == zk::MsgResult::Yes;
        publishProject(parentWidget(), WizardProjectId, name, m_ctx.kind);
    } catch (...) {
        // The settings are already committed here, so an error in publishing is reported and the
        // dialog still closes as accepted.
        ReportError(QString(), false);
    }
    accept();
    return true;
}

// Closes without saving: field values and arrow moves are dropped with the dialog. Products
// already removed are not brought back by it.
void FrmWizard::cmdCancel_Click()
{
    reject();
}

// Opens the dialog for the presentation in CurrentProjectId, which must be set beforehand because
// the constructor reads it. exec shows the window, which triggers the loading of the settings, and
// returns when the dialog closes; the dialog and its controls are destroyed on return.
void ShowDesignWizard(QWidget* owner)
{
    FrmWizard wizard(owner);
    wizard.exec();
}
