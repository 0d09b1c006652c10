// The main window's commands that open a window or run a routine of another
// area, run through the program's own table of those windows (no stand-ins):
// each opens its window with what the command hands it (the product, the
// album, the customer, the presentation). Exit with an unsaved virtual viewer
// answered Cancel keeps the program open.
#include "BrowserFixture.h"

#include "catalogue/FrmBSD.h"
#include "catalogue/frmAddtoDB.h"
#include "catalogue/frmNewItem.h"
#include "core/SharedState.h"
#include "documents/FrmAlbum.h"
#include "documents/FrmAlbumAll.h"
#include "documents/FrmCustOffer.h"
#include "documents/FrmOfferSheet.h"
#include "catalogue/CategoryTree.h"
#include "app/ZomeleKalto/ExternalWiring.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "presentations/FrmProjActions.h"
#include "presentations/WizardWidgets.h"
#include "publishing/FrmMapEditor.h"
#include "search/FrmFullScale.h"
#include "search/FrmItemDetail.h"
#include "search/FrmMainSearch.h"
#include "search/PictureWindows.h"
#include "search/SearchDialogs.h"
#include "platform/TabKeys.h"
#include "core/SearchIndex.h"
#include "core/ThumbPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>


namespace {

// What a modal window was given, as "window detail".
QString Describe(QWidget* w)
{
    const QString name = w->objectName();
    if (auto* bsd = qobject_cast<FrmBSD*>(w))
        return name + QLatin1Char(' ') + bsd->Productid;
    if (auto* editor = qobject_cast<frmNewItem*>(w))
        return name + (editor->EdRs ? QStringLiteral(" edit ") : QStringLiteral(" new ")) + CurrentProductId;
    if (name == QLatin1String("frmMoreImgs"))
        return name + QLatin1Char(' ') + DialogProductId;
    if (auto* sheet = qobject_cast<FrmItemDetail*>(w))
        return name + QLatin1Char(' ') + sheet->VarItemId;
    if (auto* album = qobject_cast<FrmAlbum*>(w))
        return name + QStringLiteral(" album %1").arg(album->MAlbumID);
    if (auto* offer = qobject_cast<FrmOfferSheet*>(w))
        return name + (!offer->EditOff && offer->FromFrmCustOffer ? QStringLiteral(" new") : QStringLiteral(" edit"));
    if (name == QLatin1String("frmStart"))
        return name + QStringLiteral(" kind %1 source %2").arg(CurrentProjectType).arg(NewProjectSourceId) +
               (CurrentProjectType == 2 ? QStringLiteral(" name ") + NewProjectName : QString());
    if (name == QLatin1String("FrmTemplate") || name == QLatin1String("frmGatewaypage") || name == QLatin1String("FrmWizard"))
        return name + QLatin1Char(' ') + CurrentProjectId;
    return name;
}

// Notes each modal window as it comes up, hands it to `visit` (when set) and
// closes it by its close box.
class ModalWatch : public QObject {
public:
    QStringList seen;
    std::function<void(QWidget*)> visit;

    ModalWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || m_busy)
                return;
            if (w != m_last) {
                m_last = w;
                seen << Describe(w);
                if (visit) {
                    m_busy = true;
                    visit(w);
                    m_busy = false;
                }
            }
            w->close();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
    bool m_busy = false;
};

// An editable multi-line text box: Tab must move on from it, not type.
bool IsTextBox(const QWidget* w)
{
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return !e->isReadOnly();
    return false;
}

QString BoxText(const QWidget* w)
{
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return e->toPlainText();
    return qobject_cast<const QPlainTextEdit*>(w)->toPlainText();
}

QString Name(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Shows the page of every tab control that holds `w`.
void Reveal(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(p);
        if (!tabs)
            continue;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
    }
}

// The list or grid `w` is, or holds as the editor of one of its cells.
QAbstractItemView* ViewOf(QWidget* w)
{
    for (QWidget* p = w; p && p->window() == w->window(); p = p->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(p))
            return view;
    }
    return nullptr;
}

int CellCount(const QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    return model ? model->rowCount(view->rootIndex()) * model->columnCount(view->rootIndex()) : 0;
}

// The first or the last cell the view shows.
QModelIndex EndCell(const QAbstractItemView* view, bool last)
{
    const QAbstractItemModel* model = view->model();
    if (!model || CellCount(view) == 0)
        return {};
    const int rows = model->rowCount(view->rootIndex());
    int column = 0;
    if (auto* grid = qobject_cast<const QTableView*>(view)) {
        const QHeaderView* header = grid->horizontalHeader();
        for (int v = last ? header->count() - 1 : 0; v >= 0 && v < header->count(); v += last ? -1 : 1) {
            column = header->logicalIndex(v);
            if (!grid->isColumnHidden(column))
                break;
        }
    }
    return model->index(last ? rows - 1 : 0, column, view->rootIndex());
}

// Tab (or Shift+Tab) from `cell` of a list or grid; whether the focus leaves it.
bool TabLeaves(QWidget* window, QAbstractItemView* view, const QModelIndex& cell, bool forward)
{
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(cell);
    QWidget* at = window->focusWidget();
    if (!at)
        return false;
    if (forward)
        QTest::keyClick(at, Qt::Key_Tab);
    else
        QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
    return window->focusWidget() && ViewOf(window->focusWidget()) != view;
}

// Walks the window's controls as shown by Tab alone, from the first control
// round to it again, then presses Shift+Tab in every text box met. Returns
// what went wrong: a text box that keeps the focus or takes a tab character,
// a list or grid that keeps it (one only read at the first Tab, one typed into
// after its last cell), a scroll area that is a stop of its own, or a text box,
// list, grid or tab strip that Tab never reaches.
QStringList TabWalk(QWidget* window, const QString& where)
{
    QStringList faults;
    const auto stop = [window](QWidget* x) {
        return x != window && x->window() == window && x->isVisible() && x->isEnabled()
               && (x->focusPolicy() & Qt::TabFocus) && !x->focusProxy();
    };
    QWidget* first = window->nextInFocusChain();
    while (first != window && !stop(first))
        first = first->nextInFocusChain();
    if (first == window)
        return faults;
    first->setFocus(Qt::TabFocusReason);
    QWidget* start = window->focusWidget();
    QList<QWidget*> visited;
    QList<QAbstractItemView*> views;
    QAbstractItemView* inView = nullptr;   // the list or grid the focus has stayed in
    int pressesInView = 0;
    bool round = false;
    for (int press = 0; press < 400 && !round; ++press) {
        QWidget* at = window->focusWidget();
        if (!at) {
            faults << where + QStringLiteral(": focus lost");
            break;
        }
        if (!visited.contains(at))
            visited << at;
        if (qobject_cast<QScrollArea*>(at))
            faults << where + QStringLiteral(": Tab stops on the bare scroll area ") + Name(at);
        QAbstractItemView* view = ViewOf(at);
        if (view && !views.contains(view))
            views << view;
        pressesInView = view && view == inView ? pressesInView + 1 : 1;
        inView = view;
        const bool box = IsTextBox(at);
        const QString before = box ? BoxText(at) : QString();
        QTest::keyClick(at, Qt::Key_Tab);
        if (box && window->focusWidget() == at)
            faults << where + QStringLiteral(": Tab stays in ") + Name(at);
        if (box && BoxText(at) != before)
            faults << where + QStringLiteral(": Tab typed into ") + Name(at);
        if (box && window->focusWidget() == at)
            break;
        if (view && window->focusWidget() && ViewOf(window->focusWidget()) == view
            && (!zk::TabWalksCells(view) || pressesInView > CellCount(view))) {
            faults << where + QStringLiteral(": Tab is trapped in ") + Name(view);
            break;
        }
        round = window->focusWidget() == start;
    }
    if (!round && faults.isEmpty())
        faults << where + QStringLiteral(": Tab never comes round to the first control");
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && IsTextBox(w) && !visited.contains(w))
            faults << where + QStringLiteral(": Tab never reaches ") + Name(w);
    }
    for (auto* view : window->findChildren<QAbstractItemView*>()) {
        if (view->isVisible() && view->isEnabled() && (view->focusPolicy() & Qt::TabFocus) && !views.contains(view))
            faults << where + QStringLiteral(": Tab never reaches ") + Name(view);
    }
    // A tab strip is a tab control's own bar or the rows of tabs that stand in for it.
    for (QWidget* strip : window->findChildren<QWidget*>()) {
        if ((qobject_cast<QTabBar*>(strip) || qobject_cast<TabRows*>(strip)) && strip->isVisible()
            && !visited.contains(strip))
            faults << where + QStringLiteral(": Tab never reaches the tab strip of ") + Name(strip->parentWidget());
    }
    for (QWidget* box : visited) {
        if (!IsTextBox(box))
            continue;
        const QString before = BoxText(box);
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
        if (window->focusWidget() == box || BoxText(box) != before)
            faults << where + QStringLiteral(": Shift+Tab stays in ") + Name(box);
    }
    // A list or grid only read is left at once both ways, from any cell; one
    // typed into after its last cell and, by Shift+Tab, before its first.
    for (QAbstractItemView* view : views) {
        if (CellCount(view) == 0)
            continue;
        const bool cells = zk::TabWalksCells(view);
        if (!TabLeaves(window, view, EndCell(view, cells), true))
            faults << where + QStringLiteral(": Tab stays in ") + Name(view);
        if (!TabLeaves(window, view, EndCell(view, false), false))
            faults << where + QStringLiteral(": Shift+Tab stays in ") + Name(view);
    }
    return faults;
}

// Tab walks of the window on each page of each of its tab controls.
QStringList TabWalkEveryPage(QWidget* window)
{
    const QString name = Name(window);
    QStringList faults = TabWalk(window, name);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            Reveal(tabs);
            tabs->setCurrentIndex(i);
            if (tabs->currentIndex() == i && tabs->isVisible())
                faults << TabWalk(window, name + QLatin1Char(' ') + Name(tabs) + QLatin1Char(' ') + tabs->tabText(i));
        }
    }
    faults.removeDuplicates();
    return faults;
}

// Counts the Esc keys a widget receives.
class EscCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            ++count;
        return false;
    }
};

enum Setup { Browser, Basket, Manager, Album, Offer, UnsavedViewer };

struct Case {
    const char* row;
    Setup setup;
    const char* command;
    QStringList seen;          // the modal windows, as Describe() gives them
    const char* child;         // the active child window afterwards ("" any)
    const char* asked;         // start of a question asked on the way ("" none)
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"category management", Browser, "MnuAddCat", {"FrmCategory"}, "frmMain", ""},
        {"new customer", Browser, "MnuAddCust", {"frmCustomersMaster"}, "frmMain", ""},
        {"customer details", Browser, "MnuCust", {"frmCustomersMaster"}, "frmMain", ""},
        {"search keywords", Browser, "Mnukeywords", {"FrmKeyWordMaster"}, "frmMain", ""},
        {"units", Browser, "Mnu_UM", {"FrmUnit"}, "frmMain", ""},
        {"business details", Browser, "mnucoInfo", {"FrmPersonInfo"}, "frmMain", ""},
        {"configuration", Browser, "MnuInfo", {"FrmMaster"}, "frmMain", ""},
        {"captions", Browser, "mnuLanguageSetting", {"frmCaptions"}, "frmMain", ""},
        {"password", Browser, "MnuCPass", {"FrmChangePass"}, "frmMain", ""},
        {"update price", Browser, "MnuUpdatePrice", {"FrmUpdatePrice"}, "frmMain", ""},
        {"album price", Browser, "MnuUAlbumPrice", {"FrmAlbumPrice"}, "frmMain", ""},
        {"display sequence", Browser, "MnuRRSeq", {"FrmSecquence"}, "frmMain", ""},
        {"about", Browser, "MnuAbout", {"frmAbout"}, "frmMain", ""},
        {"tip", Browser, "MnuTip", {"frmTip"}, "frmMain", ""},
        {"ePresentation", Browser, "MnuiCatalog", {"frmStart kind 1 source "}, "frmMain", ""},
        {"eCampaign", Browser, "MnuSalesCampaign", {"frmStart kind 7 source "}, "frmMain", ""},
        {"catalogue supplement", Browser, "mnuCatalogsupplement", {"frmStart kind 6 source "}, "frmMain", ""},
        {"edit product", Browser, "MnuEditDetail", {"frmNewItem edit dc1"}, "frmMain", ""},
        {"multimedia files", Browser, "Mnu_Multimedia", {"FrmBSD dc1"}, "frmMain", ""},
        {"closeouts", Browser, "MnuCloseouts", {"frmMoreImgs dc1"}, "frmMain", ""},
        {"information sheet", Browser, "MnuContentViewer", {"FrmItemDetail dc1"}, "frmMain", ""},
        {"printed catalogue", Browser, "Mnu_PrintedCatalog", {"FrmPrintSelection"}, "frmMain", ""},
        {"news letter", Basket, "MnuNewsLetter", {"frmAddress"}, "frmMain", ""},
        {"new album from the basket", Basket, "MnuNewAlbum", {"FrmAlbum album 0"}, "frmMain", ""},
        {"new offer from the basket", Basket, "MnuNewOffer", {"FrmOfferSheet new"}, "frmMain", ""},
        {"import window", Browser, "CmdAddtoDb", {}, "frmAddtoDB", ""},
        {"search window", Browser, "CmdSearch", {}, "frmMainSearch", ""},
        {"album window", Browser, "CmdAlbum", {}, "FrmAlbumAll", ""},
        {"offer window", Browser, "CmdOffer", {}, "FrmCustOffer", ""},
        {"presentation manager", Browser, "CmdNewCatalog", {}, "FrmProjActions", ""},
        {"virtual viewer", Browser, "MnuVView", {}, "FrmMapEditor", ""},
        {"expanded thumbnail pane", Browser, "MnuFSView", {}, "FrmFullScale", ""},
        {"theme of the presentation", Manager, "MnuTheme", {"FrmTemplate pk"}, "FrmProjActions", ""},
        {"gateway page of the presentation", Manager, "MnuGatewayPage", {"frmGatewaypage pk"}, "FrmProjActions", ""},
        {"design of the presentation", Manager, "MnuDesignSetting", {"FrmWizard pk"}, "FrmProjActions", ""},
        {"eAlbum of the chosen album", Album, "MnueAlbum", {"frmStart kind 4 source 5"}, "FrmAlbumAll", ""},
        {"slide show of the chosen album", Album, "MnuSA", {}, "FrmAlbumAll",
         "If you want to create the slide show to be viewed from application"},
        {"eOffer of the customer's offer", Offer, "MnuCreateEOffer", {"frmStart kind 2 source OF7 name Acme_OF7"},
         "FrmCustOffer", ""},
        {"Exit, unsaved viewer, Cancel", UnsavedViewer, "MnuExit", {}, "FrmMapEditor",
         "Do you want to save current virtual viewer file?"},
        {"close box, unsaved viewer, Cancel", UnsavedViewer, "close box", {}, "FrmMapEditor",
         "Do you want to save current virtual viewer file?"},
    };
    return cases;
}

}  // namespace

// Runs one row of the window table; `visit` sees each modal window it opens.
static void RunCase(const Case& c, const std::function<void(QWidget*)>& visit);

class TestWiring : public QObject {
    Q_OBJECT
private slots:
    void commandsOpenTheirWindows_data();
    void commandsOpenTheirWindows();
    void tabMovesOnFromEveryTextBox_data();
    void tabMovesOnFromEveryTextBox();
    void multiWordSearchFillsTheSearchWindow();
    void fullScaleViewKeepsBack();
    void backReturnsToTheWindowItCameFrom();
    void importThumbnailViewListsTheFolder_data();
    void importThumbnailViewListsTheFolder();
    void importInsertClearsTheSelectAllBox_data();
    void importInsertClearsTheSelectAllBox();
    void importTreeRowsStayUnderThePointer();
    void closeoutsShowWhatAddAdded();
    void backRestoresTheFullTitle_data();
    void backRestoresTheFullTitle();
    void managerFullViewWritesItsPage();
    void ctrlASelectsTheTextOfABox_data();
    void ctrlASelectsTheTextOfABox();
};

void TestWiring::commandsOpenTheirWindows_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < Cases().size(); ++i)
        QTest::newRow(Cases()[i].row) << int(i);
}

void TestWiring::commandsOpenTheirWindows()
{
    QFETCH(int, index);
    RunCase(Cases()[size_t(index)], {});
}

void TestWiring::tabMovesOnFromEveryTextBox_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < Cases().size(); ++i)
        if (!Cases()[i].seen.isEmpty())
            QTest::newRow(Cases()[i].row) << int(i);
}

void TestWiring::tabMovesOnFromEveryTextBox()
{
    // Every dialog the window table opens, walked by Tab alone on each of its
    // pages: Tab and Shift+Tab move on from each multi-line text box without
    // typing into it, leave each list and grid (a grid typed into after its
    // last cell), stop on no bare scroll area, and reach the tab strip.
    QFETCH(int, index);
    QStringList faults;
    int walked = 0;
    RunCase(Cases()[size_t(index)], [&](QWidget* w) {
        ++walked;
        faults << TabWalkEveryPage(w);
    });
    QVERIFY(walked > 0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
}

void RunCase(const Case& c, const std::function<void(QWidget*)>& visit)
{
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.prompts().setDefaultAnswer(zk::MsgResult::Cancel);
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    DbConnection.execute(QStringLiteral("insert into CustomerMast(CustomerId, CustomerName, Email) values(4, 'Acme', 'buyer@acme.example')"));

    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    browser.CatTree_NodeClick(FindCategoryNode(browser.CatTree, QStringLiteral("catR")));
    QCOMPARE(CurrentProductId, QStringLiteral("dc1"));

    ModalWatch watch;
    watch.visit = visit;
    switch (c.setup) {
    case Browser:
        break;
    case Basket:
        DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1')"));
        break;
    case Manager: {
        DbConnection.execute(QStringLiteral("insert into Project(IdProject, Name, Created, Typeid) values('pk', 'Spring', 0, '')"));
        DbConnection.execute(QStringLiteral("insert into CustomCD(ProjectId, Catalogtype, Template) values('pk', 1, 'Default')"));
        DbConnection.execute(QStringLiteral("insert into Images(ProjectId, PictId, [Index]) values('pk', 'dc1', 1)"));
        MainForm().RunMenuCommand(QStringLiteral("CmdNewCatalog"));
        auto* manager = qobject_cast<FrmProjActions*>(ActiveChildWindow());
        QVERIFY(manager);
        QVERIFY(manager->SelectPresentation(QStringLiteral("pk")));
        break;
    }
    case Album: {
        DbConnection.execute(QStringLiteral("insert into AlbumDetail(IdAlbum, AName) values(5, 'Fair')"));
        for (const char* id : {"dc1", "dc2"})
            DbConnection.execute(QStringLiteral("insert into AlbumItem(AlbumId, PictId, PictFileName, OFileName, ItemCode, "
                                                "ItemName) values(5, ?, ?, ?, ?, 'Ring')"),
                                 {QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".jpg"),
                                  QString::fromLatin1(id) + QStringLiteral(".jpg"), QString::fromLatin1(id).toUpper()});
        MainForm().RunMenuCommand(QStringLiteral("CmdAlbum"));
        auto* albums = qobject_cast<FrmAlbumAll*>(ActiveChildWindow());
        QVERIFY(albums);
        // Nothing is shown until the user picks the album.
        QCOMPARE(albums->AlbumId, 0);
        QCOMPARE(albums->ItemCount(), 0);
        albums->LstAlbum->setCurrentIndex(albums->AlbumList->index(0, 0));
        QCOMPARE(albums->AlbumId, 5);
        break;
    }
    case Offer: {
        DbConnection.execute(QStringLiteral("insert into CustomerMast(CustomerId, CustomerName) values(9, 'Zeta')"));
        DbConnection.execute(QStringLiteral("insert into OfferDetail(OfferId, CustomerId, OfferDate) values('OF7', 4, '2026-12-01')"));
        DbConnection.execute(QStringLiteral("insert into OfferItem(OfferId, PictId, Quantity, Rate, Amount) values('OF7', 'dc1', 2, 5, 10)"));
        MainForm().RunMenuCommand(QStringLiteral("CmdOffer"));
        auto* offers = qobject_cast<FrmCustOffer*>(ActiveChildWindow());
        QVERIFY(offers);
        // The user chooses the customer; the first offer of the customer is chosen with it.
        offers->CmbCustomer->setCurrentIndex(offers->CmbCustomer->findText(QStringLiteral("Acme")));
        offers->CmbCustomer_Click();
        QCOMPARE(offers->CustidVal, 4);
        QCOMPARE(offers->CurrentOfferId(), QStringLiteral("OF7"));
        QCOMPARE(offers->LstOffer->selectionModel()->selectedRows().size(), 1);   // shown as chosen
        QCOMPARE(offers->LstView->topLevelItemCount(), 1);                       // and its items shown
        break;
    }
    case UnsavedViewer: {
        MainForm().RunMenuCommand(QStringLiteral("MnuVView"));
        auto* viewer = qobject_cast<zk::publishing::FrmMapEditor*>(ActiveChildWindow());
        QVERIFY(viewer);
        viewer->CanvasChanged = 1;
        break;
    }
    }
    QCoreApplication::processEvents();   // the window in front takes its menu profile
    fx.prompts().clear();

    const QString command = QString::fromLatin1(c.command);
    if (command == QLatin1String("close box")) {
        fx.prompts().answer(zk::MsgResult::Cancel);   // "Do you want to save current virtual viewer file?"
        QVERIFY(!MainForm().close());
    } else {
        if (command == QLatin1String("MnuExit")) {
            fx.prompts().answer(zk::MsgResult::Yes);      // "... Do you want to Exit?"
            fx.prompts().answer(zk::MsgResult::Cancel);   // the viewer's save question
        }
        QVERIFY(MainForm().RunMenuCommand(command));
    }
    QCoreApplication::processEvents();

    QCOMPARE(watch.seen, c.seen);
    if (*c.child)
        QCOMPARE(ActiveChildName(), QString::fromLatin1(c.child));
    if (*c.asked) {
        QStringList asked = fx.prompts().messages();
        QVERIFY2(std::any_of(asked.cbegin(), asked.cend(),
                             [&c](const QString& m) { return m.startsWith(QString::fromLatin1(c.asked)); }),
                 qPrintable(asked.join(QStringLiteral(" | "))));
    }
    // The program goes on: nothing asked it to end and the database is open.
    QVERIFY(MainFormLoaded());
    QVERIFY(FindChildWindow(QStringLiteral("frmMain")));
    QCOMPARE(BrowserFixture::endRequests(), 0);
    QVERIFY(DbConnection.isOpen());
    if (auto* viewer = qobject_cast<zk::publishing::FrmMapEditor*>(FindChildWindow(QStringLiteral("FrmMapEditor"))))
        viewer->CanvasChanged = 0;
}

void TestWiring::fullScaleViewKeepsBack()
{
    // The expanded thumbnail pane shows the browser's category and can always
    // be left by Back, also when the browser was active in between (the
    // browser turns Back off).
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    browser.CatTree_NodeClick(FindCategoryNode(browser.CatTree, QStringLiteral("catR")));
    QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack"));
    QVERIFY(back);
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(MainForm().RunMenuCommand(QStringLiteral("MnuFSView")));
        QCoreApplication::processEvents();
        auto* view = qobject_cast<FrmFullScale*>(ActiveChildWindow());
        QVERIFY2(view, qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(view->ItemCount(), 2);
        QVERIFY2(back->isEnabled(), qPrintable(QStringLiteral("round %1").arg(round)));
        QVERIFY(MainForm().RunMenuCommand(QStringLiteral("cmdCategoryItems")));
        QCoreApplication::processEvents();
        QCOMPARE(ActiveChildName(), QStringLiteral("frmMain"));
        QVERIFY(!back->isEnabled());
    }
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("MnuFSView")));
    QCoreApplication::processEvents();
    QCOMPARE(ActiveChildName(), QStringLiteral("FrmFullScale"));
    QVERIFY(back->isEnabled());
    back->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(!FindChildWindow(QStringLiteral("FrmFullScale")));
    QCOMPARE(ActiveChildName(), QStringLiteral("frmMain"));
}

void TestWiring::backReturnsToTheWindowItCameFrom()
{
    // Browser, search window, browser again, the expanded thumbnail pane and
    // from its thumbnail the full-size viewer: each Back closes the window in
    // front and brings back the one the user was in before it, maximised and
    // with Back usable where that window offers it.
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 3);
    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    browser.CatTree_NodeClick(FindCategoryNode(browser.CatTree, QStringLiteral("catR")));
    QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack"));
    QVERIFY(back);
    const auto run = [](const char* command) {
        QVERIFY(MainForm().RunMenuCommand(QString::fromLatin1(command)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const auto front = [] {
        QMdiSubWindow* sub = MainForm().MdiArea()->activeSubWindow();
        return sub && sub->widget() ? sub->widget()->objectName() + (sub->isMaximized() ? QString() : QStringLiteral(" (not maximised)"))
                                    : QStringLiteral("none");
    };
    run("CmdSearch");
    QCOMPARE(front(), QStringLiteral("frmMainSearch"));
    run("cmdCategoryItems");
    QCOMPARE(front(), QStringLiteral("frmMain"));
    run("MnuFSView");
    auto* view = qobject_cast<FrmFullScale*>(ActiveChildWindow());
    QVERIFY(view);
    QCOMPARE(view->ItemCount(), 3);
    view->LstView->setCurrentItem(view->LstView->item(1));
    view->LstView_ItemClick(view->LstView->item(1));
    QCOMPARE(CurrentProductId, QStringLiteral("dc2"));
    view->SSCmdToolB(1)->click();
    QCoreApplication::processEvents();
    QCOMPARE(front(), QStringLiteral("FrmFullSizedView"));
    QVERIFY(back->isEnabled());

    run("cmdBack");
    QVERIFY(!FindChildWindow(QStringLiteral("FrmFullSizedView")));
    QCOMPARE(front(), QStringLiteral("FrmFullScale"));
    QVERIFY(back->isEnabled());
    QCOMPARE(MainForm().ModeLabel()->text(), QStringLiteral("Full Scale View"));
    run("cmdBack");
    QVERIFY(!FindChildWindow(QStringLiteral("FrmFullScale")));
    QCOMPARE(front(), QStringLiteral("frmMain"));
    QVERIFY(!back->isEnabled());
    // The search window the user left first is still there behind the browser.
    QVERIFY(FindChildWindow(QStringLiteral("frmMainSearch")));
}

void TestWiring::importThumbnailViewListsTheFolder_data()
{
    // What happened in the import window before the user chooses a folder of
    // 40 pictures in Thumbnail View.
    QTest::addColumn<QString>("before");
    QTest::newRow("nothing") << "";
    QTest::newRow("Esc while the last thumbnail of a listing is on its way") << "late Esc";
    QTest::newRow("Esc early in a listing of the same folder") << "early Esc";
}

void TestWiring::importThumbnailViewListsTheFolder()
{
    // The pane lists every picture of the folder and Step IV inserts them
    // all; an Esc stops only the listing it was pressed in.
    QFETCH(QString, before);
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 1);
    fx.addCategory(QStringLiteral("catN"), QStringLiteral("New"), QStringLiteral("Root"));
    const QDir drive(fx.drive());
    const auto writePicture = [&drive](const QString& relative) {
        QDir().mkpath(QFileInfo(drive.filePath(relative)).absolutePath());
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QVERIFY(image.save(drive.filePath(relative), "JPEG"));
    };
    for (int i = 1; i <= 40; ++i)
        writePicture(QStringLiteral("photos/p%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    writePicture(QStringLiteral("one/single.jpg"));
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("CmdAddtoDb")));
    QCoreApplication::processEvents();
    auto* window = qobject_cast<frmAddtoDB*>(ActiveChildWindow());
    QVERIFY(window);
    QCOMPARE(window->CombViews->currentText(), QStringLiteral("Thumbnail View"));
    const auto pressEsc = [window] {
        QCoreApplication::postEvent(window->LstThumbs, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };

    if (before == QLatin1String("late Esc")) {
        // The key comes while the folder's only picture is made into its
        // thumbnail (off the window thread, the window running meanwhile):
        // it stops that listing, and only that one.
        EscCounter taken;
        window->LstThumbs->installEventFilter(&taken);
        bool pressed = false;
        const auto c = connect(window->PanelSProgress, &QProgressBar::valueChanged, window, [&](int value) {
            if (value > 0 && !pressed) {
                pressed = true;
                QMetaObject::invokeMethod(window, pressEsc, Qt::QueuedConnection);
            }
        });
        window->chooseFolder(drive.filePath(QStringLiteral("one")));
        disconnect(c);
        window->LstThumbs->removeEventFilter(&taken);
        QVERIFY(pressed);
        QCOMPARE(taken.count, 1);   // while the listing ran
        QCOMPARE(window->listCount(), 0);
    } else if (before == QLatin1String("early Esc")) {
        pressEsc();
        window->chooseFolder(drive.filePath(QStringLiteral("photos")));
        QCOMPARE(window->listCount(), 0);
        QCoreApplication::processEvents();
    }

    window->chooseFolder(drive.filePath(QStringLiteral("photos")));
    QCOMPARE(window->listCount(), 40);
    QVERIFY(window->selectCategory(QStringLiteral("catN")));
    window->chkSelectallfolder->click();
    QCOMPARE(window->PageTable.filledElementscount(), 40);
    window->CmdAction[0]->click();
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from tblPictures where CatId = 'catN'")).toInt(), 40);
}

namespace {

// The import window, opened by the browser's command.
frmAddtoDB* OpenImportWindow()
{
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    if (!MainForm().RunMenuCommand(QStringLiteral("CmdAddtoDb")))
        return nullptr;
    QCoreApplication::processEvents();
    return qobject_cast<frmAddtoDB*>(ActiveChildWindow());
}

void WriteImportPicture(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QVERIFY(image.save(path, "JPEG"));
}

}  // namespace

void TestWiring::importInsertClearsTheSelectAllBox_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("perPage");
    QTest::newRow("thumbnails, three pages") << 0 << 2;
    QTest::newRow("thumbnails, one page") << 0 << 200;
    QTest::newRow("details") << 1 << 200;
}

void TestWiring::importInsertClearsTheSelectAllBox()
{
    // "Select all in folder" ticked and Step IV: every product goes in and
    // every tick is cleared, the box's with them; a second Step IV finds
    // nothing to insert, and the box ticks the folder again.
    QFETCH(int, view);
    QFETCH(int, perPage);
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catN"), QStringLiteral("New"), QStringLiteral("Root"));
    const QDir drive(fx.drive());
    for (int i = 1; i <= 5; ++i)
        WriteImportPicture(drive.filePath(QStringLiteral("shoes/s%1.jpg").arg(i)));
    ThumbsPerPage = perPage;
    frmAddtoDB* window = OpenImportWindow();
    QVERIFY(window);
    window->setView(view);
    window->chooseFolder(drive.filePath(QStringLiteral("shoes")));
    QVERIFY(window->selectCategory(QStringLiteral("catN")));
    QCheckBox* box = window->chkSelectallfolder;
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("Deselect All in folder"));

    QTest::mouseClick(window->CmdAction[0], Qt::LeftButton);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from tblPictures where CatId = 'catN'")).toInt(), 5);
    QCOMPARE(window->PageTable.filledElementscount(), 0);
    for (int i = 0; i < window->listCount(); ++i)
        QVERIFY2(!window->listChecked(i), qPrintable(window->listKey(i)));
    QVERIFY(!box->isChecked());
    QCOMPARE(box->text(), QStringLiteral("Select all in folder"));
    QVERIFY(!window->chkSelectcurrpg->isChecked());

    fx.prompts().clear();
    QTest::mouseClick(window->CmdAction[0], Qt::LeftButton);
    QCOMPARE(fx.prompts().messages(), QStringList{QStringLiteral("There is no products selected for insertion into program catalog")});
    // One click ticks the whole folder again.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(window->PageTable.filledElementscount(), 5);
}

void TestWiring::importTreeRowsStayUnderThePointer()
{
    // The user opens a folder of the import window's folder tree with the
    // pointer. A folder made on disk meanwhile, sorted above it, moves no row
    // of the tree: the row under the pointer still names the same folder.
    // Refresh reads the disk again and shows the new folder.
    BrowserFixture fx;
    External() = WiredExternalWindows();
    const QDir drive(fx.drive());
    for (const char* name : {"m1", "m2", "m3"})
        QVERIFY(drive.mkpath(QString::fromLatin1(name)));
    WriteImportPicture(drive.filePath(QStringLiteral("m2/inside.jpg")));
    frmAddtoDB* window = OpenImportWindow();
    QVERIFY(window);
    QTreeView* tree = window->DirTree;
    QAbstractItemModel* model = tree->model();
    // The drive's folder, opened in the tree, and its row "m2".
    const auto childNamed = [model](const QModelIndex& parent, const QString& name) {
        for (int r = 0; r < model->rowCount(parent); ++r)
            if (model->index(r, 0, parent).data().toString() == name)
                return model->index(r, 0, parent);
        return QModelIndex();
    };
    QModelIndex at;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == QDir::rootPath())
            at = model->index(r, 0);
    QVERIFY(at.isValid());
    for (const QString& part : QDir::cleanPath(drive.absolutePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        tree->expand(at);
        const QModelIndex parent = at;
        QTRY_VERIFY_WITH_TIMEOUT((at = childNamed(parent, part)).isValid(), 60000);
    }
    tree->expand(at);
    QTRY_VERIFY_WITH_TIMEOUT(childNamed(at, QStringLiteral("m3")).isValid(), 60000);
    const QModelIndex m2 = childNamed(at, QStringLiteral("m2"));
    tree->scrollTo(m2);
    const QPoint pointer = tree->visualRect(m2).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pointer);
    QCOMPARE(tree->indexAt(pointer).data().toString(), QStringLiteral("m2"));
    QCOMPARE(window->listCount(), 1);

    QVERIFY(drive.mkpath(QStringLiteral("a0")));
    QVERIFY(drive.mkpath(QStringLiteral("m1/a0")));
    QTest::qWait(500);   // time for anything watching the disk to act
    QCOMPARE(tree->indexAt(pointer).data().toString(), QStringLiteral("m2"));
    QCOMPARE(tree->indexAt(pointer), tree->currentIndex());
    QCOMPARE(tree->visualRect(tree->currentIndex()).center(), pointer);
    QVERIFY(!childNamed(at, QStringLiteral("a0")).isValid());

    QTest::mouseClick(window->CmdRefresh, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QModelIndex current = tree->currentIndex();
    QCOMPARE(current.data().toString(), QStringLiteral("m2"));
    QVERIFY(childNamed(current.parent(), QStringLiteral("a0")).isValid());
}

void TestWiring::multiWordSearchFillsTheSearchWindow()
{
    // The search window opened by the browser's command, its "Multiple
    // Search" dialog typed into and Go pressed: the window shows the products
    // holding a word, each once, in display order; a product whose Flag is
    // set stays out.
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 5);
    const auto set = [](const char* id, int sequence, const char* notes, const char* name, int flag) {
        DbConnection.execute(QStringLiteral("update tblPictures set SequenceI = ?, Notes = ?, ItemName = ?, Flag = ? "
                                            "where IDPict = ?"),
                             {sequence, QString::fromLatin1(notes), QString::fromLatin1(name), flag, QString::fromLatin1(id)});
    };
    set("dc1", 40, "blue glass", "Ring", 0);
    set("dc2", 10, "", "Ring", 0);
    set("dc3", 20, "azure", "Ring", 0);   // its keyword holds the word too
    set("dc4", 5, "Blue", "Ring", 0);
    set("dc5", 1, "blue", "Ring", -1);
    DbConnection.execute(QStringLiteral("insert into TblKeyword(KeywordId, KeywordName) values(1, 'Azure sky')"));
    DbConnection.execute(QStringLiteral("insert into TblProductKeyword(ProductID, KeywordId) values('dc3', 1)"));
    zk::CatchUpSearchIndex(DbConnection);   // the edited texts are indexed
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("CmdSearch")));
    auto* search = qobject_cast<frmMainSearch*>(ActiveChildWindow());
    QVERIFY(search);

    bool typed = false;
    QTimer::singleShot(0, [&typed] {
        auto* dialog = qobject_cast<FrmMSearch*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->SetWords({QStringLiteral("blue"), QStringLiteral("azure")});
        typed = true;
        dialog->CmdGo->click();
    });
    search->SSCmdToolB_Click(0);
    QVERIFY(typed);
    QStringList shown;
    for (int i = 0; i < search->Pane->LstView->count(); ++i)
        shown << search->Pane->LstView->item(i)->data(ThumbPane::TagRole).toString();
    QCOMPARE(search->Pane->Pages.ProductCount(), 3);
    QCOMPARE(shown, (QStringList{"dc4", "dc3", "dc1"}));
}

namespace {

// Runs one step for each modal window as it comes up in front, by its name;
// a step that opens another modal window sends its click from outside the tick.
class ModalSteps : public QObject {
public:
    explicit ModalSteps(std::vector<std::pair<QString, std::function<void(QWidget*)>>> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || m_next >= m_steps.size() || w->objectName() != m_steps[m_next].first || !w->isVisible())
                return;
            m_steps[m_next++].second(w);
        });
        m_timer.start(10);
    }
    bool done() const { return m_next == m_steps.size(); }

private:
    std::vector<std::pair<QString, std::function<void(QWidget*)>>> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
};

// Clicks the tick box of a row of a list with tick boxes.
void ClickTickBox(QTreeWidget* list, QTreeWidgetItem* item)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

}  // namespace

void TestWiring::closeoutsShowWhatAddAdded()
{
    // Product editor, Graphics, Closeouts / Additional Graphics: the window is
    // named after the name typed in the editor; a folder's list opens at its
    // left edge with its tick boxes in view; two files ticked and Add show in
    // the Existing View at once.
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.prompts().setDefaultAnswer(zk::MsgResult::No);
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 1);
    const QDir drive(fx.drive());
    for (const char* name : {"a rather long name of a first picture of the ring.jpg", "second.jpg"})
        WriteImportPicture(drive.filePath(QStringLiteral("extra/") + QString::fromLatin1(name)));
    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    browser.CatTree_NodeClick(FindCategoryNode(browser.CatTree, QStringLiteral("catR")));
    ItemNameEditable = true;   // the configuration lets names be edited
    const auto restore = qScopeGuard([] { ItemNameEditable = false; });

    QString title;
    int scrolledBy = -1;
    bool boxesInView = false;
    int shownAfterAdd = -1;
    ModalSteps user({
        {QStringLiteral("frmNewItem"),
         [](QWidget* editor) {
             auto* name = editor->findChild<QLineEdit*>(QStringLiteral("TxtName"));
             name->selectAll();
             QTest::keyClicks(name, QStringLiteral("Typed ring"));
             auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("SSIndexTab1"));
             QTabBar* bar = tabs->tabBar();
             for (int i = 0; i < bar->count(); ++i)
                 if (bar->tabText(i) == QLatin1String("Graphics"))
                     QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
             auto* button = editor->findChild<QPushButton*>(QStringLiteral("CmdAddAdditionalImg"));
             QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
         }},
        {QStringLiteral("frmMoreImgs"),
         [&](QWidget* window) {
             title = window->windowTitle();
             auto* tree = window->findChild<QTreeView*>(QStringLiteral("DirTree"));
             auto* model = qobject_cast<QFileSystemModel*>(tree->model());
             tree->setFocus();
             tree->selectionModel()->setCurrentIndex(model->index(drive.filePath(QStringLiteral("extra"))),
                                                     QItemSelectionModel::ClearAndSelect);
             QCoreApplication::processEvents();
             auto* list = window->findChild<QTreeWidget*>(QStringLiteral("LstView"));
             if (list->topLevelItemCount() != 2)
                 return;
             scrolledBy = list->horizontalScrollBar()->value() - list->horizontalScrollBar()->minimum();

             QStyleOptionViewItem option;
             boxesInView = true;
             for (int i = 0; i < 2; ++i) {
                 const QRect row = list->visualItemRect(list->topLevelItem(i));
                 boxesInView = boxesInView && row.left() >= 0 && list->viewport()->rect().contains(row.topLeft() + QPoint(2, 2));
                 ClickTickBox(list, list->topLevelItem(i));
             }
             QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("CmdAddSel")), Qt::LeftButton);
             shownAfterAdd = window->findChild<QListWidget*>(QStringLiteral("thumbview"))->count();
             window->close();
         }},
        {QStringLiteral("frmNewItem"), [](QWidget* editor) { editor->close(); }},
    });
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("MnuEditDetail")));
    QTRY_VERIFY_WITH_TIMEOUT(user.done(), 20000);
    QCoreApplication::processEvents();

    QCOMPARE(title, QStringLiteral("Add additional graphics for Typed ring"));
    QCOMPARE(scrolledBy, 0);
    QVERIFY(boxesInView);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from tblCloseout where PictId = 'dc1'")).toInt(), 2);
    QCOMPARE(shownAfterAdd, 2);
}

void TestWiring::backRestoresTheFullTitle_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("presentation manager") << "CmdNewCatalog";
    QTest::newRow("search window") << "CmdSearch";
    QTest::newRow("import window") << "CmdAddtoDb";
}

void TestWiring::backRestoresTheFullTitle()
{
    // The main window's title names the browser in front; after another
    // window and Back it names it again.
    QFETCH(QString, command);
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 1);
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    // Where a window manager runs, the window is shown and activated in its own time.
    QVERIFY(QTest::qWaitForWindowActive(&MainForm(), 60000));
    const QString full = QStringLiteral("Admin - [Product Show Case]");
    QTRY_VERIFY_WITH_TIMEOUT(MainForm().windowTitle().endsWith(full), 60000);
    const QString title = MainForm().windowTitle();
    QVERIFY(MainForm().RunMenuCommand(command));
    QTRY_VERIFY_WITH_TIMEOUT(ActiveChildName() != QStringLiteral("frmMain") && MainForm().windowTitle() != title, 60000);
    QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack"));
    QVERIFY(back && back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE_WITH_TIMEOUT(ActiveChildName(), QStringLiteral("frmMain"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(MainForm().windowTitle(), title, 60000);
}

void TestWiring::managerFullViewWritesItsPage()
{
    // The presentation manager's thumbnail pane, a thumbnail double-clicked:
    // the picture opens in the viewer under the product's code, and the work
    // page of the view is written line by line as the pane's full view has it.
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 1);
    DbConnection.execute(QStringLiteral("insert into Project(IdProject, Name, Created, Typeid) values('pk', 'Spring', 0, '')"));
    DbConnection.execute(QStringLiteral("insert into CustomCD(ProjectId, Catalogtype, Template) values('pk', 1, 'Default')"));
    DbConnection.execute(QStringLiteral("insert into Images(ProjectId, PictId, [Index]) values('pk', 'dc1', 1)"));
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("CmdNewCatalog")));
    QCoreApplication::processEvents();
    auto* manager = qobject_cast<FrmProjActions*>(ActiveChildWindow());
    QVERIFY(manager);
    QVERIFY(manager->SelectPresentation(QStringLiteral("pk")));
    QTreeWidget* tree = manager->TVCategory;
    QVERIFY(tree->topLevelItemCount() > 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QListWidget* pane = manager->Pane->LstView;
    QTRY_COMPARE(pane->count(), 1);

    QString caption;
    SetPictureViewerShow([&caption](FrmViveImage& viewer) { caption = viewer.windowTitle(); });
    const auto restore = qScopeGuard([] { SetPictureViewerShow(nullptr); });
    const QPoint at = pane->visualItemRect(pane->item(0)).center();
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(caption, pane->item(0)->text());
    QFile page(QDir(WorkFolderPath).filePath(kTempImagePage));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // (The writer of the program's pages declares their encoding in the head.)
    const QStringList lines =
        QString::fromUtf8(page.readAll()).remove(QStringLiteral("<meta charset=\"utf-8\">")).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QStringLiteral("<HTML><Head><Title></Title></Head>"));
    QCOMPARE(lines[1], QStringLiteral("<Body bgcolor='#ffffff'><table align=center>"));
    QVERIFY2(lines[2].startsWith(QStringLiteral("<tr><td align=center valign=middle height=450><img src='file://"))
                 && lines[2].endsWith(QStringLiteral("'></td></tr>")),
             qPrintable(lines[2]));
    QCOMPARE(lines.mid(3), (QStringList{"</table>", "</body>", "</html>"}));
}

void TestWiring::ctrlASelectsTheTextOfABox_data()
{
    // The box, and the text it holds when Ctrl+A is pressed ("" as shown).
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::newRow("price") << "NEOriginalPrice" << "";
    QTest::newRow("dimension") << "TxtDimen" << "50 x 40 cm";
    QTest::newRow("brief notes") << "TxBriefNote" << "Oak chair\nhand made";
}

void TestWiring::ctrlASelectsTheTextOfABox()
{
    // The product editor, opened over the main window: Ctrl+A in the box with
    // the focus selects the box's whole text and changes nothing; the frame's
    // Ctrl+A (a new album) does not run (RunCase sees no other window).
    QFETCH(QString, box);
    QFETCH(QString, text);
    const auto edit = std::find_if(Cases().cbegin(), Cases().cend(),
                                   [](const Case& c) { return QLatin1String(c.row) == QLatin1String("edit product"); });
    QVERIFY(edit != Cases().cend());
    QString before, selected, after;
    RunCase(*edit, [&](QWidget* w) {
        QWidget* target = w->findChild<QWidget*>(box);
        if (!target || !target->isEnabled())
            return;
        target->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(target)) {
            if (!text.isEmpty())
                line->setText(text);
            line->setCursorPosition(0);
            before = line->text();
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            selected = line->selectedText();
            after = line->text();
        } else if (auto* edit = qobject_cast<QTextEdit*>(target)) {
            edit->setPlainText(text);
            before = edit->toPlainText();
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            selected = edit->textCursor().selection().toPlainText();
            after = edit->toPlainText();
        }
    });
    QVERIFY(!before.trimmed().isEmpty());
    QCOMPARE(selected, before);
    QCOMPARE(after, before);
}

QTEST_MAIN(TestWiring)
#include "tst_wiring.moc"
