#pragma once
// Drive root, program folder and the case-insensitive lookup of names that
// come from outside the program.
#include <QHash>
#include <QString>

#include <functional>

namespace zk {

// `$ZOMELEKALTO_DRIVE` when set, else the user's home folder. Stands in for "C:\".
QString DriveRoot();

// `$ZOMELEKALTO_PROGRAM_DIR` when set (tests), else the folder of the running executable.
QString ProgramFolder();

// A path below the drive root / program folder.
QString DrivePath(const QString& relative);
QString ProgramPath(const QString& relative);

// The form of a file name under which names that differ only in letter case
// or in Unicode normal form (a letter with its accent as one character or as
// two) are equal: composed (NFC) and case-folded.
QString NameKeyIgnoringCase(const QString& name);

// Finds `path` on disk ignoring the letter case of every component below the
// first one that exists as written. Returns the path as spelled on disk, or
// `path` unchanged when nothing matches.
QString FindCaseInsensitive(const QString& path);

// The entries of `folder` (files, folders, links, hidden ones too) by their
// NameKeyIgnoringCase, each to its name on disk; of names that differ only in
// letter case, the one FindCaseInsensitive finds. Empty when the folder
// cannot be read.
QHash<QString, QString> NamesIgnoringCase(const QString& folder);

// True when a file (never a folder) exists at `path`, ignoring letter case.
bool FileExistsNoCase(const QString& path);
// True when a folder exists at `path`, ignoring letter case.
bool FolderExistsNoCase(const QString& path);

// Joins a folder and a name with the platform separator.
QString JoinPath(const QString& folder, const QString& name);

// True when `name` is usable as one file or folder name: not empty, not "." or
// "..", and without '/', '\\' or NUL. Used for every name that comes from a user.
bool IsSafeFileName(const QString& name);

// Replaces the characters that cannot stand in one file name by '_'.
QString SafeFileName(const QString& name);

// How a folder's listing ended: `error` is 0 when it ended whole (every
// name handed on and the folder still there afterwards), else the system's
// error that refused it or cut it short (an I/O error, EACCES, the folder
// removed meanwhile).
struct FolderListing {
    int error = 0;
    bool whole() const { return error == 0; }
    // The folder listed (device and inode), when listed whole.
    quint64 device = 0;
    quint64 inode = 0;
    // Whether `folder` still names the folder listed whole.
    bool stillThere(const QString& folder) const;
};

// Hands `file` the name of each plain file in `folder` (links to plain files
// included, hidden ones too), in listing order, read in one pass over the
// folder with the entry types it gives. `other`, when given, is handed the
// name of every other entry that stands there (a folder, a pipe, a device, a
// link to one of them) with 0, and of every entry that is there but what it
// names cannot be told (a link to nothing or into a folder that may not be
// entered, a look at it that failed) with the system's error of that look.
// Tells whether the listing ended whole.
FolderListing ForEachFileIn(const QString& folder, const std::function<void(const QString& name)>& file,
                            const std::function<void(const QString& name, int error)>& other = {});

}  // namespace zk
