#include "outsidepage/OutsidePage.h"

#include "outsidepage/OutsideWebPage.h"
#include "outsidepage/PageKeys.h"
#include "outsidepage/PageReach.h"
#include "outsidepage/PrintDesk.h"
#include "outsidepage/RendererWatch.h"

#include "imaging/PictureDocument.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>
#include <QQuickWidget>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <memory>
#include <utility>

using OutsidePage::detail::Entries;
using OutsidePage::detail::Entry;
using OutsidePage::detail::UnguessableLabel;

namespace {

quint64 g_viewSerial = 0;

QByteArray PlainTextPage(const QByteArray& text)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><pre style=\"white-space: pre-wrap\">"
           + QString::fromUtf8(text).toHtmlEscaped().toUtf8() + "</pre></body></html>";
}

}  // namespace

OutsidePageView::OutsidePageView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    // Blank until the first page: the engine starts with the first page a
    // view is given, not with every window that has a view.
    auto* blank = new QWidget(m_stack);
    blank->setAutoFillBackground(true);
    blank->setBackgroundRole(QPalette::Base);
    m_stack->addWidget(blank);
    m_sentenceLabel = new QLabel(m_stack);
    m_sentenceLabel->setObjectName(QStringLiteral("sentence"));
    m_sentenceLabel->setWordWrap(true);
    m_sentenceLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_sentenceLabel->setMargin(8);
    m_sentenceLabel->setTextFormat(Qt::PlainText);
    m_sentenceLabel->setAutoFillBackground(true);
    m_sentenceLabel->setBackgroundRole(QPalette::Base);
    m_stack->addWidget(m_sentenceLabel);
    // The engine draws a page through the graphics stack. A window whose
    // native window was made without that surface makes it again when its
    // first page shows - while on show: a modal window then leaves Qt's modal
    // chain, and the window manager may leave the keys on a window below it.
    // A quick widget that is never shown makes the window this view goes
    // into get that surface from the start.
    auto* surface = new QQuickWidget(this);
    surface->setObjectName(QStringLiteral("surfaceMark"));
    surface->setFocusPolicy(Qt::NoFocus);
    surface->setGeometry(0, 0, 0, 0);
    surface->hide();
    m_site = QStringLiteral("v%1.zk").arg(++g_viewSerial);
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, [this] {
        if (!m_loading)
            return;
        // Time the renderer spends printing is no page's doing: the bound
        // starts again (the print has a bound of its own).
        if (PrintDesk::instance().printing(m_renderer.pid, m_renderer.started)) {
            m_loadTimer->start();
            return;
        }
        endRenderer(OutsidePage::SlowSentence());
    });
    m_answerTimer = new QTimer(this);
    m_answerTimer->setSingleShot(true);
    connect(m_answerTimer, &QTimer::timeout, this, &OutsidePageView::notAnswered);
}

void OutsidePageView::ensureEngine()
{
    if (m_page)
        return;
    m_view = new QWebEngineView(m_stack);
    m_view->setObjectName(QStringLiteral("engineView"));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // A page takes the focus by a click, never by Tab: Tab goes on through
    // the window's own controls (inside a page it would only go round the
    // page's links).
    m_view->setFocusPolicy(Qt::ClickFocus);
    auto* keys = new PageKeys(this);
    keys->watch(m_view);
    for (QWidget* child : m_view->findChildren<QWidget*>())
        keys->watch(child);
    makePage();
    // Given to the view once its signals are heard (the page's first
    // renderer may be told on the way).
    m_view->setPage(m_page);
    m_stack->addWidget(m_view);
    RendererWatch::instance().add(this);
}

void OutsidePageView::makePage()
{
    m_page = new OutsideWebPage(OutsidePage::Profile(), this);
    OutsideWebPage* page = m_page;
    // Counts the handlers of the page's signals running now.
    auto inSignal = [this] {
        ++m_inPageSignal;
        return qScopeGuard([this] { --m_inPageSignal; });
    };
    // Only the end of the load of the page on show counts (the end of one it
    // replaced may come after the next was asked for).
    connect(page, &QWebEnginePage::loadingChanged, this, [this, page, inSignal](const QWebEngineLoadingInfo& info) {
        if (page != m_page || info.url() != page->expected)
            return;
        const auto running = inSignal();
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
            || info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            loadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page, inSignal](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (page != m_page)
                    return;
                const auto running = inSignal();
                rendererEnded(int(status));
            });
    connect(page, &QWebEnginePage::renderProcessPidChanged, this, [this, page](qint64 pid) {
        if (page == m_page && pid > 0)
            rendererStarted(pid);
    });
    if (!m_userCss.isEmpty())
        applyUserStyleSheet();
}

OutsidePageView::~OutsidePageView()
{
    RendererWatch::instance().remove(this);
    forgetEntry();
    // The page goes before the view that shows it; one that prints goes
    // once it printed.
    if (m_view)
        m_view->setPage(nullptr);
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    PrintDesk::instance().letGo(std::exchange(m_page, nullptr), false);
}

QWebEngineView* OutsidePageView::engineView() const
{
    const_cast<OutsidePageView*>(this)->ensureEngine();
    return m_view;
}

QWebEnginePage* OutsidePageView::page() const
{
    const_cast<OutsidePageView*>(this)->ensureEngine();
    return m_page;
}

qint64 OutsidePageView::rendererPid() const
{
    const qint64 pid = m_page ? m_page->renderProcessPid() : 0;
    // A renderer the engine gave the page before its signal was heard.
    if (pid > 0 && pid != m_renderer.pid)
        const_cast<OutsidePageView*>(this)->rendererStarted(pid);
    return pid;
}

void OutsidePageView::forgetEntry()
{
    if (!m_host.isEmpty()) {
        if (const std::shared_ptr<Entry> entry = Entries().take(m_host))
            entry->gone = true;
    }
    m_host.clear();
}

void OutsidePageView::showPage(const QByteArray& page, const QString& folder, OutsidePage::Kind kind,
                               const QString& name)
{
    ++m_markdownSerial;
    m_kept = page;
    m_file.clear();
    m_reshown = 0;
    if (page.size() > kMaxPageBytes) {
        forgetEntry();
        m_html.clear();
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Stop);
        showSentence(OutsidePage::TooLargeSentence());
        return;
    }
    const QString pageName = name.isEmpty() ? QStringLiteral("page.html") : QFileInfo(name).fileName();
    if (kind == OutsidePage::Kind::PlainText) {
        load(PlainTextPage(page), folder, pageName);
        return;
    }
    if (kind == OutsidePage::Kind::Html) {
        load(page, folder, pageName);
        return;
    }
    // Markdown becomes HTML off the window thread; the view shows nothing
    // of the page before (an older page's conversion is dropped).
    forgetEntry();
    m_loading = true;
    m_shown = false;
    m_sentence.clear();
    ensureEngine();
    m_stack->setCurrentWidget(m_view);
    const quint64 serial = m_markdownSerial;
    QPointer<OutsidePageView> self(this);
    const QString text = QString::fromUtf8(page);
    QThreadPool::globalInstance()->start([self, serial, text, folder, pageName] {
        QByteArray html;
        {
            QTextDocument document;
            document.setMarkdown(text);
            html = document.toHtml().toUtf8();
        }
        QMetaObject::invokeMethod(qApp, [self, serial, html, folder, pageName] {
            if (self && self->m_markdownSerial == serial)
                self->load(html, folder, pageName + QStringLiteral(".html"));
        }, Qt::QueuedConnection);
    });
}

namespace {
// A page file up to this size is read on the window thread at once; a
// longer one off it.
constexpr qint64 kReadAtOnceBytes = 1024 * 1024;
}  // namespace

void OutsidePageView::showFile(const QString& path)
{
    const QFileInfo info(path);
    const bool beingWritten = OutsidePage::PageFileBeingWritten(path);
    if (beingWritten || (info.isFile() && info.size() > kReadAtOnceBytes && info.size() <= kMaxPageBytes)) {
        // A long page, or one still being written, is read off the window
        // thread (once written); the view shows nothing of the page before
        // (a page given meanwhile replaces it).
        const quint64 serial = ++m_markdownSerial;
        forgetEntry();
        m_kept.clear();
        m_html.clear();
        m_file = path;
        m_reshown = 0;
        m_sentence.clear();
        m_loadTimer->stop();
        m_loading = true;
        m_shown = false;
        ensureEngine();
        m_stack->setCurrentWidget(m_view);
        QPointer<OutsidePageView> self(this);
        const quint64 writesGiven = OutsidePage::PageWritesGiven();
        QThreadPool::globalInstance()->start([self, serial, path, writesGiven] {
            OutsidePage::awaitPageWrites(path, writesGiven);
            QByteArray bytes;
            const bool read = ReadTextResource(path, kMaxPageBytes, bytes);
            QMetaObject::invokeMethod(qApp, [self, serial, path, read, bytes] {
                if (self && self->m_markdownSerial == serial)
                    self->fileRead(path, read, bytes);
            }, Qt::QueuedConnection);
        });
        return;
    }
    QByteArray bytes;
    const bool read = ReadTextResource(path, kMaxPageBytes, bytes);
    fileRead(path, read, bytes);
}

void OutsidePageView::fileRead(const QString& path, bool read, const QByteArray& bytes)
{
    if (!read) {
        ++m_markdownSerial;
        forgetEntry();
        m_kept.clear();
        m_html.clear();
        m_file = path;
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Stop);
        const QFileInfo info(path);
        showSentence(info.isFile() && info.size() > kMaxPageBytes ? OutsidePage::TooLargeSentence()
                                                                   : OutsidePage::UnreadableSentence());
        return;
    }
    const QFileInfo info(path);
    showPage(bytes, info.absolutePath(), OutsidePage::KindOfFile(path), info.fileName());
    m_file = path;
}

void OutsidePageView::showPicture(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><img src=\""
                            + QUrl::toPercentEncoding(info.fileName()) + "\"></body></html>";
    showPage(page, info.absolutePath(), OutsidePage::Kind::Html, QStringLiteral("picture-view.html"));
    m_file = path;
}

void OutsidePageView::clear()
{
    ++m_markdownSerial;
    m_kept.clear();
    m_file.clear();
    m_reshown = 0;
    if (!m_page) {
        // Nothing shown yet: the view stays blank, the engine unstarted.
        m_html.clear();
        m_sentence.clear();
        m_loadTimer->stop();
        m_loading = false;
        m_shown = false;
        m_stack->setCurrentIndex(0);
        return;
    }
    load(QByteArray("<!DOCTYPE html><html><body></body></html>"), QString(), QStringLiteral("blank.html"));
}

void OutsidePageView::setUserStyleSheet(const QString& css)
{
    m_userCss = css;
    if (m_page)
        applyUserStyleSheet();
}

void OutsidePageView::applyUserStyleSheet()
{
    const QString css = m_userCss;
    // Put in place by a script of the program's own world, which runs where
    // the page's scripts do not.
    QWebEngineScript script;
    script.setName(QStringLiteral("userStyleSheet"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    QString quoted = css;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    quoted.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    script.setSourceCode(QStringLiteral("(function() { var s = document.createElement('style'); s.textContent = '%1'; "
                                        "(document.head || document.documentElement).appendChild(s); })();")
                             .arg(quoted));
    for (const QWebEngineScript& old : m_page->scripts().find(script.name()))
        m_page->scripts().remove(old);
    m_page->scripts().insert(script);
}

void OutsidePageView::reload()
{
    if (m_host.isEmpty() && m_html.isEmpty())
        return;
    m_reshown = 0;
    load(m_html, m_folder, m_name);
}

void OutsidePageView::load(const QByteArray& html, const QString& folder, const QString& name)
{
    forgetEntry();
    m_html = html;
    m_folder = folder;
    m_name = name;
    m_sentence.clear();
    m_shown = false;
    m_loading = true;
    // Every page has a host of its own, so a request of the page it replaced
    // that comes in late finds no entry and is refused; the hosts of one
    // view's pages end in the view's own name (the engine's site is a host's
    // last two labels), so the engine goes from page to page within one site,
    // in the renderer it has, without the full navigation to another site.
    // The host's first label cannot be guessed: no page, of this view or of
    // another, can name another page's files.
    m_host = UnguessableLabel() + QLatin1Char('.') + m_site;
    auto entry = std::make_shared<Entry>();
    entry->html = html;
    entry->pagePath = QLatin1Char('/') + name;
    entry->folder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    Entries().insert(m_host, entry);
    QUrl url;
    url.setScheme(QLatin1String(OutsidePage::kScheme));
    url.setHost(m_host);
    url.setPath(entry->pagePath);
    ensureEngine();
    m_page->expected = url;
    m_heldBefore = m_renderer;
    m_stack->setCurrentWidget(m_view);
    m_loadTimer->start(OutsidePage::CurrentLimits().loadMilliseconds);
    // The renderer that held the page before is asked first: one that does
    // not answer (stopped, or busy with that page) is ended, and this page
    // shows in a new one.
    askRenderer();
    m_page->load(url);
    if (QWidget* proxy = m_view->focusProxy())
        proxy->setFocusPolicy(Qt::ClickFocus);
}

void OutsidePageView::loadFinished(bool ok)
{
    Q_UNUSED(ok);
    if (!m_loading || !m_sentence.isEmpty())
        return;
    m_loadTimer->stop();
    m_loading = false;
    m_shown = true;
    rendererPid();   // the renderer that showed it is known by its id and start time
    rendererAnswered(true);
    emit shown();
}

void OutsidePageView::showSentence(const QString& sentence)
{
    m_loadTimer->stop();
    m_loading = false;
    m_shown = false;
    m_sentence = sentence;
    m_sentenceLabel->setText(sentence);
    m_stack->setCurrentWidget(m_sentenceLabel);
    emit refused(sentence);
}

void OutsidePageView::endRenderer(const QString& sentence)
{
    const qint64 pid = rendererPid();
    const Renderer renderer = m_renderer;
    if (pid <= 0 || pid != renderer.pid
        || !RendererWatch::instance().end(pid, renderer.started, [this] { renewPage(); })) {
        // No renderer of this view's to end (none started yet, or it is
        // gone). The end of one that is gone may yet be told: the pages of
        // this view go to a new page of the engine all the same.
        RendererWatch::instance().givenUp(renderer.pid, renderer.started);
        renewPage();
    }
    rendererGone(sentence);
}

void OutsidePageView::renewPage(bool unanswered)
{
    // (Told before the page goes: the answers it owes are given up as it goes.)
    m_stoppedAnswering = unanswered;
    if (!m_page)
        return;
    // The page goes before its renderer is ended: the engine then lets go of
    // the renderer while its helper processes still answer, and has nothing
    // to ask them of its end afterwards, when they may be slow to (on a busy
    // machine, or while they reap it). A page is not deleted from within one
    // of its own signals.
    OutsideWebPage* old = m_page;
    disconnect(old, nullptr, this, nullptr);
    makePage();
    m_view->setPage(m_page);
    // (A print of it fails with the renderer's end, which follows; the page
    // stays while the engine may still hand it a document.)
    PrintDesk::instance().letGo(old, m_inPageSignal > 0);
}

void OutsidePageView::rendererGone(const QString& sentence)
{
    // What it printed, for this view or another, is not printed.
    PrintDesk::instance().ended(m_renderer.pid, m_renderer.started, nullptr,
                                sentence == OutsidePage::MemorySentence() ? OutsidePage::MemoryWhilePrinting()
                                                                          : OutsidePage::EndedWhilePrinting(),
                                false);
    m_renderer = Renderer{};
    ++m_askSerial;
    rendererAnswered(false);
    if (sentence.isEmpty() && m_loading && m_reshown < 1) {
        // The page asked for shows in a new renderer.
        ++m_reshown;
        load(m_html, m_folder, m_name);
        return;
    }
    forgetEntry();
    showSentence(sentence.isEmpty() ? OutsidePage::UnansweredSentence() : sentence);
}

void OutsidePageView::askRenderer(std::function<void(bool)> then)
{
    const qint64 pid = m_page ? rendererPid() : 0;
    if (pid <= 0 || pid != m_renderer.pid) {
        // No renderer yet: the load bound watches its start.
        if (then)
            then(true);
        return;
    }
    if (then)
        m_whenAnswered.append(std::move(then));
    if (PrintDesk::instance().printing(m_renderer.pid, m_renderer.started)) {
        // A renderer that prints answers once it printed: asked then (its
        // print has a bound of its own).
        m_askHeld = true;
        return;
    }
    if (m_answerTimer->isActive())
        return;   // the answer due tells of this ask too
    m_asked = m_renderer;
    const quint64 serial = ++m_askSerial;
    m_answerTimer->start(qMax(1, OutsidePage::CurrentLimits().answerMilliseconds));
    QPointer<OutsidePageView> self(this);
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, serial](const QVariant&) {
        if (self && self->m_askSerial == serial)
            self->rendererAnswered(true);
    });
}

void OutsidePageView::askPage(const QString& script, std::function<void(const QVariant&, bool)> done)
{
    ensureEngine();
    auto given = std::make_shared<bool>(false);
    auto once = [given, done = std::move(done)](const QVariant& value, bool answered) {
        if (!std::exchange(*given, true) && done)
            done(value, answered);
    };
    QPointer<OutsidePageView> self(this);
    QWebEnginePage* page = m_page;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, page, once](const QVariant& value) {
        // (An answer handed over as the page goes is none.)
        once(value, self && self->m_page == page);
    });
    askRenderer([once](bool answered) {
        if (!answered)
            once(QVariant(), false);
    });
}

void OutsidePageView::rendererAnswered(bool answered)
{
    m_answerTimer->stop();
    const QList<std::function<void(bool)>> waiting = std::exchange(m_whenAnswered, {});
    for (const auto& then : waiting)
        then(answered);
}

void OutsidePageView::notAnswered()
{
    if (PrintDesk::instance().printing(m_asked.pid, m_asked.started)) {
        // It began to print before it answered: asked again once it printed.
        m_askHeld = true;
        return;
    }
    // Ended only while it is still the renderer of this view's page.
    if (!m_page || m_asked.pid <= 0 || rendererPid() != m_asked.pid || m_renderer.pid != m_asked.pid
        || m_renderer.started != m_asked.started
        || !RendererWatch::instance().end(m_asked.pid, m_asked.started, [this] { renewPage(true); })) {
        rendererAnswered(true);   // not this renderer's to judge any more
        return;
    }
    // A page being loaded shows in a new renderer (once); else the sentence.
    rendererGone(m_loading && m_reshown < 1 ? QString() : OutsidePage::UnansweredSentence());
}

void OutsidePageView::printsEnded()
{
    if (!m_askHeld || PrintDesk::instance().printing(m_renderer.pid, m_renderer.started))
        return;
    m_askHeld = false;
    askRenderer();
}

void OutsidePageView::rendererStarted(qint64 pid)
{
    m_renderer = Renderer{pid, OutsidePage::ProcessStartTime(pid)};
    m_noRenderer = false;
}

void OutsidePageView::rendererEnded(int status)
{
    const Renderer ended = m_renderer;
    m_stoppedAnswering = false;
    PrintDesk::instance().ended(ended.pid, ended.started, m_page, OutsidePage::EndedWhilePrinting(), true);
    PrintDesk::instance().rendererOfPageEnded(m_page);
    m_renderer = Renderer{};
    ++m_askSerial;
    rendererAnswered(false);
    if (ended.pid <= 0 && (m_loading || m_shown)) {
        // The engine could not start a renderer for the page (its helper
        // processes are gone): every page would end so until the program
        // starts again, and the view says that, once, in place of the page.
        forgetEntry();
        if (!m_noRenderer) {
            m_noRenderer = true;
            qWarning("The page viewer cannot start a renderer.");
        }
        showSentence(OutsidePage::NoRendererSentence());
        return;
    }
    if (!m_loading && !m_shown && !m_sentence.isEmpty())
        return;   // refused already
    // Another view's page had the renderer ended, or the renderer that held
    // the page before ended while this one loads there (the end, a crash
    // among them, may be the page before's doing): this page shows again
    // (once), in a new renderer.
    const bool ours = RendererWatch::instance().endedByUs(ended.pid, ended.started);
    const bool heldBefore = m_loading && ended.pid > 0 && ended.pid == m_heldBefore.pid
                            && ended.started == m_heldBefore.started;
    if ((ours || heldBefore) && m_reshown < 1 && (m_shown || m_loading)) {
        ++m_reshown;
        load(m_html, m_folder, m_name);
        return;
    }
    showSentence(status == QWebEnginePage::CrashedTerminationStatus ? OutsidePage::CrashedSentence()
                                                                    : OutsidePage::EndedSentence());
}

void OutsidePageView::printToPdf(const QPageLayout& layout, const QPageRanges& ranges, int boundMilliseconds,
                                 std::function<void(const QByteArray&, const QString&)> done)
{
    // Told later, never from within this call.
    auto fail = [done](const QString& why) {
        QMetaObject::invokeMethod(qApp, [done, why] {
            if (done)
                done(QByteArray(), why);
        }, Qt::QueuedConnection);
    };
    if (!m_shown) {
        fail(OutsidePage::NotShownToPrint());
        return;
    }
    if (PrintDesk::instance().printingPage(m_page)) {
        fail(OutsidePage::PrintingAlready());
        return;
    }
    // Printed once the renderer answered (one that does not is ended, and
    // nothing prints).
    const int bound = boundMilliseconds > 0 ? boundMilliseconds : OutsidePage::CurrentLimits().loadMilliseconds;
    QPointer<OutsidePageView> self(this);
    QWebEnginePage* asked = m_page;
    // Why nothing printed when the renderer went before the print began.
    auto gone = [self] {
        return self && !self->m_stoppedAnswering ? OutsidePage::EndedBeforePrint() : OutsidePage::UnansweredBeforePrint();
    };
    auto start = [self, asked, layout, ranges, bound, done, fail, gone] {
        if (!self || self->m_page != asked) {
            fail(gone());
            return;
        }
        if (!self->m_shown) {
            fail(OutsidePage::NotShownToPrint());
            return;
        }
        if (PrintDesk::instance().printingPage(self->m_page)) {
            fail(OutsidePage::PrintingAlready());
            return;
        }
        const qint64 pid = self->rendererPid();
        PrintDesk::instance().print(self, self->m_page, pid, pid == self->m_renderer.pid ? self->m_renderer.started : 0,
                                    layout, ranges, bound, done);
    };
    askRenderer([start, fail, gone](bool answered) {
        // Started later, not from within the engine's answer.
        if (answered)
            QMetaObject::invokeMethod(qApp, start, Qt::QueuedConnection);
        else
            fail(gone());
    });
}

// The meta-object code of the view, here so a program that
// needs none of it links none of its libraries.
#include "moc_OutsidePage.cpp"
