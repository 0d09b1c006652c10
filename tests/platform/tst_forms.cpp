/*
 * Exercises the platform layer under the program's windows: twips turned into pixels, forms built
 * from lists of control descriptions, a table model with its own row numbers, wait cursor and
 * re-entry guards, icons, the single-instance lock, the desktop opener and the line ends of edited
 * text. Qt Test runs the slots in declaration order, and a slot with a _data partner runs once per
 * row of that table. Errors are expected as AppError with a fixed number. The slots share one
 * process, so a test that changes the shell hook, PATH or the instance lock puts it back before
 * the next one starts.
 */
#include "TestEnv.h"
#include "PinnedLocale.h"
#include "platform/Cursor.h"
#include "platform/FormBuilder.h"
#include "platform/IconStore.h"
#include "platform/Instance.h"
#include "platform/Paths.h"
#include "platform/Screen.h"
#include "platform/Shell.h"
#include "platform/XArray.h"
#include "platform/Yield.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QValidator>
#include <QtTest>

#include <memory>

using namespace zk;

// The class is declared in a .cpp file, so the moc output has to be included at the end of this
// file; without that include the slots' meta-object would not link.
class TestForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void twips_data();
    void twips();
    void kindsMapToWidgets_data();
    void kindsMapToWidgets();
    void namesTagsContainersAndArrays();
    void resizeKeepsProportions();
    void xarrayBoundsAndValues();
    void xarrayModelInViews();
    void waitCursorAlwaysRestores();
    void yieldGuardRefusesReentry();
    void iconStore();
    void previousInstance();
    void shellActions();
    void desktopThatCannotOpenSaysSo_data();
    void desktopThatCannotOpenSaysSo();
    void typedLinesEndAsStoredTexts_data();
    void typedLinesEndAsStoredTexts();
};

// The texts below are written as a C desktop shows them.
void TestForms::initTestCase()
{
    // Qt Test calls initTestCase once, ahead of the first test slot, so the pinned locale is in
    // force for the tests that follow.
    PinCLocale();
}

// A pixel is 15 twips here and results go to the nearest whole pixel: 7/15 is 0.47 and gives 0,
// 8/15 is 0.53 and gives 1, 6015/15 is exactly 401. The negative row makes sure the sign survives
// the rounding.
void TestForms::twips_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("rounds down below half") << 7 << 0;
    QTest::newRow("rounds up from half") << 8 << 1;
    QTest::newRow("frame width") << 6015 << 401;
    QTest::newRow("negative") << -15 << -1;
    QTest::newRow("zero") << 0 << 0;
}

void TestForms::twips()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips), pixels);
}

// Several kinds share one widget class, for example Label and PictureBox are both QLabel, so a
// changed mapping must be judged row by row. The kind travels through the table as an int and is
// cast back to Ctl in the test.
void TestForms::kindsMapToWidgets_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("className");
    QTest::newRow("3-D button") << int(Ctl::Button3D) << "QPushButton";
    QTest::newRow("label") << int(Ctl::Label) << "QLabel";
    QTest::newRow("text box") << int(Ctl::TextBox) << "QLineEdit";
    QTest::newRow("multi-line text") << int(Ctl::MultiLineText) << "QTextEdit";
    QTest::newRow("3-D check") << int(Ctl::Check3D) << "QCheckBox";
    QTest::newRow("3-D option") << int(Ctl::Option3D) << "QRadioButton";
    QTest::newRow("3-D frame") << int(Ctl::Frame3D) << "QGroupBox";
    QTest::newRow("3-D panel") << int(Ctl::Panel3D) << "QFrame";
    QTest::newRow("combo") << int(Ctl::ComboBox) << "QComboBox";
    QTest::newRow("list") << int(Ctl::ListBox) << "QListWidget";
    QTest::newRow("picture") << int(Ctl::PictureBox) << "QLabel";
    QTest::newRow("tree") << int(Ctl::TreeView) << "QTreeWidget";
    QTest::newRow("list view") << int(Ctl::ListView) << "QListWidget";
    QTest::newRow("slider") << int(Ctl::Slider) << "QSlider";
    QTest::newRow("progress") << int(Ctl::ProgressBar) << "QProgressBar";
    QTest::newRow("up-down") << int(Ctl::UpDown) << "QSpinBox";
    QTest::newRow("index tab") << int(Ctl::IndexTab) << "QTabWidget";
    QTest::newRow("data grid") << int(Ctl::DataGrid) << "QTableView";
    QTest::newRow("data list") << int(Ctl::DataList) << "QTableView";
    QTest::newRow("data combo") << int(Ctl::DataCombo) << "QComboBox";
    QTest::newRow("numeric edit") << int(Ctl::NumericEdit) << "QLineEdit";
    QTest::newRow("calendar") << int(Ctl::Calendar) << "QCalendarWidget";
    QTest::newRow("folder tree") << int(Ctl::FolderTree) << "QTreeView";
    QTest::newRow("web browser") << int(Ctl::WebBrowser) << "QTextBrowser";
    QTest::newRow("html edit") << int(Ctl::HtmlEdit) << "QTextEdit";
}

// Compares the exact class name from the meta-object, not mere inheritance: a QTextBrowser would
// not pass for a QTextEdit although it derives from it. Kinds that need more than the right class
// get an extra check after that.
void TestForms::kindsMapToWidgets()
{
    QFETCH(int, kind);
    QFETCH(QString, className);
    QWidget form;
    FormBuilder b(&form, 3000, 3000);
    // Every kind gets the same caption with a bar in it. The index tab reads the bar as a
    // separator and must end up with two pages, which the last check in this test counts.
    QWidget* w = b.add({Ctl(kind), QStringLiteral("Ctl1"), {15, 15, 1500, 600}, QStringLiteral("Page A|Page B")});
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    if (Ctl(kind) == Ctl::ListView)
        QCOMPARE(static_cast<QListWidget*>(w)->viewMode(), QListView::IconMode);
    // The numeric box is a plain QLineEdit, so its validator is what makes it numeric. A letter
    // has to be Invalid, which blocks the keystroke, and not just Intermediate, which would let it
    // stand while typing.
    if (Ctl(kind) == Ctl::NumericEdit) {
        auto* e = static_cast<QLineEdit*>(w);
        int pos = 0;
        QString bad = QStringLiteral("12a");
        QString good = QStringLiteral("12.5");
        QCOMPARE(e->validator()->validate(bad, pos), QValidator::Invalid);
        QCOMPARE(e->validator()->validate(good, pos), QValidator::Acceptable);
    }
    if (Ctl(kind) == Ctl::IndexTab)
        QCOMPARE(static_cast<QTabWidget*>(w)->count(), 2);
}

// Builds one form that holds a frame, a tab and a control array, then looks the controls up by
// name, by type and by array. The frame and the tab are listed ahead of the controls that name
// them as container, because a container that cannot be found throws.
void TestForms::namesTagsContainersAndArrays()
{
    QWidget form;
    FormBuilder b(&form, 6225, 2490);
    // The two ChkExt entries share a name and sit on page 1 of the tab, counted from 0; their last
    // number is the array index. They are listed with index 1 first on purpose, so that the order
    // of the returned array can be told from the order of creation.
    b.build({
        {Ctl::Frame3D, QStringLiteral("SSFrame5"), {0, 0, 6015, 1215}, QStringLiteral("Save File")},
        {Ctl::Label, QStringLiteral("Label2"), {120, 525, 855, 255}, QStringLiteral("&Path"), {}, {}, QStringLiteral("SSFrame5")},
        {Ctl::TextBox, QStringLiteral("TxtFilePath"), {1080, 525, 4455, 285}, {}, QStringLiteral("the path"), QStringLiteral("t1"), QStringLiteral("SSFrame5")},
        {Ctl::IndexTab, QStringLiteral("SSIndexTab1"), {0, 1300, 6000, 1100}, QStringLiteral("One|Two")},
        {Ctl::Check3D, QStringLiteral("ChkExt"), {300, 600, 900, 255}, QStringLiteral("GIF"), {}, {}, QStringLiteral("SSIndexTab1"), 1, 1},
        {Ctl::Check3D, QStringLiteral("ChkExt"), {300, 900, 900, 255}, QStringLiteral("PNG"), {}, {}, QStringLiteral("SSIndexTab1"), 1, 0},
        {Ctl::Button3D, QStringLiteral("SSCmdGO"), {3360, 1440, 1215, 855}, QStringLiteral("&OK"), QStringLiteral("click to update")},
    });
    auto* path = b.get<QLineEdit>(QStringLiteral("TxtFilePath"));
    QCOMPARE(path->objectName(), QStringLiteral("TxtFilePath"));
    QCOMPARE(path->toolTip(), QStringLiteral("the path"));
    QCOMPARE(TagOf(path), QStringLiteral("t1"));
    // A contained control must be a real child of its frame and still be reachable from the form,
    // since findChild searches the whole tree below it.
    QCOMPARE(path->parentWidget(), b.control(QStringLiteral("SSFrame5")));
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("TxtFilePath")), path);
    // The ampersand of the caption "&Path" must not show up in the label's text.
    QCOMPARE(b.get<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("Path"));
    QCOMPARE(b.get<QPushButton>(QStringLiteral("ssCmdGo"))->toolTip(), QStringLiteral("click to update"));  // names ignore case
    // Wrong type or missing name.
    QVERIFY(!b.find<QPushButton>(QStringLiteral("TxtFilePath")));
    QVERIFY(!b.find<QWidget>(QStringLiteral("Nothing")));
    // QFAIL records the failure and leaves the test function, so the line after get is reached
    // only when no exception came. A missing control has to carry number 424.
    try {
        b.get<QLineEdit>(QStringLiteral("Nothing"));
        QFAIL("missing control found");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 424);
    }
    // Control array on the second tab page.
    const QList<QWidget*> exts = b.array(QStringLiteral("ChkExt"));
    QCOMPARE(exts.size(), 2);
    QCOMPARE(static_cast<QCheckBox*>(exts[0])->text(), QStringLiteral("PNG"));
    QCOMPARE(exts[1]->objectName(), QStringLiteral("ChkExt(1)"));
    QCOMPARE(exts[1]->property("index").toInt(), 1);
    auto* tab = b.get<QTabWidget>(QStringLiteral("SSIndexTab1"));
    QCOMPARE(exts[0]->parentWidget(), tab->widget(1));
    // A missing container is an error, not a control on the wrong window.
    QVERIFY_THROWS_EXCEPTION(AppError, b.add({Ctl::Label, QStringLiteral("X"), {0, 0, 10, 10}, {}, {}, {}, QStringLiteral("NoFrame")}));
}

// Controls scale with the form, each axis on its own. From 200x100 to 400x300 the factors are 2
// across and 3 down, so the button at 100,50 sized 20x10 moves to 200,150 and becomes 40x30. A
// control inside a frame scales in the frame's coordinates, so the factors are not applied twice.
void TestForms::resizeKeepsProportions()
{
    QWidget form;
    FormBuilder b(&form, 3000, 1500);            // 200 x 100 pixels
    QCOMPARE(form.size(), QSize(200, 100));
    b.build({
        {Ctl::Button3D, QStringLiteral("Cmd"), {1500, 750, 300, 150}},                 // 100,50 20x10
        {Ctl::Frame, QStringLiteral("Fra"), {0, 0, 1500, 750}},                          // 0,0 100x50
        {Ctl::TextBox, QStringLiteral("Txt"), {750, 375, 750, 375}, {}, {}, {}, QStringLiteral("Fra")},  // 50,25 50x25 in the frame
    });
    QCOMPARE(b.control(QStringLiteral("Cmd"))->geometry(), QRect(100, 50, 20, 10));
    // Qt holds back the resize event of a hidden widget until it is shown, so the form has to be
    // visible for the resizes below to reach the builder.
    form.show();
    form.resize(400, 300);
    QCoreApplication::processEvents();
    QCOMPARE(b.control(QStringLiteral("Cmd"))->geometry(), QRect(200, 150, 40, 30));
    QCOMPARE(b.control(QStringLiteral("Fra"))->geometry(), QRect(0, 0, 200, 150));
    QCOMPARE(b.control(QStringLiteral("Txt"))->geometry(), QRect(100, 75, 100, 75));
    // Back to the design size: back to the design places.
    form.resize(200, 100);
    QCoreApplication::processEvents();
    QCOMPARE(b.control(QStringLiteral("Txt"))->geometry(), QRect(50, 25, 50, 25));
    // Switched off: nothing moves.
    b.setResizeEnabled(false);
    form.resize(600, 300);
    QCoreApplication::processEvents();
    QCOMPARE(b.control(QStringLiteral("Cmd"))->geometry(), QRect(100, 50, 20, 10));
}

// Row and column numbers follow the bounds given to ReDim, not a fixed start at 0. Dimension 1 is
// the rows and dimension 2 the columns; an upper bound one below the lower bound means empty. The
// steps build on one another, so moving one changes the row numbers the later checks expect.
void TestForms::xarrayBoundsAndValues()
{
    XArray t;
    t.ReDim(1, 0, 0, 3);                        // empty: rows 1 to 0
    QCOMPARE(t.Count(1), 0);
    QCOMPARE(t.UpperBound(1), 0);
    QCOMPARE(t.LowerBound(1), 1);
    QCOMPARE(t.UpperBound(2), 3);
    QCOMPARE(t.rowCount(), 0);
    QCOMPARE(t.columnCount(), 4);
    // AppendRow returns the number of the new row in the table's own numbering, here 1 and then 2.
    // A row given fewer values than there are columns is filled up with null.
    QCOMPARE(t.AppendRow({QStringLiteral("Album"), 7}), 1);
    QCOMPARE(t.AppendRow({QStringLiteral("Other")}), 2);
    QCOMPARE(t.Value(1, 0).toString(), QStringLiteral("Album"));
    QCOMPARE(t.Value(1, 1).toInt(), 7);
    QVERIFY(t.Value(2, 1).isNull());
    t.SetValue(2, 3, 1.5);
    QCOMPARE(t(2, 3).toDouble(), 1.5);
    // Out of bounds is error 9.
    for (auto [r, c] : {std::pair{0, 0}, std::pair{3, 0}, std::pair{1, 4}, std::pair{1, -1}}) {
        try {
            t.Value(r, c);
            QFAIL("out-of-bounds read accepted");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), 9);
        }
    }
    // Insert before row 2, delete row 1: the rows shift as numbered.
    t.InsertRows(2);
    QCOMPARE(t.Count(1), 3);
    QVERIFY(t.Value(2, 0).isNull());
    QCOMPARE(t.Value(3, 0).toString(), QStringLiteral("Other"));
    t.DeleteRows(1);
    QCOMPARE(t.Value(2, 0).toString(), QStringLiteral("Other"));
    // ReDim keeps the values inside the new bounds.
    t.ReDim(1, 5, 0, 1);
    QCOMPARE(t.Value(2, 0).toString(), QStringLiteral("Other"));
    QCOMPARE(t.Count(1), 5);
    QCOMPARE(t.TableRow(0), 1);
    QCOMPARE(t.ViewRow(5), 4);
    QCOMPARE(t.ViewRow(6), -1);
    t.Clear();
    QCOMPARE(t.Count(1), 0);
    QCOMPARE(t.Count(2), 0);
}

// The array is itself the model that grids and combos show. It is declared ahead of both views, so
// it is destroyed after them and they do not outlive their model.
void TestForms::xarrayModelInViews()
{
    XArray t;
    t.ReDim(0, 2, 0, 1);
    for (int r = 0; r <= 2; ++r) {
        t.SetValue(r, 0, QStringLiteral("Name %1").arg(r));
        t.SetValue(r, 1, QStringLiteral("ID%1").arg(r));
    }
    t.SetCaptions({QStringLiteral("Customer Name"), QStringLiteral("CustomerId")});
    QTableView grid;
    BindXArray(&grid, &t);
    grid.hideColumn(1);
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Customer Name"));
    QCOMPARE(grid.model()->index(2, 0).data().toString(), QStringLiteral("Name 2"));
    // The current row comes back in the array's numbering. With a lower bound of 0 it equals the
    // view row, here 1, and can go straight into Value to fetch the hidden key "ID1".
    grid.setCurrentIndex(t.index(1, 0));
    QCOMPARE(CurrentXArrayRow(&grid), 1);
    // The hidden key column is read back from the table.
    QCOMPARE(t.Value(CurrentXArrayRow(&grid), 1).toString(), QStringLiteral("ID1"));
    // Read-only until made editable.
    QVERIFY(!t.setData(t.index(0, 0), QStringLiteral("x")));
    t.SetEditable(true);
    QVERIFY(t.flags(t.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(t.setData(t.index(0, 0), QStringLiteral("x")));
    QCOMPARE(t.Value(0, 0).toString(), QStringLiteral("x"));
    // A combo shows column 0.
    QComboBox combo;
    BindXArray(&combo, &t);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(2), QStringLiteral("Name 2"));
    combo.setCurrentIndex(2);
    QCOMPARE(CurrentXArrayRow(&combo), 2);
    // Refilling is seen by the bound views.
    t.ReDim(1, 0, 0, 1);
    t.AppendRow({QStringLiteral("only")});
    t.ReBind();
    QCOMPARE(combo.count(), 1);
    QCOMPARE(grid.model()->rowCount(), 1);
}

// The depth counts the live cursors: 2 with the inner one, 1 after its block, 0 after restore,
// still 0 after the second restore, 1 with the third cursor. The exception then destroys that one
// and the outer one, whose destructor must not count down again, or the depth would fall below 0.
void TestForms::waitCursorAlwaysRestores()
{
    QCOMPARE(WaitCursor::depth(), 0);
    try {
        WaitCursor outer;
        {
            WaitCursor inner;
            QCOMPARE(WaitCursor::depth(), 2);
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        outer.restore();
        outer.restore();   // a second restore does nothing
        WaitCursor again;
        throw AppError(5, kRuntimeSource, QStringLiteral("boom"));
    } catch (const AppError&) {
    }
    QCOMPARE(WaitCursor::depth(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
}

// The guard is keyed by a string: as long as one holder lives, a second guard with that key
// reports that it did not enter. The caller has to ask entered() and leave by itself, since the
// guard cannot stop it.
void TestForms::yieldGuardRefusesReentry()
{
    int reentered = 0, ran = 0;
    // The lambda gets itself as an argument, because a lambda cannot name itself. The first call
    // counts ran and posts a second call, which runs inside DoEvents while the first guard is
    // alive; that call counts reentered and returns before it can post a third.
    auto run = [&](auto& self) -> void {
        YieldGuard guard(QStringLiteral("publish"));
        if (!guard.entered()) {
            ++reentered;
            return;
        }
        ++ran;
        // A click that arrives while the run yields tries to start it again.
        QTimer::singleShot(0, [&] { self(self); });
        DoEvents();
    };
    run(run);
    QCOMPARE(ran, 1);
    QCOMPARE(reentered, 1);
    QVERIFY(!YieldGuard::busy(QStringLiteral("publish")));
    // Another run has its own key.
    YieldGuard a(QStringLiteral("a"));
    YieldGuard b(QStringLiteral("b"));
    QVERIFY(a.entered() && b.entered());
}

// Keys ignore case, both when looked up ("DC1" finds "dc1") and when checked for duplicates ("Dc1"
// is refused). add returns a position that counts from 1, and the position works as a lookup as
// well. A pixmap keeps its own 10x10 even though the store was made for 105x105.
void TestForms::iconStore()
{
    IconStore store(QSize(105, 105));
    QPixmap red(10, 10);
    red.fill(Qt::red);
    QCOMPARE(store.add(QStringLiteral("dc1"), red, QStringLiteral("tag1")), 1);
    QCOMPARE(store.add(QStringLiteral("dc2"), red), 2);
    QVERIFY(store.contains(QStringLiteral("DC1")));
    QCOMPARE(store.tag(QStringLiteral("dc1")).toString(), QStringLiteral("tag1"));
    QCOMPARE(store.pixmap(2).size(), QSize(10, 10));
    // A duplicate key and a missing key have different numbers, 35602 and 35601, so callers can
    // tell them apart.
    try {
        store.add(QStringLiteral("Dc1"), red);
        QFAIL("duplicate key accepted");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 35602);
    }
    try {
        store.icon(QStringLiteral("none"));
        QFAIL("missing key found");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 35601);
    }
    store.remove(QStringLiteral("dc1"));
    QCOMPARE(store.keys(), QStringList{QStringLiteral("dc2")});
}

// The lock belongs to the program, not to the call: asking twice in one process must not report
// itself as another instance. Each stage releases the lock, as the next stage needs the file free.
void TestForms::previousInstance()
{
    TestEnv env(false);
    QVERIFY(!PreviousInstanceRunning());        // first program: takes the lock
    QVERIFY(!PreviousInstanceRunning());        // asking again in the same program
    ReleaseInstanceLock();
    // Another program holds the lock.
    QLockFile other(DrivePath(kInstanceLockName));
    QVERIFY(other.tryLock(0));
    QVERIFY(PreviousInstanceRunning());
    other.unlock();
    QVERIFY(!PreviousInstanceRunning());
    ReleaseInstanceLock();
    // A lock left by a program that is gone is taken over.
    env.writeFile(kInstanceLockName, QByteArray("999999\nZomeleKalto\n") + QSysInfo::machineHostName().toUtf8() + "\n");
    QVERIFY(!PreviousInstanceRunning());
    ReleaseInstanceLock();
}

// recordShell is a plain function without state of its own, so what it sees is kept here for
// shellActions to compare. Nothing empties the list; a further test using the hook would find
// these entries still in it.
static QStringList g_shellCalls;
static bool recordShell(const QString& verb, const QString& path)
{
    // Stored as verb, blank, path, for example "open /x/a.htm". Returning true tells the caller
    // that the launch worked, so nothing is really started.
    g_shellCalls << verb + QLatin1Char(' ') + path;
    return true;
}

// The desktop's opener is xdg-open on the PATH; a stand-in records what it
// was given and ends with the code the row names.
void TestForms::desktopThatCannotOpenSaysSo_data()
{
    QTest::addColumn<int>("exitCode");   // -1: no opener on the PATH
    QTest::addColumn<bool>("told");
    QTest::newRow("opened") << 0 << false;
    QTest::newRow("no program for the file") << 3 << true;
    QTest::newRow("the program failed") << 4 << true;
    QTest::newRow("no opener") << -1 << true;
}

// Runs without the shell hook, so a real process is started. ShellOpen returns true as soon as the
// opener has started, even if it later ends with 3 or 4; such an end is reported afterwards by a
// message that names the document. Only a missing opener makes ShellOpen itself return false.
void TestForms::desktopThatCannotOpenSaysSo()
{
    QFETCH(int, exitCode);
    QFETCH(bool, told);
    TestEnv env(false);
    const QString doc = env.writeFile(QStringLiteral("offer Q-18; draft.htm"), "<html></html>");
    const QDir bin(QDir(env.drive()).filePath(QStringLiteral("bin")));
    QVERIFY(bin.mkpath(QStringLiteral(".")));
    const QString given = bin.filePath(QStringLiteral("given.txt"));
    if (exitCode >= 0) {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // The script writes its process id, the number of arguments and the first argument, split
        // by bars. QString::arg fills only %1 and %2 and leaves the %s for the shell. PATH will
        // hold nothing but this folder, which is enough because printf and exit are built into the
        // shell and /bin/sh is named in full.
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s|%s' \"$$\" \"$#\" \"$1\" > '%1'\nexit %2\n")
                         .arg(given)
                         .arg(exitCode)
                         .toUtf8());
        // Closing comes before the launch: it flushes the script, and Linux refuses to execute a
        // file that is still open for writing.
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // PATH belongs to the whole process, so the guard below puts it back even when a failing check
    // returns early.
    qputenv("PATH", QFile::encodeName(bin.path()));
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });

    QCOMPARE(ShellOpen(doc), exitCode >= 0);
    if (exitCode >= 0) {
        // The shell creates the file before printf fills it, so the test waits for content and not
        // for existence. The wait also keeps the event loop turning.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(given).size() > 0, 60000);
        QFile file(given);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString pid = QString::fromUtf8(file.readAll()).section(QLatin1Char('|'), 0, 0);
        // The first readAll left the position at the end, so the file is rewound for the second
        // one.
        file.seek(0);
        QCOMPARE(QString::fromUtf8(file.readAll()).section(QLatin1Char('|'), 1), QStringLiteral("1|") + doc);   // one argument, as it is
        // Its end is awaited, not a time: the opener is gone once the program
        // has collected it, which is when it learns how it ended.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/") + pid), 60000);
    }
    // An exit code of 0 leaves no message; 3, 4 and the missing opener leave exactly one.
    QCOMPARE(env.prompts().messages().size(), told ? 1 : 0);
    if (told)
        QVERIFY2(env.prompts().lastMessage().contains(QDir::toNativeSeparators(doc)), qPrintable(env.prompts().lastMessage()));
}

// The hook must see just three calls: the missing file and the folder are turned down before it is
// reached, while a web address passes without a check for a file. The blank and the semicolon in
// the file name have to arrive unchanged.
void TestForms::shellActions()
{
    TestEnv env(false);
    const QString doc = env.writeFile(QStringLiteral("a b; rm -rf x.htm"), "<html></html>");
    SetShellHook(recordShell);
    QVERIFY(ShellOpen(doc));
    QVERIFY(ShellPrint(doc));
    QVERIFY(!ShellOpen(env.drive() + QStringLiteral("/missing.htm")));
    QVERIFY(!ShellPrint(env.drive()));          // a folder is not a document
    QVERIFY(ShellOpen(QStringLiteral("https://example.com/")));
    // desktopThatCannotOpenSaysSo is declared after this slot and runs next; it needs the real
    // opener, which a hook left in place would replace.
    SetShellHook(nullptr);
    QCOMPARE(g_shellCalls, (QStringList{QStringLiteral("open ") + doc, QStringLiteral("print ") + doc,
                                        QStringLiteral("open https://example.com/")}));
    const ScreenMetrics m = GetScreenMetrics();
    QVERIFY(m.width > 0 && m.height > 0 && m.bitsPerPixel > 0);
    // An inch is 1440 twips, so at 96 dots per inch a pixel is 15 twips wide.
    QCOMPARE(m.twipsPerPixelX(), int(std::lround(1440.0 / m.dotsPerInch)));
}

// Creates the application object that widgets need before the first of them is built, then runs
// the slots.
QTEST_MAIN(TestForms)
void TestForms::typedLinesEndAsStoredTexts_data()
{
    // What SetStoredText filled the box with (null: never filled), what is
    // typed at the end (Return as "\n"), and what StoredText gives back.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("untouched CR LF") << "a\r\nb" << "" << "a\r\nb";
    QTest::newRow("untouched lone CR") << "a\rb" << "" << "a\rb";
    QTest::newRow("CR LF text, a line typed") << "a\r\nb" << "\nc" << "a\r\nb\r\nc";
    QTest::newRow("one-line text, a line typed") << "a" << "\nb" << "a\r\nb";
    // An empty text and a null one are different rows: "" still goes through SetStoredText, while
    // the null QString in the next row skips it, so StoredText must also cope with a box that was
    // never filled.
    QTest::newRow("emptied for a new record") << "" << "a\nb\n" << "a\r\nb\r\n";
    QTest::newRow("never filled") << QString() << "a\nb" << "a\r\nb";
    // An unedited text comes back with its own line ends, but after typing they are all written as
    // CR LF: the lone CR of "a\rb" turns into CR LF although only a "c" was added behind it.
    QTest::newRow("lone CR text, a word typed") << "a\rb" << "c" << "a\r\nbc";
}

// Both editor classes must give the same result for a row, so each row runs once with QTextEdit
// and once with QPlainTextEdit.
void TestForms::typedLinesEndAsStoredTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    for (const bool plain : {false, true}) {
        std::unique_ptr<QWidget> box;
        if (plain)
            box = std::make_unique<QPlainTextEdit>();
        else
            box = std::make_unique<QTextEdit>();
        if (!stored.isNull())
            zk::SetStoredText(box.get(), stored);
        // Moves the cursor to the end of the whole text, since a freshly filled box has it at the
        // start. The untouched rows get this key too, which shows that moving the cursor does not
        // count as an edit.
        QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
        for (const QChar c : typed) {
            // A new line goes in as a press of Return, so the box makes its own line break as it
            // does for a user.
            if (c == QLatin1Char('\n'))
                QTest::keyClick(box.get(), Qt::Key_Return);
            else
                QTest::keyClicks(box.get(), QString(c));
        }
        QCOMPARE(zk::StoredText(box.get()), result);
    }
}

#include "tst_forms.moc"
