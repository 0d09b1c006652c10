// The picture workers: pictures decoded by a worker come back with the pixels
// the decoders give in this process; a worker that crashes, passes its memory
// or CPU limit, gives no answer in time or is killed from outside refuses only
// that picture ("too large or damaged") and is replaced, so the next picture is
// taken; without a worker program no picture is decoded at all.
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/PictureWorkers.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <future>

#include <sys/types.h>
#include <unistd.h>

namespace {

QString fixture(const QString& name)
{
    return QDir(qEnvironmentVariable("ZK_TEST_FIXTURES")).filePath(QStringLiteral("pictures/") + name);
}

QByteArray fixtureBytes(const QString& name)
{
    QFile f(fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same picture: size, format and every pixel.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.colorTable() != b.colorTable())
        return false;
    // The bytes of a row's pixels (what pads a row to its length is not the picture's).
    if (a.depth() < 8) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixelIndex(x, y) != b.pixelIndex(x, y))
                    return false;
        return true;
    }
    const size_t row = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0)
            return false;
    return true;
}

const QString kBounded = QStringLiteral("the picture is too large or damaged");

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 255);
}

// A 64 x 64 run-length BMP of 16 colours whose stream writes one row and ends.
QByteArray shortRleBmp()
{
    QByteArray palette(16 * 4, '\0');
    for (int i = 0; i < 16; ++i) {
        palette[i * 4] = char(i * 16);
        palette[i * 4 + 1] = char(255 - i * 16);
        palette[i * 4 + 2] = char(100 + i);
    }
    const QByteArray stream("\x40\x12\x00\x00\x00\x01", 6);   // 64 pixels, end of line, end of bitmap
    QByteArray f(54, '\0');
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 10, 54 + palette.size());
    put32(f, 14, 40);
    put32(f, 18, 64);
    put32(f, 22, 64);
    f[26] = 1;
    f[28] = 4;
    put32(f, 30, 2);   // 4-bit run-length
    put32(f, 34, stream.size());
    put32(f, 46, 16);
    f += palette + stream;
    put32(f, 2, f.size());
    return f;
}

// The photo with its coded data damaged in the middle of its scan, and with
// one stray byte after its start marker besides (a harmless warning first).
// A sound photo-like JPEG of some size (a deterministic noisy gradient).
QByteArray soundJpeg()
{
    QImage image(400, 300, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) % 40);
            image.setPixel(x, y, qRgb((x / 2 + noise) % 256, (y + noise) % 256, (x + y) / 3 % 256));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QByteArray damagedPhoto(bool strayByte)
{
    QByteArray jpeg = soundJpeg();
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (scan < 0 || end < scan + 4000)
        return QByteArray();
    const qsizetype at = scan + (end - scan) / 2;
    for (int i = 0; i < 400; ++i)
        jpeg[at + i] = char(0x35 + (i * 37) % 150);   // never 0xFF
    if (strayByte)
        jpeg.insert(2, '\x5a');
    return jpeg;
}

// Fills freed memory with a pattern, so that pixels a decoder leaves
// unwritten would show it.
void dirtyTheHeap()
{
    for (int k = 0; k < 64; ++k) {
        const size_t n = 64 * 64 * 4 + size_t(k) * 16;
        void* p = std::malloc(n);
        std::memset(p, 0xAB, n);
        std::free(p);
    }
}

}  // namespace

class TestWorkers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void samePixelsAsInProcess_data();
    void samePixelsAsInProcess();
    void misbehavingWorkerRefusesOnlyThatPicture_data();
    void misbehavingWorkerRefusesOnlyThatPicture();
    void workerKilledMidPictureIsReplaced();
    void withoutWorkerProgramNothingIsDecoded();
    void noUndefinedPixelsNorHiddenDamage_data();
    void noUndefinedPixelsNorHiddenDamage();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

void TestWorkers::initTestCase()
{
    QVERIFY(!PictureWorkers::ProgramPath().isEmpty());
    QVERIFY(PictureWorkers::Active());
}

void TestWorkers::cleanup()
{
    PictureWorkers::RunInProcess(false);
    PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
    PictureWorkers::EndIdleWorkers();
}

QString TestWorkers::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestWorkers::samePixelsAsInProcess_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"photo.jpg", "exif.jpg", "gray.jpg", "wide.jpg", "logo.png", "needle.png", "drawing.gif",
                             "picture.bmp", "palette.bmp", "picture.rle", "picture.tif", "jpeg-strips.tif",
                             "jpeg-tiles.tif"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every routine that hands pixels back gives what the decoders give here:
// whole, fitted to several sizes at once, a region, from bytes, and through
// the FreeImage loader; the header and the checks agree too.
void TestWorkers::samePixelsAsInProcess()
{
    QFETCH(QString, name);
    const QString path = fixture(name);
    const QByteArray bytes = fixtureBytes(name);
    QVERIFY(!bytes.isEmpty());
    const QList<QSize> targets = {QSize(), QSize(70, 50), QSize(20, 20)};
    const QRect region(1, 1, 9, 7);

    struct Seen {
        QSize size;
        PictureIO::HeaderInfo header;
        QList<QImage> decoded;
        QImage part, fromBytes, freeImage;
        bool readable = false, complete = false;
        qint64 estimate = 0;
    };
    auto look = [&](Seen& s) {
        QVERIFY(PictureIO::ReadHeader(path, s.size, s.header));
        s.decoded = PictureIO::Decode(path, targets);
        s.part = PictureIO::DecodeRegion(path, region);
        s.fromBytes = PictureIO::DecodeBytes(bytes, QSize(33, 22));
        s.freeImage = LoadWithFreeImage(path);
        s.readable = PictureIO::BytesAreReadable(bytes, true);
        s.complete = PictureIO::IsComplete(path, s.header.format);
        s.estimate = PictureWorkPool::EstimateDecodeBytes(path);
    };
    Seen byWorker, here;
    look(byWorker);
    PictureWorkers::RunInProcess(true);
    look(here);
    PictureWorkers::RunInProcess(false);

    QCOMPARE(byWorker.size, here.size);
    QCOMPARE(byWorker.header.storedSize, here.header.storedSize);
    QCOMPARE(byWorker.header.format, here.header.format);
    QCOMPARE(byWorker.header.imageFormat, here.header.imageFormat);
    QCOMPARE(byWorker.decoded.size(), targets.size());
    QCOMPARE(here.decoded.size(), targets.size());
    for (int i = 0; i < targets.size(); ++i) {
        const QImage& a = byWorker.decoded.at(i);
        const QImage& b = here.decoded.at(i);
        QVERIFY2(samePixels(a, b), qPrintable(QStringLiteral("%1: %2x%3 format %4 against %5x%6 format %7")
                                                  .arg(i)
                                                  .arg(a.width())
                                                  .arg(a.height())
                                                  .arg(int(a.format()))
                                                  .arg(b.width())
                                                  .arg(b.height())
                                                  .arg(int(b.format()))));
        QCOMPARE(byWorker.decoded.at(i).dotsPerMeterX(), here.decoded.at(i).dotsPerMeterX());
        QCOMPARE(byWorker.decoded.at(i).colorSpace(), here.decoded.at(i).colorSpace());
    }
    QVERIFY(!byWorker.part.isNull());
    QVERIFY(samePixels(byWorker.part, here.part));
    QVERIFY(samePixels(byWorker.fromBytes, here.fromBytes));
    QVERIFY(samePixels(byWorker.freeImage, here.freeImage));
    QCOMPARE(byWorker.readable, here.readable);
    QCOMPARE(byWorker.complete, here.complete);
    QCOMPARE(byWorker.estimate, here.estimate);
    // A picture the program changes afterwards is its own copy.
    QImage changed = byWorker.decoded.first();
    changed.fill(Qt::red);
    QVERIFY(samePixels(PictureIO::Decode(path), here.decoded.first()));
}

// A file that makes the worker abort, crash, spin past its CPU limit, take
// memory past its limit or stall past the program's wait: that picture is
// refused with a reason a user understands, nothing of it reaches the
// program, and the next picture is decoded by a new worker.
void TestWorkers::misbehavingWorkerRefusesOnlyThatPicture_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("memoryMb");
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<int>("wallMs");
    // Limits small enough to be reached at once; the hang guard is a minute.
    QTest::newRow("abort") << QByteArray("abort") << 1536 << 20 << 60'000;
    QTest::newRow("segmentation fault") << QByteArray("segv") << 1536 << 20 << 60'000;
    QTest::newRow("CPU limit") << QByteArray("spin") << 1536 << 1 << 60'000;
    QTest::newRow("memory limit") << QByteArray("hog") << 256 << 20 << 60'000;
    QTest::newRow("no answer in time") << QByteArray("stall") << 1536 << 20 << 1'500;
}

void TestWorkers::misbehavingWorkerRefusesOnlyThatPicture()
{
    QFETCH(QByteArray, command);
    QFETCH(int, memoryMb);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallMs);
    PictureWorkers::EndIdleWorkers();
    PictureWorkers::SetLimits({qint64(memoryMb) << 20, cpuSeconds, wallMs});
    const QString bad = writeFile(QStringLiteral("bad-%1.jpg").arg(QString::fromLatin1(command)),
                                  QByteArray("zk-test:") + command + QByteArray(64, '\0'));
    QVERIFY(!bad.isEmpty());

    PictureIO::ClearFailure();
    int status = 0;
    QVERIFY(PictureIO::Decode(bad, QSize(), &status).isNull());
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Bounded);
    QCOMPARE(PictureIO::FailureReason(bad), kBounded);
    QCOMPARE(status, 3);   // too large
    QVERIFY(PictureWorkers::Pids().isEmpty());   // the worker was ended and reaped

    PictureIO::ClearFailure();
    QSize size;
    QVERIFY(PictureIO::ReadHeader(fixture(QStringLiteral("photo.jpg")), size));
    QVERIFY(!PictureIO::Decode(fixture(QStringLiteral("photo.jpg")), QSize(40, 30)).isNull());
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
    QCOMPARE(PictureWorkers::Pids().size(), 1);
}

// kill -9 of the worker while it works on a picture: that picture is refused,
// the next one is taken by a new worker.
void TestWorkers::workerKilledMidPictureIsReplaced()
{
    PictureWorkers::EndIdleWorkers();
    const QString stall = writeFile(QStringLiteral("stall.png"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    QVERIFY(!stall.isEmpty());
    auto refused = std::async(std::launch::async, [&] {
        PictureIO::ClearFailure();
        const bool decoded = !PictureIO::Decode(stall).isNull();
        return !decoded && PictureIO::LastFailure() == PictureIO::Failure::Bounded;
    });
    QTRY_COMPARE_WITH_TIMEOUT(PictureWorkers::Pids().size(), 1, 60'000);
    const pid_t busy = PictureWorkers::Pids().first();
    // The worker has the picture once it waits in its stall (where the
    // system tells it; else it is killed a little later, with or without it).
    auto stalled = [busy] {
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(busy));
        return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("pause");
    };
    QDeadlineTimer settle(5'000);
    while (!settle.hasExpired() && !stalled())
        QTest::qWait(20);
    QCOMPARE(::kill(busy, SIGKILL), 0);
    QVERIFY(refused.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
    QVERIFY(refused.get());

    PictureIO::ClearFailure();
    const QImage next = PictureIO::Decode(fixture(QStringLiteral("photo.jpg")));
    QVERIFY(!next.isNull());
    QCOMPARE(PictureWorkers::Pids().size(), 1);
    QVERIFY(PictureWorkers::Pids().first() != busy);
}

// No worker, no decoding: every routine that reads a picture refuses it
// rather than decoding it in the program.
void TestWorkers::withoutWorkerProgramNothingIsDecoded()
{
    PictureWorkers::EndIdleWorkers();
    // (Answers workers gave earlier for these files are kept; none is.)
    PictureAnswers::Clear();
    const QByteArray saved = qgetenv("ZOMELEKALTO_PICTURE_WORKER");
    qputenv("ZOMELEKALTO_PICTURE_WORKER", m_dir.filePath(QStringLiteral("no-such-program")).toUtf8());
    const QString photo = fixture(QStringLiteral("photo.jpg"));
    const QByteArray bytes = fixtureBytes(QStringLiteral("photo.jpg"));
    QSize size;
    PictureIO::ClearFailure();
    QVERIFY(!PictureIO::ReadHeader(photo, size));
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Bounded);
    QVERIFY(PictureIO::Decode(photo).isNull());
    QVERIFY(PictureIO::DecodeRegion(photo, QRect(0, 0, 4, 4)).isNull());
    QVERIFY(PictureIO::DecodeBytes(bytes).isNull());
    QVERIFY(!PictureIO::BytesAreReadable(bytes, true));
    QVERIFY(!PictureIO::FileIsReadable(photo, false));
    QVERIFY(!PictureIO::PassesPreChecks(photo));
    QVERIFY(LoadWithFreeImage(photo).isNull());
    QVERIFY(PictureIO::DecodeFrame(fixture(QStringLiteral("drawing.gif")), 0).isNull());
    QCOMPARE(PictureWorkPool::EstimateDecodeBytes(photo), qint64(0));
    if (saved.isNull())
        qunsetenv("ZOMELEKALTO_PICTURE_WORKER");
    else
        qputenv("ZOMELEKALTO_PICTURE_WORKER", saved);
    QVERIFY(!PictureIO::Decode(photo).isNull());
}

// A run-length BMP whose stream ends early is taken with its unwritten
// pixels in the first colour of its palette (never what memory held), in the
// worker and here alike; a JPEG whose coded data is damaged is refused as
// damaged also when a harmless warning (a stray byte) comes first.
void TestWorkers::noUndefinedPixelsNorHiddenDamage_data()
{
    QTest::addColumn<bool>("inProcess");
    QTest::newRow("in a worker") << false;
    QTest::newRow("in the process") << true;
}

void TestWorkers::noUndefinedPixelsNorHiddenDamage()
{
    QFETCH(bool, inProcess);
    PictureWorkers::RunInProcess(inProcess);
    const QString bmp = writeFile(QStringLiteral("short-rle.bmp"), shortRleBmp());
    for (int round = 0; round < 3; ++round) {
        dirtyTheHeap();
        const QImage image = PictureIO::Decode(bmp);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(64, 64));
        const QRgb first = image.color(0);
        QCOMPARE(image.pixel(5, 63), image.color(2));   // the row the stream wrote (bottom up)
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 64; x += 7)
                QCOMPARE(image.pixel(x, y), first);
    }
    QVERIFY(!damagedPhoto(false).isEmpty());
    for (const bool stray : {false, true}) {
        const QString jpeg = writeFile(QStringLiteral("damaged-%1.jpg").arg(stray), damagedPhoto(stray));
        PictureIO::ClearFailure();
        QVERIFY2(PictureIO::Decode(jpeg, QSize(100, 75)).isNull(), stray ? "behind a stray byte" : "plain");
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Damaged);
    }
    // A sound photo with one stray byte after its start marker is taken.
    QByteArray stray = soundJpeg();
    stray.insert(2, '\x5a');
    QVERIFY(!PictureIO::Decode(writeFile(QStringLiteral("stray.jpg"), stray), QSize(100, 75)).isNull());
}

int main(int argc, char** argv)
{
    // The test files that make a worker misbehave work only with this switch.
    qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");
    QApplication app(argc, argv);
    TestWorkers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workers.moc"
