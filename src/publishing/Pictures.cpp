/*
 * Writes the product pictures and thumbnails of a run and gives the links to the thumbnails. Both
 * steps read their products from the database, foresee or carry out the file work per product, and
 * mark and log those that fail. When the run has a PictureWorkAhead, the outcomes are foreseen
 * from the headers, recorded at once, and checked later by jobs on pool threads; otherwise the
 * step waits for its jobs. The full-size step comes first, because it makes thumbnails from the
 * same decode and hands them over through preparedThumbnails. EarlyPictures can have decoded and
 * encoded pictures before either step asks.
 */
#include "publishing/Pictures.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkPool.h"
#include "platform/Database.h"
#include "core/ProjectHelpers.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace zk::publishing {

namespace {

// Guards gJobHook, which is set on one thread and read by jobs on others.
std::mutex gJobHookMutex;
std::function<void(qint64)> gJobHook;

// Calls the tests' hook, if any, at the start of a picture job.
void RunJobHook(qint64 decodeBytes)
{
    // Copied under the lock and called after it is released, so a hook that blocks does not hold
    // up other jobs and may itself set a new hook.
    std::function<void(qint64)> hook;
    {
        std::lock_guard<std::mutex> lock(gJobHookMutex);
        hook = gJobHook;
    }
    if (hook)
        hook(decodeBytes);
}

// Marks set by the jobs once a product's file is written (shared with them).
using WrittenMarks = std::vector<std::shared_ptr<std::atomic<bool>>>;

// A null mark stands for a product whose failure is already known; it keeps its place in the list
// and counts as nothing.
int CountWritten(const WrittenMarks& marks)
{
    int count = 0;
    for (const auto& mark : marks)
        count += mark && mark->load() ? 1 : 0;
    return count;
}

// Progress of work beside the pages: the count shows the products whose file
// is written, never one still in work or waiting for it; each new count is
// shown once.
std::function<void(int)> ShowWritten(std::shared_ptr<const WrittenMarks> marks, std::function<void(int)> showCount)
{
    // The number passed in is ignored; the marks are counted afresh at each call. The last count
    // shown lives inside the returned function, so a copy of it would count on its own.
    return [marks = std::move(marks), showCount = std::move(showCount), last = 0](int) mutable {
        const int count = CountWritten(*marks);
        if (count > last) {
            last = count;
            showCount(count);
        }
    };
}

// The size a picture step works with: the header pass's while the file is the
// one measured then, else what its header says now (a picture replaced during
// the run is worked as what it is now).
void MeasureAgainWhenChanged(const QString& source, const PictureFileStamp& stamp, bool& measured, QSize& size)
{
    // An invalid stamp equals nothing, so a file that could not be stamped in the header pass is
    // measured again here.
    if (PictureFileStamp::of(source) == stamp)
        return;
    QSize now;
    if (PictureClient::ReadHeader(source, now) && now.isValid()) {
        measured = true;
        size = now;
    } else if (QFileInfo(source).suffix().compare(QLatin1String("psd"), Qt::CaseInsensitive) != 0) {
        // (A Photoshop header is read the long way only: its decode tells.)
        measured = false;
        // Unmeasured makes ExceedsWith answer 2, so the caller treats the picture as unreadable
        // and does not trust the old size.
        size = QSize();
    }
}

// The log line of a product whose picture the run could not use.
QString ImageMissingLine(const QString& fileName, const QString& code, const QString& name)
{
    return QStringLiteral("Item Image Missing ") + ProductLogName(fileName, code, name);
}

// The log line of a product whose picture or thumbnail was sound but could not
// be written to the output (`writeFailure`: the system's reason, as a full
// disk gives it); that of a missing picture when there is no such reason.
QString ImageFailureLine(const QString& fileName, const QString& code, const QString& name, const QString& writeFailure)
{
    if (writeFailure.isEmpty())
        return ImageMissingLine(fileName, code, name);
    return QStringLiteral("Item Image Not Written ") + ProductLogName(fileName, code, name) + QStringLiteral(": ")
           + writeFailure;
}

// Null and an empty text both mean that the column names nothing.
bool present(const QVariant& v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

// A fitted JPEG copy of `source` (never enlarged), quality 100.
bool WriteFitted(const QString& source, const QString& target, int boxWidth, int boxHeight, const QSize& size)
{
    const QSize fitted = size.isValid() ? PictureIO::FittedSize(size, boxWidth, boxHeight) : QSize();
    const QImage image = PictureClient::Decode(source, fitted);
    // A picture that cannot be decoded returns before anything is written to the target.
    if (image.isNull())
        return false;
    return PictureIO::WriteJpeg(PictureIO::Flatten(image), target, 100);
}

// Re-encodes `source` at its own size as JPEG, quality 100.
bool WriteAsJpeg(const QString& source, const QString& target)
{
    const QImage image = PictureClient::Decode(source);
    if (image.isNull())
        return false;
    return PictureIO::WriteJpeg(PictureIO::Flatten(image), target, 100);
}

// Gives 0 when the picture fits, 1 when either side is too long and 2 when its size is unknown.
// For a box of 640 by 640, 640 by 640 gives 0 and 800 by 600 gives 1, because the width alone is
// enough.
int ExceedsWith(bool ok, const QSize& size, int maxWidth, int maxHeight)
{
    if (!ok)
        return 2;
    return size.width() <= maxWidth && size.height() <= maxHeight ? 0 : 1;
}

// Where a product's thumbnail comes from: its web address (nothing written),
// a special thumbnail (copied under `name`) or, when both are empty, its own
// picture.
struct ThumbSource {
    bool web = false;
    QString special;
    QString name;
};

// Chooses by the Thumbspickfrom setting: 2 takes a web address, 1 a special thumbnail, and a
// product without the one asked for falls back to its own picture. returnThumbimgpath makes the
// same choice for the link, so the two must be changed together.
ThumbSource ThumbSourceOf(PublishRun& run, int thumbsFrom, const QString& id, const QVariant& thumbPath,
                          const QVariant& additional)
{
    ThumbSource t;
    if (thumbsFrom == 2 && present(thumbPath)) {
        t.web = true;
    } else if (thumbsFrom == 1 && present(additional)) {
        const QString special = run.specialThumbPath(additional.toString());
        // A special thumbnail that cannot be loaded leaves both texts empty, which sends the
        // product to its own picture.
        if (run.isLoadable(special)) {
            t.special = special;
            // The copy keeps the extension of the special file, since its content is not
            // re-encoded.
            t.name = ThumbFileName(id, PlainExtension(additional.toString()));
        }
    }
    return t;
}

// How the thumbnail of an own picture is made: fitted into the box, re-encoded
// (a GIF that fits), copied as it is, or not at all (unreadable picture).
enum class ThumbMake { Fit, AsJpeg, Copy, Unreadable };

// With a box of 100, a picture of 300 by 200 is fitted, a GIF of 80 by 60 is re-encoded, and
// another format of that size is copied. The suffix decides what is a GIF, not the content.
ThumbMake ThumbMakeOf(const QString& source, bool measured, const QSize& size, int box)
{
    switch (ExceedsWith(measured, size, box, box)) {
    case 1: return ThumbMake::Fit;
    case 0:
        return QFileInfo(source).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0 ? ThumbMake::AsJpeg
                                                                                                    : ThumbMake::Copy;
    default: return ThumbMake::Unreadable;
    }
}

// Writes the thumbnail of an own picture (not for Unreadable).
bool WriteThumb(ThumbMake make, const QString& source, const QString& out, int box, const QSize& size)
{
    switch (make) {
    case ThumbMake::Fit: return WriteFitted(source, out, box, box, size);
    case ThumbMake::AsJpeg: return WriteAsJpeg(source, out);
    default: return PictureIO::CopyFileSafely(source, out);
    }
}

// The thumbnail folder and size of the run's own thumbnail step.
QString RunThumbFolder(PublishRun& run)
{
    // CreateThumbnails compares its folder with this path as text before it uses thumbnails made
    // by the full-size step, so both must be spelt alike.
    return QDir(run.productPagePath()).filePath(PubNames::ThImages);
}

}  // namespace

// The id is cleaned first and then capped in length. Thumbnails and reduced pictures both build
// their names on it, and links find the files only while they are made the same way.
QString SafeProductId(const QString& idPict)
{
    return CappedNameBase(makeSafeFileName(idPict, true));
}

QString ThumbFileName(const QString& idPict, const QString& extension)
{
    return PubNames::ThumbPrefix + SafeProductId(idPict) + QLatin1Char('.')
           + (extension.isEmpty() ? QStringLiteral("jpg") : extension.toLower());
}

// The extension is fixed because the reduced picture is encoded as JPEG whatever its source was.
QString ReducedPictureName(const QString& idPict)
{
    return SafeProductId(idPict) + QStringLiteral(".jpg");
}

// Used in the log lines and also as the product name of a job, which wait() compares to list a
// product once.
QString ProductLogName(const QString& fileName, const QString& code, const QString& name)
{
    return fileName + QStringLiteral(" Item Code ") + code + QStringLiteral(" Item Name ") + name;
}

// The answers are those of ExceedsWith. An exception is reported and becomes 2, so callers see an
// unreadable picture and no error.
int ImageExceedsSize(const QString& path, int maxWidth, int maxHeight)
{
    try {
        QSize size;
        return ExceedsWith(PictureClient::ReadHeader(path, size), size, maxWidth, maxHeight);
    } catch (...) {
        ReportError(QString(), false);
        return 2;
    }
}

// An empty function removes the hook.
void SetPictureJobHookForTesting(std::function<void(qint64 decodeBytes)> hook)
{
    std::lock_guard<std::mutex> lock(gJobHookMutex);
    gJobHook = std::move(hook);
}

// Runs the jobs on a pool of the run's thread count while the run goes on yielding. decodeBytes
// may be shorter than jobs; a job without an entry keeps the pool's own default.
void RunPictureJobs(PublishRun& run, std::vector<std::function<void()>>& jobs,
                    const std::function<void(int done)>& progress, const std::vector<qint64>& decodeBytes)
{
    if (jobs.empty())
        return;
    QVector<PictureWorkPool::Job> poolJobs;
    poolJobs.reserve(qsizetype(jobs.size()));
    for (size_t i = 0; i < jobs.size(); ++i) {
        PictureWorkPool::Job job;
        job.work = jobs[i];
        if (i < decodeBytes.size())
            job.decodeBytes = decodeBytes[i];
        // Passes the job's own position plus one and not a running count, because callers read
        // their item at done - 1. progress is held by reference, so no job may outlive this call.
        job.finish = [&progress, i](bool) {
            if (progress)
                progress(int(i) + 1);
        };
        poolJobs.append(std::move(job));
    }
    PictureWorkPool pool(run.pictureThreads());
    pool.run(poolJobs, {}, [&run] { run.yieldAlways(); });
}

// What the run's thread, the driver thread and the pool's jobs share. The list of batches and
// lastShown belong to the run's thread; jobs report through the atomics, and outstanding and ended
// are changed under the mutex.
struct PictureWorkAhead::State {
    // Jobs on the pool refer to elements of jobs and started, so neither may be resized once the
    // batch is given. Batches are held by pointer, so a growing list does not move them.
    struct Batch {
        std::vector<Job> jobs;
        std::unique_ptr<std::atomic<bool>[]> started;   // per job: its work began
        std::function<void(int)> shown;
        std::atomic<int> done{0};
        std::atomic<qint64> weightDone{0};
        // The sum of the jobs' decode bytes, with negative estimates taken as 0; weightDone climbs
        // to the same sum.
        qint64 weight = 0;
        // Starts at -1 so that a new batch is shown once even while none of its jobs is done.
        int lastShown = -1;
    };
    int threads = 0;
    std::vector<std::unique_ptr<Batch>> batches;   // owned here; the run's thread adds to it

    // Every batch goes to the one pool as it comes, in one run of the pool
    // on the driver's thread that lasts until the feed is closed.
    PictureWorkPool::Feed feed;
    std::thread driver;

    std::mutex mutex;                 // guards outstanding and ended
    std::condition_variable changed;
    int outstanding = 0;              // jobs given and not yet done
    bool ended = false;               // the pool's run returned (closed, or stopped)

    // Starts true and can only be cleared: one job that fails or ends otherwise than foreseen
    // settles it for the whole run.
    std::atomic<bool> asForeseen{true};
    std::atomic<bool> writeFailed{false};
    std::atomic<bool> cancel{false};    // a stop was seen: no further job starts
    std::atomic<bool> leftOut{false};   // jobs were left out by it

    // Runs on the driver thread. Jobs that the pool never started are remembered in leftOut, and
    // ended is set under the mutex so that a thread about to wait cannot miss it.
    void drive()
    {
        PictureWorkPool pool(threads);
        const PictureWorkPool::Summary summary = pool.run(feed, [this] { return cancel.load(); }, [] {});
        if (summary.notStarted > 0)
            leftOut = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        changed.notify_all();
    }

    // The batch's counters are raised before outstanding drops. Once wait() finds nothing
    // outstanding, its last show() therefore sees the final counts.
    void jobDone(Batch* batch, qint64 weight)
    {
        batch->weightDone.fetch_add(weight);
        batch->done.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex);
            --outstanding;
        }
        changed.notify_all();
    }

    // A pool whose run has returned does no more work, so ended counts as idle whatever
    // outstanding says.
    bool idle()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ended || outstanding == 0;
    }

    // Closing the feed lets the pool's run return, and only then can the join end. After the join
    // the driver is no longer joinable, so the destructor may call this again after wait().
    void close()
    {
        feed.close();
        if (driver.joinable())
            driver.join();
    }
};

PictureWorkAhead::PictureWorkAhead(int threads) : m(std::make_unique<State>())
{
    m->threads = threads;
}

// Jobs and driver hold a plain pointer to the state, so the driver must be joined before the state
// goes.
PictureWorkAhead::~PictureWorkAhead()
{
    m->close();
}

// Takes ownership of the jobs and hands them to the shared pool as one batch. It returns at once;
// shown is later called from show() with the number of jobs done.
void PictureWorkAhead::start(std::vector<Job> jobs, std::function<void(int done)> shown)
{
    if (jobs.empty())
        return;
    auto owned = std::make_unique<State::Batch>();
    owned->jobs = std::move(jobs);
    owned->started = std::make_unique<std::atomic<bool>[]>(owned->jobs.size());
    owned->shown = std::move(shown);
    for (const Job& job : owned->jobs)
        owned->weight += std::max<qint64>(0, job.decodeBytes);
    State::Batch* const batch = owned.get();
    // Listed before the stop is tested, so the products of a batch that comes after a stop still
    // appear among the unmade ones in wait().
    m->batches.push_back(std::move(owned));
    if (m->cancel.load()) {
        m->leftOut = true;
        return;
    }
    State* const state = m.get();
    QVector<PictureWorkPool::Job> poolJobs;
    poolJobs.reserve(qsizetype(batch->jobs.size()));
    for (size_t i = 0; i < batch->jobs.size(); ++i) {
        Job& job = batch->jobs[i];
        PictureWorkPool::Job poolJob;
        poolJob.decodeBytes = job.decodeBytes;
        // This runs on a pool thread. The mark comes first, so a job that began and failed is not
        // listed as unmade.
        poolJob.work = [state, &job, started = &batch->started[i]] {
            *started = true;
            // A failed write is this job's own answer, not the run's.
            zk::ThreadWriteFailureCapture capture;
            bool ok = false;
            try {
                // The hook runs inside the try block, so an exception from it fails this job and
                // nothing more.
                RunJobHook(job.decodeBytes);
                ok = job.work && job.work();
            } catch (...) {
                ok = false;
            }
            if (capture.failed())
                state->writeFailed = true;
            // A captured write failure counts even when the job itself reports success.
            if (!ok || capture.failed())
                state->asForeseen = false;
        };
        // A job stopped after its work counts as done: its files are written.
        const qint64 weight = std::max<qint64>(0, job.decodeBytes);
        poolJob.finish = [state, batch, weight](bool) { state->jobDone(batch, weight); };
        // A job dropped by the pool must be counted too, or outstanding would not come down for
        // it.
        poolJob.discard = [state, batch, weight] { state->jobDone(batch, weight); };
        poolJobs.append(std::move(poolJob));
    }
    {
        // Raised before the jobs reach the feed. The other way round, a quick job could be counted
        // off before it was counted in, and outstanding would be wrong in between.
        std::lock_guard<std::mutex> lock(m->mutex);
        m->outstanding += int(poolJobs.size());
    }
    m->feed.add(std::move(poolJobs));
    // One driver serves all batches: the first starts it, and later ones merely add to the feed it
    // is reading.
    if (!m->driver.joinable())
        m->driver = std::thread([state] { state->drive(); });
}

// Walks the batch list without a lock, so call it on the thread that calls start(). The result is
// in estimated decode bytes and not in jobs.
qint64 PictureWorkAhead::workGiven() const
{
    qint64 given = 0;
    for (const auto& b : m->batches)
        given += b->weight;
    return given;
}

// Uses the same weights as workGiven(), so the two are equal once each job was finished or
// discarded.
qint64 PictureWorkAhead::workDone() const
{
    qint64 done = 0;
    for (const auto& b : m->batches)
        done += b->weightDone.load();
    return done;
}

void PictureWorkAhead::show()
{
    // (What a batch shows may rest on another batch's jobs: all are shown
    // again once any job was done.)
    bool any = false;
    // All counts are brought up to date in this first pass, before any batch is shown. If nothing
    // changed, nothing is shown.
    for (const auto& b : m->batches) {
        const int done = b->done.load();
        if (done != b->lastShown) {
            b->lastShown = done;
            any = true;
        }
    }
    if (!any)
        return;
    for (const auto& b : m->batches) {
        if (b->shown)
            b->shown(b->lastShown);
    }
}

// Keeps the run's thread alive until the work is over, then closes the feed and sums up. Between
// looks it shows the counts, yields and asks for a stop, which keeps new jobs from starting.
PictureWorkAhead::Outcome PictureWorkAhead::wait(const std::function<void()>& yield, const std::function<bool()>& stop)
{
    // A stop counts when it is seen while work is outstanding (also one given
    // while this thread yielded, though the work ended meanwhile).
    for (;;) {
        if (m->idle())
            break;
        if (stop && stop())
            m->cancel = true;
        show();
        if (yield)
            yield();
        if (stop && stop())
            m->cancel = true;
        // The timeout of 20 ms brings the loop round to yield and stop even when one long job
        // keeps the pool quiet.
        std::unique_lock<std::mutex> lock(m->mutex);
        m->changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m->ended || m->outstanding == 0; });
    }
    m->close();
    // Shown once more after the join, because the last jobs may have ended after the loop's final
    // show().
    show();
    Outcome outcome;
    outcome.stopped = m->cancel.load();
    outcome.writeFailed = m->writeFailed.load();
    // Jobs left out by a stop also break what was foreseen, though none of them failed.
    outcome.asForeseen = m->asForeseen.load() && !m->leftOut.load();
    if (outcome.stopped) {
        QSet<QString> named;
        for (const auto& b : m->batches) {
            for (size_t i = 0; i < b->jobs.size(); ++i) {
                const QString& product = b->jobs[i].product;
                // Names a product that has a job which never began. A product with such a job in
                // both the full-size and the thumbnail batch is listed once, and jobs without a
                // product name are passed over.
                if (!b->started[i].load() && !product.isEmpty() && !named.contains(product)) {
                    named.insert(product);
                    outcome.unmade.append(product);
                }
            }
        }
    }
    return outcome;
}

// Anything but a regular file, or a path that cannot be read, gives an invalid stamp.
PictureFileStamp PictureFileStamp::of(const QString& path)
{
    PictureFileStamp f;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        f.valid = true;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.size = st.st_size;
        f.mtime = st.st_mtim;
        f.ctime = st.st_ctim;
    }
    return f;
}

// Two invalid stamps are not equal, so an absent file never passes for unchanged. The inode tells
// a file swapped in by renaming, and the nanoseconds tell a rewrite within the same second.
bool PictureFileStamp::operator==(const PictureFileStamp& o) const
{
    return valid && o.valid && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
           && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

// Shared by the worker jobs and by the step that takes their results. The mutex guards the list of
// entries and the phase of each.
struct EarlyPictures::State {
    struct Entry {
        QList<QSize> sizes;
        // The worker moves an entry from Pending to Running to Done. take() moves a Pending one to
        // Dropped, and the worker then leaves it alone, so a picture is not decoded by both.
        enum { Pending, Running, Done, Dropped } phase = Pending;   // guarded by mutex
        QList<QByteArray> encoded;   // written by the worker before Done
        PictureFileStamp stamp;
    };
    int threads = 0;
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, std::shared_ptr<Entry>> entries;   // by source
    PictureWorkPool::Feed feed;
    std::thread driver;
    std::atomic<bool> cancel{false};
};

EarlyPictures::EarlyPictures(int threads) : m(std::make_shared<State>())
{
    m->threads = threads;
}

// The stop is set before the feed is closed, so waiting jobs are not begun, and the join comes
// before the state can be freed.
EarlyPictures::~EarlyPictures()
{
    m->cancel = true;
    m->feed.close();
    if (m->driver.joinable())
        m->driver.join();
}

// Begins decoding pictures before the full-size step needs them. The encoded files stay in memory
// until take() fetches them; nothing is written to disk here.
void EarlyPictures::start(const QList<Picture>& pictures)
{
    State* const state = m.get();
    QVector<PictureWorkPool::Job> jobs;
    for (const Picture& picture : pictures) {
        auto entry = std::make_shared<State::Entry>();
        entry->sizes = picture.sizes;
        {
            std::lock_guard<std::mutex> lock(m->mutex);
            // The first request for a source wins. A later one is skipped even with other sizes,
            // and one without sizes has nothing to make.
            if (picture.sizes.isEmpty() || m->entries.contains(picture.source))
                continue;
            m->entries.insert(picture.source, entry);
        }
        PictureWorkPool::Job job;
        job.decodeBytes = picture.decodeBytes;
        job.work = [state, entry, source = picture.source] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                // The entry was dropped by take() while this job waited, so the step is decoding
                // the picture itself.
                if (entry->phase != State::Entry::Pending)
                    return;
                entry->phase = State::Entry::Running;
            }
            // Stamped before the decode and compared afterwards: equal stamps mean that the file
            // was not replaced while it was read.
            const PictureFileStamp before = PictureFileStamp::of(source);
            const QList<QImage> images = PictureClient::Decode(source, entry->sizes);
            QList<QByteArray> encoded;
            for (const QImage& image : images) {
                encoded.append(PictureIO::EncodeJpeg(image, 100));
                if (encoded.last().isEmpty())
                    break;
            }
            // Complete when each size asked for has an image and each image was encoded. The loop
            // stops at the first empty result, so looking at the last one is enough.
            const bool whole = images.size() == entry->sizes.size() && encoded.size() == images.size()
                               && !encoded.isEmpty() && !encoded.last().isEmpty();
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (whole && PictureFileStamp::of(source) == before) {
                    entry->encoded = std::move(encoded);
                    entry->stamp = before;
                }
                // Set on failure as well, with encoded left empty, so a thread waiting in take()
                // wakes up and falls back to its own decode.
                entry->phase = State::Entry::Done;
            }
            state->changed.notify_all();
        };
        jobs.append(std::move(job));
    }
    if (jobs.isEmpty())
        return;
    m->feed.add(std::move(jobs));
    if (!m->driver.joinable()) {
        m->driver = std::thread([state] {
            PictureWorkPool pool(state->threads);
            pool.run(state->feed, [state] { return state->cancel.load(); }, [] {});
        });
    }
}

// Hands over the encoded pictures of a source if they were made for exactly these sizes in this
// order and the file is still the same. On false, encoded is unchanged and the caller decodes for
// itself.
bool EarlyPictures::take(const QString& source, const QList<QSize>& sizes, QList<QByteArray>& encoded)
{
    std::unique_lock<std::mutex> lock(m->mutex);
    const auto found = m->entries.constFind(source);
    if (found == m->entries.constEnd())
        return false;
    const std::shared_ptr<State::Entry> entry = found.value();
    // A picture not yet begun is quicker made by the caller, and one made for other sizes is of no
    // use, so neither is waited for.
    if (entry->phase == State::Entry::Pending || entry->sizes != sizes) {
        if (entry->phase == State::Entry::Pending)
            entry->phase = State::Entry::Dropped;   // the step decodes it itself
        return false;
    }
    // Only a running decode makes the caller wait; the lock is released meanwhile, so the worker
    // can store its result.
    m->changed.wait(lock, [&] { return entry->phase == State::Entry::Done || entry->phase == State::Entry::Dropped; });
    if (entry->encoded.isEmpty())
        return false;
    const PictureFileStamp stamp = entry->stamp;
    // Moved out, which frees the memory held here; a second take() of the same source finds
    // nothing and returns false.
    QList<QByteArray> taken = std::move(entry->encoded);
    entry->encoded.clear();
    // Released before the file is looked at, so that slow storage does not hold up the workers.
    lock.unlock();
    if (!(PictureFileStamp::of(source) == stamp))
        return false;
    encoded = std::move(taken);
    return true;
}

// Blocks until no entry is Pending or Running. The whole list is looked through at each wake-up,
// so entries added meanwhile are waited for too.
void EarlyPictures::waitUntilWorked()
{
    std::unique_lock<std::mutex> lock(m->mutex);
    m->changed.wait(lock, [this] {
        for (const auto& entry : std::as_const(m->entries)) {
            if (entry->phase == State::Entry::Pending || entry->phase == State::Entry::Running)
                return false;
        }
        return true;
    });
}

// Copies or reduces each linked product's own picture into the product page folder, with its
// thumbnail where possible. Beside the pages, outcomes are foreseen, recorded and left for the
// jobs to check; otherwise the step waits and records what happened. Exceptions are reported and
// logged and do not leave the function.
void CopyFullSizeGraphics(PublishRun& run)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const RunSettings& s = st.Settings;
    if (!s.flag(QStringLiteral("CreateFullPage")))
        return;
    try {
        const int imgsFrom = s.integer(QStringLiteral("Imgspickfrom"));
        // The rows are read by position below, so the order of these columns is part of the code:
        // 3 is fullpglink, 6 is Flag, 7 and 8 are the thumbnail paths.
        const zk::Recordset rs = db.query(
            QStringLiteral("SELECT IdPict, ItemCode, ItemName, fullpglink, ImagefilePath, PictFileName, Flag, ThumbPath, "
                           "AdditionalThumbPath FROM tblPictures "
                           "LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                           "WHERE ProjectId = ? AND includeimage <> 0 AND Images.validimage <> 0 ORDER BY [Index]"),
            {st.RunProjectId});
        const QDir target(run.productPagePath());
        const int boxW = st.DetailBoxWidth, boxH = st.DetailBoxHeight;
        const bool fit = st.FitToScreen;
        // The thumbnails of these products are made here too, from the same
        // decode, for the thumbnail step that follows (products it will take:
        // unmarked, with their own picture as thumbnail source).
        const int thumbsFrom = s.integer(QStringLiteral("Thumbspickfrom"));
        const int thumbBox = s.integer(QStringLiteral("ThumbSize"));
        const QDir thumbFolder(RunThumbFolder(run));
        PublishRun::PreparedThumbnails& prepared = run.preparedThumbnails();
        // Emptied before each use, then labelled with size and folder, by which CreateThumbnails
        // knows whether the entries are meant for it.
        prepared = {};
        prepared.size = thumbBox;
        prepared.folder = thumbFolder.path();

        enum class Outcome { Skipped, Copied, Missing, Failed };
        struct Item {
            QString id, code, name, fileName, source, targetCopy, targetReduced, targetThumb;
            QSize size;
            bool measured = false;
            PictureFileStamp stamp;
            qint64 decodeBytes = 0;
            Outcome outcome = Outcome::Skipped;
            bool thumbWritten = false;
            QString writeFailure, thumbWriteFailure;   // why a write failed (PictureIO::LastWriteReason)
        };
        auto items = std::make_shared<std::vector<Item>>();
        for (const QVariantList& row : rs.rows()) {
            const int link = row.value(3).toInt();
            if (link != 1)
                continue;
            // With Imgspickfrom at 1, a product that has an ImagefilePath is left out of this
            // step.
            if (imgsFrom == 1 && present(row.value(4)))
                continue;
            Item it;
            it.id = row.value(0).toString();
            it.code = row.value(1).toString();
            it.name = row.value(2).toString();
            it.fileName = row.value(5).toString();
            it.source = run.ownPicturePath(it.fileName);
            // A product without a source stays in the list, so that the work finds it missing and
            // it is logged and marked.
            if (!it.source.isEmpty()) {
                it.targetCopy = target.filePath(it.fileName);
                it.targetReduced = target.filePath(ReducedPictureName(it.id));
                const PublishRun::Measured m = run.measurePicture(it.source);
                it.measured = m.ok;
                it.size = QSize(m.width, m.height);
                it.stamp = m.stamp;
                it.decodeBytes = run.decodeEstimate(it.source);
                // (A product with a web or special thumbnail is left to that step.)
                if (row.value(6).toInt() == 0 && thumbBox > 0 && !(thumbsFrom == 2 && present(row.value(7)))
                    && !(thumbsFrom == 1 && present(row.value(8))))
                    it.targetThumb = thumbFolder.filePath(ThumbFileName(it.id));
                // Both possible names are noted, since measuring again may turn a plain copy into
                // a reduced picture.
                for (const QString& file : {it.targetCopy, it.targetReduced, it.targetThumb}) {
                    if (!file.isEmpty())
                        run.notePictureFile(file);
                }
            }
            items->push_back(it);
        }
        // The file work of one product; with `io` false only what its header
        // and the folder tell (the outcome the work will have, and which
        // files it writes).
        // (Pictures begun before this step are taken from there, beside the pages.)
        EarlyPictures* const early = run.pictureWorkAhead() ? run.earlyPictures() : nullptr;
        PublishRun* const runp = &run;
        // A picture larger than the box becomes a reduced JPEG under the product's name when
        // FitToScreen is on; any other is copied under its own file name. The same code serves
        // foresight and work, so the two cannot choose by different rules.
        auto work = [fit, boxW, boxH, thumbBox, early, runp](Item& it, bool io, QStringList* writes) {
            if (it.source.isEmpty() || !QFileInfo(it.source).isFile()) {
                it.outcome = Outcome::Missing;
                return;
            }
            if (io) {
                MeasureAgainWhenChanged(it.source, it.stamp, it.measured, it.size);
                // Clears an earlier failure, so the reason read afterwards belongs to this
                // product.
                PictureIO::ClearFailure();
            }
            // (A failed write keeps the system's reason for the log.)
            struct Reasons {
                // The destructor runs at each return below, so no failing path has to fetch the
                // reason itself.
                Item& it;
                bool io;
                ~Reasons()
                {
                    if (io && it.outcome == Outcome::Failed)
                        it.writeFailure = PictureIO::LastWriteReason();
                }
            } reasons{it, io};
            // Unreadable also stands for having no thumbnail to make, which keeps the tests below
            // to one value.
            const ThumbMake thumb =
                it.targetThumb.isEmpty() ? ThumbMake::Unreadable : ThumbMakeOf(it.source, it.measured, it.size, thumbBox);
            bool thumbDone = false;
            if (fit) {
                switch (ExceedsWith(it.measured, it.size, boxW, boxH)) {
                case 1: {
                    if (!io) {
                        it.outcome = Outcome::Copied;
                        *writes << it.targetReduced;
                        break;
                    }
                    // A picture kept from before needs no decode. thumbDone stays false, so the
                    // thumbnail is seen to on its own further down.
                    if (runp->keepsPictureWrittenBefore(it.targetReduced)) {
                        it.outcome = Outcome::Copied;
                        break;
                    }
                    // One decode for the fitted picture and its thumbnail.
                    QList<QSize> sizes{PictureIO::FittedSize(it.size, boxW, boxH)};
                    // Position 0 is the page picture and position 1 the thumbnail, for the early
                    // result and for the decode alike.
                    if (thumb == ThumbMake::Fit)
                        sizes.append(PictureIO::FittedSize(it.size, thumbBox, thumbBox));
                    QList<QByteArray> encoded;
                    if (early && early->take(it.source, sizes, encoded)) {
                        if (!PictureIO::WriteEncoded(encoded[0], it.targetReduced)) {
                            it.outcome = Outcome::Failed;
                            return;
                        }
                        it.outcome = Outcome::Copied;
                        if (thumb == ThumbMake::Fit) {
                            // A thumbnail that cannot be written does not undo the picture: the
                            // product stays Copied and the reason is kept apart.
                            it.thumbWritten = PictureIO::WriteEncoded(encoded[1], it.targetThumb);
                            if (!it.thumbWritten)
                                it.thumbWriteFailure = PictureIO::LastWriteReason();
                            thumbDone = true;
                        }
                        break;
                    }
                    const QList<QImage> images = PictureClient::Decode(it.source, sizes);
                    // The number of images is tested first, because images[0] may be read only
                    // when the decode gave them all.
                    if (images.size() != sizes.size() || !PictureIO::WriteJpeg(PictureIO::Flatten(images[0]), it.targetReduced, 100)) {
                        it.outcome = Outcome::Failed;
                        return;
                    }
                    it.outcome = Outcome::Copied;
                    if (thumb == ThumbMake::Fit) {
                        it.thumbWritten = PictureIO::WriteJpeg(PictureIO::Flatten(images[1]), it.targetThumb, 100);
                        if (!it.thumbWritten)
                            it.thumbWriteFailure = PictureIO::LastWriteReason();
                        thumbDone = true;
                    }
                    break;
                }
                // With fitting on, a picture of unknown size fails. With it off this switch is
                // skipped and the file is copied without regard to its size.
                case 2: it.outcome = Outcome::Failed; return;
                default: break;
                }
            }
            // Reached undecided when fitting is off or the picture already fits.
            if (it.outcome != Outcome::Copied) {
                if (io) {
                    it.outcome = runp->keepsPictureWrittenBefore(it.targetCopy)
                                         || PictureIO::CopyFileSafely(it.source, it.targetCopy)
                                     ? Outcome::Copied
                                     : Outcome::Failed;
                } else {
                    it.outcome = Outcome::Copied;
                    *writes << it.targetCopy;
                }
            }
            // Thumbnails not made from the shared decode: those of copied pictures, of small ones
            // and of reduced pictures kept from before.
            if (it.outcome == Outcome::Copied && thumb != ThumbMake::Unreadable && !thumbDone) {
                if (io) {
                    it.thumbWritten = runp->keepsPictureWrittenBefore(it.targetThumb)
                                      || WriteThumb(thumb, it.source, it.targetThumb, thumbBox, it.size);
                    if (!it.thumbWritten)
                        it.thumbWriteFailure = PictureIO::LastWriteReason();
                } else {
                    it.thumbWritten = true;
                    *writes << it.targetThumb;
                }
            }
        };
        // What a product's outcome means for the run; true when it counts as copied.
        auto record = [&](const Item& it) {
            if (it.outcome == Outcome::Copied) {
                // An entry is made only where a thumbnail was to be made. A product without one is
                // handled by CreateThumbnails from the start, and an entry of false is taken there
                // as failed.
                if (!it.targetThumb.isEmpty()
                    && ThumbMakeOf(it.source, it.measured, it.size, thumbBox) != ThumbMake::Unreadable)
                    prepared.written.insert(it.id, it.thumbWritten);
                if (!it.thumbWritten && !it.thumbWriteFailure.isEmpty())
                    prepared.writeFailures.insert(it.id, it.thumbWriteFailure);
                return true;
            }
            st.log(ImageFailureLine(it.fileName, it.code, it.name, it.writeFailure));
            // The mark takes the product out of the thumbnail step, whose query asks for Flag = 0.
            db.execute(QStringLiteral("UPDATE tblPictures SET Flag = -1 WHERE IdPict = ?"), {it.id});
            return false;
        };
        auto showCount = [&run](int count) {
            run.setCount(StatusRow::FullSizeGraphics, QString::number(count) + QStringLiteral(" Copied"));
        };

        if (PictureWorkAhead* ahead = run.pictureWorkAhead()) {
            // The run goes on with the outcomes foreseen; the work checks them.
            // The counts show what the jobs have written: the thumbnail step
            // counts a thumbnail made here once its mark is set.
            std::vector<PictureWorkAhead::Job> jobs;
            auto copied = std::make_shared<WrittenMarks>();
            // One transaction holds the marks of all products, and it is committed before the jobs
            // start.
            zk::Transaction tx(db);
            for (size_t i = 0; i < items->size(); ++i) {
                // A copy, so the foreseen outcome does not touch the item that the job will work
                // on later.
                Item foreseen = (*items)[i];
                QStringList writes;
                work(foreseen, false, &writes);
                for (const QString& file : writes)
                    run.foreseeFile(file);
                auto copiedMark = std::make_shared<std::atomic<bool>>(false);
                copied->push_back(copiedMark);
                std::shared_ptr<std::atomic<bool>> thumbMark;
                if (record(foreseen) && prepared.written.contains(foreseen.id)) {
                    thumbMark = std::make_shared<std::atomic<bool>>(false);
                    // The thumbnail step uses this same mark, so its count rises when the file is
                    // written and not when it was foreseen.
                    prepared.onDisk.insert(foreseen.id, thumbMark);
                }
                PublishRun* const runp = &run;
                // The function returns before these jobs run, so each shares ownership of the list
                // and changes its own item alone.
                jobs.push_back({[items, i, work, foreseen, copiedMark, thumbMark, runp] {
                                    Item& it = (*items)[i];
                                    work(it, true, nullptr);
                                    if (it.outcome == Outcome::Copied)
                                        *copiedMark = true;
                                    if (thumbMark && it.thumbWritten)
                                        *thumbMark = true;
                                    // (Its picture, or the thumbnail made from it.)
                                    if (foreseen.outcome == Outcome::Copied && it.outcome != Outcome::Copied)
                                        runp->noteUnforeseenFailure(
                                            ImageFailureLine(it.fileName, it.code, it.name, it.writeFailure));
                                    else if (foreseen.thumbWritten && !it.thumbWritten)
                                        runp->noteUnforeseenFailure(
                                            ImageFailureLine(it.fileName, it.code, it.name, it.thumbWriteFailure));
                                    // Any difference counts, also a success where a failure was
                                    // foreseen, since the database was marked for the foreseen
                                    // outcome.
                                    return it.outcome == foreseen.outcome && it.thumbWritten == foreseen.thumbWritten;
                                },
                                foreseen.decodeBytes,
                                foreseen.outcome == Outcome::Copied
                                    ? ProductLogName(foreseen.fileName, foreseen.code, foreseen.name)
                                    : QString()});
            }
            tx.commit();
            ahead->start(std::move(jobs), ShowWritten(copied, showCount));
            return;
        }
        std::vector<std::function<void()>> jobs;
        std::vector<qint64> decodeBytes;
        for (Item& it : *items) {
            // The items are held by reference, which is sound because the list does not change
            // while RunPictureJobs runs.
            jobs.push_back([&it, work] {
                RunJobHook(it.decodeBytes);
                work(it, true, nullptr);
            });
            decodeBytes.push_back(it.decodeBytes);
        }
        int count = 0;
        zk::Transaction tx(db);
        RunPictureJobs(
            run, jobs,
            [&](int done) {
                // Counts successes and not jobs: if the second of three products fails, the third
                // shows 2 Copied.
                if (record((*items)[size_t(done - 1)]))
                    showCount(++count);
            },
            decodeBytes);
        tx.commit();
        run.yieldAlways();
    } catch (...) {
        ReportError(QString(), false);
        st.log(QStringLiteral("The full-size pictures could not all be written."));
    }
}

// Makes the thumbnails of a project in the given folder and size, or takes over those made with
// the full-size pictures. It can be called again for other folders and sizes. As in the full-size
// step, outcomes are foreseen beside the pages and otherwise awaited, and exceptions end in the
// log.
void CreateThumbnails(PublishRun& run, int size, const QString& folder)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    try {
        const int thumbsFrom = st.Settings.integer(QStringLiteral("Thumbspickfrom"));
        // Products marked by an earlier step have a Flag other than 0 and are not tried again. The
        // columns are read by position below.
        const zk::Recordset rs = db.query(
            QStringLiteral("SELECT IdPict, PictFileName, ThumbPath, AdditionalThumbPath, ItemCode, ItemName FROM tblPictures "
                           "LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                           "WHERE ProjectId = ? AND includeimage <> 0 AND Flag = 0 ORDER BY [Index]"),
            {st.RunProjectId});
        const QDir target(folder);
        // Only Counted has its thumbnail (or its web address); every other
        // outcome is logged and marks the product.
        enum class Outcome { Counted, Unreadable, Missing, Failed };
        struct Item {
            QString id, code, name, fileName, source, special, targetName;
            QSize size;
            bool measured = false;
            PictureFileStamp stamp;
            bool web = false;
            bool prepared = false;   // made by the full-size step
            std::shared_ptr<std::atomic<bool>> preparedOnDisk;   // (beside the pages)
            qint64 decodeBytes = 0;
            Outcome outcome = Outcome::Counted;
            QString writeFailure;   // why its write failed (PictureIO::LastWriteReason)
        };
        auto items = std::make_shared<std::vector<Item>>();
        // Thumbnails the full-size step already made for this folder and size.
        const PublishRun::PreparedThumbnails& prepared = run.preparedThumbnails();
        // Size and folder must both match; thumbnails made for another place or box are no use
        // here, and all are then made anew.
        const bool usePrepared = prepared.size == size && prepared.folder == target.path();
        for (const QVariantList& row : rs.rows()) {
            Item it;
            it.id = row.value(0).toString();
            it.fileName = row.value(1).toString();
            it.code = row.value(4).toString();
            it.name = row.value(5).toString();
            const ThumbSource ts = ThumbSourceOf(run, thumbsFrom, it.id, row.value(2), row.value(3));
            it.web = ts.web;
            it.special = ts.special;
            it.targetName = ts.name;
            if (!it.special.isEmpty()) {
                // The log then names the special thumbnail, the file that was really used, in
                // place of the product's picture.
                it.fileName = row.value(3).toString();
                it.decodeBytes = run.decodeEstimate(it.special);
            }
            if (!it.web && it.special.isEmpty()) {
                // The end position stands for not found, both when the list may not be used and
                // when the product is not in it.
                const auto done = usePrepared ? prepared.written.constFind(it.id) : prepared.written.constEnd();
                if (done != prepared.written.constEnd()) {
                    it.prepared = true;
                    // A failed early thumbnail is carried over as Failed with its reason, so this
                    // step logs and marks it like its own.
                    it.outcome = done.value() ? Outcome::Counted : Outcome::Failed;
                    it.writeFailure = prepared.writeFailures.value(it.id);
                    it.preparedOnDisk = prepared.onDisk.value(it.id);
                    items->push_back(it);
                    continue;
                }
                it.source = run.ownPicturePath(it.fileName);
                it.targetName = ThumbFileName(it.id);
                const PublishRun::Measured m = run.measurePicture(it.source);
                it.measured = m.ok;
                it.size = QSize(m.width, m.height);
                it.stamp = m.stamp;
                it.decodeBytes = run.decodeEstimate(it.source);
            }
            items->push_back(it);
        }
        // The file work of one product; with `io` false only the outcome
        // its header foretells.
        const QString folderPath = target.path();
        for (const Item& it : *items) {
            if (!it.web && !it.prepared)
                run.notePictureFile(QDir(folderPath).filePath(it.targetName));
        }
        PublishRun* const runp = &run;
        // Products with a web address or a prepared thumbnail keep the outcome they were given
        // above. For the rest a special thumbnail is copied, and an own picture is fitted,
        // re-encoded or copied.
        auto work = [folderPath, size, runp](Item& it, bool io) {
            if (it.web || it.prepared)
                return;
            const QString out = QDir(folderPath).filePath(it.targetName);
            if (io)
                PictureIO::ClearFailure();
            if (!it.special.isEmpty()) {
                // Without io a special thumbnail is taken to succeed. The test for a file kept
                // from before stands ahead of the copy, so such a file is not written again.
                it.outcome = !io || runp->keepsPictureWrittenBefore(out) || PictureIO::CopyFileSafely(it.special, out)
                                 ? Outcome::Counted
                                 : Outcome::Failed;
                if (it.outcome == Outcome::Failed)
                    it.writeFailure = PictureIO::LastWriteReason();
                return;
            }
            if (it.source.isEmpty() || !QFileInfo(it.source).isFile()) {
                it.outcome = Outcome::Missing;
                return;
            }
            if (io)
                MeasureAgainWhenChanged(it.source, it.stamp, it.measured, it.size);
            const ThumbMake make = ThumbMakeOf(it.source, it.measured, it.size, size);
            if (make == ThumbMake::Unreadable)
                it.outcome = Outcome::Unreadable;
            else
                it.outcome = !io || runp->keepsPictureWrittenBefore(out) || WriteThumb(make, it.source, out, size, it.size)
                                 ? Outcome::Counted
                                 : Outcome::Failed;
            if (it.outcome == Outcome::Failed)
                it.writeFailure = PictureIO::LastWriteReason();
        };
        // What a product's outcome means for the run; true when it counts.
        auto record = [&db, &st](const Item& it) {
            if (it.outcome == Outcome::Counted)
                return true;
            st.log(ImageFailureLine(it.fileName, it.code, it.name, it.writeFailure));
            db.execute(QStringLiteral("UPDATE tblPictures SET Flag = -1 WHERE IdPict = ?"), {it.id});
            return false;
        };
        // Read now, because the flag is set at the end of this function while the jobs may show
        // their counts later. Calls after the first leave the displayed count alone.
        const bool showCounts = !st.ThumbnailStepDone;
        auto showCount = [&run, showCounts](int count) {
            if (showCounts)
                run.setCount(StatusRow::Thumbnails, QString::number(count) + QStringLiteral(" Created"));
        };

        if (PictureWorkAhead* ahead = run.pictureWorkAhead()) {
            // The run goes on with the outcomes foreseen (the thumbnails of
            // the detail pages and the slide show too, so that all picture
            // work of the run goes to the one pool). The count shows the
            // thumbnails written, by this step's jobs or (made with the
            // full-size picture) by that step's.
            std::vector<PictureWorkAhead::Job> jobs;
            auto counted = std::make_shared<WrittenMarks>();
            zk::Transaction tx(db);
            for (size_t i = 0; i < items->size(); ++i) {
                Item foreseen = (*items)[i];
                work(foreseen, false);
                std::shared_ptr<std::atomic<bool>> mark;
                // A thumbnail made with the full-size picture shares that step's mark. A product
                // that does not count gets a null mark, which CountWritten passes over.
                if (record(foreseen))
                    mark = foreseen.prepared && foreseen.preparedOnDisk ? foreseen.preparedOnDisk
                                                                        : std::make_shared<std::atomic<bool>>(false);
                counted->push_back(mark);
                // False when the full-size job sets the mark; setting it here as well would count
                // a file that may not be written yet.
                const bool own = !(foreseen.prepared && foreseen.preparedOnDisk);
                PublishRun* const runp = &run;
                jobs.push_back({[items, i, work, foreseen, mark, own, runp] {
                                    Item& it = (*items)[i];
                                    work(it, true);
                                    if (own && mark && it.outcome == Outcome::Counted)
                                        *mark = true;
                                    if (foreseen.outcome == Outcome::Counted && it.outcome != Outcome::Counted)
                                        runp->noteUnforeseenFailure(
                                            ImageFailureLine(it.fileName, it.code, it.name, it.writeFailure));
                                    // Compared with the foreseen outcome and not with success, so
                                    // a failure that was already recorded is no surprise.
                                    return it.outcome == foreseen.outcome;
                                },
                                foreseen.prepared || foreseen.web ? 0 : foreseen.decodeBytes,
                                // (A thumbnail made with the full-size picture, or a
                                // web address, is no work of this job.)
                                foreseen.outcome == Outcome::Counted && !foreseen.prepared && !foreseen.web
                                    ? ProductLogName(foreseen.fileName, foreseen.code, foreseen.name)
                                    : QString()});
            }
            tx.commit();
            ahead->start(std::move(jobs), ShowWritten(counted, showCount));
        } else {
            std::vector<std::function<void()>> jobs;
            std::vector<qint64> decodeBytes;
            for (Item& it : *items) {
                // No picture is decoded for a prepared thumbnail or a web address, so such a job
                // weighs nothing.
                const qint64 bytes = it.prepared || it.web ? 0 : it.decodeBytes;
                jobs.push_back([&it, work, bytes] {
                    RunJobHook(bytes);
                    work(it, true);
                });
                decodeBytes.push_back(bytes);
            }
            int count = 0;
            zk::Transaction tx(db);
            RunPictureJobs(
                run, jobs,
                [&](int done) {
                    if (record((*items)[size_t(done - 1)]))
                        showCount(++count);
                },
                decodeBytes);
            tx.commit();
        }
        // Also set when the jobs have merely been handed over; an exception skips it, so the next
        // call still shows its counts.
        st.ThumbnailStepDone = true;
    } catch (...) {
        ReportError(QString(), false);
        st.log(QStringLiteral("The thumbnails could not all be written."));
    }
}

// Gives the address a page uses for a product's thumbnail: the web address itself, or a path to
// the file named as CreateThumbnails names it. With forRootlevel the path starts at the product
// page folder, otherwise inside it.
QString returnThumbimgpath(PublishRun& run, const QString& Pictureid, bool forRootlevel)
{
    RunState& st = run.state();
    // The columns of every product are read at once; an id spelt otherwise
    // than stored is looked up on its own.
    auto& known = st.Cache.thumbColumns;
    // One query serves all later calls of the run, which would otherwise each ask the database.
    if (!st.Cache.thumbColumnsLoaded) {
        const zk::Recordset all =
            run.db().query(QStringLiteral("SELECT IdPict, ThumbPath, AdditionalThumbPath FROM tblPictures"));
        known.reserve(all.rows().size());
        for (const QVariantList& r : all.rows())
            known.insert(r.value(0).toString(), {r.value(1).toString(), r.value(2).toString()});
        st.Cache.thumbColumnsLoaded = true;
    }
    auto found = known.constFind(Pictureid);
    if (found == known.constEnd()) {
        const zk::Recordset rs = run.db().query(
            QStringLiteral("SELECT IdPict, ThumbPath, AdditionalThumbPath FROM tblPictures WHERE IdPict = ?"), {Pictureid});
        if (rs.isEmpty())
            throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No product ") + Pictureid);
        // Stored under the spelling asked for, so the next call with it needs no query. An id that
        // the database does not know raises error 3021 above.
        found = known.insert(Pictureid, {rs.text(QStringLiteral("ThumbPath")), rs.text(QStringLiteral("AdditionalThumbPath"))});
    }
    const int thumbsFrom = st.Settings.integer(QStringLiteral("Thumbspickfrom"));
    const QString folder = forRootlevel ? LinkPath({PubNames::ProductPage, PubNames::ThImages}) : PubNames::ThImages;
    const QString& thumbPath = found->first;
    if (thumbsFrom == 2 && !thumbPath.isEmpty()) {
        // Tells the rest of the run that a web address was used; it is set here and not reset for
        // other products.
        st.ThumbFromWebAddress = 1;
        return thumbPath;
    }
    const QString& additional = found->second;
    // The same test as in ThumbSourceOf: a special thumbnail that cannot be loaded was not copied,
    // so the link falls back to the thumbnail of the own picture.
    if (thumbsFrom == 1 && !additional.isEmpty() && run.isLoadable(run.specialThumbPath(additional)))
        return LinkPath({folder, ThumbFileName(Pictureid, PlainExtension(additional))});
    return LinkPath({folder, ThumbFileName(Pictureid)});
}

}  // namespace zk::publishing
