#include "imaging/PictureAnswers.h"

#include "imaging/PictureIO.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QSet>

#include <mutex>

#include <sys/stat.h>
#include <time.h>

namespace PictureAnswers {

size_t qHash(const Key& k, size_t seed = 0)
{
    return qHashMulti(seed, k.device, k.inode, k.size, k.modifiedNs, k.changedNs, k.question);
}

namespace {

// A file's times tell a later change only once the clock the file system
// stamps them with has moved on (it ticks in steps of a few milliseconds): a
// file changed within this long before it was looked at is asked again.
constexpr qint64 kSettledNs = 100'000'000;

// Two generations: answers kept go into the newer; when it holds half the
// most, it becomes the older and the older is dropped. An answer found in the
// older moves to the newer, so that answers in use stay.
class Store {
public:
    bool find(const Key& key, PictureWorkers::Answer& answer)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_newer.constFind(key);
        if (it != m_newer.constEnd()) {
            answer = it.value();
            ++m_hits;
            return true;
        }
        auto old = m_older.find(key);
        if (old == m_older.end())
            return false;
        answer = old.value();
        m_older.erase(old);
        insert(key, answer);
        ++m_hits;
        return true;
    }
    void keep(const Key& key, const PictureWorkers::Answer& answer)
    {
        std::lock_guard lock(m_mutex);
        m_older.remove(key);
        insert(key, answer);
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_newer.clear();
        m_older.clear();
    }
    int count()
    {
        std::lock_guard lock(m_mutex);
        return int(m_newer.size() + m_older.size());
    }
    qint64 hits()
    {
        std::lock_guard lock(m_mutex);
        return m_hits;
    }

private:
    void insert(const Key& key, const PictureWorkers::Answer& answer)
    {
        if (m_newer.size() >= kMostEntries / 2 && !m_newer.contains(key)) {
            m_older = std::move(m_newer);
            m_newer = QHash<Key, PictureWorkers::Answer>();
        }
        m_newer.insert(key, answer);
    }

    std::mutex m_mutex;
    QHash<Key, PictureWorkers::Answer> m_newer, m_older;
    qint64 m_hits = 0;
};

Store& store()
{
    // Never destroyed: threads may still ask while the program ends.
    static Store* s = new Store;
    return *s;
}

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

bool Cacheable(const PictureWorkers::Request& request)
{
    return PictureWorkers::Batchable(request.op);
}

namespace {

bool keyOfStat(const struct stat& st, const timespec& now, const PictureWorkers::Request& request, Key& key)
{
    if (!S_ISREG(st.st_mode))
        return false;
    key.device = quint64(st.st_dev);
    key.inode = quint64(st.st_ino);
    key.size = qint64(st.st_size);
    key.modifiedNs = nanoseconds(st.st_mtim);
    key.changedNs = nanoseconds(st.st_ctim);
    if (qMax(key.modifiedNs, key.changedNs) > nanoseconds(now) - kSettledNs)
        return false;
    const PictureWorkers::Limits limits = PictureWorkers::CurrentLimits();
    // The question's bytes are the same for every file a thread asks it of:
    // made again only when the question or the limits change.
    thread_local struct {
        bool made = false;
        PictureWorkers::Request request;
        PictureWorkers::Limits limits;
        QByteArray bytes;
    } last;
    if (!last.made || last.request.op != request.op || last.request.number != request.number
        || last.request.format != request.format || last.request.targets != request.targets
        || last.request.region != request.region || last.limits.memoryBytes != limits.memoryBytes
        || last.limits.cpuSeconds != limits.cpuSeconds) {
        last.bytes.clear();
        QDataStream s(&last.bytes, QIODevice::WriteOnly);
        s << quint32(request.op) << qint32(request.number) << request.format << request.targets << request.region
          << limits.memoryBytes << qint32(limits.cpuSeconds);
        last.request = request;
        last.limits = limits;
        last.made = true;
    }
    key.question = last.bytes;
    return true;
}

}  // namespace

bool KeyOf(int fd, const PictureWorkers::Request& request, Key& key)
{
    if (fd < 0 || !Cacheable(request))
        return false;
    // (The clock first: a change after the file is looked at stamps it later.)
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    return ::fstat(fd, &st) == 0 && keyOfStat(st, now, request, key);
}

bool KeyOfPath(const QString& path, const PictureWorkers::Request& request, Key& key)
{
    if (path.isEmpty() || !Cacheable(request))
        return false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && keyOfStat(st, now, request, key);
}

bool Find(const Key& key, PictureWorkers::Answer& answer)
{
    return store().find(key, answer);
}

void Keep(const Key& key, const PictureWorkers::Answer& answer)
{
    // (An answer no worker gave is no verdict on the file, nor is one on a
    // file whose reading failed: it is asked again.)
    if (!answer.images.isEmpty() || answer.failure == quint32(PictureIO::Failure::NoAnswer)
        || answer.failure == quint32(PictureIO::Failure::Limit)
        || answer.failure == quint32(PictureIO::Failure::ReadError))
        return;
    store().keep(key, answer);
}

void Clear()
{
    store().clear();
}

int Count()
{
    return store().count();
}

qint64 Hits()
{
    return store().hits();
}

void Prefetch(const PictureWorkers::Request& request, const QStringList& paths)
{
    if (!PictureWorkers::Active() || !Cacheable(request) || paths.isEmpty())
        return;
    QStringList asked;
    asked.reserve(paths.size());
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || seen.contains(path))
            continue;
        seen.insert(path);
        asked.append(path);
    }
    // Never more than the store holds: the first answers would be gone
    // before they are read.
    if (asked.size() > kMostEntries / 2)
        asked.resize(kMostEntries / 2);
    QList<PictureWorkers::Answer> answers;
    QList<bool> answered;
    PictureWorkers::CallBatch(request, asked, answers, answered);
}

void Prefetch(PictureWorkers::Op op, const QStringList& paths)
{
    PictureWorkers::Request request;
    request.op = op;
    Prefetch(request, paths);
}

}  // namespace PictureAnswers
