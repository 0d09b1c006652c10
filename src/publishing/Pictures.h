#pragma once
// Full-size pictures and thumbnails of a run. The file work (measuring,
// fitting, encoding, copying) runs on worker threads through RunPictureJobs;
// every database write and every count happens on the run's thread, in
// product order.
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

#include <ctime>
#include <sys/types.h>

namespace zk::publishing {

class PublishRun;

// What tells that a file is still the one that was read (device, inode, size
// and times); invalid for a path that is not a regular file.
struct PictureFileStamp {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};

    static PictureFileStamp of(const QString& path);
    // Equal only when both are valid and tell the same file.
    bool operator==(const PictureFileStamp& o) const;
};

void CopyFullSizeGraphics(PublishRun& run);
void CreateThumbnails(PublishRun& run, int size, const QString& folder);
// 0 fits in maxWidth x maxHeight, 1 larger in a direction, 2 unreadable.
int ImageExceedsSize(const QString& path, int maxWidth, int maxHeight);
// The picture reference of a product's thumbnail on a page in product_page
// (forRootlevel false) or in the presentation folder (true).
QString returnThumbimgpath(PublishRun& run, const QString& Pictureid, bool forRootlevel);

// Runs `jobs` (independent file work) on `threads` workers (0 = the pool's
// choice) while the calling thread keeps yielding through the run; returns
// when all are done. The one place that decides where picture work runs.
// `progress` is called on the calling thread with the number of jobs done in
// order (1, 2, ...), each as soon as it and every job before it finished.
// `decodeBytes[i]` (when given) is what job i holds in memory at most; the
// jobs share the process-wide picture budget by it.
void RunPictureJobs(PublishRun& run, std::vector<std::function<void()>>& jobs,
                    const std::function<void(int done)>& progress = {},
                    const std::vector<qint64>& decodeBytes = {});

// Picture work that goes on while the run builds its pages. The run foresees
// each job's result from the pictures' headers and builds on that; each job
// answers whether it came out as foreseen (a job that throws, or whose write
// fails, did not). The batches go, as they are given, to one picture-work
// pool run from one thread of its own (a batch given later starts before the
// jobs of earlier ones not yet started: the quick copies of the pages need
// not wait behind the decodes), so that no more pictures are in work at once
// than the pool has threads and their memory stays within the process-wide
// budget; the run's thread is never blocked until it waits.
class PictureWorkAhead {
public:
    struct Job {
        std::function<bool()> work;   // worker thread: true when it came out as foreseen
        qint64 decodeBytes = 0;       // what it holds in memory at most
        QString product;              // the product it makes a picture of, as the log names it ("" for none)
    };
    struct Outcome {
        bool asForeseen = true;    // every job ran and came out as foreseen
        bool stopped = false;      // a stop was seen while work was outstanding
        bool writeFailed = false;  // a job's write failed
        QStringList unmade;        // the products of the jobs a stop left out, each once, in the order given
    };

    explicit PictureWorkAhead(int threads);
    ~PictureWorkAhead();   // waits for the work given
    PictureWorkAhead(const PictureWorkAhead&) = delete;
    PictureWorkAhead& operator=(const PictureWorkAhead&) = delete;

    // Queues a batch. `shown` is called by show() and wait() on the run's
    // thread with the number of the batch's jobs done, in order, each time
    // a job of any batch was done (what a batch shows may rest on another's).
    void start(std::vector<Job> jobs, std::function<void(int done)> shown = {});
    // Passes the progress of every batch to its `shown` (run's thread).
    void show();
    // The work given so far and, of it, the work done, each job weighed by
    // what it holds in memory (a decode weighs far more than a copy, a job
    // with nothing to do nothing); run's thread.
    qint64 workGiven() const;
    qint64 workDone() const;
    // Waits for every batch, calling `yield` at least every 20 ms. Once `stop`
    // answers true while work is outstanding, no further job starts; jobs in
    // work complete.
    Outcome wait(const std::function<void()>& yield = {}, const std::function<bool()>& stop = {});

private:
    struct State;
    std::unique_ptr<State> m;
};

// Fitted pictures made before the picture step: while the run's thread does
// the steps between the pictures' headers and the picture step, the pool
// decodes and encodes the first pictures that step will fit (the same decode
// and encoder as the step's own, within the process-wide budget). The step
// takes a result only for the same source and sizes, and only while the file
// is as it was when it was decoded (same file, size and times); otherwise it
// decodes the picture itself, as it would without this.
class EarlyPictures {
public:
    explicit EarlyPictures(int threads);
    ~EarlyPictures();   // what has not started is dropped; waits for the rest
    EarlyPictures(const EarlyPictures&) = delete;
    EarlyPictures& operator=(const EarlyPictures&) = delete;

    // Begins the fitted JPEGs (quality 100) of each picture's source at each
    // of its sizes, in the order given.
    struct Picture {
        QString source;
        QList<QSize> sizes;
        qint64 decodeBytes = 0;   // what its work holds in memory at most
    };
    void start(const QList<Picture>& pictures);
    // Worker thread: the encoded pictures of `source` at `sizes`, one per
    // size, waiting for them while they are in work; false when there are
    // none to take (the caller decodes the picture itself).
    bool take(const QString& source, const QList<QSize>& sizes, QList<QByteArray>& encoded);
    // Tests: waits until every picture given is worked.
    void waitUntilWorked();

private:
    struct State;
    std::shared_ptr<State> m;
};

// Tests: `hook` is called on the worker thread at the start of every job of
// the picture steps (full-size pictures, thumbnails, detail-page copies) with
// the memory the job was given to the pool with; an empty function ends it.
void SetPictureJobHookForTesting(std::function<void(qint64 decodeBytes)> hook);

// File names written by the picture steps and linked by the pages:
// th_<safe id>.<ext> (jpg unless a special thumbnail keeps its own extension,
// always lower case) and the reduced full-size picture <safe id>.jpg.
QString SafeProductId(const QString& idPict);
QString ThumbFileName(const QString& idPict, const QString& extension = QString());
QString ReducedPictureName(const QString& idPict);

// A product as the run's log lines name it: its picture file, item code and
// item name ("dc2.jpg Item Code C-dc2 Item Name Vase").
QString ProductLogName(const QString& fileName, const QString& code, const QString& name);

}  // namespace zk::publishing
