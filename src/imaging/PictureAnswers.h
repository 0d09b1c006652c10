#pragma once
// Answers of the picture workers kept for files that have not changed.
//
// A header, a readable test or a check of a picture file (no pixels) is asked
// of a worker once; while the file stays the same file with the same size and
// times, the same question is answered from here. An answer is keyed by the
// file's device, inode, size, modification and change times (nanoseconds), the
// question and its parameters, and the workers' limits in force: a file
// rewritten or replaced under its name, or limits changed, make another key.
// The store is shared by every thread of the process and holds at most
// kMostEntries answers (the oldest go first).
//
// Prefetch asks the questions of many files at once (PictureWorkers::CallBatch,
// spread over the workers), so that a loop asking them one by one afterwards
// finds them here.
#include "imaging/PictureWorkers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace PictureAnswers {

inline constexpr int kMostEntries = 32768;

// What makes an answer the answer for a file.
struct Key {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    QByteArray question;   // the op, its parameters and the workers' limits
    bool operator==(const Key& other) const = default;
};

// Whether answers of `request` may be kept (the questions that return no
// pixels: header, readable test, checks, estimates).
bool Cacheable(const PictureWorkers::Request& request);

// The key of `request` asked of the open file `fd`; false when the file cannot
// be looked at or changed too recently for its times to tell a later change
// (an answer is then asked again each time).
bool KeyOf(int fd, const PictureWorkers::Request& request, Key& key);

// The same for the file at `path` as it is now (no file is opened): an answer
// kept under this key is the answer for the file the name names.
bool KeyOfPath(const QString& path, const PictureWorkers::Request& request, Key& key);

// The answer kept for `key`, if any.
bool Find(const Key& key, PictureWorkers::Answer& answer);
// Keeps `answer` (one without pictures) for `key`.
void Keep(const Key& key, const PictureWorkers::Answer& answer);

// Forgets every answer; the number kept now; how often Find found one.
void Clear();
int Count();
qint64 Hits();

// Asks `request` of each of `paths` whose answer is not kept yet, many files
// in one exchange and on several workers at once, and keeps the answers. Names
// that are no readable regular files are passed over (asked one by one, they
// are refused as before). Does nothing for a request that cannot be kept or
// when the picture routines run in the process.
void Prefetch(const PictureWorkers::Request& request, const QStringList& paths);
// The same for a question without parameters.
void Prefetch(PictureWorkers::Op op, const QStringList& paths);

}  // namespace PictureAnswers
