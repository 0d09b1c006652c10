/*
 * Puts together the CustomCD record that a new presentation starts with, and renumbers the
 * products of one being edited. Columns are collected in a PendingRow from the theme's colour and
 * header files, from built-in values where those cannot be read, and from the options of the
 * presentation's kind, then inserted in one statement. A later set replaces an earlier one of the
 * same column, so the order of the steps decides what is stored. Theme name, data folder,
 * new-or-edit mode and database connection are shared globals.
 */
#include "presentations/DesignDefaults.h"
#include "presentations/DesignValues.h"

#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "presentations/Projects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

// ---------------------------------------------------------------------------
// PendingRow

void PendingRow::set(const QString& column, const QVariant& value)
{
    // An existing column is overwritten in place and keeps its first spelling and position.
    // Setting "thumbsize" after "ThumbSize" changes the value only, so insertInto names each
    // column once.
    for (auto& c : m_columns) {
        if (c.first.compare(column, Qt::CaseInsensitive) == 0) {
            c.second = value;
            return;
        }
    }
    m_columns.append({column, value});
}

bool PendingRow::has(const QString& column) const
{
    for (const auto& c : m_columns)
        if (c.first.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A column that was never set gives an invalid QVariant, which reads as "" through toString(). Use
// has() to tell it from a column set to an empty text.
QVariant PendingRow::value(const QString& column) const
{
    for (const auto& c : m_columns)
        if (c.first.compare(column, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

// Names, marks and values grow in the same loop, so the nth mark binds the nth value. ThumbSize
// 125 and Comp 100 give "insert into [CustomCD] ([ThumbSize],[Comp]) values (?,?)". Names cannot
// be bound and go into the SQL text as they are, so take them from constants in the code. The row
// needs at least one column to form a valid statement.
void PendingRow::insertInto(const QString& table) const
{
    QStringList names;
    QStringList marks;
    zk::Params values;
    for (const auto& c : m_columns) {
        names << QLatin1Char('[') + c.first + QLatin1Char(']');
        marks << QStringLiteral("?");
        values << c.second;
    }
    DbConnection.execute(QStringLiteral("insert into [%1] (%2) values (%3)").arg(table, names.join(u','), marks.join(u',')),
                         values);
}

// ---------------------------------------------------------------------------
// Theme files

namespace {

const QString kThemeFiles = QStringLiteral("t_files");
const QString kColourFile = QStringLiteral("defaultcolors.txt");
const QString kListingHeaderFile = QStringLiteral("cpgheader.txt");
const QString kDetailHeaderFile = QStringLiteral("fpgheader.txt");

// Windows-1252 for the bytes 0x80..0x9F; the rest is Latin-1.
QString decodeWindows1252(const QByteArray& bytes)
{
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Plain char may be signed; without the cast a byte such as 0x85 would be negative and
        // miss the range test below.
        const auto b = static_cast<unsigned char>(ch);
        // The table starts at byte 0x80, so 0x85 picks entry 5. Bytes outside the range equal
        // their Unicode number and need no table.
        out.append(b >= 0x80 && b <= 0x9F ? QChar(high[b - 0x80]) : QChar(b));
    }
    return out;
}

}  // namespace

// Returns "" when the theme name is not accepted as a plain file name, contains a colon (a drive
// mark on Windows), or the data folder has no parent. It does not check that the folder exists;
// ThemeFilePath does that for the single file.
QString ThemeFolderPath()
{
    if (!zk::IsSafeFileName(ThemeName) || ThemeName.contains(QLatin1Char(':')))
        return QString();
    // The template folder lies beside the data folder, not inside it.
    const QString root = ParentFolderOfPath(DataFolderPath);
    if (root.isEmpty())
        return QString();
    return QDir(QDir(root).filePath(DataNames::TemplateFolder)).filePath(ThemeName);
}

QString ThemeFilePath(const QString& fileName)
{
    const QString theme = ThemeFolderPath();
    if (theme.isEmpty())
        return QString();
    const QString path = zk::FindCaseInsensitive(QDir(QDir(theme).filePath(kThemeFiles)).filePath(fileName));
    // The test covers both a missing file and a folder of that name, so a path that is not empty
    // named a regular file at this moment. Reading it can still fail.
    return QFileInfo(path).isFile() ? path : QString();
}

// Tries the whole file as UTF-8 first and falls back to Windows-1252 for all of it, never for
// single bytes. A byte 0xE9 followed by a blank is not valid UTF-8, so that file is decoded again
// and the byte becomes U+00E9. Pure ASCII text comes out the same either way.
QString ReadThemeText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        zk::throwFileError(path, QStringLiteral("read"));
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is converted to a QString. Keep this assignment
    // before hasError(), which would otherwise have nothing to report.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? decodeWindows1252(bytes) : text;
}

namespace {

// Splits at all three line-end styles. "a=1\r\nb=2\r\n" becomes "a=1\nb=2\n", splits into three
// pieces and loses the empty last one, leaving two lines. Only one empty last line goes, and an
// empty text gives an empty list.
QStringList themeLines(const QString& text)
{
    QString t = text;
    // Pairs must go first: replacing single carriage returns before them would turn every pair
    // into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

// Takes the first line that contains the key anywhere, in any case, so the line order matters if
// one key is part of another. The result is in lower case and not trimmed: "ThumbBgColor=#FFEEDD"
// gives "#ffeedd" for "thumbbgcolor". No match gives an empty string.
QString TemplateColorFromLines(const QStringList& lines, const QString& key)
{
    const QString k = key.toLower();
    for (const QString& line : lines) {
        const QString lower = line.toLower();
        if (!lower.contains(k))
            continue;
        const qsizetype eq = lower.indexOf(QLatin1Char('='));
        // A matching line without an equals sign is returned whole.
        return eq < 0 ? lower : lower.mid(eq + 1);
    }
    return QString();
}

// A missing colour file is an error here, whereas setDefaultDesignSettings falls back to built-in
// colours. A key the file lacks just gives an empty string. The file is read again on each call.
QString getTemplateDefaultColor(const QString& key)
{
    const QString path = ThemeFilePath(kColourFile);
    if (path.isEmpty())
        zk::throwRuntimeError(zk::RuntimeError::FileNotFound, QStringLiteral("File not found"));
    return TemplateColorFromLines(themeLines(ReadThemeText(path)), key);
}

// Detail pages use the listing page's header with three lines exchanged, because their links to
// the home, about and contact pages must go up one folder. The lines are joined with CR LF, with
// none after the last.
QString getDefaultPageHeader(bool detailPage)
{
    static const QStringList listing = {
    QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='0'>"),
    QStringLiteral("<tr>"),
    QStringLiteral("<td valign='top' bgcolor='#2696B8' height='8'></td>"),
    QStringLiteral("</tr>"),
    QStringLiteral("</table>"),
    QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='0'>"),
    QStringLiteral("<tr>"),
    QStringLiteral("<td width='17%' height='76'> <div align='right'></div></td>"),
    QStringLiteral("<td width='48%'><font color='#333333' size='6' face='Impact'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Your"),
    QStringLiteral("Company Inc.</font><font color='#333333'>&nbsp;</font></td>"),
    QStringLiteral("<td width='35%' valign='top'> <table width='100%' border='0' cellspacing='0' cellpadding='0'>"),
    QStringLiteral("<tr valign='top'>"),
    QStringLiteral("<td width='23%' height='25'> <div align='right'></div></td>"),
    QStringLiteral("<td width='77%' bgcolor='#31404E'></td>"),
    QStringLiteral("</tr>"),
    QStringLiteral("</table></td>"),
    QStringLiteral("</tr>"),
    QStringLiteral("</table>"),
    QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='0'>"),
    QStringLiteral("<tr>"),
    QStringLiteral("<td width='28%' height='19' valign='top' bgcolor='#e5e5e5'>&nbsp;</td>"),
    QStringLiteral("<td valign='top' bgcolor='#31404E'> <font face='Arial' color='#FFFFFF'>"),
    QStringLiteral("<span style='font-size: 11pt'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></font><span class='bodytxt'><a href='index.htm' style='text-decoration: none'><span style='font-size: 11pt'><font color='#FFFFFF' face='Arial'>&nbsp;</font></span><strong style='font-weight: 400'><font face='Arial'><span style='font-size: 11pt'><font color='#FFFFFF'>Home</font></span></font></strong></a><strong style='font-weight: 400'><span style='font-size: 11pt'><font face='Arial' color='#FFFFFF'>"),
    QStringLiteral("| </font><a href='about.htm' style='text-decoration: none'><font color='#FFFFFF'>About"),
    QStringLiteral("us</font></a>"),
    QStringLiteral("<font face='Arial'>|</font><a href='contact.htm' style='text-decoration: none'><font color='#FFFFFF'>"),
    QStringLiteral("Contact</font></a></font></span><font face='Arial' color='#FFFFFF' style='font-size: 11pt'>"),
    QStringLiteral("</font></strong></span></td>"),
    QStringLiteral("</tr>"),
    QStringLiteral("</table>"),
    QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='0'>"),
    QStringLiteral("<tr>"),
    QStringLiteral("<td bgcolor='#2696B8' height='5'></td>"),
    QStringLiteral("</tr>"),
    QStringLiteral("</table>"),    };
    static const QList<QPair<int, QString>> detail = {
        {23, QStringLiteral("<span style='font-size: 11pt'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></font><span class='bodytxt'><a href='../index.htm' style='text-decoration: none'><span style='font-size: 11pt'><font color='#FFFFFF' face='Arial'>&nbsp;</font></span><strong style='font-weight: 400'><font face='Arial'><span style='font-size: 11pt'><font color='#FFFFFF'>Home</font></span></font></strong></a><strong style='font-weight: 400'><span style='font-size: 11pt'><font face='Arial' color='#FFFFFF'>")},
        {24, QStringLiteral("| </font><a href='../about.htm' style='text-decoration: none'><font color='#FFFFFF'>About")},
        {26, QStringLiteral("<font face='Arial' color='#FFFFFF'>|</font><a href='../contact.htm' style='text-decoration: none'><font color='#FFFFFF'>")},    };
    // Works on a copy, since `listing` is static and must stay unchanged for later calls.
    QStringList lines = listing;
    if (detailPage)
        for (const auto& d : detail)
            lines[d.first - 1] = d.second;
    return lines.join(QStringLiteral("\r\n"));
}

// ---------------------------------------------------------------------------
// Options of a kind

namespace {

// Yes is stored as -1, so code that tests these columns for 1 would miss it; a test against 0
// works.
constexpr int kYes = -1;
constexpr int kNo = 0;

struct Setting {
    const char* column;
    QVariant value;
};

// Goes through PendingRow::set, so a column that is already in the row gets the new value instead
// of a second entry.
void apply(PendingRow& row, std::initializer_list<Setting> settings)
{
    for (const Setting& s : settings)
        row.set(QString::fromLatin1(s.column), s.value);
}

// Gives the numbers -1 or 0 instead of a bool, so computed flags are stored like the fixed ones.
QVariant yes(bool b) { return b ? kYes : kNo; }

}  // namespace

// Each kind sets its own choice of columns and leaves the others alone. The album group, for
// example, does not touch Music or responseSheet, so a row filled by setDefaultDesignSettings is
// inserted without them. When adding a column, go through all the branches.
void setDefaultPresentationOptions(PendingRow& row, int kind)
{
    const QString none;
    switch (kind) {
    case ProjectKind::EOffer:
    case ProjectKind::EOrder: {
        // The two kinds differ only in the shop cart: an offer has it with language code "en", an
        // order has neither.
        const bool offer = kind == ProjectKind::EOffer;
        apply(row, {{"SlideShow", kNo}, {"SlideOpt", none}, {"Music", kNo}, {"MusicOpt", none}, {"SearchPage", kNo},
                    {"ImgMap", kNo}, {"IncludeOnlyMapImg", kNo}, {"Additionalimgs", kYes}, {"responseSheet", kYes},
                    {"ShopCart", yes(offer)}, {"Shopcartlanguagecode", offer ? QStringLiteral("en") : none},
                    {"Zoomview", kNo}, {"Enlargeview", kNo}, {"IShowExportName", kYes}, {"IShowQuantity", kYes},
                    {"IShowRate", kYes}, {"IShowAmount", kYes}, {"IShowLtime", kYes}, {"IShowMOQty", kYes},
                    {"Categorywise", kNo}, {"Collectionwise", kNo}, {"PStyle", 1}, {"Newitem", kNo}, {"Hotitem", kNo},
                    {"Specialty", kNo}, {"Specialoffer", kNo}, {"Discount", kNo}, {"Seealso", kNo}, {"Annexure", kYes},
                    {"Externalfiles", kYes}});
        break;
    }
    case ProjectKind::EAlbum:
    case ProjectKind::DiscountStore:
    case ProjectKind::Supplement:
        // These three kinds share one set; only DiscountStore switches Discount on.
        apply(row, {{"SlideShow", kYes}, {"SlideOpt", QStringLiteral("0")}, {"SearchPage", kYes}, {"Seealso", kYes},
                    {"Additionalimgs", kNo}, {"Annexure", kNo}, {"Externalfiles", kNo}, {"ImgMap", kNo},
                    {"IncludeOnlyMapImg", kNo}, {"Enlargeview", kYes}, {"Zoomview", kYes}, {"ShopCart", kNo},
                    {"Shopcartlanguagecode", none}, {"Categorywise", kYes}, {"Collectionwise", kYes}, {"PStyle", 0},
                    {"Newitem", kNo}, {"Hotitem", kNo}, {"Specialty", kNo}, {"Specialoffer", kNo},
                    {"Discount", yes(kind == ProjectKind::DiscountStore)}});
        break;
    case ProjectKind::ECampaign:
        // Sets Thumbspickfrom to 2, which replaces the 0 that setDefaultDesignSettings put into
        // the row before calling here.
        apply(row, {{"SlideShow", kNo}, {"SlideOpt", none}, {"Music", kNo}, {"MusicOpt", none}, {"SearchPage", kNo},
                    {"Additionalforms", kNo}, {"ImgMap", kNo}, {"IncludeOnlyMapImg", kNo}, {"Additionalimgs", kNo},
                    {"responseSheet", kNo}, {"Buynow", kYes}, {"Newitem", kNo}, {"Hotitem", kNo}, {"Specialty", kNo},
                    {"Specialoffer", kNo}, {"Discount", kYes}, {"Zoomview", kNo}, {"Enlargeview", kNo}, {"PStyle", 1},
                    {"Categorywise", kNo}, {"Collectionwise", kNo}, {"Seealso", kNo}, {"Annexure", kNo},
                    {"Externalfiles", kNo}, {"Thumbspickfrom", 2}});
        break;
    default: {
        const bool catalog = kind != ProjectKind::EKalto;   // kind 0 and any number outside 1..7
        apply(row, {{"SlideShow", yes(catalog)}, {"SlideOpt", catalog ? QStringLiteral("0") : none}, {"Music", kNo},
                    {"MusicOpt", none}, {"SearchPage", yes(catalog)}, {"Additionalforms", yes(catalog)},
                    {"ImgMap", kYes}, {"IncludeOnlyMapImg", kYes}, {"Additionalimgs", kYes},
                    {"responseSheet", yes(!catalog)}, {"ShopCart", kYes}, {"Shopcartlanguagecode", QStringLiteral("en")},
                    {"Newitem", kYes}, {"Hotitem", kYes}, {"Specialty", kYes}, {"Specialoffer", kYes},
                    {"Discount", kYes}, {"Zoomview", kYes}, {"Enlargeview", kYes}, {"PStyle", catalog ? 0 : 1},
                    {"Categorywise", yes(catalog)}, {"Collectionwise", yes(catalog)}, {"Seealso", yes(catalog)},
                    {"Annexure", kYes}, {"Externalfiles", kYes}});
        // Changes only the local copy. A number without a kind of its own, such as 42, gets the
        // catalog options and is stored as Catalog too, so options and Catalogtype agree.
        kind = catalog ? ProjectKind::Catalog : ProjectKind::EKalto;
        break;
    }
    }
    // Written after the switch because the default branch may have changed `kind`.
    row.set(QStringLiteral("Catalogtype"), kind);
}

// ---------------------------------------------------------------------------
// The design settings record

namespace {

// Links a CustomCD colour column with its key in the theme's colour file and the value used when
// that file cannot be read. An empty `builtIn` is stored as "no colour". A null one leaves the
// column out of the insert in that case, while BuiltInDesignValue answers "000000" for it.
struct ColourColumn {
    const char* column;
    const char* key;
    const char* builtIn;
};

const ColourColumn kColours[] = {
    {"TDBdColor", "thumbbdrcolor", ""},
    {"TDBgColor", "thumbbgcolor", ""},
    {"TableBdrColor", "collectionbdrcolor", "#E7E7E7"},
    {"TableBackGround", "collectionbgcolor", ""},
    {"PBackGround", "collectionpgbgcolor", ""},
    {"IPBackGround", "fullpgbgcolor", ""},
    {"CatBColor", "collectiontbgcolor", "#E7E7E7"},
    {"CatFColor", "collectiontfontcolor", nullptr},
    {"NavHeaderbdcolor", "navheaderbdcolor", ""},
    {"NavHeaderbgcolor", "navheaderbgcolor", "#2196BD"},
    {"NavContentbdcolor", "navcontentbdcolor", ""},
    {"NavContentbgcolor", "navcontentbgcolor", ""},
    {"FullContentbdcolorC", "fullpgcontentbdcolorC", ""},
    {"FullContentbgcolorC", "fullpgcontentbgcolorC", ""},
    {"FullContentcontainerbgcolor", "fullpgcontentcontainerbgcolor", "#E7E7E7"},
    {"FullContentbdcolorV", "fullpgcontentbdcolorV", ""},
    {"FullContentbgcolorV", "fullpgcontentbgcolorV", ""},
    {"FullContentbdcolorH", "fullpgcontentbdcolorH", ""},
    {"FullContentbgcolorH", "fullpgcontentbgcolorH", ""},
    {"FullpageNavbdcolor", "fullpgnavbdcolor", ""},
    {"FullpageNavbgcolor", "fullpgnavbgcolor", "#E7E7E7"},
    {"pageFooterbdcolor", "pagefooterbdcolor", ""},
    {"pageFooterbgcolor", "pagefooterbgcolor", ""},
    {"SubNavbdcolor", "collectionsubnavigationbdcolor", ""},
    {"SubNavbgcolor", "collectionsubnavigationbgcolor", "#E7E7E7"},
};

// Each row holds a colour column, the border's on/off column and its width column. The first name
// must also stand in kColours, because the border step reads the colour from the row being built.
const char* const kBorders[][3] = {
    {"TDBdColor", "TDBorder", "TDBdWidth"},
    {"TableBdrColor", "TableBorder", "TableBdrWidth"},
    {"NavHeaderbdcolor", "NavHeaderbd", "NavHeaderbdwidth"},
    {"NavContentbdcolor", "NavContentbd", "NavContentbdwidth"},
    {"FullContentbdcolorC", "FullContentbdC", "FullContentbdwidthC"},
    {"FullContentbdcolorV", "FullContentbdV", "FullContentbdwidthV"},
    {"FullContentbdcolorH", "FullContentbdH", "FullContentbdwidthH"},
    {"FullpageNavbdcolor", "FullpageNavbd", "FullpageNavbdwidth"},
    {"pageFooterbdcolor", "PageFooterbd", "pageFooterbdwidth"},
    {"SubNavbdcolor", "SubNavbd", "SubNavbdwidth"},
};

// These texts have two parts joined by a caret: a sample word in font markup, then the font's
// attributes as plain text. They are the starting values of the font format columns.
const QString F1 = QStringLiteral("<font face=Verdana size=2 color=000000><strong>quisp</strong></font>^Name=Verdana size=2 color=#000000");
const QString F2 = QStringLiteral("<font face=Verdana size=2 color=000000>quisp</font>^Name=Verdana size=2 color=#000000");
const QString F3 = QStringLiteral("<font face=Verdana size=2 color=FFFFFF><strong>quisp</strong></font>^Name=Verdana size=2 color=#FFFFFF");
const QString F4 = QStringLiteral("<font face=Verdana size=2 color=000000>quisp</font>^Name=Verdana size=2 color=#FFFFFF");
const QString F5 = QStringLiteral("<font face=Verdana size=1 color=000000>quisp</font>^Name=Verdana size=2 color=#000000");

// A theme file's text, or "" when it cannot be read (the caller then falls
// back to the built-in value).
bool readThemeFile(const QString& fileName, QString& text)
{
    const QString path = ThemeFilePath(fileName);
    if (path.isEmpty())
        return false;
    try {
        text = ReadThemeText(path);
        return true;
    } catch (const zk::AppError&) {
        return false;
    }
}

// Numbers the presentation's rows from 1 by DateInDB, with rowid settling ties. If rows 10, 11 and
// 12 have dates on day 5, 2 and 5, row 11 gets 1, row 10 gets 2 and row 12 gets 3. Rows without a
// matching product in tblPictures are not in the inner query and keep their old Index.
void numberByDate(const QString& projectId)
{
    DbConnection.execute(
        QStringLiteral("update Images set [Index] = r.n from (select i.rowid as rid, row_number() over "
                       "(order by p.DateInDB, i.rowid) as n from Images i inner join tblPictures p on i.PictId = p.IDPict "
                       "where i.ProjectId = ?) r where Images.rowid = r.rid"),
        {projectId});
}

}  // namespace

// Searches the colours first, then the list below, without regard to case. A misspelt column also
// ends in the final 0 and raises no error.
QVariant BuiltInDesignValue(const QString& column)
{
    for (const ColourColumn& c : kColours)
        if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return c.builtIn ? QString::fromLatin1(c.builtIn) : QStringLiteral("000000");
    // Repeats values that setDefaultDesignSettings writes, so change both together. TableBdrWidth
    // is the only border width listed, because TableBdrColor is the only border colour with a
    // built-in value; the other widths get the final 0.
    static const QList<QPair<QString, QVariant>> others = {
        {QStringLiteral("ThumbSize"), 125}, {QStringLiteral("Comp"), 100}, {QStringLiteral("ColPage"), 3},
        {QStringLiteral("RowPage"), 4}, {QStringLiteral("cellpad"), 5}, {QStringLiteral("cellspace"), 10},
        {QStringLiteral("TableBdrWidth"), 1},
        {QStringLiteral("CellHAlign"), QStringLiteral("center")}, {QStringLiteral("CellVAlign"), QStringLiteral("middle")},
        {QStringLiteral("NavHeaderAlign"), QStringLiteral("center")}, {QStringLiteral("NavContentAlign"), QStringLiteral("left")},
        {QStringLiteral("FullContentAlignC"), QStringLiteral("left")}, {QStringLiteral("FullContentAlignV"), QStringLiteral("left")},
        {QStringLiteral("FullContentAlignH"), QStringLiteral("center")}, {QStringLiteral("FullpageNavAlign"), QStringLiteral("center")},
        {QStringLiteral("pageFooterAlign"), QStringLiteral("center")}, {QStringLiteral("SubNavAlign"), QStringLiteral("center")},
        {QStringLiteral("CPgCFformat"), F1}, {QStringLiteral("CpgVFformat"), F2}, {QStringLiteral("FpgCFformat"), F1},
        {QStringLiteral("FpgVFformat"), F2}, {QStringLiteral("NavHeaderfontformat"), F3},
        {QStringLiteral("NavContentfontformat"), F4}, {QStringLiteral("FullContentfontformatC"), F1},
        {QStringLiteral("FullContentfontformatV"), F2}, {QStringLiteral("FullContentfontformatH"), F1},
        {QStringLiteral("FullpageNavfontformat"), F2}, {QStringLiteral("pageFooterfontformat"), F5},
        {QStringLiteral("SubNavfontformat"), F1},
    };
    for (const auto& [name, value] : others)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    // Border widths and the other sizes start at 0.
    return 0;
}

// Numbering and record share one transaction, and each of the two paths commits for itself. An
// exception on the way leaves before any commit.
void setDefaultDesignSettings(const QString& projectId, int kind)
{
    zk::Transaction tx(DbConnection);
    if (!NewProjectMode) {
        // An edited presentation keeps its design; its products are numbered
        // again by the stored sort. A Null sort, or no record, is the order a
        // new presentation gets: category and code, ascending.
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("select Sortby, SortOrder from CustomCD where ProjectId = ?"), {projectId});
        qint64 sortBy = rs.isEmpty() ? 0 : rs.integer(QStringLiteral("Sortby"), 0);
        const qint64 sortOrder = rs.isEmpty() ? 0 : rs.integer(QStringLiteral("SortOrder"), 0);
        // Sort 3 has its own statement; 0 to 2 are passed on. Any other stored number, such as 7
        // or -1, counts as 0, and the range test comes before the cast to int.
        if (sortBy == 3)
            numberByDate(projectId);
        else
            ResequenceProjectItems(projectId, sortBy >= 0 && sortBy <= 2 ? int(sortBy) : 0,
                                   sortOrder == 0 ? QString() : QStringLiteral("Desc"));
        tx.commit();
        return;
    }

    PendingRow row;
    row.set(QStringLiteral("ProjectId"), projectId);
    // A new presentation has no stored sort yet, so the order is fixed: sort 0, ascending.
    ResequenceProjectItems(projectId, 0, QString());

    QString colourText;
    // Once the file can be read, it decides every colour. A key it lacks stores an empty value,
    // not the built-in one: without "navheaderbgcolor" the column NavHeaderbgcolor stays empty
    // despite its "#2196BD" in kColours.
    if (readThemeFile(kColourFile, colourText)) {
        const QStringList lines = themeLines(colourText);
        for (const ColourColumn& c : kColours) {
            QString value = TemplateColorFromLines(lines, QString::fromLatin1(c.key));
            // The one colour with a fallback of its own when the file gives nothing for it.
            if (qstrcmp(c.column, "CatFColor") == 0 && value.isEmpty())
                value = QStringLiteral("000000");
            row.set(QString::fromLatin1(c.column), value);
        }
    } else {
        // Skips CatFColor, whose built-in value is null; converting it would store an empty text.
        for (const ColourColumn& c : kColours)
            if (c.builtIn)
                row.set(QString::fromLatin1(c.column), QString::fromLatin1(c.builtIn));
        for (const char* column : {"TableImgColor", "PageImgColor", "IPageImgColor"})
            row.set(QString::fromLatin1(column), 0);
    }
    row.set(QStringLiteral("ThumbSize"), 125);
    // Must follow the colours, since a border is on exactly when its colour is not blank. With the
    // built-in colours, TableBdrColor "#E7E7E7" gives TableBorder -1 and width 1, while the empty
    // TDBdColor gives 0 and 0.
    for (const auto& b : kBorders) {
        const bool on = !row.value(QString::fromLatin1(b[0])).toString().trimmed().isEmpty();
        row.set(QString::fromLatin1(b[1]), on ? kYes : kNo);
        row.set(QString::fromLatin1(b[2]), on ? 1 : 0);
    }
    apply(row, {{"Comp", 100}, {"SPage", kNo}, {"ColPage", 3}, {"RowPage", 4}, {"cellpad", 5}, {"cellspace", 10},
                {"CellHAlign", QStringLiteral("center")}, {"CellVAlign", QStringLiteral("middle")},
                {"NavHeaderAlign", QStringLiteral("center")}, {"NavContentAlign", QStringLiteral("left")},
                {"FullContentAlignC", QStringLiteral("left")}, {"FullContentAlignV", QStringLiteral("left")},
                {"FullContentAlignH", QStringLiteral("center")}, {"FullpageNavAlign", QStringLiteral("center")},
                {"pageFooterAlign", QStringLiteral("center")}, {"SubNavAlign", QStringLiteral("center")},
                {"Pview", QStringLiteral("0")}, {"IStyle", QStringLiteral("1")}, {"Fittoscreen", kYes},
                {"ShowCode", kYes}, {"ShowName", kYes}, {"ShowPrice", kYes}, {"IShowCode", kYes}, {"IShowName", kYes},
                {"IShowDimen", kYes}, {"IShowPrice", kYes}, {"IShowNotes", kYes}});
    apply(row, {{"CPgCFformat", F1}, {"CpgVFformat", F2}, {"FpgCFformat", F1}, {"FpgVFformat", F2},
                {"NavHeaderfontformat", F3}, {"NavContentfontformat", F4}, {"FullContentfontformatC", F1},
                {"FullContentfontformatV", F2}, {"FullContentfontformatH", F1}, {"FullpageNavfontformat", F2},
                {"pageFooterfontformat", F5}, {"SubNavfontformat", F1}});
    // Stored even when none of the theme's files could be read and the values are built-in ones.
    row.set(QStringLiteral("Template"), ThemeName);
    QString header;
    // Listing and detail headers fall back separately, so a theme may bring just one of them.
    // Sharing `header` does no harm, as it is used only after a successful read.
    row.set(QStringLiteral("Cpgheader"), readThemeFile(kListingHeaderFile, header) ? header : getDefaultPageHeader(false));
    row.set(QStringLiteral("FpgHeader"), readThemeFile(kDetailHeaderFile, header) ? header : getDefaultPageHeader(true));
    // Has to come before the options of the kind, because a campaign replaces the Thumbspickfrom
    // set here; swapped, its 2 would be lost.
    apply(row, {{"Thumbspickfrom", 0}, {"Imgspickfrom", 0}, {"Cataloglangcode", QStringLiteral("en")},
                {"CreateFullPage", kYes}, {"Fullpgpickfrom", 0}});
    setDefaultPresentationOptions(row, kind);
    apply(row, {{"catalogpgswidth", 0}, {"catalogpgsalign", 0}});
    // One insert at the very end, so the table never holds a half-filled record and an error in an
    // earlier step writes none.
    row.insertInto(QStringLiteral("CustomCD"));
    tx.commit();
}
