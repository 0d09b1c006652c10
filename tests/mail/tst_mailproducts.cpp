/*
 * Checks how pictures are made smaller for mail and how the pictures in a basket table are sent.
 * init() gives each test a fresh environment with its own database and data folder, and cleanup()
 * takes both down again. The shrinking test writes the options row, puts a picture on disk and
 * compares what ShrinkJpegForMail returns with what is left in the mail folder. The mailing tests
 * run MailProducts against a local SmtpSink or a port with no server. Answers to prompts are
 * queued in the environment before the call that asks for them.
 */
#include "SmtpSink.h"
#include "TestEnv.h"

#include "core/SharedState.h"
#include "mail/MailProducts.h"
#include "platform/Mail.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

class TestMailProducts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sizeInKbRoundsHalfToEven_data();
    void sizeInKbRoundsHalfToEven();
    void shrinking_data();
    void shrinking();
    void mailsTheBasketDirectly();
    void failureIsShownWithItsReason();

private:
    QString noisyJpeg(const QString& name, int quality = 100);
    void options(bool ask, const QVariant& limit, int quality);
    std::unique_ptr<TestEnv> m_env;
};

void TestMailProducts::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    // options() works by UPDATE, so this row has to exist first; without it the settings would
    // change nothing.
    DbConnection.execute("INSERT INTO [Default] (Volume) VALUES (0)");
}

void TestMailProducts::cleanup()
{
    // The connection is closed while the environment that opened it still exists.
    DbConnection.close();
    m_env.reset();
}

QString TestMailProducts::noisyJpeg(const QString& name, int quality)
{
    QImage img(500, 400, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run. Noise compresses badly, which leaves the
    // file large enough for a limit and a lower quality to matter.
    QRandomGenerator rng(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, rng.generate());
    const QString path = QDir(DataFolderPath).filePath(name);
    // With a null format Qt picks the writer from the suffix of the name.
    img.save(path, nullptr, quality);
    return path;
}

void TestMailProducts::options(bool ask, const QVariant& limit, int quality)
{
    DbConnection.execute("UPDATE [Default] SET AskOpt = ?, OptSize = ?, CompSize = ?", {ask ? -1 : 0, limit, quality});
}

void TestMailProducts::sizeInKbRoundsHalfToEven_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("kb");
    // 1536 / 1024 is 1.5 and goes up to the even 2, while 2560 / 1024 is 2.5 and goes down to the
    // even 2. One byte more is past the half and gives 3.
    QTest::newRow("1536") << qint64(1536) << qint64(2);
    QTest::newRow("2560") << qint64(2560) << qint64(2);
    QTest::newRow("2561") << qint64(2561) << qint64(3);
    QTest::newRow("511") << qint64(511) << qint64(0);
}

void TestMailProducts::sizeInKbRoundsHalfToEven()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, kb);
    QCOMPARE(SizeInKb(bytes), kb);
}

void TestMailProducts::shrinking_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("limitFactor");   // limit in KB: -1 the picture's own size, 0 zero, n the size / n
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("answer");        // 0 none expected, 1 Yes, 2 No
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("switch off") << "jpg" << false << 4 << 50 << 0 << false;
    QTest::newRow("no limit") << "jpg" << true << 0 << 50 << 0 << false;
    QTest::newRow("png") << "png" << true << 4 << 50 << 0 << false;
    QTest::newRow("not larger than the limit") << "jpg" << true << -1 << 50 << 0 << false;
    QTest::newRow("one pass") << "jpg" << true << 2 << 10 << 0 << true;
    // Factor 1000 asks for a very low limit: a picture of 400 KB gives 400 / 1000 = 0, which qMax
    // lifts to 1 KB, because 0 would mean no limit.
    QTest::newRow("loop, Yes") << "jpg" << true << 1000 << 90 << 1 << true;
    QTest::newRow("loop, No") << "jpg" << true << 1000 << 90 << 2 << true;
}

void TestMailProducts::shrinking()
{
    QFETCH(QString, kind);
    QFETCH(bool, ask);
    QFETCH(int, limitFactor);
    QFETCH(int, quality);
    QFETCH(int, answer);
    QFETCH(bool, shrunk);
    QString picture;
    if (kind == "png") {
        picture = QDir(DataFolderPath).filePath("p1.png");
        QImage(800, 800, QImage::Format_RGB32).save(picture);
    } else {
        picture = noisyJpeg("p1.jpg");
    }
    const qint64 size = SizeInKb(QFileInfo(picture).size());
    options(ask, limitFactor < 0 ? size : limitFactor == 0 ? 0 : qMax<qint64>(1, size / limitFactor), quality);
    // Queued before the call, since ShrinkJpegForMail asks while it runs.
    if (answer)
        m_env->prompts().answer(answer == 1 ? zk::MsgResult::Yes : zk::MsgResult::No);

    const QString result = ShrinkJpegForMail(picture);
    const QDir mailTemp(QDir(DataFolderPath).filePath(DataNames::MailTemp));
    QCOMPARE(m_env->prompts().count(), answer ? 1 : 0);
    if (!shrunk) {
        QCOMPARE(result, picture);
        QVERIFY(mailTemp.entryList(QDir::Files).isEmpty());
        return;
    }
    QCOMPARE(result, mailTemp.filePath("p1.jpg"));
    QCOMPARE(mailTemp.entryList(QDir::Files), QStringList{"p1.jpg"});   // the working files are gone
    QVERIFY(QFileInfo(result).size() < QFileInfo(picture).size());
    QCOMPARE(OptimizeMailPictures, ask);
    if (answer == 2) {
        // Measured before the second call, which works on the same picture and may write to the
        // same path.
        const qint64 once = QFileInfo(result).size();
        m_env->prompts().answer(zk::MsgResult::Yes);
        QVERIFY(QFileInfo(ShrinkJpegForMail(picture)).size() < once);   // Yes goes on down to quality 10
    }
}

void TestMailProducts::mailsTheBasketDirectly()
{
    SmtpSink sink;
    QVERIFY(SaveLocalMailServer(sink.start()));
    // The second picture has a row but no file. Its comment is still listed in the body, while
    // just one attachment is expected.
    noisyJpeg("p1.jpg", 60);
    DbConnection.execute("INSERT INTO tblPictures (IDPict, PictFileName, Comments, Flag) VALUES "
                         "('P1', 'p1.jpg', 'First cup', 0), ('P2', 'p2.jpg', 'Second cup', 0)");
    DbConnection.execute("INSERT INTO Enquiry (PictId) VALUES ('P1'), ('P2')");
    QString recipient;
    // The first answer is refused with a message and the second is taken, then handed back through
    // recipient.
    m_env->prompts().answerInput("not an address");
    m_env->prompts().answerInput("buyer@example.com");
    MailProducts("Enquiry", recipient, "Catlog");
    sink.stop();
    QCOMPARE(recipient, QString("buyer@example.com"));
    QVERIFY(m_env->prompts().messages().contains("\"not an address\" is not a valid e-mail address."));
    const QList<SmtpSink::Received> got = sink.messages();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].recipients, QStringList{"buyer@example.com"});
    const QByteArray body = decodedParts(got[0].data);
    QVERIFY(body.contains("(1) :First cup\r\n(2) :Second cup\r\n"));
    QCOMPARE(got[0].data.count("Content-Disposition: attachment"), 1);
    const QByteArray headers = headersOf(got[0].data);
    QVERIFY(headers.contains("Subject: Catlog"));
    QVERIFY(headers.contains("Importance: high"));
    QVERIFY(headers.contains("Disposition-Notification-To:"));
    QVERIFY(headers.contains("Sensitivity: Company-Confidential"));
}

void TestMailProducts::failureIsShownWithItsReason()
{
    QVERIFY(SaveLocalMailServer(1));   // nobody listens
    DbConnection.execute("INSERT INTO tblPictures (IDPict, PictFileName, Comments, Flag) VALUES ('P1', 'p1.jpg', 'x', 0)");
    DbConnection.execute("INSERT INTO Enquiry (PictId) VALUES ('P1')");
    QString recipient = "buyer@example.com";
    MailProducts("Enquiry", recipient, QString());
    QVERIFY(m_env->prompts().lastMessage().startsWith("The mail could not be sent.\n"));
    // The reason itself depends on the system, so the test asks just for some text after the fixed
    // first line.
    QVERIFY(m_env->prompts().lastMessage().size() > QString("The mail could not be sent.\n").size());
}

QTEST_MAIN(TestMailProducts)
#include "tst_mailproducts.moc"
