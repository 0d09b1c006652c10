// The shared product upkeep routines against a small fixture catalogue.
#include "ProductFixture.h"
#include "PinnedLocale.h"
#include "platform/Shell.h"

#include "catalogue/FrmUpdateContentProgress.h"
#include "catalogue/ProductDetail.h"
#include "catalogue/ProductUpkeep.h"
#include "captions/Captions.h"
#include "catalogue/ConsistencyCheck.h"
#include "core/SharedState.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// Runs the product upkeep routines on small catalogues and checks what they leave in the tables,
// in the data folder and in the list of prompts. Each test function builds its own ProductFixture,
// writes rows through it, calls a routine and reads the result back with SQL over the shared
// DbConnection. Settings such as VolumeUnit, DimensionUnit and AdminMode are globals which the
// routines read, so a test sets them after building the fixture and before the call. Failures are
// provoked with temporary SQLite triggers that abort one chosen statement. Where a routine works
// on a set of products, the same work done one product at a time serves as the expected result.
class TestUpkeep : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this slot by its name and runs it before the first test. The other private
    // slots run as tests in the order they are declared, except those ending in _data, which fill
    // the table for the test of the same name. A function moved out of this section would silently
    // stop running.
    void initTestCase();
    void detailTextGolden();
    void detailTextOmissions_data();
    void detailTextOmissions();
    void detailTextAlbumItemAndMissingUnit();
    void detailPageKeepsProductTextsAsText();
    void storedDetailPagesRebuiltOnce();

    void propagationReachesEveryCopy();
    void propagationVolumes_data();
    void propagationVolumes();
    void propagationOverASetMatchesEachProduct_data();
    void propagationOverASetMatchesEachProduct();
    void propagationOverASetReportsAndGoesOn();
    void propagationOverASetRewritesOnlyWhatChanged();
    void propagationOverManyKeepsOrderAndFailures();
    void updateAllContentsWalksEveryProduct();
    void updateAllContentsIsAllOrNothing();

    void deleteProductWithFiles();
    void deleteRefusedAndUnknown();
    void deleteKeepsEverythingWhenAFileCannotGo();
    void deleteThenEveryReader();
    void deleteKeepsSharedAndOutsideFiles();
    void purgeEmptyDocuments();
    void picturePathExists();

    void renumber_data();
    void renumber();
    void renumberEmptyAndQuotes();
    void renumberFailureRollsBack();
    void resetCounterAndSubcategories();

    void lookups();
    void volumesFollowTheUnit();
    void currencyLog();
};

namespace {

// The first argument picks the HTML page or the plain text. The last one tells whether the id is
// that of an album item (true) or of a product (false), so both helpers here read products.
QString plainOf(const QString& id) { return BuildProductDetailHtml(false, id, false); }
QString htmlOf(const QString& id) { return BuildProductDetailHtml(true, id, false); }

// The unit argument is the key of a unit row, not its name. AddInfo2, AddInfo4 and AddInfo5 are
// left out on purpose of the expected texts, which go from F1 straight to F3. CBM is a text with
// four decimals that fits the sizes, since 50 x 40 x 30 cm is 0.06 cubic metres, while CBF is a
// number.
QVariantMap fullProduct(int unit)
{
    return {{"ItemCode", "A1"},      {"ItemName", "Chair"},   {"PriceInd", 1234.5},   {"Dimension", "big"},
            {"ItemL", 50},           {"ItemW", 40},           {"ItemH", 30},          {"CBM", "0.0600"},
            {"CBF", 2.12},           {"ItemWeight", 2.5},     {"ItemUnit", unit},     {"ShippingRate", 3},
            {"AddInfo1", "<b>x</b>"}, {"AddInfo3", "three"},   {"Briefnote", "nice"}};
}

}  // namespace

// The texts below are written as a C desktop shows them.
void TestUpkeep::initTestCase()
{
    // The expected strings hold a comma for thousands and a point for decimals, as in $1,234.50,
    // so number formatting taken from the user's own desktop could make the comparisons fail.
    PinCLocale();
}

// Compares both variants character by character, which also fixes the order of the fields and the
// uneven spacing of the labels, such as the space before Price and the two after Dimension.
// AddInfo1 holds markup: the plain text shows it as typed, the page shows it escaped.
void TestUpkeep::detailTextGolden()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", fullProduct(kg));
    const QString crlf = "\r\n";
    QCOMPARE(plainOf("dc1"),
             "Code:- A1" + crlf + "Name :- Chair" + crlf + " Price :- $1,234.50" + crlf + "Dimension  :- big" + crlf
                 + "Length :- 50 CM" + crlf + "Width :- 40 CM" + crlf + "Height :- 30 CM" + crlf
                 + "Volume :- 0.0600 M" + crlf + "Weight :- 2.5 Kg" + crlf + "Shipping :- 3" + crlf
                 + " F1:- <b>x</b>" + crlf + " F3:- three" + crlf + "Notes :- nice" + crlf);
    // The expected page is put together with DetailHtmlRow itself, so this comparison covers the
    // frame, the order and the values but would follow any change in a row's own markup. The
    // literal comparison after it pins that part. Values are passed here already escaped.
    auto row = [](const QString& c, const QString& v) { return DetailHtmlRow(c, v); };
    QCOMPARE(htmlOf("dc1"),
             "<html><head><title>Comments</title></head><body topmargin=0>" + crlf + "<table width='100%' border='0'>"
                 + row("Code", "A1") + row("Name", "Chair") + row("Price", "$1,234.50") + row("Dimension", "big")
                 + row("Length", "50 CM") + row("Width", "40 CM") + row("Height", "30 CM")
                 + row("Volume", "0.0600 M") + row("Weight", "2.5 Kg") + row("Shipping", "3")
                 + row("F1", "&lt;b&gt;x&lt;/b&gt;") + row("F3", "three") + row("Notes", "nice") + "</table></body></html>");
    QCOMPARE(DetailHtmlRow("C", "V"),
             QStringLiteral("<tr><td width=20% valign=top ><FONT color=#000000 face=Verdana Size = 2><STRONG>C"
                            "</STRONG></FONT></td><td width=10></td><td ><FONT color=#0000ff face=Arial size=2>"
                            "<STRONG>V</STRONG></FONT></td></tr>"));
}

namespace {

// The element and attribute names of a page, in order.
QStringList markupOf(const QString& html)
{
    // Reduces a page to its structure: for each tag its lower-case name, with the slash kept on a
    // closing tag, followed by its attribute names marked with @. Text and attribute values are
    // dropped. A td tag with width=20% and valign=top gives td, @width, @valign.
    QStringList names;
    // A letter has to follow the opening bracket, or a slash and a letter, so an escaped bracket
    // in a product text does not count as a tag. The match ends at the first closing bracket, even
    // when that stands inside a quoted value.
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?[A-Za-z][^\\s>/]*)([^>]*)>"));
    static const QRegularExpression attribute(QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*(=|\\s|$)"));
    for (auto m = tag.globalMatch(html); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        names << t.captured(1).toLower();
        QString rest = t.captured(2);
        // Values go before the names are collected, together with their equals sign. Otherwise the
        // words inside a quoted value would be taken for attributes of their own. What is left is
        // a list of names divided by spaces, which the second pattern picks up.
        rest.remove(QRegularExpression(QStringLiteral("=\\s*('[^']*'|\"[^\"]*\"|[^\\s>]*)")));
        for (auto a = attribute.globalMatch(rest); a.hasNext();)
            names << QLatin1Char('@') + a.next().captured(1).toLower();
    }
    return names;
}

}  // namespace

// Builds two products with the same fields filled, one with markup in its texts and one with plain
// words. If both pages have the same list of elements and attributes, no product text has turned
// into markup. A second check makes sure that the texts are still there to be read.
void TestUpkeep::detailPageKeepsProductTextsAsText()
{
    ProductFixture f;
    // The samples cover different ways out of a text: whole elements, a double quote and bracket
    // that would end an attribute and its tag, a single quote followed by an attribute, and a bare
    // ampersand.
    const QString hostile[] = {"<img src=x onerror=alert(1)>", "<b>bold</b>", "\"><script>alert(2)</script>",
                               "' onmouseover='alert(3)", "a & b <i>"};
    // The unit name and, further down, a caption carry markup as well, because both end up on the
    // page next to the product's own fields.
    const int unit = f.addUnit("<i>kg</i>");
    QVariantMap columns = fullProduct(unit);
    columns.insert("ItemCode", hostile[2]);
    columns.insert("ItemName", hostile[3]);
    columns.insert("Dimension", hostile[1]);
    for (int i = 1; i <= 5; ++i)
        columns.insert(QString("AddInfo%1").arg(i), hostile[i - 1]);
    columns.insert("Briefnote", hostile[0]);
    f.addProduct("dc1", columns);
    // The same product with plain texts gives the page's own markup.
    const int plainUnit = f.addUnit("kg");
    // The two products need the same set of filled fields, as each filled field adds a row and so
    // changes the list of tags. fullProduct fills just two of the five AddInfo fields, so the loop
    // gives this product all five.
    QVariantMap plain = fullProduct(plainUnit);
    for (int i = 1; i <= 5; ++i)
        plain.insert(QString("AddInfo%1").arg(i), "text");
    f.addProduct("dc2", plain);
    // The caption is a global. It is put back before the page of dc2 is built, so that the
    // reference page has the normal caption and later tests do not see the changed one.
    const QString saved = CaptionBriefNotes;
    CaptionBriefNotes = "<u>Notes</u>";
    const QString page = htmlOf("dc1");
    CaptionBriefNotes = saved;

    // Compares structure only. A builder that simply cut the markup out of the texts would pass
    // here, so the document check that follows is needed too.
    QCOMPARE(markupOf(page), markupOf(htmlOf("dc2")));
    // QTextDocument reads the page as HTML and gives back the visible text. Each sample has to
    // come out exactly as typed, which means it was escaped once: without escaping it would vanish
    // into markup, and escaped twice it would show entities.
    QTextDocument shown;
    shown.setHtml(page);
    const QString text = shown.toPlainText();
    for (const QString& t : hostile)
        QVERIFY2(text.contains(t), qPrintable(t));
    QVERIFY(text.contains("<i>kg</i>"));
    QVERIFY(text.contains("<u>Notes</u>"));
    // The plain variant keeps the texts as typed.
    QVERIFY(plainOf("dc1").contains(hostile[0]));
}

// A row in PendingUpkeep asks for one rebuild of the stored pages. RunPendingUpkeep carries it out
// for products and album items alike and removes the row, so the next run finds nothing to do.
void TestUpkeep::storedDetailPagesRebuiltOnce()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", {{"ItemCode", "A"}, {"ItemName", "N"}, {"ItemUnit", kg}, {"Briefnote", "<script>x</script>"},
                         {"File", "<script>x</script>"}});
    f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", "dc1"}, {"File", "<script>x</script>"}});
    // A data folder of an older build gets the task from its schema upgrade.
    DbConnection.execute("INSERT INTO PendingUpkeep (Task) VALUES ('DetailTexts')");
    RunPendingUpkeep();
    QCOMPARE(f.value("SELECT File FROM tblPictures WHERE IDPict = 'dc1'").toString(), htmlOf("dc1"));
    QVERIFY(htmlOf("dc1").contains("&lt;script&gt;"));
    // The two counts belong together: the first shows that no raw script element is left in the
    // album page, the second that the page was rebuilt with the escaped text and not merely
    // emptied.
    QCOMPARE(f.count("AlbumItem", "File LIKE '%<script%'"), 0);
    QCOMPARE(f.count("AlbumItem", "File LIKE '%&lt;script&gt;%'"), 1);
    QCOMPARE(f.count("PendingUpkeep"), 0);
    // Once: a later start leaves the pages alone.
    DbConnection.execute("UPDATE tblPictures SET File = 'kept'");
    RunPendingUpkeep();
    QCOMPARE(f.value("SELECT File FROM tblPictures").toString(), QString("kept"));
    QCOMPARE(f.prompts().count(), 0);
}

// Each row names the columns of a product, the two unit settings and the plain text they must
// give. The code and name lines are expected in every row; the other fields have to disappear with
// their label when they hold nothing to show.
void TestUpkeep::detailTextOmissions_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<int>("dimensionUnit");
    QTest::addColumn<int>("volumeUnit");
    QTest::addColumn<QString>("expectedPlain");
    const QString c = "Code:- A\r\nName :- B\r\n";
    QTest::newRow("bare") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}} << 0 << 0 << c;
    // A code of one space stays as it is, so the line ends in two spaces, one from the label and
    // one from the value. A null name leaves its label with nothing behind it.
    QTest::newRow("blank code and name") << QVariantMap{{"ItemCode", " "}, {"ItemName", QVariant()}} << 0 << 0
                                         << "Code:-  \r\nName :- \r\n";
    // An amount below one is written without a leading zero, so 0.5 gives $.50.
    QTest::newRow("price below one") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}, {"PriceInd", 0.5}} << 0
                                     << 0 << c + " Price :- $.50\r\n";
    QTest::newRow("null price") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}, {"PriceInd", QVariant()}} << 0
                                << 0 << c;
    // With DimensionUnit 1 the length is labelled IN in place of CM. The width of 0 counts as not
    // filled and gives no line.
    QTest::newRow("inches") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}, {"ItemL", 2}, {"ItemW", 0}} << 1
                            << 0 << c + "Length :- 2 IN\r\n";
    // With VolumeUnit 0 the volume comes from CBM, and the text 0.0000 counts as no volume.
    QTest::newRow("cbm none") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}, {"CBM", "0.0000"}} << 0 << 0 << c;
    // VolumeUnit 1 reads CBF and ends the line in F. The same product under any setting other than
    // 0 or 1, such as the 2 in the next row, shows no volume.
    QTest::newRow("cbf shown") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}, {"CBF", 0.5}} << 0 << 1
                               << c + "Volume :- 0.5 F\r\n";
    QTest::newRow("other volume unit") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}, {"CBF", 0.5}} << 0 << 2
                                       << c;
    QTest::newRow("null weight") << QVariantMap{{"ItemCode", "A"}, {"ItemName", "B"}, {"ItemWeight", QVariant()}}
                                 << 0 << 0 << c;
}

void TestUpkeep::detailTextOmissions()
{
    QFETCH(QVariantMap, columns);
    QFETCH(int, dimensionUnit);
    QFETCH(int, volumeUnit);
    QFETCH(QString, expectedPlain);
    ProductFixture f;
    const int unit = f.addUnit("Kg");
    columns.insert("ItemUnit", unit);
    f.addProduct("dc1", columns);
    // Both settings are read when the text is built, not when the product is stored, so it is
    // enough to set them after the row has been added.
    DimensionUnit = dimensionUnit;
    VolumeUnit = volumeUnit;
    QCOMPARE(plainOf("dc1"), expectedPlain);
    // The page has a single line break, between the body tag and the table, whichever fields are
    // left out. A second one would mean that plain text endings had slipped into the rows.
    QCOMPARE(htmlOf("dc1").count("\r\n"), 1);
}

// An album item shows its product's details with its own price. The item here has no other detail
// column filled, yet its text equals the product's once $99.00 is replaced by $1,234.50, so the
// remaining fields must come from the product row.
void TestUpkeep::detailTextAlbumItemAndMissingUnit()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", fullProduct(kg));
    const qint64 item = f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", "dc1"}, {"PriceInd", 99}});
    const QString own = plainOf("dc1");
    const QString album = BuildProductDetailHtml(false, QString::number(item), true);
    QVERIFY(album.contains(" Price :- $99.00\r\n"));
    QCOMPARE(QString(album).replace("$99.00", "$1,234.50"), own);
    // Unknown ids give an empty text, not an error. The comparison treats a null string and an
    // empty one as equal, so these checks do not tell the two apart.
    QCOMPARE(BuildProductDetailHtml(false, "12345", true), QString());
    QCOMPARE(plainOf("nope"), QString());
    // A product whose unit row is gone has no detail text, nor have its album items.
    DbConnection.execute("DELETE FROM TblUnitOfMeasure");
    QCOMPARE(plainOf("dc1"), QString());
    QCOMPARE(BuildProductDetailHtml(true, QString::number(item), true), QString());
}

// Follows one change of a product into each place that holds a copy: its own stored texts, album
// items, offer lines, supplier lines and the basket. It then takes away the unit and the weight
// and checks that the copies are emptied as well, not left at their old values.
void TestUpkeep::propagationReachesEveryCopy()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", {{"ItemCode", "A1"}, {"ItemName", "Chair"}, {"PriceInd", 10}, {"ItemWeight", 2},
                         {"ItemUnit", kg}, {"CBM", "0.0420"}, {"Path", "/src/a.jpg"}, {"AddInfo7", "seven"},
                         {"Memo", "memo"}, {"File", "old"}});
    f.addProduct("dc2", {{"ItemCode", "B"}, {"ItemName", "Other"}, {"ItemWeight", 5}, {"ItemUnit", kg}});
    const qint64 a1 = f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", "dc1"}, {"PriceInd", 7}});
    const qint64 a2 = f.insert("AlbumItem", {{"AlbumId", 2}, {"PictId", "dc1"}, {"PriceInd", 8}});
    f.insert("OfferItem", {{"OfferId", "O1"}, {"PictId", "dc1"}, {"Quantity", 3}});
    // This line belongs to dc2 and holds a weight that does not match its product: 3 pieces of 5
    // would be 15. If the update reached beyond dc1, the 1 stored here would change.
    f.insert("OfferItem", {{"OfferId", "O1"}, {"PictId", "dc2"}, {"Quantity", 3}, {"ProductWeight", 1}});
    f.insert("SupplierOfferItem", {{"OfferId", "S1"}, {"PictId", "dc1"}, {"Quantity", 10}});
    f.insert("Enquiry", {{"PictId", "dc1"}, {"EnName", "stale"}});

    PropagateProductChanges("dc1");

    QCOMPARE(f.value("SELECT CoName FROM tblPictures WHERE IDPict='dc1'").toString(), QString("A1-Chair"));
    const QString comments = f.value("SELECT Comments FROM tblPictures WHERE IDPict='dc1'").toString();
    QCOMPARE(comments, plainOf("dc1"));
    QCOMPARE(f.value("SELECT [File] FROM tblPictures WHERE IDPict='dc1'").toString(), htmlOf("dc1"));
    // Line totals are quantity times the product's value. The offer line has 3 pieces, so 3 x 2
    // gives weight 6 and 3 x 0.0420 gives volume 0.126; the supplier line has 10, which gives 20
    // and 0.42.
    QCOMPARE(f.value("SELECT ProductWeight FROM OfferItem WHERE PictId='dc1'").toDouble(), 6.0);
    QCOMPARE(f.value("SELECT ProductWeight FROM OfferItem WHERE PictId='dc2'").toDouble(), 1.0);   // untouched
    QCOMPARE(f.value("SELECT ProductWeight FROM SupplierOfferItem").toDouble(), 20.0);
    QCOMPARE(f.value("SELECT Volume FROM OfferItem WHERE PictId='dc1'").toDouble(), 0.126);
    QCOMPARE(f.value("SELECT Volume FROM SupplierOfferItem").toDouble(), 0.42);
    // In SQLite a null in any part makes the whole joined text null, so one comparison also proves
    // that none of the five copied columns stayed empty.
    for (qint64 item : {a1, a2}) {
        QCOMPARE(f.value("SELECT Path || AddInfo7 || [Memo] || ItemCode || CoName FROM AlbumItem WHERE ItemId=?",
                         {item}).toString(),
                 QString("/src/a.jpgsevenmemoA1A1-Chair"));
    }
    // The product costs 10, but the items keep their own prices of 7 and 8, and each stored page
    // has to show the price of its own item.
    QVERIFY(f.value("SELECT [File] FROM AlbumItem WHERE ItemId=?", {a1}).toString().contains("$7.00"));
    QVERIFY(f.value("SELECT [File] FROM AlbumItem WHERE ItemId=?", {a2}).toString().contains("$8.00"));
    QCOMPARE(f.value("SELECT EnName FROM Enquiry").toString(), QString("A1-Chair"));
    QCOMPARE(f.value("SELECT Content FROM Enquiry").toString(), comments);

    // A missing unit empties the texts, and the basket follows; a Null weight gives Null line weights.
    DbConnection.execute("UPDATE tblPictures SET ItemUnit = 99, ItemWeight = NULL WHERE IDPict='dc1'");
    // Unit 99 has no row, so the texts become empty and must overwrite the ones stored by the
    // first call.
    PropagateProductChanges("dc1");
    QCOMPARE(f.value("SELECT Comments FROM tblPictures WHERE IDPict='dc1'").toString(), QString());
    QCOMPARE(f.value("SELECT Content FROM Enquiry").toString(), QString());
    QVERIFY(f.value("SELECT ProductWeight FROM OfferItem WHERE PictId='dc1'").isNull());
}

// The offer line used with these rows has quantity 10 and a stored volume of 5. An expected 5
// therefore means the line was left alone; other results are 10 times the product's volume.
void TestUpkeep::propagationVolumes_data()
{
    QTest::addColumn<int>("volumeUnit");
    QTest::addColumn<QVariant>("cbm");
    QTest::addColumn<QVariant>("cbf");
    QTest::addColumn<double>("expected");
    QTest::newRow("cbm none keeps") << 0 << QVariant("0.0000") << QVariant(1.0) << 5.0;
    QTest::newRow("cbm blank keeps") << 0 << QVariant("") << QVariant(1.0) << 5.0;
    // The text 0 is a value, unlike 0.0000 or a blank, so the line is set to 10 x 0. The column is
    // compared as text here, and normalising it first would lose this difference.
    QTest::newRow("cbm zero text sets") << 0 << QVariant("0") << QVariant(1.0) << 0.0;
    // 10 x 0.0420 gives 0.42. The CBF of 1.0 is there to expose a read from the wrong column,
    // which would give 10.
    QTest::newRow("cbm value") << 0 << QVariant("0.0420") << QVariant(1.0) << 0.42;
    QTest::newRow("cbf none keeps") << 1 << QVariant("1") << QVariant(0.0) << 5.0;
    // 10 x 0.25 gives 2.5, while the CBM of 1 would give 10 if it were read by mistake.
    QTest::newRow("cbf value") << 1 << QVariant("1") << QVariant(0.25) << 2.5;
}

void TestUpkeep::propagationVolumes()
{
    QFETCH(int, volumeUnit);
    QFETCH(QVariant, cbm);
    QFETCH(QVariant, cbf);
    QFETCH(double, expected);
    ProductFixture f;
    f.addProduct("dc1", {{"CBM", cbm}, {"CBF", cbf}});
    f.insert("OfferItem", {{"OfferId", "O"}, {"PictId", "dc1"}, {"Quantity", 10}, {"Volume", 5}});
    VolumeUnit = volumeUnit;
    PropagateProductChanges("dc1");
    QCOMPARE(f.value("SELECT Volume FROM OfferItem").toDouble(), expected);
}

namespace {

// Every row propagation writes, in a fixed order, as one text.
QString propagatedRows()
{
    // Gives a snapshot that two runs can be compared by: one line per row, cells divided by a bar,
    // tables and rows in a set order. A table that propagation starts to write must be added to
    // the queries, or a difference in it would go unnoticed.
    QStringList out;
    const char* const queries[] = {
        "SELECT IDPict, CoName, Comments, [File] FROM tblPictures ORDER BY IDPict",
        "SELECT * FROM AlbumItem ORDER BY ItemId",
        "SELECT ItemId, ProductWeight, Volume FROM OfferItem ORDER BY ItemId",
        "SELECT ItemId, ProductWeight, Volume FROM SupplierOfferItem ORDER BY ItemId",
        "SELECT PictId, EnName, Content FROM Enquiry ORDER BY rowid"};
    for (const char* sql : queries) {
        for (const QVariantList& row : DbConnection.query(QString::fromLatin1(sql)).rows()) {
            QStringList cells;
            // A null cell gets a mark of its own, because toString would make it look the same as
            // an empty text.
            for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

// The second row mixes what a caller may pass: an id in other letter case, the same product twice,
// an unknown id and an empty one. It also switches to the other volume column.
void TestUpkeep::propagationOverASetMatchesEachProduct_data()
{
    QTest::addColumn<int>("volumeUnit");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("cbm, all products") << 0 << QStringList{"dc1", "dc2", "dc3", "dc4"};
    QTest::newRow("cbf, some, repeated, other case, unknown")
        << 1 << QStringList{"DC3", "dc1", "dc3", "nope", "", "dc4"};
}

// Runs the same ids first one by one and then as a set, each time from the same starting rows, and
// compares the two snapshots.
void TestUpkeep::propagationOverASetMatchesEachProduct()
{
    QFETCH(int, volumeUnit);
    QFETCH(QStringList, ids);
    ProductFixture f;
    VolumeUnit = volumeUnit;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", fullProduct(kg));
    // This product has no volume under either setting, so the volumes of lines that refer to it
    // are not to be set.
    f.addProduct("dc2", {{"ItemCode", "B"}, {"ItemName", "Other"}, {"ItemWeight", 5}, {"ItemUnit", kg},
                         {"CBM", "0.0000"}, {"CBF", 0}});
    f.addProduct("dc3", {{"ItemCode", "C"}, {"ItemName", QVariant()}, {"PriceInd", 3.333}, {"ItemUnit", kg},
                         {"CBM", "0.5"}, {"CBF", 1.5}, {"Path", "/p/c.jpg"}});
    // No unit row has the key 77, so this product covers the case of empty texts within a set.
    f.addProduct("dc4", {{"ItemCode", "D"}, {"ItemName", "No unit"}, {"ItemUnit", 77}, {"ItemWeight", 1}});
    // dc3 is listed twice and so gets two rows in each table, which shows whether all copies of a
    // product are reached. The volume of 9 and the stale texts make a missed update visible.
    for (const char* id : {"dc1", "dc3", "dc3", "dc4"}) {
        f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", id}, {"PriceInd", 12.5}});
        f.insert("OfferItem", {{"OfferId", "O"}, {"PictId", id}, {"Quantity", 4}, {"Volume", 9}});
        f.insert("SupplierOfferItem", {{"OfferId", "S"}, {"PictId", id}, {"Quantity", 2}, {"Volume", 9}});
        f.insert("Enquiry", {{"PictId", id}, {"EnName", "stale"}, {"Content", "stale"}});
    }
    f.insert("AlbumItem", {{"AlbumId", 2}, {"PictId", "dc2"}, {"PriceInd", QVariant()}});
    const QString before = propagatedRows();

    // The transaction exists to be rolled back: it lets the second run start from the untouched
    // rows. The comparison after the rollback confirms that it does.
    DbConnection.beginTransaction();
    // The single-product call is not made for an empty id. The set call below gets the list as it
    // stands and has to pass over that entry itself.
    for (const QString& id : ids)
        if (!id.isEmpty()) PropagateProductChanges(id);
    const QString eachOnItsOwn = propagatedRows();
    DbConnection.rollbackTransaction();
    QCOMPARE(propagatedRows(), before);

    DbConnection.beginTransaction();
    PropagateProductChanges(ids);
    const QString asASet = propagatedRows();
    DbConnection.rollbackTransaction();

    // Without this check two runs that both did nothing would count as equal.
    QVERIFY(eachOnItsOwn != before);
    QCOMPARE(asASet, eachOnItsOwn);
}

// A product whose texts and display name are already those of its row is not
// written again; any one of the three out of date is.
void TestUpkeep::propagationOverASetRewritesOnlyWhatChanged()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", fullProduct(kg));
    f.addProduct("dc2", {{"ItemCode", "B"}, {"ItemName", "Other"}, {"ItemUnit", kg}});
    f.addProduct("dc3", {{"ItemCode", "C"}, {"ItemUnit", kg}});
    f.addProduct("dc4", {{"ItemCode", "D"}, {"ItemUnit", kg}});
    const QStringList all{"dc1", "dc2", "dc3", "dc4"};
    // The first call brings all four rows up to date, so that the writes counted afterwards come
    // from real differences. The trigger is created after it for the same reason.
    PropagateProductChanges(all);
    DbConnection.execute("CREATE TEMP TABLE written (IDPict TEXT)");
    DbConnection.execute("CREATE TEMP TRIGGER count_writes AFTER UPDATE ON tblPictures "
                         "BEGIN INSERT INTO written VALUES (new.IDPict); END");
    PropagateProductChanges(all);
    QCOMPARE(f.value("SELECT count(*) FROM temp.written").toInt(), 0);
    // Each of three products is made out of date in a different way: a new price changes both
    // texts of dc1, while dc2 has a wrong display name and dc3 a wrong page. dc4 is left as it is.
    DbConnection.execute("UPDATE tblPictures SET PriceInd = 99 WHERE IDPict = 'dc1'");
    DbConnection.execute("UPDATE tblPictures SET CoName = 'stale' WHERE IDPict = 'dc2'");
    DbConnection.execute("UPDATE tblPictures SET [File] = 'stale' WHERE IDPict = 'dc3'");
    // The three updates above fire the trigger too, so their entries have to go before the call is
    // measured.
    DbConnection.execute("DELETE FROM temp.written");
    PropagateProductChanges(all);
    // The list must hold exactly the three changed products. A row written twice would show up as
    // a repeated id.
    QCOMPARE(f.value("SELECT group_concat(IDPict) FROM (SELECT IDPict FROM temp.written ORDER BY IDPict)").toString(),
             QString("dc1,dc2,dc3"));
    for (const QString& id : all) {
        QCOMPARE(f.value("SELECT Comments FROM tblPictures WHERE IDPict = ?", {id}).toString(), plainOf(id));
        QCOMPARE(f.value("SELECT [File] FROM tblPictures WHERE IDPict = ?", {id}).toString(), htmlOf(id));
    }
    QCOMPARE(f.value("SELECT CoName FROM tblPictures WHERE IDPict = 'dc2'").toString(), QString("B-Other"));
}

void TestUpkeep::propagationOverManyKeepsOrderAndFailures()
{
    // Enough products for the texts to be built on several threads: each
    // product and album item still gets its own texts, and a product whose
    // texts cannot be built (a length that is not a number) gets empty ones.
    ProductFixture f;
    VolumeUnit = 0;
    const int kg = f.addUnit("Kg");
    QStringList ids;
    // The remainders give neighbouring products different contents: no name at each 7th, price 0
    // at each 5th, a length that is no number at each 50th and a missing unit at each 11th. Texts
    // handed to the wrong product would therefore show in the comparison.
    for (int i = 1; i <= 300; ++i) {
        const QString id = QString("dc%1").arg(i);
        ids << id;
        f.addProduct(id, {{"ItemCode", QString("C%1").arg(i)},
                          {"ItemName", i % 7 == 0 ? QVariant() : QVariant(QString("Name <%1>").arg(i))},
                          {"PriceInd", i % 5 == 0 ? 0.0 : i * 1.25},
                          {"ItemL", i % 50 == 0 ? QVariant("abc") : QVariant(i % 3)},
                          {"ItemWeight", i % 4},
                          {"ItemUnit", i % 11 == 0 ? 99 : kg},
                          {"AddInfo2", QString(i % 13, QChar('x'))}});
        // A third of the products, 100 in all, also have an album item with a price of its own, so
        // item texts are mixed up with product texts in the same run.
        if (i % 3 == 0)
            f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", id}, {"PriceInd", i * 0.5}});
    }
    DbConnection.beginTransaction();
    for (const QString& id : ids)
        PropagateProductChanges(id);
    const QString eachOnItsOwn = propagatedRows();
    DbConnection.rollbackTransaction();

    DbConnection.beginTransaction();
    PropagateProductChanges(ids);
    const QString asASet = propagatedRows();
    DbConnection.rollbackTransaction();

    QCOMPARE(asASet, eachOnItsOwn);
    // 150 divides by 50 but not by 7 or 11, so this product has a name and a valid unit, and its
    // texts fail because of the length alone. The display name is still written. Rows are sorted
    // by id as text, which puts dc150 between others and gives it a line break on both sides.
    QVERIFY(eachOnItsOwn.contains("\ndc150|C150-Name <150>||\n"));   // the failed one: empty texts
    QVERIFY(eachOnItsOwn.contains("Name &lt;149&gt;"));
}

void TestUpkeep::propagationOverASetReportsAndGoesOn()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    for (const char* id : {"dc1", "dc2", "dc3"})
        f.addProduct(id, {{"ItemCode", id}, {"ItemName", "N"}, {"ItemUnit", kg}});
    // The trigger fires for an update that sets Comments on dc2, and for no other product. In
    // SQLite, RAISE with ABORT undoes the failing statement but leaves the surrounding transaction
    // open, so the call is able to go on with dc3.
    DbConnection.execute("CREATE TEMP TRIGGER fail_dc2 BEFORE UPDATE OF Comments ON tblPictures "
                         "WHEN new.IDPict = 'dc2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    DbConnection.beginTransaction();
    PropagateProductChanges(QStringList{"dc1", "dc2", "dc3"});
    // The caller's transaction must survive the refused update: a depth of 1 means it was neither
    // closed nor left with another one open inside it.
    QCOMPARE(DbConnection.transactionDepth(), 1);
    DbConnection.commitTransaction();
    // The refused product keeps its old texts; the others are refreshed.
    QCOMPARE(f.value("SELECT group_concat(IDPict) FROM (SELECT IDPict FROM tblPictures "
                     "WHERE CoName IS NOT NULL ORDER BY IDPict)").toString(),
             QString("dc1,dc3"));
}

// Runs the walk over the whole catalogue, first with no products, which counts as success, then
// with four products and an album item, and finally through the progress window itself.
void TestUpkeep::updateAllContentsWalksEveryProduct()
{
    ProductFixture f;
    QVERIFY(UpdateAllContents());   // an empty catalogue
    const int kg = f.addUnit("Kg");
    for (int i = 1; i <= 4; ++i)
        f.addProduct(QString("dc%1").arg(i), {{"ItemCode", QString("C%1").arg(i)}, {"ItemName", "N"}, {"ItemUnit", kg}});
    // The three amounts are null to begin with. The walk must turn them into 0 and copy the
    // product's code, C2, into the item.
    f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", "dc2"}, {"PriceInd", QVariant()}, {"MainPrice", QVariant()},
                           {"Discount", QVariant()}});
    CurrencySymbol = "EUR ";
    QVERIFY(UpdateAllContents());
    QCOMPARE(f.count("tblPictures", "CoName = ItemCode || '-N' AND Comments <> ''"), 4);
    QCOMPARE(f.count("AlbumItem", "PriceInd = 0 AND MainPrice = 0 AND Discount = 0 AND ItemCode = 'C2'"), 1);
    QCOMPARE(DbConnection.transactionDepth(), 0);
    // The bar shows each product's share, and 0 before the window closes.
    FrmUpdateContentProgress progress;
    QVERIFY(progress.runWalk());
    // With four products each adds 100 / 4 = 25. The closing 0 is the reset after the last
    // product.
    QCOMPARE(progress.shownPercentages(), (QList<int>{0, 25, 50, 75, 100, 0}));
    QCOMPARE(progress.windowTitle(), QString("Progressing..."));
}

// Unlike propagation over a set, which skips a refused product and keeps the rest, the full walk
// undoes everything. dc1 could be written without trouble, yet its display name has to be null
// again after dc2 fails.
void TestUpkeep::updateAllContentsIsAllOrNothing()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", {{"ItemCode", "A"}, {"ItemName", "N"}, {"ItemUnit", kg}});
    f.addProduct("dc2", {{"ItemCode", "B"}, {"ItemName", "N"}, {"ItemUnit", kg}});
    DbConnection.execute("CREATE TEMP TRIGGER fail_dc2 BEFORE UPDATE OF Comments ON tblPictures "
                         "WHEN new.IDPict = 'dc2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QVERIFY(!UpdateAllContents());
    QCOMPARE(f.count("tblPictures", "CoName IS NOT NULL"), 0);
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

// Deletes a product that has a file in each of its places and rows in each related table, then
// checks what goes and what stays. The second part calls the inner routine directly, with an empty
// picture name.
void TestUpkeep::deleteProductWithFiles()
{
    ProductFixture f;
    f.addProduct("dc1", {{"PictFileName", "dc1.jpg"}, {"OFileName", "dc1.jpg"}, {"ImgMapFName", "dc1.png"},
                         {"AdditionalThumbPath", "dc1.gif"}});
    // Each path matches a name stored in a row: the picture, its thumbnail, the image map and the
    // additional thumbnail come from the product row, the others from the companion tables filled
    // below. A file without such a row would not be tied to the product.
    const QString files[] = {f.writeData("dc1.jpg"), f.writeData("Th_Images/dc1.jpg"),
                             f.writeData("MappingImgs/dc1.png"), f.writeData("Th_Images/Th_Additional/dc1.gif"),
                             f.writeData("Closeout/dc1_a.jpg"), f.writeData("Closeout/dc1_b.jpg"),
                             f.writeData("EFA/dc1doc.pdf"), f.writeData("BSDA/dc1song.mp3")};
    const QString linked = f.env().writeFile("elsewhere/linked.mp3", "x");
    f.insert("tblCloseout", {{"PictId", "dc1"}, {"CFileName", "dc1_a.jpg"}});
    f.insert("tblCloseout", {{"PictId", "dc1"}, {"CFileName", "dc1_b.jpg"}});
    f.insert("TblExternalFile", {{"IDPict", "dc1"}, {"FileName", "dc1doc.pdf"}});
    f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc1"}, {"FileName", "dc1song.mp3"}, {"WLFile", -1}});
    // With an empty FileName and just a path in DesPath, this row points to a file kept elsewhere.
    // Deleting the product must leave that file where it is.
    f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc1"}, {"FileName", ""}, {"DesPath", linked}});
    f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", "dc1"}});
    f.insert("SupplierOfferItem", {{"OfferId", "S"}, {"PictId", "dc1"}});
    f.insert("OfferItem", {{"OfferId", "O"}, {"PictId", "dc1"}});
    f.insert("Classified", {{"PictId", "dc1"}, {"CustomerId", 1}});

    QVERIFY(DeleteProducts("dc1"));
    for (const QString& file : files)
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QVERIFY(QFileInfo::exists(linked));
    QCOMPARE(f.count("tblPictures"), 0);
    QCOMPARE(f.count("AlbumItem"), 0);
    QCOMPARE(f.count("SupplierOfferItem"), 0);
    QCOMPARE(f.count("OfferItem"), 1);          // customer offer lines stay
    QCOMPARE(f.count("tblCloseout"), 2);        // as do the companion rows
    QCOMPARE(f.count("Classified"), 1);
    // DeleteProducts leaves one dated log entry for the deleted product. The inner routine called
    // further down leaves none.
    QCOMPARE(f.count("DeleteI", "Id = 'dc1' AND Dated IS NOT NULL"), 1);
    // Nothing of the deletion is left aside in the folders.
    QCOMPARE(QDir(f.data("Closeout")).entryList(QDir::Files).size(), 0);

    // An empty picture name keeps the picture and its thumbnail.
    f.addProduct("dc2", {{"PictFileName", ""}, {"OFileName", "dc2.jpg"}});
    const QString thumb = f.writeData("Th_Images/dc2.jpg");
    // The second argument names the thumbnail, but with the first one empty neither is removed.
    // The product row goes all the same.
    QVERIFY(DeleteProductWithFiles("", "dc2.jpg", "dc2", "", ""));
    QVERIFY(QFileInfo::exists(thumb));
    QCOMPARE(f.count("tblPictures"), 0);
    QCOMPARE(f.count("DeleteI", "Id = 'dc2'"), 0);   // the callers of this routine log themselves
}

// Separates three outcomes: an empty id or a user without AdminMode is refused with false, an
// unknown id succeeds without doing anything, and a product with no file names stored is deleted
// normally.
void TestUpkeep::deleteRefusedAndUnknown()
{
    ProductFixture f;
    f.addProduct("dc1");
    QVERIFY(!DeleteProducts(""));
    AdminMode = false;
    QVERIFY(!DeleteProducts("dc1"));
    // The flag is a global and must be set again, as the deletions that follow depend on it.
    AdminMode = true;
    QCOMPARE(f.count("tblPictures"), 1);
    QVERIFY(DeleteProducts("dc999"));           // nothing to delete, nothing logged
    QCOMPARE(f.count("DeleteI"), 0);
    // Null file names are read as empty names: the product can still be deleted.
    QVERIFY(DeleteProducts("dc1"));
    QCOMPARE(f.count("tblPictures"), 0);
}

// A deletion is carried out whole or not at all. The first half lets one file refuse to go, the
// second lets the database refuse; after each, the three files, the product, its album item and
// the empty log have to be as before.
void TestUpkeep::deleteKeepsEverythingWhenAFileCannotGo()
{
    ProductFixture f;
    f.addProduct("dc1", {{"PictFileName", "dc1.jpg"}, {"OFileName", "dc1.jpg"}, {"ImgMapFName", "dc1.png"}});
    const QString picture = f.writeData("dc1.jpg");
    const QString thumb = f.writeData("Th_Images/dc1.jpg");
    const QString map = f.writeData("MappingImgs/dc1.png");
    QFile(map).setPermissions(QFile::ReadOwner);   // deleted without force: refused
    f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", "dc1"}});

    QVERIFY(!DeleteProducts("dc1"));
    QVERIFY(QFileInfo::exists(picture));
    QVERIFY(QFileInfo::exists(thumb));
    QVERIFY(QFileInfo::exists(map));
    QCOMPARE(f.count("tblPictures"), 1);
    QCOMPARE(f.count("AlbumItem"), 1);
    QCOMPARE(f.count("DeleteI"), 0);

    // A failing statement puts the files back as well.
    QFile(map).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The map is writable again, so this time the files can go and the failure comes from the
    // product row. The files have to be restored and the album item's removal rolled back
    // together.
    DbConnection.execute("CREATE TEMP TRIGGER keep BEFORE DELETE ON tblPictures BEGIN SELECT RAISE(ABORT, 'no'); END");
    QVERIFY(!DeleteProducts("dc1"));
    QVERIFY(QFileInfo::exists(picture) && QFileInfo::exists(thumb) && QFileInfo::exists(map));
    QCOMPARE(f.count("AlbumItem"), 1);
    QCOMPARE(f.count("DeleteI"), 0);
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

// Gives two products a row in each table that other parts read, deletes one product, and checks
// that no basket row is left pointing to a missing product.
void TestUpkeep::deleteThenEveryReader()
{
    ProductFixture f;
    const int kg = f.addUnit("Kg");
    f.addProduct("dc1", {{"ItemCode", "A"}, {"ItemUnit", kg}});
    f.addProduct("dc2", {{"ItemCode", "B"}, {"ItemUnit", kg}});
    for (const QString id : {"dc1", "dc2"}) {
        f.insert("Enquiry", {{"PictId", id}});
        f.insert("SelectItem", {{"PictId", id}});
        f.insert("Images", {{"ProjectId", "P1"}, {"PictId", id}, {"Index", 1}});
        f.insert("tblProjectCollection", {{"ProjectId", "P1"}, {"CollectionId", "C"}, {"Pictid", id}});
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", "P1"}, {"Pictid", id}, {"sequenceno", 1}});
    }
    QVERIFY(DeleteProducts("dc1"));
    // The basket loses the product's row (its reader needs the product); the
    // print selection and the presentations keep theirs, which their readers
    // join to the product and so leave out.
    QCOMPARE(f.count("Enquiry"), 1);
    // The outer join keeps basket rows whose product is gone, with nulls on the product's side, so
    // the count is the number of orphans.
    QCOMPARE(f.value("SELECT count(*) FROM Enquiry e LEFT JOIN tblPictures p ON p.IDPict = e.PictId "
                     "WHERE p.IDPict IS NULL").toInt(), 0);
    for (const char* table : {"SelectItem", "Images", "tblProjectCollection", "tblProjectgatewaypgimgs"}) {
        QCOMPARE(f.count(table), 2);
        // The tables spell this column in different ways, PictId and Pictid. SQLite ignores case
        // in column names, so one condition serves all four.
        QCOMPARE(f.count(table, "lower(PictId) = 'dc1'"), 1);
    }
    // The basket reader's detail text of what is left still builds.
    QVERIFY(!plainOf("dc2").isEmpty());
}

// Covers two kinds of files that must outlive the product: one that another product's row names as
// well, and one that lies outside the folders the stored names belong to.
void TestUpkeep::deleteKeepsSharedAndOutsideFiles()
{
    ProductFixture f;
    f.addProduct("dc1");
    // Rows of both dc1 and dc12 name this file. Its name also begins with dc1, so a match on the
    // start of the id alone would not show whose file it is.
    const QString shared = f.writeData("BSDA/dc12a.mp3");
    const QString outside = f.env().writeFile("ZomeleKalto_Files/secret.txt", "x");
    f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc1"}, {"FileName", "dc12a.mp3"}});
    f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc12"}, {"FileName", "dc12a.mp3"}});
    // The parent steps in the name lead out of the folder it is looked up in. The deletion itself
    // still succeeds; it just must not follow such a name to the file.
    f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc1"}, {"FileName", "../../secret.txt"}});
    f.insert("tblCloseout", {{"PictId", "dc1"}, {"CFileName", "../../secret.txt"}});
    QVERIFY(DeleteProducts("dc1"));
    QVERIFY(QFileInfo::exists(shared));
    QVERIFY(QFileInfo::exists(outside));
    // The result is left open: the routine may refuse the name or go ahead, as long as the outside
    // file is still there afterwards.
    QVERIFY(!DeleteProductWithFiles("../secret.txt", "", "dcX", "", "") || QFileInfo::exists(outside));
    QVERIFY(QFileInfo::exists(outside));
}

// Sets up one document with items and at least one without for offers, supplier orders and albums.
// The empty ones must go. A presentation, linked by Typeid to the document's key, goes along with
// an empty offer or album but stays when it belongs to a supplier order.
void TestUpkeep::purgeEmptyDocuments()
{
    ProductFixture f;
    // Offers: O1 has items; O2 empty without presentation; O3 empty with an eOffer.
    for (const char* id : {"O1", "O2", "O3"})
        f.insert("OfferDetail", {{"OfferId", id}});
    f.insert("OfferItem", {{"OfferId", "O1"}, {"PictId", "dc1"}});
    f.insert("Project", {{"IdProject", "eOfferdc1"}, {"Typeid", "O3"}});
    f.insert("CustomCD", {{"ProjectId", "eOfferdc1"}, {"Catalogtype", 2}});
    // Supplier orders: S1 empty, with a presentation that stays; S2 has items.
    f.insert("SupplierOfferDetail", {{"OfferId", "S1"}});
    f.insert("SupplierOfferDetail", {{"OfferId", "S2"}});
    f.insert("SupplierOfferItem", {{"OfferId", "S2"}, {"PictId", "dc1"}});
    f.insert("Project", {{"IdProject", "eOfferdc2"}, {"Typeid", "S1"}});
    f.insert("CustomCD", {{"ProjectId", "eOfferdc2"}, {"Catalogtype", 3}});
    // Albums: 1 empty with an eAlbum, 2 with items.
    const qint64 a1 = f.insert("AlbumDetail", {{"AName", "one"}});
    const qint64 a2 = f.insert("AlbumDetail", {{"AName", "two"}});
    f.insert("AlbumItem", {{"AlbumId", a2}, {"PictId", "dc1"}});
    // Typeid holds text, so the album's numeric key is converted before it is stored.
    f.insert("Project", {{"IdProject", "eAlbumdc3"}, {"Typeid", QString::number(a1)}});
    f.insert("CustomCD", {{"ProjectId", "eAlbumdc3"}, {"Catalogtype", 4}});
    f.insert("Images", {{"ProjectId", "eAlbumdc3"}, {"PictId", "dc1"}});

    PurgeEmptyDocuments();
    // Joining the ids into one text checks which rows are left and how many at once, since a
    // second row would add a comma and another id.
    QCOMPARE(f.value("SELECT group_concat(OfferId) FROM OfferDetail").toString(), QString("O1"));
    QCOMPARE(f.value("SELECT group_concat(OfferId) FROM SupplierOfferDetail").toString(), QString("S2"));
    QCOMPARE(f.value("SELECT group_concat(IdAlbum) FROM AlbumDetail").toLongLong(), a2);
    QCOMPARE(f.value("SELECT group_concat(IdProject) FROM Project").toString(), QString("eOfferdc2"));
    // The remaining row belongs to eOfferdc2, the presentation of the purged supplier order S1.
    QCOMPARE(f.count("CustomCD"), 1);
    QCOMPARE(f.count("Images"), 1);   // the presentation's other rows stay
}

// The last argument picks where to look: false searches the given category, true searches the
// other ones. The product is in CatA, so the answer for CatA with false and for CatB with true is
// yes, and the two opposite questions give no. Letter case in the path does not matter.
void TestUpkeep::picturePathExists()
{
    ProductFixture f;
    f.addProduct("dc1", {{"CatId", "CatA"}, {"Path", "/home/u/Pics/Ring.JPG"}});
    QVERIFY(PicturePathExists("/home/u/pics/ring.jpg", "CatA", false));
    QVERIFY(!PicturePathExists("/home/u/pics/ring.jpg", "CatA", true));
    QVERIFY(PicturePathExists("/home/u/pics/ring.jpg", "CatB", true));
    QVERIFY(!PicturePathExists("/home/u/pics/ring.jpg", "CatB", false));
    // The quotes have to be taken as part of the path. If they reached the SQL text as they are,
    // the condition would become true for any row and the answer would be yes.
    QVERIFY(!PicturePathExists("x' OR '1'='1", "CatA", false));
}

// The display order of the products is dc3, dc1, dc2. In code mode they get nc1 to nc3 and keep
// their names, so the first display name is nc1-n3; in name mode they keep their codes and the
// first becomes c3-Rings10.
void TestUpkeep::renumber_data()
{
    QTest::addColumn<bool>("codeMode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("coNames");
    QTest::newRow("codes") << true << "nc" << 1 << QStringList{"nc1", "nc2", "nc3"}
                           << QStringList{"nc1-n3", "nc2-n1", "nc3-n2"};
    QTest::newRow("names") << false << "Rings" << 10 << QStringList{"Rings10", "Rings11", "Rings12"}
                           << QStringList{"c3-Rings10", "c1-Rings11", "c2-Rings12"};
}

void TestUpkeep::renumber()
{
    QFETCH(bool, codeMode);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, coNames);
    ProductFixture f;
    f.addCategory("CatA", "Root", "Rings", "nc", start, start);
    f.addCategory("CatB", "CatA");
    // The products refer to unit 1, so this row has to exist: without it their detail texts would
    // be empty and could not show the new values.
    f.addUnit("Kg", 1);
    // Display order differs from the key order.
    f.addProduct("dc1", {{"CatId", "CatA"}, {"SequenceI", 2}, {"ItemCode", "c1"}, {"ItemName", "n1"}, {"ItemUnit", 1}});
    f.addProduct("dc2", {{"CatId", "CatA"}, {"SequenceI", 3}, {"ItemCode", "c2"}, {"ItemName", "n2"}, {"ItemUnit", 1}});
    f.addProduct("dc3", {{"CatId", "CatA"}, {"SequenceI", 1}, {"ItemCode", "c3"}, {"ItemName", "n3"}, {"ItemUnit", 1}});
    // This product belongs to a subcategory and has the lowest sequence number. If the renumbering
    // went into subcategories, it would take the first number and shift all the others.
    f.addProduct("dc4", {{"CatId", "CatB"}, {"SequenceI", 0}, {"ItemCode", "sub"}, {"ItemName", "sub"}});
    int counter = start;
    QVERIFY(RenumberCategoryProducts(text, counter, "CatA", codeMode));
    // The counter is passed by reference and comes back as the next free number: starting at 1,
    // three products take 1 to 3 and leave 4. LastVal of the category gets the same value.
    QCOMPARE(counter, start + 3);
    const QString column = codeMode ? "ItemCode" : "ItemName";
    QStringList got, names;
    for (const QString id : {"dc3", "dc1", "dc2"}) {
        got << f.value(QString("SELECT %1 FROM tblPictures WHERE IDPict=?").arg(column), {id}).toString();
        names << f.value("SELECT CoName FROM tblPictures WHERE IDPict=?", {id}).toString();
    }
    QCOMPARE(got, expected);
    QCOMPARE(names, coNames);
    // The stored texts are those of the renumbered rows, and show the new values.
    const QStringList ids{"dc3", "dc1", "dc2"};
    // Comparing with a freshly built text shows that the stored one was written after the row had
    // its new code or name. The search for the new value excludes the case where both are empty.
    for (int i = 0; i < ids.size(); ++i) {
        const QString plain = f.value("SELECT Comments FROM tblPictures WHERE IDPict=?", {ids.at(i)}).toString();
        QCOMPARE(plain, BuildProductDetailHtml(false, ids.at(i), false));
        QCOMPARE(f.value("SELECT [File] FROM tblPictures WHERE IDPict=?", {ids.at(i)}).toString(),
                 BuildProductDetailHtml(true, ids.at(i), false));
        QVERIFY2(plain.contains(expected.at(i)), qPrintable(plain));
    }
    QCOMPARE(f.value("SELECT LastVal FROM tblCategories WHERE IDCat='CatA'").toInt(), start + 3);
    QCOMPARE(f.value("SELECT ItemCode FROM tblPictures WHERE IDPict='dc4'").toString(), QString("sub"));
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

// Puts quotes into the key, the text and a product name, so a statement joined together without
// quoting them would break or miss the row. It also covers a category without products.
void TestUpkeep::renumberEmptyAndQuotes()
{
    ProductFixture f;
    f.addCategory("Cat'O", "Root", "O'Brien", "o'b", 5, 9);
    int counter = 5;
    QVERIFY(RenumberCategoryProducts("o'b", counter, "Cat'O", true));
    // Nothing was numbered, so the counter stays at 5, and the stored LastVal of 9 is not replaced
    // by it.
    QCOMPARE(counter, 5);
    QCOMPARE(f.value("SELECT LastVal FROM tblCategories").toInt(), 9);   // an empty category keeps it
    f.addProduct("dc1", {{"CatId", "Cat'O"}, {"ItemName", "Tom's"}});
    QVERIFY(RenumberCategoryProducts("o'b", counter, "Cat'O", true));
    QCOMPARE(f.value("SELECT CoName FROM tblPictures").toString(), QString("o'b5-Tom's"));
    // The one product took number 5, which makes 6 the next.
    QCOMPARE(f.value("SELECT LastVal FROM tblCategories").toInt(), 6);
}

// dc1 comes first and is updated before the trigger refuses dc2, so its old code can be back only
// through a rollback.
void TestUpkeep::renumberFailureRollsBack()
{
    ProductFixture f;
    f.addCategory("CatA", "Root", "A", "nc", 1, 1);
    f.addProduct("dc1", {{"CatId", "CatA"}, {"SequenceI", 1}, {"ItemCode", "x1"}});
    f.addProduct("dc2", {{"CatId", "CatA"}, {"SequenceI", 2}, {"ItemCode", "x2"}});
    DbConnection.execute("CREATE TEMP TRIGGER fail_dc2 BEFORE UPDATE OF ItemCode ON tblPictures "
                         "WHEN new.IDPict = 'dc2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    int counter = 1;
    QVERIFY(!RenumberCategoryProducts("nc", counter, "CatA", true));
    // The counter has to return to its starting value too, since the second attempt below uses the
    // same variable. Had it stayed at 2, the codes would begin at nc2.
    QCOMPARE(counter, 1);
    QCOMPARE(DbConnection.transactionDepth(), 0);
    QCOMPARE(f.value("SELECT group_concat(ItemCode) FROM (SELECT ItemCode FROM tblPictures ORDER BY IDPict)")
                 .toString(),
             QString("x1,x2"));
    QCOMPARE(f.value("SELECT LastVal FROM tblCategories").toInt(), 1);
    // The connection is usable afterwards, outside any transaction.
    DbConnection.execute("DROP TRIGGER fail_dc2");
    QVERIFY(RenumberCategoryProducts("nc", counter, "CatA", true));
    // Two products numbered from 1 leave 3 as the next number.
    QCOMPARE(f.value("SELECT LastVal FROM tblCategories").toInt(), 3);
}

// The categories form a tree: A contains B and C, B contains D, and D contains E'x. The numbers
// given to a category are its starting value and its LastVal.
void TestUpkeep::resetCounterAndSubcategories()
{
    ProductFixture f;
    f.addCategory("A", "Root", "A", "", 3, 8);
    f.addCategory("B", "A", "B", "", 1, 4);
    f.addCategory("C", "A", "C");
    f.addCategory("D", "B", "D");
    f.addCategory("E'x", "D", "E");
    f.addProduct("dc1", {{"CatId", "B"}});
    // B has a product of its own and keeps its LastVal of 4. A has none, and the product in its
    // subcategory does not count, so A goes back to its starting value of 3.
    ResetCategoryCounter("B");
    ResetCategoryCounter("A");
    QCOMPARE(f.value("SELECT LastVal FROM tblCategories WHERE IDCat='B'").toInt(), 4);
    QCOMPARE(f.value("SELECT LastVal FROM tblCategories WHERE IDCat='A'").toInt(), 3);

    // The list is a global that the caller starts with the quoted id of the top category; the
    // routine appends to it. C has no subcategories, so the list stays as it was.
    SubCategoryIdList = "'C'";
    CollectSubcategoryIds("C");
    QCOMPARE(SubCategoryIdList, QString("'C'"));
    SubCategoryIdList = "'A'";
    CollectSubcategoryIds("A");
    // Each branch is followed to its end before the next begins: B, then D and E'x below it, then
    // C. The quote in E'x is doubled so that the list can be placed in an SQL statement.
    QCOMPARE(SubCategoryIdList, QString("'A','B','D','E''x','C'"));
}

// Unknown ids give an empty text. An album item counts as existing when both the album and the
// item match, so the right item under album 4 is not found.
void TestUpkeep::lookups()
{
    ProductFixture f;
    f.addProduct("dc1", {{"ItemCode", "A-12"}});
    QCOMPARE(GetProductCode("dc1"), QString("A-12"));
    QCOMPARE(GetProductCode("dc2"), QString());
    const qint64 item = f.insert("AlbumItem", {{"AlbumId", 3}, {"PictId", "dc1"}});
    QVERIFY(AlbumItemExists(3, int(item)));
    QVERIFY(!AlbumItemExists(4, int(item)));
    QCOMPARE(GetAlbumItemPictId(int(item)), QString("dc1"));
    QCOMPARE(GetAlbumItemPictId(int(item) + 1), QString());
}

// Switches the length unit and checks that sizes are converted while the volumes keep describing
// the same object. dc2 lacks a width, so its length is converted but both of its volumes become
// zero.
void TestUpkeep::volumesFollowTheUnit()
{
    ProductFixture f;
    f.addProduct("dc1", {{"ItemL", 50}, {"ItemW", 40}, {"ItemH", 30}});
    f.addProduct("dc2", {{"ItemL", 50}, {"ItemW", QVariant()}, {"ItemH", 30}});
    DimensionUnit = 1;   // the configuration stores the new unit first
    // The argument is the unit the stored sizes are still in, while DimensionUnit already holds
    // the new one. From 0 to 1 each size is multiplied by 0.393701, so 50 becomes 19.68505.
    RecomputeAllVolumes(0);
    QCOMPARE(f.value("SELECT ItemL FROM tblPictures WHERE IDPict='dc1'").toDouble(), 50 * 0.393701);
    // 50 x 40 x 30 is 60000 cubic centimetres, or 0.06 cubic metres, and about 2.12 cubic feet.
    // The text is stored without the trailing zeros that other rows in these tests have.
    QCOMPARE(f.value("SELECT CBM FROM tblPictures WHERE IDPict='dc1'").toString(), QString("0.06"));
    QCOMPARE(f.value("SELECT CBF FROM tblPictures WHERE IDPict='dc1'").toDouble(), 2.12);
    QCOMPARE(f.value("SELECT ItemL FROM tblPictures WHERE IDPict='dc2'").toDouble(), 19.68505);
    QCOMPARE(f.value("SELECT CBM FROM tblPictures WHERE IDPict='dc2'").toString(), QString("0"));
    QCOMPARE(f.value("SELECT CBF FROM tblPictures WHERE IDPict='dc2'").toDouble(), 0.0);
    DimensionUnit = 0;
    ComputeItemVolume(true, "dc1");
    // Converting there and back may leave a small remainder in the last digits, so the length is
    // rounded to four places before it is compared.
    QCOMPARE(f.value("SELECT round(ItemL, 4) FROM tblPictures WHERE IDPict='dc1'").toDouble(), 50.0);
    ComputeItemVolume(true, "missing");   // skipped without a message
    QCOMPARE(f.prompts().count(), 0);
}

// Goes through the export with no rows, with two rows, and with no program to show the result.
// Without rows neither a file nor a message is expected.
void TestUpkeep::currencyLog()
{
    ProductFixture f;
    const QString file = QDir(WorkFolderPath).filePath("CurrencyFile.txt");
    ExportCurrencyLog();
    QVERIFY(!QFileInfo::exists(file));
    // The operator column decides the last words of a line: -1 gives a division, and the null in
    // the next row gives a multiplication.
    f.insert("TblUpdateCurrencyRate", {{"UpdateDate", "2024-03-05 10:00:00"}, {"OldCurrency", "$"},
                                       {"NewCurrency", "EUR"}, {"VarOperator", -1}, {"ExchangeRate", 1.5}});
    f.insert("TblUpdateCurrencyRate", {{"OldCurrency", "EUR"}, {"NewCurrency", "$"}, {"VarOperator", QVariant()},
                                       {"ExchangeRate", 2}});
    ExportCurrencyLog();
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(in.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The heading and one line per row. The empty piece after the final line break is dropped by
    // the split.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("Change Date     Old Currency     New Currency     Exchange Rate     Operator"));
    // The day and the year are checked, but not the month between them. The second row has no date
    // of its own, so for that line the test looks at the end alone.
    QVERIFY(lines[1].startsWith("05-"));
    QVERIFY(lines[1].endsWith(",2024     $     EUR     1.5     Divide by exchange rate"));
    QVERIFY(lines[2].endsWith("     EUR     $     2     Multiply with exchange rate"));
    // One entry means that the export with rows opened the file and the earlier one without rows
    // opened nothing.
    QCOMPARE(ProductFixture::openedFiles(), QStringList{QFileInfo(file).absoluteFilePath()});
    QCOMPARE(f.prompts().count(), 0);

    // With no program to open it, the user is told where the file is.
    zk::SetShellHook([](const QString&, const QString&) { return false; });
    // The hook now reports failure, so the export falls back to a single prompt. The path in it is
    // compared with the platform's own separators.
    ExportCurrencyLog();
    QCOMPARE(f.prompts().count(), 1);
    QVERIFY(f.prompts().lastMessage().contains(QDir::toNativeSeparators(file)));
}

// The macro supplies main together with the application object that the progress window needs. The
// moc output is included below it because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestUpkeep)
#include "tst_upkeep.moc"
