/*
 * Settles where the program's folders are, finds names on disk whatever their letter case, checks
 * and cleans single file names, and lists a folder's plain files. The environment is read at each
 * call, so a changed variable takes effect at once. The case-insensitive lookups share one entry
 * order and one name key, which makes them choose the same entry among names that differ only in
 * case. The lister works on the open folder and reports its device and inode, by which a caller
 * can later tell whether the path still leads there.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

namespace zk {

namespace {

// A folder's entries in the order the case-insensitive lookups take them.
QStringList EntriesOf(const QDir& dir)
{
    // System keeps links to nothing in the list, so they can be matched by name too.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

QString DriveRoot()
{
    const QString env = qEnvironmentVariable("ZOMELEKALTO_DRIVE");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QDir::homePath();
}

QString ProgramFolder()
{
    const QString env = qEnvironmentVariable("ZOMELEKALTO_PROGRAM_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    // Qt knows the executable's folder only once the application object exists; before that the
    // current folder serves.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

QString DrivePath(const QString& relative) { return JoinPath(DriveRoot(), relative); }
QString ProgramPath(const QString& relative) { return JoinPath(ProgramFolder(), relative); }

QString NameKeyIgnoringCase(const QString& name)
{
    // Folded first: the folding of a composed letter may give it in parts.
    return name.toCaseFolded().normalized(QString::NormalizationForm_C);
}

QString FindCaseInsensitive(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (QFileInfo::exists(clean))
        return clean;
    // Walk up to the deepest component that exists as written.
    QStringList missing;
    QString existing = clean;
    // With only "/data" on disk, "/data/Img/A.PNG" leaves existing at "/data" and missing as
    // "Img", "A.PNG"; the loop below may then match "img" and "a.png" and return
    // "/data/img/a.png".
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        // A relative path with no part found starts from the current folder, so a match comes back
        // as an absolute path.
        if (slash < 0) {
            missing.prepend(existing);
            existing = QDir::currentPath();
            break;
        }
        missing.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString current = existing;
    for (const QString& part : std::as_const(missing)) {
        QDir dir(current);
        if (!dir.exists())
            return clean;
        const QStringList entries = EntriesOf(dir);
        QString found;
        const QString key = NameKeyIgnoringCase(part);
        for (const QString& entry : entries) {
            if (NameKeyIgnoringCase(entry) == key) {
                found = entry;
                break;
            }
        }
        // One part without a match gives up the whole lookup: the caller gets the cleaned path as
        // asked for, never a half-corrected one.
        if (found.isEmpty())
            return clean;
        current = JoinPath(current, found);
    }
    return current;
}

QHash<QString, QString> NamesIgnoringCase(const QString& folder)
{
    QHash<QString, QString> names;
    const QStringList entries = EntriesOf(QDir(folder));
    names.reserve(entries.size());
    // Last to first: of names equal but for case, the first in order stays.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        names.insert(NameKeyIgnoringCase(*it), *it);
    return names;
}

bool FileExistsNoCase(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(FindCaseInsensitive(path)).isFile();
}

bool FolderExistsNoCase(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(FindCaseInsensitive(path)).isDir();
}

bool IsSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            return false;
    }
    return true;
}

QString SafeFileName(const QString& name)
{
    QString out = name;
    // Each character is replaced one for one, so the length stays, but different names can meet:
    // "a:b" and "a?b" both give "a_b".
    for (QChar& c : out) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0) || c == QLatin1Char(':')
            || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('|'))
            c = QLatin1Char('_');
    }
    // Only the whole names "." and ".." are replaced, by "_" and "__"; ".profile" stays, and an
    // empty name stays empty.
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.fill(QLatin1Char('_'));
    return out;
}

bool FolderListing::stillThere(const QString& folder) const
{
    struct stat st;
    // A listing that failed holds no folder's identity, so it is refused before the path is looked
    // at.
    return whole() && ::stat(QFile::encodeName(folder).constData(), &st) == 0 && quint64(st.st_dev) == device
           && quint64(st.st_ino) == inode;
}

FolderListing ForEachFileIn(const QString& folder, const std::function<void(const QString& name)>& file,
                            const std::function<void(const QString& name, int error)>& other)
{
    // The callbacks run while the folder is still being read, so names may already have been
    // handed on when the result reports an error.
    FolderListing listing;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) {
        listing.error = errno ? errno : EIO;
        return listing;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        // (readdir's end and its failure look alike but for errno.)
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            listing.error = errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool plain = entry->d_type == DT_REG;
        int error = 0;
        // Some file systems give no entry type, and a link's own type says nothing of its target.
        // The look goes through the open folder's descriptor, so it stays in that folder even if
        // its path changes meanwhile.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // What the entry names, a link followed.
            struct stat st;
            if (::fstatat(fd, name, &st, 0) == 0)
                plain = S_ISREG(st.st_mode);
            else
                error = errno ? errno : EIO;
        }
        if (plain)
            file(QFile::decodeName(name));
        else if (other)
            other(QFile::decodeName(name), error);
    }
    // Listed whole only when the folder listed is still the one under its name.
    if (listing.error == 0) {
        // The descriptor still shows the folder that was read, while the path may lead elsewhere
        // by now: if it was renamed and a new folder took its name, the inodes differ and the
        // listing ends with ENOENT.
        struct stat listed, named;
        if (::fstat(fd, &listed) != 0)
            listing.error = errno;
        else if (listed.st_nlink == 0)   // (removed meanwhile)
            listing.error = ENOENT;
        else if (::stat(path.constData(), &named) != 0)
            listing.error = errno;
        else if (named.st_dev != listed.st_dev || named.st_ino != listed.st_ino)
            listing.error = ENOENT;
        if (listing.error == 0) {
            listing.device = quint64(listed.st_dev);
            listing.inode = quint64(listed.st_ino);
        }
    }
    ::closedir(dir);
    return listing;
}

}  // namespace zk
