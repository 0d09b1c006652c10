// The newsletter's local addresses: what the page names on this machine either
// travels with the mail or is taken out of it, and the user hears at Send of
// every picture that stays behind.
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
        << "<link rel=stylesheet><script></script>" << 0;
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

QTEST_MAIN(TestNewsletterLocal)
#include "tst_newsletter_local.moc"
