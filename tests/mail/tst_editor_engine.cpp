// The mail editor edits its page in the web engine: each command changes the
// engine's document, Save writes the page byte for byte until it is edited,
// Send takes the edited page and its pictures along, and no page, however
// dear to lay out, holds the window: the renderer lays it out in a process of
// its own, and one that crashes, stalls or grows too large ends in a sentence
// with the page kept for Save. The crafted pages are opened in a child run of
// this test, whose process tree (the renderers included) is measured from here.
#include "CraftedPages.h"
#include "EditorPage.h"
#include "HangGuard.h"
#include "WindowGap.h"
#include "SmtpSink.h"
#include "TestEnv.h"

#include "core/SharedState.h"
#include "mail/FrmEditor.h"
#include "mail/MailClient.h"
#include "mainwindow/MailBasket.h"
#include "platform/Mail.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTextStream>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using namespace editor_page;

namespace {

constexpr int kChildTimeoutMs = 240'000;   // a hang guard only

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The crafted pages of the child runs, by name.
QByteArray CraftedEditorPage(const QString& kind)
{
    if (kind == QLatin1String("style sheet by @import of a data address")) {
        // 20,000 words at 400 px, the size coming from an imported sheet.
        QByteArray words;
        for (int i = 0; i < 20000; ++i)
            words += "garden" + QByteArray::number(i % 97) + ' ';
        return "<html><head><style>@import url(\"data:text/css,p%20%7B%20font-size%3A%20400px%20%7D\");</style>"
               "</head><body><p>" + words + "</p></body></html>";
    }
    if (kind == QLatin1String("17 nested tables") || kind == QLatin1String("8 nested tables, pasted twice into its cell")) {
        const int depth = kind.startsWith(QLatin1String("17")) ? 17 : 8;
        return "<html><body>" + QByteArray("<table><tr><td>").repeated(depth) + "x"
               + QByteArray("</td></tr></table>").repeated(depth) + "</body></html>";
    }
    if (kind == QLatin1String("100,000 data pictures"))
        return CraftedPage(QStringLiteral("100,000 one-pixel GIFs"));
    return CraftedPage(kind);
}

// The child: opens the page, pastes where asked, narrows the window to its
// smallest, saves, and says what it saw and the longest the window thread
// did not answer meanwhile (a timer on that thread).
int RunCrafted(const QString& kind)
{
    TestEnv env;
    const QByteArray bytes = CraftedEditorPage(kind);
    const QString page = env.writeFile(QStringLiteral("pages/page.htm"), bytes);
    FrmEditor editor;
    editor.resize(760, 560);
    editor.show();
    if (!WaitForPage(editor))   // the engine is up: what follows is the page's own cost
        return 4;
    QTextStream out(stdout);
    qint64 longestGap = 0;
    qint64 longestWall = 0;
    {
        HangGuard watchdog(kChildTimeoutMs - 30'000, "still busy");
        const WindowGap gap(10);
        env.prompts().answerFile(page);
        editor.RunCommand(QStringLiteral("open"));
        WaitForPage(editor);
        if (kind.contains(QLatin1String("pasted twice"))) {
            // The page's own table, pasted into its innermost cell, twice.
            const QString fragment = QString::fromUtf8(bytes).section(QLatin1String("<body>"), 1).section(QLatin1String("</body>"), 0, 0);
            for (int round = 1; round <= 2 && editor.PageShown(); ++round) {
                auto* data = new QMimeData;
                data->setHtml(fragment);
                QApplication::clipboard()->setMimeData(data);
                RunInPage(editor, QStringLiteral(
                    "var cells = document.querySelectorAll('td'), cell = cells[cells.length - 1];"
                    "var r = document.createRange(); r.selectNodeContents(cell); r.collapse(false);"
                    "var s = window.getSelection(); s.removeAllRanges(); s.addRange(r); true"));
                editor.RunCommand(QStringLiteral("paste"));
                const int tables = 8 * (round + 1);
                (void)QTest::qWaitFor([&editor, tables] {
                    return !editor.PageShown()
                           || RunInPage(editor, QStringLiteral("document.querySelectorAll('table').length")).toInt() >= tables;
                }, 120'000);
                out << "tables after paste " << round << ": "
                    << RunInPage(editor, QStringLiteral("document.querySelectorAll('table').length")).toInt() << "\n";
            }
        }
        // Narrowed to its smallest once the page shows: laid out again by the renderer.
        const int before = RunInPage(editor, QStringLiteral("document.documentElement.clientWidth")).toInt();
        editor.resize(editor.minimumSize());
        (void)QTest::qWaitFor([&editor, before] {
            return !editor.PageShown()
                   || RunInPage(editor, QStringLiteral("document.documentElement.clientWidth")).toInt() < before;
        }, 60'000);
        longestGap = gap.longestHeld();
        longestWall = gap.longest();
    }
    const QString saved = QDir(env.drive()).filePath(QStringLiteral("saved.htm"));
    env.prompts().answerFile(saved);
    editor.RunCommand(QStringLiteral("save"));
    const QByteArray written = ReadAll(saved);
    out << "state: " << (editor.PageShown() ? "shown" : editor.PageSentence().isEmpty() ? "neither" : "sentence") << "\n";
    out << "says: " << editor.PageSentence() << "\n";
    out << "longest gap ms: " << longestGap << "\n";
    out << "longest gap with the waits for a core ms: " << longestWall << "\n";
    out << "saved: " << (written == bytes ? "as opened" : written.contains("<table") || written.contains("<html") ? "edited" : "other")
        << "\n";
    out << "done: yes\n";
    out.flush();
    return 0;
}

// Resident memory of a process and every process below it, in kB.
qint64 TreeResidentKb(qint64 pid)
{
    qint64 total = 0;
    QList<qint64> tree{pid};
    for (int i = 0; i < tree.size(); ++i) {
        QFile status(QStringLiteral("/proc/%1/status").arg(tree[i]));
        if (status.open(QIODevice::ReadOnly)) {
            const QByteArray text = status.readAll();
            const int at = text.indexOf("VmRSS:");
            if (at >= 0)
                total += text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong();
        }
        if (WindowGap::EngineRenderer(tree[i]))
            continue;   // (its threads are not looked at)
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(tree[i]));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task + QStringLiteral("/children")));
            if (children.open(QIODevice::ReadOnly))
                for (const QByteArray& child : children.readAll().split(' '))
                    if (child.trimmed().toLongLong() > 0)
                        tree << child.trimmed().toLongLong();
        }
    }
    return total;
}

struct ChildRun {
    QString failure;
    QHash<QString, QString> said;
    qint64 treePeakKb = 0;
};

ChildRun RunChild(const QStringList& args)
{
    ChildRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted(kChildTimeoutMs)) {
        run.failure = QStringLiteral("the child did not start");
        return run;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (!child.waitForFinished(50)) {
        run.treePeakKb = qMax(run.treePeakKb, TreeResidentKb(child.processId()));
        if (elapsed.elapsed() > kChildTimeoutMs) {
            child.kill();
            child.waitForFinished();
            run.failure = QStringLiteral("the child was still busy");
            return run;
        }
    }
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(": ")))
            run.said.insert(line.section(QStringLiteral(": "), 0, 0), line.section(QStringLiteral(": "), 1));
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !run.said.contains(QStringLiteral("done")))
        run.failure = QStringLiteral("the child ended with %1 (status %2): %3")
                          .arg(child.exitCode())
                          .arg(int(child.exitStatus()))
                          .arg(output.right(400));
    return run;
}

}  // namespace

class TestEditorEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formattingCommandsChangeTheEnginesDocument_data();
    void formattingCommandsChangeTheEnginesDocument();
    void saveWritesTheOpenedBytesUntilTheyAreEdited();
    void editsSurviveTheRenderersEnd();
    void keptPageShowsAgainAfterEveryEnd_data();
    void keptPageShowsAgainAfterEveryEnd();
    void sourceViewShowsAndTakesTheDocument();
    void sendTakesTheEditedPageAndItsPictures();
    void craftedPagesNeverHoldTheWindow_data();
    void craftedPagesNeverHoldTheWindow();
    void escInThePageKeepsTheWindow();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestEditorEngine::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
}

void TestEditorEngine::cleanup()
{
    zk::mail::MailClient().ComposeAndSend = nullptr;
    SetMailComposeHook({});
    DbConnection.close();
    m_env.reset();
}

void TestEditorEngine::formattingCommandsChangeTheEnginesDocument_data()
{
    // Each command on "offer" (or the whole page) of a small page; `probe`
    // reads the page afterwards (q(css): the text of the first element the
    // selector finds).
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("select");      // "" : the whole page
    QTest::addColumn<QStringList>("keys");    // the commands, in order
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("clipboard");   // the clipboard's text afterwards ("-": not looked at)
    const QString p = "<p>Spring offer</p>";
    QTest::newRow("bold") << p << "offer" << QStringList{"bold"} << "q('b, strong')" << "offer" << "-";
    QTest::newRow("italic") << p << "offer" << QStringList{"italic"} << "q('i, em')" << "offer" << "-";
    QTest::newRow("underline") << p << "offer" << QStringList{"underline"} << "q('u')" << "offer" << "-";
    QTest::newRow("left") << "<p style=\"text-align: center\">Spring offer</p>" << "offer" << QStringList{"left"}
                          << "align('p')" << "left" << "-";
    QTest::newRow("center") << p << "offer" << QStringList{"center"} << "align('p')" << "center" << "-";
    QTest::newRow("right") << p << "offer" << QStringList{"right"} << "align('p')" << "right" << "-";
    QTest::newRow("indent") << p << "offer" << QStringList{"indent"} << "q('blockquote')" << "Spring offer" << "-";
    QTest::newRow("outdent") << "<blockquote><p>Spring offer</p></blockquote>" << "offer" << QStringList{"outdent"}
                             << "String(document.querySelectorAll('blockquote').length)" << "0" << "-";
    QTest::newRow("ordered list") << p << "offer" << QStringList{"order"} << "q('ol > li')" << "Spring offer" << "-";
    QTest::newRow("unordered list") << p << "offer" << QStringList{"unorder"} << "q('ul > li')" << "Spring offer" << "-";
    QTest::newRow("h1") << p << "offer" << QStringList{"h1"} << "q('h1')" << "Spring offer" << "-";
    QTest::newRow("h6") << p << "offer" << QStringList{"h6"} << "q('h6')" << "Spring offer" << "-";
    QTest::newRow("normal") << "<h2>Spring offer</h2>" << "offer" << QStringList{"normal"}
                            << "document.body.firstElementChild.tagName" << "P" << "-";
    QTest::newRow("remove format") << "<p><b>Spring</b> <i>offer</i></p>" << "" << QStringList{"remove format"}
                                   << "String(document.querySelectorAll('b, i').length)" << "0" << "-";
    QTest::newRow("font") << p << "offer" << QStringList{"font"} << "q('font[face]')" << "offer" << "-";
    QTest::newRow("undo") << p << "offer" << QStringList{"bold", "undo"}
                          << "String(document.querySelectorAll('b, strong').length)" << "0" << "-";
    QTest::newRow("redo") << p << "offer" << QStringList{"bold", "undo", "redo"} << "q('b, strong')" << "offer" << "-";
    QTest::newRow("select all, delete") << p << "Spring" << QStringList{"select all", "delete"} << "body()" << "" << "-";
    QTest::newRow("cut") << p << "offer" << QStringList{"cut"} << "body()" << "Spring" << "offer";
    QTest::newRow("copy") << p << "offer" << QStringList{"copy"} << "body()" << "Spring offer" << "offer";
    QTest::newRow("paste") << p << "offer" << QStringList{"paste"}
                           << "q('b') + ' ' + Array.prototype.filter.call(document.images, function (i) { return i.naturalWidth > 0; }).length"
                           << "garden 0" << "-";
    QTest::newRow("find") << "<p>Spring offer, spring prices</p>" << "Spring" << QStringList{"find"}
                          << "String(window.getSelection())" << "prices" << "-";
}

void TestEditorEngine::formattingCommandsChangeTheEnginesDocument()
{
    QFETCH(QString, page);
    QFETCH(QString, select);
    QFETCH(QStringList, keys);
    QFETCH(QString, probe);
    QFETCH(QString, expected);
    QFETCH(QString, clipboard);
    FrmEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.SetDocumentHTML("<html><body>" + page + "</body></html>");
    QVERIFY(WaitForPage(editor));
    QVERIFY(SelectText(editor, select));
    QApplication::clipboard()->clear();
    if (keys.contains("paste")) {
        // A picture of this machine named by a pasted page is not read: a
        // page reaches only its own folder's files.
        const QString picture = m_env->writeFile("pictures/garden.png", TestEnv::encodedPicture("PNG", 30, 20));
        auto* data = new QMimeData;
        data->setHtml(QString("<b>garden</b><img src=\"%1\">").arg(QUrl::fromLocalFile(picture).toString()));
        QApplication::clipboard()->setMimeData(data);
    }
    m_env->prompts().answerInput("prices");
    // The font dialog is answered as the user would: the font it proposes, at 20 points.
    QTimer fontUser;
    connect(&fontUser, &QTimer::timeout, this, [] {
        if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
            QFont font = dialog->currentFont();
            font.setPointSize(20);
            dialog->setCurrentFont(font);
            dialog->accept();
        }
    });
    fontUser.start(20);
    for (const QString& key : std::as_const(keys)) {
        editor.RunCommand(key);
        RunInPage(editor, "true");   // the command is through
    }
    const QString read = "var q = function (css) { var e = document.querySelector(css); return e ? e.textContent.trim() : 'none'; };"
                         "var align = function (css) { var e = document.querySelector(css); return e ? (e.style.textAlign || e.getAttribute('align') || 'none') : 'none'; };"
                         "var body = function () { return document.body.innerText.trim(); };";
    // The clipboard and the find answer come back through the engine's own channels.
    QTRY_COMPARE_WITH_TIMEOUT(RunInPage(editor, read + probe).toString(), expected, kWaitMs);
    if (clipboard != "-")
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text().trimmed(), clipboard, kWaitMs);
}

void TestEditorEngine::escInThePageKeepsTheWindow()
{
    // The editor closes only by Exit, Close and its close box: Esc typed while
    // the page has the focus neither closes it nor loses the text.
    FrmEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.SetDocumentHTML("<html><body><p style=\"height:600px\">Dear customer</p></body></html>");
    QVERIFY(WaitForPage(editor));
    QWidget* input = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        input = editor.Editor()->engineView()->focusProxy();
        if (!input)
            return false;
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(40, 40));
        return QApplication::focusWidget() == input;
    }, kWaitMs));
    QSignalSpy finished(&editor, &QDialog::finished);
    QTest::keyClick(input, Qt::Key_Escape);
    RunInPage(editor, "true");
    QCOMPARE(finished.size(), 0);
    QVERIFY(editor.isVisible());
    QCOMPARE(BodyText(editor), QStringLiteral("Dear customer"));
}

void TestEditorEngine::saveWritesTheOpenedBytesUntilTheyAreEdited()
{
    // What a serialiser would rewrite: CRLF, upper-case and unquoted markup,
    // a comment, an entity, a byte that is not UTF-8.
    const QByteArray bytes("<!-- spring -->\r\n<HTML><BODY BGCOLOR=white>\r\n<P ALIGN=center>Spring &amp; offer \xe9t\xe9</P>"
                           "\r\n<img src=pics/chair.png></BODY></HTML>\r\n");
    const QString page = m_env->writeFile("news/letter.htm", bytes);
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 20, 10));
    FrmEditor editor;
    editor.show();
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    QVERIFY(WaitForPage(editor));
    const QString saved = QDir(m_env->drive()).filePath("saved.htm");
    auto save = [&] {
        QFile::remove(saved);
        m_env->prompts().answerFile(saved);
        editor.RunCommand("save");
        return ReadAll(saved);
    };
    QCOMPARE(save(), bytes);
    auto* tabs = editor.findChild<QTabWidget*>();
    tabs->setCurrentIndex(1);   // looked at, not typed in
    tabs->setCurrentIndex(0);
    QVERIFY(WaitForPage(editor));
    QCOMPARE(save(), bytes);

    // Edited: the engine's document, its pictures still named as before.
    QVERIFY(SelectText(editor, "offer"));
    editor.RunCommand("bold");
    const QByteArray edited = save();
    QVERIFY2(edited.contains("<b>offer") || edited.contains("<strong>offer"), edited.constData());
    QVERIFY(edited.contains("src=\"pics/chair.png\""));
    QVERIFY(!edited.contains("zk"));   // nothing of the editor's own

    // A renderer ended from outside: the window says so and shows the page
    // again as kept; the page opened is kept for Save byte for byte.
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    QVERIFY(WaitForPage(editor));
    const qint64 renderer = editor.Editor()->rendererPid();
    QVERIFY(renderer > 0);
    ::kill(pid_t(renderer), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!editor.Notice().isEmpty(), kWaitMs);
    QVERIFY(WaitForPage(editor));
    QCOMPARE(save(), bytes);
    // The next page shows.
    editor.SetDocumentHTML("<p>Next</p>");
    QVERIFY(WaitForPage(editor));
    QCOMPARE(BodyText(editor), QString("Next"));
}

void TestEditorEngine::editsSurviveTheRenderersEnd()
{
    const QString page = m_env->writeFile("news/letter.htm", "<html><body><p>Spring offer</p><p>Summer sale</p></body></html>");
    FrmEditor editor;
    editor.show();
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    QVERIFY(WaitForPage(editor));
    const QString saved = QDir(m_env->drive()).filePath("saved.htm");
    auto save = [&] {
        m_env->prompts().answerFile(saved);
        editor.RunCommand("save");
        return ReadAll(saved);
    };
    auto hasBold = [](const QByteArray& html) { return html.contains("<b>offer") || html.contains("<strong>offer"); };
    // Edit, Save, edit more.
    QVERIFY(SelectText(editor, "offer"));
    editor.RunCommand("bold");
    QVERIFY(hasBold(save()));
    QVERIFY(SelectText(editor, "sale"));
    editor.RunCommand("italic");
    RunInPage(editor, "true");

    // The renderer ends: the user is told, and the page shows again as last
    // kept, editable, with the edit already saved.
    const qint64 renderer = editor.Editor()->rendererPid();
    QVERIFY(renderer > 0);
    ::kill(pid_t(renderer), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(editor.Notice().contains("may be lost"), kWaitMs);
    QVERIFY(WaitForPage(editor));
    QVERIFY(RunInPage(editor, "String(document.querySelectorAll('b, strong').length)").toString() == "1");
    QVERIFY(hasBold(save()));
    QCOMPARE(m_env->prompts().messages().size(), 0);   // nothing was asked: the kept page is the newest
    // Typing is taken again, and saved.
    QVERIFY(TypeInPage(editor, " today"));
    const QByteArray typed = save();
    QVERIFY(hasBold(typed) && typed.contains("today"));

    // A renderer that does not hand the page back (stopped): Save asks
    // within the view's answer bound, not its far longer load bound, once the
    // renderer was ended; it writes the page as last kept only when the user
    // says so. The kept page then shows again, editable.
    OutsidePage::Limits limits = OutsidePage::CurrentLimits();
    const auto restore = qScopeGuard([limits] { OutsidePage::SetLimits(limits); });
    OutsidePage::SetLimits({limits.memoryBytes, 120'000, limits.answerMilliseconds});
    QVERIFY(TypeInPage(editor, " and tomorrow"));
    const qint64 held = editor.Editor()->rendererPid();
    const quint64 heldStarted = OutsidePage::ProcessStartTime(held);
    ::kill(pid_t(held), SIGSTOP);
    const auto resume = qScopeGuard([held, heldStarted] {
        if (OutsidePage::ProcessStartTime(held) == heldStarted)
            ::kill(pid_t(held), SIGCONT);
    });
    m_env->prompts().answer(zk::MsgResult::No);
    QCOMPARE(save(), typed);                            // not written
    QVERIFY(editor.Editor()->rendererPid() != held);    // ended before the question
    QCOMPARE(m_env->prompts().messages().size(), 1);
    QVERIFY(m_env->prompts().lastMessage().contains("last kept"));
    QVERIFY(WaitForPage(editor));
    QVERIFY(editor.Notice().contains("shown again"));
    QVERIFY(hasBold(save()));                           // the kept page, at least the first edit
    QCOMPARE(m_env->prompts().messages().size(), 1);
    QVERIFY(QTest::qWaitFor([&] { return OutsidePage::ProcessStartTime(held) != heldStarted; }, kWaitMs));
}

void TestEditorEngine::keptPageShowsAgainAfterEveryEnd_data()
{
    QTest::addColumn<int>("ends");
    QTest::newRow("two ends in a row") << 2;
    QTest::newRow("three ends in a row") << 3;
}

void TestEditorEngine::keptPageShowsAgainAfterEveryEnd()
{
    QFETCH(int, ends);
    FrmEditor editor;
    editor.show();
    editor.SetDocumentHTML("<html><body><p>Spring offer</p></body></html>");
    QVERIFY(WaitForPage(editor));
    QVERIFY(SelectText(editor, "offer"));
    editor.RunCommand("bold");
    RunInPage(editor, "true");
    QVERIFY(editor.DocumentHTML().contains("offer</"));   // read and kept
    // The renderer killed again and again, nothing edited between: each
    // time the kept page shows again, editable, and the notice says so.
    for (int end = 1; end <= ends; ++end) {
        const qint64 renderer = editor.Editor()->rendererPid();
        QVERIFY(renderer > 0);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QVERIFY(QTest::qWaitFor([&] { return editor.Editor()->rendererPid() != renderer; }, kWaitMs));
        QVERIFY2(WaitForPage(editor), qPrintable(QStringLiteral("after end %1: %2").arg(end).arg(editor.PageSentence())));
        QVERIFY(editor.Notice().contains("shown again"));
        QCOMPARE(BodyText(editor), QString("Spring offer"));
    }
    QCOMPARE(RunInPage(editor, "String(document.querySelectorAll('b, strong').length)").toString(), QString("1"));
    // Typing is taken, and is the document.
    QVERIFY(TypeInPage(editor, " today"));
    QVERIFY(editor.DocumentHTML().contains("today"));
}

void TestEditorEngine::sourceViewShowsAndTakesTheDocument()
{
    FrmEditor editor;
    editor.show();
    auto* tabs = editor.findChild<QTabWidget*>();
    const QString opened = "<html><body><p>Spring offer</p></body></html>";
    editor.SetDocumentHTML(opened);
    QVERIFY(WaitForPage(editor));
    QVERIFY(editor.SourceView()->toPlainText().isEmpty());   // filled when shown only
    tabs->setCurrentIndex(1);
    QTRY_COMPARE_WITH_TIMEOUT(editor.SourceView()->toPlainText(), opened, kWaitMs);
    QVERIFY(!editor.SourceView()->isReadOnly());
    // Typed source becomes the page.
    editor.SourceView()->setPlainText("<html><body><p>Summer sale</p></body></html>");
    tabs->setCurrentIndex(0);
    QVERIFY(WaitForPage(editor));
    QCOMPARE(BodyText(editor), QString("Summer sale"));
    // An edit in the page is in the source when it is shown again.
    QVERIFY(SelectText(editor, "sale"));
    editor.RunCommand("italic");
    tabs->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(editor.SourceView()->toPlainText().contains("<i>sale</i>"), kWaitMs);
    tabs->setCurrentIndex(0);
    // A source longer than a plain view holds at once is not put in it; the page keeps it.
    const QString large = "<html><body><p>" + QString(9 * 1024 * 1024, QLatin1Char('w')) + "</p></body></html>";
    editor.SetDocumentHTML(large);
    tabs->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(editor.SourceView()->toPlainText().contains("too large"), kWaitMs);
    QVERIFY(editor.SourceView()->isReadOnly());
    QCOMPARE(editor.DocumentHTML().size(), large.size());
}

void TestEditorEngine::sendTakesTheEditedPageAndItsPictures()
{
    SmtpSink sink;
    QVERIFY(SaveLocalMailServer(sink.start()));
    zk::mail::MailClient().ComposeAndSend = [](QObject* window, zk::MailMessage& m) {
        return ComposeAndSendMessage(MailSessionOf(window), m);
    };
    SetMailComposeHook([](zk::MailMessage&) { return true; });
    m_env->writeFile("news/pics/chair.png", TestEnv::encodedPicture("PNG", 20, 10));
    const QString garden = m_env->writeFile("pictures/Garden.jpg", TestEnv::encodedPicture("JPEG", 40, 30));
    const QString page = m_env->writeFile("news/letter.htm", "<html><body><p>Spring offer</p><img src=\"pics/chair.png\"></body></html>");
    FrmEditor editor;
    editor.show();
    m_env->prompts().answerFile(page);
    editor.RunCommand("open");
    QVERIFY(WaitForPage(editor));
    m_env->prompts().answerFile(garden);
    editor.RunCommand("image");   // at the end: nothing selected yet
    QVERIFY(SelectText(editor, "offer"));
    editor.RunCommand("bold");
    editor.RecipAddresses = "ann@x.example";
    editor.CmdSend_Click();
    sink.stop();
    QCOMPARE(sink.messages().size(), 1);
    const QByteArray sent = sink.messages().at(0).data;
    QList<QPair<QString, QString>> parts = AttachmentsAsRead(sent);
    std::sort(parts.begin(), parts.end());
    QCOMPARE(parts, (QList<QPair<QString, QString>>{{"Garden.jpg", "image/jpeg"}, {"chair.png", "image/png"}}));
    const QString html = QString::fromUtf8(decodedParts(sent));
    QVERIFY(html.contains("<b>offer</b>") || html.contains("<strong>offer</strong>"));
    QCOMPARE(html.count("cid:"), 2);
    QVERIFY(!html.contains("data:") && !html.contains(garden) && !html.contains("pics/chair.png"));
}

void TestEditorEngine::craftedPagesNeverHoldTheWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("mustShow");   // else it may end in a sentence
    for (const char* kind : {"style sheet by @import of a data address", "17 nested tables", "5,000 nested tables",
                             "100,000 data pictures", "50,000 nested divs", "8 nested tables, pasted twice into its cell"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    // A shop's newsletter, its pictures in data addresses, is shown to be edited.
    QTest::newRow("newsletter") << "newsletter" << true;
}

void TestEditorEngine::craftedPagesNeverHoldTheWindow()
{
    QFETCH(QString, kind);
    QFETCH(bool, mustShow);
    const ChildRun child = RunChild({QStringLiteral("--crafted"), kind});
    QVERIFY2(child.failure.isEmpty(), qPrintable(child.failure));   // the program lived through it
    const auto said = [&child](const char* key) { return child.said.value(QString::fromLatin1(key)); };
    qInfo("%s: %s, window thread's longest gap %s ms, process tree's peak %lld MB", qPrintable(kind),
          qPrintable(said("state") + (said("says").isEmpty() ? QString() : " (" + said("says") + ")")),
          qPrintable(said("longest gap ms")), child.treePeakKb / 1024);
    // Shown and editable, or a sentence in the page's place.
    QVERIFY2(said("state") == "shown" || (said("state") == "sentence" && !mustShow), qPrintable(said("state")));
    QVERIFY2(said("longest gap ms").toLongLong() < WindowGap::kBoundMs,
             qPrintable(said("longest gap ms") + " ms held (" + said("longest gap with the waits for a core ms")
                        + " ms with the waits for a core)"));
    // Saved as opened, unless a paste went in: then as the engine holds it,
    // or, where the page ended its renderer, as it was kept before.
    if (!kind.contains("pasted"))
        QCOMPARE(said("saved"), QString("as opened"));
    else if (said("state") == "shown")
        QCOMPARE(said("saved"), QString("edited"));
    else
        QVERIFY2(said("saved") == "edited" || said("saved") == "as opened", qPrintable(said("saved")));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--crafted") == 0)
        return RunCrafted(QString::fromLocal8Bit(argv[2]));
    TestEditorEngine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editor_engine.moc"
