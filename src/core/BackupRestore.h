#pragma once
// Restoring a backup over the data folder, safely.
//
// The backup's Images folder is copied to a staging folder beside the data
// folder and its database is checked there (it opens, its integrity check
// passes, every table of a new catalogue is present once the schema steps have
// run); a log or rollback journal beside the backup's database, as a copy made
// by hand while the program ran holds, is taken into the staged copy first. A catalogue that another program has open is not replaced: the
// restore refuses. Only then are the staged files swapped in, the old ones
// moving to an undo folder, and the staged database's content copied into the
// catalogue through the program's connection (SQLite's online backup: the
// catalogue file itself is never renamed, so no connection anywhere can go on
// with the old file; each reads the restored content from its next statement
// on). A copy of the catalogue as it was waits in the undo folder. A small
// journal in the data folder records the plan; a restore that is interrupted
// (power loss, a kill) is rolled back by the next start through
// FinishInterruptedRestore(), before anything opens the database. Any failure
// puts every file and the catalogue's content back, leaves DbConnection open
// and throws with the reason.
#include <QString>
#include <QStringList>

#include <functional>

namespace RestoreNames {
// In the data folder: the journal of a restore in progress.
inline const QString Journal = QStringLiteral(".restore-journal");
// Beside the data folder, followed by a time stamp.
inline const QString StagingPrefix = QStringLiteral(".restore-staging-");
inline const QString UndoPrefix = QStringLiteral(".restore-undo-");
// Beside the data folder: a staging or undo folder whose restore is over,
// set aside under this prefix at once and removed in the background.
inline const QString SetAsidePrefix = QStringLiteral(".restore-discard-");
}  // namespace RestoreNames

// Top-level names of the data folder that belong to the running program and
// are never copied into or out of a backup (the lock, the journal).
bool IsDataFolderHousekeepingName(const QString& fileName);

// Throws zk::AppError with a readable reason unless the database file at
// `databasePath` opens, passes its integrity check and, after the schema steps
// have run on it, holds every table that a new catalogue holds. The file is
// changed only by those schema steps; use it on a staged copy.
void CheckRestorableDatabase(const QString& databasePath);

// Restores <backupFolder>/Images over the data folder (DataFolderPath) as
// described above. Files of the data folder that the backup lacks stay.
// `progress` (may be empty) is told of every file moved during the swap and,
// as the last step, of the database copied.
// Throws zk::AppError on any failure; the data folder is then as it was and
// DbConnection is open on it again.
void RestoreBackupFolder(const QString& backupFolder,
                         const std::function<void(int done, int total)>& progress = {});

// What FinishInterruptedRestore found.
enum class InterruptedRestore {
    None,         // no restore had been interrupted
    RolledBack,   // one had not finished: the data folder and the catalogue are as before it
    Cleared,      // one had finished (or its journal could not be read): only its work was removed
};

// Finishes (when the swap had completed) or rolls back (otherwise) a restore
// of `dataFolder` that was interrupted, and removes its journal; its staging
// and undo folders, and whatever an earlier start left of them, are removed
// in the background (see ClearSetAsideRestoreWork). Must run before the
// database is opened.
InterruptedRestore FinishInterruptedRestore(const QString& dataFolder);

// A staging folder may hold as many files as the whole picture library: its
// removal must hold up neither the start nor the end of a restore. Once a
// restore is over its staging and undo folders are renamed aside (a rename
// beside them, at once) and removed by a thread of their own.
//
// Starts the removal of every set-aside folder beside `dataFolder`; returns
// at once. A folder already being removed is not taken twice. What a removal
// has not finished when the program ends is removed by the next start.
void ClearSetAsideRestoreWork(const QString& dataFolder);
// Waits until every removal started so far has ended.
void WaitForRestoreWorkRemoval();
// While held, started removals wait before touching anything (for tests,
// which look at the start going on before the removal).
void HoldRestoreWorkRemoval(bool hold);
