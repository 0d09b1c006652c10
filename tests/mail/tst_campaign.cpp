/*
 * Builds sales campaign pages from a fixture's products and settings, then checks the written
 * HTML, the rows left in the database and the message shown to the user. Most tests follow one
 * path: settings go into a PublishFixture, products are added, SalesCampaign runs Load and then
 * BuildCampaign, and salescampaign.htm is read back. Fixture and campaign work on the same global
 * DbConnection, so the fixture has to exist before the campaign is created. CampaignRecorder takes
 * the place of the window, except in the test that closes a real one. The last tests also compare
 * the page with the publisher's other kinds and with its mailed copy.
 */
#include "../publishing/PublishFixture.h"

#include "captions/Captions.h"
#include "core/SharedState.h"
#include "mail/Campaign.h"
#include "mail/MailHtml.h"
#include "mail/frmSalesCampaign.h"
#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <QtTest>

using zk::mail::SalesCampaign;

namespace {

// Records what the run shows; may press Stop at a given yield.
class CampaignRecorder : public zk::mail::CampaignView {
public:
    // Not owned, and null unless a test sets it; without it yields are only counted and nothing is
    // stopped.
    SalesCampaign* campaign = nullptr;
    // Yields are numbered from 0, so -1 matches none of them.
    int stopAtYield = -1;
    int yields = 0;
    bool closed = false;
    bool previewEnabled = false;
    QString status;
    void setStatus(const QString& text) override { status = text; }
    void yield() override
    {
        // The number before the increment is compared, so 0 means the first yield. Only the flag
        // is set here; the run has to notice it by itself.
        if (yields++ == stopAtYield && campaign)
            campaign->blnStopRequested = true;
    }
    void closeWindow() override { closed = true; }
    void enablePreview() override { previewEnabled = true; }
};

// An eCampaign: thumbnails from web addresses, detail pages switched on.
QVariantMap campaignSettings()
{
    // Switches that are on hold -1. Tests change single values with insert, which replaces the
    // value of a key that is already there.
    return {{"Catalogtype", 7}, {"Thumbspickfrom", 2}, {"CreateFullPage", -1}, {"Pview", "0"}, {"ColPage", 4},
            {"ShowCode", -1}, {"ShowName", -1}, {"ShowPrice", -1}, {"ToolTip", "xxNamexx"}, {"CellHAlign", "center"},
            {"CellVAlign", "top"}, {"cellpad", 2}, {"cellspace", 2}, {"TableImgColor", 0}, {"TableBackGround", "#ffffff"}};
}

QVariantMap web(const QString& id)
{
    return {{"ThumbPath", "http://pictures.example.com/" + id + ".jpg"},
            {"ProductFullPageDetail", "http://shop.example.com/" + id + ".htm"},
            {"PriceInd", 12.5},
            {"MainPrice", 12.5}};
}

// The destination folder the publish command let the user choose.
void chooseDestination(PublishFixture& f)
{
    // Makes only the parent of the output folder. The output folder itself is left to the run,
    // which lets tests check that a refused run did not create it.
    QDir().mkpath(QFileInfo(f.output()).absolutePath());
}

}  // namespace

class TestCampaign : public QObject {
    Q_OBJECT
private slots:
    void pageByGatewayTypeAndView_data();
    void pageByGatewayTypeAndView();
    void thumbnailRowsHoldColPageCells();
    void productsWithoutThumbnailAddressLeave();
    void noUsableProductClosesTheWindow_data();
    void noUsableProductClosesTheWindow();
    void stopDuringTheCheckKeepsWhatWasDone();
    void pathStoredOnlyOnceThePageIsOnTheDisk();
    void closingTheWindowStopsTheRun();
    void customerTextIsEscapedByContext();
    void frameValues();
    void storedHeaderLeavesNoDeadLink_data();
    void storedHeaderLeavesNoDeadLink();
    void visitUsGoesToTheCompanysWebAddress_data();
    void visitUsGoesToTheCompanysWebAddress();
    void mailedCopyKeepsTheCampaignsLookAndLinks_data();
    void mailedCopyKeepsTheCampaignsLookAndLinks();
};

// Type 0 lists the products as they were added, while types 1 and 2 follow the stored sequence P2,
// P3, P1. Type 5 stands for a value the campaign does not know and must give no page. Each is run
// in both views, which makes eight rows.
void TestCampaign::pageByGatewayTypeAndView_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("order");     // product names in page order; empty: no page
    const QStringList all{"Name P1", "Name P2", "Name P3"};
    const QStringList gateway{"Name P2", "Name P3", "Name P1"};
    for (const QString view : {"0", "1"}) {
        QTest::addRow("all products, view %s", qPrintable(view)) << 0 << view << all;
        QTest::addRow("gateway products, view %s", qPrintable(view)) << 1 << view << gateway;
        QTest::addRow("groups, view %s", qPrintable(view)) << 2 << view << gateway;
        QTest::addRow("unknown type, view %s", qPrintable(view)) << 5 << view << QStringList();
    }
}

void TestCampaign::pageByGatewayTypeAndView()
{
    QFETCH(int, type);
    QFETCH(QString, view);
    QFETCH(QStringList, order);
    QVariantMap settings = campaignSettings();
    settings.insert("Gatewaypagetype", type);
    settings.insert("Pview", view);
    PublishFixture f(7, settings);
    chooseDestination(f);
    for (const char* id : {"P1", "P2", "P3"})
        f.addProduct(id, "Root", 0, 0, web(id));
    // P2 new, P3 hot, P1 special offer; in that sequence.
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", f.projectId()}, {"Pictid", "P2"}, {"type", 1}, {"sequenceno", 1}});
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", f.projectId()}, {"Pictid", "P3"}, {"type", 2}, {"sequenceno", 2}});
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", f.projectId()}, {"Pictid", "P1"}, {"type", 4}, {"sequenceno", 3}});
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    c.Load();
    c.BuildCampaign();

    const QString page = f.read("salescampaign.htm");
    // An unknown type has to fail visibly: no page, no preview, and a message that names the
    // number.
    if (order.isEmpty()) {
        QVERIFY(page.isEmpty());
        QVERIFY(!recorder.previewEnabled);
        QVERIFY(f.prompts().lastMessage().contains("gateway page type (5)"));
        return;
    }
    QVERIFY(recorder.previewEnabled);
    QCOMPARE(recorder.status, QString());
    // The page is the whole output: the pictures stay at their web addresses and no file is copied
    // for them.
    QVERIFY(f.tree() == QStringList{"salescampaign.htm"});
    // Each search starts where the previous name was found, so the names must appear in the
    // expected order. A missing name gives -1 and fails the same check.
    int at = 0;
    for (const QString& name : order) {
        const int next = page.indexOf(name, at);
        QVERIFY2(next > at, qPrintable(name));
        at = next;
    }
    QVERIFY(page.contains("[ Write Sales Pitch ]") && page.contains("[ Write Conclusion Note ]"));
    // The two views are told apart by their markup: view 0 has bordered cells, view 1 has pictures
    // of 125 by 125. Each mark must also be absent from the other view.
    QCOMPARE(page.contains("class=collectionBorder"), view == "0");
    QCOMPARE(page.contains("<img height=125 width=125"), view != "0");
    // The quotes around the address are written as &#39; inside the attribute; the browser turns
    // them back before the script runs.
    QVERIFY(page.contains("onclick=\"windowOpner(&#39;http://shop.example.com/P1.htm&#39;)\""));
    // The page title differs only in a capital letter, "Sales campaign" for groups and "Sales
    // Campaign" otherwise, and contains() minds the case.
    if (type == 2) {
        // New, Hot and Special offer sections; no Speciality.
        QCOMPARE(page.count("<td class=collectionsubnavigation>"), 3);
        QVERIFY(page.contains("<Title>Sales campaign</Title>"));
    } else {
        QVERIFY(page.contains("<Title>Sales Campaign</Title>"));
    }
}

void TestCampaign::thumbnailRowsHoldColPageCells()
{
    PublishFixture f(7, campaignSettings());
    chooseDestination(f);
    for (int i = 1; i <= 10; ++i)
        f.addProduct(QStringLiteral("P%1").arg(i), "Root", 0, 0, web(QStringLiteral("P%1").arg(i)));
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    c.Load();
    c.BuildCampaign();
    const QString page = f.read("salescampaign.htm");
    // The part before the first row is dropped, so each remaining piece starts with one row and
    // its bordered cells can be counted.
    const QStringList rows = page.split("<tr Valign=top>").mid(1);
    QList<int> cells;
    for (const QString& row : rows)
        cells << int(row.count("class=collectionBorder"));
    // Ten products at ColPage 4 fill two rows of four and leave two; the last row is not filled up
    // with bordered cells.
    QCOMPARE(cells, (QList<int>{4, 4, 2}));
}

void TestCampaign::productsWithoutThumbnailAddressLeave()
{
    PublishFixture f(7, campaignSettings());
    chooseDestination(f);
    // The blanks and the apostrophe are there on purpose: the address must come back from the
    // database exactly as given.
    f.addProduct("P1", "Root", 0, 0, {{"ThumbPath", "http://x.example/1.jpg"}, {"ProductFullPageDetail", " http://d.example/it's "}});
    // An address of blanks counts as none, so P2 must leave both the presentation and its gateway
    // list.
    f.addProduct("P2", "Root", 0, 0, {{"ThumbPath", "   "}});
    f.addProduct("P3", "Root", 0, 0, {{"ThumbPath", "http://x.example/3.jpg"}, {"ProductFullPageDetail", ""}});
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", f.projectId()}, {"Pictid", "P2"}, {"type", 1}, {"sequenceno", 1}});
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    c.Load();
    c.BuildCampaign();
    QCOMPARE(f.value("SELECT COUNT(*) FROM Images WHERE PictId = 'P2'").toInt(), 0);
    QCOMPARE(f.value("SELECT COUNT(*) FROM tblProjectgatewaypgimgs WHERE Pictid = 'P2'").toInt(), 0);
    // After the check fullpglink is 2 for a product with a detail address and 3 for one without. A
    // missing detail page costs P3 its link but not its place on the page.
    QCOMPARE(f.value("SELECT fullpglink FROM Images WHERE PictId = 'P1'").toInt(), 2);
    QCOMPARE(f.value("SELECT fullpgpath FROM Images WHERE PictId = 'P1'").toString(), QString(" http://d.example/it's "));
    QCOMPARE(f.value("SELECT fullpglink FROM Images WHERE PictId = 'P3'").toInt(), 3);
    const QString page = f.read("salescampaign.htm");
    QVERIFY(page.contains("Name P1") && page.contains("Name P3") && !page.contains("Name P2"));
    // Products are removed inside a transaction, and none may stay open on the shared connection
    // once the run is over.
    QCOMPARE(DbConnection.transactionDepth(), 0);

    // Detail pages off: every product loses its link.
    f.setSettings({{"CreateFullPage", 0}});
    // The same campaign runs again without Load, so the changed setting must be picked up by
    // BuildCampaign itself. The two rows expected below are P1 and P3, since P2 went in the first
    // run.
    c.BuildCampaign();
    QCOMPARE(f.value("SELECT COUNT(*) FROM Images WHERE fullpglink = 3 AND fullpgpath = ''").toInt(), 2);
    QVERIFY(!f.read("salescampaign.htm").contains("onclick="));
}

// In the first row the only product has no address and is removed. In the second its address is
// good but the setting does not take thumbnails from the web, so the run is refused before it
// deletes anything.
void TestCampaign::noUsableProductClosesTheWindow_data()
{
    QTest::addColumn<int>("pickFrom");
    QTest::addColumn<int>("productsLeft");
    QTest::newRow("no thumbnail address") << 2 << 0;
    QTest::newRow("thumbnails not from web addresses") << 0 << 1;   // nothing deleted
}

void TestCampaign::noUsableProductClosesTheWindow()
{
    QFETCH(int, pickFrom);
    QFETCH(int, productsLeft);
    QVariantMap settings = campaignSettings();
    settings.insert("Thumbspickfrom", pickFrom);
    PublishFixture f(7, settings);
    chooseDestination(f);
    f.addProduct("P1", "Root", 0, 0, {{"ThumbPath", pickFrom == 2 ? "" : "http://x.example/1.jpg"}});
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    c.Load();
    c.BuildCampaign();
    // Both cases end alike for the user: the window closes, the message says which products can be
    // used, and no output folder appears.
    QVERIFY(recorder.closed);
    QVERIFY(f.prompts().lastMessage().startsWith("Sales Campaign building can include those products only"));
    QCOMPARE(f.value("SELECT COUNT(*) FROM Images").toInt(), productsLeft);
    QVERIFY(!QFileInfo::exists(f.output()));
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

void TestCampaign::stopDuringTheCheckKeepsWhatWasDone()
{
    PublishFixture f(7, campaignSettings());
    chooseDestination(f);
    for (int i = 1; i <= 4; ++i)
        f.addProduct(QStringLiteral("P%1").arg(i), "Root", 0, 0, {{"ThumbPath", ""}});
    // The recorder is declared before the campaign and so outlives it, which matters because the
    // campaign is given its address.
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    recorder.campaign = &c;
    recorder.stopAtYield = 0;   // Stop pressed while the first product is checked
    c.Load();
    c.BuildCampaign();
    // The last status stays as it was when the run stopped, which shows that it ended during the
    // check and never reached the page.
    QCOMPARE(recorder.status, QString("Validating thumbnails urls"));
    // Of the four products two remain: stopping keeps the removals already made instead of rolling
    // them back.
    QCOMPARE(f.value("SELECT COUNT(*) FROM Images").toInt(), 2);   // two checked and removed
    QCOMPARE(DbConnection.transactionDepth(), 0);
    QVERIFY(!QFileInfo::exists(f.output()));
    // The flag is cleared at the end; left set, it would stop the next run of the same campaign.
    QVERIFY(!c.blnStopRequested);
}

void TestCampaign::closingTheWindowStopsTheRun()
{
    PublishFixture f(7, campaignSettings());
    chooseDestination(f);
    for (int i = 1; i <= 5; ++i)
        f.addProduct(QStringLiteral("P%1").arg(i), "Root", 0, 0, web(QStringLiteral("P%1").arg(i)));
    frmSalesCampaign w;
    w.show();
    // The close is only queued here. It takes effect once Form_Activate lets events through in the
    // middle of its run; if it never did, the window would still be visible below.
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    w.Form_Activate();
    QVERIFY(!w.running());
    QVERIFY(!w.isVisible());
    // The page itself is looked for and not its folder, because the run may have made the folder
    // before it was stopped.
    QVERIFY(!QFileInfo::exists(QDir(f.output()).filePath("salescampaign.htm")));
    QVERIFY(!w.CmdStop(2)->isEnabled());
}

// Customer text lands in cell text, in attributes, in a script argument inside an attribute and in
// a script string. Each place needs its own escaping, so each is checked with text that would
// break out of it.
void TestCampaign::customerTextIsEscapedByContext()
{
    QVariantMap settings = campaignSettings();
    settings.insert("ShowDimen", -1);
    settings.insert("Buynow", -1);
    settings.insert("ToolTip", "xxCatNamexx");
    PublishFixture f(7, settings);
    chooseDestination(f);
    DbConnection.execute("UPDATE Person SET compname = ?", {QString("Quote\" </script> Co")});
    f.addCategory("C1", "Root", "Cups \"&\" <Mugs>");
    f.addProduct("P1", "C1", 0, 0,
                 {{"ThumbPath", "javascript:alert(1)"}, {"ProductFullPageDetail", "javascript:alert(2)"},
                  {"ItemName", "<script>alert(3)</script>"}, {"Dimension", "<b>10 x 20</b>"},
                  {"Buynow", "javascript:alert(4)"}});
    f.addProduct("P2", "C1", 0, 0,
                 {{"ThumbPath", "http://x.example/2.jpg"}, {"ProductFullPageDetail", "detail'2\".htm"}});
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    c.Load();
    c.BuildCampaign();
    const QString page = f.read("salescampaign.htm");
    // Without this the checks for absent text would also pass on an empty page.
    QVERIFY(!page.isEmpty());
    QVERIFY(!page.contains("javascript:") && !page.contains("<script>alert"));
    QVERIFY(page.contains("&lt;b&gt;10 x 20&lt;/b&gt;"));
    // In the tooltip quotes, angle brackets and slashes are dropped and the ampersand is escaped:
    // the category becomes "Cups &amp; Mugs" and the item name "scriptalert(3)script".
    QVERIFY(page.contains("Alt=\"Cups &amp; Mugs - scriptalert(3)script\""));
    // Two escapings are applied in order. The script's comes first and turns ' into \', then the
    // attribute's turns that into \&#39;. In the opposite order the browser would decode the quote
    // before the script sees it, and the string would end early.
    QVERIFY(page.contains("windowOpner(&#39;detail\\&#39;2\\&quot;.htm&#39;)"));
    // HTML entities are not decoded inside a script block, so the angle brackets are written as
    // \x3C and \x3E; a literal closing tag in the name would end the block.
    QVERIFY(page.contains("msg =\" Zomel! eKalto for Quote\\\" \\x3C/script\\x3E Co\""));
}

void TestCampaign::frameValues()
{
    // The prices below are in the point form, whatever the desktop's language.
    const QLocale desktop;
    QLocale::setDefault(QLocale::c());
    // A failing check returns from the test at once, so the guard puts the locale back on every
    // way out.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(desktop); });
    // The stored format is markup around the sample word "quisp". Part 0 is what stands before the
    // word and part 1 what stands after it; the text from the ^ on appears in neither.
    QCOMPARE(SalesCampaign::GetFFormatString("<font face=Verdana size=2 color=000000><strong>quisp</strong></font>^Name=Verdana", 0),
             QString("<font face=Verdana size=2 color=000000><strong>"));
    QCOMPARE(SalesCampaign::GetFFormatString("<font face=\"Arial Black\">quisp</font>^x", 1), QString("</font>"));

    QVariantMap settings = campaignSettings();
    settings.insert("Discount", -1);
    PublishFixture f(7, settings);
    chooseDestination(f);
    f.insert("tblLanguageCaption", {{"Captioncode", "pr"}, {"Langcode", "en"}, {"Captiontext", "   "}});
    f.insert("tblLanguageCaption", {{"Captioncode", "itmnm"}, {"Langcode", "en"}, {"Captiontext", " Title"}});
    // A caption of blanks falls back to this global, so it has to be set before setCaptionValue. "
    // Title" shows that a usable caption keeps its leading blank.
    CaptionPrice = "Price";
    SalesCampaign c(DbConnection);
    c.Load();
    c.setCaptionValue(DbConnection.query("SELECT * FROM CustomCD"));
    QCOMPARE(c.strPricecaption, QString("Price"));
    QCOMPARE(c.strItemnamecaption, QString(" Title"));

    // Price texts and filler rows of a thumbnail cell (4 information rows).
    c.strCurrencySymbol = "$";
    const zk::Recordset rs1 = DbConnection.query("SELECT * FROM CustomCD");
    // Three rows made up without a table: A costs 0.5 with no discount, B is reduced from 1300 by
    // 65.5 to 1234.5, and C has no price. The cells below pick them by row number.
    const zk::Recordset products = DbConnection.query(
        "SELECT 0.5 AS PriceInd, 0.5 AS MainPrice, 0 AS Discount, 'A' AS ItemName UNION ALL "
        "SELECT 1234.5, 1300, 65.5, 'B' UNION ALL SELECT 0, 0, 0, 'C'");
    // The name and the price take two of the four information rows, so two filler rows of height
    // 12 keep the cell as tall as its neighbours. An amount below one is written without its
    // leading zero, 0.5 as ".50".
    const QString cheap = c.thumbviewContent(4, {&products, 0, {}}, {&rs1, 0, {}}, true);
    QVERIFY(cheap.contains("$ .50"));
    QCOMPARE(cheap.count("<td height=12>"), 2);
    QVERIFY(c.thumbviewContent(4, {&products, 1, {}}, {&rs1, 0, {}}, true).contains("$ <strike> 1,300.00</strike><br>(Price) $ 1,234.50"));
    const QString free = c.thumbviewContent(4, {&products, 2, {}}, {&rs1, 0, {}}, true);
    QVERIFY(!free.contains("$ "));
    QCOMPARE(free.count("<td height=12>"), 2);   // the price row counts though not written
}

void TestCampaign::storedHeaderLeavesNoDeadLink_data()
{
    // Every kind of page that carries the stored header: the campaign beside
    // the publisher's kinds, whose header code it shares.
    QTest::addColumn<int>("kind");
    QTest::newRow("catalogue") << 1;
    QTest::newRow("eOffer") << 2;
    QTest::newRow("eAlbum") << 4;
    QTest::newRow("eCampaign") << 7;
}

void TestCampaign::pathStoredOnlyOnceThePageIsOnTheDisk()
{
    // The page is written, but the disk cannot take it: the presentation does
    // not name the folder, and the message says so. Once the disk takes it,
    // the folder is stored.
    PublishFixture f(7, campaignSettings());
    chooseDestination(f);
    f.addProduct("P1", "Root", 0, 0, web("P1"));
    // Starting from NULL makes any storing of the folder visible.
    DbConnection.execute("UPDATE Project SET Path = NULL");
    // Both paths are cleaned before they are compared, so a trailing or doubled separator cannot
    // make the fault miss its folder.
    const QString output = QDir::cleanPath(f.output());
    int syncs = 0;
    // An empty answer lets a write through and a text makes it fail with that reason. Only the
    // output folder fails here, so the page's own file is still written.
    zk::SetWriteFaultForTesting([&](const QString& path) {
        if (QDir::cleanPath(path) != output)
            return QString();
        ++syncs;
        return QStringLiteral("No space left on device");
    });
    {
        CampaignRecorder recorder;
        SalesCampaign c(DbConnection, &recorder);
        c.Load();
        c.BuildCampaign();
        // The hook refers to locals of this test. It is removed before the first check, so that a
        // failing check cannot leave it installed for the tests that follow.
        zk::SetWriteFaultForTesting({});
        // Shows that the run did reach the fault; otherwise the checks below would prove nothing
        // about it.
        QVERIFY(syncs > 0);
        QVERIFY(!c.pageWritten());
        QVERIFY(!recorder.previewEnabled);
        QVERIFY2(f.prompts().lastMessage().contains("could not be written")
                     && f.prompts().lastMessage().contains("No space left on device"),
                 qPrintable(f.prompts().lastMessage()));
        QVERIFY(f.value("SELECT Path FROM Project").isNull());
    }
    // A new campaign and recorder, so nothing from the failed run can make this one look written.
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    c.Load();
    c.BuildCampaign();
    QVERIFY(c.pageWritten());
    QVERIFY(!f.value("SELECT Path FROM Project").toString().isEmpty());
}

void TestCampaign::storedHeaderLeavesNoDeadLink()
{
    // The headers a presentation gets by default: Home, About Us and Contact
    // Us beside the page (one folder up from the detail pages).
    QFETCH(int, kind);
    // The argument goes in front of all three links: empty for pages in the output folder, "../"
    // for detail pages one folder down. The mouse handler and the script are there to be removed.
    const auto header = [](const QString& up) {
        return QStringLiteral("<table><tr><td><a href='%1index.htm' style='text-decoration: none'>Home</a> | "
                              "<a href='%1about.htm' onmouseover='steal()'>About Us</a> | <a href=\"%1contact.htm\">Contact Us</a>"
                              "</td></tr></table><script>alert('header')</script>")
            .arg(up);
    };
    QVariantMap settings = kind == 7 ? campaignSettings() : QVariantMap{{"responsesheet", -1}};
    settings.insert("Catalogtype", kind);
    settings.insert("CpgHeader", header(QString()));
    settings.insert("FpgHeader", header(QStringLiteral("../")));
    PublishFixture f(kind, settings);
    chooseDestination(f);
    // Ties the project to offer 3 and album 3, for which rows are added below, so the same setup
    // serves every kind.
    DbConnection.execute("UPDATE Project SET Typeid = '3'");
    f.insert("CustomerMast", {{"CustomerId", 1}, {"CustomerName", "Acme"}});
    f.insert("OfferDetail", {{"OfferId", "3"}, {"CustomerId", 1}, {"OfferDate", "2026-12-01"}});
    for (const char* id : {"P1", "P2"}) {
        f.addProduct(id, "Root", kind == 7 ? 0 : 120, 90, kind == 7 ? web(id) : QVariantMap{});
        f.insert("OfferItem", {{"OfferId", "3"}, {"PictId", id}, {"Rate", 11}, {"Quantity", 2}});
        f.insert("AlbumItem", {{"AlbumId", 3}, {"PictId", id}, {"MainPrice", 20}, {"PriceInd", 18}});
    }
    if (kind == 7) {
        CampaignRecorder recorder;
        SalesCampaign c(DbConnection, &recorder);
        c.Load();
        c.BuildCampaign();
        QVERIFY(c.pageWritten());
    } else {
        auto run = f.makeRun();
        QVERIFY2(run->PublishPresentation(), qPrintable(run->state().LogText));
    }

    // In each written page with the header, every relative link of the header
    // reaches a file of the output; Home stays a link, the others are text.
    static const QRegularExpression anchor(QStringLiteral("<a\\b[^>]*\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Recognises an address that carries its own scheme, such as http: or mailto:, which does not
    // point at a file of the output.
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*:"), QRegularExpression::CaseInsensitiveOption);
    const QDir output(f.output());
    int pages = 0;
    QStringList dead;
    for (const QString& file : f.tree()) {
        if (!file.endsWith(".htm") && !file.endsWith(".html"))
            continue;
        const QString page = f.read(file);
        const qsizetype about = page.indexOf("About Us");
        if (about < 0)
            continue;
        ++pages;
        // Cleaned as HTML from outside is, on every kind of page.
        QVERIFY2(!page.contains("alert('header')") && !page.contains("steal()"), qPrintable(file));
        // Cuts out the table around "About Us", so that links elsewhere on the page are not
        // counted as the header's.
        const qsizetype from = page.lastIndexOf("<table", about);
        const QString shown = page.mid(from, page.indexOf("</table>", about) - from);
        QCOMPARE(shown.count(anchor), 1);
        QVERIFY2(shown.contains("Contact Us"), qPrintable(file));
        for (const QRegularExpressionMatch& m : anchor.globalMatch(shown)) {
            // Only one of the three groups is filled, depending on how the value was quoted, so
            // joining them gives the address. The fragment and the query are cut off because they
            // are not part of a file name.
            const QString href = (m.captured(1) + m.captured(2) + m.captured(3)).trimmed().section('#', 0, 0).section('?', 0, 0);
            if (href.isEmpty() || scheme.match(href).hasMatch())
                continue;
            // A link is resolved from the folder of its page: from a page one folder down,
            // ../index.htm is index.htm in the output. A target outside the output counts as dead
            // even if such a file exists, since it would not be published along.
            const QString target = QDir::cleanPath(QFileInfo(output.filePath(file)).dir().filePath(href));
            if (!QFileInfo(target).isFile() || output.relativeFilePath(target).startsWith(".."))
                dead << file + ": " + href;
        }
    }
    // If no page carried the header, the loop would have checked nothing and the test would pass
    // for no reason.
    QVERIFY(pages > 0);
    QVERIFY2(dead.isEmpty(), qPrintable(dead.join(", ")));
}

void TestCampaign::visitUsGoesToTheCompanysWebAddress_data()
{
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("href");   // "" for no link
    QTest::newRow("no scheme") << "www.example.com" << "http://www.example.com";
    QTest::newRow("no scheme, a path") << "  example.com/shop?a=1&b=2 " << "http://example.com/shop?a=1&amp;b=2";
    // What stands before the colon here is a host and not a scheme, because a port follows it.
    QTest::newRow("no scheme, a port") << "example.com:8080/shop" << "http://example.com:8080/shop";
    QTest::newRow("no scheme, no host") << "//example.com" << "http://example.com";
    QTest::newRow("http") << "http://www.example.com" << "http://www.example.com";
    QTest::newRow("https, capitals") << "HTTPS://Shop.Example.com/" << "HTTPS://Shop.Example.com/";
    QTest::newRow("a mail address") << "info@example.com" << "mailto:info@example.com";
    QTest::newRow("mailto") << "mailto:info@example.com" << "mailto:info@example.com";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("script, blanks") << " java\tscript:alert(1)" << "";
    // The link is written in single quotes, so an apostrophe in the address must become &#39; or
    // it would end the attribute.
    QTest::newRow("quote") << "example.com/'onmouseover='x" << "http://example.com/&#39;onmouseover=&#39;x";
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("empty") << "" << "";
    // Remarks typed in place of an address must not become links.
    QTest::newRow("not available") << "not available" << "";
    QTest::newRow("n/a") << "n/a" << "";
    QTest::newRow("mailto alone") << "mailto:" << "";
    QTest::newRow("control character in the scheme") << QStringLiteral("ht\x04tp://example.com") << "";
    QTest::newRow("localhost, a port") << "localhost:8080" << "http://localhost:8080";
}

void TestCampaign::visitUsGoesToTheCompanysWebAddress()
{
    QFETCH(QString, web);
    QFETCH(QString, href);
    PublishFixture f(7, campaignSettings());
    DbConnection.execute("UPDATE Person SET compname = 'Acme', Web = ?", {web});
    SalesCampaign c(DbConnection);
    c.Load();
    // The footer is built directly after Load, so no products, destination folder or page are
    // needed.
    const QString footer = c.footerstring(QString(), QString(), QString(), QString());
    // The inner group cannot run past a closing </a>, so the address captured belongs to the link
    // that really holds "Visit US" and not to an earlier one.
    static const QRegularExpression visit(QStringLiteral("<a href='([^']*)'[^>]*>(?:(?!</a>).)*Visit US"));
    const QRegularExpressionMatch link = visit.match(footer);
    QCOMPARE(link.hasMatch() ? link.captured(1) : QString(), href);
    QCOMPARE(footer.contains("Visit US"), !href.isEmpty());   // no link, no "Visit US"
    QVERIFY(footer.contains("Acme"));
}

void TestCampaign::mailedCopyKeepsTheCampaignsLookAndLinks_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("thumbnails") << "0";
    QTest::newRow("list") << "1";
}

void TestCampaign::mailedCopyKeepsTheCampaignsLookAndLinks()
{
    // The campaign page as the program builds it, and its copy as a mail carries it.
    QFETCH(QString, view);
    QVariantMap settings = campaignSettings();
    settings.insert("Pview", view);
    // The border and background colours are set to values that can be found again in the mailed
    // copy.
    settings.insert("TDBorder", -1);
    settings.insert("TDBdWidth", 1);
    settings.insert("TDBdColor", "#336699");
    settings.insert("PageImgColor", 0);
    settings.insert("PBackGround", "#ffffee");
    PublishFixture f(7, settings);
    chooseDestination(f);
    for (const char* id : {"P1", "P2", "P3"})
        f.addProduct(id, "Root", 0, 0, web(id));
    CampaignRecorder recorder;
    SalesCampaign c(DbConnection, &recorder);
    c.Load();
    c.BuildCampaign();
    const QString page = f.read("salescampaign.htm");
    // On the page a product opens through a script handler. Mail cannot carry it, so the copy has
    // to turn the address in the handler into an ordinary link.
    QVERIFY(page.contains("onclick=\"windowOpner("));
    const QString sent = zk::mail::CleanMailHtml(page);
    QVERIFY2(sent.contains("<body bgcolor=\"#ffffee\" leftmargin=\"0\" topmargin=\"0\">"), qPrintable(sent));
    // One bordered table for each of the three products, in either view.
    QCOMPARE(sent.count("bordercolor=\"#336699\""), 3);
    // Each product's picture and name open its page.
    for (const char* id : {"P1", "P2", "P3"}) {
        const QString link = QString("<a href=\"http://shop.example.com/%1.htm\">").arg(QLatin1String(id));
        QVERIFY2(sent.count(link) >= 1, qPrintable(link));
    }
    // A link that led only to "#" and relied on its handler would do nothing once the handler is
    // gone.
    QVERIFY(!sent.contains("href=\"#\""));
    for (const char* gone : {"onclick", "<script", "windowOpner"})
        QVERIFY2(!sent.contains(QLatin1String(gone), Qt::CaseInsensitive), gone);
}

// One of the tests opens a real window, so the generated main has to provide a widget application.
QTEST_MAIN(TestCampaign)
#include "tst_campaign.moc"
