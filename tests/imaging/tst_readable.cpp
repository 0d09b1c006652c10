// The one-open readability test of the picture files: the same answers as
// MeasurePicture on whole, cut and false pictures of every kind. The decode
// of a file (read once when it is small) gives what the decode of its bytes
// gives.
#include "../support/TestEnv.h"

#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PicturePipeline.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestReadable : public QObject {
    Q_OBJECT
private slots:
    void sameAnswerAsMeasuring_data();
    void sameAnswerAsMeasuring();
    void decodeOfFileAsOfItsBytes_data();
    void decodeOfFileAsOfItsBytes();
    void shrinkingFileIsRefused_data();
    void shrinkingFileIsRefused();
    void refusalNamesTheReason_data();
    void refusalNamesTheReason();
};

namespace {

QByteArray encoded(const char* format) { return TestEnv::encodedPicture(format); }
const QByteArray kGif = TestEnv::tinyGif();

// A picture of noise (it compresses to a file of several megabytes).
QByteArray noisePicture(const char* format, int side, bool progressive)
{
    QImage noise(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), side);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(format == QByteArray("png") ? 100 : 95);   // PNG: stored, quick to write
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(noise))
        return QByteArray();
    return bytes;
}

}  // namespace

void TestReadable::sameAnswerAsMeasuring_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    const QByteArray jpeg = encoded("JPEG"), png = encoded("PNG"), bmp = encoded("BMP");
    QTest::newRow("jpeg") << "a.jpg" << jpeg << true;
    QTest::newRow("jpeg cut") << "b.jpg" << jpeg.left(jpeg.size() / 2) << false;
    QTest::newRow("jpeg without end") << "c.jpg" << jpeg.left(jpeg.size() - 2) << false;
    QByteArray noFrame = jpeg;   // whole, but its frame header names a picture of no pixels
    const qsizetype sof = noFrame.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    noFrame[sof + 5] = noFrame[sof + 6] = noFrame[sof + 7] = noFrame[sof + 8] = 0;
    QTest::newRow("jpeg with an empty frame") << "d.jpg" << noFrame << false;
    QTest::newRow("jpeg named gif") << "j.gif" << jpeg << true;
    QTest::newRow("png") << "a.png" << png << true;
    QTest::newRow("png cut") << "b.png" << png.left(png.size() - 12) << false;
    QTest::newRow("gif") << "a.gif" << kGif << true;
    QTest::newRow("gif cut") << "b.gif" << kGif.left(kGif.size() - 4) << false;
    QTest::newRow("gif named jpg") << "g.jpg" << kGif << true;
    QTest::newRow("gif named jpg, cut") << "h.jpg" << kGif.left(kGif.size() - 4) << false;
    QTest::newRow("bmp") << "a.bmp" << bmp << true;
    QTest::newRow("bmp cut") << "b.bmp" << bmp.left(bmp.size() / 2) << false;
    QTest::newRow("text named jpg") << "t.jpg" << QByteArray("no picture here") << false;
    QTest::newRow("empty") << "e.jpg" << QByteArray() << false;
    QTest::newRow("missing") << "" << QByteArray() << false;
}

void TestReadable::sameAnswerAsMeasuring()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    TestEnv env(false);
    const QString path = name.isEmpty() ? QDir(env.drive()).filePath("nothing.jpg")
                                        : env.writeFile("pictures/" + name, bytes);
    QCOMPARE(PictureIsReadable(path), readable);
    QCOMPARE(MeasurePicture(path, nullptr, nullptr), readable);
}

void TestReadable::decodeOfFileAsOfItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("decodes");
    const QByteArray jpeg = encoded("JPEG"), png = encoded("PNG");
    // Above the size a file is read whole for: the reader opens it itself.
    QImage noise(700, 700, QImage::Format_RGB888);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y) & 255, (x ^ y) & 255, (x * y) & 255));
    QByteArray large;
    QBuffer buffer(&large);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(noise.save(&buffer, "BMP"));
    QVERIFY(large.size() > 1024 * 1024);
    QTest::newRow("jpeg") << jpeg << QSize() << true;
    QTest::newRow("jpeg fitted") << jpeg << QSize(7, 5) << true;
    QTest::newRow("jpeg without end") << jpeg.left(jpeg.size() - 2) << QSize() << false;
    QTest::newRow("png") << png << QSize() << true;
    QTest::newRow("png cut") << png.left(png.size() - 12) << QSize() << false;
    QTest::newRow("gif") << kGif << QSize() << true;
    QTest::newRow("large bmp") << large << QSize() << true;
    QTest::newRow("large bmp fitted") << large << QSize(70, 70) << true;
    QTest::newRow("large bmp cut") << large.left(large.size() - 4096) << QSize() << false;
    // Large files are tested for completeness from their head and tail.
    const QByteArray largeJpeg = noisePicture("jpeg", 1200, false), largePng = noisePicture("png", 700, false);
    QVERIFY(largeJpeg.size() > 1024 * 1024 && largePng.size() > 1024 * 1024);
    QTest::newRow("large jpeg") << largeJpeg << QSize(80, 80) << true;
    QTest::newRow("large jpeg without end") << largeJpeg.left(largeJpeg.size() - 2) << QSize(80, 80) << false;
    QTest::newRow("large jpeg, 100 KB after its end") << largeJpeg + QByteArray(100 * 1024, '\0') << QSize(80, 80) << true;
    QTest::newRow("large progressive jpeg") << noisePicture("jpeg", 1200, true) << QSize(80, 80) << true;
    QTest::newRow("large png") << largePng << QSize() << true;
    QTest::newRow("large png cut") << largePng.left(largePng.size() - 12) << QSize() << false;
    QTest::newRow("text") << QByteArray("no picture here") << QSize() << false;
}

void TestReadable::decodeOfFileAsOfItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, target);
    QFETCH(bool, decodes);
    TestEnv env(false);
    const QString path = env.writeFile("pictures/p.jpg", bytes);
    int fromFile = -1, fromBytes = -1;
    PictureIO::ClearFailure();
    const QImage file = PictureClient::Decode(path, target, &fromFile);
    const PictureIO::Failure fileFailure = PictureIO::LastFailure();
    PictureIO::ClearFailure();
    const QImage memory = PictureClient::DecodeBytes(bytes, target, &fromBytes);
    QCOMPARE(!file.isNull(), decodes);
    QCOMPARE(file, memory);
    QCOMPARE(fromFile, fromBytes);
    QCOMPARE(fileFailure, PictureIO::LastFailure());
    if (decodes && target.isValid())
        QCOMPARE(file.size(), target);
}

// Another program cuts a large picture short while it is being checked: the
// check says the file is no readable picture, whatever moment the cut comes
// at, and the program goes on. The cut is made by a child process after a
// delay that varies from attempt to attempt, while the check runs over and
// over on the file.
void TestReadable::shrinkingFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("check");
    const QByteArray png = noisePicture("png", 1800, false);
    const QByteArray jpeg = noisePicture("jpeg", 2000, true);
    QVERIFY(png.size() > 8 * 1024 * 1024 && jpeg.size() > 2 * 1024 * 1024);
    QTest::newRow("png, readability test") << png << "readable";
    QTest::newRow("progressive jpeg, readability test") << jpeg << "readable";
    QTest::newRow("progressive jpeg, header and scans") << jpeg << "header";
}

void TestReadable::shrinkingFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, check);
    TestEnv env(false);
    const QString whole = env.writeFile("pictures/whole.bin", bytes);
    const QString path = QDir(env.drive()).filePath("pictures/p.pic");
    const auto run = [&] {
        PictureIO::ClearFailure();
        if (check == QLatin1String("readable"))
            return PictureIsReadable(path);
        QSize size;
        return PictureClient::ReadHeader(path, size) && PictureIO::JpegScanCount(path) <= PictureIO::kMaxJpegScans;
    };
    for (int attempt = 0; attempt < 12; ++attempt) {
        QFile::remove(path);
        QVERIFY(QFile::copy(whole, path));
        QVERIFY(run());
        const int delayMs = 5 + attempt * 25;
        QProcess cutter;
        cutter.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("sleep %1; truncate -s 4096 \"$0\"").arg(delayMs / 1000.0), path});
        QVERIFY(cutter.waitForStarted());
        while (cutter.state() != QProcess::NotRunning) {
            run();
            cutter.waitForFinished(0);
        }
        QCOMPARE(cutter.exitCode(), 0);
        QCOMPARE(QFileInfo(path).size(), 4096);
        QVERIFY(!run());
        QCOMPARE(PictureIO::FailureReason(path), QStringLiteral("the file is not a readable picture"));
    }
}

// A name that is no regular file, and a file this user may not read, are
// refused by the readability test with their reason. The test runs in a
// child process, which takes the unprivileged user "nobody" when the test
// runs as root (whom no permission bits stop), so that the file without read
// permission is refused as it is for a user.
void TestReadable::refusalNamesTheReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notRegular = QStringLiteral("the file is not a regular file");
    QTest::newRow("pipe") << QStringLiteral("pipe") << notRegular;
    QTest::newRow("link to a device") << QStringLiteral("device") << notRegular;
    QTest::newRow("folder") << QStringLiteral("folder") << notRegular;
    QTest::newRow("no read permission") << QStringLiteral("denied")
                                        << QStringLiteral("the file cannot be read: permission denied");
    QTest::newRow("gone") << QStringLiteral("gone") << QStringLiteral("the file is no longer there");
    QTest::newRow("readable") << QStringLiteral("readable") << QStringLiteral("readable");
}

void TestReadable::refusalNamesTheReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // A folder anyone may enter (a temporary folder is its owner's alone).
    QByteArray folder = QDir::tempPath().toLocal8Bit() + "/zk-reasons-XXXXXX";
    QVERIFY(::mkdtemp(folder.data()));
    const auto removeFolder = qScopeGuard([&] { QDir(QString::fromLocal8Bit(folder)).removeRecursively(); });
    QCOMPARE(::chmod(folder.constData(), 0755), 0);
    const QString path = QString::fromLocal8Bit(folder) + QStringLiteral("/x.jpg");
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind != QLatin1String("gone")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encoded("JPEG"));
        file.close();
        QCOMPARE(::chmod(name.constData(), kind == QLatin1String("denied") ? 0 : 0644), 0);
    }
    int channel[2];
    QCOMPARE(::pipe(channel), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        PictureIO::ClearFailure();
        const QByteArray said = PictureIsReadable(path) ? QByteArray("readable") : PictureIO::FailureReason(path).toUtf8();
        const bool written = ::write(channel[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    QByteArray said;
    char piece[256];
    for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) > 0;)
        said.append(piece, got);
    ::close(channel[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(QString::fromUtf8(said), reason);
}

QTEST_GUILESS_MAIN(TestReadable)
#include "tst_readable.moc"
