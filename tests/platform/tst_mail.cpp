/*
 * Sends mail through SendMail to a small SMTP server on this machine and checks what arrived:
 * envelope, headers, decoded bodies and attachment names. Other tests cover refusals, the stored
 * password and the message builder, which need no delivery. Where delivered messages are checked,
 * the order is start the sink, send, stop the sink, read its messages. init and cleanup surround
 * each test with a fresh configuration folder, so settings and passwords saved by one test are not
 * found by the next.
 */
#include "SmtpSink.h"
#include "TestEnv.h"
#include "platform/Mail.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace zk;

class TestMail : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sendsTextHtmlAndAttachments();
    void attachmentNamesAsTheReceiverReadsThem_data();
    void attachmentNamesAsTheReceiverReadsThem();
    void failuresComeBackWithTheServersWords_data();
    void failuresComeBackWithTheServersWords();
    void refusesLoginInTheClearAndBadInput();
    void sendsWithStoredSettingsAndPassword();
    void passwordIsNeverStoredInTheClear();
    void mimeHeadersCannotBeInjected();

private:
    // Lives for one test; destroying it deletes the folder with all that was saved there.
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldXdg;
};

// Qt Test calls this before every test function and again for each data row, so rows do not share
// a folder either. The old value is kept because the variable belongs to the whole process.
void TestMail::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
}

void TestMail::cleanup()
{
    // An empty old value is taken as "was not set", so the variable is removed and not left behind
    // as an empty string. The folder goes last, when the variable no longer points to it.
    if (m_oldXdg.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    m_home.reset();
}

// Settings for a sink on the loopback address, without TLS. A login over this plain connection is
// accepted because the host is local; refusesLoginInTheClearAndBadInput shows the same login
// refused for a remote host.
static MailSettings sinkServer(quint16 port, const QString& user = QString())
{
    MailSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.tls = false;
    s.user = user;
    s.from = QStringLiteral("sales@example.com");
    return s;
}

void TestMail::sendsTextHtmlAndAttachments()
{
    TestEnv env(false);
    // The length is given by hand: 4 escaped bytes and 18 characters of text make 22. The blank
    // after \xe0 also ends that escape, which would otherwise swallow following hex digits.
    const QString picture = env.writeFile(QStringLiteral("dc12.jpg"), QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 22));
    SmtpSink sink;
    const quint16 port = sink.start();

    MailMessage m;
    m.to = MailMessage::splitAddresses(QStringLiteral("anna@example.com; ben@example.com"));
    m.cc = {QStringLiteral("carl@example.com")};
    m.bcc = {QStringLiteral("hidden@example.com")};
    m.subject = QStringLiteral("Catlog – Größen");
    // In SMTP a line with nothing but a dot ends the message. Text follows it here, so a dot sent
    // as it is would cut off "end" and show up in the check on the bodies.
    m.textBody = QStringLiteral("1. Chair\r\n2. Table\r\n.\r\nend");
    m.htmlBody = QStringLiteral("<html><body><b>Offer</b></body></html>");
    m.attachments = {MailAttachment{picture, QStringLiteral("ITEM-12"), {}, {}}};
    m.highImportance = true;
    const MailResult r = SendMail(m, sinkServer(port), QString());
    sink.stop();
    QVERIFY2(r.ok, qPrintable(r.message));

    const auto got = sink.messages();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].from, QStringLiteral("sales@example.com"));
    // The envelope lists To, Cc and Bcc one after another. The Bcc address must be in it, or that
    // receiver would get nothing, while the headers must not show it.
    QCOMPARE(got[0].recipients, (QStringList{QStringLiteral("anna@example.com"), QStringLiteral("ben@example.com"),
                                             QStringLiteral("carl@example.com"), QStringLiteral("hidden@example.com")}));
    const QByteArray head = headersOf(got[0].data);
    QVERIFY(head.contains("To: anna@example.com, ben@example.com"));
    QVERIFY(head.contains("Cc: carl@example.com"));
    QVERIFY(!head.contains("hidden@example.com"));       // Bcc stays off the message
    // The subject holds characters outside ASCII, so it has to travel as a base64 encoded word.
    QVERIFY(head.contains("Subject: =?UTF-8?B?"));
    QVERIFY(head.contains("Importance: high"));
    // Two layers are expected: mixed for the attachment next to the text, and alternative for the
    // plain and the HTML form of the same text.
    QVERIFY(got[0].data.contains("multipart/mixed"));
    QVERIFY(got[0].data.contains("multipart/alternative"));
    QVERIFY(got[0].data.contains("filename=\"ITEM-12\""));
    const QByteArray bodies = decodedParts(got[0].data);
    QVERIFY(bodies.contains("1. Chair\r\n2. Table\r\n.\r\nend"));   // a lone dot survives the transfer
    QVERIFY(bodies.contains("<b>Offer</b>"));
    QVERIFY(bodies.contains("not really a jpeg"));
}

void TestMail::attachmentNamesAsTheReceiverReadsThem_data()
{
    QTest::addColumn<QString>("name");       // the name given, "" none
    QTest::addColumn<QString>("received");   // the file name the receiver's mail reader sees
    QTest::newRow("plain") << "ITEM-12.jpg" << "ITEM-12.jpg";
    QTest::newRow("none: the file's own name") << "" << "dc12.jpg";
    QTest::newRow("umlaut") << QStringLiteral("NAT 1-Natur Grün 1.jpg") << QStringLiteral("NAT 1-Natur Grün 1.jpg");
    QTest::newRow("other script") << QStringLiteral("指輪 1-金.jpg") << QStringLiteral("指輪 1-金.jpg");
    const QString longName = QStringLiteral("RG-2041-Übergroßer Ring mit Smaragd, Weißgold 750, handgefertigt in Pforzheim.jpg");
    // Too long for one mail line, so the name is cut into several numbered sections that the
    // reader joins again; the result must equal the input.
    QTest::newRow("long, split into sections") << longName << longName;
    QTest::newRow("line break dropped") << QStringLiteral("Grün\r\nBcc: x@example.com.jpg")
                                        << QStringLiteral("GrünBcc: x@example.com.jpg");
}

// Compares the name after decoding, as a receiver's program would show it, so the test does not
// depend on how the header was encoded. The checks on the raw data then hold the encoding to the
// standard's form and line length.
void TestMail::attachmentNamesAsTheReceiverReadsThem()
{
    QFETCH(QString, name);
    QFETCH(QString, received);
    TestEnv env(false);
    const QString picture = env.writeFile(QStringLiteral("dc12.jpg"), QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 22));
    SmtpSink sink;
    const quint16 port = sink.start();
    MailMessage m;
    m.to = {QStringLiteral("anna@example.com")};
    m.textBody = QStringLiteral("see the picture");
    m.attachments = {MailAttachment{picture, name, {}, {}}};
    const MailResult r = SendMail(m, sinkServer(port), QString());
    sink.stop();
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(sink.messages().size(), 1);
    const QByteArray data = sink.messages().at(0).data;
    const QList<QPair<QString, QString>> parts = AttachmentsAsRead(data);
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.at(0).first, received);
    QCOMPARE(parts.at(0).second, QStringLiteral("image/jpeg"));
    // RFC 2231's form, not encoded words in quotes (which a parameter may not hold).
    QVERIFY(!data.contains("filename=\"=?"));
    // The file name's lines keep to the 78 characters a mail line should.
    for (const QByteArray& line : data.split('\n'))
        if (line.contains("filename"))
            QVERIFY2(line.trimmed().size() <= 78, line.constData());
}

// The first column is a keyword that tells the test which single thing to break; the second is a
// piece of the message the user must get to see.
void TestMail::failuresComeBackWithTheServersWords_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected");
    QTest::newRow("recipient refused") << "recipient" << "No such user here";
    QTest::newRow("login refused") << "login" << "Authentication credentials invalid";
    QTest::newRow("nobody listening") << "closed" << "not sent";
    QTest::newRow("attachment missing") << "attachment" << "File not found";
}

// Starts from a setup that would work, with the right password and both recipients accepted, and
// breaks one part of it per row. One refused recipient is enough to fail the whole message, even
// though the other one is fine.
void TestMail::failuresComeBackWithTheServersWords()
{
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    SmtpSink sink;
    sink.user = QStringLiteral("sales");
    sink.password = QStringLiteral("right");
    quint16 port = sink.start();
    MailMessage m;
    m.to = {QStringLiteral("anna@example.com"), QStringLiteral("ghost@example.com")};
    m.textBody = QStringLiteral("hello");
    QString password = QStringLiteral("right");
    if (failure == QLatin1String("recipient"))
        sink.rejectRecipient = QStringLiteral("ghost@example.com");
    if (failure == QLatin1String("login"))
        password = QStringLiteral("wrong");
    if (failure == QLatin1String("attachment"))
        m.attachments = {MailAttachment{QStringLiteral("/nonexistent/file.jpg"), {}, {}, {}}};
    if (failure == QLatin1String("closed")) {
        sink.stop();
        QTcpServer probe;           // a port nobody listens on
        // Port 0 lets the system pick a free port. Once the probe is closed that number has no
        // listener, so the connection is refused at once.
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
    }
    const MailResult r = SendMail(m, sinkServer(port, QStringLiteral("sales")), password);
    if (failure != QLatin1String("closed"))
        sink.stop();
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(expected), qPrintable(r.message));
    if (failure != QLatin1String("closed"))
        QCOMPARE(sink.messages().size(), 0);     // nothing delivered when any step failed
    if (failure == QLatin1String("recipient"))
        QCOMPARE(r.serverCode, 550L);
}

// No sink runs here. The checks for "TLS" and "not valid" in the message make sure that the
// refusal comes from the rule itself and not from a connection that failed.
void TestMail::refusesLoginInTheClearAndBadInput()
{
    MailMessage m;
    m.to = {QStringLiteral("anna@example.com")};
    MailSettings far;
    far.host = QStringLiteral("smtp.example.com");
    far.port = 25;
    far.tls = false;
    far.user = QStringLiteral("sales");
    far.from = QStringLiteral("sales@example.com");
    MailResult r = SendMail(m, far, QStringLiteral("secret"));
    QVERIFY(!r.ok);
    QVERIFY(r.message.contains(QStringLiteral("TLS")));

    MailSettings none;
    QVERIFY(!SendMail(m, none, QString()).ok);                   // no server set up
    // Put unchanged into a RCPT TO line, this address would close the bracket, end the line and
    // add a second recipient command of its own.
    m.to = {QStringLiteral("anna@example.com>\r\nRCPT TO:<evil@x.com")};
    r = SendMail(m, sinkServer(25), QString());
    QVERIFY(!r.ok);
    QVERIFY(r.message.contains(QStringLiteral("not valid")));
    m.to.clear();
    QVERIFY(!SendMail(m, sinkServer(25), QString()).ok);         // no recipient
}

// SendMail with the message alone takes the server from the saved settings and the password from
// the store, or asks for it. Of the three calls the cancelled one delivers nothing, so the sink
// ends up with two messages.
void TestMail::sendsWithStoredSettingsAndPassword()
{
    TestEnv env(false);
    SmtpSink sink;
    sink.user = QStringLiteral("sales");
    sink.password = QStringLiteral("pa:ss word");
    const quint16 port = sink.start();
    QVERIFY(SaveMailSettings(sinkServer(port, QStringLiteral("sales"))));
    MailMessage m;
    m.to = {QStringLiteral("anna@example.com")};
    m.textBody = QStringLiteral("x");

    // No password kept: asked for; a cancelled question sends nothing.
    env.prompts().answerInput(QString(), false);
    MailResult r = SendMail(m);
    QVERIFY(!r.ok);
    QCOMPARE(env.prompts().count(), 1);
    env.prompts().answerInput(QStringLiteral("pa:ss word"));
    r = SendMail(m);
    QVERIFY2(r.ok, qPrintable(r.message));

    // Remembered: no question.
    QVERIFY(MailPassword::Remember(QStringLiteral("pa:ss word")));
    // Clears the count of questions asked so far, so that the 0 below speaks for the last send
    // alone.
    env.prompts().clear();
    r = SendMail(m);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(env.prompts().count(), 0);
    sink.stop();
    QCOMPARE(sink.messages().size(), 2);
    // User and password are parted by a NUL character, so the colon and the blank inside the
    // password must come through as they are.
    QCOMPARE(sink.messages().last().login, QStringLiteral("sales") + QChar(0) + QStringLiteral("pa:ss word"));
}

// Follows a password through its whole life: kept encrypted, read back, refused when the key file
// or the stored value has been changed, and forgotten. A refused Recall returns an empty text and
// sets found to false, which sets it apart from an empty password.
void TestMail::passwordIsNeverStoredInTheClear()
{
    const QString secret = QStringLiteral("Sehr-Geheim-42");
    QVERIFY(MailPassword::Remember(secret));
    QFile ini(RegistryFilePath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(!text.contains(secret.toUtf8()));
    QVERIFY(text.contains("\"Password\"=\"secretbox:"));
    QFile key(MailPassword::KeyFilePath());
    QVERIFY(key.exists());
    // Masks out the owner's bits and expects nothing to remain, so neither the group nor others
    // may read or write the key.
    QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    bool found = false;
    QCOMPARE(MailPassword::Recall(&found), secret);
    QVERIFY(found);
    // A key file that others may read is not trusted.
    key.setPermissions(key.permissions() | QFile::ReadOther);
    QVERIFY(MailPassword::Recall(&found).isEmpty());
    QVERIFY(!found);
    QVERIFY(!MailPassword::Remember(secret));
    // Owner only again; otherwise the next Recall would fail because of the key file and prove
    // nothing about the altered box.
    key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A tampered box does not open.
    Settings mail(kMailGroup);
    QString sealed = mail.readString(QStringLiteral("Password"));
    // Swaps one character near the end: an A becomes B, anything else becomes A, so the value is
    // sure to differ from what was stored.
    sealed[sealed.size() - 3] = sealed[sealed.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(mail.writeString(QStringLiteral("Password"), sealed));
    QVERIFY(MailPassword::Recall(&found).isEmpty());
    QVERIFY(!found);
    QVERIFY(MailPassword::Forget());
    QVERIFY(!Settings(kMailGroup).contains(QStringLiteral("Password")));
}

// Builds the message without sending it. Line breaks in the sender or the subject must not start a
// header of their own.
void TestMail::mimeHeadersCannotBeInjected()
{
    MailMessage m;
    m.from = QStringLiteral("sales@example.com\r\nBcc: evil2@example.com");
    m.to = {QStringLiteral("anna@example.com")};
    m.subject = QStringLiteral("Offer\r\nBcc: evil@example.com");
    m.htmlBody = QStringLiteral("<p>only html</p>");
    const QByteArray mime = BuildMimeMessage(m, QStringLiteral("seed"));
    const QByteArray head = headersOf(mime);
    QVERIFY(!head.contains("\r\nBcc:"));
    // CR and LF each turn into a blank, hence the two blanks after "Offer". The words stay in the
    // subject, where they do no harm.
    QVERIFY(head.contains("Subject: Offer  Bcc: evil@example.com"));
    QVERIFY(mime.contains("Content-Type: text/html; charset=UTF-8"));
    // With HTML alone and no attachment the message stays a single part.
    QVERIFY(!mime.contains("multipart"));

    const struct { const char* address; bool valid; } cases[] = {
        {"a@b.com", true}, {"first.last+tag@mail.example.org", true}, {"", false}, {"no-at-sign", false},
        {"two@@x.com", false}, {"a b@c.com", false}, {"a@b.com\r\nX: y", false}, {"<a@b.com>", false}, {"a@.com", false},
    };
    // Passes the address as the failure text, so a failing case can be told from the others in the
    // table.
    for (const auto& c : cases)
        QVERIFY2(IsValidMailAddress(QString::fromLatin1(c.address)) == c.valid, c.address);
}

QTEST_MAIN(TestMail)
#include "tst_mail.moc"
