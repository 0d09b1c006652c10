/*
 * Lets the user browse a customer's offers and run commands on them. Choosing a customer loads the
 * offers, choosing an offer fills the item list, and choosing an item sets the current product and
 * shows its detail page. The commands read the chosen offer from the offer table and the product
 * from CurrentProductId, so each reload has to leave both in step with what is on screen. The
 * right side holds a basket kept in the Enquiry table, which can be filled from the offer's items.
 * Four floating memo notes, created once with the window, edit text columns of the current product
 * and save themselves when they lose focus or are hidden.
 */
#include "documents/FrmCustOffer.h"

#include "catalogue/NumberFormat.h"
#include "core/BasketPanel.h"
#include "outsidepage/OutsidePage.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "core/WindowParts.h"
#include "documents/FrmOfferSheet.h"
#include "documents/FrmSelTemplate.h"
#include "documents/OfferPages.h"
#include "documents/OfferSheet.h"
#include "platform/Cursor.h"
#include "platform/FormBuilder.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/XArray.h"
#include "presentations/EDocument.h"
#include "search/FrmFullSizedView.h"
#include "search/FrmItemDetail.h"
#include "search/PictureWindows.h"
#include "search/SearchHooks.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Becomes null by itself when the window is deleted on close, so the next MakeCustOfferWindow call
// builds a new one instead of returning a dead pointer.
QPointer<FrmCustOffer> g_offerWindow;
// While set, Print_Offer asks this instead of FrmSelTemplate; a negative result means cancel.
std::function<int()> g_templateChooser;
std::function<void(const FrmCustOffer::OfferSheetRequest&)> g_sheetOpener;

const QString kTitle = QStringLiteral("eKalto Quotation Tracker");
// Marks drags that come from the item list; the basket's takesDrop test looks for this same type.
const QString kItemMime = QStringLiteral("application/x-zomelekalto-offer-items");

QLabel* Header(QWidget* parent, const QString& name, const QString& text)
{
    return HeadingLabel(parent, name, text, Qt::AlignLeft | Qt::AlignVCenter);
}

// A value from which no number can be read counts as 0, so a missing rate or amount shows as zero,
// while a null quantity is left blank by Fill_Thumbs.
QString RateText(const QVariant& v)
{
    return NumberInput::ShowGrouped(NumberInput::CellNumber(v).value_or(0), 2);
}

// The item list: drags carry the chosen items to the basket list.
class OfferItemList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // The payload is the OfferItem ids of the dragged rows, one per line in UTF-8: rows 12 and 15
    // give "12", a line feed and "15". These are not product ids; the basket's selectedIds
    // callback does that conversion through FunGetPicID.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        auto* data = new QMimeData;
        QStringList tags;
        for (const QTreeWidgetItem* i : items)
            tags << i->data(0, Qt::UserRole).toString();
        data->setData(kItemMime, tags.join(QLatin1Char('\n')).toUtf8());
        return data;
    }
    QStringList mimeTypes() const override { return {kItemMime}; }
};

}  // namespace

// Keeps one window at a time: a second call while it is open returns the same object. The window
// has no parent and deletes itself on close, so callers should not hold on to the pointer after
// that.
QWidget* MakeCustOfferWindow()
{
    if (!g_offerWindow)
        g_offerWindow = new FrmCustOffer;
    return g_offerWindow.data();
}

// An empty function brings the built-in dialog back, since Print_Offer tests whether a chooser is
// set.
void FrmCustOffer::SetTemplateChooser(std::function<int()> chooser)
{
    g_templateChooser = std::move(chooser);
}

// Replaces the modal FrmOfferSheet for both new and edited offers; an empty function restores it.
void FrmCustOffer::SetOfferSheetOpener(std::function<void(const OfferSheetRequest&)> opener)
{
    g_sheetOpener = std::move(opener);
}

FrmCustOffer::FrmCustOffer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCustOffer"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Verdana"), 7));
    // Both arrays must exist before BuildLayout, which gives XrrOffer to the offer table as its
    // model and XrrLst1 to the basket panel.
    XrrLst1 = new zk::XArray(this);
    XrrOffer = new zk::XArray(this);
    BuildLayout();
    // Load
    try {
        ApplyFormStyle(this);
        CurrentProductId.clear();
        const SearchHooks& h = SearchServices();
        if (h.SetBackEnabled)
            h.SetBackEnabled(true);
        SetModeCaption(kTitle);
        RefreshList();
        // Leaves no customer chosen and, through CmbCustomer_Click, runs Fill_Thumbs with an empty
        // id, which also gives the command buttons their first enabled state.
        FunFillcombo();
        WebBrowser->clear();
    } catch (...) {
        ReportError(QStringLiteral("FrmCustOffer"), false);
    }
}

FrmCustOffer::~FrmCustOffer()
{
    // The notes were created without a parent, so Qt does not delete them along with this window.
    for (QTextEdit* note : m_notes)
        delete note;
}

void FrmCustOffer::BuildLayout()
{
    // Creates a button, stores it under its index for EnableOfferButtons and sends its click to
    // SSCmdToolB_Click with the same index. The index therefore ties three places together and
    // must be changed in all of them at once.
    auto button = [this](QWidget* parent, int index, const QString& caption, const QString& tip) {
        m_toolB[index] = ArrayButton(parent, QStringLiteral("SSCmdToolB"), index, caption, tip,
                                     [this, index] { SSCmdToolB_Click(index); });
        return m_toolB[index];
    };
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    auto* left = new QVBoxLayout;
    left->addWidget(Header(this, QStringLiteral("Label3"), QStringLiteral(" Customer Offer Browser")));
    left->addWidget(new QLabel(QStringLiteral("Select Customer"), this));
    CmbCustomer = new QComboBox(this);
    CmbCustomer->setObjectName(QStringLiteral("CmbCustomer"));
    // The activated signal comes from a user's choice, not from setCurrentIndex in code, which is
    // why FunFillcombo calls CmbCustomer_Click itself.
    connect(CmbCustomer, &QComboBox::activated, this, [this] { CmbCustomer_Click(); });
    left->addWidget(CmbCustomer);
    LstOffer = new QTableView(this);
    LstOffer->setObjectName(QStringLiteral("LstOffer"));
    LstOffer->setToolTip(QStringLiteral("select offer to view, edit or delete"));
    LstOffer->setModel(XrrOffer);
    LstOffer->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstOffer->setSelectionMode(QAbstractItemView::SingleSelection);
    LstOffer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstOffer->verticalHeader()->setVisible(false);
    LstOffer->horizontalHeader()->setStretchLastSection(true);
    connect(LstOffer, &QAbstractItemView::clicked, this, [this] { LstOffer_Choose(); });
    // The selection model exists only after setModel, so this connection has to follow it. The
    // signal also fires when code moves the selection; the userMove property, set in eventFilter
    // on a key press, lets just keyboard moves through and spares a second load of the items.
    connect(LstOffer->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (LstOffer->property("userMove").toBool())
            LstOffer_Choose();
    });
    LstOffer->installEventFilter(this);
    left->addWidget(LstOffer, 1);
    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("SSPanel1"));
    auto* p1 = new QGridLayout(panel1);
    p1->addWidget(button(panel1, 0, QStringLiteral("New"), QStringLiteral("click to create new offer")), 0, 0);
    p1->addWidget(button(panel1, 1, QStringLiteral("Edit"), QStringLiteral("click to edit selected offer")), 0, 1);
    p1->addWidget(button(panel1, 2, QStringLiteral("Delete"), QStringLiteral("click to delete selected offer")), 0, 2);
    p1->addWidget(button(panel1, 4, QStringLiteral("eOffer"), QStringLiteral("click to build eOffer of selected offer")),
                  1, 0, 1, 3);
    left->addWidget(panel1);
    outer->addLayout(left, 2600);

    auto* middle = new QFrame(this);
    middle->setObjectName(QStringLiteral("SSPanel2"));
    auto* ml = new QVBoxLayout(middle);
    auto* row = new QHBoxLayout;
    row->addWidget(button(middle, 3, QStringLiteral("View Info"), QStringLiteral("View Detail")));
    row->addWidget(button(middle, 5, QStringLiteral("Print"), QStringLiteral("Click to print selected offer")));
    row->addWidget(button(middle, 6, QStringLiteral("Graphics"),
                          QStringLiteral("Click to print  product graphics of selected offer")));
    row->addWidget(button(middle, 9, QStringLiteral("Preview"), QStringLiteral("click to view product in full size")));
    row->addStretch(1);
    ml->addLayout(row);
    LstView = new OfferItemList(middle);
    LstView->setObjectName(QStringLiteral("LstView"));
    LstView->setColumnCount(5);
    LstView->setHeaderLabels({QStringLiteral("Item Code"), QStringLiteral("Item Name"), QStringLiteral("Quantity"),
                              QStringLiteral("Rate"), QStringLiteral("Amount")});
    const int widths[] = {2200, 1500, 1000, 1000, 1200};
    for (int c = 0; c < 5; ++c) {
        LstView->setColumnWidth(c, widths[c] / 15);
        if (c >= 2)
            LstView->headerItem()->setTextAlignment(c, Qt::AlignRight);
    }
    LstView->setRootIsDecorated(false);
    LstView->setIconSize(QSize(105, 105));
    // The item's picture stands beside its code in the first column, which
    // holds both.
    LstView->setColumnWidth(0, LstView->iconSize().width() + widths[0] / 15);
    LstView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LstView->setDragEnabled(true);
    LstView->setDragDropMode(QAbstractItemView::DragOnly);
    connect(LstView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Select_Thumb(item->data(0, Qt::UserRole).toString()); });
    connect(LstView, &QTreeWidget::itemDoubleClicked, this, [] {
        // Exceptions must not escape into Qt's event handling, so they are caught and reported
        // inside the handler.
        try {
            ShowProductPicture();
        } catch (...) {
            ReportError(QStringLiteral("LstView_DblClick"), false);
        }
    });
    LstView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LstView, &QWidget::customContextMenuRequested, this, [] {
        if (SearchServices().PopupMenu)
            SearchServices().PopupMenu();
    });
    ml->addWidget(LstView, 1);
    outer->addWidget(middle, 6000);

    auto* right = new QVBoxLayout;
    right->addWidget(Header(this, QStringLiteral("Label8"), QStringLiteral(" Content")));
    WebBrowser = new OutsidePageView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    right->addWidget(WebBrowser, 2400);
    BasketPanel::Setup basket;
    basket.heading = Header(this, QStringLiteral("Label4"), QStringLiteral(" &Selection Basket"));
    right->addWidget(basket.heading);
    basket.tools.removeAt(2);   // no page to add
    basket.addOne = [](const QString& id) {
        if (SearchServices().AddToBasket)
            SearchServices().AddToBasket(id);
    };
    // Turns the selected rows' OfferItem ids into product ids. A row whose product can't be found
    // is left out; a product standing on two selected rows is returned twice.
    basket.selectedIds = [this] {
        QStringList ids;
        for (QTreeWidgetItem* item : LstView->selectedItems()) {
            const QString id = FunGetPicID(item->data(0, Qt::UserRole).toInt(), true);
            if (!id.isEmpty())
                ids << id;
        }
        return ids;
    };
    basket.addAll = [this] { AddOfferToBasket(); };
    basket.nothingChosen = QStringLiteral("Please select atleast one product from the selection basket.\r\nYou may "
                                          "select the selection basket item by clicking the item from the selection basket");
    // Empties the whole table, not just the rows that came from the current offer.
    basket.clear = [] { DbConnection.execute(QStringLiteral("DELETE FROM Enquiry")); };
    // The basket rows show the products' names and texts as they are now.
    basket.beforeRefresh = [] {
        // The WHERE clause joins the two tables, so a basket row whose product is no longer in
        // tblPictures keeps the name and text it had.
        DbConnection.execute(QStringLiteral("UPDATE Enquiry SET EnName = tblPictures.CoName, Content = tblPictures.Comments "
                                            "FROM tblPictures WHERE tblPictures.IDPict = Enquiry.PictId"));
    };
    basket.showPicture = [](const QString& id) { ShowPicturePopUp(id); };
    basket.takesDrop = [](const QMimeData* data) { return data->hasFormat(kItemMime); };
    // The setup is moved into the panel here, so every callback has to be assigned before this
    // line and the local variable not used after it.
    m_basket = new BasketPanel(this, XrrLst1, std::move(basket));
    LstEnquiry = m_basket->List();
    right->addWidget(LstEnquiry, 2700);
    right->addWidget(m_basket->Tools());
    outer->addLayout(right, 2400);

    // Each name is a tblPictures column, kept as the note's tag and used by ShowMemoFields to read
    // its text. SaveMemo has its own list for writing; both must stay in the same order, or a note
    // would be read from one column and written to another.
    static const char* const noteFields[] = {"Remember", "CheckList", "RevNotes", "Memo"};
    const QColor colours[] = {QColor(192, 255, 255), QColor(255, 255, 225), QColor(255, 192, 192), QColor(192, 255, 192)};
    for (int i = 0; i < 4; ++i) {
        // Without a parent the note is a window of its own, owned through m_notes and deleted in
        // the destructor.
        auto* note = new QTextEdit(nullptr);
        note->setObjectName(QStringLiteral("PopUpNote(%1)").arg(i));
        note->setProperty("tag", QString::fromLatin1(noteFields[i]));
        note->setWindowFlags(Qt::Tool);
        // The product's memo fields hold plain text: a pasted page keeps its
        // text and never gets to read the pictures it names.
        note->setAcceptRichText(false);
        QPalette pal = note->palette();
        pal.setColor(QPalette::Base, colours[i]);
        note->setPalette(pal);
        // Sends the note's hide and deactivate events to eventFilter, which is what triggers
        // saving; there is no save button.
        note->installEventFilter(this);
        note->hide();
        m_notes[i] = note;
    }
}

// Restores what other windows may have changed in the shared menu, back button and caption. It
// does not itself reload customers or offers, so the user's choice stays.
void FrmCustOffer::Form_Activate()
{
    try {
        const SearchHooks& h = SearchServices();
        if (h.SetMenuProfile)
            h.SetMenuProfile(objectName());
        if (h.SetBackEnabled)
            h.SetBackEnabled(true);
        SetModeCaption(kTitle);
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("FrmCustOffer"), false);
    }
}

// Watches the offer table for key presses and the four notes for losing focus or being hidden.
// Just the note last opened is saved, because m_lastNote says which column the text belongs to.
bool FrmCustOffer::eventFilter(QObject* watched, QEvent* event)
{
    // Keyboard moves of the offer list choose the offer like a click.
    if (watched == LstOffer && event->type() == QEvent::KeyPress) {
        LstOffer->setProperty("userMove", true);
        const bool handled = QWidget::eventFilter(watched, event);
        // The table handles the key after this filter returns, so the flag must still be set then.
        // The queued call clears it once control is back in the event loop; clearing it directly
        // here would make arrow keys move the row without loading its items.
        QMetaObject::invokeMethod(this, [this] { LstOffer->setProperty("userMove", false); }, Qt::QueuedConnection);
        return handled;
    }
    // A memo pop-up that loses its window writes its text back.
    if (event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate)
        for (int i = 0; i < 4; ++i)
            if (watched == m_notes[i] && i == m_lastNote)
                SaveMemo();
    // The base class does not consume the event, so the watched widget still gets its normal
    // handling after the save.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Customers and offers

QString FrmCustOffer::CurrentOfferId() const
{
    // Empty text means no offer is chosen. The row check also covers a current index that lies
    // beyond a table that has since shrunk, and TableRow translates the view's row into the
    // array's row before the id is read.
    const QModelIndex current = LstOffer->currentIndex();
    if (!current.isValid() || current.row() >= XrrOffer->rowCount())
        return QString();
    return XrrOffer->Value(XrrOffer->TableRow(current.row()), 0).toString();
}

// Moves the selection without loading the items, because userMove is not set when code does it.
// Callers that want the items shown call LstOffer_Choose afterwards. A row outside the table is
// ignored.
void FrmCustOffer::SelectOfferRow(int row)
{
    if (row < 0 || row >= XrrOffer->rowCount())
        return;
    LstOffer->setCurrentIndex(XrrOffer->index(row, 0));
}

void FrmCustOffer::FunFillcombo()
{
    try {
        CmbCustomer->clear();
        const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT CustomerId, CustomerName FROM CustomerMast "
                                                    "ORDER BY CustomerName COLLATE LOCALIZED, CustomerId"));
        for (const QVariantList& r : rs.rows())
            CmbCustomer->addItem(r.value(1).toString(), r.value(0).toInt());
        // A combo box makes its first entry current as soon as one is added; -1 undoes that so
        // that no customer counts as chosen.
        CmbCustomer->setCurrentIndex(-1);
        CmbCustomer_Click();
    } catch (...) {
        ReportError(QStringLiteral("FunFillcombo"), false);
    }
}

// Rebuilds the offer table for one customer, oldest offer first, and selects the first row. It
// doesn't touch the item list; each caller refreshes that itself.
void FrmCustOffer::LoadOffers(int customerId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT OfferId, OfferDate FROM OfferDetail WHERE CustomerId = ? ORDER BY OfferDate"), {customerId});
    XrrOffer->Clear();
    // Without this test an empty result would ask for a last row of -1. Three offers give rows 0
    // to 2, with the id in column 0 and the date in column 1.
    if (rs.recordCount() > 0) {
        XrrOffer->ReDim(0, rs.recordCount() - 1, 0, 1);
        int i = 0;
        for (const QVariantList& r : rs.rows()) {
            XrrOffer->SetValue(i, 0, r.value(0).toString().trimmed());
            // Keeps the first ten characters, the year-month-day part, so a value that also
            // carries a time still parses as a date.
            const QDate d = QDate::fromString(r.value(1).toString().left(10), Qt::ISODate);
            XrrOffer->SetValue(i, 1, NumberFormat::DayMonthCommaYear(d));
            ++i;
        }
    }
    XrrOffer->SetCaptions({QStringLiteral("Offer No."), QStringLiteral("Offer Date")});
    XrrOffer->ReBind();
    if (XrrOffer->rowCount() > 0)
        SelectOfferRow(0);
}

void FrmCustOffer::CmbCustomer_Click()
{
    try {
        const int entry = CmbCustomer->currentIndex();
        if (entry >= 0) {
            // Remembered because Edit_Offer and Delete_Offer reload the offers of this customer
            // after their work.
            CustidVal = CmbCustomer->itemData(entry).toInt();
            LoadOffers(CustidVal);
            // The first offer is the current one: its items show at once.
            if (!CurrentOfferId().isEmpty()) {
                LstOffer_Choose();
                // Leaving here matters: the call below with an empty id would clear the items just
                // loaded.
                return;
            }
        }
        // No offer to show: the item list stays empty.
        Fill_Thumbs(QString());
    } catch (...) {
        ReportError(QStringLiteral("CmbCustomer_Click"), false);
    }
}

// Drops the old product first, then lets Fill_Thumbs choose the first item of the new offer. With
// no offer chosen the item list is left as it is.
void FrmCustOffer::LstOffer_Choose()
{
    CurrentProductId.clear();
    const QString id = CurrentOfferId();
    if (!id.isEmpty())
        Fill_Thumbs(id);
}

// ---------------------------------------------------------------------------
// The item list

void FrmCustOffer::Fill_Thumbs(const QString& offerId)
{
    try {
        QDir().mkpath(WorkFolderPath);
        LstView->clear();
        CurrentProductId.clear();
        // The inner join leaves out offer items whose product is missing from tblPictures, so they
        // are neither shown nor counted in RecCount. ItemId settles the order of items with an
        // equal SequenceI.
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT OfferItem.ItemId, tblPictures.PictFileName, tblPictures.OFileName, "
                           "tblPictures.ItemCode, tblPictures.ItemName, OfferItem.Quantity, OfferItem.Rate, "
                           "OfferItem.Amount FROM tblPictures INNER JOIN OfferItem ON tblPictures.IDPict = "
                           "OfferItem.PictId WHERE OfferItem.OfferId = ? ORDER BY tblPictures.SequenceI, OfferItem.ItemId"),
            {offerId});
        if (offerId.isEmpty() || rs.isEmpty()) {
            WebBrowser->clear();
            // A count of 0 makes Print_Offer return without asking for a template.
            RecCount = 0;
            // Enabled even with nothing to show, because New has to work for a customer without
            // offers; commands that need an offer check for one in SSCmdToolB_Click.
            EnableOfferButtons(true);
            return;
        }
        zk::WaitCursor wait;
        RecCount = rs.recordCount();
        EnableOfferButtons(true);
        const QDir thumbs(QDir(DataFolderPath).filePath(DataNames::Thumbnails));
        for (const QVariantList& r : rs.rows()) {
            auto* item = new QTreeWidgetItem(LstView);
            item->setText(0, r.value(3).toString());
            item->setText(1, r.value(4).toString());
            item->setText(2, r.value(5).isNull() ? QString() : NumberInput::Show(NumberInput::CellNumber(r.value(5)).value_or(0), -1));
            item->setText(3, RateText(r.value(6)));
            item->setText(4, RateText(r.value(7)));
            for (int c = 2; c < 5; ++c)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            // The OfferItem id travels with the row; clicks, drags and the basket all read it from
            // here and look up the product when they need it.
            item->setData(0, Qt::UserRole, r.value(0).toString().trimmed());
            item->setData(1, Qt::UserRole, QDir(DataFolderPath).filePath(r.value(1).toString()));
            // The thumbnail carries the OFileName name, not the PictFileName of the full picture.
            // If the name is empty, the file is missing or it can't be decoded, the row simply has
            // no icon.
            const QString thumb = thumbs.filePath(r.value(2).toString());
            if (!r.value(2).toString().isEmpty() && QFileInfo(thumb).isFile()) {
                const QImage icon = PictureClient::Decode(thumb);
                if (!icon.isNull())
                    item->setIcon(0, QIcon(QPixmap::fromImage(icon)));
            }
        }
        // A code longer than the room widens the column: codes are never cut.
        const int room = LstView->columnWidth(0);
        LstView->resizeColumnToContents(0);
        LstView->setColumnWidth(0, std::max(room, LstView->columnWidth(0)));
        // Making an item current in code does not send itemClicked, so Select_Thumb is called
        // directly to set the product and show its page.
        if (QTreeWidgetItem* first = LstView->topLevelItem(0)) {
            LstView->setCurrentItem(first);
            Select_Thumb(first->data(0, Qt::UserRole).toString());
        }
    } catch (...) {
        ReportError(QStringLiteral("Fill_Thumbs"), false);
    }
}

// Looks up the product behind an offer item and returns its id, or with wantId false the full path
// of its picture. An unknown item gives empty text, and so does a failed query after it has been
// reported, so callers have just one case to test.
QString FrmCustOffer::FunGetPicID(int itemId, bool wantId)
{
    try {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT tblPictures.IDPict, tblPictures.PictFileName FROM tblPictures INNER JOIN OfferItem "
                           "ON tblPictures.IDPict = OfferItem.PictId WHERE OfferItem.ItemId = ?"),
            {itemId});
        if (rs.isEmpty())
            return QString();
        return wantId ? rs.text(QStringLiteral("IDPict"))
                      : QDir(DataFolderPath).filePath(rs.text(QStringLiteral("PictFileName")));
    } catch (...) {
        ReportError(QStringLiteral("FunGetPicID"), false);
        return QString();
    }
}

// Needs both hooks: one writes the page, the other tells where it is, and the writing has to come
// first. With no product or a missing hook the page already shown stays.
void FrmCustOffer::FunFillImfo(const QString& productId)
{
    const SearchHooks& h = SearchServices();
    if (productId.isEmpty() || !h.WriteProductDetailPage || !h.ProductDetailPagePath)
        return;
    h.WriteProductDetailPage(productId);
    const QString path = h.ProductDetailPagePath();
    WebBrowser->showFile(path);
}

void FrmCustOffer::Select_Thumb(const QString& itemId)
{
    try {
        // Text that is not a number becomes item 0. If no product is found, CurrentProductId ends
        // up empty and the commands that need a product do nothing.
        CurrentProductId = FunGetPicID(itemId.toInt(), true);
        FunFillImfo(CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("Select_Thumb"), false);
    }
}

// New, Edit and Delete also need AdminMode, whatever the flag says; View Info, eOffer, Print and
// Graphics follow the flag alone. Preview (9) is not touched here, so FunFullSizeView makes its
// own checks.
void FrmCustOffer::EnableOfferButtons(bool flag)
{
    for (int i : {0, 1, 2})
        m_toolB[i]->setEnabled(flag && AdminMode);
    for (int i : {3, 4, 5, 6})
        m_toolB[i]->setEnabled(flag);
}

// ---------------------------------------------------------------------------
// Commands

void FrmCustOffer::SSCmdToolB_Click(int index)
{
    try {
        // New (0) is the one command that works without a chosen offer; all others stop here.
        if (index != 0 && CurrentOfferId().trimmed().isEmpty())
            return;
        switch (index) {
        case 0: New_Offer(); break;
        case 1: Edit_Offer(); break;
        case 2: Delete_Offer(); break;
        case 3:
            if (!CurrentProductId.isEmpty())
                ShowItemDetail(CurrentProductId, this);
            break;
        case 4: Create_eOffer(); break;
        case 5: Print_Offer(); break;
        case 6: Print_OfferImages(); break;
        case 9: FunFullSizeView(); break;
        default: break;
        }
    } catch (...) {
        ReportError(QStringLiteral("SSCmdToolB_Click"), false);
    }
}

// The built-in sheet is modal, so this returns after the user has closed it, and Edit_Offer relies
// on that when it reloads straight afterwards. An opener set from outside must also have finished
// by the time it returns, or the reload shows the old items.
void FrmCustOffer::ShowOfferSheet(const OfferSheetRequest& request)
{
    if (g_sheetOpener) {
        g_sheetOpener(request);
        return;
    }
    FrmOfferSheet sheet(this);
    sheet.EditOff = request.editOff;
    sheet.EditOffWithPlist = request.withBasket;
    sheet.OffId = request.offerId;
    sheet.CustFld = request.customerId;
    sheet.FromFrmCustOffer = true;
    sheet.exec();
}

void FrmCustOffer::New_Offer()
{
    try {
        if (!AdminMode)
            return;
        // A new offer is made from the basket, so an empty Enquiry table ends the command with a
        // message.
        if (DbConnection.query(QStringLiteral("SELECT PictId FROM Enquiry")).isEmpty()) {
            zk::MsgBox(QStringLiteral("There are no products in selection basket to create new Offer."),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        // No editing, no adding to an existing offer, and neither an offer nor a customer id: the
        // sheet starts from nothing but the basket.
        ShowOfferSheet({false, false, QString(), QString()});
    } catch (...) {
        ReportError(QStringLiteral("New_Offer"), false);
    }
}

void FrmCustOffer::Edit_Offer()
{
    try {
        // The id is copied before the sheet opens because LoadOffers later rebuilds the table and
        // moves the selection.
        const QString offerId = CurrentOfferId();
        if (!AdminMode || offerId.isEmpty())
            return;
        // Stays false when the basket is empty, in which case the user is not asked at all.
        bool withBasket = false;
        if (!DbConnection.query(QStringLiteral("SELECT PictId FROM Enquiry")).isEmpty())
            withBasket = zk::MsgBox(QStringLiteral("There are some products in selection basket\r\nDo you want to Add "
                                                   "these in current offer"),
                                    zk::MsgButtons::YesNo, zk::MsgIcon::None) == zk::MsgResult::Yes;
        ShowOfferSheet({true, withBasket, offerId, QString::number(CustidVal)});
        LoadOffers(CustidVal);
        // Show the edited offer's items as they are now.
        const int row = [this, &offerId] {
            for (int r = 0; r < XrrOffer->rowCount(); ++r)
                if (XrrOffer->Value(r, 0).toString().compare(offerId, Qt::CaseInsensitive) == 0)
                    return r;
            return -1;
        }();
        if (row >= 0)
            SelectOfferRow(row);
        LstOffer_Choose();
    } catch (...) {
        ReportError(QStringLiteral("Edit_Offer"), false);
    }
}

void FrmCustOffer::Delete_Offer()
{
    try {
        const QString offerId = CurrentOfferId();
        if (!AdminMode || offerId.isEmpty())
            return;
        // No is passed as the default answer, and any result other than Yes keeps the offer.
        if (zk::MsgBox(QStringLiteral("Are you sure to delete selected offer? Upon deletion, you will not be able to "
                                      "retrieve deleted offer. The offer items will remain available in catalog items "
                                      "for creation of new offer."),
                       zk::MsgButtons::YesNo, zk::MsgIcon::Exclamation, zk::kAppTitle, zk::MsgResult::No) != zk::MsgResult::Yes)
            return;
        DeleteOfferRows(offerId);
        LoadOffers(CustidVal);
        // Clears the items first, so nothing of the deleted offer stays on screen when it was the
        // customer's last one. If others remain, the first is then selected and loaded.
        Fill_Thumbs(QString());
        if (XrrOffer->rowCount() > 0) {
            SelectOfferRow(0);
            LstOffer_Choose();
        }
    } catch (...) {
        ReportError(QStringLiteral("Delete_Offer"), false);
    }
}

void FrmCustOffer::Print_Offer()
{
    try {
        const QString offerId = CurrentOfferId();
        if (RecCount == 0 || offerId.isEmpty())
            return;
        int style = 0;
        if (g_templateChooser) {
            style = g_templateChooser();
        } else {
            FrmSelTemplate dialog(this);
            dialog.exec();
            // Cancel is turned into -1 so that the dialog and a set chooser share one test for
            // giving up.
            style = dialog.Cancel ? -1 : dialog.Style();
        }
        if (style < 0)
            return;
        // The page is opened only after WriteOfferPage reports success.
        if (WriteOfferPage(OfferCompanyName(QStringLiteral("Zomel! eKalto")), offerId, style))
            zk::ShellOpen(OfferPagePath(offerId));
    } catch (...) {
        ReportError(QStringLiteral("Print_Offer"), false);
    }
}

// Takes no template and opens the same path that Print_Offer uses for this offer.
void FrmCustOffer::Print_OfferImages()
{
    try {
        const QString offerId = CurrentOfferId();
        if (offerId.isEmpty())
            return;
        WriteOfferPicturePage(OfferCompanyName(QString()), offerId);
        zk::ShellOpen(OfferPagePath(offerId));
    } catch (...) {
        ReportError(QStringLiteral("Print_OfferImages"), false);
    }
}

void FrmCustOffer::Create_eOffer()
{
    zk::WaitCursor wait;
    try {
        // Presentations are made in secured mode only, from every entry.
        if (!AdminMode)
            return;
        const QString offerId = CurrentOfferId();
        // Joins customer name and offer id, so offer 17 of "CustomerA" becomes "CustomerA_17";
        // without a chosen customer the name is empty.
        const QString name =
            CmbCustomer->currentIndex() >= 0 ? CmbCustomer->currentText() + QStringLiteral("_") + offerId : QString();
        CreateEDocument(this, 2, name, offerId);
    } catch (...) {
        ReportError(QStringLiteral("Create_eOffer"), false);
    }
}

void FrmCustOffer::FunFullSizeView()
{
    try {
        const QString offerId = CurrentOfferId();
        // The offer may have no items, and a product must be current, since the view is handed
        // both the offer, as "CSO" plus its id, and the product.
        if (offerId.isEmpty() || LstView->topLevelItemCount() == 0 || CurrentProductId.isEmpty())
            return;
        OpenFullSizedView(FullSizeSource::Criterion, QStringLiteral("CSNV"), QStringLiteral("CSO") + offerId,
                          CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("FunFullSizeView"), false);
    }
}

// ---------------------------------------------------------------------------
// The basket

void FrmCustOffer::AddOfferToBasket()
{
    // The chosen offer's products that are not in the basket yet; the picture
    // path is the data folder, a separator and the file, as every add stores it.
    const QString offerId = CurrentOfferId();
    zk::Transaction tx(DbConnection);
    // DISTINCT puts a product that stands on several offer lines into the basket once, and
    // products whose Flag is not 0 are left out. The IS NOT NULL test is essential: a single null
    // in a NOT IN list keeps the condition from ever being true, and nothing would be added.
    DbConnection.execute(
        QStringLiteral("INSERT INTO Enquiry (PictId, EnName, PathP, Content) "
                       "SELECT DISTINCT tblPictures.IDPict, tblPictures.CoName, ? || tblPictures.PictFileName, "
                       "tblPictures.Comments FROM tblPictures INNER JOIN OfferItem ON tblPictures.IDPict = "
                       "OfferItem.PictId INNER JOIN OfferDetail ON OfferDetail.OfferId = OfferItem.OfferId "
                       "WHERE tblPictures.IDPict NOT IN (SELECT PictId FROM Enquiry WHERE PictId IS NOT NULL) "
                       "AND OfferDetail.OfferId = ? AND tblPictures.Flag = 0 ORDER BY tblPictures.SequenceI"),
        {QDir::toNativeSeparators(DataFolderPath + QLatin1Char('/')), offerId});
    // Reached only if the insert did not throw; errors are not caught here but go on to the
    // caller.
    tx.commit();
}

// Opens one of the four memo notes, index 0 to 3, for the current product, and only in AdminMode.
// The order of steps matters: the open note is saved first, then the state that SaveMemo reads is
// switched to the new one.
void FrmCustOffer::ShowMemoFields(int index, const QString& caption)
{
    try {
        if (CurrentProductId.isEmpty() || !AdminMode || index < 0 || index > 3)
            return;
        if (m_lastNote >= 0 && m_notes[m_lastNote]->isVisible())
            m_notes[m_lastNote]->hide();   // writes its text back
        // Read after the hide above, so reopening the same note shows the text that was just
        // saved.
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("SELECT * FROM tblPictures WHERE IDPict = ?"), {CurrentProductId});
        QTextEdit* note = m_notes[index];
        // Switches saving off while the note is refilled: until m_lastNote is set again below,
        // eventFilter matches no note and can't store half-prepared text under the wrong product.
        m_lastNote = -1;
        // Puts the note 150 pixels right of and below this window's top left corner, 400 wide and
        // 366 high, as 5500 / 15 is cut to a whole number.
        note->setGeometry(QRect(mapToGlobal(QPoint(2250 / 15, 2250 / 15)), QSize(6000 / 15, 5500 / 15)));
        note->setWindowTitle(caption);
        zk::SetStoredText(note, rs.isEmpty() ? QString() : rs.text(note->property("tag").toString()));
        // Read back from the editor rather than taken from the database, so a change the editor
        // itself makes to the text does not count as the user's edit.
        m_memoText = zk::StoredText(note);
        m_memoProduct = CurrentProductId;
        m_lastNote = index;
        note->show();
    } catch (...) {
        ReportError(QStringLiteral("ShowMemoFields"), false);
    }
}

// Writes the last opened note back to its product. It uses m_memoProduct, not CurrentProductId,
// because the user may have chosen another item since the note was opened.
void FrmCustOffer::SaveMemo()
{
    const int index = m_lastNote;
    if (index < 0 || m_memoProduct.isEmpty())
        return;
    QTextEdit* note = m_notes[index];
    const QString text = zk::StoredText(note);
    // Closing a note can bring both a deactivate and a hide event; the second finds the text
    // unchanged and writes nothing.
    if (text == m_memoText)
        return;
    try {
        // Set before the update, so an event that arrives while an error is being reported does
        // not start the same write again.
        m_memoText = text;
        static const char* const columns[] = {"Remember", "CheckList", "RevNotes", "Memo"};
        // A column name can't be a bound parameter, so it is put into the statement from the fixed
        // list above; the text and the product id are bound.
        DbConnection.execute(
            QStringLiteral("UPDATE tblPictures SET %1 = ? WHERE IDPict = ?").arg(QString::fromLatin1(columns[index])),
            {text, m_memoProduct});
    } catch (...) {
        ReportError(QStringLiteral("PopUpNote_Change"), false);
    }
}
