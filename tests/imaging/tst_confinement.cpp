// The picture worker's confinement, tried from inside a worker: every call
// it refuses (a descriptor's owner or signal, O_ASYNC, which would have the
// system signal another process; new executable memory; a file's facts by
// its name) fails or ends the worker, and sound pictures are still taken.
// The worker serves from an empty root in namespaces of its own; where the
// system refuses those (here: the test switch that says so), under its
// filter alone, which the program tells once.
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkers.h"
#include "imaging/WorkerSandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString fixture(const QString& name)
{
    return QDir(qEnvironmentVariable("ZK_TEST_FIXTURES")).filePath(QStringLiteral("pictures/") + name);
}

const char kRefusedNamespaces[] = "ZOMELEKALTO_PICTURE_WORKER_NO_NAMESPACES";

// Whether this system lets a program make the namespaces the worker asks
// for (tried in a child process of one thread, as the worker tries).
bool systemGivesNamespaces()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program's warnings that the filter alone confines the workers.
std::atomic<int> g_filterAloneTold{0};
QtMessageHandler g_previousHandler = nullptr;

void countMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("filter alone")))
        ++g_filterAloneTold;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The namespace of `kind` the process is in ("user:[4026531837]").
QByteArray namespaceOf(const QString& process, const char* kind)
{
    char link[128] = {};
    const QByteArray path = QStringLiteral("/proc/%1/ns/%2").arg(process, QLatin1String(kind)).toLatin1();
    const ssize_t n = ::readlink(path.constData(), link, sizeof link - 1);
    return n > 0 ? QByteArray(link, int(n)) : QByteArray();
}

// The lines of /proc/PID/status and /proc/PID/limits a confined worker is
// told by: its filter, no new privileges and its memory limit.
struct Facts {
    QByteArray seccomp, noNewPrivs, dataLimit;
};

Facts factsOf(pid_t pid)
{
    Facts facts;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Seccomp:"))
                facts.seccomp = line.mid(8).trimmed();
            else if (line.startsWith("NoNewPrivs:"))
                facts.noNewPrivs = line.mid(11).trimmed();
        }
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (limits.open(QIODevice::ReadOnly))
        for (const QByteArray& line : limits.readAll().split('\n'))
            if (line.startsWith("Max data size"))
                facts.dataLimit = line.mid(13).simplified().split(' ').value(0);
    return facts;
}

// The processes `pid` forked that still run.
QList<pid_t> childrenOf(pid_t pid)
{
    QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<pid_t> children;
    if (list.open(QIODevice::ReadOnly))
        for (const QByteArray& word : list.readAll().simplified().split(' '))
            if (!word.isEmpty())
                children.append(pid_t(word.toInt()));
    return children;
}

}  // namespace

class TestConfinement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void emptyRootInNamespacesOfItsOwn_data();
    void emptyRootInNamespacesOfItsOwn();
    void refusedCallsFail_data();
    void refusedCallsFail();
    void workersForkedAheadAreConfined_data();
    void workersForkedAheadAreConfined();

private:
    // Sets or clears the switch that has workers act as if the system
    // refused them namespaces; false (the row skipped) when namespaces are
    // asked for and the system refuses them.
    bool useNamespaces(bool use);
    QTemporaryDir m_dir;
    bool m_namespacesGiven = false;
};

void TestConfinement::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!PictureWorkers::ProgramPath().isEmpty());
    m_namespacesGiven = systemGivesNamespaces();
    g_previousHandler = qInstallMessageHandler(countMessages);
}

void TestConfinement::cleanup()
{
    qunsetenv(kRefusedNamespaces);
    PictureWorkers::EndIdleWorkers();
}

bool TestConfinement::useNamespaces(bool use)
{
    if (use)
        qunsetenv(kRefusedNamespaces);
    else
        qputenv(kRefusedNamespaces, "1");
    PictureWorkers::EndIdleWorkers();
    return !use || m_namespacesGiven;
}

void TestConfinement::emptyRootInNamespacesOfItsOwn_data()
{
    QTest::addColumn<bool>("namespaces");
    // (In this order: the program tells of the filter alone once in its life.)
    QTest::newRow("namespaces of its own") << true;
    QTest::newRow("the system refuses them") << false;
}

// A worker serving a picture is in a user, mount, network and IPC namespace
// of its own with nothing in its root; without them it shares the program's,
// and the program says so once, however many workers it starts.
void TestConfinement::emptyRootInNamespacesOfItsOwn()
{
    QFETCH(bool, namespaces);
    if (!useNamespaces(namespaces))
        QSKIP("this system gives a program no namespaces of its own");
    const int toldBefore = g_filterAloneTold;
    for (int worker = 0; worker < 2; ++worker) {
        PictureWorkers::EndIdleWorkers();
        QVERIFY(!PictureClient::Decode(fixture(QStringLiteral("photo.jpg")), QSize(40, 30)).isNull());
        QCOMPARE(PictureWorkers::Pids().size(), 1);
        const QString pid = QString::number(PictureWorkers::Pids().first());
        for (const char* kind : {"user", "mnt", "net", "ipc"}) {
            const QByteArray ours = namespaceOf(QStringLiteral("self"), kind);
            const QByteArray its = namespaceOf(pid, kind);
            QVERIFY(!ours.isEmpty() && !its.isEmpty());
            QVERIFY2((its != ours) == namespaces, kind);
        }
        const QStringList root =
            QDir(QStringLiteral("/proc/%1/root/").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QCOMPARE(root.isEmpty(), namespaces);
    }
    QCOMPARE(g_filterAloneTold - toldBefore, namespaces ? 0 : 1);
}

void TestConfinement::refusedCallsFail_data()
{
    QTest::addColumn<bool>("namespaces");
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<bool>("goesThrough");
    for (const bool namespaces : {true, false}) {
        const char* under = namespaces ? "namespaces" : "filter alone";
        auto row = [&](const char* what, const char* call, bool goesThrough) {
            QTest::addRow("%s: %s", under, what) << namespaces << QByteArray(call) << goesThrough;
        };
        // The control: what the worker may do comes back as a picture.
        row("a descriptor's flags read", "flags", true);
        row("an owner set", "owner", false);
        row("an owner set, extended", "owner-ex", false);
        row("a signal set", "signal", false);
        row("O_ASYNC set", "async", false);
        row("another process signalled", "kill", false);
        row("memory mapped executable", "map-exec", false);
        row("memory made executable", "protect-exec", false);
        // (The filter cannot read a name: without an empty root a name finds
        // a file's facts, never what it holds.)
        if (namespaces)
            row("a file's facts by its name", "stat", false);
    }
}

// The worker tries the call from inside its confinement: a call that goes
// through has it decode a sound picture in place of the file. A refused one
// leaves the picture refused (the call failed, or ended the worker), the
// process it named alive, and the next sound picture taken.
void TestConfinement::refusedCallsFail()
{
    QFETCH(bool, namespaces);
    QFETCH(QByteArray, call);
    QFETCH(bool, goesThrough);
    if (!useNamespaces(namespaces))
        QSKIP("this system gives a program no namespaces of its own");
    // Another process of the user, the one the worker names.
    const pid_t other = ::fork();
    if (other == 0) {
        for (;;)
            ::pause();
    }
    QVERIFY(other > 0);
    const auto endOther = qScopeGuard([other] {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    });
    const QString secret = m_dir.filePath(QStringLiteral("secret"));
    {
        QFile f(secret);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not for the worker") > 0);
    }
    const QByteArray argument = call == "stat" ? QFile::encodeName(secret) : QByteArray::number(other);
    const QString path = m_dir.filePath(QStringLiteral("try-%1.png").arg(QString::fromLatin1(call)));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("zk-test:try:" + call + ":" + argument + QByteArray(64, '\0')) > 0);
    }

    const QImage image = PictureClient::Decode(path);
    QCOMPARE(!image.isNull(), goesThrough);
    if (goesThrough)
        QCOMPARE(image.size(), QSize(6, 4));
    QCOMPARE(::waitpid(other, nullptr, WNOHANG), 0);   // still alive

    PictureIO::ClearFailure();
    QVERIFY(!PictureClient::Decode(fixture(QStringLiteral("photo.jpg")), QSize(40, 30)).isNull());
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
}

void TestConfinement::workersForkedAheadAreConfined_data()
{
    QTest::addColumn<bool>("namespaces");
    QTest::newRow("namespaces of their own") << true;
    QTest::newRow("the system refuses them") << false;
}

// The workers the starter forks ahead, before any picture is asked of them,
// are confined as one started from nothing: under the filter, with no new
// privileges, the memory limit of the pool, in namespaces of their own with
// an empty root (where the system gives them); and the next picture is read
// by one of them.
void TestConfinement::workersForkedAheadAreConfined()
{
    QFETCH(bool, namespaces);
    if (!useNamespaces(namespaces))
        QSKIP("this system gives a program no namespaces of its own");
    const QString photo = fixture(QStringLiteral("photo.jpg"));
    QVERIFY(!PictureClient::Decode(photo, QSize(40, 30)).isNull());
    QCOMPARE(PictureWorkers::Pids().size(), 1);
    const pid_t serving = PictureWorkers::Pids().first();
    const pid_t starter = PictureWorkers::StarterPid();
    QVERIFY(starter > 0);
    QTRY_VERIFY_WITH_TIMEOUT(childrenOf(starter).size() >= 2, 30'000);
    const QList<pid_t> forked = childrenOf(starter);
    QVERIFY(forked.contains(serving));
    const QByteArray limit = WorkerSandbox::NoMemoryLimit()
                                 ? QByteArray("unlimited")
                                 : QByteArray::number(PictureWorkers::CurrentLimits().memoryBytes);
    for (pid_t pid : forked) {
        // (one forked just now may still be confining itself)
        QTRY_COMPARE_WITH_TIMEOUT(factsOf(pid).seccomp, QByteArray("2"), 30'000);
        QCOMPARE(factsOf(pid).noNewPrivs, QByteArray("1"));
        QCOMPARE(factsOf(pid).dataLimit, limit);
        const QString process = QString::number(pid);
        for (const char* kind : {"user", "mnt", "net", "ipc"})
            QVERIFY2((namespaceOf(process, kind) != namespaceOf(QStringLiteral("self"), kind)) == namespaces, kind);
        const QStringList root = QDir(QStringLiteral("/proc/%1/root/").arg(pid))
                                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QCOMPARE(root.isEmpty(), namespaces);
    }
    PictureWorkers::EndIdleWorkers();
    QVERIFY(!PictureClient::Decode(photo, QSize(40, 30)).isNull());
    QCOMPARE(PictureWorkers::Pids().size(), 1);
    QVERIFY(PictureWorkers::Pids().first() != serving);
    QVERIFY(forked.contains(PictureWorkers::Pids().first()));
}

int main(int argc, char** argv)
{
    // The test files that make a worker try a call work only with this switch.
    qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");
    QGuiApplication app(argc, argv);
    TestConfinement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_confinement.moc"
