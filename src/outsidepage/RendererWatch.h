#pragma once
// The renderers of the views, watched: their memory, and their ends, by
// process id and start time, so that only a renderer of this program that is
// still the one a view holds is ever ended.
#include "outsidepage/OutsidePage.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>

// Whether the renderer `pid` that started at `started` was asked to print
// and has not taken the print up yet (see PrintDesk).
bool PrintAwaitsRenderer(qint64 pid, quint64 started);

// Sends SIGKILL to the renderer `pid` that started at `started`, when it is
// still that renderer of this program (see RendererWatch.cpp); `before` (when
// given) runs once the renderer is found to be that one, right before the signal.
bool EndProcess(qint64 pid, quint64 started, const std::function<void()>& before = {});

// Watches the renderers of every view: reads each one's resident memory a few
// times a second and ends one past the bound.
class RendererWatch : public QObject {
public:
    static RendererWatch& instance()
    {
        static auto* watch = new RendererWatch;
        return *watch;
    }
    void add(OutsidePageView* view)
    {
        m_views.insert(view);
        if (!m_timer.isActive())
            m_timer.start();
    }
    void remove(OutsidePageView* view)
    {
        m_views.remove(view);
        if (m_views.isEmpty())
            m_timer.stop();
    }
    QList<OutsidePageView*> views() const { return m_views.values(); }

    // Ends the renderer `pid` that started at `started` (false: it is no
    // longer that renderer, or no longer there, or it has not taken up a
    // print it was asked for); `before` runs right before it is ended. The
    // last few ended are remembered by id and start time, so that the views
    // they served tell this end from a crash.
    bool end(qint64 pid, quint64 started, const std::function<void()>& before = {})
    {
        if (pid <= 0 || started == 0 || PrintAwaitsRenderer(pid, started) || !EndProcess(pid, started, before))
            return false;
        m_ended.append({pid, started});
        while (m_ended.size() > 8)
            m_ended.removeFirst();
        return true;
    }
    // The renderer `pid` that started at `started` was found gone when this
    // program came to end it (it crashed or ended by itself just before):
    // its end, told later, is taken as one of ours, not as the next page's.
    void givenUp(qint64 pid, quint64 started)
    {
        if (pid <= 0 || started == 0)
            return;
        m_ended.append({pid, started});
        while (m_ended.size() > 8)
            m_ended.removeFirst();
    }
    bool endedByUs(qint64 pid, quint64 started) const
    {
        return std::any_of(m_ended.cbegin(), m_ended.cend(),
                           [&](const QPair<qint64, quint64>& e) { return e.first == pid && e.second == started; });
    }

private:
    RendererWatch()
    {
        m_timer.setInterval(200);
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
    }
    static qint64 ResidentBytes(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = status.readAll();
        const int at = text.indexOf("VmRSS:");
        if (at < 0)
            return 0;
        const int end = text.indexOf('\n', at);
        const QByteArray kb = text.mid(at + 6, end - at - 6).trimmed().split(' ').value(0);
        return kb.toLongLong() * 1024;
    }
    void check()
    {
        QHash<qint64, QList<OutsidePageView*>> byPid;
        for (OutsidePageView* view : std::as_const(m_views))
            if (const qint64 pid = view->rendererPid(); pid > 0 && pid == view->m_renderer.pid)
                byPid[pid] << view;
        for (auto it = byPid.cbegin(); it != byPid.cend(); ++it) {
            if (ResidentBytes(it.key()) <= OutsidePage::CurrentLimits().memoryBytes)
                continue;
            // The page loading there took it; when none is loading, the one
            // given last did. Its view says so at once; the other views'
            // pages there show again when the engine tells the end.
            QList<QPointer<OutsidePageView>> culprits;
            for (OutsidePageView* view : it.value())
                if (view->isLoading())
                    culprits << view;
            if (culprits.isEmpty())
                culprits << it.value().last();
            const bool ended = end(it.key(), it.value().first()->m_renderer.started, [&culprits] {
                for (OutsidePageView* view : std::as_const(culprits))
                    if (view)
                        view->renewPage();
            });
            if (!ended)
                continue;
            for (OutsidePageView* view : std::as_const(culprits))
                if (view)
                    view->rendererGone(OutsidePage::MemorySentence());
        }
    }

    QSet<OutsidePageView*> m_views;
    QTimer m_timer;
    QList<QPair<qint64, quint64>> m_ended;
};

