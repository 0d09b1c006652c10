// The login window, the password change and the restore of a backup.
#include "CoreTestEnv.h"

#include "app/ZomeleKalto/MainModule.h"
#include "core/BackupRestore.h"
#include "core/FrmChangePass.h"
#include "core/frmLogin.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using zk::MsgResult;

// Drives the login form, the password dialog and the backup restore by filling their fields and
// calling their click handlers directly. Each test builds its own CoreTestEnv and opens a database
// through it before it creates a form. It queues answers for the coming prompts where they are
// needed, makes the click, then checks the recorded prompts, the login globals, the database and
// the files on disk. The globals outlive a test, so they are reset before each one. The restore
// tests also check that a refused or failed restore leaves the existing data and an open database
// behind.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Qt Test pairs this with credentials() by the _data suffix and runs that test once for each
    // row; the two names must change together.
    void credentials_data();
    void credentials();
    void guestMode();
    void builtInUserRecreated();
    void passwordChange();
    void restoreRefusals();
    void restoreSuccess();
    void restoreCopyFails();
    void restoreSwapFails();

private:
    // Kept out of the private slots, because Qt Test would otherwise take it for a test.
    static void setFiles(const QString& folder, const QMap<QString, QByteArray>& files);
};

// Qt Test calls this before every test function and every data row, so an accepted login in one
// row cannot make the next row look accepted.
void TestLogin::init()
{
    LoginAccepted = 0;
    AdminMode = false;
    SynchronizeAtStart = false;
}

void TestLogin::setFiles(const QString& folder, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString p = QDir(folder).filePath(it.key());
        // Keys may hold a subfolder, as in Th_Images/t.jpg, and opening a QFile for writing does
        // not create missing folders.
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        // A failed QVERIFY here marks the test as failed but leaves only this helper; the calling
        // test goes on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

void TestLogin::credentials_data()
{
    // The order of the columns must match the order of the values in each row, and credentials()
    // fetches them by these names and types.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // Compared letter for letter with the recorded prompt, so the spelling and the line break are
    // part of the check.
    const QString incorrect = QStringLiteral("The password you have provided is incorrect.\nPlease provide the correct passward.");
    QTest::newRow("Admin and the default password") << "Admin" << "tovel" << true << "" << "";
    QTest::newRow("any case") << "ADMIN" << "ToVeL" << true << "" << "";
    QTest::newRow("wrong password") << "Admin" << "tovel1" << false << incorrect << "Incorrect Login";
    // The blank check and the lookup treat spaces differently: three spaces count as an empty
    // name, while " admin" counts as filled in and then matches no user.
    QTest::newRow("leading space is not trimmed") << " admin" << "tovel" << false << incorrect << "Incorrect Login";
    // A quote would end a text literal in SQL; the name has to reach the ordinary refusal, not a
    // database error.
    QTest::newRow("quote in the user name") << "O'Brien" << "x" << false << incorrect << "Incorrect Login";
    QTest::newRow("blank user name") << "   " << "tovel" << false << "Please fill User Name & Passward" << "Zomel! eKalto";
    QTest::newRow("empty password") << "Admin" << "" << false << "Please fill User Name & Passward" << "Zomel! eKalto";
}

void TestLogin::credentials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    QFETCH(QString, title);
    CoreTestEnv env;
    env.openDatabase();
    frmLogin login;
    // No window is shown, so the load and activate handlers are called by hand, in that order.
    login.Form_Load();
    login.Form_Activate();
    login.txtUsername->setText(user);
    login.txtPwd->setText(password);
    // Index 0 is the sign-in with name and password; guestMode() uses index 2.
    login.CmdOperations_Click(0);
    QCOMPARE(LoginAccepted != 0, accepted);
    QCOMPARE(AdminMode, accepted);
    // Neither outcome asks the program to end, so after a refusal the user can try again.
    QVERIFY(!login.EndRequested());
    if (accepted) {
        QCOMPARE(env.prompts().count(), 0);
    } else {
        QCOMPARE(env.prompts().messages(), QStringList{message});
        QCOMPARE(env.prompts().records().first().title, title);
    }
}

void TestLogin::guestMode()
{
    CoreTestEnv env;
    env.openDatabase();
    frmLogin login;
    login.Form_Load();
    login.Form_Activate();
    login.CheDataIntegrity->setChecked(true);
    login.CmdOperations_Click(2);
    // A guest counts as logged in but without admin rights, so LoginAccepted alone does not tell
    // the two apart.
    QCOMPARE(LoginAccepted, 1);
    QVERIFY(!AdminMode);
    // The ticked box is carried over into the global that init() had set to false.
    QVERIFY(SynchronizeAtStart);
    QCOMPARE(env.prompts().count(), 0);
}

void TestLogin::builtInUserRecreated()
{
    CoreTestEnv env;
    env.openDatabase();
    DbConnection.execute(QStringLiteral("delete from HUsers"));
    frmLogin login;
    login.Form_Load();
    login.CheDataIntegrity->setChecked(true);
    login.Form_Activate();
    // The second activation must find the user added by the first and not add another, hence the
    // count of exactly 1 below.
    login.Form_Activate();
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from HUsers")).toInt(), 1);
    // The box was ticked before the activations, so they are what cleared it.
    QVERIFY(!login.CheDataIntegrity->isChecked());
    login.txtUsername->setText(QStringLiteral("admin"));
    login.txtPwd->setText(QStringLiteral("TOVEL"));
    login.CmdOperations_Click(0);
    QVERIFY(AdminMode);
}

void TestLogin::passwordChange()
{
    CoreTestEnv env;
    env.openDatabase();
    struct Step {
        QString old, fresh, confirm, message;
    };
    // Each row gets past the checks of the rows before it and fails at its own. The last one also
    // shows a difference in case: TOVEL is taken for the stored tovel, but Secret and secret do
    // not match as new and confirmed password.
    const QList<Step> refused = {
        {"   ", "a", "a", "Enter the old password."},
        {"tovel", " ", "a", "Enter the New password."},
        {"tovel", "a", "", "Confirm your password."},
        {"wrong", "a", "a", "Old password does not match."},
        {"TOVEL", "Secret", "secret", "New password and confirmed password does not match!"},
    };
    FrmChangePass dialog;
    for (const Step& s : refused) {
        // The whole list of messages is compared, so prompts left from the row before would fail
        // this one.
        env.prompts().clear();
        dialog.txtold->setText(s.old);
        dialog.Txtnew->setText(s.fresh);
        dialog.TxtConf->setText(s.confirm);
        dialog.CmdOk_Click();
        QCOMPARE(env.prompts().messages(), QStringList{s.message});
    }
    env.prompts().clear();
    dialog.txtold->setText(QStringLiteral("TOVEL"));   // typed in capitals: accepted
    dialog.Txtnew->setText(QStringLiteral("NewPass"));
    dialog.TxtConf->setText(QStringLiteral("NewPass"));
    dialog.CmdOk_Click();
    QCOMPARE(env.prompts().messages(), QStringList{QStringLiteral("new password sucessfully updated")});
    QCOMPARE(env.prompts().records().first().title, QStringLiteral("Login"));
    // The login takes the new password in any case, the old one no longer.
    for (const auto& [pwd, ok] : {std::pair{QStringLiteral("newpass"), true}, std::pair{QStringLiteral("tovel"), false}}) {
        // The first round leaves this non-zero; without the reset the refused old password in the
        // second round would seem accepted.
        LoginAccepted = 0;
        frmLogin login;
        login.txtUsername->setText(QStringLiteral("Admin"));
        login.txtPwd->setText(pwd);
        login.CmdOperations_Click(0);
        QCOMPARE(LoginAccepted != 0, ok);
    }
    // With no user at all.
    DbConnection.execute(QStringLiteral("delete from HUsers"));
    env.prompts().clear();
    dialog.CmdOk_Click();
    // The same dialog object now reports the missing user, so the user is looked up at each click.
    QCOMPARE(env.prompts().messages(), QStringList{QStringLiteral("User does not exist?")});
    QCOMPARE(env.prompts().records().first().title, QStringLiteral("Password"));
}

void TestLogin::restoreRefusals()
{
    CoreTestEnv env;
    env.openDatabase();
    frmLogin login;
    // A wrong password never asks for a folder.
    login.txtUsername->setText(QStringLiteral("Admin"));
    login.txtPwd->setText(QStringLiteral("nope"));
    login.CmdRestore_Click();
    // Exactly one message: the refusal comes before the question whether to restore.
    QCOMPARE(env.prompts().messages(), QStringList{QStringLiteral("Password does not match.\nProvide the correct password.")});
    QCOMPARE(env.prompts().records().first().title, QStringLiteral("Zomel! eKalto Incorrect Login"));
    // A folder without Images changes nothing.
    env.prompts().clear();
    login.txtPwd->setText(QStringLiteral("tovel"));
    // The click runs through all its prompts before it returns, so the answers are queued first,
    // in the order they are asked for.
    env.prompts().answer(MsgResult::Yes);
    env.prompts().answerFolder(env.path(QStringLiteral("nobackup")));
    // The folder exists but is empty, so it is the missing content that is refused, not a missing
    // path.
    QDir().mkpath(env.path(QStringLiteral("nobackup")));
    login.CmdRestore_Click();
    QCOMPARE(env.prompts().lastMessage(),
             QStringLiteral("Entire backup data is not available in the provided path.\nProvide the folder containing correct backup data"));
    QVERIFY(!login.EndRequested());
    QVERIFY(DbConnection.isOpen());
    // Blank fields.
    env.prompts().clear();
    // The user name is still filled in; one blank field is enough for the refusal.
    login.txtPwd->clear();
    login.CmdRestore_Click();
    QCOMPARE(env.prompts().messages(), QStringList{QStringLiteral("Fill User Name & Passward")});
}

void TestLogin::restoreSuccess()
{
    CoreTestEnv env;
    env.openDatabase();
    // One file to be replaced, one that the backup lacks and one to be replaced in a subfolder.
    setFiles(env.dataFolder(), {{"a.jpg", "old a"}, {"only-here.jpg", "kept"}, {"Th_Images/t.jpg", "old t"}});
    // The backup: a copy of the data folder with a marker row in its database.
    const QString backup = env.path(QStringLiteral("backups/01-Jan-2024"));
    QDir().mkpath(backup + QStringLiteral("/Images"));
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict) values ('dc-backup')"));
    DbConnection.close();
    // Copied while the connection is closed, so that the file on disk holds the marker row and is
    // not in use.
    QVERIFY(QFile::copy(DatabasePath, backup + QStringLiteral("/Images/thumbs.mdb")));
    DbConnection.open(DatabasePath);
    // The live database loses the marker, so finding dc-backup after the restore proves that the
    // backup's database is the one now open.
    DbConnection.execute(QStringLiteral("delete from tblPictures"));
    setFiles(backup + QStringLiteral("/Images"), {{"a.jpg", "new a"}, {"Th_Images/t.jpg", "new t"}, {"new.jpg", "new"}});

    frmLogin login;
    login.txtUsername->setText(QStringLiteral("Admin"));
    login.txtPwd->setText(QStringLiteral("tovel"));
    env.prompts().answer(MsgResult::Yes);
    // The folder to choose is the one that contains Images, not Images itself.
    env.prompts().answerFolder(backup);
    login.CmdRestore_Click();
    QCOMPARE(env.prompts().messages(), (QStringList{QStringLiteral("Are you sure to restore the backup data"),
                                                    QStringLiteral("For optimal performance, You need to restart the application")}));
    QVERIFY(login.EndRequested());
    // A restore asks for a restart and does not log the user in, although the password was
    // checked.
    QCOMPARE(LoginAccepted, 0);
    const QString data = env.dataFolder();
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/a.jpg")), QByteArray("new a"));
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/Th_Images/t.jpg")), QByteArray("new t"));
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/new.jpg")), QByteArray("new"));
    // The restore merges into the data folder: files that the backup lacks stay.
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/only-here.jpg")), QByteArray("kept"));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select IDPict from tblPictures")).toString(), QStringLiteral("dc-backup"));
    // Nothing of the work left beside the data folder, once its removal in
    // the background has run.
    WaitForRestoreWorkRemoval();
    // Hidden entries are listed too, so a leftover work folder with a leading dot would also be
    // found.
    QCOMPARE(QDir(QFileInfo(data).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Images")});
}

void TestLogin::restoreCopyFails()
{
    CoreTestEnv env;
    env.openDatabase();
    setFiles(env.dataFolder(), {{"a.jpg", "old a"}});
    const QString backup = env.path(QStringLiteral("backup"));
    // big.bin has 256 KB and cannot be written under the 64 KB limit set below, while a.jpg fits
    // easily.
    setFiles(backup + QStringLiteral("/Images"), {{"a.jpg", "new a"}, {"big.bin", QByteArray(256 * 1024, 'x')}});

    frmLogin login;
    login.txtUsername->setText(QStringLiteral("Admin"));
    login.txtPwd->setText(QStringLiteral("tovel"));
    env.prompts().answer(MsgResult::Yes);
    env.prompts().answerFolder(backup);
    // The disk fills up during the copy: no file may grow beyond 64 KB.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 64 * 1024;
    // With SIGXFSZ ignored, a write past the limit fails with an error that the restore can
    // handle, instead of ending the process.
    setrlimit(RLIMIT_FSIZE, &small);
    login.CmdRestore_Click();
    // Put back before the first check, because a failing check returns from the test and the limit
    // applies to the whole process.
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!login.EndRequested());
    QVERIFY(env.prompts().lastMessage().startsWith(QLatin1String("The backup could not be restored; the data folder is unchanged.")));
    // a.jpg was small enough to copy, yet the old one must remain: a restore that fails on one
    // file applies none.
    QCOMPARE(CoreTestEnv::readFile(env.dataFolder() + QStringLiteral("/a.jpg")), QByteArray("old a"));
    QVERIFY(!QFile::exists(env.dataFolder() + QStringLiteral("/big.bin")));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from HUsers")).toInt(), 1);
    WaitForRestoreWorkRemoval();
    QCOMPARE(QDir(QFileInfo(env.dataFolder()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Images")});
}

void TestLogin::restoreSwapFails()
{
    CoreTestEnv env;
    env.openDatabase();
    // The data folder has a file where the backup has a folder: the swap cannot finish.
    setFiles(env.dataFolder(), {{"a.jpg", "old a"}, {"X", "a file"}});
    const QString backup = env.path(QStringLiteral("backup"));
    // X/y.jpg needs a folder where the data folder has the file X. The other two files meet no
    // such conflict, so the old a.jpg and the absent z.jpg show that a failed swap leaves nothing
    // of the backup in place.
    setFiles(backup + QStringLiteral("/Images"), {{"a.jpg", "new a"}, {"X/y.jpg", "y"}, {"z.jpg", "z"}});
    // A sound database, so that the restore gets as far as the swap.
    DbConnection.close();
    QVERIFY(QFile::copy(DatabasePath, backup + QStringLiteral("/Images/thumbs.mdb")));
    DbConnection.open(DatabasePath);
    frmLogin login;
    login.txtUsername->setText(QStringLiteral("Admin"));
    login.txtPwd->setText(QStringLiteral("tovel"));
    env.prompts().answer(MsgResult::Yes);
    env.prompts().answerFolder(backup);
    login.CmdRestore_Click();
    QVERIFY(!login.EndRequested());
    QCOMPARE(CoreTestEnv::readFile(env.dataFolder() + QStringLiteral("/a.jpg")), QByteArray("old a"));
    QCOMPARE(CoreTestEnv::readFile(env.dataFolder() + QStringLiteral("/X")), QByteArray("a file"));
    QVERIFY(!QFile::exists(env.dataFolder() + QStringLiteral("/z.jpg")));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from HUsers")).toInt(), 1);
}

// Supplies main() with the application object that the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
