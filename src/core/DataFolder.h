#pragma once
// The data folder, the work folders and the folder chooser.
//
// dataCatalog.ini beside the program names the data folder (one line: the path
// in double quotes). LoadDataFolder reads it and asks the user when it names no
// usable folder; EnsureDataFolders completes a data folder and rebuilds the
// temporary subfolders; ClearWorkFolder and DeleteWorkFiles keep the work
// folder clean. Routines that "end the program" throw ProgramEnd (ProgramEnd.h).
#include <QString>
#include <QStringList>

#include <functional>

class FrmFld;

// Sets DataFolderPath from the ini file, or through AskDataFolder. Reports its
// own errors (the start goes on with whatever DataFolderPath holds); a refusal
// of every folder ends the program.
void LoadDataFolder();
// True when a file (not a folder) exists at path.
bool FileIsPresent(const QString& path);
// Asks the user for the data folder; sets DataFolderPath and writes the ini
// file, or ends the program.
void AskDataFolder();
// Creates <baseFolder>/Images (empty baseFolder: <drive>/ZomeleKalto_Files),
// writes the ini file and makes it the data folder.
void CreateDefaultDataFolder(const QString& baseFolder = QString());
// Copies the empty database and the themes into place when missing, rebuilds
// MapEdit and RptFld/RptImages in the temporary work folder, and creates the
// missing subfolders of the data folder.
void EnsureDataFolders();
// Empties (or creates) the work folder, then DeleteWorkFiles. Never fails.
void ClearWorkFolder();
// Deletes the fixed work files that exist in the work folder.
void DeleteWorkFiles();

// The ini file's rules, for the spreadsheet program and tests.
QString IniFilePath();                               // <program folder>/dataCatalog.ini
QString ParseIniDataPath(const QString& firstLine);  // quotes, comma, trimming
QString ReadIniDataPath(const QString& iniPath);     // first line of the file, parsed
void WriteIniDataPath(const QString& dataFolder);    // "<path>" CR LF
// The data root: the data folder's parent (holds Template).
QString DataRootPath();
// The fixed work-file names, in deletion order.
const QStringList& WorkFileNames();
// The fixed subfolders of the data folder, in creation order.
const QStringList& DataSubfolders();
// The data folder holds the database (any letter case).
bool DataFolderHasDatabase(const QString& folder);

// Tests: instead of showing FrmFld modally, AskDataFolder calls this hook with
// the loaded window (which may press its buttons). nullptr restores exec().
using FolderChooserHook = std::function<void(FrmFld&)>;
void SetFolderChooserHook(FolderChooserHook hook);
