/*
 * Checks the workbook model in memory and then the .xlsx files it saves. Saved books are opened
 * with the separate unzip program through zipMember(), and the XML inside is searched for exact
 * text, so the writer is not judged by its own reader. Expected refusals go through
 * appErrorNumber(), which turns a thrown AppError into a number. Some save tests set switches in
 * the file writer that outlive the test and must be set back for the tests after it. The
 * executable has two roles: main() first lets a child process do the save that gets killed, and
 * otherwise runs the tests.
 */
#include "KilledWrite.h"
#include "TestEnv.h"
#include "platform/FileWriter.h"
#include "platform/Workbook.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <locale.h>
#include <sys/mount.h>

using namespace zk;

// Reads one member of the written .xlsx (a zip) with unzip.
static QByteArray zipMember(const QString& zip, const QString& member)
{
    QProcess p;
    // The -p option sends the bare content of the member to standard output, without file names or
    // messages.
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    // A program that does not start, runs over two minutes or reports an error gives an empty
    // array. Checks that text is present then fail, but checks that text is absent would pass, so
    // a test should first make sure that the member was read.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

// Runs f and gives the number of the AppError it throws, or 0 when it throws nothing, so comparing
// with 1004 also catches a call that wrongly succeeds. Exceptions of other types pass through.
static int appErrorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

// Qt Test runs the slots in the order declared here and feeds each test from the _data slot that
// bears its name.
class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void r1c1ToA1_data();
    void r1c1ToA1();
    void sheetsOrderAndNames();
    void cellsFormatsAndSizes();
    void mergesAndCopies();
    void workbookWritten();
    void pictureSizeWhateverTheResolution_data();
    void pictureSizeWhateverTheResolution();
    void validationsAndFormulaResults();
    void numbersWhateverTheLocale_data();
    void numbersWhateverTheLocale();
    void saveFailures();
    void saveReplacesOnlyWithAWholeWorkbook_data();
    void saveReplacesOnlyWithAWholeWorkbook();
    void fullDiskSaveGivesTheSystemsReason();
};

void TestWorkbook::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("normalised");   // empty: refused
    QTest::newRow("cell") << "C6" << "C6";
    QTest::newRow("block") << "B6:Q9" << "B6:Q9";
    // Corners may come in any order; the result always starts at the top left.
    QTest::newRow("reversed") << "Q9:B6" << "B6:Q9";
    QTest::newRow("absolute") << "$A$1" << "A1";
    // Whole columns, and whole rows below, keep their short form instead of being filled out to
    // cell addresses.
    QTest::newRow("columns") << "C:Q" << "C:Q";
    QTest::newRow("rows") << "6:8" << "6:8";
    QTest::newRow("lower case") << "aa10" << "AA10";
    // Rows count from 1.
    QTest::newRow("row zero") << "A0" << "";
    QTest::newRow("too many letters") << "ABCD1" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("garbage") << "A1:B2:C3" << "";
}

void TestWorkbook::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, normalised);
    if (normalised.isEmpty()) {
        // For these rows parse() must throw, so there is no range to compare. An empty expected
        // text is free to serve as the mark because no valid range has an empty address.
        QCOMPARE(appErrorNumber([&] { RangeRef::parse(address); }), 1004);
        return;
    }
    QCOMPARE(RangeRef::parse(address).address(), normalised);
}

void TestWorkbook::r1c1ToA1_data()
{
    QTest::addColumn<QString>("formula");
    // Row and column are those of the cell that holds the formula; relative references count from
    // there.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("a1");
    // Seen from F12 (row 12, column 6), RC[-1] is column 5, E, and RC[-2] is column 4, D, both in
    // row 12.
    QTest::newRow("amount") << "=RC[-1]*RC[-2]" << 12 << 6 << "=E12*D12";
    // Numbers without brackets are absolute, so the cell's own position plays no part and the
    // result carries dollar signs.
    QTest::newRow("absolute") << "=R1C1+R2C3" << 5 << 5 << "=$A$1+$C$2";
    // From C10 the rows are 10 - 3 = 7 and 10 - 1 = 9; a C without a number keeps column 3.
    QTest::newRow("sum above") << "=SUM(R[-3]C:R[-1]C)" << 10 << 3 << "=SUM(C7:C9)";
    // The letters RC occur inside the name SEARCH and inside the quoted text, and neither may be
    // converted. Only RC[1], seen from B2, becomes C2.
    QTest::newRow("function names stay") << "=SEARCH(\"RC\",RC[1])" << 2 << 2 << "=SEARCH(\"RC\",C2)";
    // Row 5 - 20 = -15 does not exist, so the reference turns into an error value instead of
    // wrapping round.
    QTest::newRow("off the sheet") << "=R[-20]C" << 5 << 1 << "=#REF!";
}

void TestWorkbook::r1c1ToA1()
{
    QFETCH(QString, formula);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, a1);
    QCOMPARE(FormulaR1C1ToA1(formula, row, column), a1);
}

void TestWorkbook::sheetsOrderAndNames()
{
    Workbook book;
    // A book made without an argument starts with three sheets.
    QCOMPARE(book.count(), 3);
    // Each added sheet goes before the active one and becomes active.
    book.addWorksheet(QStringLiteral("Response Sheet"));
    book.addWorksheet(QStringLiteral("Full scale view"));
    Worksheet& items = book.addWorksheet(QStringLiteral("Thumbnail view"));
    QStringList names;
    for (Worksheet* s : book.sheets())
        names << s->name();
    // As each new sheet goes in front of the last one added, the final order is the reverse of the
    // calls, followed by the three sheets the book began with.
    QCOMPARE(names, (QStringList{QStringLiteral("Thumbnail view"), QStringLiteral("Full scale view"), QStringLiteral("Response Sheet"),
                                 QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}));
    // Compares addresses: the reference handed out by addWorksheet() is the sheet in the book, not
    // a copy.
    QCOMPARE(book.activeSheet(), &items);
    // Sheets are found by name without regard to case, or by a position that counts from 1.
    QCOMPARE(book.sheet(QStringLiteral("FULL SCALE VIEW")), &book.sheet(2));
    // Refused names: the sheet is not added.
    for (const QString& bad : {QStringLiteral("a/b"), QString(32, QLatin1Char('x')), QStringLiteral("sheet1"), QStringLiteral("[x]")})
        QCOMPARE(appErrorNumber([&] { book.addWorksheet(bad); }), 1004);
    // Three sheets at the start and three added. The refused names were one with a slash, one of
    // 32 characters, one equal to Sheet1 but for case, and one with brackets.
    QCOMPARE(book.count(), 6);
    // Renaming follows the same rule as adding: a name already in use is refused.
    QCOMPARE(appErrorNumber([&] { items.setName(QStringLiteral("Sheet2")); }), 1004);
    // A position past the end has its own error number, 9, unlike the refused names.
    QCOMPARE(appErrorNumber([&] { book.sheet(7); }), 9);
    // A default name never collides.
    QCOMPARE(book.addWorksheet().name(), QStringLiteral("Sheet4"));
}

void TestWorkbook::cellsFormatsAndSizes()
{
    Workbook book(1);
    Worksheet& s = book.sheet(1);
    // Text given to setFormulaR1C1 is sorted by its content: a leading equals sign makes a
    // formula, text that reads as a number becomes a double, and the rest stays text.
    s.setFormulaR1C1(12, 4, QStringLiteral("3"));
    s.setFormulaR1C1(12, 5, QStringLiteral("12.5"));
    s.setFormulaR1C1(12, 6, QStringLiteral("=RC[-1]*RC[-2]"));
    s.setFormulaR1C1(12, 7, QStringLiteral("Comments"));
    QCOMPARE(s.value(12, 5).typeId(), QMetaType::Double);
    QCOMPARE(s.value(12, 7).toString(), QStringLiteral("Comments"));
    // The formula is handed back in A1 form, already resolved for its own cell F12.
    QCOMPARE(s.formula(12, 6), QStringLiteral("=E12*D12"));

    // The range works on the sheet itself, so what is set through it shows in s.format(). A5:Q5
    // covers columns 1 to 17; the checks look at both ends and at column 18 just outside.
    XlRange heading = s.range(QStringLiteral("A5:Q5"));
    heading.setBold(true);
    heading.setFontSize(12);
    heading.setInterior(15, xl::xlSolid, 17);
    QVERIFY(s.format(5, 17).bold);
    QCOMPARE(s.format(5, 1).interiorColorIndex, 15);
    QCOMPARE(s.format(5, 18).bold, false);
    QCOMPARE(appErrorNumber([&] { heading.setFontSize(0); }), 1004);

    // Edges and inside lines go to the right cells.
    XlRange box = s.range(QStringLiteral("A10:C12"));
    // The outline touches the outer edges of the block only: cell (10,1) gets a left line, and
    // (11,2) in the middle gets no top line.
    box.setOutline(xl::xlContinuous, xl::xlMedium);
    box.setBorder(xl::xlInsideVertical, xl::xlContinuous, xl::xlThin);
    QCOMPARE(s.format(10, 1).left.weight, xl::xlMedium);
    QCOMPARE(s.format(10, 2).top.weight, xl::xlMedium);
    QCOMPARE(s.format(11, 2).top.lineStyle, xl::xlLineStyleNone);
    // An inside vertical line is kept as the left edge of the cell to its right, here B11.
    QCOMPARE(s.format(11, 2).left.weight, xl::xlThin);
    QCOMPARE(s.format(11, 3).right.weight, xl::xlMedium);
    QCOMPARE(s.format(12, 2).bottom.weight, xl::xlMedium);

    // Sizes: the row limit of 409 points holds.
    s.range(QStringLiteral("6:8")).setRowHeight(16);
    // Row 7 lies between the two ends of 6:8, which shows that the whole span was set.
    QCOMPARE(s.rowHeight(7), 16.0);
    s.setRowHeight(9, 409);
    QCOMPARE(appErrorNumber([&] { s.setRowHeight(9, 410); }), 1004);
    // The refused 410 was neither stored nor cut down to the limit; the earlier height stands.
    QCOMPARE(s.rowHeight(9), 409.0);
    s.columns(QStringLiteral("G")).setColumnWidth(50);
    QCOMPARE(s.columnWidth(7), 50.0);
    // The column next to the changed one keeps the default width.
    QCOMPARE(s.columnWidth(8), xl::kDefaultColumnWidth);
    // AutoFit follows the longest text of the rows asked for; merged cells do not count.
    s.setValue(20, 3, QStringLiteral("a rather long product name here"));
    s.setValue(21, 3, QStringLiteral("short"));
    // The merge below stretches this text across column C, the column that is measured. If merged
    // cells counted, C would become far wider than 40.
    s.setValue(22, 2, QStringLiteral("merged text that is far far longer than anything else"));
    s.range(QStringLiteral("B22:D22")).merge();
    s.columns(QStringLiteral("C")).autoFitColumns();
    // The text has 31 characters. The check is a range because the exact width depends on how the
    // characters are measured.
    QVERIFY(s.columnWidth(3) > 20 && s.columnWidth(3) < 40);
    // Only row 21 is asked for, with its five letters, so AutoFit must make the column narrower
    // again and not just wider.
    s.range(QStringLiteral("C21:C21")).autoFitColumns();
    QVERIFY(s.columnWidth(3) < 10);

    // Pictures are named per sheet and keep the size they are given.
    TestEnv env(false);
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString png = env.drive() + QStringLiteral("/pic.png");
    QVERIFY(img.save(png));
    // p1 is still used after the second picture has been inserted, so a reference to a picture has
    // to stay valid when the sheet takes in more.
    Picture& p1 = s.insertPicture(png, 6, 2);
    Picture& p2 = s.insertPicture(png, 7, 2);
    QCOMPARE(p1.name(), QStringLiteral("Picture 1"));
    QCOMPARE(p2.name(), QStringLiteral("Picture 2"));
    // 120 pixels at 96 to the inch are 120 * 72 / 96 = 90 points.
    QCOMPARE(p1.naturalWidth(), 90.0);
    p1.setSize(80, 60);
    QCOMPARE(s.shape(QStringLiteral("picture 1")), &p1);
    // A picture file that does not exist is refused with the same number as a negative width.
    QCOMPARE(appErrorNumber([&] { s.insertPicture(env.drive() + QStringLiteral("/none.png"), 1, 1); }), 1004);
    QCOMPARE(appErrorNumber([&] { p1.setWidth(-1); }), 1004);
}

void TestWorkbook::mergesAndCopies()
{
    Workbook book(2);
    Worksheet& items = book.sheet(1);
    Worksheet& response = book.sheet(2);
    items.setValue(1, 1, QStringLiteral("Company"));
    items.setValue(1, 2, QStringLiteral("dropped by the merge"));
    items.range(QStringLiteral("A1:C1")).merge();
    QVERIFY(items.range(QStringLiteral("B1")).mergeCells());
    // A merge keeps the value of its top left cell and drops the others.
    QVERIFY(!items.value(1, 2).isValid());
    // A merge over part of another takes it in.
    items.range(QStringLiteral("C1:D2")).merge();
    QCOMPARE(items.merges().size(), 1);
    // A1:C1 and C1:D2 share cell C1, so they become the one block that encloses both.
    QCOMPARE(items.merges().first().address(), QStringLiteral("A1:D2"));
    // B2 is not the corner of the merge: naming a cell inside it is enough to undo the whole
    // merge.
    items.range(QStringLiteral("B2")).unMerge();
    QVERIFY(items.merges().isEmpty());

    items.range(QStringLiteral("A1:C1")).merge();
    items.range(QStringLiteral("A1:Q4")).setInterior(16);
    items.setValue(3, 5, 42.5);
    // Entered in E4, this stands for E3*2; the copies below rely on that.
    items.setFormulaR1C1(4, 5, QStringLiteral("=R[-1]C*2"));
    items.addHyperlink(3, 5, QString(), QStringLiteral("'Full scale view'!A3"));
    // B2 is empty in the source. The value is there to show that pasting an empty cell clears the
    // target.
    response.setValue(2, 2, QStringLiteral("overwritten by the paste"));
    // The target gives only the top left corner; the size comes from the source.
    items.range(QStringLiteral("A1:Q4")).copyTo(response.range(QStringLiteral("A1")));
    QCOMPARE(response.value(1, 1).toString(), QStringLiteral("Company"));
    QCOMPARE(response.value(3, 5).toDouble(), 42.5);
    QVERIFY(!response.value(2, 2).isValid());
    // Row 4, column 17 is the last cell of the block, so the paste reached its far corner.
    QCOMPARE(response.format(4, 17).interiorColorIndex, 16);
    QCOMPARE(response.merges().size(), 1);
    QCOMPARE(response.cellAt(3, 5)->linkSubAddress, QStringLiteral("'Full scale view'!A3"));
    // Relative formulas move with the paste.
    items.range(QStringLiteral("E3:E4")).copyTo(response.range(QStringLiteral("H10")));
    // E4 lands on H11, three columns right and seven rows down, so its reference to E3 moves to
    // H10.
    QCOMPARE(response.formula(11, 8), QStringLiteral("=H10*2"));
    // Overlapping copy on one sheet.
    items.range(QStringLiteral("E3:E4")).copyTo(items.range(QStringLiteral("E4")));
    // Source E3:E4 and target E4:E5 share E4. Were the cells copied one by one from the top, E4
    // would be overwritten before it was read and E5 would get 42.5 instead of the formula.
    QCOMPARE(items.value(4, 5).toDouble(), 42.5);
    QCOMPARE(items.formula(5, 5), QStringLiteral("=E4*2"));
}

void TestWorkbook::workbookWritten()
{
    TestEnv env(false);
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.setDotsPerMeterX(2835);   // 72 dpi: the size in the sheet must not depend on it
    img.setDotsPerMeterY(2835);
    const QString jpg = env.drive() + QStringLiteral("/dc1.jpg");
    QVERIFY(img.save(jpg, "JPG"));
    const QString bmp = env.drive() + QStringLiteral("/logo.gif");
    QVERIFY(img.save(bmp, "PNG"));   // a picture whose name does not say its type

    // Sheets go in front of the active one, so the sheet added last, the thumbnails, is leftmost
    // and is saved as sheet1.xml; full scale is sheet2.xml and response sheet3.xml.
    Workbook book;
    Worksheet& response = book.addWorksheet(QStringLiteral("Response Sheet"));
    Worksheet& full = book.addWorksheet(QStringLiteral("Full scale view"));
    Worksheet& items = book.addWorksheet(QStringLiteral("Thumbnail view"));
    items.setValue(5, 3, QStringLiteral("Item Code"));
    // Holds the characters that XML must escape.
    items.setValue(6, 3, QStringLiteral("CH-001 <Chair & \"Co\">"));
    items.setValue(6, 5, 12.5);
    items.setFormulaR1C1(6, 6, QStringLiteral("=RC[-1]*2"));
    items.range(QStringLiteral("A5:Q5")).setBold(true);
    items.setValue(6, 7, QStringLiteral("merged"));
    items.range(QStringLiteral("G6:H6")).merge();
    items.range(QStringLiteral("E6")).setNumberFormat(QStringLiteral("#,##0.00_);[Red](#,##0.00)"));
    items.setColumnWidth(17, 50);
    items.setRowHeight(6, 64);
    Picture& thumb = items.insertPicture(jpg, 6, 2);
    thumb.setSize(80, 60);
    items.addHyperlink(thumb, QString(), QStringLiteral("'Full scale view'!A6"));
    full.insertPicture(bmp, 6, 1);
    // Two protected sheets, one with a password and one without, and the response sheet left open,
    // so that all three results can be told apart in the XML.
    items.protect(QStringLiteral("Secret9"), SheetProtection::formattingSortingFiltering());
    full.protect(QString(), SheetProtection::formattingSortingFiltering());
    response.setValue(10, 5, QStringLiteral("Quantity"));

    const QString written = book.saveAs(env.drive() + QStringLiteral("/Excel14-05-07-Mar-2005.xls"));
    // The book is saved as .xlsx even when asked for .xls. Callers must go on with the returned
    // path, not with the one they passed in.
    QVERIFY(written.endsWith(QStringLiteral("/Excel14-05-07-Mar-2005.xlsx")));
    QVERIFY(QFileInfo(written).isFile());

    const QByteArray workbookXml = zipMember(written, QStringLiteral("xl/workbook.xml"));
    // Shows that unzip runs and the file opens, before the checks further down that some text is
    // absent.
    QVERIFY2(!workbookXml.isEmpty(), "unzip could not read the workbook");
    const int thumbAt = workbookXml.indexOf("name=\"Thumbnail view\"");
    const int fullAt = workbookXml.indexOf("name=\"Full scale view\"");
    const int respAt = workbookXml.indexOf("name=\"Response Sheet\"");
    // Compares the places of the names in the XML, which lists sheets from left to right. A name
    // not found gives -1, which breaks the chain because the first place must be above 0.
    QVERIFY(thumbAt > 0 && thumbAt < fullAt && fullAt < respAt && respAt < workbookXml.indexOf("name=\"Sheet1\""));

    const QByteArray sheet = zipMember(written, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray strings = zipMember(written, QStringLiteral("xl/sharedStrings.xml"));
    // Quotes in XML text may be escaped or left as they are, so both spellings are accepted.
    QVERIFY(strings.contains("CH-001 &lt;Chair &amp; &quot;Co&quot;&gt;") || strings.contains("CH-001 &lt;Chair &amp; \"Co\"&gt;"));
    QVERIFY(strings.contains("Item Code"));
    QVERIFY(sheet.contains("<c r=\"E6\""));
    QVERIFY(sheet.contains("<v>12.5</v>"));
    // The file holds formulas without the leading equals sign. RC[-1] in F6 became E6.
    QVERIFY(sheet.contains("<f>E6*2</f>"));
    QVERIFY(sheet.contains("<mergeCell ref=\"G6:H6\"/>"));
    QVERIFY(sheet.contains("ht=\"64\""));
    // The pattern leaves the closing quote off, so the width may have decimals after the 50.
    QVERIFY(QRegularExpression(QStringLiteral("<col min=\"17\" max=\"17\" width=\"50")).match(QString::fromUtf8(sheet)).hasMatch());
    // Protected with a password; formatting, sorting and filtering stay open.
    QVERIFY(sheet.contains("<sheetProtection password="));
    QVERIFY(sheet.contains("objects=\"1\""));         // pictures protected
    QVERIFY(sheet.contains("scenarios=\"1\""));
    // These attributes are locks: 0 leaves the action open to the user on a protected sheet.
    // Inserting rows, checked below, must not be opened in this way.
    QVERIFY(sheet.contains("formatCells=\"0\""));
    QVERIFY(sheet.contains("sort=\"0\""));
    QVERIFY(sheet.contains("autoFilter=\"0\""));
    QVERIFY(!sheet.contains("insertRows=\"0\""));
    const QByteArray fullSheet = zipMember(written, QStringLiteral("xl/worksheets/sheet2.xml"));
    QVERIFY(fullSheet.contains("<sheetProtection"));
    QVERIFY(!fullSheet.contains("password="));
    const QByteArray respSheet = zipMember(written, QStringLiteral("xl/worksheets/sheet3.xml"));
    QVERIFY(!respSheet.contains("<sheetProtection"));

    // The thumbnail: 80 x 60 points whatever the file's resolution, linked to the full-scale sheet.
    const QByteArray drawing = zipMember(written, QStringLiteral("xl/drawings/drawing1.xml"));
    const auto ext = QRegularExpression(QStringLiteral("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"")).match(QString::fromUtf8(drawing));
    QVERIFY2(ext.hasMatch(), drawing.constData());
    // The drawing counts in units of 12700 to the point: 80 * 12700 = 1016000 and 60 * 12700 =
    // 762000. The allowance of 9525 units is one pixel at 96 to the inch, for rounding to whole
    // pixels.
    QVERIFY(qAbs(ext.captured(1).toLongLong() - 1016000) <= 9525);   // 80 pt = 106.7 px
    QVERIFY(qAbs(ext.captured(2).toLongLong() - 762000) <= 9525);    // 60 pt = 80 px
    QVERIFY(drawing.contains("name=\"Picture 1\""));
    const QByteArray drawingRels = zipMember(written, QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"));
    // The # marks a place inside the workbook, as opposed to an outside file or address.
    QVERIFY(drawingRels.contains("#'Full scale view'!A6"));
    // The picture on the full-scale sheet goes into a second drawing part.
    QVERIFY(!zipMember(written, QStringLiteral("xl/drawings/drawing2.xml")).isEmpty());
}

void TestWorkbook::pictureSizeWhateverTheResolution_data()
{
    QTest::addColumn<QString>("suffix");
    // Images keep their resolution per metre: 300 dots to the inch / 0.0254 = 11811.
    QTest::addColumn<int>("dotsPerMeter");
    QTest::newRow("png 300 dpi") << "png" << 11811;
    QTest::newRow("png 96 dpi") << "png" << 3780;
    QTest::newRow("jpeg 72 dpi") << "jpg" << 2835;
    QTest::newRow("jpeg 200 dpi") << "jpg" << 7874;
    QTest::newRow("bmp") << "bmp" << 3780;
}

void TestWorkbook::pictureSizeWhateverTheResolution()
{
    QFETCH(QString, suffix);
    QFETCH(int, dotsPerMeter);
    TestEnv env(false);
    // The image has sides of 3 to 2, while the size set below is 2 to 1, so width and height must
    // each be taken as given and not derived from the other.
    QImage img(333, 222, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    const QString path = env.drive() + QStringLiteral("/p.") + suffix;
    QVERIFY(img.save(path));
    Workbook book(1);
    Picture& p = book.sheet(1).insertPicture(path, 3, 2);
    // The pixel size ignores the resolution stored in the file.
    QCOMPARE(p.pixelSize(), QSize(333, 222));
    p.setSize(100, 50);
    const QString written = book.saveAs(env.drive() + QStringLiteral("/p.xlsx"));
    const QByteArray drawing = zipMember(written, QStringLiteral("xl/drawings/drawing1.xml"));
    const auto ext = QRegularExpression(QStringLiteral("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"")).match(QString::fromUtf8(drawing));
    QVERIFY2(ext.hasMatch(), drawing.constData());
    // 100 points are 1270000 units. If the 300 dpi of the first row had an influence, the result
    // would miss this by far more than one pixel.
    QVERIFY2(qAbs(ext.captured(1).toLongLong() - 100 * 12700) <= 9525, qPrintable(ext.captured(1)));
    QVERIFY2(qAbs(ext.captured(2).toLongLong() - 50 * 12700) <= 9525, qPrintable(ext.captured(2)));
}

void TestWorkbook::validationsAndFormulaResults()
{
    TestEnv env(false);
    Workbook book(1);
    Worksheet& s = book.sheet(1);
    s.setValue(2, 1, 3.0);
    s.setValue(2, 2, 10.5);
    s.setFormulaR1C1(2, 3, QStringLiteral("=RC[-1]*RC[-2]"));
    // Stores the result beside the formula: 10.5 * 3 = 31.5. It is saved as the cell's value, so a
    // program that does not recalculate can still show it.
    s.setFormulaValue(2, 3, 31.5);
    s.addListValidation(RangeRef::parse(QStringLiteral("D2:D4")), {QStringLiteral("\u2713")});
    QCOMPARE(appErrorNumber([&] { s.setFormulaValue(2, 1, 1); }), 1004);   // no formula there
    // A list with no entries is refused.
    QCOMPARE(appErrorNumber([&] { s.addListValidation(RangeRef::parse(QStringLiteral("A1")), {}); }), 1004);
    // A non-ASCII password is hashed on its single-byte codes (0xE9 for "é"):
    // "é" -> rotate(0) ^ 0xE9 = 0xE9, rotate -> 0x1D2, ^ 1 ^ 0xCE4B = 0xCF98.
    s.protect(QStringLiteral("\u00e9"));
    const QString written = book.saveAs(env.drive() + QStringLiteral("/v.xlsx"));
    const QByteArray sheet = zipMember(written, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Seen from C2, RC[-1] is B2 and RC[-2] is A2. The stored result follows the formula in the
    // same cell.
    QVERIFY(sheet.contains("<f>B2*A2</f><v>31.5</v>"));
    QVERIFY2(sheet.contains("<dataValidation type=\"list\" allowBlank=\"1\""), sheet.constData());
    QVERIFY(sheet.contains("sqref=\"D2:D4\""));
    // The three bytes are the check mark U+2713 in UTF-8; the list stands in the formula as quoted
    // text.
    QVERIFY(sheet.contains("<formula1>\"\xE2\x9C\x93\"</formula1>"));
    QVERIFY2(sheet.contains("password=\"CF98\""), sheet.constData());
}

void TestWorkbook::numbersWhateverTheLocale_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8");
    QTest::newRow("fr_FR") << QByteArray("fr_FR.UTF-8");
}

// A thread that formats numbers the desktop's way (a decimal comma) still
// writes the file format's numbers: a point, no grouping.
void TestWorkbook::numbersWhateverTheLocale()
{
    QFETCH(QByteArray, locale);
    // Gives null when the system lacks the locale, in which case the test is skipped and not
    // failed.
    const locale_t desktop = newlocale(LC_ALL_MASK, locale.constData(), locale_t(nullptr));
    if (desktop == locale_t(nullptr))
        QSKIP("the locale is not generated on this machine (scripts/install-deps generates it)");
    char probe[16];
    // Switches the calling thread only. The previous locale is kept because it has to be put back
    // on every way out.
    const locale_t before = uselocale(desktop);
    // Formatted now but compared after the locale is restored: a failing check returns from the
    // function at once and would leave the thread in the foreign locale.
    std::snprintf(probe, sizeof probe, "%g", 2.5);
    TestEnv env(false);
    Workbook book(1);
    Worksheet& s = book.sheet(1);
    s.setValue(1, 1, 2.5);
    // Above a thousand, so a grouping mark would show as well as a decimal comma.
    s.setValue(1, 2, 1234.56);
    s.setValue(1, 3, -0.125);
    s.setFormulaR1C1(1, 4, QStringLiteral("=RC[-3]*3"));
    s.setFormulaValue(1, 4, 7.5);
    s.setColumnWidth(2, 12.5);
    s.setRowHeight(1, 20.25);
    s.range(QStringLiteral("A1")).setFontSize(10.5);
    QString written;
    try {
        written = book.saveAs(env.drive() + QStringLiteral("/n.xlsx"));
    } catch (...) {
        // The save failed, so the thread's locale is put back before the exception goes on to the
        // test framework.
        uselocale(before);
        freelocale(desktop);
        throw;
    }
    // With a null argument uselocale() only reports the current locale. It must be asked before
    // the next line switches back, and shows whether saveAs() returned the thread to the caller's
    // locale.
    const bool restored = uselocale(locale_t(nullptr)) == desktop;
    uselocale(before);
    // A locale may be freed only once the thread no longer uses it.
    freelocale(desktop);
    QCOMPARE(QByteArray(probe), QByteArray("2,5"));   // the thread did use the comma
    QVERIFY(restored);
    const QByteArray sheet = zipMember(written, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY2(sheet.contains("<v>2.5</v>"), sheet.constData());
    QVERIFY2(sheet.contains("<v>1234.56</v>"), sheet.constData());
    QVERIFY2(sheet.contains("<v>-0.125</v>"), sheet.constData());
    QVERIFY2(sheet.contains("<f>A1*3</f><v>7.5</v>"), sheet.constData());
    QVERIFY2(sheet.contains("ht=\"20.25\""), sheet.constData());
    // Font sizes are kept in the styles part, not in the sheet.
    const QByteArray styles = zipMember(written, QStringLiteral("xl/styles.xml"));
    QVERIFY2(styles.contains("<sz val=\"10.5\"/>"), styles.constData());
    // No number anywhere in the two parts carries a comma.
    const QRegularExpression comma(QStringLiteral("(>|=\"|\\s)-?\\d+,\\d+(<|\"|\\s)"));
    // The pattern wants digits on both sides of the comma and a delimiter around the number, so
    // >2,5< matches while a comma between cell addresses does not.
    QVERIFY2(!comma.match(QString::fromUtf8(sheet)).hasMatch(), sheet.constData());
    QVERIFY2(!comma.match(QString::fromUtf8(styles)).hasMatch(), styles.constData());
}

void TestWorkbook::saveFailures()
{
    TestEnv env(false);
    Workbook book;
    book.sheet(1).setValue(1, 1, QStringLiteral("x"));
    QCOMPARE(appErrorNumber([&] { book.saveAs(env.drive() + QStringLiteral("/no/such/folder/a.xlsx")); }), 1004);
    // The path names an existing folder, which a workbook cannot replace.
    QCOMPARE(appErrorNumber([&] { book.saveAs(env.drive()); }), 1004);
    // An existing file is replaced; nothing is left behind.
    const QString path = env.writeFile(QStringLiteral("out/a.xlsx"), "old");
    QCOMPARE(book.saveAs(path), path);
    // The old content was three bytes, so a size above 100 shows that the new book took its place.
    QVERIFY(QFileInfo(path).size() > 100);
    // Hidden files are counted too, so a leftover temporary file with a leading dot would be
    // noticed.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A one-sheet workbook holding `text` in A1, saved to `path`.
static QString saveBook(const QString& path, const QString& text)
{
    Workbook book(1);
    // Text cells are saved in xl/sharedStrings.xml, which is where the tests look for it.
    book.sheet(1).setValue(1, 1, text);
    return book.saveAs(path);
}

void TestWorkbook::saveReplacesOnlyWithAWholeWorkbook_data()
{
    QTest::addColumn<QString>("way");   // how the writer makes the new file
    QTest::newRow("unnamed file") << "";
    // The text doubles as a prefix to the path given to the child process, where main() recognises
    // it and cuts it off; the two spellings must agree.
    QTest::newRow("part file") << "part-file:";
}

void TestWorkbook::saveReplacesOnlyWithAWholeWorkbook()
{
    // A save killed before the new workbook takes the name, and a save that
    // fails, leave the old workbook whole; the next save replaces it and
    // leaves nothing else in the folder.
    QFETCH(QString, way);
    TestEnv env(false);
    QDir().mkpath(env.drive() + QStringLiteral("/out"));
    const QString path = env.drive() + QStringLiteral("/out/book.xlsx");
    // The old book is saved elsewhere and copied in, so the folder holds just this one file before
    // the killed save.
    QVERIFY(QFile::copy(saveBook(env.drive() + QStringLiteral("/old.xlsx"), QStringLiteral("old text")), path));
    // Opens the file anew on each call, so it tells what stands under the name at that moment. A
    // damaged workbook gives false for any text.
    auto holds = [&](const char* text) { return zipMember(path, QStringLiteral("xl/sharedStrings.xml")).contains(text); };

    QString error;
    // A child process saves "new text" to this path and is killed before the rename. The result is
    // the path of the file it left, or empty with the reason in error.
    const QString part = killedwrite::KillBeforeRename(way + path, &error);
    QVERIFY2(!part.isEmpty(), qPrintable(error));
    // The new file must lie in the same folder, since a rename can replace a file in one step only
    // within one file system.
    QCOMPARE(QFileInfo(part).absolutePath(), QFileInfo(path).absolutePath());
    QVERIFY(holds("old text"));
    // The kill came after the content was complete: the file left behind is already a whole
    // workbook that merely lacks its final name.
    QVERIFY(zipMember(part, QStringLiteral("xl/sharedStrings.xml")).contains("new text"));

    // This process now writes in the same way as the child did.
    SetUnnamedFilesForTesting(way.isEmpty());
    // From here on a write fails with the returned text, which must come through in the
    // description of the error.
    SetWriteFaultForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
    try {
        saveBook(path, QStringLiteral("failed text"));
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 1004);
        QVERIFY2(e.description().contains(QStringLiteral("No space left on device")), qPrintable(e.description()));
    }
    // An empty function takes the fault away again, or the save below would fail too.
    SetWriteFaultForTesting({});
    QVERIFY(holds("old text"));

    QCOMPARE(saveBook(path, QStringLiteral("new text")), path);
    // Set back to unnamed files for the tests that follow.
    SetUnnamedFilesForTesting(true);
    QVERIFY(holds("new text"));
    // The file left by the killed save must be gone as well, so this save also clears up after an
    // earlier one.
    QCOMPARE(QDir(env.drive() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
}

void TestWorkbook::fullDiskSaveGivesTheSystemsReason()
{
    // A save to a disk that fills up while the book is written says why, in
    // the system's words, and leaves no file there.
    TestEnv env(false);
    const QString disk = env.drive() + QStringLiteral("/small");
    QVERIFY(QDir().mkpath(disk));
    // The 64 KB limit makes the disk fill up for real instead of simulating the error.
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("a small file system cannot be mounted here (needs root)");
    // Unmounts on any way out, including the early return of a failed check. It is declared after
    // env and so is destroyed before it, while the folder still exists. MNT_DETACH lets the
    // unmount succeed even if a file there is still open.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};
    Workbook book(1);
    // Text that does not compress: far more than the 64 KB of the disk.
    QByteArray noise(400000, Qt::Uninitialized);
    // A fixed start value gives the same text in every run.
    quint32 x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        // Takes the upper bits, as the low bits of such a generator repeat quickly. A random
        // choice of 26 letters carries about 4.7 bits, so 400000 of them need some 235000 bytes
        // even when packed well.
        c = char('a' + (x >> 16) % 26);
    }
    // Cuts the text into 400 different pieces of 1000 characters; equal ones could be stored once
    // and take too little room.
    for (int row = 1; row <= 400; ++row)
        book.sheet(1).setValue(row, 1, QString::fromLatin1(noise.mid((row - 1) * 1000, 1000)));
    try {
        book.saveAs(disk + QStringLiteral("/full.xlsx"));
        QFAIL("the save reported success on a full disk");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 1004);
        // The expected words come from strerror() itself, so the check does not depend on the
        // system's language.
        QVERIFY2(e.description().contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(e.description()));
        // The name of the zip library's own error code would tell the user nothing about the full
        // disk.
        QVERIFY2(!e.description().contains(QLatin1String("ZIP_ERRNO")), qPrintable(e.description()));
    }
    // Checked while the disk is still mounted; afterwards the folder beneath it would be seen
    // instead.
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The child role is tried first, before the application object is made. When RunChildIfAsked()
// returns true the process ends with code 3, so a child does not go on to run the tests.
int main(int argc, char** argv)
{
    // The child of the killed-save test saves a workbook to the path it is
    // given (the writer's part-file way when asked).
    if (killedwrite::RunChildIfAsked(argc, argv, [](QString path) {
            const QLatin1String partFileWay("part-file:");
            if (path.startsWith(partFileWay)) {
                // The switch belongs to the process, so the child has to set it for itself; the
                // setting made in the test does not reach it.
                SetUnnamedFilesForTesting(false);
                path.remove(0, partFileWay.size());
            }
            // The test looks for exactly this text in the file the killed save leaves behind.
            saveBook(path, QStringLiteral("new text"));
        }))
        return 3;
    // A core application is enough, because the images are drawn in memory and nothing is shown.
    QCoreApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWorkbook test;
    // With a main() written by hand, this line tells Qt Test where the sources are, as its own
    // main macros would do.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workbook.moc"
