#pragma once
// Picture decoding in worker processes that the system bounds.
//
// Every picture file from outside is measured, checked and decoded by a
// worker: the helper program beside the main programs
// (`ZomeleKaltoPictures`), started with a memory limit (RLIMIT_DATA) and
// given a CPU-time limit for each picture (RLIMIT_CPU), while the program
// waits for it at most a wall-clock limit. A worker is handed the file as an
// open descriptor and, confined before it looks at any (WorkerSandbox.h), can
// open nothing else; the pixels come back, in 32 bits (a paletted picture
// asked for as stored: with its palette), in a sealed memory file that the
// program reads (a large picture: maps). A worker says it is ready (confined, its decoders loaded)
// before it is handed a picture. One that passes a limit, crashes or gives no
// answer in time is ended and replaced, and the picture is refused as "too
// large or damaged": no picture can take the program past its memory, stall
// it or crash it. Only a crash while it works on a picture is a verdict on
// that picture; an end before it is ready, an exit status of its own, an end
// from outside or no answer in time is no answer, and a CPU limit met says
// the picture costs too much here.
//
// The routines of PictureClient.h (ReadHeader, Decode, DecodeRegion,
// DecodeBytes, BytesAreReadable, PassesPreChecks, IsComplete, the FreeImage
// binding's loaders, the animation readers, ...) go through here; in the
// worker itself (and in a program that calls RunInProcess) they run
// PictureIO's decoders in the process. Workers are long-lived, a small pool
// of them shared by every thread of the process: one picture at a time each,
// started when first needed; an idle one that ends is reaped at once.
#include "imaging/WorkerProtocol.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>

class QThreadPool;

namespace PictureWorkers {

// The helper program's file name, beside the main programs.
inline constexpr const char* kProgramName = "ZomeleKaltoPictures";

struct Limits {
    // Most memory a worker's data may take (its heap and private mappings).
    qint64 memoryBytes = 0;
    // Most CPU time one picture may take (seconds, all the worker's threads).
    int cpuSeconds = 0;
    // Most time the program waits for one answer (milliseconds).
    int wallMilliseconds = 0;
};

// The limits no sound picture within the pixel limit reaches (a
// 100-megapixel photo, progressive or CMYK, with 16 MB of colour profile),
// with a margin of three times what it costs on a busy machine: 1.5 GiB of
// memory, 60 s of CPU time, an answer within 300 s.
Limits DefaultLimits();
// The limits workers are started with from now on (workers running keep
// theirs until they are replaced); DefaultLimits() restores them.
Limits CurrentLimits();
void SetLimits(const Limits& limits);

// True where the picture routines hand their work to workers: in every
// process but a worker and one that called RunInProcess.
bool Active();
// The picture routines of this process run in the process itself (the
// worker; fuzzers of the decoders; a test comparing the two), or, with
// false, in workers again.
void RunInProcess(bool inProcess = true);

// The path of the helper program: $ZOMELEKALTO_PICTURE_WORKER when set, else
// beside the running program's own executable; empty when there is none.
QString ProgramPath();

// The workers alive now (their process ids), for tests and measures.
QList<pid_t> Pids();
// Ends every idle worker (the next picture starts a new one).
void EndIdleWorkers();

// The starter the pool forks its workers from now (its process id; -1: none
// runs), for tests.
pid_t StarterPid();

// While it lives, the calls of the calling thread whose request names no
// wall-clock limit of its own take `milliseconds` (the picture routines of
// PictureClient build their requests themselves): a caller that cannot wait
// long fits the limit to itself. Scopes nest.
class ScopedWallLimit {
public:
    explicit ScopedWallLimit(int milliseconds);
    ~ScopedWallLimit();
    // The limit in force on the calling thread (0: none of its own), for
    // work it hands to another thread.
    static int Current();
    ScopedWallLimit(const ScopedWallLimit&) = delete;
    ScopedWallLimit& operator=(const ScopedWallLimit&) = delete;

private:
    int m_previous;
};

// A picture of an answer of at most this many bytes of pixels is the
// program's own memory, read out of the worker's memory file; a larger one
// maps that file (its pages come as they are touched, and go with the last
// copy of the picture).
inline constexpr qint64 kOwnedPictureBytes = 4 << 20;

// ---- The requests (used by PictureClient) ---------------------------------
// (Their layout: WorkerProtocol.h.)

// Runs `request` on a worker, for the file at `path` (opened here without
// waiting: a name that is no regular file is refused as PictureIO would) or
// for `bytes` (when `path` is empty). False when no worker answered; that
// failure is then noted and `answer` is left empty: Bounded when the picture's
// reading crashed its worker or came back as what cannot be trusted; Limit
// when it met the worker's CPU limit; NoAnswer when no worker read it (none
// could be started, confine itself or say it was ready, none was free and
// answered within the wall-clock limit, the worker ended by itself, was
// stopped or killed from outside); Missing / NotRegular / Denied for a name
// that is no readable file.
// A NoAnswer is never kept as an answer for the file. A worker's
// answer notes the failure it reports. A worker found dead when it is taken
// is let go; one that dies before it answers without any fault of the
// picture (ended from outside: killed, the system's memory killer) costs no
// picture, which is tried once more on a new worker. Safe from any thread.
bool Call(const Request& request, const QString& path, const QByteArray& bytes, Answer& answer);

// The questions that return no pictures and may be asked of many files at
// once: Header, Readable (of a file), PreChecks, Complete, JpegDecoderBytes,
// Estimate.
bool Batchable(Op op);

// The most files one exchange with a worker carries.
inline constexpr int kBatchFiles = 32;

// Told the index of a file whose answer is in.
using Answered = std::function<void(qsizetype)>;

// Asks `request` (Batchable) of each file of `paths`: several files to a
// worker in one exchange, the pool's workers in parallel. answered[i] and
// answers[i] are what Call gives for paths[i] (answers kept for unchanged
// files included): answered false when no worker answered or the name is no
// readable file, the failure Call would note then in answers[i].failure. Each
// file of a batch gets a picture's CPU and wall-clock limits, and the worker
// sends each file's answer as soon as it is done. A file that takes long
// while files after it wait keeps its worker alone (and its limits), the
// files after it go to other workers; when a worker fails on a file, the
// answers before it are kept, that file has the verdict Call would give (one
// whose worker was ended from outside is asked again on its own, after the
// rest) and the files after it, never read, are asked again together. A file
// that misbehaved before is asked on its own, after the rest. The calls of
// every thread take
// the calling thread's wall-clock limit. The caller's noted failure is left
// as it was. False, with nothing asked, for a request that is not Batchable.
bool CallBatch(const Request& request, const QStringList& paths, QList<Answer>& answers, QList<bool>& answered);
// The same on the calling thread, up to kBatchFiles files in each
// exchange with a worker, in turn (only the files handed on from a file that
// takes long, and a file asked again on its own, are asked on threads of
// their own): for a thread that asks for a share of many files while other
// threads ask for the rest. Besides the Batchable questions it takes a Decode
// (its pictures in 32 bits, no palette kept): each file's pictures come and
// are checked as a single answer's, and a file whose picture is refused or
// crashes its worker costs only itself. False, with nothing asked, for any
// other request.
bool CallTogether(const Request& request, const QStringList& paths, QList<Answer>& answers, QList<bool>& answered);
// The same, telling `each` the index of every file as soon as its answer is
// in answers and answered (on the thread that had it: `each` must be safe
// from any thread), a file's sound neighbours before a bad file's own
// refusal.
bool CallTogether(const Request& request, const QStringList& paths, QList<Answer>& answers, QList<bool>& answered,
                  const Answered& each);
// Whether the file at `path`, as it is now, misbehaved when asked on its own
// (crashed its worker, passed a limit, got no answer): the many-file calls
// ask it after every other file, and so may a caller that splits its files.
bool MisbehavedBefore(const QString& path);
// The batches workers have answered so far, for tests and measures.
qint64 BatchesAnswered();

// The threads on which windows ask the workers for what they show (the
// window thread never waits on a worker): one for each worker the pool may
// run, shared by every window.
// Never destroyed: a thread may still wait on a worker while the program ends.
QThreadPool* WindowThreads();

// While it lives, the calling thread runs a task of `pool`: a many-file call
// on it that meets trouble (a file that takes long, a worker that ended)
// gives its place in the pool back until the call returns, so that the
// pool's other tasks (the other shares of a page) run meanwhile rather than
// wait behind it.
class ScopedPoolTask {
public:
    explicit ScopedPoolTask(QThreadPool* pool);
    ~ScopedPoolTask();
    ScopedPoolTask(const ScopedPoolTask&) = delete;
    ScopedPoolTask& operator=(const ScopedPoolTask&) = delete;

private:
    QThreadPool* m_previous;
};

}  // namespace PictureWorkers
