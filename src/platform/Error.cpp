#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zk {

namespace {

// Reasons of a failed call that a look at the file system afterwards cannot
// see: they are taken as the call reported them.
bool unseenByFileSystem(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EMFILE:
    case ENFILE:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
    case EISDIR:
        return true;
    default:
        return false;
    }
}

// The operation described by `what` only reads `path` ("read", "find the
// folder", ...; not "Read-only file system", a reason some callers pass).
bool readsOnly(const QString& what)
{
    const QString w = what.trimmed();
    for (const QLatin1String verb : {QLatin1String("read"), QLatin1String("find"), QLatin1String("file not found"),
                                     QLatin1String("path not found")})
        if (w.startsWith(verb, Qt::CaseInsensitive) && (w.size() == verb.size() || w.at(verb.size()) == QLatin1Char(' ')))
            return true;
    return false;
}

bool diskFull(const QByteArray& folder)
{
    struct statvfs fs {};
    if (::statvfs(folder.constData(), &fs) != 0)
        return false;
    return (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0;
}

// What the file system shows now about an operation on `path` that failed:
// an errno value, or 0 when it shows nothing in the way.
int reasonFromFileSystem(const QString& path, bool reading)
{
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (::access(native.constData(), reading ? R_OK : W_OK) != 0)
            return errno;
        if (reading)
            return 0;
        // Replacing, renaming or removing it writes its folder too.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (::access(folder.constData(), W_OK | X_OK) != 0)
            return errno;
        return diskFull(S_ISDIR(st.st_mode) ? native : folder) ? ENOSPC : 0;
    }
    const int missing = errno;   // ENOTDIR: a file stands where a folder should be
    if (missing != ENOENT || reading)
        return missing;
    // Something is to be made here: the nearest folder above that exists
    // must take it.
    QString folder = QFileInfo(path).absolutePath();
    while (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (errno != ENOENT)
            return errno;
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return ENOENT;
        folder = up;
    }
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (::access(nativeFolder.constData(), W_OK | X_OK) != 0)
        return errno;
    return diskFull(nativeFolder) ? ENOSPC : ENOENT;
}

int numberFor(int err, const QString& path)
{
    switch (err) {
    case ENOENT:
        return QFileInfo(path).absoluteDir().exists() ? RuntimeError::FileNotFound : RuntimeError::PathNotFound;
    case ENOTDIR: return RuntimeError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return RuntimeError::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return RuntimeError::DiskFull;
    case EEXIST: return RuntimeError::FileAlreadyExists;
    default: return RuntimeError::PathFileAccess;
    }
}

}  // namespace

AppError::AppError(int number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description))
{
    m_what = QStringLiteral("Error %1 (%2): %3").arg(m_number).arg(m_source, m_description).toStdString();
}

void throwRuntimeError(int number, const QString& description)
{
    throw AppError(number, kRuntimeSource, description);
}

void throwFileError(const QString& path, const QString& what, int systemError)
{
    const QString reason = systemError ? QString::fromLocal8Bit(std::strerror(systemError))
                                       : QStringLiteral("Path/File access error");
    throwRuntimeError(numberFor(systemError, path), QStringLiteral("%1: %2 (%3)").arg(reason, path, what));
}

void throwFileError(const QString& path, const QString& what)
{
    // The failed call's number, before anything below can change it; a
    // number of an earlier call may linger there, so it is only taken where
    // the file system cannot tell.
    const int reported = errno;
    throwFileError(path, what, unseenByFileSystem(reported) ? reported : reasonFromFileSystem(path, readsOnly(what)));
}

}  // namespace zk
