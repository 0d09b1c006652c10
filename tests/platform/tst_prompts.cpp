// The program's message boxes as Qt shows them, when a message comes from an
// event while a question is on screen (the desktop's opener of a file ended
// in failure, or a timer asks): every box takes the user's Return in turn.
#include "TestEnv.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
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

}  // namespace

class TestPrompts : public QObject {
    Q_OBJECT
private slots:
    void messageFromAnEventDuringAQuestion_data();
    void messageFromAnEventDuringAQuestion();
};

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
    const QString failure = QStringLiteral("The desktop could not open %1.\nNo program is set to open it, or the program failed.")
                                .arg(QDir::toNativeSeparators(page));
    QStringList expected;
    for (const QString& box : order)
        expected << (box == QLatin1String("question") ? question : box == QLatin1String("failure") ? failure : otherQuestion);
    QCOMPARE(prompts.boxInFront, (QList<bool>{false, true}));   // the second came during the first
    QCOMPARE(user.answered, expected);
    QCOMPARE(user.inFront, expected);
    if (!failingOpener)
        QCOMPARE(otherAnswer, MsgResult::Yes);
}

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
