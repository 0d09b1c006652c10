#pragma once
// How long the window thread was held: a timer on that thread ticks every few
// milliseconds, and the longest stretch between two ticks is the longest the
// window could not answer. On a busy machine part of such a stretch is the
// system's: the thread was ready to run and waited for a core (its run-queue
// wait, which the kernel counts in /proc/thread-self/schedstat). That part is
// the machine's load, not the program's, and is left out of `longestHeld`;
// `longest` keeps the whole stretch. Where the kernel keeps no such count the
// two are the same.
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

class WindowGap : public QObject {
public:
    // What the window must keep to.
    static constexpr qint64 kBoundMs = 250;

    explicit WindowGap(int tickMs = 5)
    {
        m_clock.start();
        m_waitedNs = RunQueueWaitNs();
        m_timer.setInterval(tickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }

    // The longest stretch between two ticks, in ms.
    qint64 longest() const { return m_longest; }
    // The longest stretch less the time the thread waited for a core, in ms.
    qint64 longestHeld() const { return m_longestHeld; }

    // The window thread's run-queue wait so far, in ns (-1: not kept).
    static qint64 RunQueueWaitNs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 waited = fields.value(1).toLongLong(&ok);
        return ok ? waited : -1;
    }

private:
    void tick()
    {
        const qint64 gap = m_clock.restart();
        const qint64 waited = RunQueueWaitNs();
        qint64 held = gap;
        if (waited >= 0 && m_waitedNs >= 0)
            held = qMax<qint64>(0, gap - (waited - m_waitedNs) / 1'000'000);
        m_waitedNs = waited;
        m_longest = qMax(m_longest, gap);
        m_longestHeld = qMax(m_longestHeld, held);
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_waitedNs = -1;
    qint64 m_longest = 0;
    qint64 m_longestHeld = 0;
};
