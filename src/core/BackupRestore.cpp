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
#include <QSet>
#include <QTextStream>

#include <sqlite3.h>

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
    QString state;   // "copying", "swapping", "done"
    QString staging;
    QString undo;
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
        else if ((line.startsWith(QLatin1String("R ")) || line.startsWith(QLatin1String("N "))) && safeRelative(line.mid(2)))
            j.plan.append({line.mid(2), line.startsWith(QLatin1Char('R'))});
    }
    if (!ownWorkFolder(dataFolder, j.staging, RestoreNames::StagingPrefix))
        j.staging.clear();
    if (!ownWorkFolder(dataFolder, j.undo, RestoreNames::UndoPrefix))
        j.undo.clear();
    return true;
}

void removeDatabaseCompanions(const QString& dataFolder)
{
    const QString db = zk::FindCaseInsensitive(QDir(dataFolder).filePath(DataNames::Database));
    for (const QString& suffix : kDatabaseSuffixes)
        QFile::remove(db + suffix);
}

// Puts the data folder back as it was before the swap, whatever part of the
// plan had been carried out: every file in the undo folder returns, every file
// the swap added is removed.
void rollBack(const QString& dataFolder, const Journal& j)
{
    // Whatever the restored database wrote beside itself belongs to it.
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

void removeWork(const QString& dataFolder, const Journal& j)
{
    if (!j.staging.isEmpty())
        QDir(j.staging).removeRecursively();
    if (!j.undo.isEmpty())
        QDir(j.undo).removeRecursively();
    QFile::remove(journalPath(dataFolder));
}

// True when another connection, of another program, has the database at
// `path` open: in log mode every open connection holds a shared lock on the
// file, and an open write transaction a lock of its own, so a connection that
// asks for the file alone (exclusive locking, an exclusive transaction) is
// refused at once. The data folder's lock does not tell: the spreadsheet
// program opens the catalogue while the main program runs. Being the last
// connection, the probe leaves the database file whole, its log copied in.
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
        if (verdict.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
            refuse(QStringLiteral("The backup's database is damaged: %1").arg(verdict.section(QLatin1Char('\n'), 0, 0)));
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
        zk::throwFileError(images, QStringLiteral("restore"));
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
    try {
        writeJournal(data, j);
        copyTree(images, j.staging);
        // The staged database takes the spelling the data folder uses.
        const QString stagedDb = zk::FindCaseInsensitive(zk::JoinPath(j.staging, dbName));
        const QString wanted = zk::JoinPath(j.staging, dbName);
        if (QFileInfo(stagedDb).isFile() && stagedDb != wanted && !QFile::rename(stagedDb, wanted))
            zk::throwFileError(wanted, QStringLiteral("rename"));
        for (const QString& suffix : kDatabaseSuffixes)
            QFile::remove(wanted + suffix);   // a backup holds its database whole
        CheckRestorableDatabase(wanted);
        for (const QString& suffix : kDatabaseSuffixes)
            QFile::remove(wanted + suffix);
    } catch (...) {
        removeWork(data, j);
        throw;
    }

    // 2. Swap: every file of the backup replaces the data folder's file of the
    // same name, whose old copy goes to the undo folder. Files the backup lacks stay.
    // Another program that has the catalogue open (or is writing to it) would
    // go on with the old file under the restored one and lose what it writes.
    DbConnection.close();
    const QString liveDb = zk::JoinPath(data, dbName);
    if ((QFileInfo(liveDb).isFile() && openElsewhere(liveDb)) || QFileInfo(liveDb + QStringLiteral("-wal")).size() > 0) {
        removeWork(data, j);
        reopenDatabase();
        refuse(QStringLiteral("The catalogue is open in another program (the spreadsheet program, say); nothing was "
                              "restored. Close the catalogue there and restore again."));
    }
    for (const QString& rel : filesBelow(j.staging)) {
        const QFileInfo target(zk::JoinPath(data, rel));
        j.plan.append({rel, target.exists() || target.isSymLink()});
    }
    try {
        j.state = QStringLiteral("swapping");
        writeJournal(data, j);
        const int total = int(j.plan.size());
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
        // 3. The restored catalogue must open before the old one is let go.
        DbConnection.open(DatabasePath);
        zk::UpgradeSchema(DbConnection);
        DbConnection.scalar(QStringLiteral("select count(*) from tblPictures"));
        j.state = QStringLiteral("done");
        writeJournal(data, j);
    } catch (...) {
        DbConnection.close();
        try {
            rollBack(data, j);
            removeWork(data, j);
        } catch (...) {
            // The journal stays: the next start finishes the roll-back.
        }
        reopenDatabase();
        throw;
    }
    removeWork(data, j);
}

bool FinishInterruptedRestore(const QString& dataFolder)
{
    if (!QFileInfo(journalPath(dataFolder)).isFile())
        return false;
    Journal j;
    if (!readJournal(dataFolder, j))
        return false;
    if (j.state == QLatin1String("swapping"))
        rollBack(dataFolder, j);
    // "copying" left only the staging folder; "done" only the old files.
    removeWork(dataFolder, j);
    return true;
}
