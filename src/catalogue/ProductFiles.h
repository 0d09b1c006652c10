#pragma once
// The files of a product in the picture library: where each one lies, and the
// file work of the upkeep routines and the product editor done so that a
// product's row and its files always belong together.
//
// Names come from the database (and so, in the end, from users): a name that
// is not one plain file name (empty, ".", "..", or holding a path separator)
// gives no path, so no file outside its folder is ever read, written or deleted.
#include <QList>
#include <QString>

namespace ProductFiles {

// Full path of a stored name in its folder of the data folder; "" for an
// unsafe name.
QString PicturePath(const QString& name);            // the data folder itself
QString ThumbnailPath(const QString& name);          // Th_Images
QString SpecialThumbnailPath(const QString& name);   // Th_Images/Th_Additional
QString MapPicturePath(const QString& name);         // MappingImgs
QString CloseoutPath(const QString& name);           // Closeout
QString MultimediaPath(const QString& name);         // BSDA
QString ExternalFilePath(const QString& name);       // EFA
// The folder of each kind (created on demand by the writers).
QString FolderPath(const QString& folder);

// Removal that can be undone: each added file is renamed aside at once;
// commit() deletes them, rollback() (and the destructor without a commit) puts
// them back under their names.
class FileRemoval {
public:
    FileRemoval() = default;
    ~FileRemoval();
    FileRemoval(const FileRemoval&) = delete;
    FileRemoval& operator=(const FileRemoval&) = delete;

    // Nothing happens when `path` is empty or names no file. Without `force` a
    // read-only file is refused with run-time error 70 (permission denied); a
    // file that cannot be moved aside raises the file error.
    void add(const QString& path, bool force);
    // Takes over the files `other` has moved aside (it is left empty).
    void takeOver(FileRemoval& other);
    void commit();
    void rollback();
    int count() const { return int(m_staged.size()); }

private:
    struct Staged {
        QString original;
        QString aside;
    };
    QList<Staged> m_staged;
};

// Replacement that can be undone: the new file is first written beside the
// target (prepare() gives that path), and only commit() moves it over the
// target (and removes `obsolete`, the earlier file of another name); rollback()
// (and the destructor without a commit) removes what was written.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The path to write the new file to, for the final path `target` (same
    // folder and extension). `obsolete` (may be "") is deleted at commit when
    // it differs from `target`.
    QString prepare(const QString& target, const QString& obsolete = QString());
    // Moves every written file into place (a file that was not written is
    // skipped) and deletes the obsolete ones. Throws when a move fails.
    void commit();
    void rollback();
    bool empty() const { return m_items.isEmpty(); }

private:
    struct Item {
        QString target;
        QString temporary;
        QString obsolete;
    };
    QList<Item> m_items;
};

// What DeleteProductOrThrow removes.
struct Deletion {
    QString productId;
    QString pictureFileName;
    QString thumbnailFileName;
    QString mapFileName;
    QString specialThumbnailFileName;
    bool logDeletion = false;   // write the DeleteI row with the deletion
};

// Deletes the product's files and rows (see DeleteProductWithFiles), all or
// nothing; throws the error that stopped it. With `afterCommit`, the files
// moved aside are handed to it instead of being deleted: a caller that runs
// the deletion inside its own transaction commits them after that.
void DeleteProductOrThrow(const Deletion& deletion, FileRemoval* afterCommit = nullptr);

// True when a row of TblDisplayBigSizeNote other than `exceptId` (0: none)
// names `fileName` (compared without regard to case).
bool MultimediaFileInUse(const QString& fileName, qint64 exceptId);

}  // namespace ProductFiles
