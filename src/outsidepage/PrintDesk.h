#pragma once
// The prints of pages: what the engine was asked for, what it still owes,
// and the renderers that print meanwhile.
#include "outsidepage/OutsidePage.h"
#include "outsidepage/OutsideWebPage.h"
#include "outsidepage/RendererWatch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <functional>
#include <utility>

// The prints of pages: the PDF document of a page, asked of the engine and
// not handed over yet.
//
// The engine hands nothing over for a page whose renderer ended before it
// sent the document, so such a print is failed here as soon as the end of its
// renderer is known (by its process id and start time), whichever view it
// served. A document the renderer sent just before its end still comes, to
// the page it was asked of, soon after the page was told the end: a page the
// engine may still hand a document to is never deleted (the engine would hand
// it to a deleted page); it is kept here until the engine handed over all it
// was asked for, or until a while after its renderer ended. The engine fails (and ends the program) when a page's renderer ends,
// or the page goes, before the renderer took up a print asked of it: a
// question asked right after the print, answered, says it took it up; until
// then nothing ends that renderer. While a renderer prints, the views it
// serves ask it nothing; a print taking longer than its bound fails, and its
// renderer is ended. A page whose view goes while it prints prints on.
class PrintDesk : public QObject {
public:
    using Done = std::function<void(const QByteArray& pdf, const QString& failure)>;

    static PrintDesk& instance()
    {
        static auto* desk = [] {
            auto* made = new PrintDesk;
            // Kept pages go before the engine's profile.
            qAddPostRoutine([] {
                PrintDesk& d = PrintDesk::instance();
                const QList<QPointer<QWebEnginePage>> kept = std::exchange(d.m_kept, {});
                for (const QPointer<QWebEnginePage>& page : kept)
                    delete page.data();
            });
            return made;
        }();
        return *desk;
    }

    // Asks the engine for the PDF document of `page` (of `view`, on the
    // renderer `pid` that started at `started`).
    void print(OutsidePageView* view, QWebEnginePage* page, qint64 pid, quint64 started, const QPageLayout& layout,
               const QPageRanges& ranges, int boundMs, Done done)
    {
        const quint64 id = ++m_last;
        Owed owed;
        owed.view = view;
        owed.page = page;
        owed.pid = pid;
        owed.started = started;
        owed.done = std::move(done);
        owed.bound = new QTimer(this);
        owed.bound->setSingleShot(true);
        connect(owed.bound, &QTimer::timeout, this, [this, id] { timedOut(id); });
        owed.bound->start(qMax(1, boundMs));
        m_owed.insert(id, owed);
        m_engineOwes[page].insert(id);
        // Taken later, never from within the engine's call.
        page->printToPdf([id, page](const QByteArray& pdf) {
            QMetaObject::invokeMethod(&PrintDesk::instance(), [id, page, pdf] { PrintDesk::instance().handedOver(id, page, pdf); },
                                      Qt::QueuedConnection);
        }, layout, ranges);
        page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [id](const QVariant&) {
            QMetaObject::invokeMethod(&PrintDesk::instance(), [id] { PrintDesk::instance().takenUp(id); },
                                      Qt::QueuedConnection);
        });
    }

    // The renderer `pid` that started at `started` ended (`dead`), or was
    // given up by its view: its prints fail for `why`, and those of `page`
    // made on a renderer not known by its start. (A print it has not taken
    // up is forgotten only once it is dead.)
    void ended(qint64 pid, quint64 started, const QWebEnginePage* page, const QString& why, bool dead)
    {
        QList<quint64> failed;
        for (auto it = m_owed.cbegin(); it != m_owed.cend(); ++it) {
            const Owed& owed = it.value();
            const bool sameRenderer = pid > 0 && owed.pid == pid && owed.started == started;
            const bool samePage = page && owed.page == page && (owed.pid <= 0 || owed.started == 0);
            if (sameRenderer || samePage)
                failed << it.key();
        }
        for (const quint64 id : std::as_const(failed)) {
            deliver(id, QByteArray(), why);
            if (dead || m_owed.value(id).takenUp)
                forget(id);
        }
    }

    // Whether the renderer `pid` that started at `started` prints now (for
    // one who still waits for the document).
    bool printing(qint64 pid, quint64 started) const
    {
        if (pid <= 0)
            return false;
        return std::any_of(m_owed.cbegin(), m_owed.cend(), [&](const Owed& owed) {
            return owed.pid == pid && owed.started == started && !owed.delivered;
        });
    }
    // Whether that renderer was asked to print and has not taken it up yet.
    bool awaits(qint64 pid, quint64 started) const
    {
        if (pid <= 0)
            return false;
        return std::any_of(m_owed.cbegin(), m_owed.cend(), [&](const Owed& owed) {
            return owed.pid == pid && owed.started == started && !owed.takenUp;
        });
    }
    // The prints renderers took up and have not handed over.
    int takenUp() const
    {
        return int(std::count_if(m_owed.cbegin(), m_owed.cend(), [](const Owed& owed) { return owed.takenUp; }));
    }
    // Whether `page` prints now (the engine answers one print of a page at a time).
    bool printingPage(const QWebEnginePage* page) const
    {
        return page && std::any_of(m_owed.cbegin(), m_owed.cend(), [page](const Owed& owed) { return owed.page == page; });
    }
    // Whether the engine may still hand `page` a document.
    bool engineOwes(const QWebEnginePage* page) const { return page && !m_engineOwes.value(page).isEmpty(); }

    // `page` is let go by its view (`inSignal`: from within one of its
    // signals): deleted, or kept while the engine may still hand it a
    // document.
    void letGo(QWebEnginePage* page, bool inSignal)
    {
        if (!page)
            return;
        if (!engineOwes(page)) {
            if (inSignal)
                page->deleteLater();
            else
                delete page;
            return;
        }
        page->setParent(this);
        m_kept << page;
        // Its renderer's end fails what it prints (no view tells it).
        connect(page, &QWebEnginePage::renderProcessTerminated, this, [this, page] {
            QList<quint64> failed;
            for (auto it = m_owed.cbegin(); it != m_owed.cend(); ++it)
                if (it->page == page)
                    failed << it.key();
            for (const quint64 id : std::as_const(failed)) {
                deliver(id, QByteArray(), OutsidePage::EndedWhilePrinting());
                forget(id);
            }
            rendererOfPageEnded(page);
        });
    }

    // The renderer of `page` ended (the page was told): what the engine
    // owes the page now comes soon or never; a while later the page is owed
    // it no more (and goes, if it was let go).
    void rendererOfPageEnded(QWebEnginePage* page)
    {
        const QSet<quint64> owed = m_engineOwes.value(page);
        if (owed.isEmpty())
            return;
        QTimer::singleShot(kLastDocumentMs, this, [this, owed, guarded = QPointer<QWebEnginePage>(page)] {
            if (QWebEnginePage* page = guarded.data())
                owedNoMore(page, owed);
        });
    }

private:
    struct Owed {
        QPointer<OutsidePageView> view;
        QWebEnginePage* page = nullptr;   // kept while the engine owes it
        qint64 pid = 0;
        quint64 started = 0;
        QTimer* bound = nullptr;
        Done done;
        bool takenUp = false;     // the renderer took the print up
        bool delivered = false;   // `done` was given what came of it
    };

    // The renderer answered the question asked right after the print: it
    // took the print up. One whose print passed its bound meanwhile is ended now.
    void takenUp(quint64 id)
    {
        const auto it = m_owed.find(id);
        if (it == m_owed.end())
            return;
        it->takenUp = true;
        if (it->delivered)
            endRendererOf(id);
    }

    // The engine handed `page` the document of the print `id`.
    void handedOver(quint64 id, QWebEnginePage* page, const QByteArray& pdf)
    {
        owedNoMore(page, {id});
        deliver(id, pdf, QString());
        forget(id);
    }

    // The engine owes `page` the documents `ids` no more: a page let go
    // goes once it is owed nothing.
    void owedNoMore(QWebEnginePage* page, const QSet<quint64>& ids)
    {
        const auto it = m_engineOwes.find(page);
        if (it == m_engineOwes.end())
            return;
        it->subtract(ids);
        if (!it->isEmpty())
            return;
        m_engineOwes.erase(it);
        if (m_kept.removeAll(page) > 0)
            page->deleteLater();
    }

    // `done` of the print `id` gets the document, or why there is none (once).
    void deliver(quint64 id, const QByteArray& pdf, const QString& why)
    {
        const auto it = m_owed.find(id);
        if (it == m_owed.end() || it->delivered)
            return;
        it->delivered = true;
        it->bound->stop();
        const QString failure = !why.isEmpty() ? why : pdf.isEmpty() ? OutsidePage::EndedWhilePrinting() : QString();
        QMetaObject::invokeMethod(this, [done = it->done, pdf, failure] {
            if (done)
                done(failure.isEmpty() ? pdf : QByteArray(), failure);
        }, Qt::QueuedConnection);
        releaseAsks(it->pid, it->started);
    }

    // The print `id` is over for its renderer.
    void forget(quint64 id)
    {
        const auto it = m_owed.find(id);
        if (it == m_owed.end())
            return;
        it->bound->deleteLater();
        const qint64 pid = it->pid;
        const quint64 started = it->started;
        m_owed.erase(it);
        releaseAsks(pid, started);
    }

    // The views a renderer serves ask what they held back, once it prints
    // for no one waiting.
    void releaseAsks(qint64 pid, quint64 started)
    {
        if (printing(pid, started))
            return;
        QMetaObject::invokeMethod(this, [] {
            for (OutsidePageView* view : RendererWatch::instance().views())
                view->printsEnded();
        }, Qt::QueuedConnection);
    }

    // The print `id` took longer than its bound: it fails, and its renderer
    // is ended (once it took the print up).
    void timedOut(quint64 id)
    {
        if (!m_owed.contains(id))
            return;
        deliver(id, QByteArray(), OutsidePage::SlowPrint());
        if (m_owed.value(id).takenUp)
            endRendererOf(id);
    }

    // Ends the renderer of the print `id` (when it is still that renderer),
    // through its view while the view shows the page.
    void endRendererOf(quint64 id)
    {
        const Owed owed = m_owed.value(id);
        if (owed.view && owed.view->m_page == owed.page) {
            owed.view->endRenderer(OutsidePage::EndedSentence());
            return;
        }
        if (RendererWatch::instance().end(owed.pid, owed.started))
            ended(owed.pid, owed.started, nullptr, OutsidePage::EndedWhilePrinting(), true);
    }

    // The while after a renderer's end within which a document it sent
    // before still comes.
    static constexpr int kLastDocumentMs = 3000;

    QHash<quint64, Owed> m_owed;
    quint64 m_last = 0;
    QHash<const QWebEnginePage*, QSet<quint64>> m_engineOwes;   // the prints whose documents the engine may still hand each page
    QList<QPointer<QWebEnginePage>> m_kept;
};

