/*
 * Drives the newsletter editor, its address book, its table dialog and its tool bar the way a user
 * does, and checks what is finally mailed. Tests open or set a page in FrmEditor, change it
 * through RunCommand or real clicks, then call Send. Sending passes through the ComposeAndSend
 * function and the compose hook, which are shared by the whole program: some tests replace them
 * with a counter, others lead them to a local SmtpSink and read the received message. cleanup()
 * has to clear them after each test. Page content is checked by running script in the editor's
 * page.
 */
#include "FileDialogAnswer.h"
#include "PngChunks.h"
#include "SmtpSink.h"
#include "TestEnv.h"
#include "EditorPage.h"

#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "mail/AddressBook.h"
#include "mail/FrmEditor.h"
#include "mail/MailClient.h"
#include "mail/WrappingToolBar.h"
#include "mail/frmAddress.h"
#include "mainwindow/MailBasket.h"
#include "platform/Mail.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QRegularExpression>
#include <QToolButton>
#include <QMenuBar>
#include <QSet>
#include <QTabWidget>
#include <QThreadPool>
#include <QtTest>

using namespace zk::mail;
using namespace editor_page;

namespace {

// Plays the user in the windows the mail editor opens, each once it is the
// active window: notes a box's text and answers Yes (OK where it has no Yes),
// presses Insert in the table dialog, and cancels a file dialog that no step
// expects (noting it as a box, so that the test fails instead of hanging).
class DialogUser : public QObject {
public:
    QStringList boxes;
    // True while a step has its own answer waiting for the next file dialog. step() then leaves
    // that dialog alone; otherwise it would cancel it before the answer arrives.
    bool fileDialogExpected = false;

    DialogUser()
    {
        // Modal windows run their own event loop inside the call that opened them, so the test
        // function is stuck until they close. A timer still fires in that loop and can press the
        // buttons.
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(20);
    }

private:
    void step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A window that is modal but not yet active is left for a later tick, 20 ms on, so that no
        // click comes before the window is ready for it.
        if (!modal || QApplication::activeWindow() != modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            // button() gives null for a button the box does not have, which is how a plain message
            // box falls through to OK.
            QTest::mouseClick(yes ? yes : box->button(QMessageBox::Ok), Qt::LeftButton);
        } else if (qobject_cast<frmTableWizard*>(modal)) {
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        } else if (auto* files = qobject_cast<QFileDialog*>(modal); files && !fileDialogExpected) {
            boxes << QStringLiteral("unexpected file dialog: ") + files->windowTitle();
            files->reject();
        }
    }

    QTimer m_timer;
};

void clickTool(FrmEditor& editor, const QString& key)
{
    // The tool bar's actions carry their command key as object name, so the same word that
    // RunCommand takes finds the button here.
    auto* bar = editor.findChild<WrappingToolBar*>(QStringLiteral("Toolbar1"));
    QAction* action = bar ? bar->findChild<QAction*>(key) : nullptr;
    // Stops before a null bar or action is used. QVERIFY2 returns from this helper alone: the
    // failure is recorded, but the calling test carries on with its next line.
    QVERIFY2(action, qPrintable(key));
    QTest::mouseClick(bar->buttonFor(action), Qt::LeftButton);
}

}  // namespace

class TestNewsletter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addressBookIsRebuiltFromTheCustomers();
    void recipientList_data();
    void recipientList();
    void entryMessages_data();
    void entryMessages();
    void tableMarkup_data();
    void tableMarkup();
    void tableDialogInsertsARealTableAndCancelNothing();
    void sendNeedsSavedOrOpenedContents();
    void longFileIsOpenedUnlessSomethingCameAfter_data();
    void longFileIsOpenedUnlessSomethingCameAfter();
    void toolBarIsWholeAtTheSmallestWindow_data();
    void toolBarIsWholeAtTheSmallestWindow();
    void marksFollowTheUserThroughTheWindows_data();
    void marksFollowTheUserThroughTheWindows();
    void newsletterReachesTheSinkWithHiddenRecipients();
    void badRecipientIsRefusedBeforeConnecting();
    void openedPageShowsThePicturesBesideIt();
    void newsletterAttachmentsEndInTheFileSuffix();
    void localPicturesTravelWithTheMessage();
    void insertedPictureIsShownAndNamedByItsFile_data();
    void insertedPictureIsShownAndNamedByItsFile();
    void everyToolButtonIsInView();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestNewsletter::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    // The data folder is a global of the program, so it is pointed at the new environment for each
    // test.
    DataFolderPath = m_env->dataFolder();
}

void TestNewsletter::cleanup()
{
    // These hooks outlive the test that set them, and several hold references to its local
    // variables. Left in place, a later test would call into variables that are gone.
    MailClient().ComposeAndSend = nullptr;
    SetMailComposeHook({});
    FrmEditor::SetTableDialogHook({});
    DbConnection.close();
    m_env.reset();
}

void TestNewsletter::addressBookIsRebuiltFromTheCustomers()
{
    // The three customers cover an address, a NULL and an empty string. Ann and Cy are expected in
    // the book, Bob with his NULL is not.
    DbConnection.execute("INSERT INTO CustomerMast (CustomerName, Email) VALUES ('Ann', 'ann@x.example'), "
                         "('Bob', NULL), ('Cy', '')");
    AddAddress(DbConnection, "Mine", "me@x.example");
    // The id is kept to show that a rebuild leaves a typed entry in place; deleting and adding it
    // again would normally give it another id.
    const qint64 typed = DbConnection.scalar("SELECT id FROM AddressBook WHERE name = 'Mine'").toLongLong();
    RebuildAddressBook(DbConnection);
    DbConnection.execute("UPDATE AddressBook SET address = 'changed@x.example' WHERE name = 'Ann'");
    frmAddress window;   // opening rebuilds again
    // Three rows: Ann and Cy from the customers, and the typed entry.
    QCOMPARE(window.addresses().Count(1), 3);
    const zk::Recordset rs = DbConnection.query("SELECT name, address, fcust FROM AddressBook ORDER BY name");
    QCOMPARE(rs.recordCount(), 3);
    // The -1 in fcust marks a row taken from the customers.
    QCOMPARE(rs.rows().at(0), (QVariantList{"Ann", "ann@x.example", -1}));
    QCOMPARE(rs.rows().at(1), (QVariantList{"Cy", "", -1}));
    QCOMPARE(DbConnection.scalar("SELECT id FROM AddressBook WHERE name = 'Mine'").toLongLong(), typed);
}

void TestNewsletter::recipientList_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two") << QStringList{"a@x.example", "b@x.example"} << "a@x.example;b@x.example";
    // Empty addresses are joined like others, which leaves the trailing semicolon. With nothing
    // selected the current text is returned unchanged instead of an empty list.
    QTest::newRow("second empty") << QStringList{"a@x.example", ""} << "a@x.example;";
    QTest::newRow("none selected") << QStringList{} << "current@x.example";
}

void TestNewsletter::recipientList()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, expected);
    QCOMPARE(RecipientList(selected, "current@x.example"), expected);
}

void TestNewsletter::entryMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    // Blanks alone count as empty, for the name here and for the address in the next row.
    QTest::newRow("blank name") << "   " << "a@x.example" << "Fill the Name";
    QTest::newRow("no address") << "Ann" << " " << "Fill the address";
    QTest::newRow("bad address") << "Ann" << "ann at x" << "Fill valid email address";
    QTest::newRow("good") << "Ann" << "ann@x.example" << "";
}

void TestNewsletter::entryMessages()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, message);
    frmAddress window;
    window.CmdS_Click(0);   // Add
    window.txtname()->setText(name);
    window.txtAddress()->setText(address);
    window.CmdS_Click(6);   // Save
    // value(0) gives an empty string when no message was shown, so the same comparison also proves
    // that the good entry is accepted silently.
    QCOMPARE(m_env->prompts().messages().value(0), message);
    QCOMPARE(DbConnection.scalar("SELECT COUNT(*) FROM AddressBook").toInt(), message.isEmpty() ? 1 : 0);
    // A refused entry writes no row and leaves the window in add mode, so the user can correct it;
    // a saved one ends that mode.
    QCOMPARE(window.addMode(), !message.isEmpty());
}

void TestNewsletter::tableMarkup_data()
{
    QTest::addColumn<QStringList>("fields");   // align, border, spacing, padding, rows, columns
    QTest::addColumn<QString>("html");
    const QString cell = "      <TD></TD>\r\n";
    const QString row = "   <TR>\r\n" + cell + cell + cell + "   </TR>\r\n";
    QTest::newRow("defaults") << QStringList{"Left", "1", "1", "1", "3", "3"}
                              << "<Table align=\"Left\" cellspacing=\"1\" cellpadding=\"1\" border=\"1\" width=75%>\r\n" + row
                                     + row + row + "</Table>\r\n";
    // An empty field drops its whole attribute instead of writing an empty one. The width of 75%
    // is fixed and stays.
    QTest::newRow("empty attributes") << QStringList{"", "", "", "", "1", "1"}
                                      << "<Table width=75%>\r\n   <TR>\r\n" + cell + "   </TR>\r\n</Table>\r\n";
    QTest::newRow("no rows") << QStringList{"Left", "1", "1", "1", "0", "3"}
                             << "<Table align=\"Left\" cellspacing=\"1\" cellpadding=\"1\" border=\"1\" width=75%>\r\n</Table>\r\n";
    // Rows and columns are counted separately: two rows of no columns still give two empty TR
    // pairs, whereas no rows give a bare table.
    QTest::newRow("no columns") << QStringList{"", "", "", "", "2", "0"}
                                << "<Table width=75%>\r\n   <TR>\r\n   </TR>\r\n   <TR>\r\n   </TR>\r\n</Table>\r\n";
}

void TestNewsletter::tableMarkup()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, html);
    QCOMPARE(BuildTableWizardHtml(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]), html);
    frmTableWizard dialog;   // the dialog's own fields give the defaults
    // Just the defaults row can be compared with an untouched dialog. Command1_Click builds the
    // markup from the dialog's fields and leaves it in the global TableWizardHtml, where the
    // editor picks it up.
    if (fields == QStringList{"Left", "1", "1", "1", "3", "3"}) {
        dialog.Command1_Click();
        QCOMPARE(TableWizardHtml, html);
    }
}

void TestNewsletter::tableDialogInsertsARealTableAndCancelNothing()
{
    FrmEditor editor;
    editor.SetDocumentHTML("<html><body><p>Before</p><p>After</p></body></html>");
    QVERIFY(WaitForPage(editor));
    // The hook below replaces the dialog and says just Insert or Cancel, so the markup that the
    // dialog would have left must be put here beforehand.
    TableWizardHtml = BuildTableWizardHtml("Center", "2", "3", "4", "2", "3");
    bool insert = false;
    // Captured by reference, so that setting insert later turns the same hook from Cancel into
    // Insert.
    FrmEditor::SetTableDialogHook([&insert] { return insert; });
    editor.RunCommand("table");   // Cancel
    QVERIFY(SelectText(editor, "After"));
    insert = true;
    editor.RunCommand("table");   // in place of the selection
    // Counting the tables proves both commands at once: a table from the cancelled run would make
    // two, and the script would return "tables: 2". Otherwise it lists the cells of each row, then
    // border, spacing, padding, width and alignment, and whether the selected word is gone.
    const QString table = RunInPage(editor, R"((function () {
        var t = document.querySelectorAll('table');
        if (t.length != 1) return 'tables: ' + t.length;
        var cells = Array.prototype.map.call(t[0].rows, function (r) { return r.cells.length; });
        return [cells.join(','), t[0].getAttribute('border'), t[0].getAttribute('cellspacing'),
                t[0].getAttribute('cellpadding'), t[0].getAttribute('width'), t[0].getAttribute('align'),
                document.body.innerText.indexOf('After') < 0].join(' ');
    })())").toString();
    // Two rows of three cells give "3,3"; then come border 2, spacing 3 and padding 4, in the
    // order the arguments were given above.
    QCOMPARE(table, QString("3,3 2 3 4 75% Center true"));
    // What Save and Send take is the page as the engine holds it.
    QVERIFY(editor.DocumentHTML().contains("cellpadding=\"4\""));
}

void TestNewsletter::sendNeedsSavedOrOpenedContents()
{
    int composed = 0;
    // Counts the messages that get as far as being composed and reports success, so nothing is
    // sent. A refusal by the editor shows as an unchanged count.
    MailClient().ComposeAndSend = [&composed](QObject*, zk::MailMessage&) { ++composed; return true; };
    FrmEditor editor;
    editor.SetDocumentHTML("<p>typed</p>");
    // Typing alone is not enough for Send: contents must have been through Save or come from an
    // opened file.
    editor.MarkKeyPress();
    editor.CmdSend_Click();
    QCOMPARE(m_env->prompts().lastMessage(), QString("Fill email campaign contents"));
    QCOMPARE(composed, 0);

    editor.RunCommand("save");   // its dialog cancelled: the saved mark stays
    editor.CmdSend_Click();
    QCOMPARE(composed, 1);

    // Activating the form drops the saved mark, so the Send that worked a moment ago is refused
    // and the count stays at 1.
    editor.Form_Activate();      // e.g. after the table dialog
    editor.CmdSend_Click();
    QCOMPARE(composed, 1);

    const QString file = m_env->writeFile("page.htm", "<html><body><p>Hello</p></body></html>");
    m_env->prompts().answerFile(file);
    editor.RunCommand("open");
    QVERIFY(editor.DocumentOpened);
    // The opened mark, unlike the saved one, survives: after New the Send is still accepted and
    // the count goes to 2.
    editor.RunCommand("new");
    editor.CmdSend_Click();
    QCOMPARE(composed, 2);

    // A failed save keeps the changed mark and says why.
    editor.MarkKeyPress();
    // The folder in this path was never made, so the file cannot be created.
    m_env->prompts().answerFile(QDir(m_env->drive()).filePath("missing/folder/x.htm"));
    editor.RunCommand("save");
    QVERIFY(editor.DocumentChanged);
    QVERIFY(m_env->prompts().lastMessage().contains("could not be saved"));
}

void TestNewsletter::longFileIsOpenedUnlessSomethingCameAfter_data()
{
    // A long file is read behind the window: what the user does before it is
    // read decides what the editor ends with.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("opened");   // DocumentPath at the end: "long", "short", "saved" or ""
    QTest::addColumn<QString>("shows");    // the first paragraph shown at the end ("": not looked at)
    QTest::newRow("Save at once writes the file's bytes") << "save" << "saved" << "Long page";
    QTest::newRow("another Open") << "open" << "short" << "Short page";
    QTest::newRow("a page given") << "page" << "" << "Given page";
    QTest::newRow("the window closed") << "close" << "" << "";
    QTest::newRow("past the page limit") << "too large" << "" << "Before";
}

void TestNewsletter::longFileIsOpenedUnlessSomethingCameAfter()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, opened);
    QFETCH(QString, shows);
    // (a page of megabytes on a busy machine: its load and the renderer's
    // answers are not bounded here, and the page is waited for as long)
    const OutsidePage::Limits limits = OutsidePage::CurrentLimits();
    // A failing check returns from the middle of the test, so the limits, which hold for the whole
    // program, are put back by a guard and not by a last line.
    const auto restore = qScopeGuard([limits] { OutsidePage::SetLimits(limits); });
    OutsidePage::SetLimits({limits.memoryBytes, 600'000, 600'000});
    QByteArray bytes("<html><body><p>Long page</p>\r\n");
    // The text grows past 3 MB, for a read that is still pending when the next command comes. Its
    // lines end in CRLF, which an HTML parser turns into LF; a Save that went through the page
    // would therefore not match these bytes.
    while (bytes.size() < 3 * 1024 * 1024)
        bytes += "<p>Garden chair, oiled teak, folds flat.</p>\r\n";
    bytes += "</body></html>";
    QString longFile = m_env->writeFile("news/long.htm", bytes);
    if (meanwhile == "too large") {
        QFile file(longFile);
        // The file is only stretched to 33 MB. Its beginning is still a valid page, so it is the
        // size that has to be refused.
        QVERIFY(file.resize(33LL * 1024 * 1024));   // past the page limit, sparse
    }
    const QString shortFile = m_env->writeFile("news/short.htm", "<html><body><p>Short page</p></body></html>");
    const QString saved = QDir(m_env->drive()).filePath("saved.htm");
    FrmEditor editor;
    editor.show();
    editor.SetDocumentHTML("<html><body><p>Before</p></body></html>");
    QVERIFY(WaitForPage(editor));

    // RunCommand("open") takes this answer at once but returns before the page is shown; the
    // branches below act in that gap.
    m_env->prompts().answerFile(longFile);
    editor.RunCommand("open");
    QVERIFY(!editor.PageShown());   // the page on show is about to go: not edited meanwhile
    if (meanwhile == "save") {
        m_env->prompts().answerFile(saved);
        editor.RunCommand("save");
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Save is asked for while the old page is being replaced. It must write the opened file's
        // own bytes, neither the old page nor the engine's rewritten markup.
        QVERIFY(file.readAll() == bytes);
        QVERIFY(editor.DocumentOpened);
    } else if (meanwhile == "open") {
        m_env->prompts().answerFile(shortFile);
        // The later Open has to win, even if the long file is finished after the short one.
        editor.RunCommand("open");
    } else if (meanwhile == "page") {
        editor.SetDocumentHTML("<html><body><p>Given page</p></body></html>");
    } else if (meanwhile == "close") {
        editor.reject();
    }
    // Every read has ended and handed its file on.
    QThreadPool::globalInstance()->waitForDone();
    // waitForDone blocks this thread, so whatever the readers have queued for it is delivered just
    // now. Without this, a late result could arrive after the checks and go unnoticed.
    QCoreApplication::processEvents();
    const QHash<QString, QString> paths{{"long", longFile}, {"short", shortFile}, {"saved", saved}, {"", ""}};
    QCOMPARE(editor.DocumentPath, paths.value(opened));
    // A document counts as opened exactly in the rows that name a path. A given page, a closed
    // window and a refused file leave both the mark and the path empty.
    QCOMPARE(editor.DocumentOpened, !opened.isEmpty());
    if (meanwhile == "too large")
        QVERIFY2(m_env->prompts().lastMessage().contains("could not be opened"), qPrintable(m_env->prompts().lastMessage()));
    else
        QVERIFY2(!m_env->prompts().lastMessage().contains("could not be opened"), qPrintable(m_env->prompts().lastMessage()));
    if (!shows.isEmpty()) {
        // The wait also ends when the editor shows a sentence in place of the page, so a failed
        // load is reported with its text and not after the whole ten minutes.
        QTest::qWaitFor([&editor] { return editor.PageShown() || !editor.PageSentence().isEmpty(); }, 600'000);
        QVERIFY2(editor.PageShown(), qPrintable(editor.PageSentence()));
        QCOMPARE(RunInPage(editor, "document.querySelector('p').textContent").toString(), shows);
    }
}

void TestNewsletter::marksFollowTheUserThroughTheWindows_data()
{
    // Steps: type:TEXT (keys into the editing area), save:NAME and open:NAME
    // (the tool bar button, answered in the real file dialog; an empty name
    // cancels it), send (the Send button), table (Insert in the table dialog),
    // new, elsewhere (the user goes to another window of the program and
    // back), holds:NAME:TEXT (the saved file holds the text).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("boxes");   // what the boxes the user saw say, in order
    QTest::addColumn<int>("sent");
    const QString refused = "Fill email campaign contents";
    QTest::newRow("saved, then sent")
        << QStringList{"type:Spring offer", "save:mail_body.html", "holds:mail_body.html:Spring offer", "send"}
        << QStringList{} << 1;
    // A step with nothing after the colon cancels the dialog. Send is still accepted afterwards,
    // because using Save sets the mark whether or not a file came of it.
    QTest::newRow("save dialog cancelled, then sent") << QStringList{"type:Spring offer", "save:", "send"}
                                                      << QStringList{} << 1;
    QTest::newRow("refused, saved, sent") << QStringList{"type:Spring offer", "send", "save:mail_body.html", "send"}
                                          << QStringList{refused} << 1;
    QTest::newRow("save failed, then sent") << QStringList{"type:Spring offer", "save:missing/mail_body.html", "send"}
                                            << QStringList{"could not be saved"} << 1;
    // Coming back to the editor activates it again, and that drops the saved mark. The next rows
    // show the same after the table dialog, and that the opened mark is kept.
    QTest::newRow("saved, elsewhere, refused")
        << QStringList{"type:Spring offer", "save:mail_body.html", "elsewhere", "send"} << QStringList{refused} << 0;
    QTest::newRow("saved, table dialog, refused")
        << QStringList{"type:Spring offer", "save:mail_body.html", "table", "send"} << QStringList{refused} << 0;
    QTest::newRow("opened, elsewhere, sent") << QStringList{"open:campaign.html", "elsewhere", "send"}
                                             << QStringList{} << 1;
    // The space after the colon belongs to the typed text, so the file must hold "Hello again".
    // The Yes in the box has to write to the known file: a file dialog at this point would be
    // noted as a second box and fail the row.
    QTest::newRow("changes after Save are offered to the saved file")
        << QStringList{"type:Hello", "save:mail_body.html", "type: again", "new", "holds:mail_body.html:Hello again"}
        << QStringList{"The file has been Changed. Do you want to save changes"} << 0;
    // Activation drops the changed mark too, so New asks nothing and the list of boxes stays
    // empty.
    QTest::newRow("changes are forgotten elsewhere")
        << QStringList{"type:Hello", "save:mail_body.html", "type: again", "elsewhere", "new"} << QStringList{} << 0;
}

void TestNewsletter::marksFollowTheUserThroughTheWindows()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, boxes);
    QFETCH(int, sent);
    // Native dialogs have no Qt widgets inside that the test could find and click.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    zk::SetPromptService(nullptr);   // the Qt dialogs and boxes themselves
    // The environment's prompts must be back on each way out, including a failed check, since they
    // stand in for dialogs in the tests that follow.
    const auto restore = qScopeGuard([this] { zk::SetPromptService(&m_env->prompts()); });
    m_env->writeFile("mail/campaign.html", "<html><body><p>Spring offer</p></body></html>");
    const QString folder = QDir(m_env->drive()).filePath("mail");
    int composed = 0;
    MailClient().ComposeAndSend = [&composed](QObject*, zk::MailMessage&) { ++composed; return true; };

    QWidget other;   // another window of the program
    other.setWindowTitle("Catalogue");
    other.show();
    FrmEditor editor;
    editor.RecipAddresses = "ann@x.example";
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Declared after the windows and so destroyed before them: its timer no longer runs while they
    // are taken down.
    DialogUser user;
    for (const QString& step : std::as_const(steps)) {
        const QString verb = step.section(':', 0, 0);
        // Takes everything after the first colon, so "holds:mail_body.html:Hello again" leaves
        // "mail_body.html:Hello again", which its own branch splits once more.
        const QString arg = step.section(':', 1);
        if (verb == "type") {
            QVERIFY2(WaitForPage(editor), qPrintable(step));
            QVERIFY2(TypeInPage(editor, arg), qPrintable(step));
        } else if (verb == "save" || verb == "open") {
            SeenFileDialog seen;
            // Has to be armed before the click, because the click does not return until the dialog
            // is closed.
            AnswerNextFileDialog(folder, "campaign.html", arg, seen);
            user.fileDialogExpected = true;
            clickTool(editor, verb);
            user.fileDialogExpected = false;
            QCOMPARE(seen.answered, !arg.isEmpty());
        } else if (verb == "holds") {
            QFile file(QDir(folder).filePath(arg.section(':', 0, 0)));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(step));
            QVERIFY2(file.readAll().contains(arg.section(':', 1).toUtf8()), qPrintable(step));
        } else if (verb == "send") {
            QTest::mouseClick(editor.findChild<QPushButton*>("CmdSend"), Qt::LeftButton);
        } else if (verb == "elsewhere") {
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            editor.activateWindow();
        } else {
            // The remaining verbs, table and new, are themselves the keys of tool buttons.
            clickTool(editor, verb);
        }
        // The desktop hands the focus back to the editor when a window it
        // opened closes; the user goes on there.
        if (!editor.isActiveWindow())
            editor.activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(&editor), qPrintable(step));
    }
    // The number of boxes is compared first; the loop below reads both lists by the same index.
    QVERIFY2(user.boxes.size() == boxes.size(), qPrintable(user.boxes.join(" | ")));
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(user.boxes[i].contains(boxes[i]), qPrintable(user.boxes[i]));
    // Counts messages over the whole sequence, so a Send that was refused earlier does not show
    // here, only in the boxes.
    QCOMPARE(composed, sent);
}

void TestNewsletter::newsletterReachesTheSinkWithHiddenRecipients()
{
    SmtpSink sink;
    const quint16 port = sink.start();
    QVERIFY(SaveLocalMailServer(port));
    // Leads Send through the real composing and sending code with the session that belongs to the
    // window, so that the message arrives at the sink.
    MailClient().ComposeAndSend = [](QObject* window, zk::MailMessage& m) {
        return ComposeAndSendMessage(MailSessionOf(window), m);
    };
    QStringList shownBcc;
    SetMailComposeHook([&shownBcc](zk::MailMessage& m) {
        shownBcc = m.bcc;
        // The line break would begin a second header if it were copied as it is. The checks on the
        // received data require that no line starts with Bcc:, and the third attachment's label
        // tests the same for part headers.
        m.subject = "Spring\r\nBcc: spy@evil.example";
        return true;
    });

    const QString opened = "<html><body><p>Spring offer</p></body></html>";
    const QString file = m_env->writeFile("campaign.htm", opened.toUtf8());
    const QString picture = m_env->writeFile("pics/p1.jpg", "JPEGDATA");
    const QString notes = m_env->writeFile("notes.txt", "notes");
    FrmEditor editor;
    m_env->prompts().answerFile(file);
    editor.RunCommand("open");
    editor.RecipAddresses = "ann@x.example;bob@y.example";
    // Rows run from 1 to 3 and columns from 0 to 2, hence r + 1 but plain c when the cells are
    // filled.
    editor.XAttach.ReDim(1, 3, 0, 2);
    const QVariantList rows[] = {{-1, "  P-1 ", picture},
                                 {-1, "gone", QDir(m_env->drive()).filePath("gone.jpg")},
                                 {0, "N - notes.txt\r\nBcc: spy2@evil.example", notes}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            editor.XAttach.SetValue(r + 1, c, rows[r].at(c));
    editor.CmdSend_Click();

    sink.stop();
    // The hook sees the semicolon list already split into one blind copy per address.
    QCOMPARE(shownBcc, (QStringList{"ann@x.example", "bob@y.example"}));
    const QList<SmtpSink::Received> got = sink.messages();
    QCOMPARE(got.size(), 1);
    // The envelope names the customers, because the server needs them to deliver. The headers
    // checked next must not, or each customer could read the others' addresses; To holds the
    // sender's own address instead.
    QCOMPARE(got[0].recipients, (QStringList{"sales@example.com", "ann@x.example", "bob@y.example"}));
    const QByteArray headers = headersOf(got[0].data);
    QVERIFY(!headers.contains("ann@x.example") && !headers.contains("bob@y.example"));
    QVERIFY(headers.contains("To: sales@example.com") || headers.contains("To: <sales@example.com>"));
    for (const QByteArray& line : got[0].data.split('\n')) {
        QVERIFY2(!line.startsWith("Bcc:"), line.constData());
    }
    QVERIFY(!got[0].data.contains("\r\nBcc: spy"));
    QVERIFY(headers.contains("Subject:"));
    QVERIFY(decodedParts(got[0].data).contains("<p>Spring offer</p>"));   // the source as opened
    QVERIFY(got[0].data.contains("P-1"));
    QVERIFY(!got[0].data.contains("gone"));
    // Three rows give two attachments: the file of the second row was never written, so that row
    // is left out and the rest still goes.
    QCOMPARE(got[0].data.count("Content-Disposition: attachment"), 2);
}

void TestNewsletter::badRecipientIsRefusedBeforeConnecting()
{
    int composed = 0;
    MailClient().ComposeAndSend = [&composed](QObject*, zk::MailMessage&) { ++composed; return true; };
    FrmEditor editor;
    editor.SetDocumentHTML("<p>x</p>");
    // Set directly to get past the check for saved or opened contents, so that the recipient is
    // what stops the message. One bad address holds back the whole message, the good one included.
    editor.DocumentOpened = true;
    editor.RecipAddresses = "ann@x.example;not an address";
    editor.CmdSend_Click();
    QCOMPARE(composed, 0);
    QVERIFY(m_env->prompts().lastMessage().contains("\"not an address\""));
}

void TestNewsletter::openedPageShowsThePicturesBesideIt()
{
    // A published page opened while the program runs in another folder.
    const QString page = m_env->writeFile("published/eoffer.htm",
                                          "<html><body><p>Offer</p><img src=\"pics/p1.png\"><img src=\"claims.png\"></body></html>");
    m_env->writeFile("published/pics/p1.png", TestEnv::encodedPicture("PNG", 30, 20));
    m_env->writeFile("published/claims.png", ChunkBombPng("tEXt"));
    const QString elsewhere = QDir(m_env->drive()).filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString before = QDir::currentPath();
    // A picture path resolved against the working folder would now find nothing, so the pictures
    // can load just by way of the page's own folder. The guard puts the old folder back for later
    // tests.
    QVERIFY(QDir::setCurrent(elsewhere));
    auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });

    FrmEditor editor;
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    QVERIFY(WaitForPage(editor));
    // The renderer reads the pictures beside the page, wherever the program
    // runs, and decodes them itself: a picture that claims more than it holds
    // costs the program nothing.
    const QString sizes = "Array.prototype.map.call(document.images, function (i) {"
                          "  return i.complete ? i.naturalWidth + 'x' + i.naturalHeight : 'loading'; }).join(' ')";
    // Loading runs beside the test, so the script is asked again until no image reports "loading".
    // An image that failed to load also counts as complete, with a size of 0.
    QTRY_VERIFY_WITH_TIMEOUT(!RunInPage(editor, sizes).toString().contains("loading"), 60'000);
    // section() takes the first entry alone; the size reported for the second picture is left
    // open.
    QCOMPARE(RunInPage(editor, sizes).toString().section(' ', 0, 0), QString("30x20"));
    QVERIFY(editor.PageShown());
}

void TestNewsletter::newsletterAttachmentsEndInTheFileSuffix()
{
    SmtpSink sink;
    QVERIFY(SaveLocalMailServer(sink.start()));
    MailClient().ComposeAndSend = [](QObject* window, zk::MailMessage& m) {
        return ComposeAndSendMessage(MailSessionOf(window), m);
    };
    SetMailComposeHook([](zk::MailMessage&) { return true; });

    // Basket pictures go by their item code, a file the user adds by its name.
    const QString data = QDir(m_env->drive()).relativeFilePath(m_env->dataFolder());
    m_env->writeFile(data + "/dc1.jpg", TestEnv::encodedPicture("JPEG"));
    m_env->writeFile(data + "/dc2.png", TestEnv::encodedPicture("PNG"));
    const QString notes = m_env->writeFile("notes.txt", "notes");
    // The item codes carry no suffix while the files do. The attachment name joins the two:
    // dc1.jpg with code "nc 1" becomes "nc 1.jpg". The code with the umlaut also checks that a
    // name outside ASCII survives the mail headers.
    DbConnection.execute("INSERT INTO tblPictures (IDPict, PictFileName, ItemCode, Flag, SequenceI) VALUES "
                         "('dc1', 'dc1.jpg', 'nc 1', 0, 1), ('dc2', 'dc2.png', ?, 0, 2)",
                         {QStringLiteral("Grün-4")});
    DbConnection.execute("INSERT INTO Enquiry (PictId) VALUES ('dc1'), ('dc2')");
    FrmEditor editor;
    LoadBasketAttachments(editor.XAttach, DbConnection, DataFolderPath);
    QVERIFY(AddAttachmentFile(editor.XAttach, notes));
    editor.SetDocumentHTML("<p>Spring offer</p>");
    editor.DocumentOpened = true;
    editor.RecipAddresses = "ann@x.example";
    editor.CmdSend_Click();

    sink.stop();
    QCOMPARE(sink.messages().size(), 1);
    QList<QPair<QString, QString>> parts = AttachmentsAsRead(sink.messages().at(0).data);
    // Sorted so that the order of the parts does not matter. Capitals sort before small letters,
    // which puts "nc 1.jpg" last in the expected list.
    std::sort(parts.begin(), parts.end());
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("Grün-4.png"), QStringLiteral("image/png")},
        {QStringLiteral("N - notes.txt"), QStringLiteral("text/plain")},
        {QStringLiteral("nc 1.jpg"), QStringLiteral("image/jpeg")},
    };
    QCOMPARE(parts, expected);
}

namespace {

// The message the sink received from the editor's Send.
QByteArray SendThroughSink(FrmEditor& editor)
{
    // Each call has a sink of its own, so exactly one message is expected in it. An empty result
    // stands for a sink that did not start, or for any other number of messages; callers have to
    // check for it. The hooks set here stay until cleanup().
    SmtpSink sink;
    if (!SaveLocalMailServer(sink.start()))
        return QByteArray();
    MailClient().ComposeAndSend = [](QObject* window, zk::MailMessage& m) {
        return ComposeAndSendMessage(MailSessionOf(window), m);
    };
    SetMailComposeHook([](zk::MailMessage&) { return true; });
    editor.DocumentOpened = true;
    editor.RecipAddresses = "ann@x.example";
    editor.CmdSend_Click();
    sink.stop();
    return sink.messages().size() == 1 ? sink.messages().at(0).data : QByteArray();
}

// The cid: names the HTML of a message uses, and the Content-IDs of its parts.
QSet<QString> CidReferences(const QByteArray& mime)
{
    QSet<QString> found;
    // Stops at a quote, a blank or a closing bracket, so quoted and unquoted attributes both
    // match. The text is searched after decoding, since a transfer encoding can break or hide the
    // names. A set folds repeated uses of one picture together.
    static const QRegularExpression cid(QStringLiteral("cid:([^\"'\\s>]+)"));
    for (auto it = cid.globalMatch(QString::fromUtf8(decodedParts(mime))); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

QSet<QString> ContentIds(const QByteArray& mime)
{
    QSet<QString> found;
    // Read from the raw message, because these names stand in the part headers and not in the
    // encoded bodies.
    static const QRegularExpression id(QStringLiteral("Content-ID: <([^>]+)>"));
    for (auto it = id.globalMatch(QString::fromLatin1(mime)); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

}  // namespace

void TestNewsletter::localPicturesTravelWithTheMessage()
{
    const QString garden = m_env->writeFile("pictures/Garden.jpg", TestEnv::encodedPicture("JPEG", 40, 30));
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 20, 10));
    m_env->writeFile("news/notes.txt", "private notes");
    // Each local picture named twice, spelled two ways; a web picture; a file that is no picture.
    const QString page = m_env->writeFile(
        "news/letter.htm",
        QStringLiteral("<html><body><p>Spring &amp; summer</p><img src=\"pics/chair.png\" alt=\"Chair\">"
                       "<img src='%1'><img src=%2><img src=\"./pics/chair.png\">"
                       "<img src=\"https://example.com/logo.png\"><img src=\"notes.txt\">"
                       "<table background=\"pics/chair.png\"><tr><td>Offer</td></tr></table></body></html>")
            .arg(QUrl::fromLocalFile(garden).toString(), garden)
            .toUtf8());
    FrmEditor editor;
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    m_env->prompts().answer(zk::MsgResult::Yes);   // the picture from outside the page's folder goes
    const QByteArray sent = SendThroughSink(editor);
    QVERIFY(!sent.isEmpty());
    QVERIFY(sent.contains("multipart/related"));
    QList<QPair<QString, QString>> parts = AttachmentsAsRead(sent);
    std::sort(parts.begin(), parts.end());
    // The chair is used three times, once as a table background, and the garden twice, yet each
    // file travels once.
    QCOMPARE(parts, (QList<QPair<QString, QString>>{{"Garden.jpg", "image/jpeg"}, {"chair.png", "image/png"}}));
    const QSet<QString> ids = ContentIds(sent);
    QCOMPARE(ids.size(), 2);
    // Equal sets work both ways: no reference in the HTML lacks its part, and no part is carried
    // along without being used.
    QCOMPARE(CidReferences(sent), ids);
    // The rest of the page as it was written.
    const QString html = QString::fromUtf8(decodedParts(sent));
    QVERIFY(html.contains("<p>Spring &amp; summer</p>"));
    QVERIFY(html.contains("alt=\"Chair\""));
    QVERIFY(html.contains("<img src=\"https://example.com/logo.png\">"));
    QVERIFY(!html.contains("notes.txt"));   // a file that is no picture stays behind, and its img with it
    QVERIFY(!html.contains(garden) && !html.contains("pics/chair.png"));
    // Searched in its base64 form, the form an attached file would have in the raw message; the
    // plain words would not be found there even if the file had gone out.
    QVERIFY(!sent.contains(QByteArray("private notes").toBase64()));

    // A picture inserted into the editor goes the same way.
    m_env->prompts().answerFile(garden);
    // The file answer queued above is meant for the image command; New has no changes to ask about
    // and starts from an empty page.
    editor.RunCommand("new");
    QVERIFY(WaitForPage(editor));
    editor.RunCommand("image");
    m_env->prompts().answer(zk::MsgResult::Yes);
    const QByteArray inserted = SendThroughSink(editor);
    // Just the garden is left, which shows that New dropped the pictures of the letter opened
    // before.
    QCOMPARE(AttachmentsAsRead(inserted), (QList<QPair<QString, QString>>{{"Garden.jpg", "image/jpeg"}}));
    QCOMPARE(CidReferences(inserted), ContentIds(inserted));
    QVERIFY(!QString::fromUtf8(decodedParts(inserted)).contains(garden));
}

void TestNewsletter::insertedPictureIsShownAndNamedByItsFile_data()
{
    QTest::addColumn<bool>("opened");
    QTest::newRow("new page") << false;
    QTest::newRow("opened page") << true;
}

void TestNewsletter::insertedPictureIsShownAndNamedByItsFile()
{
    QFETCH(bool, opened);
    // The name has a space in it, so its URL differs from its path: the check at the end looks for
    // the encoded form, with %20.
    const QString picture = m_env->writeFile("pictures/Large Garden.jpg", TestEnv::encodedPicture("JPEG", 2560, 1600));
    FrmEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    if (opened) {
        m_env->prompts().answerFile(m_env->writeFile("news/letter.htm", "<html><body></body></html>"));
        editor.RunCommand("open");
    }
    QVERIFY(WaitForPage(editor));
    m_env->prompts().answerFile(picture);
    editor.RunCommand("image");
    // The picture is the page's, at its size, decoded and laid out by the renderer.
    const QString sizes = "Array.prototype.map.call(document.images, function (i) {"
                          "  return i.complete ? i.naturalWidth + 'x' + i.naturalHeight : 'loading'; }).join(' ')";
    // Until the picture is in the page and decoded the script returns an empty text or "loading",
    // so the comparison is repeated for up to a minute.
    QTRY_COMPARE_WITH_TIMEOUT(RunInPage(editor, sizes).toString(), QString("2560x1600"), 60'000);
    // The document names it by its file, for Send to take it along.
    QVERIFY(editor.DocumentHTML().contains(QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded)));
}

void TestNewsletter::everyToolButtonIsInView()
{
    FrmEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* bar = editor.findChild<WrappingToolBar*>(QStringLiteral("Toolbar1"));
    QVERIFY(bar);
    // Takes the bar's direct children alone, so actions that belong to widgets inside the bar do
    // not disturb the count.
    const QList<QAction*> actions = bar->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(actions.size(), 24);   // the 32 places less 8 separators
    // First the width the window opens with, then a narrow one, at which the bar has to break its
    // buttons over more rows.
    for (const int width : {editor.width(), 420}) {
        editor.resize(width, editor.height());
        // The new layout is worked out when events are handled; before that the buttons would
        // still report their old places.
        QCoreApplication::processEvents();
        QCOMPARE(editor.width(), width);   // the window takes the size it is given
        for (QAction* action : actions) {
            QToolButton* button = bar->buttonFor(action);
            QVERIFY2(button && button->isVisible(), qPrintable(action->objectName()));
            // Whole, at its own size, inside the bar and the window.
            QCOMPARE(button->size(), button->sizeHint());
            const QRect inWindow(button->mapTo(&editor, QPoint(0, 0)), button->size());
            QVERIFY2(editor.rect().contains(inWindow), qPrintable(action->objectName()));
            QVERIFY2(bar->rect().contains(button->geometry()), qPrintable(action->objectName()));
        }
    }
}

void TestNewsletter::toolBarIsWholeAtTheSmallestWindow_data()
{
    QTest::addColumn<QSize>("asked");
    // Each size is a request. At 1 x 1 the window is expected to stop at its own minimum, which
    // must leave room for the whole tool bar.
    QTest::newRow("420 x 200") << QSize(420, 200);
    QTest::newRow("250 x 250") << QSize(250, 250);
    QTest::newRow("1 x 1") << QSize(1, 1);
}

void TestNewsletter::toolBarIsWholeAtTheSmallestWindow()
{
    // However small the user makes the editor, every tool button is whole in
    // the window, above the page; and the menu bar's access keys are unique.
    QFETCH(QSize, asked);
    FrmEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.resize(asked);
    QCoreApplication::processEvents();
    QVERIFY(editor.width() >= editor.minimumWidth() && editor.height() >= editor.minimumHeight());
    auto* bar = editor.findChild<WrappingToolBar*>(QStringLiteral("Toolbar1"));
    auto* tabs = editor.findChild<QTabWidget*>();
    QVERIFY(bar && tabs);
    QVERIFY(editor.rect().contains(QRect(bar->mapTo(&editor, QPoint(0, 0)), bar->size())));
    // The bottom edge of the bar may touch the top of the tabs but not pass it. Both are mapped to
    // the editor, because their own coordinates begin at different parents.
    QVERIFY(bar->mapTo(&editor, QPoint(0, bar->height())).y() <= tabs->mapTo(&editor, QPoint(0, 0)).y());
    const QList<QAction*> actions = bar->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(actions.size(), 24);
    for (QAction* action : actions) {
        QToolButton* button = bar->buttonFor(action);
        QVERIFY2(button && button->isVisible(), qPrintable(action->objectName()));
        QCOMPARE(button->size(), button->sizeHint());
        QVERIFY2(bar->rect().contains(button->geometry()), qPrintable(action->objectName()));
    }

    // Collects the letter after the ampersand in each menu title, in lower case because access
    // keys ignore case: "&File" and "&format" would both give f and clash.
    QSet<QChar> keys;
    for (QAction* menu : editor.findChild<QMenuBar*>()->actions()) {
        const QString text = menu->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // Also refuses an ampersand at the very end, which would make text.at(amp + 1) read past
        // the title.
        QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
        const QChar key = text.at(amp + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(text));
        keys.insert(key);
    }
}

QTEST_MAIN(TestNewsletter)
#include "tst_newsletter.moc"
