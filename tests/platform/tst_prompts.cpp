// The program's message boxes and dialogs as Qt shows them: when a message
// comes from an event while a question is on screen (the desktop's opener of
// a file ended in failure, or a timer asks), every box takes the user's Return
// in turn; a message with nothing to answer holds no work that yields; after a
// box or a file dialog the window the user was in, at the top of a chain of
// modal windows, is the one in front taking keys and clicks.
#include "TestEnv.h"
#include "platform/ModalChain.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/Yield.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQuickWidget>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <optional>

using namespace zk;

namespace {

// The user: presses Return on the window that has the keyboard focus, as
// the window system hands it keys, while a message box is in front; notes
// each box answered.
class User : public QObject {
public:
    // `ready`: whether the user answers yet.
    explicit User(std::function<bool()> ready) : m_ready(std::move(ready))
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }
    QStringList answered;   // the texts of the boxes answered, in order
    QStringList inFront;    // the texts of the boxes seen in front, in order

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !m_ready())
            return;
        if (inFront.isEmpty() || inFront.last() != box->text())
            inFront << box->text();
        QWindow* focus = QGuiApplication::focusWindow();
        if (!focus)
            return;
        if (m_pressed != box) {
            m_pressed = box;
            const QString text = box->text();
            connect(box, &QDialog::finished, this, [this, text] { answered << text; });
        }
        QTest::keyClick(focus, Qt::Key_Return);
    }
    QTimer m_timer;
    std::function<bool()> m_ready;
    QPointer<QMessageBox> m_pressed;
};

// Qt's boxes, noting each message asked and whether a box was in front then.
class WatchedPrompts : public QtPrompts {
public:
    MsgResult message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                      MsgResult defaultButton) override
    {
        asked << text;
        boxInFront << (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
        return QtPrompts::message(text, buttons, icon, title, defaultButton);
    }
    void notice(const QString& text, MsgIcon icon, const QString& title) override
    {
        asked << text;
        boxInFront << (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
        QtPrompts::notice(text, icon, title);
    }
    QStringList asked;
    QList<bool> boxInFront;
};

// Ends the box in front every two minutes, so that a box no input reaches
// fails the test instead of holding it.
class Watchdog : public QObject {
public:
    Watchdog()
    {
        m_timer.setInterval(120'000);
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Cancel);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// An opener of the desktop that fails for every file.
class FailingOpener {
public:
    FailingOpener() : m_path(qgetenv("PATH"))
    {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\nexit 3\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~FailingOpener() { qputenv("PATH", m_path); }
    FailingOpener(const FailingOpener&) = delete;
    FailingOpener& operator=(const FailingOpener&) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

QString cannotOpen(const QString& path)
{
    return QStringLiteral("The desktop could not open %1.\nNo program is set to open it, or the program failed.")
        .arg(QDir::toNativeSeparators(path));
}

// The user of the chain: answers the box or file dialog in front once it has
// the keys (Return on a box, Escape on a file dialog), as the window system
// hands them keys; notes the window each belonged to.
class Answerer : public QObject {
public:
    Answerer()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* front = QApplication::activeModalWidget();
            const bool box = qobject_cast<QMessageBox*>(front) != nullptr;
            if (!front || !front->isVisible() || (!box && !qobject_cast<QFileDialog*>(front))
                || QGuiApplication::focusWindow() != front->windowHandle())
                return;
            if (m_answering != front) {
                m_answering = front;
                owners << front->parentWidget();
            }
            QTest::keyClick(QGuiApplication::focusWindow(), box ? Qt::Key_Return : Qt::Key_Escape);
        });
        m_timer.start();
    }
    QList<QWidget*> owners;

private:
    QTimer m_timer;
    QPointer<QWidget> m_answering;
};

// One window of a modal chain: a button that counts its clicks, and on the
// top window a box that takes typed keys.
struct ChainWindow {
    explicit ChainWindow(QWidget* parent, const QString& title) : dialog(parent)
    {
        dialog.setWindowTitle(title);
        dialog.resize(420 - 60 * depth(parent), 300 - 40 * depth(parent));
        auto* layout = new QVBoxLayout(&dialog);
        button = new QPushButton(QStringLiteral("Next"));
        edit = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    static int depth(QWidget* w)
    {
        int n = 0;
        for (; w; w = w->parentWidget())
            ++n;
        return n;
    }
    // Runs the window with exec and, once it is active, `inside` in its
    // event loop; the window closes when `inside` returns.
    void execThen(const std::function<void()>& inside)
    {
        QTimer::singleShot(0, &dialog, [this, inside] {
            const auto close = qScopeGuard([this] { dialog.reject(); });
            QVERIFY2(QTest::qWaitForWindowActive(&dialog, 60'000), qPrintable(dialog.windowTitle()));
            inside();
        });
        dialog.exec();
    }
    QDialog dialog;
    QPushButton* button = nullptr;
    QLineEdit* edit = nullptr;
    int clicks = 0;
};

// Counts the events of one type a window gets.
class EventCount : public QObject {
public:
    EventCount(QWidget* window, QEvent::Type type) : m_type(type) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

}  // namespace

class TestPrompts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void messageFromAnEventDuringAQuestion_data();
    void messageFromAnEventDuringAQuestion();
    void messageHoldsNoYieldingRun();
    void chainFrontAfterAPrompt_data();
    void chainFrontAfterAPrompt();
};

void TestPrompts::initTestCase()
{
    // The program's own file dialog, the same on every desktop.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestPrompts::messageFromAnEventDuringAQuestion_data()
{
    // What comes while the question is open, and the boxes in the order they
    // are answered.
    QTest::addColumn<bool>("failingOpener");
    QTest::addColumn<QStringList>("order");
    // A message with nothing to answer waits for the question.
    QTest::newRow("the desktop's opener fails") << true << QStringList{"question", "failure"};
    // A question that needs its answer at once is in front, and answered first.
    QTest::newRow("another question") << false << QStringList{"other question", "question"};
}

void TestPrompts::messageFromAnEventDuringAQuestion()
{
    QFETCH(bool, failingOpener);
    QFETCH(QStringList, order);
    TestEnv env(false);
    WatchedPrompts prompts;
    SetPromptService(&prompts);
    const auto scripted = qScopeGuard([&env] { SetPromptService(&env.prompts()); });
    const QString page = env.writeFile(QStringLiteral("show/slides.htm"), "<html></html>");
    std::optional<FailingOpener> opener;
    if (failingOpener)
        opener.emplace();
    QWidget main;
    main.resize(600, 400);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SetPromptParent(&main);
    const auto noParent = qScopeGuard([] { SetPromptParent(nullptr); });
    // Each box is answered once both messages were asked.
    User user([&prompts] { return prompts.asked.size() == 2; });
    const Watchdog watchdog;
    const QString question = QStringLiteral("Delete the selected picture?");
    const QString otherQuestion = QStringLiteral("Replace the picture?");
    MsgResult otherAnswer = MsgResult::Cancel;
    if (failingOpener) {
        QVERIFY(ShellOpen(page));   // it ends while the question is open
    } else {
        QTimer::singleShot(0, &main, [&] {
            otherAnswer = MsgBox(otherQuestion, MsgButtons::YesNo, MsgIcon::Question);
        });
    }
    QCOMPARE(MsgBox(question, MsgButtons::YesNo, MsgIcon::Question), MsgResult::Yes);
    QTRY_COMPARE_WITH_TIMEOUT(user.answered.size(), 2, 300'000);
    const QString failure = cannotOpen(page);
    QStringList expected;
    for (const QString& box : order)
        expected << (box == QLatin1String("question") ? question : box == QLatin1String("failure") ? failure : otherQuestion);
    QCOMPARE(prompts.boxInFront, (QList<bool>{false, true}));   // the second came during the first
    QCOMPARE(user.answered, expected);
    QCOMPARE(user.inFront, expected);
    if (!failingOpener)
        QCOMPARE(otherAnswer, MsgResult::Yes);
}

void TestPrompts::messageHoldsNoYieldingRun()
{
    // A run of 15 steps that yields to the window system after each, as an
    // import does; the desktop's opener fails during the third.
    TestEnv env(false);
    SetPromptService(nullptr);
    const auto scripted = qScopeGuard([&env] { SetPromptService(&env.prompts()); });
    const QString page = env.writeFile(QStringLiteral("help/index.htm"), "<html></html>");
    const FailingOpener opener;
    QWidget main;
    main.show();
    SetPromptParent(&main);
    const auto noParent = qScopeGuard([] { SetPromptParent(nullptr); });
    const Watchdog watchdog;   // a box that held the run is ended, and the test fails
    auto failureOnShow = [&page] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() && box->text() == cannotOpen(page) ? box : nullptr;
    };
    int steps = 0;
    for (; steps < 15; ++steps) {
        if (steps == 2) {
            QVERIFY(ShellOpen(page));
            QTimer tick;   // wakes the wait while no event comes
            tick.start(20);
            QDeadlineTimer deadline(300'000);
            while (!failureOnShow() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        DoEvents();
    }
    // The run ended with the message unanswered, still in front.
    QCOMPARE(steps, 15);
    const QPointer<QMessageBox> box = failureOnShow();
    QVERIFY2(box, "the failure is not on show");
    QTest::keyClick(box.data(), Qt::Key_Return);
    QTRY_VERIFY(!box || !box->isVisible());
}

void TestPrompts::chainFrontAfterAPrompt_data()
{
    QTest::addColumn<QString>("prompt");     // "box" or "file dialog"
    // A view drawn by the graphics stack that the top window gains while on
    // show (a page view does): "none"; "foreseen", the window holding a
    // hidden one from before its first show, as a window with a page view
    // does (its native window is made for it); "unforeseen", the window
    // without one (Qt makes its native window again).
    QTest::addColumn<QString>("view");
    for (const char* prompt : {"box", "file dialog"})
        for (const char* view : {"none", "foreseen", "unforeseen"})
            QTest::addRow("%s, view %s", prompt, view) << QString::fromLatin1(prompt) << QString::fromLatin1(view);
}

void TestPrompts::chainFrontAfterAPrompt()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a window manager (run-with-wm)");
    QFETCH(QString, prompt);
    QFETCH(QString, view);
    const bool gainsView = view != QLatin1String("none");
    const bool madeForView = view == QLatin1String("foreseen");
    TestEnv env(false);
    SetPromptService(nullptr);
    const auto scripted = qScopeGuard([&env] { SetPromptService(&env.prompts()); });
    QWidget main;
    main.setWindowTitle(QStringLiteral("Catalogue"));
    main.resize(800, 600);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SetPromptParent(&main);
    const auto noParent = qScopeGuard([] { SetPromptParent(nullptr); });
    const Watchdog watchdog;
    Answerer answerer;
    bool reachedTop = false;
    ChainWindow book(&main, QStringLiteral("Email Address Book"));
    ChainWindow attachments(&book.dialog, QStringLiteral("Mail Attachments"));
    ChainWindow editor(&attachments.dialog, QStringLiteral("Editor"));
    if (madeForView)
        (new QQuickWidget(&editor.dialog))->hide();
    book.execThen([&] {
        attachments.execThen([&] {
            editor.execThen([&] {
                reachedTop = true;
                QDialog& top = editor.dialog;
                if (gainsView) {
                    const EventCount madeAgain(&top, QEvent::WinIdChange);
                    auto* view = new QQuickWidget;
                    top.layout()->addWidget(view);
                    view->show();
                    if (madeForView) {
                        QCoreApplication::processEvents();
                        QCOMPARE(madeAgain.count, 0);
                    } else {
                        QTRY_VERIFY_WITH_TIMEOUT(madeAgain.count > 0, 60'000);
                    }
                    QTRY_COMPARE_WITH_TIMEOUT(ModalFront(), &top, 60'000);
                    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &top, 60'000);
                }
                editor.edit->setFocus();
                if (prompt == QLatin1String("box"))
                    MsgBox(QStringLiteral("Fill email campaign contents"), MsgButtons::OK, MsgIcon::Critical);
                else
                    Prompts().saveFile(QStringLiteral("Save As"), env.drive(), QStringLiteral("HTML|*.html"));
                // The box or dialog belonged to the window the user was in,
                // which is in front again.
                QCOMPARE(answerer.owners, QList<QWidget*>{&top});
                QTRY_COMPARE_WITH_TIMEOUT(ModalFront(), &top, 60'000);
                if (!gainsView || madeForView) {
                    // It has the keys. (After a native window was made again
                    // while on show, the window manager does not always give
                    // them back.)
                    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &top, 60'000);
                    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), top.windowHandle(), 60'000);
                    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_X);
                    QCOMPARE(editor.edit->text(), QStringLiteral("x"));
                }
                // Clicks, as the window system hands them to each window, act on the top window only.
                for (ChainWindow* w : {&book, &attachments, &editor})
                    QTest::mouseClick(w->dialog.windowHandle(), Qt::LeftButton, {},
                                      w->button->mapTo(&w->dialog, w->button->rect().center()));
                QCOMPARE(book.clicks, 0);
                QCOMPARE(attachments.clicks, 0);
                QCOMPARE(editor.clicks, 1);
            });
        });
    });
    QVERIFY(reachedTop);
}

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
