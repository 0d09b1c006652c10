/*
 * Shows one product at a time with its picture, stored page and attached documents, and lets the
 * user step through a list of products. The list comes from the whole catalogue, the basket or a
 * node of the criterion tree; the node's tag and key are turned into a statement that fills an
 * array, which is also the model of the product combo. Choosing a row leads to
 * TdbProduct_ItemChange, which loads the three parts. Changes made by code are hidden from the
 * combo's handler by m_changing. OpenFullSizedView is the entry and reuses one window.
 */
#include "search/FrmFullSizedView.h"

#include "catalogue/NumberFormat.h"
#include "core/Cls_TRUE_DB.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "imaging/PictureHelpers.h"
#include "imaging/PictureIO.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"
#include "search/DocumentFiles.h"
#include "search/PictureView.h"
#include "search/PictureWindows.h"
#include "search/SearchHooks.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QApplication>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A guarded pointer: the window deletes itself on closing, the pointer then turns null, and the
// next opening builds a new window.
QPointer<FrmFullSizedView> g_viewer;

const QString kDetailPage = QStringLiteral("FileinfoSeeAlso.html");
// A page longer than this is encoded and written off the window thread.
constexpr qsizetype kWriteAtOnceChars = 256 * 1024;
const QString kPicturePage = QStringLiteral("FullImgFile.html");

// A value that does not convert to a date is tried again by its first ten characters, so
// "2024-03-05 10:30" is read as 2024-03-05. Text that is no date comes back unchanged.
QString ShortDate(const QVariant& v)
{
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? NumberFormat::DayMonthYear(d) : v.toString();
}

}  // namespace

// The tag chooses the joins and the key carries the id behind its letters: "CT12" gives category
// 12, "AL4" album 4, "CS9" customer 9 and "CSO7" offer 7. A key of letters alone, as the group
// nodes have, leaves out the condition and takes the whole group. Ids are bound as parameters; an
// unknown tag falls through to the whole catalogue.
SearchStatement FullSizeNodeStatement(const QString& tag, const QString& key)
{
    const QString order = QStringLiteral(" order by tblPictures.SequenceI");
    // Shared by the customer and offer nodes. The joins give a row for each offer line, so a
    // product found in two offers of a customer is listed twice.
    const QString offers = QStringLiteral(
        "select tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.SequenceI "
        "from CustomerMast inner join (OfferDetail inner join (tblPictures inner join OfferItem "
        "on tblPictures.IDPict = OfferItem.PictId) on OfferDetail.OfferId = OfferItem.OfferId) "
        "on CustomerMast.CustomerId = OfferDetail.CustomerId");
    if (tag == QLatin1String("CTN")) {
        QString sql = QStringLiteral("select tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.SequenceI "
                                     "from tblCategories inner join tblPictures on tblCategories.IDCat = tblPictures.CatId");
        if (key.size() > 2)
            return {sql + QStringLiteral(" where tblCategories.IDCat = ?") + order, {key.mid(2)}};
        return {sql + order, {}};
    }
    if (tag == QLatin1String("ALN")) {
        QString sql = QStringLiteral(
            "select tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.SequenceI "
            "from AlbumDetail inner join (tblPictures inner join AlbumItem on tblPictures.IDPict = AlbumItem.PictId) "
            "on AlbumDetail.IdAlbum = AlbumItem.AlbumId");
        if (key.size() > 2)
            return {sql + QStringLiteral(" where AlbumDetail.IdAlbum = ?") + order, {key.mid(2).toLongLong()}};
        return {sql + order, {}};
    }
    if (tag == QLatin1String("CSN")) {
        if (key.size() > 2)
            return {offers + QStringLiteral(" where CustomerMast.CustomerId = ?") + order, {key.mid(2).toLongLong()}};
        return {offers + order, {}};
    }
    if (tag == QLatin1String("CSNV")) {
        // Offer keys have three letters in front instead of two, hence the different length and
        // cut.
        if (key.size() > 3)
            return {offers + QStringLiteral(" where OfferDetail.OfferId = ?") + order, {key.mid(3)}};
        return {offers + order, {}};
    }
    // The root: the whole catalogue.
    return {QStringLiteral("select IDPict, ItemCode, ItemName, SequenceI from tblPictures order by SequenceI"), {}};
}

// Null when no viewer is open, so the result must be tested.
FrmFullSizedView* FullSizedView()
{
    return g_viewer.data();
}

// Builds the widgets, connects them and then loads the tree. No products are listed at this point:
// that takes Apply, a click on a node or OpenFullSizedView.
FrmFullSizedView::FrmFullSizedView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmFullSizedView"));
    setWindowTitle(QStringLiteral("Full Size View"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Created before the combo because it becomes its model; as a child it goes with the window.
    XrrGridProduct = new zk::XArray(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // Tool buttons and the product combo.
    auto* top = new QHBoxLayout;
    auto* tools = new QFrame(this);
    tools->setObjectName(QStringLiteral("SSPanel2"));
    auto* tl = new QHBoxLayout(tools);
    tl->setContentsMargins(2, 2, 2, 2);
    auto button = [tools, tl](const QString& name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, tools);
        b->setObjectName(name);
        b->setToolTip(tip);
        tl->addWidget(b);
        return b;
    };
    SSCmdRefresh = button(QStringLiteral("SSCmdRefresh"), QStringLiteral("Refresh"), QStringLiteral("click to refresh"));
    SSCmdBasket = button(QStringLiteral("SSCmdBasket"), QStringLiteral("Add to Basket"),
                         QStringLiteral("click to insert catalog item into selection basket"));
    SSCmdBack = button(QStringLiteral("SSCmdBack"), QStringLiteral("Back"), QStringLiteral("click to go to previous catalog item"));
    SSCmdNext = button(QStringLiteral("SSCmdNext"), QStringLiteral("Next"), QStringLiteral("click to go to next catalog item"));
    SSCmdEnlarge = button(QStringLiteral("SSCmdEnlarge"), QString(), QString());
    top->addWidget(tools);
    TdbProduct = new QComboBox(this);
    TdbProduct->setObjectName(QStringLiteral("TdbProduct"));
    auto* popup = new QTableView(TdbProduct);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->verticalHeader()->setVisible(false);
    popup->horizontalHeader()->setStretchLastSection(true);
    TdbProduct->setView(popup);
    // The combo reads its rows straight from the array, so refilling the array can move the
    // combo's current index. FunFillProductList guards against that.
    TdbProduct->setModel(XrrGridProduct);
    // The division gives 313 pixels.
    TdbProduct->setMinimumWidth(4695 / 15);
    top->addWidget(TdbProduct, 1);
    outer->addLayout(top);

    // Tabs on the left, the picture on the right.
    auto* body = new QHBoxLayout;
    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    // The division gives 225 pixels; the picture beside it takes the remaining width.
    SSIndexTab1->setFixedWidth(3375 / 15);
    // filter
    auto* filter = new QWidget;
    auto* fl = new QVBoxLayout(filter);
    auto* frame = new QGroupBox(QStringLiteral("Filter Full View Navigation"), filter);
    frame->setObjectName(QStringLiteral("SSFrame2"));
    auto* frl = new QVBoxLayout(frame);
    static const char* const sourceTexts[] = {"Entire Catalog", "Selection Basket Items", "Presentation Criterion"};
    static const char* const sourceTips[] = {"select to view entire catalog items", "select to view selection basket items",
                                             "select for user defined catalog items"};
    // The object names use the numbers 0, 1 and 3 while the buttons sit in slots 0, 1 and 2.
    // SSOptAll translates from one to the other.
    static const int sourceIndex[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        m_source[i] = new QRadioButton(QString::fromLatin1(sourceTexts[i]), frame);
        m_source[i]->setObjectName(QStringLiteral("SSOptAll(%1)").arg(sourceIndex[i]));
        m_source[i]->setToolTip(QString::fromLatin1(sourceTips[i]));
        frl->addWidget(m_source[i]);
        // Picking a source only unlocks or locks the tree; the product list stays until Apply. The
        // clicked signal comes from the user, not from setChecked, so ChooseSource has to set the
        // lock itself.
        connect(m_source[i], &QRadioButton::clicked, this, [this] { TreeFFVN->setEnabled(m_source[2]->isChecked()); });
    }
    TreeFFVN = new QTreeWidget(frame);
    TreeFFVN->setObjectName(QStringLiteral("TreeFFVN"));
    TreeFFVN->setHeaderHidden(true);
    TreeFFVN->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frl->addWidget(TreeFFVN, 1);
    fl->addWidget(frame, 1);
    SSCmdApply = new QPushButton(QStringLiteral("Apply"), filter);
    SSCmdApply->setObjectName(QStringLiteral("SSCmdApply"));
    fl->addWidget(SSCmdApply, 0, Qt::AlignLeft);
    SSIndexTab1->addTab(filter, QStringLiteral("filter"));
    // external
    auto* external = new QWidget;
    auto* el = new QVBoxLayout(external);
    TreeAditinalDoc = new QTreeWidget(external);
    TreeAditinalDoc->setObjectName(QStringLiteral("TreeAditinalDoc"));
    TreeAditinalDoc->setHeaderHidden(true);
    el->addWidget(TreeAditinalDoc, 1);
    SSCMDAdditionalView = new QPushButton(QStringLiteral("View"), external);
    SSCMDAdditionalView->setObjectName(QStringLiteral("SSCMDAdditionalView(0)"));
    SSCMDAdditionalView->setToolTip(QStringLiteral("click to view external document or multimedia file"));
    el->addWidget(SSCMDAdditionalView, 0, Qt::AlignLeft);
    SSIndexTab1->addTab(external, QStringLiteral("external"));
    // contents
    auto* contents = new QWidget;
    auto* cl = new QVBoxLayout(contents);
    WebBrowserSelectedProduct = new OutsidePageView(contents);
    WebBrowserSelectedProduct->setObjectName(QStringLiteral("WebBrowserSelectedProduct"));
    cl->addWidget(WebBrowserSelectedProduct, 1);
    CndRefresh = new QPushButton(QStringLiteral("&Refresh"), contents);
    CndRefresh->setObjectName(QStringLiteral("CndRefresh"));
    CndRefresh->setToolTip(QStringLiteral("In the event, content mode is giving some difficulty, click refresh to resolve"));
    cl->addWidget(CndRefresh, 0, Qt::AlignLeft);
    SSIndexTab1->addTab(contents, QStringLiteral("contents"));
    // View
    auto* view = new QWidget;
    auto* vl = new QVBoxLayout(view);
    auto* viewFrame = new QGroupBox(QStringLiteral("Select The View Option"), view);
    viewFrame->setObjectName(QStringLiteral("SSFrame1"));
    auto* vfl = new QVBoxLayout(viewFrame);
    m_view[0] = new QRadioButton(QStringLiteral("Fit to View Page"), viewFrame);
    m_view[0]->setObjectName(QStringLiteral("SSOptFitToSize(0)"));
    m_view[0]->setToolTip(QStringLiteral("click to view fit to catalog item image pane "));
    m_view[1] = new QRadioButton(QStringLiteral("Actual Size of Graphic"), viewFrame);
    m_view[1]->setObjectName(QStringLiteral("SSOptFitToSize(1)"));
    m_view[1]->setToolTip(QStringLiteral("click to view catalog item size in full"));
    vfl->addWidget(m_view[0]);
    vfl->addWidget(m_view[1]);
    vl->addWidget(viewFrame);
    vl->addStretch(1);
    SSIndexTab1->addTab(view, QStringLiteral("View"));
    // Counted from 0, this is the contents tab, so it must follow if tabs are added before it.
    SSIndexTab1->setCurrentIndex(2);
    body->addWidget(SSIndexTab1);
    SSPanel1 = new QFrame(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    auto* pl = new QVBoxLayout(SSPanel1);
    pl->setContentsMargins(0, 0, 0, 0);
    WebBrowserImage = new PictureView(SSPanel1);
    WebBrowserImage->setObjectName(QStringLiteral("WebBrowserImage"));
    pl->addWidget(WebBrowserImage);
    body->addWidget(SSPanel1, 1);
    outer->addLayout(body, 1);

    connect(SSCmdRefresh, &QPushButton::clicked, this, [this] { SSCmdRefresh_Click(); });
    connect(SSCmdBasket, &QPushButton::clicked, this, [this] { SSCmdBasket_Click(); });
    connect(SSCmdBack, &QPushButton::clicked, this, [this] { SSCmdBack_Click(); });
    connect(SSCmdNext, &QPushButton::clicked, this, [this] { SSCmdNext_Click(); });
    connect(SSCmdEnlarge, &QPushButton::clicked, this, [this] { SSCmdEnlarge_Click(); });
    connect(SSCmdApply, &QPushButton::clicked, this, [this] { SSCmdApply_Click(); });
    // A click on a node fills the list at once, without Apply, provided the tree is unlocked for
    // the criterion source.
    connect(TreeFFVN, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        if (TreeFFVN->isEnabled())
            FunApplyNode(node);
    });
    connect(TreeAditinalDoc, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeAditinalDoc_NodeClick(node); });
    connect(SSCMDAdditionalView, &QPushButton::clicked, this, [this] { SSCMDAdditionalView_Click(); });
    connect(CndRefresh, &QPushButton::clicked, this, [this] { WebBrowserSelectedProduct->reload(); });
    // Clicked is not sent by setChecked, so Next, Back and Refresh can switch the option without
    // running this handler.
    for (int i = 0; i < 2; ++i)
        connect(m_view[i], &QRadioButton::clicked, this, [this, i] { SSOptFitToSize_Click(i); });
    // Index changes made by a refill or by ShowRow are passed over here; otherwise a product would
    // load twice or from a half-filled array.
    connect(TdbProduct, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_changing)
            TdbProduct_ItemChange();
    });

    // Load
    try {
        ApplyFormStyle(this);
        if (SearchServices().SetBackEnabled)
            SearchServices().SetBackEnabled(true);
        // Runs after the connections and inside the try block, so a failure in loading is reported
        // and the window still exists.
        SSCmdRefresh_Click();
    } catch (...) {
        ReportError(QStringLiteral("FrmFullSizedView"), false);
    }
}

// Returns null for numbers without a button, 2 included.
QRadioButton* FrmFullSizedView::SSOptAll(int index) const
{
    switch (index) {
    case 0: return m_source[0];
    case 1: return m_source[1];
    case 3: return m_source[2];
    default: return nullptr;
    }
}

void FrmFullSizedView::Form_Activate()
{
    // Repeated at each activation because the Back state is shared with other windows, which may
    // have changed it.
    if (SearchServices().SetBackEnabled)
        SearchServices().SetBackEnabled(true);
    SetModeCaption(QStringLiteral("Full Size View"));
}

// ---------------------------------------------------------------------------
// Sources

QTreeWidgetItem* FrmFullSizedView::AddNode(QTreeWidgetItem* parent, const QString& text, const QString& key,
                                           const QString& tag)
{
    // Without a parent the node becomes a top-level item. Either way it belongs to the tree from
    // the start, which setExpanded needs to take effect.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeFFVN);
    node->setText(0, text);
    node->setData(0, KeyRole, key);
    node->setData(0, TagRole, tag);
    node->setExpanded(true);
    return node;
}

// Rebuilds the criterion tree under one root: categories, albums, then customers with their
// offers. The tag tells the kind of a node and the key its id, and both must keep the form that
// FullSizeNodeStatement takes apart. Clearing the tree drops the former selection, so the root is
// selected at the end.
void FrmFullSizedView::FunFillTreeFFVN()
{
    TreeFFVN->clear();
    QTreeWidgetItem* root = AddNode(nullptr, QStringLiteral("Presentation Criterion"), QStringLiteral("PC"), QStringLiteral("PCN"));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    root->setForeground(0, Qt::blue);
    try {
        const zk::Recordset head =
            DbConnection.query(QStringLiteral("select * from tblCategories where ParentId = 'HeadRoot'"));
        // The group takes its caption from the head row; without that row no categories are added,
        // even if there are some.
        if (!head.isEmpty()) {
            QTreeWidgetItem* group = AddNode(root, head.rows().first().value(head.fieldIndex(QStringLiteral("Category"))).toString(),
                                             QStringLiteral("CT"), QStringLiteral("CTN"));
            group->setFont(0, bold);
            const zk::Recordset cats =
                DbConnection.query(QStringLiteral("select IDCat, Category from tblCategories where ParentId = 'Root' "
                                                  "order by Category COLLATE LOCALIZED"));
            for (const QVariantList& row : cats.rows()) {
                // Category 12 becomes the key "CT12", while the group above has the bare "CT" and
                // so stands for all categories.
                QTreeWidgetItem* node = AddNode(group, row.value(1).toString(), QStringLiteral("CT") + row.value(0).toString(),
                                                QStringLiteral("CTN"));
                FunFillSubCategories(node, row.value(0).toString(), 1);
            }
        }
        const zk::Recordset albums =
            DbConnection.query(QStringLiteral("select IdAlbum, AName, ADate from AlbumDetail order by IdAlbum"));
        if (!albums.isEmpty()) {
            QTreeWidgetItem* group = AddNode(root, QStringLiteral("Album"), QStringLiteral("AL"), QStringLiteral("ALN"));
            group->setFont(0, bold);
            // The album's name and date are joined without a space between them, and the album id
            // goes into the key.
            for (const QVariantList& row : albums.rows())
                AddNode(group, row.value(1).toString() + ShortDate(row.value(2)), QStringLiteral("AL") + row.value(0).toString(),
                        QStringLiteral("ALN"));
        }
        FunFillCustomerOffers(root);
        root->setExpanded(true);
        // The groups directly under the root end up in order of their text, not in the order they
        // were added.
        root->sortChildren(0, Qt::AscendingOrder);
        // Leaves a selected node for Apply: with the criterion source and no other choice, the
        // root lists the whole catalogue.
        TreeFFVN->setCurrentItem(root);
        root->setSelected(true);
    } catch (...) {
        ReportError(QStringLiteral("FunFillTreeFFVN"), false);
    }
}

// Adds the children of one category and calls itself for each of them, with one query per
// category. The callers start at depth 1, so a chain shows its top category and at most 64 levels
// beneath it.
void FrmFullSizedView::FunFillSubCategories(QTreeWidgetItem* parent, const QString& parentId, int depth)
{
    if (depth > 64)
        return;   // a category that is its own ancestor ends the walk
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select IDCat, Category from tblCategories where ParentId = ? "
                       "order by Category COLLATE LOCALIZED"), {parentId});
    for (const QVariantList& row : rs.rows()) {
        QTreeWidgetItem* node = AddNode(parent, row.value(1).toString(), QStringLiteral("CT") + row.value(0).toString(),
                                        QStringLiteral("CTN"));
        FunFillSubCategories(node, row.value(0).toString(), depth + 1);
    }
}

// Adds a level of customers and, under each, its offers. With no customers the group itself is
// left out.
void FrmFullSizedView::FunFillCustomerOffers(QTreeWidgetItem* root)
{
    const zk::Recordset customers =
        DbConnection.query(QStringLiteral("select CustomerId, CustomerName from CustomerMast order by CustomerId"));
    if (customers.isEmpty())
        return;
    QTreeWidgetItem* group = AddNode(root, QStringLiteral("Custommer & Offer"), QStringLiteral("CS"), QStringLiteral("CSN"));
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    for (const QVariantList& c : customers.rows()) {
        QTreeWidgetItem* customer = AddNode(group, c.value(1).toString(), QStringLiteral("CS") + c.value(0).toString(),
                                            QStringLiteral("CSN"));
        // AddNode opens its nodes, so customers and offers are closed again to keep a long list
        // short.
        customer->setExpanded(false);
        const zk::Recordset offers = DbConnection.query(
            QStringLiteral("select OfferDate, OfferId from OfferDetail where CustomerId = ? order by OfferDate, OfferId"),
            {c.value(0)});
        for (const QVariantList& o : offers.rows()) {
            // The caption is the offer's id followed by its date. The key has the letters "CSO"
            // and the tag is CSNV, which sets an offer apart from its customer, whose key starts
            // with "CS".
            QTreeWidgetItem* offer = AddNode(customer, o.value(1).toString() + ShortDate(o.value(0)),
                                             QStringLiteral("CSO") + o.value(1).toString(), QStringLiteral("CSNV"));
            offer->setExpanded(false);
        }
    }
}

void FrmFullSizedView::ChooseSource(FullSizeSource source)
{
    // The value of the source serves as the button number, so it must be 0, 1 or 3; another value
    // would give a null button here.
    QRadioButton* option = SSOptAll(int(source));
    option->setChecked(true);
    // Set by hand because setChecked does not send the clicked signal that does this for the
    // user's own clicks.
    TreeFFVN->setEnabled(source == FullSizeSource::Criterion);
}

// Tag and key must both match exactly, letter case included. When nothing matches, the selection
// is left as it was; straight after a fill that is the root, so Apply would then list the whole
// catalogue.
bool FrmFullSizedView::SelectNode(const QString& tag, const QString& key)
{
    for (QTreeWidgetItemIterator it(TreeFFVN); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (node->data(0, TagRole).toString() == tag && node->data(0, KeyRole).toString() == key) {
            // The old selection is removed first, since Apply takes the first selected node it
            // meets and that could be the root.
            TreeFFVN->clearSelection();
            TreeFFVN->setCurrentItem(node);
            node->setSelected(true);
            return true;
        }
    }
    return false;
}

// Fills the list from the source that is checked. The criterion source uses the selected node, and
// without one the present list stays.
void FrmFullSizedView::SSCmdApply_Click()
{
    TreeFFVN->setEnabled(m_source[2]->isChecked());
    if (m_source[0]->isChecked()) {
        // The root's own tag and key are passed, which lead to the statement for the whole
        // catalogue.
        FunFillProductList(FullSizeNodeStatement(QStringLiteral("PCN"), QStringLiteral("PC")));
    } else if (m_source[1]->isChecked()) {
        // The basket is the Enquiry table; the join drops entries whose product no longer exists.
        FunFillProductList({QStringLiteral("select tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName "
                                           "from tblPictures inner join Enquiry on tblPictures.IDPict = Enquiry.PictId "
                                           "order by tblPictures.SequenceI"),
                            {}});
    } else if (m_source[2]->isChecked()) {
        for (QTreeWidgetItemIterator it(TreeFFVN); *it; ++it)
            if ((*it)->isSelected()) {
                FunApplyNode(*it);
                return;
            }
    }
}

// Used by Apply and by clicks in the tree, so both give the same list for a node.
void FrmFullSizedView::FunApplyNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    FunFillProductList(FullSizeNodeStatement(node->data(0, TagRole).toString(), node->data(0, KeyRole).toString()));
}

// ---------------------------------------------------------------------------
// The product on show

void FrmFullSizedView::FunFillProductList(const SearchStatement& statement)
{
    try {
        // Emptied before the query, so a failure or an empty result does not leave the former
        // product as the current one.
        CurrentPid.clear();
        zk::Recordset rs = DbConnection.query(statement.sql, statement.params);
        // Set before the array changes and taken back after ReBind, because the combo follows its
        // model and would otherwise report rows in between.
        m_changing = true;
        Cls_TRUE_DB filler;
        // The order of the columns matters: the product id must be column 2, where the other
        // methods read it.
        filler.Fill_Xarray(rs, {QStringLiteral("ItemCode"), QStringLiteral("ItemName"), QStringLiteral("IDPict"), QString()},
                           *XrrGridProduct, 3);
        XrrGridProduct->SetCaptions({QStringLiteral("Product Code"), QStringLiteral("Product Name"), QStringLiteral("PID")});
        XrrGridProduct->ReBind();
        m_changing = false;
        NItem = 0;
        ItemCount = XrrGridProduct->rowCount();
        // With rows, the first is shown at once. With none, the combo is set to no row and
        // CurrentPid stays empty.
        if (ItemCount > 0)
            ShowRow(0);
        else
            TdbProduct->setCurrentIndex(-1);
    } catch (...) {
        // Without this reset an error during the fill would leave the combo's handler switched off
        // for good.
        m_changing = false;
        ReportError(QStringLiteral("FunFillProductList"), false);
    }
}

// Sets the combo quietly and then calls the handler directly. The combo sends no signal when the
// row is already current, as row 0 may be after a refill, and the product would then not load.
void FrmFullSizedView::ShowRow(int row)
{
    m_changing = true;
    TdbProduct->setCurrentIndex(row);
    m_changing = false;
    TdbProduct_ItemChange();
}

// Loads page, picture and documents of the current row. Both the user's choice in the combo and
// ShowRow end here.
void FrmFullSizedView::TdbProduct_ItemChange()
{
    try {
        const int row = TdbProduct->currentIndex();
        if (row < 0)
            return;
        // Keeps the position of Next and Back in step with a row picked in the combo.
        NItem = row;
        // TableRow translates the combo's row into the array's own numbering, which must not be
        // taken as equal.
        const QVariant id = XrrGridProduct->Value(XrrGridProduct->TableRow(row), 2);
        CurrentPid = id.isNull() || id.toString().isEmpty() ? QStringLiteral("NA") : id.toString();
        // Makes the next click on a view option change just the fit, as the picture has only now
        // been loaded.
        SkipViewClick = true;
        WebBrowserSelectedProduct->setVisible(true);
        FunShowContents(CurrentPid);
        FunShowPicture(CurrentPid);
        FunFillTreeAditinalDoc(CurrentPid);
    } catch (...) {
        ReportError(QStringLiteral("TdbProduct_ItemChange"), false);
    }
}

// Puts the stored page of a product into the contents tab in stages: a blank page is written, the
// stored bytes are read, a pool thread cleans them, and the window thread writes and shows the
// result. Because of the delay, the result is used only if the window still exists and no other
// product has been chosen since.
void FrmFullSizedView::FunShowContents(const QString& productId)
{
    try {
        const QString page = QDir(WorkFolderPath).filePath(kDetailPage);
        QDir().mkpath(WorkFolderPath);
        // A long page is written by the page writer, off the window thread
        // (its bytes made beforehand on a pool thread); the writes of the
        // file stay in order, and the view reads it once they are done.
        const auto write = [page](const QString& text, const QByteArray& bytes) {
            // A short text is written directly, but not while an earlier write of the same file is
            // still under way: that one would finish later and overwrite the newer text. It then
            // joins the queue.
            if (bytes.isNull() && !OutsidePage::PageFileBeingWritten(page)) {
                WriteTextFile(text, page);
                return;
            }
            const QByteArray made = bytes.isNull() ? WebFileBytes(text, page) : bytes;
            OutsidePage::WritePageFileBehind(
                page, [made] { return made; },
                [](std::exception_ptr error) {
                    // The error arrives as a stored exception and is thrown again, so that
                    // ReportError is called from inside a handler, as in the rest of the code.
                    try {
                        std::rethrow_exception(error);
                    } catch (...) {
                        ReportError(QStringLiteral("FunShowContents"), false);
                    }
                });
        };
        // Replaces the former product's page, so an empty page or a failed read does not leave
        // that one on show.
        write(QStringLiteral(" "), QByteArray());
        // (the stored bytes: a page of megabytes is made text off the window thread)
        const QByteArray file =
            DbConnection.valueBytes(QStringLiteral("tblPictures"), QStringLiteral("File"), QStringLiteral("IDPict"), productId);
        // The stored page is cleaned off the window thread (a page of
        // megabytes takes a while); the page of the product chosen last shows.
        const quint64 serial = ++m_contentsSerial;
        // The user can close the window while the page is being cleaned; the guarded pointer is
        // then null when the result arrives.
        QPointer<FrmFullSizedView> self(this);
        auto show = [self, serial, page, write](const QString& cleaned, const QByteArray& bytes) {
            if (!self || self->m_contentsSerial != serial)
                return;
            try {
                // An empty result writes nothing, and the blank page from before is what gets
                // shown.
                if (!cleaned.isEmpty())
                    write(cleaned, bytes);
                if (QFileInfo(page).isFile())
                    self->WebBrowserSelectedProduct->showFile(page);
            } catch (...) {
                ReportError(QStringLiteral("FunShowContents"), false);
            }
        };
        // Without stored content there is nothing to clean, so the blank page is shown without a
        // detour through the pool.
        if (file.isEmpty()) {
            show(QString(), QByteArray());
            return;
        }
        // The task takes copies of what it needs and does not touch the window; the pointer inside
        // show is looked at when show runs on the window thread.
        QThreadPool::globalInstance()->start([file, show, page] {
            // The limit after this is 262144 characters: a page of 300000 is encoded here as well,
            // while one of 1000 goes on with null bytes, which tells the writer to encode it
            // itself.
            const QString cleaned = zk::SanitizeHtml(QString::fromUtf8(file));
            // (a short page is written at once, on the window thread)
            const QByteArray bytes = cleaned.size() > kWriteAtOnceChars ? WebFileBytes(cleaned, page) : QByteArray();
            // Queued to the application object, so show runs on the window thread, and the
            // delivery does not depend on the viewer still being there.
            QMetaObject::invokeMethod(qApp, [show, cleaned, bytes] { show(cleaned, bytes); }, Qt::QueuedConnection);
        });
    } catch (...) {
        ReportError(QStringLiteral("FunShowContents"), false);
    }
}

// Loads the picture named in the product's row from the data folder. It also writes a page with
// that picture to the work folder, though the view is given the picture file itself.
void FrmFullSizedView::FunShowPicture(const QString& productId)
{
    try {
        if (productId.isEmpty())
            return;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select PictFileName, ItemCode from tblPictures where IDPict = ?"), {productId});
        if (rs.isEmpty())
            return;
        const QString picture = QDir(DataFolderPath).filePath(rs.text(QStringLiteral("PictFileName")));
        if (!QFileInfo(picture).isFile())
            return;
        WriteTextFile(OnePicturePage(picture), QDir(WorkFolderPath).filePath(kPicturePage));
        // The fit is read from the option button on each load, so the view agrees with the button
        // whichever method changed it.
        WebBrowserImage->SetFit(m_view[0]->isChecked());
        PictureIO::ClearFailure();
        if (!WebBrowserImage->SetPicture(picture)) {
            WebBrowserImage->Clear();   // not the previous product's picture
            ShowPictureRefusal(picture);
        }
    } catch (...) {
        ReportError(QStringLiteral("FunShowPicture"), false);
    }
}

// Normally a click loads the current product's picture again, and that load applies the fit. Just
// after a product change SkipViewClick is set, and the click alters only the fit of the picture
// already there. The mark is used up by one call.
void FrmFullSizedView::SSOptFitToSize_Click(int index)
{
    if (!SkipViewClick && TdbProduct->currentIndex() >= 0) {
        const QVariant id = XrrGridProduct->Value(XrrGridProduct->TableRow(TdbProduct->currentIndex()), 2);
        if (!id.isNull() && !id.toString().isEmpty())
            FunShowPicture(id.toString());
    } else if (!WebBrowserImage->Path().isEmpty()) {
        WebBrowserImage->SetFit(index == 0);
    }
    SkipViewClick = false;
}

// Rebuilds the document tree for one product: a root, a node for the multimedia files and one node
// per row. The two upper nodes are there even if the product has no documents.
void FrmFullSizedView::FunFillTreeAditinalDoc(const QString& productId)
{
    try {
        TreeAditinalDoc->clear();
        auto* root = new QTreeWidgetItem(TreeAditinalDoc, {QStringLiteral("Additional Documents")});
        root->setData(0, KeyRole, productId + QStringLiteral("AD"));
        root->setData(0, TagRole, QStringLiteral("ADT0"));
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
        root->setForeground(0, Qt::blue);
        auto* files = new QTreeWidgetItem(root, {QStringLiteral("Multimedia Files")});
        files->setData(0, KeyRole, QStringLiteral("BN"));
        files->setData(0, TagRole, QStringLiteral("BNT0"));
        files->setFont(0, bold);
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select ID, IDPict, DesName from TblDisplayBigSizeNote where IDPict = ? order by ID"), {productId});
        for (const QVariantList& row : rs.rows()) {
            auto* node = new QTreeWidgetItem(files, {row.value(2).toString()});
            // Row 12 gets the key "BN12" and the tag "BNV12". The click handler knows a document
            // by the "BNV" and takes the id from the key after two letters.
            node->setData(0, KeyRole, QStringLiteral("BN") + row.value(0).toString());
            node->setData(0, TagRole, QStringLiteral("BNV") + row.value(0).toString());
        }
        files->setExpanded(true);
        root->setExpanded(true);
        root->sortChildren(0, Qt::AscendingOrder);
        // Forgets the former product's document, so View cannot open it under the new product.
        DocumentPath.clear();
        TreeAditinalDoc->setCurrentItem(root);
    } catch (...) {
        ReportError(QStringLiteral("FunFillTreeAditinalDoc"), false);
    }
}

// Works out the path at the click and keeps it for the View button. For a library document this
// step may copy the file back into the data folder, so it is more than a lookup.
void FrmFullSizedView::TreeAditinalDoc_NodeClick(QTreeWidgetItem* node)
{
    try {
        DocumentPath.clear();
        if (!node)
            return;
        const QString tag = node->data(0, TagRole).toString();
        // The upper nodes have the tags ADT0 and BNT0; clicking one leaves no document chosen.
        if (!tag.startsWith(QLatin1String("BNV")))
            return;
        DocumentPath = MultimediaDocument(node->data(0, KeyRole).toString().mid(2).toLongLong());
    } catch (...) {
        DocumentPath.clear();
        ReportError(QStringLiteral("TreeAditinalDoc_NodeClick"), false);
    }
}

void FrmFullSizedView::SSCMDAdditionalView_Click()
{
    // The path is empty before a document is clicked and also when the clicked row leads to none,
    // so the same message serves both cases.
    if (DocumentPath.isEmpty()) {
        zk::MsgBox(QStringLiteral("Select document for viewing from the document list"), zk::MsgButtons::OK,
                   zk::MsgIcon::Critical);
        return;
    }
    OpenDocument(DocumentPath);
}

void FrmFullSizedView::SSCmdNext_Click()
{
    if (ItemCount <= 0)
        return;
    // After the last product comes the first: with 5 products, position 4 goes to 0.
    NItem = NItem >= ItemCount - 1 ? 0 : NItem + 1;
    SkipViewClick = true;
    // Stepping goes back to actual size. This must come before ShowRow, because the picture is
    // loaded with the fit the buttons show.
    m_view[1]->setChecked(true);
    ShowRow(NItem);
}

void FrmFullSizedView::SSCmdBack_Click()
{
    if (ItemCount <= 0)
        return;
    // Before the first product comes the last: with 5 products, position 0 goes to 4.
    NItem = NItem <= 0 ? ItemCount - 1 : NItem - 1;
    SkipViewClick = true;
    m_view[1]->setChecked(true);
    ShowRow(NItem);
}

void FrmFullSizedView::SSCmdBasket_Click()
{
    // The viewer keeps its own product in CurrentPid; it becomes the shared choice here, when the
    // user acts on it.
    CurrentProductId = CurrentPid;
    if (SearchServices().AddToBasket)
        SearchServices().AddToBasket(CurrentProductId);
}

void FrmFullSizedView::SSCmdEnlarge_Click()
{
    // The label holds the state: "-" means the tabs are hidden. The button starts without text,
    // which counts as not enlarged, so the first click hides the tabs and the second brings them
    // back with "+".
    const bool enlarge = SSCmdEnlarge->text() != QLatin1String("-");
    SSCmdEnlarge->setText(enlarge ? QStringLiteral("-") : QStringLiteral("+"));
    SSIndexTab1->setVisible(!enlarge);
}

// Rebuilds the tree and returns to the whole catalogue and actual size. The product list is not
// filled again here; Apply does that.
void FrmFullSizedView::SSCmdRefresh_Click()
{
    FunFillTreeFFVN();
    ChooseSource(FullSizeSource::EntireCatalog);
    m_view[1]->setChecked(true);
    // Called directly because setChecked does not run the click handler. With a product on show it
    // loads the picture again or, just after a product change, sets the fit alone.
    SSOptFitToSize_Click(1);
}

// ---------------------------------------------------------------------------
// Opening

void OpenFullSizedView(FullSizeSource source, const QString& nodeTag, const QString& nodeKey, const QString& productId)
{
    // Remembered because a viewer that was already open must survive an error below, while one
    // made here must not.
    const bool created = !g_viewer;
    if (created)
        g_viewer = new FrmFullSizedView;
    FrmFullSizedView* v = g_viewer.data();
    try {
        // The order counts: the tree is filled before a node can be selected in it, and source and
        // node must stand before Apply reads them.
        v->FunFillTreeFFVN();
        v->ChooseSource(source);
        if (source == FullSizeSource::Criterion)
            v->SelectNode(nodeTag, nodeKey);
        v->SSCmdApply_Click();
        if (!productId.isEmpty()) {
            // Apply has already shown the first row; this looks for the wanted product, ignoring
            // letter case, and moves to it. If the list does not have it, the first row stays.
            for (int row = 0; row < v->XrrGridProduct->rowCount(); ++row) {
                const QString id = v->XrrGridProduct->Value(v->XrrGridProduct->TableRow(row), 2).toString();
                if (id.compare(productId, Qt::CaseInsensitive) == 0) {
                    v->ShowRow(row);
                    break;
                }
            }
        }
        // The main window places the viewer if it has set this hook; otherwise the viewer appears
        // as a window of its own.
        if (SearchServices().ShowChild)
            SearchServices().ShowChild(v);
        else
            v->show();
        v->Form_Activate();
    } catch (...) {
        ReportError(QStringLiteral("FunFullSizeView"), false);
        // The pointer is emptied at once, since deleteLater removes the window later and a call in
        // between would pick up the failed viewer.
        if (created) {
            g_viewer.clear();
            v->deleteLater();
        }
    }
}
