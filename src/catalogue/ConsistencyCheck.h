#pragma once
// The start-up consistency check between the data folder's files and the
// catalogue tables. Runs in one transaction; each failing step is reported and
// the check goes on with the next one. It deletes, replaces or drops a file on
// a picture worker's verdict only after the workers read a sound picture of
// the program's own; a picture that meets a limit is kept and named; and a
// deletion of more than a tenth of the products (more than three) is asked
// first.
#include <QString>

class QWidget;
namespace zk { class Recordset; }

class DataFolderSync {
public:
    // window: the window the picture routines are given (may be null).
    explicit DataFolderSync(QWidget* window = nullptr);
    ~DataFolderSync();

    // Runs every phase, from start to end.
    void SynchronizeDataFolder();
    // True when the product's thumbnail (OFileName in Th_Images) exists and can
    // be read, or was rebuilt from its picture. Reports its own failures; a
    // picture too large to check is kept and named.
    bool EnsureProductThumbnail(const zk::Recordset& product);
    // Completes baseName with the extension under which the picture at
    // sourcePath is stored in the library.
    void getNewfilename(const QString& sourcePath, QString& baseName);

private:
    struct Impl;
    Impl* d;
};

// Runs the upkeep a schema upgrade left for the program (the PendingUpkeep
// rows), once the shared settings and captions are loaded: "DetailTexts"
// rebuilds every stored detail page through UpdateAllContents. A task that
// fails stays for the next start. Reports its own failures.
void RunPendingUpkeep();
