/*
 * Builds the catalogue workbook in memory from one product query: a thumbnail sheet, a full scale
 * sheet and a response sheet for the reader to fill in. BuildCatalogWorkbook runs the stages in a
 * fixed order: create the sheets, write the product rows, format them, write the headers, then
 * protect. The header stage chains on: the thumbnail header calls the full scale header, which
 * calls the response sheet builder. The stages share the sheet pointers, MaxPictureWidth and
 * CurrentRow, the last product row from which later positions are counted. Small steps run inside
 * SheetStep, so one that fails does not stop the rest.
 */
#include "spreadsheet/CatalogWorkbook.h"

#include "spreadsheet/ExportRun.h"
#include "spreadsheet/SheetCaptions.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetPrimitives.h"
#include "spreadsheet/SheetState.h"

#include "core/Cipher.h"
#include "core/Settings.h"
#include "core/SheetKey.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/SettingsFile.h"
#include "platform/Workbook.h"

#include <QDir>

using zk::Worksheet;
namespace xl = zk::xl;

namespace {

const QString kFullScaleName = QStringLiteral("Full scale view");
const QString kThumbnailName = QStringLiteral("Thumbnail view");
const QString kResponseName = QStringLiteral("Response Sheet");
// The [Program] setting of the fallback sheet password and its first value.
const QString kFallbackPasswordValue = QStringLiteral("SheetFallbackPassword");
const QString kFirstFallbackPassword = QStringLiteral("MarbleFox");

// Turns a null sheet pointer into an AppError, so a missing sheet is handled by the surrounding
// SheetStep or catch block instead of crashing on a null dereference.
Worksheet& sheet(Worksheet* s)
{
    if (!s)
        throw zk::AppError(91, zk::kRuntimeSource, QStringLiteral("Object variable or With block variable not set"));
    return *s;
}

// Builds an A1-style address from its parts: "C" and 6 give "C6".
QString cell(const QString& column, int row)
{
    return column + QString::number(row);
}

// The heading style of a font: effects off, no underline, automatic colour.
void plainFont(zk::CellFormat& f)
{
    f.strikethrough = f.superscript = f.subscript = f.outlineFont = f.shadow = false;
    f.underline = xl::xlUnderlineStyleNone;
    f.fontColorIndex = xl::xlColorIndexAutomatic;
}

}  // namespace

QString CreditLine1()
{
    return QStringLiteral("This presentation has been created using ") + kProductDisplayName + QStringLiteral(" Software by ")
        + kMakerCompanyName + QStringLiteral(". For more information on software,");
}

// The flags choose the full stops separately because the sheets differ: the thumbnail sheet passes
// false, true and the full scale sheet true, true. The response sheet copies the thumbnail sheet's
// lines, so it follows that wording.
QString CreditLine2(bool fullStopAfterWebAddress, bool fullStopAtEnd)
{
    return QStringLiteral("visit us at ") + kMakerWebAddress + (fullStopAfterWebAddress ? QStringLiteral(".") : QString())
        + QStringLiteral(" For support write to us at ") + kMakerSupportAddress + (fullStopAtEnd ? QStringLiteral(".") : QString());
}

// ---------------------------------------------------------------- workbook and protection

bool BuildCatalogWorkbook(const QString& sql)
{
    // True means that every stage was reached, not that every cell was written, since a failure
    // inside a SheetStep does not come back here. An exception that does escape a stage is
    // reported and gives false. CloseExcel is then skipped, so the sheets stay unprotected.
    try {
        zk::WaitCursor wait;
        ModExcel::OpenExcel();
        WriteCatalogRows(sql);
        FormatCatalogItemSheet();
        WriteCatalogHeader();
        ModExcel::CloseExcel();
        // ProgramEnd must be caught before the catch-all below, which would otherwise report it as
        // an ordinary error and let the program carry on.
        return true;
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        SheetReportError(QString());
        return false;
    }
}

void ModExcel::OpenExcel()
{
    // The shared state is reset first, so nothing from an earlier export carries over into the row
    // counts or the picture width.
    PictureCount = 0;
    CurrentRow = 0;
    MaxPictureWidth = 1.0;
    // The pointers only borrow sheets owned by ExcelWorkbook. They are cleared before the old
    // workbook is replaced, so none of them points into a destroyed one.
    ItemWorksheet = FullScaleWorksheet = ResponseWorksheet = nullptr;
    ExcelWorkbook = std::make_unique<zk::Workbook>();
    // A caption that is no usable sheet name, or the name of another program
    // sheet, gives the fixed name.
    QString name = SheetCaptionResponseSheet.isEmpty() ? kResponseName : SheetCaptionResponseSheet;
    // The comparison ignores case because Excel treats sheet names that differ only in case as the
    // same name.
    if (name.compare(kFullScaleName, Qt::CaseInsensitive) == 0 || name.compare(kThumbnailName, Qt::CaseInsensitive) == 0)
        name = kResponseName;
    try {
        ResponseWorksheet = &ExcelWorkbook->addWorksheet(name);
    } catch (const zk::AppError&) {
        ResponseWorksheet = &ExcelWorkbook->addWorksheet(kResponseName);
    }
    // The two fixed names are added after the response sheet, which is why a caption equal to one
    // of them has to be caught above: the clash would only show here, outside the try.
    FullScaleWorksheet = &ExcelWorkbook->addWorksheet(kFullScaleName);
    ItemWorksheet = &ExcelWorkbook->addWorksheet(kThumbnailName);
    ItemWorksheet->activate();
}

void ModExcel::CloseExcel()
{
    // Protection comes last, when all cells are written. The response sheet is not passed on, and
    // the workbook stays in ExcelWorkbook; nothing is saved or released here.
    SheetStep([] { ProtectSheets(ItemWorksheet, FullScaleWorksheet); });
}

QString SheetProtectionPassword()
{
    // No row in HUsers gives an empty password. With a row, the column is only tested for null:
    // null, or an empty sheet key, gives the fallback setting, otherwise CipherText builds the
    // password from the sheet key and the key word.
    const zk::Recordset rs = SheetDbConnection.query(QStringLiteral("Select [PassWord] from HUsers"));
    if (rs.isEmpty())
        return QString();
    const QString fallback = zk::ProgramSettings().readString(kFallbackPasswordValue, kFirstFallbackPassword);
    if (rs.value(QStringLiteral("PassWord")).isNull())
        return fallback;
    const QString key = SheetKey::ReadOrCreate();
    if (key.isEmpty())
        return fallback;
    QString keyWord = CoreSettings::PasswordKeyWord();
    return CipherText(key, keyWord);
}

void ProtectSheets(zk::Worksheet* itemSheet, zk::Worksheet* fullScaleSheet)
{
    QString password;
    // If the lookup itself fails, for example in the query, the fallback setting is used, so both
    // sheets are still protected with a password that can be looked up.
    if (!SheetStep([&] { password = SheetProtectionPassword(); }))
        password = zk::ProgramSettings().readString(kFallbackPasswordValue, kFirstFallbackPassword);
    const zk::SheetProtection options = zk::SheetProtection::formattingSortingFiltering();
    // Two separate steps, so a missing or failing thumbnail sheet does not keep the full scale
    // sheet from being protected.
    SheetStep([&] { sheet(itemSheet).protect(password, options); });
    SheetStep([&] { sheet(fullScaleSheet).protect(password, options); });
}

// ---------------------------------------------------------------- product rows

void WriteCatalogRows(const QString& sql)
{
    Worksheet& item = sheet(ItemWorksheet);
    // Row 5 holds the headings. The increment after them leaves row 6 empty, and each product then
    // takes the next row, so the first product is in row 7. The links and the response sheet count
    // on this.
    CurrentRow = 5;
    SheetStep([&] { item.setColumnWidth(1, 19); });
    const QString buyNow = SheetCaptionBuyNow.isEmpty() ? QStringLiteral("Buy Now") : SheetCaptionBuyNow;
    // Index 0 is column A, so the heading of column n is headings[n - 1]. Column B has no caption
    // and is skipped when the headings are written.
    const QString headings[17] = {
        SheetCaptionGraphics, QString(), SheetCaptionItemCode, SheetCaptionItemName, SheetCaptionPrice, buyNow,
        SheetCaptionDimension, SheetCaptionLength, SheetCaptionWidth, SheetCaptionHeight, SheetCaptionVolume,
        SheetCaptionWeight, QLatin1Char(' ') + SheetCaptionCustomField1 + QLatin1Char(' '),
        QLatin1Char(' ') + SheetCaptionCustomField2, QLatin1Char(' ') + SheetCaptionCustomField3,
        QLatin1Char(' ') + SheetCaptionCustomField4, QLatin1Char(' ') + SheetCaptionCustomField5};
    for (int column = 1; column <= 17; ++column)
        if (column != 2)
            PutCell(SheetModule::Catalogue, headings[column - 1], 5, column, 0);
    ++CurrentRow;

    zk::Recordset rs;
    // If the query cannot be opened, the product loop is skipped, but the headings stay and the
    // formatting below still runs on rows 5 and 6.
    const bool opened = SheetStep([&] { rs = OpenDocumentQuery(sql); });
    const QString thumbFolder = QDir(SheetDataFolderPath).filePath(QStringLiteral("Th_Images"));
    if (opened && rs.recordCount() > 0) {
        MeasurePicturesAhead(rs, QStringLiteral("PictFileName"), SheetDataFolderPath, QStringLiteral("OFileName"), thumbFolder);
        // Returns to the first record, wherever the measuring pass left the cursor, so that no
        // product is missed.
        rs.moveFirst();
        static const QStringList names = {"PictFileName", "OFileName", "ItemCode", "ItemName", "PriceInd", "Buynow", "Dimension",
                                          "ItemL", "Itemw", "ItemH", "CBf", "ItemWeight", "UnitofM", "AddInfo1", "AddInfo2",
                                          "AddInfo3", "AddInfo4", "AddInfo5"};
        while (!rs.eof()) {
            // A row that cannot be read ends the product rows (reported once).
            QVariantMap row;
            // This has to leave the loop: moveNext stands at the end of the body, so going on with
            // the loop would read the same record again without end.
            if (!SheetStep([&] { row = ReadDocumentRow(rs, names); }))
                break;
            // The row number is taken only after the record was read, so a failed read leaves no
            // gap and CurrentRow ends on the last product row. Each cell below has its own step,
            // so one bad field costs that cell and not the whole row.
            const int r = ++CurrentRow;
            auto field = [&](const char* name) { return row.value(QString::fromLatin1(name)); };
            SheetStep([&] {
                const QString path = EchoText(PlainPicturePath(SheetDataFolderPath, field("PictFileName")));
                PutCell(SheetModule::Catalogue, path, r, 1, 2);
            });
            SheetStep([&] { PutCell(SheetModule::Catalogue, PlainPicturePath(thumbFolder, field("OFileName")), r, 1, 1); });
            SheetStep([&] { PutCell(SheetModule::Catalogue, AsText(field("ItemCode")), r, 3, 0); });
            SheetStep([&] { PutCell(SheetModule::Catalogue, AsText(field("ItemName")), r, 4, 0); });
            SheetStep([&] {
                // The price is written as a number, not as text, because the amount on the
                // response sheet multiplies it and WriteAmountFormulas counts text as 0. A zero
                // price leaves the cell empty.
                const QVariant price = field("PriceInd");
                if (IsNonZero(price))
                    PutNumberCell(AsNumber(price), r, 5, kMoneyFormat);
            });
            SheetStep([&] {
                const QVariant link = field("Buynow");
                if (IsPresent(link)) {
                    PutCell(SheetModule::Catalogue, buyNow, r, 6, 0);
                    item.addHyperlink(r, 6, link.toString(), QString());
                }
            });
            SheetStep([&] {
                const QVariant v = field("Dimension");
                if (IsPresent(v))
                    PutCell(SheetModule::Catalogue, AsText(v), r, 7, 0);
            });
            const char* measures[3] = {"ItemL", "Itemw", "ItemH"};
            // The list order sets the column: ItemL goes to column 8, Itemw to 9 and ItemH to 10.
            // Zero measures stay blank.
            for (int i = 0; i < 3; ++i) {
                SheetStep([&] {
                    const QVariant v = field(measures[i]);
                    if (IsNonZero(v))
                        PutCell(SheetModule::Catalogue, MeasureText(v), r, 8 + i, 0);
                });
            }
            SheetStep([&] {
                const QVariant v = field("CBf");
                if (IsPresent(v))
                    PutCell(SheetModule::Catalogue, MeasureText(v), r, 11, 0);
            });
            SheetStep([&] {
                const QVariant weight = field("ItemWeight");
                if (IsNonZero(weight)) {
                    // The unit is only written along with a weight. A null unit adds nothing after
                    // the space.
                    const QVariant unit = field("UnitofM");
                    PutCell(SheetModule::Catalogue, MeasureText(weight) + QLatin1Char(' ') + (unit.isNull() ? QString() : unit.toString()),
                            r, 12, 0);
                }
            });
            // AddInfo1 to AddInfo5 fill columns 13 to 17, in line with the five custom field
            // headings.
            for (int i = 1; i <= 5; ++i) {
                SheetStep([&] {
                    const QVariant v = row.value(QStringLiteral("AddInfo%1").arg(i));
                    if (IsPresent(v))
                        PutCell(SheetModule::Catalogue, AsText(v), r, 12 + i, 0);
                });
            }
            rs.moveNext();
        }
    }

    item.activate();
    const std::pair<const char*, int> formats[] = {{"E", 0}, {"G", 2}, {"H", 0}, {"I", 0}, {"J", 0}, {"C", 2}, {"D", 2},
                                                   {"K", 2}, {"L", 2}, {"M", 2}, {"N", 2}, {"O", 2}, {"P", 2}, {"Q", 2}};
    for (const auto& [column, code] : formats)
        SheetStep([&, column = column, code = code] { FormatCellRange(QString::fromLatin1(column), 5, CurrentRow, false, false, code, 0, false, false, 10); });
    SheetStep([&] { item.setColumnWidth(1, 19); });
    SheetStep([&] { item.columns(QStringLiteral("C:Q")).autoFitColumns(); });
}

// ---------------------------------------------------------------- layout and header

void FormatCatalogItemSheet()
{
    Worksheet& item = sheet(ItemWorksheet);
    item.activate();
    // Without products this is 6, so the ranges below are still valid and cover the empty row 6,
    // while the link loop, which starts at 7, does nothing.
    const int last = CurrentRow;
    SheetStep([&] {
        const zk::XlRange heading = item.range(QStringLiteral("A5:Q5"));
        heading.apply([](zk::CellFormat& f) {
            f.bold = true;
            f.fontSize = 12;
            f.outlineFont = false;
            f.underline = xl::xlUnderlineStyleNone;
            f.fontColorIndex = xl::xlColorIndexAutomatic;
        });
        heading.setInterior(15, xl::xlSolid, 17);
    });
    SheetStep([&] { item.range(QStringLiteral("B6:Q%1").arg(last)).setInterior(19, xl::xlSolid, xl::xlColorIndexAutomatic); });
    SheetStep([&] {
        const zk::XlRange grid = item.range(QStringLiteral("B5:Q%1").arg(last));
        grid.setBorder(xl::xlDiagonalDown, xl::xlLineStyleNone);
        grid.setBorder(xl::xlDiagonalUp, xl::xlLineStyleNone);
        // Relies on the border constants being consecutive: from the left edge through the other
        // edges to the two inside lines. The diagonals lie outside that range and are cleared
        // separately above.
        for (int border = xl::xlEdgeLeft; border <= xl::xlInsideHorizontal; ++border)
            grid.setBorder(border, xl::xlContinuous, xl::xlThin, xl::xlColorIndexAutomatic);
        grid.apply([](zk::CellFormat& f) {
            f.horizontalAlignment = xl::xlCenter;
            f.orientation = 0;
            f.indentLevel = 0;
            f.shrinkToFit = false;
        });
        grid.setMergeCells(false);
    });
    // The automatic fit comes last and decides the widths of B to Q; columns 18 to 20 lie outside
    // it and keep 15.
    SheetStep([&] {
        item.setColumnWidth(2, 8);
        for (int column = 3; column <= 20; ++column)
            item.setColumnWidth(column, 15);
        item.setColumnWidth(17, 50);
        item.columns(QStringLiteral("B:Q")).autoFitColumns();
    });
    item.activate();
    // Links each item code to the same row of the full scale sheet, so a product must have the
    // same row number on both sheets. Row 9 links to 'Full scale view'!A9; the quotes are needed
    // because the name contains spaces.
    for (int i = 7; i <= last; ++i)
        SheetStep([&] { item.addHyperlink(i, 3, QString(), QStringLiteral("'%1'!A%2").arg(sheet(FullScaleWorksheet).name()).arg(i)); });
}

void WriteCatalogHeader()
{
    // CurrentRow is moved below the table for the credit lines and the logo, then put back before
    // the next sheet is built. With the last product in row 10, the credits go to rows 13 and 14
    // and the logo to row 16.
    const int saved = CurrentRow;
    Worksheet& item = sheet(ItemWorksheet);
    item.activate();
    QString name;
    // The name is fetched in its own step; if that fails, it stays empty and the cells are still
    // written.
    SheetStep([&] { name = SheetCompanyName(); });
    SheetStep([&] { item.setValue(1, 1, name); });
    SheetStep([&] { sheet(FullScaleWorksheet).setValue(1, 1, name); });
    SheetStep([&] { item.setValue(2, 1, SheetCaptionPrice + QStringLiteral(" (if indicated )in ") + SheetCurrencySymbol); });
    SheetStep([&] { item.setValue(3, 1, SheetCaptionVolume + QStringLiteral(" (if indicated ) in ") + SheetCaptionCbf); });
    SheetStep([&] {
        const zk::XlRange band = item.range(QStringLiteral("A1:Q4"));
        band.setInterior(16, xl::xlSolid);
        band.setFontColorIndex(2);
        band.setBold(true);
        item.range(QStringLiteral("A1:Q1")).setFontSize(16);
        item.range(QStringLiteral("A2:Q3")).setFontSize(10);
    });
    CurrentRow += 3;
    const int r = CurrentRow;
    SheetStep([&] {
        item.setValue(r, 1, CreditLine1());
        item.setValue(r + 1, 1, CreditLine2(false, true));
        item.range(QStringLiteral("A%1:V%2").arg(r).arg(r + 1)).setFontColorIndex(11);
    });
    CurrentRow += 3;
    SheetStep([&] { PlaceLogo(item, CurrentRow); });
    // Must come before the call below, which counts its own positions from the last product row;
    // otherwise its credit lines would land six rows too low.
    CurrentRow = saved;
    WriteCatalogFullScaleHeader();
}

void WriteCatalogFullScaleHeader()
{
    const int saved = CurrentRow;
    Worksheet& full = sheet(FullScaleWorksheet);
    full.activate();
    // Scales the shared picture width in place, so this may run only once after each OpenExcel; a
    // second run would shrink the width again. A width of 300 becomes 42 and gives a column width
    // of 62, and the starting value 1.0 gives 20.14.
    MaxPictureWidth = MaxPictureWidth * 0.14;
    SheetStep([&] { full.setColumnWidth(1, MaxPictureWidth + 20); });
    QString name;
    SheetStep([&] { name = SheetCompanyName(); });
    SheetStep([&] { full.setValue(1, 1, name); });
    SheetStep([&] {
        const zk::XlRange band = full.range(QStringLiteral("A1:A6"));
        band.setInterior(16, xl::xlSolid);
        band.setFontColorIndex(2);
        band.setBold(true);
        band.setFontSize(16);
    });
    CurrentRow += 3;
    const int r = CurrentRow;
    SheetStep([&] {
        full.setValue(r, 1, CreditLine1());
        full.setValue(r + 1, 1, CreditLine2(true, true));
        full.range(QStringLiteral("A%1:Q%2").arg(r).arg(r + 1)).setFontColorIndex(11);
    });
    CurrentRow += 3;
    SheetStep([&] { PlaceLogo(full, CurrentRow); });
    // Height 0 hides rows 3 to 6. They are kept rather than left out, so that products start in
    // row 7 here as on the thumbnail sheet and the links match.
    SheetStep([&] {
        full.setRowHeight(2, 8);
        for (int row = 3; row <= 6; ++row)
            full.setRowHeight(row, 0);
    });
    CurrentRow = saved;
    BuildCatalogResponseSheet();
}

// ---------------------------------------------------------------- response sheets

void MarkTickCells(Worksheet& s, int firstRow, int lastRow)
{
    // Without products the caller passes 12 and 11, an upside-down range, so there is nothing to
    // mark.
    if (lastRow < firstRow)
        return;
    // The writer has no form controls: each product row's cell A offers a
    // tick from a list instead, left open to the reader.
    s.range(QStringLiteral("A%1:A%2").arg(firstRow).arg(lastRow)).setLocked(false);
    s.addListValidation(zk::RangeRef{firstRow, 1, lastRow, 1}, {kTickMark}, true);
}

void FormatResponseHeading(Worksheet& s, const QString& address)
{
    s.range(address).apply([](zk::CellFormat& f) {
        f.bold = true;
        f.fontName = QStringLiteral("Times New Roman");
        f.fontSize = 12;
        plainFont(f);
    });
}

void AlignResponseNumbers(Worksheet& s, const QString& address, bool withNumberFormat)
{
    const zk::XlRange range = s.range(address);
    // The number format and bottom alignment are optional because the heading row D10:F10 is also
    // aligned through here and holds captions.
    range.apply([withNumberFormat](zk::CellFormat& f) {
        f.horizontalAlignment = xl::xlRight;
        f.wrapText = false;
        f.orientation = 0;
        f.indentLevel = 0;
        f.shrinkToFit = false;
        if (withNumberFormat) {
            f.verticalAlignment = xl::xlBottom;
            f.numberFormat = kResponseNumberFormat;
        }
    });
    range.setMergeCells(false);
}

void FrameResponseTable(Worksheet& s, const QString& address)
{
    const zk::XlRange range = s.range(address);
    range.setBorder(xl::xlDiagonalDown, xl::xlLineStyleNone);
    range.setBorder(xl::xlDiagonalUp, xl::xlLineStyleNone);
    range.setOutline(xl::xlContinuous, xl::xlMedium);
    range.setBorder(xl::xlInsideVertical, xl::xlContinuous, xl::xlThin);
    range.setBorder(xl::xlInsideHorizontal, xl::xlContinuous, xl::xlThin);
}

void WriteAmountFormulas(Worksheet& s, int column, int firstRow, int lastRow)
{
    // Reads a factor for the stored result. Text counts as 0 even if it looks like a number, and
    // so does an empty cell.
    auto number = [&](int row, int col) {
        const QVariant v = s.value(row, col);
        bool ok = false;
        const double n = v.toDouble(&ok);
        return v.typeId() == QMetaType::QString || !ok ? 0.0 : n;
    };
    for (int i = firstRow; i <= lastRow; ++i) {
        // The amount is the cell to the left times the one two to the left: in column F, quantity
        // in E times price in D. The result is stored next to the formula, so a price of 12.5 with
        // an empty quantity gives 0.
        s.setFormulaR1C1(i, column, QStringLiteral("=RC[-1]*RC[-2]"));
        s.setFormulaValue(i, column, number(i, column - 1) * number(i, column - 2));
    }
}

void BuildCatalogResponseSheet()
{
    // R is the last product row on the thumbnail sheet. CurrentRow moves down the response sheet
    // from here on and is put back to R on every way out, the ProgramEnd path included.
    const int R = CurrentRow;
    try {
        Worksheet& item = sheet(ItemWorksheet);
        Worksheet& resp = sheet(ResponseWorksheet);
        // Takes over the finished title rows, so WriteCatalogHeader must have filled them already.
        // The note then goes into row 4 of the copy.
        SheetStep([&] { item.range(QStringLiteral("A1:Q4")).copyTo(resp.range(QStringLiteral("A1"))); });
        SheetStep([&] { resp.setValue(4, 1, kResponseNote); });
        resp.activate();
        for (int i = 6; i <= 8; ++i)
            MergeAndFrameRange(cell(QStringLiteral("C"), i), cell(QStringLiteral("E"), i));
        SheetStep([&] {
            resp.setValue(6, 1, SheetCaptionContactPerson);
            resp.setValue(7, 1, SheetCaptionEmail);
            resp.setValue(8, 1, SheetCaptionCompanyName.isEmpty() ? QStringLiteral("Company Name") : SheetCaptionCompanyName);
            resp.setValue(10, 5, SheetCaptionQuantity);
            resp.setValue(10, 6, SheetCaptionAmount);
            resp.setValue(10, 7, SheetCaptionComments);
        });
        SheetStep([&] { resp.setColumnWidth(7, 50); });
        // Code, name and price move from C, D, E to B, C, D, which leaves A free for the tick and
        // E to G for quantity, amount and comments. Pasting row 5 into row 10 moves every row down
        // by 5, so the first product, in row 7, lands in row 12.
        SheetStep([&] {
            item.range(QStringLiteral("C5:D%1").arg(R)).copyTo(resp.range(QStringLiteral("B10")));
            item.range(QStringLiteral("E5:E%1").arg(R)).copyTo(resp.range(QStringLiteral("D10")));
        });
        // The last table row after that shift: R = 9 gives T = 14. Without products R is 6 and T
        // is 11, so the steps that start at row 12 have nothing to do.
        const int T = R + 5;
        CurrentRow = T;
        SheetStep([&] { FrameResponseTable(resp, QStringLiteral("A10:G%1").arg(T)); });
        SheetStep([&] { MarkTickCells(resp, 12, T); });
        SheetStep([&] { FormatResponseHeading(resp, QStringLiteral("B10:G10")); });
        SheetStep([&] { AlignResponseNumbers(resp, QStringLiteral("D11:F%1").arg(T), true); });
        SheetStep([&] { WriteAmountFormulas(resp, 6, 12, T); });
        CurrentRow = T + 3;
        SheetStep([&] {
            resp.setValue(T + 3, 1, QStringLiteral("Additional Comments"));
            resp.cells(T + 3, 1).setBold(true);
        });
        // FrameCommentsBlock is given no row, so CurrentRow has to be set before the call.
        CurrentRow = T + 4;
        const int B = T + 4;
        FrameCommentsBlock(SheetModule::Catalogue);
        CurrentRow = T + 13;
        // Copies the two credit lines from the thumbnail sheet, where WriteCatalogHeader put them
        // 3 and 4 rows below the last product. Changing that distance there means changing it here
        // too.
        SheetStep([&] { item.range(QStringLiteral("A%1:A%2").arg(R + 3).arg(R + 4)).copyTo(resp.range(cell(QStringLiteral("A"), T + 13))); });
        CurrentRow = T + 16;
        SheetStep([&] { PlaceLogo(resp, T + 16); });
        // CurrentRow is T + 16 here, so the fill ends at row T + 11, two rows above the credit
        // lines. With T = 14 it covers A5:G25.
        SheetStep([&] { resp.range(QStringLiteral("A5:G%1").arg(CurrentRow - 5)).setInterior(36); });
        // Has to follow the fill above, which also covers these cells: it clears the colour again
        // from the contact boxes and from the six rows of the comments block.
        SheetStep([&] {
            resp.range(QStringLiteral("C6:E8")).setInterior(xl::xlNone);
            resp.range(QStringLiteral("A%1:F%2").arg(B).arg(B + 5)).setInterior(xl::xlNone);
        });
        SheetStep([&] {
            for (int row = 6; row <= 8; ++row)
                resp.setRowHeight(row, 16);
        });
        SheetStep([&] {
            resp.setColumnWidth(1, 3.86);
            resp.setColumnWidth(2, 11);
            for (int column = 4; column <= 6; ++column)
                resp.setColumnWidth(column, 12);
        });
        // Only the headings over price, quantity and amount are aligned here, to match the
        // right-aligned numbers below them.
        SheetStep([&] { AlignResponseNumbers(resp, QStringLiteral("D10:F10"), false); });
        SheetStep([&] { resp.columns(QStringLiteral("C")).autoFitColumns(); });
    } catch (const ProgramEnd&) {
        CurrentRow = R;
        throw;
    } catch (...) {
        SheetReportError(QString());
    }
    CurrentRow = R;
}
