#include "platform/Instance.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <memory>

namespace zk {

namespace {
std::unique_ptr<QLockFile> g_lock;
std::unique_ptr<QLockFile> g_dataLock;
QString g_dataLockFolder;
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

bool DataFolderInUse(const QString& dataFolder)
{
    const QString folder = QDir(dataFolder).absolutePath();
    if (g_dataLock && g_dataLock->isLocked()) {
        if (g_dataLockFolder == folder)
            return false;   // this program already holds it
        ReleaseDataFolderLock();
    }
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(kDataFolderLockName));
    lock->setStaleLockTime(0);   // only a dead holder makes it stale
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError;
    QFile::setPermissions(QDir(folder).filePath(kDataFolderLockName), QFile::ReadOwner | QFile::WriteOwner);
    g_dataLock = std::move(lock);
    g_dataLockFolder = folder;
    return false;
}

void ReleaseDataFolderLock()
{
    if (g_dataLock) {
        g_dataLock->unlock();
        g_dataLock.reset();
    }
    g_dataLockFolder.clear();
}

}  // namespace zk
