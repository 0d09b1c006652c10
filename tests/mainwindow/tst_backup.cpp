// Backup of the data folder into <chosen>/<dd-MMM-yyyy>/Images and the main
// window's restore.
#include "BrowserFixture.h"
#include "PinnedLocale.h"

#include "core/BackupRestore.h"
#include "core/SharedState.h"
#include "core/frmLogin.h"
#include "mainwindow/Backup.h"
#include "mainwindow/MDIFormCat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>

#include <sys/mount.h>

namespace {

// Missing parent folders are made first, so nested paths work. A failed QVERIFY leaves just this
// helper: the test is marked failed, but its caller runs on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so comparing with a non-empty text also proves that
// the file exists.
QByteArray read(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Opens the given file on a connection of its own, so the count comes from that copy and not from
// the live DbConnection.
int basketRows(const QString& database)
{
    zk::Connection db;
    db.open(database);
    return db.scalar(QStringLiteral("select count(*) from Enquiry")).toInt();
}

}  // namespace

// Each test makes its own BrowserFixture, queues answers for the prompts and then calls the
// command or BackupDataFolder directly. Results are judged by the files on disk, the recorded
// prompts and the state of DbConnection.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void folderName();
    void backupLayout();
    void secondBackupSameDayMerges();
    void cancelChangesNothing();
    void destinationInsideTheDataFolderIsRefused();
    void failedBackupIsShown();
    void fullDiskIsShownWithItsReasonAndLeavesNothing_data();
    void fullDiskIsShownWithItsReasonAndLeavesNothing();
    void readOnlyFolderIsShownWithItsReason();
    void restore();
    void restoreRefusesAFolderWithoutBackup();
    void damagedBackupsLeaveTheCatalogue_data();
    void damagedBackupsLeaveTheCatalogue();
    void backupsAreOwnerOnly();
};

// The texts below are written as a C desktop shows them.
void TestBackup::initTestCase()
{
    PinCLocale();
}

void TestBackup::folderName()
{
    // A one-digit day is padded, so 5 March gives "05".
    QCOMPARE(BackupFolderName(QDate(2007, 3, 5)), QStringLiteral("05-Mar-2007"));
    QCOMPARE(BackupFolderName(QDate(2024, 12, 31)), QStringLiteral("31-Dec-2024"));
}

void TestBackup::backupLayout()
{
    BrowserFixture fx;
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg")), "picture");
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("Th_Images/dc1.jpg")), "thumb");
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("Th_Images/Th_Additional/s1.jpg")), "special");
    // A row written just before the backup is in the copy of the open database.
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
    const QString chosen = QDir(fx.drive()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    // Answers are queued before the command runs, because it asks for the folder while it is
    // running.
    fx.prompts().answerFolder(chosen);
    MnuBackup_Click();
    QCOMPARE(fx.prompts().messages(), QStringList());   // no message on success
    const QString images =
        QDir(chosen).filePath(BackupFolderName(QDate::currentDate()) + QStringLiteral("/Images"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("dc1.jpg"))), QByteArray("picture"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("Th_Images/dc1.jpg"))), QByteArray("thumb"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("Th_Images/Th_Additional/s1.jpg"))), QByteArray("special"));
    QCOMPARE(basketRows(QDir(images).filePath(QStringLiteral("thumbs.mdb"))), 1);
    // The copy must be complete in one file; a write-ahead log beside it could hold rows that the
    // database file lacks.
    QVERIFY(!QFileInfo::exists(QDir(images).filePath(QStringLiteral("thumbs.mdb-wal"))));
    // The chosen path must not stay on the main form once the command is over; the cancelled and
    // failed cases check the same.
    QVERIFY(MainForm().BackupPath.isEmpty());
    QVERIFY(DbConnection.isOpen());
}

void TestBackup::secondBackupSameDayMerges()
{
    BrowserFixture fx;
    const QString chosen = QDir(fx.drive()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    const QString old = QDir(fx.dataFolder()).filePath(QStringLiteral("old.jpg"));
    const QString kept = QDir(fx.dataFolder()).filePath(QStringLiteral("kept.jpg"));
    write(old, "old");
    write(kept, "first");
    // The first run stores both files. Afterwards one source is deleted and the other rewritten,
    // so the second run shows what becomes of a vanished file and of a changed one.
    const QString images = BackupDataFolder(chosen, QDate::currentDate());
    QFile::remove(old);
    write(kept, "second");
    QCOMPARE(BackupDataFolder(chosen, QDate::currentDate()), images);
    // A picture deleted from the data folder survives in the day's backup, while a changed one is
    // overwritten.
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("old.jpg"))), QByteArray("old"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("kept.jpg"))), QByteArray("second"));
    // Both runs must share one dated folder, with no second folder beside it.
    QCOMPARE(QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

void TestBackup::cancelChangesNothing()
{
    BrowserFixture fx;
    MnuBackup_Click();   // the folder chooser is cancelled
    // The chooser is recorded as a prompt but does not count as a message, which is why messages()
    // can be empty below.
    QCOMPARE(fx.prompts().records().first().kind, QStringLiteral("folder"));
    QCOMPARE(fx.prompts().records().first().text, QStringLiteral("Please select the folder from where you want to backup."));
    QVERIFY(MainForm().BackupPath.isEmpty());
    QCOMPARE(fx.prompts().messages(), QStringList());
}

void TestBackup::destinationInsideTheDataFolderIsRefused()
{
    BrowserFixture fx;
    // Th_Images is part of what gets copied, so a backup placed there would become part of its own
    // source.
    const QString inside = QDir(fx.dataFolder()).filePath(QStringLiteral("Th_Images"));
    fx.prompts().answerFolder(inside);
    MnuBackup_Click();
    QCOMPARE(fx.prompts().messages().size(), 1);
    // The refusal must come before the dated folder is created.
    QVERIFY(!QFileInfo::exists(QDir(inside).filePath(BackupFolderName(QDate::currentDate()))));
}

void TestBackup::failedBackupIsShown()
{
    BrowserFixture fx;
    const QString chosen = QDir(fx.drive()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    // A file stands where the dated folder must go.
    write(QDir(chosen).filePath(BackupFolderName(QDate::currentDate())), "in the way");
    fx.prompts().answerFolder(chosen);
    MnuBackup_Click();
    QCOMPARE(fx.prompts().messages().size(), 1);
    // After the fixed sentence comes the system's text for a name already taken. The comparison
    // stops at the colon, so the rest of the message is left open.
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("The backup has failed and is not complete.\nFile exists: ")));
    QCOMPARE(fx.prompts().records().last().icon, zk::MsgIcon::Critical);
    QVERIFY(MainForm().BackupPath.isEmpty());
}

void TestBackup::fullDiskIsShownWithItsReasonAndLeavesNothing_data()
{
    QTest::addColumn<bool>("pictureTooLarge");   // else the database does not fit
    // Both rows expect the same outcome but stop the backup at different points: while copying a
    // picture, or while copying the database.
    QTest::newRow("picture") << true;
    QTest::newRow("database") << false;
}

// Sizes a small file system to hold the ordinary files plus 256 KiB, then adds one item that is 1
// MiB larger than the whole of it. Depending on the row, that item is a picture or a text inside
// the database, so the test knows which file must be named in the message.
void TestBackup::fullDiskIsShownWithItsReasonAndLeavesNothing()
{
    QFETCH(bool, pictureTooLarge);
    BrowserFixture fx;
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("Th_Images/dc1.jpg")), "thumb");
    // Room for the data folder's files but the database, in whole pages.
    qint64 room = 256 * 1024;
    // The thumbnail is written before this walk so that it is counted. Sizes are rounded up to
    // 4096-byte pages, as tmpfs stores whole pages: 5000 bytes count as 8192, exactly 4096 stay
    // 4096, and an empty file adds nothing.
    for (QDirIterator it(fx.dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        // The prefix also leaves out side files such as thumbs.mdb-wal, which belong to the
        // database.
        if (!it.fileName().startsWith(QLatin1String("thumbs.mdb"), Qt::CaseInsensitive))
            room += (it.fileInfo().size() + 4095) / 4096 * 4096;
    }
    // With the least possible room of 262144 bytes this is 1310720 bytes, so it cannot fit even on
    // an empty disk.
    const QByteArray tooLarge(int(room + 1024 * 1024), 'z');
    if (pictureTooLarge)
        write(QDir(fx.dataFolder()).filePath(QStringLiteral("large.jpg")), tooLarge);
    else
        DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', ?)"), {QString::fromLatin1(tooLarge)});

    // The backup's disk: a small file system of its own.
    const QString chosen = QDir(fx.drive()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    const QByteArray options = "size=" + QByteArray::number(room);
    // Mounting needs privileges that a test run may lack; the case is then skipped, not failed.
    if (::mount("zk-backup-test", QFile::encodeName(chosen).constData(), "tmpfs", 0, options.constData()) != 0)
        QSKIP("a small file system cannot be mounted here");
    // Declared after the fixture, so it runs before the fixture's destructor, also when a check
    // below returns early. The mount is thus gone before the folders under it are cleaned up, and
    // MNT_DETACH lets it go even if something still has a file open there.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(chosen).constData(), MNT_DETACH); });

    fx.prompts().answerFolder(chosen);
    MnuBackup_Click();
    QCOMPARE(fx.prompts().messages().size(), 1);
    const QString said = fx.prompts().lastMessage();
    QVERIFY2(said.startsWith(QStringLiteral("The backup has failed and is not complete.")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("No space left on device")), qPrintable(said));
    // The message must name the file that did not fit, which tells the two rows apart.
    QVERIFY2(said.contains(pictureTooLarge ? QStringLiteral("large.jpg") : QStringLiteral("thumbs.mdb")), qPrintable(said));
    // Nothing of the failed backup stays on the disk.
    QCOMPARE(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(MainForm().BackupPath.isEmpty());
    // A failure while the database is being copied must not cost the program its live connection.
    QVERIFY(DbConnection.isOpen());
}

void TestBackup::readOnlyFolderIsShownWithItsReason()
{
    BrowserFixture fx;
    // The chosen folder is on a file system mounted read-only.
    const QString chosen = QDir(fx.drive()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    // Removing write permission would not stop a process with root's rights, which this mount
    // usually needs anyway; a read-only mount refuses root as well.
    if (::mount("zk-backup-test", QFile::encodeName(chosen).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        QSKIP("a read-only file system cannot be mounted here");
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(chosen).constData(), MNT_DETACH); });

    fx.prompts().answerFolder(chosen);
    MnuBackup_Click();
    QCOMPARE(fx.prompts().messages().size(), 1);
    const QString said = fx.prompts().lastMessage();
    // The dated folder is the first thing to be created, so it is the path that the error names.
    QVERIFY2(said.startsWith(QStringLiteral("The backup has failed and is not complete.\nRead-only file system: ")
                             + QDir(chosen).filePath(BackupFolderName(QDate::currentDate()))),
             qPrintable(said));
    QCOMPARE(fx.prompts().records().last().icon, zk::MsgIcon::Critical);
    QVERIFY(MainForm().BackupPath.isEmpty());
    QVERIFY(DbConnection.isOpen());
}

void TestBackup::restore()
{
    BrowserFixture fx;
    const QString chosen = QDir(fx.drive()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg")), "before");
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
    // The fixed date makes the folder 02-Jan-2024, whatever day the test runs.
    const QString images = BackupDataFolder(chosen, QDate(2024, 1, 2));
    // BackupDataFolder returns the inner Images folder, but the restore is given the dated folder
    // above it.
    const QString dated = QFileInfo(images).absolutePath();
    // Changes after the backup.
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg")), "after");
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("only-here.jpg")), "stays");
    DbConnection.execute(QStringLiteral("delete from Enquiry"));

    // Answered No: nothing happens.
    fx.prompts().answer(zk::MsgResult::No);
    MnuRestore_Click();
    // One prompt in all means that the folder chooser was not opened after the No.
    QCOMPARE(fx.prompts().count(), 1);
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("Are you sure you want to restore the backup data."));
    QCOMPARE(read(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg"))), QByteArray("after"));

    // Two answers are needed now: Yes for the question, then the folder for the chooser.
    fx.prompts().answer(zk::MsgResult::Yes);
    fx.prompts().answerFolder(dated);
    MnuRestore_Click();
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("For optimal performance, You need to restart the application"));
    // The fixture's hook counts the request, so the test goes on and can look at the restored
    // data.
    QCOMPARE(BrowserFixture::endRequests(), 1);
    QCOMPARE(read(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg"))), QByteArray("before"));
    // Restoring merges into the data folder: files that the backup does not know are kept.
    QCOMPARE(read(QDir(fx.dataFolder()).filePath(QStringLiteral("only-here.jpg"))), QByteArray("stays"));
    QVERIFY(DbConnection.isOpen());
    // The row deleted after the backup is back, so DbConnection now reads the restored database.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Enquiry")).toInt(), 1);
}

void TestBackup::restoreRefusesAFolderWithoutBackup()
{
    BrowserFixture fx;
    const QString empty = QDir(fx.drive()).filePath(QStringLiteral("Nothing"));
    QDir().mkpath(QDir(empty).filePath(QStringLiteral("Images")));   // Images without a database
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
    fx.prompts().answer(zk::MsgResult::Yes);
    fx.prompts().answerFolder(empty);
    MnuRestore_Click();
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("Entire backup data is not available in the provided path.")));
    QCOMPARE(BrowserFixture::endRequests(), 0);
    QVERIFY(DbConnection.isOpen());
    // The row exists in the live database alone, so finding it shows that nothing was replaced.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Enquiry")).toInt(), 1);

    // In guest mode the command does nothing at all.
    AdminMode = false;
    // Earlier prompts are dropped so that a count of 0 speaks for the guest call alone. AdminMode
    // needs no resetting here, as the next fixture sets it.
    fx.prompts().clear();
    MnuRestore_Click();
    QCOMPARE(fx.prompts().count(), 0);
}

// A backup whose database is damaged, empty or missing is refused on both
// restore paths before anything changes.
void TestBackup::damagedBackupsLeaveTheCatalogue_data()
{
    QTest::addColumn<QString>("database");   // what the backup holds as its database
    QTest::addColumn<bool>("fromLogin");
    // Two restore paths times four kinds of damage give eight rows, with names such as "login, no
    // tables".
    for (const bool login : {false, true}) {
        const char* where = login ? "login" : "menu";
        for (const char* kind : {"truncated", "random", "no tables", "none"})
            QTest::addRow("%s, %s", where, kind) << QString::fromLatin1(kind) << login;
    }
}

// Builds a backup with good pictures and a bad database, tries to restore it by the menu or the
// login form, and then checks that neither the live data nor the folders around it have changed.
void TestBackup::damagedBackupsLeaveTheCatalogue()
{
    QFETCH(QString, database);
    QFETCH(bool, fromLogin);
    BrowserFixture fx;
    const QString dated = QDir(fx.drive()).filePath(QStringLiteral("Backups/01-Jan-2024"));
    const QString images = dated + QStringLiteral("/Images");
    write(images + QStringLiteral("/dc1.jpg"), "from the backup");
    write(images + QStringLiteral("/Th_Images/dc1.jpg"), "from the backup");
    const QString db = images + QStringLiteral("/thumbs.mdb");
    // The "none" row matches no branch here, so its backup has pictures but no database file.
    if (database == QLatin1String("truncated")) {
        QDir().mkpath(QDir(fx.drive()).filePath(QStringLiteral("Full")));
        // A real backup is made in a separate folder first, to have a genuine database to cut
        // short.
        BackupDataFolder(QDir(fx.drive()).filePath(QStringLiteral("Full")), QDate(2024, 1, 1));
        QByteArray whole = read(QDir(fx.drive()).filePath(QStringLiteral("Full/01-Jan-2024/Images/thumbs.mdb")));
        // Without this guard a database of 8192 bytes or less would be copied whole, and the row
        // would test an undamaged file.
        QVERIFY(whole.size() > 8192);
        write(db, whole.left(8192));
    } else if (database == QLatin1String("random")) {
        QByteArray noise(64 * 1024, '\0');
        // The bytes follow a fixed formula, so each run sees the same content: index 0 gives 13,
        // index 1 gives 7932 % 251 = 151. They do not start with the SQLite file header.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        write(db, noise);
    } else if (database == QLatin1String("no tables")) {
        zk::Connection empty;
        empty.openOrCreate(db);
        empty.execute(QStringLiteral("pragma user_version = 1"));
    }
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg")), "live");
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
    const QString parent = QFileInfo(fx.dataFolder()).absolutePath();
    // Taken once all the test's own folders exist, so that a later difference can come only from
    // the restore.
    const QStringList beside = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    fx.prompts().answer(zk::MsgResult::Yes);
    fx.prompts().answerFolder(dated);
    if (fromLogin) {
        // The form is never shown, so its activation is called by hand before the fields are
        // filled and the button's handler runs.
        frmLogin login;
        login.Form_Activate();
        login.txtUsername->setText(QStringLiteral("Admin"));
        login.txtPwd->setText(QStringLiteral("tovel"));
        login.CmdRestore_Click();
        // On this path the request to end is read from the form, not from the fixture's counter.
        QVERIFY(!login.EndRequested());
    } else {
        MnuRestore_Click();
        QCOMPARE(BrowserFixture::endRequests(), 0);
    }
    const QString said = fx.prompts().lastMessage();
    // Either refusal is accepted, as the rows do not say which of the two belongs to which damage.
    QVERIFY2(said.startsWith(QStringLiteral("The backup could not be restored; the data folder is unchanged."))
                 || said.startsWith(QStringLiteral("Entire backup data is not available")),
             qPrintable(said));
    // The live catalogue is untouched and readable.
    QCOMPARE(read(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg"))), QByteArray("live"));
    // This thumbnail exists in the backup alone; finding it here would mean that files were copied
    // before the database was rejected.
    QVERIFY(!QFile::exists(QDir(fx.dataFolder()).filePath(QStringLiteral("Th_Images/dc1.jpg"))));
    QVERIFY(DbConnection.isOpen());
    // SQLite answers this check with the single word "ok" when it finds no damage.
    QCOMPARE(DbConnection.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Enquiry")).toInt(), 1);
    // Without this wait the listing below could still see the staged copy and fail by chance.
    WaitForRestoreWorkRemoval();   // the staged copy goes in the background
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), beside);
    // The listing above covers the level beside the data folder, so a journal left inside it needs
    // its own check.
    QVERIFY(!QFile::exists(QDir(fx.dataFolder()).filePath(QStringLiteral(".restore-journal"))));
    // The backup itself is left as it was.
    QCOMPARE(read(images + QStringLiteral("/dc1.jpg")), QByteArray("from the backup"));
}

void TestBackup::backupsAreOwnerOnly()
{
    BrowserFixture fx;
    // Gives the backup a subfolder with a file in it, so that permissions are checked below the
    // top level too.
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("Th_Images/dc1.jpg")), "thumb");
    QDir().mkpath(QDir(fx.drive()).filePath(QStringLiteral("Backups")));
    const QString images = BackupDataFolder(QDir(fx.drive()).filePath(QStringLiteral("Backups")), QDate(2024, 1, 2));
    // One shared bit is enough to fail: a folder with mode 0750 has group read and execute set,
    // while 0700 passes.
    const auto groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                              | QFile::WriteOther | QFile::ExeOther;
    // Covers the dated folder, Images, the database and a nested folder with its file. The Backups
    // folder is left out because the test made it itself.
    for (const QString& path : {QFileInfo(images).absolutePath(), images, images + QStringLiteral("/thumbs.mdb"),
                                images + QStringLiteral("/Th_Images"), images + QStringLiteral("/Th_Images/dc1.jpg")})
        QVERIFY2(!(QFile::permissions(path) & groupOrOther), qPrintable(path));
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
