/*
 * Maps stored file names to paths in the data folder and stages file deletions and replacements so
 * that they can be undone until commit. FileRemoval renames files aside and FileReplacement
 * collects new files beside their targets; both keep a list of pending work that commit and
 * rollback empty, and both destructors call rollback. The product deletion joins the two worlds:
 * it moves the files aside first, then deletes the rows in a transaction, and only after that
 * commit deletes the files or hands them to the caller.
 */
#include "catalogue/ProductFiles.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace ProductFiles {

namespace {

// Appended to the whole name, so "a.jpg" waits as "a.jpg.zk-removing" in its own folder.
const QString kAsideSuffix = QStringLiteral(".zk-removing");
const QString kNewMark = QStringLiteral(".zk-new");

QString inFolder(const QString& folder, const QString& name)
{
    // The empty result travels on as a path: FileRemoval::add ignores it, so a product without a
    // map picture, for example, needs no test of its own.
    if (!zk::IsSafeFileName(name))
        return QString();
    return QDir(FolderPath(folder)).filePath(name);
}

// Moves `from` to `to`, replacing `to` (one rename in the same folder).
bool moveReplacing(const QString& from, const QString& to)
{
    std::error_code ec;
    // The error_code overload reports a failure through the result instead of an exception, which
    // lets rollback run from a destructor.
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
    return !ec;
}

}  // namespace

QString FolderPath(const QString& folder)
{
    // An empty folder name stands for the data folder itself, which is how PicturePath reaches it.
    return folder.isEmpty() ? DataFolderPath : QDir(DataFolderPath).filePath(folder);
}

QString PicturePath(const QString& name) { return inFolder(QString(), name); }
QString ThumbnailPath(const QString& name) { return inFolder(DataNames::Thumbnails, name); }
QString SpecialThumbnailPath(const QString& name)
{
    return inFolder(DataNames::Thumbnails + QLatin1Char('/') + DataNames::SpecialThumbnails, name);
}
QString MapPicturePath(const QString& name) { return inFolder(DataNames::MapPictures, name); }
QString CloseoutPath(const QString& name) { return inFolder(DataNames::Closeout, name); }
QString MultimediaPath(const QString& name) { return inFolder(DataNames::Multimedia, name); }
QString ExternalFilePath(const QString& name) { return inFolder(DataNames::ExternalFiles, name); }

// ---------------------------------------------------------------- FileRemoval

FileRemoval::~FileRemoval()
{
    rollback();
}

void FileRemoval::add(const QString& path, bool force)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    // A file added before has been renamed, so it normally fails the isFile test above. This check
    // matters when a new file has since appeared under the same name: staging it too would
    // overwrite the copy already set aside.
    for (const Staged& s : m_staged)
        if (s.original == info.absoluteFilePath())
            return;
    // A read-only file (no owner write permission) is refused unless forced.
    if (!force && !(info.permissions() & QFileDevice::WriteOwner))
        zk::throwRuntimeError(zk::RuntimeError::PermissionDenied, QStringLiteral("Permission denied"));
    const QString aside = info.absoluteFilePath() + kAsideSuffix;
    if (QFileInfo::exists(aside))
        QFile::remove(aside);
    if (!moveReplacing(info.absoluteFilePath(), aside))
        zk::throwFileError(path, QStringLiteral("Permission denied"));
    // Recorded only after the rename succeeded, so rollback handles only files that were really
    // moved.
    m_staged.append({info.absoluteFilePath(), aside});
}

void FileRemoval::takeOver(FileRemoval& other)
{
    m_staged.append(other.m_staged);
    // Without this the destructor of the other object would rename the files back, although this
    // object now answers for them.
    other.m_staged.clear();
}

void FileRemoval::commit()
{
    for (const Staged& s : m_staged) {
        QFile f(s.aside);
        // A read-only file can get here through a forced add, and some platforms refuse to delete
        // one until it is writable.
        f.setPermissions(f.permissions() | QFile::WriteOwner);
        f.remove();
    }
    // With the list empty, the rollback in the destructor has nothing to put back.
    m_staged.clear();
}

void FileRemoval::rollback()
{
    for (auto it = m_staged.crbegin(); it != m_staged.crend(); ++it)
        moveReplacing(it->aside, it->original);
    m_staged.clear();
}

// ---------------------------------------------------------------- FileReplacement

FileReplacement::~FileReplacement()
{
    rollback();
}

QString FileReplacement::prepare(const QString& target, const QString& obsolete)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    // The mark goes before the last extension: "a.b.jpg" gives "a.b.zk-new.jpg". Being in the
    // target's folder, the file can be put in place by a rename.
    const QString temporary = QDir(info.absolutePath())
                                  .filePath(info.completeBaseName() + kNewMark
                                            + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    // A leftover from an earlier run must go, or commit would take it for the newly written file
    // when the caller writes nothing.
    if (QFileInfo::exists(temporary))
        QFile::remove(temporary);
    m_items.append({target, temporary, obsolete});
    return temporary;
}

void FileReplacement::commit()
{
    for (const Item& item : m_items) {
        if (!QFileInfo(item.temporary).isFile())
            continue;
        if (!moveReplacing(item.temporary, item.target))
            zk::throwFileError(item.target, QStringLiteral("Path/File access error"));
        // The paths are compared in absolute form because an obsolete file equal to the target is
        // by now the new file, and removing it would lose the picture just stored.
        if (!item.obsolete.isEmpty() && QFileInfo(item.obsolete).absoluteFilePath() != QFileInfo(item.target).absoluteFilePath()
            && QFileInfo(item.obsolete).isFile()) {
            QFile::remove(item.obsolete);
        }
    }
    // Reached only when every move succeeded. After a throw the list stays filled, so rollback can
    // still remove the temporaries that were not moved.
    m_items.clear();
}

void FileReplacement::rollback()
{
    for (const Item& item : m_items) {
        // A temporary that commit has already moved no longer exists under this name and is passed
        // over.
        if (QFileInfo(item.temporary).isFile())
            QFile::remove(item.temporary);
    }
    m_items.clear();
}

// ---------------------------------------------------------------- deletion

void DeleteProductOrThrow(const Deletion& d, FileRemoval* afterCommit)
{
    // Any exception before the end of the function destroys this object with its list still
    // filled, which renames the files back.
    FileRemoval removal;
    if (!d.pictureFileName.isEmpty()) {
        removal.add(PicturePath(d.pictureFileName), true);
        removal.add(ThumbnailPath(d.thumbnailFileName), true);
    }
    // Not forced: a read-only file here stops the deletion with "Permission denied" before any row
    // is touched, and the picture and thumbnail moved above return to their places.
    removal.add(MapPicturePath(d.mapFileName), false);
    removal.add(SpecialThumbnailPath(d.specialThumbnailFileName), false);

    // Close-out pictures, external files and multimedia copies: a file that a
    // row of another product also names stays.
    struct Kind {
        const char* sql;
        const char* otherSql;
        QString (*path)(const QString&);
    };
    const Kind kinds[] = {
        {"SELECT CFileName FROM tblCloseout WHERE PictId = ?",
         "SELECT 1 FROM tblCloseout WHERE CFileName = ?1 COLLATE NOCASE AND PictId <> ?2 LIMIT 1", &CloseoutPath},
        {"SELECT FileName FROM TblExternalFile WHERE IDPict = ? AND FileName IS NOT NULL AND FileName <> ''",
         "SELECT 1 FROM TblExternalFile WHERE FileName = ?1 COLLATE NOCASE AND IDPict <> ?2 LIMIT 1", &ExternalFilePath},
        {"SELECT FileName FROM TblDisplayBigSizeNote WHERE IDPict = ? AND FileName IS NOT NULL AND FileName <> ''",
         "SELECT 1 FROM TblDisplayBigSizeNote WHERE FileName = ?1 COLLATE NOCASE AND IDPict <> ?2 LIMIT 1",
         &MultimediaPath},
    };
    for (const Kind& kind : kinds) {
        const zk::Recordset rs = DbConnection.query(QString::fromLatin1(kind.sql), {d.productId});
        for (const QVariantList& row : rs.rows()) {
            const QString name = row.value(0).toString();
            if (name.isEmpty())
                continue;
            // The comparison ignores ASCII case, so "A.jpg" of another product also keeps "a.jpg"
            // on disk. Two rows of this same product naming one file do not block it; the second
            // add simply finds no file.
            if (!DbConnection.query(QString::fromLatin1(kind.otherSql), {name, d.productId}).isEmpty())
                continue;
            removal.add(kind.path(name), true);
        }
    }

    // Opened after all files are aside, so a file that cannot be moved ends the deletion before a
    // row changes. The log row belongs to the same transaction as the deletes.
    zk::Transaction tx(DbConnection);
    if (d.logDeletion)
        DbConnection.execute(QStringLiteral("INSERT INTO DeleteI (Id, Dated) VALUES (?, ?)"),
                             {d.productId, QDateTime::currentDateTime()});
    // The print selection's and the presentations' rows of the product stay:
    // their readers join them to the product and leave out a row whose
    // product is gone.
    static const char* const kRows[] = {
        "DELETE FROM AlbumItem WHERE PictId = ?",
        "DELETE FROM SupplierOfferItem WHERE PictId = ?",
        // The basket's reader expects its products to exist.
        "DELETE FROM Enquiry WHERE PictId = ?",
        "DELETE FROM tblPictures WHERE IDPict = ?",
    };
    for (const char* sql : kRows)
        DbConnection.execute(QString::fromLatin1(sql), {d.productId});
    tx.commit();
    // Deleting the files cannot be undone, so it waits for the rows to be committed. A caller with
    // its own outer transaction takes the files over and must call commit on them, or its object's
    // destructor puts them back.
    if (afterCommit)
        afterCommit->takeOver(removal);
    else
        removal.commit();
}

bool MultimediaFileInUse(const QString& fileName, qint64 exceptId)
{
    return !DbConnection
                .query(QStringLiteral("SELECT 1 FROM TblDisplayBigSizeNote WHERE FileName = ?1 COLLATE NOCASE "
                                      "AND ID <> ?2 LIMIT 1"),
                       {fileName, exceptId})
                .isEmpty();
}

}  // namespace ProductFiles
