/*
 * Turns image files of a folder into catalogue products. ImportPageTable holds the listed paths
 * page by page, each with a tick. ImportRun goes through the ticked files: a pool prepares each
 * picture and thumbnail under work names, then a finish step gates the file and lets
 * ProductInsertion store the row in one transaction and rename the files after the commit. Paths
 * have to be added before BuildPages, and ticks set after it. Files that are left out, refused or
 * failed are sorted by reason and worded for the user.
 */
#include "catalogue/ImportEngine.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/NumberFormat.h"
#include "catalogue/ProductUpkeep.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/ImportWorkFiles.h"
#include "core/SharedState.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureIO.h"
#include "imaging/PicturePipeline.h"
#include "imaging/PictureWorkPool.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <atomic>
#include <memory>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name under which this code's errors are reported.
const QString kLabel = QStringLiteral("frmAddtoDB");

// The work files that the window's preview and conversion steps leave behind.
const QStringList kRunWorkFiles = {QStringLiteral("temp.bmp"), QStringLiteral("th_previewImg.bmp"),
                                   QStringLiteral("PriviewImg.bmp"), QStringLiteral("thimg.bmp"),
                                   QStringLiteral("thimg1.bmp")};

// Does nothing while no work folder is set. The result of the removal is not checked, so a file
// that cannot be deleted does not interrupt an import.
void deleteWorkFile(const QString& name)
{
    if (WorkFolderPath.isEmpty()) return;
    const QString path = zk::JoinPath(WorkFolderPath, name);
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
    }
}

// Base name of a path: the text before its last ".", then the part after its
// last separator. A text without "." keeps its whole last part.
QString baseNameOf(const QString& path)
{
    // Example: /pics/rose.red.jpg loses .jpg and gives rose.red. Without a separator sep is -1, so
    // mid(0) keeps the whole stem.
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    const QString stem = dot >= 0 ? path.left(dot) : path;
    const int sep = int(std::max(stem.lastIndexOf(QLatin1Char('/')), stem.lastIndexOf(QLatin1Char('\\'))));
    return stem.mid(sep + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// File listing and type filter

QString ImportFilterPattern(const QVector<bool>& ticked)
{
    // The position in this list is the box's index in ticked, so the order has to match the Filter
    // constants, and FilterBoxCount must not exceed the number of entries. Each entry ends with a
    // semicolon so that entries can simply be appended.
    static const QStringList parts = {QStringLiteral("*.PNG;"),
                                      QStringLiteral("*.GIF;"),
                                      QStringLiteral("*.BMP;*.DIB;*.RLE;"),
                                      QStringLiteral("*.JPG;*.JFIF;*.JPEG;*.JPE;"),
                                      QStringLiteral("*.TIF;*.TIFF;"),
                                      QStringLiteral("*.PSD;")};
    QString pattern;
    for (int i = 0; i < FilterBoxCount; ++i) {
        // A list shorter than FilterBoxCount counts its missing boxes as not ticked.
        if (i < ticked.size() && ticked.at(i)) pattern += parts.at(i);
    }
    // An empty pattern would give QDir no name filter at all, and it would then list every file.
    // This pattern stands for "nothing ticked" instead.
    if (pattern.isEmpty()) return QStringLiteral("*.no_files");
    // Drops the last semicolon: GIF and BMP ticked give *.GIF;*.BMP;*.DIB;*.RLE.
    pattern.chop(1);
    return pattern;
}

QString DefaultImportFilterPattern()
{
    QVector<bool> boxes(FilterBoxCount, false);
    boxes[FilterGIF] = boxes[FilterBMP] = boxes[FilterJPG] = true;
    return ImportFilterPattern(boxes);
}

// Lists the matching files directly in the folder, without entering subfolders. An empty or absent
// folder gives an empty list, not an error.
QStringList ListImportFiles(const QString& folder, const QString& pattern)
{
    QStringList out;
    if (folder.isEmpty()) return out;
    QDir dir(folder);
    if (!dir.exists()) return out;
    const QStringList filters = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // QDir matches name filters without regard to case unless told otherwise, so *.JPG also finds
    // rose.jpg.
    dir.setNameFilters(filters);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The name order of this list is the order in which BuildPages fills the slots, and so the
    // order in which products are made.
    for (const QFileInfo& info : entries) out.append(QDir::toNativeSeparators(info.absoluteFilePath()));
    return out;
}

// ---------------------------------------------------------------------------
// The page table

void ImportPageTable::clear()
{
    m_files.clear();
    m_pages.clear();
    m_pageCount = 0;
    m_pageSize = 0;
    m_currentPage = 0;
}

// Appends to the paths already held. The pages do not change until BuildPages runs again.
void ImportPageTable::addInArray(const QStringList& paths)
{
    m_files.append(paths);
}

// Spreads the files over pages of equal size and resets every tick to "0", so marks made before a
// rebuild are lost. With no files it returns without building anything.
void ImportPageTable::BuildPages(int plThumbsPerPage)
{
    const int n = int(m_files.size());
    if (n == 0) return;
    const int size = std::max(1, plThumbsPerPage);
    m_currentPage = 1;
    m_pageSize = size;
    // Rounds up: 7 files with 3 to a page give (7 + 2) / 3 = 3 pages, the last holding one file.
    m_pageCount = std::max(1, (n + size - 1) / size);
    m_pages = QVector<QStringList>(m_pageCount, QStringList());
    // A page is a flat list in which each slot takes two entries, the path and then its flag.
    // Every page gets its full length at once, so unused slots of the last page hold empty texts
    // and can be indexed like the others.
    for (QStringList& page : m_pages) {
        page.reserve(2 * size);
        for (int c = 0; c < 2 * size; ++c) page.append(QString());
    }
    for (int i = 0; i < n; ++i) {
        // With 3 to a page, file 5 (counted from 0) goes to page index 1, slot index 2, and so to
        // entries 4 and 5.
        QStringList& page = m_pages[i / size];
        const int slot = i % size;
        page[2 * slot] = m_files.at(i);
        page[2 * slot + 1] = QStringLiteral("0");
    }
}

// Pages and slots count from 1 for callers, while the lists count from 0: slot 2 reads entry 2,
// and flag() reads entry 3. A position outside the table gives an empty text, so loops over slots
// need no check of their own.
QString ImportPageTable::path(int page, int slot) const
{
    if (page < 1 || page > m_pageCount || slot < 1 || slot > m_pageSize) return QString();
    return m_pages.at(page - 1).at(2 * (slot - 1));
}

QString ImportPageTable::flag(int page, int slot) const
{
    if (page < 1 || page > m_pageCount || slot < 1 || slot > m_pageSize) return QString();
    return m_pages.at(page - 1).at(2 * (slot - 1) + 1);
}

// A position outside the table is ignored, matching the empty answer of path() and flag().
void ImportPageTable::setFlag(int page, int slot, const QString& flag)
{
    if (page < 1 || page > m_pageCount || slot < 1 || slot > m_pageSize) return;
    m_pages[page - 1][2 * (slot - 1) + 1] = flag;
}

// Pairs each path with its slot number, so a caller can set the flag of the right slot later.
// Empty slots are skipped.
QList<QPair<int, QString>> ImportPageTable::pageFiles(int page) const
{
    QList<QPair<int, QString>> out;
    for (int s = 1; s <= m_pageSize; ++s) {
        const QString p = path(page, s);
        if (!p.trimmed().isEmpty()) out.append({s, p});
    }
    return out;
}

// Action 0 copies the marks of listMarks to one page, action 1 sets the whole page to checkFlag,
// and action 2 does so for the files of all pages and ignores Pageno. Any other action changes
// nothing.
void ImportPageTable::chk_unchkInarray(int action, bool checkFlag, int Pageno,
                                       const QList<QPair<QString, bool>>& listMarks)
{
    const QString mark = checkFlag ? QStringLiteral("1") : QStringLiteral("0");
    switch (action) {
    case 0: {
        // The list's marks go to the slots of the same files; a file of the page
        // without an item (unreadable, vanished) keeps its flag.
        for (const auto& [itemPath, checked] : listMarks) {
            for (int s = 1; s <= m_pageSize; ++s) {
                if (path(Pageno, s) == itemPath) {
                    setFlag(Pageno, s, checked ? QStringLiteral("1") : QStringLiteral("0"));
                    // The first slot with the same path takes the mark; the search then goes on
                    // with the next item.
                    break;
                }
            }
        }
        break;
    }
    case 1:
        for (int s = 1; s <= m_pageSize; ++s) setFlag(Pageno, s, mark);
        break;
    case 2:
        for (int p = 1; p <= m_pageCount; ++p) {
            for (int s = 1; s <= m_pageSize; ++s) {
                // BuildPages fills slots from the front, so the first empty one ends the page's
                // files.
                if (path(p, s).isEmpty()) break;
                setFlag(p, s, mark);
            }
        }
        break;
    default:
        break;
    }
}

// Counts over all pages, not just the current one. ImportRun::run uses the result as the 100 per
// cent of its progress.
int ImportPageTable::filledElementscount() const
{
    int count = 0;
    for (int p = 1; p <= m_pageCount; ++p) {
        for (int s = 1; s <= m_pageSize; ++s) {
            if (flag(p, s).trimmed() == QLatin1String("1")) ++count;
        }
    }
    return count;
}

// Page numbers start at 1, so 0 means that nothing is ticked; ImportRun::run ends on that answer.
int ImportPageTable::firstTickedPage() const
{
    for (int p = 1; p <= m_pageCount; ++p) {
        for (int s = 1; s <= m_pageSize; ++s) {
            if (flag(p, s) == QLatin1String("1")) return p;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The picture gate

bool makeThumbs(const QString& SelFile, const QString& SelectedCatId, bool readable)
{
    try {
        // A hit in this lookup refuses the file whatever the settings say. The second lookup, with
        // true, can be overruled by AllowDuplicatePictures.
        if (PicturePathExists(SelFile, SelectedCatId, false)) return false;
        return readable && (!PicturePathExists(SelFile, SelectedCatId, true) || AllowDuplicatePictures);
    } catch (...) {
        // An error during the lookups counts as a refusal, so the file is not imported on an
        // unknown answer.
        return false;
    }
}

// The same gate for a caller that does not know yet whether the picture can be read.
// MeasurePicture comes after both lookups, so a file refused as a duplicate is not measured.
bool makeThumbs(const QString& SelFile, const QString& SelectedCatId)
{
    try {
        if (PicturePathExists(SelFile, SelectedCatId, false)) return false;
        if (!PicturePathExists(SelFile, SelectedCatId, true) || AllowDuplicatePictures)
            return MeasurePicture(SelFile, nullptr, nullptr);
        return false;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// Creation of one product

QString ProductInsertion::GetItemID(const QString& column)
{
    return NextCounterId(column);
}

// One more than the highest number in use. In an empty table max() is null, which becomes "0", so
// the first product gets 1.
int ProductInsertion::FunGetSecqId()
{
    const QVariant max = DbConnection.scalar(QStringLiteral("select max(SequenceI) as VarmaxSec from tblPictures"));
    return int(zk::JetVal(NullToDefault(max, QStringLiteral("0")).toString())) + 1;
}

QString ProductInsertion::SeparateFilename1(const QString& path)
{
    return baseNameOf(path);
}

// Example: the text "Ring" and the number 12 give "Ring 12".
QString ProductInsertion::CategoryDrivenText(const QString& text, qint64 number)
{
    return text + QLatin1Char(' ') + QString::number(number);
}

// Returns true when the product is to be skipped and false when the code or name is free.
// EnteredValue is written only after a clash, so callers clear it first and read an empty value as
// "keep the file's own name".
bool ProductInsertion::chkCodeNameExist(const QString& path, bool code)
{
    const QString base = baseNameOf(path);
    const QString column = code ? QStringLiteral("ItemCode") : QStringLiteral("ItemName");
    const QString word = code ? QStringLiteral("Code") : QStringLiteral("Name");
    // Both sides are put in lower case, so "Rose" clashes with a stored "rose". The column is one
    // of two fixed names; the text itself is bound as a parameter.
    const bool taken = !DbConnection
                            .query(QStringLiteral("select %1 from tblPictures where lcase(%1) = lcase(?) limit 1")
                                       .arg(column),
                                   {base})
                            .isEmpty();
    if (!taken) return false;
    if (zk::MsgBox(QStringLiteral("Item ") + word +
                       QStringLiteral(" already exist in catalog. Click yes to give the new code, click no to skip "
                                      "this product"),
                   zk::MsgButtons::YesNo, zk::MsgIcon::Information) != zk::MsgResult::Yes)
        return true;
    bool ok = false;
    const QString typed =
        zk::Prompts().inputText(zk::kAppTitle, QStringLiteral("Enter item ") + word, base, &ok).trimmed();
    // A cancelled prompt and a blank answer both end as an empty value, which skips the product.
    EnteredValue = ok ? typed : QString();
    if (EnteredValue.isEmpty()) return true;
    // The typed text is checked like a file name, so it may clash and ask again. The added dot
    // protects dots within it: "A.12" becomes "A.12.", and baseNameOf cuts at the last dot and
    // gives "A.12" back.
    return chkCodeNameExist(EnteredValue + QLatin1Char('.'), code);
}

// Returns false so that a caller can store the reason and leave in one statement.
bool ProductInsertion::fail(const QString& reason)
{
    FailureReason = reason;
    return false;
}

// Gives both work files their final names. A failed rename throws, and InsertPictureAsProduct, its
// caller, reports that but still counts the product as created.
void ProductInsertion::publishFiles()
{
    // The row is committed: a rename that fails here is finished by the next
    // start (the work file is kept while a row names its final name).
    if (!PublishImportWorkFile(m_workPicture, NewPicturePath))
        zk::throwFileError(NewPicturePath, QStringLiteral("rename"));
    if (!PublishImportWorkFile(m_workThumbnail, m_thumbnailPath))
        zk::throwFileError(m_thumbnailPath, QStringLiteral("rename"));
    // With the names cleared, rbackInsertion finds nothing to delete for this product.
    m_workPicture.clear();
    m_workThumbnail.clear();
}

// Creates one product from FilePath. A false result has two meanings: Declined is set when the
// user chose to skip the file, otherwise FailureReason says what went wrong. The caller is
// expected to call rbackInsertion after a false result, since work files may remain. Questions to
// the user come before the transaction begins, so no prompt holds it open.
bool ProductInsertion::InsertPictureAsProduct()
{
    NewItemId.clear();
    NewPicturePath.clear();
    m_thumbnailPath.clear();
    m_workPicture.clear();
    m_workThumbnail.clear();
    Declined = false;
    FailureReason.clear();
    // Tells the catch block on which side of the commit an error happened.
    bool committed = false;
    try {
        const bool codeDriven = IsCategoryDriven(ItemCodeRule);
        const bool nameDriven = IsCategoryDriven(ItemNameRule);
        QString typedCode, typedName;
        if (!codeDriven) {
            EnteredValue.clear();
            if (chkCodeNameExist(FilePath, true)) {
                Declined = true;
                return false;
            }
            typedCode = EnteredValue;
        }
        // Cleared again so that a code typed above is not taken for the name.
        EnteredValue.clear();
        if (!nameDriven) {
            if (chkCodeNameExist(FilePath, false)) {
                Declined = true;
                return false;
            }
            typedName = EnteredValue;
        }

        QString catCode, catName;
        qint64 lastVal = 0;
        zk::Recordset cat = DbConnection.query(
            QStringLiteral("select CatCode, Category, LastVal from tblCategories where IDCat = ?"), {SelectedCatId});
        if (!cat.eof()) {
            catCode = cat.text(QStringLiteral("CatCode"));
            catName = cat.text(QStringLiteral("Category"));
            lastVal = qint64(zk::JetVal(cat.text(QStringLiteral("LastVal"))));
        }

        // The key, the row, the derived texts and the counter step are
        // committed together once the picture and the thumbnail exist.
        zk::Transaction tx(DbConnection);
        // A counter that fell behind the stored keys (a re-created Label row)
        // moves on past them instead of failing every import on the same key.
        do {
            NewItemId = GetItemID(QStringLiteral("tblpictures"));
        } while (ProductExists(NewItemId));
        // Read within the transaction, just before the row that uses it is inserted.
        const int sequence = FunGetSecqId();

        // The category's text and number come first, then what the user typed, then the file's
        // base name. With CatCode "RG" and LastVal 12 the code is "RG 12".
        QString itemCode = codeDriven ? CategoryDrivenText(catCode, lastVal)
                                      : (typedCode.isEmpty() ? SeparateFilename1(FilePath) : typedCode);
        QString itemName = nameDriven ? CategoryDrivenText(catName, lastVal)
                                      : (typedName.isEmpty() ? SeparateFilename1(FilePath) : typedName);
        SanitizeFileName(itemCode);
        SanitizeFileName(itemName);

        // The listed path is the file as spelled on disk: no search of its folder.
        const int type = GetPictureType(FilePath);
        QString pictFileName;
        if (type == PictureType::Gif)
            pictFileName = PictureTargetName(FilePath, NewItemId, QStringLiteral("gif"), nullptr);
        else if (type == PictureType::Png)
            pictFileName = PictureTargetName(FilePath, NewItemId, QStringLiteral("png"), nullptr);
        else
            pictFileName = NewItemId + QStringLiteral(".jpg");
        // The thumbnail is named .jpg whatever type the picture keeps.
        const QString thumbName = NewItemId + QStringLiteral(".jpg");
        NewPicturePath = zk::JoinPath(DataFolderPath, pictFileName);
        const QString thumbFolder = zk::JoinPath(DataFolderPath, DataNames::Thumbnails);
        m_thumbnailPath = zk::JoinPath(thumbFolder, thumbName);

        // Whole kilobytes, rounded down: 500000 bytes give 488, and a file under 1024 bytes gives
        // 0.
        const qint64 kilobytes = QFileInfo(FilePath).size() / 1024;
        // The size as people read it, with the user's group mark (as the product editor stores it).
        const QString properties = NumberFormat::Format(double(kilobytes), NumberFormat::FileSizeKb);

        // The values must stay in the order of the columns. CoName is code and name joined by a
        // blank, Path keeps the source file, and OFileName takes the thumbnail's name. A return or
        // exception before the commit undoes this row.
        DbConnection.execute(
            QStringLiteral("insert into tblPictures (IDPict, SequenceI, ItemCode, ItemName, CoName, CatId, ItemUnit, "
                           "LngTemplateId, DateInDB, Path, PictFileName, OFileName, Properties) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {NewItemId, sequence, itemCode, itemName, itemCode + QLatin1Char(' ') + itemName, SelectedCatId,
             DefaultUnitId, 1, QDateTime::currentDateTime(), FilePath, pictFileName, thumbName, properties});
        PropagateProductChanges(NewItemId);

        // Both files are written under work names; they take their final
        // names once the row is committed.
        PictureIO::ClearFailure();
        // The work names are stored before anything is written under them, so rbackInsertion can
        // also remove a file that was only partly written.
        m_workPicture = ImportWorkPath(NewPicturePath);
        if (!QDir().mkpath(thumbFolder)) return fail(QStringLiteral("the picture could not be written to the data folder"));
        m_workThumbnail = ImportWorkPath(m_thumbnailPath);
        // Files the import's picture work already made take the work names;
        // otherwise (or when a move fails) they are made here.
        // A source that went away meanwhile fails as it would without them.
        const bool staged = !StagedPicture.isEmpty() && !StagedThumbnail.isEmpty() && QFileInfo(FilePath).isFile() &&
                            QFileInfo(StagedPicture).suffix().compare(QFileInfo(pictFileName).suffix(),
                                                                      Qt::CaseInsensitive) == 0 &&
                            moveStaged(StagedPicture, m_workPicture) && moveStaged(StagedThumbnail, m_workThumbnail);
        // Also reached when the picture was moved and the thumbnail was not; both files are then
        // made anew under the work names.
        if (!staged) {
            if (!ImportProductPicture(FilePath, m_workPicture, nullptr, nullptr))
                return fail(ImportFailureReason(FilePath));
            // The thumbnail is made from the picture just written, not from the source, so the two
            // steps have to stay in this order.
            if (!CopyResizedPicture(m_workPicture, m_workThumbnail, nullptr, true, kThumbnailBox, kThumbnailBox, true,
                                    nullptr))
                return fail(ImportFailureReason(FilePath));
        }
        deleteWorkFile(QStringLiteral("psdbmp.bmp"));
        // Moves the number for the next category-driven code or name. Being part of the
        // transaction, it is undone with a failed product, and that number is used again.
        DbConnection.execute(QStringLiteral("update tblCategories set LastVal = LastVal + 1 where IDCat = ?"),
                             {SelectedCatId});
        // The commit comes before the renames: if it fails, no file has taken a final name without
        // a row. The flag is set between the two, so an error in publishFiles no longer counts as
        // a failed product.
        tx.commit();
        committed = true;
        publishFiles();
        return true;
    } catch (...) {
        ReportError(kLabel, false);
        // After the commit the product exists: only its files' names are late.
        if (committed) return true;
        return fail(QStringLiteral("could not be saved in the catalogue"));
    }
}

// Returns false when there is nothing to move or the rename fails; the caller then makes the file
// itself.
bool ProductInsertion::moveStaged(const QString& staged, const QString& work)
{
    if (!QFileInfo(staged).isFile()) return false;
    // QFile::rename does not overwrite, so an older file under the work name has to go first.
    if (QFileInfo::exists(work)) QFile::remove(work);
    return QFile::rename(staged, work);
}

// Has nothing to do when the user declined, because both work names are still empty then.
void ProductInsertion::rbackInsertion()
{
    // The database part of a failed creation was rolled back with its
    // transaction (row, key counter, category counter); what remains are the
    // files it wrote itself.
    if (!m_workThumbnail.isEmpty() && QFileInfo(m_workThumbnail).isFile()) QFile::remove(m_workThumbnail);
    if (!m_workPicture.isEmpty() && QFileInfo(m_workPicture).isFile()) QFile::remove(m_workPicture);
    m_workThumbnail.clear();
    m_workPicture.clear();
}

// ---------------------------------------------------------------------------
// The list of failed files

QString ImportFailureReason(const QString& path)
{
    return PictureIO::FailureReason(path);
}

// ---------------------------------------------------------------------------
// Files the pane leaves out

QString LeftOutReasonText(LeftOutReason reason)
{
    switch (reason) {
    case LeftOutReason::Damaged: return QStringLiteral("damaged");
    case LeftOutReason::TooLarge: return QStringLiteral("too large to import on this machine");
    case LeftOutReason::TooCostlyNow: return QStringLiteral("too large to check on this machine now");
    case LeftOutReason::Unreadable: return QStringLiteral("could not be read");
    case LeftOutReason::NotYetChecked: return QStringLiteral("not yet checked");
    }
    // Answers a value that matches none of the cases above.
    return QStringLiteral("could not be read");
}

// Reads the file to its end and compares the byte count with the size the system gives. An empty
// regular file passes, as 0 bytes were promised and 0 read.
bool ImportFileReadsWhole(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal device from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    // The type is checked on the open descriptor, so it belongs to the very file that is read
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::vector<char> buffer(size_t(256) * 1024);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the read before it delivered data; that is no error of the
            // file, so the read is repeated.
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        total += got;
    }
    // Shorter than it says: shortened while it was read, or cut off by the
    // file system; either way not the bytes a decoder would have judged.
    return total >= qint64(st.st_size);
}

// The order of the tests matters. Limits come first because they say nothing about the file, then
// its size, then whether its bytes could be had at all; only after that may a refusal be called
// damage.
LeftOutReason LeftOutReasonOf(PictureIO::Failure failure, bool readsWhole)
{
    using PictureIO::Failure;
    // A limit met or no worker's answer: the machine's doing, no verdict.
    if (failure == Failure::Limit || failure == Failure::NoAnswer || failure == Failure::Bounded)
        return LeftOutReason::TooCostlyNow;
    if (failure == Failure::TooLarge) return LeftOutReason::TooLarge;
    // Whatever the routines said, a file that does not read whole here was
    // not judged on its bytes.
    if (!readsWhole) return LeftOutReason::Unreadable;
    // A decoder had the bytes and refused them (an "unreadable" picture whose
    // file reads well is one its decoder refused).
    if (failure == Failure::Damaged || failure == Failure::Unreadable) return LeftOutReason::Damaged;
    // Missing, no regular file, denied, a way of storing the program does not
    // decode, or a failure without a name.
    return LeftOutReason::Unreadable;
}

// Asks first as if the file read whole, and reads it only when that answer is "damaged". A Limit
// failure gives TooCostlyNow without opening the file; a Damaged failure on a file that breaks off
// gives Unreadable.
LeftOutReason ClassifyLeftOutFile(const QString& path, PictureIO::Failure failure)
{
    const LeftOutReason withoutReading = LeftOutReasonOf(failure, true);
    // Only a "damaged" answer depends on whether the file reads whole.
    if (withoutReading != LeftOutReason::Damaged) return withoutReading;
    return LeftOutReasonOf(failure, ImportFileReadsWhole(path));
}

namespace {

// The order in which reasons are shown. A reason absent from this list would be counted in the
// head of LeftOutLine but have no group, so a new one has to be added here too.
constexpr LeftOutReason kLeftOutOrder[] = {LeftOutReason::Damaged, LeftOutReason::TooLarge,
                                           LeftOutReason::TooCostlyNow, LeftOutReason::Unreadable,
                                           LeftOutReason::NotYetChecked};

}  // namespace

// Groups the files by reason and names at most namesPerReason of each. Three damaged files with a
// limit of 2 give "3 files of this folder are left out - damaged: a.jpg, b.jpg and 1 more".
QString LeftOutLine(const QList<LeftOutFile>& files, int namesPerReason)
{
    if (files.isEmpty()) return QString();
    QStringList groups;
    for (const LeftOutReason reason : kLeftOutOrder) {
        QStringList names;
        int count = 0;
        for (const LeftOutFile& file : files) {
            if (file.reason != reason) continue;
            // Every file of the reason is counted, but names stop at the limit; the difference is
            // the "more" below.
            if (count++ < namesPerReason) names << QFileInfo(file.path).fileName();
        }
        if (count == 0) continue;
        QString group = LeftOutReasonText(reason) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
        if (count > names.size()) group += QStringLiteral(" and %1 more").arg(count - names.size());
        groups << group;
    }
    const QString head = files.size() == 1 ? QStringLiteral("1 file of this folder is left out")
                                           : QStringLiteral("%1 files of this folder are left out").arg(files.size());
    return head + QStringLiteral(" - ") + groups.join(QStringLiteral("; "));
}

// One line for each file, in the same order of reasons. With 12 files and a limit of 10 there are
// ten lines and then "and 2 more"; exactly 10 files get no such line.
QString LeftOutDetails(const QList<LeftOutFile>& files, int most)
{
    QStringList lines;
    for (const LeftOutReason reason : kLeftOutOrder) {
        for (const LeftOutFile& file : files) {
            if (file.reason != reason) continue;
            if (lines.size() == most) {
                lines << QStringLiteral("and %1 more").arg(files.size() - most);
                return lines.join(QLatin1Char('\n'));
            }
            lines << QFileInfo(file.path).fileName() + QStringLiteral(": ") + LeftOutReasonText(reason);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString ImportFailureMessage(const QList<ImportFailure>& failures)
{
    if (failures.isEmpty()) return QString();
    constexpr int kShown = 20;
    QString text = failures.size() == 1 ? QStringLiteral("1 file was not imported:\n")
                                        : QStringLiteral("%1 files were not imported:\n").arg(failures.size());
    // The name and the reason go in with one arg() call, so a "%2" within a file name is not taken
    // for the second placeholder.
    for (int i = 0; i < failures.size() && i < kShown; ++i)
        text += QStringLiteral("\n%1: %2").arg(QFileInfo(failures.at(i).path).fileName(), failures.at(i).reason);
    // The files past those are named too, without their reasons.
    if (failures.size() > kShown) {
        QStringList rest;
        // With 25 failures, the first 20 have lines with reasons and the other 5 are listed by
        // name after "Also".
        for (int i = kShown; i < failures.size(); ++i) rest << QFileInfo(failures.at(i).path).fileName();
        text += QStringLiteral("\n\nAlso: %1.").arg(rest.join(QStringLiteral(", ")));
    }
    return text;
}

// ---------------------------------------------------------------------------
// The insertion run

namespace {

// The picture and thumbnail the pool made for one file, under work names in
// the data folder (a start-up after a crash removes such names).
struct StagedImport {
    QString picture;
    QString thumbnail;
    // Filled by the picture work and read by the gate, so the file need not be opened again to
    // learn whether it can be read.
    bool readable = false;
    // Says whether the prepared files may be handed to ProductInsertion; otherwise it makes its
    // own.
    bool made = false;
    PictureIO::Failure failure = PictureIO::Failure::None;

    // Files that a product took over have been moved away from these names, so this removes just
    // what was not used. A second call finds nothing and does no harm.
    void removeLeftovers() const
    {
        if (QFileInfo(picture).isFile()) QFile::remove(picture);
        if (QFileInfo(thumbnail).isFile()) QFile::remove(thumbnail);
    }
};

// The stored picture keeps a GIF's or PNG's own type when originals are kept,
// as the product's file name will.
QString StagedPicturePath(const QString& source, const QString& tag)
{
    // The tag keeps names apart: run 2, page 1, slot 5 gives stage-2-1-5.jpg as the name passed to
    // ImportWorkPath.
    QString extension = QStringLiteral("jpg");
    if (KeepGifOriginal) {
        const int type = GetPictureType(source);
        if (type == PictureType::Gif) extension = QStringLiteral("gif");
        else if (type == PictureType::Png) extension = QStringLiteral("png");
    }
    return ImportWorkPath(zk::JoinPath(DataFolderPath, QStringLiteral("stage-%1.%2").arg(tag, extension)));
}


// The decode estimates of a page's ticked files (each a picture worker's
// answer), asked on threads of their own while the calling thread — the
// window thread — goes on yielding at least every 20 ms. False when `stop`
// answered true first: the run does not wait for the answers still out.
bool EstimatePage(const QStringList& paths, QVector<qint64>& estimates, const std::function<bool()>& stop,
                  const std::function<void()>& yield)
{
    // Held through a shared pointer that each task copies. After a stop this function returns
    // while tasks may still be working, and their results must still have somewhere to go.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<qint64> values;
        int done = 0;
        std::atomic<bool> stopped{false};
    };
    // Never destroyed: a thread may still wait on a worker while the program ends.
    static QThreadPool* threads = [] {
        auto* pool = new QThreadPool;
        // Between 2 and 4 threads: one core still gives 2, sixteen cores give 4.
        pool->setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
        pool->setExpiryTimeout(30'000);
        return pool;
    }();
    auto shared = std::make_shared<Shared>();
    shared->values.assign(size_t(paths.size()), 0);
    for (int i = 0; i < paths.size(); ++i) {
        threads->start([shared, path = paths.at(i), i] {
            // Tasks that start after a stop do not ask a worker any more; they just store 0 and
            // finish.
            const qint64 bytes = shared->stopped ? 0 : PictureWorkPool::EstimateDecodeBytes(path);
            {
                std::lock_guard lock(shared->mutex);
                shared->values[size_t(i)] = bytes;
                ++shared->done;
            }
            shared->changed.notify_all();
        });
    }
    for (;;) {
        {
            // Waits until all answers are in or 20 ms have passed. An empty list is complete at
            // once, so the function then returns true with no estimates.
            std::unique_lock lock(shared->mutex);
            shared->changed.wait_for(lock, std::chrono::milliseconds(20),
                                     [&] { return shared->done == int(paths.size()); });
            if (shared->done == int(paths.size())) {
                estimates = QVector<qint64>(shared->values.begin(), shared->values.end());
                return true;
            }
        }
        // Called without the lock, so tasks can store their answers meanwhile. The stop is tested
        // afterwards, so a request made during the yield is seen at once.
        if (yield) yield();
        if (stop && stop()) {
            shared->stopped = true;
            return false;
        }
    }
}
}  // namespace

ImportRun::ImportRun(ImportPageTable& table, const QString& selectedCatId) : m_table(table), m_catId(selectedCatId)
{
}

// Has an effect only while a page is being worked on. It clears ProcessRunning, so a second call
// does nothing until run() sets the flag again for the next page.
void ImportRun::requestStop()
{
    if (ProcessRunning) {
        StopRequest = true;
        ProcessRunning = false;
    }
}

// Adds a CostInfo row for each product that has none. Products that already have one are left
// alone, so it can run after every import.
void AddMissingCostRows()
{
    DbConnection.execute(QStringLiteral(
        "insert into CostInfo (PictId) select IDPict from tblPictures p "
        "where not exists (select 1 from CostInfo c where c.PictId = p.IDPict) order by IDPict"));
}

// Imports the ticked files page by page and returns when all pages are done or a file got no
// answer from a picture worker. Products are committed one by one, so those made before a stop or
// an error stay in the catalogue.
ImportRun::Result ImportRun::run(int listItemCount, const Hooks& hooks)
{
    m_inserted = m_refused = m_failed = 0;
    m_failures.clear();
    StopRequest = false;
    if (listItemCount <= 0) return Result::NothingListed;

    const int ticked = m_table.filledElementscount();
    const int firstPage = m_table.firstTickedPage();
    if (firstPage == 0) {
        zk::MsgBox(QStringLiteral("There is no products selected for insertion into program catalog"),
                   zk::MsgButtons::OK, zk::MsgIcon::Information);
        return Result::NothingTicked;
    }

    zk::WaitCursor wait;
    ProcessRunning = true;
    if (hooks.enableWindow) hooks.enableWindow(false);
    // Gives back the cursor and the window. Every way out from here on calls it before showing a
    // message, so the user can answer with the window enabled.
    auto finish = [&] {
        wait.restore();
        ProcessRunning = false;
        if (hooks.enableWindow) hooks.enableWindow(true);
    };
    try {
        ResetCategoryCounter(m_catId);
        int reached = 0;
        // Set at the first file no picture worker answered for: the run
        // stops there, that file and the ones after it neither imported nor
        // refused (they stay ticked), and says so once.
        bool unanswered = false;
        const auto stopped = [this, &unanswered] { return StopRequest || unanswered; };
        // Each page's picture work runs on the pool, ahead of this thread,
        // which makes the products one after the other in file order. A stop
        // ends the page, as it always did; the next page goes on.
        static std::atomic<int> runNumber{0};
        // The counter lives as long as the program, so two runs do not use the same staged names.
        const int run = ++runNumber;
        for (int page = firstPage; page <= m_table.PageCount() && !unanswered; ++page) {
            // Set anew for each page because a stop clears it, and requestStop ignores calls while
            // it is false.
            ProcessRunning = true;
            QVector<PictureWorkPool::Job> jobs;
            QList<std::shared_ptr<StagedImport>> stagedFiles;
            // What each ticked file of the page will take to decode, asked
            // off the window thread before any of its work starts.
            QStringList tickedFiles;
            // The condition must stay the same as in the slot loop below, since the estimates are
            // matched to the jobs by position alone.
            for (int slot = 1; slot <= m_table.PageSize(); ++slot) {
                const QString path = m_table.path(page, slot);
                if (!path.trimmed().isEmpty() && m_table.flag(page, slot) == QLatin1String("1")) tickedFiles.append(path);
            }
            QVector<qint64> estimates;
            const auto yield = hooks.yield ? hooks.yield : std::function<void()>([] {});
            if (!EstimatePage(tickedFiles, estimates, stopped, yield)) {
                StopRequest = false;   // the stop ends the page, as during its work
                continue;
            }
            int fileIndex = 0;
            for (int slot = 1; slot <= m_table.PageSize(); ++slot) {
                const QString path = m_table.path(page, slot);
                if (path.trimmed().isEmpty() || m_table.flag(page, slot) != QLatin1String("1")) continue;
                auto staged = std::make_shared<StagedImport>();
                staged->picture = StagedPicturePath(path, QStringLiteral("%1-%2-%3").arg(run).arg(page).arg(slot));
                staged->thumbnail = ImportWorkPath(zk::JoinPath(zk::JoinPath(DataFolderPath, DataNames::Thumbnails),
                                                                QFileInfo(staged->picture).completeBaseName() +
                                                                    QStringLiteral(".jpg")));
                stagedFiles.append(staged);
                PictureWorkPool::Job job;
                job.decodeBytes = estimates.value(fileIndex++);
                // Captures copies of the path and the shared record, not the run's own variables,
                // and touches neither the page table nor the products.
                job.work = [path, staged] {
                    PictureIO::ClearFailure();
                    // The thumbnail folder may not exist yet, and it is needed before the first
                    // thumbnail is written.
                    QDir().mkpath(QFileInfo(staged->thumbnail).path());
                    staged->made = PrepareImportPicture(path, staged->picture, staged->thumbnail, staged->readable);
                    // Kept in the record because the finish step clears the failure before it runs
                    // the gate.
                    staged->failure = PictureIO::LastFailure();
                };
                // Uses the run's locals by reference, so it may be called only while pool.run is
                // working. The slot is copied, as the loop has moved on by then.
                job.finish = [&, page, slot, path, staged](bool workOk) {
                    // After a file without an answer the later ones are dropped too: they stay
                    // ticked and are not counted.
                    if (unanswered) {
                        staged->removeLeftovers();
                        return;
                    }
                    if (!workOk) staged->made = false;
                    if (hooks.fileStarted) hooks.fileStarted(page, path);
                    // Makes sure that a failure read below belongs to this file and not to the one
                    // before.
                    PictureIO::ClearFailure();
                    bool passes;
                    if (hooks.gate) {
                        passes = hooks.gate(path);
                    } else {
                        passes = makeThumbs(path, m_catId, staged->readable);
                        // Puts back the failure found by the picture work, so that the refusal
                        // branch can tell an unreadable picture from a duplicate.
                        if (!staged->readable) PictureIO::NoteFailure(staged->failure);
                    }
                    // No answer is no verdict on the file, so it is neither counted as refused nor
                    // unticked.
                    if (!passes && PictureIO::LastFailure() == PictureIO::Failure::NoAnswer) {
                        unanswered = true;
                        staged->removeLeftovers();
                        return;
                    }
                    if (passes) {
                        ProductInsertion creation;
                        creation.FilePath = path;
                        creation.SelectedCatId = m_catId;
                        // Without prepared files both names stay empty, and InsertPictureAsProduct
                        // makes the picture and thumbnail itself.
                        if (staged->made) {
                            creation.StagedPicture = staged->picture;
                            creation.StagedThumbnail = staged->thumbnail;
                        }
                        bool keepTicked = false;
                        if (creation.InsertPictureAsProduct()) {
                            ++m_inserted;
                        } else if (!creation.Declined && PictureIO::LastFailure() == PictureIO::Failure::NoAnswer) {
                            creation.rbackInsertion();
                            unanswered = true;
                            staged->removeLeftovers();
                            return;
                        } else {
                            creation.rbackInsertion();
                            // A declined file is counted here too, but it gets no entry in the
                            // failure list and loses its tick. A real failure is listed and stays
                            // ticked for another try.
                            ++m_failed;
                            if (!creation.Declined) {
                                m_failures.append({path, creation.FailureReason});
                                keepTicked = true;
                            }
                        }
                        if (!keepTicked) {
                            m_table.setFlag(page, slot, QStringLiteral("0"));
                            if (hooks.fileDone) hooks.fileDone(page, path);
                        }
                    } else {
                        // The flag is left alone, so a refused file stays ticked.
                        ++m_refused;
                        // A refused duplicate is no failure; a picture that cannot be read is.
                        if (!QFileInfo(path).isFile() || PictureIO::LastFailure() != PictureIO::Failure::None)
                            m_failures.append({path, ImportFailureReason(path)});
                    }
                    staged->removeLeftovers();
                    // Refused and failed files count as reached as well: after 3 of 8 ticked files
                    // the progress is 37.5.
                    ++reached;
                    if (hooks.progress && ticked > 0) hooks.progress(double(reached) / double(ticked) * 100.0);
                    for (const QString& name : kRunWorkFiles) deleteWorkFile(name);
                };
                // The pool's way to drop a job: its files are removed and nothing is counted.
                job.discard = [staged] { staged->removeLeftovers(); };
                jobs.append(job);
            }
            // A page without ticked files needs no pool.
            if (jobs.isEmpty()) continue;
            PictureWorkPool pool;
            pool.run(jobs, stopped, yield);
            // Catches files that were prepared but whose finish step removed nothing, for instance
            // after a stop.
            for (const auto& staged : stagedFiles) staged->removeLeftovers();
            // A stop ends the current page only, so it is withdrawn before the next one begins.
            StopRequest = false;
        }
        // Runs once after the last page, also when a missing answer ended the import early, so the
        // products made so far get their cost rows.
        AddMissingCostRows();
        if (unanswered) {
            finish();
            zk::MsgBox(QStringLiteral("The import stopped; the files not imported stay ticked: %1.")
                           .arg(NoPictureAnswerReason()),
                       zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
            showFailures();
            return Result::Failed;
        }
    } catch (...) {
        finish();
        ReportError(kLabel, false);
        showFailures();
        return Result::Failed;
    }
    finish();
    showFailures();
    return Result::Completed;
}

void ImportRun::showFailures() const
{
    if (!m_failures.isEmpty())
        zk::MsgBox(ImportFailureMessage(m_failures), zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
}

// Imports a whole folder without a window's page list, using the same table and run.
FolderImportResult ImportFolderIntoCategory(const QString& folder, const QString& catId, const QString& pattern,
                                            const ImportRun::Hooks& hooks)
{
    FolderImportResult result;
    ImportPageTable table;
    table.addInArray(ListImportFiles(folder, pattern));
    result.listed = int(table.FolderFiles().size());
    // All files go on one page, so a stop ends the whole import. The minimum of 1 keeps the page
    // size valid for an empty folder, for which run() then returns NothingListed.
    table.BuildPages(std::max(1, result.listed));
    // Ticks every file. It has to follow BuildPages, which resets the flags; the page number is
    // not used by action 2.
    table.chk_unchkInarray(2, true, 1);
    ImportRun run(table, catId);
    result.result = run.run(result.listed, hooks);
    result.inserted = run.insertedCount();
    result.refused = run.refusedCount();
    result.failed = run.failedCount();
    result.failures = run.failures();
    return result;
}
