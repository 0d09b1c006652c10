// The picture workers: pictures decoded by a worker come back with the pixels
// the decoders give in this process; a worker that crashes, passes its memory
// or CPU limit, gives no answer in time or tries what its confinement
// forbids refuses only that picture ("too large or damaged") and is replaced,
// so the next picture is taken; a worker killed from outside costs no
// picture; no call waits past its limit, for a free worker either; an answer
// the program cannot trust is refused; without a worker program no picture is
// decoded at all.
#include "PngChunks.h"
#include "UnansweringWorkers.h"
#include "imaging/AnswerPixels.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PicturePipeline.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/PictureWorkers.h"
#include "imaging/WorkerProcess.h"
#include "imaging/WorkerSandbox.h"
#include "platform/Error.h"
#include "platform/Workbook.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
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

// Whether `image` is in one of the 32-bit formats, the only ones a worker's
// answer may hold.
bool thirtyTwoBits(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
           || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// The same picture (or none in both): a worker's `a` in 32 bits, and the
// size and every pixel of `b` (decoded here, in whatever format the decoder
// gives) brought to them.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.isNull() && b.isNull())
        return true;
    if (!thirtyTwoBits(a) || a.size() != b.size())
        return false;
    const QImage c = b.convertToFormat(a.format());
    const size_t row = size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), c.constScanLine(y), row) != 0)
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
QByteArray soundJpeg(int width = 400, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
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

// Whether the process is gone and reaped (a zombie still takes signals).
bool reaped(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether the process has ended: gone, or a zombie nobody reaped (a process
// whose parent ended is another's to reap).
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// The processes `pid` forked that still run (as the system lists them).
QList<pid_t> childrenOf(pid_t pid)
{
    QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<pid_t> children;
    if (!list.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray& word : list.readAll().simplified().split(' '))
        if (!word.isEmpty())
            children.append(pid_t(word.toInt()));
    return children;
}

// The process that started `pid` (as the system tells it); -1 when unknown.
pid_t parentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return close < 0 || fields.size() < 2 ? -1 : pid_t(fields.at(1).toInt());
}

// Whether the worker waits in the test's stall (where the system tells it).
bool stalled(pid_t pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("pause");
}

// A worker other than `other` once it has taken its picture (or after a few
// seconds), waited for up to a minute; -1 when none came.
pid_t busyWorkerBesides(pid_t other)
{
    QDeadlineTimer comes(60'000);
    while (!comes.hasExpired()) {
        for (pid_t pid : PictureWorkers::Pids()) {
            if (pid == other)
                continue;
            QDeadlineTimer settle(5'000);
            while (!settle.hasExpired() && !stalled(pid))
                QThread::msleep(20);
            return pid;
        }
        QThread::msleep(20);
    }
    return -1;
}

// Decodes `path` on a thread of its own, `done` set once it is in: whether
// it was left unanswered (no picture, and no verdict on it).
std::future<bool> decodedWithoutAnswer(const QString& path, std::atomic<bool>& done)
{
    return std::async(std::launch::async, [path, &done] {
        PictureIO::ClearFailure();
        const bool decoded = !PictureClient::Decode(path).isNull();
        done = true;
        return !decoded && PictureIO::LastFailure() == PictureIO::Failure::NoAnswer;
    });
}

// While it lives, the workers started are the fake one (it answers what a
// file "fake:<answer>" names, see fake_picture_worker.cpp).
struct FakeWorker {
    QByteArray saved = qgetenv("ZOMELEKALTO_PICTURE_WORKER");
    FakeWorker() { qputenv("ZOMELEKALTO_PICTURE_WORKER", ZK_FAKE_PICTURE_WORKER); }
    ~FakeWorker()
    {
        qputenv("ZOMELEKALTO_PICTURE_WORKER", saved);
        PictureWorkers::EndIdleWorkers();
    }
};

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
    void sameBytesWrittenAsInProcess_data();
    void sameBytesWrittenAsInProcess();
    void misbehavingWorkerRefusesOnlyThatPicture_data();
    void misbehavingWorkerRefusesOnlyThatPicture();
    void workerKilledMidPictureIsReplaced();
    void startersEndJudgesNothing();
    void stoppedStarterHoldsNoWorkerBack();
    void idleStartersEndCostsNoPicture();
    void starterKilledBeforeReadyIsStartedAgain_data();
    void starterKilledBeforeReadyIsStartedAgain();
    void noWorkerOutlivesTheProgram();
    void workersOwnEndJudgesNothing_data();
    void workersOwnEndJudgesNothing();
    void deadWorkersCostNoPicture_data();
    void deadWorkersCostNoPicture();
    void waitingIsBoundedEndToEnd();
    void untrustedAnswersAreRefused_data();
    void untrustedAnswersAreRefused();
    void requestCountsAreBounded_data();
    void requestCountsAreBounded();
    void palettesOnlyAsStoredWithColours_data();
    void palettesOnlyAsStoredWithColours();
    void smallPicturesHaveMemoryOfTheirOwn();
    void workbookPicturesAreReadByWorkers();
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

// Every routine that hands pixels back gives what the decoders give here,
// in 32 bits: whole, fitted to several sizes at once, a region, from bytes,
// and through the FreeImage loader; the header and the checks agree too.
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
        QVERIFY(PictureClient::ReadHeader(path, s.size, s.header));
        s.decoded = PictureClient::Decode(path, targets);
        s.part = PictureClient::DecodeRegion(path, region);
        s.fromBytes = PictureClient::DecodeBytes(bytes, QSize(33, 22));
        s.freeImage = PictureClient::LoadWithFreeImage(path);
        s.readable = PictureClient::BytesAreReadable(bytes, true);
        s.complete = PictureClient::IsComplete(path, s.header.format);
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
    QVERIFY(samePixels(PictureClient::Decode(path), here.decoded.first()));
}

void TestWorkers::sameBytesWrittenAsInProcess_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");   // text the source holds, in no picture written from pixels
    QTest::newRow("16-bit png with alpha and dates")
        << QStringLiteral("logo.png") << fixtureBytes(QStringLiteral("logo.png")) << QByteArray("date:create");
    QTest::newRow("paletted png with dates")
        << QStringLiteral("needle.png") << fixtureBytes(QStringLiteral("needle.png")) << QByteArray("date:modify");
    QTest::newRow("png with a comment")
        << QStringLiteral("comment.png")
        << PngWithChunks(PngChunk("tEXt", QByteArray("Comment\0Created with GIMP", 25)),
                         PngChunk("tEXt", QByteArray("Software\0zk-writer", 18)))
        << QByteArray("GIMP");
    QTest::newRow("png with compressed texts")
        << QStringLiteral("compressed.png")
        << PngWithChunks(PngChunk("zTXt", QByteArray("Title\0\0", 7) + qCompress("Created with GIMP").mid(4)),
                         PngChunk("iTXt", QByteArray("Author\0\0\0\0\0Created with GIMP", 28)))
        << QByteArray("GIMP");
    QByteArray commented = fixtureBytes(QStringLiteral("photo.jpg"));
    const QByteArray comment("Created with GIMP");
    commented.insert(2, QByteArray("\xFF\xFE\x00", 3) + char(comment.size() + 2) + comment);
    QTest::newRow("jpeg with a comment") << QStringLiteral("comment.jpg") << commented << QByteArray("GIMP");
}

// The stored picture and the thumbnail an import writes are the same bytes
// whether the pictures are decoded by workers or in this process: what a
// worker hands back carries no text of the source, and neither does what
// this process writes from its own decode.
void TestWorkers::sameBytesWrittenAsInProcess()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QVERIFY(bytes.contains(text));
    const QString source = writeFile(name, bytes);
    QVERIFY(!source.isEmpty());
    QList<QByteArray> written[2];
    for (int inProcess = 0; inProcess < 2; ++inProcess) {
        PictureWorkers::RunInProcess(inProcess == 1);
        const QString picture = m_dir.filePath(QStringLiteral("stored-%1-%2.jpg").arg(inProcess).arg(name));
        const QString thumbnail = m_dir.filePath(QStringLiteral("thumb-%1-%2.jpg").arg(inProcess).arg(name));
        bool readable = false;
        QVERIFY(PrepareImportPicture(source, picture, thumbnail, readable));
        QVERIFY(readable);
        for (const QString& path : {picture, thumbnail}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            written[inProcess].append(f.readAll());
        }
    }
    PictureWorkers::RunInProcess(false);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!written[0].at(i).isEmpty());
        QVERIFY2(written[0].at(i) == written[1].at(i), i == 0 ? "the stored picture differs" : "the thumbnail differs");
    }
    // (A PNG is stored as it came; its thumbnail is always made from pixels.)
    QVERIFY(!written[1].at(1).contains(text));
    QCOMPARE(written[1].at(0).contains(text), name.endsWith(QLatin1String(".png")));
}

// A file that makes the worker abort, crash, spin past its CPU limit, take
// memory past its limit, stall past the program's wait or try what its
// confinement forbids (its filter ends it; opening fails): that picture is
// refused with a reason a user understands (stalled, it was not read: no
// answer rather than damaged), nothing of it reaches the program, and the
// next picture is decoded by a new worker.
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
    // What the worker's confinement forbids: opening a file by its name (the
    // picture in it would come back), running a program (it would leave a
    // file behind) and making a socket (it would connect to this test).
    QTest::newRow("opens a file") << QByteArray("open") << 1536 << 20 << 60'000;
    QTest::newRow("runs a program") << QByteArray("exec") << 1536 << 20 << 60'000;
    QTest::newRow("makes a socket") << QByteArray("socket") << 1536 << 20 << 60'000;
}

void TestWorkers::misbehavingWorkerRefusesOnlyThatPicture()
{
    QFETCH(QByteArray, command);
    QFETCH(int, memoryMb);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallMs);
    if (command == "hog" && WorkerSandbox::NoMemoryLimit())
        QSKIP("the workers run without a memory limit (a sanitizer build or the switch)");
    // What the worker is asked to open, run or connect to.
    QByteArray argument;
    const QString secret = writeFile(QStringLiteral("secret.png"), fixtureBytes(QStringLiteral("logo.png")));
    const QString executed = m_dir.filePath(QStringLiteral("executed"));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t atLength = sizeof at;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(listener, 4) == 0
            && ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &atLength) == 0);
    if (command == "open")
        argument = ":" + QFile::encodeName(secret);
    else if (command == "exec")
        argument = ":" + QFile::encodeName(executed);
    else if (command == "socket")
        argument = ":" + QByteArray::number(ntohs(at.sin_port));
    const QString bad = writeFile(QStringLiteral("bad-%1.jpg").arg(QString::fromLatin1(command)),
                                  QByteArray("zk-test:") + command + argument + QByteArray(64, '\0'));
    QVERIFY(!bad.isEmpty());
    QVERIFY(!PictureClient::Decode(secret).isNull());

    // The small limits hold for the bad picture alone (on a new worker); the
    // sound pictures before and after it are asked under the default ones.
    PictureWorkers::EndIdleWorkers();
    PictureWorkers::SetLimits({qint64(memoryMb) << 20, cpuSeconds, wallMs});
    PictureIO::ClearFailure();
    int status = 0;
    QVERIFY(PictureClient::Decode(bad, QSize(), &status).isNull());
    PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
    if (command == "open") {
        // Every way of opening failed without effect: the worker read only
        // the file it was handed, which is no picture, and serves on.
        QVERIFY(PictureIO::LastFailure() != PictureIO::Failure::None);
        QCOMPARE(PictureWorkers::Pids().size(), 1);
    } else {
        // (Past the wait the picture was not read at all: no verdict on it.)
        // (Its CPU limit met, the picture costs too much here: told apart
        // from a crash, in the same words.)
        const bool late = command == "stall";
        QCOMPARE(PictureIO::LastFailure(), late                ? PictureIO::Failure::NoAnswer
                                           : command == "spin" ? PictureIO::Failure::Limit
                                                               : PictureIO::Failure::Bounded);
        QCOMPARE(PictureIO::FailureReason(bad), late ? QStringLiteral("no picture worker answered") : kBounded);
        QCOMPARE(status, 3);   // too large
        QVERIFY(PictureWorkers::Pids().isEmpty());   // the worker was ended and reaped
    }
    QVERIFY(!QFileInfo::exists(executed));
    QVERIFY(::accept(listener, nullptr, nullptr) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));

    PictureIO::ClearFailure();
    QSize size;
    QVERIFY(PictureClient::ReadHeader(fixture(QStringLiteral("photo.jpg")), size));
    QVERIFY(!PictureClient::Decode(fixture(QStringLiteral("photo.jpg")), QSize(40, 30)).isNull());
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
    QCOMPARE(PictureWorkers::Pids().size(), 1);
}

// A worker that ends by itself (at once, as when a library of it cannot be
// loaded, crashing, or speaking garbage) before it says it is ready, or with
// an exit status of its own while it works (refused the memory file its
// answer goes in), judges no picture: a sound one is left unanswered, and the
// program's own sound picture is not read either. A worker that answers
// "damaged" for every picture is found out by that picture.
void TestWorkers::workersOwnEndJudgesNothing_data()
{
    QTest::addColumn<QByteArray>("script");   // empty: the real worker
    QTest::addColumn<bool>("answers");        // it answers (wrongly) rather than ending
    QTest::newRow("the real worker") << QByteArray() << true;
    QTest::newRow("exits at once") << QByteArray("exit 0") << false;
    QTest::newRow("a library missing") << QByteArray("exit 127") << false;
    QTest::newRow("garbage") << QByteArray("printf 'this is no picture worker talking' >&100; exec sleep 60") << false;
    QTest::newRow("crash at start") << QByteArray("kill -SEGV $$") << false;
    QTest::newRow("memory files refused")
        << QByteArray("LD_PRELOAD='" ZK_REFUSE_MEMFD_LIBRARY "' exec '@REAL@' \"$@\"") << false;
    QTest::newRow("says damaged")
        << QByteArray("FAKE_PICTURE_WORKER_SAYS=damaged exec '" ZK_FAKE_PICTURE_WORKER "' \"$@\"") << true;
}

void TestWorkers::workersOwnEndJudgesNothing()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, answers);
    const QString photo = fixture(QStringLiteral("photo.jpg"));
    std::unique_ptr<UnansweringWorkers> standIn;
    if (!script.isEmpty()) {
        standIn = std::make_unique<UnansweringWorkers>(script);
        QVERIFY(standIn->ready());
    }
    // (The time a busy machine needs to start one.)
    const PictureWorkers::ScopedWallLimit generous(60'000);
    PictureIO::ClearFailure();
    const QImage decoded = PictureClient::Decode(photo, QSize(40, 30));
    QCOMPARE(decoded.isNull(), !script.isEmpty());
    if (!script.isEmpty())
        QCOMPARE(PictureIO::LastFailure(), answers ? PictureIO::Failure::Damaged : PictureIO::Failure::NoAnswer);
    QString reason;
    QCOMPARE(WorkersReadSoundPicture(&reason), script.isEmpty());
    if (!script.isEmpty())
        QVERIFY2(reason.contains(answers ? QLatin1String("did not read a sound picture")
                                         : QLatin1String("no picture worker answered")),
                 qPrintable(reason));
}

// kill -9 of the worker while it works on a picture: the picture is tried
// once more on a new worker; that one killed too, the picture is left
// unanswered, not judged (never a third try), and the next one is taken by a
// new worker.
void TestWorkers::workerKilledMidPictureIsReplaced()
{
    PictureWorkers::EndIdleWorkers();
    const QString stall = writeFile(QStringLiteral("stall.png"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    QVERIFY(!stall.isEmpty());
    std::atomic<bool> done{false};
    auto refused = decodedWithoutAnswer(stall, done);
    const pid_t first = busyWorkerBesides(-1);
    QVERIFY(first > 0);
    QCOMPARE(::kill(first, SIGKILL), 0);
    const pid_t second = busyWorkerBesides(first);
    QVERIFY(second > 0);
    QVERIFY(!done);   // not refused after the first
    QCOMPARE(::kill(second, SIGKILL), 0);
    QVERIFY(refused.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
    QVERIFY(refused.get());
    QVERIFY(PictureWorkers::Pids().isEmpty());

    PictureIO::ClearFailure();
    const QImage next = PictureClient::Decode(fixture(QStringLiteral("photo.jpg")));
    QVERIFY(!next.isNull());
    QCOMPARE(PictureWorkers::Pids().size(), 1);
    QVERIFY(PictureWorkers::Pids().first() != first);
    QVERIFY(PictureWorkers::Pids().first() != second);
}

// The starter the workers are forked from, killed while one of them works on
// a picture: that worker ends with it, which is no verdict (the picture is
// tried once more, on a worker of a new starter, and left unanswered when
// that one is killed too). Neither is left a zombie, and the next picture is
// read.
void TestWorkers::startersEndJudgesNothing()
{
    PictureWorkers::EndIdleWorkers();
    const QString stall =
        writeFile(QStringLiteral("stall-starter.png"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    QVERIFY(!stall.isEmpty());
    std::atomic<bool> done{false};
    auto refused = decodedWithoutAnswer(stall, done);
    const pid_t first = busyWorkerBesides(-1);
    QVERIFY(first > 0);
    const pid_t starter = PictureWorkers::StarterPid();
    QVERIFY(starter > 0);
    QCOMPARE(::kill(starter, SIGKILL), 0);
    const pid_t second = busyWorkerBesides(first);
    QVERIFY(second > 0);
    QVERIFY(!done);   // not refused for the starter's end
    QTRY_VERIFY_WITH_TIMEOUT(reaped(first), 30'000);
    QTRY_VERIFY_WITH_TIMEOUT(reaped(starter), 30'000);
    QVERIFY(PictureWorkers::StarterPid() > 0);
    QVERIFY(PictureWorkers::StarterPid() != starter);
    QCOMPARE(::kill(second, SIGKILL), 0);
    QVERIFY(refused.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
    QVERIFY(refused.get());
    QTRY_VERIFY_WITH_TIMEOUT(reaped(second), 30'000);

    PictureIO::ClearFailure();
    QVERIFY(!PictureClient::Decode(fixture(QStringLiteral("photo.jpg"))).isNull());
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
}

// A starter that does not answer (stopped) holds no worker back: the next
// picture is read within its wall-clock limit by a worker started without
// it, the one after by a new starter's, and the stopped one is ended.
void TestWorkers::stoppedStarterHoldsNoWorkerBack()
{
    const QString photo = fixture(QStringLiteral("photo.jpg"));
    PictureWorkers::EndIdleWorkers();
    QVERIFY(!PictureClient::Decode(photo, QSize(40, 30)).isNull());
    const pid_t starter = PictureWorkers::StarterPid();
    QVERIFY(starter > 0);
    PictureWorkers::EndIdleWorkers();
    QCOMPARE(::kill(starter, SIGSTOP), 0);
    const auto resume = qScopeGuard([starter] { ::kill(starter, SIGCONT); });
    const PictureWorkers::ScopedWallLimit bound(10'000);
    for (int round = 0; round < 2; ++round) {
        PictureIO::ClearFailure();
        QVERIFY(!PictureClient::Decode(photo, QSize(40, 30)).isNull());
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
        PictureWorkers::EndIdleWorkers();
    }
    QTRY_VERIFY_WITH_TIMEOUT(reaped(starter), 30'000);
    QVERIFY(PictureWorkers::StarterPid() > 0);
    QVERIFY(PictureWorkers::StarterPid() != starter);
}

// The starter killed while nothing is asked, with its workers forked ahead
// and an idle one: they end with it, the next picture is read (by a worker
// started without it, or by a new starter's) and the ones after it by a new
// starter's workers.
void TestWorkers::idleStartersEndCostsNoPicture()
{
    const QString photo = fixture(QStringLiteral("photo.jpg"));
    PictureWorkers::EndIdleWorkers();
    QVERIFY(!PictureClient::Decode(photo, QSize(40, 30)).isNull());
    const pid_t starter = PictureWorkers::StarterPid();
    QVERIFY(starter > 0);
    // (the workers forked ahead come between asks)
    QTRY_VERIFY_WITH_TIMEOUT(childrenOf(starter).size() >= 2, 30'000);
    const QList<pid_t> forked = childrenOf(starter);
    QCOMPARE(::kill(starter, SIGKILL), 0);
    for (int round = 0; round < 3; ++round) {
        PictureIO::ClearFailure();
        QVERIFY(!PictureClient::Decode(photo, QSize(40, 30)).isNull());
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
        PictureWorkers::EndIdleWorkers();
    }
    QTRY_VERIFY_WITH_TIMEOUT(reaped(starter), 30'000);
    for (pid_t pid : forked)
        QTRY_VERIFY_WITH_TIMEOUT(ended(pid), 30'000);
    QVERIFY(PictureWorkers::StarterPid() > 0);
    QVERIFY(PictureWorkers::StarterPid() != starter);
}

void TestWorkers::starterKilledBeforeReadyIsStartedAgain_data()
{
    QTest::addColumn<int>("killed");
    QTest::addColumn<int>("started");   // starters started over all rounds
    QTest::addColumn<bool>("forked");   // the last picture read by a starter's worker
    QTest::newRow("the first killed") << 1 << 2 << true;
    QTest::newRow("two in a row killed") << 2 << 3 << true;
    QTest::newRow("every one killed") << 1000 << 3 << false;
}

// A starter killed before it said it is ready costs no picture (the worker
// is started from nothing) and a new starter is started for the next
// worker; one that never comes ready is given up after a few tries rather
// than started for every worker.
void TestWorkers::starterKilledBeforeReadyIsStartedAgain()
{
    QFETCH(int, killed);
    QFETCH(int, started);
    QFETCH(bool, forked);
    const QString photo = fixture(QStringLiteral("photo.jpg"));
    const QString starts = m_dir.filePath(QStringLiteral("starts-%1").arg(QTest::currentDataTag()));
    // (a new environment: a starter of its own)
    qputenv("ZOMELEKALTO_PICTURE_WORKER_STARTER_KILLED", QByteArray::number(killed) + ':' + QFile::encodeName(starts));
    const auto unset = qScopeGuard([] { qunsetenv("ZOMELEKALTO_PICTURE_WORKER_STARTER_KILLED"); });
    PictureWorkers::EndIdleWorkers();
    pid_t parent = -1;
    for (int round = 0; round < 6; ++round) {
        PictureIO::ClearFailure();
        QVERIFY(!PictureClient::Decode(photo, QSize(40, 30)).isNull());
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
        const QList<pid_t> workers = PictureWorkers::Pids();
        QCOMPARE(workers.size(), 1);
        parent = parentOf(workers.first());
        PictureWorkers::EndIdleWorkers();
    }
    QCOMPARE(QFileInfo(starts).size(), qint64(started));
    if (forked) {
        QVERIFY(parent != ::getpid());
        QCOMPARE(parent, PictureWorkers::StarterPid());
    } else {
        QCOMPARE(parent, ::getpid());
    }
}

// A program killed while its workers run (one stalled on a picture, one
// idle, those forked ahead): none of them, nor the starter, outlives it.
void TestWorkers::noWorkerOutlivesTheProgram()
{
    const QString stall =
        writeFile(QStringLiteral("stall-outlived.png"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    QVERIFY(!stall.isEmpty());
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--hold-workers"), stall, fixture(QStringLiteral("photo.jpg"))});
    QVERIFY(program.waitForStarted(30'000));
    const auto end = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished(30'000);
    });
    QDeadlineTimer said(60'000);
    while (!program.canReadLine() && !said.hasExpired())
        program.waitForReadyRead(1'000);
    QList<pid_t> pids;
    for (const QByteArray& word : program.readLine().simplified().split(' '))
        if (!word.isEmpty())
            pids.append(pid_t(word.toInt()));
    // The starter, the stalled worker, the idle one and at least one forked ahead.
    QVERIFY2(pids.size() >= 4, "the program did not say its workers");
    for (pid_t pid : pids)
        QVERIFY(pid > 0 && !ended(pid));
    program.kill();
    QVERIFY(program.waitForFinished(30'000));
    for (pid_t pid : pids)
        QTRY_VERIFY_WITH_TIMEOUT(ended(pid), 30'000);
}

// Workers killed from outside (as the system's memory killer does) cost no
// picture: every idle one killed, the next sound pictures are all taken and
// the killed ones are reaped as they end, none left a zombie; one killed while a batch
// of pictures is decoded on several threads, every picture of it is taken.
void TestWorkers::deadWorkersCostNoPicture_data()
{
    QTest::addColumn<bool>("midBatch");
    QTest::newRow("every idle worker killed") << false;
    QTest::newRow("a worker killed mid-way of a batch") << true;
}

void TestWorkers::deadWorkersCostNoPicture()
{
    QFETCH(bool, midBatch);
    PictureWorkers::EndIdleWorkers();
    const QString photo = writeFile(QStringLiteral("sound.jpg"), soundJpeg(1600, 1200));
    QVERIFY(!photo.isEmpty());
    std::atomic<int> taken{0}, decoded{0};
    auto decodeOn = [&](int threads, int each) {
        std::vector<std::future<void>> running;
        for (int t = 0; t < threads; ++t)
            running.push_back(std::async(std::launch::async, [&, each] {
                for (int i = 0; i < each; ++i) {
                    PictureIO::ClearFailure();
                    const QImage image = PictureClient::Decode(photo, QSize(400, 300));
                    if (image.size() == QSize(400, 300) && PictureIO::LastFailure() == PictureIO::Failure::None)
                        ++taken;
                    ++decoded;
                }
            }));
        return running;
    };
    // A few workers, idle after their pictures.
    for (auto& f : decodeOn(4, 2))
        f.get();
    QCOMPARE(taken.load(), 8);
    QVERIFY(!PictureWorkers::Pids().isEmpty());
    taken = 0;
    decoded = 0;
    QList<pid_t> killed;
    if (!midBatch) {
        killed = PictureWorkers::Pids();
        for (pid_t pid : killed)
            QCOMPARE(::kill(pid, SIGKILL), 0);
        for (auto& f : decodeOn(1, 5))
            f.get();
        QCOMPARE(taken.load(), 5);
        // Killed while idle once more: reaped as they end, with nothing
        // asked of the pool meanwhile (no zombie waits for its next use).
        const QList<pid_t> idle = PictureWorkers::Pids();
        for (pid_t pid : idle)
            QCOMPARE(::kill(pid, SIGKILL), 0);
        for (pid_t pid : idle)
            QTRY_VERIFY_WITH_TIMEOUT(reaped(pid), 60'000);
        killed += idle;
        QVERIFY(PictureWorkers::Pids().isEmpty());
    } else {
        auto batch = decodeOn(4, 10);
        QTRY_VERIFY_WITH_TIMEOUT(decoded >= 3, 60'000);
        killed = PictureWorkers::Pids().mid(0, 1);
        QVERIFY(!killed.isEmpty());
        QCOMPARE(::kill(killed.first(), SIGKILL), 0);
        for (auto& f : batch)
            f.get();
        QCOMPARE(taken.load(), 40);
    }
    for (pid_t pid : killed) {
        QVERIFY(!PictureWorkers::Pids().contains(pid));
        QVERIFY2(reaped(pid), qPrintable(QString::number(pid)));
    }
}

// No call waits past its wall-clock limit: a limit fitted to the caller ends
// a stalled worker after it, and with every worker busy a call waits for a
// free one only within its own limit (leaving the busy ones be).
void TestWorkers::waitingIsBoundedEndToEnd()
{
    PictureWorkers::EndIdleWorkers();
    const QString stall = writeFile(QStringLiteral("stall-all.png"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    const QString photo = fixture(QStringLiteral("photo.jpg"));
    QVERIFY(!stall.isEmpty());
    {
        // Far below the default two minutes.
        const PictureWorkers::ScopedWallLimit fitted(1'000);
        PictureIO::ClearFailure();
        QElapsedTimer took;
        took.start();
        QVERIFY(PictureClient::Decode(stall).isNull());
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::NoAnswer);
        QVERIFY(took.elapsed() < 60'000);
        QVERIFY(PictureWorkers::Pids().isEmpty());
    }

    const int most = qMax(2, QThread::idealThreadCount());
    std::vector<std::future<bool>> stalls;
    for (int i = 0; i < most; ++i)
        stalls.push_back(std::async(std::launch::async, [&] {
            PictureIO::ClearFailure();
            return PictureClient::Decode(stall).isNull() && PictureIO::LastFailure() == PictureIO::Failure::Bounded;
        }));
    QTRY_COMPARE_WITH_TIMEOUT(PictureWorkers::Pids().size(), most, 60'000);
    const QList<pid_t> busy = PictureWorkers::Pids();
    for (pid_t pid : busy) {
        QDeadlineTimer settle(5'000);
        while (!settle.hasExpired() && !stalled(pid))
            QTest::qWait(20);
    }
    PictureWorkers::Request request;
    request.op = PictureWorkers::Op::Header;
    request.wallMilliseconds = 1'000;
    PictureWorkers::Answer answer;
    PictureAnswers::Clear();   // asked of a worker, not answered from what was kept
    PictureIO::ClearFailure();
    QVERIFY(!PictureWorkers::Call(request, photo, QByteArray(), answer));
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::NoAnswer);
    QCOMPARE(PictureWorkers::Pids(), busy);
    for (pid_t pid : busy)
        QVERIFY(!reaped(pid));
    // The stalled pictures end as a crash would end them (not tried again);
    // the pool serves again.
    for (pid_t pid : busy)
        QCOMPARE(::kill(pid, SIGABRT), 0);
    for (auto& f : stalls) {
        QVERIFY(f.wait_for(std::chrono::seconds(60)) == std::future_status::ready);
        QVERIFY(f.get());
    }
    // (A new worker starts, says it is ready and answers: the time a busy
    // machine needs for that.)
    request.wallMilliseconds = 60'000;
    QVERIFY(PictureWorkers::Call(request, photo, QByteArray(), answer));
    QVERIFY(answer.ok);
}

// A worker that answers what the program cannot trust (counts that would
// reserve gigabytes, sizes whose products or sums overflow, pixels in a
// memory file it can still shrink, fewer pictures than asked for, pixels in
// any format but 32 bits): the
// picture is refused as too large or damaged and the program goes on. The
// same worker's sound answer is taken (the crafting is right). In a batch of
// pictures, the lie in one file's answer refuses only that file: the answers
// before it are kept and the files after it are asked again together.
void TestWorkers::untrustedAnswersAreRefused_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("batch");
    const struct {
        const char* row;
        const char* answer;
        bool taken;
    } cases[] = {
        {"sound", "sound", true},
        {"huge colour count", "colors", false},
        {"huge delay count", "delays", false},
        {"overflowing size", "overflow", false},
        {"overflowing offset", "offset", false},
        {"memory file not sealed", "unsealed", false},
        {"memory file shrunk after it was sent", "shrunk", false},
        {"too few pictures", "few", false},
        // Pixels other than 32 bits, which the program would convert to scale
        // them: paletted with no colours (Qt would read a colour table that is
        // not there), and any other format.
        {"paletted, no colour table", "indexed", false},
        {"one bit, no colour table", "mono", false},
        {"grey", "grey", false},
    };
    for (bool batch : {false, true})
        for (const auto& c : cases)
            QTest::addRow("%s%s", c.row, batch ? ", in a batch" : "") << QByteArray(c.answer) << c.taken << batch;
}

void TestWorkers::untrustedAnswersAreRefused()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    QFETCH(bool, batch);
    PictureWorkers::EndIdleWorkers();
    const QString file = writeFile(QStringLiteral("fake-%1").arg(QString::fromLatin1(answer)), "fake:" + answer);
    QVERIFY(!file.isEmpty());
    if (batch) {
        const QString sound = writeFile(QStringLiteral("fake-sound-beside"), "fake:sound");
        QVERIFY(!sound.isEmpty());
        const FakeWorker fake;
        PictureWorkers::Request request;
        request.op = PictureWorkers::Op::Decode;
        request.targets = {QSize(), QSize(4, 3)};
        const QStringList paths{sound, file, sound};
        const qint64 batchesBefore = PictureWorkers::BatchesAnswered();
        QList<PictureWorkers::Answer> answers;
        QList<bool> answered;
        QVERIFY(PictureWorkers::CallTogether(request, paths, answers, answered));
        QCOMPARE(PictureWorkers::BatchesAnswered(), batchesBefore + 1);
        for (int i = 0; i < paths.size(); ++i) {
            if (i == 1 && !taken) {
                QVERIFY(!answered[i]);
                QCOMPARE(PictureIO::Failure(answers[i].failure), PictureIO::Failure::Bounded);
                continue;
            }
            QVERIFY2(answered[i] && answers[i].ok, qPrintable(QString::number(i)));
            QCOMPARE(answers[i].images.size(), 2);
            QCOMPARE(answers[i].images.at(1).size(), QSize(4, 3));
            QCOMPARE(answers[i].images.at(1).pixel(3, 2), qRgb(10, 200, 30));
        }
    } else {
        const FakeWorker fake;
        PictureIO::ClearFailure();
        const QList<QImage> images = PictureClient::Decode(file, {QSize(), QSize(4, 3)});
        if (taken) {
            QCOMPARE(images.size(), 2);
            QCOMPARE(images.at(1).size(), QSize(4, 3));
            QCOMPARE(images.at(1).pixel(3, 2), qRgb(10, 200, 30));
        } else {
            QVERIFY(images.isEmpty());
            QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Bounded);
            QVERIFY(PictureWorkers::Pids().isEmpty());   // the liar was ended
        }
    }
    QVERIFY(!PictureClient::Decode(fixture(QStringLiteral("photo.jpg")), QSize(40, 30)).isNull());
}

// A worker trusts no count of a request: one that would reserve gigabytes
// (sizes to fit the picture to, a format's name, a batch's question) ends
// the worker as a request it cannot read, at once, before anything is
// reserved (not by its memory limit); a sound request is answered.
void TestWorkers::requestCountsAreBounded_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("answered");
    auto payload = [](auto write) {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        write(s);
        return out;
    };
    QTest::newRow("sound") << payload([](QDataStream& s) {
        s << quint32(PictureWorkers::Op::Header) << QList<QSize>() << QRect() << QByteArray("") << qint32(0);
    }) << true;
    QTest::newRow("2^32 - 1 sizes in 9 bytes") << payload([](QDataStream& s) {
        s << quint32(PictureWorkers::Op::Decode) << quint32(0xFFFFFFFFu) << quint8(0);
    }) << false;
    QTest::newRow("65 sizes") << payload([](QDataStream& s) {
        s << quint32(PictureWorkers::Op::Decode) << QList<QSize>(65, QSize(8, 8)) << QRect() << QByteArray("")
          << qint32(0);
    }) << false;
    QTest::newRow("a format's name of 2 GB") << payload([](QDataStream& s) {
        s << quint32(PictureWorkers::Op::Header) << QList<QSize>() << QRect() << quint32(0x7FFFFFFF) << quint8(0);
    }) << false;
    QTest::newRow("a batch's question of 2 GB") << payload([](QDataStream& s) {
        s << quint32(PictureWorkers::Op::Batch) << qint32(1) << quint32(0x7FFFFFFF) << quint8(0);
    }) << false;
}

void TestWorkers::requestCountsAreBounded()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, answered);
    const PictureWorkers::Limits limits = PictureWorkers::DefaultLimits();
    const int socketFd = 100;
    const WorkerProcess::Process worker = WorkerProcess::Spawn(
        QFile::encodeName(PictureWorkers::ProgramPath()),
        {"--serve", QByteArray::number(socketFd), QByteArray::number(limits.memoryBytes),
         QByteArray::number(limits.cpuSeconds)},
        socketFd);
    QVERIFY(worker.valid());
    // (It says it is ready before it takes a request.)
    QByteArray ready;
    QVERIFY(WorkerProcess::RecvFrame(worker.sock, ready, nullptr, QDeadlineTimer(60'000)));
    QCOMPARE(ready, QByteArray(PictureWorkers::kReadyWord));
    QFile photo(fixture(QStringLiteral("photo.jpg")));
    QVERIFY(photo.open(QIODevice::ReadOnly));
    QVERIFY(WorkerProcess::SendFrame(worker.sock, request, {photo.handle()}));
    QByteArray reply;
    QList<int> fds;
    const bool got = WorkerProcess::RecvFrame(worker.sock, reply, &fds, QDeadlineTimer(60'000));
    for (int fd : fds)
        ::close(fd);
    QCOMPARE(got, answered);
    if (!answered)
        QVERIFY(WorkerProcess::PeerEnded(worker.sock));   // it ended, not late
    const int status = WorkerProcess::End(worker);
    if (!answered)
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 3, qPrintable(QString::number(status)));
}

// A paletted picture is taken from a worker only when asked for as stored
// (for a copy that keeps its depth) and with its colours, which are then
// made a colour for every value a pixel can hold: it scales without reading
// past them. Without colours, or asked for otherwise, it is refused.
void TestWorkers::palettesOnlyAsStoredWithColours_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("asStored");
    QTest::addColumn<bool>("taken");
    QTest::newRow("with colours, as stored") << QByteArray("palette") << true << true;
    QTest::newRow("with colours, to be shown") << QByteArray("palette") << false << false;
    QTest::newRow("paletted, no colours, as stored") << QByteArray("indexed") << true << false;
    QTest::newRow("one bit, no colours, as stored") << QByteArray("mono") << true << false;
}

void TestWorkers::palettesOnlyAsStoredWithColours()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, asStored);
    QFETCH(bool, taken);
    PictureWorkers::EndIdleWorkers();
    const QString file = writeFile(QStringLiteral("fake-%1").arg(QString::fromLatin1(answer)), "fake:" + answer);
    QVERIFY(!file.isEmpty());
    {
        const FakeWorker fake;
        PictureIO::ClearFailure();
        const QImage image = asStored ? PictureClient::DecodeAsStored(file) : PictureClient::Decode(file);
        QCOMPARE(!image.isNull(), taken);
        if (taken) {
            QCOMPARE(image.format(), QImage::Format_Indexed8);
            QCOMPARE(image.colorCount(), 256);
            QCOMPARE(image.color(1), qRgb(0, 0, 250));
            // Its pixels hold values past the two colours it came with.
            QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
            QCOMPARE(image.scaled(2, 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).size(), QSize(2, 2));
        } else {
            QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Bounded);
        }
    }
    QVERIFY(!PictureClient::Decode(fixture(QStringLiteral("photo.jpg")), QSize(40, 30)).isNull());
}

// The small pictures of answers are read into memory the program keeps for
// the next ones once they are let go: each picture alive keeps pixels of its
// own (none is given a block another still uses, whichever thread lets it
// go), and no more than the bound is kept. A picture past 4 MB is mapped.
void TestWorkers::smallPicturesHaveMemoryOfTheirOwn()
{
    constexpr int kPictures = 300;   // (more than the blocks kept)
    QStringList paths;
    for (int i = 0; i < kPictures; ++i) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(qRgb(i % 256, (i * 7) % 256, i / 256 * 100));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        paths << writeFile(QStringLiteral("own%1.png").arg(i), png);
    }
    const auto colourOf = [](int i) { return qRgb(i % 256, (i * 7) % 256, i / 256 * 100); };
    const auto decodeAll = [&](QList<QImage>& images) {
        images.clear();
        for (const QString& path : paths)
            images << PictureClient::Decode(path);
    };
    const auto allOwn = [&](const QList<QImage>& images) {
        for (int i = 0; i < kPictures; ++i)
            if (images.at(i).size() != QSize(40, 30) || images.at(i).pixel(0, 0) != colourOf(i)
                || images.at(i).pixel(39, 29) != colourOf(i))
                return false;
        return true;
    };
    QList<QImage> first;
    decodeAll(first);
    QVERIFY(allOwn(first));
    // Half let go on another thread, half here; a copy of one kept.
    const QImage kept = first.at(7);
    std::async(std::launch::async, [&first] {
        for (int i = 0; i < kPictures; i += 2)
            first[i] = QImage();
    }).wait();
    QList<QImage> second;
    decodeAll(second);
    QVERIFY(allOwn(second));
    QCOMPARE(kept.pixel(5, 5), colourOf(7));
    first.clear();
    second.clear();
    QVERIFY(AnswerPixels::KeptBytes() > 0);
    QVERIFY(AnswerPixels::KeptBytes() <= AnswerPixels::kKeptBytes);
    QCOMPARE(kept.pixel(5, 5), colourOf(7));

    // A large picture comes mapped, with its pixels as decoded here.
    QImage large(1200, 1000, QImage::Format_RGB32);
    large.fill(qRgb(10, 200, 30));
    large.setPixel(1199, 999, qRgb(250, 1, 2));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(large.save(&buffer, "PNG"));
    const QImage back = PictureClient::Decode(writeFile(QStringLiteral("large.png"), png));
    QCOMPARE(back.size(), large.size());
    QCOMPARE(back.pixel(0, 0), qRgb(10, 200, 30));
    QCOMPARE(back.pixel(1199, 999), qRgb(250, 1, 2));
}

// A picture the workbook converts (a format it does not take as it is) is
// never decoded by the workbook itself: refused until a reader is set, then
// read as the spreadsheets set it, through a worker (refused without one).
void TestWorkers::workbookPicturesAreReadByWorkers()
{
    PictureWorkers::EndIdleWorkers();
    const QString tiff = fixture(QStringLiteral("picture.tif"));
    QSize size;
    QVERIFY(PictureClient::ReadHeader(tiff, size));
    auto save = [&](const QString& name) {
        zk::Workbook book;
        book.sheet(1).insertPicture(tiff, 2, 2, size);
        try {
            return !book.saveAs(m_dir.filePath(name)).isEmpty();
        } catch (const zk::AppError&) {
            return false;
        }
    };
    QVERIFY(!save(QStringLiteral("unset.xlsx")));
    zk::SetPictureDecoder([](const QString& path) { return PictureClient::Decode(path); });
    QVERIFY(save(QStringLiteral("with.xlsx")));
    const QByteArray saved = qgetenv("ZOMELEKALTO_PICTURE_WORKER");
    qputenv("ZOMELEKALTO_PICTURE_WORKER", m_dir.filePath(QStringLiteral("no-such-program")).toUtf8());
    PictureWorkers::EndIdleWorkers();
    const bool withoutWorker = save(QStringLiteral("without.xlsx"));
    qputenv("ZOMELEKALTO_PICTURE_WORKER", saved);
    QVERIFY(!withoutWorker);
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
    QVERIFY(!PictureClient::ReadHeader(photo, size));
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::NoAnswer);
    QVERIFY(PictureClient::Decode(photo).isNull());
    QVERIFY(PictureClient::DecodeRegion(photo, QRect(0, 0, 4, 4)).isNull());
    QVERIFY(PictureClient::DecodeBytes(bytes).isNull());
    QVERIFY(!PictureClient::BytesAreReadable(bytes, true));
    QVERIFY(!PictureClient::FileIsReadable(photo, false));
    QVERIFY(!PictureClient::PassesPreChecks(photo));
    QVERIFY(PictureClient::LoadWithFreeImage(photo).isNull());
    QVERIFY(PictureClient::DecodeFrame(fixture(QStringLiteral("drawing.gif")), 0).isNull());
    QCOMPARE(PictureWorkPool::EstimateDecodeBytes(photo), qint64(0));
    if (saved.isNull())
        qunsetenv("ZOMELEKALTO_PICTURE_WORKER");
    else
        qputenv("ZOMELEKALTO_PICTURE_WORKER", saved);
    QVERIFY(!PictureClient::Decode(photo).isNull());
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
        const QImage image = PictureClient::Decode(bmp);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(64, 64));
        // The palette's colours 0 and 2 (see shortRleBmp).
        const QRgb first = qRgb(100, 255, 0);
        QCOMPARE(image.pixel(5, 63), qRgb(102, 223, 32));   // the row the stream wrote (bottom up)
        for (int y = 0; y < 63; ++y)
            for (int x = 0; x < 64; x += 7)
                QCOMPARE(image.pixel(x, y), first);
    }
    QVERIFY(!damagedPhoto(false).isEmpty());
    for (const bool stray : {false, true}) {
        const QString jpeg = writeFile(QStringLiteral("damaged-%1.jpg").arg(stray), damagedPhoto(stray));
        PictureIO::ClearFailure();
        QVERIFY2(PictureClient::Decode(jpeg, QSize(100, 75)).isNull(), stray ? "behind a stray byte" : "plain");
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Damaged);
    }
    // A sound photo with one stray byte after its start marker is taken.
    QByteArray stray = soundJpeg();
    stray.insert(2, '\x5a');
    QVERIFY(!PictureClient::Decode(writeFile(QStringLiteral("stray.jpg"), stray), QSize(100, 75)).isNull());
}

// The program noWorkerOutlivesTheProgram kills: it has a worker stall on
// the file `stall` and another read the picture `photo`, then writes the
// starter's process id and those of every process it forked (the two
// workers, those forked ahead) on a line, and waits to be ended.
int holdWorkers(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString stall = QString::fromLocal8Bit(argv[2]);
    std::thread([stall] { (void)PictureClient::Decode(stall); }).detach();
    QDeadlineTimer bound(60'000);
    while (PictureWorkers::Pids().isEmpty() && !bound.hasExpired())
        QThread::msleep(20);
    if (PictureClient::Decode(QString::fromLocal8Bit(argv[3]), QSize(40, 30)).isNull())
        return 1;
    const pid_t starter = PictureWorkers::StarterPid();
    while (!bound.hasExpired() && (PictureWorkers::Pids().size() < 2 || childrenOf(starter).size() < 3))
        QThread::msleep(20);
    QByteArray line = QByteArray::number(starter);
    for (pid_t pid : childrenOf(starter))
        line += ' ' + QByteArray::number(pid);
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int main(int argc, char** argv)
{
    // The test files that make a worker misbehave work only with this switch.
    qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");
    if (argc >= 4 && std::strcmp(argv[1], "--hold-workers") == 0)
        return holdWorkers(argc, argv);
    QApplication app(argc, argv);
    TestWorkers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workers.moc"
