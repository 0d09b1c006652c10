#pragma once
// The one way the program writes a whole file.
//
// WriteFileReplacing puts the bytes into a new file in the target's folder
// (without a name where the file system allows, else under a ".part" name of
// its own), checks every write, and only then gives it the target's name: a
// new name is linked to it, an existing file is replaced by a rename after a
// checked close. A reader sees the old file or the whole new one. A write
// that fails leaves the target as it was (an older file stays whole, a new
// name goes again) and leaves no part file. Nothing is synced to disk per
// file: a run that wrote many files calls SyncFileSystem once at its end.
//
// A part file is named ".~<process id>-<number>.part" (IsPartFileName). One
// can only be left by a process that ended between naming it and the rename;
// the first replacing write of a process into a folder removes the part files
// there whose process has ended, and RemoveLeftPartFiles clears a folder the
// caller owns.
//
// Every failed write is also handed to the WriteFailureWatch in force (if
// any), so a long run learns of a failure even where a caller went on.
#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace zk {

// Writes `bytes` as the whole content of `path`. False on failure; `reason`
// then receives the system's reason ("No space left on device", ...).
bool WriteFileReplacing(const QString& path, QByteArrayView bytes, QString* reason = nullptr);

// For a writer that writes a file only by its name itself (the workbook
// library): `produce` is given the name of a new file beside `path` to write
// whole, and answers whether every write and the close succeeded (else false
// with the reason). The new file then takes the target's name as above: an
// existing target is replaced only by a rename once `produce` succeeded, and
// a failed or killed write leaves the old file. `produce` may be called again
// (once more, where the file system needs the part-file way) and must leave
// no other file behind; an exception it throws passes through after the new
// file is gone.
bool WriteFileReplacingWith(const QString& path, const std::function<bool(const QString& fileName, QString* reason)>& produce,
                            QString* reason = nullptr);

// True when `fileName` (a name without folder) is the name of one of the
// writer's part files.
bool IsPartFileName(QStringView fileName);

// Removes the part files in `folder` and every folder below it (a symbolic
// link is not followed) that were left by processes that have ended (or by
// an earlier process of this one's id): for a folder the caller owns, such as
// a publishing run's output. A part file of a process that still runs, or of
// a write of this process in progress, stays. False when one could not be
// removed, with its name and the reason in `reason`.
bool RemoveLeftPartFiles(const QString& folder, QString* reason = nullptr);

// The same, throwing zk::AppError on failure: number 61 (disk full), 76 (the
// folder is missing), 70 (permission denied) or 75, with a description that
// names the file and the reason.
void WriteFileOrThrow(const QString& path, QByteArrayView bytes);

// Copies `from` over `to` the same way (the source is streamed in blocks). A
// source that cannot be read is no write failure: false with the reason, and
// nothing is recorded by the watch.
bool CopyFileReplacing(const QString& from, const QString& to, QString* reason = nullptr);

// The same, throwing zk::AppError as WriteFileOrThrow does when the write
// fails, and number 75 when the source cannot be read.
void CopyFileOrThrow(const QString& from, const QString& to);

// Asks the system to write out the file system that holds `path` (one call at
// the end of a run that wrote many files). False when it could not, with the
// system's reason in `reason`.
bool SyncFileSystem(const QString& path, QString* reason = nullptr);

// The one sync at the end of a run that writes many files, begun early.
// Made before the run writes the files to be synced: it holds the folder
// open from then on, so that a file the system fails to write out later is
// reported by finish() whoever else synced meanwhile. start() begins, on a
// thread of its own, to write out what is written so far (its own outcome is
// not the answer); finish() waits for it and syncs everything.
class OutputSync {
public:
    explicit OutputSync(const QString& folder);
    ~OutputSync();
    OutputSync(const OutputSync&) = delete;
    OutputSync& operator=(const OutputSync&) = delete;

    void start();
    // False when the output could not be written out, with the reason.
    bool finish(QString* reason = nullptr);

private:
    void joinEarly();
    QString m_folder;
    int m_fd = -1;
    std::thread m_early;
};

// Writes handed over by the thread that opened it and done on a few threads
// of its own while that thread goes on (a run that builds thousands of pages
// spends about half its time in the system's file calls).
//
// Each job writes one target; the jobs of one target are done in the order
// given, and a write of the same target through WriteFileReplacing on any
// thread waits for them. finish() waits for every job and throws the error
// of the first job (in the order given) that threw, as the job would have
// thrown it had it run at once; the destructor waits too but throws nothing
// (a failed write is then still handed to the watch in force). A second
// WriteBehind opened on the same thread joins the first: its finish() waits
// for the first one's jobs too.
//
// The file writers' failures are noted by the threads that do the jobs; a
// thread that keeps its failures to itself (ThreadWriteFailureCapture) has its
// jobs done at once instead.
class WriteBehind {
public:
    WriteBehind();
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    void finish();

    // The WriteBehind open on the calling thread (nullptr when none).
    static WriteBehind* current();
    // Hands over a job writing `target` (may wait while much is pending).
    void submit(const QString& target, qsizetype bytes, std::function<void()> job);

    struct Shared;

private:
    WriteBehind* m_outer = nullptr;
    std::shared_ptr<Shared> m;
};

// Collects the failed writes of every thread while it lives. Watches nest; the
// newest one receives the failures.
class WriteFailureWatch {
public:
    WriteFailureWatch();
    ~WriteFailureWatch();
    WriteFailureWatch(const WriteFailureWatch&) = delete;
    WriteFailureWatch& operator=(const WriteFailureWatch&) = delete;

    bool failed() const;
    int count() const;
    // The first failed file and its reason.
    QString firstFile() const;
    QString firstReason() const;
    // "Could not write <file>: <reason>" of the first failure ("" when none).
    QString message() const;

private:
    friend void NoteWriteFailure(const QString&, const QString&);
    WriteFailureWatch* m_outer = nullptr;
    int m_count = 0;
    QString m_file;
    QString m_reason;
};

// Keeps the failed writes of the thread that made it while it lives: they do
// not reach a WriteFailureWatch. Work that runs beside the thread that owns
// the watch reports its failures itself through this.
class ThreadWriteFailureCapture {
public:
    ThreadWriteFailureCapture();
    ~ThreadWriteFailureCapture();
    ThreadWriteFailureCapture(const ThreadWriteFailureCapture&) = delete;
    ThreadWriteFailureCapture& operator=(const ThreadWriteFailureCapture&) = delete;

    bool failed() const { return m_count > 0; }

private:
    friend void NoteWriteFailure(const QString&, const QString&);
    ThreadWriteFailureCapture* m_outer = nullptr;
    int m_count = 0;
};

// Collects the files written whole (on every thread) while it lives. Nests
// like the watch; the newest one receives the names.
class WrittenFilesRecorder {
public:
    WrittenFilesRecorder();
    ~WrittenFilesRecorder();
    WrittenFilesRecorder(const WrittenFilesRecorder&) = delete;
    WrittenFilesRecorder& operator=(const WrittenFilesRecorder&) = delete;

    // Absolute paths, as written.
    QSet<QString> files() const;

private:
    friend bool WriteFileReplacing(const QString&, QByteArrayView, QString*);
    friend void WriteFileOrThrow(const QString&, QByteArrayView);
    friend bool CopyFileReplacing(const QString&, const QString&, QString*);
    friend void CopyFileOrThrow(const QString&, const QString&);
    friend bool WriteFileReplacingWith(const QString&, const std::function<bool(const QString&, QString*)>&, QString*);
    WrittenFilesRecorder* m_outer = nullptr;
    QSet<QString> m_files;
};

// Hands a failed write to the capture of the calling thread or else to the
// watch in force (writers that cannot use WriteFileReplacing, such as a
// picture codec writing a stream, call it).
void NoteWriteFailure(const QString& path, const QString& reason);

// Tests: `fault` is asked before every write and every sync (with the synced
// folder); a non-empty answer fails that write or sync with the answer as its
// reason. An empty function ends the injection.
void SetWriteFaultForTesting(std::function<QString(const QString& path)> fault);

// Tests: called with the part file's full name when a replacing write has
// its whole new file under the part name, just before the rename (a test
// stops a child process there and kills it). An empty function ends it.
void SetBeforeRenameHookForTesting(std::function<void(const QString& partFile)> hook);

// Tests: false makes every write take the part-file way, as on a file system
// without unnamed files; true (the default) ends it.
void SetUnnamedFilesForTesting(bool use);

}  // namespace zk
