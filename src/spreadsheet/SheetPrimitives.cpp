/*
 * Writes values and pictures into the sheets, scales the pictures and formats ranges, for the
 * catalogue and the offer alike; SheetModule selects whose counters, widths and error handling
 * apply. A picture passes through PutCell, which finds, checks, converts and inserts the file,
 * then SizeInsertedPicture, which scales it and sets the column width, and SetPictureRowHeight.
 * The sizing and formatting helpers work on the active sheet, so the right sheet must be activated
 * first. PutCell and the range helpers keep their failures through SheetStep, while the value
 * readers and PutNumberCell throw to the caller.
 */
#include "spreadsheet/SheetPrimitives.h"

#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetState.h"

#include "catalogue/NumberFormat.h"
#include "core/NumberInput.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Workbook.h"
#include "platform/Yield.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cfenv>
#include <cmath>

namespace {

// The workbook, in the layer below the pictures, converts a picture it cannot
// take as it is: it reads it through the picture workers, as every picture
// placed here is read.
const bool kWorkbookReadsThroughWorkers = [] {
    // The constant exists for its initialiser, which registers the decoder during start-up without
    // a call from elsewhere.
    zk::SetPictureDecoder([](const QString& path) { return PictureClient::Decode(path); });
    return true;
}();

// Rounding of the sizes: halves go to the even neighbour.
int roundEven(double v)
{
    // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
    // 4.
    return int(std::nearbyint(v));
}

// The picture file the workbook takes: PNG, JPEG, BMP and GIF as they are,
// other formats converted once into a PNG work file of the run.
QString insertablePath(const QString& path)
{
    // Only the file's suffix decides here; the content is not looked at.
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList direct = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("bmp"), QStringLiteral("gif")};
    if (direct.contains(suffix))
        return path;
    // The hash of the full path keeps pictures of the same name from different folders apart in
    // the one work folder.
    const QString work = QDir(SheetWorkFolder()).filePath(
        QStringLiteral("%1-%2.png").arg(qHash(QFileInfo(path).absoluteFilePath())).arg(QFileInfo(path).completeBaseName()));
    // A picture used again in the run, for instance as thumbnail and at full scale, is not
    // converted twice.
    if (QFileInfo(work).isFile())
        return work;
    QImage image = PictureClient::Decode(path);
    if (image.isNull())
        image = PictureClient::LoadWithFreeImage(path);
    if (image.isNull())
        throw zk::AppError(zk::RuntimeError::InvalidPicture, zk::kRuntimeSource,
                           QStringLiteral("Invalid picture: %1").arg(QFileInfo(path).fileName()));
    if (!image.save(work, "PNG"))
        zk::throwFileError(work, QStringLiteral("write"));
    return work;
}

// A picture goes into the workbook once the picture checks have read its
// header (the workbook takes the file as it is); one they refuse as too large
// or damaged is left out, with the reason the import gives kept for the run's
// message. A format only FreeImage reads is left to the conversion.
bool pictureAccepted(const QString& path)
{
    // Cleared first so that the failure read below belongs to this picture and not to an earlier
    // one.
    PictureIO::ClearFailure();
    QSize size;
    if (PictureClient::ReadHeader(path, size))
        return true;
    // A header that could not be read is no refusal as long as the picture is not too large and
    // passes the pre-checks; insertablePath then converts it or throws.
    if (PictureIO::LastFailure() != PictureIO::Failure::TooLarge && PictureClient::PassesPreChecks(path))
        return true;
    SheetReportMessage(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), PictureIO::FailureReason(path)));
    return false;
}

// The picture's size as stored, read by a picture worker (for a format the
// workbook's own look at headers does not know); invalid when unreadable.
QSize storedSizeOf(const QString& path)
{
    QSize size;
    PictureIO::HeaderInfo header;
    return PictureClient::ReadHeader(path, size, header) ? header.storedSize : QSize();
}

// Tries the path as written, then a spelling that differs in case, which matters on case-sensitive
// file systems. A folder does not count; the result is empty when no file is found.
QString foundFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    if (QFileInfo(path).isFile())
        return path;
    const QString found = zk::FindCaseInsensitive(path);
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

// Raises error 91 where a missing workbook or sheet would otherwise be a null dereference, so that
// SheetStep can keep it like another failure.
zk::Worksheet& activeSheet()
{
    if (!ExcelWorkbook || !ExcelWorkbook->activeSheet())
        throw zk::AppError(91, zk::kRuntimeSource, QStringLiteral("Object variable or With block variable not set"));
    return *ExcelWorkbook->activeSheet();
}

zk::Worksheet& sheetOf(zk::Worksheet* sheet)
{
    if (!sheet)
        throw zk::AppError(91, zk::kRuntimeSource, QStringLiteral("Object variable or With block variable not set"));
    return *sheet;
}

}  // namespace

bool IsPresent(const QVariant& value)
{
    return value.isValid() && !value.isNull() && !value.toString().isEmpty();
}

// Null is error 94 and a text that is no number is a type mismatch. SheetReportError ends the run
// on a type mismatch, so a caller inside a SheetStep should expect more than a skipped cell.
double AsNumber(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw zk::AppError(94, zk::kRuntimeSource, QStringLiteral("Invalid use of Null"));
    const int t = value.typeId();
    if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float
        || t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Bool)
        return value.toDouble();
    // A text holding a number: the stored point form first, then as a person
    // types it under the desktop's locale ("2,5", "1.234,56" on a German one).
    const QString text = value.toString();
    // The order matters for texts that both readers accept: the stored form wins over the locale's
    // reading.
    std::optional<double> n = NumberInput::ReadStored(text);
    if (!n)
        n = NumberInput::Read(text);
    if (!n)
        throw zk::AppError(zk::RuntimeError::TypeMismatch, zk::kRuntimeSource, QStringLiteral("Type mismatch"));
    return *n;
}

// Null and blank texts count as zero here, before AsNumber could throw on them; other texts that
// hold no number still throw.
bool IsNonZero(const QVariant& value)
{
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        return false;
    return AsNumber(value) != 0;
}

QString AsText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw zk::AppError(94, zk::kRuntimeSource, QStringLiteral("Invalid use of Null"));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 becomes "0.3" and not
    // "0.30000000000000004".
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

// Values that hold a number get the general number format, others their stored text; Null throws
// as in AsText.
QString MeasureText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw zk::AppError(94, zk::kRuntimeSource, QStringLiteral("Invalid use of Null"));
    return NumberInput::HoldsNumber(value) ? NumberFormat::General(value.toDouble()) : NumberFormat::Stored(value);
}

QString PlainPicturePath(const QString& folder, const QVariant& name)
{
    const QString n = name.isNull() ? QString() : name.toString();
    // Only a bare file name is accepted, so the result lies directly in the folder: "a.jpg" is
    // joined to it, while "sub/a.jpg" or ".." gives an empty path, which foundFile later treats as
    // no picture.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QLatin1Char('/'))
        || n.contains(QLatin1Char('\\')) || n.contains(QChar(0)))
        return QString();
    return QDir(folder).filePath(n);
}

QString LogoPath()
{
    return foundFile(zk::ProgramPath(QStringLiteral("jsfiles/Logo.jpg")));
}

// A missing logo file is passed over silently, but a failing insertion reaches the caller, as
// nothing is trapped here.
void PlaceLogo(zk::Worksheet& sheet, int row)
{
    const QString logo = LogoPath();
    if (logo.isEmpty())
        return;
    zk::Picture& p = sheet.insertPicture(logo, row, 1);
    sheet.addHyperlink(p, QStringLiteral("http://") + kMakerWebAddress);
}

// Stores a real number with a display format, where PutCell would store text. Failures pass to the
// caller.
void PutNumberCell(double value, int row, int column, const QString& numberFormat)
{
    zk::Worksheet& sheet = sheetOf(ItemWorksheet);
    sheet.activate();
    sheet.setValue(row, column, value);
    sheet.cells(row, column).setNumberFormat(numberFormat);
}

// kind 2 places a full-scale picture, kind 1 a thumbnail linked to its full-scale row, and other
// kinds write text. The whole cell is one step: a failure is kept and the caller goes on with the
// next cell. A picture that is not found leaves its cell empty without a message.
void PutCell(SheetModule module, const QVariant& value, int row, int column, int kind)
{
    SheetStep([&] {
        if (kind == 2) {
            const QString path = foundFile(value.toString());
            if (path.isEmpty() || !pictureAccepted(path))
                return;
            zk::Worksheet& sheet = sheetOf(FullScaleWorksheet);
            // SizeInsertedPicture looks up the active sheet by itself, so without this it would
            // resize a picture on another sheet.
            sheet.activate();
            const QString picture = insertablePath(path);
            sheet.insertPicture(picture, row, column, storedSizeOf(picture));
            SizeInsertedPicture(module, row, column, false, picture);
            return;
        }
        zk::Worksheet& sheet = sheetOf(ItemWorksheet);
        sheet.activate();
        if (kind == 1) {
            const QString path = foundFile(value.toString());
            if (path.isEmpty() || !pictureAccepted(path))
                return;
            const QString file = insertablePath(path);
            zk::Picture& picture = sheet.insertPicture(file, row, column, storedSizeOf(file));
            // Must follow the insertion directly, because it takes the last picture of the sheet
            // as the one to size.
            SizeInsertedPicture(module, row, column, true, file);
            int& count = module == SheetModule::Catalogue ? PictureCount : OfferPictureCount;
            ++count;
            // The link relies on the full-scale picture standing in the same row: a thumbnail in
            // row 12 points to A12 of that sheet. The quotes are needed because a sheet name may
            // contain spaces.
            sheet.addHyperlink(picture, QString(),
                               QStringLiteral("'%1'!A%2").arg(sheetOf(FullScaleWorksheet).name()).arg(row));
            return;
        }
        // Numbers are written as text too, and Null as an empty string.
        sheet.setValue(row, column, value.isNull() ? QVariant(QString()) : QVariant(value.toString()));
    });
}

// Scales the newest picture of the active sheet into the thumbnail or full-scale box and fits
// column and row to it. Each step is trapped on its own, so a failing width still lets the height
// be set; the failure is remembered for SetPictureRowHeight.
void SizeInsertedPicture(SheetModule module, int row, int column, bool isThumbnail, const QString& path)
{
    const bool catalogue = module == SheetModule::Catalogue;
    zk::Worksheet& sheet = activeSheet();
    const auto pictures = sheet.pictures();
    if (pictures.empty())
        return;
    zk::Picture& picture = *pictures.back();
    bool failed = false;
    // The catalogue keeps each failing step; the offer passes them over.
    auto step = [&](auto&& f) {
        if (catalogue) {
            if (!SheetStep(f))
                failed = true;
            return;
        }
        try {
            f();
        } catch (const ProgramEnd&) {
            throw;
        } catch (...) {
            failed = true;
        }
    };
    int w = 0, h = 0;
    const int box = isThumbnail ? kThumbnailBox : kFullScaleBox;
    // The header was read when the picture went in: measure from it.
    step([&] {
        const QSize size = picture.pixelSize();
        if (size.isValid() && !size.isEmpty()) {
            w = size.width();
            h = size.height();
            FitSizeIntoBox(w, h, box, box);
        } else {
            FitPictureSize(w, h, path, box, box);
        }
    });
    step([&] { picture.setWidth(w); });
    step([&] { picture.setHeight(h); });
    // Read back from the picture, so the column follows the width it really has, even if setting
    // it failed.
    const double width = picture.width();
    // Only full-scale pictures raise the maximum, which is kept per module across calls.
    double& widest = catalogue ? MaxPictureWidth : OfferMaxPictureWidth;
    if (!isThumbnail && widest < width)
        widest = width;
    // The column grows with the picture: a width of 106 gives 106 / 5.3 + 4 = 24.
    step([&] { sheet.setColumnWidth(column, width / 5.3 + 4); });
    if (catalogue)
        zk::DoEvents();
    SetPictureRowHeight(module, sheet, picture, row, failed);
}

// Gives the row the picture's height plus a margin of 4. The catalogue caps it, so a picture 407
// high gets 409 and not 411. The offer tries the full height and, if that or an earlier sizing
// step failed, sets picture and row both to 400.
void SetPictureRowHeight(SheetModule module, zk::Worksheet& sheet, zk::Picture& picture, int row, bool failedBefore)
{
    const double height = picture.height() + 4;
    if (module == SheetModule::Catalogue) {
        // 409 points is the highest row the sheet takes.
        SheetStep([&] { sheet.setRowHeight(row, qMin(height, 409.0)); });
        return;
    }
    bool failed = failedBefore;
    try {
        sheet.setRowHeight(row, height);
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // Last attempt for the offer: a failure here is dropped, and only ProgramEnd goes on to
        // the caller.
        try {
            picture.setHeight(400);
            sheet.setRowHeight(row, 400);
        } catch (const ProgramEnd&) {
            throw;
        } catch (...) {
        }
    }
}

// Shrinks a size to fit the box and never enlarges it. For 400 x 300 in a 100 x 100 box the scales
// are 0.25 and 0.33; the smaller one gives 100 x 75. Sizes or boxes of zero or less are left
// unchanged.
void FitSizeIntoBox(int& width, int& height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return;
    if (width < boxWidth && height < boxHeight)
        return;
    // One scale for both sides: the picture keeps its proportions.
    const double scale = qMin(double(boxWidth) / width, double(boxHeight) / height);
    if (scale >= 1)
        return;
    // A very flat picture must not vanish: 1000 x 2 in a 100 x 100 box scales to a height of 0.2,
    // which rounds to 0 and is raised to 1.
    const int w = qMax(1, roundEven(width * scale));
    const int h = qMax(1, roundEven(height * scale));
    width = qMin(w, boxWidth);
    height = qMin(h, boxHeight);
}

// Asks for the headers of all pictures of the rows in one go, so that the later single reads can
// be answered from it. It has no result and swallows every failure.
void MeasurePicturesAhead(const zk::Recordset& rows, const QString& pictureField, const QString& pictureFolder,
                          const QString& thumbField, const QString& thumbFolder)
{
    try {
        const int picture = rows.fieldIndex(pictureField), thumb = rows.fieldIndex(thumbField);
        QStringList paths;
        for (const QVariantList& row : rows.rows()) {
            // A negative index means the query lacks the field, which is then left out.
            if (picture >= 0)
                paths.append(PlainPicturePath(pictureFolder, row.value(picture)));
            if (thumb >= 0)
                paths.append(PlainPicturePath(thumbFolder, row.value(thumb)));
        }
        PictureAnswers::Prefetch(PictureWorkers::Op::Header, paths);
    } catch (...) {
        // (Only time is lost: each picture is then measured on its own.)
    }
}

// True means that nothing was thrown, not that the header was read: when it cannot be read, the
// caller's own width and height are fitted instead.
bool FitPictureSize(int& width, int& height, const QString& path, int boxWidth, int boxHeight)
{
    try {
        // The size comes from the file's header; the picture is not decoded.
        QSize size;
        if (PictureClient::ReadHeader(path, size)) {
            height = size.height();
            width = size.width();
        }
        FitSizeIntoBox(width, height, boxWidth, boxHeight);
        return true;
    } catch (...) {
        return false;
    }
}

void FormatCellRange(const QString& column, int firstRow, int lastRow, bool merge, bool wrap, int horizontalCode,
                     int verticalCode, bool shrink, bool bold, int fontSize)
{
    // The range is taken before the trap: a bad column fails into the caller.
    const zk::XlRange range = activeSheet().range(QStringLiteral("%1%2:%1%3").arg(column).arg(firstRow).arg(lastRow));
    // Each property is its own step, so one that the sheet refuses does not stop the others.
    SheetStep([&] { range.setMergeCells(merge); });
    SheetStep([&] { range.setWrapText(wrap); });
    SheetStep([&] { range.setShrinkToFit(shrink); });
    // Vertical code 0 is top and other values bottom; horizontal code 0 is right, 1 centre and
    // other values left.
    SheetStep([&] { range.setVerticalAlignment(verticalCode == 0 ? zk::xl::xlTop : zk::xl::xlBottom); });
    SheetStep([&] { range.setBold(bold); });
    SheetStep([&] {
        range.setHorizontalAlignment(horizontalCode == 0 ? zk::xl::xlRight
                                     : horizontalCode == 1 ? zk::xl::xlCenter
                                                           : zk::xl::xlLeft);
    });
    // Size 0 leaves the font alone; another size also removes underline and effects and resets the
    // font colour to automatic.
    if (fontSize != 0) {
        SheetStep([&] {
            range.setFontSize(fontSize);
            range.apply([](zk::CellFormat& f) {
                f.strikethrough = f.superscript = f.subscript = f.outlineFont = f.shadow = false;
                f.underline = zk::xl::xlUnderlineStyleNone;
                f.fontColorIndex = zk::xl::xlColorIndexAutomatic;
            });
        });
    }
}

// Also splits merged cells in the range, so a caller that wants them merged must merge afterwards,
// as the two frame functions do.
void ApplyBoxAlignment(zk::Worksheet& sheet, const QString& address, int horizontal)
{
    const zk::XlRange range = sheet.range(address);
    range.apply([horizontal](zk::CellFormat& f) {
        f.horizontalAlignment = horizontal;
        f.verticalAlignment = zk::xl::xlBottom;
        f.wrapText = false;
        f.orientation = 0;
        f.indentLevel = 0;
        f.shrinkToFit = false;
    });
    range.setMergeCells(false);
}

// The framing is a single step: if one call fails, the ones after it are skipped and one message
// is kept.
void MergeAndFrameRange(const QString& firstCell, const QString& lastCell)
{
    SheetStep([&] {
        zk::Worksheet& sheet = activeSheet();
        const QString address = firstCell + QLatin1Char(':') + lastCell;
        ApplyBoxAlignment(sheet, address, zk::xl::xlCenter);
        const zk::XlRange range = sheet.range(address);
        range.merge();
        range.setInterior(2);
        range.setOutline(zk::xl::xlContinuous, zk::xl::xlMedium);
        range.setBorder(zk::xl::xlInsideVertical, zk::xl::xlLineStyleNone);
    });
}

// Frames six rows over columns A to F: from row 10 this is A10:F15. For the catalogue the current
// row then moves to 16, even if the framing failed; for the offer it stays, and the caller has to
// advance it.
void FrameCommentsBlock(SheetModule module)
{
    int& row = module == SheetModule::Catalogue ? CurrentRow : OfferCurrentRow;
    SheetStep([&] {
        zk::Worksheet& sheet = activeSheet();
        const QString address = QStringLiteral("A%1:F%2").arg(row).arg(row + 5);
        ApplyBoxAlignment(sheet, address, zk::xl::xlCenter);
        const zk::XlRange range = sheet.range(address);
        range.merge();
        range.setBorder(zk::xl::xlDiagonalDown, zk::xl::xlLineStyleNone);
        range.setBorder(zk::xl::xlDiagonalUp, zk::xl::xlLineStyleNone);
        range.setOutline(zk::xl::xlContinuous, zk::xl::xlMedium);
    });
    if (module == SheetModule::Catalogue)
        row += 6;
}
