// The program's message boxes as Qt shows them, raised by the buttons of its
// windows opened through the main window: a box belongs to the window that
// raised it, Return presses the button the question names (No where a
// question deletes); a window the user closes while its box is up stays until the box
// is answered and closes then, and the main window takes input again.
#include "BrowserFixture.h"

#include "app/ZomeleKalto/ExternalWiring.h"
#include "catalogue/CategoryTree.h"
#include "catalogue/FrmCategory.h"
#include "catalogue/FrmUnit.h"
#include "catalogue/frmAddtoDB.h"
#include "core/SharedState.h"
#include "documents/FrmAlbumAll.h"
#include "documents/FrmCustOffer.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "presentations/FrmProjActions.h"
#include "presentations/FrmWizard.h"
#include "presentations/frmStart.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

struct Case {
    const char* row;
    const char* command;                       // opens the window
    std::function<void()> setup;               // what the window needs, before it opens
    std::function<QWidget*()> window;          // the window, once it is up
    std::function<void(QWidget*)> prepare;     // the user's typing before the button
    std::function<QPushButton*(QWidget*)> button;   // raises the box
    const char* asked;                         // the box's text
    QMessageBox::StandardButton answer;
    bool mdiChild;                             // a child window of the main window, else a dialog
    QMessageBox::StandardButton byDefault;     // the button Return presses
};

QWidget* ModalNamed(const char* name)
{
    QWidget* w = QApplication::activeModalWidget();
    return w && w->objectName() == QLatin1String(name) ? w : nullptr;
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"presentation dialog, name taken", "MnuiCatalog",
         [] {
             DbConnection.execute(
                 QStringLiteral("insert into Project(IdProject, Name, Created, Typeid) values('pk', 'Spring', 0, '')"));
         },
         [] { return ModalNamed("frmStart"); },
         [](QWidget* w) {
             auto* name = w->findChild<QLineEdit*>(QStringLiteral("TxtPName"));
             name->clear();
             QTest::keyClicks(name, QStringLiteral("spring"));
         },
         [](QWidget* w) { return w->findChild<QPushButton*>(QStringLiteral("CmdNext")); },
         "Please fill the unique catalog tile", QMessageBox::Ok, false, QMessageBox::Ok},
        {"unit dialog, no name", "Mnu_UM", {}, [] { return ModalNamed("FrmUnit"); },
         [](QWidget* w) { QTest::mouseClick(static_cast<FrmUnit*>(w)->CmdAdd, Qt::LeftButton); },
         [](QWidget* w) { return static_cast<FrmUnit*>(w)->CmdSave; }, "Fill UOM title/name",
         QMessageBox::Ok, false, QMessageBox::Ok},
        {"category dialog, delete category", "MnuAddCat", {}, [] { return ModalNamed("FrmCategory"); },
         [](QWidget* w) { QVERIFY(static_cast<FrmCategory*>(w)->selectCategory(QStringLiteral("catR"))); },
         [](QWidget* w) { return static_cast<FrmCategory*>(w)->CmdDelCat; },
         "All items of the selected category  will be deleted.", QMessageBox::No, false, QMessageBox::No},
        {"design wizard, delete product", "MnuDesignSetting",
         [] {
             DbConnection.execute(
                 QStringLiteral("insert into Project(IdProject, Name, Created, Typeid) values('pk', 'Spring', 0, '')"));
             DbConnection.execute(
                 QStringLiteral("insert into CustomCD(ProjectId, Catalogtype, Template) values('pk', 1, 'Default')"));
             DbConnection.execute(QStringLiteral("insert into Images(ProjectId, PictId, [Index]) values('pk', 'dc1', 1)"));
             MainForm().RunMenuCommand(QStringLiteral("CmdNewCatalog"));
             auto* manager = qobject_cast<FrmProjActions*>(ActiveChildWindow());
             QVERIFY(manager && manager->SelectPresentation(QStringLiteral("pk")));
         },
         [] { return ModalNamed("FrmWizard"); },
         [](QWidget* w) {
             QListWidget* list = static_cast<FrmWizard*>(w)->ImgList;
             QVERIFY(list->count() > 0);
             list->item(0)->setSelected(true);
         },
         [](QWidget* w) { return static_cast<FrmWizard*>(w)->imgdelete; }, "Are you sure to delete selected product ?",
         QMessageBox::Yes, false, QMessageBox::Yes},
        {"import window, nothing ticked", "CmdAddtoDb", {}, [] { return qobject_cast<frmAddtoDB*>(ActiveChildWindow()); },
         [](QWidget* w) {
             auto* import = static_cast<frmAddtoDB*>(w);
             const QDir folder(QDir(TempFolderPath).filePath(QStringLiteral("photos")));
             QVERIFY(folder.mkpath(QStringLiteral(".")));
             QImage image(64, 48, QImage::Format_RGB32);
             image.fill(Qt::red);
             QVERIFY(image.save(folder.filePath(QStringLiteral("p1.jpg")), "JPEG"));
             import->chooseFolder(folder.path());
             QCOMPARE(import->listCount(), 1);
             QVERIFY(import->selectCategory(QStringLiteral("catR")));
         },
         [](QWidget* w) { return static_cast<frmAddtoDB*>(w)->CmdAction[0]; },
         "There is no products selected for insertion", QMessageBox::Ok, true, QMessageBox::Ok},
        {"album window, delete album", "CmdAlbum",
         [] { DbConnection.execute(QStringLiteral("insert into AlbumDetail(IdAlbum, AName) values(5, 'Fair')")); },
         [] { return qobject_cast<FrmAlbumAll*>(ActiveChildWindow()); },
         [](QWidget* w) {
             auto* albums = static_cast<FrmAlbumAll*>(w);
             albums->LstAlbum->setCurrentIndex(albums->AlbumList->index(0, 0));
         },
         [](QWidget* w) { return static_cast<FrmAlbumAll*>(w)->SSCmdToolB(2); },
         "Are you sure to delete selected album?", QMessageBox::Yes, true, QMessageBox::No},
        {"offer window, delete offer", "CmdOffer",
         [] {
             DbConnection.execute(QStringLiteral("insert into CustomerMast(CustomerId, CustomerName) values(4, 'Acme')"));
             DbConnection.execute(
                 QStringLiteral("insert into OfferDetail(OfferId, CustomerId, OfferDate) values('OF7', 4, '2026-12-01')"));
             DbConnection.execute(QStringLiteral(
                 "insert into OfferItem(OfferId, PictId, Quantity, Rate, Amount) values('OF7', 'dc1', 2, 5, 10)"));
         },
         [] { return qobject_cast<FrmCustOffer*>(ActiveChildWindow()); },
         [](QWidget* w) {
             auto* offers = static_cast<FrmCustOffer*>(w);
             offers->CmbCustomer->setCurrentIndex(offers->CmbCustomer->findText(QStringLiteral("Acme")));
             offers->CmbCustomer_Click();
         },
         [](QWidget* w) { return static_cast<FrmCustOffer*>(w)->SSCmdToolB(2); },
         "Are you sure to delete selected offer?", QMessageBox::Yes, true, QMessageBox::No},
    };
    return cases;
}

// Plays the user: presses the window's button, closes the window by its
// close box while the box is up, then answers the box.
class User : public QObject {
public:
    explicit User(const Case& c) : m_case(c)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(10);
    }

    int stage = 0;
    QPointer<QWidget> window;
    bool boxOverItsWindow = false;
    QString asked;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    bool windowShownWhenAnswered = false;
    QEventLoop done;

private:
    void step()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (stage == 0) {
            window = m_case.window();
            if (!window)
                return;
            stage = 1;
            m_case.prepare(window);
            // From outside this tick: the box's run would hold up the timer.
            QPushButton* button = m_case.button(window);
            QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        } else if (stage == 1 && box) {
            stage = 2;
            // A dialog's box belongs to the dialog; a child window's to the main window holding it.
            boxOverItsWindow = box->parentWidget() == (m_case.mdiChild ? &MainForm() : window.data());
            asked = box->text();
            byDefault = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
            closeBox()->close();
        } else if (stage == 2 && box) {
            stage = 3;
            windowShownWhenAnswered = window && window->isVisible();
            QTest::mouseClick(box->button(m_case.answer), Qt::LeftButton);
            done.quit();
        }
    }

    // What the window manager's close button closes.
    QWidget* closeBox() const
    {
        if (m_case.mdiChild)
            for (QMdiSubWindow* sub : MainForm().MdiArea()->subWindowList())
                if (sub->widget() == window)
                    return sub;
        return window;
    }

    const Case& m_case;
    QTimer m_timer;
};

// Notes the key and mouse button presses that reach a widget of the main window.
class InputWatch : public QObject {
public:
    bool key = false;
    bool click = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &MainForm()) {
            key = key || event->type() == QEvent::KeyPress;
            click = click || event->type() == QEvent::MouseButtonPress;
        }
        return false;
    }
};

}  // namespace

class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void windowClosedDuringItsBox_data();
    void windowClosedDuringItsBox();
};

void TestMessageBoxes::windowClosedDuringItsBox_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < Cases().size(); ++i)
        QTest::newRow(Cases()[i].row) << int(i);
}

void TestMessageBoxes::windowClosedDuringItsBox()
{
    QFETCH(int, index);
    const Case& c = Cases()[size_t(index)];
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    if (c.setup)
        c.setup();
    zk::SetPromptService(nullptr);   // the Qt boxes themselves
    const auto restore = qScopeGuard([&fx] { zk::SetPromptService(&fx.prompts()); });

    User user(c);
    QVERIFY(MainForm().RunMenuCommand(QString::fromLatin1(c.command)));
    if (user.stage < 3) {
        QTimer::singleShot(20000, &user.done, &QEventLoop::quit);   // against a hang only
        user.done.exec();
    }
    QCOMPARE(user.stage, 3);
    QVERIFY2(user.asked.startsWith(QString::fromLatin1(c.asked)), qPrintable(user.asked));
    QCOMPARE(user.byDefault, c.byDefault);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    // The box was over the window that raised it, which stayed until the box
    // was answered and is closed now.
    QVERIFY(user.boxOverItsWindow);
    QVERIFY(user.windowShownWhenAnswered);
    QVERIFY(!user.window || !user.window->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The main window takes the user's clicks and keys again.
    QVERIFY(MainForm().isEnabled());
    InputWatch input;
    qApp->installEventFilter(&input);
    QTest::keyClick(MainForm().windowHandle(), Qt::Key_Down);
    const QLabel* label = MainForm().ModeLabel();
    QTest::mouseClick(MainForm().windowHandle(), Qt::LeftButton, {}, label->mapTo(&MainForm(), label->rect().center()));
    qApp->removeEventFilter(&input);
    QVERIFY(input.key);
    QVERIFY(input.click);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
