#pragma once
// PictureWorkPool: runs the file work of many pictures (decode, fit, encode)
// on worker threads while the calling thread — normally the window thread —
// stays in charge of everything else.
//
//   QVector<PictureWorkPool::Job> jobs;
//   for (const QString& path : files) {
//       auto out = std::make_shared<Prepared>();
//       PictureWorkPool::Job job;
//       job.decodeBytes = PictureWorkPool::EstimateDecodeBytes(path);
//       job.work = [path, out] { /* file work only: no database, no widgets */ };
//       job.finish = [out](bool workOk) { /* database writes, messages, progress */ };
//       jobs.append(job);
//   }
//   PictureWorkPool pool;                       // threads = DefaultThreadCount()
//   PictureWorkPool::Summary s = pool.run(jobs, [&] { return stopRequested; });
//
// Guarantees:
// - `work` runs on a worker thread; it must touch files and its own captured
//   state only. An exception it throws is caught; `finish` then gets false.
// - `finish` runs on the thread that called run(), one job after the other in
//   the order of `jobs`, whatever the thread count; with one thread the order
//   of all work is the order of `jobs` too.
// - While it waits, run() calls the yield hook (default: processing the
//   event loop) at least every 20 ms, and between finishes once 20 ms passed.
// - The stop test is read between finishes and while waiting. Once it answers
//   true no further job starts; jobs already running complete their work and
//   get `discard` (on the calling thread) instead of `finish`.
// - The decode memory of the jobs running at once stays under the budget: a
//   job whose decodeBytes would take the total over it waits; a job larger
//   than the whole budget waits until it can run alone. The total counts the
//   jobs of every pool of the process.
#include "imaging/PictureIO.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class PictureWorkPool {
public:
    struct Job {
        qint64 decodeBytes = 0;                 // memory the work decodes into, in bytes
        std::function<void()> work;             // worker thread: file work only
        std::function<void(bool workOk)> finish;  // calling thread, in order of submission
        std::function<void()> discard;          // calling thread, work done but run stopped
    };

    struct Summary {
        int finished = 0;    // jobs whose finish ran
        int failed = 0;      // of those, jobs whose work threw
        int discarded = 0;   // jobs whose work ran but whose finish did not (stop)
        int notStarted = 0;  // jobs left out because of a stop
        bool stopped = false;
    };

    // threads <= 0 takes DefaultThreadCount(); budget <= 0 takes DefaultMemoryBudget().
    explicit PictureWorkPool(int threads = 0, qint64 memoryBudget = 0);
    ~PictureWorkPool();
    PictureWorkPool(const PictureWorkPool&) = delete;
    PictureWorkPool& operator=(const PictureWorkPool&) = delete;

    int threadCount() const { return m_threads; }
    qint64 memoryBudget() const { return m_budget; }

    // Runs every job; returns when each one has finished, been discarded or was
    // left out. `stop` may be empty. `yield` replaces the event-loop processing.
    Summary run(QVector<Job>& jobs, const std::function<bool()>& stop = {},
                const std::function<void()>& yield = {});

    // Jobs handed in from other threads while run(Feed&) goes on. The jobs
    // of one add() form a group: they start in their order, and `finish`
    // runs in their order. A group added later starts before the jobs of
    // earlier groups that have not started yet.
    class Feed {
    public:
        Feed();
        ~Feed();
        Feed(const Feed&) = delete;
        Feed& operator=(const Feed&) = delete;
        void add(QVector<Job> jobs);
        // No more jobs: run(Feed&) returns once the jobs added are done.
        void close();

    private:
        friend class PictureWorkPool;
        struct State;
        std::unique_ptr<State> m;
    };
    // As run(jobs, ...), for the jobs of `feed` until it is closed (or a stop
    // leaves the jobs not yet started in it: they count as notStarted).
    Summary run(Feed& feed, const std::function<bool()>& stop = {}, const std::function<void()>& yield = {});

    // Largest decode memory seen at once during the last run (bytes).
    qint64 peakDecodeBytes() const { return m_peak; }

    // Process-wide defaults: the thread count (the number of cores unless set;
    // 0 restores that) and the decode memory budget shared by all workers.
    static int DefaultThreadCount();
    static void SetDefaultThreadCount(int threads);
    static qint64 DefaultMemoryBudget();
    static void SetDefaultMemoryBudget(qint64 bytes);
    // The one decode budget of the process (what a single decode may take).
    static constexpr qint64 kStandardMemoryBudget = PictureIO::kDecodeBudgetBytes;

    // The most memory the work on the picture at `path` holds at once: its
    // bytes, a full decode with its working copy (a JPEG decoder's
    // coefficients of the whole picture, a Photoshop picture's load) and its PNG ancillary chunks
    // (the decoder's copy and the picture's texts). 0 when the header cannot
    // be read or the file is refused before decoding.
    static qint64 EstimateDecodeBytes(const QString& path);
    // The same for a picture whose header PictureClient::ReadHeader has just
    // read (and told `header`), without reading the header again.
    static qint64 EstimateDecodeBytes(const QString& path, const PictureIO::HeaderInfo& header);

private:
    struct Shared;
    int m_threads;
    qint64 m_budget;
    qint64 m_peak = 0;
};
