#include "outsidepage/PageReach.h"

#include "outsidepage/OutsidePage.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <cerrno>
#include <deque>

#include <fcntl.h>
#include <unistd.h>

namespace OutsidePage::detail {

QHash<QString, std::shared_ptr<Entry>>& Entries()
{
    static QHash<QString, std::shared_ptr<Entry>> entries;
    return entries;
}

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

namespace {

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

}  // namespace

void ServePages(QWebEngineProfile* profile)
{
    auto* handler = new SchemeHandler(profile);
    profile->installUrlSchemeHandler(kScheme, handler);
    profile->setUrlRequestInterceptor(new RequestGate(handler, profile));
}

}  // namespace OutsidePage::detail
