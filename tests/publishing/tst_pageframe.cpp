// The page frame: font formats, styles, body attributes, footer, sub-navigation,
// menus, page scripts and value helpers, and the listing page names.
#include "PublishFixture.h"

#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"
#include "publishing/ListingPageNames.h"
#include "publishing/Navigation.h"
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::publishing;

namespace {
const QString kFont = QStringLiteral("<font face=Verdana size=2 color=000000>quisp</font>^Name=Verdana size=2");
}

// Qt Test runs the slots in order of declaration and calls a slot ending in _data first, to fill
// the rows for the slot of the same name. Most tests put settings and rows into a PublishFixture,
// make a run from it, let step 4 read the settings and then call one page function. The text that
// function returns, or the run state it fills, is compared with literal HTML, so blanks, quotes
// and CRLF line ends count.
class TestPageFrame : public QObject {
    Q_OBJECT
private slots:
    void fontFormatSplit_data();
    void fontFormatSplit();
    void fontFormatWithoutSampleFails();
    void blockStyle_data();
    void blockStyle();
    void blockCellSpacing();
    void bodyWidthAlignment_data();
    void bodyWidthAlignment();
    void footerAndSubNavigationOrder();
    void footerDocuments();
    void layoutTableNavigationWidth_data();
    void layoutTableNavigationWidth();
    void menuOverFourLevelTree();
    void extraLinksBar_data();
    void extraLinksBar();
    void namesShowAsText();
    void altValueTokens_data();
    void altValueTokens();
    void windowOpenerScript_data();
    void windowOpenerScript();
    void translationScript_data();
    void translationScript();
    void currency_data();
    void currency();
    void listingPageNames();
    void longCaptionsGiveShortUniqueNames();
    void headerLinks_data();
    void headerLinks();
    void hostileDesignValuesNeverReachPages();
    void pagesDeclareUtf8_data();
    void pagesDeclareUtf8();
};

// A stored format is a sample word, quisp, wrapped in tags, then a caret and a description. "open"
// is what must stand before the sample, "close" what stands between the sample and the caret.
void TestPageFrame::fontFormatSplit_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    // Cut at the caret, the format ends in "</strong></font>". What stands before quisp is the
    // opening half, the rest the closing half, and the description behind the caret appears in
    // neither.
    QTest::newRow("stored by the program")
        << "<font face=Verdana size=2 color=000000><strong>quisp</strong></font>^Name=Verdana size=2 color=#000000"
        << "<font face=Verdana size=2 color=000000><strong>" << "</strong></font>";
    // The double quotes around Arial come back as single ones, so the result differs from the
    // stored text here.
    QTest::newRow("double quotes become single") << "<font face=\"Arial\">quisp</font>^x" << "<font face='Arial'>"
                                                 << "</font>";
    // With nothing before the sample the opening half is empty, while the closing half is still
    // found.
    QTest::newRow("sample first") << "quisp</b>^x" << "" << "</b>";
    QTest::newRow("caret right behind") << "<b>quisp^x" << "<b>" << "";
    // An empty format is accepted and gives two empty halves. It is not treated like a filled
    // format without a sample, which throws in the next test.
    QTest::newRow("empty") << "" << "" << "";
}

// The flag picks the half: false returns the opening tags, true the closing ones.
void TestPageFrame::fontFormatSplit()
{
    QFETCH(QString, format);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QCOMPARE(GetFFormatString(format, false), open);
    QCOMPARE(GetFFormatString(format, true), close);
}

// Two formats that cannot be split: the first has a caret but no sample word, the second has the
// sample but no caret. Both must throw AppError instead of returning half a tag pair.
void TestPageFrame::fontFormatWithoutSampleFails()
{
    QVERIFY_THROWS_EXCEPTION(zk::AppError, GetFFormatString(QStringLiteral("<b></b>^x"), true));
    QVERIFY_THROWS_EXCEPTION(zk::AppError, GetFFormatString(QStringLiteral("<b>quisp</b>"), true));
}

// The settings override the fixture's own values, and the block number picks the style class: 4
// gives .pagefooterformat, 5 gives .collectionsubnavigation.
void TestPageFrame::blockStyle_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("css");
    const QString head = "<STYLE>\r\n.pagefooterformat\r\n{\r\n";
    // With no settings given the rule is still written, only empty, so the class exists for the
    // cells that name it.
    QTest::newRow("plain") << QVariantMap{} << 4 << head + "}\r\n</STYLE>";
    // A border flag of -1 means on. Width 2 and colour #112233 become four declarations in the
    // order right, top, left, bottom, then the background, which ends without a semicolon. The
    // comparison is exact, so a change of order fails here too.
    QTest::newRow("border and background")
        << QVariantMap{{"PageFooterbd", -1}, {"pageFooterbdwidth", 2}, {"pageFooterbdcolor", "#112233"},
                       {"pageFooterbgcolor", "#eeeeee"}}
        << 4
        << head + " BORDER-RIGHT: #112233 2px solid;\r\n BORDER-TOP: #112233 2px solid;\r\n"
                  " BORDER-LEFT: #112233 2px solid;\r\n BORDER-BOTTOM: #112233 2px solid;\r\n"
                  " Background-Color: #eeeeee\r\n}\r\n</STYLE>";
    // Width 0 drops the four border lines although the flag is on; the background does not depend
    // on them and stays.
    QTest::newRow("border of width 0") << QVariantMap{{"PageFooterbd", -1}, {"pageFooterbdwidth", 0},
                                                      {"pageFooterbdcolor", "#112233"}, {"pageFooterbgcolor", "#eeeeee"}}
                                       << 4 << head + " Background-Color: #eeeeee\r\n}\r\n</STYLE>";
    // A colour of two blanks counts as no colour. The border is left out even with the flag on and
    // a width of 1, since a border line without its colour would be incomplete.
    QTest::newRow("blank border colour") << QVariantMap{{"SubNavbd", -1}, {"SubNavbdwidth", 1}, {"SubNavbdcolor", "  "}}
                                         << 5 << "<STYLE>\r\n.collectionsubnavigation\r\n{\r\n}\r\n</STYLE>";
}

void TestPageFrame::blockStyle()
{
    QFETCH(QVariantMap, settings);
    QFETCH(int, block);
    QFETCH(QString, css);
    PublishFixture fx(1, settings);
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    QCOMPARE(fullpgContentCSS(*run, block), css);
}

// One function gives three shapes. With text and false it returns a whole table cell with class,
// alignment, height and width; with true only the text in its font tags, for a caller that has its
// own cell; with empty text only the attributes, with a blank at each end so that they fit inside
// a tag.
void TestPageFrame::blockCellSpacing()
{
    PublishFixture fx(1, {{"FullContentAlignV", "Left"}});
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    QCOMPARE(fullpgContentCSSreference(*run, 1, "Red", false, 200),
             QStringLiteral("<td class=fullpgcontentformat align=Left height=18  width=200 >\r\n"
                            "<font face=Verdana size=2 color=000000>Red</font></td>\r\n"));
    QCOMPARE(fullpgContentCSSreference(*run, 1, "Red", true, 200),
             QStringLiteral("<font face=Verdana size=2 color=000000>Red</font>"));
    QCOMPARE(fullpgContentCSSreference(*run, 4, "", false, 0), QStringLiteral(" align=Center height=18 "));
}

// The width follows from the thumbnail size on listing pages (180 gives 840, 150 gives 780) and is
// 742 on a detail page, page type 1, even with thumbnails of 180. Alignment 0 is left, 1 is
// centre.
void TestPageFrame::bodyWidthAlignment_data()
{
    QTest::addColumn<int>("thumbSize");
    QTest::addColumn<int>("widthMode");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("pageType");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("alignAttr");
    QTest::newRow("large thumbnails") << 180 << 0 << 0 << 0 << "width=840" << "align='left'";
    QTest::newRow("other thumbnails") << 150 << 0 << 1 << 0 << "width=780" << "align='center'";
    QTest::newRow("detail page") << 180 << 0 << 1 << 1 << "width=742" << "align='center'";
    // Width mode 1 gives 100% and must not touch the alignment. The align setting of 0 would
    // otherwise write align='left', so finding the old text proves the attribute was left alone.
    QTest::newRow("full width keeps alignment") << 112 << 1 << 0 << 0 << "width=100%" << "earlier";
}

void TestPageFrame::bodyWidthAlignment()
{
    QFETCH(int, thumbSize);
    QFETCH(int, widthMode);
    QFETCH(int, align);
    QFETCH(int, pageType);
    QFETCH(QString, width);
    QFETCH(QString, alignAttr);
    PublishFixture fx(1, {{"ThumbSize", thumbSize}, {"catalogpgswidth", widthMode}, {"catalogpgsalign", align}});
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    // A marker is planted before the call. A row that expects "earlier" shows the attribute was
    // not written, the other rows show it was replaced.
    run->state().BodyAlignAttr = QStringLiteral("earlier");
    body_width_alignment(*run, pageType);
    QCOMPARE(run->state().BodyWidthAttr, width);
    QCOMPARE(run->state().BodyAlignAttr, alignAttr);
    QCOMPARE(run->state().BodyHeightAttr, QStringLiteral("height=800"));
}

// The same three links come in a different order in the two places: cart, search, slides in the
// footer, but search, slides, cart in the bar. The test sets the captions and CartWritten by hand,
// since the steps it calls are not the ones that write a cart.
void TestPageFrame::footerAndSubNavigationOrder()
{
    PublishFixture fx(1, {{"SearchPage", -1}, {"SlideShow", -1}});
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    RunState& st = run->state();
    st.CartWritten = true;
    st.strSearchcaption = "Search";
    st.strSlideshowcaption = "Slides";
    st.strReviewcartcaption = "Cart";
    const QString footer = footerstring(*run, "", "", "", "", "", 0);
    const qsizetype cart = footer.indexOf("Cart"), search = footer.indexOf("Search"), slides = footer.indexOf("Slides");
    // indexOf gives -1 for a missing text. Testing the first position against 0 and then strictly
    // rising positions proves that the three captions are present as well as in order.
    QVERIFY(cart >= 0 && cart < search && search < slides);
    QVERIFY(footer.contains("href='shoppingcart/managecart.html'"));
    QVERIFY(footer.contains("windowOpner('form.html')"));
    // The last argument decides what the links are relative to. With 0 the cart is
    // shoppingcart/managecart.html, as seen from inside product_page; with 2 the same page gets
    // the product_page/ prefix, as seen from the folder above.
    QVERIFY(footerstring(*run, "", "", "", "", "", 2).contains("href='product_page/shoppingcart/managecart.html'"));
    QVERIFY(footer.startsWith("<table  width=100% class=pagefooterformat><tr>"));

    // Here true asks for the links with the product_page/ prefix.
    const QString bar = collectionsubnavigation(*run, true);
    const qsizetype s2 = bar.indexOf("Search"), sl2 = bar.indexOf("Slides"), c2 = bar.indexOf("Cart");
    QVERIFY(s2 >= 0 && s2 < sl2 && sl2 < c2);
    QVERIFY(bar.contains("windowOpner('product_page/slide.htm')"));
    QVERIFY(bar.contains("href='product_page/shoppingcart/managecart.html'"));

    // Nothing on: no links row, and an empty bar.
    PublishFixture fx2(1);
    auto run2 = fx2.makeRun();
    QVERIFY(run2->step04_ReadSettings());
    // The footer need not be empty without links, so the test looks for cellspacing=7, which marks
    // the links row. The bar holds nothing but links and therefore comes back as an empty string.
    QVERIFY(!footerstring(*run2, "", "", "", "", "", 0).contains("cellspacing=7"));
    QCOMPARE(collectionsubnavigation(*run2, false), QString());
}

// A footer document is either a stored file (flag -1), which is copied into the site, or a web
// address (flag 0), which is linked as it stands. The row holds one of each.
void TestPageFrame::footerDocuments()
{
    PublishFixture fx(1);
    fx.insert("TblFAQ", {{"FAQDesName", "Questions"}, {"FAQDesPath", "C:\\docs\\Faq.PDF"}, {"FAQWLFile", -1},
                         {"FAQFileName", "faq1.pdf"}, {"DesName", "Terms"}, {"DesPath", "https://example.com/terms"},
                         {"WLFile", 0}});
    // The stored copy is called faq1.pdf, but the published name comes from the path
    // C:\docs\Faq.PDF: its last part in lower case, faq.pdf. FAQFileName only finds the source.
    fx.env().writeFile("ZomeleKalto_Files/Images/PersionalInfo/faq1.pdf", "%PDF");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    QVERIFY(run->step09_ProjectRow());
    run->state().PubCaptionCompanyFaq = "FAQ";
    run->state().PubCaptionTermsAndConditions = "Terms & Conditions";
    pageFooter(*run);
    QVERIFY(QFile::exists(fx.output() + "/product_page/personal_info/faq.pdf"));
    const RunState& st = run->state();
    // FooterTable is for pages inside product_page and FooterTableRoot for pages one folder up, so
    // the copied file needs a different path in each. A web address is the same in both.
    QVERIFY(st.FooterTable.contains("href='personal_info/faq.pdf'"));
    QVERIFY(st.FooterTableRoot.contains("href='product_page/personal_info/faq.pdf'"));
    QVERIFY(st.FooterTable.contains("href='https://example.com/terms'"));
    QVERIFY(st.FooterTableRoot.contains("href='https://example.com/terms'"));
    QVERIFY(st.FooterTable.contains("Terms &amp; Conditions"));
    // The year is read when the test runs, because the footer carries the current year. The
    // ampersand of the company name must arrive escaped.
    QVERIFY(st.FooterTable.contains("Acme &amp; Sons " + QString::number(QDate::currentDate().year())));
    QVERIFY(st.FooterStyleBlock.contains(".pagefooterformat"));

    // A stored file name that is a path is skipped and logged.
    fx.db().execute("UPDATE TblFAQ SET FAQFileName = '../../evil.pdf'");
    // A second run has its own state, so the log and the footer checked below come from this pass
    // alone. The copy made by the first run may still lie in the output folder, which is why the
    // footer is searched and not the folder.
    auto run2 = fx.makeRun();
    QVERIFY(run2->step04_ReadSettings());
    QVERIFY(run2->step09_ProjectRow());
    run2->state().PubCaptionCompanyFaq = "FAQ";
    pageFooter(*run2);
    QVERIFY(run2->state().LogText.contains("Document name skipped"));
    QVERIFY(!run2->state().FooterTable.contains("faq.pdf"));
}

// The width is in pixels when the percent flag is 0. With the flag at -1, a width that is blank or
// null falls back to 23 percent.
void TestPageFrame::layoutTableNavigationWidth_data()
{
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("cell");
    QTest::newRow("pixels") << QVariant(180) << 0 << "width=180 height=100%>";
    QTest::newRow("blank width") << QVariant("  ") << -1 << "width=23% height=100%>";
    QTest::newRow("null width") << QVariant() << -1 << "width=23% height=100%>";
}

void TestPageFrame::layoutTableNavigationWidth()
{
    QFETCH(QVariant, width);
    QFETCH(int, percent);
    QFETCH(QString, cell);
    PublishFixture fx(1, {{"NevigationPenWisth", width}, {"NevigationPenWisthin", percent}});
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    RunState& st = run->state();
    // Made-up tags stand for the menus and footers, so a search in the page shows which of the two
    // sets was used: the plain one for false, the root one for true.
    st.NavigationMenu = "<menu>";
    st.NavigationMenuRoot = "<rootmenu>";
    st.FooterTable = "<foot>";
    st.FooterTableRoot = "<rootfoot>";
    const QString page = mergeInmaintable(*run, "<content>", false);
    QVERIFY2(page.contains(cell), qPrintable(page));
    QVERIFY(page.contains("<menu>") && page.contains("<content>") && page.contains("<foot>"));
    QVERIFY(!page.contains("<tr>\r\n<td  valign='top'>"));   // no header row without a listing header
    // An empty content text leaves out the content cell altogether, while the menu and the footer
    // are still placed.
    const QString root = mergeInmaintable(*run, "", true);
    QVERIFY(root.contains("<rootmenu>") && root.contains("<rootfoot>"));
    QVERIFY(!root.contains("<td valign=top>\r\n"));           // no content cell
}

// A category is linked only if it has included products of its own. Without them it shows as a
// plain heading when something below it is linked, and is left out when nothing is. The menu goes
// three levels deep.
void TestPageFrame::menuOverFourLevelTree()
{
    PublishFixture fx(1, {{"Categorywise", -1}, {"Allimages", 0}});
    // A (no products) > A1 (products) > A11 (products) > A111 (products, too deep)
    // B (products, all excluded) > B1 (products)
    // C: nothing below
    fx.addCategory("CatA", "Root", "Alpha");
    fx.addCategory("CatAx", "CatA", "Alpha one");
    fx.addCategory("CatAxx", "CatAx", "Alpha deep");
    fx.addCategory("CatAxxx", "CatAxx", "Alpha deeper");
    fx.addCategory("CatB", "Root", "Beta");
    fx.addCategory("CatBx", "CatB", "Beta one");
    fx.addCategory("CatC", "Root", "Gamma");
    fx.addProduct("dc1", "CatAx");
    fx.addProduct("dc2", "CatAxx");
    fx.addProduct("dc3", "CatAxxx");
    fx.addProduct("dc4", "CatB");
    fx.addProduct("dc5", "CatBx");
    // The order matters: first every product is included, then dc4 is taken out. That leaves Beta
    // without a listing of its own, though Beta one below it still has one.
    fx.db().execute("UPDATE Images SET includeimage = -1");
    fx.db().execute("UPDATE Images SET includeimage = 0 WHERE PictId = 'dc4'");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    run->state().PubCaptionCategory = "Categories";
    // The menu links to the names handed out here, for example CatAx becomes catax.htm, so the
    // names must be built before the menu.
    BuildListingPageNames(*run);
    const QString menu = MakeNavigationMenu(*run, true);
    QVERIFY(menu.startsWith("<table width='100%' cellpadding=0 cellspacing=0>"));
    QVERIFY(menu.contains("Categories"));
    QVERIFY(menu.contains(">Alpha</font>"));                          // heading, no link
    // The search text includes ".htm", because "cata" alone would also match the links to
    // catax.htm and cataxx.htm.
    QVERIFY(!menu.contains("href=cata.htm"));
    QVERIFY(menu.contains("<a href=catax.htm style=\"text-decoration: none\">"));
    QVERIFY(menu.contains("<a href=cataxx.htm"));
    QVERIFY(!menu.contains("cataxxx") && !menu.contains("Alpha deeper"));   // fourth level
    QVERIFY(menu.contains(">Beta</font>") && !menu.contains("href=catb.htm"));
    QVERIFY(menu.contains("href=catbx.htm"));
    QVERIFY(!menu.contains("Gamma"));
    // Alpha comes first in the tree but has no page, so the key kept in the run state is that of
    // the first category that got a link.
    QCOMPARE(run->state().ListingKey, QStringLiteral("CatAx"));      // first linked category
    QVERIFY(menu.indexOf("Alpha one") < menu.indexOf("Beta"));
    // With false the links carry the product_page/ prefix, for a menu on a page outside that
    // folder.
    const QString root = MakeNavigationMenu(*run, false);
    QVERIFY(root.contains("<a href=product_page/catax.htm"));
}

// The two rows cover both layouts and both places. Inside product_page the enquiry page needs no
// prefix and the store page needs ../; at the root it is the other way round, with product_page/
// before the enquiry page and nothing before the store.
void TestPageFrame::extraLinksBar_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("inPages");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("lacks");
    // The vertical bar must leave out the new items link, which the horizontal one shows. The two
    // blanks before "style" are part of the written link and of the search text.
    QTest::newRow("vertical in product_page")
        << true << true << QStringList{"windowOpner('enquiry.htm')", "<A href='../store.htm'"}
        << QStringList{"newitems.htm  style"};
    QTest::newRow("horizontal at root")
        << false << false
        << QStringList{"windowOpner('product_page/enquiry.htm')", "<A href='store.htm'",
                       "<a href=product_page/entirecatalogue.htm  style", "product_page/newitems.htm  style"}
        << QStringList{};
}

// New items and hot items are both switched on, but the only product is marked new. A switched-on
// page without products must therefore get no link.
void TestPageFrame::extraLinksBar()
{
    QFETCH(bool, vertical);
    QFETCH(bool, inPages);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, lacks);
    PublishFixture fx(5, {{"responseSheet", -1}, {"Newitem", -1}, {"Hotitem", -1}});
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1", 10, 10, {{"ChkNew", -1}});
    fx.db().execute("UPDATE Images SET includeimage = -1");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    RunState& st = run->state();
    st.PubCaptionEnquiryForm = "Enquiry";
    st.PubCaptionDiscountStore = "Store";
    st.PubCaptionEntireCatalog = "Entire Catalogue";
    st.PubCaptionNewItems = "New Items";
    st.PubCaptionHotItems = "Hot Items";
    BuildListingPageNames(*run);
    const QString bar = additionalTreelinks(*run, vertical, inPages);
    for (const QString& c : contains)
        QVERIFY2(bar.contains(c), qPrintable(c + " in " + bar));
    for (const QString& c : lacks)
        QVERIFY2(!bar.contains(c), qPrintable(c));
    // This holds for both rows: the link is kept in the run state even when the vertical bar
    // itself does not show it.
    QVERIFY(!st.NavNewItemsLink.isEmpty());
    QVERIFY(st.NavHotItemsLink.isEmpty());   // no hot product
}

// Category names are typed text and may hold markup. They must reach the menu escaped, so that
// they are shown as written and cannot add tags to the page.
void TestPageFrame::namesShowAsText()
{
    PublishFixture fx(1, {{"Categorywise", -1}});
    fx.addCategory("Cat1", "Root", "<script>alert(1)</script>");
    fx.addCategory("Cat2", "Root", "O'Brien \"x\" & y");
    fx.addProduct("dc1", "Cat1");
    fx.addProduct("dc2", "Cat2");
    fx.db().execute("UPDATE Images SET includeimage = -1");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    BuildListingPageNames(*run);
    const QString menu = MakeNavigationMenu(*run, true);
    QVERIFY(!menu.contains("<script>"));
    QVERIFY(menu.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    // An apostrophe may be escaped in decimal or in hexadecimal form; browsers read both alike, so
    // either passes.
    QVERIFY(menu.contains("O&#39;Brien &quot;x&quot; &amp; y") || menu.contains("O&#x27;Brien &quot;x&quot; &amp; y"));
}

// A token is replaced only if it is the whole setting and in exactly this case; other text is
// returned as it is. xxCatxx keeps the separator, giving "Shoes - " with nothing behind it.
void TestPageFrame::altValueTokens_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("result");
    QTest::newRow("category and code") << "xxCatCodexx" << "Shoes - C-dc1";
    QTest::newRow("category and name") << "xxCatNamexx" << "Shoes - Name dc1";
    QTest::newRow("category") << "xxCatxx" << "Shoes - ";
    QTest::newRow("code") << "xxCodexx" << "C-dc1";
    QTest::newRow("name") << "xxNamexx" << "Name dc1";
    QTest::newRow("other case") << "XXCODEXX" << "XXCODEXX";
    QTest::newRow("inside a text") << "see xxCodexx" << "see xxCodexx";
}

// The setting is passed in directly, so step 4 is not needed here. The category name comes from
// the product's category, found through the picture id dc1.
void TestPageFrame::altValueTokens()
{
    QFETCH(QString, setting);
    QFETCH(QString, result);
    PublishFixture fx(1);
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1");
    auto run = fx.makeRun();
    QCOMPARE(SetAltValue(*run, setting, "dc1"), result);
}

// Style 2 is decided before the full screen flag, as the first row has both and must get the fixed
// window of 650 by 550. For the other styles the flag chooses between the two ways to open the
// window.
void TestPageFrame::windowOpenerScript_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("fullScreen");
    QTest::addColumn<QString>("line");
    QTest::newRow("strip style wins") << "2" << -1 << "newwin.resizeTo(650,550)\r\n";
    QTest::newRow("full screen") << "0" << -1 << "newwin=window.open(targeturl,'','scrollbars')\r\nif (document.all)\r\n";
    QTest::newRow("plain") << "1" << 0 << "newwin=window.open(targeturl)\r\nif (document.all){\r\n";
}

void TestPageFrame::windowOpenerScript()
{
    QFETCH(QString, style);
    QFETCH(int, fullScreen);
    QFETCH(QString, line);
    PublishFixture fx(1, {{"IStyle", style}, {"fullScreen", fullScreen}});
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    const QString s = makeScriptStr(*run);
    // The function name is part of a contract: footers, bars and menus write links that call
    // windowOpner with this spelling, so renaming it in the script alone would break them.
    QVERIFY(s.startsWith("<script>\r\nfunction windowOpner(targeturl)\r\n{\r\n"));
    QVERIFY(s.endsWith("}\r\n</script>\r\n"));
    QVERIFY2(s.contains(line), qPrintable(s));
}

// The script is placed only for the language code "en" in lower case and never in a CD build, even
// though the service is switched on in each row.
void TestPageFrame::translationScript_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("cd");
    QTest::addColumn<bool>("placed");
    QTest::newRow("english web") << "en" << false << true;
    QTest::newRow("capitals") << "EN" << false << false;
    QTest::newRow("french") << "fr" << false << false;
    QTest::newRow("cd build") << "en" << true << false;
}

void TestPageFrame::translationScript()
{
    QFETCH(QString, lang);
    QFETCH(bool, cd);
    QFETCH(bool, placed);
    PublishFixture fx(1, {{"Languagetranslationservice", -1}, {"Cataloglangcode", lang}});
    // Default is a reserved word in SQL, so the table name needs its brackets.
    fx.db().execute("UPDATE [Default] SET Languagetranslationscript = '<form>translate</form>'");
    // CdBuildMode is global. It has to be set before the run is made, and it is put back before
    // anything is checked, because a failing check leaves the function at once and would pass the
    // mode on to the next test.
    CdBuildMode = cd;
    auto run = fx.makeRun();
    CdBuildMode = false;
    const QString s = languageTranslation(*run);
    QCOMPARE(s, placed ? QStringLiteral("<table align=right><tr><td>\r\n<form>translate</form>\r\n</td></tr></table>\r\n")
                       : QString());
}

// Kind 1 takes the catalogue defaults, US$ and cubic metres. Kinds 2 and 3 take the currency and
// volume unit from their document. If the document is gone, the currency falls back to US$ but the
// volume is not in cubic metres.
void TestPageFrame::currency_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<bool>("cbm");
    QTest::newRow("catalogue") << 1 << false << "US$" << true;
    QTest::newRow("offer") << 2 << true << "EUR" << false;
    QTest::newRow("order") << 3 << true << "EUR" << false;
    QTest::newRow("offer gone") << 2 << false << "US$" << false;
}

void TestPageFrame::currency()
{
    QFETCH(int, kind);
    QFETCH(bool, document);
    QFETCH(QString, currency);
    QFETCH(bool, cbm);
    PublishFixture fx(kind);
    // The project points to its offer or order by this id. The row is inserted only when the test
    // wants the document to exist, in OfferDetail for kind 2 and in SupplierOfferDetail for kind
    // 3; its currency stands in OriginCountry.
    fx.db().execute("UPDATE Project SET TypeId = 'OF-7'");
    if (document)
        fx.insert(kind == 2 ? "OfferDetail" : "SupplierOfferDetail",
                  {{"OfferId", "OF-7"}, {"OriginCountry", "EUR"}, {"VolumeIn", 1}});
    auto run = fx.makeRun();
    currencysymbol(*run, kind);
    QCOMPARE(run->state().PageCurrency, currency);
    QCOMPARE(run->state().VolumeInCbm, cbm);
}

// A listing's first page is its base name plus .htm, and page n adds the number n-1. A base is
// refused if one of its pages could get the file name of another listing or of a reserved product
// page; then _2_, _3_ and so on is tried. Names given earlier stay, so the result depends on the
// order of the calls.
void TestPageFrame::listingPageNames()
{
    ListingPageNames names;
    // Product page names are reserved before listings are added, so that a listing gives way to a
    // product and not the reverse.
    names.reserve("dc12");
    QCOMPARE(names.add("Cat1"), QStringLiteral("cat1"));
    QCOMPARE(names.add("Cat1", ListingKind::Collection), QStringLiteral("cat1_2_"));   // same id, other tree
    // Reduced to letters and digits in lower case this is cat1 again. That base and cat1_2_ are
    // both taken, so the count goes on to 3.
    QCOMPARE(names.add("CAT 1!"), QStringLiteral("cat1_3_"));                          // same page-file form
    QCOMPARE(names.add("Cat"), QStringLiteral("cat_2_"));          // cat + page number would hit cat1
    // Page 3 of dc1 would be dc1 plus 2, which is the reserved dc12.
    QCOMPARE(names.add("dc1"), QStringLiteral("dc1_2_"));          // page 3 would be a product page
    QCOMPARE(names.add("***"), QStringLiteral("listing_2_"));
    names.reserve("pq05");
    // Page 6 of pq0 would be pq0 plus 5, the reserved pq05. For pq in the next line the rest would
    // be 05, which no page number can be, so that name is free.
    QCOMPARE(names.add("pq0"), QStringLiteral("pq0_2_"));         // its page 6 would be a product page
    QCOMPARE(names.add("pq"), QStringLiteral("pq"));              // a page number never starts with 0
    QCOMPARE(names.add("Cat1"), QStringLiteral("cat1"));           // stable
    // Page 3 of base cat1 is cat1 plus 2. The collection with the same id has the base cat1_2_, so
    // its page 2 ends in _2_1; the closing underscore keeps suffix and page number apart.
    QCOMPARE(names.pageFile("Cat1", ListingKind::Category, 3), QStringLiteral("cat12.htm"));
    QCOMPARE(names.pageFile("Cat1", ListingKind::Collection, 2), QStringLiteral("cat1_2_1.htm"));

    // Listings of known pages hold only those pages' files.
    QCOMPARE(names.add("X2", ListingKind::Category, 0), QStringLiteral("x2"));      // not written
    // A listing of 0 pages claims no files, so x21 is free although it looks like page 2 of x2.
    QCOMPARE(names.add("X21", ListingKind::Category, 1), QStringLiteral("x21"));
    QCOMPARE(names.add("Y2", ListingKind::Category, 2), QStringLiteral("y2"));      // y2.htm, y21.htm
    // Y2 has two pages and so already owns y21.htm. The next pair adds the same names the other
    // way round, and there too the later one gives way.
    QCOMPARE(names.add("Y21", ListingKind::Category, 1), QStringLiteral("y21_2_"));
    QCOMPARE(names.add("Z21", ListingKind::Category, 1), QStringLiteral("z21"));
    QCOMPARE(names.add("Z2", ListingKind::Category, 2), QStringLiteral("z2_2_"));    // its page 2 would be z21.htm
    QCOMPARE(names.add("P2", ListingKind::Category, 1), QStringLiteral("p2"));
    QCOMPARE(names.add("P", ListingKind::Category, 3), QStringLiteral("p_2_"));      // its page 3 would be p2.htm
    QCOMPARE(names.add("Q2", ListingKind::Category, 1), QStringLiteral("q2"));
    // With two pages Q owns only q.htm and q1.htm, so it does not meet q2 and keeps its plain
    // name.
    QCOMPARE(names.add("Q", ListingKind::Category, 2), QStringLiteral("q"));          // q.htm, q1.htm
    QCOMPARE(names.add("R", ListingKind::Category, 22), QStringLiteral("r"));        // r.htm ... r21.htm
    // Page 22 of R is r21.htm, the last file that listing owns; with 21 pages the name would have
    // been free.
    QCOMPARE(names.add("R21", ListingKind::Category, 1), QStringLiteral("r21_2_"));
    // Without a page count a listing claims its base with every page number, so S5 has to move
    // although it has just one page.
    QCOMPARE(names.add("S"), QStringLiteral("s"));                                    // pages not known: all
    QCOMPARE(names.add("S5", ListingKind::Category, 1), QStringLiteral("s5_2_"));
}

// The two captions differ only behind 300 equal letters. Cutting alone would make them the same,
// so the shortened name must also depend on the part that is cut off.
void TestPageFrame::longCaptionsGiveShortUniqueNames()
{
    ListingPageNames names;
    const QString a = QString(300, QLatin1Char('a')) + QStringLiteral(" Grün");
    const QString b = QString(300, QLatin1Char('a')) + QStringLiteral(" Blau");
    const QString nameA = names.add(a, ListingKind::Caption);
    const QString nameB = names.add(b, ListingKind::Caption);
    QVERIFY(nameA != nameB);
    // The limit counts UTF-8 bytes, not characters, so the names are encoded before they are
    // measured.
    for (const QString& n : {nameA, nameB})
        QVERIFY2(n.toUtf8().size() <= kMaxNameBaseBytes, qPrintable(n));
    QCOMPARE(names.add(a, ListingKind::Caption), nameA);   // the link asks for the same name
    QCOMPARE(CappedNameBase(QStringLiteral("short")), QStringLiteral("short"));
    // Multi-byte letters are never cut in half.
    const QString wide = CappedNameBase(QString(200, QChar(0x00FC)));
    QVERIFY(wide.toUtf8().size() <= kMaxNameBaseBytes);
    // Each ü takes two bytes, 400 in total. A cut between the two would leave a broken letter,
    // which shows up as the replacement character. The next line checks that the same caption
    // gives the same short name again.
    QVERIFY(!wide.contains(QChar::ReplacementCharacter));
    QCOMPARE(CappedNameBase(QString(200, QChar(0x00FC))), wide);
}

// "folder" is where the page with the header lies, and links are resolved from there. "removed"
// lists the link targets that were taken out, exactly as they were written.
void TestPageFrame::headerLinks_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("removed");
    // index.htm is rewritten to the start page's real name; quotes, other attributes and a leading
    // ../ are kept.
    QTest::newRow("home to the start page") << "" << "<a href='index.htm' style='x'>Home</a>"
                                            << "<a href='icatalog.htm' style='x'>Home</a>" << QStringList();
    QTest::newRow("home one folder up") << "product_page" << "<a href=\"../index.htm\">Home</a>"
                                        << "<a href=\"../icatalog.htm\">Home</a>" << QStringList();
    // Only the anchor tags go when the target does not exist; the text and the font tags inside
    // remain.
    QTest::newRow("missing page unlinked") << "" << "| <a href='about.htm' style='a'><font>About us</font></a> |"
                                           << "| <font>About us</font> |" << QStringList{"about.htm"};
    QTest::newRow("existing page kept") << "" << "<a href='t_files/x.gif'>x</a>" << "<a href='t_files/x.gif'>x</a>"
                                        << QStringList();
    // From product_page the first ../ reaches the output folder and the second leaves it, so the
    // link is removed.
    QTest::newRow("outside the site") << "product_page" << "<a href='../../etc.htm'>e</a>" << "e"
                                      << QStringList{"../../etc.htm"};
    QTest::newRow("web and mail addresses stay")
        << "" << "<a href='https://example.com/contact.htm'>w</a><a href='mailto:a@b.c'>m</a><a href='#top'>t</a>"
        << "<a href='https://example.com/contact.htm'>w</a><a href='mailto:a@b.c'>m</a><a href='#top'>t</a>"
        << QStringList();
}

void TestPageFrame::headerLinks()
{
    QFETCH(QString, folder);
    QFETCH(QString, header);
    QFETCH(QString, expected);
    QFETCH(QStringList, removed);
    QTemporaryDir out;
    QDir(out.path()).mkpath(QStringLiteral("t_files"));
    // This empty file is the only one in the output folder. The start page is not there either,
    // yet links to it must stay.
    QFile f(QDir(out.path()).filePath(QStringLiteral("t_files/x.gif")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList gone;
    QCOMPARE(HeaderLinksResolved(header, folder, out.path(), QStringLiteral("icatalog.htm"), &gone), expected);
    QCOMPARE(gone, removed);
}

// Design values are written into styles and attributes, so a value that is more than a plain
// colour, number, alignment or font tag must not get there. The checks look at what the run holds
// after reading and at the header style built from it.
void TestPageFrame::hostileDesignValuesNeverReachPages()
{
    PublishFixture fx(1, {{"TableBorder", -1},
                          {"TableBdrColor", "#fff</style><script>alert(1)</script>"},
                          {"TableBdrWidth", "1 onmouseover=alert(1)"},
                          {"CatBColor", "#fff' onmouseover='alert(1)"},
                          {"NavHeaderbd", 0},
                          {"NavHeaderbgcolor", "red;x:expression(1)"},
                          {"CellHAlign", "center onclick=alert(1)"},
                          {"CPgCFformat", "<font face=Verdana onmouseover=alert(1)>quisp</font>^x"}});
    auto run = fx.makeRun();
    run->step01_FormatsAndStyles();
    QVERIFY(run->step04_ReadSettings());
    RunState& st = run->state();
    QCOMPARE(st.CategoryBarColor, QStringLiteral("#E7E7E7"));
    QVERIFY(!st.CollectionBorderStyle.contains(QStringLiteral("script")));
    // Both the colour and the width were bad, and the border still comes out complete, as 1px
    // solid in #E7E7E7.
    QVERIFY2(st.CollectionBorderStyle.contains(QStringLiteral("#E7E7E7 1px solid")), qPrintable(st.CollectionBorderStyle));
    QVERIFY(!st.ListCaptionFontOpen.contains(QStringLiteral("onmouseover")));
    QCOMPARE(st.Settings.text(QStringLiteral("NavHeaderbgcolor")), QStringLiteral("#2196BD"));
    QCOMPARE(st.Settings.text(QStringLiteral("CellHAlign")), QStringLiteral("center"));
    const QString nav = Navigationformatstring(*run, 0, 0, QString(), false);
    QVERIFY2(!nav.contains(QStringLiteral("expression")), qPrintable(nav));
    // Each rejected value must leave its column name in the log, so that the user learns which
    // setting was not used. The name is also the failure message, as the loop would otherwise not
    // tell which one is missing.
    for (const char* column : {"TableBdrColor", "TableBdrWidth", "CatBColor", "NavHeaderbgcolor", "CellHAlign", "CPgCFformat"})
        QVERIFY2(st.LogText.contains(QLatin1String(column), Qt::CaseInsensitive), column);
}

// The tag goes right behind the head tag if that follows the html tag with only blanks between;
// otherwise behind the html tag, a lone head tag or the doctype, and at the very start if there is
// none of these. A page that declares a charset in a meta tag within its first 1024 characters is
// left alone.
void TestPageFrame::pagesDeclareUtf8_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    const QString meta = QStringLiteral("<meta charset=\"utf-8\">");
    QTest::newRow("head") << "<!DOCTYPE x>\r\n<html>\r\n<head>\r\n<title>t</title>"
                          << "<!DOCTYPE x>\r\n<html>\r\n<head>" + meta + "\r\n<title>t</title>";
    // Something other than blanks stands between html and head, so the tag goes behind html and
    // comes before the script.
    QTest::newRow("script before the head")
        << "<html><script>x</script><head><title>t</title>" << "<html>" + meta + "<script>x</script><head><title>t</title>";
    QTest::newRow("no head") << "<HTML><BODY>x" << "<HTML>" + meta + "<BODY>x";
    QTest::newRow("declared already") << "<html><head><meta charset='utf-8'>" << "<html><head><meta charset='utf-8'>";
    QTest::newRow("declared, upper case")
        << "<HTML><HEAD><META http-equiv=x content='text/html; CHARSET=utf-8'>" << "<HTML><HEAD><META http-equiv=x content='text/html; CHARSET=utf-8'>";
    // The word charset counts only inside the meta tag; here it stands behind the closing bracket.
    QTest::newRow("charset after the tag ends") << "<html><head><meta name=x>charset"
                                                << "<html><head>" + meta + "<meta name=x>charset";
    // The tags before the filler take 12 characters, so "<meta charset" ends at character 1025,
    // one too far to be seen.
    const QString filler(1000, QLatin1Char(' '));
    QTest::newRow("declared past the first 1024 characters")
        << "<html><head>" + filler + "<meta charset=x>" << "<html><head>" + meta + filler + "<meta charset=x>";
    QTest::newRow("declaration cut at 1024 characters")
        << "<html>" + QString(1010, QLatin1Char('x')) + "<meta charset=x>" << "<html>" + meta + QString(1010, QLatin1Char('x')) + "<meta charset=x>";
    // 6 + 995 + 13 makes 1014 characters, within the limit. The declaration counts although its
    // tag is never closed.
    QTest::newRow("declared just inside 1024 characters")
        << "<html>" + QString(995, QLatin1Char('x')) + "<meta charset" << "<html>" + QString(995, QLatin1Char('x')) + "<meta charset";
    // The long s, U+017F, equals s when case is ignored, so this counts as a declaration and the
    // page stays as it is.
    QTest::newRow("long s folds to s") << QString::fromUtf8("<html><meta char\u017Fet>") << QString::fromUtf8("<html><meta char\u017Fet>");
    QTest::newRow("doctype only") << "  \r\n<!doctype html>\n<body>x" << "  \r\n<!doctype html>" + meta + "\n<body>x";
    QTest::newRow("html-like names are no html tag")
        << "<htmlx><html-y a=1><head >t" << "<htmlx><html-y a=1><head >" + meta + "t";
    QTest::newRow("tags without an end") << "<html <head" << meta + "<html <head";
    // A head tag that stands before the html tag is not used; the place is behind html.
    QTest::newRow("head before html") << "<head><html><body>" << "<head><html>" + meta + "<body>";
    QTest::newRow("blank between html and head") << QString::fromUtf8("<html>\u00a0\u2028 <head>x")
                                                   << QString::fromUtf8("<html>\u00a0\u2028 <head>") + meta + "x";
    QTest::newRow("declared after the head") << "<html><head><title>t</title><meta charset=x>"
                                             << "<html><head><title>t</title><meta charset=x>";
    QTest::newRow("head tags in the first piece")
        << QString::fromUtf8("<html><head><title>Gr\u00fc\u00dfe</title><body>x")
        << QString::fromUtf8("<html><head>") + meta + QString::fromUtf8("<title>Gr\u00fc\u00dfe</title><body>x");
    QTest::newRow("text without tags") << "plain" << meta + "plain";
    // A page of nothing but blanks, here including the ideographic space U+3000, gets no tag.
    QTest::newRow("blank page") << QString::fromUtf8(" \u3000\r\n") << QString::fromUtf8(" \u3000\r\n");
    QTest::newRow("non-ascii before the html tag") << QString::fromUtf8("\u00e9<html title='\u00e9'>x")
                                                     << QString::fromUtf8("\u00e9<html title='\u00e9'>") + meta + "x";
}

// Four functions do the same job for different outputs: as text, as new bytes, into a given
// buffer, and from separate pieces. Each row must give the same result in all of them.
void TestPageFrame::pagesDeclareUtf8()
{
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QCOMPARE(zk::DeclareUtf8(page), expected);
    QCOMPARE(zk::DeclareUtf8Bytes(page), expected.toUtf8());
    // The buffer starts with old content to prove that it is replaced and not appended to.
    QByteArray into("left over from an earlier page");
    zk::DeclareUtf8Into(page, into);
    QCOMPARE(into, expected.toUtf8());
    // The same page in three pieces, the middle one given as bytes: cut
    // right after the head tags, in the middle, and inside the first tag.
    for (const qsizetype first : {qsizetype(12), page.size() / 2, qsizetype(3)}) {
        // The cuts are limited to the page, as some rows are shorter than 12 characters. For
        // "plain" and a first cut at 3, the second is at 3 + 5 / 3 = 4, giving "pla", "i" and "n".
        // A piece may also be empty.
        const qsizetype a = std::min(first, page.size());
        const qsizetype b = std::max(a, std::min(page.size(), a + page.size() / 3));
        const QString middle = page.mid(a, b - a);
        const QByteArray middleBytes = middle.toUtf8();
        QByteArray pieces("left over");
        // The middle piece is passed both as text and as its UTF-8 bytes, and the two must match.
        // Tags cut in half by a piece border still have to be recognised.
        zk::DeclareUtf8Pieces({QStringView(page).left(a), {middle, middleBytes}, QStringView(page).mid(b)}, pieces);
        QVERIFY2(pieces == expected.toUtf8(), qPrintable(QStringLiteral("cut at %1 and %2").arg(a).arg(b)));
    }
    QCOMPARE(zk::JsAsciiOnly(QStringLiteral("s[0] = 'Dünen\u2028';")), QStringLiteral("s[0] = 'D\\u00fcnen\\u2028';"));
}

// This writes main(), which sets up the application object and runs the slots. The moc file must
// be included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPageFrame)
#include "tst_pageframe.moc"
