#include "imaging/PictureWorkers.h"

#include "imaging/AnswerPixels.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/WorkerProcess.h"
#include "imaging/WorkerProtocol.h"
#include "imaging/WorkerSandbox.h"
#include "imaging/cGDIP.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <array>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace PictureWorkers {

using namespace Protocol;

namespace {

std::atomic<bool> g_inProcess{false};

constexpr qint64 kDefaultMemoryBytes = PictureIO::kDefaultWorkerMemoryBytes;
// Three times and more what the costliest sound picture took on a busy
// machine (a whole progressive CMYK photo of 100 megapixels: 15 s of CPU time
// in its worker, 44 s to answer at a load of 25 to 30 on 8 cores): a picture
// that meets a limit here costs too much now, it is not therefore broken.
constexpr int kDefaultCpuSeconds = 60;
constexpr int kDefaultWallMs = 300'000;

std::mutex g_limitsMutex;
Limits g_limits{kDefaultMemoryBytes, kDefaultCpuSeconds, kDefaultWallMs};
// Counts the changes of g_limits: a worker started under other limits than
// today's is ended rather than handed a picture.
std::atomic<quint64> g_limitsGeneration{0};

// The wall-clock limit of the calling thread's ScopedWallLimit (0: none).
thread_local int t_wallMilliseconds = 0;

// The pool whose task the calling thread runs (ScopedPoolTask), and whether
// it gave its place there back for now (PlaceGivenBack).
thread_local QThreadPool* t_pool = nullptr;
thread_local bool t_placeGivenBack = false;

// While it lives, the calling thread's place in its pool is given back: the
// pool may run one task more meanwhile. Nested ones do nothing.
class PlaceGivenBack {
public:
    PlaceGivenBack()
    {
        if (!t_pool || t_placeGivenBack)
            return;
        t_pool->releaseThread();
        t_placeGivenBack = m_gave = true;
    }
    ~PlaceGivenBack()
    {
        if (!m_gave)
            return;
        t_pool->reserveThread();
        t_placeGivenBack = false;
    }
    PlaceGivenBack(const PlaceGivenBack&) = delete;
    PlaceGivenBack& operator=(const PlaceGivenBack&) = delete;

private:
    bool m_gave = false;
};

// Whether the calling thread asks for a file that misbehaved before: its
// worker counts among those on slow files from the start (see Pool::take).
thread_local bool t_askingLast = false;
// Whether the calling thread holds a place among the workers on slow files,
// waited for before its call (see Pool::awaitSlowPlace), which the worker it
// takes then fills.
thread_local bool t_slowPlace = false;

// ---- Opening what is handed to a worker ---------------------------------

// The file at `path` opened as the picture routines open it, read from its
// start by the worker; else -1 with the failure noted (a name that names
// nothing as missing; OpenPictureFile notes every other reason itself: a
// folder as no regular file, a refusal as denied, an I/O error as a read
// error, none of them to be overwritten here).
int openPicture(const QString& path)
{
    bool missing = false;
    const int fd = PictureIO::OpenPictureFile(path, &missing);
    if (fd < 0) {
        // (a read error only where the opening noted nothing of its own)
        if (missing)
            PictureIO::NoteFailure(PictureIO::Failure::Missing);
        else if (PictureIO::LastFailure() == PictureIO::Failure::None || PictureIO::LastFailure() == PictureIO::Failure::Unreadable)
            PictureIO::NoteFailure(PictureIO::Failure::ReadError);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A memory file holding `bytes`; -1 when none can be made.
int memoryFileOf(const QByteArray& bytes)
{
    const int fd = ::memfd_create("zk-picture", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(left));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ::close(fd);
            return -1;
        }
        p += w;
        left -= w;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// ---- The pool of workers --------------------------------------------------

using Worker = WorkerProcess::Process;

// ---- The starter -----------------------------------------------------------
//
// A worker started from nothing loads some sixty libraries and tries every
// decoder before it confines itself: about 80 ms of CPU time, paid again for
// each worker that a bad file ends. A starter (the helper program run once
// with --starter) loads them once, never confined and never handed a
// picture, and forks each new worker from itself; the new worker limits
// itself, enters namespaces of its own, confines itself and says it is ready
// as one started from nothing does. Between asks the starter forks a few
// workers ahead with the limits of the latest ask, so that the next ones
// come ready at once (their sockets are handed over with the answer). Only
// the starter may reap its workers,
// and it does so when told, after the program saw the worker end through its
// process descriptor. Its workers end with it; how one of them ended is then
// not known, and is taken as an end from outside (no verdict). When no
// starter can be had (a worker program that does not serve as one, a
// system without process descriptors), workers are started from nothing.

class Starter final : public WorkerProcess::Parent {
public:
    explicit Starter(const Worker& self) : m_self(self) {}
    ~Starter() override { WorkerProcess::End(m_self); }

    pid_t pid() const { return m_self.pid; }

    // Whether new workers are forked from it: not once it ended, nor once it
    // was late with one (a new starter forks them; this one still reaps its
    // own, and ends when none of them runs).
    bool usable() const { return !m_gone && !m_late; }   // (not held back by an ask)

    // A worker forked with `limits`, not yet ready; an invalid one when the
    // starter did not fork one within half the time to `deadline` (the
    // other half is left for a worker started from nothing).
    Worker fork(const Limits& limits, const QDeadlineTimer& deadline, const std::shared_ptr<Starter>& self)
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return Worker();
        qint64 value = -1;
        int handed = -1;   // (the socket of a worker the starter forked ahead)
        const qint64 left = deadline.remainingTime();
        const QDeadlineTimer half(left < 0 ? kStarterBoundMs : qMin<qint64>(left / 2, kStarterBoundMs));
        // (Another thread's ask that takes long holds this one back no
        // longer than its half.)
        std::unique_lock lock(m_mutex, std::defer_lock);
        if (lock.try_lock_until(half.deadline<std::chrono::steady_clock>())) {
            sendLetGoLocked();
            const QByteArray ask = "fork " + QByteArray::number(++m_seq) + ' ' + QByteArray::number(limits.memoryBytes)
                                   + ' ' + QByteArray::number(limits.cpuSeconds);
            if (m_gone || m_late)
                ;   // (not asked: a new starter forks the workers)
            else if (!WorkerProcess::SendFrame(m_self.sock, ask, {sv[1]}))
                goneLocked();
            else if (!answerLocked(half, value, &handed) && !m_gone)
                m_late = true;
            lock.unlock();
        }
        ::close(sv[1]);
        if (handed >= 0)
            ::close(sv[0]);
        Worker w;
        w.pid = pid_t(value);
        w.sock = handed >= 0 ? handed : sv[0];
        w.parent = self;
        if (value > 0)
            w.pidfd = int(::syscall(SYS_pidfd_open, w.pid, 0));
        if (value <= 0 || w.pidfd < 0) {
            // (A worker forked but not to be watched is ended.)
            if (value > 0)
                ::kill(w.pid, SIGKILL);   // (not reaped yet: the number is its own)
            ::close(w.sock);
            if (value > 0)
                reap(w.pid);
            return Worker();
        }
        return w;
    }

    int reap(pid_t pid) override
    {
        std::lock_guard lock(m_mutex);
        sendLetGoLocked();
        qint64 status = -1;
        const QByteArray ask = "reap " + QByteArray::number(++m_seq) + ' ' + QByteArray::number(pid);
        // (It answers at once: the worker has ended.)
        if (m_gone || !WorkerProcess::SendFrame(m_self.sock, ask)
            || !answerLocked(QDeadlineTimer(kStarterBoundMs), status)) {
            goneLocked();
            return SIGKILL;   // (as a wait status: killed by its parent's end)
        }
        return status == -1 ? SIGKILL : int(status);
    }

    // (Told to the starter with the next ask: the caller may hold the pool,
    // and an ask of another thread may take long.)
    void letGo(pid_t pid) override
    {
        std::lock_guard lock(m_letGoMutex);
        m_letGo.push_back(pid);
    }

private:
    // The workers let go are reaped; their answers are read past by the
    // ask that follows.
    void sendLetGoLocked()
    {
        std::vector<pid_t> pids;
        {
            std::lock_guard lock(m_letGoMutex);
            pids.swap(m_letGo);
        }
        for (pid_t pid : pids) {
            const QByteArray ask = "reap " + QByteArray::number(++m_seq) + ' ' + QByteArray::number(pid);
            if (!m_gone && !WorkerProcess::SendFrame(m_self.sock, ask))
                goneLocked();
        }
    }

    // How long the starter may take to answer a reap or to end.
    static constexpr int kStarterBoundMs = 30'000;

    // The answer to the ask numbered m_seq (answers to earlier asks that
    // were let go are read past), and the descriptor passed with it into
    // `passed` when asked for (-1: none). False when none came within
    // `deadline`; a starter whose stream ended or broke is gone.
    bool answerLocked(const QDeadlineTimer& deadline, qint64& value, int* passed = nullptr)
    {
        for (;;) {
            QByteArray said;
            QList<int> fds;
            if (!WorkerProcess::RecvFrame(m_self.sock, said, &fds, deadline)) {
                if (!deadline.hasExpired() || WorkerProcess::PeerEnded(m_self.sock))
                    goneLocked();
                return false;
            }
            const qsizetype space = said.indexOf(' ');
            bool okSeq = false, okValue = false;
            const qint64 seq = said.left(space).toLongLong(&okSeq);
            value = said.mid(space + 1).toLongLong(&okValue);
            if (space < 0 || !okSeq || !okValue || seq > m_seq) {
                for (int fd : fds)
                    ::close(fd);
                goneLocked();
                return false;
            }
            if (seq == m_seq && passed && !fds.isEmpty())
                *passed = fds.takeFirst();
            for (int fd : fds)
                ::close(fd);
            if (seq == m_seq)
                return true;
        }
    }

    // The starter is ended (its workers end with it) and never asked again.
    void goneLocked()
    {
        if (m_gone)
            return;
        m_gone = true;
        WorkerProcess::End(m_self);
        m_self.sock = -1;
        m_self.pid = -1;
    }

    std::timed_mutex m_mutex;
    std::mutex m_letGoMutex;
    std::vector<pid_t> m_letGo;
    Worker m_self;
    qint64 m_seq = 0;
    std::atomic<bool> m_gone{false};   // (written with m_mutex held)
    std::atomic<bool> m_late{false};
};

// The starters, one for each worker program and environment (a worker sees
// the environment of when it was started): the one in use now, one being
// started, or none to be had for that program.
struct Starters {
    std::mutex mutex;
    struct Entry {
        std::shared_ptr<Starter> starter;
        bool starting = false;
        bool refused = false;
        int killedBeforeReady = 0;   // (in a row: reset once one is ready)
    };
    // How many starters in a row may be ended by a signal before they are
    // ready (killed from outside, by the system's memory killer, or crashing
    // on their own) before none is started again for that program.
    static constexpr int kStarterTries = 3;
    std::map<QByteArray, Entry> entries;
    QByteArray latest;

    static Starters& instance()
    {
        static Starters* all = new Starters;   // (never destroyed, as the pool)
        return *all;
    }

    static QByteArray keyOf(const QByteArray& program)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(program);
        for (char** e = environ; e && *e; ++e)
            hash.addData(QByteArrayView(*e, qsizetype(std::strlen(*e)) + 1));
        return hash.result();
    }

    // The starter to fork a worker of `program` from, started now when none
    // runs (waiting for it at most until `deadline`); none while another
    // thread starts it, or when none can be had.
    std::shared_ptr<Starter> forProgram(const QByteArray& program, const QDeadlineTimer& deadline)
    {
        // (Without process descriptors a forked worker could not be waited for.)
        static const bool descriptors = [] {
            const int fd = int(::syscall(SYS_pidfd_open, ::getpid(), 0));
            if (fd >= 0)
                ::close(fd);
            return fd >= 0;
        }();
        if (!descriptors)
            return nullptr;
        const QByteArray key = keyOf(program);
        {
            std::lock_guard lock(mutex);
            Entry& e = entries[key];
            if (e.refused || e.starting)
                return nullptr;
            if (e.starter && e.starter->usable())
                return e.starter;
            e.starter.reset();
            e.starting = true;
        }
        Worker self = WorkerProcess::Spawn(program, {QByteArrayLiteral("--starter"), QByteArray::number(kSocketFd)},
                                           kSocketFd);
        QByteArray said;
        int passed = -1;
        const QDeadlineTimer bound = qMin(deadline, QDeadlineTimer(30'000));
        const bool ready = self.valid() && recvFrame(self.sock, said, &passed, bound) && passed < 0
                           && said == kReadyWord;
        if (passed >= 0)
            ::close(passed);
        const bool late = self.valid() && !ready && bound.hasExpired() && !WorkerProcess::PeerEnded(self.sock);
        const int status = !ready && self.valid() ? WorkerProcess::End(self) : -1;
        const bool killed = !ready && !late && status != -1 && WIFSIGNALED(status);
        std::shared_ptr<Starter> made = ready ? std::make_shared<Starter>(self) : nullptr;
        std::vector<std::shared_ptr<Starter>> dropped;   // (ended outside the lock, once unused)
        std::lock_guard lock(mutex);
        Entry& e = entries[key];
        e.starting = false;
        // (One that could not be started, or ended by itself saying it
        // cannot serve as a starter, is not asked again; one that was only
        // late is, and one ended by a signal before it was ready is until
        // that happened kStarterTries times in a row.)
        e.killedBeforeReady = ready ? 0 : e.killedBeforeReady + (killed ? 1 : 0);
        e.refused = !ready && !late && (!killed || e.killedBeforeReady >= kStarterTries);
        e.starter = made;
        if (made) {
            // The starters of other environments are let go: each ends
            // once no worker forked from it runs.
            for (auto& [other, entry] : entries)
                if (other != key && entry.starter)
                    dropped.push_back(std::move(entry.starter));
            latest = key;
        }
        return made;
    }

    pid_t latestPid()
    {
        std::lock_guard lock(mutex);
        const auto it = entries.find(latest);
        return it != entries.end() && it->second.starter && it->second.starter->usable() ? it->second.starter->pid()
                                                                                           : -1;
    }
};

// Under the workers' test switch, ZOMELEKALTO_PICTURE_WORKER_NO_STARTER=1
// starts every new worker from nothing (read at each start: a benchmark
// compares the two ways in one run).
bool startersOff()
{
    return qEnvironmentVariableIntValue("ZOMELEKALTO_PICTURE_WORKER_TESTING") == 1
           && qEnvironmentVariableIntValue("ZOMELEKALTO_PICTURE_WORKER_NO_STARTER") == 1;
}

class Pool {
public:
    static Pool& instance()
    {
        // Never destroyed: threads may still ask while the program ends; the
        // workers end themselves when their socket closes with the process.
        static Pool* pool = new Pool;
        return *pool;
    }

    // An idle worker that is still alive, or a new one when fewer than the
    // most run; waits for one otherwise, until `deadline`. With `fresh`, a
    // newly started worker (an idle one is ended to make room for it). An
    // invalid worker when none can be started, or none came free in time
    // (`timedOut` then set).
    //
    // A worker taken for a file that misbehaved before (`slow`) counts among
    // the ones on slow files from the start: it waits for a place among those,
    // and the files asked first keep every other place.
    Worker take(const QDeadlineTimer& deadline, bool fresh, bool* timedOut, bool slow = false)
    {
        *timedOut = false;
        const bool reserved = slow && t_slowPlace;
        std::unique_lock lock(m_mutex);
        for (;;) {
            reapIdleLocked();
            if (!m_idle.empty() && generationOf(m_idle.back().pid) != g_limitsGeneration.load()) {
                endLastIdle(lock);   // (started under other limits than today's)
                continue;
            }
            const bool room = !slow || reserved || slowLocked() < most();
            if (room && !fresh && !m_idle.empty()) {
                Worker w = m_idle.back();
                m_idle.pop_back();
                if (slow)
                    m_slow.push_back(w.pid);
                if (reserved)
                    fillSlowPlaceLocked();
                wakeWatcher();
                return w;
            }
            if (room && (slow || regularLocked() < most()) && m_live < 2 * most())
                break;
            if (room && fresh && !m_idle.empty()) {
                endLastIdle(lock);
                continue;
            }
            if (deadline.hasExpired()) {
                *timedOut = true;
                return Worker();
            }
            if (deadline.isForever())
                m_free.wait(lock);
            else
                m_free.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
        }
        ++m_live;
        if (slow)
            ++m_slowStarting;
        if (reserved)
            fillSlowPlaceLocked();
        const quint64 generation = g_limitsGeneration.load();
        const Limits limits = CurrentLimits();
        lock.unlock();
        Worker w = start(limits, deadline);
        lock.lock();
        if (slow)
            --m_slowStarting;
        if (!w.valid()) {
            --m_live;
            m_free.notify_all();
            *timedOut = deadline.hasExpired();
            return Worker();
        }
        m_pids.push_back(w.pid);
        if (slow)
            m_slow.push_back(w.pid);
        m_generations[w.pid] = generation;
        return w;
    }

    // The workers that count against the most that run: every one not on a
    // slow file (nor being started for one).
    int regularLocked() const { return m_live - int(m_slow.size()) - m_slowStarting; }
    // The places among the workers on slow files that are taken or promised.
    int slowLocked() const { return int(m_slow.size()) + m_slowStarting + m_slowPromised; }

    // A place among the workers on slow files for the calling thread's next
    // worker, waited for without a bound (as a turn is) and given back by
    // leaveSlowPlace unless a worker filled it.
    void awaitSlowPlace()
    {
        std::unique_lock lock(m_mutex);
        m_free.wait(lock, [this] { return slowLocked() < most(); });
        ++m_slowPromised;
        t_slowPlace = true;
    }
    void leaveSlowPlace()
    {
        if (!t_slowPlace)
            return;
        {
            std::lock_guard lock(m_mutex);
            fillSlowPlaceLocked();
        }
        m_free.notify_all();
    }

    // Starts one worker more, on a thread of its own, to wait idle for the
    // next exchange of a many-file question: one whose worker crashed, or
    // whose files are handed on from a slow one, then finds a worker ready
    // rather than waiting for one to start. Only when none is idle or being
    // started and fewer than the most run.
    void startSpare()
    {
        if (ProgramPath().isEmpty())
            return;
        {
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty() || m_sparesStarting > 0 || regularLocked() >= most()
                || m_live >= 2 * most())
                return;
            ++m_live;
            ++m_sparesStarting;
        }
        try {
            std::thread([this] {
                const quint64 generation = g_limitsGeneration.load();
                const Limits limits = CurrentLimits();
                // (a spare not ready within half a minute is ended: nobody waits on it)
                const Worker w = start(limits, QDeadlineTimer(qBound(1, limits.wallMilliseconds, 30'000)));
                std::unique_lock lock(m_mutex);
                if (!w.valid()) {
                    --m_live;
                    --m_sparesStarting;
                    m_free.notify_all();
                    m_sparesDone.notify_all();
                    return;
                }
                m_pids.push_back(w.pid);
                m_generations[w.pid] = generation;
                lock.unlock();
                giveBack(w);
                lock.lock();
                --m_sparesStarting;   // (idle now: endIdle may go on)
                m_sparesDone.notify_all();
            }).detach();
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                --m_sparesStarting;
                --m_live;
            }
            m_free.notify_all();
            m_sparesDone.notify_all();
        }
    }

    void giveBack(const Worker& w)
    {
        lookAtConfinement(w.pid);
        std::lock_guard lock(m_mutex);
        m_slow.erase(std::remove(m_slow.begin(), m_slow.end(), w.pid), m_slow.end());
        m_idle.push_back(w);
        reapIdleLocked();
        m_free.notify_all();
        watchIdleLocked();
        wakeWatcher();
    }

    // Ends a worker that passed a limit, crashed or answered out of order;
    // how it ended (a wait status, -1 when unknown).
    int end(const Worker& w)
    {
        const int status = WorkerProcess::End(w);
        std::lock_guard lock(m_mutex);
        forgetLocked(w.pid);
        return status;
    }

    // A worker taken that works on one slow file alone: it no longer counts
    // against the most that run (up to as many again), so that the files
    // handed on from it find workers of their own. False when as many slow
    // ones as the most that run work already: the caller lets the file go
    // for now (it ends the worker and asks the file again after the rest).
    bool setSlow(const Worker& w)
    {
        {
            std::lock_guard lock(m_mutex);
            if (slowLocked() >= most())
                return false;
            m_slow.push_back(w.pid);
        }
        m_free.notify_all();
        return true;
    }

    void endIdle()
    {
        std::vector<Worker> idle;
        {
            // (a spare being started is ended with the idle ones)
            std::unique_lock lock(m_mutex);
            m_sparesDone.wait(lock, [this] { return m_sparesStarting == 0; });
            idle.swap(m_idle);
        }
        for (const Worker& w : idle)
            end(w);
    }

    QList<pid_t> pids()
    {
        std::lock_guard lock(m_mutex);
        reapIdleLocked();
        return QList<pid_t>(m_pids.begin(), m_pids.end());
    }

private:
    static int most() { return qMax(2, QThread::idealThreadCount()); }

    // A new worker that said it is ready (confined, its decoders loaded)
    // within `deadline`; an invalid worker otherwise. One that ends, or says
    // anything else, before it is ready has read nothing: it is ended and no
    // picture is judged by it.
    static Worker start(const Limits& limits, const QDeadlineTimer& deadline)
    {
        const QString program = ProgramPath();
        if (program.isEmpty())
            return Worker();
        const QByteArray path = QFile::encodeName(program);
        Worker w;
        if (!startersOff())
            if (const std::shared_ptr<Starter> starter = Starters::instance().forProgram(path, deadline))
                w = starter->fork(limits, deadline, starter);
        if (!w.valid())
            w = WorkerProcess::Spawn(path,
                                     {QByteArrayLiteral("--serve"), QByteArray::number(kSocketFd),
                                      QByteArray::number(limits.memoryBytes), QByteArray::number(limits.cpuSeconds)},
                                     kSocketFd);
        if (!w.valid())
            return w;
        QByteArray said;
        int passed = -1;
        const bool ready = recvFrame(w.sock, said, &passed, deadline) && passed < 0 && said == kReadyWord;
        if (passed >= 0)
            ::close(passed);
        if (!ready) {
            const int status = WorkerProcess::End(w);
            tellNotReady(status, deadline.hasExpired());
            return Worker();
        }
        return w;
    }

    // Says once why a worker was not ready (on the program's error output).
    static void tellNotReady(int status, bool late)
    {
        static std::once_flag told;
        std::call_once(told, [status, late] {
            if (late)
                qWarning("The picture worker %s was not ready in time: pictures are not judged.", kProgramName);
            else if (status != -1 && WIFEXITED(status))
                qWarning("The picture worker %s ended with status %d before it was ready: pictures are not judged.",
                         kProgramName, WEXITSTATUS(status));
            else if (status != -1 && WIFSIGNALED(status))
                qWarning("The picture worker %s ended by signal %d before it was ready: pictures are not judged.",
                         kProgramName, WTERMSIG(status));
            else
                qWarning("The picture worker %s did not say it was ready: pictures are not judged.", kProgramName);
        });
    }

    // The calling thread's promised place among the workers on slow files
    // is filled (by the worker it took) or given back.
    void fillSlowPlaceLocked()
    {
        --m_slowPromised;
        t_slowPlace = false;
    }

    // Ends the idle worker given back last (`lock` holds m_mutex, and is
    // let go while the worker is ended).
    void endLastIdle(std::unique_lock<std::mutex>& lock)
    {
        const Worker old = m_idle.back();
        m_idle.pop_back();
        forgetLocked(old.pid);
        lock.unlock();
        WorkerProcess::End(old);
        lock.lock();
    }

    // A worker that no longer counts (ended, or found dead); room for another.
    void forgetLocked(pid_t pid)
    {
        --m_live;
        m_generations.erase(pid);
        m_pids.erase(std::remove(m_pids.begin(), m_pids.end(), pid), m_pids.end());
        m_slow.erase(std::remove(m_slow.begin(), m_slow.end(), pid), m_slow.end());
        m_looked.erase(std::remove(m_looked.begin(), m_looked.end(), pid), m_looked.end());
        m_free.notify_all();
        wakeWatcher();
    }

    // ---- Idle workers reaped as they end ----
    //
    // A thread of the pool's own waits on the sockets of the idle workers:
    // one that ends (killed from outside, the system's memory killer) closes
    // its end, and is reaped and let go at once rather than at the pool's
    // next use. An idle worker that speaks out of turn is ended: its next
    // answer could not be told from that word.

    void watchIdleLocked()
    {
        if (m_watching)
            return;
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            return;
        m_watching = true;
        std::thread([this] { watch(); }).detach();
    }

    // The watcher looks at the idle workers again.
    void wakeWatcher()
    {
        if (m_wake >= 0) {
            const quint64 one = 1;
            (void)!::write(m_wake, &one, sizeof one);
        }
    }

    void watch()
    {
        std::vector<Worker> watched;
        std::vector<pollfd> polled;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                watched = m_idle;
            }
            polled.assign(1, pollfd{m_wake, POLLIN, 0});
            for (const Worker& w : watched)
                polled.push_back(pollfd{w.sock, POLLIN, 0});
            if (::poll(polled.data(), nfds_t(polled.size()), -1) < 0)
                continue;   // (EINTR)
            if (polled[0].revents & POLLIN) {
                quint64 count = 0;
                (void)!::read(m_wake, &count, sizeof count);
            }
            std::vector<Worker> ended;
            {
                std::lock_guard lock(m_mutex);
                for (size_t i = 0; i < watched.size(); ++i) {
                    if (polled[i + 1].revents == 0)
                        continue;
                    // Only a worker still idle: one taken meanwhile answers now.
                    const auto it = std::find_if(m_idle.begin(), m_idle.end(), [&](const Worker& w) {
                        return w.pid == watched[i].pid && w.sock == watched[i].sock;
                    });
                    if (it == m_idle.end())
                        continue;
                    ended.push_back(*it);
                    m_idle.erase(it);
                }
            }
            for (const Worker& w : ended)
                end(w);
        }
    }

    // Tells once, when a worker serves with its root not emptied (the
    // system refuses it namespaces of its own), that the filter alone
    // confines the workers. Each worker is looked at once.
    void lookAtConfinement(pid_t pid)
    {
        if (m_toldFilterAlone.load(std::memory_order_relaxed))
            return;
        {
            std::lock_guard lock(m_mutex);
            if (std::find(m_looked.begin(), m_looked.end(), pid) != m_looked.end())
                return;
            m_looked.push_back(pid);
        }
        DIR* root = ::opendir(QByteArray("/proc/" + QByteArray::number(pid) + "/root/").constData());
        if (!root)
            return;   // (ended meanwhile, or not ours to look at)
        bool empty = true;
        while (const dirent* entry = ::readdir(root))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                empty = false;
        ::closedir(root);
        if (!empty && !m_toldFilterAlone.exchange(true))
            qWarning("The system gives the picture workers no namespaces of their own: their system-call "
                     "filter alone confines them.");
    }

    // Lets go of the idle workers that ended (killed from outside, the
    // system's memory killer): reaped here, so none stays a zombie past the
    // pool's next use.
    void reapIdleLocked()
    {
        for (auto it = m_idle.begin(); it != m_idle.end();) {
            if (WorkerProcess::Alive(*it)) {
                ++it;
                continue;
            }
            WorkerProcess::Close(*it);
            forgetLocked(it->pid);
            it = m_idle.erase(it);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_free;
    std::vector<Worker> m_idle;
    std::vector<pid_t> m_pids;
    quint64 generationOf(pid_t pid) const
    {
        const auto it = m_generations.find(pid);
        return it == m_generations.end() ? quint64(-1) : it->second;
    }

    std::vector<pid_t> m_slow;   // (taken, each on one slow file)
    std::map<pid_t, quint64> m_generations;   // (the limits each was started under)
    int m_sparesStarting = 0;
    int m_slowStarting = 0;   // (being started for a file that misbehaved before)
    int m_slowPromised = 0;   // (places waited for by askers of such files, no worker in them yet)
    std::condition_variable m_sparesDone;
    int m_live = 0;
    // The watcher of the idle workers, started with the first of them.
    bool m_watching = false;
    int m_wake = -1;
    // The workers whose confinement was looked at.
    std::vector<pid_t> m_looked;
    std::atomic<bool> m_toldFilterAlone{false};
};

// How a worker whose stream ended before it answered (after it said it was
// ready and took a picture) ended. Only a crash is a verdict on the picture:
// one killed from outside (by a user, the system's memory killer) or ended by
// itself (an exit status of its own: a memory file it could not make, an
// answer it could not send) did not judge it, and a CPU limit met says the
// picture costs too much here, not that it is broken.
enum class Ending { Outside, Own, Limit, Crash };

Ending endingOf(int status)
{
    if (status == -1)
        return Ending::Crash;
    if (WIFEXITED(status))
        return Ending::Own;
    if (!WIFSIGNALED(status))
        return Ending::Crash;
    const int sig = WTERMSIG(status);
    if (sig == SIGKILL || sig == SIGTERM || sig == SIGHUP || sig == SIGINT)
        return Ending::Outside;
    if (sig == SIGXCPU)
        return Ending::Limit;
    return Ending::Crash;
}

// Whether a picture's head describes pixels the program can map and read
// safely: 32-bit pixels (or, with `palettes`, paletted ones with their
// colours), a size within the pixel limit, rows long enough
// for the width, a length that is their product, and its place within the
// memory file (`fileBytes`, whole pages), every sum checked against overflow.
bool headIsSound(const ImageHead& h, bool palettes, qint64 fileBytes, qint64* mapped)
{
    // Pixels of 32 bits only, no colour table: a picture in any other format
    // (a paletted one with no colours, to begin with) would be converted by
    // whatever scales or paints it in the program. A paletted one only where
    // it was asked for, with its colours.
    const bool thirtyTwo = h.format == int(QImage::Format_RGB32) || h.format == int(QImage::Format_ARGB32)
                           || h.format == int(QImage::Format_ARGB32_Premultiplied);
    if (thirtyTwo ? !h.colors.isEmpty() : !(palettes && paletted(h.format) && !h.colors.isEmpty()))
        return false;
    if (h.width <= 0 || h.height <= 0 || h.bytesPerLine <= 0 || h.offset < 0 || h.bytes <= 0)
        return false;
    if (qint64(h.width) * h.height > PictureIO::kMaxPixels)
        return false;
    // Rows as long as the width's pixels take, padded at most a little (a
    // picture Qt allocates pads its rows to 4 bytes): no rows spread out.
    const int depth = QImage::toPixelFormat(QImage::Format(h.format)).bitsPerPixel();
    qint64 rowBits = 0, bytes = 0, length = 0, end = 0;
    if (depth <= 0 || __builtin_mul_overflow(qint64(h.width), qint64(depth), &rowBits)
        || h.bytesPerLine < (rowBits + 7) / 8 || h.bytesPerLine > (rowBits + 7) / 8 + kMaxRowPadding
        || __builtin_mul_overflow(h.bytesPerLine, qint64(h.height), &bytes)
        || bytes != h.bytes || !pageRoundedChecked(h.bytes, length) || __builtin_add_overflow(h.offset, length, &end)
        || end > fileBytes)
        return false;
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    if (h.offset % page != 0)
        return false;
    *mapped = length;
    return true;
}

// The pixels `h` places in the memory file `fd`, `length` bytes from its
// offset mapped as a picture (unmapped when the picture goes); a null
// picture when they cannot be mapped.
QImage mapPixels(int fd, const ImageHead& h, qint64 length)
{
    void* p = ::mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, off_t(h.offset));
    if (p == MAP_FAILED)
        return QImage();
    struct Mapping {
        void* at;
        size_t length;
    };
    auto* mapping = new Mapping{p, size_t(length)};
    QImage image(static_cast<uchar*>(p), h.width, h.height, qsizetype(h.bytesPerLine), QImage::Format(h.format),
                 [](void* info) {
                     auto* m = static_cast<Mapping*>(info);
                     ::munmap(m->at, m->length);
                     delete m;
                 },
                 mapping);
    if (image.isNull()) {
        ::munmap(p, size_t(length));
        delete mapping;
    }
    return image;
}

// Maps the pictures of an answer from the memory file `fd`: only a memory
// file sealed against every change (a worker keeping it could otherwise
// shrink it under the program's mappings and fault it at the first touch).
bool mapImages(int fd, const QList<ImageHead>& heads, bool palettes, QList<QImage>& images)
{
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & kAnswerSeals) != kAnswerSeals)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QList<QImage> mapped;
    for (const ImageHead& h : heads) {
        qint64 length = 0;
        if (!headIsSound(h, palettes, qint64(st.st_size), &length))
            return false;
        // (A small picture is read into the program's own memory, a large
        // one mapped.)
        QImage image = h.bytes <= kOwnedPictureBytes
                           ? AnswerPixels::Read(fd, h.offset, h.width, h.height, h.bytesPerLine, QImage::Format(h.format))
                           : mapPixels(fd, h, length);
        if (image.isNull())
            return false;
        if (paletted(h.format)) {
            // A colour for every value a pixel can hold (those the worker
            // left out black), so that no conversion reads past the table.
            QList<QRgb> colors = h.colors;
            const qsizetype values = h.format == int(QImage::Format_Indexed8) ? 256 : 2;
            while (colors.size() < values)
                colors.append(qRgb(0, 0, 0));
            image.setColorTable(colors);
        }
        if (h.dpmX > 0)
            image.setDotsPerMeterX(h.dpmX);
        if (h.dpmY > 0)
            image.setDotsPerMeterY(h.dpmY);
        if (!h.profile.isEmpty())
            image.setColorSpace(QColorSpace::fromIccProfile(h.profile));
        mapped.append(image);
    }
    images = mapped;
    return true;
}

// Reads a worker's answer to `r`; false for one the program cannot trust
// (a count past its bound, pictures other than asked for, pixels that are
// not where the sealed memory file `pixels` holds them).
bool readAnswer(const QByteArray& in, int pixels, const Request& r, Answer& a)
{
    QDataStream s(in);
    qint32 status = 0, imageFormat = 0, loops = 0, count = 0;
    s >> a.ok >> status >> a.failure >> a.size;
    if (!readBytes(s, a.format, kMaxFormatBytes))
        return false;
    s >> a.storedSize >> imageFormat >> a.fileBytes >> a.ancillaryBytes >> a.decoderBytes >> a.value >> loops;
    if (!readList(s, a.delays, kMaxDelays))
        return false;
    s >> count;
    a.status = status;
    a.imageFormat = imageFormat;
    a.loopCount = loops;
    if (s.status() != QDataStream::Ok || count < 0)
        return false;
    const int expected = picturesAnswering(r);
    if (!a.ok ? count != 0 : expected >= 0 ? count != expected : count > kMaxAnswerImages)
        return false;
    QList<ImageHead> heads;
    for (int i = 0; i < count; ++i) {
        ImageHead h;
        if (!readHead(s, h))
            return false;
        heads.append(h);
    }
    if (s.status() != QDataStream::Ok)
        return false;
    if (heads.isEmpty())
        return true;
    if (pixels < 0)
        return false;
    return mapImages(pixels, heads, r.op == Op::Decode && (r.number & kKeepPalette) != 0, a.images);
}

// ---- Many files in one exchange ---------------------------------------------

std::atomic<qint64> g_batchesAnswered{0};

// Whether `sock` can be read (or has ended) within `milliseconds`.
bool readableWithin(int sock, qint64 milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        pollfd p{sock, POLLIN, 0};
        const int r = ::poll(&p, 1, int(qBound<qint64>(0, deadline.remainingTime(), qint64(1) << 30)));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

// The schedstat files of one worker's threads, kept open by the thread that
// asks it (a look reads each once, instead of listing the threads and
// opening their files every time). Listed again when a thread is gone, when
// another worker is looked at, and every so many looks (for threads started
// since).
class ThreadTimes {
public:
    ~ThreadTimes() { closeAll(); }
    bool waited(pid_t pid, qint64& total)
    {
        if (pid != m_pid || ++m_looks >= kListEvery) {
            if (!list(pid))
                return false;
        }
        if (sum(total))
            return true;
        // (A thread ended, or the worker did: its threads listed again.)
        return list(pid) && sum(total);
    }

private:
    static constexpr int kListEvery = 256;

    void closeAll()
    {
        for (int fd : m_files)
            ::close(fd);
        m_files.clear();
        m_pid = -1;
    }
    bool list(pid_t pid)
    {
        closeAll();
        m_looks = 0;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
        DIR* tasks = ::opendir(path);
        if (!tasks)
            return false;
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            char file[32 + sizeof entry->d_name];
            std::snprintf(file, sizeof file, "/proc/%d/task/%s/schedstat", int(pid), entry->d_name);
            const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
            if (fd >= 0)   // (else a thread that just ended)
                m_files.push_back(fd);
        }
        ::closedir(tasks);
        m_pid = pid;
        return !m_files.empty();
    }
    // False when a file no longer reads (its thread is gone).
    bool sum(qint64& total) const
    {
        total = 0;
        for (int fd : m_files) {
            char text[128];
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            if (n <= 0)
                return false;
            text[n] = '\0';
            unsigned long long onCore = 0, waiting = 0;
            if (std::sscanf(text, "%llu %llu", &onCore, &waiting) != 2)
                return false;
            total += qint64(waiting);
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_looks = 0;
    std::vector<int> m_files;
};

// How long the threads of a worker have waited for a core, in nanoseconds,
// in all, as the kernel's scheduler counts it (a worker's decoders may
// scale on threads of their own); false when the system does not say.
bool coreWaitOf(pid_t pid, qint64& waited)
{
    thread_local ThreadTimes times;
    return times.waited(pid, waited);
}

// Whether the worker `w` answers (or ends) before the file it works on is
// taken for one that takes long: once it has spent `work` milliseconds on
// the file, on a core or blocked (as a stalled one is), or once `wall`
// milliseconds have passed whatever it did. Time it waits for a core is not
// work: a busy machine makes a sound file wait, not take long. (Its threads'
// waits are taken off in all, so that a worker waiting for threads of its
// own that wait for a core works no more than they do.) Where the
// system does not tell that time, `fallback` milliseconds of wall-clock time
// are the bound.
bool answersBeforeHandOn(const Worker& w, qint64 work, qint64 wall, qint64 fallback)
{
    constexpr qint64 kLookMs = 10;   // (most files are in before the first look)
    QElapsedTimer clock;
    clock.start();
    bool first = true;
    qint64 waitedBefore = 0;
    qint64 workBefore = 0;   // (work before the first look, taken as such)
    qint64 firstLook = 0;
    for (;;) {
        const qint64 elapsed = clock.elapsed();
        if (elapsed >= wall)
            return false;
        if (readableWithin(w.sock, qMin(wall - elapsed, kLookMs)))
            return true;
        qint64 waited = 0;
        if (!coreWaitOf(w.pid, waited))
            return readableWithin(w.sock, qMax<qint64>(0, qMin(fallback, wall) - clock.elapsed()));
        if (first) {
            // What happened before the first look is not known: it counts
            // as work up to the look's own wait (a later look is this
            // thread's own delay, when it waited for a core itself).
            waitedBefore = waited;
            firstLook = clock.elapsed();
            workBefore = qMin(firstLook, kLookMs);
            first = false;
        }
        // (A worker done with the file waits for the next one, which counts
        // as blocked: its answer is there then.)
        if (workBefore + (clock.elapsed() - firstLook) - (waited - waitedBefore) / 1'000'000 >= work)
            return readableWithin(w.sock, 0);
    }
}

// ---- Files that misbehaved ------------------------------------------------
//
// A file whose reading, asked on its own, crashed its worker, passed a limit
// or got no answer is marked (as it is: its device, inode, size and times).
// Many-file questions leave a marked file out of their exchanges and ask it
// on its own after every other file, and its asker takes a worker only when
// no other asker waits: a bad file does not hold back the sound ones. A mark
// is no verdict (the file is asked all the same) and goes when the file is
// answered or changes.

struct FileMark {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileMark& other) const = default;
};

constexpr size_t kMostMarks = 4096;
std::mutex g_marksMutex;
std::vector<FileMark> g_marks;   // (oldest first)

bool markOf(const QString& path, FileMark& mark)
{
    struct stat st;
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || ::stat(QFile::encodeName(path).constData(), &st) != 0
        || !S_ISREG(st.st_mode))
        return false;
    mark = FileMark{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                    qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                    qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
    return true;
}

bool marked(const QString& path)
{
    {
        // (Most of the time no file is marked: none is looked at then.)
        std::lock_guard lock(g_marksMutex);
        if (g_marks.empty())
            return false;
    }
    FileMark mark;
    if (!markOf(path, mark))
        return false;
    std::lock_guard lock(g_marksMutex);
    return std::find(g_marks.begin(), g_marks.end(), mark) != g_marks.end();
}

void setMark(const QString& path, bool misbehaved)
{
    FileMark mark;
    if (!markOf(path, mark))
        return;
    std::lock_guard lock(g_marksMutex);
    g_marks.erase(std::remove(g_marks.begin(), g_marks.end(), mark), g_marks.end());
    if (!misbehaved)
        return;
    if (g_marks.size() >= kMostMarks)
        g_marks.erase(g_marks.begin());
    g_marks.push_back(mark);
}

// The workers on slow files are held (stopped) while files are asked in
// many-file exchanges, so that the cores go to those files (a page's sound
// thumbnails behind a few that spin); they go on once none is asked. The
// wall-clock limit of a file whose worker was held counts without the time
// held (its CPU limit does not count it anyway), and a worker is held at most
// its most in all (a quarter of its wall-clock limit): after that it runs to
// its end. A worker is held only from add to remove, which lets it go on,
// and only one forked from a starter: it ends with the starter, which ends
// with the program, so that none is left stopped should the program end
// meanwhile.
class Holds {
public:
    static Holds& instance()
    {
        static Holds* all = new Holds;   // (never destroyed, as the pool)
        return *all;
    }
    void add(const Worker& w, qint64 mostHeldMs)
    {
        if (!w.parent)
            return;
        std::lock_guard lock(m_mutex);
        Held& held = m_held[w.pid];
        held = Held{w, 0, -1, mostHeldMs * 1'000'000};
        if (m_asking > 0)
            holdLocked(held);
    }
    // Lets the worker go on; how long it was held in all, in milliseconds.
    qint64 remove(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_held.find(pid);
        if (it == m_held.end())
            return 0;
        letGoOnLocked(it->second);
        const qint64 held = it->second.heldNs / 1'000'000;
        m_held.erase(it);
        return held;
    }
    // How long the worker was held so far, in milliseconds; one held past
    // its most is let go on, never to be held again.
    qint64 heldMs(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_held.find(pid);
        if (it == m_held.end())
            return 0;
        Held& held = it->second;
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 total = held.heldNs + (held.since >= 0 ? now - held.since : 0);
        if (total >= held.mostNs) {
            letGoOnLocked(held);
            held.mostNs = -1;   // (never held again)
        }
        return total / 1'000'000;
    }
    // Files asked in many-file exchanges: one more (`more`) or one fewer.
    void asking(bool more)
    {
        std::lock_guard lock(m_mutex);
        m_asking += more ? 1 : -1;
        if (m_asking == 1 && more) {
            for (auto& [pid, held] : m_held)
                holdLocked(held);
        } else if (m_asking == 0) {
            for (auto& [pid, held] : m_held)
                letGoOnLocked(held);
        }
    }

private:
    struct Held {
        Worker worker;
        qint64 heldNs = 0;   // (held before, in all)
        qint64 since = -1;   // (held since, on m_clock; -1 when not held)
        qint64 mostNs = 0;   // (-1: never held again)
    };
    Holds() { m_clock.start(); }
    void holdLocked(Held& held)
    {
        if (held.since >= 0 || held.mostNs < 0)
            return;
        if (WorkerProcess::Signal(held.worker, SIGSTOP))
            held.since = m_clock.nsecsElapsed();
    }
    void letGoOnLocked(Held& held)
    {
        if (held.since < 0)
            return;
        WorkerProcess::Signal(held.worker, SIGCONT);
        held.heldNs += m_clock.nsecsElapsed() - held.since;
        held.since = -1;
    }
    std::mutex m_mutex;
    QElapsedTimer m_clock;
    std::map<pid_t, Held> m_held;
    int m_asking = 0;
};

// The threads of the many-file calls ask at most as many at once as the pool
// runs workers, so that none of them waits for a worker (a wait that its
// call's wall-clock limit would count); one asking for a file that
// misbehaved before goes only when no other waits.
class AskingSlots {
public:
    static AskingSlots& instance()
    {
        static AskingSlots* all = new AskingSlots;   // (never destroyed, as the pool)
        return *all;
    }
    // (One asking last holds its slot only for its turn: no worker is held
    // for it.)
    void take(bool last)
    {
        std::unique_lock lock(m_mutex);
        if (!last)
            ++m_waitingFirst;
        m_free.wait(lock, [&] { return m_busy < most() && (!last || m_waitingFirst == 0); });
        ++m_busy;
        if (!last && --m_waitingFirst == 0)
            m_free.notify_all();   // (those asking last may go)
        lock.unlock();
        if (!last)
            Holds::instance().asking(true);
    }
    void giveBack(bool last)
    {
        if (!last)
            Holds::instance().asking(false);
        {
            std::lock_guard lock(m_mutex);
            --m_busy;
        }
        m_free.notify_all();
    }

private:
    static int most() { return qMax(2, QThread::idealThreadCount()); }
    std::mutex m_mutex;
    std::condition_variable m_free;
    int m_busy = 0;
    int m_waitingFirst = 0;
};

// A slot of AskingSlots while it lives.
class AskingSlot {
public:
    explicit AskingSlot(bool last = false) : m_last(last) { AskingSlots::instance().take(last); }
    ~AskingSlot() { AskingSlots::instance().giveBack(m_last); }
    AskingSlot(const AskingSlot&) = delete;
    AskingSlot& operator=(const AskingSlot&) = delete;

private:
    const bool m_last;
};

// Asks `request` of each file `first`, then of each file `last` (marked ones),
// one file to a call, as many at once as the pool runs workers; out[i] and
// done[i] as CallBatch gives, each file told to `answered` (when set) as soon
// as it has its answer.
void askEach(const Request& request, const QStringList& paths, const std::vector<qsizetype>& first,
             const std::vector<qsizetype>& last, Answer* out, bool* done, const Answered& answered)
{
    const size_t count = first.size() + last.size();
    if (count == 0)
        return;
    // The calling thread's wall-clock limit holds on the threads asking for it.
    Request fitted = request;
    if (fitted.wallMilliseconds <= 0)
        fitted.wallMilliseconds = t_wallMilliseconds;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < count;) {
            const bool isLast = k >= first.size();
            const qsizetype i = isLast ? last[k - first.size()] : first[k];
            PictureIO::ClearFailure();
            if (isLast) {
                // Its turn comes when no file asked first waits for a slot,
                // and a place among the workers on slow files is free (no
                // more run than the pool's most). It holds no slot while it
                // is asked (it may run to its limits), and its wall-clock
                // limit counts from the place on.
                { const AskingSlot turn(true); }
                Pool& pool = Pool::instance();
                pool.awaitSlowPlace();
                const auto leave = qScopeGuard([&pool] { pool.leaveSlowPlace(); });
                const QScopedValueRollback last(t_askingLast, true);
                done[i] = Call(fitted, paths.at(i), QByteArray(), out[i]);
            } else {
                const AskingSlot slot(false);
                done[i] = Call(fitted, paths.at(i), QByteArray(), out[i]);
            }
            const PictureIO::Failure failure = PictureIO::LastFailure();
            if (!done[i])
                out[i].failure = quint32(failure);
            setMark(paths.at(i), !done[i] && (failure == PictureIO::Failure::Bounded
                                               || failure == PictureIO::Failure::NoAnswer
                                               || failure == PictureIO::Failure::Limit));
            if (answered)
                answered(i);
        }
    };
    // As many at once as the pool runs workers now (at least two: one file
    // that stalls holds back no other), within the slots; no crowd of
    // workers started at once.
    const size_t most = size_t(qMax(2, QThread::idealThreadCount()));
    const size_t workers = qBound<size_t>(2, size_t(Pool::instance().pids().size()), most);
    std::vector<std::thread> threads;
    try {
        for (size_t t = 1; t < qMin(workers, count); ++t)
            threads.emplace_back([&] {
                const ScopedWallLimit same(fitted.wallMilliseconds);
                work();
            });
    } catch (...) {
        // (No thread to be had: the calling thread asks for every file.)
    }
    work();
    for (std::thread& t : threads)
        t.join();
}

// How long a file of a batch may take before the batch's files after it are
// handed to other workers (the file itself keeps its worker and its limits):
// four times what nine in ten of the latest files of the same question took
// (as the bound is counted: without the time their worker waited for a
// core, which a busy machine would otherwise count twice),
// within a twentieth of a second and a second, and never more than a quarter
// of the wall-clock limit. Handing on early costs only a worker more (a fork
// of the starter); waiting long holds every file after a bad one back, and
// while it waits the exchange keeps one of the few asking slots, so that bad
// files new to the program cost the page their count times this wait over
// the slots.
constexpr qint64 kHandOnMs = 1000;
constexpr qint64 kLeastHandOnMs = 50;
// Without the time a worker waits for a core, the bound is the wall-clock
// time, at least this much.
constexpr qint64 kLeastWallHandOnMs = 200;

class FileTimes {
public:
    static FileTimes& instance()
    {
        static FileTimes* all = new FileTimes;   // (never destroyed, as the pool)
        return *all;
    }
    void note(Op op, qint64 milliseconds)
    {
        std::lock_guard lock(m_mutex);
        Ring& ring = m_rings[quint32(op)];
        ring.times[ring.next++ % ring.times.size()] = milliseconds;
        ring.count = qMin(ring.count + 1, ring.times.size());
    }
    qint64 handOn(Op op, qint64 wall, qint64 least = kLeastHandOnMs)
    {
        qint64 most = kHandOnMs;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_rings.find(quint32(op));
            if (it != m_rings.end() && it->second.count > 0) {
                std::array<qint64, kKept> times = it->second.times;
                const size_t n = it->second.count;
                const size_t at = (n * 9) / 10 < n ? (n * 9) / 10 : n - 1;
                std::nth_element(times.begin(), times.begin() + qsizetype(at), times.begin() + qsizetype(n));
                most = qBound(least, 4 * times[at], kHandOnMs);
            }
        }
        return qMax<qint64>(1, qMin(most, wall / 4));
    }

private:
    static constexpr size_t kKept = 64;
    struct Ring {
        std::array<qint64, kKept> times{};
        size_t next = 0;
        size_t count = 0;
    };
    std::mutex m_mutex;
    std::map<quint32, Ring> m_rings;
};

// Asks `request` of the files `indices` of `paths` (at most kBatchFiles) in
// one exchange with a worker, the answers kept for unchanged files aside;
// each file's answer is taken as it comes. A file that takes long while
// files after it wait has the worker to itself: the files after it are asked
// on another thread in an exchange of their own, while it keeps its limits.
// When the worker fails (ends, stalls past a file's wall-clock limit, answers
// what cannot be trusted), the answers before are kept, the files after the
// one it worked on (never read) are asked again together, and that one is
// asked again on its own after them, where its verdict is found. When no
// worker takes the exchange, its files are asked one to a call, several at
// once (askEach). A file let go for want of a place among the workers on
// slow files is asked once more at the end of the files after it (a sound
// file that a busy machine made look slow is answered then); let go again
// (it is among `letGoOnce`), it is asked on its own after every other file.
// out[i] and done[i] as CallBatch gives, `answered` as askEach.
void askFiles(const Request& request, const QStringList& paths, const std::vector<qsizetype>& indices, Answer* out,
              bool* done, const Answered& answered, const std::vector<qsizetype>& letGoOnce = {})
{
    QList<int> fds;
    std::vector<qsizetype> asked;
    std::vector<std::pair<bool, PictureAnswers::Key>> keys;
    for (qsizetype i : indices) {
        PictureAnswers::Key key;
        if (PictureAnswers::KeyOfPath(paths.at(i), request, key) && PictureAnswers::Find(key, out[i])) {
            done[i] = true;
            if (answered)
                answered(i);
            continue;
        }
        PictureIO::ClearFailure();
        const int fd = openPicture(paths.at(i));
        if (fd < 0) {
            out[i].failure = quint32(PictureIO::LastFailure());
            if (answered)
                answered(i);
            continue;
        }
        const bool keep = PictureAnswers::KeyOf(fd, request, key);
        fds.append(fd);
        asked.push_back(i);
        keys.emplace_back(keep, key);
    }
    if (fds.isEmpty())
        return;
    // The calling thread's wall-clock limit holds on the thread the files
    // are handed on to; each file has it from when the one before is in
    // (the first from now: waiting for a free worker counts against it).
    Request fitted = request;
    if (fitted.wallMilliseconds <= 0)
        fitted.wallMilliseconds = t_wallMilliseconds;
    const qint64 wall = fitted.wallMilliseconds > 0 ? fitted.wallMilliseconds : CurrentLimits().wallMilliseconds;
    const qint64 handOn = FileTimes::instance().handOn(request.op, wall);
    const qint64 handOnWithoutCoreWaits = FileTimes::instance().handOn(request.op, wall, kLeastWallHandOnMs);
    const qint64 handOnAtMost = qMax<qint64>(1, qMin(kHandOnMs, wall / 4));
    std::optional<AskingSlot> slot(std::in_place);
    Pool& pool = Pool::instance();
    QDeadlineTimer fileDeadline(wall);
    bool timedOut = false;
    const Worker worker = pool.take(fileDeadline, false, &timedOut);
    const bool sent = worker.valid() && WorkerProcess::SendFrame(worker.sock, encodeBatch(request, int(fds.size())), fds);
    if (sent && fds.size() > 1)
        pool.startSpare();
    QElapsedTimer fileTime;
    fileTime.start();
    // (what the worker waited for a core so far: a file's time is noted
    // without it, as the bound it sets is counted)
    qint64 waitedBefore = -1;
    if (!coreWaitOf(worker.pid, waitedBefore))
        waitedBefore = -1;
    for (int fd : fds)
        ::close(fd);
    if (!sent) {
        if (worker.valid())
            pool.end(worker);
        slot.reset();
        askEach(request, paths, asked, {}, out, done, answered);
        return;
    }
    // (given back from the first trouble on, until every file is in)
    std::optional<PlaceGivenBack> placeGivenBack;
    std::thread handedOn;
    const auto joinHandedOn = qScopeGuard([&handedOn] {
        if (handedOn.joinable())
            handedOn.join();
    });
    size_t end = asked.size();   // (the files from here on are asked elsewhere)
    bool stopped = false;
    bool failed = false;
    bool ended = false;   // (the worker ended in the loop)
    bool slow = false;    // (the worker counts as one on a slow file)
    bool letGo = false;   // (the file was let go for want of a place among those)
    PictureIO::Failure failure = PictureIO::Failure::NoAnswer;   // (None: asked again)
    size_t k = 0;
    for (; k < end; ++k) {
        if (k > 0)
            fileDeadline = QDeadlineTimer(wall);
        if (!stopped && !slow
            && !answersBeforeHandOn(worker, handOn, qMin(handOnAtMost, fileDeadline.remainingTime()),
                                    handOnWithoutCoreWaits)) {
            // This file takes long. It keeps the worker to itself and its
            // limits, and the files after it go to other workers; or, when
            // as many slow files as the pool's most are worked on already,
            // it is let go for now (its worker ended, which is no verdict)
            // and asked again after the files after it, the second time on
            // its own after every other file.
            placeGivenBack.emplace();
            if (!pool.setSlow(worker)) {
                pool.end(worker);
                ended = true;
                failed = true;
                letGo = true;
                failure = PictureIO::Failure::None;
                break;
            }
            slow = true;
            Holds::instance().add(worker, qMax<qint64>(1, wall / 4));
            slot.reset();
            if (k + 1 < end) {
                try {
                    const std::vector<qsizetype> rest(asked.begin() + qsizetype(k + 1), asked.end());
                    handedOn = std::thread([&, rest] {
                        const ScopedWallLimit same(fitted.wallMilliseconds);
                        try {
                            askFiles(fitted, paths, rest, out, done, answered, letGoOnce);
                        } catch (...) {
                            // (Out of memory here: the files not reached stay unanswered.)
                        }
                    });
                    // (A worker that cannot be told has ended: the word that
                    // it stopped does not come, and it is ended.)
                    WorkerProcess::SendFrame(worker.sock, QByteArray(kStopWord));
                    stopped = true;
                    end = k + 1;
                } catch (...) {
                    // (No thread to be had: the files wait for this one.)
                }
            }
        }
        QDeadlineTimer bound = fileDeadline;
        if (slow) {
            // (its worker may be held meanwhile: the limit counts without it)
            Holds& holds = Holds::instance();
            const auto leftMs = [&](qint64 heldMs) {
                return (fileDeadline.deadlineNSecs() - QDeadlineTimer::current().deadlineNSecs()) / 1'000'000 + heldMs;
            };
            while (!fileDeadline.isForever()) {
                const qint64 left = leftMs(holds.heldMs(worker.pid));
                if (left <= 0 || readableWithin(worker.sock, qMin<qint64>(left, 50)))
                    break;
            }
            const qint64 held = holds.remove(worker.pid);
            if (!fileDeadline.isForever())
                bound = QDeadlineTimer(qMax<qint64>(0, leftMs(held)));
        }
        QByteArray reply;
        int pixels = -1;
        Answer a;
        const bool got = recvFrame(worker.sock, reply, &pixels, bound);
        const bool read = got && reply != kStoppedWord && readAnswer(reply, pixels, request, a);
        if (pixels >= 0)
            ::close(pixels);   // (the pictures keep their mapping)
        if (!read) {
            failed = true;
            // What Call notes (the file had a picture's wall-clock limit of its
            // own): an answer that cannot be trusted, a crash or a CPU limit
            // met while the worker read this file is a verdict on it; no
            // answer in time or an end of the worker's own is no answer; an
            // end from outside costs no picture (the file is asked again).
            if (got) {
                failure = PictureIO::Failure::Bounded;
            } else if (!bound.hasExpired()) {
                const bool streamEnded = WorkerProcess::PeerEnded(worker.sock);
                const Ending ending = streamEnded ? endingOf(pool.end(worker)) : Ending::Crash;
                ended = streamEnded;
                failure = ending == Ending::Limit   ? PictureIO::Failure::Limit
                          : ending == Ending::Crash ? PictureIO::Failure::Bounded
                          : ending == Ending::Own   ? PictureIO::Failure::NoAnswer
                                                    : PictureIO::Failure::None;
            }
            break;
        }
        qint64 fileMs = fileTime.restart();
        qint64 waitedNow = 0;
        if (waitedBefore >= 0 && coreWaitOf(worker.pid, waitedNow)) {
            fileMs = qMax<qint64>(0, fileMs - (waitedNow - waitedBefore) / 1'000'000);
            waitedBefore = waitedNow;
        }
        FileTimes::instance().note(request.op, fileMs);
        const qsizetype i = asked[k];
        out[i] = a;
        done[i] = true;
        if (keys[k].first)
            PictureAnswers::Keep(keys[k].second, a);
        if (answered)
            answered(i);
    }
    if (!failed && stopped) {
        // The worker's word that it stopped; answers it gave before it saw
        // the stop are let go (their files are asked elsewhere).
        const QDeadlineTimer bound(wall);
        for (;;) {
            QByteArray reply;
            int pixels = -1;
            const bool got = recvFrame(worker.sock, reply, &pixels, bound);
            if (pixels >= 0)
                ::close(pixels);
            if (!got) {
                failed = true;
                break;
            }
            if (reply == kStoppedWord)
                break;
        }
        if (failed)
            k = end;   // (every file of this exchange is in)
    }
    if (!failed) {
        pool.giveBack(worker);
        g_batchesAnswered.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (!ended)
        pool.end(worker);
    slot.reset();
    if (k >= end)
        return;
    if (!placeGivenBack)
        placeGivenBack.emplace();
    // The files after the one the worker failed on were never read: they are
    // asked again together.
    const qsizetype suspect = asked[k];
    const bool verdict = failure != PictureIO::Failure::None;
    if (letGo && std::find(letGoOnce.begin(), letGoOnce.end(), suspect) == letGoOnce.end()) {
        std::vector<qsizetype> again(asked.begin() + qsizetype(k + 1), asked.begin() + qsizetype(end));
        again.push_back(suspect);
        std::vector<qsizetype> once = letGoOnce;
        once.push_back(suspect);
        askFiles(fitted, paths, again, out, done, answered, once);
        return;
    }
    setMark(paths.at(suspect), true);
    if (verdict) {
        out[suspect] = Answer();
        out[suspect].failure = quint32(failure);
        if (answered)
            answered(suspect);
    }
    askFiles(fitted, paths, std::vector<qsizetype>(asked.begin() + qsizetype(k + 1), asked.begin() + qsizetype(end)),
             out, done, answered, letGoOnce);
    if (verdict)
        return;
    // A file whose worker was ended from outside is asked on its own once
    // every other file of the exchange is in.
    if (handedOn.joinable())
        handedOn.join();
    askEach(fitted, paths, {}, {suspect}, out, done, answered);
}

}  // namespace

Limits DefaultLimits()
{
    return Limits{kDefaultMemoryBytes, kDefaultCpuSeconds, kDefaultWallMs};
}

Limits CurrentLimits()
{
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

void SetLimits(const Limits& limits)
{
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
    g_limitsGeneration.fetch_add(1, std::memory_order_relaxed);
    // The decode budget follows the limit workers are started with.
    PictureIO::SetWorkerMemoryLimit(limits.memoryBytes);
}

bool Active()
{
    return !g_inProcess.load(std::memory_order_relaxed);
}

void RunInProcess(bool inProcess)
{
    g_inProcess.store(inProcess, std::memory_order_relaxed);
    // A process that decodes the pictures itself keeps to the memory limit
    // it runs under.
    PictureIO::SetDecodesInProcess(inProcess);
}

ScopedWallLimit::ScopedWallLimit(int milliseconds) : m_previous(t_wallMilliseconds)
{
    t_wallMilliseconds = milliseconds;
}

ScopedWallLimit::~ScopedWallLimit()
{
    t_wallMilliseconds = m_previous;
}

int ScopedWallLimit::Current()
{
    return t_wallMilliseconds;
}

ScopedPoolTask::ScopedPoolTask(QThreadPool* pool) : m_previous(t_pool)
{
    t_pool = pool;
}

ScopedPoolTask::~ScopedPoolTask()
{
    t_pool = m_previous;
}

QString ProgramPath()
{
    const QString set = qEnvironmentVariable("ZOMELEKALTO_PICTURE_WORKER");
    if (!set.isEmpty())
        return set;
    // Only the folder of the running executable itself: never a folder
    // named by a build or by the environment, which another user may write.
    static const QString folder = [] {
        if (QCoreApplication::instance())
            return QCoreApplication::applicationDirPath();
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        return self.exists() ? QFileInfo(self.canonicalFilePath()).absolutePath() : QString();
    }();
    if (folder.isEmpty())
        return QString();
    const QString beside = QDir(folder).filePath(QString::fromLatin1(kProgramName));
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

QThreadPool* WindowThreads()
{
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        threads->setExpiryTimeout(30'000);
        return threads;
    }();
    return pool;
}

QList<pid_t> Pids()
{
    return Pool::instance().pids();
}

pid_t StarterPid()
{
    return Starters::instance().latestPid();
}

void EndIdleWorkers()
{
    Pool::instance().endIdle();
}

bool Call(const Request& request, const QString& path, const QByteArray& bytes, Answer& answer)
{
    answer = Answer();
    // One limit from the start: waiting for a free worker counts against it.
    const int wall = request.wallMilliseconds > 0 ? request.wallMilliseconds
                     : t_wallMilliseconds > 0     ? t_wallMilliseconds
                                                  : CurrentLimits().wallMilliseconds;
    const QDeadlineTimer deadline(wall);
    if (request.targets.size() > kMaxTargets) {   // (no worker takes more)
        PictureIO::NoteFailure(PictureIO::Failure::Bounded);
        return false;
    }
    int fd = -1;
    if (path.isEmpty()) {
        fd = memoryFileOf(bytes);
    } else if (path.startsWith(QLatin1Char(':'))) {   // one of the program's own resources
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) {
            PictureIO::NoteFailure(resource.exists() ? PictureIO::Failure::Unreadable : PictureIO::Failure::Missing);
            return false;
        }
        fd = memoryFileOf(resource.readAll());
    } else {
        // The answer kept for the file the name names, unchanged, when there
        // is one (the file need not be opened).
        PictureAnswers::Key known;
        if (PictureAnswers::KeyOfPath(path, request, known) && PictureAnswers::Find(known, answer)) {
            if (answer.failure != 0)
                PictureIO::NoteFailure(PictureIO::Failure(answer.failure));
            return true;
        }
        fd = openPicture(path);
        if (fd < 0)
            return false;
    }
    if (fd < 0) {
        PictureIO::NoteFailure(PictureIO::Failure::NoAnswer);
        return false;
    }
    // The answer is kept for the file opened.
    PictureAnswers::Key kept;
    const bool keep = !path.isEmpty() && !path.startsWith(QLatin1Char(':')) && PictureAnswers::KeyOf(fd, request, kept);
    Pool& pool = Pool::instance();
    const QByteArray encoded = encodeRequest(request);
    // A second try on a new worker when the first ended before it had the
    // picture, or was ended from outside while working on it.
    for (int attempt = 0;; ++attempt) {
        bool timedOut = false;
        const Worker worker = pool.take(deadline, attempt > 0, &timedOut, t_askingLast);
        if (!worker.valid()) {
            ::close(fd);
            if (!timedOut) {
                static std::once_flag told;
                std::call_once(told, [] {
                    qWarning("The picture worker %s cannot be started: pictures are refused.", kProgramName);
                });
            }
            PictureIO::NoteFailure(PictureIO::Failure::NoAnswer);
            return false;
        }
        QByteArray reply;
        int pixels = -1;
        const bool sent = sendFrame(worker.sock, encoded, fd);
        const bool answered = sent && recvFrame(worker.sock, reply, &pixels, deadline);
        if (!answered) {
            // Gone before the request, or its stream ended (not late, not a
            // frame past its bound) and how it ended was no fault of the
            // picture.
            const bool late = deadline.hasExpired();
            const bool streamEnded = sent && !late && WorkerProcess::PeerEnded(worker.sock);
            const int status = pool.end(worker);
            const Ending ending = streamEnded ? endingOf(status) : Ending::Crash;
            const bool notThePicture = !sent || ending == Ending::Outside;
            if (attempt == 0 && notThePicture && !deadline.hasExpired()) {
                ::lseek(fd, 0, SEEK_SET);
                continue;
            }
            ::close(fd);
            // No answer in time (a stopped or starved worker: a picture that
            // runs long passes its CPU limit first), a worker gone before it
            // had the picture, ended from outside or by itself: the picture
            // was not read. Its CPU limit met: too costly here. Otherwise
            // (a crash, a frame past its bound) its reading ended the worker.
            const bool unread = late || notThePicture || ending == Ending::Own;
            PictureIO::NoteFailure(unread                     ? PictureIO::Failure::NoAnswer
                                   : ending == Ending::Limit ? PictureIO::Failure::Limit
                                                             : PictureIO::Failure::Bounded);
            return false;
        }
        ::close(fd);
        const bool read = readAnswer(reply, pixels, request, answer);
        if (pixels >= 0)
            ::close(pixels);
        if (!read) {
            pool.end(worker);
            answer = Answer();
            PictureIO::NoteFailure(PictureIO::Failure::Bounded);
            return false;
        }
        pool.giveBack(worker);
        if (keep)
            PictureAnswers::Keep(kept, answer);
        if (answer.failure != 0)
            PictureIO::NoteFailure(PictureIO::Failure(answer.failure));
        return true;
    }
}

bool MisbehavedBefore(const QString& path)
{
    return marked(path);
}

qint64 BatchesAnswered()
{
    return g_batchesAnswered.load(std::memory_order_relaxed);
}

bool Batchable(Op op)
{
    switch (op) {
    case Op::Header:
    case Op::Readable:
    case Op::PreChecks:
    case Op::Complete:
    case Op::JpegDecoderBytes:
    case Op::Estimate: return true;
    default: return false;
    }
}

bool CallBatch(const Request& request, const QStringList& paths, QList<Answer>& answers, QList<bool>& answered)
{
    const qsizetype n = paths.size();
    answers = QList<Answer>(n);
    answered = QList<bool>(n, false);
    if (!Batchable(request.op))
        return false;
    Answer* const out = answers.data();
    bool* const done = answered.data();
    const PictureIO::Failure before = PictureIO::LastFailure();
    // The calling thread's wall-clock limit holds on the threads asking for it.
    Request fitted = request;
    if (fitted.wallMilliseconds <= 0)
        fitted.wallMilliseconds = t_wallMilliseconds;
    // One file through Call, with the failure it notes.
    const auto single = [&](qsizetype i) {
        PictureIO::ClearFailure();
        done[i] = Call(fitted, paths.at(i), QByteArray(), out[i]);
        if (!done[i])
            out[i].failure = quint32(PictureIO::LastFailure());
    };
    // Files by name go in batches, as many batches as workers run (up to
    // kBatchFiles files each), those that misbehaved before on their own
    // after them; the program's resources one by one.
    std::vector<qsizetype> named, last;
    for (qsizetype i = 0; i < n; ++i) {
        if (paths.at(i).isEmpty() || paths.at(i).startsWith(QLatin1Char(':')))
            single(i);
        else if (marked(paths.at(i)))
            last.push_back(i);
        else
            named.push_back(i);
    }
    const size_t workers = size_t(qMax(2, QThread::idealThreadCount()));
    const size_t per = qBound<size_t>(1, (named.size() + workers - 1) / workers, size_t(kBatchFiles));
    std::vector<std::vector<qsizetype>> batches;
    for (size_t from = 0; from < named.size(); from += per)
        batches.emplace_back(named.begin() + qsizetype(from), named.begin() + qsizetype(qMin(named.size(), from + per)));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        try {
            for (size_t b; (b = next.fetch_add(1)) < batches.size();)
                askFiles(fitted, paths, batches[b], out, done, Answered());
        } catch (...) {
            // (Out of memory here: the files not reached stay unanswered.)
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < qMin(workers, batches.size()); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    try {
        askEach(fitted, paths, {}, last, out, done, Answered());
    } catch (...) {
    }
    PictureIO::ClearFailure();
    if (before != PictureIO::Failure::None)
        PictureIO::NoteFailure(before);
    return true;
}

bool CallTogether(const Request& request, const QStringList& paths, QList<Answer>& answers, QList<bool>& answered)
{
    return CallTogether(request, paths, answers, answered, Answered());
}

bool CallTogether(const Request& request, const QStringList& paths, QList<Answer>& answers, QList<bool>& answered,
                  const Answered& each)
{
    const qsizetype n = paths.size();
    answers = QList<Answer>(n);
    answered = QList<bool>(n, false);
    if (!Batchable(request.op) && !decodesTogether(request))
        return false;
    Answer* const out = answers.data();
    bool* const done = answered.data();
    const PictureIO::Failure before = PictureIO::LastFailure();
    std::vector<qsizetype> batch, last;
    const auto ask = [&] {
        if (!batch.empty())
            askFiles(request, paths, batch, out, done, each);
        batch.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (paths.at(i).isEmpty() || paths.at(i).startsWith(QLatin1Char(':'))) {
            // (the program's own resources one by one)
            PictureIO::ClearFailure();
            done[i] = Call(request, paths.at(i), QByteArray(), out[i]);
            if (!done[i])
                out[i].failure = quint32(PictureIO::LastFailure());
            if (each)
                each(i);
            continue;
        }
        if (marked(paths.at(i))) {   // (misbehaved before: after the rest)
            last.push_back(i);
            continue;
        }
        batch.push_back(i);
        if (batch.size() == size_t(kBatchFiles))
            ask();
    }
    ask();
    askEach(request, paths, {}, last, out, done, each);
    PictureIO::ClearFailure();
    if (before != PictureIO::Failure::None)
        PictureIO::NoteFailure(before);
    return true;
}

}  // namespace PictureWorkers
