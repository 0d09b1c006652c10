#include "platform/Instance.h"

#include "platform/Paths.h"

#include <QDir>
#include <QLockFile>

#include <memory>

namespace zk {

namespace {
std::unique_ptr<QLockFile> g_lock;
}

bool PreviousInstanceRunning(const QString& lockName)
{
    if (g_lock && g_lock->isLocked())
        return false;  // this program already holds it
    QDir().mkpath(DriveRoot());
    auto lock = std::make_unique<QLockFile>(DrivePath(lockName));
    // A live holder keeps the lock for ever; a lock of a dead process is removed by tryLock.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return true;
        return false;  // the drive root is not writable: do not stop the program for it
    }
    g_lock = std::move(lock);
    return false;
}

void ReleaseInstanceLock()
{
    if (g_lock) {
        g_lock->unlock();
        g_lock.reset();
    }
}

}  // namespace zk
