#include "imaging/PageLayout.h"

#include "imaging/PictureDocument.h"
#include "imaging/WorkerProcess.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProgressDialog>
#include <QRunnable>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace PageLayout {

namespace {

constexpr qint64 kDefaultMemoryBytes = 1024LL * 1024 * 1024;
constexpr int kDefaultCpuSeconds = 5;
constexpr int kDefaultWallMs = 15'000;
// Workers at most (and threads that wait on them).
constexpr int kMostWorkers = 2;
// Answers kept for pages shown again.
constexpr int kMostKeptAnswers = 256;
// The stack of the thread a worker lays a page out on: well below the
// program's window thread (8 MiB), so that a page that lays out there lays
// out in the program too.
constexpr uint kLayoutStackBytes = 4u * 1024 * 1024;
// The descriptor number the worker finds its socket under (any but 0-2).
constexpr int kSocketFd = 100;
// What a worker lays out and paints of a page: a screenful or two.
constexpr int kMostPaintedHeight = 2000;
constexpr int kMostWidth = 8192;

std::mutex g_mutex;   // the limits and the answers kept
Limits g_limits{kDefaultMemoryBytes, kDefaultCpuSeconds, kDefaultWallMs};
QHash<QByteArray, Answer> g_kept;

QString TookTooMuch()
{
    return QStringLiteral("The page cannot be shown here: laying it out took more than this view allows.");
}

QString NoWorker()
{
    return QStringLiteral("The page cannot be shown here: the page worker %1 cannot be started.")
        .arg(QString::fromLatin1(kProgramName));
}

// ---- The request and the answer on the wire ------------------------------

enum : quint8 { kHtml = 0, kPlain = 1 };
enum : quint8 { kFits = 1 };

QByteArray EncodeRequest(const QString& page, bool plain, const ViewSettings& s)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint8(plain ? kPlain : kHtml) << qint32(s.width) << s.font << s.styleSheet << qint32(s.wrapMode)
           << double(s.margin) << page.toUtf8();
    return out;
}

struct Request {
    bool plain = false;
    ViewSettings settings;
    QByteArray page;   // UTF-8
};

bool DecodeRequest(const QByteArray& in, Request& r)
{
    QDataStream stream(in);
    quint8 kind = 0;
    qint32 width = 0, wrap = 0;
    double margin = 0;
    stream >> kind >> width >> r.settings.font >> r.settings.styleSheet >> wrap >> margin >> r.page;
    r.plain = kind == kPlain;
    r.settings.width = width;
    r.settings.wrapMode = wrap;
    r.settings.margin = margin;
    return stream.status() == QDataStream::Ok;
}

QByteArray KeyOf(const QByteArray& request)
{
    return QCryptographicHash::hash(request, QCryptographicHash::Sha256);
}

// ---- The pool of workers --------------------------------------------------

using Worker = WorkerProcess::Process;

class Pool {
public:
    static Pool& instance()
    {
        // Never destroyed: the workers end themselves when their socket
        // closes with the process.
        static Pool* pool = new Pool;
        return *pool;
    }

    // An idle worker still alive, else a new one (invalid when none can be
    // started). Only the threads of Jobs() take workers: never more than
    // kMostWorkers at once.
    Worker take()
    {
        {
            std::lock_guard lock(m_mutex);
            while (!m_idle.empty()) {
                const Worker w = m_idle.back();
                m_idle.pop_back();
                if (WorkerProcess::Alive(w))
                    return w;
                WorkerProcess::Close(w);   // ended while idle: reaped by Alive
                forget(w.pid);
            }
        }
        const Limits limits = CurrentLimits();
        const Worker w = WorkerProcess::Spawn(
            QFile::encodeName(ProgramPath()),
            {QByteArrayLiteral("--serve"), QByteArray::number(kSocketFd), QByteArray::number(limits.memoryBytes),
             QByteArray::number(limits.cpuSeconds)},
            kSocketFd, {QByteArrayLiteral("QT_QPA_PLATFORM=offscreen")});
        if (w.valid()) {
            std::lock_guard lock(m_mutex);
            m_pids.push_back(w.pid);
        }
        return w;
    }

    void giveBack(const Worker& w)
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(w);
    }

    // Ends a worker that passed a limit, crashed or stalled.
    void end(const Worker& w)
    {
        WorkerProcess::End(w);
        std::lock_guard lock(m_mutex);
        forget(w.pid);
    }

    QList<pid_t> pids()
    {
        std::lock_guard lock(m_mutex);
        return QList<pid_t>(m_pids.begin(), m_pids.end());
    }

private:
    void forget(pid_t pid) { m_pids.erase(std::remove(m_pids.begin(), m_pids.end(), pid), m_pids.end()); }

    std::mutex m_mutex;
    std::vector<Worker> m_idle;
    std::vector<pid_t> m_pids;
};

// Refused: the worker crashed or passed a limit on the page. Stalled: no
// answer in time, or no worker took the page (the machine's doing as much as
// the page's, so the page is asked about again next time).
enum class Outcome { Fits, Refused, Stalled, NoWorker };

// One page on one worker: its answer, or why none came. A worker found ended
// when the page is handed to it is replaced once.
Outcome AskWorker(const QByteArray& request)
{
    Pool& pool = Pool::instance();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Worker worker = pool.take();
        if (!worker.valid())
            return Outcome::NoWorker;
        if (!WorkerProcess::SendFrame(worker.sock, request)) {
            pool.end(worker);
            continue;   // gone before the page reached it: a fresh one
        }
        QByteArray reply;
        const QDeadlineTimer deadline(CurrentLimits().wallMilliseconds);
        if (!WorkerProcess::RecvFrame(worker.sock, reply, nullptr, deadline)) {
            const bool stalled = deadline.hasExpired();
            pool.end(worker);   // ended and reaped, whether it died or stalled
            return stalled ? Outcome::Stalled : Outcome::Refused;
        }
        if (reply.size() != 1 || quint8(reply.at(0)) != kFits) {
            pool.end(worker);
            return Outcome::Refused;
        }
        pool.giveBack(worker);
        return Outcome::Fits;
    }
    return Outcome::Stalled;
}

// ---- Answers delivered to their receiver ---------------------------------

// What a job tells its receiver through: a child of the receiver, so that it
// goes with it. The job posts to it only while it lives.
struct Ticket {
    std::mutex mutex;
    QObject* relay = nullptr;
};

class Relay : public QObject {
public:
    Relay(QObject* receiver, std::shared_ptr<Ticket> ticket) : QObject(receiver), m_ticket(std::move(ticket))
    {
        m_ticket->relay = this;
    }
    ~Relay() override
    {
        std::lock_guard lock(m_ticket->mutex);
        m_ticket->relay = nullptr;
    }

private:
    std::shared_ptr<Ticket> m_ticket;
};

bool Wanted(const std::shared_ptr<Ticket>& ticket)
{
    std::lock_guard lock(ticket->mutex);
    return ticket->relay != nullptr;
}

void Deliver(const std::shared_ptr<Ticket>& ticket, const Answer& answer, std::function<void(const Answer&)> done)
{
    std::lock_guard lock(ticket->mutex);
    QObject* relay = ticket->relay;
    if (!relay)
        return;
    // Posted while the relay lives; an event still queued when it goes is dropped with it.
    QMetaObject::invokeMethod(
        relay,
        [relay, answer, done = std::move(done)] {
            relay->deleteLater();
            if (done)
                done(answer);
        },
        Qt::QueuedConnection);
}

QThreadPool& Jobs()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(kMostWorkers);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

Answer Judge(const QString& page, bool plain, const ViewSettings& settings)
{
    Answer answer;
    // The character bound first: a quick refusal.
    if (!PageFitsView(page, plain, &answer.reason))
        return answer;
    const QByteArray request = EncodeRequest(page, plain, settings);
    if (quint64(request.size()) > WorkerProcess::kMaxFrameBytes) {
        answer.reason = TookTooMuch();
        return answer;
    }
    const QByteArray key = KeyOf(request);
    {
        std::lock_guard lock(g_mutex);
        const auto kept = g_kept.constFind(key);
        if (kept != g_kept.constEnd())
            return *kept;
    }
    const Outcome outcome = AskWorker(request);
    answer.fits = outcome == Outcome::Fits;
    if (outcome == Outcome::NoWorker) {
        static std::once_flag told;
        std::call_once(told, [] { qWarning("The page worker %s cannot be started: pages are refused.", kProgramName); });
        answer.reason = NoWorker();
        return answer;   // not kept: the next ask tries again
    }
    if (!answer.fits)
        answer.reason = TookTooMuch();
    if (outcome != Outcome::Stalled) {   // a stall may be the machine's: asked again next time
        std::lock_guard lock(g_mutex);
        if (g_kept.size() >= kMostKeptAnswers)
            g_kept.clear();
        g_kept.insert(key, answer);
    }
    return answer;
}

// ---- The worker's side ----------------------------------------------------

// A page's resources in the worker: read from nowhere. Every picture is a
// small placeholder (laid out at the size its tag gives, else its own);
// style sheets and anything else are empty.
class WorkerDocument : public QTextDocument {
public:
    QVariant loadResource(int type, const QUrl& name) override
    {
        Q_UNUSED(name);
        if (type == QTextDocument::ImageResource) {
            static const QImage placeholder = [] {
                QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::lightGray);
                return image;
            }();
            return placeholder;
        }
        return QByteArray();
    }
};

// Lays the page out as the view would and paints its first screenfuls.
void LayOut(const Request& r)
{
    WorkerDocument doc;
    if (!r.settings.font.isEmpty()) {
        QFont font;
        if (font.fromString(r.settings.font))
            doc.setDefaultFont(font);
    }
    doc.setDefaultStyleSheet(r.settings.styleSheet);
    doc.setDocumentMargin(r.settings.margin);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapMode(r.settings.wrapMode));
    doc.setDefaultTextOption(option);
    const QString text = QString::fromUtf8(r.page);
    if (r.plain)
        doc.setPlainText(text);
    else
        doc.setHtml(text);
    const int width = qBound(1, r.settings.width, kMostWidth);
    doc.setTextWidth(r.settings.width > 0 ? qreal(width) : -1.0);
    const QSizeF size = doc.documentLayout()->documentSize();
    const int paintWidth = qBound(1, int(size.width()), kMostWidth);
    const int paintHeight = qBound(1, int(size.height()), kMostPaintedHeight);
    QImage canvas(paintWidth, paintHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    doc.drawContents(&painter, QRectF(0, 0, paintWidth, paintHeight));
}

}  // namespace

ViewSettings SettingsOf(const QTextEdit* view)
{
    ViewSettings s;
    if (!view)
        return s;
    const QTextDocument* doc = view->document();
    switch (view->lineWrapMode()) {
    case QTextEdit::NoWrap: s.width = -1; break;
    case QTextEdit::FixedPixelWidth: s.width = view->lineWrapColumnOrWidth(); break;
    case QTextEdit::FixedColumnWidth:
        s.width = view->lineWrapColumnOrWidth() * view->fontMetrics().averageCharWidth();
        break;
    default: s.width = view->viewport()->width(); break;
    }
    s.font = doc->defaultFont().toString();
    s.styleSheet = doc->defaultStyleSheet();
    s.wrapMode = int(doc->defaultTextOption().wrapMode());
    s.margin = doc->documentMargin();
    return s;
}

Limits DefaultLimits()
{
    return Limits{kDefaultMemoryBytes, kDefaultCpuSeconds, kDefaultWallMs};
}

Limits CurrentLimits()
{
    std::lock_guard lock(g_mutex);
    return g_limits;
}

void SetLimits(const Limits& limits)
{
    std::lock_guard lock(g_mutex);
    g_limits = limits;
    g_kept.clear();
}

void Check(const QString& page, bool plain, const ViewSettings& settings, QObject* receiver,
           std::function<void(const Answer&)> done)
{
    auto ticket = std::make_shared<Ticket>();
    new Relay(receiver, ticket);
    Jobs().start([page, plain, settings, ticket, done = std::move(done)]() mutable {
        if (!Wanted(ticket))
            return;   // the receiver went, or was given another page
        Deliver(ticket, Judge(page, plain, settings), std::move(done));
    });
}

bool CheckAndWait(const QString& page, bool plain, const ViewSettings& settings, QWidget* parent, Answer& answer)
{
    QEventLoop loop;
    QObject receiver;
    bool answered = false;
    Check(page, plain, settings, &receiver, [&](const Answer& a) {
        answer = a;
        answered = true;
        loop.quit();
    });
    QProgressDialog progress(PlaceholderText(), QStringLiteral("Stop"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Preparing the page"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.hide();
    // Shown after a moment: most answers come sooner.
    QTimer::singleShot(400, &progress, [&progress, &answered] {
        if (!answered)
            progress.show();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    if (!answered)
        loop.exec();
    if (!answered) {
        answer = Answer{false, QStringLiteral("The page was not shown: stopped.")};
        return false;
    }
    return true;
}

QString PlaceholderText()
{
    return QStringLiteral("Preparing the page\u2026");
}

namespace {
const char* const kPendingName = "zkPendingPage";
}

void ForgetPendingPage(QTextEdit* view)
{
    if (!view)
        return;
    // Its relay goes with it: the answer is dropped, the job not started.
    for (QObject* pending : view->findChildren<QObject*>(QLatin1String(kPendingName), Qt::FindDirectChildrenOnly)) {
        pending->setObjectName(QString());
        pending->deleteLater();
    }
}

bool PagePending(const QTextEdit* view)
{
    return view && view->findChild<QObject*>(QLatin1String(kPendingName), Qt::FindDirectChildrenOnly);
}

void ShowWhenLaidOut(QTextEdit* view, const QString& page, bool plain, std::function<void(const Answer&)> show)
{
    if (!view)
        return;
    ForgetPendingPage(view);
    view->setHtml(QStringLiteral("<p>%1</p>").arg(PlaceholderText().toHtmlEscaped()));
    auto* pending = new QObject(view);
    pending->setObjectName(QLatin1String(kPendingName));
    // Anything else given to the view meanwhile (text, a page of the
    // program's own, a clear) drops the answer.
    auto drop = [pending] {
        pending->setObjectName(QString());
        pending->deleteLater();
    };
    QObject::connect(view->document(), &QTextDocument::contentsChanged, pending, drop);
    Check(page, plain, SettingsOf(view), pending, [pending, drop, show = std::move(show)](const Answer& answer) {
        if (pending->objectName() != QLatin1String(kPendingName))
            return;   // dropped meanwhile
        drop();   // what `show` gives the view is its page
        show(answer);
    });
}

void ShowOutsidePage(QTextEdit* view, const QString& page, bool plain, std::function<void(const Answer&)> shown)
{
    QPointer<QTextEdit> guard(view);
    ShowWhenLaidOut(view, page, plain, [guard, page, plain, shown = std::move(shown)](const Answer& answer) {
        QTextEdit* view = guard.data();
        if (!view)
            return;
        if (!answer.fits)
            view->setHtml(QStringLiteral("<p>%1</p>").arg(answer.reason.toHtmlEscaped()));
        else if (plain)
            view->setPlainText(page);
        else
            view->setHtml(page);
        if (shown)
            shown(answer);
    });
}

QString ProgramPath()
{
    const QString set = qEnvironmentVariable("ZOMELEKALTO_PAGE_WORKER");
    if (!set.isEmpty())
        return set;
    if (!QCoreApplication::instance())
        return QString();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kProgramName));
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

QList<pid_t> Pids()
{
    return Pool::instance().pids();
}

int Serve(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const int sock = std::atoi(argv[2]);
    const qint64 memory = std::atoll(argv[3]);
    const int cpu = std::atoi(argv[4]);
    // The limits first, before any page is looked at.
    WorkerProcess::LimitThisWorker(memory, sock);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    for (;;) {
        QByteArray payload;
        if (!WorkerProcess::RecvFrame(sock, payload, nullptr, QDeadlineTimer(QDeadlineTimer::Forever)))
            return 0;   // the program ended
        Request request;
        if (!DecodeRequest(payload, request))
            return 3;
        payload.clear();
        if (cpu > 0)
            WorkerProcess::LimitCpuFromNow(cpu);
        // Laid out on a thread with a smaller stack than the program's
        // window thread; a page past a limit ends the worker here.
        bool laidOut = false;
        std::unique_ptr<QThread> thread(QThread::create([&request, &laidOut] {
            try {
                LayOut(request);
                laidOut = true;
            } catch (const std::bad_alloc&) {
            }
        }));
        thread->setStackSize(kLayoutStackBytes);
        thread->start();
        thread->wait();
        if (!laidOut)
            return 5;
        if (!WorkerProcess::SendFrame(sock, QByteArray(1, char(kFits))))
            return 4;
    }
}

}  // namespace PageLayout
