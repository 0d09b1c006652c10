// A restore that dies in the middle of its swap is rolled back by the next
// start: the data folder is exactly as before, nothing of the work is left.
#include "CoreTestEnv.h"

#include "app/ZomeleKalto/MainModule.h"
#include "core/BackupRestore.h"
#include "core/SharedState.h"
#include "core/frmLogin.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <sqlite3.h>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file below `folder` with its content, the database left out.
QMap<QString, QByteArray> filesOf(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        if (!rel.startsWith(DataNames::Database))
            out.insert(rel, CoreTestEnv::readFile(path));
    }
    return out;
}

// A backup of the open catalogue (one product, 'dc-old', and a.jpg "old a")
// with the product renamed 'dc-new' and a.jpg "new a"; the program's
// connection is open again on the catalogue. Returns the backup folder.
QString BackupWithChanges(CoreTestEnv& env)
{
    const QString data = env.dataFolder();
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict) values ('dc-old')"));
    write(data + QStringLiteral("/a.jpg"), "old a");
    const QString backup = env.path(QStringLiteral("backups/01-Jan-2024"));
    const QString images = backup + QStringLiteral("/Images");
    QDir().mkpath(images);
    DbConnection.close();
    if (!QFile::copy(DatabasePath, images + QStringLiteral("/thumbs.mdb")))
        qFatal("cannot copy the catalogue into the backup");
    {
        zk::Connection db;
        db.open(images + QStringLiteral("/thumbs.mdb"));
        db.execute(QStringLiteral("update tblPictures set IDPict = 'dc-new'"));
    }
    write(images + QStringLiteral("/a.jpg"), "new a");
    DbConnection.open(DatabasePath);
    return backup;
}

// Every file below `folder` with its content.
QMap<QString, QByteArray> allFilesOf(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(base.relativeFilePath(path), CoreTestEnv::readFile(path));
    }
    return out;
}

bool exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    qWarning("%s: %s", sql, sqlite3_errmsg(db));
    return false;
}

// The backup's database as a copy by hand of a catalogue that a program was
// writing to: `running` is written to and, its connection still open, its
// file and the files beside it are copied over the backup's. "log": one
// more product ('dc-log') committed but only in the log; "journal": a large
// transaction half written into the file, its old pages in a hot journal.
void handCopyWhileWriting(const QString& backupDb, const QString& running, const QString& companion)
{
    QVERIFY(QFile::copy(backupDb, running));
    zk::Connection program;   // the catalogue's triggers call the program's functions
    program.open(running);
    sqlite3* db = program.handle();
    QStringList suffixes;
    if (companion == QLatin1String("log")) {
        QVERIFY(exec(db, "pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                         "insert into tblPictures (IDPict) values ('dc-log')"));
        suffixes = {QStringLiteral("-wal"), QStringLiteral("-shm")};
    } else {
        QVERIFY(exec(db, "pragma journal_mode=delete; pragma cache_size=10; begin;"
                         "update tblPictures set IDPict = 'dc-half';"
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                         "insert into tblPictures (IDPict, ItemName) select 'dc-half-' || i, printf('%0200d', i) from n"));
        suffixes = {QStringLiteral("-journal")};
    }
    for (const QString& suffix : QStringList{QString()} + suffixes) {
        QVERIFY2(QFileInfo(running + suffix).size() > 0, qPrintable(suffix));
        QFile::remove(backupDb + suffix);
        QVERIFY(QFile::copy(running + suffix, backupDb + suffix));
    }
    if (companion != QLatin1String("log"))
        QVERIFY(exec(db, "rollback"));
}

// Restores `backup` while the helper program `helper` has the catalogue open
// (it says "ready" once it has), then sends it `command` and checks that it
// answers `answer`. What the restore said when it refused, else empty.
QString RestoreBesideOtherProgram(const QString& backup, const char* helper, const QByteArray& command,
                                  const QByteArray& answer)
{
    QProcess other;
    other.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(helper)));
    other.setArguments({DatabasePath, QStringLiteral("dc-other")});
    other.start();
    if (!other.waitForStarted(60000)) {
        QTest::qFail(qPrintable(other.errorString()), __FILE__, __LINE__);
        return {};
    }
    while (!other.canReadLine() && other.state() == QProcess::Running)
        other.waitForReadyRead(1000);
    if (other.readLine().trimmed() != "ready") {
        QTest::qFail("the other program did not open the catalogue", __FILE__, __LINE__);
        return {};
    }
    QString refusal;
    try {
        RestoreBackupFolder(backup);
    } catch (const zk::AppError& e) {
        refusal = e.description();
    }
    other.write(command + '\n');
    other.closeWriteChannel();
    if (!other.waitForFinished(60000) || other.exitCode() != 0 || other.readAll().trimmed() != answer)
        QTest::qFail(qPrintable(QStringLiteral("the other program did not answer %1: %2")
                                    .arg(QString::fromLatin1(answer), QString::fromLocal8Bit(other.readAllStandardError()))),
                     __FILE__, __LINE__);
    return refusal;
}

// The backup of killedSwapIsRolledBack: the catalogue with other rows and
// 24 other files (a.jpg, Th_Images/t.jpg and 22 new ones).
QString BackupOfManyFiles(CoreTestEnv& env)
{
    const QString data = env.dataFolder();
    write(data + QStringLiteral("/Th_Images/t.jpg"), "old t");
    write(data + QStringLiteral("/only-here.jpg"), "kept");
    const QString backup = BackupWithChanges(env);
    DbConnection.close();
    const QString images = backup + QStringLiteral("/Images");
    write(images + QStringLiteral("/Th_Images/t.jpg"), "new t");
    for (int i = 0; i < 22; ++i)
        write(images + QStringLiteral("/n%1.jpg").arg(i), "new");
    return backup;
}

// Runs a restore of `backup` over `data` in another process that is killed
// after `killAfter` steps of the swap.
void RestoreKilledAfter(const QString& data, const QString& backup, int killAfter)
{
    QProcess child;
    child.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("restore_kill_helper")));
    child.setArguments({data, backup, QString::number(killAfter)});
    child.start();
    QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFile::exists(data + QLatin1Char('/') + RestoreNames::Journal));
}

}  // namespace

class TestRestore : public QObject {
    Q_OBJECT
private slots:
    void killedSwapIsRolledBack_data();
    void killedSwapIsRolledBack();
    void startAfterAKilledRestoreTellsIt();
    void backupWithItsLogOrJournalBeside_data();
    void backupWithItsLogOrJournalBeside();
    void lockedRestoredCatalogueIsRolledBackAndReported();
    void catalogueOpenInAnotherProgramIsNotReplaced();
    void catalogueOpenedUnreadElsewhereGetsTheRestoredOne_data();
    void catalogueOpenedUnreadElsewhereGetsTheRestoredOne();
    void startGoesOnWhileALargeLeftoverIsCleared_data();
    void startGoesOnWhileALargeLeftoverIsCleared();
    void companionThatIsAFolderIsNamed_data();
    void companionThatIsAFolderIsNamed();
};

void TestRestore::killedSwapIsRolledBack_data()
{
    QTest::addColumn<int>("killAfter");
    // The backup holds the database and 24 files: 24 moves, then the
    // database's copy into the catalogue.
    QTest::newRow("first file") << 1;
    QTest::newRow("middle") << 12;
    QTest::newRow("every file moved") << 24;
    QTest::newRow("database copied") << 25;
}

void TestRestore::killedSwapIsRolledBack()
{
    QFETCH(int, killAfter);
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString backup = BackupOfManyFiles(env);
    const QMap<QString, QByteArray> before = filesOf(data);
    const QStringList besideBefore = QDir(QFileInfo(data).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    RestoreKilledAfter(data, backup, killAfter);
    if (QTest::currentTestFailed())
        return;

    // The next start, before it opens the database.
    QCOMPARE(FinishInterruptedRestore(data), InterruptedRestore::RolledBack);
    QCOMPARE(filesOf(data), before);
    WaitForRestoreWorkRemoval();
    QCOMPARE(QDir(QFileInfo(data).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             besideBefore);
    DbConnection.open(DatabasePath);
    QCOMPARE(DbConnection.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDPict) from tblPictures")).toString(),
             QStringLiteral("dc-old"));
    QCOMPARE(FinishInterruptedRestore(data), InterruptedRestore::None);   // nothing left to do
}

void TestRestore::startAfterAKilledRestoreTellsIt()
{
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString backup = BackupOfManyFiles(env);
    const QMap<QString, QByteArray> before = filesOf(data);
    RestoreKilledAfter(data, backup, 25);   // the backup's database copied into the catalogue
    if (QTest::currentTestFailed())
        return;

    QFile ini(env.programFolder() + QStringLiteral("/dataCatalog.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("\"" + data.toUtf8() + "\"\r\n");
    ini.close();
    StartHooks hooks;
    hooks.driveLogin = [](frmLogin& login) { login.CmdOperations_Click(2); };   // as a guest
    QCOMPARE(Main(hooks), StartOutcome::ShowSplash);

    QCOMPARE(env.prompts().messages(),
             QStringList{QStringLiteral("The last restore of a backup did not finish. The catalogue and the data folder are "
                                        "as they were before it; restore the backup again if you still want it.")});
    QCOMPARE(env.prompts().records().first().icon, zk::MsgIcon::Exclamation);
    QMap<QString, QByteArray> after = filesOf(data);
    after.removeIf([](const auto& file) { return IsDataFolderHousekeepingName(file.key()); });   // the start's lock
    QCOMPARE(after, before);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDPict) from tblPictures")).toString(),
             QStringLiteral("dc-old"));
}

void TestRestore::backupWithItsLogOrJournalBeside_data()
{
    QTest::addColumn<QString>("companion");
    QTest::addColumn<QString>("products");   // in the catalogue after the restore
    // The commit only in the log is restored with the rest.
    QTest::newRow("log") << "log" << "dc-log,dc-new";
    // The half-written transaction is rolled back: the backup as it was
    // at its last commit is restored.
    QTest::newRow("hot journal") << "journal" << "dc-new";
}

void TestRestore::backupWithItsLogOrJournalBeside()
{
    QFETCH(QString, companion);
    QFETCH(QString, products);
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString backup = BackupWithChanges(env);
    const QString backupDb = backup + QStringLiteral("/Images/thumbs.mdb");
    QDir().mkpath(env.path(QStringLiteral("running")));
    handCopyWhileWriting(backupDb, env.path(QStringLiteral("running/thumbs.mdb")), companion);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QByteArray> backupBefore = allFilesOf(backup);

    try {
        RestoreBackupFolder(backup);
    } catch (const zk::AppError& e) {
        QFAIL(qPrintable(e.description()));
    }
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDPict) from (select IDPict from tblPictures order by 1)"))
                 .toString(),
             products);
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/a.jpg")), QByteArray("new a"));
    // Nothing of the backup's log or journal came into the data folder, and
    // the backup itself was only read.
    QVERIFY(!QFile::exists(DatabasePath + QStringLiteral("-journal")));
    QCOMPARE(allFilesOf(backup), backupBefore);
}

void TestRestore::lockedRestoredCatalogueIsRolledBackAndReported()
{
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString backup = BackupWithChanges(env);
    const QMap<QString, QByteArray> before = filesOf(data);

    // Once the files are swapped, another program holds a write transaction
    // on the catalogue: the backup's database cannot be copied into it.
    sqlite3* other = nullptr;
    try {
        RestoreBackupFolder(backup, [&](int done, int total) {
            if (done != total - 1)
                return;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(DatabasePath).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        });
        QFAIL("the restore reported success on a catalogue it could not open");
    } catch (const zk::AppError& e) {
        QCOMPARE(e.description(), QStringLiteral("database is locked"));
    }
    QVERIFY(other);
    sqlite3_close(other);

    // The old catalogue is back, and the program's connection is open on it.
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDPict) from tblPictures")).toString(),
             QStringLiteral("dc-old"));
    QCOMPARE(filesOf(data), before);
    QVERIFY(!QFile::exists(data + QLatin1Char('/') + RestoreNames::Journal));
}

void TestRestore::catalogueOpenInAnotherProgramIsNotReplaced()
{
    // Another program (the spreadsheet program takes no data-folder lock) has
    // the catalogue open in a write transaction: the restore refuses, leaves
    // the data folder as it was, and what that program commits afterwards is
    // in the catalogue the main program has open again.
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString backup = BackupWithChanges(env);
    const QMap<QString, QByteArray> before = filesOf(data);

    const QString refusal = RestoreBesideOtherProgram(backup, "catalogue_writer_helper", "commit", "committed");
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(refusal.contains(QLatin1String("open in another program")), qPrintable(refusal));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDPict) from (select IDPict from tblPictures order by 1)"))
                 .toString(),
             QStringLiteral("dc-old,dc-other"));
    QCOMPARE(filesOf(data), before);
    QVERIFY(!QFile::exists(data + QLatin1Char('/') + RestoreNames::Journal));
    const QStringList work = QDir(QFileInfo(data).absolutePath())
                                 .entryList({RestoreNames::StagingPrefix + QLatin1Char('*'), RestoreNames::UndoPrefix + QLatin1Char('*')},
                                            QDir::AllEntries | QDir::Hidden);
    QCOMPARE(work, QStringList());
}

void TestRestore::catalogueOpenedUnreadElsewhereGetsTheRestoredOne_data()
{
    QTest::addColumn<bool>("otherPageSize");   // the backup's database has pages of another size
    QTest::newRow("same page size") << false;
    QTest::newRow("other page size") << true;
}

void TestRestore::catalogueOpenedUnreadElsewhereGetsTheRestoredOne()
{
    // Another program has opened the catalogue but not read from it, so it
    // holds no lock; it writes one product once the restore is over. Its row
    // must land in the restored catalogue, and nothing of the catalogue as it
    // was before the restore may come back.
    QFETCH(bool, otherPageSize);
    CoreTestEnv env;
    env.openDatabase();
    const QString backup = BackupWithChanges(env);
    const QString backupDb = backup + QStringLiteral("/Images/thumbs.mdb");
    if (otherPageSize) {
        const int live = DbConnection.scalar(QStringLiteral("pragma page_size")).toInt();
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(backupDb).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QByteArray sql = "pragma journal_mode=delete; pragma page_size=" + QByteArray::number(live == 1024 ? 8192 : 1024)
                               + "; vacuum";
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The catalogue grows after the backup: its layout is no longer the backup's.
    DbConnection.beginTransaction();
    for (int i = 0; i < 3000; ++i)
        DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, ItemName) values (?, ?)"),
                             {QStringLiteral("after-%1").arg(i), QString(120, QLatin1Char('x'))});
    DbConnection.commitTransaction();

    const QString refusal = RestoreBesideOtherProgram(backup, "catalogue_late_writer_helper", "write", "written");
    if (QTest::currentTestFailed())
        return;

    const QString products = QStringLiteral("select group_concat(IDPict) from (select IDPict from tblPictures "
                                            "where IDPict not like 'after-%' order by 1)");
    const QString later = QStringLiteral("select count(*) from tblPictures where IDPict like 'after-%'");
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    if (!refusal.isEmpty()) {
        QVERIFY2(refusal.contains(QLatin1String("open in another program")), qPrintable(refusal));
        QCOMPARE(DbConnection.scalar(products).toString(), QStringLiteral("dc-old,dc-other"));
        QCOMPARE(DbConnection.scalar(later).toInt(), 3000);
        return;
    }
    // The program's own connection and the next start's read the same.
    for (int pass = 0; pass < 2; ++pass) {
        QCOMPARE(DbConnection.scalar(products).toString(), QStringLiteral("dc-new,dc-other"));
        QCOMPARE(DbConnection.scalar(later).toInt(), 0);
        QCOMPARE(DbConnection.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        DbConnection.close();
        DbConnection.open(DatabasePath);
    }
}

QTEST_MAIN(TestRestore)
// What a restore leaves beside the data folder (a staging copy of a whole
// picture library) is set aside at once and removed in the background: the
// start does not wait for it, and once the removal has run nothing is left.
void TestRestore::startGoesOnWhileALargeLeftoverIsCleared_data()
{
    QTest::addColumn<bool>("journal");   // a journal names the leftover, else an earlier start set it aside
    QTest::newRow("restore cut short while copying") << true;
    QTest::newRow("half cleared by an earlier start") << false;
}

void TestRestore::startGoesOnWhileALargeLeftoverIsCleared()
{
    QFETCH(bool, journal);
    CoreTestEnv env;
    env.openDatabase();
    DbConnection.close();
    const QString data = env.dataFolder();
    const QDir beside(QFileInfo(data).absolutePath());
    const QString leftover = beside.filePath(journal ? RestoreNames::StagingPrefix + QStringLiteral("1700000000000")
                                                     : RestoreNames::SetAsidePrefix + QStringLiteral("restore-staging-1"));
    constexpr int kFolders = 20, kFilesPerFolder = 100;
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = QStringLiteral("%1/Th_Images/%2").arg(leftover).arg(f);
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QFile file(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    if (journal) {
        const QString undo = beside.filePath(RestoreNames::UndoPrefix + QStringLiteral("1700000000000"));
        write(data + QLatin1Char('/') + RestoreNames::Journal,
              "zk-restore 1\nstate copying\nstaging " + leftover.toUtf8() + "\nundo " + undo.toUtf8() + "\n");
    }
    QFile ini(env.programFolder() + QStringLiteral("/dataCatalog.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("\"" + data.toUtf8() + "\"\r\n");
    ini.close();
    // The files in the folders beside the data folder that a restore left.
    const auto filesBeside = [&] {
        int n = 0;
        for (const QString& top : beside.entryList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            for (QDirIterator it(beside.filePath(top), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
                it.next();
                ++n;
            }
        return n;
    };
    QCOMPARE(filesBeside(), kFolders * kFilesPerFolder);

    // The start, while the removal is held: it goes on to the splash.
    HoldRestoreWorkRemoval(true);
    auto release = qScopeGuard([] { HoldRestoreWorkRemoval(false); });
    StartHooks hooks;
    hooks.driveLogin = [](frmLogin& login) { login.CmdOperations_Click(2); };   // as a guest
    QCOMPARE(Main(hooks), StartOutcome::ShowSplash);
    QVERIFY(DbConnection.isOpen());
    QVERIFY(!QFile::exists(data + QLatin1Char('/') + RestoreNames::Journal));
    QVERIFY(!QFileInfo::exists(beside.filePath(RestoreNames::StagingPrefix + QStringLiteral("1700000000000"))));
    QCOMPARE(filesBeside(), kFolders * kFilesPerFolder);   // not one removed yet

    release.dismiss();
    HoldRestoreWorkRemoval(false);
    WaitForRestoreWorkRemoval();
    QCOMPARE(beside.entryList({QStringLiteral(".restore-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(FinishInterruptedRestore(data), InterruptedRestore::None);
}

// A log or journal beside the backup's database that is a folder is named,
// and nothing is restored.
void TestRestore::companionThatIsAFolderIsNamed_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("what");
    QTest::newRow("log") << "-wal" << "log";
    QTest::newRow("journal") << "-journal" << "rollback journal";
}

void TestRestore::companionThatIsAFolderIsNamed()
{
    QFETCH(QString, suffix);
    QFETCH(QString, what);
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString backup = BackupWithChanges(env);
    const QString folder = backup + QStringLiteral("/Images/thumbs.mdb") + suffix;
    write(folder + QStringLiteral("/inside"), "x");
    const QMap<QString, QByteArray> before = filesOf(data);
    const QStringList besideBefore = QDir(QFileInfo(data).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QString refusal;
    try {
        RestoreBackupFolder(backup);
    } catch (const zk::AppError& e) {
        refusal = e.description();
    }
    QCOMPARE(refusal, QStringLiteral("The backup's database has a %1 beside it, %2, that is a folder, not a file. Remove "
                                     "or rename that folder in the backup and restore again.")
                          .arg(what, QDir::toNativeSeparators(folder)));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDPict) from tblPictures")).toString(),
             QStringLiteral("dc-old"));
    QCOMPARE(filesOf(data), before);
    WaitForRestoreWorkRemoval();
    QCOMPARE(QDir(QFileInfo(data).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             besideBefore);
}

#include "tst_restore.moc"
