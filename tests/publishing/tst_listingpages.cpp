// Listing pages, gateway page and product detail pages of a published
// presentation, driven through whole runs on small fixtures.
#include "PublishFixture.h"
#include "PinnedLocale.h"

#include "core/SharedState.h"
#include "publishing/DetailPages.h"
#include "publishing/ListingPages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace zk::publishing;

namespace {

// Captions a run normally loads from the caption tables.
void InstallCaptions()
{
    // Fixed texts let the tests search the pages for known words. The group captions are set in
    // two places, the PubCaption fields and Captions, so both hold the same wording.
    Hooks().setCaptionValue = [](PublishRun& run) {
        RunState& st = run.state();
        st.strAllimagescaption = QStringLiteral("All Items");
        st.PubCaptionEntireCatalog = QStringLiteral("Entire Catalogue");
        st.PubCaptionNewItems = st.Captions.strNewitemscaption = QStringLiteral("New Items");
        st.PubCaptionHotItems = st.Captions.strHotitemscaption = QStringLiteral("Hot Items");
        st.PubCaptionSpeciality = st.Captions.strSpecialitycaption = QStringLiteral("Speciality");
        st.PubCaptionSpecialOffers = st.Captions.strSpecialofferscaption = QStringLiteral("Special Offers");
        st.PubCaptionCloseouts = st.Captions.strCloseoutscaption = QStringLiteral("Closeouts");
        st.Captions.strPricecaption = QStringLiteral("Price");
        st.Captions.strNextcaption = QStringLiteral("Next");
        st.Captions.strBackcaption = QStringLiteral("Previous");
        st.Captions.strSeealsocaption = QStringLiteral("See also");
        st.Captions.strExternalfilescaption = QStringLiteral("Files");
        st.Captions.strAnnexurescaption = QStringLiteral("Annexures");
        st.Captions.strRatecaption = QStringLiteral("Rate");
        st.Captions.strAmountcaption = QStringLiteral("Amount");
        st.Captions.strCommentscaption = QStringLiteral("Comments");
        st.Captions.strLargeviewcaption = QStringLiteral("Larger view");
        st.Captions.strZoomviewcaption = QStringLiteral("Zoom");
        st.Captions.strMapviewcaption = QStringLiteral("Magnifier");
    };
}

// Runs a whole publication; fails the test when it does not complete.
bool Publish(PublishFixture& fx)
{
    // The run ends with this function, but the pages stay in the output folder, where the tests
    // read them through the fixture.
    auto run = fx.makeRun();
    const bool ok = run->PublishPresentation();
    // Logged here because the caller's QVERIFY only sees false; the failure text and the run's own
    // log tell which step stopped.
    if (!ok)
        qWarning() << "run failed:" << run->failure() << run->state().LogText;
    return ok;
}

// The cast gives QCOMPARE an int to set beside int literals. The search is literal and case
// sensitive.
int Count(const QString& text, const QString& what) { return int(text.count(what)); }

}  // namespace

// Three kinds of test share this class: pure helpers called directly, page builders called on a
// run whose state is prepared by hand, and whole publications checked by their files. Tests of the
// second kind set RunProjectId themselves, and call step04_ReadSettings() where the builder
// depends on the project's settings.
class TestListingPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Hooks() is one table for the whole process. It is copied before InstallCaptions() changes
    // it, so the saved copy holds the original entries. This runs before every test function and
    // every data row.
    void init() { m_saved = Hooks(); InstallCaptions(); }
    // Qt Test calls this after a failed check too, so a hook replaced inside a test does not reach
    // the next one.
    void cleanup() { Hooks() = m_saved; }

    void priceFormat_data();
    void priceFormat();
    void pageCount_data();
    void pageCount();
    void smallHelpers();
    void boxSizes_data();
    void boxSizes();
    void thumbPagesAndNames();
    void listingKeepsItsNameUnlessAnotherWritesThatPage_data();
    void listingKeepsItsNameUnlessAnotherWritesThatPage();
    void listPages();
    void thumbCellFillers();
    void singleListingDecision_data();
    void singleListingDecision();
    void productQueryByKind();
    void trailAndTitle();
    void pageNumberRows();
    void groupsAndCollections();
    void productFlaggedDuringRunLeavesLaterPages();
    void gatewayPages();
    void detailRingAndFields();
    void stripStyle();
    void closeoutsAndSections();
    void offerFields();
    void hostileNamesAreText();

private:
    // The hook table as it was before the current test; filled by init() and put back by
    // cleanup().
    PublishingHooks m_saved;
};

// The texts below are written as a C desktop shows them.
void TestListingPages::initTestCase()
{
    // Runs once, before the first test. Expected texts such as 1,200.50 depend on the comma and
    // the point of this locale.
    PinCLocale();
}

// The two formats differ only in the thousands separator: 1200.5 is shown as 1,200.50 but goes to
// the cart as 1200.50. Both drop the zero before the point, so 0.5 becomes .50.
void TestListingPages::priceFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("cart");
    QTest::newRow("half") << 0.5 << ".50" << ".50";
    QTest::newRow("thousands") << 1200.5 << "1,200.50" << "1200.50";
    QTest::newRow("whole") << 120.0 << "120.00" << "120.00";
}

void TestListingPages::priceFormat()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, cart);
    QCOMPARE(PriceText(value), shown);
    QCOMPARE(CartPriceText(value), cart);
}

// The count is divided by the page size and rounded up: 13 at 12 gives 2, and 13 at 3 gives 5. The
// pairs 12/13 and 24/25 sit on either side of a full page. With single set the size is ignored, so
// 40 at 3 is 1 page and not 14.
void TestListingPages::pageCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("pages");
    QTest::newRow("12 at 3x4") << 12 << 12 << false << 1;
    QTest::newRow("13 at 3x4") << 13 << 12 << false << 2;
    QTest::newRow("24") << 24 << 12 << false << 2;
    QTest::newRow("25") << 25 << 12 << false << 3;
    QTest::newRow("5") << 5 << 12 << false << 1;
    QTest::newRow("list 13 at 3") << 13 << 3 << false << 5;
    QTest::newRow("one page") << 40 << 3 << true << 1;
}

void TestListingPages::pageCount()
{
    QFETCH(int, count);
    QFETCH(int, perPage);
    QFETCH(bool, single);
    QFETCH(int, pages);
    QCOMPARE(ListingPageCount(count, perPage, single), pages);
}

// Boundary values for helpers that need neither a run nor a database.
void TestListingPages::smallHelpers()
{
    // The factor falls from 5 to 2 as the width drops from 1000 to 500, but a width of 499 or 0 is
    // back at 5.
    const QList<QPair<int, int>> shrink{{1000, 5}, {900, 4}, {700, 4}, {500, 2}, {499, 5}, {0, 5}};
    for (const auto& [w, f] : shrink)
        QCOMPARE(MagnifierShrinkFactor(w), f);
    // Strips hold six products, so 6 still fits in one group and 7 starts a second, just as 12 and
    // 13 do for the second and third.
    const QList<QPair<int, int>> groups{{6, 1}, {7, 2}, {12, 2}, {13, 3}};
    for (const auto& [n, g] : groups)
        QCOMPARE(StripGroupCount(n), g);
    // Both names come out in lower case. The first loses the picture's extension; the second loses
    // its space and gains .htm.
    QCOMPARE(ViewPageBase(QStringLiteral("DC12.JPG")), QStringLiteral("dc12"));
    QCOMPARE(DetailPageName(QStringLiteral("DC 12")), QStringLiteral("dc12.htm"));
}

// The last row uses a style with no size of its own, which must leave the state's box at its
// initial 0.
void TestListingPages::boxSizes_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("box");
    QTest::newRow("0") << "0" << 450;
    QTest::newRow("1") << "1" << 400;
    QTest::newRow("2") << "2" << 300;
    QTest::newRow("other keeps") << "7" << 0;
}

void TestListingPages::boxSizes()
{
    QFETCH(QString, style);
    QFETCH(int, box);
    PublishFixture fx(1, {{"IStyle", style}});
    auto run = fx.makeRun();
    // No step of the run has been executed, so the project id that the lookup needs is set by
    // hand.
    run->state().RunProjectId = fx.projectId();
    SetImgHeightWidth(*run);
    QCOMPARE(run->state().DetailBoxWidth, box);
    QCOMPARE(run->state().DetailBoxHeight, box);
    // Without the project's CustomCD row there is no style to read, and the call must throw rather
    // than go on with old sizes.
    fx.db().execute(QStringLiteral("DELETE FROM CustomCD"));
    QVERIFY_THROWS_EXCEPTION(zk::AppError, SetImgHeightWidth(*run));
}

// A listing's first page is its lower-case id and later pages append a number starting at 1, so
// page 2 of A1 and page 1 of A11 both want a11.htm. The test checks who gets the name, and then
// the start page and the case without a second page.
void TestListingPages::thumbPagesAndNames()
{
    // "A1" has 13 products (two pages: a1.htm, a11.htm); "A11" must not take a11.htm.
    PublishFixture fx(1, {{"RowPage", 3}, {"ColPage", 4}, {"Allimages", 0}, {"CreateFullPage", 0}, {"ShowCode", -1}, {"ShowName", -1}});
    fx.addCategory("A1", "Root", "First");
    fx.addCategory("A11", "Root", "Second");
    // Thirteen products on a grid of 3 by 4 fill one page of 12 and leave one for the second.
    for (int i = 1; i <= 13; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), "A1", 60, 40);
    fx.addProduct("dc99", "A11", 60, 40, {{"ItemName", "Lonely"}});
    QVERIFY(Publish(fx));
    const QString p1 = fx.read("product_page/a1.htm");
    const QString p2 = fx.read("product_page/a11.htm");
    // Each product cell carries this class once, so counting it counts the products on the page.
    QCOMPARE(Count(p1, "class=collectionBorder"), 12);
    QCOMPARE(Count(p2, "class=collectionBorder"), 1);
    QVERIFY(!p2.contains("Lonely"));
    // Page links: page 2 of A1 is a11.htm, the current page links page 1.
    QVERIFY(p1.contains("[<a href=\"a1.htm\""));
    QVERIFY(p1.contains("<a href=\"a11.htm\" style='text-decoration: none'>2 </a>"));
    // A11's own listing is written under its own, different name and holds its product.
    const QStringList files = fx.tree().filter(QRegularExpression("^product_page/a11.+\\.htm$"));
    // The pattern asks for at least one character between a11 and .htm, so a11.htm itself does not
    // match and only the renamed listing is left.
    QCOMPARE(files.size(), 1);
    QVERIFY(fx.read(files.first()).contains("Lonely"));
    // The start page repeats the first listing's first page, in [Index] order.
    const QString start = fx.read("icatalog.htm");
    // The closing < belongs to the search text: without it C-dc1 would also match C-dc10 to
    // C-dc13.
    QVERIFY(start.indexOf("C-dc1<") < start.indexOf("C-dc2<"));
    QVERIFY(start.contains("product_page/a11.htm"));
    // 12 products: one page, no page links.
    PublishFixture fx2(1, {{"RowPage", 3}, {"ColPage", 4}, {"Allimages", 0}, {"CreateFullPage", 0}, {"ShowCode", -1}, {"ShowName", -1}});
    fx2.addCategory("K", "Root", "K");
    for (int i = 1; i <= 12; ++i)
        fx2.addProduct(QStringLiteral("dc%1").arg(i), "K", 60, 40);
    QVERIFY(Publish(fx2));
    // k1.htm would be page 2, which exactly 12 products do not need.
    QVERIFY(!QFile::exists(QDir(fx2.output()).filePath("product_page/k1.htm")));
    QVERIFY(!fx2.read("product_page/k.htm").contains("[<a href"));
}

void TestListingPages::listingKeepsItsNameUnlessAnotherWritesThatPage_data()
{
    // "C21" below "C2": c21.htm is also the name of C2's page 2, which C2 has
    // only with more products than a page holds (list view, 2 a page).
    QTest::addColumn<int>("parentProducts");
    QTest::addColumn<QStringList>("parentPages");
    QTest::addColumn<bool>("childRenamed");
    QTest::newRow("parent without products, no listing") << 0 << QStringList{} << false;
    QTest::newRow("parent of one page") << 2 << QStringList{"c2.htm"} << false;
    QTest::newRow("parent of two pages") << 3 << QStringList{"c2.htm", "c21.htm"} << true;
    QTest::newRow("parent of three pages") << 5 << QStringList{"c2.htm", "c21.htm", "c22.htm"} << true;
}

// Each row varies only the number of products in the parent. The child must keep c21.htm until the
// parent really writes a page of that name, which takes a third product at two a page.
void TestListingPages::listingKeepsItsNameUnlessAnotherWritesThatPage()
{
    QFETCH(int, parentProducts);
    QFETCH(QStringList, parentPages);
    QFETCH(bool, childRenamed);
    PublishFixture fx(1, {{"Pview", "1"}, {"RowPage", 2}, {"Allimages", 0}, {"CreateFullPage", 0}, {"ShowName", -1}});
    fx.addCategory("C2", "Root", "Two");
    fx.addCategory("C21", "C2", "Two one");
    for (int i = 1; i <= parentProducts; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), "C2", 60, 40);
    // The name Lonely appears on this one product, so finding it in a page shows whose listing
    // that page is.
    fx.addProduct("dc99", "C21", 60, 40, {{"ItemName", "Lonely"}});
    QVERIFY(Publish(fx));
    // Collects the pages of both listings, so an extra page or one lost to overwriting changes the
    // list and fails the comparison.
    const QStringList written = fx.tree().filter(QRegularExpression("^product_page/c2.*\\.htm$"));
    // The replacement name is the plain one with _2_ added, which cannot be one of the parent's
    // numbered pages.
    const QString child = childRenamed ? QStringLiteral("product_page/c21_2_.htm") : QStringLiteral("product_page/c21.htm");
    QStringList expected{child};
    for (const QString& page : parentPages)
        if (!(page == QLatin1String("c21.htm") && !childRenamed))
            expected << QStringLiteral("product_page/") + page;
    expected.sort();
    QStringList got = written;
    got.sort();
    QCOMPARE(got, expected);
    QVERIFY(fx.read(child).contains("Lonely"));
    // If the child had overwritten a parent page, its product would turn up there.
    for (const QString& page : parentPages)
        QVERIFY2(!fx.read(QStringLiteral("product_page/") + page).contains("Lonely"), qPrintable(page));
    // The menu links the child's listing by the name it was written under.
    QVERIFY(fx.read(child).contains(QStringLiteral("href=") + child.mid(int(strlen("product_page/")))));
}

// In list view a page holds RowPage products and the column count plays no part: the default
// ColPage of 3 is still set, yet 13 products make five pages of 3, 3, 3, 3 and 1.
void TestListingPages::listPages()
{
    PublishFixture fx(1, {{"Pview", "1"}, {"RowPage", 3}, {"Allimages", 0}, {"CreateFullPage", 0}, {"ShowName", -1}});
    fx.addCategory("K", "Root", "K");
    for (int i = 1; i <= 13; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), "K", 60, 40);
    QVERIFY(Publish(fx));
    // The first page has no number, so the fifth page is k4.htm and a k5.htm would be a sixth.
    for (const char* f : {"k.htm", "k1.htm", "k2.htm", "k3.htm", "k4.htm"})
        QVERIFY2(QFile::exists(QDir(fx.output()).filePath(QStringLiteral("product_page/") + f)), f);
    QVERIFY(!QFile::exists(QDir(fx.output()).filePath("product_page/k5.htm")));
    const QString last = fx.read("product_page/k4.htm");
    QCOMPARE(Count(last, "Name dc"), 1);
    QVERIFY(last.contains("Name dc13"));
}

// Cells of one listing are kept equally tall by filler rows that make up for fields a product does
// not have. This test calls the cell builder directly to count those rows, then checks the detail
// link that wraps the cell's contents.
void TestListingPages::thumbCellFillers()
{
    // A price of 0 is counted but not shown; a Null price is not counted.
    PublishFixture fx(1, {{"ShowCode", -1}, {"ShowPrice", -1}});
    // Size 0 skips the picture files; only the database rows matter here.
    fx.addProduct("dc1", "X", 0, 0, {{"MainPrice", 0}});
    fx.addProduct("dc2", "X", 0, 0, {{"MainPrice", QVariant()}});
    auto run = fx.makeRun();
    run->state().RunProjectId = fx.projectId();
    QVERIFY(run->step04_ReadSettings());
    // Code and price are the two fields switched on. This counts the settings, not what a
    // particular product has.
    QCOMPARE(getDisplayInfoCount(*run), 2);
    zk::Recordset rs = fx.db().query(
        "SELECT * FROM tblPictures JOIN Images ON tblPictures.IDPict = Images.PictId ORDER BY [Index]");
    const QString zero = thumbviewContent(*run, 4, rs, false);
    rs.moveNext();
    const QString null = thumbviewContent(*run, 4, rs, false);
    // The 4 passed in is the number of rows to reach. For dc1 code and price both count, leaving 4
    // - 2 = 2 fillers; for dc2 only the code counts, leaving 4 - 1 = 3.
    QCOMPARE(Count(zero, "<td height=12>"), 2);
    QCOMPARE(Count(null, "<td height=12>"), 3);
    QVERIFY(!zero.contains(".00"));
    QVERIFY(!zero.contains("<A href"));

    // Detail links by link kind and page level.
    struct Case { int link; const char* path; bool root; const char* anchor; };
    // Link kind 1 is a page of the presentation and gets product_page/ in front when linked from
    // the root. Kind 2 is a web address, kept as written, including its capitals. A javascript:
    // address and kind 0 give no link at all, marked by a null anchor.
    const Case cases[] = {{1, "dc1.htm", false, "windowOpner('dc1.htm')"},
                          {1, "dc1.htm", true, "windowOpner('product_page/dc1.htm')"},
                          {2, "https://example.com/Dc1", true, "windowOpner('https://example.com/Dc1')"},
                          {2, "javascript:alert(1)", false, nullptr},
                          {0, "", true, nullptr}};
    for (const Case& c : cases) {
        fx.db().execute("UPDATE Images SET fullpglink = ?, fullpgpath = ? WHERE PictId = 'dc1'", {c.link, c.path});
        // The row is queried again after each UPDATE so that the cell is built from the new link
        // values.
        zk::Recordset one = fx.db().query(
            "SELECT * FROM tblPictures JOIN Images ON tblPictures.IDPict = Images.PictId WHERE IDPict = 'dc1'");
        const QString cell = thumbviewContent(*run, 0, one, c.root);
        // The opening and closing tags are checked together, as one without the other would break
        // the table around the cell.
        if (c.anchor)
            QVERIFY2(cell.contains(c.anchor) && cell.contains("</A>"), c.path);
        else
            QVERIFY2(!cell.contains("<A href") && !cell.contains("</A>"), c.path);
    }
}

// Each row gives the settings, one category for each product, and the number of collections,
// followed by the four state values that should come out.
void TestListingPages::singleListingDecision_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QStringList>("categories");   // one per product
    QTest::addColumn<int>("collections");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("collectionMode");
    QTest::addColumn<QString>("key");
    // Allimages is on in the fixture's defaults, so it must be switched off for the category
    // listing to stand alone.
    const QVariantMap cat{{"Allimages", 0}, {"Categorywise", -1}};
    QTest::newRow("one category") << cat << QStringList{"X", "X"} << 0 << true << "X" << false << "";
    QTest::newRow("two categories") << cat << QStringList{"X", "Y"} << 0 << false << "" << false << "";
    QTest::newRow("all images only") << QVariantMap{{"Allimages", -1}, {"Categorywise", 0}} << QStringList{"X"} << 0
                                     << false << "" << false << "allimages";
    // Categorywise is also on by default and has to go off here, leaving collections as the only
    // kind of listing.
    const QVariantMap coll{{"Allimages", 0}, {"Categorywise", 0}, {"Collectionwise", -1}};
    QTest::newRow("two collections") << coll << QStringList{"X"} << 2 << false << "" << true << "";
    QTest::newRow("one collection") << coll << QStringList{"X"} << 1 << true << "col1" << true << "";
}

// DetermineSingleCat() leaves its answer in the run's state. Single mode comes with the id of the
// only group; with several groups the id stays empty, and CollectionMode tells which kind of group
// is meant.
void TestListingPages::singleListingDecision()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QStringList, categories);
    QFETCH(int, collections);
    QFETCH(bool, single);
    QFETCH(QString, id);
    QFETCH(bool, collectionMode);
    QFETCH(QString, key);
    PublishFixture fx(1, settings);
    for (int i = 0; i < categories.size(); ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i + 1), categories[i], 0, 0);
    // Every collection gets the same product, so the result can only depend on how many
    // collections there are.
    for (int c = 1; c <= collections; ++c)
        fx.insert("tblProjectCollection", {{"ProjectId", fx.projectId()}, {"CollectionId", QStringLiteral("col%1").arg(c)},
                                           {"Pictid", "dc1"}});
    auto run = fx.makeRun();
    run->state().RunProjectId = fx.projectId();
    QVERIFY(run->step04_ReadSettings());
    DetermineSingleCat(*run);
    QCOMPARE(run->state().SingleGroupMode, single);
    QCOMPARE(run->state().SingleGroupId, id);
    QCOMPARE(run->state().CollectionMode, collectionMode);
    QCOMPARE(run->state().ListingKey, key);
}

// catalogTypesql() returns the statement and its bound values together, without an order, so each
// block adds ORDER BY itself and must pass q.params along with q.sql.
void TestListingPages::productQueryByKind()
{
    // Kind 1: included, unflagged products in [Index] order.
    {
        PublishFixture fx(1);
        // dc2 is added before dc1, so the expected order can only come from [Index] and not from
        // the ids.
        fx.addProduct("dc2", "X", 0, 0);
        fx.addProduct("dc1", "X", 0, 0);
        fx.addProduct("dc3", "X", 0, 0, {{"Flag", -1}});
        fx.addProduct("dc4", "X", 0, 0);
        // All products are included first and dc4 is then taken out. That leaves dc3 to be dropped
        // by its flag and dc4 by its includeimage value, one product for each reason.
        fx.db().execute("UPDATE Images SET includeimage = -1");
        fx.db().execute("UPDATE Images SET includeimage = 0 WHERE PictId = 'dc4'");
        auto run = fx.makeRun();
        run->state().RunProjectId = fx.projectId();
        const SqlText q = catalogTypesql(*run);
        zk::Recordset rs = fx.db().query(q.sql + " ORDER BY [Index]", q.params);
        QStringList ids;
        for (; !rs.eof(); rs.moveNext())
            ids << rs.text("IDPict");
        QCOMPARE(ids, (QStringList{"dc2", "dc1"}));
    }
    // Kind 4: album prices, the album id compared as a number.
    {
        PublishFixture fx(4);
        // The project stores the id as the text 07 while the album row has the number 7; compared
        // as text they would never meet.
        fx.db().execute("UPDATE Project SET Typeid = '07'");
        // The product's own price of 1 differs from the album's 99, so the check below shows which
        // table the price came from.
        fx.addProduct("dc1", "X", 0, 0, {{"MainPrice", 1}});
        fx.db().execute("UPDATE Images SET includeimage = -1");
        fx.insert("AlbumItem", {{"AlbumId", 7}, {"PictId", "dc1"}, {"MainPrice", 99}, {"PriceInd", 90}});
        auto run = fx.makeRun();
        run->state().RunProjectId = fx.projectId();
        const SqlText q = catalogTypesql(*run);
        zk::Recordset rs = fx.db().query(q.sql + " ORDER BY [Index]", q.params);
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.number("MainPrice"), 99.0);
        QCOMPARE(rs.number("PriceInd"), 90.0);
    }
    // Kind 2: the offer's rate as the price, no PriceInd column; an id with a quote is bound.
    {
        PublishFixture fx(2);
        // The quote would end a string literal if the id were pasted into the statement, so this
        // only works when it is passed as a parameter.
        fx.db().execute("UPDATE Project SET Typeid = ?", {"of'1"});
        fx.addProduct("dc1", "X", 0, 0);
        // dc2 has no offer row and must not appear, which makes the expected count 1.
        fx.addProduct("dc2", "X", 0, 0);
        fx.db().execute("UPDATE Images SET includeimage = -1");
        fx.insert("OfferItem", {{"OfferId", "of'1"}, {"PictId", "dc1"}, {"Rate", 12.5}, {"ProductWeight", 3}});
        auto run = fx.makeRun();
        run->state().RunProjectId = fx.projectId();
        const SqlText q = catalogTypesql(*run);
        zk::Recordset rs = fx.db().query(q.sql + " ORDER BY [Index]", q.params);
        QCOMPARE(rs.recordCount(), 1);
        // The offer's Rate and ProductWeight come back under the names MainPrice and ItemWeight,
        // so later code can read them like a product's own fields.
        QCOMPARE(rs.number("MainPrice"), 12.5);
        QCOMPARE(rs.number("ItemWeight"), 3.0);
        QVERIFY(!rs.hasField("PriceInd"));
    }
}

// The tree is A over B over C, with a product only in A. In the expected trail Alpha is therefore
// a link to its listing, while Beta is plain text.
void TestListingPages::trailAndTitle()
{
    PublishFixture fx(1);
    fx.addCategory("A", "Root", "Alpha");
    fx.addCategory("B", "A", "Beta");
    fx.addCategory("C", "B", "Gamma");
    fx.addProduct("dc1", "A", 0, 0);
    auto run = fx.makeRun();
    run->state().RunProjectId = fx.projectId();
    RunState& st = run->state();
    // Both texts must start with the category's own name, because getCatlevelstr() only puts the
    // ancestors in front of what is already there.
    st.ListingHeading = st.ListingTitle = getCategoryName(*run, "C", 0);
    getCatlevelstr(*run, "C", 0);
    QCOMPARE(st.ListingHeading, QStringLiteral("<a href='a.htm' style='text-decoration: none'>Alpha</a>>Beta > Gamma"));
    QCOMPARE(st.ListingTitle, QStringLiteral("Alpha,Beta,Gamma"));
    // A top-level entry and an unknown id change nothing.
    st.ListingHeading = "X";
    // Heading X must survive both calls: A has nothing above it but the root, and the empty id
    // matches no category.
    getCatlevelstr(*run, "A", 0);
    getCatlevelstr(*run, "", 0);
    QCOMPARE(st.ListingHeading, QStringLiteral("X"));
    // A damaged tree that loops ends the walk.
    fx.db().execute("UPDATE tblCategories SET ParentId = 'C' WHERE IDCat = 'A'");
    // The parents now run C, B, A and back to C. Nothing is compared here; the check is that the
    // call returns instead of walking for ever.
    getCatlevelstr(*run, "C", 0);
}

// Calls the bar builder directly with a page total and a current page, so 26 pages can be tested
// without the products to fill them.
void TestListingPages::pageNumberRows()
{
    PublishFixture fx(1);
    auto run = fx.makeRun();
    run->state().RunProjectId = fx.projectId();
    QVERIFY(run->step04_ReadSettings());
    RunState& st = run->state();
    st.ListingHeading = "Trail";
    st.ListingHeadingBar.clear();
    // Arguments are 26 pages, with page 2 current, for id K. File numbers trail page numbers by
    // one, so page 3 links k2.htm, and the bracketed current page links k.htm.
    collectionCommonstr(*run, 26, 2, "K", false);
    const QString bar = st.ListingHeadingBar;
    QVERIFY(bar.contains("<td>&nbsp;&nbsp;<a href=\"k.htm\" style='text-decoration: none'>1 </a></td>"));
    QVERIFY(bar.contains("[<a href=\"k.htm\" style='text-decoration: none'>2 </a>]"));
    QVERIFY(bar.contains("<a href=\"k2.htm\" style='text-decoration: none'>3 </a>"));
    // A row of links ends after 25 entries, so page 26, whose file is k25.htm, opens a new table
    // row.
    QVERIFY(bar.contains("25 </a></td></tr><tr><td>&nbsp;&nbsp;<a href=\"k25.htm\""));
    // Root level: links lead into product_page.
    st.ListingHeadingBar.clear();
    // The bar is emptied before each call, so that text from the previous one cannot satisfy this
    // check.
    collectionCommonstr(*run, 3, 1, "K", true);
    QVERIFY(st.ListingHeadingBar.contains("\"product_page/k1.htm\""));
    // One page, no trail.
    st.ListingHeading.clear();
    st.ListingHeadingBar.clear();
    // Compared in full, because with no trail and a single page only the bare table frame may
    // remain.
    collectionCommonstr(*run, 1, 1, "K", false);
    QCOMPARE(st.ListingHeadingBar, QStringLiteral("<table>\r\n<tr>\r\n<td width=100%>\r\n</td>\r\n\r\n</tr></table>\r\n"));
}

// One publication covers the group pages and two collections. dc2 is flagged, so it must be absent
// from the new items and from col1, although both would otherwise list it.
void TestListingPages::groupsAndCollections()
{
    PublishFixture fx(1, {{"Newitem", -1}, {"Hotitem", -1}, {"Collectionwise", -1}, {"CreateFullPage", 0}, {"ShowCode", -1}});
    fx.addCategory("X", "Root", "X");
    fx.insert("tblCollection", {{"IDCat", "Root"}, {"Category", "Root"}, {"ParentId", "HeadRoot"}});
    fx.insert("tblCollection", {{"IDCat", "col1"}, {"Category", "Summer"}, {"ParentId", "Root"}});
    fx.addProduct("dc1", "X", 60, 40, {{"ChkNew", -1}});
    fx.addProduct("dc2", "X", 60, 40, {{"ChkNew", -1}, {"Flag", -1}});
    fx.addProduct("dc3", "X", 60, 40);
    fx.addProduct("dc4", "X", 60, 40);
    fx.insert("tblCollection", {{"IDCat", "col2"}, {"Category", "Winter"}, {"ParentId", "Root"}});
    // Added in the order dc4, dc3, dc2, the reverse of [Index], so finding dc3 first on the page
    // shows that the order of these rows is not used.
    for (const char* id : {"dc4", "dc3", "dc2"})
        fx.insert("tblProjectCollection", {{"ProjectId", fx.projectId()}, {"CollectionId", "col1"}, {"Pictid", id}});
    // A product in two collections, named in another case and twice.
    for (const char* id : {"DC3", "dc1", "dc1"})
        fx.insert("tblProjectCollection", {{"ProjectId", fx.projectId()}, {"CollectionId", "col2"}, {"Pictid", id}});
    QVERIFY(Publish(fx));
    const QString news = fx.read("product_page/newitems.htm");
    QVERIFY(news.contains("C-dc1<"));
    QVERIFY(!news.contains("C-dc2<"));
    // No hot product: no page.
    QVERIFY(!QFile::exists(QDir(fx.output()).filePath("product_page/hotitems.htm")));
    // Collection: usable products only, [Index] order, titled by its name.
    const QString col = fx.read("product_page/col1.htm");
    QVERIFY(col.contains("<Title>Summer</Title>"));
    QVERIFY(!col.contains("C-dc2<"));
    QVERIFY(col.indexOf("C-dc3<") >= 0 && col.indexOf("C-dc3<") < col.indexOf("C-dc4<"));
    QVERIFY(!col.contains("C-dc1<"));
    const QString col2 = fx.read("product_page/col2.htm");
    QVERIFY(col2.contains("<Title>Winter</Title>"));
    // dc1 was put in twice and must show once; DC3 must find the product dc3 in spite of its
    // capitals.
    QCOMPARE(col2.count("C-dc1<"), 1);
    QCOMPARE(col2.count("C-dc3<"), 1);
    QVERIFY(col2.indexOf("C-dc1<") < col2.indexOf("C-dc3<"));
    QVERIFY(!col2.contains("C-dc4<"));
}

// Three products are all marked as new. The change to dc2 is slipped in through a hook between two
// steps of the same run.
void TestListingPages::productFlaggedDuringRunLeavesLaterPages()
{
    // The run reads its products once; a product it marks unusable after the
    // listings (as a picture step of the detail pages may) is left out of the
    // group pages written after that.
    PublishFixture fx(1, {{"Newitem", -1}, {"ShowCode", -1}});
    fx.addCategory("X", "Root", "X");
    for (const char* id : {"dc1", "dc2", "dc3"})
        fx.addProduct(id, "X", 60, 40, {{"ChkNew", -1}});
    // Copied by value into the lambda below. Calling through Hooks() from inside it would reach
    // the replacement itself and never end.
    const auto detailPages = Hooks().MakeProductPages;
    QVERIFY(detailPages);
    Hooks().MakeProductPages = [detailPages](PublishRun& run) {
        detailPages(run);
        // Placed after the real detail pages, so dc2 already has its listing entry and its own
        // page by the time it is flagged; only pages written later can leave it out.
        run.db().execute("UPDATE tblPictures SET Flag = -1 WHERE IDPict = 'dc2'");
    };
    QVERIFY(Publish(fx));
    const QString listing = fx.read("product_page/x.htm");
    // The listing was written before the change and still shows all three products.
    for (const char* code : {"C-dc1<", "C-dc2<", "C-dc3<"})
        QVERIFY2(listing.contains(code), code);
    QVERIFY(QFile::exists(QDir(fx.output()).filePath("product_page/dc2.htm")));
    const QString news = fx.read("product_page/newitems.htm");
    QVERIFY(news.contains("C-dc1<") && news.contains("C-dc3<"));
    QVERIFY(!news.contains("C-dc2<"));
}

// Each block publishes its own presentation with a different Gatewaypagetype and then reads the
// start page, icatalog.htm.
void TestListingPages::gatewayPages()
{
    // Type 2: blocks for the picked groups only, hot first.
    {
        PublishFixture fx(1, {{"Gatewaypagetype", 2}, {"CreateFullPage", 0}, {"ShowCode", -1}, {"Hotitem", -1}, {"Specialoffer", -1}});
        fx.addCategory("X", "Root", "X");
        fx.addProduct("dc1", "X", 60, 40);
        fx.addProduct("dc2", "X", 60, 40);
        fx.insert("tblProjectgatewaypgimgs", {{"Projectid", fx.projectId()}, {"Pictid", "dc1"}, {"type", 4}, {"sequenceno", 1}});
        fx.insert("tblProjectgatewaypgimgs", {{"Projectid", fx.projectId()}, {"Pictid", "dc2"}, {"type", 2}, {"sequenceno", 2}});
        QVERIFY(Publish(fx));
        const QString start = fx.read("icatalog.htm");
        QVERIFY(start.contains("Hot Items"));
        // New Items is neither switched on nor picked here. The search text includes the start of
        // a closing tag, so it looks for the words as a heading or link text.
        QVERIFY(!start.contains("New Items</"));
        QVERIFY(start.indexOf("Hot Items") < start.indexOf("Special Offers"));
        // This marker must have been replaced by the blocks and may not be left in the finished
        // page.
        QVERIFY(!start.contains("xxxPagecontentxxx"));
    }
    // Type 1: picked products by sequence; an excluded one is left out.
    {
        PublishFixture fx(1, {{"Gatewaypagetype", 1}, {"CreateFullPage", 0}, {"ShowCode", -1}, {"Newitem", -1}});
        fx.addCategory("X", "Root", "X");
        fx.addProduct("dc1", "X", 60, 40);
        fx.addProduct("dc2", "X", 60, 40);
        fx.addProduct("dc3", "X", 60, 40, {{"Flag", -1}});
        // The sequence runs against the order of creation: dc1 gets 3, dc2 gets 2 and dc3 gets 1.
        // Sorted by sequence that is dc3, dc2, dc1, and since dc3 is flagged, dc2 comes first.
        int seq = 3;
        for (const char* id : {"dc1", "dc2", "dc3"})
            fx.insert("tblProjectgatewaypgimgs", {{"Projectid", fx.projectId()}, {"Pictid", id}, {"type", 1}, {"sequenceno", seq--}});
        QVERIFY(Publish(fx));
        const QString start = fx.read("icatalog.htm");
        QVERIFY(start.contains("<Title>Gateway page</Title>"));
        QVERIFY(start.indexOf("C-dc2<") < start.indexOf("C-dc1<"));
        QVERIFY(!start.contains("C-dc3<"));
    }
    // Type 0 with listings by category: the first category listing.
    {
        PublishFixture fx(1, {{"Gatewaypagetype", 0}, {"CreateFullPage", 0}, {"Allimages", 0}, {"ShowCode", -1}});
        fx.addCategory("X", "Root", "Xylo");
        fx.addCategory("Y", "Root", "Yak");
        fx.addProduct("dc1", "Y", 60, 40);
        fx.addProduct("dc2", "X", 60, 40);
        QVERIFY(Publish(fx));
        // The start page repeats the first page of the first category listing.
        const QString start = fx.read("icatalog.htm");
        // The test does not fix which category comes first; it only asks that exactly one of the
        // two products is shown, and then picks the matching listing page.
        QCOMPARE(int(start.contains("C-dc1<")) + int(start.contains("C-dc2<")), 1);
        const QString first = fx.read(start.contains("C-dc1<") ? "product_page/y.htm" : "product_page/x.htm");
        // Cuts out the product table, from its opening tag up to the next closing one, so that
        // differences in the rest of the two pages do not matter.
        const auto table = [](const QString& page) {
            const int from = page.indexOf("<Table CellPadding=");
            return page.mid(from, page.indexOf("</Table>", from) - from);
        };
        QCOMPARE(table(start).count("class=collectionBorder"), 1);
        // Links on the start page carry product_page/ because it lies one level higher. Once that
        // is removed, the two tables must be identical.
        QCOMPARE(table(start).remove("product_page/"), table(first));
    }
}

// The products form a ring in the order A, B, C: the first one's previous link wraps round to the
// last, and the last one's next link returns to the first.
void TestListingPages::detailRingAndFields()
{
    PublishFixture fx(1, {{"IStyle", "1"}, {"IShowPrice", -1}, {"Discount", -1}, {"IShowName", -1},
                          {"IShowNotes", -1}, {"Enlargeview", -1}, {"Zoomview", -1}});
    fx.addCategory("X", "Root", "X");
    // The description mixes harmless markup with a script and a javascript: link, so a single page
    // shows what is kept and what is dropped.
    fx.addProduct("A", "X", 400, 300, {{"MainPrice", 120}, {"Discount", 20}, {"PriceInd", 100},
                                        {"htmlText", "<b>bold</b><script>bad()</script><a href='javascript:x()'>y</a>"}});
    fx.addProduct("B", "X", 60, 40);
    fx.addProduct("C", "X", 60, 40, {{"Flag", 0}});
    QVERIFY(Publish(fx));
    const QString a = fx.read("product_page/a.htm");
    QVERIFY(a.contains("<a href=\"c.htm\""));
    // On A's page the previous link, to C, stands before the next link, to B. On C's page the same
    // order gives B and then A.
    QVERIFY(a.indexOf("<a href=\"c.htm\"") < a.indexOf("<a href=\"b.htm\""));
    QVERIFY(fx.read("product_page/c.htm").indexOf("\"b.htm\"") < fx.read("product_page/c.htm").indexOf("\"a.htm\""));
    // The main price of 120 is struck out and the 100 from PriceInd follows as the price to pay.
    QVERIFY(a.contains("<strike> 120.00</strike><br>(Price) 100.00"));
    QVERIFY(a.contains("<b>bold</b>"));
    // The script's content has to go along with its tags; otherwise its code would be left on the
    // page as text.
    QVERIFY(!a.contains("bad()"));
    QVERIFY(!a.contains("javascript:"));
    // Larger view sized by the picture, zoom page over the copied picture.
    QVERIFY(a.contains("jkpopimage('fullsizeimgs/a.jpg',420,330,'')"));
    QVERIFY(QFile::exists(QDir(fx.output()).filePath("product_page/fullsizeimgs/a.jpg")));
    QVERIFY(a.contains("windowOpner('zoom/a.htm')"));
    const QString zoom = fx.read("product_page/zoom/a.htm");
    QVERIFY(zoom.contains("src=\"zoom.js\""));
    // The zoom page lies in a folder below product_page, so it reaches the copied picture one
    // level up.
    QVERIFY(zoom.contains("src='../a.jpg'"));
    QVERIFY(QFile::exists(QDir(fx.output()).filePath("product_page/zoom/zoom.js")));
    // No cart: no cart scripts.
    QVERIFY(!a.contains("nopcart.js"));
}

// Seven products make two groups of the strip, dc1 to dc6 and dc7 alone. Previous and Next move by
// group and not by product.
void TestListingPages::stripStyle()
{
    PublishFixture fx(1, {{"IStyle", "2"}});
    fx.addCategory("X", "Root", "X");
    for (int i = 1; i <= 7; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), "X", 60, 40);
    QVERIFY(Publish(fx));
    const QString first = fx.read("product_page/dc1.htm");
    QVERIFY(first.contains("<a href ='dc1.htm'"));
    QVERIFY(first.contains("<a href ='dc7.htm'"));
    // In the first group Previous is plain text, as there is nothing before it, while Next leads
    // to dc7, the first product of the second group.
    QVERIFY(first.contains("Previous </td>"));
    QVERIFY(first.contains("<a href='dc7.htm' style='text-decoration: none'>Next</a>"));
    const QString last = fx.read("product_page/dc7.htm");
    // Going back leads to dc6, the last product of the group before, and Next has no link because
    // this is the last group.
    QVERIFY(last.contains("<a href='dc6.htm'style='text-decoration: none'>Previous</a>"));
    QVERIFY(last.contains(" Next "));
    QVERIFY(first.contains("thumbs/th_dc1.jpg"));
    QVERIFY(QFile::exists(QDir(fx.output()).filePath("product_page/thumbs/th_dc1.jpg")));
}

// One publication fills all four optional sections of the detail pages. The ids dc12 and dc121 are
// chosen because one begins with the other, which is where file names could clash.
void TestListingPages::closeoutsAndSections()
{
    PublishFixture fx(1, {{"IStyle", "0"}, {"Additionalimgs", -1}, {"Seealso", -1}, {"Externalfiles", -1},
                          {"Annexure", -1}});
    fx.addCategory("X", "Root", "X");
    fx.addProduct("dc12", "X", 60, 40);
    fx.addProduct("dc121", "X", 60, 40);
    fx.addProduct("dc5", "X", 60, 40);
    // Close-outs 0 and 2 missing, 1 and 3 present.
    for (int i = 0; i < 4; ++i) {
        // The capital extension is deliberate: the full-size copy is expected as .png and the
        // picture shown on the page as .jpg.
        const QString name = QStringLiteral("co%1.PNG").arg(i);
        // Only co1 and co3 get a file, although all four get a row. The numbers in the output
        // follow the rows, so they are 1 and 3 with a gap, not 0 and 1.
        if (i % 2 == 1)
            fx.writePicture(QDir(DataFolderPath).filePath("Closeout/" + name), 120, 80);
        fx.insert("tblCloseout", {{"PictId", "dc12"}, {"CFileName", name}});
    }
    // A single row links the pair; the checks below expect the link on both products' pages.
    fx.insert("TblProductSeeAlso", {{"IdPict1", "dc12"}, {"IdPict2", "dc5"}});
    // Attachments: dc12's 11th copy and dc121's 1st copy must not collide.
    for (int i = 0; i < 12; ++i) {
        // Twelve attachments give the numbers 0 to 11. If id and number were simply joined, dc12
        // with 10 and dc121 with 0 would both become dc1210; the underscore keeps them apart.
        fx.env().writeFile(QStringLiteral("ZomeleKalto_Files/Images/EFA/f%1.pdf").arg(i), "x");
        fx.insert("TblExternalFile", {{"IDPict", "dc12"}, {"DesName", QStringLiteral("F%1").arg(i)}, {"WLFile", -1},
                                      {"FileName", QStringLiteral("f%1.pdf").arg(i)}});
    }
    fx.insert("TblExternalFile", {{"IDPict", "dc121"}, {"DesName", "G"}, {"WLFile", -1}, {"FileName", "f1.pdf"}});
    // WLFile 0 marks an entry whose target is the address in DesPath, so no file is copied for it.
    // This address must not reach the page.
    fx.insert("TblExternalFile", {{"IDPict", "dc121"}, {"DesName", "Web"}, {"WLFile", 0},
                                  {"DesPath", "javascript:alert(1)"}});
    fx.insert("TblDisplayBigSizeNote", {{"IDPict", "dc5"}, {"DesName", "Link"}, {"WLFile", 0},
                                        {"DesPath", "https://example.com/A"}, {"DesDisplayNote", "  "}});
    QVERIFY(Publish(fx));
    const QString p = fx.read("product_page/dc12.htm");
    QVERIFY(p.contains("closeout/dc12_1.jpg"));
    QVERIFY(p.contains("closeout/dc12_3.jpg"));
    QVERIFY(!p.contains("dc12_0.jpg"));
    QVERIFY(p.contains("closeout/fullsizeimgs/dc12_1.png"));
    // Same margins as for the main picture: 120 by 80 opens at 140 by 110.
    QVERIFY(p.contains("jkpopimage('closeout/fullsizeimgs/dc12_1.png',140,110,'')"));
    QVERIFY(p.contains("<a href='#additionalimgs'"));
    // See also both ways.
    QVERIFY(p.contains("<a href='dc5.htm'"));
    QVERIFY(fx.read("product_page/dc5.htm").contains("<a href='dc12.htm'"));
    // Attachment names.
    const QStringList ext = QDir(QDir(fx.output()).filePath("product_page/externalfiles")).entryList(QDir::Files);
    // Twelve copies for dc12 and one for dc121; the two web entries add none.
    QCOMPARE(ext.size(), 13);
    QVERIFY(ext.contains("dc12_11.pdf") && ext.contains("dc121_0.pdf"));
    // The attachments appear on the page in the order in which they were added.
    QVERIFY(p.indexOf("externalfiles/dc12_0.pdf") < p.indexOf("externalfiles/dc12_1.pdf"));
    const QString q = fx.read("product_page/dc121.htm");
    QVERIFY(!q.contains("javascript:"));
    // The web address keeps its case; a blank note adds no row.
    const QString r = fx.read("product_page/dc5.htm");
    QVERIFY(r.contains("href='https://example.com/A'"));
    QVERIFY(!r.contains("height=10>&nbsp;"));
    // No close-outs: no folder for dc121.
    QVERIFY(!q.contains("additionalimgs"));
}

// Feeds extraFieldsString() with rows made by a bare SELECT, so each value can be set without any
// product or offer in the tables.
void TestListingPages::offerFields()
{
    PublishFixture fx(2, {{"IShowExportName", -1}, {"IShowPrice", -1}, {"IShowAmount", -1}, {"IShowMOQty", -1}});
    auto run = fx.makeRun();
    run->state().RunProjectId = fx.projectId();
    QVERIFY(run->step04_ReadSettings());
    // The currency and the caption are part of the row's label, Rate (US$), and are set by hand
    // because no whole run is made here.
    run->state().PageCurrency = "US$";
    run->state().Captions.strRatecaption = "Rate";
    const zk::Recordset row = fx.db().query(
        "SELECT '  ' AS ExportName, 99.5 AS MainPrice, 12345.5 AS Amount, 0 AS MOQty");
    const QString out = extraFieldsString(*run, row);
    QVERIFY(out.contains("Rate (US$):-"));
    QVERIFY(out.contains("99.50"));
    QVERIFY(out.contains("12,345.50"));
    // Four fields are switched on, but the blank name and the quantity of 0 are skipped, which
    // leaves the price and the amount.
    QCOMPARE(Count(out, "<tr>"), 2);
    const zk::Recordset zero = fx.db().query("SELECT 'E' AS ExportName, 0 AS MainPrice, NULL AS Amount, 3 AS MOQty");
    const QString out2 = extraFieldsString(*run, zero);
    QVERIFY(!out2.contains("Rate"));
    // The opposite case: a price of 0 and a Null amount are skipped, while the name and the
    // quantity of 3 are shown.
    QCOMPARE(Count(out2, "<tr>"), 2);
}

// Names and codes with quotes and tags must show up in the pages as text, while the quote in the
// category id must neither upset the queries nor get into a file name.
void TestListingPages::hostileNamesAreText()
{
    PublishFixture fx(1, {{"ShowName", -1}, {"ShowCode", -1}, {"IShowName", -1}, {"IShowCode", -1}});
    fx.addCategory("X'1", "Root", "<script>alert(1)</script>");
    fx.addProduct("dc1", "X'1", 60, 40, {{"ItemName", "O'Brien \"x\" <b>"}, {"ItemCode", "<i>c</i>"}});
    QVERIFY(Publish(fx));
    // The id X'1 becomes x1.htm: lower case, with the quote dropped.
    const QString list = fx.read("product_page/x1.htm");
    // Needed because a page that does not exist reads as empty and would pass the next check
    // unnoticed.
    QVERIFY(!list.isEmpty());
    QVERIFY(!list.contains("<script>alert(1)"));
    QVERIFY(list.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    // Either way of writing the escaped apostrophe is accepted, as both show the same character.
    QVERIFY(list.contains("O&#39;Brien &quot;x&quot; &lt;b&gt;") || list.contains("O&#x27;Brien"));
    const QString detail = fx.read("product_page/dc1.htm");
    QVERIFY(!detail.contains("<i>c</i>"));
    // The raw form must be absent from the detail page too, which is built separately from the
    // listing.
    QVERIFY(!detail.contains("\"x\" <b>"));
}

QTEST_MAIN(TestListingPages)
#include "tst_listingpages.moc"
