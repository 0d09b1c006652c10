#include "KilledWrite.h"
#include "PinnedLocale.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zk;

class TestFileWriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup()
    {
        SetWriteFaultForTesting({});
        SetUnnamedFilesForTesting(true);
    }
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
    void producedFileReplacesOnlyWhenWhole_data();
    void producedFileReplacesOnlyWhenWhole();
    void partFileNames_data();
    void partFileNames();
    void killedReplaceLeavesOldFileAndNextReplaceClearsItsPart_data();
    void killedReplaceLeavesOldFileAndNextReplaceClearsItsPart();
    void folderClearingKeepsPartFilesOfRunningProcesses();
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

// The texts below are written as a C desktop shows them.
void TestFileWriter::initTestCase()
{
    PinCLocale();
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

void TestFileWriter::producedFileReplacesOnlyWhenWhole_data()
{
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");   // "" when the write succeeds
    for (const bool unnamed : {true, false}) {
        const char* way = unnamed ? "unnamed file" : "part file";
        QTest::addRow("%s: written whole", way) << unnamed << "ok" << "";
        QTest::addRow("%s: writer reports a failure part-way", way) << unnamed << "fails" << "Disk quota exceeded";
        QTest::addRow("%s: writer throws part-way", way) << unnamed << "throws" << "thrown";
        QTest::addRow("%s: disk full before writing", way) << unnamed << "fault" << "No space left on device";
    }
}

void TestFileWriter::producedFileReplacesOnlyWhenWhole()
{
    // A writer that writes a file by its name itself: it is given a new file
    // beside the target, and the target is replaced only once it succeeded.
    QFETCH(bool, unnamed);
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QVERIFY(WriteFileReplacing(path, "old book"));
    SetUnnamedFilesForTesting(unnamed);
    if (how == QLatin1String("fault"))
        SetWriteFaultForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
    QStringList given;
    auto produce = [&](const QString& name, QString* why) {
        given << name;
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write("new ");
        if (how == QLatin1String("throws"))
            throw std::runtime_error("thrown");
        if (how == QLatin1String("fails")) {
            *why = QStringLiteral("Disk quota exceeded");
            return false;
        }
        f.write("book");
        return f.flush();
    };
    QString why;
    bool written = false;
    try {
        written = WriteFileReplacingWith(path, produce, &why);
    } catch (const std::runtime_error& e) {
        why = QString::fromLatin1(e.what());
    }
    QCOMPARE(written, reason.isEmpty());
    QCOMPARE(why, reason);
    QCOMPARE(readAll(path), QByteArray(reason.isEmpty() ? "new book" : "old book"));
    QCOMPARE(given.size(), how == QLatin1String("fault") ? 0 : 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
}

void TestFileWriter::partFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("part");
    QTest::newRow("part file") << ".~4242-17.part" << true;
    QTest::newRow("no number") << ".~4242-.part" << false;
    QTest::newRow("no process") << ".~-17.part" << false;
    QTest::newRow("not digits") << ".~42x2-17.part" << false;
    QTest::newRow("three parts") << ".~4242-17-3.part" << false;
    QTest::newRow("not hidden") << "~4242-17.part" << false;
    QTest::newRow("other extension") << ".~4242-17.part.htm" << false;
    QTest::newRow("a page") << "dc1.htm" << false;
}

void TestFileWriter::partFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, part);
    QCOMPARE(IsPartFileName(name), part);
}

void TestFileWriter::killedReplaceLeavesOldFileAndNextReplaceClearsItsPart_data()
{
    QTest::addColumn<QString>("way");   // how the child writes
    QTest::newRow("unnamed file") << "";
    QTest::newRow("part file") << "part-file:";
}

void TestFileWriter::killedReplaceLeavesOldFileAndNextReplaceClearsItsPart()
{
    // A writer killed between naming its part file and the rename leaves the
    // old file whole and a part file beside it. The next process that
    // replaces a file in that folder removes the part files of processes
    // that ended (also one of its own process id, left by an earlier
    // process), not one of a process that still runs.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    {
        QFile old(path);   // not through the writer: this process has not been in the folder yet
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old version") == 11);
    }
    QString error;
    QFETCH(QString, way);
    const QString part = killedwrite::KillBeforeRename(way + path, &error);
    QVERIFY2(!part.isEmpty(), qPrintable(error));
    QCOMPARE(QFileInfo(part).absolutePath(), QFileInfo(path).absolutePath());
    QVERIFY(IsPartFileName(QFileInfo(part).fileName()));
    QCOMPARE(readAll(part), QByteArray("new version"));
    QCOMPARE(readAll(path), QByteArray("old version"));

    const QString running = QStringLiteral(".~%1-0.part").arg(::getppid());
    const QString earlierOfMine = QStringLiteral(".~%1-4000000000.part").arg(::getpid());
    for (const QString& name : {running, earlierOfMine}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(WriteFileReplacing(path, "third version"));
    QCOMPARE(readAll(path), QByteArray("third version"));
    QCOMPARE(leftovers(dir.path()), QStringList{running});
}

void TestFileWriter::folderClearingKeepsPartFilesOfRunningProcesses()
{
    // Clearing a folder of left part files (a publishing run's output) removes
    // those of ended processes, in subfolders too, and an earlier process's of
    // this process id; the part file of a child that still runs is its write
    // in progress and stays until the child has ended.
    const pid_t running = fork();
    if (running == 0) {
        for (;;)
            pause();
    }
    QVERIFY(running > 0);
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    QVERIFY(ended > 0);
    QCOMPARE(waitpid(ended, nullptr, 0), ended);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QString live = dir.filePath(QStringLiteral("sub/.~%1-3.part").arg(running));
    const QStringList gone = {dir.filePath(QStringLiteral("sub/.~%1-1.part").arg(ended)),
                              dir.filePath(QStringLiteral(".~%1-2.part").arg(ended)),
                              dir.filePath(QStringLiteral(".~%1-4000000000.part").arg(::getpid()))};
    for (const QString& name : gone + QStringList{live}) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QString why;
    const bool cleared = RemoveLeftPartFiles(dir.path(), &why);
    const bool liveKept = QFileInfo(live).isFile();
    ::kill(running, SIGKILL);
    QCOMPARE(waitpid(running, nullptr, 0), running);
    QVERIFY2(cleared, qPrintable(why));
    QVERIFY(liveKept);
    for (const QString& name : gone)
        QVERIFY2(!QFileInfo::exists(name), qPrintable(name));

    QVERIFY2(RemoveLeftPartFiles(dir.path(), &why), qPrintable(why));
    QVERIFY(!QFileInfo::exists(live));
}

int main(int argc, char** argv)
{
    // The child of the killed-write test replaces the file it is given (the
    // part-file way when asked).
    if (killedwrite::RunChildIfAsked(argc, argv, [](QString path) {
            const QLatin1String partFileWay("part-file:");
            if (path.startsWith(partFileWay)) {
                SetUnnamedFilesForTesting(false);
                path.remove(0, partFileWay.size());
            }
            WriteFileReplacing(path, "new version");
        }))
        return 3;
    QCoreApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFileWriter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filewriter.moc"
