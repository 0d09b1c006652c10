// Captions, cart files, checkout, enquiry and document pages of a published
// presentation, on a small catalogue in a real database.
#include "TestEnv.h"
#include "PinnedLocale.h"
#include "captions/Captions.h"
#include "core/HtmlText.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "publishing/CartPages.h"
#include "publishing/DocumentPages.h"
#include "publishing/PageCaptions.h"
#include "publishing/PublishRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace zk::publishing;

namespace {

// Checks what the generators for a published presentation produce: settings and language scripts
// for the cart, and the checkout, enquiry, offer and order pages. A test puts its rows into a
// fresh database, fills the run's state, calls one generator, then compares the returned string,
// the state or the file written below the output folder. Database, captions and run are rebuilt
// around every test function and data row. Tests that write a page or language script call
// setCaptionValue after inserting their rows and before the generator, because the captions travel
// in the run's state. Expected texts are compared literally, so spacing and line ends matter.
QString readFile(const QString& path)
{
    // Opened without text mode so that CR LF pairs survive; the language script test splits on
    // them.
    QFile f(path);
    // A file that was never written reads as a null string, so a check for expected text then
    // fails in the calling test.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// The database, run and connection are renewed for each data row, but the output folder lives as
// long as the object. Files from earlier rows therefore stay at the same paths, and a test must
// generate a page itself before reading it.
class TstCartDocuments : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Tied to the open connection. captionsByKind replaces it halfway to start again with empty
    // state, which ends the life of anything referenced inside the old run.
    std::unique_ptr<PublishRun> run;
    QTemporaryDir out;

    // Uses the same shared connection that the run is built on, so the generators see these rows.
    void exec(const QString& sql, const zk::Params& p = {}) { DbConnection.execute(sql, p); }

    // A presentation "P1" of `kind` with the settings columns given.
    void makePresentation(int kind, const QVariantMap& settings = {})
    {
        // 'OF1' is the key the offer and order tests use as OfferId, and the e-mail address is the
        // one expected in the mailto: forms.
        exec(QStringLiteral("insert into Project (IdProject, Name, Emailid, Typeid) values ('P1', 'Spring', "
                            "'sales@example.com', 'OF1')"));
        // Only the kind is stored in the row. The extra settings go into the run's memory below,
        // so a query on CustomCD would not find them.
        exec(QStringLiteral("insert into CustomCD (Projectid, Catalogtype, ToolTip) values ('P1', ?, '')"), {kind});
        // Two parallel lists, a name and its value at the same index. With ShopCart = -1 and kind
        // 1 they become {Catalogtype, ShopCart} and {1, -1}.
        QStringList names = {QStringLiteral("Catalogtype")};
        QVariantList values = {kind};
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        run->state().Settings.load(names, values);
        // The kind is held both as the Catalogtype setting and in the state, and the two must
        // agree.
        run->state().Kind = kind;
    }

    // Inserts the product and its place in presentation P1. The index sets the order on the pages,
    // independent of the order of the calls, and the page link is the id plus ".htm", so dc2 links
    // to dc2.htm.
    void addProduct(const QString& id, const QString& code, const QString& name, int index)
    {
        exec(QStringLiteral("insert into tblPictures (IDPict, ItemCode, ItemName, Flag) values (?, ?, ?, 0)"),
             {id, code, name});
        exec(QStringLiteral("insert into Images (ProjectId, PictId, [Index], includeimage, fullpglink, fullpgpath) "
                            "values ('P1', ?, ?, -1, 1, ?)"),
             {id, index, id + QStringLiteral(".htm")});
    }

private slots:
    // The texts below are written as a C desktop shows them.
    void initTestCase() { PinCLocale(); }
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The connection is a global shared by all tests, so one still open must be closed before
        // it is opened on the new environment.
        if (DbConnection.isOpen())
            DbConnection.close();
        env->open(DbConnection);
        DataFolderPath = env->dataFolder();
        // Some tests update or read rows they never insert, such as the 'pp' payment row and the
        // name "Color" of style 1, so the database has to be stocked before they run.
        SeedDefaultRecords();
        SetDefaultCaptionTexts();
        LoadCaptions(QStringLiteral("en"));
        run = std::make_unique<PublishRun>(DbConnection);
        QVERIFY(out.isValid());
        run->state().OutputPath = out.path();
        run->state().RunProjectId = QStringLiteral("P1");
        run->setProgramFolder(env->programFolder());
        // The generators under test are called on their own, so the folders they write into are
        // made here. This creates product_page as well, and repeating it for an existing folder
        // does no harm.
        QDir().mkpath(QDir(out.path()).filePath(QStringLiteral("product_page/shoppingcart")));
    }

    void cleanup()
    {
        // Reverse order of init: the run was built on the connection, and the connection was
        // opened by the environment, so each goes before what it depends on.
        run.reset();
        DbConnection.close();
        env.reset();
    }

    // Qt Test pairs a slot ending in _data with the slot of the same name and runs the latter once
    // per row.
    void settingsBlock_data();
    void settingsBlock();
    void settingsBlockMarks_data();
    void settingsBlockMarks();
    void paymentProcessor_data();
    void paymentProcessor();
    void captionsByKind();
    void cartLanguageScriptIsEscaped();
    void styleSelects();
    void checkoutByPaymentProcess_data();
    void checkoutByPaymentProcess();
    void enquiryPage();
    void offerPage();
    void orderNotesComeFromTheSupplierOrder();
};

// The rate is stored as a percentage and written as a fraction, amounts below 1 lose their leading
// zero, and only a gateway code reaches the script; "mailto" and "CGI" give an empty string.
void TstCartDocuments::settingsBlock_data()
{
    QTest::addColumn<QVariant>("tax");
    QTest::addColumn<QVariant>("minimum");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("taxLine");
    QTest::addColumn<QString>("minimumLine");
    QTest::addColumn<QString>("processorLine");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("logLines");
    QTest::newRow("5 %") << QVariant(5) << QVariant(0) << "mailto" << "0.05" << ".00" << "''" << false << 0;
    // 7.25 / 100 = 0.0725, so the fraction must not be rounded to two places; a minimum of 0.5
    // becomes .50.
    QTest::newRow("7.25 % keeps its fraction") << QVariant(7.25) << QVariant(0.5) << "pp" << "0.0725" << ".50"
                                                << "'pp'" << false << 0;
    // "CGI" is the one code here that turns on the hidden fields for the checkout.
    QTest::newRow("0") << QVariant(0) << QVariant(2) << "CGI" << "0" << "2.00" << "''" << true << 0;
    // Null counts as zero for both numbers and, unlike a negative rate, is not logged.
    QTest::newRow("Null") << QVariant() << QVariant() << "wp" << "0" << ".00" << "'wp'" << false << 0;
    // A rate of -5 is written as 0 with one log line. The upper-case "PP" shows that gateway codes
    // are matched by case.
    QTest::newRow("negative stored rate") << QVariant(-5) << QVariant(150) << "PP" << "0" << "150.00" << "''"
                                          << false << 1;
}

void TstCartDocuments::settingsBlock()
{
    QFETCH(QVariant, tax);
    QFETCH(QVariant, minimum);
    QFETCH(QString, code);
    QFETCH(QString, taxLine);
    QFETCH(QString, minimumLine);
    QFETCH(QString, processorLine);
    QFETCH(bool, hidden);
    QFETCH(int, logLines);
    // The decimal and group marks are left at their defaults, which the checks near the end expect
    // to be '.' and ','.
    CartSettingsInput in;
    in.currency = QStringLiteral("€");
    in.taxRate = tax;
    in.minimumOrder = minimum;
    in.paymentProcessCode = code;
    in.taxablePrompt = QStringLiteral("O'Local Tax");
    in.nonTaxablePrompt = QStringLiteral("Other Tax");
    in.taxPromptCaption = QStringLiteral("Buyer's region?");
    QStringList log;
    const QStringList lines = CartSettingsBlock(in, &log).split(QStringLiteral("\r\n"));
    // Exactly 34 pieces also means that the engine text after the 33rd line end contains no CR LF
    // of its own.
    QCOMPARE(lines.size(), 34);   // 33 lines and the start of the engine text
    QCOMPARE(lines.at(0), QStringLiteral("MonetarySymbol          ='€';"));
    QCOMPARE(lines.at(5), QStringLiteral("TaxRate               =") + taxLine + QStringLiteral(";"));
    QCOMPARE(lines.at(6), QStringLiteral("TaxByRegion           =true;"));
    // The two prompts treat an apostrophe differently: this caption keeps it behind a backslash,
    // while the taxable prompt on the next line drops it, "O'Local" becoming "OLocal".
    QCOMPARE(lines.at(7), QStringLiteral("TaxPrompt             ='Buyer\\'s region?';"));
    QCOMPARE(lines.at(8), QStringLiteral("TaxablePrompt         ='OLocal Tax';"));
    QCOMPARE(lines.at(10), QStringLiteral("MinimumOrder          =") + minimumLine + QStringLiteral(";"));
    QCOMPARE(lines.at(14), QStringLiteral("PaymentProcessor      =") + processorLine + QStringLiteral(";"));
    QCOMPARE(lines.at(28), QStringLiteral("HiddenFieldsToCheckout = ") +
                               (hidden ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(";"));
    QCOMPARE(lines.at(29), QStringLiteral("DecimalMark           ='.';"));
    QCOMPARE(lines.at(30), QStringLiteral("GroupMark             =',';"));
    QCOMPARE(log.size(), logLines);
}

// The marks the cart shows amounts with, as script strings of plain ASCII.
void TstCartDocuments::settingsBlockMarks_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("decimalLine");
    QTest::addColumn<QString>("groupLine");
    QTest::newRow("en_US") << "en_US" << "DecimalMark           ='.';" << "GroupMark             =',';";
    QTest::newRow("de_DE") << "de_DE" << "DecimalMark           =',';" << "GroupMark             ='.';";
    // The doubled backslash makes the expected text the six characters of a script escape, not the
    // space itself, which keeps the script ASCII.
    QTest::newRow("fr_FR narrow no-break space") << "fr_FR" << "DecimalMark           =',';"
                                                 << "GroupMark             ='\\u202f';";
    QTest::newRow("de_CH apostrophe") << "de_CH" << "DecimalMark           ='.';" << "GroupMark             ='\\u2019';";
}

void TstCartDocuments::settingsBlockMarks()
{
    QFETCH(QString, locale);
    QFETCH(QString, decimalLine);
    QFETCH(QString, groupLine);
    const QLocale l(locale);
    CartSettingsInput in;
    // The marks come from Qt's own locale data, not from the desktop, so the pinned C locale has
    // no effect on them.
    in.decimalMark = l.decimalPoint();
    in.groupMark = l.groupSeparator();
    QStringList lines = CartSettingsBlock(in).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(29), decimalLine);
    QCOMPARE(lines.at(30), groupLine);
    // A quote among the marks cannot end the script string.
    in.groupMark = QStringLiteral("'");
    lines = CartSettingsBlock(in).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(30), QStringLiteral("GroupMark             ='\\'';"));
}

// Type 0 means mail whatever address or code is stored, type 1 a script that needs an address, and
// type 2 a gateway looked up by its code. When the address or the gateway row is missing, the
// result falls back to "mailto" with no address.
void TstCartDocuments::paymentProcessor_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QVariant>("url");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedUrl");
    QTest::newRow("mail") << QVariant(0) << QVariant("https://shop.example/order") << "wp" << "mailto" << "";
    QTest::newRow("script") << QVariant(1) << QVariant("https://shop.example/order") << "wp" << "CGI"
                            << "https://shop.example/order";
    QTest::newRow("script without address") << QVariant(1) << QVariant("") << "wp" << "mailto" << "";
    QTest::newRow("gateway") << QVariant(2) << QVariant() << "pp" << "pp" << "https://pay.example/cgi-bin/webscr";
    QTest::newRow("gateway without row") << QVariant(2) << QVariant() << "zz" << "mailto" << "";
    // An unknown type gives an empty code instead of the mail fallback; checkoutByPaymentProcess
    // covers what the page does with it in its "unresolved" row.
    QTest::newRow("other type") << QVariant(7) << QVariant() << "pp" << "" << "";
}

void TstCartDocuments::paymentProcessor()
{
    QFETCH(QVariant, type);
    QFETCH(QVariant, url);
    QFETCH(QString, code);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedUrl);
    // An update, so the 'pp' row must already exist. The account id is set to NULL to check that
    // it arrives as an empty text.
    exec(QStringLiteral("update tblPaymentprocess set paymentprocessurl = 'https://pay.example/cgi-bin/webscr', "
                        "accountid = NULL where paymentprocesscode = 'pp'"));
    exec(QStringLiteral("update [Default] set Paymentprocesstype = ?, SecureurlPath = ?, Paymentprocesscode = ?"),
         {type, url, code});
    LoadPaymentProcessor(*run);
    QCOMPARE(run->state().Payment.strPaymentprocesscode, expectedCode);
    QCOMPARE(run->state().Payment.strPaymenturl, expectedUrl);
    // QString treats null and empty as equal, so either passes.
    QCOMPARE(run->state().Payment.strPaymentaccountid, QString());
}

void TstCartDocuments::captionsByKind()
{
    // Offer presentation whose language has no rows: kind-bound fallbacks.
    makePresentation(2, {{QStringLiteral("Cataloglangcode"), QStringLiteral("xx")}});
    setCaptionValue(*run);
    QCOMPARE(run->state().Captions.strCustomercaption, CaptionCustomer);
    QCOMPARE(run->state().Captions.strOrdercaption, QStringLiteral("Offer"));
    QCOMPARE(run->state().Captions.strItemcodecaption, CaptionItemCode);

    // Order presentation: an "odr" row with an empty text takes the order
    // caption; a row of blanks is completed; a code in another case misses.
    exec(QStringLiteral("insert into tblLanguageCaption (Captioncode, Langcode, Captiontext) values "
                        "('odr', 'yy', ''), ('ct', 'yy', '   '), ('ITMCD', 'yy', 'Code!'), ('nm', 'yy', 'Naam'), "
                        "('cust', 'yy', 'Klant')"));
    // A new run, so that no caption from the first pass can satisfy the checks below. Only the
    // settings are loaded, since setCaptionValue is the only call made on it.
    run = std::make_unique<PublishRun>(DbConnection);
    run->state().Settings.load({QStringLiteral("Catalogtype"), QStringLiteral("Cataloglangcode")}, {3, "yy"});
    setCaptionValue(*run);
    // Refers into the current run and must not be used once the run is replaced further down.
    const PageCaptions& c = run->state().Captions;
    QCOMPARE(c.strOrdercaption, CaptionOrder);
    // The language has a 'cust' row with "Klant", yet for kind 3 the vendor caption is expected in
    // its place.
    QCOMPARE(c.strCustomercaption, CaptionVendor);
    QCOMPARE(c.strCitycaption, CaptionCity);
    QCOMPARE(c.strItemcodecaption, CaptionItemCode);
    QCOMPARE(c.strNamecaption, QStringLiteral("Naam"));
    QCOMPARE(c.strNewquantitycaption, CaptionNewQuantity);
    // The caption for the entire catalogue is also copied to a second place in the state, and both
    // must hold the same text.
    QCOMPARE(run->state().PubCaptionEntireCatalog, c.strEntirecatalogcaption);

    // Any other kind: the four kind-bound codes are skipped.
    run = std::make_unique<PublishRun>(DbConnection);
    run->state().Settings.load({QStringLiteral("Catalogtype"), QStringLiteral("Cataloglangcode")}, {1, "yy"});
    setCaptionValue(*run);
    QCOMPARE(run->state().Captions.strCustomercaption, QString());
    QCOMPARE(run->state().Captions.strOrdercaption, QString());
}

void TstCartDocuments::cartLanguageScriptIsEscaped()
{
    exec(QStringLiteral("insert into tblLanguageCaption (Captioncode, Langcode, Captiontext) values "
                        "('sbcart', 'xx', 'Sub\"total\\\\'), ('tx', 'xx', 'VAT')"));
    // The cart has a language setting of its own; Cataloglangcode is not set here, and the script
    // still has to use the 'xx' rows.
    makePresentation(1, {{QStringLiteral("ShopCart"), -1}, {QStringLiteral("Shopcartlanguagecode"), "xx"}});
    setCaptionValue(*run);
    shoppingcartLanguage(*run);
    const QString script = readFile(QDir(out.path()).filePath(QStringLiteral("product_page/shoppingcart/language-xx.js")));
    const QStringList lines = script.split(QStringLiteral("\r\n"));
    // The last line has no line end, otherwise the split would give an empty 19th piece.
    QCOMPARE(lines.size(), 18);
    // There is no 'xx' row for this message, so the default caption is expected, escaped in the
    // same way.
    QCOMPARE(lines.at(0), QStringLiteral("strSorry  =\"") + zk::JsString(CaptionCartFullMessage) + QStringLiteral("\";"));
    // The stored text is Sub"total followed by two backslashes. In the script the quote gains a
    // backslash and the two backslashes become four.
    QCOMPARE(lines.at(10), QStringLiteral("strSUB    = \"Sub\\\"total\\\\\\\\\";"));
    QCOMPARE(lines.at(12), QStringLiteral("strTAX    = \"VAT\";"));
    QCOMPARE(lines.at(16), QStringLiteral("Language = \"xx\";"));
    QCOMPARE(lines.at(17), QStringLiteral("bLanguageDefined = true;"));
    // A code containing a path is dropped whole, the x included, so the name cannot lead out of
    // the cart folder.
    QCOMPARE(CartLanguageScriptName(QStringLiteral("../x")), QStringLiteral("language-.js"));
}

void TstCartDocuments::styleSelects()
{
    exec(QStringLiteral("insert into TblStypleVariation (VarId, StyleId, VarName) values (1, 1, 'Red'), (2, 1, "
                        "'Blue'), (3, 2, 'Small'), (4, 2, 'O''Large')"));
    // dc1 is linked to one variation of each style, yet the option for variation 4, which has no
    // link, is expected below. A link thus selects a style, and its select also offers variations
    // the product is not linked to.
    exec(QStringLiteral("insert into TblStyleVarProduct (VarId, IDPict) values (1, 'dc1'), (3, 'dc1')"));
    run->state().ListValueFontOpen = QStringLiteral("<b>");
    run->state().ListValueFontClose = QStringLiteral("</b>");
    const QString html = styleInfo(*run, QStringLiteral("dc1"), 0);
    QVERIFY(html.startsWith(QStringLiteral("<table>\r\n<tr>\r\n<td><b>Color:</b></td>")));
    // The first select has the plain name and the second a number, which keeps the two choices
    // apart when the form is sent.
    QVERIFY(html.contains(QStringLiteral("<select name='ADDITIONALINFO'>")));
    QVERIFY(html.contains(QStringLiteral("<select name='ADDITIONALINFO2'>")));
    // The value stands in single quotes, so a raw apostrophe would end it after the O.
    QVERIFY(html.contains(QStringLiteral("<option value='O&#39;Large'>O&#39;Large</option>")));
    // A product without linked variations gives an empty string, not an empty table.
    QCOMPARE(styleInfo(*run, QStringLiteral("dc2"), 1), QString());
}

void TstCartDocuments::checkoutByPaymentProcess_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("mail") << "mailto" << ""
                          << QStringList{"function CheckForm(theform)", "action='mailto:sales@example.com'",
                                         "onSubmit='return CheckForm(this)'", "name='b_first'"}
                          << QStringList{"name=business"};
    QTest::newRow("script") << "CGI" << "https://shop.example/order"
                            << QStringList{"<form action='https://shop.example/order' method='POST'>", "name='s_email'"}
                            << QStringList{"CheckForm"};
    // The gateway form goes without the page's own address fields and its checking script. No
    // account id is set in this test, hence the placeholder text.
    QTest::newRow("paypal") << "pp" << "https://pay.example/webscr"
                            << QStringList{"<form  target='paypal' action='https://pay.example/webscr'",
                                           "value='--ENTER YOUR ID HERE--' name=business",
                                           "value='USD' name=currency_code"}
                            << QStringList{"CheckForm", "b_first"};
    // With no code at all the page falls back to the form of the mail case.
    QTest::newRow("unresolved") << "" << "" << QStringList{"function CheckForm(theform)", "name='b_first'"}
                                << QStringList{};
}

void TstCartDocuments::checkoutByPaymentProcess()
{
    QFETCH(QString, code);
    QFETCH(QString, url);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    makePresentation(1);
    setCaptionValue(*run);
    run->state().PageCurrency = QStringLiteral("USD");
    // Set directly, without LoadPaymentProcessor, so that each row tests the page alone.
    run->state().Payment.strPaymentprocesscode = code;
    run->state().Payment.strPaymenturl = url;
    checkoutPage(*run);
    const QString page = readFile(QDir(out.path()).filePath(QStringLiteral("product_page/shoppingcart/checkout.html")));
    // Runs before the checks for absent text: every row expects some text, so a page that was not
    // written fails here and cannot pass the second loop by being empty.
    for (const QString& s : present)
        QVERIFY2(page.contains(s), qPrintable(s));
    for (const QString& s : absent)
        QVERIFY2(!page.contains(s), qPrintable(s));
}

void TstCartDocuments::enquiryPage()
{
    makePresentation(1, {{QStringLiteral("responseSheet"), -1}});
    // Added first but with index 2, so that insertion order and presentation order differ. The
    // names carry markup and quotes to show that they are escaped.
    addProduct(QStringLiteral("dc1"), QStringLiteral("A1"), QStringLiteral("<script>alert(1)</script>"), 2);
    addProduct(QStringLiteral("dc2"), QStringLiteral("B2"), QStringLiteral("O'Brien \"x\" & y"), 1);
    exec(QStringLiteral("update tblPictures set Flag = -1 where IDPict = 'dc3'"));
    setCaptionValue(*run);
    responseSheet(*run);
    const QString page = readFile(QDir(out.path()).filePath(QStringLiteral("product_page/enquiry.htm")));
    QVERIFY(page.contains(QStringLiteral("<form action=\"mailto:sales@example.com\"method=post")));
    QVERIFY(!page.contains(QStringLiteral("<script>alert(1)")));
    // Rows follow the presentation order: dc2 first.
    const int second = page.indexOf(QStringLiteral("O&#39;Brien &quot;x&quot; &amp; y's Price"));
    const int first = page.indexOf(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;'s Price"));
    // indexOf gives -1 for a missing text. The first condition rules that out for dc2, and the
    // second then does so for dc1 too.
    QVERIFY(second > 0 && first > second);
    QVERIFY(page.contains(QStringLiteral("windowOpner('dc2.htm')")));
}

void TstCartDocuments::offerPage()
{
    makePresentation(2);
    exec(QStringLiteral("insert into CustomerMast (CustomerId, CustomerName) values (7, 'Acme & Co')"));
    exec(QStringLiteral("insert into OfferDetail (OfferId, CustomerId, OfferDate, Note2, Note5, PoLoad) values "
                        "('OF1', 7, '2024-02-07', 'Second', 'Fifth', 'Hamburg')"));
    addProduct(QStringLiteral("dc1"), QStringLiteral("A1"), QStringLiteral("Vase"), 1);
    addProduct(QStringLiteral("dc2"), QStringLiteral("B2"), QStringLiteral("Bowl"), 2);
    // The items are inserted in reverse, so A1 before B2 on the page can only come from the
    // presentation index. The amounts add up as 10.5 + 10.5 = 21.00.
    exec(QStringLiteral("insert into OfferItem (OfferId, PictId, Quantity, Rate, Amount) values "
                        "('OF1', 'dc2', 21, 0.5, 10.5), ('OF1', 'dc1', 1, 10.5, 10.5)"));
    setCaptionValue(*run);
    run->state().PageCurrency = QStringLiteral("€");
    eOffer(*run);
    const QString page = readFile(QDir(out.path()).filePath(QStringLiteral("eoffer.htm")));
    QVERIFY(page.contains(QStringLiteral("Acme &amp; Co")));
    // The stored ISO date is shown as day, English month abbreviation and two-digit year.
    QVERIFY(page.contains(QStringLiteral("07-Feb-24")));
    QVERIFY(page.contains(QStringLiteral(">.50<")));
    QVERIFY(page.contains(QStringLiteral(">21.00<")));
    QVERIFY(page.contains(QStringLiteral("<LI>Second</LI>")));
    QVERIFY(page.contains(QStringLiteral("<LI>Fifth</LI>")));
    // Only Note2 and Note5 are filled; the empty notes between and around them must not leave
    // blank list items.
    QCOMPARE(page.count(QStringLiteral("<LI>")), 2);
    QVERIFY(page.indexOf(QStringLiteral(">A1<")) < page.indexOf(QStringLiteral(">B2<")));

    // An offer whose customer row is gone still gets its page, with a log line.
    exec(QStringLiteral("delete from CustomerMast"));
    // Emptied so that the message looked for below can only come from the second call.
    run->state().LogText.clear();
    eOffer(*run);
    // The first page held this name, so its absence shows that the file was written again.
    QVERIFY(!readFile(QDir(out.path()).filePath(QStringLiteral("eoffer.htm"))).contains(QStringLiteral("Acme")));
    QVERIFY(run->state().LogText.contains(QStringLiteral("no customer row")));
}

void TstCartDocuments::orderNotesComeFromTheSupplierOrder()
{
    makePresentation(3);
    // Both tables get a note under the same OfferId, so the page shows which one it read: a kind 3
    // presentation takes the supplier's.
    exec(QStringLiteral("insert into SupplierOfferDetail (OfferId, CustomerId, Note1) values ('OF1', 3, 'Supplier note')"));
    exec(QStringLiteral("insert into OfferDetail (OfferId, Note1) values ('OF1', 'Customer note')"));
    setCaptionValue(*run);
    eOrder(*run);
    const QString page = readFile(QDir(out.path()).filePath(QStringLiteral("eorder.htm")));
    QVERIFY(page.contains(QStringLiteral("<LI>Supplier note</LI>")));
    QVERIFY(!page.contains(QStringLiteral("Customer note")));
    // There are no items, and a zero amount on the page is 0.00, while the offer page shows 0.5 as
    // .50 without the leading zero.
    QVERIFY(page.contains(QStringLiteral(">0.00<")));
}

// Supplies main with the application object. The class is defined in a .cpp file, so its generated
// meta-object code has to be included after it.
QTEST_MAIN(TstCartDocuments)
#include "tst_cart_documents.moc"
