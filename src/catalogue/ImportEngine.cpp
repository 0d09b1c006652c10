#include "catalogue/ImportEngine.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/ProductUpkeep.h"
#include "core/DataHelpers.h"
#include "core/ErrModule.h"
#include "core/FileHelpers.h"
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString kLabel = QStringLiteral("frmAddtoDB");

// The work files that the window's preview and conversion steps leave behind.
const QStringList kRunWorkFiles = {QStringLiteral("temp.bmp"), QStringLiteral("th_previewImg.bmp"),
                                   QStringLiteral("PriviewImg.bmp"), QStringLiteral("thimg.bmp"),
                                   QStringLiteral("thimg1.bmp")};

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
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    const QString stem = dot >= 0 ? path.left(dot) : path;
    const int sep = int(std::max(stem.lastIndexOf(QLatin1Char('/')), stem.lastIndexOf(QLatin1Char('\\'))));
    return stem.mid(sep + 1);
}

// A file made by the import's picture work takes the place of `target`
// (replacing it in one step); false when it cannot.
bool moveStagedFile(const QString& staged, const QString& target)
{
    if (!QFileInfo(staged).isFile()) return false;
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0) return true;
    // Another file system: copied, then the staged file goes.
    if (!PictureIO::CopyFileSafely(staged, target)) return false;
    QFile::remove(staged);
    return true;
}

// Where a run's picture work writes its files: a fresh folder in the work
// folder (the system's temporary folder when there is none), removed with
// everything in it when the run ends.
const QString kStageFolderTemplate = QStringLiteral("import-XXXXXX");

}  // namespace

// ---------------------------------------------------------------------------
// File listing and type filter

QString ImportFilterPattern(const QVector<bool>& ticked)
{
    static const QStringList parts = {QStringLiteral("*.PNG;"),
                                      QStringLiteral("*.GIF;"),
                                      QStringLiteral("*.BMP;*.DIB;*.RLE;"),
                                      QStringLiteral("*.JPG;*.JFIF;*.JPEG;*.JPE;"),
                                      QStringLiteral("*.TIF;*.TIFF;"),
                                      QStringLiteral("*.PSD;")};
    QString pattern;
    for (int i = 0; i < FilterBoxCount; ++i) {
        if (i < ticked.size() && ticked.at(i)) pattern += parts.at(i);
    }
    if (pattern.isEmpty()) return QStringLiteral("*.no_files");
    pattern.chop(1);
    return pattern;
}

QString DefaultImportFilterPattern()
{
    QVector<bool> boxes(FilterBoxCount, false);
    boxes[FilterGIF] = boxes[FilterBMP] = boxes[FilterJPG] = true;
    return ImportFilterPattern(boxes);
}

QStringList ListImportFiles(const QString& folder, const QString& pattern)
{
    QStringList out;
    if (folder.isEmpty()) return out;
    QDir dir(folder);
    if (!dir.exists()) return out;
    const QStringList filters = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    dir.setNameFilters(filters);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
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

void ImportPageTable::addInArray(const QStringList& paths)
{
    m_files.append(paths);
}

void ImportPageTable::BuildPages(int plThumbsPerPage)
{
    const int n = int(m_files.size());
    if (n == 0) return;
    const int size = std::max(1, plThumbsPerPage);
    m_currentPage = 1;
    m_pageSize = size;
    m_pageCount = std::max(1, (n + size - 1) / size);
    m_pages = QVector<QStringList>(m_pageCount, QStringList());
    for (QStringList& page : m_pages) {
        page.reserve(2 * size);
        for (int c = 0; c < 2 * size; ++c) page.append(QString());
    }
    for (int i = 0; i < n; ++i) {
        QStringList& page = m_pages[i / size];
        const int slot = i % size;
        page[2 * slot] = m_files.at(i);
        page[2 * slot + 1] = QStringLiteral("0");
    }
}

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

void ImportPageTable::setFlag(int page, int slot, const QString& flag)
{
    if (page < 1 || page > m_pageCount || slot < 1 || slot > m_pageSize) return;
    m_pages[page - 1][2 * (slot - 1) + 1] = flag;
}

QList<QPair<int, QString>> ImportPageTable::pageFiles(int page) const
{
    QList<QPair<int, QString>> out;
    for (int s = 1; s <= m_pageSize; ++s) {
        const QString p = path(page, s);
        if (!p.trimmed().isEmpty()) out.append({s, p});
    }
    return out;
}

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
                if (path(p, s).isEmpty()) break;
                setFlag(p, s, mark);
            }
        }
        break;
    default:
        break;
    }
}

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

namespace {

bool gatePasses(const QString& SelFile, const QString& SelectedCatId, const std::function<bool()>& readable)
{
    try {
        if (PicturePathExists(SelFile, SelectedCatId, false)) return false;
        if (!PicturePathExists(SelFile, SelectedCatId, true) || AllowDuplicatePictures) return readable();
        return false;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool makeThumbs(const QString& SelFile, const QString& SelectedCatId)
{
    return gatePasses(SelFile, SelectedCatId, [&] { return MeasurePicture(SelFile, nullptr, nullptr); });
}

bool makeThumbs(const QString& SelFile, const QString& SelectedCatId, bool readable)
{
    return gatePasses(SelFile, SelectedCatId, [readable] { return readable; });
}

// ---------------------------------------------------------------------------
// Creation of one product

QString ProductInsertion::GetItemID(const QString& column)
{
    return NextCounterId(column);
}

int ProductInsertion::FunGetSecqId()
{
    const QVariant max = DbConnection.scalar(QStringLiteral("select max(SequenceI) as VarmaxSec from tblPictures"));
    return int(zk::JetVal(NullToDefault(max, QStringLiteral("0")).toString())) + 1;
}

QString ProductInsertion::SeparateFilename1(const QString& path)
{
    return baseNameOf(path);
}

QString ProductInsertion::CategoryDrivenText(const QString& text, qint64 number)
{
    return text + QLatin1Char(' ') + QString::number(number);
}

bool ProductInsertion::chkCodeNameExist(const QString& path, bool code)
{
    const QString base = baseNameOf(path);
    const QString column = code ? QStringLiteral("ItemCode") : QStringLiteral("ItemName");
    const QString word = code ? QStringLiteral("Code") : QStringLiteral("Name");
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
    EnteredValue = ok ? typed : QString();
    if (EnteredValue.isEmpty()) return true;
    return chkCodeNameExist(EnteredValue + QLatin1Char('.'), code);
}

bool ProductInsertion::InsertPictureAsProduct()
{
    NewItemId.clear();
    NewPicturePath.clear();
    m_wrotePicture = false;
    m_wroteThumbnail = false;
    m_thumbnailPath.clear();
    try {
        const bool codeDriven = IsCategoryDriven(ItemCodeRule);
        const bool nameDriven = IsCategoryDriven(ItemNameRule);
        QString typedCode, typedName;
        if (!codeDriven) {
            EnteredValue.clear();
            if (chkCodeNameExist(FilePath, true)) return false;
            typedCode = EnteredValue;
        }
        EnteredValue.clear();
        if (!nameDriven) {
            if (chkCodeNameExist(FilePath, false)) return false;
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
        const int sequence = FunGetSecqId();

        QString itemCode = codeDriven ? CategoryDrivenText(catCode, lastVal)
                                      : (typedCode.isEmpty() ? SeparateFilename1(FilePath) : typedCode);
        QString itemName = nameDriven ? CategoryDrivenText(catName, lastVal)
                                      : (typedName.isEmpty() ? SeparateFilename1(FilePath) : typedName);
        SanitizeFileName(itemCode);
        SanitizeFileName(itemName);

        const int type = GetPictureType(FilePath.toLower());
        QString pictFileName;
        if (type == PictureType::Gif)
            pictFileName = PictureTargetName(FilePath, NewItemId, QStringLiteral("gif"), nullptr);
        else if (type == PictureType::Png)
            pictFileName = PictureTargetName(FilePath, NewItemId, QStringLiteral("png"), nullptr);
        else
            pictFileName = NewItemId + QStringLiteral(".jpg");
        const QString thumbName = NewItemId + QStringLiteral(".jpg");
        NewPicturePath = zk::JoinPath(DataFolderPath, pictFileName);
        const QString thumbFolder = zk::JoinPath(DataFolderPath, DataNames::Thumbnails);
        m_thumbnailPath = zk::JoinPath(thumbFolder, thumbName);

        const qint64 kilobytes = QFileInfo(FilePath).size() / 1024;
        const QString properties = QLocale::system().toString(kilobytes) + QStringLiteral(" Kb");

        DbConnection.execute(
            QStringLiteral("insert into tblPictures (IDPict, SequenceI, ItemCode, ItemName, CoName, CatId, ItemUnit, "
                           "LngTemplateId, DateInDB, Path, PictFileName, OFileName, Properties) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {NewItemId, sequence, itemCode, itemName, itemCode + QLatin1Char(' ') + itemName, SelectedCatId,
             DefaultUnitId, 1, QDateTime::currentDateTime(), FilePath, pictFileName, thumbName, properties});
        PropagateProductChanges(NewItemId);

        // Files that exist before this creation are never removed by its undo.
        m_wrotePicture = !QFileInfo::exists(NewPicturePath);
        if (!StagedPicture.isEmpty() ? !moveStagedFile(StagedPicture, NewPicturePath)
                                     : !ImportProductPicture(FilePath, NewPicturePath, nullptr, nullptr))
            return false;
        if (!QDir().mkpath(thumbFolder)) return false;
        m_wroteThumbnail = !QFileInfo::exists(m_thumbnailPath);
        if (!StagedThumbnail.isEmpty()
                ? !moveStagedFile(StagedThumbnail, m_thumbnailPath)
                : !CopyResizedPicture(NewPicturePath, m_thumbnailPath, nullptr, true, kThumbnailBox, kThumbnailBox,
                                      true, nullptr))
            return false;
        deleteWorkFile(QStringLiteral("psdbmp.bmp"));
        DbConnection.execute(QStringLiteral("update tblCategories set LastVal = LastVal + 1 where IDCat = ?"),
                             {SelectedCatId});
        tx.commit();
        return true;
    } catch (...) {
        ReportError(kLabel, false);
        return false;
    }
}

void ProductInsertion::rbackInsertion()
{
    // The database part of a failed creation was rolled back with its
    // transaction (row, key counter, category counter); what remains are the
    // files it wrote itself.
    if (NewPicturePath.isEmpty() || NewItemId.isEmpty()) return;
    if (m_wroteThumbnail && !m_thumbnailPath.isEmpty() && QFileInfo(m_thumbnailPath).isFile())
        QFile::remove(m_thumbnailPath);
    if (m_wrotePicture && QFileInfo(NewPicturePath).isFile()) QFile::remove(NewPicturePath);
    m_wroteThumbnail = false;
    m_wrotePicture = false;
}

// ---------------------------------------------------------------------------
// The insertion run

ImportRun::ImportRun(ImportPageTable& table, const QString& selectedCatId) : m_table(table), m_catId(selectedCatId)
{
}

void ImportRun::requestStop()
{
    if (ProcessRunning) {
        StopRequest = true;
        ProcessRunning = false;
    }
}

void AddMissingCostRows()
{
    DbConnection.execute(QStringLiteral(
        "insert into CostInfo (PictId) select IDPict from tblPictures p "
        "where not exists (select 1 from CostInfo c where c.PictId = p.IDPict) order by IDPict"));
}

ImportRun::Result ImportRun::run(int listItemCount, const Hooks& hooks)
{
    m_inserted = m_refused = m_failed = 0;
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
    auto finish = [&] {
        wait.restore();
        ProcessRunning = false;
        if (hooks.enableWindow) hooks.enableWindow(true);
    };
    try {
        ResetCategoryCounter(m_catId);
        QTemporaryDir stage(WorkFolderPath.isEmpty() || !QDir().mkpath(WorkFolderPath)
                                ? QDir(QDir::tempPath()).filePath(kStageFolderTemplate)
                                : zk::JoinPath(WorkFolderPath, kStageFolderTemplate));
        const auto noYield = [] {};
        int reached = 0;
        for (int page = firstPage; page <= m_table.PageCount(); ++page) {
            ProcessRunning = true;
            // The ticked files of the page, in slot order: their picture work
            // runs on the pool, their products are made here in that order.
            struct Item {
                int slot = 0;
                QString path, picture, thumbnail;
                bool readable = false;
                bool prepared = false;
            };
            QVector<Item> items;
            for (int slot = 1; slot <= m_table.PageSize(); ++slot) {
                const QString path = m_table.path(page, slot);
                if (path.trimmed().isEmpty() || m_table.flag(page, slot) != QLatin1String("1")) continue;
                Item item;
                item.slot = slot;
                item.path = path;
                if (stage.isValid()) {
                    const QString name = QStringLiteral("%1-%2").arg(page).arg(slot);
                    const int type = GetPictureType(path.toLower());
                    const QString ext = (type == PictureType::Gif || type == PictureType::Png) && KeepGifOriginal
                                            ? QFileInfo(path).suffix().toLower()
                                            : QStringLiteral("jpg");
                    item.picture = stage.filePath(name + QLatin1Char('.') + ext);
                    item.thumbnail = stage.filePath(name + QStringLiteral("-th.jpg"));
                }
                items.append(item);
            }
            auto dropStaged = [](const Item& item) {
                if (!item.picture.isEmpty()) QFile::remove(item.picture);
                if (!item.thumbnail.isEmpty()) QFile::remove(item.thumbnail);
            };

            QVector<PictureWorkPool::Job> jobs(items.size());
            for (int i = 0; i < items.size(); ++i) {
                Item* item = &items[i];
                PictureWorkPool::Job& job = jobs[i];
                if (!item->picture.isEmpty()) {
                    job.decodeBytes = PictureWorkPool::EstimateDecodeBytes(item->path);
                    job.work = [item] {
                        item->prepared =
                            PrepareImportPicture(item->path, item->picture, item->thumbnail, item->readable);
                    };
                }
                job.discard = [item, dropStaged] { dropStaged(*item); };
                job.finish = [this, item, page, ticked, &reached, &hooks, dropStaged](bool workOk) {
                    const QString& path = item->path;
                    if (hooks.fileStarted) hooks.fileStarted(page, path);
                    const bool measured = workOk && !item->picture.isEmpty();
                    const bool passes = hooks.gate ? hooks.gate(path)
                                        : measured ? makeThumbs(path, m_catId, item->readable)
                                                   : makeThumbs(path, m_catId);
                    if (passes) {
                        ProductInsertion creation;
                        creation.FilePath = path;
                        creation.SelectedCatId = m_catId;
                        if (measured && item->prepared) {
                            creation.StagedPicture = item->picture;
                            creation.StagedThumbnail = item->thumbnail;
                        }
                        if (creation.InsertPictureAsProduct()) {
                            ++m_inserted;
                        } else {
                            creation.rbackInsertion();
                            ++m_failed;
                        }
                        m_table.setFlag(page, item->slot, QStringLiteral("0"));
                        if (hooks.fileDone) hooks.fileDone(page, path);
                    } else {
                        ++m_refused;
                    }
                    dropStaged(*item);
                    ++reached;
                    if (hooks.progress && ticked > 0) hooks.progress(double(reached) / double(ticked) * 100.0);
                    for (const QString& name : kRunWorkFiles) deleteWorkFile(name);
                };
            }
            if (hooks.yield) hooks.yield();
            PictureWorkPool pool;
            const PictureWorkPool::Summary summary =
                pool.run(jobs, [this] { return StopRequest; }, hooks.yield ? hooks.yield : std::function<void()>(noYield));
            // Esc ends the page in work; the next page goes on.
            if (summary.stopped || StopRequest) StopRequest = false;
        }
        AddMissingCostRows();
    } catch (...) {
        finish();
        ReportError(kLabel, false);
        return Result::Failed;
    }
    finish();
    return Result::Completed;
}

FolderImportResult ImportFolderIntoCategory(const QString& folder, const QString& catId, const QString& pattern,
                                            const ImportRun::Hooks& hooks)
{
    FolderImportResult result;
    ImportPageTable table;
    table.addInArray(ListImportFiles(folder, pattern));
    result.listed = int(table.FolderFiles().size());
    table.BuildPages(std::max(1, result.listed));
    table.chk_unchkInarray(2, true, 1);
    ImportRun run(table, catId);
    result.result = run.run(result.listed, hooks);
    result.inserted = run.insertedCount();
    result.refused = run.refusedCount();
    result.failed = run.failedCount();
    return result;
}
