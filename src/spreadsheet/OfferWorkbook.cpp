/*
 * Builds a customer offer or supplier order as three sheets: a product table with its header, the
 * full-scale pictures and a response form. BuildOfferWorkbook runs the stages in a fixed order:
 * OpenExcel creates the sheets, WriteOfferRows fills the products, WriteOfferHeader adds the
 * header and calls on to the full-scale header and the response sheet, and CloseExcel protects the
 * result. The stages share the sheet pointers, the kind of document and the counter
 * OfferCurrentRow, from which the response sheet works out its rows. Work wrapped in SheetStep
 * fails by itself, and the code after it goes on.
 */
#include "spreadsheet/OfferWorkbook.h"

#include "spreadsheet/CatalogWorkbook.h"
#include "spreadsheet/ExportRun.h"
#include "spreadsheet/SheetCaptions.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetPrimitives.h"
#include "spreadsheet/SheetState.h"

#include "catalogue/NumberFormat.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/Workbook.h"

#include <QDateTime>
#include <QDir>

using zk::Worksheet;
namespace xl = zk::xl;

namespace {

// Turns a sheet that could not be created into error 91 instead of a null dereference. Called
// outside SheetStep, as at the top of WriteOfferRows, that error ends the build; inside one, it
// costs just that step.
Worksheet& sheet(Worksheet* s)
{
    if (!s)
        throw zk::AppError(91, zk::kRuntimeSource, QStringLiteral("Object variable or With block variable not set"));
    return *s;
}

QString cell(const char* column, int row)
{
    return QString::fromLatin1(column) + QString::number(row);
}

}  // namespace

// Null gives an empty text. A text value is judged by its first ten characters, so "2004-03-15
// 00:00:00" is read as 15 March 2004; what is no ISO date comes back unchanged.
QString OfferDateText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    const int t = value.typeId();
    QDate date;
    if (t == QMetaType::QDate)
        date = value.toDate();
    else if (t == QMetaType::QDateTime)
        date = value.toDateTime().date();
    else {
        const QString text = value.toString().trimmed();
        date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!date.isValid())
            return value.toString();
    }
    return NumberFormat::DayMonthCommaYear(date);
}

bool BuildOfferWorkbook(const QString& sql, const QString& side)
{
    try {
        zk::WaitCursor wait;
        // Has to be set before OpenExcel, which names the item sheet by it, and before
        // WriteOfferHeader, which chooses captions and query by it.
        IsCustomerOffer = side.toUpper() == QLatin1String("C");
        if (sql.isEmpty())
            return false;
        const zk::Recordset rs = OpenDocumentQuery(sql);
        if (rs.recordCount() == 0)
            return false;
        // The first row's OfferId stands for the whole document; WriteOfferHeader looks up the
        // header data with it.
        ExportOfferId = AsText(rs.value(QStringLiteral("OfferId")));
        ModExcelEstimation::OpenExcel();
        WriteOfferRows(sql);
        WriteOfferHeader();
        ModExcelEstimation::CloseExcel();
        return true;
    } catch (const ProgramEnd&) {
        // Must come before the catch-all, which would report ProgramEnd as a failure and let the
        // run continue.
        throw;
    } catch (...) {
        SheetReportError(QString());
        return false;
    }
}

// The sheet pointers lead into the old workbook, so they are cleared before it is replaced. A
// sheet whose step fails keeps its null pointer, which sheet() later turns into an error.
void ModExcelEstimation::OpenExcel()
{
    OfferPictureCount = 0;
    OfferMaxPictureWidth = 1.0;
    ItemWorksheet = FullScaleWorksheet = ResponseWorksheet = nullptr;
    ExcelWorkbook = std::make_unique<zk::Workbook>();
    SheetStep([] { ResponseWorksheet = &ExcelWorkbook->addWorksheet(QStringLiteral("Response Sheet")); });
    SheetStep([] { FullScaleWorksheet = &ExcelWorkbook->addWorksheet(QStringLiteral("Full scale view")); });
    SheetStep([] {
        ItemWorksheet = &ExcelWorkbook->addWorksheet(IsCustomerOffer ? QStringLiteral("Estimation Sheet") : QStringLiteral("Order Sheet"));
    });
    SheetStep([] { sheet(ItemWorksheet).activate(); });
}

// Protection waits until the writing is done. The response sheet is not handed over for it. The
// workbook itself stays open in ExcelWorkbook, where BuildRequestedWorkbook finds it for saving.
void ModExcelEstimation::CloseExcel()
{
    SheetStep([] { ProtectSheets(ItemWorksheet, FullScaleWorksheet); });
}

// Headings stand in row 8, row 9 stays empty and products start in row 10. Three products fill
// rows 10 to 12, so last is 12, the credit lines go to rows 15 and 16, and the logos to row 18
// here and row 21 on the full-scale sheet. The two sheets use the same row number for a product,
// which the links between them rely on.
void WriteOfferRows(const QString& sql)
{
    Worksheet& item = sheet(ItemWorksheet);
    Worksheet& full = sheet(FullScaleWorksheet);
    OfferCurrentRow = 8;
    item.activate();
    const QString headings[20] = {
        SheetCaptionGraphics, QString(), SheetCaptionItemCode, SheetCaptionItemName, SheetCaptionComments, SheetCaptionPrice,
        SheetCaptionQuantity, SheetCaptionAmount, QStringLiteral("Buy Now"), SheetCaptionDimension, SheetCaptionLength,
        SheetCaptionWidth, SheetCaptionHeight, SheetCaptionVolume, SheetCaptionWeight,
        QLatin1Char(' ') + SheetCaptionCustomField1 + QLatin1Char(' '), QLatin1Char(' ') + SheetCaptionCustomField2,
        QLatin1Char(' ') + SheetCaptionCustomField3, QLatin1Char(' ') + SheetCaptionCustomField4,
        QLatin1Char(' ') + SheetCaptionCustomField5};
    // Column 2 gets no heading; its empty slot in the array just keeps the index at column - 1.
    for (int column = 1; column <= 20; ++column)
        if (column != 2)
            PutCell(SheetModule::Offer, headings[column - 1], 8, column, 0);
    SheetStep([&] {
        item.range(QStringLiteral("A8:U8")).apply([](zk::CellFormat& f) {
            f.bold = true;
            f.fontSize = 12;
            f.strikethrough = f.superscript = f.subscript = f.outlineFont = f.shadow = false;
            f.underline = xl::xlUnderlineStyleNone;
            f.fontColorIndex = xl::xlColorIndexAutomatic;
        });
    });
    OfferCurrentRow = 9;

    zk::Recordset rs;
    const bool opened = SheetStep([&] { rs = OpenDocumentQuery(sql); });
    const QString thumbFolder = QDir(SheetDataFolderPath).filePath(QStringLiteral("Th_Images"));
    if (opened && rs.recordCount() > 0) {
        MeasurePicturesAhead(rs, QStringLiteral("PictFileName"), SheetDataFolderPath, QStringLiteral("OFileName"), thumbFolder);
        rs.moveFirst();
        static const QStringList names = {"OFileName", "PictFileName", "ItemCode", "ItemName", "ExportName", "Rate", "Quantity",
                                          "Amount", "Buynow", "Dimension", "ItemL", "Itemw", "ItemH", "Volume", "ProductWeight",
                                          "UnitofM", "AddInfo1", "AddInfo2", "AddInfo3", "AddInfo4", "AddInfo5"};
        while (!rs.eof()) {
            // A row that cannot be read ends the item rows (reported once).
            QVariantMap row;
            if (!SheetStep([&] { row = ReadDocumentRow(rs, names); }))
                break;
            // Counts up from 9, so the first product gets row 10. A failed read breaks out before
            // this line and so adds no empty row to the table.
            const int r = ++OfferCurrentRow;
            auto field = [&](const QString& name) { return row.value(name); };
            // The last argument tells the kinds of content apart: 0 goes with plain text, 1 with
            // the thumbnail's path from Th_Images and 2 with the large picture's path from the
            // data folder.
            SheetStep([&] { PutCell(SheetModule::Offer, PlainPicturePath(thumbFolder, field(QStringLiteral("OFileName"))), r, 1, 1); });
            SheetStep([&] {
                const QString path = EchoText(PlainPicturePath(SheetDataFolderPath, field(QStringLiteral("PictFileName"))));
                PutCell(SheetModule::Offer, path, r, 1, 2);
            });
            SheetStep([&] { PutCell(SheetModule::Offer, AsText(field(QStringLiteral("ItemCode"))), r, 3, 0); });
            // For row 10 the target is 'Full scale view'!A10. The quotes are needed because the
            // sheet's name contains blanks.
            SheetStep([&] { item.addHyperlink(r, 3, QString(), QStringLiteral("'%1'!A%2").arg(full.name()).arg(r)); });
            SheetStep([&] { PutCell(SheetModule::Offer, AsText(field(QStringLiteral("ItemName"))), r, 4, 0); });
            SheetStep([&] { PutCell(SheetModule::Offer, AsText(field(QStringLiteral("ExportName"))), r, 5, 0); });
            const char* money[3] = {"Rate", "Quantity", "Amount"};
            // The index maps Rate, Quantity and Amount to columns 6, 7 and 8. A zero leaves its
            // cell empty.
            for (int i = 0; i < 3; ++i) {
                SheetStep([&] {
                    const QVariant v = field(QString::fromLatin1(money[i]));
                    if (IsNonZero(v))
                        PutNumberCell(AsNumber(v), r, 6 + i, kMoneyFormat);
                });
            }
            SheetStep([&] {
                const QVariant link = field(QStringLiteral("Buynow"));
                if (IsPresent(link)) {
                    PutCell(SheetModule::Offer, QStringLiteral("Buy Now"), r, 9, 0);
                    item.addHyperlink(r, 9, link.toString(), QString());
                }
            });
            SheetStep([&] {
                const QVariant v = field(QStringLiteral("Dimension"));
                if (IsPresent(v))
                    PutCell(SheetModule::Offer, AsText(v), r, 10, 0);
            });
            const char* measures[3] = {"ItemL", "Itemw", "ItemH"};
            for (int i = 0; i < 3; ++i) {
                SheetStep([&] {
                    const QVariant v = field(QString::fromLatin1(measures[i]));
                    if (IsPresent(v) && IsNonZero(v))
                        PutCell(SheetModule::Offer, MeasureText(v), r, 11 + i, 0);
                });
            }
            SheetStep([&] {
                const QVariant v = field(QStringLiteral("Volume"));
                if (IsPresent(v))
                    PutCell(SheetModule::Offer, MeasureText(v), r, 14, 0);
            });
            SheetStep([&] {
                const QVariant weight = field(QStringLiteral("ProductWeight"));
                if (IsNonZero(weight)) {
                    const QVariant unit = field(QStringLiteral("UnitofM"));
                    PutCell(SheetModule::Offer, MeasureText(weight) + QLatin1Char(' ') + (unit.isNull() ? QString() : unit.toString()), r,
                            15, 0);
                }
            });
            for (int i = 1; i <= 5; ++i) {
                SheetStep([&] {
                    const QVariant v = field(QStringLiteral("AddInfo%1").arg(i));
                    // AddInfo1 goes to column 16 and AddInfo5 to column 20, in step with the
                    // custom field headings.
                    if (IsPresent(v))
                        PutCell(SheetModule::Offer, AsText(v), r, 15 + i, 0);
                });
            }
            rs.moveNext();
        }
    }
    // Fixes the end of the table before the counter moves on. It is 9 when no product row was
    // written, for instance after a failed first read.
    const int last = OfferCurrentRow;

    item.activate();
    for (const char* column : {"F", "G", "H", "J", "K", "L", "M"})
        SheetStep([&] { FormatCellRange(QString::fromLatin1(column), 10, last, false, false, 0, 0, false, false, 10); });
    for (const char* column : {"C", "D", "E", "I", "N", "O", "P", "Q", "R", "S", "T"})
        SheetStep([&] { FormatCellRange(QString::fromLatin1(column), 10, last, false, false, 2, 0, false, false, 10); });
    // Fits the widths to the table's own rows; the credit lines further down do not count. Columns
    // A and B are left out.
    SheetStep([&] { item.range(QStringLiteral("C8:T%1").arg(last)).autoFitColumns(); });
    SheetStep([&] {
        const zk::XlRange table = item.range(QStringLiteral("B8:T%1").arg(last));
        table.setInterior(19);
        table.setBorder(xl::xlDiagonalDown, xl::xlLineStyleNone);
        table.setBorder(xl::xlDiagonalUp, xl::xlLineStyleNone);
        // Excel numbers these borders consecutively: left, top, bottom, right, inside vertical,
        // inside horizontal. The loop thus covers the outline and the full grid.
        for (int border = xl::xlEdgeLeft; border <= xl::xlInsideHorizontal; ++border)
            table.setBorder(border, xl::xlContinuous, xl::xlThin, xl::xlColorIndexAutomatic);
    });

    const int credit = last + 3;
    OfferCurrentRow = credit;
    SheetStep([&] {
        item.setValue(credit, 1, CreditLine1());
        item.setValue(credit + 1, 1, CreditLine2(true, false));
        item.range(QStringLiteral("A%1:T%2").arg(credit).arg(credit + 1)).setFontColorIndex(11);
    });
    full.activate();
    SheetStep([&] {
        full.setValue(credit, 1, CreditLine1());
        full.setValue(credit + 1, 1, CreditLine2(true, true));
        full.range(QStringLiteral("A%1:T%2").arg(credit).arg(credit + 1)).setFontColorIndex(11);
    });
    item.activate();
    OfferCurrentRow = credit + 3;
    SheetStep([&] { PlaceLogo(item, credit + 3); });
    full.activate();
    // BuildOfferResponseSheet subtracts 7 from this value to get back to credit - 1. Moving this
    // logo row means changing that 7 as well.
    OfferCurrentRow = credit + 6;
    SheetStep([&] { PlaceLogo(full, credit + 6); });
    item.activate();
}

// Has to run after WriteOfferRows: the heading fill set here on A8:K8 replaces the table fill laid
// over B8:T8, and the response sheet built at its end copies the finished rows.
void WriteOfferHeader()
{
    Worksheet& item = sheet(ItemWorksheet);
    item.activate();
    SheetStep([&] {
        const zk::XlRange band = item.range(QStringLiteral("A1:T1"));
        band.setInterior(16, xl::xlSolid);
        band.setFontColorIndex(2);
        band.setBold(true);
        band.setFontSize(16);
        item.range(QStringLiteral("A2:T7")).setFontSize(10);
    });
    QString name;
    SheetStep([&] { name = SheetCompanyName(); });
    SheetStep([&] { item.setValue(1, 1, name); });
    SheetStep([&] { sheet(FullScaleWorksheet).setValue(1, 1, name); });
    item.activate();
    for (int row = 2; row <= 6; ++row) {
        // Each row gets four boxes: label A:B, value C:E, label F:H, value I:J. A merged box shows
        // the content of its first cell, which is why the texts below go to columns 1 and 6 and
        // the values to C and I.
        MergeAndFrameRange(cell("A", row), cell("B", row));
        MergeAndFrameRange(cell("C", row), cell("E", row));
        MergeAndFrameRange(cell("F", row), cell("H", row));
        MergeAndFrameRange(cell("I", row), cell("J", row));
    }
    SheetStep([&] {
        item.setValue(2, 1, IsCustomerOffer ? SheetCaptionCustomer : SheetCaptionVendor);
        item.setValue(3, 1, IsCustomerOffer ? SheetCaptionOffer : SheetCaptionOrder);
        item.setValue(4, 1, QStringLiteral("Date"));
        item.setValue(5, 1, SheetCaptionCurrency);
        item.setValue(6, 1, SheetCaptionPlaceOfDelivery);
        item.setValue(2, 6, SheetCaptionDeliveryTerms);
        item.setValue(3, 6, SheetCaptionFinalDestination);
        item.setValue(4, 6, SheetCaptionPortOfLoading);
        item.setValue(5, 6, SheetCaptionPortOfDischarge);
        item.setValue(6, 6, SheetCaptionEstimatedDelivery);
    });
    // The customer's name comes from the customer master the offer was saved with.
    const QString query = IsCustomerOffer
        ? QStringLiteral("SELECT DISTINCT CustomerMast.CustomerName AS CustomerName, OfferDetail.OfferId, OfferDetail.OfferDate, "
                         "OfferDetail.OriginCountry, OfferDetail.PoLoad, OfferDetail.PoDischarge, OfferDetail.TPayDelivery, "
                         "OfferDetail.PoDelivery, OfferDetail.EDSchedule, OfferDetail.FDestincountry, OfferDetail.offerItem "
                         "FROM CustomerMast INNER JOIN OfferDetail ON CustomerMast.CustomerId = OfferDetail.CustomerId "
                         "WHERE OfferDetail.OfferId = ?")
        : QStringLiteral("SELECT DISTINCT SupplierMaster.CustomerName, SupplierOfferDetail.OfferId, SupplierOfferDetail.OfferDate, "
                         "SupplierOfferDetail.OriginCountry, SupplierOfferDetail.PoLoad, SupplierOfferDetail.PoDischarge, "
                         "SupplierOfferDetail.TPayDelivery, SupplierOfferDetail.PoDelivery, SupplierOfferDetail.EDSchedule, "
                         "SupplierOfferDetail.FDestincountry, SupplierOfferDetail.offerItem "
                         "FROM SupplierMaster INNER JOIN SupplierOfferDetail ON SupplierMaster.CustomerId = SupplierOfferDetail.CustomerId "
                         "WHERE SupplierOfferDetail.OfferId = ?");
    zk::Recordset rs;
    // Only the first row found is used. When the query fails or finds nothing, the value boxes
    // stay empty and the rest of the header is still made.
    if (SheetStep([&] { rs = SheetDbConnection.query(query, {ExportOfferId}); }) && !rs.isEmpty()) {
        const std::pair<const char*, const char*> values[] = {
            {"C2", "CustomerName"}, {"C3", "OfferId"}, {"C4", "OfferDate"}, {"C5", "OriginCountry"}, {"C6", "PoDelivery"},
            {"I2", "TPayDelivery"}, {"I3", "FDestincountry"}, {"I4", "PoLoad"}, {"I5", "PoDischarge"}, {"I6", "EDSchedule"}};
        for (const auto& [address, field] : values) {
            // Before C++20 the & default cannot capture structured bindings, so the two names are
            // copied in explicitly.
            SheetStep([&, address = address, field = field] {
                const QVariant v = rs.value(QString::fromLatin1(field));
                if (v.isNull())
                    return;
                const zk::RangeRef at = zk::RangeRef::parse(QString::fromLatin1(address));
                // "C4" parses to row 4, column 3. The date alone needs OfferDateText; the other
                // fields are written as their plain text.
                item.setValue(at.top, at.left, QStringLiteral("OfferDate") == QLatin1String(field) ? OfferDateText(v) : v.toString());
            });
        }
    }
    SheetStep([&] {
        // The boxes keep their merges and frames; alignment, fill and colour change.
        const zk::XlRange block = item.range(QStringLiteral("A2:K7"));
        block.apply([](zk::CellFormat& f) {
            f.horizontalAlignment = xl::xlLeft;
            f.verticalAlignment = xl::xlBottom;
            f.wrapText = false;
            f.orientation = 0;
            f.indentLevel = 0;
            f.shrinkToFit = false;
        });
        block.setInterior(19);
        // Sets dark text over the block's fill in one go, after the labels and values are in
        // place; the label boxes get their bold face separately below.
        block.setFontColorIndex(1);
    });
    SheetStep([&] {
        item.range(QStringLiteral("A2:B6")).setBold(true);
        item.range(QStringLiteral("F2:H6")).setBold(true);
    });
    item.activate();
    SheetStep([&] {
        const zk::XlRange headings = item.range(QStringLiteral("A8:K8"));
        headings.setBorder(xl::xlDiagonalDown, xl::xlLineStyleNone);
        headings.setBorder(xl::xlDiagonalUp, xl::xlLineStyleNone);
        // Stops one border short of the table's loop, since a single row has no inside horizontal
        // line.
        for (int border = xl::xlEdgeLeft; border <= xl::xlInsideVertical; ++border)
            headings.setBorder(border, xl::xlContinuous, xl::xlThin, xl::xlColorIndexAutomatic);
        headings.setInterior(15, xl::xlSolid, xl::xlColorIndexAutomatic);
    });
    WriteOfferFullScaleHeader();
}

void WriteOfferFullScaleHeader()
{
    Worksheet& full = sheet(FullScaleWorksheet);
    full.activate();
    // Depends on the picture width known by now, so it cannot move ahead of WriteOfferRows. The
    // starting width of 1.0 gives 20.14, and a width of 200 gives 48.
    SheetStep([&] { full.setColumnWidth(1, OfferMaxPictureWidth * 0.14 + 20); });
    QString name;
    SheetStep([&] { name = SheetCompanyName(); });
    SheetStep([&] { full.setValue(1, 1, name); });
    SheetStep([&] {
        const zk::XlRange a1 = full.cells(1, 1);
        a1.setFontColorIndex(2);
        a1.setBold(true);
        a1.setFontSize(16);
        a1.setInterior(16, xl::xlSolid);
    });
    SheetStep([&] {
        // Height 0 hides rows 2 to 9, so the pictures appear right under the company name while
        // keeping the row numbers that the item sheet's links point to.
        for (int row = 2; row <= 9; ++row)
            full.setRowHeight(row, 0);
    });
    BuildOfferResponseSheet();
}

// With products in rows 10 to 12 the counter arrives as 21, so P is 14 and T is 16. Copying row 8
// to row 12 shifts the table down by 4, which puts the products in rows 14 to 16 and makes T the
// last of them. The counter is set back to P on each way out. A failure here is reported, and
// BuildOfferWorkbook still goes on to protect the sheets and return true.
void BuildOfferResponseSheet()
{
    const int P = OfferCurrentRow - 7;
    OfferCurrentRow = P;
    try {
        Worksheet& item = sheet(ItemWorksheet);
        Worksheet& resp = sheet(ResponseWorksheet);
        // Takes the company name with its coloured band, so WriteOfferHeader must have written
        // both already.
        SheetStep([&] { item.range(QStringLiteral("A1:H1")).copyTo(resp.range(QStringLiteral("A1"))); });
        SheetStep([&] {
            for (int row = 2; row <= 6; ++row)
                resp.setRowHeight(row, 0);
        });
        resp.activate();
        SheetStep([&] { resp.setValue(7, 1, kResponseNote); });
        for (int i = 8; i <= 10; ++i)
            MergeAndFrameRange(cell("C", i), cell("E", i));
        SheetStep([&] {
            resp.setValue(8, 1, SheetCaptionContactPerson);
            resp.setValue(9, 1, SheetCaptionEmail);
            resp.setValue(10, 1, QStringLiteral("Company Name"));
            resp.setValue(12, 6, SheetCaptionQuantity);
            resp.setValue(12, 7, SheetCaptionAmount);
        });
        OfferCurrentRow = P + 2;
        // Columns C to H land in B to G: code, name, comments, price, quantity, amount. Column A
        // stays free for the ticks.
        SheetStep([&] { item.range(QStringLiteral("C8:H%1").arg(P)).copyTo(resp.range(QStringLiteral("B12"))); });
        const int T = P + 2;
        SheetStep([&] { FrameResponseTable(resp, QStringLiteral("A12:G%1").arg(T)); });
        SheetStep([&] { MarkTickCells(resp, 14, T); });
        SheetStep([&] { FormatResponseHeading(resp, QStringLiteral("B12:G12")); });
        SheetStep([&] { resp.range(QStringLiteral("A8:A10")).setBold(true); });
        SheetStep([&] { AlignResponseNumbers(resp, QStringLiteral("E12:G%1").arg(T + 1), true); });
        // Must follow the copy, because the formulas replace the copied amounts. In column G the
        // two left neighbours are quantity in F and price in E, so a changed quantity gives a new
        // amount.
        SheetStep([&] { WriteAmountFormulas(resp, 7, 14, T); });
        SheetStep([&] {
            resp.setValue(T + 3, 1, QStringLiteral("Additional Comments"));
            resp.cells(T + 3, 1).setBold(true);
        });
        // FrameCommentsBlock is given no row, so the shared counter is moved to the block's first
        // row beforehand.
        OfferCurrentRow = T + 4;
        FrameCommentsBlock(SheetModule::Offer);
        OfferCurrentRow = T + 10;
        OfferCurrentRow = T + 12;
        // P + 1 and P + 2 are the item sheet's credit lines, rows 15 and 16 in the example above,
        // which go to rows 28 and 29 here.
        SheetStep([&] { item.range(QStringLiteral("A%1:A%2").arg(P + 1).arg(P + 2)).copyTo(resp.range(cell("A", T + 12))); });
        OfferCurrentRow = T + 15;
        SheetStep([&] { PlaceLogo(resp, T + 15); });
        // The counter was set to T + 15, so the fill ends at T + 10, just below the comments
        // block. The next step takes the fill off the boxes meant for entries and therefore has to
        // come afterwards.
        SheetStep([&] { resp.range(QStringLiteral("A2:G%1").arg(OfferCurrentRow - 5)).setInterior(19); });
        SheetStep([&] {
            resp.range(QStringLiteral("C8:C10")).setInterior(xl::xlNone);
            resp.range(QStringLiteral("A%1:F%2").arg(T + 4).arg(T + 9)).setInterior(xl::xlNone);
        });
        SheetStep([&] {
            for (int row = 8; row <= 10; ++row)
                resp.setRowHeight(row, 16);
        });
        SheetStep([&] {
            resp.setColumnWidth(1, 3.86);
            resp.setColumnWidth(2, 11);
            for (int column = 4; column <= 6; ++column)
                resp.setColumnWidth(column, 12);
        });
        SheetStep([&] { AlignResponseNumbers(resp, QStringLiteral("D12:G12"), false); });
        OfferCurrentRow = P;
        SheetStep([&] { resp.columns(QStringLiteral("B:G")).autoFitColumns(); });
    } catch (const ProgramEnd&) {
        OfferCurrentRow = P;
        throw;
    } catch (...) {
        SheetReportError(QString());
    }
    OfferCurrentRow = P;
}
