// The memory a JPEG decode takes, measured: crafted JPEGs of 1, 3 and 4
// components, sequential and progressive, at sizes around the decode budget.
// Each is decoded in a child process, this program run again as
//
//     test_imaging_decodepeak --decode <file> <thumbnail | whole>
//
// which decodes it as the import makes a thumbnail (fitted into 105 x 105)
// or whole, and prints "reason: <the failure noted, or none>", "estimate:
// <the work pool's estimate in bytes>", "before: <VmRSS in kB just before the
// decode>", "peak: <VmHWM in kB>", "workers: <the picture workers' peaks in
// kB>" and "elapsed: <ms>". A decode is either refused as too large before it
// starts or takes no more than the budget, its worker no more than its memory
// limit; a whole decode no more than the pool's estimate.
#include "CraftedPictures.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/PictureWorkers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int kChildTimeoutMs = 120'000;
const QString kTaken = QStringLiteral("none");
const QString kTooLarge = QStringLiteral("the picture is too large to import");

int runDecode(const QString& file, const QString& mode)
{
    const qint64 estimate = PictureWorkPool::EstimateDecodeBytes(file);
    const qint64 before = ProcessStatusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    PictureIO::ClearFailure();
    const QImage image = mode == QLatin1String("whole") ? PictureClient::Decode(file) : PictureClient::Decode(file, QSize(105, 105));
    const QString reason = image.isNull() ? PictureIO::FailureReason(file) : kTaken;
    const qint64 own = ProcessStatusKb("VmHWM:");
    std::printf("reason: %s\nestimate: %lld\nbefore: %lld\npeak: %lld\nworkers: %lld\nelapsed: %lld\n", qPrintable(reason),
                estimate, before, own, ProcessTreePeakKb() - own, qint64(timer.elapsed()));
    std::fflush(stdout);
    return 0;
}

}  // namespace

class TestDecodePeak : public QObject {
    Q_OBJECT
private slots:
    void withinTheBudget_data();
    void withinTheBudget();

private:
    QTemporaryDir m_files;
};

void TestDecodePeak::withinTheBudget_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    const QList<int> grey = {0x11}, colour = {0x11, 0x11, 0x11}, halved = {0x22, 0x11, 0x11},
                     cmyk = {0x11, 0x11, 0x11, 0x11};
    const QString thumbnail = QStringLiteral("thumbnail"), whole = QStringLiteral("whole");
    // Progressive: the coefficients of every component, whatever the scale.
    // Every picture within the pixel limit fits the workers' budget, at any
    // scale; past it only frames whose decoders' memory alone exceeds it.
    QTest::newRow("grey, progressive, 10000 x 10000") << FrameJpeg(10000, 10000, grey, true) << thumbnail << kTaken;
    QTest::newRow("colour, progressive, 7800 x 7800") << FrameJpeg(7800, 7800, colour, true) << thumbnail << kTaken;
    QTest::newRow("colour, progressive, 10000 x 10000") << FrameJpeg(10000, 10000, colour, true) << thumbnail << kTaken;
    QTest::newRow("colour, progressive, 10000 x 10000, whole") << FrameJpeg(10000, 10000, colour, true) << whole << kTaken;
    QTest::newRow("colour, progressive, 16000 x 16000") << FrameJpeg(16000, 16000, colour, true) << thumbnail << kTooLarge;
    QTest::newRow("colour 4:2:0, progressive, 9000 x 9000")
        << FrameJpeg(9000, 9000, halved, true) << thumbnail << kTaken;
    QTest::newRow("CMYK, progressive, 6800 x 6800") << FrameJpeg(6800, 6800, cmyk, true) << thumbnail << kTaken;
    QTest::newRow("CMYK, progressive, 10000 x 10000") << FrameJpeg(10000, 10000, cmyk, true) << thumbnail << kTaken;
    QTest::newRow("CMYK, progressive, 10000 x 10000, whole") << FrameJpeg(10000, 10000, cmyk, true) << whole << kTaken;
    QTest::newRow("CMYK, progressive, 14000 x 14000") << FrameJpeg(14000, 14000, cmyk, true) << thumbnail << kTooLarge;
    QTest::newRow("colour, progressive, 6000 x 4000, whole") << FrameJpeg(6000, 4000, colour, true) << whole << kTaken;
    // Sequential: decoded line by line into the picture.
    QTest::newRow("colour 4:2:0, sequential, 9000 x 9000, whole")
        << FrameJpeg(9000, 9000, halved, false) << whole << kTaken;
    QTest::newRow("CMYK, sequential, 9000 x 9000, whole") << FrameJpeg(9000, 9000, cmyk, false) << whole << kTaken;
    QTest::newRow("CMYK, progressive, 6000 x 6000, whole") << FrameJpeg(6000, 6000, cmyk, true) << whole << kTaken;
}

void TestDecodePeak::withinTheBudget()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    const QString path = m_files.filePath(QStringLiteral("crafted.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--decode"), path, mode}, kChildTimeoutMs);
    if (!child.failure.isEmpty())
        QFAIL(qPrintable(child.failure));
    const auto said = [&](const char* key) { return child.said.value(QLatin1String(key)); };
    const qint64 grown = (said("peak").toLongLong() - said("before").toLongLong()) * 1024;
    const qint64 workers = said("workers").toLongLong() * 1024;
    qInfo("%s: %s; grew %lld MB, workers %lld MB, estimate %lld MB, %s ms", QTest::currentDataTag(),
          qPrintable(said("reason")), grown >> 20, workers >> 20, said("estimate").toLongLong() >> 20,
          qPrintable(said("elapsed")));
    QCOMPARE(said("reason"), reason);
    QVERIFY(said("before").toLongLong() > 0);
    if (reason == kTaken) {
        QVERIFY2(grown <= PictureIO::DecodeBudgetBytes(), qPrintable(QString::number(grown)));
        QVERIFY2(workers <= PictureWorkers::DefaultLimits().memoryBytes, qPrintable(QString::number(workers)));
        if (mode == QLatin1String("whole"))
            QVERIFY2(grown <= said("estimate").toLongLong(), qPrintable(QString::number(grown)));
    } else {
        QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(QString::number(grown)));   // refused before decoding
    }
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--decode") == 0)
        return runDecode(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestDecodePeak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_decodepeak.moc"
