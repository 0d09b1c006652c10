// Captions, picture fitting and the cell and range primitives.
#include "SheetFixture.h"
#include "../support/NumberLocales.h"

#include "spreadsheet/SheetCaptions.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetPrimitives.h"
#include "spreadsheet/SheetState.h"

#include "platform/ProgramEnd.h"
#include "platform/Workbook.h"

#include <QtTest>

// Exercises the building blocks of the workbook code one by one: caption lookup, picture fitting,
// cell and range formatting, and reading values as numbers. The caption tests store a language and
// rows, open the shared connection and then load, with the results landing in globals. The cell
// and range tests put a workbook of their own into ExcelWorkbook, because the functions under test
// find their sheet through it. The two of these that use no fixture clear that state with
// ResetSheetState() at the end. Error cases are told by the number of the thrown AppError or by
// the list of pending errors.
class TestPrimitives : public QObject {
    Q_OBJECT
private slots:
    void captions_data();
    void captions();
    void languageCodeIsBound();
    void fitPictureSize_data();
    void fitPictureSize();
    void pictureRowHeight_data();
    void pictureRowHeight();
    void putCellPictures();
    void formatCellRange_data();
    void formatCellRange();
    void frameCommentsBlock();
    void valueTests_data();
    void valueTests();
    void numberTexts_data();
    void numberTexts();
};

namespace {
// Opens the fixture's database as the run does.
void openRunConnection(SheetFixture& f)
{
    // Captions are read through this global connection and not through the fixture's own, so it
    // must be open before LoadExcelCaptions runs.
    SheetDbConnection.open(f.env().databasePath());
}
}  // namespace

// An ordinary code is looked up in the chosen language, then in English under the same code. Two
// captions differ: the response sheet name uses ressheet in the chosen language and then rs in
// English, and the company name uses companyName and then rscn in the same way.
void TestPrimitives::captions_data()
{
    // rows: "lang|code|text" (text "<null>" for Null); language "" = Null
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("responseSheet");
    QTest::addColumn<QString>("companyName");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("itemCode");
    QTest::newRow("null language is en; rs, rscn from en")
        << QString() << QStringList{"en|rs|Reply", "en|rscn|Firm", "en|pr|Price"} << "Reply" << "Firm" << "Price" << "";
    // Both codes have an English text here, and ressheet wins over rs.
    QTest::newRow("en is the language: ressheet read first")
        << "en" << QStringList{"en|rs|Reply", "en|ressheet|Answers"} << "Answers" << "" << "" << "";
    // Neither "Never" nor "Non" may appear: ressheet counts in the chosen language alone, and rs
    // in English alone.
    QTest::newRow("another language: en ressheet fills nothing")
        << "fr" << QStringList{"en|ressheet|Never", "en|rs|Reply", "fr|rs|Non"} << "Reply" << "" << "" << "";
    // A Null text counts as missing, so the item code comes from English, while the price keeps
    // its French text although an English one exists.
    QTest::newRow("language rows first, blanks from en")
        << "fr" << QStringList{"fr|pr|Prix", "fr|itmcd|<null>", "en|itmcd|Code", "en|pr|Price"}
        << "" << "" << "Prix" << "Code";
    QTest::newRow("ressheet and companyName only from the language")
        << "fr" << QStringList{"fr|ressheet|Réponse", "fr|rs|Non", "fr|companyName|Société", "en|rs|Reply", "en|rscn|Firm"}
        << "Réponse" << "Société" << "" << "";
    // Three spaces count as no text at all. The next row shows the other half of the rule: a text
    // with content keeps its outer blanks.
    QTest::newRow("spaces-only language text replaced by en")
        << "fr" << QStringList{"fr|pr|   ", "en|pr|Price"} << "" << "" << "Price" << "";
    QTest::newRow("codes match case and blanks exactly")
        << "en" << QStringList{"en|ITMCD|Upper", "en|itmcd |Blank", "en|pr| Price "} << "" << "" << " Price " << "";
    QTest::newRow("language without rows")
        << "de" << QStringList{"en|itmcd|Code"} << "" << "" << "" << "Code";
}

void TestPrimitives::captions()
{
    QFETCH(QString, language);
    QFETCH(QStringList, rows);
    QFETCH(QString, responseSheet);
    QFETCH(QString, companyName);
    QFETCH(QString, price);
    QFETCH(QString, itemCode);
    SheetFixture f;
    // Tests for a null string, so the row without a language stores a database Null and not an
    // empty text.
    f.setLanguage(language.isNull() ? QVariant() : QVariant(language));
    for (const QString& row : rows) {
        const QStringList p = row.split('|');
        f.caption(p[0], p[1], p[2] == "<null>" ? QVariant() : QVariant(p[2]));
    }
    openRunConnection(f);
    // Planted so that loading has something to clear. No row supplies this caption, so it must be
    // empty afterwards and not keep the text of an earlier load.
    SheetCaptionNotes = QStringLiteral("left over");
    LoadExcelCaptions();
    QCOMPARE(SheetCaptionResponseSheet, responseSheet);
    QCOMPARE(SheetCaptionCompanyName, companyName);
    QCOMPARE(SheetCaptionPrice, price);
    QCOMPARE(SheetCaptionItemCode, itemCode);
    QCOMPARE(SheetCaptionNotes, QString());
    int count = 0;
    SheetCaptionTable(&count);
    // Pins the size of the caption table; change it together with the table.
    QCOMPARE(count, 75);
}

// The language code contains quotes. Pasted into the statement it would turn the condition into
// one that is true for every row, and the French price would be loaded. Bound as a value it
// matches just the row stored under the very same string, so the item name is found and the price
// stays empty.
void TestPrimitives::languageCodeIsBound()
{
    SheetFixture f;
    f.setLanguage(QStringLiteral("x' OR '1'='1"));
    f.caption(QStringLiteral("fr"), QStringLiteral("pr"), QStringLiteral("Prix"));
    f.caption(QStringLiteral("x' OR '1'='1"), QStringLiteral("itmnm"), QStringLiteral("Name"));
    openRunConnection(f);
    LoadExcelCaptions();
    QCOMPARE(SheetCaptionPrice, QString());
    QCOMPARE(SheetCaptionItemName, QStringLiteral("Name"));
}

// One box length serves for both sides. The longer side is brought down to it and the other
// follows in proportion: 1000x600 in 400 scales by 0.4 to 400x240, and 90x160 in 80 by 0.5 to
// 45x80. Smaller pictures are not enlarged.
void TestPrimitives::fitPictureSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("box");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("box size") << QSize(400, 400) << 400 << QSize(400, 400);
    QTest::newRow("smaller stays") << QSize(300, 200) << 400 << QSize(300, 200);
    QTest::newRow("wide 1000x500") << QSize(1000, 500) << 400 << QSize(400, 200);
    QTest::newRow("1000x600 keeps its shape") << QSize(1000, 600) << 400 << QSize(400, 240);
    QTest::newRow("500x100") << QSize(500, 100) << 400 << QSize(400, 80);
    QTest::newRow("tall") << QSize(90, 160) << 80 << QSize(45, 80);
    QTest::newRow("thumbnail 120x90") << QSize(120, 90) << 80 << QSize(80, 60);
    QTest::newRow("one side on the box") << QSize(80, 20) << 80 << QSize(80, 20);
}

void TestPrimitives::fitPictureSize()
{
    QFETCH(QSize, picture);
    QFETCH(int, box);
    QFETCH(QSize, fitted);
    SheetFixture f;
    const QString path = f.picture(QStringLiteral("fit.png"), picture);
    int w = 0, h = 0;
    QVERIFY(FitPictureSize(w, h, path, box, box));
    QCOMPARE(QSize(w, h), fitted);
    // A file that is no picture keeps the caller's size.
    const QString text = f.env().writeFile(QStringLiteral("no.png"), "text");
    // Uneven starting values show that both sides are left alone. The call returns true here as
    // well, so its result does not tell whether the file was a picture.
    w = 7, h = 9;
    QVERIFY(FitPictureSize(w, h, text, box, box));
    QCOMPARE(QSize(w, h), QSize(7, 9));
}

// A row is 4 higher than its picture, so 300 gives 304. The modules part ways once the sum passes
// 409, the highest row a sheet allows.
void TestPrimitives::pictureRowHeight_data()
{
    QTest::addColumn<bool>("offer");
    QTest::addColumn<double>("pictureHeight");
    QTest::addColumn<double>("rowHeight");
    QTest::addColumn<double>("finalPictureHeight");
    QTest::newRow("catalogue 300") << false << 300.0 << 304.0 << 300.0;
    // 406 + 4 = 410 is over the limit, so the row stops at 409 and the picture keeps its height.
    QTest::newRow("catalogue 406 capped at 409") << false << 406.0 << 409.0 << 406.0;
    QTest::newRow("offer 300") << true << 300.0 << 304.0 << 300.0;
    // The same 410 makes the offer module set row and picture both to 400.
    QTest::newRow("offer 406 refused, both 400") << true << 406.0 << 400.0 << 400.0;
}

void TestPrimitives::pictureRowHeight()
{
    QFETCH(bool, offer);
    QFETCH(double, pictureHeight);
    QFETCH(double, rowHeight);
    QFETCH(double, finalPictureHeight);
    SheetFixture f;
    zk::Workbook book;
    zk::Worksheet& sheet = book.addWorksheet(QStringLiteral("S"));
    zk::Picture& p = sheet.insertPicture(f.picture(QStringLiteral("r.png"), QSize(10, 10)), 7, 1);
    // Set by hand after inserting, so the 10x10 size of the file plays no part in the result.
    p.setHeight(pictureHeight);
    SetPictureRowHeight(offer ? SheetModule::Offer : SheetModule::Catalogue, sheet, p, 7, false);
    QCOMPARE(sheet.rowHeight(7), rowHeight);
    QCOMPARE(p.height(), finalPictureHeight);
    // Also holds for the row over the limit: falling back to 400 is not reported as an error.
    QVERIFY(PendingSheetErrors().isEmpty());
}

void TestPrimitives::putCellPictures()
{
    SheetFixture f;
    // PutCell finds its sheets through these globals, so the workbook and both sheet pointers must
    // be set first. The sheets belong to the workbook, and the pointers are good for as long as it
    // lives.
    ExcelWorkbook = std::make_unique<zk::Workbook>();
    FullScaleWorksheet = &ExcelWorkbook->addWorksheet(QStringLiteral("Full scale view"));
    ItemWorksheet = &ExcelWorkbook->addWorksheet(QStringLiteral("Thumbnail view"));
    // Added last, which makes it the active sheet. The next two checks rely on that to see whether
    // a call activated another one.
    zk::Worksheet* other = &ExcelWorkbook->addWorksheet(QStringLiteral("Other"));
    // Kind 2 with a missing file activates nothing.
    PutCell(SheetModule::Catalogue, QStringLiteral("/nowhere/x.png"), 7, 1, 2);
    QCOMPARE(ExcelWorkbook->activeSheet(), other);
    // Kind 1 with a missing file activates the item sheet and counts nothing.
    PutCell(SheetModule::Catalogue, QStringLiteral("/nowhere/x.png"), 7, 1, 1);
    QCOMPARE(ExcelWorkbook->activeSheet(), ItemWorksheet);
    QCOMPARE(PictureCount, 0);
    // A thumbnail is fitted, counted and linked; a full-scale picture widens the column and raises the widest.
    PutCell(SheetModule::Catalogue, f.picture(QStringLiteral("Th_Images/a.jpg"), QSize(120, 90)), 7, 1, 1);
    PutCell(SheetModule::Catalogue, f.picture(QStringLiteral("a.png"), QSize(1000, 600)), 7, 1, 2);
    // Still 1 after two pictures, because the full scale one is not counted.
    QCOMPARE(PictureCount, 1);
    zk::Picture* thumb = ItemWorksheet->shape(QStringLiteral("Picture 1"));
    QVERIFY(thumb);
    QCOMPARE(QSizeF(thumb->width(), thumb->height()), QSizeF(80, 60));
    QCOMPARE(thumb->linkSubAddress(), QStringLiteral("'Full scale view'!A7"));
    QCOMPARE(ItemWorksheet->rowHeight(7), 64.0);
    QCOMPARE(MaxPictureWidth, 400.0);
    QCOMPARE(FullScaleWorksheet->columnWidth(1), 400 / 5.3 + 4);
    QCOMPARE(FullScaleWorksheet->rowHeight(7), 244.0);
    // A picture format the workbook cannot hold goes in as a PNG work file.
    PutCell(SheetModule::Offer, TestEnv::fixture(QStringLiteral("pictures/gray.psd")), 8, 1, 2);
    const auto pictures = FullScaleWorksheet->pictures();
    QCOMPARE(int(pictures.size()), 2);
    // The newest picture is last in the list. Its path points to the converted copy in the work
    // folder, not to the source file.
    QVERIFY(pictures.back()->path().endsWith(QStringLiteral(".png")));
    QVERIFY(pictures.back()->path().startsWith(SheetWorkFolder()));
    // Text kinds write the value as text into the item sheet.
    ExcelWorkbook->activate(*other);
    // Another sheet is active at this point, so finding the value in ItemWorksheet shows that the
    // target does not depend on the active sheet. The leading equals sign must not turn the text
    // into a formula.
    PutCell(SheetModule::Catalogue, QStringLiteral("=1+1"), 9, 3, 3);
    QCOMPARE(ItemWorksheet->value(9, 3), QVariant(QStringLiteral("=1+1")));
    QVERIFY(ItemWorksheet->formulaR1C1(9, 3).isEmpty());
    QVERIFY2(PendingSheetErrors().isEmpty(), qPrintable(PendingSheetErrors().join('\n')));
}

// Horizontal code 0 means right, 1 centre and any other left; vertical 0 means top and 3 bottom. A
// font size of 0 leaves the font as it was, which shows as the 14 set beforehand.
void TestPrimitives::formatCellRange_data()
{
    QTest::addColumn<int>("horizontalCode");
    QTest::addColumn<int>("verticalCode");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<double>("size");
    QTest::newRow("right top 10") << 0 << 0 << 10 << zk::xl::xlRight << zk::xl::xlTop << 10.0;
    QTest::newRow("centre bottom, font kept") << 1 << 3 << 0 << zk::xl::xlCenter << zk::xl::xlBottom << 14.0;
    QTest::newRow("any other code left") << 2 << 0 << 0 << zk::xl::xlLeft << zk::xl::xlTop << 14.0;
}

void TestPrimitives::formatCellRange()
{
    QFETCH(int, horizontalCode);
    QFETCH(int, verticalCode);
    QFETCH(int, fontSize);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(double, size);
    ExcelWorkbook = std::make_unique<zk::Workbook>();
    zk::Worksheet& s = *ExcelWorkbook->activeSheet();
    // Gives the cells a size and an underline that differ from the defaults, so that a kept font
    // can be told from one that was reset.
    s.range(QStringLiteral("C6:C9")).apply([](zk::CellFormat& f) {
        f.fontSize = 14;
        f.underline = zk::xl::xlUnderlineStyleSingle;
    });
    FormatCellRange(QStringLiteral("C"), 6, 9, false, false, horizontalCode, verticalCode, false, true, fontSize);
    // The first and the last row, as both ends belong to the range. Row 10, just below, must stay
    // untouched.
    for (int row : {6, 9}) {
        const zk::CellFormat f = s.format(row, 3);
        QCOMPARE(f.horizontalAlignment, horizontal);
        QCOMPARE(f.verticalAlignment, vertical);
        QCOMPARE(f.fontSize, size);
        QVERIFY(f.bold);
        // The underline goes with the font size: giving a size removes it, and 0 keeps it.
        QCOMPARE(f.underline, fontSize ? zk::xl::xlUnderlineStyleNone : zk::xl::xlUnderlineStyleSingle);
    }
    QCOMPARE(s.format(10, 3).bold, false);
    ResetSheetState();
}

void TestPrimitives::frameCommentsBlock()
{
    ExcelWorkbook = std::make_unique<zk::Workbook>();
    zk::Worksheet& s = *ExcelWorkbook->activeSheet();
    // The block covers six rows, A20:F25, and the catalogue counter moves on to the row below it,
    // 26.
    CurrentRow = 20;
    FrameCommentsBlock(SheetModule::Catalogue);
    QCOMPARE(CurrentRow, 26);
    // The offer module frames the same six rows, A30:F35, but leaves its counter at 30, so the
    // caller has to step past the block.
    OfferCurrentRow = 30;
    FrameCommentsBlock(SheetModule::Offer);
    QCOMPARE(OfferCurrentRow, 30);
    QCOMPARE(s.merges(), (QList<zk::RangeRef>{zk::RangeRef::parse("A20:F25"), zk::RangeRef::parse("A30:F35")}));
    QCOMPARE(s.format(25, 6).right.weight, zk::xl::xlMedium);
    QCOMPARE(s.format(20, 1).interiorColorIndex, zk::xl::xlColorIndexNone);
    // Merges as well, but fills the range with colour index 2, while the comments block has no
    // fill.
    MergeAndFrameRange(QStringLiteral("C5"), QStringLiteral("E5"));
    QCOMPARE(s.format(5, 4).interiorColorIndex, 2);
    QVERIFY(s.range(QStringLiteral("C5:E5")).mergeCells());
    ResetSheetState();
}

void TestPrimitives::valueTests_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("nonZero");   // 1, 0, or -1 for a type mismatch
    QTest::newRow("null") << QVariant() << false << 0;
    QTest::newRow("empty") << QVariant(QString()) << false << 0;
    // Blanks alone count as present but not as a number other than zero, so the two tests disagree
    // on purpose.
    QTest::newRow("blanks") << QVariant(QStringLiteral("   ")) << true << 0;
    QTest::newRow("zero") << QVariant(0.0) << true << 0;
    QTest::newRow("number") << QVariant(12.5) << true << 1;
    QTest::newRow("number text") << QVariant(QStringLiteral(" 2.5 ")) << true << 1;
    // Digits at the start are not enough: the whole text must be a number, or the call throws.
    QTest::newRow("words") << QVariant(QStringLiteral("12 cm")) << true << -1;
}

void TestPrimitives::valueTests()
{
    QFETCH(QVariant, value);
    QFETCH(bool, present);
    QFETCH(int, nonZero);
    QCOMPARE(IsPresent(value), present);
    try {
        // Without an exception the result is 0 or 1, so a row expecting -1 fails here; a row
        // expecting 0 or 1 fails in the handler if the call throws.
        QCOMPARE(int(IsNonZero(value)), nonZero);
    } catch (const zk::AppError& e) {
        QCOMPARE(nonZero, -1);
        QCOMPARE(e.number(), 13);
    }
}

void TestPrimitives::numberTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");   // NaN: a type mismatch
    const double mismatch = qQNaN();
    QTest::newRow("de decimal comma") << "de_DE" << "2,5" << 2.5;
    QTest::newRow("de grouped") << "de_DE" << " 1.234,56 " << 1234.56;
    // The point is the grouping mark in German, but two digits after it do not make a group. The
    // text is then read in the stored point form and gives 7.99, not 799.
    QTest::newRow("de stored point form") << "de_DE" << "7.99" << 7.99;
    QTest::newRow("de two decimal marks") << "de_DE" << "1,2,3" << mismatch;
    QTest::newRow("de words") << "de_DE" << "2,5 cm" << mismatch;
    // French groups digits with a space; a typed plain space and the narrow no-break space of the
    // next row must both be accepted.
    QTest::newRow("fr grouped with a space") << "fr_FR" << "1 234,56" << 1234.56;
    QTest::newRow("fr grouped with a narrow space") << "fr_FR" << "1\u202F234,56" << 1234.56;
    QTest::newRow("en grouped") << "en_US" << "1,234.56" << 1234.56;
    // The comma groups digits here and a single digit after it is no group, so the text is refused
    // and not read as 25.
    QTest::newRow("en decimal comma") << "en_US" << "2,5" << mismatch;
}

// A text that holds a number reads as the person typed it under the
// desktop's locale, or in the stored point form.
void TestPrimitives::numberTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    const LocaleScope scope(locale);
    try {
        QCOMPARE(AsNumber(text), value);
        // Keeps a returned NaN from passing as the mismatch, which has to arrive as an exception.
        QVERIFY(!qIsNaN(value));
        // Every number in the table differs from zero, so this shows that IsNonZero reads the text
        // under the same locale rules.
        QCOMPARE(IsNonZero(text), true);
    } catch (const zk::AppError& e) {
        QVERIFY2(qIsNaN(value), qPrintable(e.description()));
        QCOMPARE(e.number(), 13);
    }
}

// Makes this file a test program with its own main(), so its globals are not shared with other
// test programs.
QTEST_MAIN(TestPrimitives)
#include "tst_primitives.moc"
