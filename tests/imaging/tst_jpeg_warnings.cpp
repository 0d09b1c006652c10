// The picture routines take the JPEG decoder's warnings while they read a
// JPEG by a message handler and a logging filter of their own, installed at
// the first JPEG they read. Everything else still reaches the handler and
// the filter installed before them, from every thread, also while they are
// being installed: no message of another thread is lost, and a logging
// category made meanwhile gets the earlier filter's word.
//
// The installation happens once in a process, so each try runs in a child
// process, this program run again as
//
//     test_imaging_jpeg_warnings --install <JPEG file>
//
// which installs a counting handler and a filter that turns debug messages
// of "zk.try.*" off, sets threads sending messages and making categories,
// reads the JPEG (installing the routines' handler and filter) while they
// run, and prints "sent: <n>", "received: <n>" and "enabled: <n>" (categories
// that came out with debug messages on).
#include "CraftedPictures.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

std::atomic<qint64> g_received{0};
QtMessageHandler g_defaultHandler = nullptr;
QLoggingCategory::CategoryFilter g_defaultFilter = nullptr;

void countMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("try message")))
        ++g_received;
    else if (g_defaultHandler)
        g_defaultHandler(type, context, message);
}

void tryFilter(QLoggingCategory* category)
{
    if (g_defaultFilter)
        g_defaultFilter(category);
    if (qstrncmp(category->categoryName(), "zk.try.", 7) == 0)
        category->setEnabled(QtDebugMsg, false);
}

int runInstall(const QString& jpeg)
{
    g_defaultFilter = QLoggingCategory::installFilter(tryFilter);
    g_defaultHandler = qInstallMessageHandler(countMessage);
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::atomic<qint64> sent{0}, enabled{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ++running;
            for (int i = 0; !stop.load(); ++i) {
                if (t % 2 == 0) {
                    qWarning("try message %d", i);
                    ++sent;
                } else {
                    const QByteArray name = "zk.try." + QByteArray::number(t) + '.' + QByteArray::number(i);
                    const QLoggingCategory category(name.constData());
                    if (category.isDebugEnabled())
                        ++enabled;
                }
            }
        });
    while (running.load() < 4)
        std::this_thread::yield();
    PictureIO::ClearFailure();
    const bool read = !PictureClient::Decode(jpeg).isNull();
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    std::printf("read: %d\nsent: %lld\nreceived: %lld\nenabled: %lld\n", int(read), qint64(sent), qint64(g_received),
                qint64(enabled));
    std::fflush(stdout);
    return 0;
}

}  // namespace

class TestJpegWarnings : public QObject {
    Q_OBJECT
private slots:
    void othersKeepTheirHandlerAndFilter();
};

void TestJpegWarnings::othersKeepTheirHandlerAndFilter()
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("progressive.jpg"));
    QFile file(jpeg);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ManyScanJpeg(640, 480, 10));
    file.close();
    for (int run = 0; run < 40; ++run) {
        const MeasuredChild child = RunMeasuredChild({QStringLiteral("--install"), jpeg}, 60'000);
        if (!child.failure.isEmpty())
            QFAIL(qPrintable(child.failure));
        QCOMPARE(child.said.value(QStringLiteral("read")), QStringLiteral("1"));
        QVERIFY(child.said.value(QStringLiteral("sent")).toLongLong() > 0);
        QCOMPARE(child.said.value(QStringLiteral("received")), child.said.value(QStringLiteral("sent")));
        QCOMPARE(child.said.value(QStringLiteral("enabled")), QStringLiteral("0"));
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--install") == 0)
        return runInstall(QString::fromLocal8Bit(argv[2]));
    TestJpegWarnings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jpeg_warnings.moc"
