// How long the window thread was held, and waiting with the window turning,
// for the benchmarks that measure a view or a window.
//
// WindowHold: a timer on the window thread ticks every few milliseconds; the
// longest stretch between two ticks since the last reset is the longest the
// window could not answer. Counted as it came (Count::Wall), or less the time
// the window thread was ready to run and waited for a core (Count::LessCoreWaits,
// from the kernel's /proc/thread-self/schedstat; as the wall time where the
// kernel keeps no such count).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace bench {

// The calling thread's run-queue wait so far, in ns (-1: not kept).
inline qint64 RunQueueWaitNs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().simplified().split(' ').value(1).toLongLong();
}

class WindowHold : public QObject {
public:
    enum class Count { Wall, LessCoreWaits };

    explicit WindowHold(Count count = Count::Wall, int tickMs = 5) : m_count(count)
    {
        m_timer.setInterval(tickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_clock.restart();
        m_waited = m_count == Count::LessCoreWaits ? RunQueueWaitNs() : -1;
        m_longest = 0;
    }
    // The longest stretch since the last reset, the one running now included, in ms.
    qint64 longest()
    {
        if (m_count == Count::Wall)
            return std::max(m_longest, m_clock.elapsed());
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        const qint64 gap = m_clock.restart();
        qint64 held = gap;
        if (m_count == Count::LessCoreWaits) {
            const qint64 waited = RunQueueWaitNs();
            if (waited >= 0 && m_waited >= 0)
                held = std::max<qint64>(0, gap - (waited - m_waited) / 1'000'000);
            m_waited = waited;
        }
        m_longest = std::max(m_longest, held);
    }

    const Count m_count;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_waited = -1;
    qint64 m_longest = 0;
};

// Turns the window until `done`; false when `giveUpMs` passed first.
inline bool Await(const std::function<bool()>& done, int giveUpMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > giveUpMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Turns the window for `ms`.
inline void Spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    Await([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

// Records a paint of a widget or of a widget inside it (the engine's view
// paints through a child it makes anew for each page's renderer), while armed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* watched, QObject* parent = nullptr) : QObject(parent), m_watched(watched)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool armed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w == m_watched || m_watched->isAncestorOf(w))
                painted = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_watched;
};

}  // namespace bench
