// The start-up window's hand-over, the tip of the day, the folder chooser and
// the about box.
#include "CoreTestEnv.h"

#include "core/FrmFld.h"
#include "app/ZomeleKalto/MainModule.h"
#include "core/frmAbout.h"
#include "catalogue/frmSplash.h"
#include "core/frmTip.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

namespace {
// The tests drive the windows through their own click and load handlers, then compare labels,
// settings and database rows. Start-up order is judged through this shared list: the two callbacks
// that init installs append "load" and "show", and a polling timer in the last splash test appends
// "tip". init empties the list before a test and cleanup withdraws the callbacks, so no test sees
// entries of another.
QStringList g_events;

void writeTips(const QString& folder, const QByteArray& text)
{
    // Opened without the Text flag, so the "\r\n" and "\n" of the data rows reach the tip reader
    // byte for byte on any platform.
    QFile f(folder + QStringLiteral("/TIPOFDAY.TXT"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
}
}  // namespace

class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tipFile_data();
    void tipFile();
    void tipSwitch();
    void splashHandOverRunsOnce();
    void splashRunsCheckAndTip();
    void folderChooser();
    void aboutLinks();
};

void TestWindows::init()
{
    g_events.clear();
    // These two callbacks stand in for the main window. The first has to unload the start-up
    // window itself, since the splash tests wait for that window to be destroyed.
    SetMainWindowHandOver({[] {
                               g_events << QStringLiteral("load");
                               UnloadStartupWindow();   // as the main window's load handler does last
                           },
                           [] { g_events << QStringLiteral("show"); }});
}

void TestWindows::cleanup()
{
    SetMainWindowHandOver({});
}

void TestWindows::tipFile_data()
{
    QTest::addColumn<QByteArray>("file");   // "missing": no file
    QTest::addColumn<QStringList>("tips");
    // The closing line break ends the tip: it neither adds an empty second tip nor leaves a
    // carriage return in the text. An empty line in the middle does count, so "a\n\nb" in the next
    // row gives three tips.
    QTest::newRow("one line") << QByteArray("Only tip\r\n") << QStringList{"Only tip"};
    QTest::newRow("empty lines are tips") << QByteArray("a\n\nb") << QStringList{"a", "", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("missing file") << QByteArray("missing") << QStringList();
}

void TestWindows::tipFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, tips);
    CoreTestEnv env;
    // A fresh environment can already hold a tip file, as tipSwitch relies on, so it is removed
    // before the "missing" row can mean what it says.
    QFile::remove(env.programFolder() + QStringLiteral("/TIPOFDAY.TXT"));
    if (file != "missing")
        writeTips(env.programFolder(), file);
    frmTip tip;
    QCOMPARE(tip.Tips(), tips);
    if (file == "missing") {
        QCOMPARE(tip.lblTipText->text(),
                 QStringLiteral("That the TIPOFDAY.TXT file was not found? \n\nCreate a text file named TIPOFDAY.TXT using "
                                "NotePad with 1 tip per line. Then place it in the same directory as the application. "));
        return;
    }
    // The order of the tips is left open. Only the range and the match are checked: CurrentTip
    // counts from 1, so tip 3 of three is tips[2]. The first pass checks the tip picked on
    // construction, before a click.
    for (int i = 0; i < 20; ++i) {
        if (tips.isEmpty()) {
            QCOMPARE(tip.lblTipText->text(), QString());
        } else {
            QVERIFY(tip.CurrentTip() >= 1 && tip.CurrentTip() <= tips.size());
            QCOMPARE(tip.lblTipText->text(), tips[tip.CurrentTip() - 1]);
        }
        tip.CmdNextTip_Click();
    }
}

void TestWindows::tipSwitch()
{
    CoreTestEnv env;
    {
        frmTip tip;
        QVERIFY(tip.chkLoadTipsAtStartup->isChecked());   // missing counts as 1
        tip.chkLoadTipsAtStartup->setChecked(false);
        tip.CmdOk_Click();
    }
    QCOMPARE(CoreSettings::ReadTipSwitch(), 0);
    // The first window is gone by now, so the unticked box can only come from the stored switch.
    frmTip again;
    QVERIFY(!again.chkLoadTipsAtStartup->isChecked());
    QVERIFY(!again.Tips().isEmpty());   // the program's own tips
}

void TestWindows::splashHandOverRunsOnce()
{
    CoreTestEnv env;
    env.openDatabase();
    // With the switch at 1 a modal tip window would open, and nothing in this test closes it.
    CoreSettings::WriteTipSwitch(0);
    DbConnection.execute(QStringLiteral("update [Default] set currencysymbol = 'EUR'"));
    // The start-up check would delete this row, as splashRunsCheckAndTip shows; here it must
    // survive.
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, Path, PictFileName, OFileName) values ('dc1', '', 'x.jpg', 'x.jpg')"));
    SynchronizeAtStart = false;
    // The window destroys itself, which turns this pointer null; that is how the test learns that
    // start-up is over.
    QPointer<frmSplash> splash = new frmSplash;
    QCOMPARE(StartupWindow(), splash.data());
    QCOMPARE(splash->Label2->text(), QStringLiteral("V.  3.1"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select RepAdd2 from Person")).toString(), QStringLiteral("EUR"));
    QCOMPARE(CurrencySymbol, QStringLiteral("EUR"));
    QVERIFY(SplashBackColor != 0);
    splash->show();
    // A second tick while the first still runs does nothing.
    splash->Timer1_Timer();
    splash->Timer1_Timer();
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 120000);
    // Leaves time for a second hand-over to add its entries, so the exact list below also proves
    // that it ran once.
    QTest::qWait(700);
    QCOMPARE(g_events, (QStringList{"load", "show"}));
    QVERIFY(MainFirstActivation);
    QVERIFY(!StartupWindow());
    // Without the check requested the product was not looked at.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt(), 1);
}

void TestWindows::splashRunsCheckAndTip()
{
    CoreTestEnv env;
    env.openDatabase();
    CoreSettings::WriteTipSwitch(1);
    AdminMode = true;
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, Path, PictFileName, OFileName) values ('dc1', null, 'x.jpg', 'x.jpg')"));
    SynchronizeAtStart = true;
    // Close the tip of the day when it appears, noting what happened before.
    QTimer poll;
    // The timer keeps firing while the modal tip window is open, so the window can be closed from
    // here. Other modal windows fail the cast and are left alone.
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* tip = qobject_cast<frmTip*>(QApplication::activeModalWidget())) {
            g_events << QStringLiteral("tip");
            tip->CmdOk_Click();
        }
    });
    poll.start(20);
    QPointer<frmSplash> splash = new frmSplash;
    splash->show();
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 120000);
    QCOMPARE(g_events, (QStringList{"load", "show", "tip"}));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt(), 0);   // the check ran
}

void TestWindows::folderChooser()
{
    CoreTestEnv env;
    FrmFld frm;
    frm.Nbtn = true;
    frm.Form_Load();
    QCOMPARE(frm.TxtFolderB->text(), env.path(QStringLiteral("zomeleKalto_Files/eImages")));
    QVERIFY(frm.TxtFolderB->isReadOnly());
    frm.SSCommand1_Click();
    QCOMPARE(env.prompts().lastMessage(), QStringLiteral("Select the valid folder."));
    // The answer has to be queued before the browse button is clicked, because the handler asks
    // for the folder during the click.
    env.prompts().answerFolder(QString());   // browse cancelled: the box is emptied
    frm.SSCommand4_Click();
    frm.SSCommand1_Click();
    QCOMPARE(env.prompts().lastMessage(), QStringLiteral("Select the folder."));
    QCOMPARE(env.prompts().records().last().icon, zk::MsgIcon::Critical);
    // Neither refused attempt may store a path; only the third, with an existing folder, does.
    QVERIFY(DataFolderPath.isEmpty());
    env.prompts().answerFolder(env.drive());
    frm.SSCommand4_Click();
    frm.SSCommand1_Click();
    QCOMPARE(DataFolderPath, env.drive());
}

void TestWindows::aboutLinks()
{
    frmAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About us..."));
    QVERIFY(frmAbout::LinkTarget(about.lblMail_To).startsWith(QLatin1String("mailto:")));
    QCOMPARE(frmAbout::LinkTarget(about.lblMail_To), frmAbout::LinkTarget(about.Label19));
    QVERIFY(frmAbout::LinkTarget(about.Label18).startsWith(QLatin1String("mailto:")));
    QVERIFY(frmAbout::LinkTarget(about.Label7).startsWith(QLatin1String("https://")));
    about.show();
    // Without this check the last one would also pass for a window that never appeared.
    QVERIFY(about.isVisible());
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
