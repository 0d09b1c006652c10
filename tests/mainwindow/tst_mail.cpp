// Mailing the basket: the message's numbered lines and attachments, the
// one-time logon of a mail system without a server, and a failed send.
#include "BrowserFixture.h"
#include "SmtpSink.h"

#include "core/SharedState.h"
#include "mainwindow/MailBasket.h"
#include "platform/Mail.h"
#include "platform/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {

// A port on this machine where nothing listens.
int closedPort()
{
    return 1;
}

// Stores a complete server entry, so that mailing finds a server and has no need of the logon.
// Tests that want the logon to appear leave this call out.
void configureServer(int port)
{
    zk::MailSettings server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    server.tls = false;
    server.from = QStringLiteral("sales@example.com");
    QVERIFY(zk::SaveMailSettings(server));
}

}  // namespace

// QtTest runs each private slot as a test of its own and calls cleanup after every one of them.
// The tests therefore share no state through this class; each builds its own fixture and window.
class TestMail : public QObject {
    Q_OBJECT

private slots:
    // The hooks are global and several capture locals of the test by reference, so they must be
    // gone before another test runs. This is also called after a failed check has left a test
    // early.
    void cleanup()
    {
        SetMailComposeHook(nullptr);
        SetMailLogonHook(nullptr);
    }
    void messageOfTheBasket();
    void attachmentsReachTheReceiverAsPictureFiles();
    void nothingToSend();
    void logonOnceWithoutServer();
    void failedSendIsShown();
    void everyControlHasItsOwnKey();
};

// Four products each take a different way through the message: dc1 is complete, dc2 has lost its
// picture file, dc3 has no comment and dc4 is flagged.
void TestMail::messageOfTheBasket()
{
    BrowserFixture fx;
    configureServer(closedPort());
    fx.addProducts(QStringLiteral("Root"), 4);
    QFile::remove(QDir(fx.dataFolder()).filePath(QStringLiteral("dc2.jpg")));
    DbConnection.execute(QStringLiteral("update tblPictures set Comments = '' where IDPict = 'dc3'"));
    DbConnection.execute(QStringLiteral("update tblPictures set Flag = -1 where IDPict = 'dc4'"));
    for (const char* id : {"dc1", "dc2", "dc3", "dc4"})
        DbConnection.execute(QStringLiteral("insert into Enquiry(PictId) values(?)"), {QString::fromLatin1(id)});
    zk::MailMessage seen;
    int composed = 0;
    // Takes the place of the compose window. The message is copied out for the checks below, and
    // returning false ends the mailing before the closed port matters, hence no prompt at the end.
    SetMailComposeHook([&](zk::MailMessage& m) {
        seen = m;
        ++composed;
        return false;   // the user cancels the message
    });
    QObject window;
    MailBasketProducts(MailSessionOf(&window), QStringLiteral("Enquiry"));
    QCOMPARE(composed, 1);
    // Numbers count the products that are really sent. dc1 gets 1, dc2 is dropped without using up
    // a number, and dc3 gets 2 although its comment is empty; dc4 is dropped as well.
    QCOMPARE(seen.textBody, QStringLiteral(" 1. Notes of C1\r\n 2. \r\n"));
    QCOMPARE(seen.attachments.size(), 2);
    QCOMPARE(seen.attachments[0].name, QStringLiteral("C1-Product 1.jpg"));
    QCOMPARE(seen.attachments[1].name, QStringLiteral("C3-Product 3.jpg"));
    QCOMPARE(seen.attachments[0].contentType, QStringLiteral("image/jpeg"));
    // Receiver and subject are left for the user to fill in.
    QVERIFY(seen.to.isEmpty());
    QVERIFY(seen.subject.isEmpty());
    QCOMPARE(fx.prompts().count(), 0);
}

void TestMail::attachmentsReachTheReceiverAsPictureFiles()
{
    // The receiver's mail program sees each picture by code and name, with
    // the suffix and the content type of the picture file.
    BrowserFixture fx;
    SmtpSink sink;
    // The sink has to be started first, since start returns the port that goes into the settings.
    configureServer(sink.start());
    fx.addProducts(QStringLiteral("Root"), 3);
    // The umlaut makes the name go through the mail's encoding of non-ASCII names and back. The
    // code and the name are joined with a hyphen, giving "NAT 1-Natur Grün 1.jpg".
    DbConnection.execute(QStringLiteral("update tblPictures set ItemCode = 'NAT 1', ItemName = ? where IDPict = 'dc1'"),
                         {QStringLiteral("Natur Grün 1")});
    QImage png(30, 20, QImage::Format_RGB32);
    png.fill(Qt::green);
    QVERIFY(png.save(QDir(fx.dataFolder()).filePath(QStringLiteral("dc2.png")), "PNG"));
    DbConnection.execute(QStringLiteral("update tblPictures set PictFileName = 'dc2.png' where IDPict = 'dc2'"));
    // A name that already ends in the suffix keeps a single one.
    DbConnection.execute(QStringLiteral("update tblPictures set ItemName = 'front.JPG' where IDPict = 'dc3'"));
    for (const char* id : {"dc1", "dc2", "dc3"})
        DbConnection.execute(QStringLiteral("insert into Enquiry(PictId) values(?)"), {QString::fromLatin1(id)});
    // A receiver is set and true returned, so the message really goes out to the sink.
    SetMailComposeHook([](zk::MailMessage& m) {
        m.to = {QStringLiteral("buyer@example.com")};
        return true;
    });
    QObject window;
    MailBasketProducts(MailSessionOf(&window), QStringLiteral("Enquiry"));
    sink.stop();
    QCOMPARE(fx.prompts().count(), 0);
    QCOMPARE(sink.messages().size(), 1);
    // Each pair holds an attachment's name and content type as read from the raw mail. Sorting
    // makes the comparison independent of the order in which the parts were sent.
    QList<QPair<QString, QString>> parts = AttachmentsAsRead(sink.messages().at(0).data);
    std::sort(parts.begin(), parts.end());
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("C2-Product 2.png"), QStringLiteral("image/png")},
        {QStringLiteral("C3-front.JPG"), QStringLiteral("image/jpeg")},
        {QStringLiteral("NAT 1-Natur Grün 1.jpg"), QStringLiteral("image/jpeg")},
    };
    QCOMPARE(parts, expected);
}

void TestMail::nothingToSend()
{
    BrowserFixture fx;
    configureServer(closedPort());
    fx.addProducts(QStringLiteral("Root"), 1);
    int composed = 0;
    // The comma expression counts the call and then yields false.
    SetMailComposeHook([&](zk::MailMessage&) { return ++composed, false; });
    QObject window;
    MailBasketProducts(MailSessionOf(&window), QStringLiteral("Enquiry"));   // empty basket
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId) values('dc1')"));
    // Without a where clause this flags every product, so the basket now has a row but still
    // nothing to send.
    DbConnection.execute(QStringLiteral("update tblPictures set Flag = -1"));
    MailBasketProducts(MailSessionOf(&window), QStringLiteral("Enquiry"));   // only flagged products
    QCOMPARE(composed, 0);
    QCOMPARE(fx.prompts().count(), 0);
    // An id of 0 means not signed on: with nothing to send, the session is not even opened,
    // although a server is configured.
    QCOMPARE(MailSessionOf(&window).SessionID(), 0);
}

void TestMail::logonOnceWithoutServer()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 1);
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId) values('dc1')"));
    int logons = 0;
    // Stands in for the logon window: it fills in the server and password through its references,
    // and true accepts them.
    SetMailLogonHook([&](zk::MailSettings& server, QString& password, bool& remember) {
        ++logons;
        server.host = QStringLiteral("127.0.0.1");
        server.port = closedPort();
        server.tls = false;
        server.user = QStringLiteral("sales");
        password = QStringLiteral("Open-Sesame-42");
        remember = true;
        return true;
    });
    SetMailComposeHook([](zk::MailMessage&) { return false; });
    QObject window;
    MailSession& session = MailSessionOf(&window);
    QCOMPARE(session.objectName(), QStringLiteral("MAPISession1"));
    MailBasketProducts(session, QStringLiteral("Enquiry"));
    QCOMPARE(logons, 1);
    QVERIFY(session.SessionID() != 0);   // a cancelled message keeps the session
    QVERIFY(!QFileInfo::exists(QDir(fx.dataFolder()).filePath(QStringLiteral("MailTemp"))));   // but not the copies
    // Signing off forces the next mailing to sign on again, so an unchanged count shows that the
    // stored settings answered instead of the hook.
    session.SignOff();
    MailBasketProducts(session, QStringLiteral("Enquiry"));
    QCOMPARE(logons, 1);   // the server is kept
    QCOMPARE(zk::LoadMailSettings().host, QStringLiteral("127.0.0.1"));
    QFile settings(zk::RegistryFilePath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(!settings.readAll().contains("Open-Sesame-42"));   // never in the clear
    bool found = false;
    QCOMPARE(zk::MailPassword::Recall(&found), QStringLiteral("Open-Sesame-42"));
    QVERIFY(found);

    // Without a server and with the logon cancelled, the user is told what is missing.
    QFile::remove(zk::RegistryFilePath());
    SetMailLogonHook([](zk::MailSettings&, QString&, bool&) { return false; });
    // Ends the session left open by the second mailing, so that the next one has to look for a
    // server again.
    session.SignOff();
    MailBasketProducts(session, QStringLiteral("Enquiry"));
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("This operation requires MAPI enabled application")));
}

void TestMail::failedSendIsShown()
{
    BrowserFixture fx;
    configureServer(closedPort());
    fx.addProducts(QStringLiteral("Root"), 1);
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId) values('dc1')"));
    // The message is complete, so the refused connection is the only reason left for the send to
    // fail.
    SetMailComposeHook([](zk::MailMessage& m) {
        m.to = {QStringLiteral("buyer@example.com")};
        m.subject = QStringLiteral("Our catalogue");
        return true;
    });
    QObject window;
    MailBasketProducts(MailSessionOf(&window), QStringLiteral("Enquiry"));
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("The message could not be sent.")));
    // The picture copies are removed after a failed send too, not just after a cancelled one.
    QVERIFY(!QFileInfo::exists(QDir(fx.dataFolder()).filePath(QStringLiteral("MailTemp"))));
}

namespace {

// The Alt keys of a window's visible labels and buttons, each with the texts
// that claim it.
QMultiHash<QKeySequence, QString> MnemonicsOf(QWidget* window)
{
    // A multi-hash keeps one entry for each claim, even when two controls carry the same text, so
    // a count above 1 is a clash.
    QMultiHash<QKeySequence, QString> keys;
    auto note = [&keys](const QString& text) {
        // "&Send" yields Alt+S; a text without a marked letter yields an empty sequence and is
        // skipped.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty())
            keys.insert(key, text);
    };
    // A label's key works only by moving the focus to its buddy, so labels without one claim
    // nothing.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy())
            note(label->text());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible())
            note(button->text());
    return keys;
}

}  // namespace

// The dialogs block the call that opens them, so a timer firing inside their event loops inspects
// and closes them one after the other.
void TestMail::everyControlHasItsOwnKey()
{
    BrowserFixture fx;
    QFile::remove(zk::RegistryFilePath());   // no server yet: the logon window comes first
    QStringList seen, clashes;
    QTimer walker;
    connect(&walker, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The timer keeps firing while a dialog is open; remembering the titles makes sure each is
        // examined and closed once.
        if (!dialog || seen.contains(dialog->windowTitle()))
            return;
        seen << dialog->windowTitle();
        const QMultiHash<QKeySequence, QString> keys = MnemonicsOf(dialog);
        for (const QKeySequence& key : keys.uniqueKeys())
            if (keys.count(key) > 1)
                clashes << dialog->windowTitle() + ": " + QStringList(keys.values(key)).join(" / ");
        // The logon is accepted with a host so that the compose window follows; any other dialog
        // is cancelled.
        if (dialog->objectName() == QLatin1String("frmMailLogon")) {
            dialog->findChild<QLineEdit*>(QStringLiteral("TxtHost"))->setText(QStringLiteral("127.0.0.1"));
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    // Must run before the call below, which does not return until the dialogs are closed.
    walker.start(20);
    zk::MailMessage message;
    message.htmlBody = QStringLiteral("<p>Spring</p>");
    message.bcc = {QStringLiteral("ann@x.example")};
    QObject window;
    QVERIFY(!ComposeAndSendMessage(MailSessionOf(&window), message));   // the compose window is cancelled
    // Proves that both windows really appeared, in this order; otherwise an empty clash list would
    // mean nothing.
    QCOMPARE(seen, (QStringList{QStringLiteral("Mail Server Logon"), QStringLiteral("New Message")}));
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("\n")));
}

QTEST_MAIN(TestMail)
#include "tst_mail.moc"
