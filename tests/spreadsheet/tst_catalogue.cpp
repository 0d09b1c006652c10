// The catalogue workbook read back: rows, layout, header, response sheet and protection.
#include "SheetFixture.h"
#include "PinnedLocale.h"

#include "spreadsheet/CatalogWorkbook.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetState.h"

#include "core/Cipher.h"
#include "core/SheetKey.h"
#include "platform/SettingsFile.h"

#include <QFile>
#include <QJsonArray>
#include <QtTest>

#include <cmath>

// Each test builds a new SheetFixture, fills its database, hands over a document row, runs the
// export and checks the saved workbook as JSON read back by openpyxl. The workbook, not the
// exporter's memory, is thus the main evidence, though two tests also compare the globals
// PictureCount and CurrentRow after a run. Rows must be inserted and the hand-over made before
// run(), which works from what is in the database then. Row numbers follow from the product count,
// and the data-driven tests take their cases from the matching _data methods.
class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void workbook_data();
    void workbook();
    void productCells();
    void unreadableRowEndsTheTable();
    void protection_data();
    void protection();
};

namespace {

// Gives the English headings the tests expect, keyed by caption code. The response sheet's name
// has the code rs and is left to the caller, because workbook() varies it; a test that adds none
// gets "Response Sheet".
void captions(SheetFixture& f)
{
    const QList<QPair<QString, QString>> en = {
        {"itmcd", "Item Code"}, {"itmnm", "Item Name"}, {"pr", "Price"}, {"qu", "Qty"}, {"amt", "Amount"},
        {"cmts", "Comments"}, {"conper", "Contact"}, {"emaddr", "E-mail"}, {"img", "Picture"}, {"cbf", "cbf"},
        {"cbm", "cbm"}, {"vo", "Volume"}, {"wt", "Weight"}};
    for (const auto& [code, text] : en)
        f.caption(QStringLiteral("en"), code, text);
}

QJsonArray pictures(const QJsonObject& book, const QString& sheet)
{
    // A sheet without a pictures entry gives an empty array, so callers can compare sizes without
    // a separate check.
    return SheetOf(book, sheet).value("pictures").toArray();
}

// (column, row, width, height in points, link) of each picture.
QStringList placed(const QJsonObject& book, const QString& sheet)
{
    QStringList out;
    for (const QJsonValue& v : pictures(book, sheet)) {
        const QJsonObject p = v.toObject();
        // Sizes are stored in EMU, 12700 to the point, so a cx of 1016000 reads as 80. Column and
        // row count from 1, which makes "1,7" cell A7. A picture without a link leaves a trailing
        // blank in its text, and the expected strings must keep that blank.
        out << QStringLiteral("%1,%2 %3x%4 %5")
                   .arg(p.value("col").toInt())
                   .arg(p.value("row").toInt())
                   .arg(qRound(p.value("cx").toDouble() / 12700))
                   .arg(qRound(p.value("cy").toDouble() / 12700))
                   .arg(p.value("link").toString());
    }
    return out;
}

// A column's width as the sheet shows it (the file keeps the cell padding too).
double widthOf(const QJsonObject& book, const QString& sheet, const QString& column)
{
    const double stored = SheetOf(book, sheet).value("widths").toObject().value(column).toDouble();
    // Takes off 5/7 of a character for the padding and rounds to two decimals, so a stored
    // 19.7142857 compares equal to 19.0.
    return std::round((stored - 5.0 / 7) * 100) / 100;
}

QString link(const QJsonObject& book, const QString& sheet, const QString& cell, const char* part)
{
    // The part is "location" for a jump inside the workbook or "target" for an outside address. A
    // cell without a link gives an empty string, because every missing step of the lookup falls
    // back to an empty object.
    return SheetOf(book, sheet).value("links").toObject().value(cell).toObject().value(part).toString();
}

}  // namespace

// The texts below are written as a C desktop shows them.
void TestCatalogue::initTestCase()
{
    // Expected texts such as "50.5" and "2.25" hold a decimal point, so the locale is fixed before
    // any test runs rather than taken from the machine.
    PinCLocale();
}

void TestCatalogue::workbook_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<QString>("responseCaption");
    QTest::addColumn<QString>("responseName");
    QTest::newRow("three products") << 3 << "Reply Form" << "Reply Form";
    // A colon and square brackets may not stand in an Excel sheet name, so this caption cannot be
    // used and the default name is expected. The row also covers a table with no product lines.
    QTest::newRow("no products, unusable sheet caption") << 0 << "Bad:Name[1]" << "Response Sheet";
}

void TestCatalogue::workbook()
{
    QFETCH(int, products);
    QFETCH(QString, responseCaption);
    QFETCH(QString, responseName);
    SheetFixture f;
    captions(f);
    // The caption has to be in place before run(), since it decides the name of the third sheet.
    f.caption(QStringLiteral("en"), QStringLiteral("rs"), responseCaption);
    f.products(products);
    f.installLogo();
    // The company name is expected in A1 of all three sheets, and the currency ends the price note
    // in A2 of the item sheet.
    f.insert(QStringLiteral("Person"), {{"compname", "Acme Ltd"}, {"RepAdd2", "EUR"}});
    f.handOver(2, SheetFixture::catalogueSql());
    const QString saved = f.run();
    QVERIFY2(!saved.isEmpty(), qPrintable(f.messages().join('\n')));
    const QJsonObject book = f.readBack(saved);
    const QString item = QStringLiteral("Thumbnail view"), full = QStringLiteral("Full scale view");
    // Only the first three names and their order are compared; the workbook may hold further
    // sheets after them.
    QCOMPARE(book.value("sheets").toVariant().toStringList().mid(0, 3), (QStringList{item, full, responseName}));

    // R is the last product row on the item and full-scale sheets, where products start in row 7;
    // T is the same row on the response sheet, where they start in row 12. Three products give R =
    // 9 and T = 14. None gives 6 and 11, the rows just above the first product, so the offsets
    // below hold in both cases.
    const int R = 6 + products, T = R + 5;
    const QString web = QStringLiteral("http://www.zomelekalto.example");
    // Item sheet: header band, notes, headings, credit lines, logo.
    QCOMPARE(ValueOf(book, item, "A1").toString(), QStringLiteral("Acme Ltd"));
    // The spacing is part of the expected text, including the blank after EUR, so tidying this
    // literal would break the comparison.
    QCOMPARE(ValueOf(book, item, "A2").toString(), QStringLiteral("Price (if indicated )in EUR "));
    QCOMPARE(ValueOf(book, item, "A3").toString(), QStringLiteral("Volume (if indicated ) in cbf"));
    QCOMPARE(CellOf(book, item, "A1").value("fill").toString(), QStringLiteral("808080"));
    QCOMPARE(CellOf(book, item, "A1").value("size").toDouble(), 16.0);
    QCOMPARE(ValueOf(book, item, "A5").toString(), QStringLiteral("Picture"));
    QCOMPARE(ValueOf(book, item, "F5").toString(), QStringLiteral("Buy Now"));
    // This heading is two blanks, not an empty cell, and the comparison tells them apart.
    QCOMPARE(ValueOf(book, item, "M5").toString(), QStringLiteral("  "));
    QCOMPARE(CellOf(book, item, "C5").value("fill").toString(), QStringLiteral("C0C0C0"));
    QCOMPARE(CellOf(book, item, QStringLiteral("B%1").arg(R)).value("fill").toString(), QStringLiteral("FFFFCC"));
    QCOMPARE(CellOf(book, item, QStringLiteral("Q%1").arg(R)).value("border").toObject().value("bottom").toString(),
             QStringLiteral("thin"));
    QCOMPARE(ValueOf(book, item, QStringLiteral("A%1").arg(R + 3)).toString(),
             QStringLiteral("This presentation has been created using Zomel! eKalto Software by ZomeleKalto Project. "
                            "For more information on software,"));
    QCOMPARE(ValueOf(book, item, QStringLiteral("A%1").arg(R + 4)).toString(),
             QStringLiteral("visit us at www.zomelekalto.example For support write to us at support@zomelekalto.example."));
    QCOMPARE(CellOf(book, item, QStringLiteral("A%1").arg(R + 3)).value("fontColor").toString(), QStringLiteral("000080"));
    // The logo stands six rows below the last product, at row 15 for three products and row 12 for
    // none. Its size is left out here, so this entry is matched only by its beginning.
    QStringList itemPictures = {QStringLiteral("1,%1 ").arg(R + 6)};
    // Only two of the three products have a picture, so rows 7 and 8 are listed and row 9 is not.
    // Each thumbnail links to the same row of the full-scale sheet.
    if (products)
        itemPictures = QStringList{"1,7 80x60 #'Full scale view'!A7", "1,8 80x61 #'Full scale view'!A8"} + itemPictures;
    QStringList gotItem = placed(book, item);
    QCOMPARE(gotItem.size(), itemPictures.size());
    // Stops before the last entry, the logo, which is checked separately by its position and its
    // web link. With no products the list holds only the logo and the loop does not run.
    for (int i = 0; i + 1 < itemPictures.size(); ++i)
        QCOMPARE(gotItem[i], itemPictures[i]);
    QVERIFY(gotItem.last().startsWith(itemPictures.last()) && gotItem.last().endsWith(web));

    // Full-scale sheet.
    QCOMPARE(ValueOf(book, full, "A1").toString(), QStringLiteral("Acme Ltd"));
    // Row heights are in points and keyed by the row number as text.
    const QJsonObject heights = SheetOf(book, full).value("heights").toObject();
    QCOMPARE(heights.value("2").toDouble(), 8.0);
    for (const char* row : {"3", "4", "5", "6"})
        QCOMPARE(heights.value(row).toDouble(), 0.0);
    // With products, column A is wide enough for the full-size pictures, the widest being 400
    // points; without them it is expected at 20.14.
    QCOMPARE(widthOf(book, full, "A"), products ? 76.0 : 20.14);
    // This sheet's line has a full stop after the web address that the item sheet's line lacks, so
    // the two literals cannot be merged.
    QCOMPARE(ValueOf(book, full, QStringLiteral("A%1").arg(R + 4)).toString(),
             QStringLiteral("visit us at www.zomelekalto.example. For support write to us at support@zomelekalto.example."));
    QStringList gotFull = placed(book, full);
    // Two product pictures and the logo, or the logo alone.
    QCOMPARE(gotFull.size(), products ? 3 : 1);
    if (products) {
        // The trailing blank stands for an empty link: full-scale pictures lead nowhere, unlike
        // the thumbnails.
        QCOMPARE(gotFull[0], QStringLiteral("1,7 400x240 "));
        QCOMPARE(gotFull[1], QStringLiteral("1,8 120x90 "));
        // The row is 4 points higher than its 240-point picture.
        QCOMPARE(heights.value("7").toDouble(), 244.0);
    }
    QVERIFY(gotFull.last().startsWith(QStringLiteral("1,%1 ").arg(R + 6)));

    // Response sheet.
    const QString resp = responseName;
    QCOMPARE(ValueOf(book, resp, "A1").toString(), QStringLiteral("Acme Ltd"));
    QVERIFY(ValueOf(book, resp, "A4").toString().startsWith(QStringLiteral("For emailing this sheet")));
    QCOMPARE(ValueOf(book, resp, "A6").toString(), QStringLiteral("Contact"));
    QCOMPARE(ValueOf(book, resp, "A7").toString(), QStringLiteral("E-mail"));
    QCOMPARE(ValueOf(book, resp, "A8").toString(), QStringLiteral("Company Name"));
    const QStringList headings = {"Item Code", "Item Name", "Price", "Qty", "Amount", "Comments"};
    // The letter is counted on from B, so the six headings run from B10 to G10.
    for (int i = 0; i < headings.size(); ++i) {
        const QString at = QStringLiteral("%1%2").arg(QChar('B' + i)).arg(10);
        QCOMPARE(ValueOf(book, resp, at).toString(), headings[i]);
        QCOMPARE(CellOf(book, resp, at).value("font").toString(), QStringLiteral("Times New Roman"));
    }
    // The remarks caption sits three rows under the table and its merged entry box fills the six
    // rows after it: A17 and A18:F23 for three products.
    QCOMPARE(ValueOf(book, resp, QStringLiteral("A%1").arg(T + 3)).toString(), QStringLiteral("Additional Comments"));
    QVERIFY(CellOf(book, resp, QStringLiteral("A%1").arg(T + 3)).value("bold").toBool());
    const QStringList merges = SheetOf(book, resp).value("merges").toVariant().toStringList();
    for (const QString& m : {QStringLiteral("C6:E6"), QStringLiteral("C7:E7"), QStringLiteral("C8:E8"),
                             QStringLiteral("A%1:F%2").arg(T + 4).arg(T + 9)})
        QVERIFY2(merges.contains(m), qPrintable(m));
    // The credit lines are compared with the item sheet's own cells, whose text was checked above,
    // so both sheets must carry the same wording. For three products this sets A27 against A12.
    QCOMPARE(ValueOf(book, resp, QStringLiteral("A%1").arg(T + 13)).toString(), ValueOf(book, item, QStringLiteral("A%1").arg(R + 3)).toString());
    QCOMPARE(ValueOf(book, resp, QStringLiteral("A%1").arg(T + 14)).toString(), ValueOf(book, item, QStringLiteral("A%1").arg(R + 4)).toString());
    QCOMPARE(pictures(book, resp).size(), 1);
    QVERIFY(placed(book, resp).first().endsWith(web));
    QCOMPARE(pictures(book, resp).first().toObject().value("row").toInt(), T + 16);
    QCOMPARE(CellOf(book, resp, "A5").value("fill").toString(), QStringLiteral("FFFF99"));
    QCOMPARE(CellOf(book, resp, QStringLiteral("G%1").arg(T + 11)).value("fill").toString(), QStringLiteral("FFFF99"));
    // D6 and column B of row T + 5 lie inside merged entry boxes. These stay without fill, while
    // the cells around them are yellow.
    QCOMPARE(CellOf(book, resp, "D6").value("fill").toString(), QString());
    QCOMPARE(CellOf(book, resp, QStringLiteral("B%1").arg(T + 5)).value("fill").toString(), QString());
    QCOMPARE(CellOf(book, resp, QStringLiteral("G%1").arg(T)).value("border").toObject().value("right").toString(), QStringLiteral("medium"));
    QCOMPARE(widthOf(book, resp, "G"), 50.0);
    const QJsonArray validations = SheetOf(book, resp).value("validations").toArray();
    const QJsonObject protection = SheetOf(book, resp).value("protection").toObject();
    // The response sheet is left open for the customer to fill in. The locked flags checked below
    // are therefore cell formats and do not block typing while the sheet is unprotected.
    QVERIFY(!protection.value("sheet").toBool());
    // Without products there is no row 12 to test: no tick list and no amount formula may appear,
    // and the remaining checks do not apply.
    if (!products) {
        QVERIFY(validations.isEmpty());
        QVERIFY(CellOf(book, resp, "F12").value("f").isNull());
        return;
    }
    // Products: codes keep their links, prices are numbers, amounts are formulas with their value.
    QCOMPARE(ValueOf(book, resp, "B12").toString(), QStringLiteral("00123"));
    // The product in row 12 here is in row 7 of the full-scale sheet, so the link must be five
    // rows less than its own cell.
    QCOMPARE(link(book, resp, "B12", "location"), QStringLiteral("'Full scale view'!A7"));
    QCOMPARE(ValueOf(book, resp, "D12").toDouble(), 1250.5);
    QCOMPARE(CellOf(book, resp, "D12").value("nf").toString(), QStringLiteral("#,##0.00_);[Red](#,##0.00)"));
    // Runs over rows 12 to 14 for the three products. The amount is quantity times price; the
    // quantity is still blank, so 1250.5 times nothing gives a stored result of 0. That stored
    // value is what a reader which does not calculate will show.
    for (int row = 12; row <= T; ++row) {
        const QJsonObject amount = CellOf(book, resp, QStringLiteral("F%1").arg(row));
        QCOMPARE(amount.value("f").toString(), QStringLiteral("=E%1*D%1").arg(row));
        QCOMPARE(amount.value("cached").toDouble(), 0.0);
        QCOMPARE(CellOf(book, resp, QStringLiteral("A%1").arg(row)).value("locked").toBool(), false);
    }
    // The row above the first product keeps its lock, so the unlocking must start at row 12
    // exactly.
    QCOMPARE(CellOf(book, resp, "A11").value("locked").toBool(), true);
    QCOMPARE(validations.size(), 1);
    const QJsonObject tick = validations.first().toObject();
    // One validation covers the whole product range, A12:A14 here, rather than one for each row.
    QCOMPARE(tick.value("sqref").toString(), QStringLiteral("A12:A%1").arg(T));
    QCOMPARE(tick.value("type").toString(), QStringLiteral("list"));
    // The quotes belong to the value: the format writes a list given in place as a quoted string,
    // here with the tick mark as its one choice. Blank is allowed, so a tick can be removed again.
    QCOMPARE(tick.value("formula1").toString(), QStringLiteral("\"\u2713\""));
    QVERIFY(tick.value("allowBlank").toBool());
}

void TestCatalogue::productCells()
{
    SheetFixture f;
    captions(f);
    f.products(3);
    // Hands over type 1 where workbook() uses type 2, with the same query. No Person row and no
    // logo are added, which matters for the picture count below.
    f.handOver(1, SheetFixture::catalogueSql());
    const QString saved = f.run();
    QVERIFY(!saved.isEmpty());
    const QJsonObject book = f.readBack(saved);
    const QString item = QStringLiteral("Thumbnail view");
    // Data go in as values: a leading zero and a formula-looking text stay text.
    QCOMPARE(CellOf(book, item, "C7").value("t").toString(), QStringLiteral("s"));
    QCOMPARE(ValueOf(book, item, "C7").toString(), QStringLiteral("00123"));
    QCOMPARE(link(book, item, "C7", "location"), QStringLiteral("'Full scale view'!A7"));
    QCOMPARE(CellOf(book, item, "M7").value("t").toString(), QStringLiteral("s"));
    QCOMPARE(ValueOf(book, item, "M7").toString(), QStringLiteral("=HYPERLINK(\"http://evil.example\",\"x\")"));
    QCOMPARE(ValueOf(book, item, "E7").toDouble(), 1250.5);
    // The item sheet's price format differs from the response sheet's, which shows negatives in
    // red.
    QCOMPARE(CellOf(book, item, "E7").value("nf").toString(), QStringLiteral("#,##.00"));
    QCOMPARE(ValueOf(book, item, "E8").toDouble(), 0.5);
    QVERIFY(ValueOf(book, item, "E9").isNull());                 // price 0
    QCOMPARE(ValueOf(book, item, "F7").toString(), QStringLiteral("Buy Now"));
    QCOMPARE(link(book, item, "F7", "target"), QStringLiteral("https://shop.example/buy?id=1"));
    QVERIFY(ValueOf(book, item, "F8").isNull());
    // The combined measure is not a join of the three columns beside it: it reads 50 and 90 where
    // I7 is 50.5 and J7 is empty. A change to one must not be assumed to carry over to the other.
    QCOMPARE(ValueOf(book, item, "G7").toString(), QStringLiteral("45 x 50 x 90"));
    QCOMPARE(ValueOf(book, item, "H7").toString(), QStringLiteral("45"));
    QCOMPARE(ValueOf(book, item, "I7").toString(), QStringLiteral("50.5"));
    // A zero height gives an empty cell, not the text "0", just as a zero price does in E9.
    QVERIFY(ValueOf(book, item, "J7").isNull());                 // height 0
    QCOMPARE(ValueOf(book, item, "K7").toString(), QStringLiteral("2.25"));
    QCOMPARE(ValueOf(book, item, "L7").toString(), QStringLiteral("2.5 kg"));
    QCOMPARE(ValueOf(book, item, "Q7").toString(), QStringLiteral("Last"));
    QCOMPARE(CellOf(book, item, "C7").value("h").toString(), QStringLiteral("center"));
    QCOMPARE(widthOf(book, item, "A"), 19.0);
    // The third product's thumbnail name leaves the folder: no picture.
    QCOMPARE(SheetOf(book, item).value("pictures").toArray().size(), 2);
    // The export runs inside the test process, so its own counter can be compared with the
    // pictures found in the file.
    QCOMPARE(PictureCount, 2);
}

void TestCatalogue::unreadableRowEndsTheTable()
{
    SheetFixture f;
    f.products(3);
    // The query returns just two columns, fewer than the export reads for a product, so the first
    // row already fails. Three products are in the table, which would show up as repeated messages
    // if the export went on after the failure.
    f.handOver(1, QStringLiteral("SELECT ItemCode, ItemName FROM tblPictures"));
    const QString saved = f.run();
    QVERIFY(!saved.isEmpty());
    // Reported once, not once per row or field; the workbook is still made.
    QCOMPARE(f.messages().size(), 1);
    // The message must not speak of repeats either.
    QVERIFY(!f.messages().first().contains(QStringLiteral("times")));
    // Row 6 is the one above the first product row, so the failed product has not moved the
    // position on.
    QCOMPARE(CurrentRow, 6);
    const QJsonObject book = f.readBack(saved);
    QVERIFY(ValueOf(book, "Thumbnail view", "C7").isNull());
    // The credit line sits at row 6 + 3, the same place as in a workbook without products.
    QVERIFY(ValueOf(book, "Thumbnail view", "A9").toString().startsWith(QStringLiteral("This presentation")));
}

void TestCatalogue::protection_data()
{
    QTest::addColumn<int>("users");         // 0: none, 1: Null PassWord, 2: a stored password
    QTest::addColumn<bool>("looseKey");     // the key file readable by others
    QTest::addColumn<QString>("kind");      // "none", "fallback", "derived"
    QTest::newRow("no user: no password") << 0 << false << "none";
    QTest::newRow("null password: fallback") << 1 << false << "fallback";
    QTest::newRow("stored password: derived from the key") << 2 << false << "derived";
    QTest::newRow("key readable by others: fallback") << 2 << true << "fallback";
}

void TestCatalogue::protection()
{
    QFETCH(int, users);
    QFETCH(bool, looseKey);
    QFETCH(QString, kind);
    SheetFixture f;
    f.products(1);
    // The insert gives either a null password or a stored hash. With users at 0 the table gets no
    // row at all, which is the case expected to protect without a password.
    if (users)
        f.insert(QStringLiteral("HUsers"), {{"UserName", "Admin"}, {"PassWord", users == 1 ? QVariant() : QVariant("$argon2id$x")}});
    // The key file must exist with its wide permissions before the run, because the run decides
    // from them whether to use the key. The folder is made first, as it may not be there yet.
    if (looseKey) {
        const QString keyFile = SheetKey::KeyFilePath();
        QDir().mkpath(QFileInfo(keyFile).absolutePath());
        QFile k(keyFile);
        QVERIFY(k.open(QIODevice::WriteOnly));
        k.write("ABCDEFGHIJ");
        k.close();
        QVERIFY(k.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    }
    f.handOver(1, SheetFixture::catalogueSql());
    const QString saved = f.run();
    QVERIFY(!saved.isEmpty());
    // Stays empty for the "none" case. The sheets must then still be protected but carry no
    // password hash, and an empty string compares equal to a null one.
    QString expected;
    if (kind == QLatin1String("fallback")) {
        expected = LegacyPasswordHash("MarbleFox");
    } else if (kind == QLatin1String("derived")) {
        // Read after the run, so the password worked out here matches the file only if the export
        // used this same key.
        const QString key = SheetKey::Read();
        QCOMPARE(key.size(), SheetKey::kLength);
        // Masks out the group and other read bits and expects none of them set, so the key file
        // may be readable by its owner only.
        QCOMPARE(QFile(SheetKey::KeyFilePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QString keyWord = QStringLiteral("Gorm");
        const QString password = CipherText(key, keyWord);
        QCOMPARE(password.size(), 15);
        // The sheet hash works on single-byte codes, so the password is converted to Windows-1252
        // first; hashing its UTF-8 bytes would differ for characters outside ASCII.
        expected = LegacyPasswordHash(Cp1252(password));
        // Two runs derive the same password.
        QCOMPARE(SheetProtectionPassword(), password);
    }
    const QJsonObject book = f.readBack(saved);
    for (const char* name : {"Thumbnail view", "Full scale view"}) {
        const QJsonObject p = SheetOf(book, name).value("protection").toObject();
        QVERIFY(p.value("sheet").toBool());
        // The hash is hexadecimal text, so its letters are brought to upper case before comparing.
        QCOMPARE(p.value("password").toString().toUpper(), expected);
        // Formatting, sorting and filtering stay open; contents, objects and rows do not.
        QVERIFY(!p.value("formatCells").toBool());
        QVERIFY(!p.value("formatColumns").toBool());
        QVERIFY(!p.value("formatRows").toBool());
        QVERIFY(!p.value("sort").toBool());
        QVERIFY(!p.value("autoFilter").toBool());
        QVERIFY(p.value("insertRows").toBool());
        QVERIFY(p.value("deleteRows").toBool());
        QVERIFY(p.value("objects").toBool());
        QVERIFY(p.value("scenarios").toBool());
    }
    // No rs caption was added in this test, so the sheet has its default name. It stays
    // unprotected whichever password case applies.
    QVERIFY(!SheetOf(book, "Response Sheet").value("protection").toObject().value("sheet").toBool());
}

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
