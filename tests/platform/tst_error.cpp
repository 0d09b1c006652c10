// A failed file operation is reported with the system's reason and the
// run-time number callers rely on, however the caller failed (a Qt call that
// left another error number behind included).
#include "platform/Error.h"
#include "PinnedLocale.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <sys/mount.h>

using namespace zk;

namespace {

// A read-only file system at `folder` (a small tmpfs); false where mounting
// is not allowed.
bool mountReadOnly(const QString& folder)
{
    QDir().mkpath(folder);
    return ::mount("zk-error-test", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
}

}  // namespace

class TestError : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failedOperationNamesTheSystemsReason_data();
    void failedOperationNamesTheSystemsReason();
};

// The texts below are written as a C desktop shows them.
void TestError::initTestCase()
{
    PinCLocale();
}

void TestError::failedOperationNamesTheSystemsReason_data()
{
    QTest::addColumn<QString>("where");       // "ro": on a read-only file system; "file": below a file; "" plain folder
    QTest::addColumn<QString>("operation");   // what is tried on <where>/a/b
    QTest::addColumn<int>("stale");           // an error number left behind before the call (0: none)
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder on a read-only file system") << "ro" << "create the folder" << 0 << 70 << "Read-only file system";
    QTest::newRow("... after a lookup left ENOENT") << "ro" << "create the folder" << int(ENOENT) << 70
                                                    << "Read-only file system";
    QTest::newRow("file written on a read-only file system") << "ro" << "write" << 0 << 70 << "Read-only file system";
    QTest::newRow("... the caller passing Qt's reason") << "ro" << "Read-only file system" << 0 << 70
                                                        << "Read-only file system";
    QTest::newRow("folder below a file") << "file" << "create the folder" << 0 << 76 << "Not a directory";
    QTest::newRow("file read below a file") << "file" << "read" << 0 << 76 << "Not a directory";
    QTest::newRow("file missing") << "" << "read" << 0 << 76 << "No such file or directory";
    QTest::newRow("file missing, folder there") << "" << "read file" << 0 << 53 << "No such file or directory";
    QTest::newRow("full disk told by the call") << "" << "write" << int(ENOSPC) << 61 << "No space left on device";
}

void TestError::failedOperationNamesTheSystemsReason()
{
    QFETCH(QString, where);
    QFETCH(QString, operation);
    QFETCH(int, stale);
    QFETCH(int, number);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QString base = dir.path();
    if (where == QLatin1String("ro")) {
        base = dir.filePath(QStringLiteral("ro"));
        if (!mountReadOnly(base))
            QSKIP("a read-only file system cannot be mounted here");
    } else if (where == QLatin1String("file")) {
        base = dir.filePath(QStringLiteral("plain.txt"));
        QFile f(base);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const auto unmount = qScopeGuard([&] {
        if (where == QLatin1String("ro"))
            ::umount2(QFile::encodeName(base).constData(), MNT_DETACH);
    });
    QString path = base + QStringLiteral("/a/b");
    if (operation == QLatin1String("read file")) {
        QDir().mkpath(base + QStringLiteral("/a"));
    }

    // The real call fails first, as in the program.
    bool failed = false;
    if (operation == QLatin1String("create the folder")) {
        failed = !QDir().mkpath(path);
    } else if (operation == QLatin1String("write") || operation == QLatin1String("Read-only file system")) {
        path = base + QStringLiteral("/b");
        QFile f(path);
        failed = !f.open(QIODevice::WriteOnly) || stale == ENOSPC;
    } else {
        QFile f(path);
        failed = !f.open(QIODevice::ReadOnly);
    }
    QVERIFY(failed);
    if (stale)
        errno = stale;
    try {
        throwFileError(path, operation);
        QFAIL("nothing thrown");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), number);
        QCOMPARE(e.source(), kRuntimeSource);
        QVERIFY2(e.description().startsWith(reason + QStringLiteral(": ") + path), qPrintable(e.description()));
        QVERIFY2(e.description().contains(operation), qPrintable(e.description()));
    }
}

QTEST_MAIN(TestError)
#include "tst_error.moc"
