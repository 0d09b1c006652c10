// The offer and order workbooks read back.
#include "SheetFixture.h"
#include "PinnedLocale.h"
#include "../support/NumberLocales.h"

#include "spreadsheet/OfferWorkbook.h"
#include "spreadsheet/SheetCaptions.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetState.h"

#include <QJsonArray>
#include <QtTest>

// Fills a scratch database, builds offer workbooks from it and compares the sheets cell by cell.
// The tests fill a SheetFixture through offers(), then either call BuildOfferWorkbook themselves
// and look at the live worksheets, or pass a statement to handOver() and read the file that run()
// names back as JSON. Customer and supplier data share one statement template, so both go through
// the same columns. Results also come back in globals such as ExcelWorkbook and OfferCurrentRow,
// so rows, captions and language must be in place before the build starts. The offerDate test
// stands apart and needs no database.
class TestOffer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void side_data();
    void side();
    void customerOffer();
    void offerWithoutRowsSavesNothing();
    void supplierOrderLabels_data();
    void supplierOrderLabels();
    void offerDate_data();
    void offerDate();
};

namespace {

// %1 takes the item table and %2 the offer id, so OfferItem and SupplierOfferItem are read with
// the same column list. The id is pasted between the quotes as it stands, so pass plain ids such
// as OF-1. The order by ItemId matters to customerOffer, which expects A1 in the first item row
// and B2 in the second.
const QString kItemSql = QStringLiteral(
    "SELECT i.OfferId, i.ItemCode, i.ItemName, i.ExportName, i.Rate, i.Quantity, i.Amount, i.PictFileName, i.OFileName, "
    "NULL AS Buynow, i.Dimension, i.ItemL, i.ItemW, i.ItemH, i.Volume, i.ProductWeight, NULL AS UnitofM, i.AddInfo1, "
    "i.AddInfo2, i.AddInfo3, i.AddInfo4, i.AddInfo5 FROM %1 i WHERE i.OfferId = '%2' ORDER BY i.ItemId");

// Stores both sides at once: OF-1 for customer 5 with two items, and OF-9 for supplier 7 with one.
// The statement a test picks decides which of them is read.
void offers(SheetFixture& f)
{
    // Item A1 names both of these pictures and B2 names none, so a sheet holds at most one item
    // picture. The thumbnail lies under Th_Images, while its row stores the bare file name.
    f.picture(QStringLiteral("p1.png"), QSize(1000, 600));
    f.picture(QStringLiteral("Th_Images/t1.png"), QSize(120, 90));
    f.insert("CustomerMast", {{"CustomerId", 5}, {"CustomerName", "Acme Imports"}});
    // Shares id 5 with the customer on purpose: a header that took its name from Contacts would
    // show this text instead of Acme Imports.
    f.insert("Contacts", {{"ContID", 5}, {"ShownName", "Not this one"}});
    f.insert("OfferDetail", {{"OfferId", "OF-1"}, {"CustomerId", 5}, {"OfferDate", "2009-03-05"}, {"OriginCountry", "USD"},
                             {"PoLoad", "Hamburg"}, {"PoDischarge", "Mumbai"}, {"TPayDelivery", "FOB"}, {"PoDelivery", "Pune"},
                             {"EDSchedule", "June"}, {"FDestincountry", "India"}});
    f.insert("OfferItem", {{"OfferId", "OF-1"}, {"ItemCode", "A1"}, {"ItemName", "Chair"}, {"ExportName", "Export chair"},
                           {"Rate", 10.5}, {"Quantity", 3}, {"Amount", 31.5}, {"PictFileName", "p1.png"}, {"OFileName", "t1.png"},
                           {"ItemL", 12.5}, {"ProductWeight", 2.5}});
    // The stored amount differs from rate times quantity, which is 1250 * 2 = 2500. That lets
    // customerOffer tell a copied amount (2400 on the item sheet) from a calculated one (2500 on
    // the response sheet).
    f.insert("OfferItem", {{"OfferId", "OF-1"}, {"ItemCode", "B2"}, {"ItemName", "Table"}, {"ExportName", "Export table"},
                           {"Rate", 1250}, {"Quantity", 2}, {"Amount", 2400}});
    f.insert("SupplierMaster", {{"CustomerId", 7}, {"CustomerName", "Parts Co"}});
    f.insert("SupplierOfferDetail", {{"OfferId", "OF-9"}, {"CustomerId", 7}, {"OfferDate", "2010-12-24"}});
    f.insert("SupplierOfferItem", {{"OfferId", "OF-9"}, {"ItemCode", "S1"}, {"ItemName", "Bolt"}, {"ExportName", "Bolt"},
                                   {"Rate", 1}, {"Quantity", 100}, {"Amount", 100}});
    for (const auto& [code, text] : QList<QPair<QString, QString>>{{"cust", "Customer"}, {"vdr", "Vendor"}, {"offr", "Offer No"},
                                                                  {"odr", "Order No"}, {"qu", "Qty"}, {"amt", "Amount"},
                                                                  {"itmcd", "Code"}, {"pr", "Rate"}, {"conper", "Contact"}})
        f.caption(QStringLiteral("en"), code, text);
}

}  // namespace

// The texts below are written as a C desktop shows them.
void TestOffer::initTestCase()
{
    // QtTest calls this once before the first test. The offerDate rows set a locale of their own
    // on top of it.
    PinCLocale();
}

// The side and the statement reach BuildOfferWorkbook as separate arguments, so each row has to
// pair a side with the matching item table and offer id.
void TestOffer::side_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("itemSheet");
    QTest::addColumn<QString>("a2");
    QTest::addColumn<QString>("c2");
    QTest::newRow("C") << "C" << kItemSql.arg("OfferItem", "OF-1") << "Estimation Sheet" << "Customer" << "Acme Imports";
    QTest::newRow("lower-case c") << "c" << kItemSql.arg("OfferItem", "OF-1") << "Estimation Sheet" << "Customer" << "Acme Imports";
    QTest::newRow("S") << "S" << kItemSql.arg("SupplierOfferItem", "OF-9") << "Order Sheet" << "Vendor" << "Parts Co";
    // Anything but C or c takes the supplier branch; an unknown side is not refused.
    QTest::newRow("any other side") << "x" << kItemSql.arg("SupplierOfferItem", "OF-9") << "Order Sheet" << "Vendor" << "Parts Co";
}

void TestOffer::side()
{
    QFETCH(QString, side);
    QFETCH(QString, sql);
    QFETCH(QString, itemSheet);
    QFETCH(QString, a2);
    QFETCH(QString, c2);
    SheetFixture f;
    offers(f);
    // This test bypasses run(), so it does the preparation by hand. The connection has to be open
    // before the captions are read, because their texts are stored in the database.
    SheetDbConnection.open(f.env().databasePath());
    SheetDataFolderPath = f.dataFolder();
    ReadExcelCaptionTexts(QStringLiteral("en"));
    QVERIFY(BuildOfferWorkbook(sql, side));
    QCOMPARE(ItemWorksheet->name(), itemSheet);
    QCOMPARE(ItemWorksheet->value(2, 1).toString(), a2);
    QCOMPARE(ItemWorksheet->value(2, 3).toString(), c2);
    // The list counts from zero, so these are the second and third sheets. Their names are the
    // same for both sides, unlike that of the item sheet.
    QCOMPARE(ExcelWorkbook->sheets().at(1)->name(), QStringLiteral("Full scale view"));
    QCOMPARE(ExcelWorkbook->sheets().at(2)->name(), QStringLiteral("Response Sheet"));
    // Checked apart from the return value, so a build that reports success but leaves an error on
    // the list still fails, with the errors as the message.
    QVERIFY2(PendingSheetErrors().isEmpty(), qPrintable(PendingSheetErrors().join('\n')));
}

void TestOffer::customerOffer()
{
    SheetFixture f;
    offers(f);
    f.installLogo();
    f.insert(QStringLiteral("Person"), {{"compname", "Acme Ltd"}});
    // The number goes with the statement: 9 here with OfferItem, 10 in the supplier tests with
    // SupplierOfferItem.
    f.handOver(9, kItemSql.arg("OfferItem", "OF-1"));
    const QString saved = f.run();
    QVERIFY2(!saved.isEmpty(), qPrintable(f.messages().join('\n')));
    QVERIFY(f.messages().isEmpty());
    // Holds for exactly two items, in rows 10 and 11. The fixed row numbers in the checks below
    // also depend on that count.
    QCOMPARE(OfferCurrentRow, 13);
    const QJsonObject book = f.readBack(saved);
    const QString item = QStringLiteral("Estimation Sheet"), full = QStringLiteral("Full scale view"), resp = QStringLiteral("Response Sheet");

    // Header from the customer master; the date as the sheets show it.
    const QList<QPair<QString, QString>> header = {
        {"A1", "Acme Ltd"}, {"A2", "Customer"}, {"C2", "Acme Imports"}, {"A3", "Offer No"}, {"C3", "OF-1"}, {"A4", "Date"},
        {"C4", "05-Mar,2009"}, {"C5", "USD"}, {"C6", "Pune"}, {"I2", "FOB"},
        {"I3", "India"}, {"I4", "Hamburg"}, {"I5", "Mumbai"}, {"I6", "June"}};
    // The header cells draw on differently named columns: C5 shows OriginCountry, C6 PoDelivery,
    // I2 TPayDelivery, I3 FDestincountry, I4 PoLoad, I5 PoDischarge and I6 EDSchedule. The values
    // in offers() all differ, so two swapped fields show up here.
    for (const auto& [at, text] : header)
        QCOMPARE(ValueOf(book, item, at).toString(), text);
    const QStringList merges = SheetOf(book, item).value("merges").toVariant().toStringList();
    // Labels span A:B and F:H, values C:E and I:J. A merged range keeps its value in the top left
    // cell, which is why the header is read at columns A, C and I.
    for (const char* m : {"A2:B2", "C2:E2", "F2:H2", "I2:J2", "I6:J6"})
        QVERIFY2(merges.contains(m), m);
    QCOMPARE(CellOf(book, item, "C2").value("fill").toString(), QStringLiteral("FFFFCC"));
    QCOMPARE(CellOf(book, item, "C2").value("h").toString(), QStringLiteral("left"));
    QVERIFY(CellOf(book, item, "A2").value("bold").toBool());
    QCOMPARE(CellOf(book, item, "C8").value("fill").toString(), QStringLiteral("C0C0C0"));

    // Item rows 10 and 11: numbers with their pattern, measures as text.
    QCOMPARE(ValueOf(book, item, "C8").toString(), QStringLiteral("Code"));
    QCOMPARE(ValueOf(book, item, "I8").toString(), QStringLiteral("Buy Now"));
    QCOMPARE(ValueOf(book, item, "C10").toString(), QStringLiteral("A1"));
    // The link leads to the same row number on the full scale sheet, so both sheets must start
    // their items at row 10.
    QCOMPARE(SheetOf(book, item).value("links").toObject().value("C10").toObject().value("location").toString(),
             QStringLiteral("'Full scale view'!A10"));
    QCOMPARE(ValueOf(book, item, "E10").toString(), QStringLiteral("Export chair"));
    QCOMPARE(ValueOf(book, item, "F10").toDouble(), 10.5);
    QCOMPARE(CellOf(book, item, "F10").value("nf").toString(), QStringLiteral("#,##.00"));
    QCOMPARE(ValueOf(book, item, "G10").toDouble(), 3.0);
    QCOMPARE(ValueOf(book, item, "H11").toDouble(), 2400.0);   // as stored
    QCOMPARE(ValueOf(book, item, "K10").toString(), QStringLiteral("12.5"));
    // The space after the number is part of the expected text, so do not trim it.
    QCOMPARE(ValueOf(book, item, "O10").toString(), QStringLiteral("2.5 "));
    QCOMPARE(CellOf(book, item, "B11").value("fill").toString(), QStringLiteral("FFFFCC"));
    QCOMPARE(ValueOf(book, item, "A15").toString(),
             QStringLiteral("visit us at www.zomelekalto.example. For support write to us at support@zomelekalto.example"));
    // This text ends with a full stop and the one on the item sheet does not. The response sheet
    // repeats the item sheet's form, so the two cannot share one constant.
    QCOMPARE(ValueOf(book, full, "A15").toString(),
             QStringLiteral("visit us at www.zomelekalto.example. For support write to us at support@zomelekalto.example."));
    // Gives the anchor rows in the order the file lists the pictures, so the comparisons below
    // check that order as well as the rows.
    auto rowsOf = [&](const QString& sheet) {
        QList<int> rows;
        for (const QJsonValue& p : SheetOf(book, sheet).value("pictures").toArray())
            rows << p.toObject().value("row").toInt();
        return rows;
    };
    // Row 10 holds the picture of A1. The later row on each sheet is the logo, which sits below
    // the closing text.
    QCOMPARE(rowsOf(item), (QList<int>{10, 17}));
    QCOMPARE(rowsOf(full), (QList<int>{10, 20}));
    // A workbook file stores a column width with 5 pixels of padding at 7 pixels a digit, so 76 is
    // written as about 76.714. The tolerance covers the rounding of the stored figure.
    QVERIFY(qAbs(SheetOf(book, full).value("widths").toObject().value("A").toDouble() - 5.0 / 7 - 76.0) < 0.01);
    for (int row = 2; row <= 9; ++row)
        QCOMPARE(SheetOf(book, full).value("heights").toObject().value(QString::number(row)).toDouble(), 0.0);

    // Response sheet: T = 15.
    QCOMPARE(ValueOf(book, resp, "A1").toString(), QStringLiteral("Acme Ltd"));
    QVERIFY(ValueOf(book, resp, "A7").toString().startsWith(QStringLiteral("For emailing")));
    QCOMPARE(ValueOf(book, resp, "A8").toString(), QStringLiteral("Contact"));
    QCOMPARE(ValueOf(book, resp, "A10").toString(), QStringLiteral("Company Name"));
    QCOMPARE(ValueOf(book, resp, "B12").toString(), QStringLiteral("Code"));
    QCOMPARE(ValueOf(book, resp, "F12").toString(), QStringLiteral("Qty"));
    // Items start at row 14 on this sheet instead of 10, so the two of them end at row 15.
    QCOMPARE(ValueOf(book, resp, "B14").toString(), QStringLiteral("A1"));
    QCOMPARE(ValueOf(book, resp, "D15").toString(), QStringLiteral("Export table"));
    const QList<QPair<int, double>> amounts = {{14, 31.5}, {15, 2500.0}};
    // Quantity times rate gives 3 * 10.5 = 31.5 and 2 * 1250 = 2500. The cached value is checked
    // besides the formula, as it is what a reader that does not recalculate will show.
    for (const auto& [row, value] : amounts) {
        const QJsonObject g = CellOf(book, resp, QStringLiteral("G%1").arg(row));
        QCOMPARE(g.value("f").toString(), QStringLiteral("=F%1*E%1").arg(row));
        QCOMPARE(g.value("cached").toDouble(), value);
        QCOMPARE(g.value("nf").toString(), QStringLiteral("#,##0.00_);[Red](#,##0.00)"));
    }
    // The validation has to cover the item rows exactly, from the first to the last.
    QCOMPARE(SheetOf(book, resp).value("validations").toArray().first().toObject().value("sqref").toString(), QStringLiteral("A14:A15"));
    QCOMPARE(ValueOf(book, resp, "A18").toString(), QStringLiteral("Additional Comments"));
    QVERIFY(SheetOf(book, resp).value("merges").toVariant().toStringList().contains(QStringLiteral("A19:F24")));
    QCOMPARE(ValueOf(book, resp, "A28").toString(), ValueOf(book, item, "A15").toString());
    QCOMPARE(rowsOf(resp), QList<int>{30});
    QCOMPARE(CellOf(book, resp, "A2").value("fill").toString(), QStringLiteral("FFFFCC"));
    QCOMPARE(CellOf(book, resp, "G25").value("fill").toString(), QStringLiteral("FFFFCC"));
    QCOMPARE(CellOf(book, resp, "C8").value("fill").toString(), QString());
    for (int row = 2; row <= 6; ++row)
        QCOMPARE(SheetOf(book, resp).value("heights").toObject().value(QString::number(row)).toDouble(), 0.0);
    // The item sheet is locked while the response sheet stays open for typing.
    QVERIFY(SheetOf(book, item).value("protection").toObject().value("sheet").toBool());
    QVERIFY(!SheetOf(book, resp).value("protection").toObject().value("sheet").toBool());
}

void TestOffer::offerWithoutRowsSavesNothing()
{
    SheetFixture f;
    offers(f);
    // No offer has this id, so the statement is valid but yields no rows. That ends the run
    // quietly: no file name, no message and no workbook left in the global.
    f.handOver(10, kItemSql.arg("SupplierOfferItem", "none"));
    QCOMPARE(f.run(), QString());
    QVERIFY(f.messages().isEmpty());
    QVERIFY(!ExcelWorkbook);
}

void TestOffer::supplierOrderLabels_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("rows");   // language|code|text
    QTest::addColumn<QString>("a2");
    QTest::addColumn<QString>("a3");
    QTest::newRow("no caption rows") << "en" << QStringList{} << "Vendor" << "Order";
    // One text is empty and the other a single space. Both count as missing, so the built-in words
    // appear.
    QTest::newRow("blank en rows") << "en" << QStringList{"en|vdr|", "en|odr| "} << "Vendor" << "Order";
    QTest::newRow("en rows") << "en" << QStringList{"en|vdr|Supplier", "en|odr|PO"} << "Supplier" << "PO";
    // Each label falls back on its own: vdr is found in French, while odr has no French row and
    // takes the English one.
    QTest::newRow("language rows") << "fr" << QStringList{"fr|vdr|Fournisseur", "en|odr|PO"} << "Fournisseur" << "PO";
}

// A supplier order sheet's A2 and A3 carry the vendor and order labels, also
// where the caption rows have none.
void TestOffer::supplierOrderLabels()
{
    QFETCH(QString, language);
    QFETCH(QStringList, rows);
    QFETCH(QString, a2);
    QFETCH(QString, a3);
    SheetFixture f;
    offers(f);
    // offers() has already stored English texts for these two codes. Left in place, they would
    // hide the built-in words and compete with the rows added below.
    f.db().execute(QStringLiteral("DELETE FROM tblLanguageCaption WHERE Captioncode IN ('vdr', 'odr')"));
    f.setLanguage(language);
    for (const QString& row : rows) {
        const QStringList p = row.split('|');
        // Splitting keeps empty parts, so "en|vdr|" still has a third part to store.
        f.caption(p[0], p[1], p[2]);
    }
    f.handOver(10, kItemSql.arg("SupplierOfferItem", "OF-9"));
    const QString saved = f.run();
    QVERIFY2(!saved.isEmpty(), qPrintable(f.messages().join('\n')));
    const QJsonObject book = f.readBack(saved);
    QCOMPARE(ValueOf(book, QStringLiteral("Order Sheet"), "A2").toString(), a2);
    QCOMPARE(ValueOf(book, QStringLiteral("Order Sheet"), "A3").toString(), a3);
    QCOMPARE(ValueOf(book, QStringLiteral("Order Sheet"), "C2").toString(), QStringLiteral("Parts Co"));
}

void TestOffer::offerDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("date") << "C" << QVariant(QStringLiteral("2009-03-05")) << "05-Mar,2009";
    // The time of day is dropped from the text.
    QTest::newRow("date and time") << "C" << QVariant(QStringLiteral("2009-03-05 14:00:00")) << "05-Mar,2009";
    // The month as a date shows it standing alone ("Mär", "Dez"; not "März", "Dez.").
    QTest::newRow("de_DE March") << "de_DE" << QVariant(QStringLiteral("2009-03-05")) << "05-M\u00e4r,2009";
    // Passed as a real date, where the rows above pass text; both kinds have to work.
    QTest::newRow("de_DE December") << "de_DE" << QVariant(QDate(2026, 12, 15)) << "15-Dez,2026";
    QTest::newRow("null") << "C" << QVariant() << QString();
    // Text that cannot be read as a date comes back unchanged.
    QTest::newRow("no date") << "C" << QVariant(QStringLiteral("soon")) << "soon";
}

void TestOffer::offerDate()
{
    QFETCH(QString, locale);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // Has to stand before the call, and as a named variable, so that it lasts through the
    // comparison.
    LocaleScope scope(locale);
    QCOMPARE(OfferDateText(value), text);
}

// Supplies main(). The moc file is included below because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestOffer)
#include "tst_offer.moc"
