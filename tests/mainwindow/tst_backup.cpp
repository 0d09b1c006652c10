// Backup of the data folder into <chosen>/<dd-MMM-yyyy>/Images and the main
// window's restore.
#include "BrowserFixture.h"

#include "core/SharedState.h"
#include "mainwindow/Backup.h"
#include "mainwindow/MDIFormCat.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

int basketRows(const QString& database)
{
    zk::Connection db;
    db.open(database);
    return db.scalar(QStringLiteral("select count(*) from Enquiry")).toInt();
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void folderName();
    void backupLayout();
    void secondBackupSameDayMerges();
    void cancelChangesNothing();
    void destinationInsideTheDataFolderIsRefused();
    void failedBackupIsShown();
    void restore();
    void restoreRefusesAFolderWithoutBackup();
};

void TestBackup::folderName()
{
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
    fx.prompts().answerFolder(chosen);
    MnuBackup_Click();
    QCOMPARE(fx.prompts().messages(), QStringList());   // no message on success
    const QString images =
        QDir(chosen).filePath(BackupFolderName(QDate::currentDate()) + QStringLiteral("/Images"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("dc1.jpg"))), QByteArray("picture"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("Th_Images/dc1.jpg"))), QByteArray("thumb"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("Th_Images/Th_Additional/s1.jpg"))), QByteArray("special"));
    QCOMPARE(basketRows(QDir(images).filePath(QStringLiteral("thumbs.mdb"))), 1);
    QVERIFY(!QFileInfo::exists(QDir(images).filePath(QStringLiteral("thumbs.mdb-wal"))));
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
    const QString images = BackupDataFolder(chosen, QDate::currentDate());
    QFile::remove(old);
    write(kept, "second");
    QCOMPARE(BackupDataFolder(chosen, QDate::currentDate()), images);
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("old.jpg"))), QByteArray("old"));
    QCOMPARE(read(QDir(images).filePath(QStringLiteral("kept.jpg"))), QByteArray("second"));
    QCOMPARE(QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

void TestBackup::cancelChangesNothing()
{
    BrowserFixture fx;
    MnuBackup_Click();   // the folder chooser is cancelled
    QCOMPARE(fx.prompts().records().first().kind, QStringLiteral("folder"));
    QCOMPARE(fx.prompts().records().first().text, QStringLiteral("Please select the folder from where you want to backup."));
    QVERIFY(MainForm().BackupPath.isEmpty());
    QCOMPARE(fx.prompts().messages(), QStringList());
}

void TestBackup::destinationInsideTheDataFolderIsRefused()
{
    BrowserFixture fx;
    const QString inside = QDir(fx.dataFolder()).filePath(QStringLiteral("Th_Images"));
    fx.prompts().answerFolder(inside);
    MnuBackup_Click();
    QCOMPARE(fx.prompts().messages().size(), 1);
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
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("The backup has failed and is not complete.")));
    QCOMPARE(fx.prompts().records().last().icon, zk::MsgIcon::Critical);
    QVERIFY(MainForm().BackupPath.isEmpty());
}

void TestBackup::restore()
{
    BrowserFixture fx;
    const QString chosen = QDir(fx.drive()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg")), "before");
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
    const QString images = BackupDataFolder(chosen, QDate(2024, 1, 2));
    const QString dated = QFileInfo(images).absolutePath();
    // Changes after the backup.
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg")), "after");
    write(QDir(fx.dataFolder()).filePath(QStringLiteral("only-here.jpg")), "stays");
    DbConnection.execute(QStringLiteral("delete from Enquiry"));

    // Answered No: nothing happens.
    fx.prompts().answer(zk::MsgResult::No);
    MnuRestore_Click();
    QCOMPARE(fx.prompts().count(), 1);
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("Are you sure you want to restore the backup data."));
    QCOMPARE(read(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg"))), QByteArray("after"));

    fx.prompts().answer(zk::MsgResult::Yes);
    fx.prompts().answerFolder(dated);
    MnuRestore_Click();
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("For optimal performance, You need to restart the application"));
    QCOMPARE(BrowserFixture::endRequests(), 1);
    QCOMPARE(read(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg"))), QByteArray("before"));
    QCOMPARE(read(QDir(fx.dataFolder()).filePath(QStringLiteral("only-here.jpg"))), QByteArray("stays"));
    QVERIFY(DbConnection.isOpen());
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
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Enquiry")).toInt(), 1);

    // In guest mode the command does nothing at all.
    AdminMode = false;
    fx.prompts().clear();
    MnuRestore_Click();
    QCOMPARE(fx.prompts().count(), 0);
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
