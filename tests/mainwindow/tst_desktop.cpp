// The real program on a desktop: started on the test's own display under its
// window manager (support/run-with-wm), driven from outside by xdotool as a
// user would drive it, its main window's title read from the window manager.
#include "BrowserFixture.h"

#include "core/SharedState.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

constexpr int kMinute = 60000;
const QString kBrowserTitle = QStringLiteral("Zomel! eKalto 3.1          Admin - [Product Show Case]");

// Runs xdotool and returns what it printed (trimmed); a null string when it
// failed or did not finish within a minute.
QString Xdo(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(kMinute)) {
        p.kill();
        p.waitForFinished();
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return out.isNull() ? QStringLiteral("") : out;
}

// The program on its own data folder (that of the fixture) and a program
// folder of its own, whose dataCatalog.ini names that data folder.
class RunningProgram {
public:
    explicit RunningProgram(BrowserFixture& fx)
    {
        const QDir shipped(zk::ProgramFolder());
        for (const QString& name : shipped.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (name.compare(QStringLiteral("dataCatalog.ini"), Qt::CaseInsensitive) != 0)
                QFile::link(shipped.filePath(name), m_folder.filePath(name));
        QFile ini(m_folder.filePath(QStringLiteral("dataCatalog.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("\"" + fx.dataFolder().toUtf8() + "\"\r\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZOMELEKALTO_PROGRAM_DIR"), m_folder.path());
        env.insert(QStringLiteral("ZOMELEKALTO_DRIVE"), fx.drive());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(shipped.filePath(QStringLiteral("ZomeleKalto")), {});
    }
    ~RunningProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kMinute);
        }
    }

    bool started() { return m_process.waitForStarted(kMinute); }

    // The first visible window of the program whose title matches, within a
    // minute (a search that meets a window as it goes away is made again).
    QString waitForWindow(const QString& titlePattern)
    {
        const QString pid = QString::number(m_process.processId());
        QDeadlineTimer deadline(kMinute);
        do {
            const QString ids = Xdo({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--pid"), pid, QStringLiteral("--name"), titlePattern});
            if (!ids.isEmpty())
                return ids.section(QLatin1Char('\n'), 0, 0);
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return QString();
    }

    // Activates the window and sends it keys or a click.
    static bool keys(const QString& window, const QStringList& keys)
    {
        return !Xdo(QStringList{QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys).isNull();
    }
    static bool type(const QString& window, const QString& text)
    {
        return !Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("type"),
                     QStringLiteral("--delay"), QStringLiteral("20"), text}).isNull();
    }
    static bool click(const QString& window, QPoint at)
    {
        return !Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("mousemove"),
                     QStringLiteral("--window"), window, QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}).isNull();
    }

    // The window's title as the window manager has it, once it is `wanted`
    // (or what it was when the time, a minute unless given, passed).
    static QString waitForTitle(const QString& window, const std::function<bool(const QString&)>& wanted,
                                int milliseconds = kMinute)
    {
        QDeadlineTimer deadline(milliseconds);
        QString title;
        do {
            title = Xdo({QStringLiteral("getwindowname"), window});
            if (wanted(title))
                break;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return title;
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

// Places in the main window's tool strip (window coordinates): the strip lies
// under the menu bar, and a point 45 pixels down hits its buttons whatever the
// menu bar's height in the desktop's font (the buttons span 8 to 33 pixels
// below it).
QPoint ToolButtonAt(int leftTwips, int widthTwips) { return QPoint((leftTwips + widthTwips / 2) / 15, 45); }
const QPoint kBack = ToolButtonAt(5520, 795);
// The browser's category tree (its second row) and the first place of its thumbnail pane.
const QPoint kRings(80, 108);
const QPoint kFirstThumbnail(420, 170);
// The presentation manager's presentation tree, its second row.
const QPoint kSpring(90, 112);

bool OnADesktop()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Types the user name and the first password into the login window.
bool LogInAsAdmin(RunningProgram& program)
{
    const QString login = program.waitForWindow(QStringLiteral("^Login$"));
    return !login.isEmpty() && RunningProgram::type(login, QStringLiteral("Admin"))
           && RunningProgram::keys(login, {QStringLiteral("Tab")}) && RunningProgram::type(login, QStringLiteral("tovel"))
           && RunningProgram::keys(login, {QStringLiteral("alt+s")});
}

// Closes the tip of the day; returns the main window.
QString PastTheTip(RunningProgram& program)
{
    const QString tip = program.waitForWindow(QStringLiteral("^Tip of the day$"));
    if (tip.isEmpty() || !RunningProgram::keys(tip, {QStringLiteral("Return")}))
        return QString();
    return program.waitForWindow(QStringLiteral("^Zomel! eKalto 3\\.1 "));
}

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void backNamesTheBrowserInTheTitle_data();
    void backNamesTheBrowserInTheTitle();
    void firstStartAsksOnce();
};

void TestDesktop::backNamesTheBrowserInTheTitle_data()
{
    // How the window is opened: a tool button (its left in twips) or keys; its title.
    QTest::addColumn<int>("buttonLeft");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("child");
    QTest::addColumn<bool>("designWizard");   // the manager's design wizard opened and closed before Back
    QTest::newRow("search") << 9360 << QStringList() << "Search" << false;
    QTest::newRow("import") << 7920 << QStringList() << "Form2" << false;
    QTest::newRow("presentation manager") << 8640 << QStringList() << "Presentation Manager" << false;
    QTest::newRow("design wizard") << 8640 << QStringList() << "Presentation Manager" << true;
    QTest::newRow("album viewer") << 10080 << QStringList() << "eKalto Album" << false;
    QTest::newRow("offer tracker") << 10800 << QStringList() << "eKalto Quotation Tracker" << false;
    QTest::newRow("full-size viewer") << 0 << QStringList{"alt+v", "Down", "Return"} << "Full Size View" << false;
}

void TestDesktop::backNamesTheBrowserInTheTitle()
{
    // Logged in as Admin, a window opened and closed again by Back: the main
    // window's title names the catalogue browser in front again.
    if (!OnADesktop())
        QSKIP("drives the program on a display of its own (the test's _wm run)");
    QFETCH(int, buttonLeft);
    QFETCH(QStringList, keys);
    QFETCH(QString, child);
    QFETCH(bool, designWizard);

    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 3);
    DbConnection.execute(QStringLiteral("insert into Project(IdProject, Name, Created, Typeid) values('pk', 'Spring', 0, '')"));
    DbConnection.execute(QStringLiteral("insert into CustomCD(ProjectId, Catalogtype, Template) values('pk', 1, 'Default')"));
    DbConnection.execute(QStringLiteral("insert into Images(ProjectId, PictId, [Index]) values('pk', 'dc1', 1)"));
    DbConnection.close();

    RunningProgram program(fx);
    QVERIFY(program.started());
    QVERIFY2(LogInAsAdmin(program), "no login within a minute");
    QString frame = PastTheTip(program);
    QVERIFY2(!frame.isEmpty(), "no tip of the day and main window within a minute");
    QCOMPARE(RunningProgram::waitForTitle(frame, [](const QString& t) { return t == kBrowserTitle; }), kBrowserTitle);

    const QString withChild = QStringLiteral("Zomel! eKalto 3.1          Admin - [%1]").arg(child);
    if (buttonLeft > 0) {
        QVERIFY(RunningProgram::click(frame, ToolButtonAt(buttonLeft, 645)));
    } else {
        // The viewer shows the product in hand: the category "Rings" (the
        // tree's second row) is clicked, then its first thumbnail once the
        // pane shows it (until the keys open the viewer, within a minute).
        QVERIFY(RunningProgram::click(frame, kRings));
        QDeadlineTimer deadline(kMinute);
        do {
            // The detail pane's first page brings in the web engine's view, for
            // which the frame's window is made anew: it is looked up again.
            frame = program.waitForWindow(QStringLiteral("^Zomel! eKalto 3\\.1 "));
            if (!RunningProgram::click(frame, kFirstThumbnail) || !RunningProgram::keys(frame, keys))
                continue;
        } while (RunningProgram::waitForTitle(frame, [&](const QString& t) { return t == withChild; }, 2000) != withChild
                 && !deadline.hasExpired());
    }
    QCOMPARE(RunningProgram::waitForTitle(frame, [&](const QString& t) { return t == withChild; }), withChild);
    if (designWizard) {
        // The presentation "Spring" (the manager's second row), its design
        // setting wizard from the menu (the last item of the last submenu of
        // "eKalto Presentation"), closed by the window manager's close key.
        QVERIFY(RunningProgram::click(frame, kSpring));
        QVERIFY(RunningProgram::keys(frame, {QStringLiteral("alt+p"), QStringLiteral("Up"), QStringLiteral("Right"),
                                             QStringLiteral("Up"), QStringLiteral("Return")}));
        const QString wizard = program.waitForWindow(QStringLiteral("^Design Setting$"));
        QVERIFY2(!wizard.isEmpty(), "no design wizard within a minute");
        QVERIFY(RunningProgram::keys(wizard, {QStringLiteral("alt+F4")}));
        QCOMPARE(RunningProgram::waitForTitle(frame, [&](const QString& t) { return t == withChild; }), withChild);
    }

    QVERIFY(RunningProgram::click(frame, kBack));
    QCOMPARE(RunningProgram::waitForTitle(frame, [](const QString& t) { return t == kBrowserTitle; }), kBrowserTitle);
}

void TestDesktop::firstStartAsksOnce()
{
    // A first start on an empty catalogue: the question comes once; OK opens
    // the import window, which stays in front when the tip of the day has
    // closed and the main window has the focus again, and nothing asks again
    // before the next command (About, from the keys) is carried out.
    if (!OnADesktop())
        QSKIP("drives the program on a display of its own (the test's _wm run)");
    BrowserFixture fx;
    DbConnection.close();
    RunningProgram program(fx);
    QVERIFY(program.started());
    QVERIFY2(LogInAsAdmin(program), "no login within a minute");
    const QString question = program.waitForWindow(QStringLiteral("^Zomel! eKalto$"));
    QVERIFY2(!question.isEmpty(), "no question within a minute");
    QVERIFY(RunningProgram::keys(question, {QStringLiteral("Return")}));
    const QString frame = PastTheTip(program);
    QVERIFY2(!frame.isEmpty(), "no tip of the day and main window within a minute");
    const QString withImport = QStringLiteral("Zomel! eKalto 3.1          Admin - [Form2]");
    QCOMPARE(RunningProgram::waitForTitle(frame, [&](const QString& t) { return t == withImport; }), withImport);

    QVERIFY(RunningProgram::keys(frame, {QStringLiteral("alt+h"), QStringLiteral("a")}));
    const QString about = program.waitForWindow(QStringLiteral("^About us\\.\\.\\.$|^Zomel! eKalto$"));
    QVERIFY(!about.isEmpty());
    QCOMPARE(Xdo({QStringLiteral("getwindowname"), about}), QStringLiteral("About us..."));
    QCOMPARE(RunningProgram::waitForTitle(frame, [&](const QString& t) { return t == withImport; }), withImport);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
