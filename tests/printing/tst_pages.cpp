// The printed catalogue's pages and product blocks, and the product picker.
#include "../products/ProductFixture.h"
#include "PinnedLocale.h"

#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "printing/CatalogWriter.h"
#include "printing/PagePrinter.h"
#include "printing/ProductBlocks.h"
#include "printing/ProductPicker.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using namespace printing;

// Checks the printed catalogue from stored choice to finished pages, and the picker that makes
// that choice. The page tests fill a database with chosen products, run PrintedCatalogWriter for a
// layout and read the written HTML and picture files back; the block tests render one field of one
// product. The picker tests share a second catalogue of awkward codes and ids, and follow it from
// a tree node's SQL through the list and the choice to the stored SelectItem rows, which are what
// the writer prints. The last test covers only the time allowed for printing.
class TestPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageCounts_data();
    void pageCounts();
    void goldenGridPage();
    void pairAndOfficePages();
    void chosenProductsAndPictures();
    void fieldBlocks_data();
    void fieldBlocks();
    void nodeSql_data();
    void nodeSql();
    void treeWithApostrophes();
    void transfersAndChosen();
    void storeSelection();
    void printBound();
};

namespace {

// An unreadable or missing page gives an empty string, so a check for text that must be there
// fails on it.
QString readPage(int n)
{
    QFile f(PagePath(n));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

int pageFiles()
{
    return int(QDir(PageFolderPath()).entryList({QStringLiteral("RptFile*.htm")}, QDir::Files).size());
}

// n active products dc1..dcn with pictures p<i>.jpg, all chosen.
void chosenCatalogue(ProductFixture& f, int n)
{
    f.addUnit(QStringLiteral("Kg"), 1);
    for (int i = 1; i <= n; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        f.writePicture(QStringLiteral("ZomeleKalto_Files/Images/p%1.jpg").arg(i), 60, 40, "JPG");
        f.addProduct(id, {{"SequenceI", i}, {"ItemCode", QStringLiteral("C%1").arg(i)}, {"ItemName", QStringLiteral("Item %1").arg(i)},
                          {"PictFileName", QStringLiteral("p%1.jpg").arg(i)}, {"ItemUnit", 1}, {"PriceInd", 10 * i}});
        f.insert(QStringLiteral("SelectItem"), {{"PictId", id}});
    }
}

// Builds the writer's settings; `boxes` are indexes into the field choices, and the default {0}
// prints the product code alone. The company name holds an ampersand, so its escaping is tested on
// the way.
PrintChoices choices(int layout, std::initializer_list<int> boxes = {0}, bool border = false)
{
    PrintChoices c;
    c.layoutIndex = layout;
    c.border = border;
    c.companyName = QStringLiteral("Acme & Co");
    for (int b : boxes)
        c.fields[b] = true;
    return c;
}

QStringList keysOf(ProductPicker& p, bool chosen)
{
    return ProductPicker::Keys(chosen ? p.XrrChosenItems : p.XrrCatalogItems);
}

// Fills the cases the picker must tell apart: ids and names with apostrophes, codes that differ
// only in case (A1 and a1), a code starting with dashes, an inactive product dc2, and an album
// that lists dc4 twice. dc2 is in both basket and album, so lists that drop inactive products can
// be told from those that keep them.
void pickerCatalogue(ProductFixture& f)
{
    f.addUnit(QStringLiteral("Kg"), 1);
    f.addCategory(QStringLiteral("Root"), QStringLiteral("HeadRoot"), QStringLiteral("Products"));
    f.addCategory(QStringLiteral("O'B"), QStringLiteral("Root"), QStringLiteral("O'Brien's"));
    f.addCategory(QStringLiteral("Sub"), QStringLiteral("O'B"), QStringLiteral("Sub of O'Brien's"));
    f.addCategory(QStringLiteral("Rings"), QStringLiteral("Root"), QStringLiteral("Rings"));
    f.addProduct(QStringLiteral("dc1"), {{"SequenceI", 1}, {"CatId", "O'B"}, {"ItemCode", "A1"}});
    f.addProduct(QStringLiteral("dc2"), {{"SequenceI", 2}, {"CatId", "O'B"}, {"ItemCode", "a1"}, {"itemactive", 0}});
    f.addProduct(QStringLiteral("dc3"), {{"SequenceI", 3}, {"CatId", "Sub"}, {"ItemCode", "--X"}});
    f.addProduct(QStringLiteral("dc4"), {{"SequenceI", 4}, {"CatId", "Rings"}, {"ItemCode", "R4"}});
    f.insert(QStringLiteral("Enquiry"), {{"PictId", "dc2"}});
    f.insert(QStringLiteral("Enquiry"), {{"PictId", "dc4"}});
    f.insert(QStringLiteral("AlbumDetail"), {{"IdAlbum", 1}, {"AName", "Spring"}, {"ADate", "2024-03-05"}});
    f.insert(QStringLiteral("AlbumItem"), {{"AlbumId", 1}, {"PictId", "dc4"}});
    f.insert(QStringLiteral("AlbumItem"), {{"AlbumId", 1}, {"PictId", "dc2"}});
    f.insert(QStringLiteral("AlbumItem"), {{"AlbumId", 1}, {"PictId", "dc4"}});
    f.insert(QStringLiteral("CustomerMast"), {{"CustomerId", 7}, {"CustomerName", "Ann"}});
    f.insert(QStringLiteral("OfferDetail"), {{"OfferId", "O'1"}, {"CustomerId", 7}, {"OfferDate", "2024-01-02"}});
    f.insert(QStringLiteral("OfferItem"), {{"OfferId", "O'1"}, {"PictId", "dc1"}});
}

}  // namespace

// The texts below are written as a C desktop shows them.
void TestPages::initTestCase()
{
    // Runs once before the first test; expected strings such as 1,234.50 and 05-Mar-2024 are
    // compared literally and could change with the locale.
    PinCLocale();
}

// The expected page count is products divided by products per page, rounded up: 5 on a 2*2 grid
// need 2 pages, 40 on 5*8 exactly 1.
void TestPages::pageCounts_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("pages");
    QTest::newRow("5 in 4(2*2)") << 5 << 1 << 2;
    QTest::newRow("3 in 2") << 3 << 0 << 2;
    QTest::newRow("7 in Office File") << 7 << 15 << 2;
    QTest::newRow("30 in Single Product") << 30 << 16 << 30;
    QTest::newRow("40 in 40(5*8)") << 40 << 14 << 1;
}

void TestPages::pageCounts()
{
    QFETCH(int, products);
    QFETCH(int, layout);
    QFETCH(int, pages);
    ProductFixture f;
    chosenCatalogue(f, products);
    // A page of an earlier run is gone after the next one.
    QDir().mkpath(PageFolderPath());
    // Page 99 lies beyond what a row here writes, so it can only disappear if the writer clears
    // old pages.
    QFile stale(PagePath(99));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    PrintedCatalogWriter writer;
    QList<int> bar;
    int yields = 0;
    writer.progress = [&bar](int v) { bar << v; };
    writer.yield = [&yields] { ++yields; };
    const WriteResult r = writer.WritePrintedCatalog(choices(layout));
    QVERIFY(r.ok);
    QCOMPARE(r.products, products);
    QCOMPARE(r.pages, pages);
    QCOMPARE(writer.PageCount, pages);
    QCOMPARE(pageFiles(), pages);
    QVERIFY(!QFile::exists(PagePath(99)));
    QCOMPARE(yields, products);
    QCOMPARE(writer.ProgressCounter, products);
    QVERIFY(!bar.isEmpty() && bar.last() <= 100);
    if (pages > 20)
        QCOMPARE(bar.last(), 80);   // the pages add nothing when there are more than 20
    // Every page names the company and every product appears once.
    QString all;
    for (int n = 1; n <= pages; ++n)
        all += readPage(n);
    QVERIFY(all.contains(QStringLiteral("Acme &amp; Co")));
    // Opening quote and .bmp enclose the id, so dc1 is not also counted inside dc10.
    for (int i = 1; i <= products; ++i)
        QCOMPARE(all.count(QStringLiteral("\"RptImages/dc%1.bmp\"").arg(i)), 1);
}

// With four products to a page the fifth stands alone on page 2, which keeps that page short
// enough to compare as a whole, line ends included.
void TestPages::goldenGridPage()
{
    ProductFixture f;
    chosenCatalogue(f, 5);
    DbConnection.execute(QStringLiteral("UPDATE tblPictures SET ItemCode = 'E<5' WHERE IDPict = 'dc5'"));
    PrintedCatalogWriter writer;
    QVERIFY(writer.WritePrintedCatalog(choices(1, {0}, true)).ok);
    const QString expected = QStringLiteral(
        "<html>\r\n<head><meta charset=\"utf-8\">\r\n<title>Acme &amp; Co</title>\r\n</head>\r\n<body>\r\n"
        "<center><Font size=6><b>Acme &amp; Co</font></b></center><p>\r\n"
        "<table border='1' cellpadding='0' cellspacing='0' style='border-collapse: collapse' bordercolor='#111111' width='100%'>\r\n"
        "<tr>\r\n<td width='50%' align='center'><table><tr><td height=250><img src=\"RptImages/dc5.bmp\"></td></tr></table></td>\r\n"
        "</tr>\r\n<tr>\r\n<td width='50%'><table width='100%'><tr><td align='left' width=30%><font face='Verdana' size='1'><b>"
        "Code:</b></font></td><td><font face='Verdana' size='1'>E&lt;5</font></td></tr>\r\n</table></td>\r\n</tr>\r\n"
        "</table></body></html>");
    QCOMPARE(readPage(2), expected);
    // Page 1: two rows, each a picture row and a details row of two cells.
    const QString first = readPage(1);
    // Two product rows of two table rows each make 4. The small tables inside the cells do not
    // count, as their row tag has no line break after it.
    QCOMPARE(first.count(QStringLiteral("<tr>\r\n")), 4);
    QCOMPARE(first.count(QStringLiteral("align='center'><table><tr><td height=250>")), 4);
    QVERIFY(first.indexOf(QStringLiteral("dc1.bmp")) < first.indexOf(QStringLiteral("dc2.bmp")));
    QVERIFY(first.indexOf(QStringLiteral("dc2.bmp")) < first.indexOf(QStringLiteral(">C1<")));
}

// Runs one writer twice with different layouts over the same three products; the second run
// replaces page 1, so the pair pages must be checked before it.
void TestPages::pairAndOfficePages()
{
    ProductFixture f;
    chosenCatalogue(f, 3);
    PrintedCatalogWriter writer;
    QVERIFY(writer.WritePrintedCatalog(choices(0, {0}, true)).ok);
    const QString pair = readPage(1);
    // Product 1 picture left of its details, product 2 mirrored; border on both tables.
    QCOMPARE(pair.count(QStringLiteral("<Table width=100% border='1'>")), 2);
    QVERIFY(pair.indexOf(QStringLiteral("dc1.bmp")) < pair.indexOf(QStringLiteral(">C1<")));
    QVERIFY(pair.indexOf(QStringLiteral(">C2<")) < pair.indexOf(QStringLiteral("dc2.bmp")));
    QVERIFY(pair.contains(QStringLiteral("\"type=\"text/css\">")));
    QVERIFY(QFile::exists(QDir(WorkFolderPath).filePath(QStringLiteral("Digital.css"))));
    QVERIFY(readPage(2).contains(QStringLiteral("dc3.bmp")));
    QVERIFY(!readPage(2).contains(QStringLiteral("dc2.bmp")));

    QVERIFY(writer.WritePrintedCatalog(choices(15, {0}, true)).ok);
    const QString office = readPage(1);
    QVERIFY(office.contains(QStringLiteral("<table width=100% align=center border=2>")));
    QCOMPARE(office.count(QStringLiteral("<tr>\r\n")), 2);   // rows of 2 and 1 products
    QVERIFY(office.endsWith(QStringLiteral("</Table><P>&nbsp;</P></BODY></HTML>")));
}

void TestPages::chosenProductsAndPictures()
{
    ProductFixture f;
    f.addUnit(QStringLiteral("Kg"), 1);
    f.writePicture(QStringLiteral("ZomeleKalto_Files/Images/big.jpg"), 900, 300, "JPG");
    f.writePicture(QStringLiteral("ZomeleKalto_Files/Images/small.jpg"), 40, 20, "JPG");
    // Put where the file name of dc6 leads, two folders above the images, so a missing dc6.bmp
    // cannot be put down to a missing source.
    f.writePicture(QStringLiteral("outside.jpg"), 40, 20, "JPG");
    struct P { const char* id; int seq; const char* file; int unit; int active; };
    // One case per product: dc1 must be shrunk, dc2 fits, dc3 has no picture file, dc4 is
    // inactive, dc5 names unit 9, which is not in the table, and dc6 has a path in its file name.
    // Active is given as -1, inactive as 0.
    const P rows[] = {{"dc1", 1, "big.jpg", 1, -1},  {"dc2", 2, "small.jpg", 1, -1}, {"dc3", 3, "gone.jpg", 1, -1},
                      {"dc4", 4, "small.jpg", 1, 0}, {"dc5", 5, "small.jpg", 9, -1}, {"dc6", 6, "../../outside.jpg", 1, -1}};
    for (const P& p : rows)
        f.addProduct(QString::fromLatin1(p.id), {{"SequenceI", p.seq}, {"ItemCode", p.id}, {"PictFileName", p.file},
                                                 {"ItemUnit", p.unit}, {"itemactive", p.active}});
    // dc2 gets two rows: the writer prints one block per SelectItem row, not one per product.
    for (const char* id : {"dc1", "dc2", "dc2", "dc3", "dc4", "dc5", "dc6"})
        f.insert(QStringLiteral("SelectItem"), {{"PictId", id}});

    PrintedCatalogWriter writer;
    // Layout 16 puts one product on a page, so page n is the nth printed product and the order can
    // be read off the pages.
    const WriteResult r = writer.WritePrintedCatalog(choices(16));
    QVERIFY(r.ok);
    QCOMPARE(r.products, 5);   // dc1, dc2 twice, dc3, dc6; not the inactive dc4 nor the unit-less dc5
    QCOMPARE(r.pages, 5);
    QStringList order;
    for (int n = 1; n <= 5; ++n)
        order << QRegularExpression(QStringLiteral("RptImages/(dc\\d)\\.bmp")).match(readPage(n)).captured(1);
    QCOMPARE(order, (QStringList{"dc1", "dc2", "dc2", "dc3", "dc6"}));
    const QDir pictures(QDir(PageFolderPath()).filePath(QStringLiteral("RptImages")));
    // The longer side sets the scale: 300 * 500 / 900 is 166.7, rounded to 167.
    QCOMPARE(QImage(pictures.filePath(QStringLiteral("dc1.bmp"))).size(), QSize(500, 167));   // fitted into 500
    QCOMPARE(QImage(pictures.filePath(QStringLiteral("dc2.bmp"))).size(), QSize(40, 20));     // never enlarged
    QVERIFY(!pictures.exists(QStringLiteral("dc3.bmp")));   // missing picture: the reference stays
    QVERIFY(!pictures.exists(QStringLiteral("dc6.bmp")));   // a file name with a path is not read
    QCOMPARE(pictures.entryList(QDir::Files).size(), 2);
}

// Each row fills one column of one product and turns on one box. The same value is expected in two
// forms: the block with caption and value in separate cells, and the single product block with
// both in one cell; the rules for leaving a row out are not the same in both.
void TestPages::fieldBlocks_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("dimensionUnit");
    QTest::addColumn<int>("volumeUnit");
    QTest::addColumn<QString>("twoCell");   // value cell text; "-" no row
    QTest::addColumn<QString>("oneCell");   // caption cell text after the caption; "-" no row
    // An amount below 1 is printed without its leading zero.
    QTest::newRow("price below 1") << 2 << "PriceInd" << QVariant(0.5) << 0 << 0 << ".50" << ":($)</b>.50";
    QTest::newRow("price grouped") << 2 << "PriceInd" << QVariant(1234.5) << 0 << 0 << "1,234.50" << ":($)</b>1,234.50";
    QTest::newRow("price 0") << 2 << "PriceInd" << QVariant(0) << 0 << 0 << "-" << "-";
    QTest::newRow("price negative") << 2 << "PriceInd" << QVariant(-3) << 0 << 0 << "-" << "-";
    // Dimension unit 1 prints Inch, 0 prints CM; the number itself is not converted.
    QTest::newRow("length inch") << 4 << "ItemL" << QVariant(12) << 1 << 0 << "12(Inch)" << ":   </b>12(Inch)";
    QTest::newRow("length cm") << 4 << "ItemL" << QVariant(12.5) << 0 << 0 << "12.5(CM)" << ":   </b>12.5(CM)";
    QTest::newRow("length 0") << 4 << "ItemL" << QVariant(0) << 0 << 0 << "-" << "-";
    // The stored text decides here: 0.0000 suppresses the row, while 0.00, equal as a number, is
    // printed.
    QTest::newRow("cbm zero text") << 7 << "CBM" << QVariant("0.0000") << 0 << 0 << "-" << "-";
    QTest::newRow("cbm 0.00") << 7 << "CBM" << QVariant("0.00") << 0 << 0 << "0.00" << "(CBM):</b>0.00";
    QTest::newRow("cbf") << 7 << "CBF" << QVariant(1.5) << 0 << 1 << "1.5" << "(CBF):</b>1.5";
    // The unit's name follows the weight, with a space in the two-cell form and without one in the
    // other.
    QTest::newRow("weight") << 14 << "ItemWeight" << QVariant(2.5) << 0 << 0 << "2.5 Kg" << ":    </b>2.5Kg";
    // An empty dimension drops the two-cell row but leaves a bare caption in the one-cell form;
    // blanks alone count as a value in both.
    QTest::newRow("empty dimension") << 3 << "Dimension" << QVariant("") << 0 << 0 << "-" << ": </b>";
    QTest::newRow("blank dimension") << 3 << "Dimension" << QVariant("  ") << 0 << 0 << "  " << ": </b>  ";
    QTest::newRow("empty code") << 0 << "ItemCode" << QVariant("") << 0 << 0 << "" << ":     </b>";
    QTest::newRow("markup") << 8 << "AddInfo1" << QVariant("a<b & c") << 0 << 0 << "a&lt;b &amp; c" << ":</b>a&lt;b &amp; c";
    // Unlike the dimension, a note of blanks counts as empty in both forms.
    QTest::newRow("blank note") << 15 << "Briefnote" << QVariant("   ") << 0 << 0 << "-" << "-";
    QTest::newRow("note") << 15 << "Briefnote" << QVariant("ok") << 0 << 0 << "ok" << ":</b>ok";
}

void TestPages::fieldBlocks()
{
    QFETCH(int, box);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(int, dimensionUnit);
    QFETCH(int, volumeUnit);
    QFETCH(QString, twoCell);
    QFETCH(QString, oneCell);
    ProductFixture f;
    // Shared settings that outlive the test row, so each row sets both.
    DimensionUnit = dimensionUnit;
    VolumeUnit = volumeUnit;
    f.addUnit(QStringLiteral("Kg"), 1);
    f.addProduct(QStringLiteral("dc1"), {{"ItemUnit", 1}, {"ItemCode", QVariant()}, {column, value}});
    f.insert(QStringLiteral("SelectItem"), {{"PictId", "dc1"}});
    // Opens the products named in SelectItem; both functions below read the record it stands on.
    zk::Recordset rs = OpenPrintedProducts();
    QCOMPARE(rs.recordCount(), 1);
    FieldChoices fields{};
    fields[box] = true;
    const QString two = FunReturnStr(rs, fields);
    const QString one = SingleProductFunReturnStr(rs, fields);
    if (twoCell == QLatin1String("-")) {
        QCOMPARE(two, QString());
    } else {
        QVERIFY2(two.endsWith(QStringLiteral("<td><font face='Verdana' size='1'>") + twoCell + QStringLiteral("</font></td></tr>\r\n")),
                 qPrintable(two));
        QCOMPARE(two.count(QStringLiteral("<tr>")), 1);
    }
    if (oneCell == QLatin1String("-"))
        QCOMPARE(one, QString());
    else
        QVERIFY2(one.startsWith(QStringLiteral("<tr><td width=30%><font face='Verdana' size='1'><b>")) &&
                     one.endsWith(oneCell + QStringLiteral("</font></td></tr>\r\n")),
                 qPrintable(one));
}

// A key is a two-letter prefix followed by the record's own id: CTO'B is category O'B. An offer's
// prefix has three letters, so CSOO'1 is offer O'1. The tag picks the kind of query. `wizard`
// switches between the two pickers, which differ in whether the catalogue and category lists
// include inactive products.
void TestPages::nodeSql_data()
{
    QTest::addColumn<bool>("wizard");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("products");
    QTest::newRow("wizard catalogue lists inactive") << true << "PCN" << "PC" << QStringList{"dc1", "dc2", "dc3", "dc4"};
    QTest::newRow("export catalogue active only") << false << "PCN" << "PC" << QStringList{"dc1", "dc3", "dc4"};
    QTest::newRow("export basket active only") << false << "SIT" << "SIT" << QStringList{"dc4"};
    // Sub lies below O'B, yet its product dc3 is not listed: a category gives its own products
    // only.
    QTest::newRow("category own products") << true << "CTN" << "CTO'B" << QStringList{"dc1", "dc2"};
    QTest::newRow("export category active") << false << "CTN" << "CTO'B" << QStringList{"dc1"};
    QTest::newRow("category branch") << true << "CTN" << "CT" << QStringList{"dc1", "dc2", "dc3", "dc4"};
    // Inserted as dc4, dc2, dc4 but listed in product order; repeats and the inactive dc2 stay.
    QTest::newRow("album repeats items") << true << "ALN" << "AL1" << QStringList{"dc2", "dc4", "dc4"};
    QTest::newRow("export album keeps inactive") << false << "ALN" << "AL1" << QStringList{"dc2", "dc4", "dc4"};
    QTest::newRow("customer") << true << "CSN" << "CS7" << QStringList{"dc1"};
    QTest::newRow("offer with quote") << true << "CSNV" << "CSOO'1" << QStringList{"dc1"};
    QTest::newRow("unknown tag") << true << "XYZ" << "XY1" << QStringList{};
}

void TestPages::nodeSql()
{
    QFETCH(bool, wizard);
    QFETCH(QString, tag);
    QFETCH(QString, key);
    QFETCH(QStringList, products);
    ProductFixture f;
    pickerCatalogue(f);
    QWidget owner;
    ProductPicker picker(wizard ? PickerKind::Wizard : PickerKind::Export, &owner);
    // A bare item outside a tree is enough: it carries nothing but the tag and key the query is
    // made from.
    QTreeWidgetItem node;
    node.setData(0, kNodeTagRole, tag);
    node.setData(0, kNodeKeyRole, key);
    picker.FunFillCatalogItems(picker.FunNodeSql(&node));
    QCOMPARE(keysOf(picker, false), products);
}

void TestPages::treeWithApostrophes()
{
    ProductFixture f;
    pickerCatalogue(f);
    QWidget owner;
    ProductPicker wizard(PickerKind::Wizard, &owner);
    wizard.FunFillTreeFFVN();
    QStringList texts;
    for (QTreeWidgetItemIterator it(wizard.TreeFFVN); *it; ++it)
        texts << (*it)->text(0) + u'|' + (*it)->data(0, kNodeKeyRole).toString();
    // Names and dates are joined without a separator: O'102-Jan-2024 is offer O'1 followed by
    // 02-Jan-2024.
    QCOMPARE(texts, (QStringList{"Presentation Criterion|PC", "Album|AL", "Spring05-Mar-2024|AL1", "Custommer & Offer|CS",
                                 "Ann|CS7", "O'102-Jan-2024|CSOO'1", "Products|CT", "O'Brien's|CTO'B", "Sub of O'Brien's|CTSub",
                                 "Rings|CTRings"}));
    QVERIFY(wizard.TreeFFVN->topLevelItem(0)->isSelected());

    ProductPicker exporter(PickerKind::Export, &owner);
    exporter.FunFillTreeFFVN();
    QTreeWidgetItem* root = exporter.TreeFFVN->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Entire Catalog"));
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i)
        children << root->child(i)->text(0);
    QCOMPARE(children, (QStringList{"Album", "Products", "Selection Basket Items"}));
    QCOMPARE(exporter.SelectedNode(), nullptr);
}

// The argument of CmdTransfer_Click picks the move: 0 adds the selected rows, 1 removes the
// selected ones, 2 adds all and 3 removes all.
void TestPages::transfersAndChosen()
{
    ProductFixture f;
    pickerCatalogue(f);
    QWidget owner;
    ProductPicker p(PickerKind::Wizard, &owner);
    // Nothing to move: no change.
    p.CmdTransfer_Click(0);
    p.CmdTransfer_Click(1);
    p.CmdTransfer_Click(3);
    QCOMPARE(keysOf(p, true), QStringList());

    p.FunFillCatalogItems(NodeSqlFor(PickerKind::Wizard, QStringLiteral("PCN"), QStringLiteral("PC")));
    p.TDBLMasterkeywords->selectRow(0);   // A1
    p.CmdTransfer_Click(0);
    p.CmdTransfer_Click(0);
    QCOMPARE(keysOf(p, true), QStringList{"dc1"});
    // Chosen codes are looked up without regard to case, which is why dc2 with code a1 counts as
    // chosen once A1 is in.
    QVERIFY(p.FunIsChosen(QStringLiteral("a1")));
    QVERIFY(!p.FunIsChosen(QStringLiteral("--X")));
    // Add all: "a1" counts as chosen, "--X" goes in again each time.
    p.CmdTransfer_Click(2);
    // The first pass skips dc1 and dc2 and adds dc3 and dc4; the second adds only dc3 again,
    // because --X is not found as chosen.
    p.CmdTransfer_Click(2);
    QCOMPARE(keysOf(p, true), (QStringList{"dc1", "dc3", "dc4", "dc3"}));
    QCOMPARE(p.XrrChosenItems.Value(1, 0).toString(), QStringLiteral("A1"));
    // Remove two selected rows at once.
    p.TDBLProductkeyword->selectionModel()->select(p.XrrChosenItems.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows 0 and 2 are dc1 and dc4. Taking out row 0 moves dc4 to row 1, so a removal that kept
    // using the old index would leave the wrong rows.
    p.TDBLProductkeyword->selectionModel()->select(p.XrrChosenItems.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    p.CmdTransfer_Click(1);
    QCOMPARE(keysOf(p, true), (QStringList{"dc3", "dc3"}));
    QVERIFY(!p.FunIsChosen(QStringLiteral("A1")));
    // A product deleted since the list was filled ends an add-all there.
    p.CmdTransfer_Click(3);
    DbConnection.execute(QStringLiteral("DELETE FROM tblPictures WHERE IDPict = 'dc3'"));
    // The list still holds dc3: dc1 goes in, dc2 is skipped as a1, and the missing dc3 stops the
    // pass before dc4, so R4 is not chosen.
    p.CmdTransfer_Click(2);
    QCOMPARE(keysOf(p, true), QStringList{"dc1"});
    QVERIFY(!p.FunIsChosen(QStringLiteral("R4")));

    // The export dialog's add-all replaces the choice by the selected node's products.
    ProductPicker e(PickerKind::Export, &owner);
    e.FunFillTreeFFVN();
    for (QTreeWidgetItemIterator it(e.TreeFFVN); *it; ++it)
        if ((*it)->data(0, kNodeKeyRole).toString() == QLatin1String("AL1"))
            (*it)->setSelected(true);
    e.FunFillCatalogItems(e.FunNodeSql(e.SelectedNode()));
    e.CmdTransfer_Click(2);
    QCOMPARE(keysOf(e, true), (QStringList{"dc2", "dc4"}));
}

void TestPages::storeSelection()
{
    ProductFixture f;
    pickerCatalogue(f);
    QWidget owner;
    ProductPicker p(PickerKind::Wizard, &owner);
    // A leftover from an earlier choice: storing an empty choice clears the table even though it
    // returns false.
    f.insert(QStringLiteral("SelectItem"), {{"PictId", "old"}});
    QVERIFY(!p.FunStoreSelection());
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("no record in this selection criteria."));
    QCOMPARE(f.count(QStringLiteral("SelectItem")), 0);

    // Rows are code, then product id; the ids are stored as they stand, repeats included.
    p.XrrChosenItems.AppendRow({"X", "dc'1"});
    p.XrrChosenItems.AppendRow({"--X", "dc3"});
    p.XrrChosenItems.AppendRow({"--X", "dc3"});
    QVERIFY(p.FunStoreSelection());
    QCOMPARE(f.count(QStringLiteral("SelectItem")), 3);
    QCOMPARE(f.count(QStringLiteral("SelectItem"), QStringLiteral("PictId = ?"), {"dc'1"}), 1);
    QCOMPARE(f.count(QStringLiteral("SelectItem"), QStringLiteral("PictId = 'dc3'")), 2);

    ProductPicker e(PickerKind::Export, &owner);
    QVERIFY(!e.FunStoreSelection());
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("no records in this selection criteria."));
}

void TestPages::printBound()
{
    // Printing a page may take the time a page may take to load, and more
    // for each sheet it fills.
    const OutsidePage::Limits limits = OutsidePage::CurrentLimits();
    // Tried with the limit in force and with 2000 ms, so the bound must follow the setting and not
    // a fixed figure.
    for (const int load : {limits.loadMilliseconds, 2000}) {
        OutsidePage::SetLimits({limits.memoryBytes, load});
        QVERIFY(PrintMilliseconds(1) > load);
        QVERIFY(PrintMilliseconds(0) == PrintMilliseconds(1));
        QVERIFY(PrintMilliseconds(10) > PrintMilliseconds(1));
        // At least 100 ms a sheet on top of the load time: with a load of 2000 this is 202,000 ms.
        QVERIFY(PrintMilliseconds(2000) >= load + 2000 * 100);
    }
    // The limits are shared by the process, so the ones found at the start are put back.
    OutsidePage::SetLimits(limits);
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
