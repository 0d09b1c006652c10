#pragma once
// Work names of the files an import writes before its product is committed.
//
// A new product's picture and thumbnail are written under a work name beside
// their final name and renamed only once the product's row is committed, so
// that a program that is killed in between leaves no picture that no row
// names. At the next start SweepImportWorkFiles() removes the work files such
// a run left behind (or, when the row was committed and only the rename was
// missing, completes the rename). No other file is ever removed by it.
#include <QString>

// The work name of `finalPath` (same folder).
QString ImportWorkPath(const QString& finalPath);
// True when a file name is a work name.
bool IsImportWorkName(const QString& fileName);
// The final file name a work name stands for ("" when it is none).
QString FinalNameOfWork(const QString& workFileName);
// Renames a work file to its final name, replacing a file of that name.
// False when the rename failed (the work file then stays).
bool PublishImportWorkFile(const QString& workPath, const QString& finalPath);
// Cleans the data folder and its thumbnail folder of work files (see above).
// Needs the open connection. Returns the number of files removed.
int SweepImportWorkFiles();
