// Writes the cart files of a presentation three times, once per way of
// checking out, for the browser walk of cart.mjs:
//     cart_sample <folder> <port>
// <folder>/mailto, <folder>/cgi and <folder>/pp each hold product_page with
// the cart folder and a listing page of two add-to-cart forms written the way
// the listing cells write them. The script checkout and the payment gateway
// post to http://127.0.0.1:<port>/order and /pp.
#include "../support/TestEnv.h"
#include "PinnedLocale.h"

#include "captions/Captions.h"
#include "core/HtmlText.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"
#include "publishing/CartPages.h"
#include "publishing/PageCaptions.h"
#include "publishing/PublishRun.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

using namespace zk::publishing;

namespace {

// Prepares one sample project and writes its cart once per entry of modes, changing the payment
// settings in the database between the rounds. Each round takes a new PublishRun with its own
// output folder, lets shoppingCart() write the cart and then adds a listing page whose forms come
// from addToCartForm(). The seeded records and captions must be there before the first round. A
// cart or page that cannot be written ends the program with 1, a missing argument with 2.
QString addToCartForm(PublishRun& run, const QString& id, const QString& code, const QString& name,
                      const QString& price, const QString& shipping)
{
    const QString style = styleInfo(run, id, 0);
    QString form = QStringLiteral("<form name='order' action='shoppingcart/managecart.html' onSubmit='AddToCart(this);'>\r\n");
    // Code and name go through HtmlAttr because the values stand in single quotes: the apostrophe
    // in O'B2 would otherwise end the value after the O. Shipping and price are inserted as they
    // come, so callers pass plain numbers.
    form += QStringLiteral("<input type='hidden' name='ID_NUM' value='") + zk::HtmlAttr(code) + QStringLiteral("'>\r\n");
    form += QStringLiteral("<input type='hidden' name='NAME' value='") + zk::HtmlAttr(name) + QStringLiteral("'>\r\n");
    form += QStringLiteral("<input type='hidden' name='SHIPPING' value='") + shipping + QStringLiteral("'>\r\n");
    // A product without styles gets no row, rather than an empty one.
    if (!style.isEmpty())
        form += QStringLiteral("<tr><td align=center>") + style + QStringLiteral("</td></tr>\r\n");
    form += QStringLiteral("<input type='hidden' size=2 maxlength=3 name=QUANTITY "
                           "onChange='this.value=CKquantity(this.value)' value='1'>\r\n");
    // PRICE has no quotes around its value, so the text must not contain a space.
    form += QStringLiteral("<input type='hidden' size='5' name='PRICE' value=") + price + QStringLiteral(">\r\n");
    // The product id makes the button's id unique on the page, for example add-dc1, which lets a
    // script tell the two forms apart.
    form += QStringLiteral("<tr><td align=center><input type='image' id='add-") + id +
            QStringLiteral("' src='../t_files/addtocart.gif' border=0 value='Add to Cart' align=top></td></tr>\r\n</form>\r\n");
    return form;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    PinCLocale();   // the checks read the pages as a C desktop shows them
    if (argc < 3) {
        std::fprintf(stderr, "usage: cart_sample <folder> <port>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString port = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder + "/drive");
    // Set before TestEnv is created, so that the environment already names a drive folder inside
    // the sample folder.
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(folder + "/drive"));
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    SeedDefaultRecords();
    SetDefaultCaptionTexts();
    LoadCaptions(QStringLiteral("en"));

    // An update adds no row, so the seeding above has to come first.
    DbConnection.execute("update tblShoppingcart set Taxrate = 7.25, MinimumOrder = 2, Displaynotice = -1, "
                         "DisplayShippingcol = -1, DisplayShippingrow = -1, Displaytaxrow = -1");
    DbConnection.execute("insert into Project (IdProject, Name, Emailid) values ('P1', 'Cart', 'orders@example.com')");
    DbConnection.execute("insert into CustomCD (Projectid, Catalogtype, ShopCart, Shopcartlanguagecode, "
                         "Cataloglangcode) values ('P1', 1, -1, 'en', 'en')");
    // Red and Blue belong to the same style, and the next insert links product dc1 to Red. dc2
    // gets no link, so the page has one product with a style and one without.
    DbConnection.execute("insert into TblStypleVariation (VarId, StyleId, VarName) values (1, 1, 'Red'), (2, 1, 'Blue')");
    DbConnection.execute("insert into TblStyleVarProduct (VarId, IDPict) values (1, 'dc1')");
    DbConnection.execute("update tblPaymentprocess set paymentprocessurl = ?, accountid = 'seller@example.com' "
                         "where paymentprocesscode = 'pp'",
                         {QStringLiteral("http://127.0.0.1:%1/pp").arg(port)});

    struct Mode {
        const char* folder;
        int type;
        const char* code;
    };
    // The first member names the output folder; the other two go into [Default] to choose the way
    // of checking out. The address for "pp" was stored in tblPaymentprocess above.
    const Mode modes[] = {{"mailto", 0, "mailto"}, {"cgi", 1, "wp"}, {"pp", 2, "pp"}};
    for (const Mode& m : modes) {
        DbConnection.execute("update [Default] set Paymentprocesstype = ?, Paymentprocesscode = ?, SecureurlPath = ?",
                             {m.type, QString::fromLatin1(m.code), QStringLiteral("http://127.0.0.1:%1/order").arg(port)});
        // A new run per mode keeps the state of one round out of the next.
        PublishRun run(DbConnection);
        RunState& st = run.state();
        run.setProgramFolder(env.programFolder());
        st.RunProjectId = QStringLiteral("P1");
        st.OutputPath = QDir(folder).filePath(QString::fromLatin1(m.folder));
        st.PageCurrency = QStringLiteral("€");
        // Names and values pair up by position and repeat what the CustomCD row holds.
        st.Settings.load({"Catalogtype", "ShopCart", "Shopcartlanguagecode", "Cataloglangcode"}, {1, -1, "en", "en"});
        // QFile::open does not create folders, so product_page has to exist before the listing is
        // opened.
        QDir().mkpath(QDir(st.OutputPath).filePath("product_page"));
        QDir().mkpath(QDir(st.OutputPath).filePath("t_files"));
        // The forms refer to ../t_files/addtocart.gif, which from product_page leads to this copy.
        QFile::copy(QDir(env.programFolder()).filePath("jsfiles/addtocart.gif"),
                    QDir(st.OutputPath).filePath("t_files/addtocart.gif"));
        setCaptionValue(run);
        if (!shoppingCart(run)) {
            std::fprintf(stderr, "the cart was not written\n");
            return 1;
        }
        QString page = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Listing</title>\r\n"
                                      "<SCRIPT SRC='shoppingcart/") + CartLanguageScriptName(st.CartLanguageCode) +
                       QStringLiteral("'></SCRIPT>\r\n<SCRIPT SRC='shoppingcart/nopcart.js'></SCRIPT>\r\n</head><body><table>\r\n");
        page += addToCartForm(run, "dc1", "C1", "<script>alert(1)</script>", "12.50", "1");
        page += addToCartForm(run, "dc2", "O'B2", "O'Brien \"x\" & y", "1.00", "0");
        page += QStringLiteral("</table></body></html>\r\n");
        QFile f(QDir(st.OutputPath).filePath("product_page/listing.htm"));
        // Written as UTF-8 to agree with the charset the page declares.
        if (!f.open(QIODevice::WriteOnly) || f.write(page.toUtf8()) < 0)
            return 1;
    }
    DbConnection.close();
    return 0;
}
