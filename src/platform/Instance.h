#pragma once
// The previous-instance test: a lock file in the drive root. The first program
// to call PreviousInstanceRunning() takes the lock and holds it until it ends
// (or ReleaseInstanceLock()); a second one finds it taken. A lock left by a
// program that crashed is taken over.
#include <QString>

namespace zk {

// Name of the lock file below the drive root.
inline const QString kInstanceLockName = QStringLiteral(".zomelekalto.lock");

// True when another running program holds the lock; otherwise takes it and
// returns false. `lockName` lets the companion program use a lock of its own.
bool PreviousInstanceRunning(const QString& lockName = kInstanceLockName);
// Gives the lock back (tests, and before a restart).
void ReleaseInstanceLock();

// The data folder's own lock: a lock file inside the folder, so that two
// programs started with different drive roots still never share one data
// folder. Only the main program takes it (the spreadsheet program opens the
// same database while the main program runs).
inline const QString kDataFolderLockName = QStringLiteral(".zomelekalto-data.lock");
// True when another running program holds the lock of `dataFolder`; otherwise
// takes it (a lock left by a program that ended without giving it back is
// taken over) and returns false. A folder where no lock file can be written
// does not stop the program.
bool DataFolderInUse(const QString& dataFolder);
// Gives the data folder's lock back.
void ReleaseDataFolderLock();

}  // namespace zk
