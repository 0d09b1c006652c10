#pragma once
// How long the window thread was held: a timer on that thread ticks every few
// milliseconds, and the longest stretch between two ticks is the longest the
// window could not answer (`longest`).
//
// On a busy machine part of such a stretch is the machine's, not the
// program's, and is left out of `longestHeld`:
// - the time the window thread was ready to run and waited for a core (its
//   run-queue wait, which the kernel counts in /proc/thread-self/schedstat);
// - of the time it slept waiting for something (another thread of the
//   process, the X server, the engine's processes), as much as those waited
//   for a core meanwhile: the run-queue waits of every thread of the test's
//   processes (the test's parent's tree: the X server and window manager
//   beside the test, the engine's processes under it), taken by a thread of
//   their own.
// The time the window thread ran on a core always counts. On a quiet machine
// the three are the same; where the kernel keeps no such counts, too.
//
// A held stretch past the bound is told on the test's output with where the
// window thread was, as the sampling thread saw it meanwhile (its state, the
// kernel function it waited in and its system call), so that a stretch the
// thread slept through says what it slept on.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

class WindowGap : public QObject {
public:
    // What the window must keep to.
    static constexpr qint64 kBoundMs = 250;

    explicit WindowGap(int tickMs = 5) : m_windowThread(qint64(::syscall(SYS_gettid)))
    {
        m_clock.start();
        m_waitedNs = RunQueueWaitNs();
        m_ranNs = RanNs();
        m_atNs = NowNs();
        if (m_waitedNs >= 0 && m_ranNs >= 0)
            m_sampler = std::thread([this] { sample(); });
        m_timer.setInterval(tickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    ~WindowGap() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_sampler.joinable())
            m_sampler.join();
    }
    WindowGap(const WindowGap&) = delete;
    WindowGap& operator=(const WindowGap&) = delete;

    // The longest stretch between two ticks, in ms.
    qint64 longest() const { return m_longest; }
    // The longest stretch less the machine's part of it, in ms.
    qint64 longestHeld() const { return m_longestHeld; }
    // Of the longest held stretch, the time the window thread ran on a core,
    // in ms (-1: not kept).
    qint64 longestHeldRan() const { return m_longestHeldRan; }

    // Whether `pid` is the web engine's zygote, whose children are the
    // engine's renderers. The sampler never reads a renderer's entries under
    // /proc, and the memory watches read only its resident memory, on the
    // window thread: when the engine reaps a renderer that ended, the kernel
    // drops every entry of it there, and a reader that makes and drops such
    // entries meanwhile holds the reaping up, seconds long on a busy machine;
    // the window thread waits for the engine's word on the renderer's end
    // all that time. (A renderer starts no processes.)
    static bool EngineZygote(qint64 pid)
    {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains("--type=zygote");
    }
    // Whether `pid` is one of the engine's renderers (a zygote's child).
    static bool EngineRenderer(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const qint64 parent = close < 0 ? 0 : text.mid(close + 2).split(' ').value(1).toLongLong();
        return parent > 1 && EngineZygote(parent);
    }

    // The calling thread's run-queue wait so far, in ns (-1: not kept).
    static qint64 RunQueueWaitNs() { return ScheduleNs(QStringLiteral("/proc/thread-self/schedstat"), 1); }
    // The calling thread's time on a core so far, in ns (-1: not kept).
    static qint64 RanNs() { return ScheduleNs(QStringLiteral("/proc/thread-self/schedstat"), 0); }

private:
    static qint64 ScheduleNs(const QString& path, int field)
    {
        QFile stat(path);
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 ns = fields.value(field).toLongLong(&ok);
        return ok ? ns : -1;
    }

    static qint64 NowNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    // Adds the run-queue wait of every thread of `pid` and its descendants
    // (but the window thread and the engine's renderers, see EngineRenderer)
    // to `waits`.
    void treeWaits(qint64 pid, QHash<qint64, qint64>& waits) const
    {
        const bool zygote = EngineZygote(pid);
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& thread : threads) {
            const qint64 tid = thread.toLongLong();
            if (tid != m_windowThread) {
                const qint64 waited = ScheduleNs(tasks + QLatin1Char('/') + thread + QStringLiteral("/schedstat"), 1);
                if (waited >= 0)
                    waits.insert(tid, waited);
            }
            QFile children(tasks + QLatin1Char('/') + thread + QStringLiteral("/children"));
            if (!zygote && children.open(QIODevice::ReadOnly))
                for (const QByteArray& child : children.readAll().simplified().split(' '))
                    if (child.toLongLong() > 0)
                        treeWaits(child.toLongLong(), waits);
        }
    }

    // The sampling thread: every 40 ms, the run-queue waits the threads
    // around the test added since the last sample, summed up from the start.
    void sample()
    {
        QHash<qint64, qint64> last;
        treeWaits(qint64(::getppid()), last);
        qint64 total = 0;
        std::unique_lock lock(m_mutex);
        m_samples.push_back({NowNs(), 0, QByteArray()});
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(40), [this] { return m_stop; })) {
            lock.unlock();
            QHash<qint64, qint64> now;
            treeWaits(qint64(::getppid()), now);
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                total += qMax<qint64>(0, it.value() - last.value(it.key(), 0));
            last = std::move(now);
            const QByteArray where = windowThreadWhere();
            const qint64 at = NowNs();
            lock.lock();
            m_samples.push_back({at, total, where});
        }
    }

    // Where the window thread is now: its state, the kernel function it waits
    // in and its system call (the number; "running" when it runs).
    QByteArray windowThreadWhere() const
    {
        const QString task = QStringLiteral("/proc/self/task/%1/").arg(m_windowThread);
        const auto read = [&task](const char* name) {
            QFile file(task + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll().simplified() : QByteArray("?");
        };
        const QByteArray stat = read("stat");
        const qsizetype close = stat.lastIndexOf(')');
        const QByteArray state = close >= 0 ? stat.mid(close + 2, 1) : QByteArray("?");
        return state + ' ' + read("wchan") + ' ' + read("syscall").split(' ').value(0);
    }

    // Tells where the window thread was between `fromNs` and `toNs`, by the
    // samples taken meanwhile, the most frequent first.
    void tellWhere(qint64 held, qint64 ranMs, qint64 gap, qint64 fromNs, qint64 toNs)
    {
        QHash<QByteArray, int> seen;
        {
            std::lock_guard lock(m_mutex);
            for (const Sample& s : m_samples)
                if (s.atNs > fromNs && s.atNs <= toNs)
                    ++seen[s.where];
        }
        QList<QPair<int, QByteArray>> counted;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            counted.append({it.value(), it.key()});
        std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QByteArray where;
        for (const auto& [count, place] : counted)
            where += (where.isEmpty() ? "" : ", ") + place + " x" + QByteArray::number(count);
        qInfo("the window thread held %lld ms (%lld ms on a core, %lld ms in all); where it was, 40 ms apart "
              "(state, wait, system call): %s",
              held, ranMs, gap, where.isEmpty() ? "not seen" : where.constData());
    }

    // The run-queue waits of the threads around the test from about `fromNs`
    // to about `toNs` (from the last sample before the one to the last before
    // the other), in ns.
    qint64 othersWaitedNs(qint64 fromNs, qint64 toNs)
    {
        std::lock_guard lock(m_mutex);
        qint64 before = -1, upTo = -1;
        for (const Sample& s : m_samples) {
            if (s.atNs <= fromNs || before < 0)
                before = s.waitedNs;
            if (s.atNs <= toNs)
                upTo = s.waitedNs;
        }
        // (Samples before the last tick but one are no longer needed.)
        const auto old = std::find_if(m_samples.begin(), m_samples.end(),
                                      [fromNs](const Sample& s) { return s.atNs >= fromNs; });
        if (old - m_samples.begin() > 1)
            m_samples.erase(m_samples.begin(), old - 1);
        return before >= 0 && upTo >= before ? upTo - before : 0;
    }

    void tick()
    {
        const qint64 gap = m_clock.restart();
        const qint64 waited = RunQueueWaitNs();
        const qint64 ran = RanNs();
        const qint64 at = NowNs();
        qint64 held = gap;
        qint64 ranMs = -1;
        if (waited >= 0 && m_waitedNs >= 0 && ran >= 0 && m_ranNs >= 0) {
            ranMs = (ran - m_ranNs) / 1'000'000;
            const qint64 slept = qMax<qint64>(0, gap - (waited - m_waitedNs) / 1'000'000 - ranMs);
            // (Short stretches need no closer look.)
            const qint64 othersMs = gap >= 50 ? othersWaitedNs(m_atNs, at) / 1'000'000 : 0;
            held = ranMs + qMax<qint64>(0, slept - othersMs);
        }
        if (held >= kBoundMs)
            tellWhere(held, ranMs, gap, m_atNs, at);
        if (held > m_longestHeld)
            m_longestHeldRan = ranMs;
        m_waitedNs = waited;
        m_ranNs = ran;
        m_atNs = at;
        m_longest = qMax(m_longest, gap);
        m_longestHeld = qMax(m_longestHeld, held);
    }

    struct Sample {
        qint64 atNs;
        qint64 waitedNs;
        QByteArray where;   // (see windowThreadWhere)
    };

    const qint64 m_windowThread;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_waitedNs = -1;
    qint64 m_ranNs = -1;
    qint64 m_atNs = 0;
    qint64 m_longest = 0;
    qint64 m_longestHeld = 0;
    qint64 m_longestHeldRan = -1;
    std::thread m_sampler;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::vector<Sample> m_samples;
};
