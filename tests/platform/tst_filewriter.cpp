#include "platform/Error.h"
#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zk;

class TestFileWriter : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetWriteFaultForTesting({}); }
    void writesAndReplacesWhole();
    void failedRewriteKeepsTheOldFile_data();
    void failedRewriteKeepsTheOldFile();
    void throwingFormNamesFileAndReason();
    void watchCollectsFailuresWhereCallersGoOn();
    void longNameStillWritten();
    void threadsReportToCaptureWatchAndRecorder();
    void writesBehindKeepOrderPerFile();
    void writesBehindThrowFirstFailureGiven();
    void writesBehindWithoutFinishStillReachTheWatch();
};

static QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

static QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

void TestFileWriter::writesAndReplacesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QVERIFY(WriteFileReplacing(path, "a long first version"));
    QVERIFY(WriteFileReplacing(path, "short"));
    QCOMPARE(readAll(path), QByteArray("short"));
    QVERIFY(WriteFileReplacing(path, QByteArray()));
    QCOMPARE(readAll(path), QByteArray());
    QVERIFY(leftovers(dir.path()).isEmpty());
}

void TestFileWriter::failedRewriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full part-way") << "fault";
    QTest::newRow("folder removed") << "folder";
    QTest::newRow("target is a folder") << "dir";
}

void TestFileWriter::failedRewriteKeepsTheOldFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    QString path = QDir(folder).filePath(QStringLiteral("page.htm"));
    QVERIFY(WriteFileReplacing(path, "old page"));
    if (how == QLatin1String("fault"))
        SetWriteFaultForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
    else if (how == QLatin1String("folder"))
        path = dir.filePath(QStringLiteral("gone/page.htm"));
    else
        path = folder;
    QString reason;
    QVERIFY(!WriteFileReplacing(path, "new page", &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(readAll(QDir(folder).filePath(QStringLiteral("page.htm"))), QByteArray("old page"));
    QVERIFY(leftovers(folder).isEmpty());
}

void TestFileWriter::throwingFormNamesFileAndReason()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone/x.htm"));
    try {
        WriteFileOrThrow(missing, "x");
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), RuntimeError::PathNotFound);
        QVERIFY(e.description().contains(QDir::toNativeSeparators(missing)));
        QVERIFY(e.description().contains(QStringLiteral("No such file or directory")));
    }
    SetWriteFaultForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
    try {
        WriteFileOrThrow(dir.filePath(QStringLiteral("y.htm")), "y");
        QFAIL("no error");
    } catch (const AppError& e) {
        QVERIFY(e.description().endsWith(QStringLiteral("y.htm: No space left on device")));
    }
}

void TestFileWriter::watchCollectsFailuresWhereCallersGoOn()
{
    QTemporaryDir dir;
    NoteWriteFailure(QStringLiteral("/nowhere"), QStringLiteral("ignored: no watch"));
    WriteFailureWatch outer;
    QVERIFY(WriteFileReplacing(dir.filePath(QStringLiteral("ok.htm")), "ok"));
    QVERIFY(!outer.failed());
    {
        WriteFailureWatch inner;
        WriteFileReplacing(dir.filePath(QStringLiteral("gone/a.htm")), "a");
        WriteFileReplacing(dir.filePath(QStringLiteral("gone/b.htm")), "b");
        QCOMPARE(inner.count(), 2);
        QCOMPARE(inner.firstFile(), dir.filePath(QStringLiteral("gone/a.htm")));
        QVERIFY(inner.message().startsWith(QStringLiteral("Could not write ")));
    }
    QVERIFY(!outer.failed());
    WriteFileReplacing(dir.filePath(QStringLiteral("gone/c.htm")), "c");
    QCOMPARE(outer.count(), 1);
}

void TestFileWriter::longNameStillWritten()
{
    // A name at the system's limit leaves no room for a part name built on
    // it: the part file has a short name of its own.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".htm"));
    QVERIFY(WriteFileReplacing(path, "x"));
    QCOMPARE(readAll(path), QByteArray("x"));
}

void TestFileWriter::threadsReportToCaptureWatchAndRecorder()
{
    // Work beside the run keeps its failures to itself (a capture on its
    // thread); other threads' failures reach the watch; every whole write,
    // on any thread, is recorded.
    QTemporaryDir dir;
    WriteFailureWatch watch;
    WrittenFilesRecorder recorder;
    bool captured = false, wrote = false;
    std::thread beside([&] {
        ThreadWriteFailureCapture capture;
        WriteFileReplacing(dir.filePath(QStringLiteral("gone/beside.jpg")), "x");
        wrote = WriteFileReplacing(dir.filePath(QStringLiteral("beside.jpg")), "x");
        captured = capture.failed();
    });
    beside.join();
    QVERIFY(wrote && captured);
    QVERIFY(!watch.failed());
    std::thread other([&] { WriteFileReplacing(dir.filePath(QStringLiteral("gone/other.htm")), "y"); });
    other.join();
    QCOMPARE(watch.count(), 1);
    QVERIFY(WriteFileReplacing(dir.filePath(QStringLiteral("page.htm")), "z"));
    QCOMPARE(recorder.files(), (QSet<QString>{dir.filePath(QStringLiteral("beside.jpg")), dir.filePath(QStringLiteral("page.htm"))}));
}

void TestFileWriter::writesBehindKeepOrderPerFile()
{
    // Many versions of a few files handed over at once: each file ends with
    // its last version; a write done at once of a file with jobs pending
    // waits for them (it is not overtaken by an older version).
    QTemporaryDir dir;
    WrittenFilesRecorder recorder;
    std::atomic<bool> release{false};
    {
        WriteBehind behind;
        QCOMPARE(WriteBehind::current(), &behind);
        for (int v = 0; v < 200; ++v)
            for (int f = 0; f < 5; ++f) {
                const QString path = dir.filePath(QStringLiteral("p%1.htm").arg(f));
                const QByteArray bytes = QByteArray::number(v);
                behind.submit(path, bytes.size(), [path, bytes] { WriteFileOrThrow(path, bytes); });
            }
        const QString slow = dir.filePath(QStringLiteral("slow.htm"));
        behind.submit(slow, 3, [slow, &release] {
            while (!release)
                std::this_thread::yield();
            WriteFileOrThrow(slow, "old");
        });
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release = true;
        });
        QVERIFY(WriteFileReplacing(slow, "new"));
        releaser.join();
        behind.finish();
        QCOMPARE(readAll(slow), QByteArray("new"));
    }
    QCOMPARE(WriteBehind::current(), nullptr);
    for (int f = 0; f < 5; ++f)
        QCOMPARE(readAll(dir.filePath(QStringLiteral("p%1.htm").arg(f))), QByteArray("199"));
    QCOMPARE(recorder.files().size(), 6);
    QVERIFY(leftovers(dir.path()).isEmpty());
}

void TestFileWriter::writesBehindThrowFirstFailureGiven()
{
    // finish() throws the error the first failed job (in the order given)
    // would have thrown at once; the other files are written. A second
    // WriteBehind on the same thread joins the first.
    QTemporaryDir dir;
    SetWriteFaultForTesting([](const QString& path) {
        return path.endsWith(QLatin1String("bad1.htm")) || path.endsWith(QLatin1String("bad2.htm"))
                   ? QStringLiteral("No space left on device")
                   : QString();
    });
    WriteBehind outer;
    {
        WriteBehind inner;
        QCOMPARE(WriteBehind::current(), &inner);
        for (const char* name : {"a.htm", "bad1.htm", "b.htm", "bad2.htm", "c.htm"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            inner.submit(path, 1, [path] { WriteFileOrThrow(path, "x"); });
        }
        try {
            inner.finish();
            QFAIL("no error thrown");
        } catch (const AppError& e) {
            QVERIFY2(e.description().endsWith(QStringLiteral("bad1.htm: No space left on device")), qPrintable(e.description()));
        }
    }
    QCOMPARE(WriteBehind::current(), &outer);
    outer.finish();   // the failures were answered once
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        QCOMPARE(readAll(dir.filePath(QString::fromLatin1(name))), QByteArray("x"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad1.htm"))));
    QVERIFY(leftovers(dir.path()).isEmpty());
}

void TestFileWriter::writesBehindWithoutFinishStillReachTheWatch()
{
    // A builder that ends by an error of its own leaves without finish():
    // the jobs are done all the same, and a failed write reaches the watch
    // in force. On a thread that keeps its failures to itself, the jobs are
    // done at once.
    QTemporaryDir dir;
    WriteFailureWatch watch;
    {
        WriteBehind behind;
        const QString gone = dir.filePath(QStringLiteral("gone/a.htm"));
        const QString ok = dir.filePath(QStringLiteral("ok.htm"));
        behind.submit(gone, 1, [gone] { WriteFileOrThrow(gone, "x"); });
        behind.submit(ok, 1, [ok] { WriteFileOrThrow(ok, "x"); });
    }
    QCOMPARE(watch.count(), 1);
    QCOMPARE(watch.firstFile(), dir.filePath(QStringLiteral("gone/a.htm")));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("ok.htm"))), QByteArray("x"));

    bool threwAtOnce = false, captured = false;
    std::thread beside([&] {
        ThreadWriteFailureCapture capture;
        WriteBehind behind;
        const QString gone = dir.filePath(QStringLiteral("gone/b.htm"));
        try {
            behind.submit(gone, 1, [gone] { WriteFileOrThrow(gone, "x"); });
        } catch (const AppError&) {
            threwAtOnce = true;
        }
        behind.finish();
        captured = capture.failed();
    });
    beside.join();
    QVERIFY(threwAtOnce && captured);
    QCOMPARE(watch.count(), 1);
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
