/*
 * Backs up the data folder into a dated folder and restores it from a chosen one. For a backup,
 * BackupDataFolder creates the folders, CopyTree copies everything except the database and
 * housekeeping names, and SnapshotDatabase adds the database last. A MadeByRun object goes through
 * all these steps, so a failure can remove what was newly created. The main form's BackupPath
 * follows the step in progress, and the failure message reads it. A restore checks the folder,
 * hands the work to RestoreBackupFolder and then ends the program.
 */
#include "mainwindow/Backup.h"

#include "core/BackupRestore.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "platform/ProgramEnd.h"
#include "core/frmLogin.h"
#include "core/SharedState.h"
#include "catalogue/CategoryTree.h"
#include "catalogue/NumberFormat.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace {

// Matches the database and the side files SQLite keeps next to it, ignoring case. With "shop.db",
// "SHOP.DB-wal" matches and "shop.db.bak" does not. Side files must stay out of the backup because
// they belong to the live database, not to the snapshot.
bool IsDatabaseFile(const QString& fileName, const QString& databaseName)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (fileName.compare(databaseName + suffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What a backup run has made so far (new folders and files, in order), so
// that a failed run takes it away again. Files it replaced in an earlier
// backup of the same day stay replaced.
class MadeByRun {
public:
    void add(const QString& path) { m_made << path; }
    void removeAll()
    {
        // Goes backwards because folders are recorded before their contents. rmdir removes only
        // empty folders, so one that still holds something else stays. A link to a folder counts
        // as a file here, which removes the link and not its destination.
        for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) {
            if (QFileInfo(*it).isDir() && !QFileInfo(*it).isSymLink())
                QDir().rmdir(*it);   // empty once what the run put in it is gone
            else
                QFile::remove(*it);
        }
        m_made.clear();
    }

private:
    QStringList m_made;
};

// An existing folder is accepted as it is: it is not recorded, so a failed run will not remove it,
// and its permissions are not changed.
void MakeFolder(const QString& path, MadeByRun& made)
{
    QFileInfo fi(path);
    if (fi.isDir())
        return;
    if (fi.exists())
        zk::throwFileError(path, QStringLiteral("create the folder"), EEXIST);   // a file stands there
    if (!QDir().mkpath(path))
        zk::throwFileError(path, QStringLiteral("create the folder"));
    // Recorded before the permissions are set, so the folder is already known to removeAll if a
    // later step throws.
    made.add(path);
    RestrictToOwner(path);
}

QString SystemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Copies `source` to `target` through the file writer, replacing a file of
// that name. Throws with the system's reason (number 61 when the disk is full).
void CopyFileOver(const QString& source, const QString& target, MadeByRun& made)
{
    // Must be read before the copy, after which the target exists either way. Only new files are
    // recorded; a replaced one is not removed on failure.
    const bool isNew = !QFileInfo::exists(target);
    zk::CopyFileOrThrow(source, target);
    if (isNew)
        made.add(target);
    // A backup is readable by its owner alone.
    RestrictToOwner(target);
}

// Copies every file and subfolder of `from` into `to`, overwriting files of the
// same name; files named by `skip` at the top level are left out.
void CopyTree(const QString& from, const QString& to, const std::function<bool(const QString&)>& skip, MadeByRun& made)
{
    const QDir src(from);
    // Iterating a missing folder would simply yield nothing and pass for a successful empty copy.
    if (!src.exists())
        zk::throwFileError(from, QStringLiteral("read the folder"));
    MakeFolder(to, made);
    // The Hidden and System flags bring in entries that a plain listing leaves out. Links to
    // folders are not followed.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString relative = src.relativeFilePath(path);
        // Only a path without a slash is at the top level: "shop.db" is offered to skip, while
        // "old/shop.db" is copied whatever its name. An empty skip function leaves nothing out.
        if (!relative.contains(QLatin1Char('/')) && skip && skip(fi.fileName()))
            continue;
        const QString target = QDir(to).filePath(relative);
        // A link to a folder fits neither branch and is left out, as is a broken link. A link to a
        // file counts as a file.
        if (fi.isDir() && !fi.isSymLink())
            MakeFolder(target, made);
        else if (fi.isFile())
            CopyFileOver(path, target, made);
    }
}

// A consistent copy of the open database into `target` (SQLite's online backup).
void SnapshotDatabase(const QString& target, MadeByRun& made)
{
    // Without an open connection there is no handle to run the online backup from, so the file is
    // copied directly.
    if (!DbConnection.isOpen()) {
        CopyFileOver(DatabasePath, target, made);
        return;
    }
    const bool isNew = !QFileInfo::exists(target);
    // The snapshot is built beside the target under a temporary name, so a backup from earlier the
    // same day stays intact until the new copy is complete.
    const QString temp = target + QStringLiteral(".zkcopy");
    auto removeTemp = [&temp] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    // Leftovers of an interrupted run must go first, since SQLite would open the old file and
    // could roll its journal back into it.
    removeTemp();
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* job = sqlite3_backup_init(dest, "main", DbConnection.handle(), "main");
        if (job) {
            // -1 copies all pages in one step. Success is reported as SQLITE_DONE, which is turned
            // into SQLITE_OK so that one test below covers opening and copying. A busy or locked
            // result is not retried and counts as failure.
            rc = sqlite3_backup_step(job, -1);
            sqlite3_backup_finish(job);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        } else {
            // When the backup cannot be started, SQLite leaves the error on the destination
            // connection.
            rc = sqlite3_errcode(dest);
        }
    }
    // The system's reason: SQLite keeps the error number of a failed read or
    // open; a failed write of the unix files is a full disk.
    const int sysErr = dest ? sqlite3_system_errno(dest) : 0;
    // The low byte of an SQLite result is its primary code: SQLITE_IOERR_WRITE, 778, gives 10,
    // SQLITE_IOERR. A system error number takes precedence; SQLITE_FULL without one is treated as
    // ENOSPC. If err is still 0, SQLite's own text is the reason.
    const int err = sysErr ? sysErr : (rc & 0xff) == SQLITE_FULL ? ENOSPC : 0;
    const QString reason = err ? SystemReason(err) : QString::fromUtf8(sqlite3_errstr(rc));
    // Closed only after the error details were read from it, and before the file is renamed.
    // Closing a null handle does nothing.
    sqlite3_close(dest);
    RestrictToOwner(temp);
    if (rc != SQLITE_OK) {
        removeTemp();
        // An exhausted quota is reported as a full disk too; other failures become a path or file
        // access error.
        throw zk::AppError(err == ENOSPC || err == EDQUOT || (rc & 0xff) == SQLITE_FULL ? zk::RuntimeError::DiskFull
                                                                                        : zk::RuntimeError::PathFileAccess,
                           zk::kRuntimeSource,
                           QStringLiteral("The database could not be copied to %1: %2").arg(target, reason));
    }
    // QFile::rename does not overwrite an existing file, so the old backup has to be removed
    // first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        removeTemp();
        zk::throwFileError(target, QStringLiteral("replace the file"));
    }
    if (!QFile::rename(temp, target)) {
        removeTemp();
        zk::throwFileError(target, QStringLiteral("replace the file"));
    }
    if (isNew)
        made.add(target);
}

QString DatabaseFileName()
{
    const QString name = QFileInfo(DatabasePath).fileName();
    return name.isEmpty() ? DataNames::Database : name;
}

// True when `inner` is `outer` or lies below it.
bool IsSameOrInside(const QString& inner, const QString& outer)
{
    // Canonical paths resolve links and "..", so different spellings of one folder compare equal.
    // A path that does not exist gives an empty string, and the answer is then false.
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The added slash keeps siblings apart: "/data2" is not inside "/data", but "/data/x" is.
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

QWidget* Owner()
{
    return MainFormLoaded() ? &MainForm() : nullptr;
}

// Has no effect while the main form is not loaded, so the backup functions can run without it.
void SetBackupPath(const QString& path)
{
    if (MainFormLoaded())
        MainForm().BackupPath = path;
}

}  // namespace

QString BackupFolderName(const QDate& day)
{
    return NumberFormat::DayMonthYear(day);
}

QString BackupDataFolder(const QString& chosenFolder, const QDate& day)
{
    if (chosenFolder.trimmed().isEmpty() || !QFileInfo(chosenFolder).isDir())
        zk::throwFileError(chosenFolder, QStringLiteral("find the folder"));
    const QString dated = QDir(chosenFolder).filePath(BackupFolderName(day));
    MadeByRun made;
    try {
        // Set before the folder is made, so that a failure message names the folder being worked
        // on. The same holds for the images folder below.
        SetBackupPath(dated);
        MakeFolder(dated, made);
        const QString images = QDir(dated).filePath(DataNames::BackupImages);
        SetBackupPath(images);
        MakeFolder(images, made);
        const QString dbName = DatabaseFileName();
        // The database is held back from the plain copy because its file may be changing; the
        // snapshot supplies it afterwards.
        CopyTree(DataFolderPath, images, [&dbName](const QString& name) {
            return IsDatabaseFile(name, dbName) || IsDataFolderHousekeepingName(name);
        }, made);
        SnapshotDatabase(QDir(images).filePath(dbName), made);
        return images;
    } catch (...) {
        // Removes what this run created, then passes the original error on to the caller.
        made.removeAll();
        throw;
    }
}

bool IsValidBackupFolder(const QString& backupFolder)
{
    if (backupFolder.trimmed().isEmpty())
        return false;
    // The database itself is checked on its staged copy by the restore (the
    // backup is never opened in place, which would change it).
    const QString images = zk::FindCaseInsensitive(QDir(backupFolder).filePath(DataNames::BackupImages));
    // Looks for the name of the database in use now, so a backup whose database is called
    // something else, apart from case, is not accepted.
    const QString backupDb = zk::FindCaseInsensitive(QDir(images).filePath(DatabaseFileName()));
    return QFileInfo(images).isDir() && QFileInfo(backupDb).isFile();
}

void RestoreDataFolder(const QString& backupFolder)
{
    // Tested here as well as in the menu command, so that other callers get an error before
    // anything is touched.
    if (!IsValidBackupFolder(backupFolder))
        zk::throwFileError(QDir(backupFolder).filePath(DataNames::BackupImages), QStringLiteral("find the backup"));
    // The same restore as the login window's: staged, checked, swapped in
    // whole, the connection opened again in every case.
    RestoreBackupFolder(backupFolder);
}

void MnuBackup_Click()
{
    QString chosen;
    try {
        chosen = BrowseForFolder(Owner(), QStringLiteral("Please select the folder from where you want to backup."));
        SetBackupPath(chosen);
        if (chosen.isEmpty())
            return;
        // A target inside the data folder would make CopyTree walk into the copy it is writing.
        if (IsSameOrInside(chosen, DataFolderPath)) {
            SetBackupPath(QString());
            zk::MsgBox(QStringLiteral("The backup cannot be written into the data folder itself. "
                                      "Please choose a folder outside %1.")
                           .arg(QDir::toNativeSeparators(DataFolderPath)),
                       zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
            return;
        }
        zk::WaitCursor wait;
        BackupDataFolder(chosen, QDate::currentDate());
        SetBackupPath(QString());
    } catch (const zk::AppError& e) {
        // Read before the path is cleared on the next line. Without a main form the chosen folder
        // is shown instead of the exact step.
        const QString where = MainFormLoaded() ? MainForm().BackupPath : chosen;
        SetBackupPath(QString());
        // Override cursors stack, so they are popped until none is left; otherwise the message box
        // could appear under a wait cursor.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        zk::MsgBox(QStringLiteral("The backup has failed and is not complete.\n%1\n\nBackup folder: %2")
                       .arg(e.description(), QDir::toNativeSeparators(where)),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
    } catch (...) {
        SetBackupPath(QString());
        ReportError(QStringLiteral("MnuBackup"), false);
    }
}

void MnuRestore_Click()
{
    // Outside admin mode the command returns silently, before any question is asked.
    if (!AdminMode)
        return;
    try {
        if (zk::MsgBox(QStringLiteral("Are you sure you want to restore the backup data."), zk::MsgButtons::YesNo,
                       zk::MsgIcon::None) != zk::MsgResult::Yes)
            return;
        const QString chosen =
            BrowseForFolder(Owner(), QStringLiteral("Please select the folder from where you want to restore."));
        SetBackupPath(chosen);
        if (chosen.isEmpty())
            return;
        if (!IsValidBackupFolder(chosen)) {
            SetBackupPath(QString());
            zk::MsgBox(QStringLiteral("Entire backup data is not available in the provided path.\n"
                                      "Provide the folder containing correct backup data"),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
            return;
        }
        // The inner handler gives a failed restore its own message and returns, so the tree refill
        // and program end below are reached only after success. Other exceptions go to the outer
        // handler.
        try {
            zk::WaitCursor wait;
            RestoreDataFolder(chosen);
        } catch (const zk::AppError& e) {
            SetBackupPath(QString());
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
            zk::MsgBox(QStringLiteral("The backup could not be restored; the data folder is unchanged.\n%1").arg(e.description()),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        SetBackupPath(QString());
        // The tree is filled again because the categories it shows were read before the restore.
        // There may be no browser window.
        if (frmMain* browser = CatalogueBrowser())
            FillCategoryTree(browser->CatTree);
        zk::MsgBox(QStringLiteral("For optimal performance, You need to restart the application"));
        // The program ends once the message is closed, whatever the user answers to the advice in
        // it.
        EndProgramNow(0);
    } catch (...) {
        SetBackupPath(QString());
        ReportError(QStringLiteral("MnuRestore"), false);
    }
}
