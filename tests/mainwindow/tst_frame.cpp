// The main window: menu profiles and the guest gate, the frame's load, the
// empty-catalogue gate, the opening rule, the command dispatch by active
// window, the routines beside the frame and the Exit command.
#include "BrowserFixture.h"

#include "core/SharedState.h"
#include "core/Settings.h"
#include "app/ZomeleKalto/ExternalWiring.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/MenuProfiles.h"
#include "mainwindow/frmMain.h"
#include "catalogue/frmSplash.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// A child window of another area, as the frame sees it: a name and members.
class StubWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Projectid MEMBER Projectid)
    Q_PROPERTY(int Catalogtype MEMBER Catalogtype)
public:
    // The object name is the window's whole identity for the frame: ActiveChildName and
    // FindChildWindow answer with it in the tests below, so a stub passes for any program window
    // just by carrying that window's name.
    explicit StubWindow(const QString& name) { setObjectName(name); }
    // Both members are also Qt properties, so they can be read by name without this class being
    // known. The tests change them while the window is open.
    QString Projectid;
    int Catalogtype = 0;
    // Calls are kept in order and with repeats, so comparing the whole list also proves that
    // nothing else was called, while count() tells one call from two.
    QStringList calls;
    // Q_INVOKABLE lets these members be called by name through the meta-object, so name and
    // parameter types must match exactly what the frame asks for. A misspelt name would still
    // compile and only show up as a call missing from the list.
    Q_INVOKABLE void New_Offer() { calls << QStringLiteral("New_Offer"); }
    Q_INVOKABLE void New_Album() { calls << QStringLiteral("New_Album"); }
    Q_INVOKABLE void AddMailAll() { calls << QStringLiteral("AddMailAll"); }
    Q_INVOKABLE void RefreshList() { calls << QStringLiteral("RefreshList"); }
    // The index becomes part of the recorded text, so a test can tell which action was asked for:
    // index 7 is recorded as "CmdAction_Click(7)".
    Q_INVOKABLE void CmdAction_Click(int index) { calls << QStringLiteral("CmdAction_Click(%1)").arg(index); }
};

// The tests work on state shared by the whole program: the frame behind MainForm(), DbConnection,
// the External() entries and globals such as AdminMode. Each test therefore builds its own
// BrowserFixture before it touches any of these. Questions to the user go to the fixture's
// scripted prompts, which are given their answer before the step that asks and are counted
// afterwards. The External() entries are replaced by counting lambdas, so a test sees whether a
// window was asked for without needing the real one.
class TestFrame : public QObject {
    Q_OBJECT

private:
    // A tool button is looked for first and a menu item only when there is none. The name must
    // belong to one of the two, since the menu item is used without a check;
    // profilesNameRealControls holds the profile and gate names to that.
    static bool enabled(const QString& name)
    {
        if (QToolButton* b = MainForm().ToolButton(name))
            return b->isEnabled();
        return MainForm().MenuItem(name)->isEnabled();
    }
    // A name without a menu item, such as that of a tool button, counts as not hidden. That lets
    // guestGate pass every name of a profile through here.
    static bool hidden(const QString& name)
    {
        QAction* a = MainForm().MenuItem(name);
        return a && !a->isVisible();
    }
    // Shows a stub child window in front and returns it.
    static StubWindow* showStub(const QString& name)
    {
        // The caller gets a plain pointer for looking at the recorded calls. No test deletes it,
        // and it must not be used once the child window has been closed.
        auto* w = new StubWindow(name);
        AddMdiChild(w);
        return w;
    }

private slots:
    void profilesNameRealControls();
    void profileEdgeCases_data();
    void profileEdgeCases();
    void guestGate_data();
    void guestGate();
    void switchingWindowsAppliesTheWholeProfile();
    void frameLoadReadsOptions_data();
    void frameLoadReadsOptions();
    void emptyCatalogueGate();
    void startWithEmptyCatalogueAsksOnce();
    void firstStartQuestionIsOverTheMainWindow();
    void questionIsAskedOnceWhenTheFrameComesForward();
    void openingRuleLeavesTheActiveWindowAlone();
    void backOnImportWindowNeedsProducts_data();
    void backOnImportWindowNeedsProducts();
    void securedOnlyButtonsInGuestMode();
    void commandsFollowTheActiveWindow();
    void presentationManagerCommands();
    void printedCatalogueNeedsTheFinishedWizard();
    void newOfferFromBasketMessages();
    void stripExtension_data();
    void stripExtension();
    void everyCommandIsSafeWithoutItsWindow();
    void exitCommand();
    void topMenusChangeTogether();
};

// Guards the name tables against the real frame. A name in a profile or in the guest gate that
// matches no control fails here by its own name, before the other tests rely on it.
void TestFrame::profilesNameRealControls()
{
    BrowserFixture fx;
    QCOMPARE(ProfiledWindows().size(), 8);
    for (const QString& window : ProfiledWindows()) {
        const auto values = MenuProfileValues(window);
        // Every profile must hold the same 67 values. A profile that left a control out would
        // leave it as the window before had set it.
        QCOMPARE(values.size(), 6 + 61);
        for (const auto& [name, on] : values)
            QVERIFY2(MainForm().ToolButton(name) || MainForm().MenuItem(name), qPrintable(name));
    }
    QCOMPARE(GuestGateItems().size(), 29);
    for (const QString& name : GuestGateItems())
        QVERIFY2(MainForm().MenuItem(name), qPrintable(name));
}

// Each row gives a window name, the controls its profile must turn off and those it must leave on.
// Several controls appear on opposite sides in different rows: MnuTheme is off for the browser and
// on for the presentation manager, so one profile used for every window could not pass.
void TestFrame::profileEdgeCases_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("off");
    QTest::addColumn<QStringList>("on");
    QTest::newRow("browser") << "frmMain"
                             << QStringList{"cmdCategoryItems", "Mnu_CollectionView", "MnueAlbum", "MnuCreateEOffer",
                                            "MnueOffer", "MnuTheme"}
                             << QStringList{"CmdAddtoDb", "MnuEditDetail", "MnuDeleteCatalogItem", "MnuMail1"};
    QTest::newRow("albums") << "FrmAlbumAll" << QStringList{"CmdAlbum", "MnuAlbumManager", "MnuAlbumKit"}
                            << QStringList{"MnueAlbum", "cmdCategoryItems"};
    QTest::newRow("search") << "frmMainSearch" << QStringList{"CmdSearch", "MnuSearch", "MnuCatSearch"}
                            << QStringList{"MnuNewAlbum", "MnuNewOffer"};
    QTest::newRow("offers") << "FrmCustOffer" << QStringList{"CmdOffer", "MnuCustomerOfferManager"}
                            << QStringList{"MnuCreateEOffer", "MnueOffer"};
    QTest::newRow("virtual viewer") << "FrmMapEditor" << QStringList{"MnuVView", "CmdAlbum"} << QStringList{"MnuAddImg"};
    QTest::newRow("presentation manager")
        << "FrmProjActions"
        << QStringList{"CmdNewCatalog", "MnuPrjAction", "MnuMail1", "Mnu_SelBasket_Current", "Mnu_SelBasket_All",
                       "MnuMail2", "MnuMail3", "MnuNewsLetter"}
        << QStringList{"MnuTheme", "MnuGatewayPage", "MnuDesignSetting", "CmdAddtoDb"};
}

void TestFrame::profileEdgeCases()
{
    QFETCH(QString, window);
    QFETCH(QStringList, off);
    QFETCH(QStringList, on);
    // The fixture is made in secured mode, because in guest mode the gate turns its items off
    // whatever the profile says, and the "on" lists could then fail for a reason that has nothing
    // to do with the profile.
    BrowserFixture fx(true);
    // The profile is applied straight from the name, with no window of that name opened. The test
    // covers the table and its application, not the switching between real windows.
    SetMenuProfile(window);
    for (const QString& name : off)
        QVERIFY2(!enabled(name), qPrintable(name));
    for (const QString& name : on)
        QVERIFY2(enabled(name), qPrintable(name));
}

void TestFrame::guestGate_data()
{
    QTest::addColumn<QString>("window");
    // The rows come from the list of profiles itself, so a window added there is put through the
    // gate without a change here.
    for (const QString& w : ProfiledWindows())
        QTest::newRow(qPrintable(w)) << w;
}

// Runs the same profile twice, first as guest and then secured. Each half has its own block so
// that the first fixture is gone before the second one sets the other mode.
void TestFrame::guestGate()
{
    QFETCH(QString, window);
    {
        BrowserFixture fx(false);
        // The gate has to win over the profile: an item on the gate's list must read as disabled
        // even where the profile just applied turns it on.
        SetMenuProfile(window);
        for (const QString& name : GuestGateItems())
            QVERIFY2(!enabled(name), qPrintable(name));
        // The gate leaves the tool buttons as the profile set them.
        for (const auto& [name, on] : MenuProfileValues(window))
            if (MainForm().ToolButton(name))
                QCOMPARE(enabled(name), on);
        // The import button stays enabled for a guest in every profile. It is the command behind
        // it that refuses, as securedOnlyButtonsInGuestMode shows.
        QVERIFY(enabled(QStringLiteral("CmdAddtoDb")));
    }
    {
        BrowserFixture fx(true);
        SetMenuProfile(window);
        for (const auto& [name, on] : MenuProfileValues(window))
            if (hidden(name))   // a hidden item reads as disabled whatever it was given
                QVERIFY(!enabled(name));
            else
                QVERIFY2(enabled(name) == on, qPrintable(name));
        QVERIFY(enabled(QStringLiteral("Mnukeywords")));
        QVERIFY(enabled(QStringLiteral("MnuAddCat")));
    }
}

void TestFrame::switchingWindowsAppliesTheWholeProfile()
{
    BrowserFixture fx(true);
    // The two windows differ in both directions: going from the manager to the browser must turn
    // MnuTheme off and MnuMail1 on. A switch that only disabled or only enabled controls would
    // fail one of the two.
    SetMenuProfile(QStringLiteral("FrmProjActions"));
    QVERIFY(enabled(QStringLiteral("MnuTheme")));
    QVERIFY(!enabled(QStringLiteral("MnuMail1")));
    SetMenuProfile(QStringLiteral("frmMain"));
    QVERIFY(!enabled(QStringLiteral("MnuTheme")));
    QVERIFY(enabled(QStringLiteral("MnuMail1")));
    QVERIFY(enabled(QStringLiteral("CmdNewCatalog")));
    // A window without a profile changes nothing.
    SetMenuProfile(QStringLiteral("frmAddtoDB"));
    QVERIFY(enabled(QStringLiteral("MnuMail1")));
}

// The first four columns describe the stored options row, the last three the globals expected
// after the frame's load. A null or blank value falls back to 1, false and 0.
void TestFrame::frameLoadReadsOptions_data()
{
    QTest::addColumn<bool>("row");
    QTest::addColumn<QVariant>("dimension");
    QTest::addColumn<QVariant>("sendBy");
    QTest::addColumn<QVariant>("volume");
    QTest::addColumn<int>("dimensionUnit");
    QTest::addColumn<bool>("byOutlook");
    QTest::addColumn<int>("volumeUnit");
    const QVariant null;
    QTest::newRow("nulls") << true << null << null << null << 1 << false << 0;
    // For the mail option only 0 is shown to select Outlook: 0 gives true here, while null above
    // and -1 below both give false.
    QTest::newRow("centimetres, automation, CBF") << true << QVariant(0) << QVariant(0) << QVariant(1) << 0 << true << 1;
    QTest::newRow("inches, platform mail, blank volume") << true << QVariant(1) << QVariant(-1) << QVariant(QStringLiteral(" "))
                                                         << 1 << false << 0;
    // The values expected here are the ones the test puts into the globals beforehand. They differ
    // from the 1, false and 0 that nulls give, so a load that wrote its defaults without a row
    // would be noticed.
    QTest::newRow("no options row keeps the values") << false << null << null << null << 7 << true << 5;
}

void TestFrame::frameLoadReadsOptions()
{
    QFETCH(bool, row);
    QFETCH(QVariant, dimension);
    QFETCH(QVariant, sendBy);
    QFETCH(QVariant, volume);
    QFETCH(int, dimensionUnit);
    QFETCH(bool, byOutlook);
    QFETCH(int, volumeUnit);
    BrowserFixture fx;
    // The options are read when the frame loads, so a frame that is already there has to go first.
    // Otherwise MainForm() below would just return it and the new row would not be read.
    UnloadEverything();
    // Any row already in the table is removed, so that the load sees either the one inserted below
    // or none at all.
    DbConnection.execute(QStringLiteral("delete from [Default]"));
    if (row)
        DbConnection.execute(QStringLiteral("insert into [Default](Dimension, emailsendby, Volume) values(?,?,?)"),
                             {dimension, sendBy, volume});
    // Starting values set apart from the results: 7 and 5 are expected only in the row without
    // options, so in the other rows they prove that the load really wrote both units.
    DimensionUnit = 7;
    MailByOutlook = true;
    VolumeUnit = 5;
    // The call is made for its side effect: with no frame loaded, asking for it loads it, and the
    // load fills the three globals.
    MainForm();
    QCOMPARE(DimensionUnit, dimensionUnit);
    QCOMPARE(MailByOutlook, byOutlook);
    QCOMPARE(VolumeUnit, volumeUnit);
}

void TestFrame::emptyCatalogueGate()
{
    BrowserFixture fx;
    int imports = 0;
    // The import window's entry is replaced by one that counts and returns a named stub. The count
    // tells a second opening apart from the first window simply staying in front.
    External().frmAddtoDB = [&imports] {
        ++imports;
        return new StubWindow(QStringLiteral("frmAddtoDB"));
    };
    fx.prompts().answer(zk::MsgResult::OK);
    // OK opens the import window, yet the answer is still 0: the catalogue is empty at that
    // moment, so the command that asked must not go on.
    QCOMPARE(RequireProducts(), quint8(0));
    QCOMPARE(fx.prompts().lastMessage(),
             QStringLiteral("There is no catalog product in product showcase, you need to insert atleast one catalog item."));
    QCOMPARE(fx.prompts().records().last().buttons, zk::MsgButtons::OKCancel);
    QCOMPARE(imports, 1);
    QCOMPARE(ActiveChildName(), QStringLiteral("frmAddtoDB"));
    // OK again with the import window in front opens nothing more.
    fx.prompts().answer(zk::MsgResult::OK);
    QCOMPARE(RequireProducts(), quint8(0));
    QCOMPARE(imports, 1);
    // Neither OK has asked for the program's end, so the one request counted after Cancel below
    // comes from Cancel alone.
    QCOMPARE(BrowserFixture::endRequests(), 0);
    // Cancel ends the program.
    fx.prompts().answer(zk::MsgResult::Cancel);
    RequireProducts();
    QCOMPARE(BrowserFixture::endRequests(), 1);
    // With a product the gate passes silently.
    fx.addProducts(QStringLiteral("Root"), 1);
    // Earlier questions are dropped from the record, so the zero below speaks for the last call
    // only.
    fx.prompts().clear();
    QCOMPARE(RequireProducts(), quint8(1));
    QCOMPARE(fx.prompts().count(), 0);
}

void TestFrame::startWithEmptyCatalogueAsksOnce()
{
    // The hand-over from the start-up window as the program runs it: the
    // browser's load closes the start-up window, which shows the frame.
    BrowserFixture fx;
    int imports = 0;
    External().frmAddtoDB = [&imports] {
        ++imports;
        return new StubWindow(QStringLiteral("frmAddtoDB"));
    };
    // The hand-over has to be in place before the browser loads, because that load closes the
    // start-up window and the closing is what shows the frame.
    InstallMainWindowHandOver();
    new frmSplash;
    LoadCatalogueBrowser();
    // A second question could come from events still queued after the load. A few rounds of the
    // event loop let it appear before the count is checked.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(fx.prompts().count(), 1);
    QCOMPARE(imports, 1);
    QCOMPARE(ActiveChildName(), QStringLiteral("frmAddtoDB"));
    QCOMPARE(BrowserFixture::endRequests(), 0);
    // The hand-over is global and would outlive this test, so it is emptied for the tests that
    // follow.
    SetMainWindowHandOver({});
}

void TestFrame::firstStartQuestionIsOverTheMainWindow()
{
    // The same first start, answered in Qt's own box: the question belongs to
    // the main window, centred over it, not to the start-up window, also once
    // a window manager has maximised the main window after the box came up.
    BrowserFixture fx;
    External().frmAddtoDB = [] { return new StubWindow(QStringLiteral("frmAddtoDB")); };
    InstallMainWindowHandOver();
    // A failed QVERIFY or QCOMPARE returns from the function at once. The guard puts the scripted
    // prompts back and empties the hand-over on that way out too, so that no later test meets a
    // real message box.
    const auto restore = qScopeGuard([&fx] {
        zk::SetPromptService(&fx.prompts());
        SetMainWindowHandOver({});
    });
    // Without a prompt service the question comes up as a real QMessageBox, which has an owner and
    // a place on the screen to look at.
    zk::SetPromptService(nullptr);
    QString asked;
    QWidget* owner = nullptr;
    QPoint boxCentre, frameCentre;
    bool maximised = false, answered = false;
    QElapsedTimer guard;   // a hang guard only: the box is answered after a minute whatever it shows
    // The box is modal and holds up the code that raised it, so the test cannot answer it in
    // sequence. The timer goes on ticking in the box's own event loop and plays the user from
    // there.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || answered)
            return;
        // The minute starts when the box is first seen, so a slow start of the program does not
        // use it up.
        if (!guard.isValid())
            guard.start();
        // Everything of interest is copied on each tick, as the box may be gone once it has been
        // answered. The checks after the wait use the values of the last look.
        asked = box->text();
        owner = box->parentWidget();
        boxCentre = box->frameGeometry().center();
        frameCentre = MainForm().frameGeometry().center();
        // Where a window manager runs, it maximises the window some time after
        // it was shown; the box is looked at once that has happened.
        maximised = MainForm().isVisible() && MainForm().frameGeometry() == MainForm().screen()->availableGeometry();
        // The distance is the sum of both offsets: a box 3 pixels across and 1 down from the
        // centre passes with 4, one 3 across and 2 down does not. After the minute the box is
        // answered anyway, and the checks below then fail with the positions instead of the test
        // hanging.
        if ((maximised && (boxCentre - frameCentre).manhattanLength() <= 4) || guard.elapsed() > 60000) {
            // Set before the click, because the click can let events run and another tick must not
            // press the button again.
            answered = true;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    user.start(10);
    // The start-up window's own round (and its tip of the day) is not waited for.
    QVERIFY(CoreSettings::WriteTipSwitch(0));
    auto* splash = new frmSplash;
    splash->show();
    LoadCatalogueBrowser();
    // The wait is longer than the minute after which the box is answered in any case, so a wrongly
    // placed box is normally reported by the checks below and not by this timeout.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 90000);
    QVERIFY2(asked.startsWith(QStringLiteral("There is no catalog product")), qPrintable(asked));
    QCOMPARE(owner, static_cast<QWidget*>(&MainForm()));
    QVERIFY(maximised);
    QVERIFY2((boxCentre - frameCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("box at %1,%2, main window at %3,%4")
                            .arg(boxCentre.x()).arg(boxCentre.y()).arg(frameCentre.x()).arg(frameCentre.y())));
}

void TestFrame::questionIsAskedOnceWhenTheFrameComesForward()
{
    // A first start: OK at the question opens the import window. The main
    // window losing the focus to another window and getting it back (a tip,
    // another program, the window manager's own order) brings the browser
    // back to the front no more than the import window takes the focus: the
    // question is not asked again.
    BrowserFixture fx;
    // This stub has an input field, because the test is about keyboard focus and a bare widget
    // would have nothing to take it.
    External().frmAddtoDB = [] {
        auto* w = new StubWindow(QStringLiteral("frmAddtoDB"));
        auto* box = new QVBoxLayout(w);
        box->addWidget(new QLineEdit(w));
        return w;
    };
    // OK is the answer to every question, not just the first. A question wrongly asked again would
    // therefore be answered and show up as a count of 2.
    fx.prompts().setDefaultAnswer(zk::MsgResult::OK);
    InstallMainWindowHandOver();
    const auto restore = qScopeGuard([] { SetMainWindowHandOver({}); });
    new frmSplash;
    LoadCatalogueBrowser();
    QVERIFY(QTest::qWaitForWindowActive(&MainForm(), 60000));
    QCOMPARE(fx.prompts().count(), 1);
    QCOMPARE(ActiveChildName(), QStringLiteral("frmAddtoDB"));

    // A separate top-level window takes the activation away from the main window for real, so the
    // frame goes through the same focus changes as on a user's desktop.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other, 60000));
    other.close();
    MainForm().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&MainForm(), 60000));
    // The window can become active before a widget in it has the focus, and the check below needs
    // that widget.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget(), 60000);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(ActiveChildName(), QStringLiteral("frmAddtoDB"));
    // Being the active child is not enough: the focus itself must lie inside the import window,
    // since focus landing in the browser is what would bring the browser forward and ask again.
    QVERIFY(FindChildWindow(QStringLiteral("frmAddtoDB"))->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(fx.prompts().count(), 1);
    QCOMPARE(BrowserFixture::endRequests(), 0);
}

void TestFrame::openingRuleLeavesTheActiveWindowAlone()
{
    BrowserFixture fx;
    int made = 0;
    External().frmMainSearch = [&made] {
        ++made;
        return new StubWindow(QStringLiteral("frmMainSearch"));
    };
    // Empty catalogue: any other window in front asks the gate and opens nothing.
    fx.prompts().answer(zk::MsgResult::OK);
    // MnuCatSearch, CmdSearch and MnuSearch all lead to the same search window. The test uses them
    // in turn, so the opening rule is checked from each of the three.
    MainForm().RunMenuCommand(QStringLiteral("MnuCatSearch"));
    QCOMPARE(fx.prompts().count(), 1);
    QCOMPARE(made, 0);

    fx.addProducts(QStringLiteral("Root"), 1);
    showStub(QStringLiteral("FrmAlbumAll"));
    MainForm().RunMenuCommand(QStringLiteral("CmdSearch"));
    QCOMPARE(made, 1);
    QCOMPARE(ActiveChildName(), QStringLiteral("frmMainSearch"));
    // Kept to compare identity later: the window brought forward at the end must be this very one,
    // not another of the same name.
    QWidget* search = ActiveChildWindow();

    // In front already: nothing happens and the gate is not asked, even with an empty catalogue.
    DbConnection.execute(QStringLiteral("delete from tblPictures"));
    fx.prompts().clear();
    MainForm().RunMenuCommand(QStringLiteral("MnuSearch"));
    QCOMPARE(fx.prompts().count(), 0);
    QCOMPARE(made, 1);

    // Behind another window: brought to the front again, not made a second time.
    fx.addProducts(QStringLiteral("Root"), 1, 5);
    // The area lists its windows in order of creation unless told otherwise, so the first is the
    // album stub. The next line confirms it before the command is given.
    MainForm().MdiArea()->setActiveSubWindow(MainForm().MdiArea()->subWindowList().first());
    QCOMPARE(ActiveChildName(), QStringLiteral("FrmAlbumAll"));
    MainForm().RunMenuCommand(QStringLiteral("MnuCatSearch"));
    QCOMPARE(made, 1);
    QCOMPARE(ActiveChildWindow(), search);
}

void TestFrame::backOnImportWindowNeedsProducts_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Back") << false;
    QTest::newRow("close box") << true;
}

void TestFrame::backOnImportWindowNeedsProducts()
{
    QFETCH(bool, closeBox);
    BrowserFixture fx;
    showStub(QStringLiteral("frmAddtoDB"));
    // Both ways of leaving go through the same steps below, so the Back command and the window's
    // own close box are held to one rule: no product, no leaving.
    auto leave = [closeBox] {
        if (closeBox)
            MainForm().MdiArea()->currentSubWindow()->close();
        else
            MainForm().CmdBack_Click();
    };
    fx.prompts().answer(zk::MsgResult::OK);
    leave();
    QCOMPARE(fx.prompts().count(), 1);
    QVERIFY(FindChildWindow(QStringLiteral("frmAddtoDB")));

    fx.addProducts(QStringLiteral("Root"), 1);
    leave();
    // A closed window is deleted by a deferred event, which does not run by itself here without an
    // event loop. It is sent by hand so that the lookup below sees the result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!FindChildWindow(QStringLiteral("frmAddtoDB")));
    // Still the one question from the first attempt: with a product in the catalogue, leaving asks
    // nothing.
    QCOMPARE(fx.prompts().count(), 1);
}

void TestFrame::securedOnlyButtonsInGuestMode()
{
    BrowserFixture fx(false);
    fx.addProducts(QStringLiteral("Root"), 1);
    int categories = 0, imports = 0;
    External().FrmCategory = [&categories] { ++categories; };
    External().frmAddtoDB = [&imports] {
        ++imports;
        return new StubWindow(QStringLiteral("frmAddtoDB"));
    };
    MainForm().RunMenuCommand(QStringLiteral("cmdCategorymaster"));
    MainForm().RunMenuCommand(QStringLiteral("CmdAddtoDb"));
    QCOMPARE(categories, 0);
    QCOMPARE(imports, 0);
    // The mode is switched on the frame that is already loaded. The same two commands now work,
    // which shows that they look at the mode each time they run.
    AdminMode = true;
    MainForm().RunMenuCommand(QStringLiteral("cmdCategorymaster"));
    MainForm().RunMenuCommand(QStringLiteral("CmdAddtoDb"));
    QCOMPARE(categories, 1);
    QCOMPARE(imports, 1);
}

void TestFrame::commandsFollowTheActiveWindow()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 1);
    // One row in the selection basket, so that finding the table empty at the end proves that
    // MnuMail3 cleared it.
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
    int sheets = 0, albums = 0;
    // These entries open a new offer or album outside the managers. With a manager in front the
    // command must go to that window instead, so both counts have to stay at 0.
    External().FrmOfferSheet_New = [&sheets] { ++sheets; };
    External().FrmAlbum_New = [&albums] { ++albums; };

    StubWindow* offers = showStub(QStringLiteral("FrmCustOffer"));
    MainForm().RunMenuCommand(QStringLiteral("MnuNewOffer"));
    QCOMPARE(offers->calls, QStringList{QStringLiteral("New_Offer")});

    StubWindow* albumWindow = showStub(QStringLiteral("FrmAlbumAll"));
    // The same command that reached the offer window above does nothing with the album window in
    // front: no member is called and no offer sheet is opened.
    MainForm().RunMenuCommand(QStringLiteral("MnuNewOffer"));
    QVERIFY(albumWindow->calls.isEmpty());
    QCOMPARE(sheets, 0);
    MainForm().RunMenuCommand(QStringLiteral("MnuNewAlbum"));
    QCOMPARE(albumWindow->calls, QStringList{QStringLiteral("New_Album")});
    QCOMPARE(albums, 0);

    // The two basket items call the same member of the active basket window.
    MainForm().RunMenuCommand(QStringLiteral("MnuMail1"));
    MainForm().RunMenuCommand(QStringLiteral("Mnu_SelBasket_All"));
    QCOMPARE(albumWindow->calls.count(QStringLiteral("AddMailAll")), 2);
    // Emptying the basket refreshes the active window's list.
    MainForm().RunMenuCommand(QStringLiteral("MnuMail3"));
    QCOMPARE(albumWindow->calls.count(QStringLiteral("RefreshList")), 1);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Enquiry")).toInt(), 0);
}

void TestFrame::presentationManagerCommands()
{
    BrowserFixture fx(false);
    fx.addProducts(QStringLiteral("Root"), 1);
    int themes = 0, gateways = 0;
    External().FrmTemplate = [&themes] { ++themes; };
    External().frmGatewaypage = [&gateways] { ++gateways; };
    StubWindow* manager = showStub(QStringLiteral("FrmProjActions"));
    manager->Projectid = QStringLiteral("eofferdc3");
    manager->Catalogtype = 2;
    // Emptied so that the refused gateway command below can be seen to leave the presentation in
    // hand untouched.
    CurrentProjectId.clear();

    // The gateway page depends on the presentation's type: with type 2 the command stops before it
    // sets anything, with type 1 further down it sets the presentation and opens the page, even
    // for a guest.
    MainForm().RunMenuCommand(QStringLiteral("MnuGatewayPage"));
    QCOMPARE(gateways, 0);
    QVERIFY(CurrentProjectId.isEmpty());

    // Guest mode: the theme command sets the presentation in hand but opens nothing.
    MainForm().RunMenuCommand(QStringLiteral("MnuTheme"));
    QCOMPARE(CurrentProjectId, QStringLiteral("eofferdc3"));
    QCOMPARE(CurrentProjectType, 2);
    QCOMPARE(themes, 0);

    // The open window now stands for another presentation. The command must pick up the new
    // values, so they have to be read from the window at each command and not remembered.
    manager->Projectid = QStringLiteral("icatalogdc4");
    manager->Catalogtype = 1;
    MainForm().RunMenuCommand(QStringLiteral("MnuGatewayPage"));
    QCOMPARE(gateways, 1);
    QCOMPARE(CurrentProjectId, QStringLiteral("icatalogdc4"));
    MainForm().RunMenuCommand(QStringLiteral("MnuDesignSetting"));
    QVERIFY(manager->calls.contains(QStringLiteral("CmdAction_Click(7)")));
}

void TestFrame::printedCatalogueNeedsTheFinishedWizard()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 1);
    bool finish = false;
    int viewers = 0;
    // Plays the wizard by setting the flag it leaves behind. The lambda refers to the local
    // variable, so changing that variable later turns an abandoned run into a finished one.
    External().FrmPrintSelection = [&finish] { PrintWizardFinished = finish; };
    External().FrmReport = [&viewers] {
        ++viewers;
        return new StubWindow(QStringLiteral("FrmReport"));
    };
    ShowPrintedCatalog();
    QCOMPARE(viewers, 0);
    QVERIFY(!PrintWizardFinished);
    finish = true;
    ShowPrintedCatalog();
    QCOMPARE(viewers, 1);
    QCOMPARE(ActiveChildName(), QStringLiteral("FrmReport"));
    // The flag is cleared again after a finished run. Left set, it would let the next abandoned
    // wizard open the viewer.
    QVERIFY(!PrintWizardFinished);
}

// Walks through the conditions in the order they are checked: first a filled basket, then at least
// one customer, and only then the offer sheet. Each step adds just the row whose absence caused
// the message before.
void TestFrame::newOfferFromBasketMessages()
{
    BrowserFixture fx;
    int sheets = 0;
    External().FrmOfferSheet_New = [&sheets] { ++sheets; };
    NewOfferFromBasket();
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("There are no products in selection basket.")));
    QCOMPARE(fx.prompts().records().last().icon, zk::MsgIcon::Critical);
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
    NewOfferFromBasket();
    QCOMPARE(fx.prompts().lastMessage(),
             QStringLiteral("There are no customer records. First create atleast one customer details to create Offer / "
                            "quotation."));
    QCOMPARE(sheets, 0);
    DbConnection.execute(QStringLiteral("insert into CustomerMast(CustomerName) values('Acme')"));
    NewOfferFromBasket();
    QCOMPARE(sheets, 1);
}

void TestFrame::stripExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("reported");
    QTest::newRow("one extension") << "photo.jpg" << "photo" << false;
    QTest::newRow("several dots: only the last goes") << "a.b.c" << "a.b" << false;
    // A name without a dot gives an empty string, not the name itself, and the user gets a
    // message.
    QTest::newRow("no dot") << "abc" << "" << true;
}

void TestFrame::stripExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, reported);
    BrowserFixture fx;
    QCOMPARE(StripExtension(name), expected);
    QCOMPARE(fx.prompts().count() > 0, reported);
    QCOMPARE(BrowserFixture::endRequests(), 0);   // the program goes on
}

void TestFrame::everyCommandIsSafeWithoutItsWindow()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 1);
    CurrentProductId = QStringLiteral("dc1");
    // Every question is answered No, so commands that ask before they act stop there and the run
    // can go on to the next name.
    fx.prompts().setDefaultAnswer(zk::MsgResult::No);
    const QStringList skip{QStringLiteral("MnuExit")};
    QStringList names;
    for (const char* n :
         {"MnuAddCat", "MnuAddCust", "Mnuemail", "MnuBackup", "MnuAddImg", "MnuEditDetail", "MnuContentViewer",
          "MnuDeleteCatalogItem", "MnuSearch", "MnuCloseouts", "MnuMapView", "Mnu_Multimedia", "MnuMail1",
          "Mnu_SelBasket_Current", "Mnu_SelBasket_All", "MnuMail2", "MnuMail3", "MnuFView", "MnuFSV",
          "Mnu_CollectionView", "MnuCatSearch", "MnuAlbumManager", "MnuCustomerOfferManager", "MnuVView", "MnuFSView",
          "MnuiCatalog", "MnueAlbum", "MnuSalesCampaign", "MnuCreateEOffer", "Mnu_PrintedCatalog",
          "mnuCatalogsupplement", "MnuSEC", "MnuSC", "MnuSCSC", "MNUSCI", "MnuSA", "MnuPrjAction", "MnuTheme",
          "MnuGatewayPage", "MnuDesignSetting", "MnuCust", "MnuNewAlbum", "MnuNewOffer", "MnueOffer", "MnuOfferReg",
          "MnuAlbumKit", "MnuNewsLetter", "Mnukeywords", "Mnu_UM", "mnucoInfo", "MnuInfo", "mnuLanguageSetting",
          "MnuCPass", "MnuUpdatePrice", "MnuUAlbumPrice", "MnuRRSeq", "MnuPCT", "MnuHelp", "MnuAbout", "MnuTip",
          "MnuFfView", "Mnu_MIV", "OpThumb", "cmdBack", "cmdCategorymaster", "cmdCategoryItems", "CmdAddtoDb",
          "CmdNewCatalog", "CmdSearch", "CmdAlbum", "CmdOffer"})
        names << QString::fromLatin1(n);
    // All commands run one after another on the same frame and database, so each also meets
    // whatever the earlier ones left open. A false result means that the command did not know the
    // name.
    for (const QString& name : names)
        QVERIFY2(MainForm().RunMenuCommand(name), qPrintable(name));
    QCOMPARE(BrowserFixture::endRequests(), 0);
    QVERIFY(DbConnection.isOpen());
    // Shows that the run above did include entries with nothing behind them; if all were wired,
    // the test would no longer cover that case.
    QVERIFY(!UnwiredExternalEntries().isEmpty());
}

void TestFrame::exitCommand()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 1);
    showStub(QStringLiteral("FrmAlbumAll"));
    // No must leave everything as it was: the frame, its child window and the connection, with no
    // request to end. The same command with Yes below must undo all of that.
    fx.prompts().answer(zk::MsgResult::No);
    MnuExit();
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("This will end your appliation session. Do you want to Exit?"));
    QVERIFY(MainFormLoaded());
    QVERIFY(FindChildWindow(QStringLiteral("FrmAlbumAll")));
    QVERIFY(DbConnection.isOpen());
    QCOMPARE(BrowserFixture::endRequests(), 0);

    // A temporary picture is left in the work folder to show that Exit clears it away. It is
    // closed first, since some platforms refuse to delete an open file.
    QFile work(QDir(WorkFolderPath).filePath(QStringLiteral("tempbmp.bmp")));
    QVERIFY(work.open(QIODevice::WriteOnly));
    work.close();
    fx.prompts().answer(zk::MsgResult::Yes);
    MnuExit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!MainFormLoaded());
    QVERIFY(!DbConnection.isOpen());
    QVERIFY(!work.exists());
    QCOMPARE(BrowserFixture::endRequests(), 1);
    fx.env().open(DbConnection);   // for the fixture's clean-up
}

void TestFrame::topMenusChangeTogether()
{
    // The fill of a page locks the top menus and frees them again; the menu
    // bar lays itself out once for all of them and still follows later changes.
    BrowserFixture fx;
    MDIFormCat& frame = MainForm();
    // The menu bar has to be shown to have a layout; the widths measured below come from it.
    frame.show();
    QMenuBar* bar = frame.menuBar();
    // Without this check the two loops below would pass on an empty menu bar without testing
    // anything.
    QVERIFY(!bar->actions().isEmpty());
    frame.SetTopMenusEnabled(false);
    for (QAction* a : bar->actions())
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    frame.SetTopMenusEnabled(true);
    for (QAction* a : bar->actions())
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QMenu* file = frame.TopMenu(QStringLiteral("mnuFile"));
    // Measured after the menus were locked and freed, so it is the layout left by that change that
    // the longer caption must still be able to widen.
    const int before = bar->actionGeometry(file->menuAction()).width();
    QVERIFY(before > 0);
    file->setTitle(file->title() + QStringLiteral(" and a much longer caption"));
    QVERIFY(bar->actionGeometry(file->menuAction()).width() > before);
}

// Makes the QApplication that the widgets need and runs the private slots in the order they are
// declared. A slot ending in _data is not a test itself but supplies the rows for the test of the
// same name.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
