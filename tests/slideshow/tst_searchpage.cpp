// The published search: index rows, the script and page files.
#include "../publishing/PublishFixture.h"
#include "PinnedLocale.h"

#include "core/SharedState.h"
#include "publishing/SearchPage.h"

#include <QDir>
#include <QtTest>

using namespace zk::publishing;

namespace {

// Publishes the search of small fixture projects and compares the written index row, script files
// and pages with exact texts. Each test fills the fixture's database, calls prepared() to get a
// run with its state and folders ready, then calls SearchPage, or the display and key helpers
// directly on one product row. The settings go in with the fixture, since prepared() reads them
// through step04_ReadSettings. An index row holds four fields split by '^': display text, link,
// picture cell and search key.
std::unique_ptr<PublishRun> prepared(PublishFixture& fx)
{
    auto run = fx.makeRun();
    RunState& st = run->state();
    st.RunProjectId = fx.projectId();
    st.OutputPath = fx.output();
    st.DocTypeLine = DocTypeLineText();
    st.PageCurrency = QStringLiteral("$");
    st.Captions.strItemcodecaption = QStringLiteral("Code");
    st.Captions.strPricecaption = QStringLiteral("Price");
    // Captions and values get different tags, so an expected text shows which of the two wrapped
    // each piece.
    st.ListCaptionFontOpen = QStringLiteral("<font size=2>");
    st.ListCaptionFontClose = QStringLiteral("</font>");
    st.ListValueFontOpen = QStringLiteral("<b>");
    st.ListValueFontClose = QStringLiteral("</b>");
    run->step04_ReadSettings();
    // The search files are read back from product_page; mkpath makes that folder together with any
    // missing parents before SearchPage runs.
    QDir().mkpath(run->productPagePath());
    return run;
}

// The first row of the product query.
zk::Recordset firstProduct(PublishRun& run)
{
    // The sort order is appended to the statement text, so ProductQuery must return SQL without an
    // ORDER BY of its own. The bound values travel separately in q.params.
    const SqlText q = ProductQuery(run);
    return run.db().query(q.sql + QStringLiteral(" ORDER BY [Index]"), q.params);
}

// Switches are stored as -1 for on and 0 for off. In ToolTip, xxNamexx is replaced by the
// product's name: "Blue vase" gives Alt=blue vase in the row.
const QVariantMap kExampleSettings{{"ShowName", -1}, {"ShowCode", -1}, {"ShowPrice", -1}, {"IShowPrice", -1},
                                   {"Discount", 0}, {"CellHAlign", "center"}, {"ToolTip", "xxNamexx"},
                                   {"SearchPage", -1}};

}  // namespace

class TestSearchPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exampleRowByteForByte();
    void displayText_data();
    void displayText();
    void unsafeValuesCannotBreakTheRow();
    void filesAndContactPage();
    void noContactPageWithProductPages();
    void categoryPathRebuiltPerCategoryChange();
};

// The texts below are written as a C desktop shows them.
void TestSearchPage::initTestCase()
{
    PinCLocale();
}

void TestSearchPage::exampleRowByteForByte()
{
    PublishFixture fx(1, kExampleSettings);
    fx.addProduct(QStringLiteral("dc7"), QStringLiteral("Root"), 100, 80,
                  {{"ItemCode", "A1"}, {"ItemName", "Blue vase"}, {"Dimension", "30 x 20 cm"}, {"MainPrice", 12.5}});
    fx.db().execute(QStringLiteral("UPDATE Images SET includeimage = -1, fullpglink = 1, fullpgpath = 'dc7.htm'"));
    fx.insert(QStringLiteral("TblKeyword"), {{"KeywordName", "Glass"}});
    fx.insert(QStringLiteral("TblKeyword"), {{"KeywordName", "Flowers"}});
    // The ids 1 and 2 rely on the two TblKeyword rows above being the first in the table, so Glass
    // is 1 and Flowers is 2.
    fx.insert(QStringLiteral("TblProductKeyword"), {{"ProductID", "dc7"}, {"KeywordId", 1}});
    fx.insert(QStringLiteral("TblProductKeyword"), {{"ProductID", "dc7"}, {"KeywordId", 2}});
    auto run = prepared(fx);
    SearchPage(*run, true);
    const QString index = fx.read(QStringLiteral("product_page/jse_search.js"));
    // The display text keeps its blanks, while the key is lower case without them: "30 x 20 cm"
    // becomes 30x20cm. Every key part ends in a comma, the price is written as currency, dash and
    // amount ($-12.50), and the keywords come last.
    const QString row = QStringLiteral(
        "s[0] =\"<font size=2>blue vase (Code - a1, <font size=2>Price ($) - </font><b>12.50</b>)</font>^dc7.htm^"
        "<table><tr><td align=center><A href='dc7.htm' target=_blank style='text-decoration: none'><img border=0 "
        "src=th_images/th_dc7.jpg Alt=blue vase border=0></A></td></tr></table>^bluevase,a1,30x20cm,$-12.50,glass,"
        "flowers,\";\r\n");
    // Matching from the start of the file also proves that the first row follows directly after
    // the three header lines.
    QVERIFY(index.startsWith(QStringLiteral("var s = new Array();\r\nvar include_num = 1;\r\nvar bold = 0;\r\n") + row));
    QVERIFY(index.contains(QStringLiteral("function out_jse()")));
}

void TestSearchPage::displayText_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QVariantMap>("product");
    QTest::addColumn<int>("pageLink");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("key");
    // The ampersand and the apostrophe are dropped, which leaves two blanks in the display text
    // and none in the key. The code cdc1 and the price 10.50 come from the fixture, and the key
    // carries them although their switches are off.
    QTest::newRow("name only") << QVariantMap{{"ShowName", -1}} << QVariantMap{{"ItemName", "Vase & Bowl's"}} << 1
                               << "<font size=2>vase  bowls</font>^dc1.htm" << "vasebowls,cdc1,$-10.50,";
    // A null name leaves no part in the key, and the bracketed code keeps its leading blank.
    QTest::newRow("code only") << QVariantMap{{"ShowCode", -1}} << QVariantMap{{"ItemName", QVariant()}} << 1
                               << "<font size=2> (Code - cdc1)</font>^dc1.htm" << "cdc1,$-10.50,";
    QTest::newRow("price without switches")
        << QVariantMap{{"IShowPrice", -1}} << QVariantMap{{"ItemName", QVariant()}, {"ItemCode", QVariant()}} << 1
        << " (<font size=2>Price ($) - </font><b>10.50</b>)^dc1.htm" << "$-10.50,";
    // ShowPrice alone gives just the empty font pair, because the price text needs IShowPrice. A
    // page link of 0 sends the row to productinfo.htm instead of the product's own page.
    QTest::newRow("ShowPrice without IShowPrice") << QVariantMap{{"ShowPrice", -1}} << QVariantMap{} << 0
                                                  << "<font size=2></font>^productinfo.htm" << "namedc1,cdc1,$-10.50,";
    // A price of -3 disappears from both the display text and the key.
    QTest::newRow("no price below zero") << QVariantMap{{"IShowPrice", -1}} << QVariantMap{{"MainPrice", -3}} << 1
                                         << "^dc1.htm" << "namedc1,cdc1,";
    // With the project's Discount switch on and a product discount other than 0, PriceInd (850)
    // replaces MainPrice (1000) in both texts.
    QTest::newRow("discounted") << QVariantMap{{"IShowPrice", -1}, {"Discount", -1}}
                                << QVariantMap{{"MainPrice", 1000}, {"Discount", 150}, {"PriceInd", 850}} << 1
                                << " (<font size=2>Price ($) - </font><b>850.00</b>)^dc1.htm" << "namedc1,cdc1,$-850.00,";
    // A product discount of 0 keeps MainPrice even though PriceInd is filled. The thousands comma
    // stays in the key, so this price reads as two comma parts there.
    QTest::newRow("not discounted") << QVariantMap{{"IShowPrice", -1}, {"Discount", -1}}
                                    << QVariantMap{{"MainPrice", 1000}, {"Discount", 0}, {"PriceInd", 850}} << 1
                                    << " (<font size=2>Price ($) - </font><b>1,000.00</b>)^dc1.htm"
                                    << "namedc1,cdc1,$-1,000.00,";
    // The line break turns into a backslash and the letter n, which keeps the script string on one
    // line: "30 X", break, "20" gives 30x\n20.
    QTest::newRow("dimension with line break") << QVariantMap{} << QVariantMap{{"Dimension", "30 X\r\n20"}} << 1
                                               << "^dc1.htm" << "namedc1,cdc1,30x\\n20,$-10.50,";
}

void TestSearchPage::displayText()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QVariantMap, product);
    QFETCH(int, pageLink);
    QFETCH(QString, display);
    QFETCH(QString, key);
    // All five switches start at 0 and the data row's settings overwrite them, so a row names only
    // what it turns on.
    QVariantMap s{{"ShowName", 0}, {"ShowCode", 0}, {"ShowPrice", 0}, {"IShowPrice", 0}, {"Discount", 0}};
    s.insert(settings);
    PublishFixture fx(1, s);
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 100, 80, product);
    fx.db().execute(QStringLiteral("UPDATE Images SET includeimage = -1, fullpglink = ?, fullpgpath = 'dc1.htm'"),
                    {pageLink});
    auto run = prepared(fx);
    const zk::Recordset rs = firstProduct(*run);
    QCOMPARE(makeDisplayStr(*run, rs, false), display);
    QCOMPARE(makeKeyStr(*run, rs), key);
}

void TestSearchPage::unsafeValuesCannotBreakTheRow()
{
    PublishFixture fx(1, kExampleSettings);
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 100, 80,
                  {{"ItemName", "<img src=x onerror=alert(1)>"}, {"ItemCode", "x\"y^z\\"}});
    fx.db().execute(
        QStringLiteral("UPDATE Images SET includeimage = -1, fullpglink = 2, fullpgpath = 'javascript:alert(1)'"));
    auto run = prepared(fx);
    // Set after prepared(), which would otherwise overwrite the caption and the currency.
    run->state().Captions.strPricecaption = QStringLiteral("Pr\"ice^ <b>");
    run->state().PageCurrency = QStringLiteral("\"$\"");
    SearchPage(*run, true);
    const QString index = fx.read(QStringLiteral("product_page/jse_search.js"));
    // Sections count from 0: 0 to 2 are the header lines, so 3 is the first index row.
    const QString row = index.section(QStringLiteral("\r\n"), 3, 3);
    QVERIFY(row.startsWith(QStringLiteral("s[0] =\"")) && row.endsWith(QStringLiteral("\";")));
    // Cuts the 7 characters of s[0] =" from the front and the 2 of "; from the end, 9 in all,
    // leaving the text between the quotes.
    const QString inner = row.mid(7, row.size() - 9);
    QVERIFY(!inner.contains(QLatin1Char('"')));
    // Exactly three separators means four fields, so a '^' inside a code or caption must not get
    // through as it is.
    QCOMPARE(inner.count(QLatin1Char('^')), 3);
    QVERIFY(!inner.contains(QStringLiteral("<img src=x")));
    QVERIFY(!inner.contains(QStringLiteral("javascript:")));
    // The quote in the caption is dropped, '^' and the angle brackets become entities, and the
    // currency loses its quotes.
    QVERIFY(inner.contains(QStringLiteral("Price&#94; &lt;b&gt; ($)")));
    // The row's link is empty: no page to go to.
    QCOMPARE(inner.section(QLatin1Char('^'), 1, 1), QString());
}

void TestSearchPage::filesAndContactPage()
{
    QVariantMap s = kExampleSettings;
    s.insert(QStringLiteral("CreateFullPage"), 0);
    PublishFixture fx(1, s);
    // Fax is empty and email is null, so both forms of a blank field are covered; neither may
    // leave a label on the contact page.
    fx.db().execute(QStringLiteral("UPDATE Person SET Address = 'Main St 1', Phone = '123', Fax = '', email = NULL"));
    auto run = prepared(fx);
    run->state().FullPageHeader = QStringLiteral("<h1>Acme</h1>");
    SearchPage(*run, true);
    const QStringList files = fx.tree();
    for (const char* f : {"jse_search.js", "jse_form.js", "form.html", "results.html", "productinfo.htm"})
        QVERIFY2(files.contains(QStringLiteral("product_page/") + QLatin1String(f)), f);
    // The project has no products, so the script functions follow the header lines directly, with
    // no s[0] row between.
    QVERIFY(fx.read(QStringLiteral("product_page/jse_search.js"))
                .startsWith(QStringLiteral("var s = new Array();\r\nvar include_num = 1;\r\nvar bold = 0;\r\nvar jse_typed")));
    QVERIFY(fx.read(QStringLiteral("product_page/jse_form.js"))
                .startsWith(QStringLiteral("// ---------- script properties ----------\r\nvar results_location = "
                                           "'results.html';\r\n// ---------- end of script properties ----------\r\n")));
    const QString info = fx.read(QStringLiteral("product_page/productinfo.htm"));
    // The page header goes in as markup, unlike the company name below, whose ampersand is
    // escaped.
    QVERIFY(info.contains(QStringLiteral("<tr><td>") + QStringLiteral("<h1>Acme</h1></td></tr>")));
    QVERIFY(info.contains(QStringLiteral("<tr><td align=center><b>Acme &amp; Sons</b></td></tr>")));
    QVERIFY(info.contains(QStringLiteral("<b>Tel : 123</b>")));
    QVERIFY(!info.contains(QStringLiteral("Fax : ")));
    QVERIFY(!info.contains(QStringLiteral("Email : ")));
    QVERIFY(info.endsWith(QStringLiteral("</body>\r\n</html>")));
    const QString results = fx.read(QStringLiteral("product_page/results.html"));
    QVERIFY(results.contains(QStringLiteral("<input type='button' value='Go' onClick='search_form(jse_Form)'>")));
    QVERIFY(results.contains(QStringLiteral("<script language='JavaScript1.3' type='text/javascript'>num_jse()</script> "
                                            "product(s) found\r\n")));
}

void TestSearchPage::noContactPageWithProductPages()
{
    QVariantMap s = kExampleSettings;
    s.insert(QStringLiteral("CreateFullPage"), -1);
    PublishFixture fx(1, s);
    auto run = prepared(fx);
    // Two inputs differ from filesAndContactPage: CreateFullPage is -1 and the second argument is
    // false. The contact page and form.html are then absent, while results.html is still written.
    SearchPage(*run, false);
    const QStringList files = fx.tree();
    QVERIFY(!files.contains(QStringLiteral("product_page/productinfo.htm")));
    QVERIFY(!files.contains(QStringLiteral("product_page/form.html")));
    QVERIFY(files.contains(QStringLiteral("product_page/results.html")));
}

void TestSearchPage::categoryPathRebuiltPerCategoryChange()
{
    PublishFixture fx(1, kExampleSettings);
    fx.addCategory(QStringLiteral("CatA"), QStringLiteral("Root"), QStringLiteral("Vases"));
    fx.addCategory(QStringLiteral("CatB"), QStringLiteral("Root"), QStringLiteral("Bowls"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("CatA"));
    fx.addProduct(QStringLiteral("dc2"), QStringLiteral("CatA"));
    fx.addProduct(QStringLiteral("dc3"), QStringLiteral("CatB"));
    fx.addProduct(QStringLiteral("dc4"), QStringLiteral("CatA"));
    fx.db().execute(QStringLiteral("UPDATE Images SET includeimage = -1"));
    auto run = prepared(fx);
    QStringList calls;
    // Stands in for the real path builder: it notes each category asked for and leaves a
    // recognisable path in the run state.
    run->hooks().getCatlevelstr = [&calls](PublishRun& r, const QString& id, int) {
        calls << id;
        r.state().CatLevelPath = QStringLiteral("Trail ") + id;
    };
    SearchPage(*run, true);
    // dc2 shares CatA with dc1, so it causes no call. dc4 returns to CatA after CatB and does
    // cause one: a row is compared with the one before it, not with all categories seen.
    QCOMPARE(calls, (QStringList{"CatA", "CatB", "CatA"}));
    // The path closes the key in lower case without blanks, "Trail CatB" as trailcatb, and has no
    // comma after it.
    QVERIFY(fx.read(QStringLiteral("product_page/jse_search.js")).contains(QStringLiteral(",trailcatb\";")));
}

QTEST_MAIN(TestSearchPage)
#include "tst_searchpage.moc"
