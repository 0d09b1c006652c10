/*
 * Gives a picture file a work name beside its final name, renames it into place, and clears up
 * work files left behind. The sweep covers the data folder and its thumbnail folder, turning each
 * work name back into the final one. A leftover is published when its final file is absent and a
 * database row names it; otherwise it is deleted.
 */
#include "core/ImportWorkFiles.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kWorkPrefix = QStringLiteral(".zk-import-");

// True when a committed product row names `fileName` in `column`.
bool rowNames(const char* column, const QString& fileName)
{
    // A column name cannot be a bound parameter, so it goes into the SQL text; the file name is
    // bound.
    return !DbConnection
                .query(QStringLiteral("select IDPict from tblPictures where %1 = ? limit 1").arg(QString::fromLatin1(column)),
                       {fileName})
                .isEmpty();
}

int sweepFolder(const QString& folder, const char* column)
{
    int removed = 0;
    // The leading dot makes work files hidden on Unix, so without QDir::Hidden they would not be
    // listed.
    const QFileInfoList entries =
        QDir(folder).entryInfoList({kWorkPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : entries) {
        if (info.isSymLink() || !IsImportWorkName(info.fileName()))
            continue;
        const QString finalName = FinalNameOfWork(info.fileName());
        const QString finalPath = QDir(folder).filePath(finalName);
        bool finished = false;
        try {
            if (!QFileInfo::exists(finalPath) && DbConnection.isOpen() && rowNames(column, finalName))
                finished = PublishImportWorkFile(info.absoluteFilePath(), finalPath);
        } catch (...) {
        }
        // Only deleted leftovers are counted, not published ones.
        if (!finished && QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    return removed;
}
}  // namespace

QString ImportWorkPath(const QString& finalPath)
{
    const QFileInfo info(finalPath);
    // "/d/a.jpg" gives "/d/.zk-import-a.jpg": the same folder, so publishing is a plain rename.
    return QDir(info.path()).filePath(kWorkPrefix + info.fileName());
}

bool IsImportWorkName(const QString& fileName)
{
    return fileName.startsWith(kWorkPrefix) && fileName.size() > kWorkPrefix.size();
}

QString FinalNameOfWork(const QString& workFileName)
{
    return IsImportWorkName(workFileName) ? workFileName.mid(kWorkPrefix.size()) : QString();
}

bool PublishImportWorkFile(const QString& workPath, const QString& finalPath)
{
    if (!QFileInfo(workPath).isFile())
        return false;
    // QFile::rename does not overwrite, so an existing target goes first; isSymLink also catches a
    // dangling link, which isFile misses.
    if (QFileInfo(finalPath).isFile() || QFileInfo(finalPath).isSymLink())
        QFile::remove(finalPath);
    return QFile::rename(workPath, finalPath);
}

int SweepImportWorkFiles()
{
    if (DataFolderPath.isEmpty())
        return 0;
    int removed = sweepFolder(DataFolderPath, "PictFileName");
    const QString thumbs = zk::FindCaseInsensitive(zk::JoinPath(DataFolderPath, DataNames::Thumbnails));
    if (QFileInfo(thumbs).isDir())
        removed += sweepFolder(thumbs, "OFileName");
    return removed;
}
