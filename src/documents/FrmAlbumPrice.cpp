/*
 * Lets the user pick an album, gather some of its items and change their prices, either by one
 * percentage or one by one in a grid. Choosing an album sets VAlbumID, refills the list of all
 * items and empties the selection; moving items between the lists changes m_selected. Both paths
 * end in FunFillGrid, which rebuilds the price grid from the album and the selected ids. Until
 * Apply the database is only read; CmdSave_Click then hands the album, the ids and the percentage
 * or typed prices to the Albums functions and closes the dialog.
 */
#include "documents/FrmAlbumPrice.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "documents/AlbumStore.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The column order matters: fill reads IDPict and ItemCode by position, as values 0 and 1. The
// album id is the first bound value, and the text ends inside the WHERE clause so that FunFillGrid
// can add further AND conditions.
const QString kItemsHead = QStringLiteral(
    "SELECT tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName, AlbumItem.PriceInd, AlbumItem.Discount, "
    "AlbumItem.MainPrice FROM tblPictures INNER JOIN (AlbumDetail INNER JOIN AlbumItem ON AlbumDetail.IdAlbum = "
    "AlbumItem.AlbumId) ON tblPictures.IDPict = AlbumItem.PictId WHERE AlbumDetail.IdAlbum = ?");
// Kept apart from the head because extra conditions have to go in before it. ItemId settles the
// order of items that share a SequenceI.
const QString kOrder = QStringLiteral(" ORDER BY tblPictures.SequenceI, AlbumItem.ItemId");

// The grid's cells: only the price takes typing, through the number rule.
class PriceDelegate : public QStyledItemDelegate {
public:
    PriceDelegate(FrmAlbumPrice* window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}

    // Returning no editor is what keeps the other columns read-only, although m_grid as a whole is
    // set editable. The price editor handed out is a QLineEdit whatever type the cell holds, and
    // setEditorData and setModelData count on that.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 3)
            return nullptr;
        auto* box = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!box)
            box = new QLineEdit(parent);
        box->setValidator(new NumberInput::Validator(box, -1));
        return box;
    }
    // A numeric cell is shown to two decimals, so 12.345 appears shortened in the box while the
    // cell still holds the full value. Text that is not a number is shown as it stands, and a null
    // gives an empty box.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QLineEdit*>(editor)) {
            const QVariant v = index.data(Qt::EditRole);
            if (const std::optional<double> d = NumberInput::CellNumber(v))
                NumberInput::SetValue(box, *d, 2);
            else
                box->setText(v.isNull() ? QString() : v.toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = qobject_cast<QLineEdit*>(editor);
        if (!box)
            return;
        // A price shown to the cent and left untouched keeps every decimal
        // it has: nothing was typed, so nothing is committed.
        if (NumberInput::Untouched(box))
            return;
        // BeforeColUpdate shows the message itself when it refuses, so leaving here is enough to
        // keep the old price in the cell.
        if (!m_window->BeforeColUpdate(index.row(), box->text()))
            return;
        if (NumberInput::IsBlank(box->text()))
            return;   // the cell keeps its value
        // Reading the text without a check relies on the two tests above: BeforeColUpdate has
        // turned away text that cannot be read, and blank text has already returned.
        model->setData(index, *NumberInput::Read(box->text()));
    }

protected:
    // The price column in the "Standard" form: grouping and two decimals.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, so the price text and alignment must be
        // set after it. Only the painted text changes; the cell keeps its unrounded value for
        // editing and saving.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 3)
            return;
        option->text = Albums::PriceText(index.data(Qt::EditRole));
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    // Not owned. The delegate's parent is the grid inside this window, so the delegate goes when
    // the window does.
    FrmAlbumPrice* m_window;
};

}  // namespace

// Builds the controls, binds the tables to their views, connects the signals and sets the starting
// options. No album is read here; that waits for the first showEvent.
FrmAlbumPrice::FrmAlbumPrice(QWidget* parent)
    : QDialog(parent)
    , m_form(this, 10080, 7680)
{
    using zk::Ctl;
    setObjectName(QStringLiteral("FrmAlbumPrice"));
    setWindowTitle(QStringLiteral("Customer / Event Specific Album Product - Price Update"));
    setModal(true);
    // The last number of a repeated control is its index, and the control is later fetched by name
    // and index, as in CmdTransfer(2). The transfer indexes do not follow the order on screen: 0
    // is ">", 2 is ">>", 1 is "<" and 3 is "<<", which CmdTransfer_Click depends on.
    m_form.build({
        {Ctl::Frame3D, "SSFrame1", {120, 60, 3240, 3480}, "STEP I Select Album"},
        {Ctl::DataList, "LstAlbum", {120, 300, 3000, 3060}, {}, "select specific album for price updates", {}, "SSFrame1"},
        {Ctl::Frame3D, "SSFrame2", {3480, 60, 6480, 3480}, "STEP II Select Album Items for Price Updates"},
        {Ctl::Label, "Label1", {120, 270, 2640, 255}, "All Album Items", {}, {}, "SSFrame2"},
        {Ctl::DataList, "TDBLMasterkeywords", {120, 540, 2640, 2820}, {}, {}, {}, "SSFrame2"},
        {Ctl::Button3D, "CmdTransfer", {2880, 900, 720, 375}, ">", {}, {}, "SSFrame2", -1, 0},
        {Ctl::Button3D, "CmdTransfer", {2880, 1380, 720, 375}, ">>", {}, {}, "SSFrame2", -1, 2},
        {Ctl::Button3D, "CmdTransfer", {2880, 1860, 720, 375}, "<", {}, {}, "SSFrame2", -1, 1},
        {Ctl::Button3D, "CmdTransfer", {2880, 2340, 720, 375}, "<<", {}, {}, "SSFrame2", -1, 3},
        {Ctl::Label, "Label2", {3720, 270, 2640, 255}, "Selected Album Items", {}, {}, "SSFrame2"},
        {Ctl::DataList, "TDBLProductkeyword", {3720, 540, 2640, 2820}, {}, {}, {}, "SSFrame2"},
        {Ctl::Frame3D, "SSFrame3", {120, 3600, 9840, 3000}, "STEP III Set the Price Revisions"},
        {Ctl::Option3D, "SSOptDisSeting", {120, 300, 1800, 255}, "Auto Setting", {}, {}, "SSFrame3", -1, 0},
        {Ctl::Option3D, "SSOptDisSeting", {120, 1380, 1800, 255}, "User Defined", {}, {}, "SSFrame3", -1, 1},
        {Ctl::Frame3D, "SSFrameAuto", {240, 600, 3000, 720}, {}, {}, {}, "SSFrame3"},
        {Ctl::Option3D, "SSOptUC", {60, 120, 1500, 255}, "Increase    By", {}, {}, "SSFrameAuto", -1, 0},
        {Ctl::Option3D, "SSOptUC", {60, 420, 1500, 255}, "Decrease    By", {}, {}, "SSFrameAuto", -1, 1},
        {Ctl::NumericEdit, "NEautodiscount", {1620, 240, 1020, 315}, "0.00", {}, {}, "SSFrameAuto"},
        {Ctl::Label, "Label3", {2700, 270, 240, 255}, "%", {}, {}, "SSFrameAuto"},
        {Ctl::DataGrid, "TdbgItemDiscount", {3360, 240, 6360, 2640}, {}, {}, {}, "SSFrame3"},
        {Ctl::Frame3D, "SSFrame4", {120, 6660, 9840, 900}, "STEP IV "},
        {Ctl::Button3D, "CmdSave", {5400, 240, 2040, 495}, "&Apply", "click to update album item prices", {}, "SSFrame4"},
        {Ctl::Button3D, "CmdExit", {7560, 240, 2040, 495}, "Cancel / E&xit", {}, {}, "SSFrame4"},
    });
    auto* box = m_form.get<QLineEdit>(QStringLiteral("NEautodiscount"));
    box->setAlignment(Qt::AlignRight);
    box->setText(NumberInput::Show(0, 2));
    NumberInput::Bind(box, -1);
    // Table rows count from 1, so an upper bound of 0 means no rows, and loops from LowerBound to
    // UpperBound then do nothing. Columns 0 and 1 hold the visible text and the id.
    m_albums.ReDim(1, 0, 0, 1);
    for (zk::XArray* t : {&m_all, &m_selected})
        t->ReDim(1, 0, 0, 1);
    m_albums.SetCaptions({QStringLiteral("Album"), QString()});
    m_all.SetCaptions({QStringLiteral("All Album Items"), QString()});
    m_selected.SetCaptions({QStringLiteral("Selected Album Items"), QString()});
    m_grid.SetEditable(true);
    zk::BindXArray(m_form.control(QStringLiteral("LstAlbum")), &m_albums);
    zk::BindXArray(m_form.control(QStringLiteral("TDBLMasterkeywords")), &m_all);
    zk::BindXArray(m_form.control(QStringLiteral("TDBLProductkeyword")), &m_selected);
    auto* gridView = m_form.get<QTableView>(QStringLiteral("TdbgItemDiscount"));
    zk::BindXArray(gridView, &m_grid);
    // A view does not take ownership of its delegate, so the grid is also passed as the parent to
    // have it deleted.
    gridView->setItemDelegate(new PriceDelegate(this, gridView));
    gridView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (const char* list : {"TDBLMasterkeywords", "TDBLProductkeyword"})
        m_form.get<QTableView>(QString::fromLatin1(list))->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The connection below is made after the list is bound, because a view gets a new selection
    // model when its model is set and a connection to the earlier one would no longer fire.
    auto* albumList = m_form.get<QTableView>(QStringLiteral("LstAlbum"));
    albumList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Picking an album with the mouse or the keyboard: one handling.
    connect(albumList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LstAlbum_Change(); });

    for (int i = 0; i < 4; ++i)
        connect(m_form.get<QPushButton>(QStringLiteral("CmdTransfer(%1)").arg(i)), &QPushButton::clicked, this,
                [this, i] { CmdTransfer_Click(i); });
    // A double click acts as the matching single-item button: ">" in the list of all items, "<" in
    // the selected list.
    connect(m_form.get<QTableView>(QStringLiteral("TDBLMasterkeywords")), &QTableView::doubleClicked, this,
            [this] { CmdTransfer_Click(0); });
    connect(m_form.get<QTableView>(QStringLiteral("TDBLProductkeyword")), &QTableView::doubleClicked, this,
            [this] { CmdTransfer_Click(1); });
    for (int i = 0; i < 2; ++i)
        connect(m_form.get<QRadioButton>(QStringLiteral("SSOptDisSeting(%1)").arg(i)), &QRadioButton::clicked, this,
                [this, i] { SSOptDisSeting_Click(i); });
    connect(m_form.get<QPushButton>(QStringLiteral("CmdSave")), &QPushButton::clicked, this, [this] { CmdSave_Click(); });
    connect(m_form.get<QPushButton>(QStringLiteral("CmdExit")), &QPushButton::clicked, this, [this] { CmdExit_Click(); });
    // Push buttons in a QDialog are auto-default, so Enter could press one. Switching that off
    // here keeps Enter in a field from applying prices or closing the dialog by that route.
    for (const char* name : {"CmdSave", "CmdExit"})
        m_form.get<QPushButton>(QString::fromLatin1(name))->setAutoDefault(false);
    m_form.applyDesignSize();

    // Load.
    try {
        ApplyFormStyle(this);
        m_form.get<QRadioButton>(QStringLiteral("SSOptUC(0)"))->setChecked(true);
        m_form.get<QRadioButton>(QStringLiteral("SSOptDisSeting(0)"))->setChecked(true);
        // setChecked does not emit clicked, so the handler is called directly to bring the enabled
        // state of the frame and the grid into line with the checked option.
        SSOptDisSeting_Click(0);
    } catch (...) {
        ReportError(QStringLiteral("FrmAlbumPrice"), false);
    }
    // Column 1 carries the id that the code looks up by, not something to show. The fill methods
    // hide it again after they reload a list.
    for (const char* list : {"LstAlbum", "TDBLMasterkeywords", "TDBLProductkeyword"})
        m_form.get<QTableView>(QString::fromLatin1(list))->setColumnHidden(1, true);
}

FrmAlbumPrice::~FrmAlbumPrice() = default;

// Fills the list on the first show only, so hiding and showing the dialog again keeps the chosen
// album and the selection.
void FrmAlbumPrice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void FrmAlbumPrice::Form_Activate()
{
    FunFillAlbumList();
}

// Loads the albums by name, makes the first one current and then loads its items.
void FrmAlbumPrice::FunFillAlbumList()
{
    try {
        auto* list = m_form.get<QTableView>(QStringLiteral("LstAlbum"));
        {
            // Silences currentRowChanged while the list is refilled and its first row chosen.
            // Without it LstAlbum_Change could run on a half-filled list, and again by the
            // explicit call after this block, which also covers an empty list.
            const QSignalBlocker block(list->selectionModel());
            FillListFromSql(list, m_albums, QStringLiteral("SELECT IdAlbum, AName FROM AlbumDetail "
                                                           "ORDER BY AName COLLATE LOCALIZED"),
                            {QStringLiteral("AName"), QStringLiteral("IdAlbum")});
            list->setColumnHidden(1, true);
            if (m_albums.Count(1) > 0) {
                // Model rows count from 0, unlike table rows, so model row 0 is the first album.
                list->setCurrentIndex(m_albums.index(0, 0));
                list->selectRow(0);
            }
        }
        LstAlbum_Change();
    } catch (...) {
        ReportError(QStringLiteral("FunFillAlbumList"), false);
    }
}

// Makes the current row's album the one in hand. VAlbumID has to be set before the fills, since
// FunFillGrid reads it. With no current row, or a row with an empty name, it stays 0, meaning no
// album.
void FrmAlbumPrice::LstAlbum_Change()
{
    try {
        const int row = zk::CurrentXArrayRow(m_form.control(QStringLiteral("LstAlbum")));
        VAlbumID = 0;
        if (row >= 0 && !m_albums.Value(row, 0).toString().isEmpty())
            VAlbumID = NullToDefault(m_albums.Value(row, 1), QStringLiteral("0")).toInt();
        TDBFillinComboQy(kItemsHead + kOrder, {VAlbumID});
        // Asking for album 0 leaves the selected list empty, so items picked from the previous
        // album are not carried over.
        TDBFillinComboQySec(kItemsHead + kOrder, {0});
        FunFillGrid();
    } catch (...) {
        ReportError(QStringLiteral("LstAlbum_Change"), false);
    }
}

// Refills one of the item lists. The query runs before the table is cleared, so an exception from
// it leaves the old rows in place. Each row turns the SELECT order round: IDPict 17 with ItemCode
// AB-1 is stored as "AB-1", "17", code first for display and id second.
void FrmAlbumPrice::fill(zk::XArray& table, const char* list, const QString& sql, const zk::Params& params)
{
    const zk::Recordset rs = DbConnection.query(sql, params);
    table.Clear();
    table.ReDim(1, 0, 0, 1);
    for (const QVariantList& r : rs.rows())
        table.AppendRow({r.value(1).toString().trimmed(), r.value(0).toString().trimmed()});
    table.ReBind();
    auto* view = m_form.get<QTableView>(QString::fromLatin1(list));
    view->setColumnHidden(1, true);
}

void FrmAlbumPrice::TDBFillinComboQy(const QString& sql, const zk::Params& params)
{
    fill(m_all, "TDBLMasterkeywords", sql, params);
}

void FrmAlbumPrice::TDBFillinComboQySec(const QString& sql, const zk::Params& params)
{
    fill(m_selected, "TDBLProductkeyword", sql, params);
}

// Compares codes without regard to case, so "ab-1" counts as present when "AB-1" is. A code
// starting with "--" is reported as absent even if it is there, so such codes never block one
// another in CmdTransfer_Click.
bool FrmAlbumPrice::FunCodeExists(const zk::XArray& holder, const QString& code)
{
    const QString wanted = code.toLower();
    if (wanted.startsWith(QLatin1String("--")))
        return false;
    for (int r = holder.LowerBound(1); r <= holder.UpperBound(1); ++r)
        if (holder.Value(r, 0).toString().toLower() == wanted)
            return true;
    return false;
}

// Returns table rows, not view rows, ready for Value. With no full row selected the current row
// stands in, so a button still acts on the item last touched; with neither, the list is empty.
QList<int> FrmAlbumPrice::markedRows(const char* list) const
{
    auto* view = m_form.get<QTableView>(QString::fromLatin1(list));
    const auto* table = qobject_cast<const zk::XArray*>(view->model());
    QList<int> rows;
    if (!table)
        return rows;
    if (view->selectionModel())
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows << table->TableRow(index.row());
    if (rows.isEmpty() && view->currentIndex().isValid())
        rows << table->TableRow(view->currentIndex().row());
    // The selection model gives no promise of list order. Sorting means that marking the third row
    // and then the first still yields 1, 3, and items are appended in the order they are shown.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Changes the selected list according to the button index, then rebuilds the price grid from the
// result.
void FrmAlbumPrice::CmdTransfer_Click(int index)
{
    try {
        if (index == 0) {
            if (m_all.Count(1) > 0) {
                for (int row : markedRows("TDBLMasterkeywords")) {
                    const zk::Recordset rs = DbConnection.query(
                        QStringLiteral("SELECT IDPict, ItemCode FROM tblPictures WHERE IDPict = ?"), {m_all.Value(row, 1)});
                    // The item is read again from tblPictures, so one that is no longer there is
                    // passed over instead of being added from the old list row.
                    if (rs.isEmpty())
                        continue;
                    const QString code = rs.text(QStringLiteral("ItemCode")).trimmed();
                    // Duplicates are judged by item code, not by id, so a second item with the
                    // same code is skipped even if its IDPict differs.
                    if (FunCodeExists(m_selected, code))
                        continue;
                    m_selected.AppendRow({code, rs.text(QStringLiteral("IDPict")).trimmed()});
                }
                m_selected.ReBind();
            }
        } else if (index == 1) {
            if (m_selected.Count(1) > 0) {
                // Exactly the marked items leave, whatever moves up meanwhile.
                QStringList ids;
                for (int row : markedRows("TDBLProductkeyword"))
                    ids << m_selected.Value(row, 1).toString();
                for (const QString& id : std::as_const(ids)) {
                    // Stops at the first row with this id, so each marked row removes one row. The
                    // search restarts for every id because a deletion shifts the rows below it.
                    for (int r = m_selected.LowerBound(1); r <= m_selected.UpperBound(1); ++r) {
                        if (m_selected.Value(r, 1).toString() == id) {
                            m_selected.DeleteRows(r);
                            break;
                        }
                    }
                }
                m_selected.ReBind();
            }
        } else if (index == 2) {
            // Taking everything replaces the selected list with a fresh read of the album instead
            // of adding to it, so the duplicate check is not needed.
            TDBFillinComboQySec(kItemsHead + kOrder, {VAlbumID});
        } else if (index == 3) {
            m_selected.Clear();
            m_selected.ReDim(1, 0, 0, 1);
            m_selected.ReBind();
        }
        m_form.get<QTableView>(QStringLiteral("TDBLProductkeyword"))->setColumnHidden(1, true);
        // The grid is read anew from the database after every transfer, so prices typed but not
        // yet applied are replaced by the stored ones.
        FunFillGrid();
    } catch (...) {
        ReportError(QStringLiteral("CmdTransfer_Click"), false);
    }
}

QStringList FrmAlbumPrice::selectedIds() const
{
    QStringList ids;
    for (int r = m_selected.LowerBound(1); r <= m_selected.UpperBound(1); ++r)
        ids << m_selected.Value(r, 1).toString();
    return ids;
}

// Shows the selected items with their stored prices. One placeholder is added per id, and the
// values follow the same order as the question marks: for album 5 with ids 12 and 15 the condition
// ends in IN (?,?) and the parameters are 5, 12, 15.
void FrmAlbumPrice::FunFillGrid()
{
    try {
        const QStringList ids = selectedIds();
        QString marks;
        zk::Params params{VAlbumID};
        for (const QString& id : ids) {
            marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            params << id;
        }
        QString sql = kItemsHead;
        // With nothing selected, a condition that is never true gives an empty result with the
        // usual columns, so no empty IN list is built and the filling below runs unchanged.
        if (ids.isEmpty())
            sql += QStringLiteral(" AND 0 = 1");
        else
            sql += QStringLiteral(" AND tblPictures.IDPict IN (%1)").arg(marks);
        zk::Recordset rs = DbConnection.query(sql + kOrder, params);
        m_grid.Clear();
        // This field order fixes the grid's columns: 0 is the id and 3 the price. PriceDelegate
        // and CmdSave_Click use those numbers directly, so they must change together.
        m_filler.Fill_Xarray(rs,
                             {QStringLiteral("IDPict"), QStringLiteral("ItemCode"), QStringLiteral("ItemName"),
                              QStringLiteral("PriceInd"), QString()},
                             m_grid, 1);
        m_grid.SetCaptions({QStringLiteral("Pid"), QStringLiteral("Code / SKU"), QStringLiteral("Name / Title"),
                            QStringLiteral("Price")});
        m_grid.ReBind();
        auto* view = m_form.get<QTableView>(QStringLiteral("TdbgItemDiscount"));
        for (int c = 4; c < m_grid.columnCount(); ++c)
            view->setColumnHidden(c, true);
        view->setColumnHidden(0, false);
        view->horizontalHeader()->setStretchLastSection(false);
        view->viewport()->update();
    } catch (...) {
        ReportError(QStringLiteral("FunFillGrid"), false);
    }
}

// Leaves just one way of pricing open at a time: the percentage frame for index 0, the grid
// otherwise. CmdSave_Click decides by the option button itself, not by what is enabled.
void FrmAlbumPrice::SSOptDisSeting_Click(int index)
{
    const bool autoSetting = index == 0;
    m_form.control(QStringLiteral("SSFrameAuto"))->setEnabled(autoSetting);
    m_form.control(QStringLiteral("TdbgItemDiscount"))->setEnabled(!autoSetting);
}

// Returns false only for text that cannot be read as a number. Blank text passes, and setModelData
// then leaves the cell alone. Zero or less brings up a message but still passes, so the cell takes
// it; CmdSave_Click later leaves it out of the prices.
bool FrmAlbumPrice::BeforeColUpdate(int, const QString& typed)
{
    if (NumberInput::IsBlank(typed))
        return true;   // the previous value stays
    const std::optional<double> value = NumberInput::Read(typed);
    if (!value) {
        zk::MsgBox(NumberInput::Refusal(typed, Albums::kNumbersOnly), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return false;
    }
    if (*value <= 0)
        zk::MsgBox(Albums::kPriceNotZero, zk::MsgButtons::OK, zk::MsgIcon::Critical);
    return true;
}

// Returns true once the prices have been applied and the dialog accepted. A refusal or an
// exception returns false and leaves the dialog open with its entries.
bool FrmAlbumPrice::CmdSave_Click()
{
    zk::WaitCursor wait;
    try {
        const QStringList ids = selectedIds();
        if (m_form.get<QRadioButton>(QStringLiteral("SSOptDisSeting(0)"))->isChecked()) {
            auto* box = m_form.get<QLineEdit>(QStringLiteral("NEautodiscount"));
            const Albums::Direction direction = m_form.get<QRadioButton>(QStringLiteral("SSOptUC(1)"))->isChecked()
                                                    ? Albums::Direction::Decrease
                                                    : Albums::Direction::Increase;
            double percent = 0;
            // An empty refusal means the percentage was accepted, and percent then holds the
            // number read from the box. The number of selected items is part of the check.
            const QString refusal = Albums::PercentageRefusal(box->text(), direction, int(ids.size()), &percent);
            if (!refusal.isEmpty()) {
                // The normal cursor comes back before a message appears, so the user does not face
                // it with the wait cursor.
                wait.restore();
                zk::MsgBox(refusal, zk::MsgButtons::OK, zk::MsgIcon::Critical);
                return false;
            }
            NumberInput::SetValue(box, percent);
            Albums::ApplyPercentage(VAlbumID, ids, percent, direction);
        } else {
            auto* view = m_form.get<QTableView>(QStringLiteral("TdbgItemDiscount"));
            // A price still being typed counts.
            view->setCurrentIndex(QModelIndex());
            QList<QPair<QString, double>> prices;
            for (int r = m_grid.LowerBound(1); r <= m_grid.UpperBound(1); ++r) {
                const std::optional<double> price = NumberInput::CellNumber(m_grid.Value(r, 3));
                // Only numbers above zero are collected. Cells holding 12.5, 0 and nothing give a
                // single entry, 12.5, while ids still names all three items.
                if (price && *price > 0)
                    prices.append({m_grid.Value(r, 0).toString(), *price});
            }
            Albums::ApplyPrices(VAlbumID, prices, ids);
        }
        wait.restore();
        accept();
        return true;
    } catch (...) {
        wait.restore();
        ReportError(QStringLiteral("CmdSave_Click"), false);
        return false;
    }
}

// Nothing is written before Apply, so leaving has nothing to undo.
void FrmAlbumPrice::CmdExit_Click()
{
    reject();
}
