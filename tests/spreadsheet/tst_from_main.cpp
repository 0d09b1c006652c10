// A document handed over by the main program becomes its workbook: the album
// and the customer offer go through the same hand-over the main program's
// windows use, then the spreadsheet program runs on the row they left.
#include "SheetFixture.h"

#include "core/SharedState.h"
#include "core/Handover.h"

#include <QTest>

// Checks the path from the main program's export calls to a finished workbook, with both ends in
// one process. The test fills one database, opens the global DbConnection on it, and lets
// ExportDocument or ExportOfferDetail leave a row in TblExporttoExcel; f.run() then works from
// that row. The album comes first and the offer second, on the same fixture, so the second
// hand-over must take the place of the first.
class TestFromMain : public QObject {
    Q_OBJECT
private slots:
    void albumAndOffer();
};

void TestFromMain::albumAndOffer()
{
    SheetFixture f;
    f.products(3);
    f.insert("TblUnitOfMeasure", {{"Id", 1}, {"UnitofM", "Pcs"}});
    f.db().execute(QStringLiteral("UPDATE tblPictures SET ItemUnit = 1"));
    f.insert("AlbumDetail", {{"IdAlbum", 12}, {"AName", "Spring"}});
    // The album lists dc2 before dc1, the reverse of the product table, and leaves out the third
    // product. Order and selection can then only come from the album.
    f.insert("AlbumItem", {{"AlbumId", 12}, {"ItemId", 1}, {"PictId", "dc2"}, {"MainPrice", 99.5}});
    f.insert("AlbumItem", {{"AlbumId", 12}, {"ItemId", 2}, {"PictId", "dc1"}, {"MainPrice", 10}});
    f.insert("CustomerMast", {{"CustomerId", 5}, {"CustomerName", "Acme Imports"}});
    // The apostrophe in the offer number tests the quoting: unescaped, it would end the string
    // early in any SQL built from it.
    f.insert("OfferDetail", {{"OfferId", "OF'1"}, {"CustomerId", 5}, {"OfferDate", "2009-03-05"}, {"OriginCountry", "USD"}});
    f.insert("OfferItem", {{"OfferId", "OF'1"}, {"ItemId", 1}, {"PictId", "dc1"}, {"ItemCode", "00123"},
                           {"ItemName", "Oak chair"}, {"ExportName", "Export chair"}, {"Rate", 10.5}, {"Quantity", 3},
                           {"Amount", 31.5}, {"PictFileName", "p1.png"}, {"OFileName", "t1.png"}});

    // The main program's connection on the same database.
    if (DbConnection.isOpen())
        DbConnection.close();
    f.env().open(DbConnection);

    ExportDocument(2, 12);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT DocumentType FROM TblExporttoExcel")).toInt(), 2);
    QString saved = f.run(QStringLiteral("Album.xlsx"));
    QVERIFY2(!saved.isEmpty(), qPrintable(f.messages().join('\n')));
    QJsonObject book = f.readBack(saved);
    QStringList sheets = book.value("sheets").toVariant().toStringList();
    const QString catalogueSheet = sheets.value(0);
    QCOMPARE(sheets.mid(1, 2), (QStringList{"Full scale view", "Response Sheet"}));
    // The album's lines in its own order, codes as text.
    QString codes;
    // Joins rows 1 to 39 of columns A to D, column by column, so the test does not depend on the
    // exact cell. Within a column, earlier text means a higher row, which is what the order check
    // below relies on.
    for (const QString& col : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
        for (int row = 1; row < 40; ++row)
            codes += ValueOf(book, catalogueSheet, col + QString::number(row)).toString() + u'|';
    QVERIFY2(codes.contains("B-2") && codes.contains("00123"), qPrintable(codes));
    QVERIFY(codes.indexOf("B-2") < codes.indexOf("00123"));
    // C-3 is the product that is not in the album.
    QVERIFY(!codes.contains("C-3"));

    ExportOfferDetail(1, QStringLiteral("C"), 9, QStringLiteral("OF'1"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT OfferOrder FROM TblExporttoExcel")).toString(), QStringLiteral("C"));
    saved = f.run(QStringLiteral("Offer.xlsx"));
    QVERIFY2(!saved.isEmpty(), qPrintable(f.messages().join('\n')));
    book = f.readBack(saved);
    sheets = book.value("sheets").toVariant().toStringList();
    QCOMPARE(sheets.value(0), QStringLiteral("Estimation Sheet"));
    QCOMPARE(ValueOf(book, "Estimation Sheet", "C2").toString(), QStringLiteral("Acme Imports"));
    QCOMPARE(ValueOf(book, "Estimation Sheet", "C3").toString(), QStringLiteral("OF'1"));
    QCOMPARE(ValueOf(book, "Estimation Sheet", "C10").toString(), QStringLiteral("00123"));
    // The rate comes from the offer line, 10.5, and not from the product's own price.
    QCOMPARE(ValueOf(book, "Estimation Sheet", "F10").toDouble(), 10.5);
    QVERIFY(f.messages().isEmpty());
    // The global connection outlives f, so it is closed while the fixture still stands.
    DbConnection.close();
}

QTEST_MAIN(TestFromMain)
#include "tst_from_main.moc"
