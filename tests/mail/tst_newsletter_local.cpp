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
#include "mail/MailClient.h"
#include "mainwindow/MailBasket.h"
#include "platform/Mail.h"

#include <QDir>
#include <QUrl>
#include <QtTest>

using namespace zk::mail;
using namespace editor_page;

namespace {

// The mail the sink received from the editor's Send ("" when none came).
QByteArray SendThroughSink(FrmEditor& editor)
{
    SmtpSink sink;
    if (!SaveLocalMailServer(sink.start()))
        return QByteArray();
    MailClient().ComposeAndSend = [](QObject* window, zk::MailMessage& m) {
        return ComposeAndSendMessage(MailSessionOf(window), m);
    };
    SetMailComposeHook([](zk::MailMessage&) { return true; });
    editor.DocumentOpened = true;
    editor.RecipAddresses = "ann@x.example";
    editor.CmdSend_Click();
    sink.stop();
    return sink.messages().size() == 1 ? sink.messages().at(0).data : QByteArray();
}

}  // namespace

class TestNewsletterLocal : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void localAddressesAreTakenOut_data();
    void localAddressesAreTakenOut();
    void sendSaysWhichPicturesStayBehind();
    void userMayStopASendWithoutItsPictures();
    void sendTakesThePicturesTheEditorShows();
    void savedNewsletterShowsAndSendsItsInsertedPicture();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestNewsletterLocal::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
}

void TestNewsletterLocal::cleanup()
{
    MailClient().ComposeAndSend = nullptr;
    SetMailComposeHook({});
    DbConnection.close();
    m_env.reset();
}

void TestNewsletterLocal::localAddressesAreTakenOut_data()
{
    // No file of these exists: every local picture stays behind.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("left");   // pictures noted as staying behind
    QTest::newRow("file address in a link") << "<a href=\"file:///etc/passwd\">passwd</a>" << "<a>passwd</a>" << 0;
    QTest::newRow("path in a link, other attributes kept")
        << "<a class=x href='/home/ann/notes.txt' title=t>notes</a>" << "<a class=x title=t>notes</a>" << 0;
    QTest::newRow("relative name in a link") << "<a href=notes.txt>notes</a>" << "<a>notes</a>" << 0;
    QTest::newRow("drive letter picture") << "<p>a<img src=\"C:\\Pictures\\a.jpg\" alt=A>b</p>" << "<p>ab</p>" << 1;
    QTest::newRow("missing picture") << "<img src=\"file:///nowhere/gone.jpg\"><img src=gone.png>" << "" << 2;
    QTest::newRow("same picture twice") << "<img src=gone.png><img src=gone.png>" << "" << 1;
    QTest::newRow("background") << "<table background='/nowhere/b.jpg' width=5><tr><td>x</td></tr></table>"
                                << "<table width=5><tr><td>x</td></tr></table>" << 1;
    QTest::newRow("script and style sheet")
        << "<link rel=stylesheet href=\"/home/ann/s.css\"><script src=\"/home/ann/s.js\"></script>"
        << "<link rel=stylesheet>" << 0;
    QTest::newRow("script element, event handlers, script addresses")
        << "<p onclick=\"steal()\" class=a ONMOUSEOVER=x>a</p><script>var s = \"<img src=/etc/passwd>\";</script>"
           "<a href=\"javascript:steal()\">go</a><a href=\" jav&#x09;ascript:x\">t</a><img src=\"vbscript:x\">"
           "<iframe srcdoc=\"<script>x</script>\"></iframe><svg><script>x</script></svg><b onload>b</b>"
        << "<p class=a>a</p><a>go</a><a>t</a><img><iframe></iframe><svg></svg><b>b</b>" << 0;
    QTest::newRow("local addresses in styles")
        << "<p style=\"background: url(file:///home/ann/a.png) no-repeat\">x</p>"
           "<p style='background-image: url(&quot;/home/ann/b.png&quot;)'>y</p>"
           "<style>body { background: url( '/home/ann/c.png' ) } @import \"file:///s.css\"; "
           "h1 { background: url(https://example.com/w.png) } h2 { background: url(data:image/png;base64,AAAA) }</style>"
        << "<p style=\"background: none no-repeat\">x</p><p style='background-image: none'>y</p>"
           "<style>body { background: none } @import none; "
           "h1 { background: url(https://example.com/w.png) } h2 { background: url(data:image/png;base64,AAAA) }</style>"
        << 0;
    QTest::newRow("srcset") << "<img srcset=\"/home/a.jpg 2x\" src=\"https://example.com/a.jpg\">"
                            << "<img src=\"https://example.com/a.jpg\">" << 0;
    QTest::newRow("addresses that stay")
        << "<a href=\"#top\">top</a><a href=\"https://example.com/x\">web</a><a href=\"mailto:a@example.com\">m</a>"
           "<img src=\"cid:p1@x\"><img src=\"data:image/png;base64,AAAA\"><a href=\"//example.com/\">h</a>"
        << "<a href=\"#top\">top</a><a href=\"https://example.com/x\">web</a><a href=\"mailto:a@example.com\">m</a>"
           "<img src=\"cid:p1@x\"><img src=\"data:image/png;base64,AAAA\"><a href=\"//example.com/\">h</a>"
        << 0;
    QTest::newRow("relative names under a web base")
        << "<base href=\"https://shop.example.com/\"><a href=\"page.htm\">p</a><img src=\"a.jpg\">"
        << "<base href=\"https://shop.example.com/\"><a href=\"page.htm\">p</a><img src=\"a.jpg\">" << 0;
    QTest::newRow("entities in the address") << "<a href=\"file&#58;///etc/passwd\">p</a>" << "<a>p</a>" << 0;
    QTest::newRow("comment kept as it is") << "<!-- <a href=\"/x\"> -->" << "<!-- <a href=\"/x\"> -->" << 0;
}

void TestNewsletterLocal::localAddressesAreTakenOut()
{
    QFETCH(QString, html);
    const InlinedPage page = InlineLocalPictures(html, QDir(m_env->drive()).filePath("news"));
    QTEST(page.html, "sent");
    QTEST(int(page.left.size()), "left");
    QVERIFY(page.pictures.isEmpty());
}

void TestNewsletterLocal::sendSaysWhichPicturesStayBehind()
{
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 20, 10));
    m_env->writeFile("news/claims.png", ChunkBombPng("tEXt"));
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
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray sent = SendThroughSink(editor);
    QVERIFY(!sent.isEmpty());

    // Asked once, naming the two pictures that stay and why.
    QCOMPARE(m_env->prompts().messages().size(), 1);
    const zk::PromptRecord asked = m_env->prompts().records().constFirst();
    QCOMPARE(asked.buttons, zk::MsgButtons::YesNo);
    QVERIFY2(asked.text.contains("claims.png: it is too large"), qPrintable(asked.text));
    QVERIFY2(asked.text.contains("pics/gone.jpg: it cannot be found"), qPrintable(asked.text));
    QVERIFY(!asked.text.contains("chair.png") && !asked.text.contains("notes.txt"));

    // The mail: the picture that travels, nothing of this machine's names.
    QCOMPARE(AttachmentsAsRead(sent), (QList<QPair<QString, QString>>{{"chair.png", "image/png"}}));
    const QString html = QString::fromUtf8(decodedParts(sent));
    QVERIFY(html.contains("<p>Spring</p>"));
    QVERIFY(html.contains("our notes</a>") && html.contains("accounts</a>"));
    QVERIFY(html.contains("<a href=\"https://example.com/\">shop</a>"));
    for (const char* name : {"claims.png", "gone.jpg", "notes.txt", "/etc/passwd", "file:", "news/"})
        QVERIFY2(!html.contains(QLatin1String(name)), name);
    QVERIFY(!html.contains(m_env->drive()));
    QCOMPARE(html.count("<img"), 1);
    QVERIFY(!sent.contains(QByteArray("private notes").toBase64()));
}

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
    QCOMPARE(m_env->prompts().count(), 0);

    // One stays behind: No sends nothing, Yes sends the mail without it.
    m_env->prompts().answerFile(holed);
    editor.RunCommand("open");
    m_env->prompts().clear();
    m_env->prompts().answer(zk::MsgResult::No);
    QVERIFY(SendThroughSink(editor).isEmpty());
    QCOMPARE(m_env->prompts().count(), 1);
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
    const QString sizes = "Array.prototype.map.call(document.images, function (i) {"
                          "  return i.complete ? i.naturalWidth + 'x' + i.naturalHeight : 'loading'; }).join(' ')";
    (void)QTest::qWaitFor([&] { return !RunInPage(editor, sizes).toString().contains("loading"); }, kWaitMs);
    return RunInPage(editor, sizes).toString();
}

// The bytes of each picture the page shows from a data address (empty for any other).
QList<QByteArray> ShownBytes(FrmEditor& editor)
{
    QList<QByteArray> bytes;
    const QStringList sources = RunInPage(editor, "Array.prototype.map.call(document.images, function (i) {"
                                                  " return i.getAttribute('src'); }).join('\\n')")
                                    .toString()
                                    .split('\n');
    for (const QString& src : sources)
        bytes << (src.startsWith("data:") ? QByteArray::fromBase64(src.section(',', 1).toLatin1()) : QByteArray());
    return bytes;
}

}  // namespace

void TestNewsletterLocal::sendTakesThePicturesTheEditorShows()
{
    // Outside the page's folder: a picture with bytes of its own after it, a
    // picture by file: address, one a page's own attribute names, a file that
    // is no picture.
    const QString privatePng = m_env->writeFile("home/ann/private.png", TestEnv::encodedPicture("PNG", 20, 10) + "PRIVATE-TAIL");
    const QString other = m_env->writeFile("home/ann/other.jpg", TestEnv::encodedPicture("JPEG", 30, 20));
    const QString secret = m_env->writeFile("home/ann/secret.png", TestEnv::encodedPicture("PNG", 7, 7));
    const QString notes = m_env->writeFile("home/ann/notes.txt", "private notes");
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 12, 8));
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
    QVERIFY(!asked.contains("secret.png") && !asked.contains("chair.png"));

    // The mail carries exactly the pictures shown, those bytes and no others.
    QList<QPair<QString, QString>> parts = AttachmentsAsRead(sent);
    std::sort(parts.begin(), parts.end());
    QCOMPARE(parts, (QList<QPair<QString, QString>>{
                        {"chair.png", "image/png"}, {"other.jpg", "image/jpeg"}, {"private.png", "image/png"}}));
    const QByteArray decoded = decodedParts(sent);
    QVERIFY(decoded.contains(shown.at(0)) && decoded.contains(shown.at(1)));
    QVERIFY(!decoded.contains("PRIVATE-TAIL") && !decoded.contains("private notes"));
    // Nothing that runs, nothing of this machine's names.
    const QString html = QString::fromUtf8(decoded);
    for (const char* gone : {"<script", "onload", "javascript:", "steal", "url("})
        QVERIFY2(!html.contains(QLatin1String(gone)), gone);
    for (const QString& path : {privatePng, other, notes})
        QVERIFY2(!html.contains(path), qPrintable(path));
    QCOMPARE(html.count("cid:"), 3);
}

void TestNewsletterLocal::savedNewsletterShowsAndSendsItsInsertedPicture()
{
    const QString garden = m_env->writeFile("pictures/Garden.jpg", TestEnv::encodedPicture("JPEG", 40, 30));
    const QString saved = QDir(m_env->drive()).filePath("news/saved.htm");
    {
        FrmEditor editor;
        m_env->prompts().answerFile(m_env->writeFile("news/letter.htm", "<html><body><p>Spring</p></body></html>"));
        editor.RunCommand("open");
        QVERIFY(WaitForPage(editor));
        m_env->prompts().answerFile(garden);
        editor.RunCommand("image");
        QCOMPARE(ShownSizes(editor), QString("40x30"));
        m_env->prompts().answerFile(saved);
        editor.RunCommand("save");
    }
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Named by its file, as the page would name it.
    QVERIFY2(written.contains(QUrl::fromLocalFile(garden).toString(QUrl::FullyEncoded).toUtf8()), written.constData());
    QVERIFY(!written.contains("data:") && !written.contains("zk"));

    // Opened again: shown, and sent as shown.
    FrmEditor again;
    m_env->prompts().answerFile(saved);
    again.RunCommand("open");
    QVERIFY(WaitForPage(again));
    QCOMPARE(ShownSizes(again), QString("40x30"));
    const QByteArray shown = ShownBytes(again).value(0);
    QVERIFY(!shown.isEmpty());
    m_env->prompts().clear();
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray sent = SendThroughSink(again);
    QCOMPARE(m_env->prompts().messages().size(), 1);
    QVERIFY(m_env->prompts().records().constFirst().text.contains("Garden.jpg"));
    QCOMPARE(AttachmentsAsRead(sent), (QList<QPair<QString, QString>>{{"Garden.jpg", "image/jpeg"}}));
    QVERIFY(decodedParts(sent).contains(shown));
    QVERIFY(!QString::fromUtf8(decodedParts(sent)).contains(garden));
}

QTEST_MAIN(TestNewsletterLocal)
#include "tst_newsletter_local.moc"
