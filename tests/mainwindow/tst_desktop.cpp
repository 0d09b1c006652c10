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
#include <QRegularExpression>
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

    // The first visible window of the program whose title matches, within a minute.
    QString waitForWindow(const QString& titlePattern)
    {
        const QString pid = QString::number(m_process.processId());
        const QString ids = Xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid, QStringLiteral("--name"), titlePattern});
        return ids.section(QLatin1Char('\n'), 0, 0);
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

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void backNamesTheBrowserInTheTitle_data();
    void backNamesTheBrowserInTheTitle();
};

void TestDesktop::backNamesTheBrowserInTheTitle_data()
{
    // How the window is opened: a tool button (its left in twips) or keys; its title.
    QTest::addColumn<int>("buttonLeft");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("child");
    QTest::newRow("search") << 9360 << QStringList() << "Search";
    QTest::newRow("import") << 7920 << QStringList() << "Form2";
    QTest::newRow("presentation manager") << 8640 << QStringList() << "Presentation Manager";
    QTest::newRow("album viewer") << 10080 << QStringList() << "eKalto Album";
    QTest::newRow("offer tracker") << 10800 << QStringList() << "eKalto Quotation Tracker";
    QTest::newRow("full-size viewer") << 0 << QStringList{"alt+v", "Down", "Return"} << "Full Size View";
}

void TestDesktop::backNamesTheBrowserInTheTitle()
{
    // Logged in as Admin, a window opened and closed again by Back: the main
    // window's title names the catalogue browser in front again.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("drives the program on a display of its own (the test's _wm run)");
    QFETCH(int, buttonLeft);
    QFETCH(QStringList, keys);
    QFETCH(QString, child);

    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 3);
    DbConnection.close();

    RunningProgram program(fx);
    QVERIFY(program.started());
    const QString login = program.waitForWindow(QStringLiteral("^Login$"));
    QVERIFY2(!login.isEmpty(), "no login window within a minute");
    QVERIFY(RunningProgram::type(login, QStringLiteral("Admin")));
    QVERIFY(RunningProgram::keys(login, {QStringLiteral("Tab")}));
    QVERIFY(RunningProgram::type(login, QStringLiteral("tovel")));
    QVERIFY(RunningProgram::keys(login, {QStringLiteral("alt+s")}));
    const QString tip = program.waitForWindow(QStringLiteral("^Tip of the day$"));
    QVERIFY2(!tip.isEmpty(), "no tip of the day within a minute");
    QVERIFY(RunningProgram::keys(tip, {QStringLiteral("Return")}));
    const QString frame = program.waitForWindow(QStringLiteral("^Zomel! eKalto 3\\.1 "));
    QVERIFY2(!frame.isEmpty(), "no main window within a minute");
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
            QVERIFY(RunningProgram::click(frame, kFirstThumbnail));
            QVERIFY(RunningProgram::keys(frame, keys));
        } while (RunningProgram::waitForTitle(frame, [&](const QString& t) { return t == withChild; }, 2000) != withChild
                 && !deadline.hasExpired());
    }
    QCOMPARE(RunningProgram::waitForTitle(frame, [&](const QString& t) { return t == withChild; }), withChild);

    QVERIFY(RunningProgram::click(frame, kBack));
    QCOMPARE(RunningProgram::waitForTitle(frame, [](const QString& t) { return t == kBrowserTitle; }), kBrowserTitle);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
