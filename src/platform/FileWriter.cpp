#include "platform/FileWriter.h"

#include "platform/Error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace zk {

namespace {

std::mutex g_mutex;                                  // guards the two below (and the test hook)
WriteFailureWatch* g_watch = nullptr;
std::function<QString(const QString&)> g_fault;
std::atomic<unsigned> g_partCounter{0};
WrittenFilesRecorder* g_recorder = nullptr;          // guarded by g_mutex too
thread_local ThreadWriteFailureCapture* t_capture = nullptr;

// Open WriteBehinds (any thread): a write through WriteFileReplacing waits for
// their jobs on the same target first.
std::atomic<int> g_behindOpen{0};
void waitForWritesBehind(const QString& full);

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

int errorNumberOf(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return RuntimeError::DiskFull;
    case ENOENT:
    case ENOTDIR: return RuntimeError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return RuntimeError::PermissionDenied;
    default: return RuntimeError::PathFileAccess;
    }
}

QString faultFor(const QString& path)
{
    std::function<QString(const QString&)> fault;
    {
        std::lock_guard lock(g_mutex);
        fault = g_fault;
    }
    return fault ? fault(path) : QString();
}

// The full name of a target and its folder (an absolute path is taken as it
// is; a folder as target fails at the rename with its own reason).
QString fullTargetName(const QString& path, QString* folder)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && QDir::isAbsolutePath(path)) {
        if (folder)
            *folder = path.left(slash);
        return path;
    }
    const QFileInfo target(path);
    if (folder)
        *folder = target.absolutePath();
    return target.absoluteFilePath();
}

// Writes all of `bytes` to `fd`; false with errno set on failure.
bool writeAll(int fd, QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Writes the bytes into the new file `fd` (a test's fault for `path` comes
// first). On failure closes it and gives the code (0 for a fault) and reason.
bool fillNewFile(int fd, const QString& path, QByteArrayView bytes, int* err, QString* reason)
{
    const QString injected = faultFor(path);
    if (injected.isEmpty() && writeAll(fd, bytes))
        return true;
    *err = injected.isEmpty() ? errno : 0;
    *reason = injected.isEmpty() ? systemReason(*err) : injected;
    ::close(fd);
    return false;
}

// ---- Part files ---------------------------------------------------------------

std::mutex g_partMutex;                  // guards the set below
QSet<QByteArray> g_partsInFlight;        // full names of this process's part files
std::mutex g_sweepMutex;                 // guards the set below; held while a folder is swept
QSet<QString> g_sweptFolders;            // folders swept of ended processes' part files
std::function<void(const QString&)> g_beforeRename;   // guarded by g_mutex
std::atomic<bool> g_unnamedFiles{true};

const QLatin1String kPartPrefix(".~");
const QLatin1String kPartSuffix(".part");

// The process id in a part file's name ".~<pid>-<number>.part"; -1 when the
// name is none.
qint64 partFileOwner(QStringView name)
{
    if (!name.startsWith(kPartPrefix) || !name.endsWith(kPartSuffix))
        return -1;
    const QStringView middle = name.mid(kPartPrefix.size(), name.size() - kPartPrefix.size() - kPartSuffix.size());
    const qsizetype dash = middle.indexOf(QLatin1Char('-'));
    auto digits = [](QStringView part) {
        return !part.isEmpty() && part.size() <= 10
            && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    if (dash < 0 || !digits(middle.left(dash)) || !digits(middle.mid(dash + 1)))
        return -1;
    const qint64 pid = middle.left(dash).toLongLong();
    return pid > 0 ? pid : -1;
}

// True when the process that named a part file has ended. A part file of this
// process's id that is not in flight was left by an earlier process.
bool processEnded(qint64 pid)
{
    if (pid == ::getpid() || pid > std::numeric_limits<pid_t>::max())
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the part file `full` of process `owner` unless it is of a write of
// this process in flight (or, with `onlyEnded`, its process still runs).
// False with the reason when it could not be removed.
bool removeLeftPart(const QByteArray& full, qint64 owner, bool onlyEnded, QString* reason)
{
    {
        std::lock_guard lock(g_partMutex);
        if (g_partsInFlight.contains(full))
            return true;
    }
    if (onlyEnded && !processEnded(owner))
        return true;
    if (::unlink(full.constData()) == 0 || errno == ENOENT)
        return true;
    if (reason)
        *reason = systemReason(errno);
    return false;
}

// Once per folder and process, before the first part file there: the part
// files left in `folder` by processes that ended go (what cannot be removed
// stays; it is not this write's failure).
void sweepFolderOnce(const QString& folder)
{
    std::lock_guard sweeping(g_sweepMutex);
    if (g_sweptFolders.contains(folder))
        return;
    const QByteArray name = QFile::encodeName(folder);
    DIR* dir = ::opendir(name.constData());
    if (!dir)
        return;   // (the write fails there too; a folder made later is swept then)
    g_sweptFolders.insert(folder);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' || entry->d_name[1] != '~')
            continue;
        const qint64 owner = partFileOwner(QString::fromLatin1(entry->d_name));
        if (owner > 0)
            removeLeftPart(name + '/' + entry->d_name, owner, true, nullptr);
    }
    ::closedir(dir);
}

// A part name of this process in `folder`, in flight while it lives (no sweep
// removes it); the file under it goes with it unless it was renamed. Short,
// so a target name near the system's limit still leaves room for it.
class PartName {
public:
    explicit PartName(const QString& folder)
    {
        sweepFolderOnce(folder);
        char tail[64];
        const int tailLength = std::snprintf(tail, sizeof tail, "/.~%d-%u.part", int(::getpid()), g_partCounter.fetch_add(1));
        m_path = QFile::encodeName(folder).append(tail, tailLength);
        std::lock_guard lock(g_partMutex);
        g_partsInFlight.insert(m_path);
    }
    ~PartName()
    {
        if (!m_renamed)
            ::unlink(m_path.constData());
        std::lock_guard lock(g_partMutex);
        g_partsInFlight.remove(m_path);
    }
    PartName(const PartName&) = delete;
    PartName& operator=(const PartName&) = delete;

    const QByteArray& path() const { return m_path; }
    // Renames the part file over `target`; false with errno set.
    bool renameTo(const QByteArray& target)
    {
        std::function<void(const QString&)> hook;
        {
            std::lock_guard lock(g_mutex);
            hook = g_beforeRename;
        }
        if (hook)
            hook(QFile::decodeName(m_path));
        m_renamed = ::rename(m_path.constData(), target.constData()) == 0;
        return m_renamed;
    }

private:
    QByteArray m_path;
    bool m_renamed = false;
};

// ---- Filling and naming the new file ------------------------------------------

enum class Outcome { Written, Failed, TryPartFile };

// A fill writes the whole new file open as `fd` (`name` opens it once more)
// and on failure closes `fd` and gives the code (0 when none) and the reason.
struct BytesFill {
    const QString& path;
    QByteArrayView bytes;
    static constexpr bool reopens = false;
    bool operator()(int fd, const QByteArray&, int* err, QString* reason) const
    {
        return fillNewFile(fd, path, bytes, err, reason);
    }
};

// Streams the open `source` into the new file in blocks, from its start (a
// fill may be asked again). A source that cannot be read sets `readFailed`.
struct CopyFill {
    const QString& path;
    QFile& source;
    bool* readFailed;
    static constexpr bool reopens = false;
    bool operator()(int fd, const QByteArray&, int* err, QString* reason) const
    {
        const QString injected = faultFor(path);
        if (injected.isEmpty() && source.seek(0)) {
            QByteArray block(1 << 20, Qt::Uninitialized);
            for (;;) {
                const qint64 n = source.read(block.data(), block.size());
                if (n == 0)
                    return true;
                if (n < 0)
                    break;
                if (!writeAll(fd, QByteArrayView(block.constData(), n))) {
                    *err = errno;
                    *reason = systemReason(*err);
                    ::close(fd);
                    return false;
                }
            }
        }
        *err = 0;
        *readFailed = injected.isEmpty();
        *reason = injected.isEmpty() ? QStringLiteral("cannot read ") + source.fileName() : injected;
        ::close(fd);
        return false;
    }
};

struct ProducedFill {
    const QString& path;
    const std::function<bool(const QString&, QString*)>& produce;
    static constexpr bool reopens = true;
    bool operator()(int fd, const QByteArray& name, int* err, QString* reason) const
    {
        const QString injected = faultFor(path);
        QString why;
        bool ok = false;
        if (injected.isEmpty()) {
            try {
                ok = produce(QFile::decodeName(name), &why);
            } catch (...) {
                ::close(fd);
                throw;
            }
        }
        if (ok)
            return true;
        *err = 0;
        *reason = !injected.isEmpty() ? injected : !why.isEmpty() ? why : QStringLiteral("the file was not written");
        ::close(fd);
        return false;
    }
};

// The bytes go into a new file without a name in the target's folder; once
// every write succeeded it is given the target's name: linked where the name
// is new, else linked under a part name, closed and renamed over the target.
// A reader sees the old file or the whole new one, never a part, and a file
// system that cannot do this is left to the part-file way.
template <class Fill>
Outcome writeUnnamedFirst(const QString& folder, const QString& full, const Fill& fill, int* err, QString* reason)
{
    if (!g_unnamedFiles.load(std::memory_order_relaxed))
        return Outcome::TryPartFile;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0)
        return Outcome::TryPartFile;   // the part-file way reports a real failure itself
    auto fail = [&](int code, const QString& why) {
        *err = code;
        *reason = why;
        return Outcome::Failed;
    };
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (Fill::reopens && ::access(self, W_OK) != 0) {
        ::close(fd);
        return Outcome::TryPartFile;
    }
    if (!fill(fd, QByteArray(self), err, reason))
        return Outcome::Failed;
    const QByteArray target = QFile::encodeName(full);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0) {
        // Some file systems report a failed write only at the close: the new
        // name goes again.
        if (::close(fd) != 0 && errno != EINTR) {
            const int e = errno;
            ::unlink(target.constData());
            return fail(e, systemReason(e));
        }
        return Outcome::Written;
    }
    if (errno == EEXIST) {
        PartName part(folder);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, part.path().constData(), AT_SYMLINK_FOLLOW) == 0) {
            const bool closed = ::close(fd) == 0 || errno == EINTR;
            const int e = closed ? 0 : errno;
            if (closed && part.renameTo(target))
                return Outcome::Written;
            const int failure = closed ? errno : e;
            return fail(failure, systemReason(failure));
        }
    }
    ::close(fd);
    return Outcome::TryPartFile;
}

// Writes the new file under a part name beside the target and renames it into
// place. On failure: errno-style code in *err (0 for an injected fault) and
// the reason.
template <class Fill>
bool writeReplacing(const QString& path, const Fill& fill, int* err, QString* reason, QString* written)
{
    *err = 0;
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) {
        *err = EISDIR;
        *reason = path.isEmpty() ? QStringLiteral("no file name") : systemReason(EISDIR);
        return false;
    }
    QString folder;
    const QString full = fullTargetName(path, &folder);
    if (g_behindOpen.load(std::memory_order_acquire) > 0)
        waitForWritesBehind(full);
    switch (writeUnnamedFirst(folder, full, fill, err, reason)) {
    case Outcome::Written:
        *written = full;
        return true;
    case Outcome::Failed:
        return false;
    case Outcome::TryPartFile:
        break;
    }
    PartName part(folder);
    const int fd = ::open(part.path().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *err = errno;
        *reason = systemReason(*err);
        return false;
    }
    auto fail = [&](int code, const QString& why) {
        *err = code;
        *reason = why;
        return false;
    };
    if (!fill(fd, part.path(), err, reason))
        return false;
    // Some file systems report a failed write only at the close.
    if (::close(fd) != 0 && errno != EINTR) {
        const int e = errno;
        return fail(e, systemReason(e));
    }
    if (!part.renameTo(QFile::encodeName(full))) {
        const int e = errno;
        return fail(e, systemReason(e));
    }
    *written = full;
    return true;
}

}  // namespace

bool WriteFileReplacing(const QString& path, QByteArrayView bytes, QString* reason)
{
    int err = 0;
    QString why, full;
    if (writeReplacing(path, BytesFill{path, bytes}, &err, &why, &full)) {
        std::lock_guard lock(g_mutex);
        if (g_recorder)
            g_recorder->m_files.insert(full);
        return true;
    }
    NoteWriteFailure(path, why);
    if (reason)
        *reason = why;
    return false;
}

bool WriteFileReplacingWith(const QString& path, const std::function<bool(const QString&, QString*)>& produce, QString* reason)
{
    int err = 0;
    QString why, full;
    if (writeReplacing(path, ProducedFill{path, produce}, &err, &why, &full)) {
        std::lock_guard lock(g_mutex);
        if (g_recorder)
            g_recorder->m_files.insert(full);
        return true;
    }
    NoteWriteFailure(path, why);
    if (reason)
        *reason = why;
    return false;
}

void WriteFileOrThrow(const QString& path, QByteArrayView bytes)
{
    int err = 0;
    QString why, full;
    if (writeReplacing(path, BytesFill{path, bytes}, &err, &why, &full)) {
        std::lock_guard lock(g_mutex);
        if (g_recorder)
            g_recorder->m_files.insert(full);
        return;
    }
    NoteWriteFailure(path, why);
    throw AppError(err ? errorNumberOf(err) : RuntimeError::PathFileAccess, kRuntimeSource,
                   QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), why));
}

bool IsPartFileName(QStringView fileName)
{
    return partFileOwner(fileName) > 0;
}

bool RemoveLeftPartFiles(const QString& folder, QString* reason)
{
    QDirIterator it(folder, {kPartPrefix + QLatin1Char('*') + kPartSuffix}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const qint64 owner = partFileOwner(it.fileName());
        QString why;
        if (owner > 0 && !removeLeftPart(QFile::encodeName(file), owner, true, &why)) {
            if (reason)
                *reason = QStringLiteral("Could not remove %1: %2").arg(QDir::toNativeSeparators(file), why);
            return false;
        }
    }
    return true;
}

namespace {

// Copies `from` over `to` through the writer: 0 when done (its full name in
// `full`, for the caller to record), else 1 when the
// source could not be read (no write failure, nothing noted) or 2 when the
// write failed (noted), with the system's code in `err` and the reason.
int copyReplacing(const QString& from, const QString& to, int* err, QString* reason, QString* full)
{
    QFile in(from);
    if (!QFileInfo(from).isFile() || !in.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("cannot read ") + from;
        return 1;
    }
    bool readFailed = false;
    if (writeReplacing(to, CopyFill{to, in, &readFailed}, err, reason, full))
        return 0;
    if (readFailed)
        return 1;
    NoteWriteFailure(to, *reason);
    return 2;
}

}  // namespace

bool CopyFileReplacing(const QString& from, const QString& to, QString* reason)
{
    int err = 0;
    QString why, full;
    if (copyReplacing(from, to, &err, &why, &full) == 0) {
        std::lock_guard lock(g_mutex);
        if (g_recorder)
            g_recorder->m_files.insert(full);
        return true;
    }
    if (reason)
        *reason = why;
    return false;
}

void CopyFileOrThrow(const QString& from, const QString& to)
{
    int err = 0;
    QString why, full;
    switch (copyReplacing(from, to, &err, &why, &full)) {
    case 0: {
        std::lock_guard lock(g_mutex);
        if (g_recorder)
            g_recorder->m_files.insert(full);
        return;
    }
    case 1:
        throw AppError(RuntimeError::PathFileAccess, kRuntimeSource,
                       QStringLiteral("Could not read %1").arg(QDir::toNativeSeparators(from)));
    default:
        throw AppError(err ? errorNumberOf(err) : RuntimeError::PathFileAccess, kRuntimeSource,
                       QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(to), why));
    }
}

namespace {

int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

// Syncs the file system of `fd` (an open file of it; `path` names it for a
// test's fault). The system reports here what it could not write out of any
// file since `fd` was opened (a full disk, a device error).
bool syncOpened(int fd, int openError, const QString& path, QString* reason)
{
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString injected = faultFor(path);
    if (!injected.isEmpty())
        return fail(injected);
    if (fd < 0)
        return fail(systemReason(openError));
    if (::syncfs(fd) != 0)
        return fail(systemReason(errno));
    return true;
}

}  // namespace

bool SyncFileSystem(const QString& path, QString* reason)
{
    const int fd = openFolder(path);
    const bool ok = syncOpened(fd, errno, path, reason);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

OutputSync::OutputSync(const QString& folder) : m_folder(folder), m_fd(openFolder(folder)) {}

OutputSync::~OutputSync()
{
    joinEarly();
    if (m_fd >= 0)
        ::close(m_fd);
}

void OutputSync::joinEarly()
{
    if (m_early.joinable())
        m_early.join();
}

void OutputSync::start()
{
    if (m_fd < 0 || m_early.joinable())
        return;
    m_early = std::thread([folder = m_folder] {
        const int fd = openFolder(folder);
        if (fd >= 0) {
            (void)::syncfs(fd);
            ::close(fd);
        }
    });
}

bool OutputSync::finish(QString* reason)
{
    joinEarly();
    if (m_fd < 0)   // the folder was made after this: sync it the plain way
        return SyncFileSystem(m_folder, reason);
    return syncOpened(m_fd, 0, m_folder, reason);
}

WriteFailureWatch::WriteFailureWatch()
{
    std::lock_guard lock(g_mutex);
    m_outer = g_watch;
    g_watch = this;
}

WriteFailureWatch::~WriteFailureWatch()
{
    std::lock_guard lock(g_mutex);
    if (g_watch == this)
        g_watch = m_outer;
}

bool WriteFailureWatch::failed() const
{
    std::lock_guard lock(g_mutex);
    return m_count > 0;
}

int WriteFailureWatch::count() const
{
    std::lock_guard lock(g_mutex);
    return m_count;
}

QString WriteFailureWatch::firstFile() const
{
    std::lock_guard lock(g_mutex);
    return m_file;
}

QString WriteFailureWatch::firstReason() const
{
    std::lock_guard lock(g_mutex);
    return m_reason;
}

QString WriteFailureWatch::message() const
{
    std::lock_guard lock(g_mutex);
    if (m_count == 0)
        return QString();
    return QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(m_file), m_reason);
}

ThreadWriteFailureCapture::ThreadWriteFailureCapture() : m_outer(t_capture) { t_capture = this; }

ThreadWriteFailureCapture::~ThreadWriteFailureCapture()
{
    if (t_capture == this)
        t_capture = m_outer;
}

WrittenFilesRecorder::WrittenFilesRecorder()
{
    std::lock_guard lock(g_mutex);
    m_outer = g_recorder;
    g_recorder = this;
}

WrittenFilesRecorder::~WrittenFilesRecorder()
{
    std::lock_guard lock(g_mutex);
    if (g_recorder == this)
        g_recorder = m_outer;
}

QSet<QString> WrittenFilesRecorder::files() const
{
    std::lock_guard lock(g_mutex);
    return m_files;
}

// ---- Writes done behind ------------------------------------------------------

struct WriteBehind::Shared {
    struct Job {
        quint64 number = 0;
        QString target;
        qsizetype bytes = 0;
        std::function<void()> work;
    };
    struct Lane {
        std::deque<Job> jobs;
        std::condition_variable ready;
        bool idle = false;   // its thread waits for a job (woken only then)
    };

    std::mutex mutex;
    std::condition_variable done;           // a job finished
    std::vector<std::unique_ptr<Lane>> lanes;
    std::vector<std::thread> threads;
    QHash<QString, int> pendingTargets;     // jobs given and not done, per target
    qsizetype pendingBytes = 0;
    int pendingJobs = 0;
    quint64 nextNumber = 0;
    bool closing = false;
    std::map<quint64, std::exception_ptr> failures;   // by the order given

    void startThreads();
    void wakeAll();   // mutex held
    void work(std::size_t lane);
    void waitAll();
    void waitFor(const QString& target);
    void close();
};

namespace {

// What may wait to be written: the thread handing jobs over waits beyond it,
// so a run's pages never pile up in memory.
constexpr qsizetype kPendingBytesAtMost = 64 * 1024 * 1024;
constexpr int kPendingJobsAtMost = 4096;
// An idle thread is woken once this many jobs wait for it (waking one for
// each costs more than most jobs), and whenever anyone waits for the jobs.
constexpr std::size_t kJobsPerWake = 8;

thread_local WriteBehind* t_behind = nullptr;
thread_local bool t_behindThread = false;   // a thread doing WriteBehind jobs

std::mutex g_behindMutex;                   // guards the list below
std::vector<std::shared_ptr<WriteBehind::Shared>> g_behinds;

void waitForWritesBehind(const QString& full)
{
    if (t_behindThread)   // a target's jobs are done in order on one thread
        return;
    std::vector<std::shared_ptr<WriteBehind::Shared>> open;
    {
        std::lock_guard lock(g_behindMutex);
        open = g_behinds;
    }
    for (const auto& shared : open)
        shared->waitFor(full);
}

}  // namespace

void WriteBehind::Shared::startThreads()
{
    // More threads only contend for the folders' locks; fewer than two
    // leave the system idle while one waits.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::clamp<std::size_t>(cores / 2, 2, 4);
    for (std::size_t i = 0; i < count; ++i)
        lanes.push_back(std::make_unique<Lane>());
    for (std::size_t i = 0; i < count; ++i)
        threads.emplace_back([this, i] { work(i); });
}

void WriteBehind::Shared::wakeAll()
{
    for (auto& lane : lanes)
        if (lane->idle && !lane->jobs.empty())
            lane->ready.notify_one();
}

void WriteBehind::Shared::work(std::size_t lane)
{
    t_behindThread = true;
    Lane& mine = *lanes[lane];
    std::vector<Job> batch;
    std::vector<std::exception_ptr> failed;
    std::unique_lock lock(mutex);
    for (;;) {
        if (!closing && mine.jobs.empty()) {
            mine.idle = true;
            mine.ready.wait(lock, [&] { return closing || !mine.jobs.empty(); });
            mine.idle = false;
        }
        if (mine.jobs.empty())
            return;   // closing, and nothing left
        // The jobs waiting for this thread are taken a few at a time and
        // given back done together: the lock that the thread handing them
        // over takes for every job is taken here twice a turn, not a job.
        batch.clear();
        while (!mine.jobs.empty() && batch.size() < kJobsPerWake) {
            batch.push_back(std::move(mine.jobs.front()));
            mine.jobs.pop_front();
        }
        lock.unlock();
        failed.assign(batch.size(), nullptr);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                batch[i].work();
            } catch (...) {
                failed[i] = std::current_exception();
            }
            batch[i].work = nullptr;
        }
        lock.lock();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Job& job = batch[i];
            if (failed[i])
                failures.emplace(job.number, failed[i]);
            auto it = pendingTargets.find(job.target);
            if (it != pendingTargets.end() && --it.value() == 0)
                pendingTargets.erase(it);
            pendingBytes -= job.bytes;
            --pendingJobs;
        }
        done.notify_all();
    }
}

void WriteBehind::Shared::waitAll()
{
    std::unique_lock lock(mutex);
    wakeAll();
    done.wait(lock, [&] { return pendingJobs == 0; });
}

void WriteBehind::Shared::waitFor(const QString& target)
{
    std::unique_lock lock(mutex);
    if (pendingTargets.contains(target))
        wakeAll();
    done.wait(lock, [&] { return !pendingTargets.contains(target); });
}

void WriteBehind::Shared::close()
{
    {
        std::lock_guard lock(mutex);
        closing = true;
        for (auto& lane : lanes)
            lane->ready.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    threads.clear();
}

WriteBehind::WriteBehind() : m_outer(t_behind)
{
    if (m_outer) {
        m = m_outer->m;
    } else {
        m = std::make_shared<Shared>();
        std::lock_guard lock(g_behindMutex);
        g_behinds.push_back(m);
        g_behindOpen.fetch_add(1, std::memory_order_release);
    }
    t_behind = this;
}

WriteBehind::~WriteBehind()
{
    if (t_behind == this)
        t_behind = m_outer;
    if (m_outer) {
        m->waitAll();
        return;
    }
    m->close();
    std::lock_guard lock(g_behindMutex);
    g_behinds.erase(std::remove(g_behinds.begin(), g_behinds.end(), m), g_behinds.end());
    g_behindOpen.fetch_sub(1, std::memory_order_release);
}

void WriteBehind::finish()
{
    m->waitAll();
    std::exception_ptr first;
    {
        std::lock_guard lock(m->mutex);
        if (!m->failures.empty())
            first = m->failures.begin()->second;
        // The first failure stands for the rest, as the first error of
        // writes done at once would have ended them.
        m->failures.clear();
    }
    if (first)
        std::rethrow_exception(first);
}

WriteBehind* WriteBehind::current()
{
    return t_behind;
}

void WriteBehind::submit(const QString& target, qsizetype bytes, std::function<void()> job)
{
    if (t_capture) {   // its failures must reach this thread's capture
        job();
        return;
    }
    const QString full = fullTargetName(target, nullptr);
    std::unique_lock lock(m->mutex);
    if (m->threads.empty())
        m->startThreads();
    const auto room = [&] {
        return m->pendingJobs == 0 || (m->pendingBytes < kPendingBytesAtMost && m->pendingJobs < kPendingJobsAtMost);
    };
    if (!room()) {
        m->wakeAll();
        m->done.wait(lock, room);
    }
    const std::size_t lane = qHash(full) % m->lanes.size();
    Shared::Job j;
    j.number = m->nextNumber++;
    j.target = full;
    j.bytes = bytes;
    j.work = std::move(job);
    Shared::Lane& to = *m->lanes[lane];
    to.jobs.push_back(std::move(j));
    ++m->pendingTargets[full];
    m->pendingBytes += bytes;
    ++m->pendingJobs;
    if (to.idle && to.jobs.size() >= kJobsPerWake)
        to.ready.notify_one();
}

void NoteWriteFailure(const QString& path, const QString& reason)
{
    if (t_capture) {
        ++t_capture->m_count;
        return;
    }
    std::lock_guard lock(g_mutex);
    if (!g_watch)
        return;
    if (g_watch->m_count++ == 0) {
        g_watch->m_file = path;
        g_watch->m_reason = reason;
    }
}

void SetWriteFaultForTesting(std::function<QString(const QString& path)> fault)
{
    std::lock_guard lock(g_mutex);
    g_fault = std::move(fault);
}

void SetBeforeRenameHookForTesting(std::function<void(const QString& partFile)> hook)
{
    std::lock_guard lock(g_mutex);
    g_beforeRename = std::move(hook);
}

void SetUnnamedFilesForTesting(bool use)
{
    g_unnamedFiles.store(use, std::memory_order_relaxed);
}

}  // namespace zk
