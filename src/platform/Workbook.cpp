/*
 * Models a spreadsheet workbook in memory and writes it as an xlsx file through libxlsxwriter.
 * Ranges resolve addresses and change the cells, merges and sizes their Worksheet holds; nothing
 * touches the target file until Workbook::saveAs. There a Writer walks each sheet, turns cell
 * formats into shared writer formats and R1C1 formulas into A1 form, and hands everything over
 * before the book is closed. Rows and columns count from 1 throughout the model and become
 * zero-based only in the Writer's calls. Refused input ends in an AppError, mostly through fail().
 */
#include "platform/Workbook.h"

#include "platform/Error.h"
#include "platform/FileWriter.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <list>

#include <locale.h>

namespace zk {

namespace {

// The error number that goes with each message raised through fail().
constexpr int kAppDefined = 1004;

// Set through SetPictureDecoder and read while a sheet is written. It is atomic because setting
// and saving may happen on different threads. While it is null, pictures in formats the writer
// cannot take directly make the save fail.
std::atomic<PictureDecoder> g_pictureDecoder{nullptr};

[[noreturn]] void fail(const QString& what)
{
    throw AppError(kAppDefined, QStringLiteral("Tabulex"), what);
}

// The writer prints every number of the file (cell values, formula results,
// widths, heights, font sizes, picture offsets) with the C library's printf,
// which follows the thread's number locale: "2,5" under a German desktop is
// no number in the file format. While it lives, this thread formats numbers
// the C way, whatever locale the process runs under; its other categories
// stay as they were.
class CNumericLocale {
public:
    // The current locale is duplicated first because uselocale may return the handle of the global
    // locale, which newlocale does not accept as a base. On success newlocale takes over the
    // duplicate; on failure the duplicate is still ours and is freed. A throw here leaves the
    // thread's locale untouched, as uselocale has not yet switched it.
    CNumericLocale()
    {
        const locale_t base = duplocale(uselocale(locale_t(nullptr)));
        if (base != locale_t(nullptr)) {
            m_locale = newlocale(LC_NUMERIC_MASK, "C", base);
            if (m_locale == locale_t(nullptr))
                freelocale(base);
        }
        if (m_locale == locale_t(nullptr))
            fail(QStringLiteral("Cannot select the number format of the file"));
        m_previous = uselocale(m_locale);
    }
    // The thread must leave the locale before it is freed. The object has to be destroyed on the
    // thread that made it, since uselocale acts on the calling thread only.
    ~CNumericLocale()
    {
        uselocale(m_previous);
        freelocale(m_locale);
    }
    // A copy would free the same locale twice.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_locale = locale_t(nullptr);
    // The handle to go back to. It is borrowed, not owned, so the destructor never frees it.
    locale_t m_previous = locale_t(nullptr);
};

// The single-byte Windows-1252 form of a text (characters outside the code
// page become "?"); codes 0x80..0x9F that the page leaves undefined stand for
// the C1 control of the same value.
QByteArray Cp1252Bytes(const QString& text)
{
    // The index plus 0x80 is the resulting byte: 0x20AC at index 0 gives 0x80, and 0x0178 at index
    // 31 gives 0x9F.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QByteArray out;
    // The loop goes by UTF-16 unit, so a character stored as a surrogate pair comes out as two
    // question marks, and the length of the result equals the length of the text in units.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        int code = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            code = u;
        } else {
            for (int i = 0; i < 32; ++i)
                if (high[i] == u)
                    code = 0x80 + i;
        }
        out.append(char(code));
    }
    return out;
}

// The classic 16-bit hash of a sheet password, over its single-byte codes:
// from the last character to the first, a 15-bit rotate left and an XOR.
quint16 LegacySheetHash(const QByteArray& password)
{
    unsigned hash = 0;
    // Bit 14 wraps round to bit 0 and the mask drops bit 15: 0x4000 becomes 0x0001.
    auto rotate = [](unsigned h) { return ((h >> 14) & 0x01) | ((h << 1) & 0x7fff); };
    for (qsizetype i = password.size() - 1; i >= 0; --i)
        hash = rotate(hash) ^ uchar(password[i]);
    hash = rotate(hash);
    hash ^= unsigned(password.size());
    hash ^= 0xCE4B;
    return quint16(hash & 0xFFFF);
}

// Reads a PNG's or JPEG's header: the size in pixels and the resolution the
// writer takes from it (pHYs, JFIF; 96 dots per inch when the file states
// none), seeking from segment to segment without reading the picture data.
// False for other formats or a header it cannot follow.
bool ReadPictureHeader(QIODevice& file, QSize* size, double* dpiX, double* dpiY)
{
    *dpiX = 96;
    *dpiY = 96;
    // A failed seek yields an empty array and the end of the file a short one, so each use checks
    // the size before it indexes.
    auto readAt = [&](qint64 at, int n) {
        return file.seek(at) ? file.read(n) : QByteArray();
    };
    auto u16 = [](const QByteArray& b, int at) { return (uchar(b[at]) << 8) | uchar(b[at + 1]); };
    auto u32 = [&](const QByteArray& b, int at) { return (quint32(u16(b, at)) << 16) | quint32(u16(b, at + 2)); };
    const QByteArray start = readAt(0, 8);
    bool found = false;
    // A PNG is a signature of 8 bytes followed by chunks: length, type, data and checksum, with 4
    // bytes each for all but the data. Seventeen bytes cover a chunk's head and the nine data
    // bytes of pHYs.
    if (start == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        qint64 at = 8;
        // The limit on the number of steps ends the walk in a damaged or very long file. If the
        // size was found by then, it still counts.
        for (int guard = 0; guard < 64; ++guard) {
            const QByteArray chunk = readAt(at, 17);
            if (chunk.size() < 8)
                break;
            const quint32 length = u32(chunk, 0);
            const QByteArray type = chunk.mid(4, 4);
            if (type == "IHDR" && chunk.size() >= 16) {
                *size = QSize(int(u32(chunk, 8)), int(u32(chunk, 12)));
                found = true;
            } else if (type == "pHYs" && chunk.size() >= 17) {
                // Unit 1 means dots per metre, and an inch is 0.0254 m: 3780 becomes 96.012 dots
                // per inch. With any other unit the two values give only a ratio, so the default
                // of 96 stays.
                if (uchar(chunk[16]) == 1) {
                    *dpiX = u32(chunk, 8) * 0.0254;
                    *dpiY = u32(chunk, 12) * 0.0254;
                }
                break;
            } else if (type == "IDAT" || type == "IEND") {
                // pHYs has to stand before the image data, so nothing of interest can follow.
                break;
            }
            // The 12 bytes are length, type and checksum. The 13 data bytes of IHDR, which starts
            // at 8, put the next chunk at 8 + 12 + 13 = 33.
            at += 12 + qint64(length);
        }
    } else if (start.size() >= 2 && start[0] == 'B' && start[1] == 'M') {
        // A BMP: its info header's size (a row order stored as the height's
        // sign), the resolution taken as the screen's as the readers take it.
        const QByteArray info = readAt(14, 12);
        auto le32 = [](const QByteArray& b, int at) {
            return qint32(quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
                          | quint32(uchar(b[at + 3])) << 24);
        };
        if (info.size() >= 12) {
            const qint32 header = le32(info, 0);
            if (header == 12) {   // the old core header: 16-bit sizes
                *size = QSize(uchar(info[4]) | uchar(info[5]) << 8, uchar(info[6]) | uchar(info[7]) << 8);
                found = true;
            } else if (header >= 40) {
                const qint32 h = le32(info, 8);
                // The smallest 32-bit number has no positive counterpart, so negating it would
                // overflow.
                if (h != std::numeric_limits<qint32>::min()) {
                    *size = QSize(le32(info, 4), h < 0 ? -h : h);
                    found = true;
                }
            }
        }
    } else if (start.size() >= 4 && uchar(start[0]) == 0xFF && uchar(start[1]) == 0xD8) {
        // After the two-byte start marker come segments of a two-byte marker and a two-byte
        // length, all high byte first.
        qint64 at = 2;
        for (int guard = 0; guard < 256; ++guard) {
            const QByteArray seg = readAt(at, 16);
            if (seg.size() < 4 || uchar(seg[0]) != 0xFF)
                break;
            const int marker = u16(seg, 0);
            const int length = u16(seg, 2);
            if (marker == 0xFFE0 && seg.size() >= 16) {
                const int units = uchar(seg[11]);
                const int xd = u16(seg, 12), yd = u16(seg, 14);
                if (units == 1) {
                    *dpiX = xd;
                    *dpiY = yd;
                } else if (units == 2) {
                    *dpiX = xd * 2.54;
                    *dpiY = yd * 2.54;
                }
                // A density of 1 dot is not taken as a real resolution and is replaced by the
                // default.
                if (*dpiX == 1)
                    *dpiX = 96;
                if (*dpiY == 1)
                    *dpiY = 96;
            }
            // The frame headers that carry the size lie in 0xFFC0 to 0xFFCF. The three excluded
            // codes in that span mark other kinds of segment.
            const bool frame = marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 && marker != 0xFFCC;
            // A frame header stores the height at byte 5 before the width at byte 7, hence the
            // swapped order in the QSize.
            if (frame && seg.size() >= 9) {
                *size = QSize(u16(seg, 7), u16(seg, 5));
                found = true;
                break;
            }
            // After the start of scan comes compressed data without segment lengths. A length
            // below 2 cannot be right, because the length counts its own two bytes, and following
            // it could stop the walk from moving forward.
            if (marker == 0xFFDA || length < 2)
                break;
            // The length leaves out the two marker bytes: a segment at 2 with length 16 is
            // followed by one at 2 + 2 + 16 = 20.
            at += 2 + length;
        }
    }
    // Writer::insertPicture divides by the resolution, so zero must not get out of here.
    if (*dpiX <= 0)
        *dpiX = 96;
    if (*dpiY <= 0)
        *dpiY = 96;
    // Sizes too large for an int have turned negative by now and are refused together with zero.
    return found && size->width() > 0 && size->height() > 0;
}

// True for the two special values and for anything not positive. In these cases the writer sets no
// color and leaves its default.
bool isAutomaticOrNone(int colorIndex)
{
    return colorIndex == xl::xlColorIndexAutomatic || colorIndex == xl::xlColorIndexNone || colorIndex <= 0;
}

}  // namespace

// ---------------------------------------------------------------- addresses

int ColumnNumber(const QString& letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar ch : letters) {
        const QChar c = ch.toUpper();
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return 0;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n <= xl::kMaxColumns ? n : 0;
}

// The reverse of ColumnNumber. Subtracting 1 before each division makes up for the missing zero
// digit: 28 gives remainder 1, "B", then 27 / 26 = 1, "A", so "AB". Zero and negative numbers give
// an empty text.
QString ColumnLetters(int column)
{
    QString s;
    while (column > 0) {
        const int r = (column - 1) % 26;
        s.prepend(QChar('A' + r));
        column = (column - 1) / 26;
    }
    return s;
}

static bool parseCell(const QString& text, int* row, int* column)
{
    // At most seven digits are taken, so the row number fits an int before it is compared with the
    // sheet's limit.
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    *column = ColumnNumber(m.captured(1));
    *row = m.captured(2).toInt();
    return *column >= 1 && *row >= 1 && *row <= xl::kMaxRows;
}

// Accepts one cell, two cells, whole columns or whole rows, with or without "$". A single column
// such as "C" counts as a whole column, while a single row has to be written "5:5". The corners
// may come in any order: "C5:A2" gives rows 2 to 5 and columns 1 to 3.
RangeRef RangeRef::parse(const QString& address)
{
    const QString a = address.trimmed();
    const QStringList parts = a.split(QLatin1Char(':'));
    // The declared return type only lets the branches say "return bad()"; fail() throws, so no
    // range ever comes back from it.
    auto bad = [&]() -> RangeRef { fail(QStringLiteral("Method 'Range' failed: \"%1\" is not a cell address").arg(address)); };
    if (parts.isEmpty() || parts.size() > 2)
        return bad();
    static const QRegularExpression colOnly(QStringLiteral("^\\$?([A-Za-z]{1,3})$"));
    static const QRegularExpression rowOnly(QStringLiteral("^\\$?([0-9]{1,7})$"));
    const QString first = parts.first().trimmed();
    const QString last = parts.last().trimmed();
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // With only one part, first and last are the same text, which makes a single cell its own
    // opposite corner.
    if (parseCell(first, &r1, &c1) && parseCell(last, &r2, &c2)) {
        // cells
    } else if (colOnly.match(first).hasMatch() && colOnly.match(last).hasMatch()) {
        c1 = ColumnNumber(colOnly.match(first).captured(1));
        c2 = ColumnNumber(colOnly.match(last).captured(1));
        if (!c1 || !c2)
            return bad();
        r1 = 1;
        r2 = xl::kMaxRows;
    } else if (parts.size() == 2 && rowOnly.match(first).hasMatch() && rowOnly.match(last).hasMatch()) {
        r1 = first.mid(first.startsWith(QLatin1Char('$')) ? 1 : 0).toInt();
        r2 = last.mid(last.startsWith(QLatin1Char('$')) ? 1 : 0).toInt();
        if (r1 < 1 || r2 < 1 || r1 > xl::kMaxRows || r2 > xl::kMaxRows)
            return bad();
        c1 = 1;
        c2 = xl::kMaxColumns;
    } else {
        return bad();
    }
    return RangeRef{qMin(r1, r2), qMin(c1, c2), qMax(r1, r2), qMax(c1, c2)};
}

// Gives the plain form without "$". Whole columns are tested first, so a range over the entire
// sheet is written in column form.
QString RangeRef::address() const
{
    if (wholeColumns())
        return ColumnLetters(left) + QLatin1Char(':') + ColumnLetters(right);
    if (wholeRows())
        return QStringLiteral("%1:%2").arg(top).arg(bottom);
    const QString a = ColumnLetters(left) + QString::number(top);
    if (top == bottom && left == right)
        return a;
    return a + QLatin1Char(':') + ColumnLetters(right) + QString::number(bottom);
}

// ---------------------------------------------------------------- pictures, protection

void Picture::setWidth(double points)
{
    // The comparison is false for NaN, so isfinite is what refuses it. Zero is allowed here and
    // gets a tiny scale when the picture is written.
    if (points < 0 || !std::isfinite(points))
        fail(QStringLiteral("Unable to set the Width property of the Picture class"));
    m_width = points;
}

void Picture::setHeight(double points)
{
    if (points < 0 || !std::isfinite(points))
        fail(QStringLiteral("Unable to set the Height property of the Picture class"));
    m_height = points;
}

SheetProtection SheetProtection::formattingSortingFiltering()
{
    SheetProtection p;
    p.allowFormattingCells = true;
    p.allowFormattingColumns = true;
    p.allowFormattingRows = true;
    p.allowSorting = true;
    p.allowFiltering = true;
    return p;
}

// ---------------------------------------------------------------- XlRange

void XlRange::setValue(const QVariant& value) const
{
    const RangeRef r = m_sheet->clampToUsed(m_ref);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            m_sheet->setValue(row, col, value);
}

void XlRange::setFormulaR1C1(const QString& input) const
{
    const RangeRef r = m_sheet->clampToUsed(m_ref);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            m_sheet->setFormulaR1C1(row, col, input);
}

// A range of several cells answers with its upper-left cell, and reading a missing cell does not
// create it.
QVariant XlRange::value() const
{
    return m_sheet->value(m_ref.top, m_ref.left);
}

// Only value and formula go; format and link stay. The emptied cells remain in the map and
// therefore still count in usedRange().
void XlRange::clearContents() const
{
    const RangeRef r = m_sheet->clampToUsed(m_ref);
    for (auto& [key, cell] : m_sheet->m_cells) {
        if (r.contains(key.first, key.second)) {
            cell.value = QVariant();
            cell.formulaR1C1.clear();
        }
    }
}

// The single path for the format setters below. cellRef creates the cells that are missing, so
// formatting an empty area makes it part of the used range and lets the writer store it as
// formatted blanks.
void XlRange::apply(const std::function<void(CellFormat&)>& change) const
{
    const RangeRef r = m_sheet->clampToUsed(m_ref);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            change(m_sheet->cellRef(row, col).format);
}

void XlRange::setBold(bool on) const { apply([on](CellFormat& f) { f.bold = on; }); }
void XlRange::setItalic(bool on) const { apply([on](CellFormat& f) { f.italic = on; }); }
void XlRange::setFontName(const QString& name) const { apply([name](CellFormat& f) { f.fontName = name; }); }
void XlRange::setFontSize(double points) const
{
    if (points < 1 || points > 409)
        fail(QStringLiteral("Unable to set the Size property of the Font class"));
    apply([points](CellFormat& f) { f.fontSize = points; });
}
void XlRange::setFontColorIndex(int ci) const { apply([ci](CellFormat& f) { f.fontColorIndex = ci; }); }
void XlRange::setUnderline(int style) const { apply([style](CellFormat& f) { f.underline = style; }); }
void XlRange::setHorizontalAlignment(int a) const { apply([a](CellFormat& f) { f.horizontalAlignment = a; }); }
void XlRange::setVerticalAlignment(int a) const { apply([a](CellFormat& f) { f.verticalAlignment = a; }); }
void XlRange::setWrapText(bool on) const { apply([on](CellFormat& f) { f.wrapText = on; }); }
void XlRange::setShrinkToFit(bool on) const { apply([on](CellFormat& f) { f.shrinkToFit = on; }); }
void XlRange::setOrientation(int d) const { apply([d](CellFormat& f) { f.orientation = d; }); }
void XlRange::setIndentLevel(int l) const { apply([l](CellFormat& f) { f.indentLevel = l; }); }
void XlRange::setNumberFormat(const QString& nf) const { apply([nf](CellFormat& f) { f.numberFormat = nf; }); }
void XlRange::setLocked(bool on) const { apply([on](CellFormat& f) { f.locked = on; }); }

void XlRange::setInterior(int colorIndex, int pattern, int patternColorIndex) const
{
    // The palette has 56 entries. The automatic and none values are let through first, since they
    // are not indexes into it.
    if (!isAutomaticOrNone(colorIndex) && colorIndex > 56)
        fail(QStringLiteral("Unable to set the ColorIndex property of the Interior class"));
    apply([=](CellFormat& f) {
        f.interiorColorIndex = colorIndex;
        f.pattern = pattern;
        f.patternColorIndex = patternColorIndex;
    });
}

void XlRange::setBorder(int which, int lineStyle, int weight, int colorIndex) const
{
    const BorderLine line{lineStyle, weight, colorIndex};
    const RangeRef r = m_sheet->clampToUsed(m_ref);
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int col = r.left; col <= r.right; ++col) {
            // The tests decide whether this cell carries part of the line before cellRef is
            // called, so cells that need no line are not created.
            const bool edgeCell = (which == xl::xlEdgeLeft && col == r.left) || (which == xl::xlEdgeRight && col == r.right)
                || (which == xl::xlEdgeTop && row == r.top) || (which == xl::xlEdgeBottom && row == r.bottom);
            const bool insideV = which == xl::xlInsideVertical && r.left != r.right;
            const bool insideH = which == xl::xlInsideHorizontal && r.top != r.bottom;
            const bool diagonal = which == xl::xlDiagonalDown || which == xl::xlDiagonalUp;
            if (!edgeCell && !insideV && !insideH && !diagonal)
                continue;
            CellFormat& f = m_sheet->cellRef(row, col).format;
            switch (which) {
            case xl::xlEdgeLeft: f.left = line; break;
            case xl::xlEdgeRight: f.right = line; break;
            case xl::xlEdgeTop: f.top = line; break;
            case xl::xlEdgeBottom: f.bottom = line; break;
            case xl::xlDiagonalDown: f.diagonalDown = line; break;
            case xl::xlDiagonalUp: f.diagonalUp = line; break;
            // A line between two cells is stored on both of them. Over three columns the first
            // gets it on its right, the middle on both sides and the last on its left; the outer
            // edges stay as they were.
            case xl::xlInsideVertical:
                if (col < r.right) f.right = line;
                if (col > r.left) f.left = line;
                break;
            case xl::xlInsideHorizontal:
                if (row < r.bottom) f.bottom = line;
                if (row > r.top) f.top = line;
                break;
            default:
                fail(QStringLiteral("Unable to get the Borders property of the Range class"));
            }
        }
    }
    // A value outside the known range has passed the loop without changing a cell and is refused
    // here. The test relies on the constants from xlDiagonalDown to xlInsideHorizontal being
    // consecutive.
    if (which < xl::xlDiagonalDown || which > xl::xlInsideHorizontal)
        fail(QStringLiteral("Unable to get the Borders property of the Range class"));
}

void XlRange::setOutline(int lineStyle, int weight, int colorIndex) const
{
    for (int edge : {xl::xlEdgeLeft, xl::xlEdgeTop, xl::xlEdgeBottom, xl::xlEdgeRight})
        setBorder(edge, lineStyle, weight, colorIndex);
}

// Switching off removes each merge the range touches, even one that reaches beyond it. Switching
// on leaves one merge, which overlaps no other, and clears the values it covers.
void XlRange::setMergeCells(bool on) const
{
    QList<RangeRef>& merges = m_sheet->m_merges;
    if (!on) {
        merges.erase(std::remove_if(merges.begin(), merges.end(), [&](const RangeRef& m) { return m.intersects(m_ref); }),
                     merges.end());
        return;
    }
    if (m_ref.wholeColumns() || m_ref.wholeRows())
        fail(QStringLiteral("Unable to set the MergeCells property of the Range class"));
    // A new merge takes in the merges it overlaps (as the spreadsheet does).
    RangeRef area = m_ref;
    // A grown area can touch a merge the pass has already gone by, so the passes repeat until one
    // changes nothing. B2:C3 with merges A1:B2 and C3:D4 grows to A1:C3 and then to A1:D4.
    bool grown = true;
    while (grown) {
        grown = false;
        for (const RangeRef& m : std::as_const(merges)) {
            if (m.intersects(area) && !(area.contains(m.top, m.left) && area.contains(m.bottom, m.right))) {
                area = RangeRef{qMin(area.top, m.top), qMin(area.left, m.left), qMax(area.bottom, m.bottom), qMax(area.right, m.right)};
                grown = true;
            }
        }
    }
    // The area now contains in full every merge it meets, so removing those loses no cell from a
    // merge.
    merges.erase(std::remove_if(merges.begin(), merges.end(), [&](const RangeRef& m) { return m.intersects(area); }), merges.end());
    // One cell alone is not a merge, and none is stored for it.
    if (area.top == area.bottom && area.left == area.right)
        return;
    merges.append(area);
    // Only the upper-left value stays.
    for (auto& [key, cell] : m_sheet->m_cells) {
        if (area.contains(key.first, key.second) && !(key.first == area.top && key.second == area.left)) {
            cell.value = QVariant();
            cell.formulaR1C1.clear();
        }
    }
}

// True only if a single merge holds both corners; a range that spans two neighbouring merges gives
// false.
bool XlRange::mergeCells() const
{
    for (const RangeRef& m : m_sheet->m_merges)
        if (m.contains(m_ref.top, m_ref.left) && m.contains(m_ref.bottom, m_ref.right))
            return true;
    return false;
}

void XlRange::setColumnWidth(double width) const
{
    // Only the columns matter here, so a range of whole columns can stay as it is. Whole rows
    // would otherwise store a width for each column of the sheet.
    const RangeRef r = m_ref.wholeRows() ? m_sheet->clampToUsed(m_ref) : m_ref;
    for (int c = r.left; c <= r.right; ++c)
        m_sheet->setColumnWidth(c, width);
}

void XlRange::setRowHeight(double points) const
{
    // The counterpart for heights: whole columns are cut to the used rows, so that not every row
    // of the sheet gets an entry.
    const RangeRef r = m_ref.wholeColumns() ? m_sheet->clampToUsed(m_ref) : m_ref;
    for (int row = r.top; row <= r.bottom; ++row)
        m_sheet->setRowHeight(row, points);
}

namespace {

// Estimates what a cell shows, for the auto-fit functions only. An empty result means that the
// cell does not take part in fitting the columns.
QString displayText(const Cell& cell)
{
    if (!cell.formulaR1C1.isEmpty())
        return QString();  // no calculation here: a formula's width is not known
    const QVariant& v = cell.value;
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        // Two decimals and room for two more characters: 1234.5 counts as "1234.50" plus two
        // spaces. Without such a format up to 11 significant digits are measured.
        if (cell.format.numberFormat.contains(QLatin1String("0.00")))
            return QLocale::c().toString(v.toDouble(), 'f', 2) + QStringLiteral("  ");
        return QString::number(v.toDouble(), 'g', 11);
    }
    return v.toString();
}

// Width of a text in character units of the default font (Calibri 11: about 7 pixels a character).
double textWidthChars(const QString& text, const CellFormat& f, const Workbook& book)
{
    double widest = 0;
    // A cell without its own font size is measured with the book's default, as it is also written
    // without one.
    const double size = f.fontSize > 0 ? f.fontSize : book.defaultFontSize;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        double w = 0;
        for (QChar c : line) {
            if (c.isUpper() || c == QLatin1Char('W') || c == QLatin1Char('m') || c == QLatin1Char('w'))
                w += 1.2;
            else if (c == QLatin1Char('i') || c == QLatin1Char('l') || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(' ')
                     || c == QLatin1Char('j') || c == QLatin1Char('t') || c == QLatin1Char('f') || c == QLatin1Char('I'))
                w += 0.55;
            else
                w += 1.0;
        }
        widest = qMax(widest, w);
    }
    double scale = size / book.defaultFontSize;
    if (f.bold)
        scale *= 1.1;
    // The widest line counts, scaled by font size and bold, plus a fixed margin. In the default
    // size "Wa" is 1.2 + 1.0 = 2.2 wide and gives 2.95; in bold it is 2.2 * 1.1 + 0.75 = 3.17.
    return widest * scale + 0.75;
}

}  // namespace

void XlRange::autoFitColumns() const
{
    const RangeRef r = m_sheet->clampToUsed(m_ref);
    // Whole rows take their columns from the used area; any other range keeps its own columns,
    // with the rows cut to the used ones.
    const RangeRef cols = m_ref.wholeRows() ? r : RangeRef{r.top, m_ref.left, r.bottom, m_ref.right};
    // One pass over the sheet's cells, widest text per column.
    std::map<int, double> widest;
    const bool anyMerge = !m_sheet->m_merges.isEmpty();
    for (const auto& [key, cell] : m_sheet->m_cells) {
        if (key.second < cols.left || key.second > cols.right || key.first < cols.top || key.first > cols.bottom)
            continue;
        if (anyMerge) {
            const RangeRef* merge = m_sheet->mergeAt(key.first, key.second);
            if (merge && (merge->left != merge->right))
                continue;  // merged across columns: not counted
        }
        const QString text = displayText(cell);
        if (text.isEmpty())
            continue;
        double& w = widest[key.second];
        w = qMax(w, textWidthChars(text, cell.format, m_sheet->workbook()));
    }
    // Columns in which no text was measured are missing from the map and keep their width. The cap
    // keeps setColumnWidth from refusing a very long text.
    for (const auto& [column, width] : widest)
        if (width > 0)
            m_sheet->setColumnWidth(column, qMin(xl::kMaxColumnWidth, width));
}

// The height follows from the font size and the explicit line breaks: two lines at 11 points give
// 2 * 11 * 1.36 = 29.92. Lines that come about only by wrapping are not counted, a formula counts
// as one line, and a row without cells keeps its height.
void XlRange::autoFitRows() const
{
    const RangeRef r = m_sheet->clampToUsed(m_ref);
    for (int row = r.top; row <= r.bottom; ++row) {
        double tallest = 0;
        for (const auto& [key, cell] : m_sheet->m_cells) {
            if (key.first != row || key.second < r.left || key.second > r.right)
                continue;
            const double size = cell.format.fontSize > 0 ? cell.format.fontSize : m_sheet->workbook().defaultFontSize;
            const int lines = int(displayText(cell).count(QLatin1Char('\n'))) + 1;
            tallest = qMax(tallest, lines * size * 1.36);
        }
        if (tallest > 0)
            m_sheet->setRowHeight(row, qMin(xl::kMaxRowHeight, tallest));
    }
}

// Only the upper-left cell of the destination matters; the size comes from the source. Copying
// B2:C3 to E5 shifts by 3 rows and 3 columns and fills E5:F6. Cells, the merges wholly inside the
// source and the pictures anchored in it go along; column widths, row heights and list validations
// do not.
void XlRange::copyTo(const XlRange& destination) const
{
    const RangeRef src = m_sheet->clampToUsed(m_ref);
    Worksheet& to = destination.sheet();
    const int dr = destination.ref().top - src.top;
    const int dc = destination.ref().left - src.left;
    const RangeRef target{src.top + dr, src.left + dc, src.bottom + dr, src.right + dc};
    // Checked before anything changes, because the cells further down are stored under shifted
    // keys without going through checkCell.
    if (target.bottom > xl::kMaxRows || target.right > xl::kMaxColumns)
        fail(QStringLiteral("Paste method of Worksheet class failed"));

    // Gather first: source and target may overlap on one sheet.
    std::vector<std::pair<std::pair<int, int>, Cell>> cells;
    for (const auto& [key, cell] : m_sheet->m_cells)
        if (src.contains(key.first, key.second))
            cells.push_back({{key.first + dr, key.second + dc}, cell});
    QList<RangeRef> merges;
    for (const RangeRef& m : std::as_const(m_sheet->m_merges))
        if (src.contains(m.top, m.left) && src.contains(m.bottom, m.right))
            merges.append(RangeRef{m.top + dr, m.left + dc, m.bottom + dr, m.right + dc});
    // Plain values instead of pointers: on the same sheet, inserting the copies adds to the very
    // list the originals are read from.
    struct PictureCopy {
        QString path;
        int row, column;
        double w, h;
        QString link, sub;
        QSize pixels;
    };
    std::vector<PictureCopy> pictures;
    for (const auto& p : m_sheet->m_pictures)
        if (src.contains(p->row(), p->column()))
            pictures.push_back({p->path(), p->row() + dr, p->column() + dc, p->width(), p->height(), p->linkAddress(), p->linkSubAddress(), p->m_pixelSize});

    // The target is emptied first, so a source position without a cell also ends up without one
    // there.
    for (auto it = to.m_cells.begin(); it != to.m_cells.end();) {
        if (target.contains(it->first.first, it->first.second))
            it = to.m_cells.erase(it);
        else
            ++it;
    }
    // A merge that overlaps the target only in part is removed as a whole, since it could
    // otherwise cross the merges copied in.
    to.m_merges.erase(std::remove_if(to.m_merges.begin(), to.m_merges.end(), [&](const RangeRef& m) { return m.intersects(target); }),
                      to.m_merges.end());
    for (auto& [key, cell] : cells)
        to.m_cells[key] = cell;
    to.m_merges.append(merges);
    for (const PictureCopy& p : pictures) {
        // The copy reads the picture's header again. The remembered pixel size is passed for
        // formats the header reader does not know.
        Picture& copy = to.insertPicture(p.path, p.row, p.column, p.pixels);
        copy.setSize(p.w, p.h);
        copy.m_linkAddress = p.link;
        copy.m_linkSubAddress = p.sub;
    }
}

// ---------------------------------------------------------------- Worksheet

static void checkSheetName(const Workbook& book, const Worksheet* self, const QString& name)
{
    static const QRegularExpression badChars(QStringLiteral("[:\\\\/?*\\[\\]]"));
    if (name.isEmpty() || name.size() > 31 || name.contains(badChars) || name.startsWith(QLatin1Char('\''))
        || name.endsWith(QLatin1Char('\'')))
        fail(QStringLiteral("Cannot rename a sheet to \"%1\": a sheet name has 1 to 31 characters and none of : \\ / ? * [ ]").arg(name));
    for (Worksheet* s : book.sheets())
        if (s != self && s->name().compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Cannot rename a sheet to the same name as another sheet: \"%1\"").arg(name));
}

void Worksheet::setName(const QString& name)
{
    checkSheetName(*m_book, this, name);
    m_name = name;
}

void Worksheet::activate()
{
    m_book->m_active = this;
}

bool Worksheet::isActive() const
{
    return m_book->m_active == this;
}

// Gives the smallest range around both addresses, each of which may itself be a range: "B2" and
// "D1:D9" give B1:D9.
XlRange Worksheet::range(const QString& first, const QString& last)
{
    const RangeRef a = RangeRef::parse(first);
    const RangeRef b = RangeRef::parse(last);
    return XlRange(this, RangeRef{qMin(a.top, b.top), qMin(a.left, b.left), qMax(a.bottom, b.bottom), qMax(a.right, b.right)});
}

XlRange Worksheet::columns(const QString& letters)
{
    // A single column has to become a pair for the parser: "C" turns into "C:C".
    const QString l = letters.contains(QLatin1Char(':')) ? letters : letters + QLatin1Char(':') + letters;
    return XlRange(this, RangeRef::parse(l));
}

XlRange Worksheet::columns(int first, int last)
{
    // A negative last means just the one column. Zero does not, and is refused by the check below.
    if (last < 0)
        last = first;
    if (first < 1 || last > xl::kMaxColumns || last < first)
        fail(QStringLiteral("Unable to get the Columns property"));
    return XlRange(this, RangeRef{1, first, xl::kMaxRows, last});
}

XlRange Worksheet::rows(int first, int last)
{
    if (last < 0)
        last = first;
    if (first < 1 || last > xl::kMaxRows || last < first)
        fail(QStringLiteral("Unable to get the Rows property"));
    return XlRange(this, RangeRef{first, 1, last, xl::kMaxColumns});
}

static void checkCell(int row, int column)
{
    if (row < 1 || row > xl::kMaxRows || column < 1 || column > xl::kMaxColumns)
        fail(QStringLiteral("Application-defined or object-defined error (cell %1, %2)").arg(row).arg(column));
}

// Creates the cell when it does not exist yet, which extends the used range. Code that only reads
// should use cellAt, which returns null instead.
Cell& Worksheet::cellRef(int row, int column)
{
    checkCell(row, column);
    return m_cells[{row, column}];
}

const Cell* Worksheet::cellAt(int row, int column) const
{
    auto it = m_cells.find({row, column});
    return it == m_cells.end() ? nullptr : &it->second;
}

// A cell holds either a value or a formula, so the formula and its stored result are dropped.
// Format and link stay.
void Worksheet::setValue(int row, int column, const QVariant& value)
{
    Cell& c = cellRef(row, column);
    c.formulaR1C1.clear();
    c.formulaValue = QVariant();
    c.value = value;
}

// Stores the result shown for a formula, as nothing is calculated here. It must come after the
// formula is set, because setFormulaR1C1 clears it again.
void Worksheet::setFormulaValue(int row, int column, const QVariant& result)
{
    Cell& c = cellRef(row, column);
    if (c.formulaR1C1.isEmpty())
        fail(QStringLiteral("Cell %1 holds no formula").arg(RangeRef::cell(row, column).address()));
    c.formulaValue = result;
}

void Worksheet::addListValidation(const RangeRef& range, const QStringList& items, bool allowBlank)
{
    // The file format keeps an explicit list in one text of at most 255 characters.
    if (items.isEmpty() || items.join(QLatin1Char(',')).size() > 255)
        fail(QStringLiteral("Unable to add the Validation: the list is empty or longer than 255 characters"));
    checkCell(range.top, range.left);
    checkCell(range.bottom, range.right);
    m_validations.append(ListValidation{range, items, allowBlank});
}

// Treats the input as if it were typed. Text that begins with "=" and goes on is a formula, text
// that reads as a number becomes one, and the rest stays text. Empty input leaves an empty cell
// that keeps its format.
void Worksheet::setFormulaR1C1(int row, int column, const QString& input)
{
    Cell& c = cellRef(row, column);
    c.formulaR1C1.clear();
    c.formulaValue = QVariant();
    c.value = QVariant();
    if (input.isEmpty())
        return;
    // A lone "=" is kept as text.
    if (input.startsWith(QLatin1Char('=')) && input.size() > 1) {
        c.formulaR1C1 = input;
        return;
    }
    bool ok = false;
    // Read with the C locale, so the result does not depend on the user's settings. Only the test
    // trims: " 12 " becomes the number 12, while a text keeps its blanks.
    const double n = QLocale::c().toDouble(input.trimmed(), &ok);
    if (ok && !input.trimmed().isEmpty())
        c.value = n;
    else
        c.value = input;
}

QVariant Worksheet::value(int row, int column) const
{
    const Cell* c = cellAt(row, column);
    return c ? c->value : QVariant();
}

QString Worksheet::formulaR1C1(int row, int column) const
{
    const Cell* c = cellAt(row, column);
    return c ? c->formulaR1C1 : QString();
}

// Converted for the cell's own position, because relative parts of the R1C1 form depend on where
// the formula stands.
QString Worksheet::formula(int row, int column) const
{
    const Cell* c = cellAt(row, column);
    return c && !c->formulaR1C1.isEmpty() ? FormulaR1C1ToA1(c->formulaR1C1, row, column) : QString();
}

CellFormat Worksheet::format(int row, int column) const
{
    const Cell* c = cellAt(row, column);
    return c ? c->format : CellFormat();
}

// The smallest range around all stored cells and merges, counting cells that hold only a format or
// were emptied. Pictures do not count. An empty sheet gives all zeros, which is no valid range, so
// callers have to allow for it.
RangeRef Worksheet::usedRange() const
{
    RangeRef r{0, 0, 0, 0};
    bool any = false;
    for (const auto& [key, cell] : m_cells) {
        Q_UNUSED(cell);
        if (!any) {
            r = RangeRef{key.first, key.second, key.first, key.second};
            any = true;
        }
        r.top = qMin(r.top, key.first);
        r.bottom = qMax(r.bottom, key.first);
        r.left = qMin(r.left, key.second);
        r.right = qMax(r.right, key.second);
    }
    for (const RangeRef& m : m_merges) {
        if (!any) {
            r = m;
            any = true;
        }
        r.top = qMin(r.top, m.top);
        r.left = qMin(r.left, m.left);
        r.bottom = qMax(r.bottom, m.bottom);
        r.right = qMax(r.right, m.right);
    }
    return r;
}

// Cuts only the far end of whole columns or rows; a range of cells comes back unchanged. With the
// used area ending in row 40, A:A becomes A1:A40. On an empty sheet one row or column remains, so
// the result still contains a cell.
RangeRef Worksheet::clampToUsed(const RangeRef& r) const
{
    if (!r.wholeColumns() && !r.wholeRows())
        return r;
    const RangeRef used = usedRange();
    RangeRef out = r;
    if (r.wholeColumns())
        out.bottom = qMax(1, used.bottom);
    if (r.wholeRows())
        out.right = qMax(1, used.right);
    return out;
}

double Worksheet::columnWidth(int column) const
{
    auto it = m_colWidths.find(column);
    return it == m_colWidths.end() ? xl::kDefaultColumnWidth : it->second;
}

void Worksheet::setColumnWidth(int column, double width)
{
    if (column < 1 || column > xl::kMaxColumns || width < 0 || width > xl::kMaxColumnWidth || !std::isfinite(width))
        fail(QStringLiteral("Unable to set the ColumnWidth property of the Range class"));
    m_colWidths[column] = width;
}

double Worksheet::rowHeight(int row) const
{
    auto it = m_rowHeights.find(row);
    return it == m_rowHeights.end() ? xl::kDefaultRowHeight : it->second;
}

void Worksheet::setRowHeight(int row, double points)
{
    if (row < 1 || row > xl::kMaxRows || points < 0 || points > xl::kMaxRowHeight || !std::isfinite(points))
        fail(QStringLiteral("Unable to set the RowHeight property of the Range class"));
    m_rowHeights[row] = points;
}

// The pointer leads into the list of merges and holds only until that list changes. The merges
// made by setMergeCells do not overlap, so at most one of those fits.
const RangeRef* Worksheet::mergeAt(int row, int column) const
{
    for (const RangeRef& m : m_merges)
        if (m.contains(row, column))
            return &m;
    return nullptr;
}

Picture& Worksheet::insertPicture(const QString& path, int row, int column, const QSize& storedSize)
{
    checkCell(row, column);
    // One look at the file: its header gives the size and the resolution;
    // a format the look does not know takes the size the caller read.
    QFile file(path);
    QSize size;
    double dpiX = 96, dpiY = 96;
    // If the file cannot be opened, size stays invalid and the call fails below; storedSize helps
    // only for a file that opens but has a header that cannot be read.
    if (file.open(QIODevice::ReadOnly) && !ReadPictureHeader(file, &size, &dpiX, &dpiY))
        size = storedSize;
    if (!size.isValid() || size.isEmpty())
        fail(QStringLiteral("Unable to get the Insert property of the Pictures class: %1").arg(path));
    auto p = std::make_unique<Picture>();
    p->m_name = QStringLiteral("Picture %1").arg(++m_pictureCounter);
    p->m_path = QFileInfo(path).absoluteFilePath();
    p->m_row = row;
    p->m_column = column;
    p->m_pixelSize = size;
    p->m_dpiX = dpiX;
    p->m_dpiY = dpiY;
    // A pixel counts as 0.75 points, that is 96 pixels to 72 points, whatever resolution the file
    // states: 400 pixels give 300 points. The Writer evens out the stated resolution when it
    // computes the scale.
    p->m_naturalWidth = size.width() * 0.75;
    p->m_naturalHeight = size.height() * 0.75;
    p->m_width = p->m_naturalWidth;
    p->m_height = p->m_naturalHeight;
    m_pictures.push_back(std::move(p));
    // The sheet owns the picture through a pointer of its own, so the reference survives later
    // insertions.
    return *m_pictures.back();
}

Picture* Worksheet::shape(const QString& name)
{
    for (auto& p : m_pictures)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

std::vector<Picture*> Worksheet::pictures() const
{
    std::vector<Picture*> out;
    for (const auto& p : m_pictures)
        out.push_back(p.get());
    return out;
}

static void checkLink(const QString& address, const QString& subAddress)
{
    // The longest link the file format takes.
    if (address.size() + subAddress.size() + 1 > 2079)
        fail(QStringLiteral("Unable to add the Hyperlink: the address is too long"));
}

void Worksheet::addHyperlink(Picture& anchor, const QString& address, const QString& subAddress)
{
    checkLink(address, subAddress);
    anchor.m_linkAddress = address;
    anchor.m_linkSubAddress = subAddress;
}

void Worksheet::addHyperlink(int row, int column, const QString& address, const QString& subAddress)
{
    checkLink(address, subAddress);
    Cell& c = cellRef(row, column);
    c.linkAddress = address;
    c.linkSubAddress = subAddress;
}

void Worksheet::protect(const QString& password, const SheetProtection& options)
{
    m_protected = true;
    m_password = password;
    m_protection = options;
}

// A sheet that is not protected accepts any password. A wrong password changes nothing.
bool Worksheet::unprotect(const QString& password)
{
    if (!m_protected)
        return true;
    if (password != m_password)
        return false;
    m_protected = false;
    m_password.clear();
    return true;
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook(int defaultSheets)
{
    // A book has at least one sheet, even if none is asked for, so there is always one to be
    // active.
    for (int i = 0; i < qMax(1, defaultSheets); ++i) {
        m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, QStringLiteral("Sheet%1").arg(++m_sheetCounter))));
    }
    m_active = m_sheets.front().get();
}

Workbook::~Workbook() = default;

// The new sheet goes in front of the active one and becomes active itself. Without a name it gets
// the next "Sheet" number not yet in use, and numbers already passed are not tried again.
Worksheet& Workbook::addWorksheet(const QString& name)
{
    QString n = name;
    if (n.isEmpty()) {
        do {
            n = QStringLiteral("Sheet%1").arg(++m_sheetCounter);
        } while (sheet(n));
    }
    // Checked before the sheet is made, so a refused name leaves the book as it was.
    checkSheetName(*this, nullptr, n);
    auto ws = std::unique_ptr<Worksheet>(new Worksheet(this, n));
    Worksheet* raw = ws.get();
    auto pos = m_sheets.begin();
    for (; pos != m_sheets.end(); ++pos)
        if (pos->get() == m_active)
            break;
    m_sheets.insert(pos, std::move(ws));
    m_active = raw;
    return *raw;
}

Worksheet& Workbook::sheet(int position)
{
    if (position < 1 || position > int(m_sheets.size()))
        throw AppError(RuntimeError::SubscriptOutOfRange, kRuntimeSource, QStringLiteral("Subscript out of range"));
    return *m_sheets[size_t(position - 1)];
}

Worksheet* Workbook::sheet(const QString& name) const
{
    for (const auto& s : m_sheets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

QList<Worksheet*> Workbook::sheets() const
{
    QList<Worksheet*> out;
    for (const auto& s : m_sheets)
        out << s.get();
    return out;
}

// Index 1 is the first entry, so 3 gives 0xFF0000. Anything outside 1 to 56 gives an invalid
// color, which lxwColor turns into "not set".
QColor Workbook::PaletteColor(int colorIndex)
{
    static const unsigned palette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    if (colorIndex < 1 || colorIndex > 56)
        return QColor();
    return QColor(QRgb(palette[colorIndex - 1]));
}

// ---------------------------------------------------------------- R1C1

QString FormulaR1C1ToA1(const QString& formula, int row, int column)
{
    // The conditions on both sides keep the pattern from matching inside a longer name or at the
    // start of a function call.
    static const QRegularExpression ref(QStringLiteral(
        "(?<![A-Za-z0-9_.$!])R(\\[-?[0-9]+\\]|[0-9]+)?C(\\[-?[0-9]+\\]|[0-9]+)?(?![A-Za-z0-9_(])"));
    QString out;
    int i = 0;
    bool inString = false;
    int segmentStart = 0;
    auto convertSegment = [&](const QString& seg) {
        QString result;
        int last = 0;
        auto it = ref.globalMatch(seg);
        while (it.hasNext()) {
            const auto m = it.next();
            result += seg.mid(last, m.capturedStart() - last);
            // An empty part means the cell's own row or column, and a bracketed one is an offset
            // from it, such as "[-1]" from 5 to 4. Only a plain number sets the absolute flag.
            auto part = [](const QString& p, int base, bool* absolute) {
                *absolute = false;
                if (p.isEmpty())
                    return base;
                if (p.startsWith(QLatin1Char('[')))
                    return base + p.mid(1, p.size() - 2).toInt();
                *absolute = true;
                return p.toInt();
            };
            bool rowAbs = false, colAbs = false;
            const int r = part(m.captured(1), row, &rowAbs);
            const int c = part(m.captured(2), column, &colAbs);
            // A relative reference can point off the sheet, for instance R[-1] in row 1, and
            // becomes the spreadsheet's reference error.
            if (r < 1 || c < 1 || r > xl::kMaxRows || c > xl::kMaxColumns) {
                result += QStringLiteral("#REF!");
            } else {
                result += (colAbs ? QStringLiteral("$") : QString()) + ColumnLetters(c) + (rowAbs ? QStringLiteral("$") : QString())
                    + QString::number(r);
            }
            last = m.capturedEnd();
        }
        result += seg.mid(last);
        return result;
    };
    // Splits the formula at the quotes so that text such as "RC" inside a string is copied as it
    // stands. A doubled quote within a string closes and reopens it with nothing in between, so it
    // comes through unchanged.
    for (; i < formula.size(); ++i) {
        if (formula[i] == QLatin1Char('"')) {
            if (!inString) {
                out += convertSegment(formula.mid(segmentStart, i - segmentStart));
                segmentStart = i;
                inString = true;
            } else {
                out += formula.mid(segmentStart, i - segmentStart + 1);
                segmentStart = i + 1;
                inString = false;
            }
        }
    }
    const QString rest = formula.mid(segmentStart);
    // With a string left open at the end, the rest counts as text.
    out += inString ? rest : convertSegment(rest);
    return out;
}

// ---------------------------------------------------------------- writer

size_t qHash(const BorderLine& b, size_t seed)
{
    return qHashMulti(seed, b.lineStyle, b.weight, b.colorIndex);
}

// The Writer finds formats it has already made through this hash. Formats that compare equal must
// hash equal, so a field may be added here only if the comparison looks at it too.
size_t qHash(const CellFormat& f, size_t seed)
{
    seed = qHashMulti(seed, f.fontName, f.fontSize, f.bold, f.italic, f.strikethrough, f.superscript, f.subscript, f.outlineFont,
                      f.shadow, f.underline, f.fontColorIndex, f.horizontalAlignment, f.verticalAlignment, f.wrapText);
    seed = qHashMulti(seed, f.shrinkToFit, f.orientation, f.indentLevel, f.interiorColorIndex, f.pattern, f.patternColorIndex,
                      f.numberFormat, f.locked);
    return qHashMulti(seed, f.left, f.top, f.bottom, f.right, f.diagonalDown, f.diagonalUp);
}

namespace {

// Line style and weight are separate in the model, while the writer has one code for both. The
// weight decides for continuous and dashed lines; dotted, double and slanted ones have a single
// form. Unknown styles mean no line.
uint8_t borderStyle(const BorderLine& b)
{
    switch (b.lineStyle) {
    case xl::xlContinuous:
        switch (b.weight) {
        case xl::xlHairline: return LXW_BORDER_HAIR;
        case xl::xlMedium: return LXW_BORDER_MEDIUM;
        case xl::xlThick: return LXW_BORDER_THICK;
        default: return LXW_BORDER_THIN;
        }
    case xl::xlDash: return b.weight == xl::xlMedium || b.weight == xl::xlThick ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case xl::xlDot: return LXW_BORDER_DOTTED;
    case xl::xlDouble: return LXW_BORDER_DOUBLE;
    case 4:  // xlDashDot
        return b.weight == xl::xlMedium || b.weight == xl::xlThick ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
    case 5:  // xlDashDotDot
        return b.weight == xl::xlMedium || b.weight == xl::xlThick ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
    case 13:  // xlSlantDashDot
        return LXW_BORDER_SLANT_DASH_DOT;
    default:
        return LXW_BORDER_NONE;
    }
}

lxw_color_t lxwColor(int colorIndex)
{
    const QColor c = Workbook::PaletteColor(colorIndex);
    // The mask removes the alpha byte, since the writer expects red, green and blue only.
    return c.isValid() ? lxw_color_t(c.rgb() & 0xFFFFFF) : LXW_COLOR_UNSET;
}

class Writer {
public:
    // The Writer does not own the writer's book; saveAs opens and closes it. The Writer itself has
    // to live until that close because it holds the text and picture bytes passed on.
    Writer(const Workbook& book, lxw_workbook* wb) : m_book(book), m_wb(wb) {}

    // Returns null for the default format, which the writer takes as "no format". Each other
    // format is created once and shared by the cells that look the same, so a large sheet does not
    // get one per cell.
    lxw_format* format(const CellFormat& f)
    {
        if (f == CellFormat())
            return nullptr;
        const CellFormat& key = f;
        auto it = m_formats.constFind(key);
        if (it != m_formats.constEnd())
            return it.value();
        lxw_format* x = workbook_add_format(m_wb);
        if (!f.fontName.isEmpty()) {
            m_strings.push_back(f.fontName.toUtf8());
            format_set_font_name(x, m_strings.back().constData());
        }
        if (f.fontSize > 0)
            format_set_font_size(x, f.fontSize);
        if (f.bold) format_set_bold(x);
        if (f.italic) format_set_italic(x);
        if (f.strikethrough) format_set_font_strikeout(x);
        if (f.superscript) format_set_font_script(x, LXW_FONT_SUPERSCRIPT);
        else if (f.subscript) format_set_font_script(x, LXW_FONT_SUBSCRIPT);
        if (f.underline == xl::xlUnderlineStyleSingle) format_set_underline(x, LXW_UNDERLINE_SINGLE);
        else if (f.underline == xl::xlUnderlineStyleDouble) format_set_underline(x, LXW_UNDERLINE_DOUBLE);
        if (!isAutomaticOrNone(f.fontColorIndex)) format_set_font_color(x, lxwColor(f.fontColorIndex));
        switch (f.horizontalAlignment) {
        case xl::xlLeft: format_set_align(x, LXW_ALIGN_LEFT); break;
        case xl::xlCenter: format_set_align(x, LXW_ALIGN_CENTER); break;
        case xl::xlRight: format_set_align(x, LXW_ALIGN_RIGHT); break;
        case xl::xlJustify: format_set_align(x, LXW_ALIGN_JUSTIFY); break;
        default: break;
        }
        switch (f.verticalAlignment) {
        case xl::xlTop: format_set_align(x, LXW_ALIGN_VERTICAL_TOP); break;
        case xl::xlCenter: format_set_align(x, LXW_ALIGN_VERTICAL_CENTER); break;
        case xl::xlJustify: format_set_align(x, LXW_ALIGN_VERTICAL_JUSTIFY); break;
        default: break;  // bottom is the default
        }
        if (f.wrapText) format_set_text_wrap(x);
        if (f.shrinkToFit) format_set_shrink(x);
        // Angles outside -90 to 90 are left out and the text stays horizontal.
        if (f.orientation != 0 && f.orientation >= -90 && f.orientation <= 90) format_set_rotation(x, int16_t(f.orientation));
        // Deeper indents are cut to 15 levels.
        if (f.indentLevel > 0) format_set_indent(x, uint8_t(qMin(f.indentLevel, 15)));
        if (!isAutomaticOrNone(f.interiorColorIndex)) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, lxwColor(f.interiorColorIndex));
        }
        if (!f.numberFormat.isEmpty()) {
            m_strings.push_back(f.numberFormat.toUtf8());
            format_set_num_format(x, m_strings.back().constData());
        }
        // A side without a line is skipped together with its color. The two function arguments let
        // one piece of code serve the four sides.
        auto edge = [&](const BorderLine& b, void (*style)(lxw_format*, uint8_t), void (*color)(lxw_format*, lxw_color_t)) {
            const uint8_t s = borderStyle(b);
            if (s == LXW_BORDER_NONE)
                return;
            style(x, s);
            if (!isAutomaticOrNone(b.colorIndex))
                color(x, lxwColor(b.colorIndex));
        };
        edge(f.left, format_set_left, format_set_left_color);
        edge(f.right, format_set_right, format_set_right_color);
        edge(f.top, format_set_top, format_set_top_color);
        edge(f.bottom, format_set_bottom, format_set_bottom_color);
        const uint8_t down = borderStyle(f.diagonalDown);
        const uint8_t up = borderStyle(f.diagonalUp);
        // Both codes are compared with zero, which is LXW_BORDER_NONE. A format has one style and
        // one color for its diagonals, so when both are set the rising one decides for the two.
        if (down || up) {
            format_set_diag_type(x, down && up ? LXW_DIAGONAL_BORDER_UP_DOWN : (up ? LXW_DIAGONAL_BORDER_UP : LXW_DIAGONAL_BORDER_DOWN));
            const BorderLine& d = up ? f.diagonalUp : f.diagonalDown;
            format_set_diag_border(x, up ? up : down);
            if (!isAutomaticOrNone(d.colorIndex))
                format_set_diag_color(x, lxwColor(d.colorIndex));
        }
        // Cells are locked unless told otherwise, so only the exception is passed on.
        if (!f.locked) format_set_unlocked(x);
        m_formats.insert(key, x);
        return x;
    }

    // The returned pointer stays good for the life of the Writer: a list does not move its
    // elements when others are added.
    const char* keep(const QString& s)
    {
        m_strings.push_back(s.toUtf8());
        return m_strings.back().constData();
    }

    void check(lxw_error e, const QString& what)
    {
        if (e != LXW_NO_ERROR)
            fail(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(lxw_strerror(e))));
    }

    // "a.html" with "part" gives "a.html#part". With only a place inside the book, such as
    // "Sheet2!A1", the writer needs the prefix "internal:" to recognise it. An empty result means
    // no link.
    static QString linkUrl(const QString& address, const QString& subAddress)
    {
        if (!address.isEmpty())
            return subAddress.isEmpty() ? address : address + QLatin1Char('#') + subAddress;
        if (!subAddress.isEmpty())
            return QStringLiteral("internal:") + subAddress;
        return QString();
    }

    // The order matters for merges and cells: merging fills the whole area with an empty text and
    // blanks, and the cells written afterwards put the real value of the upper-left cell back.
    void writeSheet(const Worksheet& s, lxw_worksheet* ws)
    {
        for (const auto& [col, width] : s.columnWidths())
            check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr), QStringLiteral("Column width"));
        for (const auto& [row, height] : s.rowHeights())
            check(worksheet_set_row(ws, lxw_row_t(row - 1), height, nullptr), QStringLiteral("Row height"));

        for (const RangeRef& m : s.merges()) {
            lxw_format* f = format(s.format(m.top, m.left));
            check(worksheet_merge_range(ws, lxw_row_t(m.top - 1), lxw_col_t(m.left - 1), lxw_row_t(m.bottom - 1),
                                        lxw_col_t(m.right - 1), "", f),
                  QStringLiteral("Merge %1").arg(m.address()));
        }

        for (const auto& [key, cell] : s.allCells()) {
            const lxw_row_t r = lxw_row_t(key.first - 1);
            const lxw_col_t c = lxw_col_t(key.second - 1);
            lxw_format* f = format(cell.format);
            const QString url = linkUrl(cell.linkAddress, cell.linkSubAddress);
            // A formula goes before a link and a link before a plain value, so a cell that has
            // both a formula and a link is written as the formula.
            if (!cell.formulaR1C1.isEmpty()) {
                const QString a1 = FormulaR1C1ToA1(cell.formulaR1C1, key.first, key.second);
                const QVariant& result = cell.formulaValue;
                // The result is stored as a number. Without one the writer puts in its own
                // default, and the spreadsheet has to calculate the cell.
                const lxw_error e = result.isValid() && !result.isNull()
                    ? worksheet_write_formula_num(ws, r, c, keep(a1), f, result.toDouble())
                    : worksheet_write_formula(ws, r, c, keep(a1), f);
                check(e, QStringLiteral("Formula in %1").arg(RangeRef::cell(key.first, key.second).address()));
            } else if (!url.isEmpty()) {
                const QString text = cell.value.isValid() ? cell.value.toString() : QString();
                // Without a text of its own the cell shows the link address.
                check(worksheet_write_url_opt(ws, r, c, keep(url), f, text.isEmpty() ? nullptr : keep(text), nullptr),
                      QStringLiteral("Hyperlink in %1").arg(RangeRef::cell(key.first, key.second).address()));
            } else {
                const QVariant& v = cell.value;
                const int t = v.typeId();
                lxw_error e = LXW_NO_ERROR;
                // An empty cell is stored only if it has a format; otherwise leaving it out gives
                // the same sheet.
                if (!v.isValid() || v.isNull()) {
                    if (f)
                        e = worksheet_write_blank(ws, r, c, f);
                } else if (t == QMetaType::Bool) {
                    e = worksheet_write_boolean(ws, r, c, v.toBool() ? 1 : 0, f);
                } else if (t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::Int || t == QMetaType::LongLong
                           || t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Long || t == QMetaType::Short) {
                    // Integers are written as doubles too, the only number type of a cell, so
                    // beyond 2^53 they may be rounded.
                    e = worksheet_write_number(ws, r, c, v.toDouble(), f);
                } else {
                    const QString text = v.toString();
                    // The cut at 32767 is the longest text a cell may hold; the writer would
                    // refuse a longer one and the save would fail.
                    e = text.isEmpty() ? (f ? worksheet_write_blank(ws, r, c, f) : LXW_NO_ERROR)
                                       : worksheet_write_string(ws, r, c, keep(text.left(32767)), f);
                }
                check(e, QStringLiteral("Cell %1").arg(RangeRef::cell(key.first, key.second).address()));
            }
        }

        for (Picture* p : s.pictures())
            insertPicture(*p, ws);

        for (const ListValidation& v : s.listValidations()) {
            lxw_data_validation dv{};
            dv.validate = LXW_VALIDATION_TYPE_LIST;
            dv.ignore_blank = v.allowBlank ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
            std::vector<char*> items;
            for (const QString& item : v.items)
                items.push_back(const_cast<char*>(keep(item)));
            // The writer finds the end of the list by this null pointer.
            items.push_back(nullptr);
            dv.value_list = items.data();
            check(worksheet_data_validation_range(ws, lxw_row_t(v.range.top - 1), lxw_col_t(v.range.left - 1),
                                                  lxw_row_t(v.range.bottom - 1), lxw_col_t(v.range.right - 1), &dv),
                  QStringLiteral("Validation of %1").arg(v.range.address()));
        }

        if (s.isProtected()) {
            const SheetProtection& o = s.protection();
            lxw_protection opt{};
            opt.format_cells = o.allowFormattingCells;
            opt.format_columns = o.allowFormattingColumns;
            opt.format_rows = o.allowFormattingRows;
            opt.insert_columns = o.allowInsertingColumns;
            opt.insert_rows = o.allowInsertingRows;
            opt.insert_hyperlinks = o.allowInsertingHyperlinks;
            opt.delete_columns = o.allowDeletingColumns;
            opt.delete_rows = o.allowDeletingRows;
            opt.sort = o.allowSorting;
            opt.autofilter = o.allowFiltering;
            opt.pivot_tables = o.allowUsingPivotTables;
            // The writer's two flags work the other way round: set, they leave
            // scenarios and drawing objects unprotected.
            opt.scenarios = !o.scenarios;
            opt.objects = !o.drawingObjects;
            // The sheet keeps the classic 16-bit hash, which works on the
            // password's single-byte (Windows-1252) codes as the spreadsheet does.
            if (s.protectionPassword().isEmpty()) {
                // A null password protects the sheet without a hash, so it can be unprotected
                // without entering one.
                worksheet_protect(ws, nullptr, &opt);
            } else {
                const QByteArray bytes = Cp1252Bytes(s.protectionPassword());
                // The writer gets the single-byte form, not UTF-8, and the hash written over its
                // own afterwards is computed from the same bytes.
                m_strings.push_back(bytes);
                worksheet_protect(ws, m_strings.back().constData(), &opt);
                // The writer's own hash takes codes above 127 as negative
                // numbers; the spreadsheet takes them as they are.
                std::snprintf(ws->protection.hash, sizeof ws->protection.hash, "%X", unsigned(LegacySheetHash(bytes)));
            }
        }
    }

    void insertPicture(const Picture& p, lxw_worksheet* ws)
    {
        // The writer sizes a picture from its pixels and its own resolution
        // (96 dpi when the file states none); scale to the size in points.
        // PNG, JPEG, BMP and GIF go in as they are, measured from their header;
        // other formats are decoded and go in as PNG at 96 dpi.
        const QSize px = p.pixelSize();
        if (!px.isValid() || px.isEmpty())
            fail(QStringLiteral("Picture %1 cannot be read: %2").arg(p.name(), p.path()));
        const QString suffix = QFileInfo(p.path()).suffix().toLower();
        // The file name's suffix alone decides which way a picture takes.
        const bool direct = suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
            || suffix == QLatin1String("bmp") || suffix == QLatin1String("gif");
        double dpiX = 96, dpiY = 96;
        QByteArray* buffer = nullptr;
        if (direct) {
            dpiX = p.dpiX();
            dpiY = p.dpiY();
        } else {
            const PictureDecoder decode = g_pictureDecoder.load();
            QImage img = decode ? decode(p.path()) : QImage();
            if (img.isNull())
                fail(QStringLiteral("Picture %1 cannot be read: %2").arg(p.name(), p.path()));
            // 3780 dots per metre are 96.012 per inch, so the resolution in the PNG agrees with
            // the 96 used for the scale below.
            img.setDotsPerMeterX(3780);
            img.setDotsPerMeterY(3780);
            m_buffers.push_back(QByteArray());
            // The list keeps the bytes at a fixed place while further pictures are added.
            buffer = &m_buffers.back();
            QBuffer out(buffer);
            out.open(QIODevice::WriteOnly);
            img.save(&out, "PNG");
        }
        // The size the writer would draw, in pixels at 96 per inch. A picture 300 pixels wide at
        // 150 dpi is drawn 300 * 96 / 150 = 192 wide; a wanted width of 225 points is 300 pixels,
        // so the scale is 300 / 192 = 1.5625.
        const double naturalW = px.width() * 96.0 / dpiX;
        const double naturalH = px.height() * 96.0 / dpiY;
        lxw_image_options opt{};
        opt.x_scale = naturalW > 0 ? (p.width() / 0.75) / naturalW : 1;
        opt.y_scale = naturalH > 0 ? (p.height() / 0.75) / naturalH : 1;
        // In the zero-filled options a zero means "not set", which would draw a picture of width
        // or height 0 at full size.
        if (opt.x_scale <= 0) opt.x_scale = 0.0001;
        if (opt.y_scale <= 0) opt.y_scale = 0.0001;
        opt.description = const_cast<char*>(keep(p.name()));
        const QString url = linkUrl(p.linkAddress(), p.linkSubAddress());
        if (!url.isEmpty())
            opt.url = const_cast<char*>(keep(url));
        lxw_error e;
        if (buffer)
            e = worksheet_insert_image_buffer_opt(ws, lxw_row_t(p.row() - 1), lxw_col_t(p.column() - 1),
                                                  reinterpret_cast<const unsigned char*>(buffer->constData()), size_t(buffer->size()), &opt);
        else
            e = worksheet_insert_image_opt(ws, lxw_row_t(p.row() - 1), lxw_col_t(p.column() - 1), keep(p.path()), &opt);
        check(e, QStringLiteral("Picture %1").arg(p.name()));
    }

private:
    const Workbook& m_book;
    lxw_workbook* m_wb;
    // Valid for one book only, since the formats belong to the book that created them.
    QHash<CellFormat, lxw_format*> m_formats;
    std::list<QByteArray> m_strings;   // stable storage for the C strings until the book is closed
    std::list<QByteArray> m_buffers;
};

}  // namespace

void SetPictureDecoder(PictureDecoder decoder)
{
    g_pictureDecoder.store(decoder);
}

// Returns the absolute path actually written, which can differ from the one asked for. Problems
// with the folder are reported before any file is made, and errors met while writing reach the
// caller as they were thrown.
QString Workbook::saveAs(const QString& path) const
{
    // Held until the book is closed: the writer prints the numbers on close.
    const CNumericLocale numbers;
    QString target = path;
    // The content is xlsx, so the old suffix gets an "x": "book.xls" becomes "book.xlsx".
    if (QFileInfo(target).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        target += QLatin1Char('x');
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        fail(QStringLiteral("Cannot access \"%1\": the folder does not exist").arg(target));
    if (info.isDir())
        fail(QStringLiteral("Cannot access \"%1\": it is a folder").arg(target));
    // The book is written whole into a new file of the file writer beside
    // the target, which then takes the target's name: an older workbook
    // stays until the new one is complete.
    std::exception_ptr thrown;
    // Called by the file writer with the name of the new file. It reports failure through its
    // result and the reason, and lets no exception from the sheets pass through the file writer;
    // that is kept in thrown and raised again afterwards.
    auto produce = [&](const QString& fileName, QString* reason) {
        const QByteArray name = QFile::encodeName(fileName);
        lxw_workbook* wb = workbook_new(name.constData());
        if (!wb) {
            *reason = QStringLiteral("the workbook cannot be created");
            return false;
        }
        try {
            // Lives until the end of the try block and so outlasts workbook_close, which may still
            // need the texts it keeps.
            Writer writer(*this, wb);
            for (const auto& s : m_sheets) {
                lxw_worksheet* ws = workbook_add_worksheet(wb, writer.keep(s->name()));
                if (!ws)
                    fail(QStringLiteral("Sheet \"%1\" cannot be written").arg(s->name()));
                writer.writeSheet(*s, ws);
                if (s.get() == m_active) {
                    worksheet_activate(ws);
                }
            }
            // Cleared first so that an error left by an earlier call is not taken for this one,
            // and copied right after the close before another call can change it.
            errno = 0;
            const lxw_error e = workbook_close(wb);
            const int systemError = errno;
            // The close has freed the book even if it failed, so the handler below must not close
            // it again.
            wb = nullptr;
            if (e != LXW_NO_ERROR) {
                // The writer names only the step that failed ("Zip generic
                // error ZIP_ERRNO"); a failed file operation leaves the
                // system's reason ("No space left on device") in errno.
                const bool fileOperation = e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE
                                           || e == LXW_ERROR_READING_TMPFILE || e == LXW_ERROR_ZIP_FILE_OPERATION
                                           || e == LXW_ERROR_ZIP_FILE_ADD || e == LXW_ERROR_ZIP_CLOSE;
                *reason = fileOperation && systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                                                            : QString::fromUtf8(lxw_strerror(e));
                return false;
            }
            return true;
        } catch (...) {
            if (wb)
                workbook_close(wb);   // frees the book; the new file goes
            thrown = std::current_exception();
            *reason = QStringLiteral("the workbook cannot be written");
            return false;
        }
    };
    QString why;
    const bool written = WriteFileReplacingWith(target, produce, &why);
    // The original exception says more than the general reason, so it goes first.
    if (thrown)
        std::rethrow_exception(thrown);
    if (!written)
        fail(QStringLiteral("Cannot write \"%1\": %2").arg(target, why));
    return QFileInfo(target).absoluteFilePath();
}

}  // namespace zk
