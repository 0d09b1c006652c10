// Questions asked of many picture files at once: a batch gives every file the
// answer a single request gives it (a refused, a missing or a crashing file in
// the middle costs only itself), and an answer kept for a file is never given
// for a file rewritten or replaced under the same name.
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkers.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <future>
#include <mutex>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

using PictureWorkers::Answer;
using PictureWorkers::Op;
using PictureWorkers::Request;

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

QByteArray bmpOf(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The times a file's answer may be kept by: once the file system's clock has
// moved on from its last change (a tenth of a second; waited generously).
void letSettle()
{
    QTest::qWait(400);
}

QString describe(const Answer& a)
{
    return QStringLiteral("ok %1 status %2 failure %3 size %4x%5 format %6 stored %7x%8 kind %9 bytes %10/%11/%12 value %13")
        .arg(a.ok)
        .arg(a.status)
        .arg(a.failure)
        .arg(a.size.width())
        .arg(a.size.height())
        .arg(QString::fromLatin1(a.format))
        .arg(a.storedSize.width())
        .arg(a.storedSize.height())
        .arg(a.imageFormat)
        .arg(a.fileBytes)
        .arg(a.ancillaryBytes)
        .arg(a.decoderBytes)
        .arg(a.value);
}

// Whether the worker waits in the test's stall (where the system tells it).
bool stalled(pid_t pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("pause");
}

// The state the system gives the process (R, S, T for stopped...); 0 when
// it tells none.
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype at = text.lastIndexOf(") ");
    return at >= 0 && at + 2 < text.size() ? text.at(at + 2) : 0;
}

// A CallTogether run on a thread of its own; the files' indices noted in the
// order their answers came.
class AskingTogether {
public:
    AskingTogether(const Request& request, const QStringList& paths)
    {
        m_asking = std::async(std::launch::async, [this, request, paths] {
            return PictureWorkers::CallTogether(request, paths, answers, answered, [this](qsizetype i) {
                std::lock_guard lock(m_mutex);
                m_order << i;
            });
        });
    }
    // Whether the call still runs (waited for a moment first).
    bool running() { return m_asking.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; }
    // What the call returned, once it returned.
    bool result() { return m_asking.get(); }
    QList<qsizetype> order() const
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }
    QList<Answer> answers;
    QList<bool> answered;

private:
    mutable std::mutex m_mutex;
    QList<qsizetype> m_order;
    std::future<bool> m_asking;   // (last: ended first, before what it writes)
};

Request decodeRequest(const QList<QSize>& targets)
{
    Request request;
    request.op = Op::Decode;
    request.targets = targets;
    return request;
}

// Whether two pictures hold the same pixels (in 32 bits) and resolution.
bool samePicture(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && a.dotsPerMeterX() == b.dotsPerMeterX() && a.dotsPerMeterY() == b.dotsPerMeterY()
           && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestBatches : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void batchAnswersAsSingleRequests_data();
    void batchAnswersAsSingleRequests();
    void crashingFileRefusesOnlyItself_data();
    void crashingFileRefusesOnlyItself();
    void keptAnswerNeverOutlivesTheFile();
    void decodedTogetherAsAlone_data();
    void decodedTogetherAsAlone();
    void workerKilledMidBatchCostsNoPicture();
    void soundFilesAnsweredBeforeAStalledOne();
    void slowFilesWorkerHeldWhileOthersAreAsked();
    void filesAfterABadOneNotHeldBack_data();
    void filesAfterABadOneNotHeldBack();
    void moreSlowFilesThanWorkersHoldNoSoundBack();
    void filesAskedLastHoldNoSoundFileBack();
    void workerOfOtherLimitsTakesNoPicture();

private:
    QStringList mixedFiles();
    QString writeFile(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

void TestBatches::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!PictureWorkers::ProgramPath().isEmpty());
    QVERIFY(PictureWorkers::Active());
}

void TestBatches::cleanup()
{
    PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
    PictureWorkers::EndIdleWorkers();
    PictureAnswers::Clear();
}

QString TestBatches::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestBatches::batchAnswersAsSingleRequests_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("header") << int(Op::Header) << 0 << QByteArray();
    QTest::newRow("readable, header") << int(Op::Readable) << 0 << QByteArray();
    QTest::newRow("readable, decoded") << int(Op::Readable) << 1 << QByteArray();
    QTest::newRow("pre-checks") << int(Op::PreChecks) << 0 << QByteArray();
    QTest::newRow("complete as JPEG") << int(Op::Complete) << 0 << QByteArray("jpeg");
    QTest::newRow("complete as PNG") << int(Op::Complete) << 0 << QByteArray("png");
    QTest::newRow("JPEG decoder bytes") << int(Op::JpegDecoderBytes) << 0 << QByteArray();
    QTest::newRow("decode estimate") << int(Op::Estimate) << 0 << QByteArray();
}

// Every file's answer (or refusal with its reason) from a batch equals the
// one a request of its own gets: sound pictures of every kind, and in their
// midst a cut JPEG, bytes that are no picture, an empty file, a folder and a
// name that names nothing.
void TestBatches::batchAnswersAsSingleRequests()
{
    QFETCH(int, op);
    QFETCH(int, number);
    QFETCH(QByteArray, format);
    Request request;
    request.op = Op(op);
    request.number = number;
    request.format = format;

    const QByteArray photo = fixtureBytes(QStringLiteral("photo.jpg"));
    QVERIFY(photo.size() > 200);
    QStringList paths;
    for (const char* name : {"photo.jpg", "exif.jpg", "gray.jpg", "wide.jpg", "logo.png", "needle.png"})
        paths << fixture(QString::fromLatin1(name));
    paths << writeFile(QStringLiteral("cut.jpg"), photo.left(photo.size() / 2))
          << writeFile(QStringLiteral("noise.jpg"), QByteArray("this is no picture at all").repeated(40))
          << m_dir.filePath(QStringLiteral("missing.jpg")) << writeFile(QStringLiteral("empty.png"), QByteArray())
          << m_dir.path();
    for (const char* name : {"drawing.gif", "picture.bmp", "palette.bmp", "picture.rle", "picture.tif",
                             "jpeg-strips.tif", "jpeg-tiles.tif", "cmyk.psd"})
        paths << fixture(QString::fromLatin1(name));
    QVERIFY(!paths.contains(QString()));

    // Each file on its own, nothing kept.
    QList<Answer> single;
    QList<bool> singleAnswered;
    QList<PictureIO::Failure> singleFailure;
    for (const QString& path : paths) {
        PictureAnswers::Clear();
        PictureIO::ClearFailure();
        Answer a;
        singleAnswered << PictureWorkers::Call(request, path, QByteArray(), a);
        singleFailure << PictureIO::LastFailure();
        single << a;
    }

    // All at once, nothing kept; the caller's own failure stays as it was.
    PictureAnswers::Clear();
    PictureWorkers::EndIdleWorkers();
    PictureIO::ClearFailure();
    PictureIO::NoteFailure(PictureIO::Failure::NotWritten);
    const qint64 batchesBefore = PictureWorkers::BatchesAnswered();
    QList<Answer> batch;
    QList<bool> batchAnswered;
    QVERIFY(PictureWorkers::CallBatch(request, paths, batch, batchAnswered));
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::NotWritten);
    QVERIFY(PictureWorkers::BatchesAnswered() > batchesBefore);
    QCOMPARE(batch.size(), paths.size());
    QCOMPARE(batchAnswered.size(), paths.size());

    for (int i = 0; i < paths.size(); ++i) {
        const QString what = QFileInfo(paths[i]).fileName() + QStringLiteral(": ");
        QCOMPARE(what + QString::number(batchAnswered[i]), what + QString::number(singleAnswered[i]));
        if (!batchAnswered[i]) {
            QCOMPARE(what + QString::number(batch[i].failure), what + QString::number(int(singleFailure[i])));
            continue;
        }
        QCOMPARE(what + describe(batch[i]), what + describe(single[i]));
    }
    // The refusals are there, with their reasons.
    const int missing = paths.indexOf(m_dir.filePath(QStringLiteral("missing.jpg")));
    QVERIFY(!batchAnswered[missing]);
    QCOMPARE(PictureIO::Failure(batch[missing].failure), PictureIO::Failure::Missing);
    const int folder = paths.indexOf(m_dir.path());
    QVERIFY(!batchAnswered[folder]);
    QCOMPARE(PictureIO::Failure(batch[folder].failure), PictureIO::Failure::NotRegular);
    if (request.op == Op::Header || request.op == Op::Readable) {
        const int noise = paths.indexOf(m_dir.filePath(QStringLiteral("noise.jpg")));
        QVERIFY(batchAnswered[noise] && !batch[noise].ok);
        QVERIFY(batchAnswered[0] && batch[0].ok);
    }
}

void TestBatches::crashingFileRefusesOnlyItself_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<int>("wallMs");
    QTest::addColumn<bool>("decode");
    QTest::addColumn<int>("failure");   // PictureIO::Failure
    const int bounded = int(PictureIO::Failure::Bounded);
    for (bool decode : {false, true}) {
        const char* what = decode ? "decoded" : "header";
        QTest::addRow("segmentation fault, %s", what) << QByteArray("segv") << 20 << 60'000 << decode << bounded;
        QTest::addRow("abort, %s", what) << QByteArray("abort") << 20 << 60'000 << decode << bounded;
        QTest::addRow("CPU limit, %s", what) << QByteArray("spin") << 1 << 60'000 << decode
                                             << int(PictureIO::Failure::Limit);
        // (Late is no verdict on the file: no worker read it.) The wall limit
        // is the one the sound files of the batch are asked again under, one
        // by one, after it: long enough for them on a busy machine.
        QTest::addRow("no answer in time, %s", what) << QByteArray("stall") << 20 << 10'000 << decode
                                                     << int(PictureIO::Failure::NoAnswer);
    }
}

// A file that crashes its worker or passes its CPU limit in the middle of a
// batch is refused as too large or damaged, one that stalls it past the wall
// limit is left unanswered; every other file of the batch is answered (its
// picture with it, for a batch of decodes).
void TestBatches::crashingFileRefusesOnlyItself()
{
    QFETCH(QByteArray, command);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallMs);
    QFETCH(bool, decode);
    QFETCH(int, failure);
    PictureWorkers::EndIdleWorkers();
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, cpuSeconds, wallMs});
    const QString crash = writeFile(QStringLiteral("crash-%1.jpg").arg(QString::fromLatin1(command)),
                                    QByteArray("zk-test:") + command + QByteArray(64, '\0'));
    QVERIFY(!crash.isEmpty());
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        for (const char* name : {"photo.jpg", "logo.png", "picture.bmp", "picture.tif"})
            paths << fixture(QString::fromLatin1(name));
    paths.insert(5, crash);
    Request request;
    request.op = Op::Header;
    if (decode)
        request = decodeRequest({QSize(40, 30)});
    QList<Answer> answers;
    QList<bool> answered;
    if (decode)
        QVERIFY(PictureWorkers::CallTogether(request, paths, answers, answered));
    else
        QVERIFY(PictureWorkers::CallBatch(request, paths, answers, answered));
    for (int i = 0; i < paths.size(); ++i) {
        if (paths[i] == crash) {
            QVERIFY(!answered[i]);
            QCOMPARE(PictureIO::Failure(answers[i].failure), PictureIO::Failure(failure));
            continue;
        }
        QVERIFY2(answered[i] && answers[i].ok, qPrintable(paths[i] + QStringLiteral(": ") + describe(answers[i])));
        if (decode) {
            QCOMPARE(answers[i].images.size(), 1);
            QVERIFY(!answers[i].images.first().isNull());
        } else {
            QVERIFY(answers[i].size.isValid());
        }
    }
    // The next picture is taken.
    PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
    QSize size;
    QVERIFY(PictureClient::ReadHeader(fixture(QStringLiteral("photo.jpg")), size));
}

// An answer is kept for a file while it stays the same; rewritten in place
// (same size, its time put back), replaced by another file under its name, the
// file gets a fresh answer. Answers asked ahead are found by the requests
// that follow.
void TestBatches::keptAnswerNeverOutlivesTheFile()
{
    const QByteArray wide = bmpOf(16, 8, qRgb(200, 20, 20)), tall = bmpOf(8, 16, qRgb(20, 200, 20));
    QCOMPARE(wide.size(), tall.size());
    const QString path = writeFile(QStringLiteral("kept.bmp"), wide);
    QVERIFY(!path.isEmpty());
    letSettle();
    QSize size;
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, QSize(16, 8));
    qint64 hits = PictureAnswers::Hits();
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, QSize(16, 8));
    QCOMPARE(PictureAnswers::Hits(), hits + 1);   // kept

    // Rewritten in place, its modification time put back as it was.
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(tall), tall.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    letSettle();
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, QSize(8, 16));

    // Rewritten with a new modification time.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(wide), wide.size());
    }
    letSettle();
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, QSize(16, 8));

    // Replaced by another file of the same size and time under its name.
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    const QString other = writeFile(QStringLiteral("other.bmp"), tall);
    const timespec same[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), same, 0), 0);
    QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    letSettle();
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, QSize(8, 16));
    hits = PictureAnswers::Hits();
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, QSize(8, 16));
    QCOMPARE(PictureAnswers::Hits(), hits + 1);

    // Asked ahead, many at once: the requests that follow are answered from
    // what was kept, with the same answers.
    PictureAnswers::Clear();
    QStringList paths;
    for (const char* name : {"photo.jpg", "logo.png", "picture.bmp", "picture.tif", "drawing.gif"})
        paths << fixture(QString::fromLatin1(name));
    PictureAnswers::Prefetch(Op::Header, paths);
    QCOMPARE(PictureAnswers::Count(), paths.size());
    hits = PictureAnswers::Hits();
    for (const QString& p : paths) {
        QVERIFY(PictureClient::ReadHeader(p, size));
        PictureWorkers::RunInProcess(true);
        QSize inProcess;
        const bool read = PictureClient::ReadHeader(p, inProcess);
        PictureWorkers::RunInProcess(false);
        QVERIFY(read);
        QCOMPARE(size, inProcess);
    }
    QCOMPARE(PictureAnswers::Hits(), hits + paths.size());
}

// Sound pictures of every kind, and in their midst a cut JPEG, bytes that are
// no picture, an empty file, a folder and a name that names nothing.
QStringList TestBatches::mixedFiles()
{
    const QByteArray photo = fixtureBytes(QStringLiteral("photo.jpg"));
    QStringList paths;
    for (const char* name : {"photo.jpg", "exif.jpg", "gray.jpg", "wide.jpg", "logo.png", "needle.png"})
        paths << fixture(QString::fromLatin1(name));
    paths << writeFile(QStringLiteral("cut.jpg"), photo.left(photo.size() / 2))
          << writeFile(QStringLiteral("noise.jpg"), QByteArray("this is no picture at all").repeated(40))
          << m_dir.filePath(QStringLiteral("missing.jpg")) << writeFile(QStringLiteral("empty.png"), QByteArray())
          << m_dir.path();
    for (const char* name : {"drawing.gif", "picture.bmp", "palette.bmp", "picture.rle", "picture.tif",
                             "jpeg-strips.tif", "jpeg-tiles.tif", "cmyk.psd"})
        paths << fixture(QString::fromLatin1(name));
    return paths;
}

void TestBatches::decodedTogetherAsAlone_data()
{
    QTest::addColumn<QList<QSize>>("targets");
    QTest::newRow("as stored") << QList<QSize>{QSize()};
    QTest::newRow("fitted to two sizes") << QList<QSize>{QSize(), QSize(40, 30)};
}

// Pictures decoded many to an exchange (more than one exchange's worth) are
// the pictures each file gives alone, pixel for pixel (paletted ones in 32
// bits), with the same verdicts, statuses and reasons for the refused.
void TestBatches::decodedTogetherAsAlone()
{
    QFETCH(QList<QSize>, targets);
    const Request request = decodeRequest(targets);
    const QStringList mixed = mixedFiles();
    QVERIFY(!mixed.contains(QString()));
    const QStringList paths = mixed + mixed;   // past one exchange's files
    QVERIFY(paths.size() > PictureWorkers::kBatchFiles);

    QList<Answer> single;
    QList<bool> singleAnswered;
    QList<PictureIO::Failure> singleFailure;
    for (const QString& path : mixed) {
        PictureIO::ClearFailure();
        Answer a;
        singleAnswered << PictureWorkers::Call(request, path, QByteArray(), a);
        singleFailure << PictureIO::LastFailure();
        single << a;
    }

    PictureWorkers::EndIdleWorkers();
    PictureIO::ClearFailure();
    PictureIO::NoteFailure(PictureIO::Failure::NotWritten);
    const qint64 batchesBefore = PictureWorkers::BatchesAnswered();
    QList<Answer> together;
    QList<bool> answered;
    QVERIFY(PictureWorkers::CallTogether(request, paths, together, answered));
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::NotWritten);
    QCOMPARE(PictureWorkers::BatchesAnswered(), batchesBefore + 2);
    QCOMPARE(together.size(), paths.size());

    int pictures = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const int k = i % int(mixed.size());
        const QString what = QFileInfo(paths[i]).fileName() + QStringLiteral(": ");
        QCOMPARE(what + QString::number(answered[i]), what + QString::number(singleAnswered[k]));
        if (!answered[i]) {
            QCOMPARE(what + QString::number(together[i].failure), what + QString::number(int(singleFailure[k])));
            continue;
        }
        QCOMPARE(what + describe(together[i]), what + describe(single[k]));
        QCOMPARE(together[i].images.size(), single[k].images.size());
        for (int p = 0; p < single[k].images.size(); ++p) {
            const QImage& image = together[i].images.at(p);
            QVERIFY2(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                         || image.format() == QImage::Format_ARGB32_Premultiplied,
                     qPrintable(what));
            QVERIFY2(samePicture(image, single[k].images.at(p)), qPrintable(what + QString::number(p)));
            ++pictures;
        }
    }
    // (the thirteen pictures the readers take, twice)
    QCOMPARE(pictures, 2 * 13 * int(targets.size()));
    // The refused are refused in a batch too.
    const int noise = int(paths.indexOf(m_dir.filePath(QStringLiteral("noise.jpg"))));
    QVERIFY(answered[noise] && !together[noise].ok && together[noise].images.isEmpty());
    const int missing = int(paths.indexOf(m_dir.filePath(QStringLiteral("missing.jpg"))));
    QCOMPARE(PictureIO::Failure(together[missing].failure), PictureIO::Failure::Missing);
}

// A worker killed from outside while it decodes a batch costs no picture:
// the batch's files are asked again, and only the file that stalls every
// worker it is given to (killed each time) is left unanswered.
void TestBatches::workerKilledMidBatchCostsNoPicture()
{
    PictureWorkers::EndIdleWorkers();
    const QString stall = writeFile(QStringLiteral("stall-batch.jpg"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    QVERIFY(!stall.isEmpty());
    QStringList paths;
    for (int i = 0; i < 2; ++i)
        for (const char* name : {"photo.jpg", "logo.png", "picture.bmp", "picture.tif"})
            paths << fixture(QString::fromLatin1(name));
    paths.insert(3, stall);
    const Request request = decodeRequest({QSize(40, 30)});
    QList<Answer> answers;
    QList<bool> answered;
    std::atomic<int> kills{0};
    auto asking = std::async(std::launch::async, [&] {
        return PictureWorkers::CallTogether(request, paths, answers, answered);
    });
    QDeadlineTimer bound(120'000);
    while (asking.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready && !bound.hasExpired())
        for (pid_t pid : PictureWorkers::Pids())
            if (stalled(pid) && ::kill(pid, SIGKILL) == 0)
                ++kills;
    QVERIFY(asking.get());
    // The batch's worker, then the file's own worker and the one it was
    // tried again on.
    QCOMPARE(kills.load(), 3);
    for (int i = 0; i < paths.size(); ++i) {
        if (paths[i] == stall) {
            // (killed from outside each time: no worker read it, no verdict)
            QVERIFY(!answered[i]);
            QCOMPARE(PictureIO::Failure(answers[i].failure), PictureIO::Failure::NoAnswer);
            continue;
        }
        QVERIFY2(answered[i] && answers[i].ok && answers[i].images.size() == 1, qPrintable(paths[i]));
        const QImage alone = PictureClient::Decode(paths[i], QSize(40, 30));
        QVERIFY2(samePicture(answers[i].images.first(), alone), qPrintable(paths[i]));
    }
}

// A stalling file first in a batch holds back none of the sound files after
// it: once the batch is given up, they are answered (each told as it comes)
// while the stalled file's own call still waits. Asked again, the file that
// stalled comes after a batch of the sound ones. (The stalled workers are
// killed by the test rather than waited out.)
void TestBatches::soundFilesAnsweredBeforeAStalledOne()
{
    PictureWorkers::EndIdleWorkers();
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 20, 120'000});
    const QString stall = writeFile(QStringLiteral("stall-first.jpg"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    QVERIFY(!stall.isEmpty());
    QStringList paths{stall};
    for (int i = 0; i < 2; ++i)
        for (const char* name : {"photo.jpg", "logo.png", "picture.bmp", "picture.tif"})
            paths << fixture(QString::fromLatin1(name));
    const Request request = decodeRequest({QSize(40, 30)});
    QVERIFY(!PictureWorkers::MisbehavedBefore(stall));

    for (int round = 0; round < 2; ++round) {
        const qint64 batchesBefore = PictureWorkers::BatchesAnswered();
        AskingTogether asking(request, paths);
        const QList<Answer>& answers = asking.answers;
        const QList<bool>& answered = asking.answered;
        const auto soundIn = [&] {
            const QList<qsizetype> order = asking.order();
            return order.size() == paths.size() - 1 && !order.contains(0);
        };
        // The first round's batch stalls on its first file: its worker is
        // killed at once. After that a stalled worker is killed only once
        // every sound file is in.
        int kills = 0;
        bool soundFirst = false;
        QDeadlineTimer bound(120'000);
        while (asking.running() && !bound.hasExpired()) {
            const bool in = soundIn();
            soundFirst = soundFirst || in;
            for (pid_t pid : PictureWorkers::Pids())
                if (((round == 0 && kills == 0) || in) && stalled(pid) && ::kill(pid, SIGKILL) == 0)
                    ++kills;
        }
        QVERIFY(asking.result());
        QVERIFY2(soundFirst, qPrintable(QStringLiteral("round %1").arg(round)));
        const QList<qsizetype> order = asking.order();
        QCOMPARE(order.size(), paths.size());
        QCOMPARE(order.last(), qsizetype(0));
        // (the batch's worker in the first round; the file's own worker and
        // the one it was tried again on)
        QCOMPARE(kills, round == 0 ? 3 : 2);
        QVERIFY(!answered[0]);
        QCOMPARE(PictureIO::Failure(answers[0].failure), PictureIO::Failure::NoAnswer);
        for (int i = 1; i < paths.size(); ++i)
            QVERIFY2(answered[i] && answers[i].ok && answers[i].images.size() == 1, qPrintable(paths[i]));
        QVERIFY(PictureWorkers::MisbehavedBefore(stall));
        if (round == 1)
            QCOMPARE(PictureWorkers::BatchesAnswered(), batchesBefore + 1);   // the sound files together
    }
    // Rewritten, the file is no longer taken for the one that stalled.
    QVERIFY(!writeFile(QStringLiteral("stall-first.jpg"), fixtureBytes(QStringLiteral("photo.jpg"))).isEmpty());
    QVERIFY(!PictureWorkers::MisbehavedBefore(stall));
}

// The worker on a slow file is held (stopped) while files are asked in other
// exchanges, at most a quarter of its wall-clock limit, and goes on after;
// the file's wall-clock limit counts without the time held. Here a stalled
// file with a 4 s limit is held while another question's exchange waits
// longer than that quarter: the worker goes on before that exchange ends,
// no worker is left stopped, and the file has no answer, not before its 4 s
// and its second held.
void TestBatches::slowFilesWorkerHeldWhileOthersAreAsked()
{
    PictureWorkers::EndIdleWorkers();
    constexpr int kWall = 4000;
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 600, kWall});
    const QString stall = writeFile(QStringLiteral("stall-held.jpg"), QByteArray("zk-test:stall") + QByteArray(64, '\0'));
    QVERIFY(!stall.isEmpty());
    QStringList paths{stall};
    for (const char* name : {"photo.jpg", "logo.png", "picture.bmp"})
        paths << fixture(QString::fromLatin1(name));
    const Request request = decodeRequest({QSize(40, 30)});
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    AskingTogether slowOne(request, paths);
    // Its sound files come from other workers while the stalled one waits.
    pid_t held = -1;
    for (QDeadlineTimer bound(60'000); held < 0 && !bound.hasExpired(); QThread::msleep(5))
        if (slowOne.order().size() == paths.size() - 1)
            for (pid_t pid : PictureWorkers::Pids())
                if (stalled(pid))
                    held = pid;
    QVERIFY(held > 0);

    QStringList others;
    for (int i = 0; i < 3; ++i)
        others << writeFile(QStringLiteral("other-%1.jpg").arg(i), fixtureBytes(QStringLiteral("photo.jpg")));
    QVERIFY(!others.contains(QString()));
    std::atomic<bool> first{true};
    bool stopped = false, wentOn = false;
    QList<Answer> answers;
    QList<bool> answered;
    QVERIFY(PictureWorkers::CallTogether(request, others, answers, answered, [&](qsizetype) {
        if (!first.exchange(false))
            return;
        // (the exchange this answer came in is still asked)
        for (QDeadlineTimer bound(10'000); !(stopped = stateOf(held) == 'T') && !bound.hasExpired();)
            QThread::msleep(2);
        for (QDeadlineTimer bound(10'000); !(wentOn = stopped && stateOf(held) != 'T') && !bound.hasExpired();)
            QThread::msleep(2);
    }));
    QVERIFY(stopped);
    QVERIFY(wentOn);
    for (int i = 0; i < others.size(); ++i)
        QVERIFY2(answered[i] && answers[i].ok && answers[i].images.size() == 1, qPrintable(others[i]));

    for (QDeadlineTimer bound(60'000); slowOne.running() && !bound.hasExpired();) {
    }
    QVERIFY(!slowOne.running());
    QVERIFY(slowOne.result());
    QVERIFY2(sinceAsked.elapsed() >= kWall + kWall / 4, qPrintable(QString::number(sinceAsked.elapsed())));
    QVERIFY(!slowOne.answered[0]);
    QCOMPARE(PictureIO::Failure(slowOne.answers[0].failure), PictureIO::Failure::NoAnswer);
    for (int i = 1; i < paths.size(); ++i)
        QVERIFY2(slowOne.answered[i] && slowOne.answers[i].ok, qPrintable(paths[i]));
    for (pid_t pid : PictureWorkers::Pids())
        QVERIFY(stateOf(pid) != 'T');
}

void TestBatches::filesAfterABadOneNotHeldBack_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("failure");
    QTest::newRow("stalls") << QByteArray("stall") << int(PictureIO::Failure::NoAnswer);
    QTest::newRow("crashes") << QByteArray("segv") << int(PictureIO::Failure::Bounded);
}

// A bad file in the middle of a batch new to the program: the answers before
// it are kept, the files after it come in one exchange of their own while the
// bad file still has its worker (a stalled one waits there with limits far
// longer than the test: it is killed only once every sound file is in), and
// the bad file alone has a verdict, or none when its workers were killed.
void TestBatches::filesAfterABadOneNotHeldBack()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, failure);
    PictureWorkers::EndIdleWorkers();
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 600, 600'000});
    const QString bad = writeFile(QStringLiteral("bad-middle-%1.jpg").arg(QString::fromLatin1(kind)),
                                  QByteArray("zk-test:") + kind + QByteArray(64, '\0'));
    QVERIFY(!bad.isEmpty());
    QStringList paths;
    for (int i = 0; i < 2; ++i)
        for (const char* name : {"photo.jpg", "logo.png", "picture.bmp", "picture.tif"})
            paths << fixture(QString::fromLatin1(name));
    paths.insert(3, bad);
    const Request request = decodeRequest({QSize(40, 30)});
    const qint64 batchesBefore = PictureWorkers::BatchesAnswered();
    AskingTogether asking(request, paths);
    const QList<Answer>& answers = asking.answers;
    const QList<bool>& answered = asking.answered;
    const auto soundIn = [&] {
        int sound = 0;
        for (qsizetype i : asking.order())
            sound += i != 3 ? 1 : 0;
        return sound == paths.size() - 1;
    };
    int kills = 0;
    QDeadlineTimer bound(300'000);
    while (asking.running() && !bound.hasExpired()) {
        if (!soundIn())
            continue;
        for (pid_t pid : PictureWorkers::Pids())
            if (stalled(pid) && ::kill(pid, SIGKILL) == 0)
                ++kills;
    }
    QVERIFY(asking.result());
    const QList<qsizetype> order = asking.order();
    QCOMPARE(order.size(), paths.size());
    // (the files before the bad one, then those after it, in one exchange)
    QCOMPARE(order.mid(0, 3), (QList<qsizetype>{0, 1, 2}));
    QCOMPARE(PictureWorkers::BatchesAnswered(), batchesBefore + 1);
    for (int i = 0; i < paths.size(); ++i) {
        if (i == 3)
            continue;
        QVERIFY2(answered[i] && answers[i].ok && answers[i].images.size() == 1, qPrintable(paths[i]));
        QVERIFY2(samePicture(answers[i].images.first(), PictureClient::Decode(paths[i], QSize(40, 30))),
                 qPrintable(paths[i]));
    }
    QVERIFY(!answered[3]);
    QCOMPARE(int(answers[3].failure), failure);
    if (kind == "stall") {
        // The batch's worker, then the file's own worker and the one it was
        // tried again on: none before every sound file was in.
        QCOMPARE(order.last(), qsizetype(3));
        QCOMPARE(kills, 3);
    }
    QVERIFY(PictureWorkers::MisbehavedBefore(bad));
}

// More stalling files new to the program than the pool runs workers, each
// before a sound one, with limits far longer than the test: the sound files
// all come in while the stalled files still wait (only as many as the pool's
// most keep a worker; the others are let go and asked again after the rest,
// which is no verdict). The stalled workers are killed only once every sound
// file is in: then no stalling file has an answer, nor a verdict.
void TestBatches::moreSlowFilesThanWorkersHoldNoSoundBack()
{
    PictureWorkers::EndIdleWorkers();
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 600, 600'000});
    const int most = qMax(2, QThread::idealThreadCount());
    QStringList paths;
    QSet<qsizetype> bad;
    const char* names[] = {"photo.jpg", "logo.png", "picture.bmp", "picture.tif"};
    for (int k = 0; k < 2 * most + 2 && paths.size() + 2 <= PictureWorkers::kBatchFiles; ++k) {
        const QString stall = writeFile(QStringLiteral("many-stall-%1.jpg").arg(k),
                                        QByteArray("zk-test:stall") + QByteArray(64, char(k)));
        QVERIFY(!stall.isEmpty());
        bad.insert(paths.size());
        paths << stall << fixture(QString::fromLatin1(names[k % 4]));
    }
    const Request request = decodeRequest({QSize(40, 30)});
    AskingTogether asking(request, paths);
    const QList<Answer>& answers = asking.answers;
    const QList<bool>& answered = asking.answered;
    const auto soundIn = [&] {
        int sound = 0;
        for (qsizetype i : asking.order())
            sound += bad.contains(i) ? 0 : 1;
        return sound == paths.size() - bad.size();
    };
    bool soundFirst = false;
    QDeadlineTimer bound(300'000);
    while (asking.running() && !bound.hasExpired()) {
        if (!soundIn())
            continue;
        soundFirst = true;
        for (pid_t pid : PictureWorkers::Pids())
            if (stalled(pid))
                ::kill(pid, SIGKILL);
    }
    QVERIFY(soundFirst);
    QVERIFY(asking.result());
    QCOMPARE(asking.order().size(), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        if (bad.contains(i)) {
            QVERIFY2(!answered[i], qPrintable(paths[i]));
            QCOMPARE(PictureIO::Failure(answers[i].failure), PictureIO::Failure::NoAnswer);
            QVERIFY(PictureWorkers::MisbehavedBefore(paths[i]));
        } else {
            QVERIFY2(answered[i] && answers[i].ok && answers[i].images.size() == 1, qPrintable(paths[i]));
        }
    }
}

// Files that misbehaved before, asked again by as many callers as the pool
// runs workers, each stalling: a caller that asks for sound files meanwhile
// has them at once, not when the stalls meet their limits.
void TestBatches::filesAskedLastHoldNoSoundFileBack()
{
    PictureWorkers::EndIdleWorkers();
    const int most = qMax(2, QThread::idealThreadCount());
    QStringList stalls;
    for (int k = 0; k < most; ++k) {
        stalls << writeFile(QStringLiteral("last-stall-%1.jpg").arg(k),
                            QByteArray("zk-test:stall") + QByteArray(64, char(k)));
        QVERIFY(!stalls.last().isEmpty());
    }
    {
        // (each stalls once past a short wall-clock limit: misbehaved before)
        Request quick = decodeRequest({QSize(40, 30)});
        quick.wallMilliseconds = 1500;
        QList<Answer> answers;
        QList<bool> answered;
        QVERIFY(PictureWorkers::CallTogether(quick, stalls, answers, answered));
        for (const QString& stall : stalls)
            QVERIFY2(PictureWorkers::MisbehavedBefore(stall), qPrintable(stall));
    }
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 600, 600'000});
    const Request request = decodeRequest({QSize(40, 30)});
    const auto stalling = [] {
        int n = 0;
        for (pid_t pid : PictureWorkers::Pids())
            n += stalled(pid) ? 1 : 0;
        return n;
    };
    std::vector<std::unique_ptr<AskingTogether>> asked;
    for (const QString& stall : stalls)
        asked.push_back(std::make_unique<AskingTogether>(request, QStringList{stall}));
    QVERIFY(QTest::qWaitFor([&] { return stalling() == most; }, 300'000));

    PictureAnswers::Clear();
    const QStringList sound = {fixture(QStringLiteral("photo.jpg")), fixture(QStringLiteral("logo.png")),
                               fixture(QStringLiteral("picture.bmp")), fixture(QStringLiteral("picture.tif"))};
    AskingTogether asking(request, sound);
    QDeadlineTimer bound(120'000);
    while (asking.running() && !bound.hasExpired()) {
    }
    const bool soundFirst = !asking.running();
    const int stillStalling = stalling();
    // (the stalls ended from outside: each is asked once more, and stalls again)
    QDeadlineTimer ended(300'000);
    for (auto& a : asked)
        while (a->running() && !ended.hasExpired())
            for (pid_t pid : PictureWorkers::Pids())
                if (stalled(pid))
                    ::kill(pid, SIGKILL);
    QVERIFY(soundFirst);
    QCOMPARE(stillStalling, most);
    QVERIFY(asking.result());
    for (int i = 0; i < sound.size(); ++i)
        QVERIFY2(asking.answered[i] && asking.answers[i].ok && asking.answers[i].images.size() == 1, qPrintable(sound[i]));
    for (auto& a : asked) {
        QVERIFY(!a->running());
        QVERIFY(a->result());
        QVERIFY(!a->answered.first());
    }
}

// A worker started under other limits than today's is not handed a picture:
// a short CPU limit set for one question does not hold for the next.
void TestBatches::workerOfOtherLimitsTakesNoPicture()
{
    PictureWorkers::EndIdleWorkers();
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 1, 60'000});
    Answer answer;
    Request request = decodeRequest({QSize(40, 30)});
    PictureAnswers::Clear();
    QVERIFY(PictureWorkers::Call(request, fixture(QStringLiteral("photo.jpg")), QByteArray(), answer));
    const QList<pid_t> before = PictureWorkers::Pids();
    QCOMPARE(before.size(), 1);
    PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
    PictureAnswers::Clear();
    QVERIFY(PictureWorkers::Call(request, fixture(QStringLiteral("photo.jpg")), QByteArray(), answer));
    QCOMPARE(PictureWorkers::Pids().size(), 1);
    QVERIFY(PictureWorkers::Pids().first() != before.first());
}

int main(int argc, char** argv)
{
    // The test file that crashes a worker works only with this switch.
    qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");
    QCoreApplication app(argc, argv);
    TestBatches test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_batches.moc"
