// The presentation manager window: listing by kind, node clicks, builds,
// previews, delete, hand-over, content trees and content removal.
#include "ProjActionsFixture.h"

#include "catalogue/ProductUpkeep.h"

#include "core/ThumbPane.h"
#include "core/Handover.h"
#include "core/ExternalWindows.h"
#include "mail/frmSalesCampaign.h"
#include "platform/FileWriter.h"
#include "platform/Shell.h"
#include "presentations/FrmProjActions.h"
#include "presentations/ProjectManager.h"
#include "presentations/Projects.h"
#include "publishing/FrmProgress.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <optional>
#include <tuple>

#include <sys/prctl.h>
#include <unistd.h>

#include "HangGuard.h"

namespace {

// Each entry is the verb, a colon and the bare file name, such as "open:icatalog.htm". The list is
// a global shared by the tests, so init() empties it before each run and some tests clear it again
// just before the click they check.
QStringList g_opened;
// The folder is dropped, so expectations don't depend on where the test drive lies. Two folders
// holding a start page of the same name therefore look alike here, and the tests tell them apart
// by LblCataLogPathTag.
bool recordOpen(const QString& verb, const QString& path)
{
    g_opened << verb + QLatin1Char(':') + QFileInfo(path).fileName();
    return true;
}

// Presses the Stop button of the publisher's window `window` while its run
// goes. The window queues its run as it is shown; a call queued ahead of it
// queues the click behind it, so the click comes at the run's first yield to
// the window system, however short the run (a click after the run would stop
// nothing).
class StopInTheRun : public QObject {
public:
    // The filter sits on the application, because the publisher's window doesn't exist yet when
    // this object is made. It needs a live QApplication and sees the events of all objects until
    // the destructor removes it.
    explicit StopInTheRun(const QString& window) : m_window(window) { qApp->installEventFilter(this); }
    ~StopInTheRun() override { qApp->removeEventFilter(this); }
    // Lets the test prove that the Stop button was really found and pressed, once per shown
    // window.
    int clicks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget check also makes the static_cast below valid. The object name is compared
        // last, so other windows that are shown pass through untouched.
        if (event->type() != QEvent::Show || !watched->isWidgetType() || watched->objectName() != m_window)
            return false;
        // The two queued calls run later, when the window may already be gone. The QPointer is
        // null by then, and the click is skipped instead of touching a dead widget.
        const QPointer<QWidget> shown = static_cast<QWidget*>(watched);
        // The resulting queue order is outer call, the window's run, inner call with the click.
        // With a single queued call the click would come ahead of the run. Using this as the
        // context object drops calls still pending when the object is destroyed.
        QMetaObject::invokeMethod(this, [this, shown] {
            QMetaObject::invokeMethod(this, [this, shown] {
                if (auto* stop = shown ? shown->findChild<QPushButton*>(QStringLiteral("CmdStop_0")) : nullptr) {
                    QTest::mouseClick(stop, Qt::LeftButton);
                    ++clicks;
                }
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
        // False lets the show event go on to the window, which needs it to start its run.
        return false;
    }

private:
    QString m_window;
};

// Stand-ins for the windows the actions open; each records what it saw. A
// publisher's stand-in notes the folder handed to it and the path stored
// when it was opened, and then completes as a run does: the presentation
// names the folder from then on.
struct Opened {
    // One line per opened window: its name, then CurrentProjectId, CurrentProjectType and
    // CdBuildMode as they stood at that moment. "FrmProgress pk 1 1" is presentation pk, type 1,
    // build mode 1.
    QStringList calls;
    QStringList handed;   // "folder | path stored when the publisher opened"
    ExternalWindows saved = External();
    Opened()
    {
        // Returns a closure that reads the globals when the window is opened, not when the closure
        // is made. It keeps a pointer to this object, so the entries must not outlive it; the
        // destructor's restore sees to that.
        auto rec = [this](const char* name) {
            return [this, name] {
                calls << QStringLiteral("%1 %2 %3 %4").arg(QString::fromLatin1(name), CurrentProjectId).arg(CurrentProjectType).arg(CdBuildMode);
            };
        };
        // The order inside matters: the stored path is read before RecordPublishedFolder writes
        // the new one. Swapped, the part after the bar would show the new folder and no longer
        // prove that nothing was stored ahead of the run.
        auto publisher = [this, rec](const char* name) {
            return [this, record = rec(name)] {
                record();
                handed << PublishOutputFolder + QStringLiteral(" | ")
                              + DbConnection.scalar(QStringLiteral("select Path from Project where IdProject = ?"), {CurrentProjectId}).toString();
                zk::publishing::RecordPublishedFolder(DbConnection, CurrentProjectId, PublishOutputFolder);
            };
        };
        External().frmStart = rec("frmStart");
        External().FrmProgress_Publish = publisher("FrmProgress");
        External().frmSalesCampaign = publisher("frmSalesCampaign");
        External().FrmWizard = rec("FrmWizard");
        External().FrmTemplate = rec("FrmTemplate");
        External().frmGatewaypage = rec("frmGatewaypage");
        // This window is opened with a tag, so its line carries the tag and the presentation id
        // but neither type nor build mode.
        External().FrmSshowGenerator = [this](const QString& tag) { calls << QStringLiteral("FrmSshowGenerator ") + tag + QLatin1Char(' ') + CurrentProjectId; };
    }
    ~Opened() { External() = saved; }
};

// Gives a product a small picture file and stores its name in the product's row; both must agree,
// as "dc1_t.jpg" does for dc1. A failed QVERIFY in this helper leaves only the helper, while the
// calling test goes on and is reported as failed.
void writeThumb(ProjActionsFixture& f, const QString& id)
{
    DbConnection.execute(QStringLiteral("update tblPictures set OFileName = ? where IDPict = ?"), {id + QStringLiteral("_t.jpg"), id});
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QDir().mkpath(QDir(f.env().dataFolder()).filePath(QStringLiteral("Th_Images")));
    QVERIFY(img.save(QDir(f.env().dataFolder()).filePath(QStringLiteral("Th_Images/%1_t.jpg").arg(id)), "JPG"));
}

// Sets the state of each item in the pane, so items whose id isn't in the list are deselected too.
// Ids that the pane doesn't show are ignored.
void selectItems(FrmProjActions& w, const QStringList& ids)
{
    for (int i = 0; i < w.Pane->LstView->count(); ++i) {
        QListWidgetItem* item = w.Pane->LstView->item(i);
        item->setSelected(ids.contains(item->data(ThumbPane::TagRole).toString()));
    }
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Each test builds its own fixture; what they share are process-wide globals
// such as g_opened, AdminMode, External() and PublishOutputFolder, so a test that changes one must
// see that it is put back.
class TestManager : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so no recorded open carries over from one row to
    // the next.
    void init() { g_opened.clear(); zk::SetShellHook(recordOpen); }
    // Runs after a failed test as well. AdminMode is reset here because several tests turn it on
    // and don't turn it off themselves.
    void cleanup() { zk::SetShellHook(nullptr); AdminMode = false; }

    void listingByKind();
    void pageButtonTips();
    void nodeClickState_data();
    void nodeClickState();
    void actionsNeedSelection();
    void build_data();
    void build();
    void cdBuildAfterWebBuildIsPreviewed();
    void buildFromElsewhereShowsInTheOpenManager();
    void buildEnds_data();
    void buildEnds();
    void killedBuildKeepsThePath();
    void startPage_data();
    void startPage();
    void deleteRemovesEveryRow();
    void themeActionSecuredOnly();
    void handOver();
    void endedSpreadsheetProgramIsCollected();
    void treeShapes_data();
    void treeShapes();
    void collectionTree();
    void paneQuery();
    void groupRemoval_data();
    void groupRemoval();
    void itemRemoval();
    void itemRemovalRebuildsForThisPresentationOnly();
};

// Kinds 0 to 7 are created, but only 1, 2, 4, 6 and 7 have a folder in the tree. Presentations of
// kinds 0, 3 and 5, and the one without a CustomCD row, must not be listed.
void TestManager::listingByKind()
{
    ProjActionsFixture f;
    for (int k = 0; k <= 7; ++k)
        f.managed(QStringLiteral("pk%1").arg(k), QStringLiteral("Show %1").arg(k), k, {QStringLiteral("dc1")});
    f.presentation(QStringLiteral("orphan"), QStringLiteral("No design row"), {});
    FrmProjActions w;
    QCOMPARE(ProjActionsFixture::dump(w.treeviewCatalogs), QStringLiteral("1type|.pk1|2type|.pk2|4type|.pk4|6type|.pk6|7type|.pk7"));
    QStringList captions;
    for (int i = 0; i < w.treeviewCatalogs->topLevelItemCount(); ++i)
        captions << w.treeviewCatalogs->topLevelItem(i)->text(0);
    QCOMPARE(captions, QStringList({"eKalto Presentation", "eOffer", "eAlbum", "Catalog Supplement", "eCampaign"}));
    // Nine equals the eight managed presentations plus the orphan, not the five that the tree
    // lists.
    QCOMPARE(w.ProjImgRefreshArr.size(), 9);
    // Building the window selects no presentation by itself.
    QVERIFY(w.Projectid.isEmpty());
}

// Kinds 6 and 7 are carried over to a new presentation, whether their folder or one of their
// presentations was clicked. For the kind 2 and 4 rows NewCatalogtype is 0, and the new
// presentation is created as kind 1.
void TestManager::nodeClickState_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<int>("newCatalogtype");
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<int>("createdKind");
    QTest::newRow("eCampaign folder") << "7type" << "" << 7 << true << 7;
    QTest::newRow("eOffer folder") << "2type" << "" << 0 << true << 1;
    QTest::newRow("supplement") << "pk6" << "pk6" << 6 << true << 6;
    QTest::newRow("eOffer") << "pk2" << "pk2" << 0 << false << 1;
    QTest::newRow("eAlbum") << "pk4" << "pk4" << 0 << true << 1;
}

// Clicks one node, checks the state the click leaves, then uses action 0 to see which kind that
// state leads to for a new presentation.
void TestManager::nodeClickState()
{
    QFETCH(QString, node);
    ProjActionsFixture f;
    for (int k : {1, 2, 4, 6, 7})
        f.managed(QStringLiteral("pk%1").arg(k), QStringLiteral("Show %1").arg(k), k, {QStringLiteral("dc1")});
    Opened opened;
    FrmProjActions w;
    // Enabled by hand first, so the disabled state expected for the eOffer row can only come from
    // the click. In the other rows the check shows that the click left the button usable.
    w.cmdSetgatewaypg->setEnabled(true);
    QVERIFY(ProjActionsFixture::select(w.treeviewCatalogs, node));
    w.treeviewCatalogs_NodeClick(w.treeviewCatalogs->currentItem());
    QTEST(w.Projectid, "projectId");
    QTEST(w.NewCatalogtype, "newCatalogtype");
    QTEST(w.cmdSetgatewaypg->isEnabled(), "gateway");
    // Action 0 opens frmStart and sets CurrentProjectType and NewProjectMode, which are checked
    // below.
    w.CmdAction_Click(0);
    QFETCH(int, createdKind);
    QCOMPARE(opened.calls.size(), 1);
    QVERIFY(opened.calls[0].startsWith(QStringLiteral("frmStart")));
    QCOMPARE(CurrentProjectType, createdKind);
    QVERIFY(NewProjectMode);
}

// Runs the actions with a kind folder current, so no presentation is selected, and expects neither
// a window nor a prompt.
void TestManager::actionsNeedSelection()
{
    ProjActionsFixture f;
    f.managed("pk1", "Show", 1, {"dc1"});
    Opened opened;
    AdminMode = true;
    FrmProjActions w;
    // A presentation is selected first, so the click on the folder has to clear a real selection
    // rather than find an empty one.
    QVERIFY(w.SelectPresentation("pk1"));
    QVERIFY(ProjActionsFixture::select(w.treeviewCatalogs, "2type"));
    w.treeviewCatalogs_NodeClick(w.treeviewCatalogs->currentItem());
    // AdminMode is on above, because the theme action, number 6, opens nothing without it and
    // would then pass here for the wrong reason. Action 0 works without a selection and is tried
    // separately below.
    for (int i : {1, 2, 6, 7, 8, 9, 10, 11})
        w.CmdAction_Click(i);
    w.cmdSetgatewaypg_Click();
    w.SSCmdExcel_Click();
    QVERIFY(opened.calls.isEmpty());
    QCOMPARE(f.prompts().count(), 0);
    QVERIFY(CurrentProjectId.isEmpty());   // the theme action hands over the empty selection
    // Action 0 does nothing without products.
    DbConnection.execute("delete from tblPictures");
    // The emptied product table is the only thing that changed for this call; in nodeClickState
    // the same action opens frmStart from a kind folder.
    w.CmdAction_Click(0);
    QVERIFY(opened.calls.isEmpty());
}

// Each row is one press of a build button with its scripted answers. A row that names a publisher
// also gives the path to be stored; a row with an empty publisher expects that no window opens and
// no path is stored.
void TestManager::build_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("products");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("folder");      // "" cancel, "/" the drive root, else below the test drive
    QTest::addColumn<QString>("existing");    // an entry already in the chosen folder
    QTest::addColumn<QString>("message");     // start of the last message, "" none after the prompt
    QTest::addColumn<QString>("publisher");   // "" none
    QTest::addColumn<QString>("path");        // Project.Path expected ("" unchanged)

    const QString exists = QStringLiteral("At given destination path, another folder exist");
    // The last number of the publisher's line is CdBuildMode: 1 for button 8 here, 0 for buttons 9
    // and 10 below.
    QTest::newRow("CD build") << 1 << "Spring" << true << 8 << true << "out" << "" << "" << "FrmProgress pk 1 1" << "out/Spring";
    QTest::newRow("web build") << 6 << "Spring" << true << 9 << true << "out" << "" << "" << "FrmProgress pk 1 0" << "out/Spring";
    QTest::newRow("e-mail build is the web build") << 1 << "Spring" << true << 10 << true << "out" << "" << "" << "FrmProgress pk 1 0" << "out/Spring";
    QTest::newRow("drive root") << 1 << "Spring" << true << 9 << true << "/" << "" << "" << "FrmProgress pk 1 0" << "/Spring";
    // The chosen folder holds "SPRING" while the presentation is called "Spring". The build is
    // refused, so names are compared without regard to case even where the file system tells them
    // apart.
    QTest::newRow("existing folder, other case") << 1 << "Spring" << true << 9 << true << "out" << "SPRING" << exists << "" << "";
    // Joined to the chosen folder, ".." would name its parent and the build would land outside the
    // folder the user picked. It gets the same message as an existing folder.
    QTest::newRow("name is a parent reference") << 1 << ".." << true << 9 << true << "out" << "" << exists << "" << "";
    // No folder "a" exists in "out", yet the build is refused: a presentation name has to be a
    // single folder name.
    QTest::newRow("name holds a separator") << 1 << "a/b" << true << 9 << true << "out" << "" << exists << "" << "";
    // The folder answer is scripted but not needed, since Cancel at the first prompt ends the
    // build.
    QTest::newRow("destination prompt cancelled") << 1 << "Spring" << true << 9 << false << "out" << "" << "" << "" << "";
    QTest::newRow("folder choice cancelled") << 1 << "Spring" << true << 9 << true << "" << "" << "" << "" << "";
    QTest::newRow("no products") << 1 << "Spring" << false << 9 << true << "out" << "" << "There are no products" << "" << "";
    QTest::newRow("eCampaign, own and gateway products") << 7 << "Spring" << true << 9 << true << "out" << "" << "" << "frmSalesCampaign pk 1 0" << "out/Spring";
    // The gateway product dc3 is there in this row too, but it doesn't count as a product of the
    // presentation, so the build is refused.
    QTest::newRow("eCampaign, gateway products only") << 7 << "Spring" << false << 9 << true << "out" << "" << "There are no products" << "" << "";
}

// Prepares the presentation and the chosen folder, scripts the answers, presses one button, then
// compares the prompts, the publisher's record, the stored paths, the label and, for a campaign,
// its product list.
void TestManager::build()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, products);
    QFETCH(QString, folder);
    QFETCH(QString, existing);
    QFETCH(QString, path);
    ProjActionsFixture f;
    f.managed("pk", name, kind, products ? QStringList{"dc1", "dc2"} : QStringList{});
    // Only campaigns get a gateway page here. Its product dc3 differs from the presentation's own
    // dc1 and dc2, so the last check can tell which list is in place.
    if (kind == 7) {
        DbConnection.execute("update CustomCD set Gatewaypagetype = 1 where ProjectId = 'pk'");
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", "pk"}, {"Pictid", "dc3"}, {"sequenceno", 1}});
    }
    const QString out = QDir(f.env().drive()).filePath("out");
    QDir().mkpath(out);
    if (!existing.isEmpty())
        QDir().mkpath(QDir(out).filePath(existing));
    Opened opened;
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    QFETCH(bool, confirm);
    // The answers have to be queued before the click, because the handler asks for them while
    // CmdAction_Click is still running.
    f.prompts().answer(confirm ? zk::MsgResult::OK : zk::MsgResult::Cancel);
    if (!folder.isEmpty())
        f.prompts().answerFolder(folder == "/" ? folder : out);
    QFETCH(int, button);
    w.CmdAction_Click(button);
    QFETCH(QString, message);
    const QStringList messages = f.prompts().messages();
    // Up to one message is accepted, since the destination prompt itself counts as one.
    if (message.isEmpty())
        QVERIFY(messages.size() <= 1);
    else
        QVERIFY2(!messages.isEmpty() && messages.last().startsWith(message), qPrintable(messages.join("; ")));
    QFETCH(QString, publisher);
    QCOMPARE(opened.calls, publisher.isEmpty() ? QStringList() : QStringList{publisher});
    // A leading slash marks an absolute path taken as it stands; other paths are resolved below
    // the test drive. "out/Spring" becomes <drive>/out/Spring, and an empty path stays empty.
    const QString expected = path.isEmpty() ? QString() : path.startsWith('/') ? path : QDir(f.env().drive()).filePath(path);
    // The publisher is handed the output folder; nothing was stored before it ran.
    QCOMPARE(opened.handed, publisher.isEmpty() ? QStringList() : QStringList{expected + " | "});
    // The output folder is handed over in a global, which must be empty again after the click
    // whether or not a publisher ran.
    QVERIFY(PublishOutputFolder.isEmpty());
    // The stand-in completed: the presentation names the output folder.
    QCOMPARE(f.value("select Path from Project where IdProject = 'pk'").toString(), expected);
    // The folder is kept in two rows, Project.Path and CustomCD.PPath, and both have to agree.
    QCOMPARE(f.value("select PPath from CustomCD where ProjectId = 'pk'").toString(), expected);
    // The label shows the output path alone (the stand-in publisher writes no folder).
    if (!expected.isEmpty())
        QCOMPARE(w.LblCataLogPath->text(), expected);
    // A campaign is checked for products before its gateway products replace its list.
    if (kind == 7)
        QCOMPARE(f.ids("Images", "ProjectId", "pk", "PictId"), products ? QStringList{"dc3"} : QStringList());
}

// Builds the same presentation twice, web and then CD, into different folders, and checks that the
// label, its tag and Preview follow the latest build.
void TestManager::cdBuildAfterWebBuildIsPreviewed()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1"});
    Opened opened;
    // The publisher writes the start page into the folder it was given, and completes.
    External().FrmProgress_Publish = [] {
        // The path is copied from the global before the folder, the page and the database rows are
        // written from it.
        const QString path = PublishOutputFolder;
        QDir().mkpath(path);
        QFile page(QDir(path).filePath("icatalog.htm"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        zk::publishing::RecordPublishedFolder(DbConnection, CurrentProjectId, path);
    };
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    // Two parent folders are needed because both builds create a folder "Spring"; a second build
    // into the same parent would be refused as an existing folder.
    const QString web = QDir(f.env().drive()).filePath("web"), cd = QDir(f.env().drive()).filePath("cd");
    QDir().mkpath(web);
    QDir().mkpath(cd);
    // The order matters: the CD build comes last, so its folder is the one expected after the
    // loop.
    for (const auto& [button, folder] : {std::pair{9, web}, std::pair{8, cd}}) {
        f.prompts().answer(zk::MsgResult::OK);
        f.prompts().answerFolder(folder);
        w.CmdAction_Click(button);
        QCOMPARE(w.LblCataLogPath->text(), QDir(folder).filePath("Spring"));
        QCOMPARE(w.LblCataLogPathTag, QDir(folder).filePath("Spring"));
        QVERIFY(w.CmdPrjPreview->isEnabled());
    }
    g_opened.clear();
    w.projPreview();
    QCOMPARE(g_opened, QStringList{"open:icatalog.htm"});
    // The recorded open holds only the file name, which is the same for both builds. The tag is
    // what shows that the CD folder is the current one.
    QCOMPARE(w.LblCataLogPathTag, QDir(cd).filePath("Spring"));
}

// A build started from the design settings while the manager is open on the
// presentation: the manager's path label shows the new folder.
void TestManager::buildFromElsewhereShowsInTheOpenManager()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1"});
    // Used here for its destructor, which puts the window entries back after the publisher is
    // replaced below.
    Opened opened;
    // The publisher makes the folder it was given and completes.
    External().FrmProgress_Publish = [] {
        QDir().mkpath(PublishOutputFolder);
        zk::publishing::RecordPublishedFolder(DbConnection, CurrentProjectId, PublishOutputFolder);
    };
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    const QString before = w.LblCataLogPath->text();
    const QString folder = QDir(f.env().drive()).filePath("elsewhere");
    QDir().mkpath(folder);
    f.prompts().answerFolder(folder);
    // Called directly and with a null first argument, so the open manager is given no reference to
    // this build. Only a folder answer is scripted for it.
    publishProject(nullptr, "pk", "Spring", 1);
    const QString built = QDir::toNativeSeparators(QDir(folder).filePath("Spring"));
    QVERIFY(QFileInfo::exists(built));
    QVERIFY(w.LblCataLogPath->text() != before);
    // Here the label carries the "Catalog Path - " prefix, whereas a build from the manager's own
    // button shows the bare path. The tag holds the bare path in both cases.
    QCOMPARE(w.LblCataLogPath->text(), "Catalog Path - " + built);
    QCOMPARE(w.LblCataLogPathTag, built);
}

namespace {

// A presentation "pk" called Spring of `kind` that publishes from its
// products' web addresses, built before into "old" (its start page `start`
// there) and named so in its rows. Returns that folder.
QString builtBefore(ProjActionsFixture& f, int kind, const QString& start)
{
    f.managed("pk", "Spring", kind, {"dc1", "dc2"});
    // What a page of the kind needs: fonts, the company and the defaults row.
    const QString font = "<font face=Verdana size=2 color=000000>quisp</font>^Name=Verdana size=2";
    // The numbered parameter ?1 lets the single bound font value fill all ten format columns.
    DbConnection.execute("update CustomCD set Thumbspickfrom = 2, CreateFullPage = -1, Pview = '0', ColPage = 3, "
                         "RowPage = 3, PStyle = '0', Cataloglangcode = 'en', CPgCFformat = ?1, CpgVFformat = ?1, "
                         "FullContentfontformatC = ?1, FullContentfontformatV = ?1, FullContentfontformatH = ?1, "
                         "FullpageNavfontformat = ?1, pageFooterfontformat = ?1, SubNavfontformat = ?1, "
                         "NavHeaderfontformat = ?1, NavContentfontformat = ?1 where ProjectId = 'pk'",
                         {font});
    f.insert("Person", {{"compname", "Acme"}});
    f.insert("[Default]", {{"Volume", 0}, {"currencysymbol", "US$"}, {"fullpgLinksetting", 1}});
    // There is no where clause, so each product in the catalogue gets its own picture and page
    // address, built from its id: dc1 gets a picture address ending in "dc1.jpg". buildEnds later
    // blanks ThumbPath to leave a run with nothing to publish.
    DbConnection.execute("update tblPictures set ThumbPath = 'http://pictures.example.com/' || IDPict || '.jpg', "
                         "ProductFullPageDetail = 'http://shop.example.com/' || IDPict || '.htm'");
    const QString old = QDir(f.env().drive()).filePath("old");
    QDir().mkpath(old);
    // The start page is created empty. Its name is all the tests look at, and the file is closed
    // when the QFile goes out of scope.
    QFile page(QDir(old).filePath(start));
    page.open(QIODevice::WriteOnly);
    // Both places that name the folder are filled, as they are after a completed build, so the
    // tests can check that neither changes when a later build fails.
    DbConnection.execute("update Project set Path = ? where IdProject = 'pk'", {old});
    DbConnection.execute("update CustomCD set PPath = ? where ProjectId = 'pk'", {old});
    return old;
}

// The publishing window of the child of killedBuildKeepsThePath: once the
// run's bar has passed a quarter it says so and waits to be killed.
class HoldingProgress : public zk::publishing::FrmProgress {
public:
    // The base class moves the bar first, then the child holds at the first value of 250 or more.
    // Lower values return at once, so the run really begins its work before it is stopped.
    void setProgress(int tenths) override
    {
        FrmProgress::setProgress(tenths);
        if (tenths < 250)
            return;
        // The parent waits for a whole line. The flush is needed because output to a pipe is
        // buffered, and a process killed while it waits never writes its buffer out.
        std::printf("held at %d\n", tenths);
        std::fflush(stdout);
        // pause() returns when a signal handler has run, so the loop keeps the process waiting
        // until it is killed.
        for (;;)
            ::pause();
    }
};

// The child: builds "pk" of the world at `drive` (made by the parent) into
// <drive>/new through the manager's web button, in the holding window.
int PublishAndHold(int argc, char** argv)
{
    // The child needs its own application object, because main() hands over to this function
    // before it creates one.
    QApplication app(argc, argv);
    const QString drive = QFile::decodeName(argv[2]);
    // The child has no fixture, so it sets the globals for data folder and theme itself.
    // DataFolderPath has to be set before the database is opened, since the file's path is built
    // from it.
    DataFolderPath = QDir(drive).filePath(QStringLiteral("ZomeleKalto_Files/Images"));
    ThemeName = QStringLiteral("Default");
    DbConnection.open(QDir(DataFolderPath).filePath(QStringLiteral("thumbs.mdb")));
    // Nobody can answer prompts in the child, so the destination prompt and the folder choice are
    // scripted just as in the parent's tests.
    zk::ScriptedPrompts prompts;
    prompts.answer(zk::MsgResult::OK);
    prompts.answerFolder(QDir(drive).filePath(QStringLiteral("new")));
    // The real publisher's window is replaced by the holding one; the rest of the build takes the
    // path a click in the manager takes.
    External().FrmProgress_Publish = [] {
        HoldingProgress progress;
        progress.exec();
    };
    FrmProjActions w;
    if (w.SelectPresentation(QStringLiteral("pk")))
        w.CmdAction_Click(9);
    // Reached only if the run never held. The line ends the parent's wait, and since it doesn't
    // start with "held at " the parent's check then fails and shows this text.
    std::printf("finished without holding\n");
    std::fflush(stdout);
    return 3;
}

}  // namespace

// Crosses two publisher windows with four ways to end, eight rows in all, such as "FrmProgress,
// stopped".
void TestManager::buildEnds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("window");   // the publisher's window
    QTest::addColumn<QString>("start");    // its start page
    QTest::addColumn<QString>("end");      // how its run ends
    // The names stay plain character pointers because addRow formats them with %s; they become
    // QStrings only when streamed into the row.
    for (const auto& [kind, window, start] : {std::tuple{1, "FrmProgress", "icatalog.htm"},
                                              std::tuple{7, "frmSalesCampaign", "salescampaign.htm"}}) {
        for (const char* end : {"stopped", "no product to publish", "a write fails", "completed"})
            QTest::addRow("%s, %s", window, end) << kind << QString(window) << QString(start) << QString(end);
    }
}

// The publishers run as real modal windows here, so the click on the build button doesn't return
// until the window closes. The Stop click and the closing therefore have to come from inside the
// event loop, through StopInTheRun and a timer.
void TestManager::buildEnds()
{
    // A presentation built before into "old"; a new web build into "out"
    // that does not complete (the user stops it in the publisher's window,
    // the run finds nothing to publish, a write fails) leaves its rows, the
    // path label, its tag and Preview on "old"; a build that completes moves
    // them all to the new folder.
    QFETCH(int, kind);
    QFETCH(QString, window);
    QFETCH(QString, start);
    QFETCH(QString, end);
    ProjActionsFixture f;
    const QString old = builtBefore(f, kind, start);
    // The presentation keeps its products, so the manager lets the build start. It is the run
    // itself that then finds nothing to publish.
    if (end == "no product to publish")
        DbConnection.execute("update tblPictures set ThumbPath = ''");
    // The fault is given for any path, so the first write made through the faulted writer fails.
    // It is set after builtBefore has prepared the old folder.
    if (end == "a write fails")
        zk::SetWriteFaultForTesting([](const QString&) { return QStringLiteral("No space left on device"); });
    // A failing check returns from the test at once. The guard still clears the fault, which would
    // otherwise break the writes of later tests.
    const auto writes = qScopeGuard([] { zk::SetWriteFaultForTesting({}); });
    const QString out = QDir(f.env().drive()).filePath("out");
    QDir().mkpath(out);
    ExternalWindows saved = External();
    // The guard refers to saved, which is declared before it and so is destroyed after it.
    const auto restore = qScopeGuard([&saved] { External() = saved; });
    External().FrmProgress_Publish = [] {
        zk::publishing::FrmProgress progress;
        progress.exec();
    };
    External().frmSalesCampaign = [] {
        frmSalesCampaign campaign;
        campaign.exec();
    };
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    const QString label = w.LblCataLogPath->text();
    // The starting point: the label of a stored path has the prefix. A build that doesn't complete
    // must leave exactly this text.
    QCOMPARE(label, "Catalog Path - " + old);
    QVERIFY(w.CmdPrjPreview->isEnabled());

    // In the publisher's window: Stop while the run goes (when asked), then
    // its close once the run has ended.
    std::optional<StopInTheRun> user;
    // Made only for the stopped rows, so the other runs are not disturbed. It has to exist before
    // the window is shown, as it reacts to the show event.
    if (end == "stopped")
        user.emplace(window);
    QTimer closer;
    // Fires inside the publisher's own event loop while the click below is blocked. Without it
    // nothing would close the window and the test would hang.
    connect(&closer, &QTimer::timeout, &closer, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != window || !modal->isVisible())
            return;
        // The two windows are different types with different state, so exactly the matching cast
        // is non-null and decides which state is read.
        auto* progress = qobject_cast<zk::publishing::FrmProgress*>(modal);
        auto* campaign = qobject_cast<frmSalesCampaign*>(modal);
        // Not running is not enough: the run is queued as the window is shown, so before it begins
        // the window isn't running either. Requiring that it has started keeps the timer from
        // closing the window too early.
        const bool ended = progress ? progress->run().state().RunStarted && !progress->running()
                                    : campaign && campaign->campaign().blnRunStarted && !campaign->running();
        if (ended)
            modal->close();
    });
    closer.start(5);
    f.prompts().answer(zk::MsgResult::OK);
    f.prompts().answerFolder(out);
    // Returns only after the publisher's window has been closed, so the outcome can be checked
    // right below.
    QTest::mouseClick(w.CmdAction(9), Qt::LeftButton);
    closer.stop();
    // Shows that the stopped row did press Stop, exactly once.
    if (user)
        QCOMPARE(user->clicks, 1);
    QVERIFY(PublishOutputFolder.isEmpty());

    // The one place that decides the expected folder: the new one after a completed build, "old"
    // after the other three endings.
    const QString built = end == "completed" ? QDir(out).filePath("Spring") : old;
    QCOMPARE(DbConnection.scalar("select Path from Project where IdProject = 'pk'").toString(), built);
    QCOMPARE(DbConnection.scalar("select PPath from CustomCD where ProjectId = 'pk'").toString(), built);
    // A second manager reads the stored rows afresh, as after a restart, while w shows what an
    // already open window makes of the build.
    FrmProjActions again;
    QVERIFY(again.SelectPresentation("pk"));
    QCOMPARE(again.LblCataLogPath->text(), "Catalog Path - " + built);
    // After a completed build the open window shows the bare path, while the fresh one above shows
    // it with the prefix.
    if (end == "completed") {
        QCOMPARE(w.LblCataLogPath->text(), built);
        QVERIFY(QFileInfo::exists(QDir(built).filePath(start)));
    } else {
        QCOMPARE(w.LblCataLogPath->text(), label);
    }
    QCOMPARE(w.LblCataLogPathTag, built);
    QVERIFY(w.CmdPrjPreview->isEnabled());
    g_opened.clear();
    QTest::mouseClick(w.CmdPrjPreview, Qt::LeftButton);
    // The start page has the same name in the old and the new folder, so this proves that Preview
    // opens a page; the tag check above proves which folder is meant.
    QCOMPARE(g_opened, QStringList{"open:" + start});
}

// A second process does the build, because only a process of its own can be killed halfway without
// ending the test program. Parent and child work on the same drive and database.
void TestManager::killedBuildKeepsThePath()
{
    // The program killed while it builds into a new folder: after the
    // restart the presentation still names the folder of its last build.
    HangGuard guard(300'000, "the publishing child neither held nor ended");
    ProjActionsFixture f;
    const QString old = builtBefore(f, 1, "icatalog.htm");
    QProcess child;
    // The child is this same program; main() recognises the argument and runs PublishAndHold
    // instead of the tests.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--publish-and-hold"), f.env().drive()});
    // Error output goes straight to the test's own, which leaves standard output to the one line
    // the parent waits for.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    QVERIFY2(child.waitForStarted(-1), qPrintable(child.errorString()));
    QByteArray said;
    // Ends when a full line has arrived or when the child closes its output, for example because
    // it crashed. The waits have no time limit of their own; the guard above bounds them.
    while (!said.contains('\n') && child.waitForReadyRead(-1))
        said += child.readAllStandardOutput();
    // The kill can't be caught, so no destructor or clean-up in the child gets a chance to put the
    // rows in order.
    child.kill();   // SIGKILL
    child.waitForFinished(-1);
    // Checked only after the child has been killed and waited for, so a failure here leaves no
    // process behind.
    QVERIFY2(said.startsWith("held at "), said.constData());
    // The run had begun the new folder.
    QVERIFY(QFileInfo(QDir(f.env().drive()).filePath("new/Spring")).isDir());
    // The child had already created the new folder, so these rows show that the path isn't stored
    // until a run completes.
    QCOMPARE(DbConnection.scalar("select Path from Project where IdProject = 'pk'").toString(), old);
    QCOMPARE(DbConnection.scalar("select PPath from CustomCD where ProjectId = 'pk'").toString(), old);
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    QCOMPARE(w.LblCataLogPath->text(), "Catalog Path - " + old);
    QCOMPARE(w.LblCataLogPathTag, old);
}

void TestManager::pageButtonTips()
{
    ProjActionsFixture f;
    FrmProjActions w;
    QCOMPARE(w.Pane->cmdNavigation(0)->toolTip(), QStringLiteral("click to move to previous thumbnail page"));
    QCOMPARE(w.Pane->cmdNavigation(1)->toolTip(), QStringLiteral("click to move to next thumbnail page"));
}

// When several pages exist the kind's own start page wins, as icatalog.htm does over index.htm.
// home.htm and index.htm serve when it is missing, and a page with another name is not opened.
void TestManager::startPage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened");
    QTest::newRow("kind 1 start page") << 1 << QStringList{"icatalog.htm", "index.htm"} << "open:icatalog.htm";
    QTest::newRow("kind 6 home only") << 6 << QStringList{"home.htm"} << "open:home.htm";
    QTest::newRow("kind 7 falls back to index") << 7 << QStringList{"index.htm"} << "open:index.htm";
    QTest::newRow("nothing to open") << 6 << QStringList{"other.htm"} << "";
}

// Only Project.Path is written here, not CustomCD.PPath, so the label and Preview have to manage
// with the former.
void TestManager::startPage()
{
    QFETCH(int, kind);
    QFETCH(QStringList, files);
    ProjActionsFixture f;
    f.managed("pk", "Spring", kind, {"dc1"});
    for (const QString& file : files)
        f.env().writeFile("out/Spring/" + file, "<html></html>");
    DbConnection.execute("update Project set Path = ? where IdProject = 'pk'", {QDir(f.env().drive()).filePath("out/Spring")});
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    // Enabled in the "nothing to open" row as well: a stored folder is enough for the button, and
    // the missing start page only shows when Preview opens nothing.
    QVERIFY(w.CmdPrjPreview->isEnabled());
    QVERIFY(w.LblCataLogPath->text().startsWith("Catalog Path - "));
    w.projPreview();
    QFETCH(QString, opened);
    QCOMPARE(g_opened, opened.isEmpty() ? QStringList() : QStringList{opened});
}

// Two presentations with the same set of rows let the test check both halves: all rows of pA go,
// and none of pB's tables is emptied along with them.
void TestManager::deleteRemovesEveryRow()
{
    ProjActionsFixture f;
    for (const QString& p : {QStringLiteral("pA"), QStringLiteral("pB")}) {
        f.managed(p, p, 1, {"dc1", "dc2"});
        f.filed(p, "K", "dc1");
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", p}, {"Pictid", "dc1"}, {"sequenceno", 1}});
    }
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pA"));
    // The first press is answered No and must leave the presentation in place; only the second,
    // answered Yes, deletes it.
    f.prompts().answer(zk::MsgResult::No);
    w.CmdAction_Click(2);
    QCOMPARE(f.count("Project", "IdProject = 'pA'"), 1);
    f.prompts().answer(zk::MsgResult::Yes);
    w.CmdAction_Click(2);
    // The key column differs from table to table, so each is listed with its own.
    const struct { const char* table; const char* column; } tables[] = {
        {"Project", "IdProject"}, {"CustomCD", "ProjectId"}, {"Images", "ProjectId"},
        {"tblProjectCollection", "ProjectId"}, {"tblProjectgatewaypgimgs", "Projectid"}};
    for (const auto& t : tables) {
        QCOMPARE(f.count(t.table, QStringLiteral("%1 = 'pA'").arg(t.column)), 0);
        QVERIFY(f.count(t.table, QStringLiteral("%1 = 'pB'").arg(t.column)) > 0);
    }
    // The rest checks the window after the delete: no selection, no path, Preview and template
    // buttons off, and an empty category tree. The kind folders stay, including the empty ones.
    QVERIFY(w.Projectid.isEmpty());
    QCOMPARE(ProjActionsFixture::dump(w.treeviewCatalogs), QStringLiteral("1type|.pB|2type|4type|6type|7type"));
    QVERIFY(w.LblCataLogPath->text().isEmpty());
    QVERIFY(!w.CmdPrjPreview->isEnabled());
    QVERIFY(!w.CmdProjTemp->isEnabled());
    QCOMPARE(w.TVCategory->topLevelItemCount(), 0);
}

// The same action is pressed with AdminMode off and on. Off, it opens nothing; on, the recorded
// list starts with its window.
void TestManager::themeActionSecuredOnly()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 4, {"dc1"});
    Opened opened;
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    AdminMode = false;
    w.CmdAction_Click(6);
    QVERIFY(opened.calls.isEmpty());
    AdminMode = true;
    w.CmdAction_Click(6);
    w.CmdAction_Click(7);
    w.cmdSetgatewaypg_Click();
    w.CmdAction_Click(11);
    // The presentation is of kind 4, but the theme window sees CurrentProjectType 1, while the
    // wizard and the gateway page see 4.
    QCOMPARE(opened.calls, QStringList({"FrmTemplate pk 1 0", "FrmWizard pk 4 0", "frmGatewaypage pk 4 0",
                                        "FrmSshowGenerator ProjMang pk"}));
    QCOMPARE(CallerFormTag, QStringLiteral("ProjMang"));
    QCOMPARE(w.LblCatalogTemp->text(), QStringLiteral("Catalog Template - Default"));
}

// Checks what the spreadsheet button leaves for the spreadsheet program: the products of a
// supplement, or the source document of an album or offer.
void TestManager::handOver()
{
    ProjActionsFixture f;
    // No spreadsheet program to start.
    struct ProgramFolder {
        QByteArray old = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
        ~ProgramFolder() { qputenv("ZOMELEKALTO_PROGRAM_DIR", old); }
    } restore;
    // Points to a folder this test never creates, so no program can start from it. The struct
    // above puts the variable back when the test returns, even after a failed check.
    qputenv("ZOMELEKALTO_PROGRAM_DIR", QDir(f.env().drive()).filePath("prog").toUtf8());
    f.insert("TblUnitOfMeasure", {{"Id", 1}, {"UnitofM", "Pcs"}});
    // Only unit 1 exists, so unit 99 leaves dc2 without a matching row and out of the result.
    DbConnection.execute("update tblPictures set ItemUnit = case when IDPict = 'dc2' then 99 else 1 end");
    // The apostrophe in the id tests quoting, because the statement is stored as finished text
    // with no bound values. The products are given out of order, so the expected dc3, dc1 shows
    // that the presentation's order is kept, not the ids'.
    f.managed("p'6", "Supplement", 6, {"dc3", "dc1", "dc2"});
    f.managed("pk4", "Album", 4, {"dc1"});
    f.managed("pk2", "Offer", 2, {"dc1"});
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("p'6"));
    w.SSCmdExcel_Click();
    QCOMPARE(f.value("select DocumentType from TblExporttoExcel").toInt(), 1);
    const QString sql = f.value("select DocumentSql from TblExporttoExcel").toString();
    QVERIFY(sql.contains("[Index]"));
    QStringList handed;
    // The stored statement is run exactly as it was written, the way a reader of the table would
    // have to use it.
    for (const QVariantList& r : DbConnection.query(sql).rows())
        handed << r.value(0).toString();
    QCOMPARE(handed, QStringList({"dc3", "dc1"}));   // the product without a unit row is left out

    // An album or offer hands over its source document; without one, nothing.
    const struct { const char* project; const char* source; int document; } cases[] = {
        {"pk4", "", 0}, {"pk4", "7", 2}, {"pk2", "of'1", 3}};
    for (const auto& c : cases) {
        // The table is emptied for each case, so a row found afterwards can only come from this
        // press.
        DbConnection.execute("delete from TblExporttoExcel");
        DbConnection.execute("update Project set Typeid = ? where IdProject = ?", {c.source, c.project});
        // Starts each case from document 0, so that an ExportSql left by an earlier press can't
        // pass for this one's.
        ExportDocument(0, QVariant());
        QVERIFY(w.SelectPresentation(c.project));
        w.SSCmdExcel_Click();
        // An empty source expects an empty statement and no row. The album with source 7 becomes
        // document 2, and the offer becomes document 3, with an apostrophe in its source to test
        // quoting again.
        QCOMPARE(ExportSql(), c.document ? DocumentSql(c.document, c.source) : QString());
        if (!c.document)
            QCOMPARE(f.count("TblExporttoExcel"), 0);
    }
}

void TestManager::endedSpreadsheetProgramIsCollected()
{
    // The spreadsheet button starts the spreadsheet program (a stand-in that
    // notes its process id and ends). Once it has ended no defunct process is
    // left: it is waited for. This test process adopts any process orphaned
    // below it, so a program left to others would stay defunct here.
    ProjActionsFixture f;
    struct ProgramFolder {
        QByteArray old = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
        ~ProgramFolder() { qputenv("ZOMELEKALTO_PROGRAM_DIR", old); }
    } restore;
    const QString folder = QDir(f.env().drive()).filePath("prog");
    QVERIFY(QDir().mkpath(folder));
    qputenv("ZOMELEKALTO_PROGRAM_DIR", folder.toUtf8());
    const QString marker = QDir(f.env().drive()).filePath("started");
    QFile stub(SpreadsheetProgramPath());
    QVERIFY(stub.open(QIODevice::WriteOnly));
    // The script writes its process id to a side file and then renames it. A rename shows the file
    // whole or not at all, so once the marker exists the id in it is complete.
    stub.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.part' && mv '%1.part' '%1'\n").arg(marker).toUtf8());
    // Linux refuses to execute a file that is still open for writing, so the script must be closed
    // before the button is pressed.
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Adopter {
        // Makes this process the parent of descendants whose own parent has ended, until the
        // destructor switches it off.
        Adopter() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
        ~Adopter() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } adopter;

    // The product needs a matching unit row, or the hand-over would leave it out, as handOver
    // shows.
    f.insert("TblUnitOfMeasure", {{"Id", 1}, {"UnitofM", "Pcs"}});
    DbConnection.execute("update tblPictures set ItemUnit = 1");
    f.managed("p6", "Supplement", 6, {"dc1"});
    FrmProjActions w;
    w.show();
    QVERIFY(w.SelectPresentation("p6"));
    QTest::mouseClick(w.SSCmdExcel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 60000);
    QFile m(marker);
    QVERIFY(m.open(QIODevice::ReadOnly));
    // echo ends the id with a newline, which is trimmed so that it can be used in the path below.
    const QByteArray pid = m.readAll().trimmed();
    // toInt() gives 0 for text that isn't a number, so this keeps a bad marker from being turned
    // into a path that proves nothing.
    QVERIFY(pid.toInt() > 0);
    // Gone from the process table, not defunct in it.
    const QString entry = QStringLiteral("/proc/%1").arg(QString::fromLatin1(pid));
    // An ended process keeps its entry until its parent has waited for it, so only collection
    // makes the entry vanish. The macro runs the event loop between tries, which gives the
    // program's end a chance to be handled.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(entry), 60000);
}

// The expected text is in dump()'s form, one dot per level. Product dc3 lies in A11 and brings in
// its parents A1 and A, giving "allimgs|A|.A1|..A11". An empty text means that even the "allimgs"
// node is missing.
void TestManager::treeShapes_data()
{
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QString>("tree");
    QTest::newRow("level 1 products") << QStringList{"dc1", "dc5"} << "allimgs|A|B";
    QTest::newRow("only a grandchild") << QStringList{"dc3"} << "allimgs|A|.A1|..A11";
    QTest::newRow("level 2 keeps its parent") << QStringList{"dc2"} << "allimgs|A|.A1";
    QTest::newRow("four levels deep: no tree") << QStringList{"dc4"} << "";
    QTest::newRow("root category: no tree") << QStringList{"dc6"} << "";
    // All six products are in, yet the tree is no larger than for levels one to three: dc4, four
    // levels deep, and dc6, in the root, add no node.
    QTest::newRow("every level") << QStringList{"dc1", "dc2", "dc3", "dc4", "dc5", "dc6"} << "allimgs|A|.A1|..A11|B";
}

void TestManager::treeShapes()
{
    QFETCH(QStringList, products);
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, products);
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    QTEST(ProjActionsFixture::dump(w.TVCategory), "tree");
    // Filling the tree selects no category, so no node key may be set until the user clicks one.
    QVERIFY(w.msNodeKey.isEmpty());
    for (QTreeWidgetItemIterator it(w.TVCategory); *it; ++it)
        QVERIFY((*it)->childCount() == 0 || (*it)->isExpanded());
}

// Covers a collection with a parent, a collection id the catalogue doesn't know, and the clearing
// of both trees.
void TestManager::collectionTree()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1", "dc2"});
    f.managed("pz", "Other", 1, {"dc1"});
    f.filed("pk", "K1", "dc2");
    f.filed("pz", "ZZ", "dc1");   // a collection the catalogue no longer has
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    QCOMPARE(ProjActionsFixture::dump(w.collectionTree), QStringLiteral("allimgs|K|.K1"));
    // Only collections that hold products themselves are in this list. K is in the tree merely as
    // the parent of K1.
    QCOMPARE(w.ProjCollectionArr, QStringList{"K1"});
    QVERIFY(w.SSIndexTab1->isTabVisible(1));
    // The two calls answer different questions about K: it has a child with products filed in it,
    // but nothing is filed in K itself.
    QVERIFY(w.GetChildRecord1("K"));
    QVERIFY(!w.chkCollectionexistence("K"));
    QVERIFY(w.SelectPresentation("pz"));
    // The tab depends on there being filed products at all, the tree on collections that still
    // exist. With the unknown "ZZ" the tab is shown and the tree is empty.
    QVERIFY(w.SSIndexTab1->isTabVisible(1));
    QCOMPARE(w.collectionTree->topLevelItemCount(), 0);
    // A kind folder empties both trees and hides the tab.
    QVERIFY(ProjActionsFixture::select(w.treeviewCatalogs, "1type"));
    w.treeviewCatalogs_NodeClick(w.treeviewCatalogs->currentItem());
    QVERIFY(!w.SSIndexTab1->isTabVisible(1));
    QCOMPARE(w.SSIndexTab1->currentIndex(), 0);
    // Adding the two counts checks both trees at once, since neither can be negative.
    QCOMPARE(w.TVCategory->topLevelItemCount() + w.collectionTree->topLevelItemCount(), 0);
}

// Runs the statements the thumbnail pane would use and compares the product ids for categories and
// for collections.
void TestManager::paneQuery()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1", "dc2", "dc3", "dc5"});
    f.managed("pz", "Other", 1, {"dc1"});
    DbConnection.execute("update tblPictures set Flag = -1 where IDPict = 'dc5'");
    // Product dc1 is filed in both K and K1 to provoke a duplicate, and dc3 is filed in K by the
    // other presentation, so it must not turn up for pk.
    f.filed("pk", "K", "dc1");
    f.filed("pk", "K1", "dc1");
    f.filed("pk", "K1", "dc2");
    f.filed("pz", "K", "dc3");
    // The result is sorted, so the order of the pane is not tested here. Duplicates are kept and
    // would make a comparison fail.
    auto run = [](const QString& key, bool collection) {
        const PaneQuery q = ThumbsQuery("pk", key, collection);
        QStringList out;
        for (const QVariantList& r : DbConnection.query(q.sql, q.params).rows())
            out << r.value(0).toString();
        out.sort();
        return out;
    };
    QCOMPARE(run("allimgs", false), QStringList({"dc1", "dc2", "dc3"}));   // flagged products never listed
    QCOMPARE(run("A", false), QStringList{"dc1"});                         // the category itself only
    QCOMPARE(run("allimgs", true), QStringList({"dc1", "dc2"}));           // each product once
    QCOMPARE(run("K1", true), QStringList({"dc1", "dc2"}));
    // A product deleted from the catalogue keeps its rows here; the pane leaves it out.
    AdminMode = true;
    // The delete touches the catalogue but not the presentation's Images row, as the next check
    // shows, so the pane's query itself has to leave dc2 out.
    QVERIFY(DeleteProducts("dc2"));
    QCOMPARE(f.count("Images", "ProjectId = 'pk' AND PictId = 'dc2'"), 1);
    QCOMPARE(run("allimgs", false), QStringList({"dc1", "dc3"}));
    QCOMPARE(run("K1", true), QStringList{"dc1"});
}

// Each row removes one node and lists what must be left in the presentation and in its
// collections. Removing categories takes products out of both; removing collections touches only
// the collection rows.
void TestManager::groupRemoval_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("images");        // left in the presentation
    QTest::addColumn<QStringList>("collections");   // "collection:product" left

    const QStringList all = {"dc1", "dc2", "dc3", "dc4", "dc5", "dc6", "dc7"};
    // In the order the test's query returns: the digit 1 sorts before the colon, so "K1:dc2" comes
    // ahead of "K:dc1".
    const QStringList filed = {"K1:dc2", "K:dc1", "L:dc5"};
    const QString withCollections = QStringLiteral("Selected category group contain products");
    // From A, the products of A, A1 and A11 go, that is dc1 to dc3, and their collection rows with
    // them. Product dc4 in A111 lies three levels below A and stays.
    QTest::newRow("sub-category filed: two levels go") << 1 << 0 << "A" << true << withCollections
                                                       << QStringList{"dc4", "dc5", "dc6", "dc7"} << QStringList{"L:dc5"};
    // A111 is a direct child of A11, so here dc4 goes along with dc3. Neither is filed in a
    // collection, so those rows stay as they were.
    QTest::newRow("sub-categories, none filed") << 1 << 0 << "A11" << true
                                                << "If selected category contain sub groups then its sub groups are also deleted. Are you sure about deletion of selected category?"
                                                << QStringList{"dc1", "dc2", "dc5", "dc6", "dc7"} << filed;
    QTest::newRow("no sub-category, not filed") << 6 << 0 << "C" << true << "Are you sure about deletion of selectedcategory?"
                                                << QStringList{"dc1", "dc2", "dc3", "dc4", "dc5", "dc6"} << filed;
    QTest::newRow("all items") << 7 << 0 << "allimgs" << true << withCollections << QStringList{} << QStringList{};
    QTest::newRow("answered no") << 1 << 0 << "A" << false << withCollections << all << filed;
    // Products dc1 and dc2 leave the collections K and K1 but stay in the presentation.
    QTest::newRow("collection with its sub-collection") << 1 << 1 << "K" << true
                                                        << "Upon deletion of selected category, all sub categories, included products and category products included in special collection groups are also going to be removed for this presentation. Are you sure to delete?"
                                                        << all << QStringList{"L:dc5"};
    QTest::newRow("collection all items") << 1 << 1 << "allimgs" << true << "Upon deletion" << all << QStringList{};
    // For this kind the action asks nothing and removes nothing, even with a Yes waiting.
    QTest::newRow("eAlbum: nothing") << 4 << 0 << "A" << true << "" << all << filed;
}

// Gives two presentations the same products and collection rows, removes a node from one, and
// checks that the other keeps all of its rows.
void TestManager::groupRemoval()
{
    QFETCH(int, kind);
    QFETCH(int, tab);
    QFETCH(QString, node);
    ProjActionsFixture f;
    // Category C has no product in the fixture; dc7 gives it one, so there is a group without
    // sub-categories to remove.
    f.product("dc7", "C", "P7");
    const QStringList all = {"dc1", "dc2", "dc3", "dc4", "dc5", "dc6", "dc7"};
    for (const QString& p : {QStringLiteral("pk"), QStringLiteral("pz")}) {
        f.managed(p, p, p == "pk" ? kind : 1, all);
        f.filed(p, "K", "dc1");
        f.filed(p, "K1", "dc2");
        f.filed(p, "L", "dc5");
    }
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    QTreeWidget* tree = tab == 0 ? w.TVCategory : w.collectionTree;
    // The tab is switched before the node is clicked, so that the action works on the tree the row
    // means.
    w.SSIndexTab1->setCurrentIndex(tab);
    QVERIFY(ProjActionsFixture::select(tree, node));
    tab == 0 ? w.TVCategory_NodeClick(tree->currentItem()) : w.collectionTree_NodeClick(tree->currentItem());
    QFETCH(bool, yes);
    f.prompts().answer(yes ? zk::MsgResult::Yes : zk::MsgResult::No);
    w.CmdAction_Click(3);
    QFETCH(QString, question);
    // When no question is expected the scripted answer stays unused, so the count of prompts must
    // be zero.
    if (question.isEmpty())
        QCOMPARE(f.prompts().count(), 0);
    else
        QVERIFY2(f.prompts().lastMessage().startsWith(question), qPrintable(f.prompts().lastMessage()));
    QTEST(f.ids("Images", "ProjectId", "pk", "PictId"), "images");
    QStringList left;
    for (const QVariantList& r : DbConnection.query("select CollectionId || ':' || Pictid from tblProjectCollection where ProjectId = 'pk' order by 1").rows())
        left << r.value(0).toString();
    QTEST(left, "collections");
    QCOMPARE(f.ids("Images", "ProjectId", "pz", "PictId"), all);
    QCOMPARE(f.count("tblProjectCollection", "ProjectId = 'pz'"), 3);
    // The pane must not go on showing thumbnails of the node that was acted on, whatever the
    // answer was.
    QCOMPARE(w.Pane->ItemCount(), 0);
}

// Removes single products, first under the categories, where products leave the presentation, then
// under the collections, where they only leave the collections.
void TestManager::itemRemoval()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1", "dc2", "dc5", "dc6"});
    f.filed("pk", "K", "dc1");
    f.filed("pk", "L", "dc5");
    for (const char* id : {"dc1", "dc2", "dc5", "dc6"})
        writeThumb(f, id);
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    QVERIFY(ProjActionsFixture::select(w.TVCategory, "allimgs"));
    w.TVCategory_NodeClick(w.TVCategory->currentItem());
    QCOMPARE(w.Pane->ItemCount(), 4);
    w.CmdAction_Click(4);   // nothing selected: nothing asked, nothing removed
    QCOMPARE(f.prompts().count(), 0);
    // Product dc1 is also filed in collection K, dc6 in none, so only dc1 should bring up the
    // second question.
    selectItems(w, {"dc1", "dc6"});
    // Yes to the removal, No for the product that is also in a collection.
    f.prompts().answer(zk::MsgResult::Yes);
    // Answers are used in the order they were queued: the first goes to the removal as a whole,
    // this one to the question about dc1. As a result dc6 is removed and dc1 stays.
    f.prompts().answer(zk::MsgResult::No);
    w.CmdAction_Click(4);
    QCOMPARE(f.prompts().messages().size(), 2);
    QCOMPARE(f.prompts().messages().at(1),
             QStringLiteral("productP1 also included in special collection. Are you sure about the deletion of this images"));
    QCOMPARE(f.ids("Images", "ProjectId", "pk", "PictId"), QStringList({"dc1", "dc2", "dc5"}));
    QCOMPARE(w.Pane->ItemTags(), QStringList({"dc1", "dc2", "dc5"}));
    // The ids kept for paging must close up as well. The fourth place, which held a product
    // before, is now empty.
    QCOMPARE(w.Pane->Pages.PageIds(1).mid(0, 4), QStringList({"dc1", "dc2", "dc5", ""}));

    // Under a collection: out of the collections only, no per-product question.
    w.SSIndexTab1->setCurrentIndex(1);
    QVERIFY(ProjActionsFixture::select(w.collectionTree, "allimgs"));
    w.collectionTree_NodeClick(w.collectionTree->currentItem());
    selectItems(w, {"dc1"});
    // Drops the two earlier prompts, so the count below covers only the removal under the
    // collection.
    f.prompts().clear();
    f.prompts().answer(zk::MsgResult::Yes);
    w.CmdAction_Click(4);
    QCOMPARE(f.prompts().count(), 1);
    // The row that filed dc1 in K is gone and the one that filed dc5 in L stays, while the
    // presentation keeps both products.
    QCOMPARE(f.ids("tblProjectCollection", "ProjectId", "pk", "Pictid"), QStringList{"dc5"});
    QCOMPARE(f.ids("Images", "ProjectId", "pk", "PictId"), QStringList({"dc1", "dc2", "dc5"}));
}

// The category tree is rebuilt after an item is removed, and only this presentation's products may
// decide which categories it shows.
void TestManager::itemRemovalRebuildsForThisPresentationOnly()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1", "dc5"});
    f.managed("pz", "Other", 1, {"dc5"});
    writeThumb(f, "dc5");
    FrmProjActions w;
    QVERIFY(w.SelectPresentation("pk"));
    QVERIFY(ProjActionsFixture::select(w.TVCategory, "B"));
    w.TVCategory_NodeClick(w.TVCategory->currentItem());
    selectItems(w, {"dc5"});
    f.prompts().answer(zk::MsgResult::Yes);
    w.CmdAction_Click(4);
    // Another presentation still holds dc5, yet this one no longer has a product in B.
    QCOMPARE(ProjActionsFixture::dump(w.TVCategory), QStringLiteral("allimgs|A"));
    QCOMPARE(f.ids("Images", "ProjectId", "pz", "PictId"), QStringList{"dc5"});
}

int main(int argc, char** argv)
{
    // Has to come first: the child makes its own application object, and the test library would
    // not know this argument.
    if (argc == 3 && std::strcmp(argv[1], "--publish-and-hold") == 0)
        return PublishAndHold(argc, argv);
    QApplication app(argc, argv);
    // Fixes the font resolution, so text and window sizes don't vary with the screen the tests run
    // on.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_manager.moc"
