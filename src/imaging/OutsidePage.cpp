#include "imaging/OutsidePage.h"

#include "imaging/PictureDocument.h"
#include "platform/FileWriter.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QKeyEvent>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMimeDatabase>
#include <QMutex>
#include <QPageLayout>
#include <QPageRanges>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWaitCondition>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString g_sandboxOff;
OutsidePage::Limits g_limits = OutsidePage::DefaultLimits();

// Whether the kernel lets this user make the namespaces the engine's sandbox
// puts a renderer in (tried in a child, which ends at once).
bool NamespacesAllowed()
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs before main in every program that links the view: the scheme must be
// registered, and the engine's flags set, before the application object is made.
[[maybe_unused]] const bool g_prepared = (OutsidePage::PrepareEngine(), true);

// ---------------------------------------------------------------------------
// The pages on show, by the host of the address each was loaded from. The
// table is the window thread's; each page's entry is shared with the threads
// that look its files up and read them.

// A folder's names, letter case aside, as listed once: the folder's
// modification time, read before the listing, tells whether it changed since.
struct Listing {
    QHash<QString, QString> names;   // by zk::NameKeyIgnoringCase
    timespec changed{};              // the folder's modification time when listed
    qint64 takenMs = 0;              // when it was listed (NowMs)
    // When to take it again although the time stayed (0: never). The folder
    // changed shortly before it was listed, and a change in the same tick of
    // its file system's clock leaves the time as it was: such a listing is
    // taken again once, when that change is kYoungMs old.
    qint64 recheckMs = 0;
};

// A folder is listed again at most once in this time, however often it changes.
constexpr qint64 kRelistMs = 500;
// A listing taken this soon after its folder changed is taken again once.
constexpr qint64 kYoungMs = 2000;

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FolderTime(const QString& folder, timespec& time)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    time = st.st_mtim;
    return true;
}

Listing TakeListing(const QString& folder)
{
    Listing listing;
    listing.takenMs = NowMs();
    if (FolderTime(folder, listing.changed)) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const qint64 sinceMs = (qint64(now.tv_sec) - listing.changed.tv_sec) * 1000
                               + (qint64(now.tv_nsec) - listing.changed.tv_nsec) / 1'000'000;
        if (sinceMs < kYoungMs)
            listing.recheckMs = listing.takenMs + std::clamp(kYoungMs - sinceMs, kRelistMs, kYoungMs);
    }
    listing.names = zk::NamesIgnoringCase(folder);
    return listing;
}

// Whether `folder` may hold names its listing does not (one stat): its
// modification time moved, or stayed but the listing is due to be taken again.
enum class Since { Same, Moved, Due };
Since ChangedSince(const Listing& listing, const QString& folder, qint64 nowMs)
{
    timespec time {};
    if (!FolderTime(folder, time))
        return Since::Same;   // gone or unreadable: nothing more to find in it
    if (time.tv_sec != listing.changed.tv_sec || time.tv_nsec != listing.changed.tv_nsec)
        return Since::Moved;
    return listing.recheckMs != 0 && nowMs >= listing.recheckMs ? Since::Due : Since::Same;
}

struct Entry {
    QByteArray html;     // the page itself
    QString pagePath;    // its path in its address ("/name")
    QString folder;      // its own folder (canonical; "" for none)
    std::atomic<bool> gone{false};   // replaced or let go: what it still asks for is refused
    bool listed = false;             // its folder's listing has been asked for (window thread)

    // The name on disk of `part` in `folder`, letter case and normal form
    // aside ("" for none). Each folder is listed when first asked, and again
    // for a name its listing lacks once the folder changed, at most once in
    // kRelistMs.
    QString nameIn(const QString& folder, const QString& part)
    {
        const QString key = zk::NameKeyIgnoringCase(part);
        QMutexLocker lock(&m_mutex);
        auto it = m_listings.find(folder);
        if (it == m_listings.end()) {
            it = m_listings.insert(folder, TakeListing(folder));
        } else if (!it->names.contains(key)) {
            const qint64 now = NowMs();
            if (now - it->takenMs >= kRelistMs && ChangedSince(*it, folder, now) != Since::Same)
                *it = TakeListing(folder);
        }
        return it->names.value(key);
    }
    // Lists the page's own folder (ahead of its requests).
    void listFolder()
    {
        if (!folder.isEmpty())
            nameIn(folder, QString());
    }
    // Whether `name` is known to be missing from the page's own folder; false
    // when not known (the handler then looks it up). Never waits: the listing
    // must be made and not being made now. A name the listing lacks is
    // missing while the folder's time has not moved since (one stat); once it
    // moved, while the name is not in the folder as written either (a second
    // stat), until the listing is taken again. `recheck` is set when the
    // listing is due to be taken again: the caller has recheckFolder run, the
    // listing answering meanwhile.
    bool knownMissing(const QString& name, bool& recheck)
    {
        if (folder.isEmpty())
            return true;
        if (!m_mutex.tryLock())
            return false;
        const auto it = m_listings.constFind(folder);
        bool missing = false;
        if (it != m_listings.cend() && !it->names.contains(zk::NameKeyIgnoringCase(name))) {
            const qint64 now = NowMs();
            const Since since = ChangedSince(*it, folder, now);
            struct stat st {};
            missing = since != Since::Moved
                      || ::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) != 0;
            if (since != Since::Same && missing && !m_rechecking && now - it->takenMs >= kRelistMs)
                recheck = m_rechecking = true;
        }
        m_mutex.unlock();
        return missing;
    }
    // Takes the page folder's listing again (off the window thread; the
    // listing it replaces answers meanwhile).
    void recheckFolder()
    {
        Listing fresh = TakeListing(folder);
        QMutexLocker lock(&m_mutex);
        m_rechecking = false;
        const auto it = m_listings.find(folder);
        if (it != m_listings.end() && it->takenMs <= fresh.takenMs)
            *it = std::move(fresh);
    }
    // Takes `bytes` more of the page's budget; false (nothing taken) when past it.
    bool take(qint64 bytes)
    {
        QMutexLocker lock(&m_mutex);
        if (m_served + bytes > kPageBudgetBytes)
            return false;
        m_served += bytes;
        return true;
    }

private:
    QMutex m_mutex;
    qint64 m_served = 0;   // the bytes of its files handed out so far
    QHash<QString, Listing> m_listings;
    bool m_rechecking = false;   // recheckFolder is on its way
};

QHash<QString, std::shared_ptr<Entry>>& Entries()
{
    static QHash<QString, std::shared_ptr<Entry>> entries;
    return entries;
}

quint64 g_viewSerial = 0;

// A host label no page can guess: 128 bits of the system's random source.
QString UnguessableLabel()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

bool IsSupportFolder(const QString& name)
{
    return name.compare(QLatin1String("jsfiles"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("bgimages"), Qt::CaseInsensitive) == 0;
}

// The most bytes one file a page names may have.
qint64 FileBound(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("css"))
        return kMaxStyleSheetBytes;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html") || suffix == QLatin1String("md")
        || suffix == QLatin1String("txt"))
        return kMaxPageBytes;
    return kPageBudgetBytes;
}

// A file up to this size is handed to the engine as its bytes, read at once;
// a larger one as the open file (at most kPageBudgetBytes / kReadWholeBytes
// of them per page).
constexpr qint64 kReadWholeBytes = 4LL * 1024 * 1024;

// The path on disk of the entry `parts` names below the folder `base`
// (canonical), each name as written or else letter case aside, when it stays
// inside `base` (a link that leads out of it does not); "" else.
QString FileInside(Entry& entry, const QString& base, const QStringList& parts)
{
    if (base.isEmpty() || parts.isEmpty())
        return QString();
    QString current = base;
    for (const QString& part : parts) {
        QString next = current + QLatin1Char('/') + part;
        struct stat st {};
        if (::stat(QFile::encodeName(next).constData(), &st) != 0) {
            const QString onDisk = entry.nameIn(current, part);
            if (onDisk.isEmpty())
                return QString();
            next = current + QLatin1Char('/') + onDisk;
        }
        current = next;
    }
    const QString canonical = QFileInfo(current).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(base + QLatin1Char('/')))
        return QString();
    return canonical;
}

// A support file of the program folder a page names ("jsfiles/...",
// "bgimages/..."): only from within that support folder.
QString SupportFile(Entry& entry, const QStringList& parts)
{
    if (parts.size() < 2 || !IsSupportFolder(parts.first()))
        return QString();
    const QString program = QFileInfo(zk::ProgramFolder()).canonicalFilePath();
    if (program.isEmpty())
        return QString();
    QString name = parts.first();
    if (!QFileInfo::exists(program + QLatin1Char('/') + name))
        name = entry.nameIn(program, name);
    if (name.isEmpty())
        return QString();
    const QFileInfo folder(program + QLatin1Char('/') + name);
    if (!folder.isDir())
        return QString();
    return FileInside(entry, folder.canonicalFilePath(), parts.mid(1));
}

// What a request for one of a page's files gets.
struct Answer {
    quint64 request = 0;
    QWebEngineUrlRequestJob::Error error = QWebEngineUrlRequestJob::NoError;
    QByteArray type;
    QByteArray bytes;   // the file's bytes (a small file)
    int fd = -1;        // the open file (a large one)
};

// Looks the file up and reads it (off the window thread).
Answer Serve(Entry& entry, const QStringList& parts)
{
    Answer answer;
    if (entry.gone.load()) {
        answer.error = QWebEngineUrlRequestJob::RequestDenied;
        return answer;
    }
    QString file = FileInside(entry, entry.folder, parts);
    if (file.isEmpty())
        file = SupportFile(entry, parts);
    if (file.isEmpty()) {
        answer.error = QWebEngineUrlRequestJob::UrlNotFound;
        return answer;
    }
    // Opened without waiting (a pipe put in the file's place is not waited
    // on) and taken only as a regular file within its bound.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        answer.error = QWebEngineUrlRequestJob::UrlNotFound;
        return answer;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > FileBound(file) || !entry.take(st.st_size)) {
        ::close(fd);
        answer.error = QWebEngineUrlRequestJob::RequestDenied;
        return answer;
    }
    answer.type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
    if (st.st_size > kReadWholeBytes) {
        answer.fd = fd;
        return answer;
    }
    answer.bytes.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < answer.bytes.size()) {
        const ssize_t n = ::read(fd, answer.bytes.data() + got, size_t(answer.bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    answer.bytes.truncate(got);
    return answer;
}

// Hands out the pages' files. The window thread only checks who asks for
// what and hands the answers to the engine; the files are looked up and read
// by two threads of the handler's own, and the answers go back in slices of
// a few milliseconds, so no page, however many files it names, holds the window.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    explicit SchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) { m_pool.setMaxThreadCount(2); }
    ~SchemeHandler() override
    {
        m_pool.clear();
        m_pool.waitForDone();
        for (const Answer& answer : std::as_const(m_answers))
            if (answer.fd >= 0)
                ::close(answer.fd);
    }

    // What the window thread makes of a request, before any file is looked up.
    enum class Verdict { Refused, Page, Missing, LookUp };
    struct Decision {
        Verdict verdict = Verdict::Refused;
        std::shared_ptr<Entry> entry;
        QStringList parts;
    };
    Decision decide(const QUrl& url, const QUrl& initiator)
    {
        Decision d;
        auto it = Entries().constFind(url.host());
        if (it == Entries().cend())
            return d;
        d.entry = it.value();
        if (!d.entry->listed) {
            // The page's folder is listed while the page itself is on its way.
            d.entry->listed = true;
            m_pool.start([entry = d.entry] { entry->listFolder(); });
        }
        // Only the page itself asks for its files. The page is asked for by
        // the view (no initiator) or by a frame of its own.
        const bool byPage = initiator.scheme() == QLatin1String(OutsidePage::kScheme) && initiator.host() == url.host();
        const QString path = url.path(QUrl::FullyDecoded);
        if (path == d.entry->pagePath && (byPage || initiator.isEmpty())) {
            d.verdict = Verdict::Page;
            return d;
        }
        if (!byPage)
            return d;
        d.parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : std::as_const(d.parts)) {
            if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('\\'))
                || part.contains(QChar(0)))
                return d;
        }
        bool recheck = false;
        d.verdict = d.parts.isEmpty()
                            || (!IsSupportFolder(d.parts.first()) && d.entry->knownMissing(d.parts.first(), recheck))
                        ? Verdict::Missing
                        : Verdict::LookUp;
        if (recheck)
            m_pool.start([entry = d.entry] { entry->recheckFolder(); });
        return d;
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const Decision d = decide(job->requestUrl(), job->initiator());
        if (d.verdict == Verdict::Refused || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        if (d.verdict == Verdict::Missing) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        if (d.verdict == Verdict::Page) {
            auto* buffer = new QBuffer;
            buffer->setData(d.entry->html);
            buffer->open(QIODevice::ReadOnly);
            QObject::connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
            job->reply(QByteArrayLiteral("text/html"), buffer);
            return;
        }
        const std::shared_ptr<Entry> entry = d.entry;
        const QStringList parts = d.parts;
        const quint64 request = ++m_lastRequest;
        m_jobs.insert(request, job);
        m_pool.start([this, entry, parts, request] {
            Answer answer = Serve(*entry, parts);
            answer.request = request;
            QMutexLocker lock(&m_mutex);
            m_answers.push_back(std::move(answer));
            if (!m_handing) {
                m_handing = true;
                QMetaObject::invokeMethod(this, [this] { handAnswers(); }, Qt::QueuedConnection);
            }
        });
    }

private:
    // Hands the answers come so far to their requests (those still asking),
    // for at most a few milliseconds at a time.
    void handAnswers()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            Answer answer;
            {
                QMutexLocker lock(&m_mutex);
                if (m_answers.empty()) {
                    m_handing = false;
                    return;
                }
                if (clock.elapsed() >= 4) {
                    QMetaObject::invokeMethod(this, [this] { handAnswers(); }, Qt::QueuedConnection);
                    return;
                }
                answer = std::move(m_answers.front());
                m_answers.pop_front();
            }
            hand(answer);
        }
    }

    void hand(Answer& answer)
    {
        QPointer<QWebEngineUrlRequestJob> job = m_jobs.take(answer.request);
        if (!job) {
            if (answer.fd >= 0)
                ::close(answer.fd);
            return;
        }
        if (answer.error != QWebEngineUrlRequestJob::NoError) {
            job->fail(answer.error);
            return;
        }
        QIODevice* device = nullptr;
        if (answer.fd >= 0) {
            auto* file = new QFile;
            if (!file->open(answer.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(answer.fd);
                delete file;
                job->fail(QWebEngineUrlRequestJob::RequestFailed);
                return;
            }
            device = file;
        } else {
            auto* buffer = new QBuffer;
            buffer->setData(answer.bytes);
            buffer->open(QIODevice::ReadOnly);
            device = buffer;
        }
        QObject::connect(job, &QObject::destroyed, device, &QObject::deleteLater);
        job->reply(answer.type, device);
    }

    QThreadPool m_pool;
    quint64 m_lastRequest = 0;
    QHash<quint64, QPointer<QWebEngineUrlRequestJob>> m_jobs;   // the requests being looked up, by number
    QMutex m_mutex;                                             // guards the two below
    std::deque<Answer> m_answers;
    bool m_handing = false;   // a hand-over is on its way to the window thread
};

// Every request a page makes: its own scheme and data addresses pass, any
// other address (web, file, another program's scheme) is refused. Of its own
// scheme, what the handler would refuse at once, or answer as missing from
// the listing of the page's folder (the folder unchanged since it was
// listed), ends here: the engine makes no request of
// it (and no buffer to carry an answer), which keeps a page naming thousands
// of missing files from taking thousands of the program's descriptors.
class RequestGate : public QWebEngineUrlRequestInterceptor {
public:
    RequestGate(SchemeHandler* handler, QObject* parent) : QWebEngineUrlRequestInterceptor(parent), m_handler(handler) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("data"))
            return;
        if (scheme != QLatin1String(OutsidePage::kScheme)) {
            info.block(true);
            return;
        }
        if (!m_handler) {
            info.block(true);
            return;
        }
        const SchemeHandler::Verdict verdict = m_handler->decide(url, info.initiator()).verdict;
        if (verdict == SchemeHandler::Verdict::Refused || verdict == SchemeHandler::Verdict::Missing)
            info.block(true);
    }

private:
    QPointer<SchemeHandler> m_handler;
};

QByteArray PlainTextPage(const QByteArray& text)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><pre style=\"white-space: pre-wrap\">"
           + QString::fromUtf8(text).toHtmlEscaped().toUtf8() + "</pre></body></html>";
}

}  // namespace

// ---------------------------------------------------------------------------

class OutsideWebPage : public QWebEnginePage {
public:
    OutsideWebPage(QWebEngineProfile* profile, OutsidePageView* view) : QWebEnginePage(profile, view), m_owner(view) {}

    QUrl expected;   // the address the view loads now

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return url.scheme() == QLatin1String(OutsidePage::kScheme) && url.host() == expected.host();
        if (url.adjusted(QUrl::RemoveFragment) == expected.adjusted(QUrl::RemoveFragment)
            && (type == NavigationTypeTyped || type == NavigationTypeReload || url.hasFragment()))
            return true;   // the page itself, or a place on it
        if (type == NavigationTypeLinkClicked && m_owner)
            QMetaObject::invokeMethod(m_owner, [owner = m_owner, url] {
                if (owner)
                    emit owner->linkClicked(url);
            }, Qt::QueuedConnection);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QPointer<OutsidePageView> m_owner;
};

// Reads a field of /proc/<pid>/stat (counted from 1 as in proc(5); 0 when
// the process is gone). The command name (field 2) may hold spaces and
// parentheses: the fields after it are counted from its closing one.
qint64 StatField(qint64 pid, int field)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0 || field < 3)
        return 0;
    const QList<QByteArray> rest = text.mid(close + 2).split(' ');
    return rest.value(field - 3).toLongLong();
}

// Whether the renderer `pid` that started at `started` was asked to print
// and has not taken the print up yet (see PrintDesk).
bool PrintAwaitsRenderer(qint64 pid, quint64 started);

// Sends SIGKILL to the renderer `pid` that started at `started`, when it is
// still that renderer of this program: through a descriptor of the process
// itself where the kernel has them, so that an id given to another process
// between the check and the signal is never hit. `before` (when given) runs
// once the renderer is found to be that one, right before the signal.
bool EndProcess(qint64 pid, quint64 started, const std::function<void()>& before = {})
{
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        const bool own = OutsidePage::IsOwnRenderer(pid, started);
        if (own && before)
            before();
        const bool sent = own && ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
        ::close(fd);
        return sent;
    }
    if (errno != ENOSYS)
        return false;   // gone already
#endif
    if (!OutsidePage::IsOwnRenderer(pid, started))
        return false;
    if (before)
        before();
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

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
            if (ResidentBytes(it.key()) <= g_limits.memoryBytes)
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

bool PrintAwaitsRenderer(qint64 pid, quint64 started)
{
    return PrintDesk::instance().awaits(pid, started);
}

// Lets Esc and the window's access keys (Alt and a letter) pass a page that
// has the focus: the engine's input widget takes every key for the page, so
// the window's own shortcuts and its Esc would wait until Tab left the page.
// A key or a click given to the page also asks its renderer for an answer.
class PageKeys : public QObject {
public:
    explicit PageKeys(OutsidePageView* view) : QObject(view), m_view(view) {}

    // Watches `widget` (the engine's view and the input widgets it makes).
    void watch(QWidget* widget)
    {
        if (widget && widget->property("zkPageKeys").toBool() == false) {
            widget->setProperty("zkPageKeys", true);
            widget->installEventFilter(this);
        }
    }

protected:
    static bool ForTheWindow(const QKeyEvent* key)
    {
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier)
            return true;
        // An access key: Alt with a letter or a digit, nothing else held.
        return mods == Qt::AltModifier
               && ((key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
                   || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watch(child);
            break;
        case QEvent::ShortcutOverride: {
            // Not taken for the page: the window's shortcut (an access key) acts.
            auto* key = static_cast<QKeyEvent*>(event);
            if (ForTheWindow(key)) {
                key->ignore();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (ForTheWindow(key)) {
                // Handed to the view, from where it goes up to the window as
                // a key no widget took.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                               ushort(key->count()));
                QCoreApplication::sendEvent(m_view, &copy);
                return true;
            }
            if (watched != m_view->m_view)
                m_view->askRenderer();
            break;
        }
        case QEvent::MouseButtonPress:
            if (watched != m_view->m_view)
                m_view->askRenderer();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    OutsidePageView* m_view;
};

// ---------------------------------------------------------------------------

namespace OutsidePage {

void PrepareEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);

    // At most two renderers for every view together (the user's own flags kept).
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit"))
        flags = (flags.trimmed() + " --renderer-process-limit=2").trimmed();
    if (geteuid() == 0)
        g_sandboxOff = QStringLiteral("the program runs as root");
    else if (!NamespacesAllowed())
        g_sandboxOff = QStringLiteral("the system does not let the program make the namespaces it needs");
    if (!g_sandboxOff.isEmpty()) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (!flags.contains("--no-sandbox"))
            flags += " --no-sandbox";
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString SandboxOffReason()
{
    return g_sandboxOff;
}

QWebEngineProfile* Profile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    if (!g_sandboxOff.isEmpty())
        qWarning("Pages from outside are shown without the web engine's sandbox: %s.", qPrintable(g_sandboxOff));
    profile = new QWebEngineProfile(qApp);   // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setDefaultTextEncoding(QStringLiteral("utf-8"));
    auto* handler = new SchemeHandler(profile);
    profile->installUrlSchemeHandler(kScheme, handler);
    profile->setUrlRequestInterceptor(new RequestGate(handler, profile));
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return profile;
}

void StartEngine()
{
    static bool started = false;
    if (started || !qApp)
        return;
    started = true;
    // A page of no view, given an empty document: the engine starts (its
    // context, its helper processes, a renderer) and the page goes once it
    // is loaded. The views' pages come in renderers of their own sites.
    // A page still there when the program ends goes before the profile.
    static QPointer<QWebEnginePage> warm;
    warm = new QWebEnginePage(Profile());
    QObject::connect(warm, &QWebEnginePage::loadFinished, warm, &QObject::deleteLater);
    QObject::connect(warm, &QWebEnginePage::renderProcessTerminated, warm, &QObject::deleteLater);
    qAddPostRoutine([] { delete warm.data(); });
    warm->load(QUrl(QStringLiteral("data:text/html,%3Chtml%3E%3C/html%3E")));
}

quint64 ProcessStartTime(qint64 pid)
{
    return quint64(StatField(pid, 22));
}

bool IsOwnRenderer(qint64 pid, quint64 startTime)
{
    if (pid <= 0 || startTime == 0 || ProcessStartTime(pid) != startTime)
        return false;
    const auto arguments = [](qint64 of) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(of));
        return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().split('\0') : QList<QByteArray>();
    };
    // A renderer is started as one, or forked by the engine's zygote (whose
    // words it keeps): a zygote's child.
    const qint64 parent = StatField(pid, 4);
    const QList<QByteArray> own = arguments(pid);
    const bool renderer = own.contains("--type=renderer")
                          || (own.contains("--type=zygote") && arguments(parent).contains("--type=zygote"));
    if (!renderer)
        return false;
    // Started by this program's engine: this process is among its parents
    // (the engine's helper processes stand between).
    qint64 above = parent;
    for (int depth = 0; depth < 4 && above > 1; ++depth) {
        if (above == qint64(getpid()))
            return true;
        above = StatField(above, 4);
    }
    return false;
}

int PagesPrinting()
{
    return PrintDesk::instance().takenUp();
}

QList<qint64> RendererPids()
{
    QSet<qint64> pids;
    for (OutsidePageView* view : RendererWatch::instance().views())
        if (const qint64 pid = view->rendererPid(); pid > 0)
            pids.insert(pid);
    return pids.values();
}

Limits DefaultLimits()
{
    return Limits{1536LL * 1024 * 1024, 15000, 5000};
}

Limits CurrentLimits()
{
    return g_limits;
}

void SetLimits(const Limits& limits)
{
    g_limits = limits;
}

QString CrashedSentence()
{
    return QStringLiteral("The page cannot be shown here: it made the page viewer fail.");
}

QString MemorySentence()
{
    return QStringLiteral("The page cannot be shown here: it needed more memory than a page may take.");
}

QString SlowSentence()
{
    return QStringLiteral("The page cannot be shown here: it did not finish loading in time.");
}

QString EndedSentence()
{
    return QStringLiteral("The page cannot be shown here: the page viewer was ended.");
}

QString TooLargeSentence()
{
    return QStringLiteral("The page cannot be shown here: it is larger than a page may be.");
}

QString UnreadableSentence()
{
    return QStringLiteral("The page cannot be shown here: its file cannot be read.");
}

QString UnansweredSentence()
{
    return QStringLiteral("The page cannot be shown here: the page viewer stopped answering.");
}

QString NotShownToPrint()
{
    return QStringLiteral("no page is shown to print.");
}

QString PrintingAlready()
{
    return QStringLiteral("it is being printed already.");
}

QString UnansweredBeforePrint()
{
    return QStringLiteral("the page viewer stopped answering.");
}

QString EndedBeforePrint()
{
    return QStringLiteral("the page viewer ended before it printed the page.");
}

QString EndedWhilePrinting()
{
    return QStringLiteral("the page viewer ended while it printed the page.");
}

QString MemoryWhilePrinting()
{
    return QStringLiteral("it needed more memory than a page may take.");
}

QString SlowPrint()
{
    return QStringLiteral("it did not finish printing in time.");
}

QString NoRendererSentence()
{
    return QStringLiteral("Pages cannot be shown here: the page viewer cannot be started again until the program is restarted.");
}

Kind KindOfFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return Kind::Markdown;
    if (suffix == QLatin1String("txt"))
        return Kind::PlainText;
    return Kind::Html;
}

namespace {
// The page files being written behind the window thread: one write at a time,
// in the order given; a reader of one waits until the writes given before it
// ended. Every write has a number, counted across all files; the numbers of a
// file's writes not yet ended are kept in the order given.
struct PageWrites {
    PageWrites() { pool.setMaxThreadCount(1); }
    QMutex mutex;
    QWaitCondition ended;
    quint64 given = 0;                           // the number of the last write given
    QHash<QString, QList<quint64>> pending;      // by the file's absolute name
    QThreadPool pool;
};

PageWrites& pageWrites()
{
    static PageWrites writes;
    return writes;
}
}  // namespace

quint64 PageWritesGiven()
{
    PageWrites& w = pageWrites();
    QMutexLocker lock(&w.mutex);
    return w.given;
}

void awaitPageWrites(const QString& path, quint64 mark)
{
    PageWrites& w = pageWrites();
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&w.mutex);
    for (;;) {
        const auto it = w.pending.constFind(key);
        if (it == w.pending.constEnd() || it->isEmpty() || it->first() > mark)
            return;
        w.ended.wait(&w.mutex);
    }
}

void WritePageFileBehind(const QString& path, std::function<QByteArray()> bytes,
                         std::function<void(std::exception_ptr)> failed)
{
    PageWrites& w = pageWrites();
    const QString key = QFileInfo(path).absoluteFilePath();
    quint64 number = 0;
    {
        QMutexLocker lock(&w.mutex);
        number = ++w.given;
        w.pending[key].append(number);
    }
    w.pool.start([&w, path, key, number, bytes = std::move(bytes), failed = std::move(failed)] {
        std::exception_ptr error;
        try {
            zk::WriteFileOrThrow(path, bytes());
        } catch (...) {
            error = std::current_exception();
        }
        {
            QMutexLocker lock(&w.mutex);
            const auto it = w.pending.find(key);
            if (it != w.pending.end()) {
                it->removeOne(number);
                if (it->isEmpty())
                    w.pending.erase(it);
            }
        }
        w.ended.wakeAll();
        if (error && failed)
            QMetaObject::invokeMethod(qApp, [failed, error] { failed(error); }, Qt::QueuedConnection);
    });
}

bool PageFileBeingWritten(const QString& path)
{
    PageWrites& w = pageWrites();
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&w.mutex);
    return w.pending.contains(key);
}

}  // namespace OutsidePage

// ---------------------------------------------------------------------------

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

// The meta-object code of this file's classes, here so a program that
// needs none of them links none of their libraries.
#include "moc_OutsidePage.cpp"
