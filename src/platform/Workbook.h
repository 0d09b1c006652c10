#pragma once
// The workbook model that stands in for spreadsheet automation: sheets, cells
// with values, R1C1 formulas and formats, ranges, column widths, row heights,
// merges, pictures with hyperlinks, and sheet protection. Built in memory and
// written as .xlsx by libxlsxwriter on saveAs().
//
// Rows and columns count from 1; addresses are A1 ("C6", "B6:Q9", "C:Q", "6:8").
// Colours are the classic 56-colour palette indexes (ColorIndex); sizes are
// points (row heights, pictures) and character widths (columns).
//
//     zk::Workbook book;                               // three default sheets
//     zk::Worksheet& items = book.addWorksheet("Thumbnail view");
//     items.range("A5:Q5").setBold(true);
//     items.setValue(6, 3, "Chair");
//     zk::Picture& p = items.insertPicture(path, 6, 2);   // "Picture 1"
//     p.setSize(80, 60);
//     items.addHyperlink(p, "", "'Full scale view'!A6");
//     items.protect(password, zk::SheetProtection::formattingSortingFiltering());
//     QString written = book.saveAs(folder + "/Excel.xls");   // writes Excel.xlsx
//
// Failures throw zk::AppError 1004 (the application-defined error of the
// spreadsheet object model) with a description of what was refused.
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zk {

// Constants of the spreadsheet object model (their published values).
namespace xl {
inline constexpr int xlGeneral = 1;
inline constexpr int xlTop = -4160;
inline constexpr int xlBottom = -4107;
inline constexpr int xlCenter = -4108;
inline constexpr int xlRight = -4152;
inline constexpr int xlLeft = -4131;
inline constexpr int xlJustify = -4130;
inline constexpr int xlContext = -5002;
inline constexpr int xlNone = -4142;
inline constexpr int xlLineStyleNone = -4142;
inline constexpr int xlUnderlineStyleNone = -4142;
inline constexpr int xlUnderlineStyleSingle = 2;
inline constexpr int xlUnderlineStyleDouble = -4119;
inline constexpr int xlColorIndexAutomatic = -4105;
inline constexpr int xlColorIndexNone = -4142;
inline constexpr int xlContinuous = 1;
inline constexpr int xlDash = -4115;
inline constexpr int xlDot = -4118;
inline constexpr int xlDouble = -4119;
inline constexpr int xlHairline = 1;
inline constexpr int xlThin = 2;
inline constexpr int xlMedium = -4138;
inline constexpr int xlThick = 4;
inline constexpr int xlDiagonalDown = 5;
inline constexpr int xlDiagonalUp = 6;
inline constexpr int xlEdgeLeft = 7;
inline constexpr int xlEdgeTop = 8;
inline constexpr int xlEdgeBottom = 9;
inline constexpr int xlEdgeRight = 10;
inline constexpr int xlInsideVertical = 11;
inline constexpr int xlInsideHorizontal = 12;
inline constexpr int xlSolid = 1;
inline constexpr int xlNormal = -4143;
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr double kMaxRowHeight = 409;
inline constexpr double kMaxColumnWidth = 255;
inline constexpr double kDefaultColumnWidth = 8.43;
inline constexpr double kDefaultRowHeight = 15;
}  // namespace xl

// "A" -> 1, "Q" -> 17, "AA" -> 27; 0 when not letters.
int ColumnNumber(const QString& letters);
QString ColumnLetters(int column);

// A rectangle of cells (1-based, inclusive).
struct RangeRef {
    int top = 1, left = 1, bottom = 1, right = 1;

    // "C6", "B6:Q9", "C:Q", "6:8", "$A$1". Throws AppError 1004 when not an address.
    static RangeRef parse(const QString& address);
    static RangeRef cell(int row, int column) { return {row, column, row, column}; }
    QString address() const;   // "B6:Q9" ("C6" for one cell)
    int rowCount() const { return bottom - top + 1; }
    int columnCount() const { return right - left + 1; }
    bool contains(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
    bool intersects(const RangeRef& o) const { return !(o.left > right || o.right < left || o.top > bottom || o.bottom < top); }
    bool wholeColumns() const { return top == 1 && bottom == xl::kMaxRows; }
    bool wholeRows() const { return left == 1 && right == xl::kMaxColumns; }
    bool operator==(const RangeRef&) const = default;
};

struct BorderLine {
    int lineStyle = xl::xlLineStyleNone;
    int weight = xl::xlThin;
    int colorIndex = xl::xlColorIndexAutomatic;
    bool operator==(const BorderLine&) const = default;
};

struct CellFormat {
    QString fontName;                      // empty: the workbook default
    double fontSize = 0;                   // 0: the workbook default
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    bool superscript = false;
    bool subscript = false;
    bool outlineFont = false;              // kept, not written (no such thing in .xlsx)
    bool shadow = false;                   // kept, not written
    int underline = xl::xlUnderlineStyleNone;
    int fontColorIndex = xl::xlColorIndexAutomatic;
    int horizontalAlignment = xl::xlGeneral;
    int verticalAlignment = xl::xlBottom;
    bool wrapText = false;
    bool shrinkToFit = false;
    int orientation = 0;
    int indentLevel = 0;
    int interiorColorIndex = xl::xlColorIndexNone;
    int pattern = xl::xlSolid;
    int patternColorIndex = xl::xlColorIndexAutomatic;
    QString numberFormat;                  // empty: General
    BorderLine left, top, bottom, right, diagonalDown, diagonalUp;
    bool locked = true;
    bool operator==(const CellFormat&) const = default;
};

struct Cell {
    QVariant value;            // text, number or empty
    QString formulaR1C1;       // non-empty: a formula ("=RC[-1]*RC[-2]")
    QVariant formulaValue;     // the formula's result as last worked out (written with it)
    CellFormat format;
    QString linkAddress;       // hyperlink of the cell
    QString linkSubAddress;
};

size_t qHash(const BorderLine& b, size_t seed = 0);
size_t qHash(const CellFormat& f, size_t seed = 0);

class Worksheet;
class Workbook;

// A cell list the reader picks from (a drop-down): each cell of `range` takes
// one of `items`; an empty cell is allowed when `allowBlank`.
struct ListValidation {
    RangeRef range;
    QStringList items;
    bool allowBlank = true;
};

// Reads a picture file that goes into a workbook as PNG (a format the writer
// does not take as it is). The layer of the pictures, above this one, sets
// one that decodes in its bounded picture workers; without one such a
// picture cannot be read (the save then fails as for an unreadable picture):
// no picture from outside is decoded here.
using PictureDecoder = QImage (*)(const QString& path);
void SetPictureDecoder(PictureDecoder decoder);

// A picture placed on a sheet with its top-left corner in a cell.
class Picture {
public:
    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    double width() const { return m_width; }    // points
    double height() const { return m_height; }
    void setWidth(double points);
    void setHeight(double points);
    void setSize(double w, double h) { setWidth(w); setHeight(h); }
    // Natural size of the file in points (pixels at 96 dpi).
    double naturalWidth() const { return m_naturalWidth; }
    double naturalHeight() const { return m_naturalHeight; }
    // The file's size in pixels and the resolution its header states (96 dpi
    // when none), read once when the picture is inserted.
    QSize pixelSize() const { return m_pixelSize; }
    double dpiX() const { return m_dpiX; }
    double dpiY() const { return m_dpiY; }
    const QString& linkAddress() const { return m_linkAddress; }
    const QString& linkSubAddress() const { return m_linkSubAddress; }

private:
    friend class Worksheet;
    friend class XlRange;
    QString m_name, m_path;
    int m_row = 1, m_column = 1;
    double m_width = 0, m_height = 0, m_naturalWidth = 0, m_naturalHeight = 0;
    QSize m_pixelSize;
    double m_dpiX = 96, m_dpiY = 96;
    QString m_linkAddress, m_linkSubAddress;
};

// What a protected sheet still lets its reader do.
struct SheetProtection {
    bool drawingObjects = true;   // pictures protected
    bool contents = true;
    bool scenarios = true;
    bool allowFormattingCells = false;
    bool allowFormattingColumns = false;
    bool allowFormattingRows = false;
    bool allowInsertingColumns = false;
    bool allowInsertingRows = false;
    bool allowInsertingHyperlinks = false;
    bool allowDeletingColumns = false;
    bool allowDeletingRows = false;
    bool allowSorting = false;
    bool allowFiltering = false;
    bool allowUsingPivotTables = false;

    // Formatting of cells, columns and rows, sorting and filtering allowed.
    static SheetProtection formattingSortingFiltering();
};

// A rectangle of one sheet; a light handle (copy freely while the sheet lives).
class XlRange {
public:
    XlRange(Worksheet* sheet, RangeRef ref) : m_sheet(sheet), m_ref(ref) {}

    Worksheet& sheet() const { return *m_sheet; }
    const RangeRef& ref() const { return m_ref; }
    QString address() const { return m_ref.address(); }

    // Values: every cell of the range gets the value / typed input.
    void setValue(const QVariant& value) const;
    // Typed input: "=..." a formula in R1C1 form, a number's text a number, else text.
    void setFormulaR1C1(const QString& input) const;
    QVariant value() const;                 // top-left cell
    void clearContents() const;

    // Formats (applied to every cell; for whole columns/rows, to the used cells).
    void apply(const std::function<void(CellFormat&)>& change) const;
    void setBold(bool on) const;
    void setItalic(bool on) const;
    void setFontName(const QString& name) const;
    void setFontSize(double points) const;
    void setFontColorIndex(int colorIndex) const;
    void setUnderline(int style) const;
    void setHorizontalAlignment(int align) const;
    void setVerticalAlignment(int align) const;
    void setWrapText(bool on) const;
    void setShrinkToFit(bool on) const;
    void setOrientation(int degrees) const;
    void setIndentLevel(int level) const;
    void setNumberFormat(const QString& format) const;
    void setInterior(int colorIndex, int pattern = xl::xlSolid, int patternColorIndex = xl::xlColorIndexAutomatic) const;
    void setLocked(bool on) const;
    // which: xlEdgeLeft/Top/Bottom/Right, xlInsideVertical/Horizontal, xlDiagonalDown/Up.
    void setBorder(int which, int lineStyle, int weight = xl::xlThin, int colorIndex = xl::xlColorIndexAutomatic) const;
    // The four edges.
    void setOutline(int lineStyle, int weight = xl::xlThin, int colorIndex = xl::xlColorIndexAutomatic) const;

    // MergeCells = true merges (dropping merges it overlaps); false splits every merge inside.
    void setMergeCells(bool on) const;
    void merge() const { setMergeCells(true); }
    void unMerge() const { setMergeCells(false); }
    bool mergeCells() const;   // true when the range lies in one merge

    // Sizes.
    void setColumnWidth(double width) const;   // every column of the range
    void setRowHeight(double points) const;    // every row; above 409 throws 1004
    void autoFitColumns() const;               // width from the contents of the range's rows
    void autoFitRows() const;

    // Copies values, formulas, formats, merges, cell links and the pictures whose
    // corner lies inside, so that the copy's top-left lands on destination's top-left.
    void copyTo(const XlRange& destination) const;

private:
    Worksheet* m_sheet;
    RangeRef m_ref;
};

class Worksheet {
public:
    Workbook& workbook() const { return *m_book; }
    const QString& name() const { return m_name; }
    // Sheet names: 1 to 31 characters, none of : \ / ? * [ ], unique in the
    // workbook (ignoring case). Throws 1004 otherwise.
    void setName(const QString& name);
    void activate();
    bool isActive() const;

    XlRange range(const QString& address) { return XlRange(this, RangeRef::parse(address)); }
    XlRange range(const QString& first, const QString& last);
    XlRange range(int top, int left, int bottom, int right) { return XlRange(this, RangeRef{top, left, bottom, right}); }
    XlRange cells(int row, int column) { return XlRange(this, RangeRef::cell(row, column)); }
    XlRange columns(const QString& letters);   // "C", "C:Q"
    XlRange columns(int first, int last = -1);
    XlRange rows(int first, int last = -1);

    // Cell access.
    void setValue(int row, int column, const QVariant& value);
    void setFormulaR1C1(int row, int column, const QString& input);
    // Records the result of the cell's formula, written beside it so that a
    // reader that does not calculate sees the value.
    void setFormulaValue(int row, int column, const QVariant& result);
    QVariant value(int row, int column) const;
    QString formulaR1C1(int row, int column) const;
    // The formula in A1 form ("=E12*D12"); empty when the cell holds none.
    QString formula(int row, int column) const;
    const Cell* cellAt(int row, int column) const;   // nullptr: never written
    Cell& cellRef(int row, int column);              // creates it
    CellFormat format(int row, int column) const;
    const std::map<std::pair<int, int>, Cell>& allCells() const { return m_cells; }
    // Bottom-right corner of the cells in use (0, 0 when empty).
    RangeRef usedRange() const;

    // Sizes.
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);   // 0..255 characters, else 1004
    double rowHeight(int row) const;
    void setRowHeight(int row, double points);       // 0..409 points, else 1004
    const std::map<int, double>& columnWidths() const { return m_colWidths; }
    const std::map<int, double>& rowHeights() const { return m_rowHeights; }

    // Merges.
    const QList<RangeRef>& merges() const { return m_merges; }
    const RangeRef* mergeAt(int row, int column) const;

    // Pictures ("Picture 1", "Picture 2", ... per sheet). The file must be a
    // readable picture (else 1004); its natural size comes from the file.
    // `storedSize`: the picture's size as stored, for a format the workbook's
    // own look at the header does not know (read by the caller's picture reader).
    Picture& insertPicture(const QString& path, int row, int column, const QSize& storedSize = QSize());
    Picture* shape(const QString& name);
    std::vector<Picture*> pictures() const;

    // Hyperlinks: on a picture, or on a cell. `subAddress` is a place in the
    // workbook ("'Full scale view'!A6"), `address` a web address or file.
    void addHyperlink(Picture& anchor, const QString& address, const QString& subAddress = QString());
    void addHyperlink(int row, int column, const QString& address, const QString& subAddress = QString());

    // Drop-down lists (data validation).
    void addListValidation(const RangeRef& range, const QStringList& items, bool allowBlank = true);
    const QList<ListValidation>& listValidations() const { return m_validations; }

    // Protection.
    void protect(const QString& password, const SheetProtection& options = SheetProtection());
    // False when the password does not match.
    bool unprotect(const QString& password = QString());
    bool isProtected() const { return m_protected; }
    const QString& protectionPassword() const { return m_password; }
    const SheetProtection& protection() const { return m_protection; }

private:
    friend class Workbook;
    friend class XlRange;
    Worksheet(Workbook* book, QString name) : m_book(book), m_name(std::move(name)) {}
    RangeRef clampToUsed(const RangeRef& r) const;

    Workbook* m_book;
    QString m_name;
    std::map<std::pair<int, int>, Cell> m_cells;
    std::map<int, double> m_colWidths;
    std::map<int, double> m_rowHeights;
    QList<RangeRef> m_merges;
    QList<ListValidation> m_validations;
    std::vector<std::unique_ptr<Picture>> m_pictures;
    int m_pictureCounter = 0;
    bool m_protected = false;
    QString m_password;
    SheetProtection m_protection;
};

class Workbook {
public:
    // A new workbook holds `defaultSheets` sheets "Sheet1".. (the spreadsheet
    // program's default of three); the first is active.
    explicit Workbook(int defaultSheets = 3);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Adds a sheet before the active one and makes it active. Empty name:
    // "SheetN". An unusable name throws 1004 (the sheet is not added).
    Worksheet& addWorksheet(const QString& name = QString());
    int count() const { return int(m_sheets.size()); }
    Worksheet& sheet(int position);                 // 1-based, tab order; else error 9
    Worksheet* sheet(const QString& name) const;    // ignoring case; nullptr when absent
    QList<Worksheet*> sheets() const;               // tab order
    Worksheet* activeSheet() const { return m_active; }
    void activate(Worksheet& sheet) { m_active = &sheet; }

    // Default font of the workbook (the writer's: Calibri 11; cells name their own font to differ).
    QString defaultFontName = QStringLiteral("Calibri");
    double defaultFontSize = 11;

    // Writes the workbook as .xlsx and returns the path written: a name ending
    // in ".xls" is written as ".xlsx", one without that suffix as given. An
    // existing file is replaced. Throws 1004 (with the writer's message) on failure.
    QString saveAs(const QString& path) const;

    // The writer is linked into the program: always true. The spreadsheet
    // program's presence check relies on it (see Registry.h).
    static bool WriterAvailable() { return true; }

    // Colour of a palette index (1..56); invalid for automatic/none.
    static QColor PaletteColor(int colorIndex);

private:
    friend class Worksheet;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    Worksheet* m_active = nullptr;
    int m_sheetCounter = 0;
};

// Converts a formula in R1C1 form, entered in cell (row, column), to A1 form:
// "=RC[-1]*RC[-2]" in F12 gives "=E12*D12"; "=R1C1" gives "=$A$1".
QString FormulaR1C1ToA1(const QString& formula, int row, int column);

}  // namespace zk
