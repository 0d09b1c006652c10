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

}  // namespace zk
