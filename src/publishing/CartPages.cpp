/*
 * Writes the shopping cart of a published catalogue: its script with the settings in front, the
 * cart page, the checkout page and the files they link to. shoppingCart drives the work. It first
 * lets LoadPaymentProcessor put the payment code, address and account into the run's state,
 * because both the settings block and checkoutPage read them from there. styleInfo stands apart
 * from this path and returns the option boxes of one product as HTML.
 * InstallCartAndDocumentBuilders makes these builders reachable through the publishing hooks.
 */
#include "publishing/CartPages.h"

#include "catalogue/NumberFormat.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "publishing/DocumentPages.h"
#include "publishing/PageCaptions.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"
#include "publishing/PublishingHooks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zk::publishing {

namespace {

// The pages and the script use CR LF line ends on every platform.
const QString CRLF = QStringLiteral("\r\n");

// Composes the path without creating the folder; shoppingCart and copyCartPicture make it before
// they write there.
QString cartFolder(PublishRun& run)
{
    return QDir(run.productPagePath()).filePath(PubNames::ShoppingCart);
}

// Copies `name` into the cart folder from the first of `sources` that holds
// it, unless the cart folder already has it. Nothing found: nothing copied.
void copyCartPicture(PublishRun& run, const QString& name, const QStringList& sourceFolders)
{
    const QString target = QDir(cartFolder(run)).filePath(name);
    if (QFileInfo(target).isFile())
        return;
    for (const QString& folder : sourceFolders) {
        // The lookup ignores letter case, so a picture stored as "Checkout.GIF" is found on a
        // case-sensitive file system too. The copy gets the exact name that the page links to.
        const QString source = zk::FindCaseInsensitive(QDir(folder).filePath(name));
        if (QFileInfo(source).isFile()) {
            QDir().mkpath(cartFolder(run));
            CopyPublishedFile(source, target);
            return;
        }
    }
}

// Holds bare style rules without tags, so both pages can place it inside a STYLE element of their
// own.
QString styleLines()
{
    return QStringLiteral(
               ".checkout {font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; color: #000000;}\r\n"
               ".checkoutinput {font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; color: #000000;}\r\n"
               ".nopcart {background: #464444;border: 1px;font-family: Verdana, Arial, Helvetica, sans-serif; "
               "font-size: 12px; color: #ffffff;}\r\n"
               ".nopheader {background: #464444;font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; "
               "color: #FFFFFF;}\r\n"
               ".nopentry {background: #FFFFFF;font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; "
               "color: #000000;}\r\n"
               ".noptotal {background: #FFFFFF;font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; "
               "color: #000000;}\r\n"
               ".nopbutton {background: #FFFFFF;font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px; "
               "color: #000000;}\r\n");
}

// The text ends with the closing NOSCRIPT tag, so the caller has to write the opening one directly
// before it. Otherwise the message would show in browsers that do run scripts.
QString noScriptLines()
{
    return QStringLiteral(
        "Whoops, we detected that your browser does not have JavaScript, or it is disabled.  Our product catalog "
        "requires that you\r\n"
        "have JavaScript enabled to order products.  <a href='https://www.mozilla.org/'>Netscape</a> and "
        "<a href='https://www.microsoft.com/'>Microsoft</a>\r\n"
        "offer free browsers which support JavaScript.  If you are using a JavaScript compliant browser and still "
        "have problems, make sure you\r\n"
        "have JavaScript enabled in your browser's preferences.</NOSCRIPT>\r\n");
}

// Both pages write this tag ahead of the one for nopcart.js, so the language texts are loaded
// before the cart script. The name stands in a single-quoted attribute and is escaped for it.
QString scriptTags(const QString& languageCode)
{
    return QStringLiteral("<SCRIPT SRC='") + zk::HtmlAttr(CartLanguageScriptName(languageCode)) +
           QStringLiteral("'></SCRIPT>") + CRLF;
}

// Lists the codes for which checkoutPage has a form branch of its own. A new gateway needs an
// entry here and a branch there; with the branch alone, its code would still be turned into mail
// checkout.
bool isGateway(const QString& code)
{
    return code == QLatin1String("lp") || code == QLatin1String("wp") || code == QLatin1String("an") ||
           code == QLatin1String("pp");
}

// A currency a payment gateway can take: a three-letter ISO 4217 code.
bool isIsoCurrency(const QString& text)
{
    // Capital letters are required, so "USD" passes while "usd" and "$" do not. The result decides
    // about a log line; the currency is written either way.
    static const QRegularExpression iso(QStringLiteral("^[A-Z]{3}$"));
    return iso.match(text).hasMatch();
}

// Makes a database null an empty text, so callers can test a missing value and an empty one alike.
QString nullText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The customer-details form of the mail and script checkouts.
QString customerDetails(const PageCaptions& c)
{
    // One row serves the billing and the shipping table under the same caption. The label is a
    // pointer into the caller's captions, so a Row must not outlive them.
    struct Row {
        const QString* label;
        const char* billing;
        const char* shipping;
    };
    // The prefixes b_ and s_ keep the two addresses apart in the posted form. CheckForm reads the
    // billing fields by these names, so a renamed field has to be renamed in checkFormScript as
    // well. The address caption comes twice because the address has two lines.
    const Row rows[] = {
        {&c.strNamecaption, "<input type='text' size='18' name='b_first'> <input type='text' size='15' name='b_last'>",
         "<input type='text' size='18' name='s_first'> <input type='text' size='15' name='s_last'>"},
        {&c.strAddresscaption, "<input type='text' size='37' name='b_addr'>", "<input type='text' size='37' name='s_addr'> "},
        {&c.strAddresscaption, "<input type='text' size='37' name='b_addr2'>", "<input type='text' size='37' name='s_addr2'>"},
        {&c.strCitycaption, "<input type='text' size='21' name='b_city'> ", "<input type='text' size='21' name='s_city'>"},
        {&c.strStatecaption, "<input type='text' size='1'  name='b_state'> ", "<input type='text' size='1'  name='s_state'> "},
        {&c.strZipcaption, "<input type='text' size='5'  name='b_zip'>", "<input type='text' size='5'  name='s_zip'>"},
        {&c.strPhonecaption, "<input type='text' size='37' name='b_phone'>", "<input type='text' size='37' name='s_phone'>"},
        {&c.strFaxcaption, "<input type='text' size='37' name='b_fax'>", "<input type='text' size='37' name='s_fax'>"},
        {&c.strEmailcaption, "<input type='text' size='37' name='b_email'> ", "<input type='text' size='37' name='s_email'> "},
    };
    QString out;
    out += QStringLiteral("<P>") + CRLF + QStringLiteral("<font class='blacktext'>") + CRLF;
    out += QStringLiteral("<b>Please fill out the following information below to complete your order.</b>") + CRLF;
    out += QStringLiteral("</font>") + CRLF + QStringLiteral("<p>") + CRLF;
    out += QStringLiteral("<b><font class='greetext'>Billing Information:</font></b><P>") + CRLF;
    out += QStringLiteral("<TABLE class='blacktext'>") + CRLF;
    // The captions are text and are escaped; the input tags are fixed markup from the table above
    // and go in unchanged.
    for (const Row& r : rows)
        out += QStringLiteral("<TR><TD>") + zk::HtmlEscape(*r.label) + QStringLiteral("</TD><TD>") +
               QString::fromLatin1(r.billing) + QStringLiteral("</TD></TR>") + CRLF;
    out += QStringLiteral("</TABLE>") + CRLF + QStringLiteral("<p>") + CRLF;
    out += QStringLiteral("<b><font class='greetext'>Shipping Information (if different than billing):</font></b><P>") + CRLF;
    out += QStringLiteral("<TABLE class='blacktext'>") + CRLF;
    for (const Row& r : rows)
        out += QStringLiteral("<TR><TD>") + zk::HtmlEscape(*r.label) + QStringLiteral("</TD><TD>") +
               QString::fromLatin1(r.shipping) + QStringLiteral("</TD></TR>") + CRLF;
    out += QStringLiteral("</TABLE>") + CRLF + QStringLiteral("<p>") + CRLF;
    out += QStringLiteral("<FONT class='blacktext'>") + CRLF;
    out += QStringLiteral("<b><font class='greetext'>Comments/Special Instructions:</font></b><P>") + CRLF;
    out += QStringLiteral("<TEXTAREA NAME='comment' ROWS=6 COLS=40>") + CRLF + QStringLiteral("</TEXTAREA>") + CRLF;
    out += QStringLiteral("</font>") + CRLF + QStringLiteral("</center>") + CRLF;
    out += QStringLiteral("<input type=submit Value='Submit Order'> <INPUT type=RESET value='  Clear Form  '>") + CRLF;
    return out;
}

// Builds the CheckForm function that the mail form calls on submit. In the browser it collects the
// captions of the empty billing fields, shows them in one alert and returns false, which cancels
// the submit. The second address line, the fax number and the whole shipping address are not
// tested and may stay empty.
QString checkFormScript(const PageCaptions& c)
{
    struct Test {
        const char* field;
        QString message;
    };
    // The captions land in single-quoted script strings: escaped.
    const QString js = QStringLiteral("\\n");
    // Pairs a field name from customerDetails with the text listed when that field is empty. The
    // captions are escaped here, so the loop below can put the messages straight into the script.
    const Test tests[] = {
        {"b_first", QStringLiteral("      Billing: First") + zk::JsString(c.strNamecaption)},
        {"b_last", QStringLiteral("     Billing: Last") + zk::JsString(c.strNamecaption)},
        {"b_addr", QStringLiteral("     Billing: ") + zk::JsString(c.strAddresscaption)},
        {"b_city", QStringLiteral("     Billing: ") + zk::JsString(c.strCitycaption)},
        {"b_state", QStringLiteral("     Billing: ") + zk::JsString(c.strStatecaption)},
        {"b_zip", QStringLiteral("     Billing: ") + zk::JsString(c.strZipcaption)},
        {"b_phone", QStringLiteral("     Billing: ") + zk::JsString(c.strPhonecaption)},
        {"b_email", QStringLiteral("     Billing: ") + zk::JsString(c.strEmailcaption)},
    };
    QString out = QStringLiteral("<SCRIPT>") + CRLF + QStringLiteral("function CheckForm(theform)") + CRLF +
                  QStringLiteral("{") + CRLF + QStringLiteral("var bMissingFields = false;") + CRLF +
                  QStringLiteral("var strFields = '';") + CRLF;
    for (const Test& t : tests) {
        // For b_city this writes: if( theform.b_city.value == '' ){
        out += QStringLiteral("if( theform.") + QString::fromLatin1(t.field) + QStringLiteral(".value == '' ){") + CRLF;
        out += QStringLiteral("bMissingFields = true;") + CRLF;
        // The variable js holds a backslash and the letter n, which the browser reads as a line
        // break. A real line break inside the quoted string would be a syntax error in the script.
        out += QStringLiteral("strFields += '") + t.message + js + QStringLiteral("';") + CRLF;
        out += QStringLiteral("}") + CRLF;
    }
    out += QStringLiteral("if( bMissingFields ) {") + CRLF;
    out += QStringLiteral("alert( 'I am sorry, but you must provide the following field(s) before continuing:\\n' + "
                          "strFields );") + CRLF;
    out += QStringLiteral("return false;") + CRLF + QStringLiteral("}") + CRLF + QStringLiteral("return true;") + CRLF +
           QStringLiteral("}") + CRLF + QStringLiteral("</SCRIPT>") + CRLF;
    return out;
}

}  // namespace

// Builds a table with one select box for each style of the product. Page type 0 takes the fonts of
// the list pages, any other value those of the detail pages. A product without styles gives an
// empty text and not an empty table.
QString styleInfo(PublishRun& run, const QString& pictId, int pageType)
{
    const RunState& st = run.state();
    const QString open = pageType == 0 ? st.ListValueFontOpen : st.DetailValueFontOpen;
    const QString close = pageType == 0 ? st.ListValueFontClose : st.DetailValueFontClose;
    // The nested selects lead from the product to its variations and from there to their styles. A
    // style therefore comes once, however many of its variations belong to the product.
    zk::Recordset styles = run.db().query(
        QStringLiteral("select StyleId, StyleName from TblStyleMaster where StyleId in (select StyleId from "
                       "TblStypleVariation where VarId in (select VarId from TblStyleVarProduct where IDPict = ?))"),
        {pictId});
    QString rows;
    int counter = 1;
    bool first = true;
    for (const auto& style : styles.rows()) {
        zk::Recordset vars = run.db().query(QStringLiteral("select VarName from TblStypleVariation where StyleId = ?"),
                                            {style.value(0)});
        if (!vars.eof()) {
            rows += QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + open +
                    zk::HtmlEscape(nullText(style.value(1))) + QStringLiteral(":") + close + QStringLiteral("</td>") +
                    CRLF + QStringLiteral("<td>") + CRLF + CRLF;
            // The first box has no number and later ones carry the position of their style: three
            // styles give ADDITIONALINFO, ADDITIONALINFO2 and ADDITIONALINFO3. The distinct names
            // keep the choices apart in the form.
            rows += first ? QStringLiteral("<select name='ADDITIONALINFO'>")
                          : QStringLiteral("<select name='ADDITIONALINFO%1'>").arg(counter);
            first = false;
            rows += CRLF;
            for (const auto& v : vars.rows()) {
                const QString name = zk::HtmlEscape(nullText(v.value(0)));
                rows += QStringLiteral("<option value='") + name + QStringLiteral("'>") + name +
                        QStringLiteral("</option>") + CRLF;
            }
            rows += CRLF + QStringLiteral("</select>") + CRLF + QStringLiteral("</td>") + CRLF +
                    QStringLiteral("</tr>") + CRLF;
        }
        ++counter;
    }
    if (rows.isEmpty())
        return QString();
    return QStringLiteral("<table>") + CRLF + rows + CRLF + QStringLiteral("</table>");
}

// Turns the stored payment choice into the code, address and account used by the cart. Type 0 is
// checkout by mail, 1 the shop's own script and 2 a gateway from tblPaymentprocess. A script
// without an address and a gateway without a row both become mail. Without a settings row, or with
// a null or other type, the payment settings in the state stay as they were.
void LoadPaymentProcessor(PublishRun& run)
{
    PaymentSettings& p = run.state().Payment;
    // Default is an SQL keyword, so the table name needs its brackets.
    zk::Recordset opts =
        run.db().query(QStringLiteral("select SecureurlPath, Paymentprocesstype, Paymentprocesscode from [Default]"));
    if (opts.eof())
        return;
    const QVariant type = opts.value(QStringLiteral("Paymentprocesstype"));
    // A null type becomes -1, because toInt() would make it 0 and thus pass it off as a stored
    // choice of mail.
    const int t = type.isNull() ? -1 : type.toInt();
    if (t == 0) {
        p.strPaymentprocesscode = QStringLiteral("mailto");
    } else if (t == 2) {
        zk::Recordset gw = run.db().query(
            QStringLiteral("select Paymentprocess, paymentprocesscode, paymentprocessurl, accountid from "
                           "tblPaymentprocess where paymentprocesscode = ?"),
            {opts.value(QStringLiteral("Paymentprocesscode"))});
        if (gw.eof()) {
            p.strPaymentprocesscode = QStringLiteral("mailto");
        } else {
            // The code is taken over as stored. Whether it is one of the known gateways is decided
            // later, by isGateway.
            p.strPaymentprocesscode = nullText(gw.value(QStringLiteral("paymentprocesscode")));
            p.strPaymenturl = nullText(gw.value(QStringLiteral("paymentprocessurl")));
            p.strPaymentaccountid = nullText(gw.value(QStringLiteral("accountid")));
        }
    } else if (t == 1) {
        const QString url = nullText(opts.value(QStringLiteral("SecureurlPath")));
        // A form cannot post to a script without an address, so this case goes by mail.
        if (url.isEmpty()) {
            p.strPaymentprocesscode = QStringLiteral("mailto");
        } else {
            p.strPaymentprocesscode = QStringLiteral("CGI");
            p.strPaymenturl = url;
        }
    }
}

// Writes managecart.html, which holds no cart lines of its own. ManageCart() runs where the lines
// are to appear and ValidateCart() when the form is sent. The page calls both without defining
// them, so they have to come from the scripts loaded in its head.
void manageCart(PublishRun& run)
{
    const RunState& st = run.state();
    QString page;
    page += QStringLiteral("<HTML>") + CRLF + QStringLiteral("<HEAD>") + CRLF;
    page += QStringLiteral("<meta charset=\"utf-8\">") + CRLF;
    page += QStringLiteral("<TITLE>Shopping Cart</TITLE>") + CRLF + QStringLiteral("<STYLE>") + CRLF;
    page += styleLines();
    page += QStringLiteral("</STYLE>") + CRLF;
    page += scriptTags(st.CartLanguageCode);
    page += QStringLiteral("<SCRIPT SRC='nopcart.js'>") + CRLF + QStringLiteral("</SCRIPT>") + CRLF;
    page += QStringLiteral("</HEAD>") + CRLF;
    page += QStringLiteral("<BODY BGCOLOR='White' TEXT='Black'>") + CRLF + QStringLiteral("<NOSCRIPT>") + CRLF;
    page += noScriptLines();
    // The translation script is finished markup and goes in unescaped; when it is empty, its line
    // breaks are left out too.
    if (!st.LanguageTranslationScript.isEmpty())
        page += st.LanguageTranslationScript + CRLF + QStringLiteral("<br><br>") + CRLF;
    page += QStringLiteral("<FONT FACE='ARIAL,HELVETICA' SIZE=2>") + CRLF;
    page += QStringLiteral("<B>The items listed below are currently in your shopping cart:</B>") + CRLF;
    page += QStringLiteral("<UL>") + CRLF;
    page += QStringLiteral("<p>") + CRLF + QStringLiteral("<!-- confirm.siml -->") + CRLF;
    // The target is the file name that checkoutPage writes, so the two have to change together. A
    // false result from ValidateCart keeps the customer on this page.
    page += QStringLiteral("<FORM ACTION='checkout.html' NAME='form' METHOD='GET' onsubmit='return ValidateCart(this)'>") + CRLF;
    page += QStringLiteral("<script>") + CRLF + QStringLiteral("ManageCart();") + CRLF + QStringLiteral("</script>") + CRLF;
    page += QStringLiteral("<BR><BR>") + CRLF;
    page += QStringLiteral("<table border=0 cellspacing=2 width=700 align=center>") + CRLF + QStringLiteral("<tr>") + CRLF;
    // An image input submits the form when clicked. shoppingCart copies checkout.gif into the same
    // folder, which is why the bare name is enough.
    page += QStringLiteral("<td align=center>") + CRLF + QStringLiteral("<INPUT TYPE=image SRC='checkout.gif' BORDER=0 >") + CRLF;
    page += QStringLiteral("</FORM>") + CRLF + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF +
            QStringLiteral("</table>") + CRLF;
    page += QStringLiteral("</FONT>") + CRLF + QStringLiteral("</body></html>") + CRLF;
    WritePublishedFile(page, QDir(cartFolder(run)).filePath(QStringLiteral("managecart.html")));
}

// Writes checkout.html. The payment code selects the form's target, its fields and, for mail, the
// check script, so LoadPaymentProcessor has to have run before. A missing address, recipient or
// currency code is logged and the page is written all the same.
void checkoutPage(PublishRun& run)
{
    RunState& st = run.state();
    PaymentSettings& p = st.Payment;
    const PageCaptions& c = st.Captions;

    // The checkout follows the payment process as it was resolved: anything
    // that is neither the shop's script nor a known gateway goes by mail.
    QString code = p.strPaymentprocesscode;
    // Covers an empty code as well, which is what remains when no payment type was resolved. The
    // change is made to a local copy; the state keeps its code.
    if (code != QLatin1String("CGI") && !isGateway(code))
        code = QStringLiteral("mailto");

    // The form links to the picture by its bare name, so it has to lie beside checkout.html. The
    // theme's picture is preferred to the one in the support folder.
    if (code == QLatin1String("pp"))
        copyCartPicture(run, QStringLiteral("paypal.gif"),
                        {QDir(st.OutputPath).filePath(PubNames::ThemeFiles), run.supportFolder()});

    QString page;
    page += QStringLiteral("<HTML>") + CRLF + QStringLiteral("<HEAD>") + CRLF;
    page += QStringLiteral("<meta charset=\"utf-8\">") + CRLF;
    page += QStringLiteral("<TITLE>Shopping Cart</TITLE>") + CRLF + QStringLiteral("<STYLE>") + CRLF;
    page += QStringLiteral(".greetext  { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px;color: #006600;}") + CRLF;
    page += QStringLiteral(".blacktext { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 12px;color: #000000;}") + CRLF;
    page += styleLines();
    page += QStringLiteral("</STYLE>") + CRLF;
    page += scriptTags(st.CartLanguageCode);
    page += QStringLiteral("<SCRIPT SRC='nopcart.js'></SCRIPT>") + CRLF;
    // The mail form is the one whose onSubmit calls CheckForm, so the other checkouts do without
    // the function.
    if (code == QLatin1String("mailto"))
        page += checkFormScript(c);
    page += QStringLiteral("</HEAD>") + CRLF + QStringLiteral("<BODY BGCOLOR='White' TEXT='Black'>") + CRLF;
    page += QStringLiteral("<blockquote>") + CRLF + QStringLiteral("<NOSCRIPT>") + CRLF + noScriptLines();
    page += QStringLiteral("<FONT CLASS='checkout'>") + CRLF;

    if (code == QLatin1String("mailto")) {
        zk::Recordset rs =
            run.db().query(QStringLiteral("select EmailId from Project where IdProject = ?"), {st.RunProjectId});
        // A missing project row and a null address both become an empty text and end in the same
        // log line.
        const QString mail = rs.eof() ? QString() : nullText(rs.value(0));
        if (mail.trimmed().isEmpty())
            st.log(QStringLiteral("Checkout: the presentation has no e-mail address; orders by mail have no recipient."));
        page += QStringLiteral("<form action='mailto:") + zk::HtmlAttr(mail) +
                QStringLiteral("' method='POST' onSubmit='return CheckForm(this)'>") + CRLF;
    } else {
        // The test below looks at the address as SafeUrl returns it, not at the stored one,
        // because that is what the form will post to.
        const QString url = zk::SafeUrl(p.strPaymenturl);
        if (url.trimmed().isEmpty())
            st.log(QStringLiteral("Checkout: no address to post orders to (") + code + QStringLiteral(")."));
        if (code == QLatin1String("pp"))
            page += QStringLiteral("<form  target='paypal' action='") + zk::HtmlAttr(url) +
                    QStringLiteral("' method='POST'>") + CRLF;
        else
            page += QStringLiteral("<form action='") + zk::HtmlAttr(url) + QStringLiteral("' method='POST'>") + CRLF;
    }
    if (!st.LanguageTranslationScript.isEmpty())
        page += QStringLiteral("<br><br><br>") + CRLF;
    // CheckoutCart() is called inside the open form, so fields it writes there are posted along
    // with the others.
    page += QStringLiteral("<NOBR>") + CRLF + QStringLiteral("<SCRIPT>") + CRLF + QStringLiteral("CheckoutCart();") +
            CRLF + QStringLiteral("</SCRIPT>") + CRLF + QStringLiteral("</NOBR>") + CRLF + QStringLiteral("<br>") + CRLF;

    // Returns the account id escaped for an attribute, or a visible placeholder when none is
    // stored. The placeholder is also kept in the run's payment settings, so code that reads the
    // id later finds it there instead of an empty text.
    auto accountOr = [&](const QString& placeholder) {
        if (p.strPaymentaccountid.trimmed().isEmpty())
            p.strPaymentaccountid = placeholder;
        return zk::HtmlAttr(p.strPaymentaccountid);
    };
    // A currency such as "$" is logged as unsuitable for a gateway but still written, so
    // publishing does not stop over it.
    auto currencyField = [&]() {
        const QString currency = st.PageCurrency;
        if (!isIsoCurrency(currency))
            st.log(QStringLiteral("Checkout: the payment gateway needs a three-letter ISO currency code; "
                                  "the currency \"") + currency + QStringLiteral("\" was written as it is."));
        return zk::HtmlAttr(currency);
    };
    const QString submit = QStringLiteral("<INPUT type=submit value='Proceed to payment'>") + CRLF;
    // Mail and the shop's own script share the form for name and addresses. The gateway branches
    // ask for no address and write hidden fields and a submit control.
    if (code == QLatin1String("mailto") || code == QLatin1String("CGI")) {
        page += customerDetails(c);
    } else if (code == QLatin1String("lp")) {
        page += QStringLiteral("<TABLE align='center' class='blacktext'>") + CRLF + QStringLiteral("<tr><td>") + CRLF;
        // The account id goes under a different field name for each gateway: storename here,
        // instId, x_Login and business in the branches below.
        page += QStringLiteral("<INPUT type='hidden' name='storename' value='") +
                accountOr(QStringLiteral("--ENTER YOUR STORE ID HERE--")) + QStringLiteral("'>") + CRLF;
        page += submit + QStringLiteral("</td></tr></table>");
    } else if (code == QLatin1String("wp")) {
        page += QStringLiteral("<TABLE align='center' class='blacktext'>") + CRLF + QStringLiteral("<tr><td>") + CRLF;
        page += QStringLiteral("<input type=hidden name='instId' value='") +
                accountOr(QStringLiteral("--ENTER WORLDPAY ID HERE--")) + QStringLiteral("'>") + CRLF;
        page += QStringLiteral("<input type=hidden name='currency' value='") + currencyField() + QStringLiteral("'>") + CRLF;
        page += QStringLiteral("<input type=hidden name='testMode' value='0'>") + CRLF;
        page += QStringLiteral("<input type=hidden name='cartId' value='WebPurchase'>") + CRLF;
        page += submit + QStringLiteral("</td></tr></table>");
    } else if (code == QLatin1String("an")) {
        page += QStringLiteral("<TABLE align='center' class='blacktext'>") + CRLF + QStringLiteral("<tr><td>") + CRLF;
        page += QStringLiteral("<INPUT TYPE=HIDDEN NAME='x_Login' VALUE='") +
                accountOr(QStringLiteral("--ENTER YOUR ID HERE--")) + QStringLiteral("'>") + CRLF;
        page += submit + QStringLiteral("</td></tr></table>");
    } else if (code == QLatin1String("pp")) {
        // PayPal accepts a cart put together elsewhere when cmd is _cart and upload is 1; business
        // names the account that receives the payment.
        page += QStringLiteral("<INPUT type=hidden value=_cart name=cmd>") + CRLF;
        page += QStringLiteral("<INPUT type=hidden value=1 name=upload>") + CRLF;
        page += QStringLiteral("<INPUT type=hidden value='") + accountOr(QStringLiteral("--ENTER YOUR ID HERE--")) +
                QStringLiteral("' name=business>") + CRLF;
        page += QStringLiteral("<INPUT type=hidden value='") + currencyField() + QStringLiteral("' name=currency_code>") + CRLF;
        page += QStringLiteral("<INPUT type=hidden value='Please include additional instructions if needed. Thank you!' "
                               "name=cn>") + CRLF;
        page += QStringLiteral("<INPUT type=image height=35 alt='BUY NOW VIA PAYPAL' width=136 src='paypal.gif'>") + CRLF;
        page += QStringLiteral("</td></tr></table>");
    }
    page += QStringLiteral("</FORM>") + CRLF + QStringLiteral("</blockquote>") + CRLF + QStringLiteral("</body>") + CRLF +
            QStringLiteral("</html>") + CRLF;
    WritePublishedFile(page, QDir(cartFolder(run)).filePath(QStringLiteral("checkout.html")));
}

// Returns the cart's settings as script assignments, one to a line. It works from its input alone,
// without the database or the run. The log pointer may be null, in which case the notice about a
// negative tax rate is dropped.
QString CartSettingsBlock(const CartSettingsInput& in, QStringList* log)
{
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Fills the name up to 22 characters and adds the equals sign, so the assignments line up:
    // "TaxRate" gets 15 blanks. A longer name would not be cut.
    auto pad = [](const char* name) { return QString::fromLatin1(name).leftJustified(22, QLatin1Char(' ')) + QLatin1Char('='); };
    auto quoted = [](const QString& s) { return QStringLiteral("'") + zk::JsString(s) + QStringLiteral("'"); };
    auto asciiQuoted = [&quoted](const QString& s) {
        QString out;
        for (const QChar c : quoted(s))
            out += c.unicode() < 128 ? QString(c) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        return out;
    };

    // Tax rate as a fraction, keeping its decimals (7.25 % is 0.0725). A
    // negative rate (stored before the settings window refused them) is 0.
    double rate = in.taxRate.isNull() ? 0.0 : in.taxRate.toDouble();
    if (rate < 0) {
        if (log)
            *log << QStringLiteral("Cart: the tax rate %1 is negative and was written as 0.").arg(NumberFormat::General(rate));
        rate = 0;
    }
    rate = rate / 100.0;

    const QString taxable = nullText(in.taxablePrompt);
    const QString nonTaxable = nullText(in.nonTaxablePrompt);
    // Tax by region needs both prompts. It is derived from them as stored, before their
    // apostrophes are taken out below.
    const bool byRegion = !taxable.isEmpty() && !nonTaxable.isEmpty();
    QString taxableText = taxable;
    taxableText.remove(QLatin1Char('\''));
    QString nonTaxableText = nonTaxable;
    nonTaxableText.remove(QLatin1Char('\''));
    const double minimum = in.minimumOrder.isNull() ? 0.0 : in.minimumOrder.toDouble();
    // The script gets a processor name for the known gateways alone; "mailto" and "CGI" leave it
    // empty.
    const QString processor = isGateway(in.paymentProcessCode) ? in.paymentProcessCode : QString();

    QStringList lines;
    lines << QStringLiteral("MonetarySymbol          ='") + zk::JsString(in.currency) + QStringLiteral("';");
    lines << pad("DisplayNotice") + flag(in.displayNotice) + QStringLiteral(";");
    lines << pad("DisplayShippingColumn") + flag(in.shippingColumn) + QStringLiteral(";");
    lines << pad("DisplayShippingRow") + flag(in.shippingRow) + QStringLiteral(";");
    lines << pad("DisplayTaxRow") + flag(in.taxRow) + QStringLiteral(";");
    // Script values: the point form in every locale.
    lines << pad("TaxRate") + NumberFormat::General(rate, QLocale::c()) + QStringLiteral(";");
    lines << pad("TaxByRegion") + flag(byRegion) + QStringLiteral(";");
    lines << pad("TaxPrompt") + quoted(in.taxPromptCaption) + QStringLiteral(";");
    lines << pad("TaxablePrompt") + quoted(taxableText) + QStringLiteral(";");
    lines << pad("NonTaxablePrompt") + quoted(nonTaxableText) + QStringLiteral(";");
    // The C locale matters here as it does for the tax rate: a decimal comma would break the
    // assignment.
    lines << pad("MinimumOrder") + NumberFormat::Format(minimum, QStringLiteral("##.00"), QLocale::c()) + QStringLiteral(";");
    lines << pad("MinimumOrderPrompt") + quoted(in.minimumOrderPromptCaption) + QStringLiteral(";");
    lines << QString() << QString();
    lines << QStringLiteral("PaymentProcessor      ='") + processor + QStringLiteral("';");
    lines << QString() << QString();
    // These are the names under which the cart's values are posted. The item names end in an
    // underscore and the order names do not. A script that receives the order has to read it by
    // these names, so a change here has to be made there too.
    lines << QStringLiteral("OutputItemId          = 'ID_';");
    lines << QStringLiteral("OutputItemQuantity    = 'QUANTITY_';");
    lines << QStringLiteral("OutputItemPrice       = 'PRICE_';");
    lines << QStringLiteral("OutputItemName        = 'NAME_';");
    lines << QStringLiteral("OutputItemShipping    = 'SHIPPING_';");
    lines << QStringLiteral("OutputItemAddtlInfo   = 'ADDTLINFO_';");
    lines << QStringLiteral("OutputOrderSubtotal   = 'SUBTOTAL';");
    lines << QStringLiteral("OutputOrderShipping   = 'SHIPPING';");
    lines << QStringLiteral("OutputOrderTax        = 'TAX';");
    lines << QStringLiteral("OutputOrderTotal      = 'TOTAL';");
    lines << QStringLiteral("AppendItemNumToOutput = true;");
    // True when the order goes to the shop's own script, false for mail and the gateways. It tests
    // the code itself, because processor is empty for "CGI".
    lines << QStringLiteral("HiddenFieldsToCheckout = ") +
                 flag(in.paymentProcessCode == QLatin1String("CGI")) + QStringLiteral(";");
    // The marks of the amounts the cart shows (the form fields it posts keep
    // the point form), as ASCII script strings.
    lines << pad("DecimalMark") + asciiQuoted(in.decimalMark) + QStringLiteral(";");
    lines << pad("GroupMark") + asciiQuoted(in.groupMark) + QStringLiteral(";");
    lines << QString() << QString();
    // The closing line end keeps the engine text, which shoppingCart appends, from running on from
    // the last setting.
    return lines.join(CRLF) + CRLF;
}

// Writes the whole cart of a run. It returns false before writing anything when the support folder
// has no shoppingcart.txt or tblShoppingcart has no row, and true once the pages are out.
bool shoppingCart(PublishRun& run)
{
    RunState& st = run.state();
    const QString engine = zk::FindCaseInsensitive(QDir(run.supportFolder()).filePath(QStringLiteral("shoppingcart.txt")));
    if (!QFileInfo(engine).isFile())
        return false;
    zk::Recordset rs = run.db().query(
        QStringLiteral("select Displaynotice, DisplayShippingcol, DisplayShippingrow, Displaytaxrow, Taxrate, "
                       "Taxbyregion, Taxprompt, TaxablePrompt, NonTaxablePrompt, MinimumOrder from tblShoppingcart"));
    if (rs.eof())
        return false;
    // Has to come before the settings are gathered, because the payment code read below and the
    // checkout page depend on it.
    LoadPaymentProcessor(run);

    CartSettingsInput in;
    // The values are read by their position in the select list, so its order must not change
    // without these numbers. Positions 5 and 6 are not read: tax by region follows from the two
    // prompts, and the tax prompt comes from the captions. A null flag counts as off.
    in.displayNotice = rs.value(0).toInt() != 0;
    in.shippingColumn = rs.value(1).toInt() != 0;
    in.shippingRow = rs.value(2).toInt() != 0;
    in.taxRow = rs.value(3).toInt() != 0;
    in.taxRate = rs.value(4);
    in.taxablePrompt = rs.value(7);
    in.nonTaxablePrompt = rs.value(8);
    in.minimumOrder = rs.value(9);
    in.taxPromptCaption = st.Captions.strTaxpromptcaption;
    in.minimumOrderPromptCaption = st.Captions.strMinorderpromptcaption;
    in.paymentProcessCode = st.Payment.strPaymentprocesscode;
    // The cart shows the pages' currency (for offers and orders the
    // document's); the run's currency is left as it is.
    in.currency = st.PageCurrency;
    // The pages write amounts with the desktop's marks; the cart shows its
    // amounts with the same.
    const NumberFormat::Marks marks{QLocale()};
    in.decimalMark = marks.decimal;
    in.groupMark = marks.group;

    QFile f(engine);
    QString engineText;
    if (f.open(QIODevice::ReadOnly))
        engineText = QString::fromUtf8(f.readAll());

    // CartSettingsBlock knows nothing of the run, so its notices are collected here and passed on
    // to the run's log.
    QStringList log;
    const QString block = CartSettingsBlock(in, &log);
    for (const QString& line : log)
        st.log(line);

    QDir().mkpath(cartFolder(run));
    // The settings stand in front of the engine text in one file, so they are assigned before the
    // engine's own statements run.
    WritePublishedFile(block + engineText, QDir(cartFolder(run)).filePath(QStringLiteral("nopcart.js")));
    copyCartPicture(run, QStringLiteral("checkout.gif"),
                    {QDir(st.OutputPath).filePath(PubNames::ThemeFiles), run.supportFolder()});
    shoppingcartLanguage(run);
    manageCart(run);
    checkoutPage(run);

    // The cgi-bin folder is optional and goes beside the cart folder, not into it. The lookup
    // ignores letter case; a missing folder or a symbolic link is passed over without a message.
    const QString cgi = zk::FindCaseInsensitive(QDir(run.supportFolder()).filePath(QStringLiteral("cgi-bin")));
    if (QFileInfo(cgi).isDir() && !QFileInfo(cgi).isSymLink()) {
        const QString target = QDir(run.productPagePath()).filePath(QStringLiteral("cgi-bin"));
        QDirIterator it(cgi, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        QDir().mkpath(target);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo fi = it.fileInfo();
            // Links are left out, so the copy does not draw in files from elsewhere through them.
            if (fi.isSymLink())
                continue;
            // The path relative to the source keeps the folder structure: lib/a.pl in the source
            // becomes cgi-bin/lib/a.pl in the output.
            const QString to = QDir(target).filePath(QDir(cgi).relativeFilePath(path));
            if (fi.isDir()) {
                // Folders are created as they are met, so empty ones are carried over as well.
                QDir().mkpath(to);
            } else {
                CopyPublishedFile(path, to);
            }
        }
    }
    return true;
}

// Connects each hook to the function of the same name through a lambda that forwards its
// arguments. Code holding the hooks can then run the cart and document builders without including
// their headers. The results of shoppingCart and styleInfo are passed back. The lambdas capture
// nothing, so the hooks depend on no object's lifetime, and calling this again sets the same
// targets.
void InstallCartAndDocumentBuilders(PublishingHooks& hooks)
{
    hooks.setCaptionValue = [](PublishRun& run) { setCaptionValue(run); };
    hooks.shoppingCart = [](PublishRun& run) { return shoppingCart(run); };
    hooks.checkoutPage = [](PublishRun& run) { checkoutPage(run); };
    hooks.styleInfo = [](PublishRun& run, const QString& id, int pageType) { return styleInfo(run, id, pageType); };
    hooks.responseSheet = [](PublishRun& run) { responseSheet(run); };
    hooks.eOffer = [](PublishRun& run) { eOffer(run); };
    hooks.eOrder = [](PublishRun& run) { eOrder(run); };
}

}  // namespace zk::publishing
