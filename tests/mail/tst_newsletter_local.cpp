// The newsletter's local addresses: what the page names on this machine either
// travels with the mail or is taken out of it, and the user hears at Send of
// every picture that stays behind and every one from outside the page's
// folder that goes. What travels is what the editor shows.
#include "EditorPage.h"
#include "PngChunks.h"
#include "SmtpSink.h"
#include "TestEnv.h"

#include "core/SharedState.h"
#include "mail/FrmEditor.h"
#include "mail/InlinePictures.h"
#include "mail/MailHtml.h"
#include "mail/MailClient.h"
#include "mainwindow/MailBasket.h"
#include "platform/Mail.h"

#include "WindowGap.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

using namespace zk::mail;
using namespace editor_page;

namespace {

// The mail the sink received from the editor's Send ("" when none came).
QByteArray SendThroughSink(FrmEditor& editor)
{
    // Each call has a sink of its own, so the count at the end is of this one Send's mails.
    SmtpSink sink;
    // A server setting that cannot be saved gives the empty result too. A test that expects no
    // mail therefore also looks at what the user was asked or told.
    if (!SaveLocalMailServer(sink.start()))
        return QByteArray();
    // Send goes to ComposeAndSendMessage with the session of the editor's own window. The function
    // is set on a shared client and outlives this call; cleanup() takes it away again.
    MailClient().ComposeAndSend = [](QObject* window, zk::MailMessage& m) {
        return ComposeAndSendMessage(MailSessionOf(window), m);
    };
    // Answers true for whatever message it is given and changes nothing in it. Like ComposeAndSend
    // it stays set until cleanup().
    SetMailComposeHook([](zk::MailMessage&) { return true; });
    // Set by hand, since several callers come here straight after RunCommand("open") without
    // waiting for the page view.
    editor.DocumentOpened = true;
    editor.RecipAddresses = "ann@x.example";
    // The whole Send happens inside this call, with the window's events still running: the tests'
    // timers tick during it, and the sink can be stopped as soon as it returns.
    editor.CmdSend_Click();
    sink.stop();
    // Exactly one mail counts. Two mails from one Send also give the empty result, so a test that
    // expects its mail fails on a duplicate.
    return sink.messages().size() == 1 ? sink.messages().at(0).data : QByteArray();
}

}  // namespace

// Some of the tests call the cleaning functions directly (InlineLocalPictures, CleanMailHtml,
// BuildNewsletterMessage); the others open a page in an FrmEditor and read the mail that
// SendThroughSink catches. Qt Test runs init() and cleanup() around each row of a table, so no row
// sees the files, prompts or database of the row before.
class TestNewsletterLocal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test pairs these by name: the slot ending in _data fills the table, then the slot without
    // the ending runs once for each row. The _data slot runs before init(), so m_env is empty
    // there and must not be used.
    void localAddressesAreTakenOut_data();
    void localAddressesAreTakenOut();
    void picturesLeftBehindSayWhy_data();
    void picturesLeftBehindSayWhy();
    void pageKeepsItsOwnLookAndLinks_data();
    void pageKeepsItsOwnLookAndLinks();
    void nestingIsMeasuredOnTheParsedTree_data();
    void nestingIsMeasuredOnTheParsedTree();
    void hostilePagesAreRefusedWithoutHoldingTheWindow_data();
    void hostilePagesAreRefusedWithoutHoldingTheWindow();
    void stopEndsASendThatTakesLong();
    void sentTextIsTheTextTheEditorShows_data();
    void sentTextIsTheTextTheEditorShows();
    void sendSaysWhichPicturesStayBehind();
    void userMayStopASendWithoutItsPictures();
    void sendTakesThePicturesTheEditorShows();
    void sentPageHoldsNoScript_data();
    void sentPageHoldsNoScript();
    void savedNewsletterShowsAndSendsItsInsertedPicture();

private:
    // Lives from init() to cleanup(), that is for one row. The files a test writes go through it
    // and are made afresh for each row.
    std::unique_ptr<TestEnv> m_env;
};

// The environment comes first, since both the database connection and the data folder are taken
// from it.
void TestNewsletterLocal::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
}

// Runs after a failed check too, so a test that returns early leaves no hook or open connection to
// the next. The connection is closed before the environment that opened it goes.
void TestNewsletterLocal::cleanup()
{
    MailClient().ComposeAndSend = nullptr;
    SetMailComposeHook({});
    DbConnection.close();
    m_env.reset();
}

namespace {

// The sent page without the frame every sent page has (an <html> with an
// empty <head> and a <body>): what the page's own text became.
QString Inner(const QString& sent)
{
    static const QString head = QStringLiteral("<html><head></head><body>");
    static const QString tail = QStringLiteral("</body></html>");
    // Both ends must match exactly. A page with something in its head, such as a <base>, or with
    // attributes on its body comes back whole, and its row then expects the frame as well. An
    // empty page becomes "".
    if (sent.startsWith(head) && sent.endsWith(tail))
        return sent.mid(head.size(), sent.size() - head.size() - tail.size());
    return sent;
}

}  // namespace

// The expected text is the page as written anew from the parsed tree, so it differs from the
// source even where nothing is taken out: attribute values get double quotes, open elements get
// their end tags and a table gets its <tbody>.
void TestNewsletterLocal::localAddressesAreTakenOut_data()
{
    // No file of these exists: every local picture stays behind.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("left");   // pictures noted as staying behind
    // A link loses its address but keeps its element and text. It is no picture, so it does not
    // count in "left".
    QTest::newRow("file address in a link") << "<a href=\"file:///etc/passwd\">passwd</a>" << "<a>passwd</a>" << 0;
    QTest::newRow("path in a link, other attributes kept")
        << "<a class=x href='/home/ann/notes.txt' title=t>notes</a>" << "<a class=\"x\" title=\"t\">notes</a>" << 0;
    QTest::newRow("relative name in a link") << "<a href=notes.txt>notes</a>" << "<a>notes</a>" << 0;
    // A local picture that cannot travel goes with its whole element, alt text included, and is
    // noted. Compare the vbscript: picture further down, which stays as a bare <img> and is not
    // noted.
    QTest::newRow("drive letter picture") << "<p>a<img src=\"C:\\Pictures\\a.jpg\" alt=A>b</p>" << "<p>ab</p>" << 1;
    QTest::newRow("missing picture") << "<img src=\"file:///nowhere/gone.jpg\"><img src=gone.png>" << "" << 2;
    // Noted by address, not by element: two elements naming gone.png make one entry, while the row
    // above has two addresses and so two entries.
    QTest::newRow("same picture twice") << "<img src=gone.png><img src=gone.png>" << "" << 1;
    // A background is noted like a picture, but the attribute alone goes; the table and its width
    // stay.
    QTest::newRow("background") << "<table background='/nowhere/b.jpg' width=5><tr><td>x</td></tr></table>"
                                << "<table width=\"5\"><tbody><tr><td>x</td></tr></tbody></table>" << 1;
    QTest::newRow("script and style sheet")
        << "<link rel=stylesheet href=\"/home/ann/s.css\"><script src=\"/home/ann/s.js\"></script>" << "" << 0;
    // The picture named inside the script is script text and no element, so nothing is noted for
    // it. The address " jav&#x09;ascript:x" is judged after its reference is read: a browser skips
    // the leading space and the tab and sees javascript:x.
    QTest::newRow("script element, event handlers, script addresses")
        << "<p onclick=\"steal()\" class=a ONMOUSEOVER=x>a</p><script>var s = \"<img src=/etc/passwd>\";</script>"
           "<a href=\"javascript:steal()\">go</a><a href=\" jav&#x09;ascript:x\">t</a><img src=\"vbscript:x\">"
           "<iframe srcdoc=\"<script>x</script>\"></iframe><svg><script>x</script></svg><b onload>b</b>"
        << "<p class=\"a\">a</p><a>go</a><a>t</a><img><b>b</b>" << 0;
    // In a style a local address becomes "none" and the rest of the declaration stays, as
    // no-repeat does in the first paragraph. The @import goes as a whole, web and data addresses
    // stay, and pictures named in styles are not noted: "left" is 0 despite three local files.
    QTest::newRow("local addresses in styles")
        << "<p style=\"background: url(file:///home/ann/a.png) no-repeat\">x</p>"
           "<p style='background-image: url(&quot;/home/ann/b.png&quot;)'>y</p>"
           "<style>body { background: url( '/home/ann/c.png' ) } @import \"file:///s.css\"; "
           "h1 { background: url(https://example.com/w.png) } h2 { background: url(data:image/png;base64,AAAA) }</style>"
        << "<p style=\"background: none no-repeat\">x</p><p style=\"background-image: none\">y</p>"
           "<style>body { background: none }\nh1 { background: url(\"https://example.com/w.png\") }\n"
           "h2 { background: url(\"data:image/png;base64,AAAA\") }\n</style>"
        << 0;
    // The srcset goes without a note, and the picture stays because its src is a web address.
    QTest::newRow("srcset") << "<img srcset=\"/home/a.jpg 2x\" src=\"https://example.com/a.jpg\">"
                            << "<img src=\"https://example.com/a.jpg\">" << 0;
    // The last link begins with two forward slashes: an address on the web that takes the page's
    // own scheme, not a path on this machine. With backslashes it would be a network share, as the
    // rows further down have it.
    QTest::newRow("addresses that stay")
        << "<a href=\"#top\">top</a><a href=\"https://example.com/x\">web</a><a href=\"mailto:a@example.com\">m</a>"
           "<img src=\"cid:p1@x\"><img src=\"data:image/png;base64,AAAA\"><a href=\"//example.com/\">h</a>"
        << "<a href=\"#top\">top</a><a href=\"https://example.com/x\">web</a><a href=\"mailto:a@example.com\">m</a>"
           "<img src=\"cid:p1@x\"><img src=\"data:image/png;base64,AAAA\"><a href=\"//example.com/\">h</a>"
        << 0;
    // With a web base "page.htm" and "a.jpg" are names on that site, not files here, so they stay
    // and nothing is noted. The head is no longer empty, so Inner() returns the whole page.
    QTest::newRow("relative names under a web base")
        << "<base href=\"https://shop.example.com/\"><a href=\"page.htm\">p</a><img src=\"a.jpg\">"
        << "<html><head><base href=\"https://shop.example.com/\"></head><body><a href=\"page.htm\">p</a>"
           "<img src=\"a.jpg\"></body></html>"
        << 0;
    QTest::newRow("entities in the address") << "<a href=\"file&#58;///etc/passwd\">p</a>" << "<a>p</a>" << 0;
    QTest::newRow("comment") << "<!-- <a href=\"/x\"> -->" << "" << 0;

    // Pages whose text-edited copies held scripts the pages did not.
    QTest::newRow("dropped picture joins no tag")
        << "<p>Price <<img src=\"missing.png\">script>alert(document.cookie)</script></p>"
        << "<p>Price &lt;script&gt;alert(document.cookie)</p>" << 1;
    // The first "<" is followed by another "<" and is therefore text. Cut out of the source, the
    // picture would leave "<img src=x onerror=alert(1)>", a live element; on the tree the "<"
    // stays text and is written as &lt;.
    QTest::newRow("dropped picture joins no picture")
        << "<<img src=\"/etc/nothing.png\">img src=x onerror=alert(1)>" << "&lt;img src=x onerror=alert(1)&gt;" << 1;
    // The parser reads two attributes here, src and one named ".x" whose value holds the onclick
    // text. Neither is kept, and nothing of the value turns into an attribute of its own.
    QTest::newRow("dropped attribute glues nothing")
        << "<p src=\"/local\".x=\"a onclick=alert(1) b\">" << "<p></p>" << 0;
    // An attack page: each way a script or a local file rides along.
    QTest::newRow("style and link in svg")
        << "<svg><style><a href=\"javascript:alert(1)\">x</a></style></svg>" << "" << 0;
    // The drawing's elements go, the <a> inside it too, and the text of its <text> element is left
    // in their place.
    QTest::newRow("svg animation: its text only")
        << "<svg><animate onbegin=\"alert(1)\" attributeName=\"href\" to=\"javascript:alert(1)\"/>"
           "<a><text y=20>x</text></a></svg>"
        << "x" << 0;
    QTest::newRow("refresh to a script")
        << "<meta http-equiv=refresh content=\"0;url=javascript:alert(1)\"><p>x</p>" << "<p>x</p>" << 0;
    // Read without scripts, the noscript holds a paragraph whose title contains "</noscript>".
    // Read with scripts, its content is raw text that ends at that very "</noscript>", and the
    // <img> after it would be live. The sent page has no noscript and writes < and > in the title
    // as references, so both kinds of reader see the same.
    QTest::newRow("noscript title")
        << "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>"
        << "<p title=\"&lt;/noscript&gt;&lt;img src=x onerror=alert(1)&gt;\"></p>" << 0;
    // A data address is judged by its type: the SVG picture loses its address here, while the PNG
    // one in "addresses that stay" keeps it.
    QTest::newRow("data documents in frames and objects")
        << "<iframe src=\"data:text/html,<script>alert(1)</script>\"></iframe>"
           "<object data=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\"></object>"
           "<embed src=\"data:image/svg+xml,<svg onload=alert(1)>\"><a href=\"data:text/html,x\">d</a>"
           "<img src=\"data:image/svg+xml,<svg onload=alert(1)>\">"
        << "<a>d</a><img>" << 0;
    // A parser ends the comment at "--!>", so the picture after it is part of the page. It stays,
    // without its onerror.
    QTest::newRow("comment closed by --!>")
        << "<!-- --!><img src=\"https://example.com/x.png\" onerror=alert(1)>"
        << "<img src=\"https://example.com/x.png\">" << 0;
    // &Tab; is a tab, which browsers drop from an address. &#106 ends at the first character that
    // is no digit, even without a semicolon, and gives "j", as &#x6A; does. &colon; is the colon.
    // All three read javascript:alert(1).
    QTest::newRow("script addresses spelled with references")
        << "<a href=\"java&Tab;script:alert(1)\">a</a><a href=\"&#106avascript:alert(1)\">b</a>"
           "<a href=\"&#x6A;avascript&colon;alert(1)\">c</a>"
        << "<a>a</a><a>b</a><a>c</a>" << 0;
    // A CSS escape ends at the first character that is no hex digit: \75 before "rl" is "u" and
    // \72 before "l" is "r", so both spell url. The local file in b becomes "none". In a, c and d
    // the whole declaration goes, and a style attribute left with nothing goes with it.
    QTest::newRow("local pictures through style functions and escapes")
        << "<p style=\"background-image: image-set(url(/etc/a.png) 1x)\">a</p>"
           "<p style=\"background: \\75rl(/etc/b.png)\">b</p>"
           "<p style=\"width: expression(alert(1)); color: red\">c</p>"
           "<p style=\"background: u\\72l(javascript:alert(1))\">d</p>"
        << "<p>a</p><p style=\"background: none\">b</p><p style=\"color: red\">c</p><p>d</p>" << 0;
    // An @import goes even when it names a web address. The rule after it keeps its colour and
    // loses the declaration with the script address.
    QTest::newRow("imported style sheet")
        << "<p>x</p><style>@import url(https://example.com/x.css); p { color: red; "
           "background: url(\"javascript:alert(1)\") } </style>"
        << "<p>x</p><style>p { color: red }\n</style>" << 0;
    // Form and button are taken away around their content, and the button's text stays.
    QTest::newRow("form addresses")
        << "<form action=\"javascript:alert(1)\"><button formaction=\"javascript:alert(1)\">go</button></form>"
        << "go" << 0;
    // Nothing here is closed, so the elements run to the end of the page. Neither they nor the
    // picture written inside the <style> may show up in the mail.
    QTest::newRow("mathml style")
        << "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>" << "" << 0;

    // Another computer's shared folder, which a reader would open with its own credentials.
    QTest::newRow("network share picture") << "<img src=\"\\\\host\\share\\x.jpg\" alt=A>" << "<img alt=\"A\">" << 0;
    // A share is no local file: it is refused by its form, without a look for the file, so neither
    // links nor pictures to one are noted.
    QTest::newRow("network share link") << "<a href=\"\\\\host\\share\\offer.htm\">offer</a>" << "<a>offer</a>" << 0;
    // Browsers read a backslash in a web address as a slash, so under the https base "
    // /\host/share/b.htm" means //host/share/b.htm, another computer. The picture stays as a bare
    // <img> with nothing noted.
    QTest::newRow("network share under a web base, spelled with a slash")
        << "<base href=\"https://shop.example.com/\"><a href=\"\\\\host\\share\\a.htm\">a</a>"
           "<a href=\" /\\host/share/b.htm\">b</a><img src=\"\\/host/x.jpg\"><a href=\"\\ \\host\\c.htm\">c</a>"
        << "<html><head><base href=\"https://shop.example.com/\"></head><body><a>a</a><a>b</a><img><a>c</a></body></html>"
        << 0;
    // The same table as in the row "background", but with a share in place of a local path: the
    // attribute goes and "left" stays 0.
    QTest::newRow("network share background")
        << "<table background=\"\\\\host\\share\\b.jpg\" width=5><tr><td>x</td></tr></table>"
        << "<table width=\"5\"><tbody><tr><td>x</td></tr></tbody></table>" << 0;
    // \5c is the escape for a backslash, and the space after it ends the escape without being part
    // of the address: the value reads \\host\share\x.jpg. The whole declaration goes, where a
    // local file would have become "none".
    QTest::newRow("network share in a style, escaped")
        << "<p style='color: red; background: url(\"\\5c \\5c host\\5c share\\5c x.jpg\")'>y</p>"
        << "<p style=\"color: red\">y</p>" << 0;
}

void TestNewsletterLocal::localAddressesAreTakenOut()
{
    QFETCH(QString, html);
    // The page's folder, which relative names are looked up in. This test puts no file there.
    const InlinedPage page = InlineLocalPictures(html, QDir(m_env->drive()).filePath("news"));
    QTEST(Inner(page.html), "sent");
    // The cast is needed: QTEST compares with the column's own type, and the column holds an int.
    QTEST(int(page.left.size()), "left");
    QVERIFY(page.pictures.isEmpty());
    // The sent page is what a browser reads from it: cleaned again, it stays as it is.
    QCOMPARE(CleanMailHtml(page.html), page.html);
}

// An "@" at the start of an address stands for the environment's drive. The drive is not known
// here, as m_env is made after the table; the test puts its path in.
void TestNewsletterLocal::picturesLeftBehindSayWhy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "pics/gone.png" << "it cannot be found";
    QTest::newRow("missing path") << "/nowhere/gone.png" << "it cannot be found";
    // Opening a fifo for reading waits until someone writes to it, and here nobody does. The
    // reason has to come from the kind of file, before any attempt to read it.
    QTest::newRow("fifo in the folder") << "pics/pipe.png" << "it is not a picture file";
    QTest::newRow("fifo by path") << "@/outside/pipe.png" << "it is not a picture file";
    QTest::newRow("folder") << "pics" << "it is not a picture file";
    // The name lies in the folder, but the link leads to outside/chair.png. The place that counts
    // is where the file really is.
    QTest::newRow("link out of the folder") << "pics/away.png" << "it is outside the page's folder";
    // chair.png is a good picture, so its place is the sole reason against it. This is about a
    // relative name; a picture named by its full path or a file: address does travel after a
    // question, see sendTakesThePicturesTheEditorShows.
    QTest::newRow("name climbing out of the folder") << "../outside/chair.png" << "it is outside the page's folder";
    // From news/ the name leads to outside/gone.png, which does not exist. That it cannot be found
    // comes before that it lies outside.
    QTest::newRow("name climbing out to nothing") << "pics/../../outside/gone.png" << "it cannot be found";
}

// Builds one folder with all the cases and asks for one address of it per row, so a row's reason
// comes from its address and not from a different set-up.
void TestNewsletterLocal::picturesLeftBehindSayWhy()
{
    QFETCH(QString, address);
    m_env->writeFile("outside/chair.png", TestEnv::encodedPicture("PNG", 20, 10));
    const QString folder = QDir(m_env->drive()).filePath("news");
    const QString outside = QDir(m_env->drive()).filePath("outside");
    QVERIFY(QDir().mkpath(folder + "/pics"));
    // mkfifo fails on a name that exists, so this relies on the fresh drive init() gives each row.
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pics/pipe.png").constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(outside + "/pipe.png").constData(), 0600), 0);
    // The first argument is the file linked to, the second the name of the link.
    QVERIFY(QFile::link(outside + "/chair.png", folder + "/pics/away.png"));
    if (address.startsWith('@'))
        address = m_env->drive() + address.mid(1);
    const InlinedPage page = InlineLocalPictures(QStringLiteral("<p>x</p><img src=\"%1\">").arg(address),
                                                 PagePlace{folder, QStringLiteral("letter.htm")});
    QCOMPARE(page.left.size(), 1);
    // The address is noted as the page writes it, not as the path it leads to, so the user can
    // find it in the page.
    QCOMPARE(page.left.at(0).address, address);
    QTEST(page.left.at(0).reason, "reason");
    QVERIFY(page.pictures.isEmpty());
    // The question shown at Send has a piece "address: reason" for a picture left behind. The
    // empty first argument leaves that question with the left pictures alone.
    QVERIFY(SendPicturesQuestion({}, page.left).contains(address + ": " + page.left.at(0).reason));
}

// These rows go through CleanMailHtml alone, which is given no folder: what stays or goes here is
// decided from the page's text.
void TestNewsletterLocal::pageKeepsItsOwnLookAndLinks_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("sent");
    QTest::newRow("body colours and margins")
        << "<body bgcolor=black text=white link=yellow vlink=red alink=orange leftmargin=0 topmargin=0 marginwidth=0 "
           "marginheight=0><p>x</p>"
        << "<html><head></head><body bgcolor=\"black\" text=\"white\" link=\"yellow\" vlink=\"red\" alink=\"orange\" "
           "leftmargin=\"0\" topmargin=\"0\" marginwidth=\"0\" marginheight=\"0\"><p>x</p></body></html>";
    QTest::newRow("table border colour")
        << "<table border=1 bordercolor='#336699'><tr><td>x</td></tr></table>"
        << "<table border=\"1\" bordercolor=\"#336699\"><tbody><tr><td>x</td></tr></tbody></table>";
    // ftp: is accepted in a link but not in a picture, which is left as a bare <img>. The scheme
    // is compared without regard to case and written back as it was, as SMS: shows.
    QTest::newRow("telephone, text message and file transfer links")
        << "<a href=\"tel:+49301234\">call</a><a href=\"SMS:+49301234\">text</a>"
           "<a href=\"ftp://ftp.example.com/list.pdf\">list</a><img src=\"ftp://ftp.example.com/a.jpg\">"
        << "<a href=\"tel:+49301234\">call</a><a href=\"SMS:+49301234\">text</a>"
           "<a href=\"ftp://ftp.example.com/list.pdf\">list</a><img>";
    // A drawing is replaced by its text: "Sale" and "Half price" stay, without the <p> and <b>
    // they were in, while the text of its title and its style goes.
    QTest::newRow("drawing: its text")
        << "<p>A<svg><title>t</title><style>x { }</style><text>Sale</text><foreignObject><p>Half <b>price</b></p>"
           "</foreignObject></svg>B</p>"
        << "<p>ASaleHalf priceB</p>";
    // The film's element goes with its sources, tracks and poster, and the content meant for
    // readers without films takes its place, link included.
    QTest::newRow("film: what a reader without films shows")
        << "<video src=\"https://example.com/f.mp4\" poster=\"https://example.com/f.jpg\" controls>"
           "<source src=\"https://example.com/f.webm\"><track src=\"f.vtt\">"
           "<p>Watch <a href=\"https://example.com/f\">the film</a></p></video>"
        << "<p>Watch <a href=\"https://example.com/f\">the film</a></p>";
    // The click handler itself cannot travel, so its address becomes the link's href in place of
    // the "#".
    QTest::newRow("opened by the window opener")
        << "<a href=\"#\" onclick=\"windowOpner('https://shop.example.com/p1.htm')\">P1</a>"
        << "<a href=\"https://shop.example.com/p1.htm\">P1</a>";
    // Three layers are undone in order. The references &#39; give the quotes of the call, then the
    // script escapes give "&" for \x26 and "'" for \', and at last the address is written as HTML,
    // where "&" becomes &amp;.
    QTest::newRow("opened by the window opener, script escapes")
        << "<a href=\"#\" onclick=\"windowOpner(&#39;https://shop.example.com/p.asp?id=1\\x26n=it\\'s&#39;)\">P</a>"
        << "<a href=\"https://shop.example.com/p.asp?id=1&amp;n=it's\">P</a>";
    QTest::newRow("opened by the window opener, no address of its own")
        << "<a onclick=\"windowOpner('https://shop.example.com/')\" class=x>S</a>"
        << "<a class=\"x\" href=\"https://shop.example.com/\">S</a>";
    // An address of the link's own wins; the one in the handler is dropped with it.
    QTest::newRow("window opener beside an address of its own")
        << "<a href=\"https://a.example.com/\" onclick=\"windowOpner('https://b.example.com/')\">A</a>"
        << "<a href=\"https://a.example.com/\">A</a>";
    // The handler's address is taken when the handler is that one call with one quoted web
    // address. A script address, a relative name, a second statement, a variable, a second
    // argument and a network share each leave the "#" as it was. In the last, eight backslashes in
    // this source are four in the page and two once the script's escapes are read.
    QTest::newRow("window opener of what may not travel, or more than the call")
        << "<a href=\"#\" onclick=\"windowOpner('javascript:alert(1)')\">a</a>"
           "<a href=\"#\" onclick=\"windowOpner('p1.htm')\">b</a>"
           "<a href=\"#\" onclick=\"windowOpner('https://x.example.com/'); steal()\">c</a>"
           "<a href=\"#\" onclick=\"windowOpner(address)\">d</a>"
           "<a href=\"#\" onclick=\"windowOpner('https://x.example.com/', 'w')\">e</a>"
           "<a href=\"#\" onclick=\"windowOpner('\\\\\\\\host\\\\share\\\\x.htm')\">f</a>"
        << "<a href=\"#\">a</a><a href=\"#\">b</a><a href=\"#\">c</a><a href=\"#\">d</a><a href=\"#\">e</a>"
           "<a href=\"#\">f</a>";
}

void TestNewsletterLocal::pageKeepsItsOwnLookAndLinks()
{
    QFETCH(QString, html);
    const QString sent = CleanMailHtml(html);
    QTEST(Inner(sent), "sent");
    // Cleaning a cleaned page changes nothing. A difference here would mean that the written page
    // reads differently from the tree it was written from.
    QCOMPARE(CleanMailHtml(sent), sent);
}

void TestNewsletterLocal::nestingIsMeasuredOnTheParsedTree_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("sent");
    // Gives the start tags and one "x" without end tags; the parser closes the elements at the end
    // of the page.
    auto nested = [](const char* open, int depth) { return QString::fromLatin1(open).repeated(depth) + "x"; };
    // The bound itself is allowed: kMaxMailNesting divisions go, and one more in the next row is
    // refused.
    QTest::newRow("2,000 nested divisions") << nested("<div>", kMaxMailNesting) << true;
    QTest::newRow("2,001 nested divisions") << nested("<div>", kMaxMailNesting + 1) << false;
    // A new <p> or <li> closes the one before it, and a <td> outside a table is ignored. 3000
    // repeats therefore make a long page that stays shallow; counting start tags would refuse it.
    QTest::newRow("paragraphs, items and cells left open beside each other")
        << QString("<p>x<p>y<li>z<td>w").repeated(3000) << true;
    // An <li> does not end at a <dd> nor a <dd> at an <li>, so each repeat goes two levels deeper.
    // With the bound at 2,000 that is 1001 repeats and 2002 levels.
    QTest::newRow("items nested in definitions left open") << QString("<p>x<li>y<dd>z").repeated(kMaxMailNesting / 2 + 1) << false;
    // </b> finds no open <b> and is ignored. Counting end tags against start tags would give a
    // depth of about one, while the divisions nest as deep as they are many.
    QTest::newRow("end tags that close nothing") << nested("<div></b>", kMaxMailNesting + 1) << false;
    // Outside a ruby element an <rt> does not close the one before it, so these nest.
    QTest::newRow("ruby texts left open") << nested("<rt>", kMaxMailNesting + 1) << false;
    // One repeat adds a table, a row and a cell, and the parser puts a <tbody> between. The three
    // written tags alone pass the bound: 667 repeats make 2001 levels at a bound of 2,000.
    QTest::newRow("tables in cells") << nested("<table><tr><td>", kMaxMailNesting / 3 + 1) << false;
}

void TestNewsletterLocal::nestingIsMeasuredOnTheParsedTree()
{
    QFETCH(QString, html);
    QFETCH(bool, sent);
    QString problem;
    // No attachments: the page is the one thing that can be refused. On a refusal the result is
    // empty and the sentence for the user is in problem.
    const auto message = BuildNewsletterMessage(html, "ann@x.example", zk::XArray(), &problem);
    QCOMPARE(bool(message), sent);
    // The source has no end tag after its "x", so finding "x</" shows that the body is the page
    // written anew from the tree.
    if (sent)
        QVERIFY(message->htmlBody.contains("x</"));
    else
        QCOMPARE(problem, QString("The page cannot be sent: its elements are nested more than %1 deep.").arg(kMaxMailNesting));
}

void TestNewsletterLocal::hostilePagesAreRefusedWithoutHoldingTheWindow_data()
{
    // Refused for their depth, for the time their cleaning takes on a core
    // (the parser's work grows with the square of the depth: which bound a
    // page meets first depends on the core's speed), or for the memory the
    // parser would need.
    QTest::addColumn<QByteArray>("page");
    // The refusals that count as right for the page, as keys into the sentences of the test below.
    // Where two are given, either will do.
    QTest::addColumn<QStringList>("endings");
    QTest::newRow("75,000 tables in cells, end tags closing nothing")
        << QByteArray("<table><tr><td></b>").repeated(75000) << QStringList{"deep"};
    QTest::newRow("50,000 divisions, end tags closing nothing")
        << QByteArray("<div></b>").repeated(50000) << QStringList{"deep", "slow"};
    QTest::newRow("40,000 ruby texts left open") << QByteArray("<rt>").repeated(40000) << QStringList{"deep", "slow"};
    // 1,000 bold elements taken up again in each of 10,000 paragraphs: ten million elements from 50 kB.
    QByteArray reopened = "<div>";
    // The ids make the elements differ. A parser keeps at most three equal formatting elements to
    // take up again, so a thousand plain <b> would come back as three in each paragraph instead of
    // a thousand.
    for (int i = 0; i < 1000; ++i)
        reopened += "<b id=" + QByteArray::number(i) + ">";
    QTest::newRow("formatting taken up again in every paragraph")
        << reopened + "</div>" + QByteArray("<p>x").repeated(10000) << QStringList{"large"};
}

namespace {

// The progress window of the editor's Send, when it is up.
QProgressDialog* SendProgress()
{
    // Looked up by class and object name, and by whether it is visible: a progress dialog can
    // exist for a while before it shows itself. The dialog stays the editor's; callers ask again
    // instead of keeping the pointer.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()
            && progress->objectName() == QLatin1String("SendProgress"))
            return progress;
    // Null both before the window shows and after it has gone; the tests rely on the latter at
    // their end.
    return nullptr;
}

}  // namespace

// Opens the page in a real editor, sends it and checks three things: no mail goes, the user hears
// one of the expected sentences, and the window's thread is not held up for longer than the bound.
void TestNewsletterLocal::hostilePagesAreRefusedWithoutHoldingTheWindow()
{
    QFETCH(QByteArray, page);
    QFETCH(QStringList, endings);
    FrmEditor editor;
    editor.show();
    m_env->prompts().answerFile(m_env->writeFile("news/hostile.htm", page));
    editor.RunCommand("open");
    // Drops what opening the page left in the record, so that the count further down is Send's
    // alone.
    m_env->prompts().clear();
    // Whether the progress window showed, from the window thread's own events.
    bool progressShown = false;
    QTimer look;
    // Once seen, the window stays noted, since it is gone again when Send returns. The timer ticks
    // only while Send lets events run.
    QObject::connect(&look, &QTimer::timeout, [&progressShown] { progressShown = progressShown || SendProgress(); });
    look.start(10);
    qint64 held = 0;
    QByteArray sent;
    {
        // Its scope holds the Send and nothing else, so opening the page does not count as time
        // held. The figure is read before the object goes.
        const WindowGap gap(5);
        sent = SendThroughSink(editor);
        held = gap.longestHeld();
    }
    QVERIFY(sent.isEmpty());
    QCOMPARE(m_env->prompts().messages().size(), 1);
    // The figures come from the same constant and functions that set the bounds, so the sentences
    // follow a change of them. The time is in milliseconds and the memory in bytes, both of them
    // worked out from the page's size and turned into whole seconds and megabytes here.
    const QHash<QString, QString> sentences{
        {"deep", QString("The page cannot be sent: its elements are nested more than %1 deep.").arg(kMaxMailNesting)},
        {"slow", QString("The page cannot be sent: making its copy for the mail takes longer than %1 seconds.")
                     .arg(CleaningCpuBoundMs(page.size()) / 1000)},
        {"large", QString("The page cannot be sent: making its copy for the mail needs more than %1 MB of memory.")
                      .arg(CleaningMemoryBound(page.size()) / (1024 * 1024))}};
    const QString said = m_env->prompts().messages().constFirst();
    // A sentence that is none of the three has no key and matches no ending; the check then fails
    // and prints it.
    QVERIFY2(endings.contains(sentences.key(said)), qPrintable(said));
    qInfo("%s (the window held at most %lld ms)", qPrintable(said), held);
    // A cleaning that met its time bound took more than the second after
    // which the progress window shows.
    if (sentences.key(said) == "slow")
        QVERIFY(progressShown);
    // The progress window must not outlast the Send, however it ended.
    QVERIFY(!SendProgress());
    QVERIFY2(held < WindowGap::kBoundMs, qPrintable(QString("the window was held %1 ms").arg(held)));
}

void TestNewsletterLocal::stopEndsASendThatTakesLong()
{
    // A page whose cleaning takes seconds on a core: Stop in the progress
    // window ends the Send at once, without a word and without a mail.
    FrmEditor editor;
    editor.show();
    m_env->prompts().answerFile(m_env->writeFile("news/slow.htm", QByteArray("<div></b>").repeated(50000)));
    editor.RunCommand("open");
    // Needed for the count of 0 below: it is to show that Send itself asked and said nothing.
    m_env->prompts().clear();
    bool stopped = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&stopped] {
        if (QProgressDialog* progress = SendProgress(); progress && !stopped) {
            // Noted before the click, so that a tick that comes while the click is handled, or
            // before the window has closed, does not click again.
            stopped = true;
            // The button is found by its type, not by a name. Another push button in that window
            // would make it unclear which one is pressed.
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        }
    });
    look.start(10);
    QVERIFY(SendThroughSink(editor).isEmpty());
    // An empty result alone proves little, as a refused page gives it too. This shows that the
    // window came up and was clicked, and the count of 0 after it that no refusal was shown.
    QVERIFY(stopped);
    QCOMPARE(m_env->prompts().count(), 0);
    QVERIFY(!SendProgress());

    // The next Send of an ordinary page goes.
    m_env->prompts().answerFile(m_env->writeFile("news/letter.htm", "<p>Spring</p>"));
    // The same editor as before, so this also shows that a stopped Send leaves nothing behind that
    // would stop the next.
    editor.RunCommand("open");
    QVERIFY(QString::fromUtf8(decodedParts(SendThroughSink(editor))).contains("<p>Spring</p>"));
}

void TestNewsletterLocal::sentTextIsTheTextTheEditorShows_data()
{
    // All of these characters exist in windows-1252, but the ellipsis, the euro sign and the curly
    // quotes lie between 0x80 and 0x9F (the euro is 0x80), where Latin-1 has control characters.
    // Reading the file as Latin-1 would show up at once.
    const QString text = QString::fromUtf8("Caf\u00e9 \u2026 5 \u20ac, \u201cquoted\u201d");
    const QString page = "<html><head>%1</head><body><p>" + text + "</p></body></html>";
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // This page declares no encoding; the two bytes at its start are all that tells it.
    QTest::newRow("UTF-16 with a byte order mark") << QByteArray(utf16(page.arg(QString()))) << text;
    QStringEncoder cp1252("windows-1252");
    QTest::newRow("windows-1252 declared by a meta element")
        << QByteArray(cp1252(page.arg("<meta charset=\"windows-1252\">"))) << text;
}

// The same text is expected twice, in the page view and in the mail, so the two ways of reading
// the file must agree on its encoding.
void TestNewsletterLocal::sentTextIsTheTextTheEditorShows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    FrmEditor editor;
    m_env->prompts().answerFile(m_env->writeFile("news/letter.htm", bytes));
    editor.RunCommand("open");
    // BodyText asks the page itself, so the page has to be there first. The Send below does not
    // need this, as other tests show.
    QVERIFY(WaitForPage(editor));
    QCOMPARE(BodyText(editor), text);
    const QString sent = QString::fromUtf8(decodedParts(SendThroughSink(editor)));
    QVERIFY2(sent.contains("<p>" + text + "</p>"), qPrintable(sent));
}

void TestNewsletterLocal::sendSaysWhichPicturesStayBehind()
{
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 20, 10));
    // Lies in the page's folder and is found, so what keeps it back is its size and not its place.
    m_env->writeFile("news/claims.png", ChunkBombPng("tEXt"));
    // Named by a link and by no picture. It must neither travel nor come up in the question.
    m_env->writeFile("news/notes.txt", "private notes");
    const QString page = m_env->writeFile(
        "news/letter.htm",
        "<html><body><p>Spring</p><img src=\"pics/chair.png\"><img src=\"claims.png\" alt=\"Claims\">"
        "<img src=\"pics/gone.jpg\"><a href=\"notes.txt\">our notes</a> <a href=\"file:///etc/passwd\">accounts</a>"
        "<a href=\"https://example.com/\">shop</a></body></html>");
    FrmEditor editor;
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    m_env->prompts().clear();
    // Send asks before it returns, so the answer has to be waiting. It is given after clear(),
    // which is there for what opening the page left.
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray sent = SendThroughSink(editor);
    QVERIFY(!sent.isEmpty());

    // Asked once, naming the two pictures that stay and why.
    QCOMPARE(m_env->prompts().messages().size(), 1);
    const zk::PromptRecord asked = m_env->prompts().records().constFirst();
    QCOMPARE(asked.buttons, zk::MsgButtons::YesNo);
    QVERIFY2(asked.text.contains("claims.png: it is too large"), qPrintable(asked.text));
    QVERIFY2(asked.text.contains("pics/gone.jpg: it cannot be found"), qPrintable(asked.text));
    // The question names neither the picture that travels from the page's own folder nor the
    // link's target, although the link loses its address.
    QVERIFY(!asked.text.contains("chair.png") && !asked.text.contains("notes.txt"));

    // The mail: the picture that travels, nothing of this machine's names.
    QCOMPARE(AttachmentsAsRead(sent), (QList<QPair<QString, QString>>{{"chair.png", "image/png"}}));
    const QString html = QString::fromUtf8(decodedParts(sent));
    QVERIFY(html.contains("<p>Spring</p>"));
    // The words of the two local links stay when their addresses go.
    QVERIFY(html.contains("our notes</a>") && html.contains("accounts</a>"));
    QVERIFY(html.contains("<a href=\"https://example.com/\">shop</a>"));
    for (const char* name : {"claims.png", "gone.jpg", "notes.txt", "/etc/passwd", "file:", "news/"})
        QVERIFY2(!html.contains(QLatin1String(name)), name);
    QVERIFY(!html.contains(m_env->drive()));
    // The one <img> is chair.png's; the two pictures that stay behind take their elements with
    // them.
    QCOMPARE(html.count("<img"), 1);
    // Mail parts are base64, so the plain words would not be found even if the file had gone. The
    // text is the whole file, so an attached copy would hold exactly these 20 characters.
    QVERIFY(!sent.contains(QByteArray("private notes").toBase64()));
}

// One editor sends three times, once with all its pictures and twice with one gone, to show when
// the question comes and that its answer is followed.
void TestNewsletterLocal::userMayStopASendWithoutItsPictures()
{
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 20, 10));
    const QString whole = m_env->writeFile("news/whole.htm", "<p>All here</p><img src=\"pics/chair.png\">");
    const QString holed = m_env->writeFile("news/holed.htm", "<p>One gone</p><img src=\"pics/gone.png\">");
    FrmEditor editor;

    // Every picture travels: no question.
    m_env->prompts().answerFile(whole);
    editor.RunCommand("open");
    m_env->prompts().clear();
    QVERIFY(!SendThroughSink(editor).isEmpty());
    // The picture lies in the page's folder, so there is nothing to ask about.
    QCOMPARE(m_env->prompts().count(), 0);

    // One stays behind: No sends nothing, Yes sends the mail without it.
    m_env->prompts().answerFile(holed);
    editor.RunCommand("open");
    m_env->prompts().clear();
    m_env->prompts().answer(zk::MsgResult::No);
    QVERIFY(SendThroughSink(editor).isEmpty());
    QCOMPARE(m_env->prompts().count(), 1);
    // The same page is sent again without being opened again. The earlier No is not kept: the user
    // is asked anew, and the count, not cleared in between, goes from 1 to 2.
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray sent = SendThroughSink(editor);
    QCOMPARE(m_env->prompts().count(), 2);
    QVERIFY(!sent.isEmpty());
    const QString html = QString::fromUtf8(decodedParts(sent));
    QVERIFY(html.contains("<p>One gone</p>"));
    QVERIFY(!html.contains("gone.png") && !html.contains("<img"));
}

namespace {

// The pictures of the editor's page once each has come: "w x h" each, or
// "0x0" for one it does not show.
QString ShownSizes(FrmEditor& editor)
{
    // The natural size is the file's own, whatever width and height the page gives. A picture that
    // failed to load counts as complete with size 0, which gives the "0x0". The list of images is
    // no array, hence the borrowed map.
    const QString sizes = "Array.prototype.map.call(document.images, function (i) {"
                          "  return i.complete ? i.naturalWidth + 'x' + i.naturalHeight : 'loading'; }).join(' ')";
    (void)QTest::qWaitFor([&] { return !RunInPage(editor, sizes).toString().contains("loading"); }, kWaitMs);
    // When the wait ran out the text still holds "loading", so the caller's comparison fails and
    // shows which picture did not come.
    return RunInPage(editor, sizes).toString();
}

// The bytes of each picture the page shows from a data address (empty for any other).
QList<QByteArray> ShownBytes(FrmEditor& editor)
{
    QList<QByteArray> bytes;
    // getAttribute gives the address as the page now holds it, not one the browser has resolved.
    // An address has no line break in it, so the lines can be split again.
    const QStringList sources = RunInPage(editor, "Array.prototype.map.call(document.images, function (i) {"
                                                  " return i.getAttribute('src'); }).join('\\n')")
                                    .toString()
                                    .split('\n');
    // One entry for each picture, empty ones too, so that an index here is the picture's place in
    // the page. The bytes are what follows the first comma of the data address.
    for (const QString& src : sources)
        bytes << (src.startsWith("data:") ? QByteArray::fromBase64(src.section(',', 1).toLatin1()) : QByteArray());
    return bytes;
}

}  // namespace

// Compares three things picture by picture: what the editor shows, what the user is asked and what
// the mail carries.
void TestNewsletterLocal::sendTakesThePicturesTheEditorShows()
{
    // Outside the page's folder: a picture with bytes of its own after it, a
    // picture by file: address, one a page's own attribute names, a file that
    // is no picture.
    const QString privatePng = m_env->writeFile("home/ann/private.png", TestEnv::encodedPicture("PNG", 20, 10) + "PRIVATE-TAIL");
    // Named in the page by its file: address, where private.png is named by its plain path. Both
    // ways lead to a file outside news/.
    const QString other = m_env->writeFile("home/ann/other.jpg", TestEnv::encodedPicture("JPEG", 30, 20));
    // Named by a data attribute and a style but by no picture's src. Its size of 7x7 differs from
    // the others, so it would be noticed if it were shown in chair.png's place.
    const QString secret = m_env->writeFile("home/ann/secret.png", TestEnv::encodedPicture("PNG", 7, 7));
    const QString notes = m_env->writeFile("home/ann/notes.txt", "private notes");
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 12, 8));
    // The first picture is made 1 by 1 in the page, yet is expected below as 20x10: a file that is
    // hardly visible on the page is still one the user must hear of.
    const QString page = m_env->writeFile(
        "news/letter.htm",
        QStringLiteral("<html><body onload=\"steal()\"><p>Spring</p><img src=\"%1\" width=1 height=1>"
                       "<img src=\"%2\"><img src=\"pics/chair.png\" data-zk-file=\"%3\"><img src=\"%4\" alt=notes>"
                       "<script>steal()</script><a href=\"javascript:steal()\">shop</a>"
                       "<p style=\"background: url(%3)\">x</p></body></html>")
            .arg(privatePng, QUrl::fromLocalFile(other).toString(), QUrl::fromLocalFile(secret).toString(), notes)
            .toUtf8());
    FrmEditor editor;
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    QVERIFY(WaitForPage(editor));
    // Every picture of this machine the page names is shown, wherever it lies; the file that is no picture is not.
    QCOMPARE(ShownSizes(editor), QString("20x10 30x20 12x8 0x0"));
    const QList<QByteArray> shown = ShownBytes(editor);
    QVERIFY(!shown.at(0).isEmpty() && !shown.at(1).isEmpty());
    // The tail was added behind the end of the picture in the file. That it is not in the shown
    // bytes means the page gets the picture alone and not the file as it is.
    QVERIFY(!shown.at(0).contains("PRIVATE-TAIL"));

    m_env->prompts().clear();
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray sent = SendThroughSink(editor);
    QVERIFY(!sent.isEmpty());
    // Asked once: the two pictures from elsewhere that go, the file that stays.
    QCOMPARE(m_env->prompts().messages().size(), 1);
    const QString asked = m_env->prompts().records().constFirst().text;
    QVERIFY2(asked.contains("outside the page's folder") && asked.contains("private.png") && asked.contains("other.jpg"),
             qPrintable(asked));
    QVERIFY2(asked.contains("notes.txt: it is not a picture"), qPrintable(asked));
    // secret.png neither goes nor stays behind as a picture, so it is not mentioned, and chair.png
    // goes without a word since it lies in the page's folder.
    QVERIFY(!asked.contains("secret.png") && !asked.contains("chair.png"));

    // The mail carries exactly the pictures shown, those bytes and no others.
    QList<QPair<QString, QString>> parts = AttachmentsAsRead(sent);
    // The order of the parts in the mail is not what is tested, so they are sorted by name before
    // the comparison.
    std::sort(parts.begin(), parts.end());
    QCOMPARE(parts, (QList<QPair<QString, QString>>{
                        {"chair.png", "image/png"}, {"other.jpg", "image/jpeg"}, {"private.png", "image/png"}}));
    // The check that follows looks for the very bytes the page view had, so a picture read from
    // disk a second time or encoded anew would fail it if it came out any different.
    const QByteArray decoded = decodedParts(sent);
    QVERIFY(decoded.contains(shown.at(0)) && decoded.contains(shown.at(1)));
    QVERIFY(!decoded.contains("PRIVATE-TAIL") && !decoded.contains("private notes"));
    // Nothing that runs, nothing of this machine's names.
    const QString html = QString::fromUtf8(decoded);
    for (const char* gone : {"<script", "onload", "javascript:", "steal", "url("})
        QVERIFY2(!html.contains(QLatin1String(gone)), gone);
    for (const QString& path : {privatePng, other, notes})
        QVERIFY2(!html.contains(path), qPrintable(path));
    // One reference for each attached picture. The element of notes.txt has gone, so it adds none.
    QCOMPARE(html.count("cid:"), 3);
}

// The same page and the same checks for both rows; what differs is whose text Send starts from.
void TestNewsletterLocal::sentPageHoldsNoScript_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("sent as opened") << false;
    QTest::newRow("sent after an edit") << true;
}

void TestNewsletterLocal::sentPageHoldsNoScript()
{
    // The page as a file on disk, sent as it came or after the editor's
    // engine wrote it back: either way the mail is the page written anew.
    QFETCH(bool, edited);
    // Lies outside news/, so inserting it also adds a picture the user is asked about.
    const QString garden = m_env->writeFile("pictures/Garden.jpg", TestEnv::encodedPicture("JPEG", 40, 30));
    const QString page = m_env->writeFile(
        "news/attack.htm",
        "<html><head><meta http-equiv=refresh content=\"0;url=javascript:alert(1)\"></head><body><p>Offer</p>"
        "<p>Price <<img src=\"missing.png\">script>alert(document.cookie)</script></p>"
        "<!-- --!><img src=\"https://example.com/x.png\" onerror=alert(2)>"
        "<noscript><p title=\"</noscript><img src=x onerror=alert(3)>\"></noscript>"
        "<svg><animate onbegin=\"alert(4)\" attributeName=href to=\"javascript:alert(5)\"/></svg>"
        "<a href=\"java&Tab;script:alert(6)\">shop</a>"
        "<iframe src=\"data:text/html,<script>alert(7)</script>\"></iframe></body></html>");
    FrmEditor editor;
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    // An edit needs the loaded page, while the other row sends without waiting for it. Inserting a
    // picture is the edit, and it leaves a trace that the last check counts.
    if (edited) {
        QVERIFY(WaitForPage(editor));
        m_env->prompts().answerFile(garden);
        editor.RunCommand("image");
    }
    m_env->prompts().clear();
    // Both rows bring the question, as missing.png cannot be found.
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray sent = SendThroughSink(editor);
    QVERIFY(!sent.isEmpty());
    const QString html = QString::fromUtf8(decodedParts(sent));
    QVERIFY2(html.contains("<p>Offer</p>") && html.contains("<a>shop</a>"), qPrintable(html));
    QVERIFY2(html.contains("Price &lt;script&gt;alert(document.cookie)"), qPrintable(html));
    // This is the picture behind the "--!>": it belongs to the page and stays, without its
    // onerror.
    QVERIFY2(html.contains("<img src=\"https://example.com/x.png\">"), qPrintable(html));
    // The noscript's paragraph is read as a mail reader reads it: its title only text.
    QVERIFY2(html.contains("<p title=\"&lt;/noscript&gt;&lt;img src=x onerror=alert(3)&gt;\">"), qPrintable(html));
    // alert(3) and the alert of the first paragraph are not in the list, because they stay as
    // text. "<img src=x" can be: in the title the "<" is written as &lt;, so it would be found
    // only in a real element.
    for (const char* gone : {"<script", "alert(2)", "<img src=x", "onbegin", "javascript", "refresh", "<iframe", "<svg", "<noscript",
                             "data:text"})
        QVERIFY2(!html.contains(QLatin1String(gone), Qt::CaseInsensitive), gone);
    // The one reference is the inserted Garden.jpg; missing.png leaves neither a part nor a
    // reference.
    QCOMPARE(html.count("cid:"), edited ? 1 : 0);
}

// Goes the whole way round: insert a picture, save, read the file, open it in a second editor and
// send it. The saved file names the picture by its address on this machine, and the mail must not.
void TestNewsletterLocal::savedNewsletterShowsAndSendsItsInsertedPicture()
{
    const QString garden = m_env->writeFile("pictures/Garden.jpg", TestEnv::encodedPicture("JPEG", 40, 30));
    const QString saved = QDir(m_env->drive()).filePath("news/saved.htm");
    {
        // The first editor is gone before the file is read and opened again, so what the second
        // one shows can come from the saved file alone.
        FrmEditor editor;
        m_env->prompts().answerFile(m_env->writeFile("news/letter.htm", "<html><body><p>Spring</p></body></html>"));
        editor.RunCommand("open");
        QVERIFY(WaitForPage(editor));
        m_env->prompts().answerFile(garden);
        editor.RunCommand("image");
        QCOMPARE(ShownSizes(editor), QString("40x30"));
        // The same kind of answer serves the save command: here it is the name to write to.
        m_env->prompts().answerFile(saved);
        editor.RunCommand("save");
    }
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Named by its file, as the page would name it.
    QVERIFY2(written.contains(QUrl::fromLocalFile(garden).toString(QUrl::FullyEncoded).toUtf8()), written.constData());
    // The page view shows pictures from data addresses, and neither these nor the editor's own
    // marks may get into the user's file.
    QVERIFY(!written.contains("data:") && !written.contains("zk"));

    // Opened again: shown, and sent as shown.
    FrmEditor again;
    m_env->prompts().answerFile(saved);
    again.RunCommand("open");
    QVERIFY(WaitForPage(again));
    QCOMPARE(ShownSizes(again), QString("40x30"));
    // value() gives an empty array when there is no picture, so the check below fails cleanly
    // instead of reading past the end of the list.
    const QByteArray shown = ShownBytes(again).value(0);
    QVERIFY(!shown.isEmpty());
    m_env->prompts().clear();
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray sent = SendThroughSink(again);
    // Asked about although the user inserted it: pictures/ is not the saved page's folder, so the
    // picture counts as one from elsewhere.
    QCOMPARE(m_env->prompts().messages().size(), 1);
    QVERIFY(m_env->prompts().records().constFirst().text.contains("Garden.jpg"));
    QCOMPARE(AttachmentsAsRead(sent), (QList<QPair<QString, QString>>{{"Garden.jpg", "image/jpeg"}}));
    // The bytes in the mail are those the second editor showed.
    QVERIFY(decodedParts(sent).contains(shown));
    QVERIFY(!QString::fromUtf8(decodedParts(sent)).contains(garden));
}

// Makes the application object and runs the slots. The .moc file included after it holds the
// meta-object code of the class; a Q_OBJECT class declared in a .cpp file does not link without
// it.
QTEST_MAIN(TestNewsletterLocal)
#include "tst_newsletter_local.moc"
