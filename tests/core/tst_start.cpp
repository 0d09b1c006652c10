// The first half of the start sequence, driven headless: data folder, work
// folders, registry, seeding and the login's decision.
#include "CoreTestEnv.h"

#include "core/FrmFld.h"
#include "app/ZomeleKalto/MainModule.h"
#include "core/frmLogin.h"
#include "platform/Instance.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QSysInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <dlfcn.h>
#include <sys/stat.h>

using zk::MsgResult;

namespace {
// The tests compare this text character for character with the recorded messages, so a change of
// wording in the program must be made here too.
const QString kFirstQuestion = QStringLiteral(
    "Program data folder path not found. Click Yes to browse for program data folder path. If you are new user, then "
    "click No for application to auto set program data folder path.");
// Expected after the chooser confirms a folder that holds no database; the line breaks are part of
// the compared text.
const QString kInvalidFolder =
    QStringLiteral("Invalid Program data folder path!!\nPlease provide the valid directory.\nyou want to continue.");

// Main shows the login in the middle of its work, so the hook has to answer it. Button 2 is the
// guest entry, which lets the start run through without a name or password and leaves AdminMode
// off.
StartHooks guestLogin()
{
    StartHooks hooks;
    hooks.driveLogin = [](frmLogin& login) { login.CmdOperations_Click(2); };
    return hooks;
}

// Lists files and folders, hidden ones included, as paths relative to `folder`. The sort is needed
// because QDirIterator promises no order; with it a test can compare the whole tree with a literal
// list, and one surplus entry is enough to fail.
QStringList entriesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    out.sort();
    return out;
}

// Turns each value into text so that the expected rows can be written as plain strings whatever
// type the column has: a stored 60 compares as "60". A null stays an invalid QVariant and so
// remains distinct from an empty string.
QList<QVariantList> rowsOf(const QString& sql)
{
    QList<QVariantList> out;
    zk::Recordset rs = DbConnection.query(sql);
    for (const QVariantList& row : rs.rows()) {
        QVariantList r;
        for (const QVariant& v : row)
            r << (v.isNull() ? QVariant() : QVariant(v.toString()));
        out << r;
    }
    return out;
}
}  // namespace

// The tests run Main inside this process, except one that calls SeedDefaultRecords directly, and
// then read the globals it leaves, such as DataFolderPath, DbConnection and AdminMode. These
// outlive a call, so a test that starts twice closes the database and releases the instance lock
// in between, or the second start would meet the remains of the first.
class TestStart : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot of this name after each test function and after each data row, also
    // when a failed check left the test early.
    void cleanup();
    void dataFolderQuestions_data();
    void dataFolderQuestions();
    void workFolderRebuilt();
    void workFolderLinksNotFollowed();
    void workFolderInUseIsEmptied_data();
    void workFolderInUseIsEmptied();
    void secondInstanceEndsSilently();
    void dataFolderInUseEndsSilently();
    void registryValues();
    void missingDatabaseEnds();
    void seedingExactAndIdempotent();
    void seedingCompletesCategoryTrees();
    void loginDecision_data();
    void loginDecision();
};

void TestStart::cleanup()
{
    // The hook set by dataFolderQuestions refers to local variables of that test. Left in place,
    // it would be called with dangling references by a chooser opened in a later test.
    SetFolderChooserHook(nullptr);
}

// Scripted answers: the question answers in order, and the folder the chooser
// confirms ("" cancels it). Folders are relative to the drive root.
void TestStart::dataFolderQuestions_data()
{
    QTest::addColumn<QString>("iniLine");          // null: no ini file
    QTest::addColumn<QString>("makeFolder");       // a folder created first ("" none)
    QTest::addColumn<bool>("withDatabase");        // ... holding a database
    QTest::addColumn<QList<int>>("answers");       // MsgResult values
    QTest::addColumn<QStringList>("chooser");      // folders confirmed in the chooser, in order
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("dataFolder");       // expected DataFolderPath ("" when ended)
    QTest::addColumn<QStringList>("questions");

    const int yes = int(MsgResult::Yes), no = int(MsgResult::No);
    // No to the first question opens no chooser: the start settles on the default folder below the
    // drive root and makes it.
    QTest::newRow("no ini, No: default folder") << QString() << QString() << false << QList<int>{no} << QStringList()
                                               << true << "ZomeleKalto_Files/Images" << QStringList{kFirstQuestion};
    // Blanks around the first field and everything from the comma on are dropped, while the blank
    // inside the name stays: "  <root>/Catalog Data , second field" gives "<root>/Catalog Data".
    // That folder holds a database, so nothing is asked.
    QTest::newRow("ini without quotes keeps the text before the comma")
        << "  %1/Catalog Data , second field" << "Catalog Data" << true << QList<int>{} << QStringList() << true
        << "Catalog Data" << QStringList();
    // The quotes protect the comma. By the rule of the row above, the same path without them would
    // end at "a".
    QTest::newRow("ini in quotes with a comma inside") << "\"%1/a,b\"" << "a,b" << true << QList<int>{} << QStringList()
                                                       << true << "a,b" << QStringList();
    // The folder "empty" exists in each row but has no database, so the ini's path is not accepted
    // and the first question comes up. Yes opens the chooser, and "good" is taken without a second
    // question.
    QTest::newRow("ini naming a folder without a database, then a good one")
        << "\"%1/empty\"" << "good" << true << QList<int>{yes} << QStringList{"good"} << true << "good"
        << QStringList{kFirstQuestion};
    // Yes opens the chooser, which returns "empty", and the invalid-folder question follows. Yes
    // to that leads back to the first question, not straight to the chooser, and No there gives
    // the default folder. Hence three answers but only one chooser entry.
    QTest::newRow("chosen folder without a database, Yes, then No")
        << QString() << "empty" << false << QList<int>{yes, yes, no} << QStringList{"empty"} << true
        << "ZomeleKalto_Files/Images" << QStringList{kFirstQuestion, kInvalidFolder, kFirstQuestion};
    // Cancelling the chooser ends the start at once, with no further question.
    QTest::newRow("refusing every folder: chooser cancelled") << QString() << QString() << false << QList<int>{yes}
                                                               << QStringList{""} << false << QString()
                                                               << QStringList{kFirstQuestion};
    // No means different things to the two questions: to the first it selects the default folder,
    // to the invalid-folder one it ends the start.
    QTest::newRow("refusing every folder: invalid folder, No")
        << QString() << "empty" << false << QList<int>{yes, no} << QStringList{"empty"} << false << QString()
        << QStringList{kFirstQuestion, kInvalidFolder};
}

void TestStart::dataFolderQuestions()
{
    QFETCH(QString, iniLine);
    QFETCH(QString, makeFolder);
    QFETCH(bool, withDatabase);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, chooser);
    QFETCH(bool, started);
    QFETCH(QString, dataFolder);
    QFETCH(QStringList, questions);

    CoreTestEnv env(false);
    // Made for every row, so that a row naming this folder meets a folder without a database and
    // not a missing folder.
    QDir().mkpath(env.path(QStringLiteral("empty")));
    if (!makeFolder.isEmpty()) {
        QDir().mkpath(env.path(makeFolder));
        // The program folder's own database serves as the catalogue. The copy is named in lower
        // case, the spelling that the check of the completed folder looks for further down.
        if (withDatabase)
            QFile::copy(env.programFolder() + QStringLiteral("/Thumbs.mdb"), env.path(makeFolder + QStringLiteral("/thumbs.mdb")));
    }
    const QString ini = env.programFolder() + QStringLiteral("/dataCatalog.ini");
    // Only a null string means that there is no ini file; an empty but non-null one would write a
    // file holding just a line end.
    if (!iniLine.isNull()) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(iniLine.arg(env.drive()).toUtf8() + "\r\n");
    }
    // Main does not return until it is done, so all answers have to be queued before it is called.
    // It uses them up in this order.
    for (int a : answers)
        env.prompts().answer(MsgResult(a));
    // The hook takes one entry from this copy per chooser. That it is empty at the end shows that
    // the chooser came up as often as the row says; takeFirst needs an entry, so a row must list a
    // folder, or an empty string, for each chooser it expects.
    QStringList pending = chooser;
    // A failing QVERIFY or QCOMPARE in here returns from the lambda only. The failure is recorded,
    // but Main carries on with the chooser unanswered by the hook.
    SetFolderChooserHook([&](FrmFld& frm) {
        QVERIFY(frm.Nbtn);
        QCOMPARE(frm.windowTitle(), QStringLiteral("Database folder path"));
        const QString folder = pending.takeFirst();
        if (folder.isEmpty()) {
            frm.SSCommand2_Click();
            return;
        }
        // The folder answer is queued ahead of the clicks, so it is already there when the form
        // asks for it.
        env.prompts().answerFolder(env.path(folder));
        frm.SSCommand4_Click();
        frm.SSCommand1_Click();
    });

    const StartOutcome outcome = Main(guestLogin());
    QCOMPARE(outcome, started ? StartOutcome::ShowSplash : StartOutcome::Ended);
    QCOMPARE(env.prompts().messages(), questions);
    // Title, buttons and icon are compared for message prompts only; a record of another kind is
    // passed over.
    for (const zk::PromptRecord& r : env.prompts().records()) {
        if (r.kind == QLatin1String("message")) {
            QCOMPARE(r.title, QStringLiteral("Zomel! eKalto"));
            QCOMPARE(r.buttons, zk::MsgButtons::YesNo);
            QCOMPARE(r.icon, zk::MsgIcon::None);
        }
    }
    QVERIFY(pending.isEmpty());
    if (!started) {
        // The work folder was cleared, no database opened, the ini not written.
        QVERIFY(!DbConnection.isOpen());
        // This holds because the rows that end the start have no ini file to begin with. A new row
        // that ends and does supply one would need another check here.
        QVERIFY(!QFile::exists(ini));
        QVERIFY(QDir(env.path(QStringLiteral("zomelekaltotemp/thimg"))).isEmpty());
        return;
    }
    // Both sides are cleaned, so a trailing or doubled slash in the global does not count as a
    // difference.
    QCOMPARE(QDir::cleanPath(DataFolderPath), QDir::cleanPath(env.path(dataFolder)));
    QVERIFY(DbConnection.isOpen());
    // The ini file holds the folder in double quotes (rewritten after a question).
    if (!questions.isEmpty())
        QCOMPARE(CoreTestEnv::readFile(ini), "\"" + QDir::toNativeSeparators(env.path(dataFolder)).toUtf8() + "\"\r\n");
    // A completed data folder: database, themes in the data root, fixed subfolders.
    QVERIFY(QFileInfo(env.path(dataFolder + QStringLiteral("/thumbs.mdb"))).isFile());
    // The themes lie beside the data folder, in its parent: for "ZomeleKalto_Files/Images" that is
    // ZomeleKalto_Files/Template, for "good" it is Template in the drive root.
    QVERIFY(QFileInfo(QFileInfo(env.path(dataFolder)).absolutePath() + QStringLiteral("/Template/Default/index.htm")).isFile());
    for (const char* sub : {"PersionalInfo", "BSDA", "Closeout", "EFA", "MappingImgs", "Th_Images", "Th_Images/Th_Additional"})
        QVERIFY2(QFileInfo(env.path(dataFolder + QLatin1Char('/') + QLatin1String(sub))).isDir(), sub);
}

// Fills the work folder with leftovers at several depths, starts once and expects the bare set of
// folders, with no question asked because the ini names a good data folder.
void TestStart::workFolderRebuilt()
{
    CoreTestEnv env;
    env.writeFile(QStringLiteral("dataCatalog.ini"), QByteArray());   // not the program folder's: no effect
    QFile ini(env.programFolder() + QStringLiteral("/dataCatalog.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("\"" + env.dataFolder().toUtf8() + "\"\r\n");
    ini.close();
    // Leftovers of an earlier run, a read-only file and nested folders among them.
    const QString left = env.writeFile(QStringLiteral("zomelekaltotemp/thimg/tempbmp.bmp"), "x");
    env.writeFile(QStringLiteral("zomelekaltotemp/thimg/deep/er/file.txt"), "x");
    env.writeFile(QStringLiteral("zomelekaltotemp/RptFld/RptFile1.htm"), "x");
    env.writeFile(QStringLiteral("zomelekaltotemp/MapEdit/map.bmp"), "x");
    env.writeFile(QStringLiteral("zomelekaltotemp/other.txt"), "x");
    QFile::setPermissions(left, QFile::ReadOwner);
    // A theme folder already in the data root keeps its files.
    env.writeFile(QStringLiteral("ZomeleKalto_Files/Template/Mine/index.htm"), "mine");

    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    // The comparison covers the whole tree: nested folders and stray files must be gone, and
    // RptFld/RptImages, which was not there before, must have been made. The parentheses around
    // the list keep its commas from being taken as further macro arguments.
    QCOMPARE(entriesBelow(env.path(QStringLiteral("zomelekaltotemp"))),
             (QStringList{"MapEdit", "RptFld", "RptFld/RptImages", "thimg"}));
    QCOMPARE(TempFolderPath, env.path(QStringLiteral("zomelekaltotemp")));
    QCOMPARE(WorkFolderPath, env.path(QStringLiteral("zomelekaltotemp/thimg")));
    // The existing Template folder holds only "Mine", and the start must not add the default theme
    // to it. A data root without a Template folder does get Template/Default, as
    // dataFolderQuestions checks.
    QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("ZomeleKalto_Files/Template/Default"))));
    QCOMPARE(env.prompts().count(), 0);
}

void TestStart::workFolderLinksNotFollowed()
{
    CoreTestEnv env;
    QFile ini(env.programFolder() + QStringLiteral("/dataCatalog.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("\"" + env.dataFolder().toUtf8() + "\"\r\n");
    ini.close();
    // The work folder is a link to a folder of the user's, which holds a link too.
    const QString keep = env.writeFile(QStringLiteral("mine/keep.txt"), "keep");
    const QString inner = env.writeFile(QStringLiteral("mine2/keep.txt"), "keep");
    // QFile::link takes the target first and the new link's name second. The result is
    // zomelekaltotemp pointing to mine, and mine/thimg pointing to mine2, so a removal that
    // followed either link would delete one of the two keep.txt files.
    QVERIFY(QFile::link(env.path(QStringLiteral("mine")), env.path(QStringLiteral("zomelekaltotemp"))));
    QVERIFY(QFile::link(env.path(QStringLiteral("mine2")), env.path(QStringLiteral("mine/thimg"))));
    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    QVERIFY(QFile::exists(keep));
    QVERIFY(QFile::exists(inner));
    // The link itself must have been replaced by a real folder; otherwise the program's temporary
    // files would be written into the user's folder.
    QVERIFY(!QFileInfo(env.path(QStringLiteral("zomelekaltotemp"))).isSymLink());
    QVERIFY(QFileInfo(WorkFolderPath).isDir());
}

// A work folder in use as a mount point (removing it says EBUSY, here
// through the suite's shim) cannot go: it is emptied, stays, and the program
// starts without a word.
void TestStart::workFolderInUseIsEmptied_data()
{
    QTest::addColumn<QString>("mounted");   // below the drive root
    QTest::newRow("the temporary folder") << "zomelekaltotemp";
    QTest::newRow("the work folder in it") << "zomelekaltotemp/thimg";
}

void TestStart::workFolderInUseIsEmptied()
{
    QFETCH(QString, mounted);
    // The symbol is found among the loaded libraries only when the shim is preloaded. Without the
    // shim no removal would answer EBUSY, so the row is skipped instead of reporting a misleading
    // result.
    if (!dlsym(RTLD_DEFAULT, "zk_io_errors_loaded"))
        QSKIP("the I/O-error shim is not loaded: run this test through ctest, which preloads it");
    CoreTestEnv env;
    QFile ini(env.programFolder() + QStringLiteral("/dataCatalog.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("\"" + env.dataFolder().toUtf8() + "\"\r\n");
    ini.close();
    env.writeFile(QStringLiteral("zomelekaltotemp/thimg/deep/file.txt"), "x");
    env.writeFile(QStringLiteral("zomelekaltotemp/RptFld/RptFile1.htm"), "x");
    env.writeFile(QStringLiteral("zomelekaltotemp/other.txt"), "x");
    // Inode and device number identify the folder itself, where the path would be the same for one
    // deleted and made again. They are read before the start and compared after it.
    struct stat before;
    QVERIFY(::stat(QFile::encodeName(env.path(mounted)).constData(), &before) == 0);
    // Set after the leftovers are written, so that the simulated error concerns the start and not
    // the preparation.
    qputenv("ZK_TEST_IO_ERRORS", "busy");
    qputenv("ZK_TEST_IO_FOLDER", QFile::encodeName(env.path(mounted)));
    // Runs on each way out, a failed check included; otherwise the tests that follow would inherit
    // the simulated error.
    const auto putBack = qScopeGuard([] {
        qunsetenv("ZK_TEST_IO_ERRORS");
        qunsetenv("ZK_TEST_IO_FOLDER");
    });

    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    QCOMPARE(env.prompts().count(), 0);
    // The same tree as after an ordinary rebuild: a folder that cannot be removed still loses its
    // contents, so thimg/deep and other.txt are gone in both rows.
    QCOMPARE(entriesBelow(env.path(QStringLiteral("zomelekaltotemp"))),
             (QStringList{"MapEdit", "RptFld", "RptFld/RptImages", "thimg"}));
    // (The same folder, not one made again.)
    struct stat after;
    QVERIFY(::stat(QFile::encodeName(env.path(mounted)).constData(), &after) == 0 && S_ISDIR(after.st_mode)
            && after.st_ino == before.st_ino && after.st_dev == before.st_dev);
    QVERIFY(QFileInfo(WorkFolderPath).isDir());
}

void TestStart::secondInstanceEndsSilently()
{
    CoreTestEnv env;
    // If this file survives, the second start ended before it cleared the work folder, which the
    // first instance would still be using.
    const QString marker = env.writeFile(QStringLiteral("zomelekaltotemp/thimg/first-run.bmp"), "x");
    // A QLockFile refuses a second lock object even within one process, so this one can stand for
    // another running instance. The 0 makes tryLock return at once instead of waiting.
    QLockFile first(env.path(QStringLiteral(".zomelekalto.lock")));
    QVERIFY(first.tryLock(0));
    QCOMPARE(Main(guestLogin()), StartOutcome::Ended);
    QCOMPARE(env.prompts().count(), 0);
    QVERIFY(QFile::exists(marker));
    QVERIFY(!DbConnection.isOpen());
}

// Two drive roots, one data folder: the data folder's own lock ends the second
// start at once and silently; a lock its holder left behind is taken over.
void TestStart::dataFolderInUseEndsSilently()
{
    CoreTestEnv env(false);
    env.prompts().answer(MsgResult::No);
    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    const QString data = DataFolderPath;
    // A new catalogue is its owner's alone.
    const auto groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                              | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(!(QFile::permissions(data) & groupOrOther));
    QVERIFY(!(QFile::permissions(DatabasePath) & groupOrOther));
    QVERIFY(!(QFile::permissions(data + QStringLiteral("/Th_Images")) & groupOrOther));
    // All three are given up because they belong to this process. With the instance lock still
    // held, the next start could end for that reason and would prove nothing about the data
    // folder's lock.
    DbConnection.close();
    zk::ReleaseInstanceLock();
    zk::ReleaseDataFolderLock();

    // Another program (here: a lock of this process's own) holds the folder.
    const QString lockPath = data + QLatin1Char('/') + zk::kDataFolderLockName;
    {
        // The inner block ends this lock's life: its destructor unlocks and deletes the file
        // before the next block writes a stale one under the same name.
        QLockFile other(lockPath);
        QVERIFY(other.tryLock(0));
        // Drops the record of the first start's question, so that the count of 0 below speaks for
        // this start alone.
        env.prompts().clear();
        QCOMPARE(Main(guestLogin()), StartOutcome::Ended);
        QCOMPARE(env.prompts().count(), 0);
        QVERIFY(!DbConnection.isOpen());
        // Given up again so that the next start depends on the data folder's lock only.
        zk::ReleaseInstanceLock();
    }
    // A lock whose program has ended is taken over.
    {
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // QLockFile reads these lines as process id, application name and host name. The id lies
        // far above the highest one Linux hands out, so no such process runs; the host must be
        // this machine, because QLockFile can check process ids only on its own host.
        stale.write("2147483000\nZomeleKalto\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    QVERIFY(DbConnection.isOpen());
    QVERIFY(zk::DataFolderInUse(data) == false);   // held by this program
}

void TestStart::registryValues()
{
    CoreTestEnv env(false);
    env.prompts().answer(MsgResult::No);
    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    clsReg reg;
    const QString product = QStringLiteral("Software\\Zomel! eKalto\\Zomel! eKalto");
    // The -5 is what the read returns when the value is missing, so a result of 1 shows that the
    // start wrote it. The same default below tells a stored 0 from a lost value.
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, product, QStringLiteral("Show Tips at Startup"), -5), 1);
    QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Windows\\HTML.Help"), QStringLiteral("eKalto.chm")),
             QDir::toNativeSeparators(env.programFolder() + QStringLiteral("/eKalto.chm")));
    QCOMPARE(HelpReference, env.programFolder() + QStringLiteral("/eKalto.chm>hWindow"));
    QCOMPARE(CoreSettings::DefaultAdminPassword(), QStringLiteral("tovel"));
    QCOMPARE(CoreSettings::PasswordKeyWord(), QStringLiteral("Gorm"));
    // The user's choice survives the next start.
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, product, QStringLiteral("Show Tips at Startup"), 0));
    DbConnection.close();
    zk::ReleaseInstanceLock();
    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, product, QStringLiteral("Show Tips at Startup"), -5), 0);
    QVERIFY(ScreenWidth > 0 && ScreenHeight > 0 && ScreenBitsPerPixel > 0);
}

void TestStart::missingDatabaseEnds()
{
    CoreTestEnv env(false);
    // Takes away the database that a new data folder would be given. The No queued next picks the
    // default folder, which then has none.
    QFile::remove(env.programFolder() + QStringLiteral("/Thumbs.mdb"));
    env.prompts().answer(MsgResult::No);
    bool loginShown = false;
    StartHooks hooks;
    // The hook only notes that it was called; the start has to stop before the login appears.
    hooks.driveLogin = [&](frmLogin&) { loginShown = true; };
    QCOMPARE(Main(hooks), StartOutcome::Ended);
    QVERIFY(!loginShown);
    // The last message is compared because the question about the data folder was recorded before
    // it.
    QCOMPARE(env.prompts().lastMessage(), QStringLiteral("Database not exist in images path."));
    QCOMPARE(env.prompts().records().last().icon, zk::MsgIcon::Critical);
}

void TestStart::seedingExactAndIdempotent()
{
    CoreTestEnv env(false);
    env.prompts().answer(MsgResult::No);
    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    // Added between the two starts with its flag set; the second start must bring the flag back to
    // 0.
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, Flag) values ('dc1', -1)"));

    // Pairs each query with its complete result, one inner list per row and QVariant() for a null.
    // Two columns are compared within the SQL: RepMail = Email yields 1 when both hold the same
    // text, and accountid <> '' yields 1 for any non-empty account, so neither value has to be
    // spelled out here.
    const QList<QPair<QString, QList<QVariantList>>> expected = {
        {QStringLiteral("select TaxablePrompt, NonTaxablePrompt, Zomelmail, CodeAuto, GoldPrice, Confiden, OptSize, AskOpt, "
                        "CompSize, Dimension, Volume, Template, Languagecode, Paymentprocesscode, emailsendby, code, Name, "
                        "EditCode, EditName, AllowDuplicate, KeepJPGOrginal, ResizeJPG, KeepGIFOrginal, ResizeGIF, "
                        "Thumbsperpage, currencysymbol, fullpgLinksetting, DefUnitofm, Paymentprocesstype from [Default]"),
         {{"Local Tax", "Other Tax", "0", "0", "60", "0", "2", "0", "50", "1", "0", "Default", "en", "mailto", "-1",
           "categorydriven", "categorydriven", "0", "0", "0", "-1", "-1", "-1", "-1", "200", "$", "1", "1", "0"}}},
        {QStringLiteral("select UserId, UserName from HUsers"), {{"1", "Admin"}}},
        {QStringLiteral("select Label1, Label2, Label3, Label4, Label5, Label6, Label7, NewProduct, HotProduct, Speciality, "
                        "SpecialOffer, tblPictures, TblStyleSku, project, Catalogid from Label"),
         {{"First", "second", "Third", "Forth", "Five", "Six", "Seven", "New Product", "Hot Product", "Speciality",
           "Special Offer", "0", "0", "0", "0"}}},
        {QStringLiteral("select Repcomp, RepAdd, RepAdd2, RepCity, RepPhone1, RepPhone2, RepFax, SpFoot, ImgPage, compname, "
                        "Address, Phone, Fax, Email1, ContactP, ChkCont, num, RepMail = Email from Person"),
         {{"My Company", "my Address", "$", "My City", "000000", "000000", "000000", "My Company", "100", "My Company",
           "myaddress", "000000", "000000", "", "me", "-1", "0", "1"}}},
        {QStringLiteral("select id, FAQDesName, FAQDesDisplayNote, FAQWLFile, DesName, DesDisplayNote, WLFile from TblFAQ"),
         {{"1", "Company FAQ", "Your Company Br", "-1", "Company terms and conditions", "Company terms and conditions", "-1"}}},
        {QStringLiteral("select id, Paymentprocess, paymentprocesscode, accountid <> '' from tblPaymentprocess order by id"),
         {{"1", "LinkPoint", "lp", "1"}, {"2", "WorldPay", "wp", "1"}, {"3", "Authorize.net", "an", "1"}, {"4", "Paypal", "pp", "1"}}},
        {QStringLiteral("select Displaynotice, DisplayShippingcol, DisplayShippingrow, Displaytaxrow, Taxrate, Taxbyregion, "
                        "MinimumOrder from tblShoppingcart"),
         {{"-1", "-1", "-1", "-1", "0", "-1", "2"}}},
        {QStringLiteral("select StyleId, StyleName from TblStyleMaster order by rowid"), {{"1", "Color"}, {"2", "Size"}}},
        {QStringLiteral("select Id, UnitofM from TblUnitOfMeasure order by rowid"), {{"1", "Kg"}, {"2", "Caret"}, {"3", "Mg"}}},
        {QStringLiteral("select IdCat, Category, ParentId, IndexId, CatCode, StartVal from tblCategories order by IndexId"),
         {{"Root", "Category", "HeadRoot", "1", QVariant(), QVariant()}, {"newcollection", "New Category", "Root", "2", "nc", "1"}}},
        {QStringLiteral("select IdCat, Category, ParentId, IndexId, CatCode, StartVal from tblCollection order by IndexId"),
         {{"Root", "Special Collection", "HeadRoot", "1", QVariant(), QVariant()},
          {"newcollection", "New Collection", "Root", "2", "nc", "1"}}},
    };
    for (const auto& [sql, rows] : expected) {
        const QList<QVariantList> actual = rowsOf(sql);
        // The sizes are compared first because indexing `actual` past its end is not allowed; a
        // missing row then shows up as a failed count.
        QCOMPARE(actual.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(actual[i], rows[i]);
    }
    // The payment addresses end with their paths; the script is stored.
    QStringList urls;
    for (const QVariant& v : DbConnection.query(QStringLiteral("select paymentprocessurl from tblPaymentprocess order by id")).column(0))
        urls << v.toString();
    // The order by id ties each position to a service of the table above, index 0 to id 1. value()
    // gives an empty string for a missing row, so the check fails without reading past the list.
    QVERIFY(urls.value(0).endsWith(QLatin1String("/lpcentral/servlet/lppay")));
    QVERIFY(urls.value(1).endsWith(QLatin1String("/wcc/purchase")));
    QVERIFY(urls.value(2).endsWith(QLatin1String("/gateway/transact.dll")));
    QVERIFY(urls.value(3).endsWith(QLatin1String("/cgi-bin/webscr")));
    QVERIFY(!DbConnection.scalar(QStringLiteral("select Languagetranslationscript from [Default]")).toString().isEmpty());
    QVERIFY(DbConnection.scalar(QStringLiteral("select count(*) from tblCaption")).toInt() > 0);
    // The stored password is a salted hash, never the password.
    const QString stored = DbConnection.scalar(QStringLiteral("select PassWord from HUsers")).toString();
    QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
    // CoreSettings holds the default password in lower case and it is verified here in upper case:
    // the comparison must ignore case.
    QVERIFY(VerifyPassword(QStringLiteral("TOVEL"), stored));

    // A second start adds nothing and clears the publishing flags.
    QStringList tables = {"[Default]", "HUsers", "Label", "Person", "TblFAQ", "tblPaymentprocess", "tblShoppingcart",
                          "TblStyleMaster", "TblUnitOfMeasure", "tblCategories", "tblCollection", "tblCaption",
                          "tblLanguage", "tblLanguagecaption"};
    // Counted before the second start and compared table by table after it, so a default record
    // inserted twice is noticed. [Default] needs its brackets because DEFAULT is an SQL keyword.
    QList<int> counts;
    for (const QString& t : tables)
        counts << DbConnection.scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt();
    DbConnection.close();
    zk::ReleaseInstanceLock();
    QCOMPARE(Main(guestLogin()), StartOutcome::ShowSplash);
    for (int i = 0; i < tables.size(); ++i)
        QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from %1").arg(tables[i])).toInt(), counts[i]);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select Flag from tblPictures")).toInt(), 0);
    // The table stores the symbol alone; the global carries a blank after it, ready to stand
    // before an amount.
    QCOMPARE(CurrencySymbol, QStringLiteral("$ "));
}

// Seeds two trees that are already begun. The categories have only their root and get the default
// child; the collection has a child of its own, c1, and must stay as it is.
void TestStart::seedingCompletesCategoryTrees()
{
    CoreTestEnv env;
    env.openDatabase(false);
    DbConnection.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId, IndexId) values ('Root','Category','HeadRoot',1)"));
    DbConnection.execute(QStringLiteral("insert into tblCollection (IDCat, Category, ParentId, IndexId) values ('Root','Special Collection','HeadRoot',1)"));
    DbConnection.execute(QStringLiteral("insert into tblCollection (IDCat, Category, ParentId, IndexId) values ('c1','Mine','Root',2)"));
    SeedDefaultRecords();
    // The inner select fixes the order in which group_concat joins the ids, so the result can be
    // compared as one string.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDCat) from (select IDCat from tblCategories order by IndexId)")).toString(),
             QStringLiteral("Root,newcollection"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(IDCat) from (select IDCat from tblCollection order by IndexId)")).toString(),
             QStringLiteral("Root,c1"));
}

// In the rows that do not start, adminMode is not looked at; its value there is a filler.
void TestStart::loginDecision_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("adminMode");
    QTest::newRow("secured") << "secured" << true << true;
    QTest::newRow("guest") << "guest" << true << false;
    QTest::newRow("exit") << "exit" << false << false;
    QTest::newRow("closed without a choice") << "close" << false << false;
}

void TestStart::loginDecision()
{
    QFETCH(QString, action);
    QFETCH(bool, started);
    QFETCH(bool, adminMode);
    CoreTestEnv env(false);
    env.prompts().answer(MsgResult::No);
    StartHooks hooks;
    // Runs inside Main, while `action` is still alive, so capturing it by reference is sound.
    hooks.driveLogin = [&](frmLogin& login) {
        // Ticked for each action, but its effect, SynchronizeAtStart, is checked only for the rows
        // that start.
        login.CheDataIntegrity->setChecked(true);
        if (action == QLatin1String("secured")) {
            login.txtUsername->setText(QStringLiteral("Admin"));
            login.txtPwd->setText(QStringLiteral("tovel"));
            // The index selects the button: 0 signs in with the name and password typed above, 1
            // leaves the program and 2 enters as a guest.
            login.CmdOperations_Click(0);
        } else if (action == QLatin1String("guest")) {
            login.CmdOperations_Click(2);
        } else if (action == QLatin1String("exit")) {
            login.CmdOperations_Click(1);
        } else {
            // Ends the dialog without pressing any of its buttons, which must count as leaving and
            // not as a guest entry.
            login.reject();
        }
    };
    QCOMPARE(Main(hooks), started ? StartOutcome::ShowSplash : StartOutcome::Ended);
    QCOMPARE(LoginAccepted != 0, started);
    if (started) {
        QCOMPARE(AdminMode, adminMode);
        QVERIFY(SynchronizeAtStart);
    }
}

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file and not in a header; without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestStart)
#include "tst_start.moc"
