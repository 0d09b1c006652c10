#pragma once
// The picture import without a window: the file pane's page table, the picture
// gate, the creation of one product from one picture file and the insertion
// run over the ticked files. The import window (frmAddtoDB) holds its controls
// and drives these classes; tests and the benchmark drive them headless.
//
// Every product is created in one transaction: its key, its row, its derived
// texts and its category counter are committed together, after its picture and
// thumbnail exist. The picture and thumbnail are written under work names
// (core/ImportWorkFiles.h) and take their final names only after the commit,
// so a killed run leaves no picture without its row. A failed creation rolls
// back and removes the work files it wrote.
//
// A file that cannot be imported (unreadable, too large, vanished, not
// writable) stays ticked and is listed, with the reason, in one message at
// the end of the run.
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace PictureIO { enum class Failure; }

// ---------------------------------------------------------------------------
// File listing and type filter

// The filter boxes of the import window, in box order 0..5.
enum ImportFilterBox { FilterPNG = 0, FilterGIF, FilterBMP, FilterJPG, FilterTIF, FilterPSD, FilterBoxCount };

// The file pattern for the ticked boxes: "*.PNG;*.GIF;..." in box order, or
// "*.no_files" when no box is ticked.
QString ImportFilterPattern(const QVector<bool>& ticked);
// The pattern of the boxes ticked when the window opens (GIF, BMP, JPG).
QString DefaultImportFilterPattern();
// The files of `folder` whose names match `pattern` (";"-separated wildcards,
// letter case ignored), sorted by name; full paths.
QStringList ListImportFiles(const QString& folder, const QString& pattern);

// ---------------------------------------------------------------------------
// The page table of the file pane

class ImportPageTable {
public:
    // FolderFiles and PageTable emptied, CurrentPage and PageCount 0.
    void clear();
    // Appends full paths to FolderFiles (the folder's files in list order).
    void addInArray(const QStringList& paths);
    const QStringList& FolderFiles() const { return m_files; }

    // Cuts FolderFiles into pages of `plThumbsPerPage` slots; every flag "0".
    // Nothing happens without files. CurrentPage becomes 1.
    void BuildPages(int plThumbsPerPage);

    int PageCount() const { return m_pageCount; }
    int PageSize() const { return m_pageSize; }
    int CurrentPage() const { return m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }

    // Slot access, pages and slots counted from 1. An empty slot has path and flag "".
    QString path(int page, int slot) const;
    QString flag(int page, int slot) const;
    void setFlag(int page, int slot, const QString& flag);
    // The slots of one page that hold a file: (slot, path).
    QList<QPair<int, QString>> pageFiles(int page) const;

    // Writes tick flags. action 0: the list's marks into page `Pageno`, matched
    // by path (a file of the page that has no list item keeps its flag);
    // 1: `checkFlag` into every flag of page `Pageno`; 2: `checkFlag` into the
    // flag of every file of every page.
    void chk_unchkInarray(int action, bool checkFlag, int Pageno,
                          const QList<QPair<QString, bool>>& listMarks = {});

    // Number of flags "1" (trimmed) over all pages.
    int filledElementscount() const;
    // First page holding a slot whose flag is exactly "1"; 0 when none.
    int firstTickedPage() const;

private:
    QStringList m_files;
    QVector<QStringList> m_pages;   // per page: path1, flag1, path2, flag2, ...
    int m_pageCount = 0;
    int m_pageSize = 0;
    int m_currentPage = 0;
};

// ---------------------------------------------------------------------------
// The picture gate

// True when the file may be imported into category `SelectedCatId`: not yet the
// source of a product of that category (letter case ignored), not the source of
// a product of another category unless duplicates are allowed, and readable as
// a picture.
bool makeThumbs(const QString& SelFile, const QString& SelectedCatId);
// The same with the readability answer already known (the import's picture
// work measured the file on a worker thread).
bool makeThumbs(const QString& SelFile, const QString& SelectedCatId, bool readable);

// ---------------------------------------------------------------------------
// Creation of one product from one picture file

class ProductInsertion {
public:
    // Inputs.
    QString FilePath;        // the picture file
    QString SelectedCatId;   // the target category

    // State of the creation in hand.
    QString NewItemId;       // key of the product being created
    QString NewPicturePath;  // its picture in the data folder
    QString EnteredValue;    // code or name typed at the duplicate prompt

    // Picture and thumbnail already made from FilePath by the import's picture
    // work (empty: made here). They are moved into place instead of made.
    QString StagedPicture;
    QString StagedThumbnail;

    // Creates the product completely (row, picture, thumbnail, counter) in one
    // transaction. False when the user declined a duplicate (Declined) or a
    // step failed (FailureReason says why; a database error is also reported);
    // the database is then unchanged.
    bool InsertPictureAsProduct();
    // Removes what a failed creation left behind: only the work files this
    // creation wrote (a final name is never written before the commit).
    void rbackInsertion();

private:
    static bool moveStaged(const QString& staged, const QString& work);
public:

    // Outcome of the last InsertPictureAsProduct when it returned false.
    bool Declined = false;     // the user chose to skip a duplicate code or name
    QString FailureReason;     // why the file could not be imported ("" when declined)

    // Duplicate check of the "filename" rules; true means skip this product.
    bool chkCodeNameExist(const QString& path, bool code);

    // The next product key "dc" + number (the counter column of Label).
    static QString GetItemID(const QString& column);
    // Highest display sequence + 1.
    static int FunGetSecqId();
    // The file's base name (text after the last separator, before the last ".").
    static QString SeparateFilename1(const QString& path);

    // The code or name a product gets under the "categorydriven" rule on import:
    // the category's text, a blank and the running number.
    static QString CategoryDrivenText(const QString& text, qint64 number);

private:
    bool fail(const QString& reason);
    // Gives the committed product's work files their final names.
    void publishFiles();

    QString m_thumbnailPath;
    QString m_workPicture;
    QString m_workThumbnail;
};

// A file the run could not import, and why.
struct ImportFailure {
    QString path;
    QString reason;
};

// Reason texts of the failure list.
QString ImportFailureReason(const QString& path);   // from the picture routines' last failure
// The message listing the failed files ("" for an empty list).
QString ImportFailureMessage(const QList<ImportFailure>& failures);

// ---------------------------------------------------------------------------
// Files the pane leaves out
//
// The pane shows only the files whose picture can be made; a line under it
// names the others with the reason. Only a decoder that read a file's bytes
// and refused them makes it "damaged"; a picture that met a limit of the
// picture workers (their CPU or wall-clock limit, no answer) says nothing of
// the file and is checked again when the folder is shown again; a file that
// cannot be opened or read, and any failure that cannot be named, is "could
// not be read".

enum class LeftOutReason { Damaged, TooLarge, TooCostlyNow, Unreadable, NotYetChecked };

// The words of a reason in the line ("damaged", "could not be read", ...).
QString LeftOutReasonText(LeftOutReason reason);

// True when the file at `path` is a regular file that opens and reads to its
// end without an error (its bytes are not kept).
bool ImportFileReadsWhole(const QString& path);

// The reason for a file whose picture could not be made, from the failure the
// picture routines noted and whether the file itself reads whole.
LeftOutReason LeftOutReasonOf(PictureIO::Failure failure, bool readsWhole);
// The same for the file at `path`: reads it only when the failure leaves open
// whether the decoder or the file was at fault.
LeftOutReason ClassifyLeftOutFile(const QString& path, PictureIO::Failure failure);

struct LeftOutFile {
    QString path;
    LeftOutReason reason = LeftOutReason::NotYetChecked;
};

// The line under the pane: how many files of the folder are left out and,
// by reason (in the order of LeftOutReason), the names of the first few of
// each ("and N more" for the rest); "" when none is left out.
QString LeftOutLine(const QList<LeftOutFile>& files, int namesPerReason = 5);
// The left-out files with their reasons, one a line ("a.jpg: damaged"), by
// reason as in the line; past `most` files, "and N more".
QString LeftOutDetails(const QList<LeftOutFile>& files, int most = 40);

// ---------------------------------------------------------------------------
// The insertion run over the ticked files

class ImportRun {
public:
    enum class Result {
        NothingListed,   // the list is empty: nothing happens
        NothingTicked,   // the "no products selected" message was shown
        Completed,       // walked every page (Esc may have ended pages early)
        Failed           // an error ended the run (reported)
    };

    // The window's part of the run. Every hook may be left empty.
    struct Hooks {
        std::function<void()> yield;                              // let the window system run
        std::function<void(double percent)> progress;             // flood percentage 0..100
        std::function<void(int page, const QString& path)> fileStarted;  // select its list item
        std::function<void(int page, const QString& path)> fileDone;     // clear its check mark
        std::function<void(bool enabled)> enableWindow;           // Enable_Diable
        std::function<bool(const QString& path)> gate;            // default: makeThumbs
    };

    ImportRun(ImportPageTable& table, const QString& selectedCatId);

    // The run; the picture work of a page (measuring, fitting, encoding) runs
    // on the picture-work pool while this thread makes the products in file
    // order. `listItemCount` is the number of items of the list shown
    // (0 ends the run at once). The marks of the shown page must already be in
    // the table (chk_unchkInarray action 0).
    Result run(int listItemCount, const Hooks& hooks = {});

    // Esc: honoured only while a page is in work.
    void requestStop();
    bool StopRequest = false;
    bool ProcessRunning = false;

    // Counts of the last run.
    int insertedCount() const { return m_inserted; }
    int refusedCount() const { return m_refused; }
    int failedCount() const { return m_failed; }
    // Files of the last run that could not be imported (they stay ticked);
    // the run ends with one message listing them.
    const QList<ImportFailure>& failures() const { return m_failures; }

private:
    void showFailures() const;

    ImportPageTable& m_table;
    QString m_catId;
    int m_inserted = 0;
    int m_refused = 0;
    int m_failed = 0;
    QList<ImportFailure> m_failures;
};

// Gives every product without a cost row an empty one (holding only PictId).
void AddMissingCostRows();

// Headless import of every matching picture file of `folder` into category
// `catId` (all files ticked, one page): what the window does with "Select all
// in folder" and the insert button. Used by the benchmark and tests.
struct FolderImportResult {
    int listed = 0;
    int inserted = 0;
    int refused = 0;
    int failed = 0;
    QList<ImportFailure> failures;
    ImportRun::Result result = ImportRun::Result::NothingListed;
};
FolderImportResult ImportFolderIntoCategory(const QString& folder, const QString& catId,
                                            const QString& pattern = DefaultImportFilterPattern(),
                                            const ImportRun::Hooks& hooks = {});
