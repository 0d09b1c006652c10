#include "core/BackupRestore.h"

#include "core/FileHelpers.h"
#include "core/SchemaUpgrade.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Instance.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QTextStream>

#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString kDatabaseSuffixes[] = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

[[noreturn]] void refuse(const QString& reason)
{
    throw zk::AppError(zk::RuntimeError::PathFileAccess, zk::kRuntimeSource, reason);
}

void ensureFolder(const QString& path)
{
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        zk::throwFileError(path, QStringLiteral("create folder"));
}

// Copies the tree below `from` into `to`; links are skipped, never followed,
// and the running program's own files at the top level stay out.
void copyTree(const QString& from, const QString& to)
{
    ensureFolder(to);
    RestrictToOwner(to);
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        const QString rel = source.relativeFilePath(path);
        if (!rel.contains(QLatin1Char('/')) && IsDataFolderHousekeepingName(info.fileName()))
            continue;
        const QString target = QDir(to).filePath(rel);
        if (info.isDir()) {
            ensureFolder(target);
        } else if (info.isFile()) {
            if (!QFile::copy(path, target))
                zk::throwFileError(target, QStringLiteral("copy"));
            RestrictToOwner(target);
        }
    }
}

QStringList filesBelow(const QString& folder)
{
    QStringList out;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink())
            out << base.relativeFilePath(path);
    }
    out.sort();
    return out;
}

// Tables of a new catalogue: those of the empty database beside the program.
QStringList requiredTables()
{
    QStringList names;
    const QString empty = zk::ProgramPath(DataNames::EmptyDatabase);
    sqlite3* db = nullptr;
    if (QFileInfo(empty).isFile()
        && sqlite3_open_v2(QFile::encodeName(empty).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table' and name not like 'sqlite_%'", -1,
                               &st, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    if (names.isEmpty()) {
        // The tables the start reads, when the empty database is not at hand.
        names = {QStringLiteral("Default"),  QStringLiteral("HUsers"),         QStringLiteral("Label"),
                 QStringLiteral("Person"),   QStringLiteral("TblFAQ"),         QStringLiteral("tblCategories"),
                 QStringLiteral("tblCollection"), QStringLiteral("tblPictures"), QStringLiteral("TblUnitOfMeasure")};
    }
    return names;
}

// --- The journal --------------------------------------------------------

struct PlanEntry {
    QString rel;
    bool existed = false;   // the data folder had a file of that name (it goes to the undo folder)
};

struct Journal {
    QString state;   // "copying", "swapping", "database", "done"
    QString staging;
    QString undo;
    // The catalogue's file name: the undo folder holds a copy of the catalogue
    // under it, made before anything was changed.
    QString database;
    QList<PlanEntry> plan;
};

QString journalPath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(RestoreNames::Journal);
}

void writeJournal(const QString& dataFolder, const Journal& j)
{
    QSaveFile file(journalPath(dataFolder));
    if (!file.open(QIODevice::WriteOnly))
        zk::throwFileError(journalPath(dataFolder), QStringLiteral("write"));
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << "zk-restore 1\n" << "state " << j.state << '\n' << "staging " << j.staging << '\n' << "undo " << j.undo << '\n';
    if (!j.database.isEmpty())
        out << "database " << j.database << '\n';
    for (const PlanEntry& e : j.plan)
        out << (e.existed ? "R " : "N ") << e.rel << '\n';
    out.flush();
    if (!file.commit())
        zk::throwFileError(journalPath(dataFolder), QStringLiteral("write"));
    RestrictToOwner(journalPath(dataFolder));
}

// A relative path of the plan: no way out of the folder it is joined to.
bool safeRelative(const QString& rel)
{
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || rel.contains(QLatin1Char('\\')))
        return false;
    for (const QString& part : rel.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// A staging or undo folder named in a journal: beside the data folder, with
// the expected prefix. Anything else is never touched.
bool ownWorkFolder(const QString& dataFolder, const QString& path, const QString& prefix)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.fileName().startsWith(prefix)
           && QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(dataFolder).absolutePath());
}

bool readJournal(const QString& dataFolder, Journal& j)
{
    QFile file(journalPath(dataFolder));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    if (in.readLine() != QLatin1String("zk-restore 1"))
        return true;   // unreadable: only removed
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("state ")))
            j.state = line.mid(6);
        else if (line.startsWith(QLatin1String("staging ")))
            j.staging = line.mid(8);
        else if (line.startsWith(QLatin1String("undo ")))
            j.undo = line.mid(5);
        else if (line.startsWith(QLatin1String("database ")) && safeRelative(line.mid(9)) && !line.mid(9).contains(QLatin1Char('/')))
            j.database = line.mid(9);
        else if ((line.startsWith(QLatin1String("R ")) || line.startsWith(QLatin1String("N "))) && safeRelative(line.mid(2)))
            j.plan.append({line.mid(2), line.startsWith(QLatin1Char('R'))});
    }
    if (!ownWorkFolder(dataFolder, j.staging, RestoreNames::StagingPrefix))
        j.staging.clear();
    if (!ownWorkFolder(dataFolder, j.undo, RestoreNames::UndoPrefix))
        j.undo.clear();
    return true;
}

// --- The catalogue ------------------------------------------------------

// The catalogue is never renamed or removed while the program runs: another
// program may have it open (the spreadsheet program takes no data-folder
// lock), and a connection that opened the old file before reading from it
// would write that file's pages into the log of the new one. Its content is
// replaced through SQLite's online backup instead, which writes under
// SQLite's own locks as one transaction of the catalogue: every connection
// reads the replaced catalogue from its next statement on, and a kill leaves
// the old content or the new one whole.

// A connection of this module's own; throws with the reason when the file
// does not open.
sqlite3* openRaw(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw zk::AppError(zk::EngineErrorNumber(rc, QString()), zk::kDatabaseSource,
                           QStringLiteral("%1: %2").arg(reason, QDir::toNativeSeparators(path)));
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

struct RawConnection {
    sqlite3* db = nullptr;
    RawConnection(const QString& path, int flags) : db(openRaw(path, flags)) {}
    ~RawConnection() { sqlite3_close(db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
};

int pageSize(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return size;
}

// Replaces the whole content of `to` by that of `from` in one transaction of
// `to` (waiting for its writers as its busy handler does). Throws with the
// reason; `to` is then as it was.
void copyDatabase(sqlite3* to, sqlite3* from, const QString& what)
{
    sqlite3_backup* job = sqlite3_backup_init(to, "main", from, "main");
    int rc = job ? sqlite3_backup_step(job, -1) : sqlite3_errcode(to);
    if (job) {
        const int finished = sqlite3_backup_finish(job);
        rc = rc == SQLITE_DONE ? finished : rc;
    }
    if (rc != SQLITE_OK)
        throw zk::AppError(zk::EngineErrorNumber(rc, QString()), zk::kDatabaseSource,
                           job ? QString::fromUtf8(sqlite3_errstr(rc))
                               : QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(to)), what));
}

// A catalogue in log mode takes a copy only of its own page size: a staged
// database of another one is rebuilt with it first.
void matchPageSize(const QString& stagedDb, int wanted)
{
    RawConnection staged(stagedDb, SQLITE_OPEN_READWRITE);
    if (wanted <= 0 || pageSize(staged.db) == wanted)
        return;
    const QByteArray sql = QByteArrayLiteral("PRAGMA journal_mode=DELETE; PRAGMA page_size=") + QByteArray::number(wanted)
                           + QByteArrayLiteral("; VACUUM");
    if (sqlite3_exec(staged.db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK || pageSize(staged.db) != wanted)
        refuse(QStringLiteral("The backup's database cannot be prepared for the restore: %1")
                   .arg(QString::fromUtf8(sqlite3_errmsg(staged.db))));
}

// Puts the catalogue's content of before the restore back from the undo
// folder into `live` (the program's connection, or one opened here when null).
void putCatalogueBack(const QString& dataFolder, const Journal& j, sqlite3* live)
{
    if (j.database.isEmpty() || j.undo.isEmpty())
        return;
    const QString saved = QDir(j.undo).filePath(j.database);
    if (!QFileInfo(saved).isFile())
        return;
    RawConnection source(saved, SQLITE_OPEN_READWRITE);
    if (live) {
        copyDatabase(live, source.db, saved);
        return;
    }
    RawConnection target(zk::FindCaseInsensitive(QDir(dataFolder).filePath(j.database)), SQLITE_OPEN_READWRITE);
    copyDatabase(target.db, source.db, saved);
}

// Journals of earlier builds moved the catalogue file itself.
bool planMovesDatabase(const Journal& j)
{
    for (const PlanEntry& e : j.plan)
        if (e.rel.compare(DataNames::Database, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void removeDatabaseCompanions(const QString& dataFolder)
{
    const QString db = zk::FindCaseInsensitive(QDir(dataFolder).filePath(DataNames::Database));
    for (const QString& suffix : kDatabaseSuffixes)
        QFile::remove(db + suffix);
}

// Puts the data folder back as it was before the swap, whatever part of the
// plan had been carried out: every file in the undo folder returns, every file
// the swap added is removed. `catalogue`: the catalogue's content may have
// been replaced too and is put back (through `live` when not null).
void rollBack(const QString& dataFolder, const Journal& j, bool catalogue, sqlite3* live = nullptr)
{
    if (catalogue)
        putCatalogueBack(dataFolder, j, live);
    // A catalogue file that was moved: whatever the restored one wrote beside
    // itself belongs to it.
    if (planMovesDatabase(j))
        removeDatabaseCompanions(dataFolder);
    for (auto it = j.plan.crbegin(); it != j.plan.crend(); ++it) {
        const QString target = QDir(dataFolder).filePath(it->rel);
        const QString saved = j.undo.isEmpty() ? QString() : QDir(j.undo).filePath(it->rel);
        const QString staged = j.staging.isEmpty() ? QString() : QDir(j.staging).filePath(it->rel);
        if (!saved.isEmpty() && QFileInfo(saved).isFile()) {
            if (QFileInfo(target).isFile() || QFileInfo(target).isSymLink())
                QFile::remove(target);
            ensureFolder(QFileInfo(target).absolutePath());
            if (!QFile::rename(saved, target))
                zk::throwFileError(target, QStringLiteral("put back"));
        } else if (!it->existed && (staged.isEmpty() || !QFileInfo::exists(staged)) && QFileInfo(target).isFile()) {
            QFile::remove(target);
        }
    }
}

// --- Removing what a restore leaves --------------------------------------

namespace fs = std::filesystem;

// Removes the tree at `root`, deepest first; a link is removed, never
// followed. Returns early, leaving the rest, once a stop is requested.
void removeTree(const fs::path& root, const std::stop_token& stop)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(root, ec);
    if (ec || !fs::exists(status))
        return;
    if (fs::is_directory(status)) {
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (stop.stop_requested())
                return;
            removeTree(it->path(), stop);
        }
    }
    fs::remove(root, ec);
}

// The removals running on their threads. The threads touch nothing of Qt's
// and are stopped and joined when the program ends.
class Remover {
public:
    ~Remover()
    {
        std::vector<std::jthread> threads;
        {
            std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
            for (std::jthread& t : threads)
                t.request_stop();
        }
        m_changed.notify_all();
        threads.clear();   // joins
    }

    void remove(const std::vector<std::string>& folders)
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> mine;
        for (const std::string& folder : folders)
            if (m_taken.insert(folder).second)
                mine.push_back(folder);
        if (mine.empty())
            return;
        // The thread takes the lock before it looks at anything: it counts
        // as running from here on.
        m_threads.emplace_back([this, mine](std::stop_token stop) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, stop, [this] { return !m_held; });
            }
            for (const std::string& folder : mine)
                if (!stop.stop_requested())
                    removeTree(fs::path(folder), stop);
            std::lock_guard lock(m_mutex);
            for (const std::string& folder : mine)
                m_taken.erase(folder);
            --m_running;
            m_changed.notify_all();
        });
        ++m_running;
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running == 0; });
    }

    void hold(bool held)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = held;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<std::jthread> m_threads;
    std::set<std::string> m_taken;   // folders a thread is removing
    int m_running = 0;
    bool m_held = false;
};

Remover& remover()
{
    static Remover instance;
    return instance;
}

// Renames a staging or undo folder aside, beside itself, for the background
// removal. A folder that cannot be renamed is removed here and now.
void setAside(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    const QFileInfo info(folder);
    QString name = info.fileName();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    QString target = zk::JoinPath(info.absolutePath(), RestoreNames::SetAsidePrefix + name);
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = zk::JoinPath(info.absolutePath(), RestoreNames::SetAsidePrefix + name + QLatin1Char('-') + QString::number(n));
    if (!QFile::rename(folder, target))
        QDir(folder).removeRecursively();
}

void removeWork(const QString& dataFolder, const Journal& j)
{
    setAside(j.staging);
    setAside(j.undo);
    QFile::remove(journalPath(dataFolder));
    ClearSetAsideRestoreWork(dataFolder);
}

// True when another connection, of another program, has the database at
// `path` open: in log mode every open connection that has read holds a shared
// lock on the file, and an open write transaction a lock of its own, so a
// connection that asks for the file alone (exclusive locking, an exclusive
// transaction) is refused at once. The data folder's lock does not tell: the
// spreadsheet program opens the catalogue while the main program runs. Being
// the last connection, the probe leaves the database file whole, its log
// copied in. (A connection that has not read yet holds nothing; it reads the
// restored catalogue when it does.)
bool openElsewhere(const QString& path)
{
    sqlite3* probe = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &probe, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(probe);
        return false;   // not for this check to report
    }
    sqlite3_extended_result_codes(probe, 0);
    const int rc = sqlite3_exec(probe, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(probe);
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// A backup folder copied by hand while the program wrote to the catalogue
// holds the newest commits only in the database's log beside it, or an
// unfinished transaction in a rollback journal whose original pages are only
// there. The staged copy (never the backup itself) is opened once with them,
// so that SQLite takes the log in or rolls the journal back, and the log is
// then folded into the database file, which is whole on its own afterwards.
// The log's index (-shm) is never taken: SQLite rebuilds it from the log.
void settleStagedDatabase(const QString& stagedDb, const QString& dbName)
{
    const QString folder = QFileInfo(stagedDb).absolutePath();
    bool companions = false;
    for (const QString& suffix : kDatabaseSuffixes) {
        const QString found = zk::FindCaseInsensitive(zk::JoinPath(folder, dbName + suffix));
        const QString wanted = stagedDb + suffix;
        if (!QFileInfo(found).isFile())
            continue;
        if (suffix == QLatin1String("-shm")) {
            if (!QFile::remove(found))
                zk::throwFileError(found, QStringLiteral("delete"));
            continue;
        }
        if (QFileInfo(found).fileName() != QFileInfo(wanted).fileName() && !QFile::rename(found, wanted))
            zk::throwFileError(wanted, QStringLiteral("rename"));
        companions = true;
    }
    if (!companions || !QFileInfo(stagedDb).isFile())
        return;
    const auto failed = [&](const QString& reason) {
        refuse(QStringLiteral("The backup's database cannot be brought up to date from the log or journal beside it "
                              "(%1).")
                   .arg(reason));
    };
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(stagedDb).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        failed(reason);
    }
    // The first read takes the log in or rolls the journal back; leaving log
    // mode copies the log into the file and removes it.
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master; PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        failed(reason);
    if (QFileInfo::exists(stagedDb + QStringLiteral("-wal")))
        failed(QStringLiteral("the log could not be copied into the database"));
    // A journal that SQLite found not to be needed (not hot) is left by it.
    QFile::remove(stagedDb + QStringLiteral("-journal"));
    QFile::remove(stagedDb + QStringLiteral("-shm"));
}

// A log or rollback journal beside the backup's database must be a file for
// SQLite to read it; a folder of that name would make it fail with no more
// than "disk I/O error". The restore says what is wrong instead.
void refuseCompanionFolders(const QString& images, const QString& dbName)
{
    const struct {
        const char* suffix;
        const char* what;
    } companions[] = {{"-wal", "log"}, {"-journal", "rollback journal"}};
    for (const auto& c : companions) {
        const QString path = zk::FindCaseInsensitive(zk::JoinPath(images, dbName + QLatin1String(c.suffix)));
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            refuse(QStringLiteral("The backup's database has a %1 beside it, %2, that is a folder, not a file. Remove or "
                                  "rename that folder in the backup and restore again.")
                       .arg(QLatin1String(c.what), QDir::toNativeSeparators(path)));
    }
}

void reopenDatabase()
{
    if (!DbConnection.isOpen())
        DbConnection.open(DatabasePath);
}

}  // namespace

bool IsDataFolderHousekeepingName(const QString& fileName)
{
    return fileName == RestoreNames::Journal || fileName == zk::kDataFolderLockName
           || fileName.startsWith(zk::kDataFolderLockName);
}

void CheckRestorableDatabase(const QString& databasePath)
{
    if (!QFileInfo(databasePath).isFile())
        refuse(QStringLiteral("The backup holds no database (%1).").arg(QDir::toNativeSeparators(databasePath)));
    try {
        zk::Connection probe;
        probe.open(databasePath);
        const QString verdict = probe.scalar(QStringLiteral("pragma integrity_check")).toString();
        if (verdict.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) {
            // The first finding, past the heading that names the database.
            QString finding;
            for (const QString& line : verdict.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.startsWith(QLatin1String("***"))) {
                    finding = line.trimmed();
                    break;
                }
            refuse(QStringLiteral("The backup's database is damaged (%1).")
                       .arg(finding.isEmpty() ? verdict.trimmed() : finding));
        }
        zk::UpgradeSchema(probe);
        QSet<QString> present;
        zk::Recordset rs = probe.query(QStringLiteral("select name from sqlite_master where type = 'table'"));
        for (; !rs.eof(); rs.moveNext())
            present.insert(rs.text(QStringLiteral("name")).toLower());
        QStringList missing;
        for (const QString& table : requiredTables())
            if (!present.contains(table.toLower()))
                missing << table;
        probe.close();
        if (!missing.isEmpty())
            refuse(QStringLiteral("The backup's database is not a catalogue: it lacks the table%1 %2.")
                       .arg(missing.size() > 1 ? QStringLiteral("s") : QString(), missing.mid(0, 5).join(QStringLiteral(", "))));
    } catch (const zk::AppError& e) {
        if (e.source() == zk::kRuntimeSource && e.number() == zk::RuntimeError::PathFileAccess)
            throw;
        refuse(QStringLiteral("The backup's database cannot be read: %1").arg(e.description()));
    }
}

void RestoreBackupFolder(const QString& backupFolder, const std::function<void(int, int)>& progress)
{
    const QString images = zk::FindCaseInsensitive(zk::JoinPath(backupFolder, DataNames::BackupImages));
    if (!QFileInfo(images).isDir())
        zk::throwFileError(images, QStringLiteral("find the backup"));
    const QString data = DataFolderPath;
    const QString parent = QFileInfo(data).absolutePath();
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    Journal j;
    j.state = QStringLiteral("copying");
    j.staging = zk::JoinPath(parent, RestoreNames::StagingPrefix + stamp);
    j.undo = zk::JoinPath(parent, RestoreNames::UndoPrefix + stamp);

    // 1. The whole backup is copied beside the data folder and its database
    // checked there; the data folder is untouched.
    const QString dbName = QFileInfo(DatabasePath).fileName().isEmpty() ? DataNames::Database
                                                                        : QFileInfo(DatabasePath).fileName();
    refuseCompanionFolders(images, dbName);
    try {
        writeJournal(data, j);
        copyTree(images, j.staging);
        // The staged database takes the spelling the data folder uses.
        const QString stagedDb = zk::FindCaseInsensitive(zk::JoinPath(j.staging, dbName));
        const QString wanted = zk::JoinPath(j.staging, dbName);
        if (QFileInfo(stagedDb).isFile() && stagedDb != wanted && !QFile::rename(stagedDb, wanted))
            zk::throwFileError(wanted, QStringLiteral("rename"));
        settleStagedDatabase(wanted, dbName);
        CheckRestorableDatabase(wanted);
        // The check's connection folded its log in when it closed; what is
        // left beside the staged database is not to be swapped in.
        for (const QString& suffix : kDatabaseSuffixes)
            QFile::remove(wanted + suffix);
    } catch (...) {
        removeWork(data, j);
        throw;
    }

    // 2. Another program that has the catalogue open (or is writing to it)
    // keeps it: the restore refuses. The program's own connection is closed
    // for the probe only.
    DbConnection.close();
    const QString liveDb = zk::JoinPath(data, dbName);
    if ((QFileInfo(liveDb).isFile() && openElsewhere(liveDb)) || QFileInfo(liveDb + QStringLiteral("-wal")).size() > 0) {
        removeWork(data, j);
        reopenDatabase();
        refuse(QStringLiteral("The catalogue is open in another program (the spreadsheet program, say); nothing was "
                              "restored. Close the catalogue there and restore again."));
    }
    const QString stagedDb = zk::JoinPath(j.staging, dbName);
    bool catalogueCopied = false;
    try {
        if (QFileInfo(DatabasePath).isFile())
            DbConnection.open(DatabasePath);
        else
            DbConnection.openOrCreate(DatabasePath);   // the data folder had lost it: the backup's becomes it
        // 3. The catalogue as it is now goes to the undo folder (a consistent
        // copy through the program's connection).
        ensureFolder(j.undo);
        RestrictToOwner(j.undo);
        {
            RawConnection saved(zk::JoinPath(j.undo, dbName), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            copyDatabase(saved.db, DbConnection.handle(), liveDb);
        }
        RestrictToOwner(zk::JoinPath(j.undo, dbName));
        j.database = dbName;

        // 4. Swap: every other file of the backup replaces the data folder's
        // file of the same name, whose old copy goes to the undo folder. Files
        // the backup lacks stay.
        for (const QString& rel : filesBelow(j.staging)) {
            if (rel == dbName)
                continue;
            const QFileInfo target(zk::JoinPath(data, rel));
            j.plan.append({rel, target.exists() || target.isSymLink()});
        }
        j.state = QStringLiteral("swapping");
        writeJournal(data, j);
        const int total = int(j.plan.size()) + 1;
        int done = 0;
        for (const PlanEntry& e : j.plan) {
            const QString target = zk::JoinPath(data, e.rel);
            if (e.existed) {
                const QString saved = zk::JoinPath(j.undo, e.rel);
                ensureFolder(QFileInfo(saved).absolutePath());
                if (!QFile::rename(target, saved))
                    zk::throwFileError(target, QStringLiteral("move"));
            }
            ensureFolder(QFileInfo(target).absolutePath());
            if (!QFile::rename(zk::JoinPath(j.staging, e.rel), target))
                zk::throwFileError(target, QStringLiteral("move"));
            ++done;
            if (progress)
                progress(done, total);
        }

        // 5. The backup's database becomes the catalogue's content, synced
        // to disk before the journal calls the restore done.
        matchPageSize(stagedDb, pageSize(DbConnection.handle()));
        j.state = QStringLiteral("database");
        writeJournal(data, j);
        {
            RawConnection source(stagedDb, SQLITE_OPEN_READWRITE);
            sqlite3_exec(DbConnection.handle(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            const auto normal = qScopeGuard(
                [] { sqlite3_exec(DbConnection.handle(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); });
            copyDatabase(DbConnection.handle(), source.db, stagedDb);
            catalogueCopied = true;
        }
        if (progress)
            progress(total, total);
        // 6. The restored catalogue must read before the old one is let go.
        zk::UpgradeSchema(DbConnection);
        DbConnection.scalar(QStringLiteral("select count(*) from tblPictures"));
        j.state = QStringLiteral("done");
        writeJournal(data, j);
    } catch (...) {
        try {
            rollBack(data, j, catalogueCopied, DbConnection.isOpen() ? DbConnection.handle() : nullptr);
            removeWork(data, j);
        } catch (...) {
            // The journal stays: the next start finishes the roll-back.
        }
        reopenDatabase();
        throw;
    }
    removeWork(data, j);
}

void ClearSetAsideRestoreWork(const QString& dataFolder)
{
    const QDir parent(QFileInfo(dataFolder).absolutePath());
    std::vector<std::string> folders;
    const QFileInfoList found = parent.entryInfoList({RestoreNames::SetAsidePrefix + QLatin1Char('*')},
                                                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : found)
        if (info.fileName().startsWith(RestoreNames::SetAsidePrefix))
            folders.push_back(QFile::encodeName(info.absoluteFilePath()).toStdString());
    if (!folders.empty())
        remover().remove(folders);
}

void WaitForRestoreWorkRemoval()
{
    remover().wait();
}

void HoldRestoreWorkRemoval(bool hold)
{
    remover().hold(hold);
}

InterruptedRestore FinishInterruptedRestore(const QString& dataFolder)
{
    // What an earlier start had not finished removing.
    ClearSetAsideRestoreWork(dataFolder);
    if (!QFileInfo(journalPath(dataFolder)).isFile())
        return InterruptedRestore::None;
    Journal j;
    if (!readJournal(dataFolder, j))
        return InterruptedRestore::None;
    // "swapping" had not touched the catalogue's content yet; "database" may
    // have replaced it. "copying" left only the staging folder and the undo
    // copy; "done" only the old files.
    if (j.state == QLatin1String("swapping") || j.state == QLatin1String("database"))
        rollBack(dataFolder, j, j.state == QLatin1String("database"));
    removeWork(dataFolder, j);
    const bool undone = j.state == QLatin1String("copying") || j.state == QLatin1String("swapping")
                        || j.state == QLatin1String("database");
    return undone ? InterruptedRestore::RolledBack : InterruptedRestore::Cleared;
}
