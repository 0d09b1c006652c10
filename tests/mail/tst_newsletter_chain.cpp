// The newsletter's three modal windows under a window manager, as the user
// goes through them: the mail editor, once its page view shows, is in front
// of the chain; a box it asks belongs to it and leaves it in front; the
// windows below it take no clicks.
#include "TestEnv.h"
#include "EditorPage.h"

#include "core/SharedState.h"
#include "mail/AddressBook.h"
#include "mail/FrmEditor.h"
#include "mail/frmAddress.h"
#include "platform/ModalChain.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// Counts, for the editor's window, the times its native window was made and
// the Shift keys its widgets were given (one key
// is counted again by each parent it goes on to).
class EditorEvents : public QObject {
public:
    EditorEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~EditorEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    int nativeWindowsMade = 0;
    int shiftKeys = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !qobject_cast<FrmEditor*>(widget->window()))
            return false;
        if (event->type() == QEvent::WinIdChange && widget->isWindow())
            ++nativeWindowsMade;
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
            ++shiftKeys;
        return false;
    }
};

}  // namespace

class TestNewsletterChain : public QObject {
    Q_OBJECT
private slots:
    void editorStaysInFrontAfterItsBox();
};

void TestNewsletterChain::editorStaysInFrontAfterItsBox()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a window manager (run-with-wm)");
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    const auto closeDb = qScopeGuard([] { DbConnection.close(); });
    zk::mail::AddAddress(DbConnection, QStringLiteral("Ann"), QStringLiteral("ann@example.com"));
    const QString file = env.writeFile(QStringLiteral("offer.txt"), "offer");
    zk::SetPromptService(nullptr);
    const auto scripted = qScopeGuard([&env] { zk::SetPromptService(&env.prompts()); });
    QWidget main;
    main.resize(900, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    zk::SetPromptParent(&main);
    const auto noParent = qScopeGuard([] { zk::SetPromptParent(nullptr); });
    QStringList boxes;                 // the boxes answered
    QList<QWidget*> boxOwners;
    QTimer answer;                     // the user presses Return on a box that has the keys
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || QGuiApplication::focusWindow() != box->windowHandle())
            return;
        if (boxes.isEmpty() || boxes.last() != box->text()) {
            boxes << box->text();
            boxOwners << box->parentWidget();
        }
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    });
    answer.start();
    // The user goes through the chain, each step once its window is in front.
    bool reachedEditor = false;
    int step = 0;
    const EditorEvents editorEvents;
    QTimer user;
    user.setInterval(100);
    frmAddress book(&main);
    connect(&user, &QTimer::timeout, [&] {
        QWidget* front = zk::ModalFront();
        if (!front || QApplication::activeWindow() != QApplication::activeModalWidget())
            return;
        if (step == 0 && front == &book) {
            step = 1;
            book.CmdS_Click(5);   // Select All
            QTimer::singleShot(0, &book, [&book] { book.CmdS_Click(3); });   // Next
        } else if (auto* chooser = qobject_cast<FrmAddAttach*>(front); step == 1 && chooser) {
            step = 2;
            // The tool tip of the ticks says that every file is sent.
            QVERIFY(chooser->TDBGrid1()->horizontalHeaderItem(0)->toolTip().contains(QLatin1String("every file")));
            QVERIFY(zk::mail::AddAttachmentFile(chooser->attachments(), file));
            chooser->rebind();
            QTimer::singleShot(0, chooser, [chooser] { chooser->CmdActions_Click(3); });   // Next
        }
    });
    // In the editor (found as the active window: until its page view shows,
    // Qt may not have it in front of the chain).
    QTimer inEditor;
    inEditor.setInterval(100);
    connect(&inEditor, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<FrmEditor*>(QApplication::activeWindow());
        if (!editor || reachedEditor)
            return;
        reachedEditor = true;
        inEditor.stop();
        user.stop();
        const auto closeChain = qScopeGuard([editor] { editor->reject(); });
        auto* chooser = qobject_cast<FrmAddAttach*>(editor->parentWidget());
        QVERIFY(chooser);
        // Its page view shows: the editor is the window in front. Its
        // native window was made once, for a page view, and not again when
        // the page came.
        QVERIFY(editor_page::WaitForPage(*editor));
        QCOMPARE(editorEvents.nativeWindowsMade, 1);
        QTRY_COMPARE_WITH_TIMEOUT(zk::ModalFront(), static_cast<QWidget*>(editor), 300'000);
        editor->CmdSend_Click();   // an empty letter: a box
        QCOMPARE(boxes, QStringList{QStringLiteral("Fill email campaign contents")});
        QCOMPARE(boxOwners, QList<QWidget*>{editor});
        QTRY_COMPARE_WITH_TIMEOUT(zk::ModalFront(), static_cast<QWidget*>(editor), 300'000);
        // It has the keys again: the window system gives them to it, and a
        // key typed reaches one of its widgets.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(editor), 60'000);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), editor->windowHandle(), 60'000);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Shift);
        QVERIFY(editorEvents.shiftKeys > 0);
        QCOMPARE(editorEvents.nativeWindowsMade, 1);
        // A click on the attachments window's Next, as the window system
        // hands it, opens no second editor.
        auto* next = chooser->findChild<QPushButton*>(QStringLiteral("CmdActions_3"));
        QTest::mouseClick(chooser->windowHandle(), Qt::LeftButton, {}, next->mapTo(chooser, next->rect().center()));
        QCoreApplication::processEvents();
        QCOMPARE(chooser->findChildren<FrmEditor*>().size(), 1);
        QCOMPARE(zk::ModalFront(), static_cast<QWidget*>(editor));
    });
    user.start();
    inEditor.start();
    book.exec();
    QVERIFY(reachedEditor);
}

QTEST_MAIN(TestNewsletterChain)
#include "tst_newsletter_chain.moc"
