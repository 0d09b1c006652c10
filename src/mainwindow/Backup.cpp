#include "mainwindow/Backup.h"

#include "core/BackupRestore.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "platform/ProgramEnd.h"
#include "core/frmLogin.h"
#include "core/SharedState.h"
#include "catalogue/CategoryTree.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

#include <sqlite3.h>

namespace {

bool IsDatabaseFile(const QString& fileName, const QString& databaseName)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (fileName.compare(databaseName + suffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void MakeFolder(const QString& path)
{
    QFileInfo fi(path);
    if (fi.isDir())
        return;
    if (fi.exists() || !QDir().mkpath(path))
        zk::throwFileError(path, QStringLiteral("create the folder"));
    RestrictToOwner(path);
}

// Copies `source` to `target`, replacing a file of that name.
void CopyFileOver(const QString& source, const QString& target)
{
    const QString temp = target + QStringLiteral(".zkcopy");
    QFile::remove(temp);
    if (!QFile::copy(source, temp)) {
        QFile::remove(temp);
        zk::throwFileError(QFileInfo::exists(source) ? target : source, QStringLiteral("copy the file"));
    }
    // A backup is readable by its owner alone.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(temp);
        zk::throwFileError(target, QStringLiteral("replace the file"));
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        zk::throwFileError(target, QStringLiteral("replace the file"));
    }
}

// Copies every file and subfolder of `from` into `to`, overwriting files of the
// same name; files named by `skip` at the top level are left out.
void CopyTree(const QString& from, const QString& to, const std::function<bool(const QString&)>& skip)
{
    const QDir src(from);
    if (!src.exists())
        zk::throwFileError(from, QStringLiteral("read the folder"));
    MakeFolder(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString relative = src.relativeFilePath(path);
        if (!relative.contains(QLatin1Char('/')) && skip && skip(fi.fileName()))
            continue;
        const QString target = QDir(to).filePath(relative);
        if (fi.isDir() && !fi.isSymLink())
            MakeFolder(target);
        else if (fi.isFile())
            CopyFileOver(path, target);
    }
}

// A consistent copy of the open database into `target` (SQLite's online backup).
void SnapshotDatabase(const QString& target)
{
    if (!DbConnection.isOpen()) {
        CopyFileOver(DatabasePath, target);
        return;
    }
    const QString temp = target + QStringLiteral(".zkcopy");
    QFile::remove(temp);
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* job = sqlite3_backup_init(dest, "main", DbConnection.handle(), "main");
        if (job) {
            rc = sqlite3_backup_step(job, -1);
            sqlite3_backup_finish(job);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(dest);
        }
    }
    sqlite3_close(dest);
    RestrictToOwner(temp);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        throw zk::AppError(rc == SQLITE_FULL ? zk::RuntimeError::DiskFull : zk::RuntimeError::PathFileAccess,
                           zk::kRuntimeSource, QStringLiteral("The database could not be copied to %1").arg(target));
    }
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(temp);
        zk::throwFileError(target, QStringLiteral("replace the file"));
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        zk::throwFileError(target, QStringLiteral("replace the file"));
    }
}

QString DatabaseFileName()
{
    const QString name = QFileInfo(DatabasePath).fileName();
    return name.isEmpty() ? DataNames::Database : name;
}

// True when `inner` is `outer` or lies below it.
bool IsSameOrInside(const QString& inner, const QString& outer)
{
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || a.startsWith(b + QLatin1Char('/'));
}

QWidget* Owner()
{
    return MainFormLoaded() ? &MainForm() : nullptr;
}

void SetBackupPath(const QString& path)
{
    if (MainFormLoaded())
        MainForm().BackupPath = path;
}

}  // namespace

QString BackupFolderName(const QDate& day)
{
    return QLocale::c().toString(day, QStringLiteral("dd-MMM-yyyy"));
}

QString BackupDataFolder(const QString& chosenFolder, const QDate& day)
{
    if (chosenFolder.trimmed().isEmpty() || !QFileInfo(chosenFolder).isDir())
        zk::throwFileError(chosenFolder, QStringLiteral("find the folder"));
    const QString dated = QDir(chosenFolder).filePath(BackupFolderName(day));
    SetBackupPath(dated);
    MakeFolder(dated);
    const QString images = QDir(dated).filePath(DataNames::BackupImages);
    SetBackupPath(images);
    MakeFolder(images);
    const QString dbName = DatabaseFileName();
    CopyTree(DataFolderPath, images, [&dbName](const QString& name) {
        return IsDatabaseFile(name, dbName) || IsDataFolderHousekeepingName(name);
    });
    SnapshotDatabase(QDir(images).filePath(dbName));
    return images;
}

bool IsValidBackupFolder(const QString& backupFolder)
{
    if (backupFolder.trimmed().isEmpty())
        return false;
    // The database itself is checked on its staged copy by the restore (the
    // backup is never opened in place, which would change it).
    const QString images = zk::FindCaseInsensitive(QDir(backupFolder).filePath(DataNames::BackupImages));
    const QString backupDb = zk::FindCaseInsensitive(QDir(images).filePath(DatabaseFileName()));
    return QFileInfo(images).isDir() && QFileInfo(backupDb).isFile();
}

void RestoreDataFolder(const QString& backupFolder)
{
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
        const QString where = MainFormLoaded() ? MainForm().BackupPath : chosen;
        SetBackupPath(QString());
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
        if (frmMain* browser = CatalogueBrowser())
            FillCategoryTree(browser->CatTree);
        zk::MsgBox(QStringLiteral("For optimal performance, You need to restart the application"));
        EndProgramNow(0);
    } catch (...) {
        SetBackupPath(QString());
        ReportError(QStringLiteral("MnuRestore"), false);
    }
}
