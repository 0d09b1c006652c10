// The file dialogs of the mail windows, opened through their windows with the
// program's own (non-native) Qt file dialog: each offers name filters in Qt's
// form, lists a file of the suffix it is for in the folder the user goes to,
// and hands the file the user picks back to its window.
#include "FileDialogAnswer.h"
#include "TestEnv.h"
#include "EditorPage.h"

#include "core/SharedState.h"
#include "mail/FrmEditor.h"
#include "mail/WrappingToolBar.h"
#include "mail/frmAddress.h"

#include <QApplication>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// A failed QVERIFY leaves only this helper, not the test that called it, so the caller goes on and
// has to check seen.answered before it relies on the click.
void clickToolButton(QWidget* window, const QString& action)
{
    auto* bar = window->findChild<WrappingToolBar*>(QStringLiteral("Toolbar1"));
    QVERIFY(bar);
    QAction* a = bar->findChild<QAction*>(action);
    QVERIFY(a);
    QTest::mouseClick(bar->buttonFor(a), Qt::LeftButton);
}

}  // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogListsItsFiles_data();
    void dialogListsItsFiles();

private:
    // Holds an environment from init() to cleanup() only. Qt Test runs that pair around each data
    // row, so no row sees the files of another.
    std::unique_ptr<TestEnv> m_env;
};

void TestFileDialogs::initTestCase()
{
    // A native dialog has no Qt widgets that a test could look into or type in.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestFileDialogs::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    zk::SetPromptService(nullptr);   // the Qt dialogs
}

void TestFileDialogs::cleanup()
{
    // The connection is a global that outlives the row, so it is closed while the environment that
    // opened it still exists.
    DbConnection.close();
    m_env.reset();
}

void TestFileDialogs::dialogListsItsFiles_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("listed");     // a file the folder holds that the dialog lists
    QTest::addColumn<QString>("hidden");     // one it must not list under its first filter
    QTest::addColumn<QString>("picked");     // the name the user types
    QTest::addColumn<QString>("filter");     // its first filter
    QTest::newRow("mail editor, Open") << "open" << "campaign.html" << "notes.txt" << "campaign.html" << "HTML (*.html)";
    // new.html is not among the files the test writes, so Save creates it and has nothing to
    // overwrite.
    QTest::newRow("mail editor, Save") << "save" << "campaign.html" << "notes.txt" << "new.html" << "HTML (*.html)";
    QTest::newRow("mail editor, Insert Picture")
        << "image" << "spring.png" << "notes.txt" << "spring.png" << "Pictures (*.jpg *.jpeg *.gif *.png)";
    // The filter * matches every name, so there is no file to expect hidden; the empty value skips
    // that check.
    QTest::newRow("newsletter, Add attachment") << "attachment" << "notes.txt" << QString() << "notes.txt"
                                                << "All Files (*)";
}

void TestFileDialogs::dialogListsItsFiles()
{
    QFETCH(QString, dialog);
    QFETCH(QString, listed);
    QFETCH(QString, hidden);
    QFETCH(QString, picked);
    QFETCH(QString, filter);
    m_env->writeFile("picked/campaign.html", "<html><body><p>Spring offer</p></body></html>");
    m_env->writeFile("picked/spring.png", TestEnv::encodedPicture("PNG", 20, 10));
    m_env->writeFile("picked/notes.txt", "notes");
    const QString folder = QDir(m_env->drive()).filePath("picked");

    SeenFileDialog seen;
    // Armed before the click, because the answer is already checked when the click returns.
    AnswerNextFileDialog(folder, listed, picked, seen);
    if (dialog == QLatin1String("attachment")) {
        FrmAddAttach window;
        window.show();
        // Counted relative to the start, so the check holds whatever number of rows the window
        // opens with.
        const int before = window.attachments().Count(1);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdActions_0")), Qt::LeftButton);
        QVERIFY(seen.answered);
        QCOMPARE(window.attachments().Count(1), before + 1);
        // The new attachment is expected in the last row, with its full path in column 2.
        QCOMPARE(window.attachments().Value(window.attachments().UpperBound(1), 2).toString(),
                 QDir(folder).filePath(picked));
    } else {
        FrmEditor editor;
        editor.show();
        if (dialog == QLatin1String("save"))
            editor.SetDocumentHTML("<p>Saved text</p>");
        QVERIFY(editor_page::WaitForPage(editor));
        clickToolButton(&editor, dialog);
        QVERIFY(seen.answered);
        if (dialog == QLatin1String("open")) {
            // Open replaces the page, so the wait is needed again before its text is read.
            QVERIFY(editor_page::WaitForPage(editor));
            QCOMPARE(editor_page::BodyText(editor), QStringLiteral("Spring offer"));
        } else if (dialog == QLatin1String("save")) {
            QFile saved(QDir(folder).filePath(picked));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().contains("Saved text"));
        } else {
            // The picture may reach the page after the click has returned, so the count is asked
            // for again until it is 1 or a minute has passed.
            QTRY_COMPARE_WITH_TIMEOUT(
                editor_page::RunInPage(editor, QStringLiteral("document.images.length")).toInt(), 1, 60'000);
        }
    }
    // Comes before first(), which must not be called on an empty list.
    QVERIFY2(!seen.filters.isEmpty(), "no file dialog was seen");
    QCOMPARE(seen.filters.first(), filter);
    // A bar separates name and pattern in the Windows form, as in "HTML|*.html"; Qt separates
    // filters with ";;" and would not split there.
    for (const QString& f : std::as_const(seen.filters))
        QVERIFY2(!f.contains(QLatin1Char('|')), qPrintable(f));
    QVERIFY2(seen.listed.contains(listed), qPrintable(seen.listed.join(QLatin1Char(','))));
    if (!hidden.isEmpty())
        QVERIFY2(!seen.listed.contains(hidden), qPrintable(seen.listed.join(QLatin1Char(','))));
}

// The generated main creates the QApplication before any slot runs. The moc file is included after
// it because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
