// The error reporter: which numbers show what, and what follows.
#include "CoreTestEnv.h"

#include "platform/ErrModule.h"
#include "platform/ProgramEnd.h"
#include "platform/Error.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>

#include <stdexcept>
#include <QtTest>

namespace {
// Raised by the hooks that init() installs and compared by the tests after a report.
int g_unloads = 0;
int g_ends = 0;
// Starts as text no test sends, so modeCaption() can tell a sink called with an empty caption from
// one never called.
QString g_mode = QStringLiteral("unset");
}  // namespace

// Qt Test runs the private slots as tests in the order declared; a slot ending in _data fills the
// rows for the slot of the same name without the suffix.
class TestReporter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void report_data();
    void report();
    void exceptionInFlight();
    void foreignExceptionKeepsWindow_data();
    void foreignExceptionKeepsWindow();
    void runtimeTableSize();
    void modeCaption();
};

// Runs before each test function and again before each data row, so the counts compared belong to
// that row alone.
void TestReporter::init()
{
    g_unloads = 0;
    g_ends = 0;
    SetUnloadLastWindowHook([] { ++g_unloads; });
    SetEndProgramHook([](int) { ++g_ends; });
}

void TestReporter::cleanupTestCase()
{
    SetUnloadLastWindowHook(nullptr);
    SetEndProgramHook(nullptr);
}

// Number, description and silent go into the reporter; the other columns are what must come out.
// In rows that show nothing, the icon is a filler 0 that report() doesn't compare.
void TestReporter::report_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("message");   // null: nothing shown
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("unloads");
    QTest::addColumn<int>("ends");

    const int info = int(zk::MsgIcon::Information), crit = int(zk::MsgIcon::Critical);
    // "Engine S" must match the source that report() gives its AppError. For 3009 the head becomes
    // "Error Number -3009", a line break, then "Engine S-".
    const QString head = QStringLiteral("Error Number -%1\nEngine S-");
    // A bare literal is streamed as a QString, but "" would be empty without being null, and
    // report() would then expect a box. Rows that show nothing therefore need QString().
    QTest::newRow("9 shows nothing") << 9 << "Subscript out of range" << false << QString() << 0 << 0 << 0;
    QTest::newRow("silent 3107 shows nothing") << 3107 << "no insert" << true << QString() << 0 << 0 << 0;
    // Only the quoted table name goes; the spaces on both sides of it stay, so the expected text
    // has two in a row.
    QTest::newRow("3009 keeps the tail from 'while'")
        << 3009 << "You tried to lock table 'tblPictures' while opening it, but it is in use." << false
        << head.arg(3009) + "You tried to lock table  while opening it, but it is in use." << info << 0 << 0;
    // Unlike 3009, a single space is left where the name was.
    QTest::newRow("3006 drops the database name") << 3006 << "Database 'C:\\x\\thumbs.mdb' is exclusively locked." << false
                                                 << head.arg(3006) + "Database is exclusively locked." << info << 0 << 0;
    // The cut ends at the semicolon, so the quoted user name behind it survives.
    QTest::newRow("3212 marker ';'") << 3212 << "Couldn't lock table 'X'; currently in use by user 'Admin'." << false
                                     << head.arg(3212) + "Couldn't lock table ; currently in use by user 'Admin'." << info << 0 << 0;
    QTest::newRow("marker missing: whole description") << 3211 << "locked by another program" << false
                                                        << head.arg(3211) + "The database engine couldn't lock table locked by another program"
                                                        << info << 0 << 0;
    // The number's fixed sentence replaces the description. The same number with silent set,
    // above, shows nothing.
    QTest::newRow("3107 own text") << 3107 << "anything" << false
                                   << head.arg(3107) + "Record(s) can't be added; no insert permission" << info << 0 << 0;
    QTest::newRow("3202 header only") << 3202 << "anything" << false << head.arg(3202) << info << 0 << 0;
    QTest::newRow("3343 header and description") << 3343 << "Unrecognized database format." << false
                                                 << head.arg(3343) + "Unrecognized database format." << info << 0 << 0;
    QTest::newRow("3396 sentence alone") << 3396 << "anything" << false
                                         << "Unable to perform this operation because record is required in other Modules"
                                         << info << 0 << 0;
    QTest::newRow("3112 unloads the last window") << 3112 << "no read" << false
                                                  << head.arg(3112) + "Record(s) can't be read; no read permission" << info << 1 << 0;
    QTest::newRow("53 file not found is silent") << 53 << "File not found" << false << QString() << 0 << 0 << 0;
    QTest::newRow("70 permission denied is silent") << 70 << "Permission denied" << false << QString() << 0 << 0 << 0;
    QTest::newRow("unknown negative number is silent") << -2147467259 << "Unspecified error" << false << QString() << 0 << 0 << 0;
    QTest::newRow("3022 duplicate key: header and description") << 3022 << "UNIQUE constraint failed" << false
                                                                 << head.arg(3022) + "UNIQUE constraint failed" << info << 0 << 0;
    QTest::newRow("no error set") << 0 << "" << false << QString() << 0 << 0 << 0;
    // From here on the expected text has no head and the icon is critical; the description "x"
    // must not show up in it.
    QTest::newRow("13 type mismatch: message only") << 13 << "x" << false << "Type mismatch" << crit << 0 << 0;
    QTest::newRow("458 message of its own") << 458 << "x" << false
                                            << "Variable uses an Automation type not supported in this program" << crit << 0 << 0;
    QTest::newRow("424 unloads the last window") << 424 << "x" << false << "Object required" << crit << 1 << 0;
    QTest::newRow("7 out of memory ends the program") << 7 << "x" << false << "Out of memory" << crit << 0 << 1;
    QTest::newRow("442 ends the program")
        << 442 << "x" << false
        << "Connection to type library or object library for remote process has been lost. Press OK for dialog to remove reference."
        << crit << 0 << 1;
}

// The prompts object isn't handed to ReportError(), yet its records are what is checked, so it
// must exist before the call.
void TestReporter::report()
{
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(bool, silent);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QFETCH(int, unloads);
    QFETCH(int, ends);

    zk::ScriptedPrompts prompts;
    // Gives the reporter an override cursor to remove; without it the check below would pass even
    // if the reporter left the cursor alone.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ReportError(zk::AppError(number, QStringLiteral("Engine S"), description), QString(), silent);
    QVERIFY(!QGuiApplication::overrideCursor());   // the hourglass always ends
    if (message.isNull()) {
        QCOMPARE(prompts.count(), 0);
    } else {
        // Comparing the whole list also proves there was exactly one prompt, which makes first()
        // below valid.
        QCOMPARE(prompts.messages(), QStringList{message});
        QCOMPARE(int(prompts.records().first().icon), icon);
        QCOMPARE(prompts.records().first().title, QStringLiteral("Zomel! eKalto"));
        QCOMPARE(prompts.records().first().buttons, zk::MsgButtons::OK);
    }
    QCOMPARE(g_unloads, unloads);
    QCOMPARE(g_ends, ends);
}

// This overload takes no error object: it works on the exception being handled, so it has to be
// called from within a catch block.
void TestReporter::exceptionInFlight()
{
    zk::ScriptedPrompts prompts;
    // The error in flight is read inside the handler.
    try {
        throw zk::AppError(6, zk::kRuntimeSource, QStringLiteral("Overflow"));
    } catch (...) {
        ReportError(QStringLiteral("frmTest"), false);
    }
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("Overflow")});
    // Ending the program passes through every trap to the start sequence.
    bool passed = false;
    // The inner catch-all also catches what EndProgram() throws. The outer handler is reached only
    // if ReportError() lets ProgramEnd out again; otherwise any trap would swallow the end of the
    // program.
    try {
        try {
            EndProgram();
        } catch (...) {
            ReportError(QString(), false);
        }
    } catch (const ProgramEnd&) {
        passed = true;
    }
    QVERIFY(passed);
    // Outside a handler the reporter does nothing.
    ReportError(QString(), false);
    // Still the one prompt from the overflow: neither the program's end nor the call outside a
    // handler added another.
    QCOMPARE(prompts.count(), 1);
}

// Kind 0 throws a standard exception, whose what() text follows the form name; kind 1 throws an
// int, which has no text, so the message stops after the name.
void TestReporter::foreignExceptionKeepsWindow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("standard exception") << 0 << "Unexpected error in frmTest: vector::at";
    QTest::newRow("any other type") << 1 << "Unexpected error in frmTest.";
}

void TestReporter::foreignExceptionKeepsWindow()
{
    QFETCH(int, kind);
    zk::ScriptedPrompts prompts;
    QDialog window;
    window.setObjectName(QStringLiteral("frmTest"));
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        // The slot must catch its own exceptions, since Qt doesn't support throwing through signal
        // delivery.
        try {
            ++clicks;
            if (kind == 0)
                throw std::out_of_range("vector::at");
            throw 42;
        } catch (...) {
            ReportError(QStringLiteral("frmTest"), false);
        }
    });
    window.show();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // click() runs the slot before it returns, so the checks can follow at once.
    button->click();
    QVERIFY(!QGuiApplication::overrideCursor());
    // QTEST compares with the "message" column of the current row, so that column needs no QFETCH.
    QTEST(prompts.lastMessage(), "message");
    QCOMPARE(int(prompts.records().first().icon), int(zk::MsgIcon::Critical));
    QCOMPARE(g_ends, 0);
    QCOMPARE(g_unloads, 0);
    QVERIFY(window.isVisible());
    // The second click throws and reports again, hence two clicks and two prompts.
    button->click();   // still usable
    QCOMPARE(clicks, 2);
    QCOMPARE(prompts.count(), 2);
}

// Looks up every number from -10 to 800 and counts those whose class isn't "x", in total and per
// class. An entry outside that range would go unnoticed.
void TestReporter::runtimeTableSize()
{
    int known = 0;
    QMap<QString, int> perClass;
    for (int n = -10; n <= 800; ++n) {
        QString cls, msg;
        LookupRuntimeError(n, cls, msg);
        if (cls != QLatin1String("x")) {
            ++known;
            ++perClass[cls];
            // Class "u" entries must have no message and entries of the other classes must have
            // one.
            QCOMPARE(msg.isEmpty(), cls == QLatin1String("u"));
        }
    }
    // 13 + 18 + 29 + 16 = 76, so the total and the four counts together leave no room for a fifth
    // class. Adding an entry to the table means changing the total and its class count.
    QCOMPARE(known, 76);
    QCOMPARE(perClass.value("t"), 13);
    QCOMPARE(perClass.value("i"), 18);
    QCOMPARE(perClass.value("f"), 29);
    QCOMPARE(perClass.value("u"), 16);
}

void TestReporter::modeCaption()
{
    SetModeCaptionSink([](const QString& t) { g_mode = t; });
    SetModeCaption(QString());
    QCOMPARE(g_mode, QString());
    SetModeCaption(QStringLiteral("Product Show Case"));
    QCOMPARE(g_mode, QStringLiteral("Product Show Case"));
    // Removes the sink so that later captions no longer write to g_mode.
    SetModeCaptionSink(nullptr);
}

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestReporter)
#include "tst_reporter.moc"
