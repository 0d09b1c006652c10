/*
 * Edits one catalogue product in a tabbed dialog. Form_Load copies the product's tblPictures row
 * and cost sheet into the controls; cmdSave_Click checks them and saveProduct writes them back.
 * The cost and price boxes are a view of m_cost: a handler puts the typed value there and
 * showCostSheet or showPrices repaints from it. saveProduct gathers column values in a map and
 * prepares picture files beside the stored ones, so that the files change places after the
 * database commit. EditProductId, taken at load, keys the later queries. The Clear buttons write
 * to the database at once, so Cancel does not undo them.
 */
#include "catalogue/frmNewItem.h"

#include "captions/Captions.h"
#include "catalogue/FrmBSD.h"
#include "catalogue/NumberFormat.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductUpkeep.h"
#include "catalogue/frmMoreImgs.h"
#include "catalogue/frmProductkeyword.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PicturePipeline.h"
#include "imaging/cGDIP.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "core/ProjectHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

#include <cmath>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {
// Set on a multi-line box from its start with a blank until text is typed into it.
const char* const kDesignBlank = "zkDesignBlank";


// Forgets a product's special thumbnail or map picture: the row stops naming
// the file (`clearSql`, bound to the product key), then the file goes.
void RemoveStoredPicture(const QString& productId, const QString& column, const QString& clearSql,
                         QString (*pathOf)(const QString&), bool force)
{
    // A placeholder can bind a value but not a column name, so `column` is put into the SQL text
    // itself. It therefore has to be a fixed name from the code; both callers pass a literal.
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT %1 FROM tblPictures WHERE IDPict = ?").arg(column), {productId});
    if (rs.eof())
        return;
    // An empty column means that no picture is stored. Returning here keeps an empty name from
    // being turned into a path and handed to the removal.
    const QString name = rs.text(column);
    if (name.isEmpty())
        return;
    // The file is only noted for removal before the UPDATE runs. If the UPDATE throws, commit() is
    // not reached and the row does not end up naming a file that has gone.
    ProductFiles::FileRemoval removal;
    removal.add(pathOf(name), force);
    DbConnection.execute(clearSql, {productId});
    removal.commit();
}

const QString kTitle = zk::kAppTitle;

QString crlf(const QString& a, const QString& b)
{
    return a + QStringLiteral("\r\n") + b;
}

// The value of a numeric box (its text read as a number; blank 0). A text
// that cannot be read counts 0 here; the save refuses it (validatefields).
double numberIn(const QLineEdit* box)
{
    return NumberInput::Value(box).value_or(0);
}

// Shows a value in a numeric box in the box's own format.
void setNumber(QLineEdit* box, double value)
{
    NumberInput::SetValue(box, value);
}

// The number a dimension box begins with (0 when it begins with none).
std::optional<double> leadingNumberIn(const QLineEdit* box)
{
    // An empty result is what validatefields refuses. ComputeVolume and saveProduct replace it by
    // 0 through value_or, so they can read the box without a check of their own.
    return NumberInput::LeadingNumber(box->text());
}

// A column value as the text a box shows: Null gives "", a number its general form.
QString columnText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    // QVariant::toString() would write a double with "." whatever the desktop's locale is. Going
    // through NumberInput keeps the text in the form in which the dimension boxes are read back.
    if (v.typeId() == QMetaType::Double)
        return NumberInput::Show(v.toDouble(), -1);
    return v.toString();
}

// A column value as a number box takes it: a stored number as it is, a stored
// text in the "." form read as one; Null, blank or no number 0.
double columnNumber(const QVariant& v)
{
    return NumberInput::CellNumber(v).value_or(0);
}

// A notes box that holds only the single blank (the design text, or the
// blank a save of the untouched box stored) behaves as the design blank: the
// first text typed or pasted takes its place.
void keepsOnlyTheBlank(QTextEdit* box)
{
    // The comparison is exact: one blank sets the mark, while "" or two blanks take it off. It has
    // to run after the stored text is put in the box, because it judges what the box holds at that
    // moment; eventFilter acts on the mark later.
    box->setProperty(kDesignBlank, box->toPlainText() == QLatin1String(" "));
}

bool isBlank(const QVariant& v)
{
    // Null, "" and text of blanks alone count the same. CostLineTable::data uses this to leave an
    // empty number cell empty, where NumberOrZero would turn it into a zero.
    return v.isNull() || v.toString().trimmed().isEmpty();
}

QString specialThumbnailFolder()
{
    return ProductFiles::FolderPath(DataNames::Thumbnails + QLatin1Char('/') + DataNames::SpecialThumbnails);
}

}  // namespace

// ===========================================================================
// CostLineTable

CostLineTable::CostLineTable(bool finishedInputs, QObject* parent)
    : zk::XArray(parent)
    , m_finished(finishedInputs)
{
    // With finishedInputs set, setData words its refusals for the finished-products grid and gives
    // a newly added line its mark when it is written. The number checks and the recalculation of a
    // line are the same for both kinds of table.
    SetEditable(true);
}

Qt::ItemFlags CostLineTable::flags(const QModelIndex& index) const
{
    // Only the editable flag is taken off the mark cell. It can still become the current cell, and
    // Grid_DblClick depends on that, as it reads the view's current index to find the line to
    // flip.
    Qt::ItemFlags f = zk::XArray::flags(index);
    // The mark changes by a double-click, not by typing.
    if (TableColumn(index.column()) == CostLines::Mark)
        f &= ~Qt::ItemIsEditable;
    return f;
}

bool CostLineTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Writes under other roles go straight to the base class: they carry no quantity or rate, so
    // they are not checked, do not recalculate the line and do not emit lineWritten.
    if (role != Qt::EditRole)
        return zk::XArray::setData(index, value, role);
    // The view's row and column are turned into the array's own numbers, which the CostLines
    // constants, Value and SetValue work with. The dataChanged signal further down takes model
    // positions again, so the two kinds must not be mixed.
    const int row = TableRow(index.row());
    const int column = TableColumn(index.column());
    // A typed quantity or rate is read under the desktop's locale and kept as
    // a number; a text that reads as no number is refused (a blank rate
    // counts as 0).
    QVariant typed = value;
    // When TwoReadings returns a text for the typed entry, that text is shown in place of the
    // general message. It stays empty for an entry that was read, and for one about which
    // TwoReadings has nothing to say.
    QString readings;
    // Text alone is read here; a value that arrives as a number passes unchanged. After this block
    // a value that is still a string is one for which Read gave no number, and the two tests below
    // rely on that.
    if ((column == CostLines::Quantity || column == CostLines::Rate) && typed.typeId() == QMetaType::QString) {
        if (const std::optional<double> n = NumberInput::Read(typed.toString()))
            typed = *n;
        else
            readings = NumberInput::TwoReadings(typed.toString());
    }
    // A quantity fails if it is still text or if IsValidQuantity turns the number down. Nothing
    // has been written at this point, so returning false leaves the stored quantity and the totals
    // as they were.
    if (column == CostLines::Quantity
        && (typed.typeId() == QMetaType::QString || !CostLines::IsValidQuantity(typed))) {
        zk::MsgBox(!readings.isEmpty() ? readings
                   : m_finished        ? QStringLiteral("Fill valid quantity")
                                       : QStringLiteral("Fill valid Quantity"),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return false;
    }
    // Unlike a quantity, a blank rate gets past this test, and a rate that was read as a number is
    // not checked further here.
    if (column == CostLines::Rate && typed.typeId() == QMetaType::QString && !NumberInput::IsBlank(typed.toString())) {
        zk::MsgBox(!readings.isEmpty() ? readings
                   : m_finished        ? QStringLiteral("Fill valid rate")
                                       : QStringLiteral("Fill valid Rate"),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return false;
    }
    // The cell has to be written before UpdateLineValue runs, because that call works on the row
    // as the table holds it. With the order turned round, the line's value would be worked out
    // from the old quantity or rate.
    if (!zk::XArray::setData(index, typed, role))
        return false;
    CostLines::UpdateLineValue(*this, row);
    // Lines that came from the database keep the mark the user gave them. With loadedLines at 3,
    // writing row 2 leaves its mark alone, while writing row 3 sets Mark to 1 if the dialog's
    // adding flag is on. This has to come before lineWritten, since the totals count marked lines.
    if (m_finished) {
        // A line added in the grid counts once it is written.
        if (row >= loadedLines && addingFlag && *addingFlag && !CostLines::IsMarked(Value(row, CostLines::Mark)))
            SetValue(row, CostLines::Mark, 1);
    }
    // The whole row is announced, not just the edited cell: the line value has been recalculated,
    // the mark may have been set, and with the mark the strike-out of the other cells changes.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    // The dialog answers this signal by adding up the table again, so it has to be sent after the
    // line value and the mark have their final state.
    emit lineWritten(row);
    return true;
}

QVariant CostLineTable::data(const QModelIndex& index, int role) const
{
    // An unmarked line is struck out in all its cells, because SumMarkedLineValues leaves it out
    // of the totals. The font comes from the mark at the time of painting, so a flipped mark needs
    // no other bookkeeping.
    if (role == Qt::FontRole && index.isValid()) {
        const int row = TableRow(index.row());
        if (!CostLines::IsMarked(Value(row, CostLines::Mark))) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
    }
    if (role == Qt::DisplayRole && index.isValid()) {
        const int column = TableColumn(index.column());
        const QVariant v = zk::XArray::data(index, role);
        // The range test relies on the order of the CostLines constants: Quantity, Rate and Value
        // have to stay together, with no text column between them. Grouping is applied for display
        // only; an editor asks with EditRole, falls through to the last return and gets the plain
        // value.
        if (column >= CostLines::Quantity && column <= CostLines::Value && !isBlank(v))
            return NumberInput::ShowGrouped(CostLines::NumberOrZero(v), 2);
        if (column == CostLines::Mark)
            return CostLines::IsMarked(v) ? QStringLiteral("\u2714") : QString();
        return v;
    }
    return zk::XArray::data(index, role);
}

// ===========================================================================
// Layout

frmNewItem::frmNewItem(QWidget* parent)
    : QDialog(parent)
    , m_form(this, 11250, 7140)
{
    setObjectName(QStringLiteral("frmNewItem"));
    setWindowTitle(QStringLiteral("Catalog Product Contents"));
    setModal(true);
    // The dialog must not delete itself on closing; whoever created it keeps ownership and may
    // still read from it after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Making the window builds controls and connections but loads no product. The database is read
    // on the first exec() or showEvent(), so CurrentProductId and the other shared settings need
    // to be right by then, not at construction.
    buildControls();
}

frmNewItem::~frmNewItem()
{
    // Covers a window that is destroyed without Save, Cancel or a close event, so that the shared
    // edit flags are still cleared. After one of those it does nothing, because unload() does its
    // work once.
    unload();
}

void frmNewItem::buildControls()
{
    using zk::Ctl;
    // The names in these tables are the keys for every later lookup by text, so renaming one means
    // changing the lookups too. Controls that share a name are told apart by the index at the end
    // of their entry and are found as "Lbl(0)" or "OptMargin(1)".
    const QString tab = QStringLiteral("SSIndexTab1");
    // Controls by tab; rectangles in twips relative to the tab page.
    static const zk::ControlSpec top[] = {
        {Ctl::IndexTab, "SSIndexTab1", {120, 120, 11010, 6300},
         "Main|Special Filters|Description|Cost Data|Web Links|Volume Calculation|Graphics|Power Features"},
        {Ctl::Button3D, "cmdSave", {8880, 6525, 1080, 495}, "&Save", "click to save"},
        {Ctl::Button3D, "cmdCancel", {10050, 6525, 1080, 495}, "&Cancel", "click to skip saving"},
    };
    m_form.build(top);

    // An item without a parent goes on tab page p. One that names a frame keeps that parent, and
    // its rectangle then counts from the frame's corner. The items are copied in the loop because
    // the elements of an initializer_list are const. The page numbers follow the order of the
    // captions in the IndexTab entry, from 0.
    auto page = [&](int p, std::initializer_list<zk::ControlSpec> list) {
        for (zk::ControlSpec item : list) {
            if (item.parent.isEmpty()) {
                item.parent = tab;
                item.page = p;
            }
            m_form.add(item);
        }
    };

    // --- Main ---
    page(0, {
        {Ctl::Label, "LblCode", {240, 240, 1800, 255}, "Code / SKU (*)"},
        {Ctl::TextBox, "TxtCode", {2100, 210, 2700, 315}},
        {Ctl::Label, "LblName", {5040, 240, 1800, 255}, "Name / Title (*)"},
        {Ctl::TextBox, "TxtName", {6840, 210, 3900, 315}},
        {Ctl::Label, "LblDimen", {240, 660, 1800, 255}, "Dimension"},
        {Ctl::TextBox, "TxtDimen", {2100, 630, 2700, 315}, {}, "fill product dimension"},
        {Ctl::Check3D, "SSitemactive", {5040, 630, 5700, 315},
         "Active ( uncheck it to exclude catalog product in new presentation)"},
        {Ctl::Label, "LblFName", {240, 1080, 3000, 255}, "Change Catalog Product's Graphic"},
        {Ctl::TextBox, "TxtFName", {2100, 1320, 8100, 315}},
        {Ctl::Button3D, "CmdBrowse", {10260, 1290, 480, 375}, "...", "click to choose a new graphic"},
        {Ctl::Frame3D, "FrmMeasure", {240, 1800, 3600, 1260}, "Measurement Details"},
        {Ctl::Label, "LblUnit", {120, 300, 1980, 255}, "Unit of Measurement", {}, {}, "FrmMeasure"},
        {Ctl::ComboBox, "CmbUnit", {2160, 270, 1320, 315}, {}, {}, {}, "FrmMeasure"},
        {Ctl::Label, "LblWeight", {120, 750, 1980, 255}, "Measurement", {}, {}, "FrmMeasure"},
        {Ctl::NumericEdit, "NumWeight", {2160, 720, 1320, 315}, "0.00", {}, {}, "FrmMeasure"},
        // (The price boxes take a price of twelve digits and cents.)
        {Ctl::Frame3D, "FrmPrice", {3960, 1800, 3360, 1260}, "Price Details"},
        {Ctl::Label, "LblPrice", {120, 300, 1320, 255}, "Price", {}, {}, "FrmPrice"},
        {Ctl::NumericEdit, "NEOriginalPrice", {1500, 270, 1740, 315}, "0.00", "fill product price", {}, "FrmPrice"},
        {Ctl::Label, "LblShipping", {120, 750, 1320, 255}, "Shipping Rate", {}, {}, "FrmPrice"},
        {Ctl::NumericEdit, "NumShippingRate", {1500, 720, 1740, 315}, "0", {}, {}, "FrmPrice"},
        {Ctl::Label, "LblDiscount", {120, 1500, 1320, 255}, "Discount", {}, {}, "FrmPrice"},
        {Ctl::NumericEdit, "NEDiscount", {1500, 1470, 1740, 315}, "0.00", {}, {}, "FrmPrice"},
        {Ctl::Label, "LblAfterDiscount", {120, 1900, 1320, 255}, "After Discount", {}, {}, "FrmPrice"},
        {Ctl::NumericEdit, "TxtPrice", {1500, 1870, 1740, 315}, "0.00", {}, {}, "FrmPrice"},
        {Ctl::Frame3D, "FrmUserDefined", {7440, 1800, 3300, 2460}, "User Defined Details"},
        {Ctl::Label, "Lbl", {120, 300, 2040, 255}, {}, {}, {}, "FrmUserDefined", -1, 0},
        {Ctl::TextBox, "TxtAddInfo1", {2220, 270, 960, 315}, {}, {}, {}, "FrmUserDefined"},
        {Ctl::Label, "Lbl", {120, 720, 2040, 255}, {}, {}, {}, "FrmUserDefined", -1, 1},
        {Ctl::TextBox, "TxtAddInfo2", {2220, 690, 960, 315}, {}, {}, {}, "FrmUserDefined"},
        {Ctl::Label, "Lbl", {120, 1140, 2040, 255}, {}, {}, {}, "FrmUserDefined", -1, 2},
        {Ctl::TextBox, "TxtAddInfo3", {2220, 1110, 960, 315}, {}, {}, {}, "FrmUserDefined"},
        {Ctl::Label, "Lbl", {120, 1560, 2040, 255}, {}, {}, {}, "FrmUserDefined", -1, 3},
        {Ctl::TextBox, "TxtAddInfo4", {2220, 1530, 960, 315}, {}, {}, {}, "FrmUserDefined"},
        {Ctl::Label, "Lbl", {120, 1980, 2040, 255}, {}, {}, {}, "FrmUserDefined", -1, 4},
        {Ctl::TextBox, "TxtAddInfo5", {2220, 1950, 960, 315}, {}, {}, {}, "FrmUserDefined"},
        {Ctl::Label, "LblBrief", {240, 3180, 6540, 255}, "Brief Notes / Sales Pitch (200 characters Max)"},
        {Ctl::MultiLineText, "TxBriefNote", {240, 3450, 6540, 2280}},
    });
    // --- Description ---
    page(2, {
        {Ctl::Label, "LblNote", {240, 240, 5000, 255}, "Catalog Item Description (supports html tags)  "},
        {Ctl::Label, "LblNoteWarning", {240, 520, 10000, 255},
         "if html format content is inserted, then make sure that it does not contain header/body tags"},
        {Ctl::MultiLineText, "TxtNote", {240, 840, 10500, 4900}},
    });
    // --- Cost Data ---
    page(3, {
        {Ctl::Label, "LblGrdComponent", {120, 60, 5200, 255}, "Inputs- ( Raw Materials) Related Costs"},
        {Ctl::DataGrid, "GrdComponent", {120, 330, 5280, 2100}},
        {Ctl::DataCombo, "DDComponent", {120, 2460, 5280, 315}},
        {Ctl::Label, "LblGrdLot", {5580, 60, 5200, 255}, "Inputs-( Finished Products) Related Costs"},
        {Ctl::DataGrid, "GrdLot", {5580, 330, 5280, 2100}},
        {Ctl::DataCombo, "DDLotId", {5580, 2460, 5280, 315}},
        {Ctl::Label, "LblTotPrice", {120, 2940, 3600, 255}, "Total Inputs ( Raw Materials) Costs"},
        {Ctl::TextBox, "TxtTotPrice", {3780, 2910, 1620, 315}},
        {Ctl::Label, "LblTotValue", {5580, 2940, 3600, 255}, "Total Inputs ( Finished Products) Costs"},
        {Ctl::TextBox, "TxtTotValue", {9240, 2910, 1620, 315}},
        {Ctl::Label, "LblOtherCh", {120, 3360, 3600, 255}, "Manufacturing costs excluding inputs"},
        {Ctl::NumericEdit, "NumEdOtherCh", {3780, 3330, 1620, 315}, "0.00", "fill manufacturing overheads"},
        {Ctl::Label, "LblMakingCh", {5580, 3360, 3600, 255}, "Overheads"},
        {Ctl::NumericEdit, "NumEdMakingCh", {9240, 3330, 1620, 315}, "0.00",
         "fill administration and sales overheads"},
        {Ctl::Label, "LblTotCost", {120, 3780, 3600, 255}, "Total Cost "},
        {Ctl::TextBox, "TxtTotCost", {3780, 3750, 1620, 315}},
        {Ctl::Label, "LblMargin", {120, 4200, 1500, 255}, "Profit Margin"},
        {Ctl::Option3D, "OptMargin", {1680, 4170, 1500, 315}, "Percentage", "select to add profit margin in per cent",
         {}, {}, -1, 0},
        {Ctl::TextBox, "TxtPercent", {3240, 4170, 900, 315}},
        {Ctl::TextBox, "TxtProfit", {4200, 4170, 1200, 315}},
        {Ctl::Option3D, "OptMargin", {1680, 4590, 1500, 315}, "Lumpsum ", "select to set the profit margin in lump sum",
         {}, {}, -1, 1},
        {Ctl::NumericEdit, "NumEdProfit", {4200, 4590, 1200, 315}, "0.00"},
        {Ctl::Label, "LblSellPrice", {120, 5040, 3600, 255}, "Selling Price"},
        {Ctl::TextBox, "TxtSellPrice", {3780, 5010, 1620, 315}},
        {Ctl::Label, "LblValue", {5580, 5040, 1500, 255}, "Value"},
        {Ctl::TextBox, "TxtValue", {7140, 5010, 1620, 315}},
        {Ctl::Label, "LblTotalPlusMargin", {5580, 6300, 3000, 255}, "(Total Cost + Profit Margin)"},
    });
    // --- Web Links ---
    page(4, {
        {Ctl::Label, "LblWebNote", {240, 240, 10500, 480},
         "Fill full web addresses, including http:// or https://, for use in eCampaign and eKalto presentations"},
        {Ctl::Label, "LblImageFile", {240, 900, 3300, 255}, "Web URL of product's graphic"},
        {Ctl::TextBox, "TxtImageFile", {3600, 870, 7140, 315}},
        {Ctl::Label, "LblThumbPath", {240, 1380, 3300, 255}, "Web URL of  product thumbnail graphic"},
        {Ctl::TextBox, "TxtThumbPath", {3600, 1350, 7140, 315}},
        {Ctl::Label, "LblFullPage", {240, 1860, 3300, 255}, "Product detail page web URL"},
        {Ctl::TextBox, "TxtProductFullPageDetail", {3600, 1830, 7140, 315}},
        {Ctl::Label, "LblBuynow", {240, 2340, 3300, 255}, "BUY NOW / Order page - web URL"},
        {Ctl::TextBox, "TxtBuynow", {3600, 2310, 7140, 315}},
    });
    // --- Volume Calculation ---
    page(5, {
        {Ctl::Label, "LblLen", {240, 300, 1800, 255}, "Length"},
        {Ctl::TextBox, "TxtLen", {2100, 270, 1800, 315}},
        {Ctl::Label, "LblHeight", {240, 720, 1800, 255}, "Height"},
        {Ctl::TextBox, "TxtHeight", {2100, 690, 1800, 315}},
        {Ctl::Label, "LblWidth", {240, 1140, 1800, 255}, "Width"},
        {Ctl::TextBox, "TxtWidth", {2100, 1110, 1800, 315}},
        {Ctl::Label, "LblVolume", {240, 1560, 1800, 255}, "Volume"},
        {Ctl::Label, "LblCBM", {4020, 1560, 600, 255}, "CBM"},
        {Ctl::NumericEdit, "NumCBM", {2100, 1530, 1800, 315}, "0"},
        {Ctl::Label, "LblCBF", {4020, 1560, 600, 255}, "CBF"},
        {Ctl::NumericEdit, "NumCBF", {2100, 1530, 1800, 315}, "0"},
        {Ctl::Label, "LblVolumeNote", {240, 2640, 10500, 1500},
         "Volume Calculation Parameters are set through Configuration Setting Window and in the event of change in "
         "parameters (e.g. inches to CM or CM to inches), the input values and volume calculated are automatically "
         "changed.  User is required to fill length, width and height for each sale unit of catalog item (e.g. per "
         "pack, dozen, numbers, kg, litre, MT etc)"},
    });
    // --- Graphics ---
    page(6, {
        {Ctl::Label, "LblGraphicsNote", {240, 180, 10500, 600},
         "Though program automatically creates thumbnail graphic of  product's graphic. However, if user has "
         "special transparent gif  graphic file, then can be provided here in product contents and will be used "
         "in published presentations."},
        {Ctl::Label, "LblSpecialThumb", {240, 900, 4500, 255}, "Special Thumbnail (e.g. transparent GIF)"},
        {Ctl::TextBox, "TxtAdditionalThumbPath", {240, 1170, 8700, 315}},
        {Ctl::Button3D, "CmdAdditionalThumbPath", {9000, 1140, 480, 375}, "...", "click to choose a special thumbnail"},
        {Ctl::Button3D, "cmdCDefaultBkimg", {9540, 1140, 1200, 375}, "Clear", "click to remove the special thumbnail"},
        {Ctl::Label, "LblCloseouts", {240, 1800, 6900, 255},
         "Program facilitates closeouts / additional graphics for product"},
        {Ctl::Button3D, "CmdAddAdditionalImg", {7200, 1740, 3540, 375}, "Closeouts / Additional Graphics"},
        {Ctl::Label, "LblGeneralCap", {240, 2280, 6000, 255},
         "Display &Text for closeout Graphics in Published Presentation"},
        {Ctl::MultiLineText, "TxtGeneralCap", {240, 2550, 10500, 780}},
        {Ctl::Label, "LblMapNote", {240, 3540, 10500, 255},
         "Program facilitates special map view for product in published catalog"},
        {Ctl::Label, "LblImgMap", {240, 3840, 6000, 255},
         "Special Image View (Recommended file size min H/W 1200 pixel)"},
        {Ctl::TextBox, "txtImgMap", {240, 4110, 8700, 315}},
        {Ctl::Button3D, "CmdImgMap", {9000, 4080, 480, 375}, "...", "click to choose the map picture"},
        {Ctl::Button3D, "SSCommand1", {9540, 4080, 1200, 375}, "Clear", "click to remove the map picture"},
    });
    // --- Power Features ---
    page(7, {
        {Ctl::Label, "LblBSDA", {240, 300, 7800, 720},
         "User can maintain multimedia files to enhance effective presentation. These files will be available for "
         "read/download/play on Product Detail Page."},
        {Ctl::Button3D, "CmdBSDA", {8160, 300, 2580, 495}, "Multimedia Files"},
        {Ctl::Label, "LblKeyword", {240, 1320, 7800, 720},
         "User can build powerful search through keywords in applicaton as well published presentation. Use this "
         "feature to build keyword search for selected product."},
        {Ctl::Button3D, "CmdKeyword", {8160, 1320, 2580, 495}, "Search Keywords"},
    });
    // Never visible: the classified customers (below the tab control's visible area).
    m_form.build({
        {Ctl::Check3D, "ChkClass", {120, 9000, 1500, 315}, "Classified"},
        {Ctl::DataGrid, "GrdClass", {1700, 9000, 3000, 1000}},
        {Ctl::DataCombo, "DDCustomer", {4800, 9000, 3000, 315}},
    });

    auto* tabs = m_form.get<QTabWidget>(tab);
    // Tabs 1 and 3 are Special Filters and Cost Data. They are hidden rather than left out,
    // because the cost code still finds its grids and boxes by name on page 3 when it loads, shows
    // and saves the cost sheet.
    hideTab(1);
    hideTab(3);
    // No key, click or wheel opens a hidden tab: should one become current all
    // the same, the tab shown before it comes back.
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        if (index >= 0 && !tabs->isTabVisible(index)) {
            // Without the blocker, setting the index back would call this same handler again from
            // inside itself.
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(m_shownTab);
            return;
        }
        m_shownTab = index;
    });
    // The volume box of the other unit lies under the one shown, with its caption.
    m_form.control(QStringLiteral("NumCBM"))->hide();
    m_form.control(QStringLiteral("LblCBM"))->hide();
    // Hidden controls still take part in loading and saving: ChkClass supplies the stored Class
    // value, and validatefields reads NEDiscount and TxtPrice. Taking one out of the form would
    // break those lookups.
    for (const char* hidden : {"ChkClass", "GrdClass", "DDCustomer", "NEDiscount", "LblDiscount", "TxtPrice",
                               "LblAfterDiscount", "TxtValue", "LblValue", "LblTotalPlusMargin"})
        m_form.control(QString::fromLatin1(hidden))->hide();
    m_form.control(QStringLiteral("TxtValue"))->setEnabled(false);

    m_form.get<QLineEdit>(QStringLiteral("TxtName"))->setMaxLength(50);
    for (const char* name : {"TxtAddInfo2", "TxtAddInfo3", "TxtAddInfo4", "TxtAddInfo5"})
        m_form.get<QLineEdit>(QString::fromLatin1(name))->setMaxLength(50);
    m_form.get<QLineEdit>(QStringLiteral("TxtFName"))->setStyleSheet(QStringLiteral("background-color: #FFFFC0;"));
    // These boxes show results worked out by m_cost. They are read-only because typed text would
    // be overwritten by the next showCostSheet and would not reach the cost sheet.
    for (const char* name : {"TxtTotPrice", "TxtTotValue", "TxtTotCost", "TxtProfit", "TxtSellPrice"}) {
        auto* box = m_form.get<QLineEdit>(QString::fromLatin1(name));
        box->setReadOnly(true);
        box->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    }
    for (const char* name : {"LblNoteWarning", "LblWebNote", "LblVolumeNote"})
        m_form.get<QLabel>(QString::fromLatin1(name))->setStyleSheet(QStringLiteral("color: red;"));
    m_form.get<QLabel>(QStringLiteral("LblGraphicsNote"))->setStyleSheet(QStringLiteral("color: blue;"));
    for (const char* name : {"LblWebNote", "LblVolumeNote", "LblGraphicsNote", "LblBSDA", "LblKeyword"})
        m_form.get<QLabel>(QString::fromLatin1(name))->setWordWrap(true);

    // Design texts: a single blank in these boxes until loading fills them.
    for (const char* name : {"TxtFName", "TxtAdditionalThumbPath", "TxtName", "TxtLen", "TxtWidth", "TxtHeight",
                             "TxtAddInfo1", "TxtAddInfo2", "TxtAddInfo3", "TxtAddInfo4", "TxtAddInfo5"})
        m_form.get<QLineEdit>(QString::fromLatin1(name))->setText(QStringLiteral(" "));
    // The two multi-line boxes' blanks are no text of the user's: what is
    // typed into a box that holds only its blank replaces the blank.
    for (const char* name : {"TxBriefNote", "TxtNote"}) {
        auto* box = m_form.get<QTextEdit>(QString::fromLatin1(name));
        box->setPlainText(QStringLiteral(" "));
        box->setProperty(kDesignBlank, true);
        // An event filter sees the key press before the text box does. The blank is therefore gone
        // by the time the box inserts the typed character.
        box->installEventFilter(this);
    }
    // The margin starts as a percentage, so the lump-sum box starts read-only. showCostSheet keeps
    // the same pairing afterwards from the margin kind held in m_cost.
    m_form.get<QRadioButton>(QStringLiteral("OptMargin(0)"))->setChecked(true);
    m_form.get<QLineEdit>(QStringLiteral("NumEdProfit"))->setReadOnly(true);

    // The cost grids.
    BindXArray(m_form.control(QStringLiteral("GrdComponent")), &m_components);
    BindXArray(m_form.control(QStringLiteral("GrdLot")), &m_lots);
    // Both tables point at the dialog's one m_adding flag instead of holding a copy, so setting it
    // in DDLotId_RowChange is seen at the next setData. The pointers are good for as long as the
    // dialog exists.
    m_lots.addingFlag = &m_adding;
    m_components.addingFlag = &m_adding;
    // The total is added up afresh from the marked lines after each written line instead of being
    // adjusted by a difference. A changed mark, quantity or rate is thus handled in the same way,
    // and no rounding error builds up.
    connect(&m_components, &CostLineTable::lineWritten, this, [this] {
        m_cost.setRawTotal(CostLines::SumMarkedLineValues(m_components, CostLines::Value));
        showCostSheet();
    });
    connect(&m_lots, &CostLineTable::lineWritten, this, [this] {
        m_cost.setLotTotal(CostLines::SumMarkedLineValues(m_lots, CostLines::Value));
        showCostSheet();
    });
    for (const char* grid : {"GrdComponent", "GrdLot"}) {
        auto* view = m_form.get<QTableView>(QString::fromLatin1(grid));
        // setItemDelegateForColumn does not take ownership of the delegate. Giving it the view as
        // parent makes it go away together with the grid.
        for (int column : {int(CostLines::Quantity), int(CostLines::Rate)})
            view->setItemDelegateForColumn(column, new NumberInput::Delegate(view));
        const bool lots = QLatin1String(grid) == QLatin1String("GrdLot");
        connect(view, &QTableView::doubleClicked, this, [this, lots] { Grid_DblClick(lots); });
    }

    // Number boxes: the desktop's decimal mark, read back as shown. Prices
    // show cents (they are stored in cents); the weight, the shipping rate and
    // the cost sheet's charges show cents at least and keep every decimal
    // typed or stored; volumes keep the decimals they have.
    NumberInput::BindAll(this);
    for (const char* name : {"NumWeight", "NumShippingRate", "NumEdMakingCh", "NumEdOtherCh", "NumEdProfit"}) {
        auto* box = m_form.get<QLineEdit>(QString::fromLatin1(name));
        NumberInput::Bind(box, 2, NumberInput::Shown::AtLeast);
        // The zero is written again after Bind so that the box starts in its new format instead of
        // keeping the design text.
        setNumber(box, 0);
    }
    NumberInput::Bind(m_form.get<QLineEdit>(QStringLiteral("NumCBM")), -1);
    NumberInput::Bind(m_form.get<QLineEdit>(QStringLiteral("NumCBF")), -1);

    // Events.
    connect(m_form.get<QPushButton>(QStringLiteral("cmdSave")), &QPushButton::clicked, this, &frmNewItem::cmdSave_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("cmdCancel")), &QPushButton::clicked, this,
            &frmNewItem::cmdCancel_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdBrowse")), &QPushButton::clicked, this,
            &frmNewItem::CmdBrowse_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdAdditionalThumbPath")), &QPushButton::clicked, this,
            &frmNewItem::CmdAdditionalThumbPath_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("cmdCDefaultBkimg")), &QPushButton::clicked, this,
            &frmNewItem::cmdCDefaultBkimg_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdImgMap")), &QPushButton::clicked, this,
            &frmNewItem::CmdImgMap_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("SSCommand1")), &QPushButton::clicked, this,
            &frmNewItem::SSCommand1_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdAddAdditionalImg")), &QPushButton::clicked, this,
            &frmNewItem::CmdAddAdditionalImg_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdBSDA")), &QPushButton::clicked, this,
            &frmNewItem::CmdBSDA_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdKeyword")), &QPushButton::clicked, this,
            &frmNewItem::CmdKeyword_Click);
    // editingFinished comes on Enter or when the focus leaves the box. The handlers rewrite the
    // boxes in their own format, which would disturb the user if it happened on each key.
    connect(m_form.get<QLineEdit>(QStringLiteral("NEOriginalPrice")), &QLineEdit::editingFinished, this,
            &frmNewItem::NEOriginalPrice_Change);
    connect(m_form.get<QLineEdit>(QStringLiteral("NEDiscount")), &QLineEdit::editingFinished, this,
            &frmNewItem::NEDiscount_Change);
    connect(m_form.get<QLineEdit>(QStringLiteral("TxtPrice")), &QLineEdit::editingFinished, this,
            &frmNewItem::TxtPrice_Change);
    // The filter is there for the FocusOut event of this box, on which eventFilter calls
    // TxtName_LostFocus.
    m_form.get<QLineEdit>(QStringLiteral("TxtName"))->installEventFilter(this);
    // textChanged is also sent for setText, so filling the dimension boxes at load runs
    // ComputeVolume as well. fillFromRow allows for this by setting the stored volumes after the
    // dimensions.
    for (const char* name : {"TxtLen", "TxtWidth", "TxtHeight"})
        connect(m_form.get<QLineEdit>(QString::fromLatin1(name)), &QLineEdit::textChanged, this,
                &frmNewItem::ComputeVolume);
    // clicked comes from the user, not from setChecked. showCostSheet can therefore set the option
    // that matches m_cost without calling OptMargin_Click again.
    connect(m_form.get<QRadioButton>(QStringLiteral("OptMargin(0)")), &QRadioButton::clicked, this,
            [this] { OptMargin_Click(0); });
    connect(m_form.get<QRadioButton>(QStringLiteral("OptMargin(1)")), &QRadioButton::clicked, this,
            [this] { OptMargin_Click(1); });
    connect(m_form.get<QLineEdit>(QStringLiteral("NumEdMakingCh")), &QLineEdit::editingFinished, this,
            &frmNewItem::NumEdMakingCh_Change);
    connect(m_form.get<QLineEdit>(QStringLiteral("NumEdOtherCh")), &QLineEdit::editingFinished, this,
            &frmNewItem::NumEdOtherCh_Change);
    connect(m_form.get<QLineEdit>(QStringLiteral("NumEdProfit")), &QLineEdit::editingFinished, this,
            &frmNewItem::NumEdProfit_Change);
    // textEdited is sent for typing and not for setText, so the repaint that TxtPercent_Change
    // starts does not lead back into it.
    connect(m_form.get<QLineEdit>(QStringLiteral("TxtPercent")), &QLineEdit::textEdited, this,
            &frmNewItem::TxtPercent_Change);
    // activated is sent for a choice by the user even when the entry is the current one already.
    // The same material can thus be entered in a second line without picking another one in
    // between.
    connect(m_form.get<QComboBox>(QStringLiteral("DDComponent")), qOverload<int>(&QComboBox::activated), this,
            &frmNewItem::DDComponent_RowChange);
    connect(m_form.get<QComboBox>(QStringLiteral("DDLotId")), qOverload<int>(&QComboBox::activated), this,
            &frmNewItem::DDLotId_RowChange);
    auto* brief = m_form.get<QTextEdit>(QStringLiteral("TxBriefNote"));
    connect(brief, &QTextEdit::textChanged, this, [brief] {
        const QString t = brief->toPlainText();
        // Pasting 230 characters leaves the first 200. The signals are blocked because
        // setPlainText would send textChanged again from inside this handler, and the cursor is
        // moved because setPlainText puts it back at the start.
        if (t.size() > 200) {
            const QSignalBlocker block(brief);
            brief->setPlainText(t.left(200));
            brief->moveCursor(QTextCursor::End);
        }
    });
    auto* generalCap = m_form.get<QTextEdit>(QStringLiteral("TxtGeneralCap"));
    connect(generalCap, &QTextEdit::textChanged, this, [generalCap] {
        const QString t = generalCap->toPlainText();
        // The same cut as for the brief note, but at 255 characters: a text of 300 loses its last
        // 45, while one of exactly 255 is left alone.
        if (t.size() > 255) {
            const QSignalBlocker block(generalCap);
            generalCap->setPlainText(t.left(255));
            generalCap->moveCursor(QTextCursor::End);
        }
    });
    m_form.applyDesignSize();
    // Fixed single border: no minimise or maximise button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
}

void frmNewItem::hideTab(int index)
{
    auto* tabs = m_form.get<QTabWidget>(QStringLiteral("SSIndexTab1"));
    tabs->setTabVisible(index, false);
    tabs->setTabEnabled(index, false);
    // The fallback is tab 0, so that tab must not be hidden itself. Calling this twice for one tab
    // changes nothing more, and Form_Load does call it again for tabs 1 and 3.
    if (tabs->currentIndex() == index)
        tabs->setCurrentIndex(0);
}

void frmNewItem::showVolumeBox(int unit)
{
    // 0: cubic metres, 1: cubic feet; another value leaves the boxes as they are.
    if (unit != 0 && unit != 1)
        return;
    // Only the visibility changes. ComputeVolume fills both boxes and saveProduct stores both, so
    // the box out of sight has to hold a right value too.
    const bool cbm = unit == 0;
    m_form.control(QStringLiteral("NumCBM"))->setVisible(cbm);
    m_form.control(QStringLiteral("LblCBM"))->setVisible(cbm);
    m_form.control(QStringLiteral("NumCBF"))->setVisible(!cbm);
    m_form.control(QStringLiteral("LblCBF"))->setVisible(!cbm);
    m_form.control(cbm ? QStringLiteral("NumCBM") : QStringLiteral("NumCBF"))->raise();
}

// ===========================================================================
// Loading

int frmNewItem::exec()
{
    // Loading comes before the dialog is shown, so a question asked while loading, as
    // ChkClass_Click may do, appears before the window. showEvent has the same test for a window
    // opened with show(); m_loaded lets one of the two do the work.
    if (!m_loaded)
        Form_Load();
    return QDialog::exec();
}

void frmNewItem::showEvent(QShowEvent* event)
{
    if (!m_loaded)
        Form_Load();
    QDialog::showEvent(event);
}

void frmNewItem::Form_Load()
{
    // Set before the work starts, so that the showEvent following exec() does not load a second
    // time, and a load that failed and was reported is not tried again.
    m_loaded = true;
    m_updating = true;
    try {
        // The product is fixed here. Later queries, the save and the names of stored pictures go
        // by EditProductId, so a change of CurrentProductId while the window is open does not send
        // the save to another row.
        EditProductId = CurrentProductId;
        ApplyFormStyle(this);
        setWindowTitle(QStringLiteral("Catalog Product Contents - ") + GetProductCode(CurrentProductId));
        hideTab(1);
        m_gdip = std::make_unique<cGDIP>();
        FieldsValid = true;
        hideTab(3);
        // Whether the code box is enabled matters beyond typing: validatefields looks for a
        // duplicate code only when the box can be edited.
        m_form.control(QStringLiteral("TxtCode"))->setEnabled(ItemCodeEditable);
        m_form.control(QStringLiteral("TxtName"))->setEnabled(ItemNameEditable);
        // The unit list has to be filled before fillFromRow, which finds the stored unit by
        // searching the entries of this list.
        FillUnitofMeasure();
        if (EdRs) {
            LoadCostSheet();
            LoadComponentLines();
            LoadLotLines();
            FillListFromSql(m_form.control(QStringLiteral("DDCustomer")), m_customers,
                            QStringLiteral("SELECT * FROM CustomerMast ORDER BY CustomerName COLLATE LOCALIZED"),
                            {QStringLiteral("CustomerName"), QStringLiteral("CustomerId")});
            FillCostMasters();
        }
        const QString* captions[] = {&CaptionCustomField1, &CaptionCustomField2, &CaptionCustomField3,
                                     &CaptionCustomField4, &CaptionCustomField5};
        // The captions are numbered from 1 and the labels from 0: CaptionCustomField1 goes to
        // Lbl(0), beside TxtAddInfo1, and CaptionCustomField5 to Lbl(4).
        for (int i = 0; i < 5; ++i)
            m_form.get<QLabel>(QStringLiteral("Lbl(%1)").arg(i))->setText(*captions[i]);
        // Unit 0 gives "Length(Cms)" and unit 1 "Length(Inches)"; another value leaves the plain
        // word. ComputeVolume splits the cases differently: there 0 means centimetres and
        // everything else is worked out as inches.
        const QString unit = DimensionUnit == 0 ? QStringLiteral("(Cms)")
                                                : (DimensionUnit == 1 ? QStringLiteral("(Inches)") : QString());
        m_form.get<QLabel>(QStringLiteral("LblLen"))->setText(QStringLiteral("Length") + unit);
        m_form.get<QLabel>(QStringLiteral("LblWidth"))->setText(QStringLiteral("Width") + unit);
        m_form.get<QLabel>(QStringLiteral("LblHeight"))->setText(QStringLiteral("Height") + unit);
        auto* volumeLabel = m_form.get<QLabel>(QStringLiteral("LblVolume"));
        if (VolumeUnit == 0)
            volumeLabel->setText(QStringLiteral("Volume(CBM)"));
        else if (VolumeUnit == 1)
            volumeLabel->setText(QStringLiteral("Volume(CBF)"));
        showVolumeBox(VolumeUnit);
        m_form.get<QTabWidget>(QStringLiteral("SSIndexTab1"))->setCurrentIndex(0);

        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("SELECT * FROM tblPictures WHERE IDPict = ?"), {EditProductId});
        // Without a row the boxes keep their design texts. saveProduct makes the same test and
        // then leaves out the UPDATE of the product row.
        if (!rs.eof())
            fillFromRow(rs);
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
    // Loading the stored prices is not a price change.
    m_cost.prices().changed = false;
    m_updating = false;
}

void frmNewItem::fillFromRow(const zk::Recordset& rs)
{
    auto text = [&](const char* name) { return m_form.get<QLineEdit>(QString::fromLatin1(name)); };
    m_form.get<QCheckBox>(QStringLiteral("SSitemactive"))->setChecked(rs.flag(QStringLiteral("itemactive")));
    text("TxtImageFile")->setText(NullToDefault(rs.value(QStringLiteral("ImagefilePath")), QString()).toString());
    text("TxtThumbPath")->setText(NullToDefault(rs.value(QStringLiteral("ThumbPath")), QString()).toString());
    const QString special = rs.text(QStringLiteral("AdditionalThumbPath"));
    // The box is filled only if the stored file is really there. Otherwise it keeps its design
    // blank, which saveProduct trims to nothing, and the next save empties the AdditionalThumbPath
    // column.
    if (!special.trimmed().isEmpty()) {
        const QString path = ProductFiles::SpecialThumbnailPath(special);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            text("TxtAdditionalThumbPath")->setText(path);
    }
    text("TxtCode")->setText(rs.text(QStringLiteral("ItemCode")));
    text("TxtName")->setText(rs.text(QStringLiteral("ItemName")));
    const QVariant brief = rs.value(QStringLiteral("Briefnote"));
    // A Null or empty note leaves the design blank, and its mark, in the box. A stored text
    // replaces it, and the mark is then set anew, because the stored text may itself be the single
    // blank of an earlier save.
    if (!brief.isNull() && !brief.toString().isEmpty()) {
        zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxBriefNote")), brief.toString());
        keepsOnlyTheBlank(m_form.get<QTextEdit>(QStringLiteral("TxBriefNote")));
    }
    for (const auto& [column, box] : {std::pair{"ProductFullPageDetail", "TxtProductFullPageDetail"},
                                      std::pair{"Buynow", "TxtBuynow"}}) {
        const QVariant v = rs.value(QString::fromLatin1(column));
        if (!v.isNull() && !v.toString().isEmpty())
            text(box)->setText(v.toString());
    }
    const QVariant cap = rs.value(QStringLiteral("GeneralCap"));
    if (!cap.isNull() && !cap.toString().isEmpty())
        zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtGeneralCap")), cap.toString());

    // The three numbers are assigned as stored, without priceChanged, discountChanged or
    // netChanged. Those are meant for typed input; going through them here could work out one
    // stored price from another.
    PriceBoxes& prices = m_cost.prices();
    prices.price = columnNumber(rs.value(QStringLiteral("MainPrice")));
    prices.discount = columnNumber(rs.value(QStringLiteral("Discount")));
    prices.net = columnNumber(rs.value(QStringLiteral("PriceInd")));
    showPrices();
    setNumber(text("NumShippingRate"), columnNumber(rs.value(QStringLiteral("ShippingRate"))));
    text("TxtDimen")->setText(rs.text(QStringLiteral("Dimension")));
    text("TxtLen")->setText(columnText(rs.value(QStringLiteral("ItemL"))));
    text("TxtWidth")->setText(columnText(rs.value(QStringLiteral("ItemW"))));
    text("TxtHeight")->setText(columnText(rs.value(QStringLiteral("ItemH"))));
    // The order matters: setting the three dimension texts above has run ComputeVolume, which
    // wrote its own results into both volume boxes. Setting the stored volumes afterwards brings
    // back the values of the row, including a volume that was typed by hand.
    setNumber(text("NumCBM"), columnNumber(rs.value(QStringLiteral("CBM"))));
    setNumber(text("NumCBF"), columnNumber(rs.value(QStringLiteral("CBF"))));
    showVolumeBox(VolumeUnit);
    auto* unit = m_form.get<QComboBox>(QStringLiteral("CmbUnit"));
    // Index -1 stays when the stored unit is Null or not in the list. saveProduct reads -1 as "no
    // choice" and leaves the ItemUnit column out of the UPDATE, so an unknown unit is not
    // overwritten.
    unit->setCurrentIndex(-1);
    const QVariant unitId = rs.value(QStringLiteral("ItemUnit"));
    if (!unitId.isNull()) {
        for (int i = 0; i < unit->count(); ++i) {
            if (unit->itemData(i).toLongLong() == unitId.toLongLong()) {
                unit->setCurrentIndex(i);
                break;
            }
        }
    }
    setNumber(text("NumWeight"), columnNumber(rs.value(QStringLiteral("ItemWeight"))));
    // The byte array behind constData() is a temporary that lives to the end of the whole
    // expression. That is long enough, since text() turns the name into a QString before it
    // returns the box.
    for (int i = 1; i <= 5; ++i)
        text(QStringLiteral("TxtAddInfo%1").arg(i).toLatin1().constData())
            ->setText(rs.text(QStringLiteral("AddInfo%1").arg(i)));
    // Unlike the brief note, this box is written even when the column is empty, so the design
    // blank gives way to an empty text and the mark goes off in the next line. A stored single
    // blank keeps the mark on.
    zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtNote")), rs.text(QStringLiteral("notes")));
    keepsOnlyTheBlank(m_form.get<QTextEdit>(QStringLiteral("TxtNote")));
    auto* map = text("txtImgMap");
    map->setText(rs.text(QStringLiteral("OImgMapFName")));
    // Taken from the box rather than from the row, so that saveProduct later compares like with
    // like: a box text equal to MapOriginalName means that the map picture was not changed.
    MapOriginalName = map->text();
    // The row has two names for the map picture. OImgMapFName, shown in the box, is the path the
    // user picked; ImgMapFName, kept in the tag and in MapFileName, is the file in the map folder,
    // which saveProduct removes when the box is emptied.
    map->setProperty("tag", rs.text(QStringLiteral("ImgMapFName")));
    MapFileName = map->property("tag").toString();
    m_form.get<QCheckBox>(QStringLiteral("ChkClass"))->setChecked(rs.flag(QStringLiteral("Class")));
    // Called by hand to fill the customer list. It also compares the row with the list: if Class
    // is off while Classified rows exist for the product, the user is asked during loading whether
    // to remove them.
    ChkClass_Click();
}

void frmNewItem::FillUnitofMeasure()
{
    auto* unit = m_form.get<QComboBox>(QStringLiteral("CmbUnit"));
    const QSignalBlocker block(unit);
    unit->clear();
    zk::Recordset r = DbConnection.query(QStringLiteral("SELECT * FROM TblUnitOfMeasure"));
    // The id kept with each entry does double work: fillFromRow compares it with the stored
    // ItemUnit, and saveProduct writes it into that column.
    for (r.moveFirst(); !r.eof(); r.moveNext())
        unit->addItem(r.text(QStringLiteral("UnitofM")), qint64(qint32(r.integer(QStringLiteral("Id")))));
    // A combo box selects its first entry when it is filled from empty. Going back to -1 keeps
    // that entry from passing for a unit chosen by the user.
    unit->setCurrentIndex(-1);
}

void frmNewItem::addInArray(zk::Recordset& rs)
{
    // The ids are added to the shared CloseoutIds list without emptying it and without a look for
    // duplicates. A caller that wants the ids of one recordset alone has to clear the list first.
    if (rs.isEmpty())
        return;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        CloseoutIds << rs.text(QStringLiteral("CloseId"));
}

void frmNewItem::Enable_Diable(bool blnEnabled)
{
    // The names are compared after toLower(), so an entry here has to be written in lower case;
    // one with a capital letter would not match.
    static const QStringList skip{"webbrowser", "mapimessages1", "mapisession1", "popupnote", "imglist", "icons1",
                                  "webbrowser1", "imagepreview_shape", "imgicons", "lblpressesp", "cmdnavigation",
                                  "commondialog1", "cdimgmap"};
    for (const QString& name : m_form.names()) {
        // The try block is inside the loop so that trouble with one control is reported and the
        // remaining ones are still switched.
        try {
            if (skip.contains(name.toLower()))
                continue;
            if (QWidget* w = m_form.control(name))
                w->setEnabled(blnEnabled);
        } catch (...) {
            ReportError(QStringLiteral("frmNewItem"), false);
        }
    }
}

// ===========================================================================
// Classified customers

void frmNewItem::ChkClass_Click()
{
    try {
        auto* box = m_form.get<QCheckBox>(QStringLiteral("ChkClass"));
        // The box, as it stands, is the request: unchecked while the product still has Classified
        // rows means that these rows should go, and the user is asked first. With the box checked,
        // or with no rows, the method goes straight to filling the list.
        if (!box->isChecked()) {
            const zk::Recordset rs = DbConnection.query(
                QStringLiteral("SELECT * FROM Classified WHERE PictId = ?"), {EditProductId});
            if (!rs.isEmpty()) {
                const zk::MsgResult answer =
                    zk::MsgBox(crlf(QStringLiteral("You have a Classified Customers on this Image"),
                                    QStringLiteral("Are you sure to Remove these Customers from Classified list")),
                               zk::MsgButtons::YesNo, zk::MsgIcon::None);
                if (answer == zk::MsgResult::Yes) {
                    DbConnection.execute(QStringLiteral("DELETE FROM Classified WHERE PictId = ?"), {EditProductId});
                    DbConnection.execute(QStringLiteral("UPDATE tblPictures SET Class = 0 WHERE IDPict = ?"),
                                         {EditProductId});
                } else {
                    // On No the check comes back, so that the box agrees with the rows that stay
                    // and a later save stores Class as true. The blocker keeps this from looking
                    // like a click.
                    const QSignalBlocker block(box);
                    box->setChecked(true);
                }
            }
        }
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
    // Stands outside the try block, so the list is read again whatever the answer was, and also
    // after an error was reported.
    LoadClassifiedCustomers();
}

void frmNewItem::LoadClassifiedCustomers()
{
    try {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT 0 AS exp1, CustomerMast.CustomerName, CustomerMast.CustomerId FROM CustomerMast "
                           "INNER JOIN (tblPictures INNER JOIN Classified ON tblPictures.IDPict = Classified.PictId) "
                           "ON CustomerMast.CustomerId = Classified.CustomerId WHERE tblPictures.IDPict = ? "
                           "ORDER BY CustomerMast.CustomerName COLLATE LOCALIZED"),
            {EditProductId});
        m_classified.Clear();
        // The bounds are inclusive: three customers give rows 0 to 2, and no customers give an
        // upper bound of -1. The query's constant first column goes last in the grid, so name, id
        // and exp1 become columns 0, 1 and 2.
        m_classified.ReDim(0, rs.recordCount() - 1, 0, 2);
        int row = 0;
        for (const QVariantList& r : rs.rows()) {
            m_classified.SetValue(row, 0, r.value(1).toString().trimmed());
            m_classified.SetValue(row, 1, r.value(2));
            m_classified.SetValue(row, 2, r.value(0));
            ++row;
        }
        m_classified.SetCaptions({QStringLiteral("Customer Name"), QStringLiteral("CustomerId"),
                                  QStringLiteral("exp1")});
        BindXArray(m_form.control(QStringLiteral("GrdClass")), &m_classified);
        m_classified.ReBind();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

// ===========================================================================
// Cost sheet

void frmNewItem::LoadCostSheet()
{
    try {
        // A product without a cost record leaves m_cost as it was. Form_Load calls this before the
        // two line loaders, which then put the totals of the lines they read into m_cost.
        const std::optional<CostSheet::Record> record = CostRecord::Load(EditProductId);
        if (record)
            m_cost.load(*record);
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
    showCostSheet();
}

void frmNewItem::LoadComponentLines()
{
    try {
        CostLines::LoadComponentLines(EditProductId, m_components);
        m_components.SetCaptions({QString(), QStringLiteral("LineId"), QStringLiteral("Inputs"),
                                  QStringLiteral("Units"), QStringLiteral("Unit Cost"), QStringLiteral("Total Cost"),
                                  QString(), QStringLiteral("ComponentId")});
        auto* view = m_form.get<QTableView>(QStringLiteral("GrdComponent"));
        // Line id, unit cost, an uncaptioned column and the component id are hidden in the view
        // alone. The table still holds them, and the line value and the save work on the table,
        // not on what the grid shows.
        for (int c : {1, 4, 6, 7})
            view->setColumnHidden(c, true);
        m_cost.setRawTotal(CostLines::SumMarkedLineValues(m_components, CostLines::Value));
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
    showCostSheet();
}

void frmNewItem::LoadLotLines()
{
    try {
        // The returned number marks the border between stored lines and those added in the grid.
        // CostLineTable::setData compares a row with it before it sets a mark unasked.
        m_lots.loadedLines = CostLines::LoadLotLines(EditProductId, m_lots);
        m_lots.SetCaptions({QString(), QStringLiteral("Lot Id"), QStringLiteral("Input"), QStringLiteral("Units"),
                            QStringLiteral("Unit Cost"), QStringLiteral("Total Cost"), QString()});
        auto* view = m_form.get<QTableView>(QStringLiteral("GrdLot"));
        for (int c : {1, 4, 6})
            view->setColumnHidden(c, true);
        // Set from the lines just read, so that the total in m_cost matches the grid from the
        // start; afterwards the lineWritten slot keeps it in step.
        m_cost.setLotTotal(CostLines::SumMarkedLineValues(m_lots, CostLines::Value));
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
    showCostSheet();
}

void frmNewItem::FillCostMasters()
{
    // The order of these column names fixes the numbers used in the RowChange handlers: for lots 0
    // is the id, 1 the description and 2 the rate; for components 0 is the name, 1 the price and 3
    // the id. Putting a column in between would make those handlers copy the wrong cells.
    FillListFromSql(m_form.control(QStringLiteral("DDLotId")), m_lotMaster, QStringLiteral("SELECT * FROM LotMaster"),
                    {QStringLiteral("LotId"), QStringLiteral("Description"), QStringLiteral("Rate")});
    FillListFromSql(m_form.control(QStringLiteral("DDComponent")), m_componentMaster,
                    QStringLiteral("SELECT * FROM ComponentMaster"),
                    {QStringLiteral("ComponentName"), QStringLiteral("Price"), QStringLiteral("LastUpdated"),
                     QStringLiteral("ComponentId")});
    // Column 0 of the lot list is the id, so the combo box is told to show column 1, the
    // description, instead.
    m_form.get<QComboBox>(QStringLiteral("DDLotId"))->setModelColumn(1);
}

void frmNewItem::showCostSheet()
{
    // The handlers of the cost inputs change m_cost first and then come here. The whole sheet is
    // written again because one input can move several results, such as total cost, margin and
    // selling price. Signals are blocked so that writing a box does not pass for input.
    auto set = [&](const char* name, const QString& text) {
        auto* box = m_form.get<QLineEdit>(QString::fromLatin1(name));
        const QSignalBlocker block(box);
        box->setText(text);
    };
    set("TxtTotPrice", CostSheet::Shown(m_cost.rawTotal()));
    set("TxtTotValue", CostSheet::Shown(m_cost.lotTotal()));
    set("TxtTotCost", CostSheet::Shown(m_cost.totalCost()));
    set("TxtProfit", m_cost.marginAmountText());
    set("TxtSellPrice", CostSheet::Shown(m_cost.sellingPrice()));
    set("TxtPercent", m_cost.percentText());
    set("NumEdMakingCh", NumberInput::ShowAtLeast(m_cost.makingCharge(), 2));
    set("NumEdOtherCh", NumberInput::ShowAtLeast(m_cost.otherCharge(), 2));
    set("NumEdProfit", NumberInput::ShowAtLeast(m_cost.lumpSum(), 2));
    // One of the two margin boxes takes typing at a time: with a lump sum the percentage is
    // read-only, and with a percentage the lump sum is. Both boxes go on showing what m_cost
    // holds.
    const bool lump = m_cost.margin() == CostSheet::Margin::LumpSum;
    m_form.get<QRadioButton>(lump ? QStringLiteral("OptMargin(1)") : QStringLiteral("OptMargin(0)"))->setChecked(true);
    m_form.get<QLineEdit>(QStringLiteral("TxtPercent"))->setReadOnly(lump);
    m_form.get<QLineEdit>(QStringLiteral("NumEdProfit"))->setReadOnly(!lump);
    showPrices();
}

void frmNewItem::showPrices()
{
    const PriceBoxes& p = m_cost.prices();
    setNumber(m_form.get<QLineEdit>(QStringLiteral("NEOriginalPrice")), p.price);
    setNumber(m_form.get<QLineEdit>(QStringLiteral("NEDiscount")), p.discount);
    setNumber(m_form.get<QLineEdit>(QStringLiteral("TxtPrice")), p.net);
}

void frmNewItem::OptMargin_Click(int index)
{
    // The index is the one in the control name: OptMargin(1) is the lump sum, and another value
    // means percentage. The amounts are kept in m_cost, so this sets the kind of margin and leaves
    // the repaint to show the outcome.
    m_cost.chooseMargin(index == 1 ? CostSheet::Margin::LumpSum : CostSheet::Margin::Percentage);
    showCostSheet();
}

void frmNewItem::NumEdMakingCh_Change()
{
    // The repaint brings the box into its own format: a typed 12.5 comes back with two decimals as
    // 12.50, while 12.345 keeps its third one.
    m_cost.setMakingCharge(numberIn(m_form.get<QLineEdit>(QStringLiteral("NumEdMakingCh"))));
    showCostSheet();
}

void frmNewItem::NumEdOtherCh_Change()
{
    m_cost.setOtherCharge(numberIn(m_form.get<QLineEdit>(QStringLiteral("NumEdOtherCh"))));
    showCostSheet();
}

void frmNewItem::NumEdProfit_Change()
{
    m_cost.setLumpSum(numberIn(m_form.get<QLineEdit>(QStringLiteral("NumEdProfit"))));
    showCostSheet();
}

void frmNewItem::TxtPercent_Change()
{
    m_cost.setPercentText(m_form.get<QLineEdit>(QStringLiteral("TxtPercent"))->text());
    auto* box = m_form.get<QLineEdit>(QStringLiteral("TxtPercent"));
    // showCostSheet writes this box too, and setText puts the cursor at the end. Without saving
    // and restoring the position, a digit typed at the front of "25" would send the cursor behind
    // the 5 and the next digit to the wrong place.
    const int cursor = box->cursorPosition();
    showCostSheet();
    box->setCursorPosition(cursor);
}

void frmNewItem::DDComponent_RowChange()
{
    try {
        auto* combo = m_form.get<QComboBox>(QStringLiteral("DDComponent"));
        // The position in the combo box is turned into a row of the master table; a negative
        // result means that nothing is chosen, and the grid is then left alone.
        const int masterRow = m_componentMaster.TableRow(combo->currentIndex());
        if (masterRow < 0)
            return;
        const QVariant name = m_componentMaster.Value(masterRow, 0);
        if (name.isNull())
            return;
        // The choice goes into the grid's current line and replaces the material there. A new line
        // is appended only when the grid has no current one.
        int row = zk::CurrentXArrayRow(m_form.control(QStringLiteral("GrdComponent")));
        if (row < 0)
            row = m_components.AppendRow();
        m_components.SetValue(row, CostLines::Name, name);
        m_components.SetValue(row, CostLines::ComponentId, m_componentMaster.Value(masterRow, 3));
        m_components.SetValue(row, CostLines::Rate, CostLines::NumberOrZero(m_componentMaster.Value(masterRow, 1)));
        m_components.SetValue(row, CostLines::Mark, 1);
        // The quantity goes back to 0 because an amount already in the line belonged to the
        // material chosen before. The line's value and the raw total follow when the units are
        // typed, as setData works them out and emits lineWritten.
        m_components.SetValue(row, CostLines::Quantity, 0.0);
        m_components.ReBind();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::DDLotId_RowChange()
{
    try {
        auto* combo = m_form.get<QComboBox>(QStringLiteral("DDLotId"));
        const int masterRow = m_lotMaster.TableRow(combo->currentIndex());
        if (masterRow < 0)
            return;
        const QVariant lotId = m_lotMaster.Value(masterRow, 0);
        if (lotId.isNull())
            return;
        int row = zk::CurrentXArrayRow(m_form.control(QStringLiteral("GrdLot")));
        if (row < 0) {
            // Set before the line is appended, so that a value written into the new line already
            // finds the flag on. setData uses it, together with loadedLines, to tell an added line
            // from a stored one.
            m_adding = true;
            row = m_lots.AppendRow();
        }
        m_lots.SetValue(row, CostLines::Mark, 1);
        m_lots.SetValue(row, CostLines::Id, lotId);
        m_lots.SetValue(row, CostLines::Name, m_lotMaster.Value(masterRow, 1));
        m_lots.SetValue(row, CostLines::Rate, CostLines::NumberOrZero(m_lotMaster.Value(masterRow, 2)));
        m_lots.ReBind();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::Grid_DblClick(bool finishedInputs)
{
    const char* name = finishedInputs ? "GrdLot" : "GrdComponent";
    auto* view = m_form.get<QTableView>(QString::fromLatin1(name));
    CostLineTable& table = finishedInputs ? m_lots : m_components;
    const QModelIndex current = view->currentIndex();
    // A double-click outside the mark column is left to the view, which opens its editor there.
    // The mark cell has no editor, since CostLineTable::flags makes it not editable.
    if (!current.isValid() || table.TableColumn(current.column()) != CostLines::Mark)
        return;
    CostLines::FlipMark(table, table.TableRow(current.row()));
    table.ReBind();
    // Flipping a mark changes no amount, but it does change which lines are counted. With lines of
    // 10 and 15, taking the mark off the second brings the total from 25 to 10. Sending
    // lineWritten by hand makes the same slot as for a typed value add up the table again.
    emit table.lineWritten(table.TableRow(current.row()));
}

bool frmNewItem::ValidateCostSheet()
{
    try {
        // Shows the message, moves the focus to the box and returns true, which is this method's
        // answer for "refused". Note the sense: cmdSave_Click stops on true and goes on with
        // false. Trouble with the focus is reported on its own and does not turn the refusal into
        // a pass.
        auto refuse = [&](const QString& text, const char* focus) {
            zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Information);
            try {
                m_form.control(QString::fromLatin1(focus))->setFocus();
            } catch (...) {
                ReportError(QStringLiteral("frmNewItem"), false);
            }
            return true;
        };
        const QString costMessage = QStringLiteral("fill valid cost numbers (negative numbers, use of comma etc not allowed).");
        if (m_cost.makingCharge() < 0)
            return refuse(costMessage, "NumEdMakingCh");
        if (m_cost.otherCharge() < 0)
            return refuse(costMessage, "NumEdOtherCh");
        // A negative lump sum typed here is refused; one stored earlier (which
        // this window cannot show) does not lock the product.
        if (m_cost.lumpSum() < 0 && m_cost.lumpSum() != m_cost.loadedLumpSum())
            return refuse(QStringLiteral("Profit Margin cannot be negative."), "NumEdProfit");
        // A stored negative lump sum also gets here if it was not changed: one loaded as -5 and
        // still -5 passes, while the same one changed to -6 is refused above.
        return false;
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
        return false;
    }
}

// ===========================================================================
// Price boxes, name, volume

void frmNewItem::NEOriginalPrice_Change()
{
    // m_updating is on for the length of Form_Load, so that filling the boxes is not taken for a
    // change of price by the user.
    if (m_updating)
        return;
    // The typed price goes into the price record first and the three boxes are then shown from it,
    // so a price or discount that depends on it is brought up to date in the same step.
    m_cost.prices().priceChanged(numberIn(m_form.get<QLineEdit>(QStringLiteral("NEOriginalPrice"))));
    showPrices();
}

void frmNewItem::NEDiscount_Change()
{
    if (m_updating)
        return;
    m_cost.prices().discountChanged(numberIn(m_form.get<QLineEdit>(QStringLiteral("NEDiscount"))));
    showPrices();
}

void frmNewItem::TxtPrice_Change()
{
    if (m_updating)
        return;
    m_cost.prices().netChanged(numberIn(m_form.get<QLineEdit>(QStringLiteral("TxtPrice"))));
}

void frmNewItem::TxtName_LostFocus()
{
    auto* name = m_form.get<QLineEdit>(QStringLiteral("TxtName"));
    QString text = name->text();
    // SanitizeFileName changes the string it is given, so the local copy is cleaned and written
    // back. A name of blanks alone is left as it is; validatefields asks for a proper one on
    // saving.
    if (!text.trimmed().isEmpty()) {
        SanitizeFileName(text);
        name->setText(text);
    }
}

bool frmNewItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == m_form.control(QStringLiteral("TxtName")))
        TxtName_LostFocus();
    // The first text typed or pasted into a box that holds only its blank
    // takes the blank's place.
    if (event->type() == QEvent::KeyPress && watched->property(kDesignBlank).toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys, Delete or Ctrl+A give no printable character and leave the blank in place,
        // so moving about in the box does not count as typing. Paste and Enter are named
        // separately because they bring in text without a printable character of their own.
        const bool types = key->matches(QKeySequence::Paste) || key->key() == Qt::Key_Return
                           || key->key() == Qt::Key_Enter || (!key->text().isEmpty() && key->text().at(0).isPrint());
        auto* box = qobject_cast<QTextEdit*>(watched);
        if (types && box) {
            // The mark goes off at the first real input, so later keys are not looked at again.
            // The text is still compared before clearing, because it may have changed without a
            // key, for example by pasting with the mouse; such a text is kept.
            watched->setProperty(kDesignBlank, false);
            if (box->toPlainText() == QLatin1String(" "))
                box->clear();
        }
    }
    // The key press is passed on, not swallowed: after the blank has been cleared, the box itself
    // still has to insert the character.
    return QDialog::eventFilter(watched, event);
}

void frmNewItem::ComputeVolume()
{
    auto read = [&](const char* name) {
        return leadingNumberIn(m_form.get<QLineEdit>(QString::fromLatin1(name))).value_or(0);
    };
    const double l = read("TxtLen"), w = read("TxtWidth"), h = read("TxtHeight");
    auto* cbm = m_form.get<QLineEdit>(QStringLiteral("NumCBM"));
    auto* cbf = m_form.get<QLineEdit>(QStringLiteral("NumCBF"));
    // Both volumes become 0 unless all three dimensions are above zero, so a half-filled set shows
    // no volume. Written as !(x > 0), the test also catches a NaN, for which x <= 0 would be
    // false.
    if (!(l > 0) || !(w > 0) || !(h > 0)) {
        setNumber(cbm, 0);
        setNumber(cbf, 0);
        return;
    }
    const double v = l * w * h;
    if (!std::isfinite(v)) {   // dimensions too large to multiply
        setNumber(cbm, 0);
        setNumber(cbf, 0);
        return;
    }
    // With centimetres, 50 x 40 x 30 gives 60000, so 0.06 CBM and, at 2.1189 before rounding, 2.12
    // CBF. With inches, 20 x 20 x 20 gives 8000, so 0.13 CBM and 4.63 CBF. Both are worked out
    // each time, whichever box is shown.
    setNumber(cbm, NumberFormat::Round(DimensionUnit == 0 ? v / 1000000.0 : v / 61023.7440947323, 2));
    setNumber(cbf, NumberFormat::Round(DimensionUnit == 0 ? v / 28316.846592 : v / 1728.0, 2));
}

// ===========================================================================
// Validation

void frmNewItem::validatefields()
{
    try {
        auto* codeBox = m_form.get<QLineEdit>(QStringLiteral("TxtCode"));
        auto* nameBox = m_form.get<QLineEdit>(QStringLiteral("TxtName"));
        // SanitizeFileName changes its argument, hence the local copies. The cleaned texts go back
        // into the boxes first, so that the tests below, the duplicate search and the save work
        // with the same text that the user sees.
        QString code = codeBox->text();
        codeBox->setText(SanitizeFileName(code));
        QString name = nameBox->text();
        nameBox->setText(SanitizeFileName(name));
        // The outcome travels through the shared FieldsValid, not through a return value, so a
        // refusal has to be followed by a return; otherwise the last line of the checks would set
        // the flag to true again.
        auto refuse = [&](const QString& text, QWidget* focus) {
            zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Critical);
            FieldsValid = false;
            if (focus)
                focus->setFocus();
        };
        if (codeBox->text().trimmed().isEmpty()) {
            refuse(crlf(QStringLiteral("Please fill the unique item code, this is compulsory input details"),
                        QStringLiteral("Which application requires for each input image")),
                   codeBox);
            return;
        }
        // A code that cannot be edited is not searched for, so an old product is not held up by
        // it. The query leaves out the product's own row, which would otherwise be found as its
        // own duplicate, and one hit is enough to refuse.
        if (codeBox->isEnabled()) {
            const zk::Recordset rs = DbConnection.query(
                QStringLiteral("SELECT IDPict FROM tblPictures WHERE IDPict <> ? AND ItemCode = ? LIMIT 1"),
                {EditProductId, codeBox->text()});
            if (!rs.isEmpty()) {
                refuse(crlf(QStringLiteral("you can not have duplicate code item assigned."),
                            QStringLiteral("Please refill the item code")),
                       codeBox);
                return;
            }
        }
        if (nameBox->text().trimmed().isEmpty()) {
            refuse(crlf(QStringLiteral("Please fill the unique item name, this is compulsory input details."),
                        QStringLiteral("Which application requires for each input image")),
                   nameBox);
            return;
        }
        auto* fileBox = m_form.get<QLineEdit>(QStringLiteral("TxtFName"));
        const QString file = fileBox->text().trimmed();
        // A file that is missing or of another type empties the box without a message. saveProduct
        // takes an empty box as "no new graphic" and the product keeps the picture it has.
        if (!file.isEmpty()) {
            if (!QFileInfo(file).isFile()) {
                fileBox->clear();
            } else {
                const int type = GetPictureType(file.toLower());
                if (type != PictureType::Bmp && type != PictureType::Jpeg && type != PictureType::Gif
                    && type != PictureType::Png && type != PictureType::Tiff && type != PictureType::Psd)
                    fileBox->clear();
            }
        }
        const QString priceMessage =
            QStringLiteral("Fill valid price input. Do not fill negative numbers or with special characters incl comma");
        // A number box or dimension whose text is no one number is refused, never
        // stored as another number.
        for (const char* name : {"NEOriginalPrice", "NumShippingRate", "NumWeight", "NumCBM", "NumCBF", "NEDiscount",
                                 "TxtPrice"}) {
            auto* box = m_form.get<QLineEdit>(QString::fromLatin1(name));
            if (!NumberInput::Value(box)) {
                const QString readings = NumberInput::TwoReadings(box->text());
                // The focus goes to the box only if it can be seen. For a hidden one, such as the
                // discount, or one on a tab page that is not in front, the message is shown and
                // the focus stays where it is.
                refuse(readings.isEmpty() ? priceMessage : readings, box->isVisibleTo(this) ? box : nullptr);
                return;
            }
        }
        // A dimension is judged by the number it begins with, so a text may follow, as in "12 cm".
        // The boxes above are held to a text that is a number as a whole.
        for (const char* name : {"TxtLen", "TxtHeight", "TxtWidth"}) {
            auto* box = m_form.get<QLineEdit>(QString::fromLatin1(name));
            if (!leadingNumberIn(box)) {
                const QString readings = NumberInput::LeadingTwoReadings(box->text());
                refuse(readings.isEmpty() ? priceMessage : readings, box);
                return;
            }
        }
        // The sign is checked on the price record, because saveProduct stores the prices from
        // there and not from the boxes.
        if (m_cost.prices().price < 0) {
            refuse(priceMessage, m_form.control(QStringLiteral("NEOriginalPrice")));
            return;
        }
        if (m_cost.prices().net < 0) {
            // The net price box is hidden, so no control is given for the focus.
            refuse(priceMessage, nullptr);
            return;
        }
        // Reached when none of the checks refused. It also clears a false left behind by an
        // earlier attempt, so that the user can correct the input and save again.
        FieldsValid = true;
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

// ===========================================================================
// Save

struct frmNewItem::SaveFiles {
    // The picture files of one save that are not yet in place: a replacement for the special
    // thumbnail, one for the product graphic with its thumbnail and one for the map picture, and
    // the removal of a map picture that was cleared. The struct lives on the stack of saveProduct,
    // which commits its parts after the database.
    ProductFiles::FileReplacement special;
    ProductFiles::FileReplacement graphic;
    ProductFiles::FileReplacement map;
    ProductFiles::FileRemoval removal;
    QString imgMapFName;   // the row's map picture as stored
};

void frmNewItem::cmdSave_Click()
{
    try {
        // This has to come before the checks: committing the open cell runs setData, which updates
        // the line and, through lineWritten, the totals in m_cost. Otherwise the last quantity
        // typed would be missing from what is checked and saved.
        for (const char* grid : {"GrdComponent", "GrdLot"}) {
            auto* view = m_form.get<QTableView>(QString::fromLatin1(grid));
            view->setCurrentIndex(QModelIndex());   // commits the cell being edited
        }
        if (ValidateCostSheet())
            return;
        validatefields();
        if (!FieldsValid)
            return;
        // The window closes after a finished save. If saveProduct throws, the error is reported
        // and the window stays open with the user's input.
        if (saveProduct())
            unload();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

bool frmNewItem::saveProduct()
{
    SaveFiles files;
    QVariantMap columns;
    m_saveFiles = &files;
    m_saveColumns = &columns;
    // AddMapImg reaches the two locals above through member pointers. This guard sets them back to
    // null on each way out, exceptions included. It is declared after the locals, so it is
    // destroyed before them and the pointers do not outlive what they point to.
    struct Reset {
        frmNewItem* w;
        ~Reset()
        {
            w->m_saveFiles = nullptr;
            w->m_saveColumns = nullptr;
        }
    } reset{this};

    // Spans the cost lines, the product row and the changes passed on to other tables. An
    // exception on the way leaves before tx.commit(), so these are written together or not at all.
    zk::Transaction tx(DbConnection);
    // The cost sheet: lines and record (each reports its own failure).
    CostLines::SaveComponentLines(EditProductId, m_components);
    CostLines::SaveLotLines(EditProductId, m_lots);
    try {
        // The inner transaction limits the damage of a failing cost record: that part is dropped
        // and reported, while the outer one goes on and the product row is still saved.
        zk::Transaction costTx(DbConnection);
        CostRecord::Save(EditProductId, m_cost.toRecord());
        costTx.commit();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }

    // Read before the UPDATE, because the names of the old picture files come from this row; the
    // code below needs them to replace those files.
    const zk::Recordset row =
        DbConnection.query(QStringLiteral("SELECT * FROM tblPictures WHERE IDPict = ?"), {EditProductId});
    if (!row.eof()) {
        auto text = [&](const char* name) { return m_form.get<QLineEdit>(QString::fromLatin1(name))->text(); };
        auto plain = [&](const char* name) { return zk::StoredText(m_form.get<QTextEdit>(QString::fromLatin1(name))); };
        const QString code = text("TxtCode").trimmed();
        const QString name = text("TxtName").trimmed();
        // The map collects the columns to be written, keyed by name. A column that is not put in
        // keeps its stored value, and the branches below rely on that when a picture or a unit
        // does not change.
        columns[QStringLiteral("ItemCode")] = code;
        columns[QStringLiteral("ImagefilePath")] = text("TxtImageFile");
        columns[QStringLiteral("ThumbPath")] = text("TxtThumbPath");
        columns[QStringLiteral("ItemName")] = name;
        columns[QStringLiteral("Class")] = m_form.get<QCheckBox>(QStringLiteral("ChkClass"))->isChecked();
        // Joins the trimmed code and name: "A12" and "Chair" give "A12-Chair".
        columns[QStringLiteral("CoName")] = code + QLatin1Char('-') + name;
        columns[QStringLiteral("ShippingRate")] = numberIn(m_form.get<QLineEdit>(QStringLiteral("NumShippingRate")));
        // With no unit chosen (the stored unit is not in the list) the stored unit stays.
        auto* unit = m_form.get<QComboBox>(QStringLiteral("CmbUnit"));
        if (unit->currentIndex() >= 0)
            columns[QStringLiteral("ItemUnit")] = unit->currentData();
        columns[QStringLiteral("ItemWeight")] = numberIn(m_form.get<QLineEdit>(QStringLiteral("NumWeight")));
        columns[QStringLiteral("Briefnote")] = plain("TxBriefNote");
        columns[QStringLiteral("ProductFullPageDetail")] = text("TxtProductFullPageDetail");
        columns[QStringLiteral("Buynow")] = text("TxtBuynow");
        columns[QStringLiteral("GeneralCap")] = plain("TxtGeneralCap");
        columns[QStringLiteral("itemactive")] = m_form.get<QCheckBox>(QStringLiteral("SSitemactive"))->isChecked();

        // Special thumbnail.
        QDir().mkpath(specialThumbnailFolder());
        const QString special = text("TxtAdditionalThumbPath").trimmed();
        const QString storedSpecial = row.text(QStringLiteral("AdditionalThumbPath"));
        const QString storedSpecialPath = ProductFiles::SpecialThumbnailPath(storedSpecial);
        // Three cases follow. An empty box or a missing file empties the column; the path of the
        // stored thumbnail itself changes nothing; another file is copied in under the product's
        // name. The second case matters because fillFromRow puts the stored path into the box, so
        // an untouched box ends up there.
        if (special.isEmpty() || !QFileInfo(special).isFile()) {
            columns[QStringLiteral("AdditionalThumbPath")] = QString();
        } else if (!storedSpecialPath.isEmpty()
                   && QFileInfo(special).absoluteFilePath().compare(QFileInfo(storedSpecialPath).absoluteFilePath(),
                                                                   Qt::CaseInsensitive) == 0) {
            // the stored special thumbnail itself: nothing changes
        } else {
            // The stored file is named after the product and keeps the extension of its source:
            // "logo.gif" for product 57 becomes "57.gif". The old path goes to prepare as well, as
            // the old file has another name when the extension differs.
            const QString target = EditProductId + QLatin1Char('.') + QFileInfo(special).suffix();
            const QString targetPath = ProductFiles::SpecialThumbnailPath(target);
            if (targetPath.isEmpty())
                zk::throwRuntimeError(zk::RuntimeError::BadFileName, QStringLiteral("Bad file name or number"));
            const QString temporary = files.special.prepare(targetPath, storedSpecialPath);
            // QFile::copy does not overwrite an existing file, so the copy needs a name that is
            // free, which prepare supplies. A failure throws and stops the whole save before
            // anything is committed.
            if (!QFile::copy(special, temporary))
                zk::throwFileError(special, QStringLiteral("Path/File access error"));
            // The path the user picked and the name in the thumbnail folder are kept in two
            // columns; the second is the one from which the file is found again.
            columns[QStringLiteral("AdditionalThumbPathMain")] = text("TxtAdditionalThumbPath");
            columns[QStringLiteral("AdditionalThumbPath")] = target;
        }

        // New product graphic.
        const QString graphic = text("TxtFName").trimmed();
        if (!graphic.isEmpty()) {
            // Reads the row's file names; writes the new files beside the old ones.
            bool replaced = false;
            // Trouble with the new graphic is caught here, so it does not stop the save: the other
            // columns are still written and the product keeps its old picture.
            try {
                const QString id = row.text(QStringLiteral("IDPict"));
                const int type = GetPictureType(graphic.toLower());
                QString newName;
                // GIF and PNG sources get their name from PictureTargetName. Sources of the other
                // types are stored as JPG, so a TIFF or PSD for product 57 becomes "57.jpg".
                if (type == PictureType::Gif)
                    newName = PictureTargetName(graphic, id, QStringLiteral("gif"), this);
                else if (type == PictureType::Png)
                    newName = PictureTargetName(graphic, id, QStringLiteral("png"), this);
                else
                    newName = id + QStringLiteral(".jpg");
                const QString target = ProductFiles::PicturePath(newName);
                // The thumbnail keeps the name already in the row, so OFileName is not among the
                // columns to write; for the picture itself the name can change with its type.
                const QString thumbTarget = ProductFiles::ThumbnailPath(row.text(QStringLiteral("OFileName")));
                if (!target.isEmpty() && !thumbTarget.isEmpty()) {
                    QDir().mkpath(QFileInfo(thumbTarget).absolutePath());
                    const QString oldPicture = ProductFiles::PicturePath(row.text(QStringLiteral("PictFileName")));
                    const QString newPicture = files.graphic.prepare(target, oldPicture);
                    // The thumbnail is made from the newly imported picture, so it needs that
                    // import to have worked. `replaced` is set after both steps; if one fails,
                    // neither file is used and no column changes, which keeps picture and
                    // thumbnail a pair.
                    if (ImportProductPicture(graphic, newPicture, m_gdip.get(), this)) {
                        const QString newThumb = files.graphic.prepare(thumbTarget);
                        if (CopyResizedPicture(newPicture, newThumb, m_gdip.get(), true, kThumbnailBox,
                                               kThumbnailBox, true, nullptr)) {
                            columns[QStringLiteral("PictFileName")] = newName;
                            replaced = true;
                        }
                    }
                }
            } catch (...) {
                ReportError(QStringLiteral("frmNewItem"), false);
            }
            if (replaced) {
                // The size is cut to whole kilobytes by integer division before it is formatted:
                // 2047 bytes give 1, and 1536000 bytes give 1500. It is the size of the chosen
                // source, not of the stored picture.
                columns[QStringLiteral("Properties")] =
                    NumberFormat::Format(double(QFileInfo(graphic).size() / 1024), NumberFormat::FileSizeKb);
                columns[QStringLiteral("DateInDB")] = QDateTime::currentDateTime();
                columns[QStringLiteral("Path")] = text("TxtFName");
            } else {
                files.graphic.rollback();   // the product keeps its picture files
            }
        }

        const PriceBoxes& prices = m_cost.prices();
        // Prices are rounded to cents when written, so 12.346 is stored as 12.35. They come from
        // m_cost, which holds what the price handlers last took over.
        columns[QStringLiteral("MainPrice")] = NumberFormat::Round(prices.price, 2);
        columns[QStringLiteral("Discount")] = NumberFormat::Round(prices.discount, 2);
        columns[QStringLiteral("PriceInd")] = NumberFormat::Round(prices.net, 2);
        columns[QStringLiteral("Dimension")] = text("TxtDimen");
        // The number alone is stored here: "12 cm" in the box is saved as 12, and the words after
        // it are dropped.
        columns[QStringLiteral("ItemL")] = leadingNumberIn(m_form.get<QLineEdit>(QStringLiteral("TxtLen"))).value_or(0);
        columns[QStringLiteral("ItemW")] = leadingNumberIn(m_form.get<QLineEdit>(QStringLiteral("TxtWidth"))).value_or(0);
        columns[QStringLiteral("ItemH")] = leadingNumberIn(m_form.get<QLineEdit>(QStringLiteral("TxtHeight"))).value_or(0);
        // Volumes are stored as plain numbers with four decimals (no thousands separator).
        columns[QStringLiteral("CBM")] = NumberFormat::Format(numberIn(m_form.get<QLineEdit>(QStringLiteral("NumCBM"))),
                                                              QStringLiteral("0.0000"), QLocale::c());
        // CBF is bound as a number rounded to four decimals, whereas CBM above is bound as text
        // with a "." whatever the desktop's locale is, so that 0.06 goes in as "0.0600".
        columns[QStringLiteral("CBF")] =
            NumberFormat::Round(numberIn(m_form.get<QLineEdit>(QStringLiteral("NumCBF"))), 4);

        // Map picture.
        files.imgMapFName = row.text(QStringLiteral("ImgMapFName"));
        const QString mapText = text("txtImgMap");
        // A new map picture needs a text that differs from the loaded one and a file picked in the
        // dialog; a path typed by hand alone leaves the stored picture as it is. If the text is
        // neither new nor empty, no branch runs and the two map columns stay out of the UPDATE.
        if (mapText != MapOriginalName && !m_mapDialogFile.isEmpty() && !mapText.isEmpty()) {
            zk::WaitCursor wait;
            AddMapImg();
        } else if (mapText.isEmpty()) {
            // The file is noted for removal and goes after the database commit. Should the save
            // fail before that, the row still names a file that exists.
            if (!MapFileName.isEmpty())
                files.removal.add(ProductFiles::MapPicturePath(MapFileName), true);
            columns[QStringLiteral("ImgMapFName")] = QString();
            columns[QStringLiteral("OImgMapFName")] = QString();
        }

        for (int i = 1; i <= 5; ++i)
            columns[QStringLiteral("AddInfo%1").arg(i)] =
                m_form.get<QLineEdit>(QStringLiteral("TxtAddInfo%1").arg(i))->text();
        columns[QStringLiteral("notes")] = plain("TxtNote");
        columns[QStringLiteral("htmlText")] = plain("TxtNote");
        // A changed price gives the product a new date, as a new graphic does above. Form_Load
        // clears the flag after filling in the stored prices, so opening and saving alone does not
        // count.
        if (prices.changed)
            columns[QStringLiteral("DateInDB")] = QDateTime::currentDateTime();

        QStringList sets;
        zk::Params params;
        // Names and values are added in the same pass, so the n-th placeholder gets the n-th
        // value; the product key comes last for the WHERE clause. Two entries, Buynow and Class,
        // would give "[Buynow] = ?, [Class] = ?". The names come from this method and AddMapImg,
        // not from input.
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            sets << QLatin1Char('[') + it.key() + QStringLiteral("] = ?");
            params << it.value();
        }
        params << EditProductId;
        DbConnection.execute(QStringLiteral("UPDATE tblPictures SET ") + sets.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE IDPict = ?"),
                             params);
    }

    PropagateProductChanges(EditProductId);
    // Runs after the UPDATE above because it reads the new ItemWeight: a quantity of 4 at a weight
    // of 2.5 gives 10. The join has no filter on one product, so the weights of the offer lines of
    // other products are worked out again as well.
    DbConnection.execute(QStringLiteral(
        "UPDATE OfferItem SET ProductWeight = OfferItem.Quantity * p.ItemWeight FROM tblPictures p "
        "WHERE p.IDPict = OfferItem.PictId"));
    DbConnection.execute(QStringLiteral(
        "UPDATE SupplierOfferItem SET ProductWeight = SupplierOfferItem.Quantity * p.ItemWeight FROM tblPictures p "
        "WHERE p.IDPict = SupplierOfferItem.PictId"));
    // The transaction cannot take back a file operation, so the files wait for this point. Up to
    // here the new pictures sit beside the old ones, and an exception leaves the rows naming files
    // that are still in place.
    tx.commit();
    // The rows are written: the new files take their place, the old ones go.
    files.special.commit();
    files.graphic.commit();
    files.map.commit();
    files.removal.commit();
    return true;
}

void frmNewItem::AddMapImg()
{
    // Works only while saveProduct is running, which lends its files and columns through these
    // pointers. Called at another time it does nothing.
    if (!m_saveFiles || !m_saveColumns)
        return;
    const QString folder = ProductFiles::FolderPath(DataNames::MapPictures);
    if (!QDir().mkpath(folder))
        zk::throwFileError(folder, QStringLiteral("Path not found"));
    const QString source = m_form.get<QLineEdit>(QStringLiteral("txtImgMap"))->text();
    // If the source has gone since it was picked, the method returns without adding columns, and
    // the product keeps its stored map picture.
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return;
    // The name is the product's id with the extension of the source, so a TIFF for product 57 is
    // kept as "57.tif". The original file name survives in OImgMapFName.
    QString name = makeSafeFileName(EditProductId + QLatin1Char('.') + QFileInfo(source).suffix(), true);
    if (QDir(folder).filePath(name).compare(QFileInfo(source).absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return;   // the chosen file is the stored map picture
    const int type = GetPictureType(source.toLower());
    // The name the row has now, which may have another extension than the new one. It is passed to
    // prepare so that the old file is replaced even when the two names differ.
    const QString old = ProductFiles::MapPicturePath(m_saveFiles->imgMapFName);
    bool written = false;
    // A Photoshop file is converted and stored as JPG, so the name is made again with that
    // extension. Pictures of other types are copied byte for byte, without going through the image
    // code.
    if (type == PictureType::Psd) {
        name = makeSafeFileName(EditProductId + QStringLiteral(".jpg"), true);
        const QString temporary = m_saveFiles->map.prepare(ProductFiles::MapPicturePath(name), old);
        written = CopyResizedPicture(source, temporary, m_gdip.get(), false, 0, 0, true, this);
    } else {
        const QString temporary = m_saveFiles->map.prepare(ProductFiles::MapPicturePath(name), old);
        // A copy that fails throws and so ends the whole save, while a PSD that cannot be
        // converted just leaves `written` false and the save goes on.
        if (!QFile::copy(source, temporary))
            zk::throwFileError(source, QStringLiteral("Path/File access error"));
        written = true;
    }
    if (written) {
        (*m_saveColumns)[QStringLiteral("ImgMapFName")] = name;
        (*m_saveColumns)[QStringLiteral("OImgMapFName")] = m_mapDialogFile;
    } else {
        // A picture that cannot be converted leaves the stored map picture as it was.
        m_saveFiles->map.rollback();
    }
}

// ===========================================================================
// Picture commands

void frmNewItem::CmdBrowse_Click()
{
    try {
        // The filter is a flat list of pairs, a caption and then its patterns, divided by "|".
        // Adding a type means adding it to the combined first entry and as a pair of its own;
        // validatefields has its own list of accepted types that has to agree.
        const QString filter = QStringLiteral(
            "PICTURE FILES|*.BMP;*.DIB;*.RLE;*.JPE;*.JPG;*.JPEG;*.JFIF;*.GIF;*.TIF;*.TIFF;*.PNG;*.PSD|"
            "BMP FILES|*.BMP;*.DIB;*.RLE|JPG FILES|*.JPG;*.JPE;*.JPEG;*.JFIF|GIF FILES|*.GIF|"
            "TIF FILES|*.TIF;*.TIFF|PNG FILES|*.PNG|PSD FILES|*.PSD|");
        const QString chosen = OpenFileDialog(QStringLiteral("Open"), filter, QString());
        if (chosen.isEmpty())
            return;   // cancelled: the box keeps what it holds
        m_browseFile = chosen;
        auto* box = m_form.get<QLineEdit>(QStringLiteral("TxtFName"));
        // The path is only put in the box here. The picture is read, converted and stored by
        // saveProduct, so leaving with Cancel does not touch the product's graphic.
        if (QFileInfo(chosen).isFile())
            box->setText(chosen);
        else
            box->clear();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::CmdAdditionalThumbPath_Click()
{
    try {
        const QString chosen = OpenFileDialog(
            QStringLiteral("Open"), QStringLiteral("PICTURE FILES|*.GIF;*.PNG|GIF FILES|*.GIF|PNG FILES|*.PNG|"), QString());
        if (chosen.isEmpty())
            return;
        if (chosen.trimmed().isEmpty() || !QFileInfo(chosen).isFile())
            return;
        const int type = GetPictureType(chosen.toLower());
        bool ok = type == PictureType::Gif || type == PictureType::Png;
        // The size is read only for a file of a fitting type, and both sides may be 180 pixels at
        // most: 180 x 180 passes and 181 x 100 is refused. The measured numbers are also left in
        // the shared MeasuredPicture values.
        if (ok) {
            int width = 0, height = 0;
            ok = GetPictureSize(width, height, chosen);
            MeasuredPictureWidth = width;
            MeasuredPictureHeight = height;
            ok = ok && height <= 180 && width <= 180;
        }
        if (!ok) {
            zk::MsgBox(QStringLiteral("Select gif or png file only, with height and width not exceeding 180 pixels"),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        m_form.get<QLineEdit>(QStringLiteral("TxtAdditionalThumbPath"))->setText(chosen);
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::cmdCDefaultBkimg_Click()
{
    try {
        RemoveStoredPicture(EditProductId, QStringLiteral("AdditionalThumbPath"),
                            QStringLiteral("UPDATE tblPictures SET AdditionalThumbPath = '' WHERE IDPict = ?"),
                            &ProductFiles::SpecialThumbnailPath, false);
        // Done after the removal, so the box keeps its text if that throws. With the box empty, a
        // later save writes an empty name again and does not bring the picture back.
        m_form.get<QLineEdit>(QStringLiteral("TxtAdditionalThumbPath"))->clear();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::CmdImgMap_Click()
{
    try {
        const QString chosen = OpenFileDialog(
            QStringLiteral("Open"),
            QStringLiteral("Picture files (*.bmp;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.psd;*.png)|"
                           "*.bmp;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.psd;*.png"),
            QString());
        if (chosen.isEmpty())
            return;   // cancelled: the box and the stored map picture stay
        // Remembered apart from the box for two reasons: saveProduct takes a non-empty value as
        // the sign that a picture was picked, and AddMapImg stores this path in OImgMapFName.
        m_mapDialogFile = chosen;
        auto* box = m_form.get<QLineEdit>(QStringLiteral("txtImgMap"));
        if (QFileInfo(chosen).isFile())
            box->setText(chosen);
        else
            box->clear();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::SSCommand1_Click()
{
    try {
        RemoveStoredPicture(EditProductId, QStringLiteral("ImgMapFName"),
                            QStringLiteral("UPDATE tblPictures SET ImgMapFName = '', OImgMapFName = '' WHERE IDPict = ?"),
                            &ProductFiles::MapPicturePath, true);
        auto* box = m_form.get<QLineEdit>(QStringLiteral("txtImgMap"));
        box->clear();
        box->setProperty("tag", QString());
        // Without this, picking the same source file again after Clear would give a box text equal
        // to the remembered one. saveProduct would then see no change and would not store the
        // picture.
        MapOriginalName.clear();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::CmdAddAdditionalImg_Click()
{
    // The window takes no product argument; it copies DialogProductId when it loads, so the value
    // has to be set before exec().
    DialogProductId = EditProductId;
    frmMoreImgs window(this);
    window.exec();
}

void frmNewItem::CmdBSDA_Click()
{
    try {
        FrmBSD window(this);
        // The product has to be handed over before exec(), which does not return until the window
        // is closed.
        window.Productid = EditProductId;
        window.exec();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::CmdKeyword_Click()
{
    frmProductkeyword window(this);
    window.exec();
}

// ===========================================================================
// Closing

void frmNewItem::cmdCancel_Click()
{
    try {
        unload();
    } catch (...) {
        ReportError(QStringLiteral("frmNewItem"), false);
    }
}

void frmNewItem::closeEvent(QCloseEvent* event)
{
    unload();
    QDialog::closeEvent(event);
}

void frmNewItem::unload()
{
    // Save, Cancel, the close event and the destructor all come here, and one may lead to another.
    // The flag is set before done() is called, so a close event raised by it finds nothing left to
    // do.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // These flags are shared with the rest of the program and must not stay on for the next
    // window. m_loaded is not reset and m_gdip is released below, so a window object is good for
    // one showing; the next product needs a new one.
    EdRs = false;
    OffEd = false;
    m_gdip.reset();
    // The result is Accepted whichever way the window was left, so the return value of exec() does
    // not tell a caller whether something was saved.
    if (isVisible())
        done(QDialog::Accepted);
}
