#include "imaging/PictureWorkPool.h"

#include "imaging/PictureWorkers.h"

#include "imaging/FreeImageBinding.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureIO.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QRunnable>
#include <QSize>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> gDefaultThreads{0};
std::atomic<qint64> gDefaultBudget{0};

constexpr int kYieldEveryMs = 20;

// Yields to the caller's window (or the event loop) at most every kYieldEveryMs.
struct YieldPacer {
    explicit YieldPacer(const std::function<void()>& yield) : yield(yield) { sinceYield.start(); }
    void ifDue()
    {
        if (sinceYield.elapsed() < kYieldEveryMs)
            return;
        if (yield)
            yield();
        else if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        sinceYield.restart();
    }
    const std::function<void()>& yield;
    QElapsedTimer sinceYield;
};

// What the pictures in work hold, over every pool of the process.
std::mutex gHeldMutex;
qint64 gHeldBytes = 0;

}  // namespace

struct PictureWorkPool::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> done;
    std::vector<char> ok;
    int running = 0;
    quint64 completions = 0;
};

PictureWorkPool::PictureWorkPool(int threads, qint64 memoryBudget)
    : m_threads(threads > 0 ? threads : DefaultThreadCount()),
      m_budget(memoryBudget > 0 ? memoryBudget : DefaultMemoryBudget())
{
}

PictureWorkPool::~PictureWorkPool() = default;

int PictureWorkPool::DefaultThreadCount()
{
    const int set = gDefaultThreads.load();
    return set > 0 ? set : std::max(1, QThread::idealThreadCount());
}

void PictureWorkPool::SetDefaultThreadCount(int threads) { gDefaultThreads.store(std::max(0, threads)); }

qint64 PictureWorkPool::DefaultMemoryBudget()
{
    const qint64 set = gDefaultBudget.load();
    return set > 0 ? set : kStandardMemoryBudget;
}

void PictureWorkPool::SetDefaultMemoryBudget(qint64 bytes) { gDefaultBudget.store(std::max<qint64>(0, bytes)); }

qint64 PictureWorkPool::EstimateDecodeBytes(const QString& path)
{
    // From the header alone: the work itself checks the rest of the file.
    // The chunk walk comes first, so that no reader allocates what a chunk
    // merely declares. A name that is no regular file is not opened (a
    // reader would wait for a pipe's writer).
    if (!QFileInfo(path).isFile())
        return 0;
    if (PictureWorkers::Active()) {
        PictureWorkers::Request r;
        r.op = PictureWorkers::Op::Estimate;
        PictureWorkers::Answer a;
        return PictureWorkers::Call(r, path, QByteArray(), a) ? a.value : 0;
    }
    const qint64 ancillary = PictureIO::AncillaryBytes(path);
    if (ancillary < 0 || !PictureIO::JpegScansAllowed(path)
        || PictureIO::JpegDecoderBytes(path) > PictureIO::DecodeBudgetBytes())
        return 0;   // refused before it is decoded
    const qint64 fileBytes = QFileInfo(path).size();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = PictureIO::StoredSize(reader);
    if (!size.isValid() || size.isEmpty()) {
        const qint64 psd = PsdLoadPeakBytes(path);
        return psd > 0 ? fileBytes + psd : 0;
    }
    // The decoder's copy of the chunks and the picture's texts made from them.
    qint64 bytes = fileBytes + PictureIO::DecodePeakBytes(size, int(reader.imageFormat())) + 3 * ancillary;
    if (reader.format() == "jpeg")
        bytes += PictureIO::JpegDecoderBytes(path);   // of every component the frame holds
    return bytes;
}

qint64 PictureWorkPool::EstimateDecodeBytes(const QString& path, const PictureIO::HeaderInfo& header)
{
    // The header was read: the file passed the checks before the reader and
    // its size is valid.
    const qint64 ancillary = header.fileFacts ? header.ancillaryBytes : PictureIO::AncillaryBytes(path);
    if (ancillary < 0 || !header.storedSize.isValid() || header.storedSize.isEmpty())
        return EstimateDecodeBytes(path);
    const QSize size = header.storedSize;
    const qint64 fileBytes = header.fileFacts ? header.fileBytes : QFileInfo(path).size();
    qint64 bytes = fileBytes + PictureIO::DecodePeakBytes(size, header.imageFormat) + 3 * ancillary;
    if (header.format == "jpeg")
        bytes += header.fileFacts ? header.decoderBytes : PictureClient::JpegDecoderBytes(path);
    return bytes;
}

PictureWorkPool::Summary PictureWorkPool::run(QVector<Job>& jobs, const std::function<bool()>& stop,
                                              const std::function<void()>& yield)
{
    Summary summary;
    m_peak = 0;
    const int n = int(jobs.size());
    if (n == 0) return summary;

    Shared shared;
    shared.done.assign(size_t(n), 0);
    shared.ok.assign(size_t(n), 0);

    QThreadPool workers;
    workers.setMaxThreadCount(m_threads);
    workers.setExpiryTimeout(-1);

    YieldPacer pacer(yield);
    auto yieldIfDue = [&] { pacer.ifDue(); };

    // Jobs started but not yet handed to finish: bounded so that finished
    // results do not pile up while an early job is still in work.
    const int maxAhead = std::max(2, 2 * m_threads);
    int next = 0;     // first job not started
    int deliver = 0;  // first job not finished/discarded
    bool stopped = false;

    auto startJob = [&](int index, qint64 cost) {
        Job* job = &jobs[index];
        workers.start([job, index, cost, &shared] {
            bool good = true;
            try {
                if (job->work) job->work();
            } catch (...) {
                good = false;
            }
            {
                std::lock_guard<std::mutex> held(gHeldMutex);
                gHeldBytes -= cost;
            }
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                shared.done[size_t(index)] = 1;
                shared.ok[size_t(index)] = good ? 1 : 0;
                --shared.running;
                ++shared.completions;
            }
            shared.changed.notify_all();
        });
    };

    while (deliver < n) {
        quint64 seen;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            seen = shared.completions;
        }
        if (!stopped && stop && stop()) stopped = true;

        // Start what the thread count, the look-ahead and the budget allow.
        while (!stopped && next < n && next - deliver < maxAhead) {
            const qint64 cost = std::max<qint64>(0, jobs[next].decodeBytes);
            {
                // A picture larger than the whole budget waits until nothing
                // else of this pool is in work.
                std::lock_guard<std::mutex> lock(shared.mutex);
                std::lock_guard<std::mutex> held(gHeldMutex);
                if (shared.running >= m_threads) break;
                if (shared.running > 0 && gHeldBytes + cost > m_budget) break;
                gHeldBytes += cost;
                ++shared.running;
                m_peak = std::max(m_peak, gHeldBytes);
            }
            startJob(next, cost);
            ++next;
        }
        if (stopped && deliver == next) break;

        // Hand over, in order, whatever is ready.
        bool handed = false;
        while (deliver < next) {
            bool ready, good;
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                ready = shared.done[size_t(deliver)] != 0;
                good = shared.ok[size_t(deliver)] != 0;
            }
            if (!ready) break;
            Job& job = jobs[deliver];
            if (stopped) {
                if (job.discard) job.discard();
                ++summary.discarded;
            } else {
                if (job.finish) job.finish(good);
                ++summary.finished;
                if (!good) ++summary.failed;
            }
            ++deliver;
            handed = true;
            yieldIfDue();
            if (!stopped && stop && stop()) stopped = true;
        }
        if (deliver >= n || (stopped && deliver == next)) break;
        if (handed && !stopped && next < n) continue;   // room to start more

        // Wait for a worker, but never longer than the yield interval.
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            const qint64 left = std::max<qint64>(1, kYieldEveryMs - pacer.sinceYield.elapsed());
            shared.changed.wait_for(lock, std::chrono::milliseconds(left),
                                    [&] { return shared.completions != seen; });
        }
        yieldIfDue();
    }
    workers.waitForDone();
    summary.stopped = stopped;
    summary.notStarted = n - next;
    return summary;
}

struct PictureWorkPool::Feed::State {
    struct Entry {
        Job job;
        size_t group = 0;
        bool done = false;   // guarded by mutex
        bool ok = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Entry>> pending;   // not started: the latest group first
    size_t groups = 0;
    int running = 0;
    quint64 changes = 0;   // jobs added, jobs done, the close
    bool closed = false;
};

PictureWorkPool::Feed::Feed() : m(std::make_unique<State>()) {}

PictureWorkPool::Feed::~Feed() = default;

void PictureWorkPool::Feed::add(QVector<Job> jobs)
{
    if (jobs.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        std::vector<std::shared_ptr<State::Entry>> entries;
        entries.reserve(size_t(jobs.size()));
        for (Job& job : jobs) {
            auto entry = std::make_shared<State::Entry>();
            entry->job = std::move(job);
            entry->group = m->groups;
            entries.push_back(std::move(entry));
        }
        ++m->groups;
        m->pending.insert(m->pending.begin(), entries.begin(), entries.end());
        ++m->changes;
    }
    m->changed.notify_all();
}

void PictureWorkPool::Feed::close()
{
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        m->closed = true;
        ++m->changes;
    }
    m->changed.notify_all();
}

PictureWorkPool::Summary PictureWorkPool::run(Feed& feed, const std::function<bool()>& stop,
                                              const std::function<void()>& yield)
{
    using Entry = Feed::State::Entry;
    Summary summary;
    m_peak = 0;
    Feed::State* const fs = feed.m.get();

    QThreadPool workers;
    workers.setMaxThreadCount(m_threads);
    workers.setExpiryTimeout(-1);

    YieldPacer pacer(yield);
    auto yieldIfDue = [&] { pacer.ifDue(); };

    // Started jobs not yet handed to finish, per group in their order; as in
    // run(jobs), at most this many of a group.
    const size_t maxAhead = size_t(std::max(2, 2 * m_threads));
    std::vector<std::deque<std::shared_ptr<Entry>>> started;
    size_t inWork = 0;   // entries in `started`
    bool stopped = false;

    for (;;) {
        quint64 seen;
        {
            std::lock_guard<std::mutex> lock(fs->mutex);
            seen = fs->changes;
        }
        if (!stopped && stop && stop()) stopped = true;

        // Start what the thread count, the look-ahead and the budget allow.
        while (!stopped) {
            std::shared_ptr<Entry> entry;
            qint64 cost = 0;
            {
                std::lock_guard<std::mutex> lock(fs->mutex);
                if (fs->pending.empty())
                    break;
                const std::shared_ptr<Entry>& next = fs->pending.front();
                if (next->group < started.size() && started[next->group].size() >= maxAhead)
                    break;
                cost = std::max<qint64>(0, next->job.decodeBytes);
                std::lock_guard<std::mutex> held(gHeldMutex);
                if (fs->running >= m_threads) break;
                if (fs->running > 0 && gHeldBytes + cost > m_budget) break;
                gHeldBytes += cost;
                ++fs->running;
                m_peak = std::max(m_peak, gHeldBytes);
                entry = next;
                fs->pending.pop_front();
            }
            if (entry->group >= started.size())
                started.resize(entry->group + 1);
            started[entry->group].push_back(entry);
            ++inWork;
            workers.start([entry, cost, fs] {
                bool good = true;
                try {
                    if (entry->job.work) entry->job.work();
                } catch (...) {
                    good = false;
                }
                {
                    std::lock_guard<std::mutex> held(gHeldMutex);
                    gHeldBytes -= cost;
                }
                {
                    std::lock_guard<std::mutex> lock(fs->mutex);
                    entry->done = true;
                    entry->ok = good;
                    --fs->running;
                    ++fs->changes;
                }
                fs->changed.notify_all();
            });
        }

        // Hand over, in each group's order, whatever is ready.
        bool handed = false;
        for (auto& group : started) {
            while (!group.empty()) {
                bool ready, good;
                {
                    std::lock_guard<std::mutex> lock(fs->mutex);
                    ready = group.front()->done;
                    good = group.front()->ok;
                }
                if (!ready) break;
                const std::shared_ptr<Entry> entry = group.front();
                group.pop_front();
                --inWork;
                if (stopped) {
                    if (entry->job.discard) entry->job.discard();
                    ++summary.discarded;
                } else {
                    if (entry->job.finish) entry->job.finish(good);
                    ++summary.finished;
                    if (!good) ++summary.failed;
                }
                handed = true;
                yieldIfDue();
                if (!stopped && stop && stop()) stopped = true;
            }
        }
        bool more, closed;
        {
            std::lock_guard<std::mutex> lock(fs->mutex);
            more = !fs->pending.empty();
            closed = fs->closed;
        }
        if (inWork == 0 && (stopped || (closed && !more))) break;
        if (handed && !stopped && more) continue;   // room to start more

        // Wait for a worker or the feed, but never longer than the yield interval.
        {
            std::unique_lock<std::mutex> lock(fs->mutex);
            const qint64 left = std::max<qint64>(1, kYieldEveryMs - pacer.sinceYield.elapsed());
            fs->changed.wait_for(lock, std::chrono::milliseconds(left), [&] { return fs->changes != seen; });
        }
        yieldIfDue();
    }
    workers.waitForDone();
    summary.stopped = stopped;
    {
        std::lock_guard<std::mutex> lock(fs->mutex);
        summary.notStarted = int(fs->pending.size());
    }
    return summary;
}
