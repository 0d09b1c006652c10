/*
 * Runs the modal dialog in which a customer offer is written or changed and then stored. exec()
 * loads the window once: header first, then the item grid, then the default notes if the offer is
 * new. The items live in OfferItemArray, which is the grid's model and also what the totals and
 * SaveOffer work on. A cell edit goes from the delegate to CommitCell, which checks and stores the
 * text, recomputes the row and refreshes the totals. Saving first closes an open cell edit and a
 * half-typed date, then validates, and writes only if nothing was refused. CellRejected carries a
 * refused cell from CommitCell to the save.
 */
#include "documents/FrmOfferSheet.h"

#include "catalogue/DateBox.h"
#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"
#include "search/PictureWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Also the box's minimum date. OfferDate() turns it into a null date and SetOfferDate() turns a
// null date back into it, so 1 January 1900 itself cannot serve as an offer date.
const QDate kNoDate(1900, 1, 1);   // the date box's "None"

// Decides which cells get an editor at all; createEditor returns null for the rest. Include is not
// listed because a double-click toggles it instead.
bool IsEditableColumn(int c)
{
    return c == OfferCol::Comments || c == OfferCol::Quantity || c == OfferCol::Price || c == OfferCol::Volume ||
           c == OfferCol::MinOrder || c == OfferCol::Weight;
}

// The widest amount the grid's Amount column and the total box are sized
// for: a price of twelve digits and cents.
constexpr double kWidestAmount = 123456789012.34;

// The width a one-line box needs to show `text` whole in its own font.
int BoxWidthFor(const QLineEdit* box, const QString& text)
{
    // The frame takes room on both sides, so it is doubled below; a frameless box adds none. With
    // a text of 100 pixels, a frame of 1 and no text margins the result is 100 + 2 + 0 + 4 + 2 =
    // 108.
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins margins = box->textMargins();
    return QFontMetrics(box->font()).horizontalAdvance(text) + 2 * frame + margins.left() + margins.right()
           + 4 + 2;   // the line edit's own 2-pixel margin each side, and the cursor
}

}  // namespace

// The grid's cells: the include column as a check picture, struck-through rows
// that are left out, "Standard" prices and amounts, and the cell checks on commit.
class OfferGridDelegate : public QStyledItemDelegate {
public:
    // The sheet is also the QObject parent, so it owns the delegate; the table does not take
    // ownership of a delegate it is given.
    explicit OfferGridDelegate(FrmOfferSheet* sheet) : QStyledItemDelegate(sheet), m_sheet(sheet) {}

    // Remembers the new editor in m_editor, because the view offers the Save button no direct way
    // to reach the edit in progress.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!IsEditableColumn(index.column()))
            return nullptr;
        auto* e = new QLineEdit(parent);
        // The box stops taking characters at 50, so a longer comment cannot be typed or pasted
        // whole.
        if (index.column() == OfferCol::Comments)
            e->setMaxLength(50);
        Q_UNUSED(option);
        m_editor = e;
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // After a refusal the reopened editor shows the rejected text, not the old cell value. The
        // text is used once and then nulled, so the next cell opened shows its own value.
        if (!m_pendingText.isNull()) {
            static_cast<QLineEdit*>(editor)->setText(m_pendingText);
            m_pendingText = QString();
            return;
        }
        const QVariant v = index.data(Qt::EditRole);
        // Comments are never tried as a number, so a comment made only of digits keeps its exact
        // spelling. In the other columns a value that is no number falls back to the cell's
        // display text.
        const std::optional<double> n = index.column() == OfferCol::Comments ? std::nullopt : NumberInput::CellNumber(v);
        static_cast<QLineEdit*>(editor)->setText(n ? NumberInput::Show(*n, -1) : OfferCellText(v, index.column()));
    }

    // Leaves the model argument unused: the sheet's CommitCell writes the value, so that the
    // check, the row computation and the totals go with each edit.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        if (!m_sheet->CommitCell(index.row(), index.column(), text)) {
            // The refused text goes back into the cell for the user to correct.
            m_pendingText = text;
            QPointer<QTableView> view = m_sheet->TdbOffer;
            const QPersistentModelIndex at(index);
            // Queued, because the view is still closing this editor when setModelData runs; the
            // cell is opened again once control is back in the event loop. By then the table or
            // the row may be gone, hence the guarded pointer and the persistent index.
            QMetaObject::invokeMethod(
                view, [view, at] { if (view && at.isValid()) view->edit(at); }, Qt::QueuedConnection);
        }
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        // Compared first, so that destroying an earlier editor does not forget a newer one that is
        // already open.
        if (editor == m_editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }


    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QAbstractItemModel* m = index.model();
        // The include value is read from the same row whatever column is being drawn, so the whole
        // row is struck through. Only "0" counts as left out; a null value leaves the row plain.
        const QVariant include = m->index(index.row(), OfferCol::Include).data();
        if (!include.isNull() && include.toString().trimmed() == QLatin1String("0"))
            option->font.setStrikeOut(true);
        const int c = index.column();
        option->text = OfferCellText(index.data(), c);
        // Relies on the column order in OfferCol: from Quantity onwards cells are right-aligned,
        // with the picture file name as the exception.
        if (c >= OfferCol::Quantity && c != OfferCol::PictFileName)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        // Otherwise the raw 0 or 1 would show beneath the check box that paint() draws.
        if (c == OfferCol::Include)
            option->text.clear();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class draws background and selection first; the check box must come after it or
        // it would be covered.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != OfferCol::Include)
            return;
        QStyleOptionButton box;
        // A 14 by 14 box centred in the cell: moving the centre back by 7 each way gives its top
        // left corner.
        box.rect = QRect(option.rect.center() - QPoint(7, 7), QSize(14, 14));
        // Same rule as the strike-out: just "0" is unchecked, so an empty include value is drawn
        // as checked.
        box.state = QStyle::State_Enabled |
                    (index.data().toString().trimmed() == QLatin1String("0") ? QStyle::State_Off : QStyle::State_On);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    }

    // Takes over the edit in progress (the Save button).
    void CommitOpenEditor()
    {
        if (!m_editor)
            return;
        QWidget* e = m_editor;
        // The view answers commitData by calling setModelData at once, so by the next line the
        // text has been stored or refused. The order matters, since closeEditor gives up the
        // editor that the text is read from.
        emit commitData(e);
        emit closeEditor(e, QAbstractItemDelegate::NoHint);
    }

private:
    FrmOfferSheet* m_sheet;
    // Mutable because Qt's delegate functions are const; the guarded pointer turns null by itself
    // if the view deletes the editor.
    mutable QPointer<QWidget> m_editor;
    // Refused text on its way from setModelData to the next setEditorData; null when nothing is
    // waiting.
    mutable QString m_pendingText;
};

FrmOfferSheet::FrmOfferSheet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmOfferSheet"));
    setWindowTitle(QStringLiteral("Customer Offer"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The sheet may live on the stack, as in ShowOfferSheetNew, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Made before BuildLayout, which gives it to the table as its model. The dialog is its parent
    // and deletes it.
    OfferItemArray = new zk::XArray(this);
    OfferItemArray->SetEditable(true);
    BuildLayout();
}

FrmOfferSheet::~FrmOfferSheet() = default;

// Creates and connects the controls but reads no offer data. It runs in the constructor, before
// the opener has set EditOff and the other public members, so nothing here may depend on them.
void FrmOfferSheet::BuildLayout()
{
    resize(12120 / 15, 7290 / 15);
    setFont(QFont(QStringLiteral("Verdana"), 8));
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* header = new QGridLayout;
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    TDBCmbCustomer = new QComboBox(this);
    TDBCmbCustomer->setObjectName(QStringLiteral("TDBCmbCustomer"));
    TDBCmbCustomer->setToolTip(QStringLiteral("select customer for new/existing offer"));
    // Keeps SelectedCustomerId in step with the list. Both no selection and the blank first entry,
    // whose data is 0, give 0, which ValidateOfferHeader refuses.
    connect(TDBCmbCustomer, &QComboBox::currentIndexChanged, this,
            [this](int i) { SelectedCustomerId = i < 0 ? 0 : TDBCmbCustomer->itemData(i).toInt(); });
    // The date in the dd-mmm-yyyy form of the other windows.
    CalOfferDate = new DateBox(QStringLiteral("dd-mmm-yyyy"), this);
    CalOfferDate->setObjectName(QStringLiteral("CalOfferDate"));
    CalOfferDate->setToolTip(QStringLiteral("select offer date"));
    CalOfferDate->setMinimumDate(kNoDate);
    CalOfferDate->setSpecialValueText(QStringLiteral("None"));
    CalOfferDate->setDate(QDate::currentDate());
    CmdToday = new QPushButton(QStringLiteral("&Today"), this);
    CmdNone = new QPushButton(QStringLiteral("&None"), this);
    // Neither is the dialog's default button: Return in a box of the dialog
    // never sets the date.
    CmdToday->setAutoDefault(false);
    CmdNone->setAutoDefault(false);
    connect(CmdToday, &QPushButton::clicked, this, [this] { SetOfferDate(QDate::currentDate()); });
    connect(CmdNone, &QPushButton::clicked, this, [this] { SetOfferDate(QDate()); });
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(CalOfferDate, 1);
    dateRow->addWidget(CmdToday);
    dateRow->addWidget(CmdNone);
    TxtOfferId = new QLineEdit(this);
    TxtOfferId->setObjectName(QStringLiteral("TxtOfferId"));
    TxtOfferId->setToolTip(QStringLiteral("fill offer number"));
    TxtCountryOrigin = new QLineEdit(this);
    TxtCountryOrigin->setObjectName(QStringLiteral("TxtCountryOrigin"));
    TxtCountryOrigin->setToolTip(QStringLiteral("fill currency of offer (e.g. US $)"));
    header->addWidget(label(QStringLiteral("Customer(*)")), 0, 0);
    header->addWidget(TDBCmbCustomer, 0, 1);
    header->addWidget(label(QStringLiteral("Date(*)")), 0, 2);
    header->addLayout(dateRow, 0, 3);
    header->addWidget(label(QStringLiteral("Offer No(*)")), 1, 0);
    header->addWidget(TxtOfferId, 1, 1);
    header->addWidget(label(QStringLiteral("Currency(*)")), 1, 2);
    header->addWidget(TxtCountryOrigin, 1, 3);
    top->addLayout(header, 1);
    auto* picture = new QFrame(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setFrameShape(QFrame::Box);
    auto* pl = new QVBoxLayout(picture);
    pl->setContentsMargins(1, 1, 1, 1);
    Thumb = new QLabel(picture);
    Thumb->setObjectName(QStringLiteral("Thumb"));
    // 915 / 15 gives a square of 61 pixels; ShowPreview reads this size to decide how far a
    // picture must shrink.
    Thumb->setFixedSize(915 / 15, 915 / 15);
    Thumb->setAlignment(Qt::AlignCenter);
    pl->addWidget(Thumb);
    top->addWidget(picture);
    outer->addLayout(top);

    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    auto* products = new QWidget(SSIndexTab1);
    auto* gl = new QVBoxLayout(products);
    auto* caption = new QLabel(QStringLiteral("Offer Details"), products);
    gl->addWidget(caption);
    TdbOffer = new QTableView(products);
    TdbOffer->setObjectName(QStringLiteral("TdbOffer"));
    TdbOffer->setToolTip(QStringLiteral("fill /edit offer item details"));
    TdbOffer->setModel(OfferItemArray);
    // Kept in a member with its own type, because CmdSave_Click calls CommitOpenEditor on it.
    m_delegate = new OfferGridDelegate(this);
    TdbOffer->setItemDelegate(m_delegate);
    TdbOffer->setAlternatingRowColors(true);
    TdbOffer->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Double-click is left out of the triggers because TdbOffer_DblClick uses it to toggle the
    // include mark or to open the product's picture.
    TdbOffer->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // With cell-wise selection the row header is the handy way to select a whole row, which
    // deleting with the Delete key requires.
    TdbOffer->verticalHeader()->setVisible(true);
    TdbOffer->installEventFilter(this);
    connect(TdbOffer, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { TdbOffer_DblClick(i.row(), i.column()); });
    // The selection model comes into being with setModel, so this connection has to follow it.
    // Giving the table another model would leave the preview connected to the old selection.
    connect(TdbOffer->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowPreview(current.row()); });
    gl->addWidget(TdbOffer, 1);
    auto* totals = new QHBoxLayout;
    TxtTotValue = new QLineEdit(products);
    TxtTotValue->setObjectName(QStringLiteral("TxtTotValue"));
    TxtTotValue->setReadOnly(true);
    TxtTotValue->setAlignment(Qt::AlignRight);
    TxtTotValue->setToolTip(QStringLiteral("total value of offer"));
    TxtTotCBM = new QLineEdit(products);
    TxtTotCBM->setObjectName(QStringLiteral("TxtTotCBM"));
    TxtTotCBM->setReadOnly(true);
    TxtTotCBM->setAlignment(Qt::AlignRight);
    TxtTotCBM->setToolTip(QStringLiteral("total volume of offer, if applicable"));
    LblVolumeUnit = new QLabel(QStringLiteral("cbf/cbm"), products);
    totals->addStretch(1);
    totals->addWidget(new QLabel(QStringLiteral("Total Amount (excl. tax)"), products));
    totals->addWidget(TxtTotValue);
    totals->addWidget(new QLabel(QStringLiteral("Total Volume"), products));
    totals->addWidget(TxtTotCBM);
    totals->addWidget(LblVolumeUnit);
    gl->addLayout(totals);
    SSIndexTab1->addTab(products, QStringLiteral("Offer Products"));

    auto* more = new QWidget(SSIndexTab1);
    auto* ml = new QVBoxLayout(more);
    ml->addWidget(new QLabel(QStringLiteral("Fill offer related additional terms and conditions"), more));
    auto* form = new QFormLayout;
    // Takes the member pointer by reference, so one call both creates the box and fills the member
    // that loading and saving use.
    auto field = [&](QLineEdit*& box, const char* name, const QString& text, const QString& tip) {
        box = new QLineEdit(more);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(tip);
        form->addRow(text, box);
    };
    // The doubled ampersand shows as a single one; alone it would mark a shortcut letter, as the
    // form layout makes the box the label's buddy.
    field(TxtTPayDelivery, "TxtTPayDelivery", QStringLiteral("Terms of Delivery &&  Payment"),
          QStringLiteral("fill terms of delivery and payment (e.g. CIF, C&F, FOB etc and against LC,   )"));
    field(TxtPlaceoD, "TxtPlaceoD", QStringLiteral("Place of Delivery"), QStringLiteral("fill place of delivery"));
    field(TxtFDestinCountry, "TxtFDestinCountry", QStringLiteral("Country of Final Destination"),
          QStringLiteral("fill country of destination"));
    field(TxtPoload, "TxtPoload", QStringLiteral("Port of Loading"), QStringLiteral("fill port of loading"));
    field(TxtPoDisch, "TxtPoDisch", QStringLiteral("Port of Discharge"), QStringLiteral("fill port of discharge/unloading"));
    field(TxtEDSchedule, "TxtEDSchedule", QStringLiteral("Estimated Delivery Schedule"),
          QStringLiteral("fill delivery schedule (e.g. 6 weeks)"));
    ml->addLayout(form);
    auto* notes = new QGroupBox(QStringLiteral("Notes to Offer"), more);
    auto* nl = new QFormLayout(notes);
    // Index 0 to 5 here corresponds to the labels 1 to 6 and to the columns Note1 to Note6 in the
    // offer's row.
    for (int i = 0; i < 6; ++i) {
        m_notes[i] = new QLineEdit(notes);
        m_notes[i]->setObjectName(QStringLiteral("TxtNote(%1)").arg(i));
        nl->addRow(QString::number(i + 1), m_notes[i]);
    }
    ml->addWidget(notes);
    ml->addStretch(1);
    SSIndexTab1->addTab(more, QStringLiteral("Additional Information"));
    outer->addWidget(SSIndexTab1, 1);

    auto* buttons = new QHBoxLayout;
    CmdSave = new QPushButton(QStringLiteral("&Save"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    CmdSave->setToolTip(QStringLiteral("click to save"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("click to skip saving"));
    // Push buttons in a dialog are auto-default unless told otherwise; without these two lines
    // Return in a text box could save or cancel the offer.
    CmdSave->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(CmdSave);
    buttons->addWidget(cmdCancel);
    outer->addLayout(buttons);
    connect(CmdSave, &QPushButton::clicked, this, [this] { CmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
}

QDate FrmOfferSheet::OfferDate() const
{
    return CalOfferDate->date() == kNoDate ? QDate() : CalOfferDate->date();
}

// The inverse of OfferDate(). A null or unreadable date becomes "None", which ValidateOfferHeader
// later refuses, so an offer is not stored without a date.
void FrmOfferSheet::SetOfferDate(const QDate& date)
{
    CalOfferDate->setDate(date.isValid() ? date : kNoDate);
}

// Loads on the first call only, so the public members must be set before it; changing them before
// a second exec() does not reload the window.
int FrmOfferSheet::exec()
{
    if (!m_loaded)
        Form_Load();
    return QDialog::exec();
}

void FrmOfferSheet::Form_Load()
{
    // Set before the work begins, so a load that fails is not repeated by exec().
    m_loaded = true;
    try {
        // The style comes first because LoadOfferGrid measures column and box widths with the
        // fonts in force at that moment.
        ApplyFormStyle(this);
        SSIndexTab1->setCurrentIndex(0);
        LblVolumeUnit->setText(VolumeUnit == 0 ? QStringLiteral("CBM") : QStringLiteral("CBF"));
        LoadOfferHeader();
        LoadOfferGrid();
        // An existing offer keeps the notes read from its own row; the defaults would overwrite
        // them.
        if (!EditOff)
            LoadDefaultOfferNotes();
    } catch (...) {
        ReportError(QStringLiteral("FrmOfferSheet"), false);
    }
}

void FrmOfferSheet::LoadOfferHeader()
{
    try {
        TDBCmbCustomer->clear();
        // Entry 0 is a blank customer with id 0, so real customers start at index 1. The checks on
        // the index further down depend on this.
        TDBCmbCustomer->addItem(QString(), 0);
        const zk::Recordset customers =
            DbConnection.query(QStringLiteral("SELECT CustomerId, CustomerName FROM CustomerMast "
                                              "ORDER BY CustomerName COLLATE LOCALIZED, CustomerId"));
        for (const QVariantList& r : customers.rows())
            TDBCmbCustomer->addItem(r.value(1).toString(), r.value(0).toInt());
        // Adding the first entry to an empty combo box makes it current, so the selection is taken
        // away again explicitly.
        TDBCmbCustomer->setCurrentIndex(-1);
        TxtCountryOrigin->setText(CurrencySymbol);
        // Stays false for a new offer and for an edited one whose row no longer exists;
        // CmdSave_Click then has the offer stored as new.
        m_headerFound = false;
        if (!EditOff)
            return;
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("SELECT * FROM OfferDetail WHERE OfferId = ?"), {OffId});
        if (rs.isEmpty())
            return;
        m_headerFound = true;
        TxtOfferId->setText(rs.text(QStringLiteral("OfferId")));
        // A stored offer keeps its number, so the box is locked once the header row has been
        // found.
        TxtOfferId->setEnabled(false);
        // Keeps the date part only: "2004-03-15 00:00:00" is cut to "2004-03-15", which the ISO
        // format can read.
        SetOfferDate(QDate::fromString(rs.text(QStringLiteral("OfferDate")).left(10), Qt::ISODate));
        TxtCountryOrigin->setText(rs.text(QStringLiteral("OriginCountry")));
        TxtEDSchedule->setText(rs.text(QStringLiteral("EDSchedule")));
        TxtFDestinCountry->setText(rs.text(QStringLiteral("FDestincountry")));
        TxtPlaceoD->setText(rs.text(QStringLiteral("PoDelivery")));
        TxtPoDisch->setText(rs.text(QStringLiteral("PoDischarge")));
        TxtPoload->setText(rs.text(QStringLiteral("PoLoad")));
        TxtTPayDelivery->setText(rs.text(QStringLiteral("TPayDelivery")));
        const int customer = TDBCmbCustomer->findData(int(rs.integer(QStringLiteral("CustomerId"), -1)));
        // findData gives -1 for an unknown customer and 0 for the blank entry; both end as no
        // selection, so the user has to pick a customer before saving.
        TDBCmbCustomer->setCurrentIndex(customer > 0 ? customer : -1);
        for (int i = 0; i < 6; ++i)
            m_notes[i]->setText(rs.text(QStringLiteral("Note%1").arg(i + 1)));
    } catch (...) {
        ReportError(QStringLiteral("LoadOfferHeader"), false);
    }
}

void FrmOfferSheet::LoadOfferGrid()
{
    try {
        // EditOff decides first: when it is false the items come from the basket, whatever
        // EditOffWithPlist says. With EditOff true, EditOffWithPlist selects the existing items
        // together with the basket.
        const OfferGridMode mode = !EditOff          ? OfferGridMode::NewFromBasket
                                   : EditOffWithPlist ? OfferGridMode::ExistingWithBasket
                                                      : OfferGridMode::Existing;
        LoadOfferItems(*OfferItemArray, mode, OffId, VolumeUnit);
        static const char* const captions[] = {"", "PictId", "Products", "Comments", "ItemId", "Qty.", "Price",
                                               "Amount", "Volume", "M.O.Qty.", "PictFileName", "Weight", ""};
        for (int c = 0; c < OfferCol::Count && c < OfferItemArray->Count(2); ++c)
            OfferItemArray->SetCaption(c, QString::fromLatin1(captions[c]));
        OfferItemArray->ReBind();
        // Hidden columns still hold data the window needs: ShowPreview and the double-click read
        // PictId from them. Columns beyond OfferCol::Count are hidden too.
        for (int c = 0; c < OfferItemArray->Count(2); ++c)
            TdbOffer->setColumnHidden(c, c == OfferCol::UnitVolume || c == OfferCol::PictId || c == OfferCol::ItemId ||
                                             c == OfferCol::PictFileName || c >= OfferCol::Count);
        TdbOffer->setColumnWidth(OfferCol::Product, 200);
        TdbOffer->setColumnWidth(OfferCol::Comments, 160);
        TdbOffer->setColumnWidth(OfferCol::Include, 28);
        // The amounts and the total show the widest amount whole (in the
        // fonts the window has by now).
        const QString widest = FormatTotalAmount(kWidestAmount);
        const int cellMargin = TdbOffer->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, TdbOffer) + 1;
        const int amountWidth = QFontMetrics(TdbOffer->font()).horizontalAdvance(widest) + 2 * cellMargin + 8;
        // Only ever widens the column, so a width that is already larger is kept.
        TdbOffer->setColumnWidth(OfferCol::Amount, std::max(TdbOffer->columnWidth(OfferCol::Amount), amountWidth));
        TxtTotValue->setMinimumWidth(BoxWidthFor(TxtTotValue, widest));
        FunCalculateTotalValue();
    } catch (...) {
        ReportError(QStringLiteral("LoadOfferGrid"), false);
    }
}

void FrmOfferSheet::LoadDefaultOfferNotes()
{
    try {
        // The leading :: is essential: without it the name would find this member function and not
        // the free function that fetches the notes. When there are no stored defaults the boxes
        // stay as they are.
        if (const auto notes = ::LoadDefaultOfferNotes())
            for (int i = 0; i < 6; ++i)
                m_notes[i]->setText((*notes)[i]);
    } catch (...) {
        ReportError(QStringLiteral("LoadDefaultOfferNotes"), true);
    }
}

// Works out both totals afresh from the whole array, so it must be called after each change to a
// cell, an include mark or the set of rows.
void FrmOfferSheet::FunCalculateTotalValue()
{
    try {
        const OfferTotals t = CalculateOfferTotals(*OfferItemArray);
        TxtTotValue->setText(FormatTotalAmount(t.amount));
        TxtTotCBM->setText(FormatTotalVolume(t.volume));
    } catch (...) {
        ReportError(QStringLiteral("FunCalculateTotalValue"), false);
    }
}

// Returns false on a refusal with the array untouched; the delegate then reopens the cell with the
// refused text. The row must be computed before the totals, which read the array after it.
bool FrmOfferSheet::CommitCell(int row, int column, const QString& text)
{
    const QString refusal = CheckOfferCell(column, text);
    if (!refusal.isEmpty()) {
        // Tells CmdSave_Click about the refusal, since the delegate's signals carry no result back
        // to it.
        CellRejected = true;
        zk::MsgBox(refusal, zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return false;
    }
    OfferItemArray->SetValue(row, column, OfferCellValue(column, text));
    RowComputation(row);
    FunCalculateTotalValue();
    return true;
}

void FrmOfferSheet::RowComputation(int row)
{
    try {
        ComputeOfferRow(*OfferItemArray, row);
        // Reached only if the computation did not throw. The repaint that follows shows the other
        // cells of the row that the computation may have changed.
        CellRejected = false;
        TdbOffer->viewport()->update();
    } catch (...) {
        ReportError(QStringLiteral("TdbOffer_BeforeColUpdate"), false);
    }
}

void FrmOfferSheet::TdbOffer_DblClick(int row, int column)
{
    try {
        if (row < 0 || row >= OfferItemArray->rowCount())
            return;
        if (column == OfferCol::Include) {
            // True when the row is included now and is therefore to be switched off: 1 becomes 0,
            // and 0 becomes 1. The totals are then worked out again.
            const bool off = OfferCellNumber(OfferItemArray->Value(row, OfferCol::Include)) != 0;
            OfferItemArray->SetValue(row, OfferCol::Include, off ? 0 : 1);
            TdbOffer->viewport()->update();
            FunCalculateTotalValue();
            return;
        }
        // ShowProductPicture takes no argument, so the product is handed over through
        // CurrentProductId, which must be set first.
        CurrentProductId = OfferItemArray->Value(row, OfferCol::PictId).toString();
        ShowProductPicture();
    } catch (...) {
        ReportError(QStringLiteral("TdbOffer_DblClick"), false);
    }
}

void FrmOfferSheet::DeleteSelectedRows()
{
    try {
        // Row numbers are copied out before anything is deleted, because the selection changes as
        // rows go.
        QList<int> rows;
        for (const QModelIndex& i : TdbOffer->selectionModel()->selectedRows())
            rows << i.row();
        // Highest row first, so a deletion does not shift those still to come. For rows 1 and 4,
        // removing 1 first would turn 4 into 3 and the wrong row would go next.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int r : std::as_const(rows))
            OfferItemArray->DeleteRows(OfferItemArray->TableRow(r));
        OfferItemArray->ReBind();
        FunCalculateTotalValue();
    } catch (...) {
        ReportError(QStringLiteral("TdbOffer_KeyDown"), false);
    }
}

void FrmOfferSheet::ShowPreview(int row)
{
    try {
        // The current row is -1 when the grid has no current cell. In that case, and when the
        // picture has no database row, the previous thumbnail stays.
        if (row < 0 || row >= OfferItemArray->rowCount())
            return;
        const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT PictFileName FROM tblPictures WHERE IDPict = ?"),
                                                    {OfferItemArray->Value(row, OfferCol::PictId)});
        if (rs.isEmpty())
            return;
        const QString path = QDir(DataFolderPath).filePath(rs.text(QStringLiteral("PictFileName")));
        QPixmap pixmap;
        QSize size;
        if (PictureClient::ReadHeader(path, size)) {
            // Only pictures larger than the label are scaled down, keeping their proportions: 800
            // by 600 becomes 61 by 45. If the header cannot be read, the empty pixmap clears the
            // label.
            const bool larger = size.width() > Thumb->width() || size.height() > Thumb->height();
            pixmap = QPixmap::fromImage(PictureClient::Decode(path, larger ? size.scaled(Thumb->size(), Qt::KeepAspectRatio) : QSize()));
        }
        Thumb->setPixmap(pixmap);
    } catch (...) {
        ReportError(QStringLiteral("TdbOffer_RowColChange"), false);
    }
}

bool FrmOfferSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Takes the Delete key only when whole rows are selected; otherwise the key goes on to the
    // table. The filter sits on the table and not on the cell editor, so Delete inside an open
    // edit still removes a character.
    if (watched == TdbOffer && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        !TdbOffer->selectionModel()->selectedRows().isEmpty()) {
        DeleteSelectedRows();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Stops at the first problem, tells the user and puts the focus on the box concerned. Note the
// sense of the result: true means refused, and an exception also gives true, so a check that could
// not be finished blocks the save.
bool FrmOfferSheet::ValidateOfferHeader()
{
    try {
        const int entry = TDBCmbCustomer->currentIndex();
        if (entry < 0 || TDBCmbCustomer->itemData(entry).toInt() <= 0) {
            zk::MsgBox(QStringLiteral("Select customer name from dropdown list."), zk::MsgButtons::OK,
                       zk::MsgIcon::Information);
            TDBCmbCustomer->setFocus();
            return true;
        }
        // Taken again from the list, because CurrentHeader() uses this member and not the combo
        // box.
        SelectedCustomerId = TDBCmbCustomer->itemData(entry).toInt();
        if (TxtOfferId->text().isEmpty()) {
            zk::MsgBox(QStringLiteral("Fill the unique Offer / quotation number"), zk::MsgButtons::OK,
                       zk::MsgIcon::Information);
            TxtOfferId->setFocus();
            return true;
        }
        // A new offer, and an edited one whose header has gone, take a number no other offer has.
        if ((!EditOff || !m_headerFound) && OfferExists(TxtOfferId->text())) {
            zk::MsgBox(QStringLiteral("Fill unique quotation / offer ID"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
            TxtOfferId->setFocus();
            return true;
        }
        if (!OfferDate().isValid()) {
            zk::MsgBox(QStringLiteral("Fill offer / quotation date"), zk::MsgButtons::OK, zk::MsgIcon::Information);
            CalOfferDate->setFocus();
            return true;
        }
        return false;
    } catch (...) {
        ReportError(QStringLiteral("ValidateOfferHeader"), false);
        return true;
    }
}

// Gathers the boxes as they stand. The customer id and date are only sure to be usable after
// ValidateOfferHeader has returned false, so call it first.
OfferHeader FrmOfferSheet::CurrentHeader() const
{
    OfferHeader h;
    h.customerId = SelectedCustomerId;
    h.offerId = TxtOfferId->text();
    h.offerDate = OfferDate();
    h.currency = TxtCountryOrigin->text();
    h.poLoad = TxtPoload->text();
    h.poDischarge = TxtPoDisch->text();
    h.tPayDelivery = TxtTPayDelivery->text();
    h.poDelivery = TxtPlaceoD->text();
    h.edSchedule = TxtEDSchedule->text();
    h.fDestinCountry = TxtFDestinCountry->text();
    for (int i = 0; i < 6; ++i)
        h.notes[i] = m_notes[i]->text();
    return h;
}

void FrmOfferSheet::CmdSave_Click()
{
    // Forgets an earlier refusal, so that only the edit committed on the next line can stop this
    // save.
    CellRejected = false;
    m_delegate->CommitOpenEditor();
    OfferItemArray->ReBind();
    // A date still being typed is taken (or refused) before anything is stored.
    if (!CalOfferDate->CommitTyped())
        return;
    if (ValidateOfferHeader())
        return;
    // The user has already seen the message for the refused cell, so the save ends quietly and the
    // window stays open.
    if (CellRejected)
        return;
    // Brings the current row's computed values up to date once more before the array is handed to
    // SaveOffer.
    const QModelIndex current = TdbOffer->currentIndex();
    if (current.isValid())
        RowComputation(current.row());
    if (CellRejected)
        return;
    try {
        // A failed save keeps the window open with everything typed.
        OffId = SaveOffer(CurrentHeader(), EditOff && m_headerFound, OffId, *OfferItemArray);
    } catch (...) {
        ReportError(QStringLiteral("SaveOffer"), false);
        return;
    }
    // In a try block of its own: the offer is already stored here, so a failure to keep the notes
    // as defaults is reported but the dialog still closes as accepted.
    try {
        std::array<QString, 6> notes;
        for (int i = 0; i < 6; ++i)
            notes[i] = m_notes[i]->text();
        StoreDefaultOfferNotes(notes);
    } catch (...) {
        ReportError(QStringLiteral("StoreDefaultOfferNotes"), false);
    }
    CmdSave->setEnabled(false);
    accept();
}

void FrmOfferSheet::CmdCancel_Click()
{
    reject();
}

// Blocks until the dialog is closed and does not tell the caller whether the offer was saved. With
// EditOff false the grid is filled from the basket, and OffId can stay empty.
void ShowOfferSheetNew(QWidget* owner)
{
    FrmOfferSheet sheet(owner);
    sheet.EditOff = false;
    sheet.FromFrmCustOffer = true;
    sheet.exec();
}
