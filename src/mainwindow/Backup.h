#pragma once
// Backup and restore of the data folder.
//
// Layout: <chosen folder>/<dd-MMM-yyyy>/Images holds a copy of everything the
// data folder holds, in the same structure (the database at its top level).
#include <QDate>
#include <QString>

// Name of the dated backup folder for `day` ("05-Mar-2007").
QString BackupFolderName(const QDate& day);

// Copies the data folder into <chosenFolder>/<date>/Images, merging with a
// backup of the same day. The database is copied as a consistent snapshot
// through the open connection. Throws zk::AppError on the first failure (the
// copy so far stays). Returns the Images folder written.
QString BackupDataFolder(const QString& chosenFolder, const QDate& day);

// True when <backupFolder>/Images holds a database that opens.
bool IsValidBackupFolder(const QString& backupFolder);

// Copies <backupFolder>/Images over the data folder and reopens the database.
// Refuses (throws, nothing changed) a folder without Images/thumbs.mdb or one
// whose database cannot be opened; a copy that fails leaves the data folder as
// it was and the connection open.
void RestoreDataFolder(const QString& backupFolder);

// The two menu commands (with their prompts).
void MnuBackup_Click();
void MnuRestore_Click();
