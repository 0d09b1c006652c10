// Slide shows outside a run (trade-show generator, quick slide show), the
// magnifying map view and the virtual viewer.
#include "../publishing/PublishFixture.h"
#include "PinnedLocale.h"
#include "../support/NumberLocales.h"

#include "core/SharedState.h"
#include "publishing/FrmMapEditor.h"
#include "publishing/MapViews.h"
#include "publishing/SlideShowFolders.h"

#include <QDir>
#include <QGraphicsView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

using namespace zk::publishing;

namespace {

// An unopenable file gives an empty string instead of an error, so a page that was not written
// shows up as a failed comparison in the calling test.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A library product: picture in the data folder, library thumbnail in Th_Images.
void libraryProduct(PublishFixture& fx, const QString& id, const QString& file, bool thumb, const QVariantMap& more = {})
{
    fx.writePicture(QDir(DataFolderPath).filePath(file), 200, 150);
    // Everything before the last dot: "dc1.jpg" gives "dc1". A name without a dot has no such
    // part, so "noext" gives an empty base and its thumbnail is written as Th_Images/.jpg.
    const QString base = file.section(QLatin1Char('.'), 0, -2);
    if (thumb)
        fx.writePicture(QDir(DataFolderPath).filePath(QStringLiteral("Th_Images/") + base + QStringLiteral(".jpg")), 60, 45);
    QVariantMap row{{"IDPict", id}, {"CatId", "Root"}, {"ItemCode", "C" + id}, {"ItemName", "Name " + id},
                    {"PictFileName", file}, {"OFileName", file}, {"Flag", 0}, {"itemactive", -1}, {"Class", 0}};
    // Keys in more replace the defaults above, so a test can change a column such as SequenceI or
    // CatId without repeating the whole row.
    row.insert(more);
    fx.insert(QStringLiteral("tblPictures"), row);
}

// Swaps the page opener for one that only records the path, and puts the whole service table back
// on destruction. The copy in saved is taken before the constructor body changes anything. The
// recorder captures this, so the guard has to stay where it was built. Tests may replace further
// services after creating the guard, because the restored copy covers those too.
struct ServicesGuard {
    SlideShowServices saved = SlideServices();
    QStringList opened;
    ServicesGuard() { SlideServices().OpenPage = [this](const QString& f) { opened << f; }; }
    ~ServicesGuard() { SlideServices() = saved; }
};

}  // namespace

// Qt Test calls the private slots one after another, with initTestCase first, and runs a slot once
// for each row of its _data partner. The tests share process-wide state such as CurrentProductId,
// CallerFormTag and the service table, so each one builds its own PublishFixture and sets what it
// depends on. Dialog answers are queued on the fixture before the action that asks for them.
class TestSlideTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shrinkFactor_data();
    void shrinkFactor();
    void magnifierPageAndSupportFiles();
    void magnifierClipFollowsADrag();
    void quickShowQuery_data();
    void quickShowQuery();
    void quickShowOnThisComputer();
    void quickShowSavedFolder();
    void tradeShowFolder();
    void tradeShowRefusals();
    void viewerStripLayout();
    void viewerStampsUndoRedo();
    void viewerNewAsksBeforeClearing();
    void viewerSaveAndExports();
    void viewerCancelOnClosingKeepsIt();
    void exportFileName_data();
    void exportFileName();
};

// The texts below are written as a C desktop shows them.
void TestSlideTools::initTestCase()
{
    PinCLocale();
}

void TestSlideTools::shrinkFactor_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("factor");
    // Widths under 500 give a fixed 5. From 500 on the rows match width / 200 rounded to nearest,
    // with halves going to the even number: 500 is 2.5 and gives 2, 700 is 3.5 and gives 4, 900 is
    // 4.5 and gives 4.
    for (const auto& [w, f] : QList<QPair<int, int>>{{0, 5}, {300, 5}, {499, 5}, {500, 2}, {640, 3}, {700, 4},
                                                      {900, 4}, {1000, 5}, {1200, 6}, {1234, 6}, {2000, 10}})
        QTest::newRow(qPrintable(QString::number(w))) << w << f;
}

void TestSlideTools::shrinkFactor()
{
    QFETCH(int, width);
    QFETCH(int, factor);
    QCOMPARE(MagnifierShrinkFactor(width), factor);
}

void TestSlideTools::magnifierPageAndSupportFiles()
{
    PublishFixture fx;
    fx.insert(QStringLiteral("tblPictures"),
              {{"IDPict", "dc1"}, {"ItemCode", "A-1"}, {"PictFileName", "dc1.jpg"}, {"ImgMapFName", "map1.jpg"}});
    fx.insert(QStringLiteral("tblPictures"), {{"IDPict", "dc2"}, {"ItemCode", "B"}, {"ImgMapFName", ""}});
    fx.writePicture(QDir(DataFolderPath).filePath(QStringLiteral("MappingImgs/map1.jpg")), 1200, 800);
    QStringList shown;
    auto saved = MagnifierPresenter();
    // Takes the place of the real window, so the test sees the arguments without anything opening.
    // The lambda refers to the local list shown, which is why the earlier presenter is kept in
    // saved and put back at the end.
    MagnifierPresenter() = [&shown](const QString& caption, const QString& path, int shrink) {
        shown << QStringLiteral("%1|%2|%3").arg(caption, QFileInfo(path).fileName()).arg(shrink);
    };
    const QDir work(WorkFolderPath);
    // A leftover page planted beforehand; the showing of dc1 has to remove it. writeFile is given
    // a path relative to the fixture's drive, hence the conversion.
    fx.env().writeFile(QDir(fx.env().drive()).relativeFilePath(work.filePath(QStringLiteral("tempmapimg.htm"))), "old");
    ShowMagnifyingMapView(QStringLiteral("dc2"));   // no map picture: nothing
    ShowMagnifyingMapView(QStringLiteral("nope"));
    QVERIFY(shown.isEmpty());
    ShowMagnifyingMapView(QStringLiteral("dc1"));
    // The map picture is 1200 wide, and 1200 / 200 gives the shrink factor 6. The caption is the
    // item code, not the product id.
    QCOMPARE(shown, QStringList{QStringLiteral("A-1|map1.jpg|6")});
    QVERIFY(!work.exists(QStringLiteral("tempmapimg.htm")));
    QVERIFY(work.exists(QStringLiteral("jsfiles/utilmapzoomer.js")));
    QVERIFY(work.exists(QStringLiteral("dragimg.gif")));
    const QString page = readFile(work.filePath(QStringLiteral("temppreview.htm")));
    const QString map = QDir(DataFolderPath).filePath(QStringLiteral("MappingImgs/map1.jpg"));
    // The page is compared as a whole, including its CRLF line ends, so a change in markup,
    // spacing or letter case fails here. The factor 6 appears again as shrinkfactor, and the
    // picture is addressed by its full path in the data folder.
    QCOMPARE(page, QStringLiteral("<html>\r\n<head><meta charset=\"utf-8\">\r\n<TITLE>Special Magnifying View </TITLE>\r\n</HEAD>\r\n"
                                  "<BODY style=\"width:100%;overflow-x:hidden;overflow-y:scroll\">\r\n<SCRIPT>\r\n"
                                  "var shrinkfactor = 6\r\nvar thumbleft = 10\r\nvar thumbtop = 30\r\n"
                                  "var largeleft = 300\r\nvar largetop = 30\r\nvar clipwidth = 400\r\n"
                                  "var clipheight = 300\r\n</SCRIPT>\r\n<SCRIPT SRC='jsfiles/utilmapzoomer.js'></SCRIPT>\r\n"
                                  "<DIV style='position:absolute;visibility:hidden;' ID='large'>\r\n"
                                  "<IMG NAME='largepic' SRC='")
                       + map
                       + QStringLiteral("'></DIV>\r\n<DIV style='position:absolute;' ID='thumb'></DIV>\r\n"
                                        "<DIV style='position:absolute;' ID='dragimg'></DIV>\r\n</BODY></HTML>\r\n"));
    // A second showing copies nothing again and rewrites the page.
    QFile::remove(work.filePath(QStringLiteral("temppreview.htm")));
    // The script is overwritten with a marker text. If the second showing copied the support file
    // again, the marker would be gone, while the deleted page must come back.
    QFile f(work.filePath(QStringLiteral("jsfiles/utilmapzoomer.js")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("mine");
    f.close();
    ShowMagnifyingMapView(QStringLiteral("dc1"));
    QCOMPARE(readFile(work.filePath(QStringLiteral("jsfiles/utilmapzoomer.js"))), QStringLiteral("mine"));
    QVERIFY(work.exists(QStringLiteral("temppreview.htm")));
    MagnifierPresenter() = saved;
}

void TestSlideTools::magnifierClipFollowsADrag()
{
    PublishFixture fx;
    const QString map = fx.writePicture(QDir(DataFolderPath).filePath(QStringLiteral("MappingImgs/m.jpg")), 2000, 1000);
    // With factor 10 the 2000 by 1000 picture is shown reduced to 200 by 100, and the 400 by 300
    // clip corresponds to a box of 40 by 30 on it.
    MagnifierWindow w(QStringLiteral("A-1"), map, 10);
    QVERIFY(w.isLoaded());
    QCOMPARE(w.clipRect(), QRectF(0, 0, 400, 300));
    w.show();
    QGraphicsView* reduced = w.findChild<QGraphicsView*>(QStringLiteral("thumb"));
    QVERIFY(reduced);
    QWidget* port = reduced->viewport();
    // The middle of the 40 by 30 box in its starting place, converted from scene to viewport
    // coordinates because mouse events are sent to the viewport.
    const QPoint start = reduced->mapFromScene(QPointF(20, 15));
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    // A move is not caused by a button change, so the button is NoButton, while the buttons state
    // says that the left one is held. That state is what makes the event a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(50, 30)), port->mapToGlobal(QPointF(start + QPoint(50, 30))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, start + QPoint(50, 30));
    // The box moved by 50 and 30 reduced pixels, and times 10 that is 500 and 300 in the full
    // picture. The clip keeps its size.
    QCOMPARE(w.clipRect(), QRectF(500, 300, 400, 300));
    w.moveBoxTo(QPointF(5000, 5000));   // kept inside the picture
    // The furthest corner that still leaves a full clip: 2000 - 400 = 1600 and 1000 - 300 = 700.
    QCOMPARE(w.clipRect(), QRectF(1600, 700, 400, 300));
}

// Each row gives the source code, the name of the active child window, whether the query applies,
// and the expected ids. Sources in lower case show that case does not matter. The ids of rows that
// do not apply are not compared, because the test stops before running a query.
void TestSlideTools::quickShowQuery_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("active");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("EC") << "ec" << "" << true << QStringList{"dc1", "dc2", "dc3", "dc5"};
    QTest::newRow("SC in browser") << "SC" << "frmMain" << true << QStringList{"dc1"};
    QTest::newRow("SC elsewhere") << "SC" << "frmMainSearch" << false << QStringList{};
    QTest::newRow("SCSC elsewhere") << "SCSC" << "frmMainSearch" << true << QStringList{"dc1", "dc2"};
    // The order counts here: dc5 has the CoName "a" and dc2 has "b", so dc5 comes first although
    // its SequenceI is higher. dc4 is in the enquiry too but is inactive and drops out.
    QTest::newRow("SCI") << "SCI" << "" << true << QStringList{"dc5", "dc2"};
    QTest::newRow("SA elsewhere") << "SA" << "frmMain" << false << QStringList{};
    // dc9 exists as an album item without a row in tblPictures, so the album query has to find it
    // through AlbumItem alone.
    QTest::newRow("SA") << "sa" << "FrmAlbumAll" << true << QStringList{"dc9"};
    QTest::newRow("unknown") << "XX" << "frmMain" << false << QStringList{};
}

void TestSlideTools::quickShowQuery()
{
    QFETCH(QString, source);
    QFETCH(QString, active);
    QFETCH(bool, applies);
    QFETCH(QStringList, ids);
    PublishFixture fx;
    fx.addCategory(QStringLiteral("A"), QStringLiteral("Root"), QStringLiteral("A"));
    fx.addCategory(QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("A1"));
    // Adds an active product whose CoName is derived from its id, dc1 becoming "z1". Entries in
    // more override this, which is how dc2 and dc5 get names that sort differently from their
    // sequence.
    auto product = [&](const QString& id, const QString& cat, int seq, const QVariantMap& more) {
        QVariantMap row{{"IDPict", id}, {"CatId", cat}, {"SequenceI", seq}, {"CoName", QString(id).replace("dc", "z")},
                        {"itemactive", -1}, {"Flag", 0}, {"Class", 0}};
        row.insert(more);
        fx.insert(QStringLiteral("tblPictures"), row);
    };
    product(QStringLiteral("dc1"), QStringLiteral("A"), 1, {});
    product(QStringLiteral("dc2"), QStringLiteral("A1"), 2, {{"CoName", "b"}});
    // Class -1 keeps dc3 out of the subcategory result (SCSC), while EC still returns it.
    product(QStringLiteral("dc3"), QStringLiteral("A1"), 3, {{"Class", -1}});
    // Inactive, so no expected list contains dc4, although it lies in the selected category A.
    product(QStringLiteral("dc4"), QStringLiteral("A"), 4, {{"itemactive", 0}});
    product(QStringLiteral("dc5"), QStringLiteral("Root"), 5, {{"CoName", "a"}});
    fx.insert(QStringLiteral("Enquiry"), {{"PictId", "dc2"}});
    fx.insert(QStringLiteral("Enquiry"), {{"PictId", "dc4"}});
    fx.insert(QStringLiteral("Enquiry"), {{"PictId", "dc5"}});
    fx.insert(QStringLiteral("AlbumItem"), {{"AlbumId", 7}, {"PictId", "dc9"}});
    ServicesGuard guard;
    // The services are replaced after the guard was created, so its destructor undoes these three
    // as well. The window name is captured by value.
    SlideServices().ActiveChildName = [active] { return active; };
    SlideServices().SelectedCategoryTag = [] { return QStringLiteral("A"); };
    SlideServices().SelectedAlbumId = [] { return QVariant(7); };
    QString sql;
    zk::Params params;
    QCOMPARE(QuickSlideShowQuery(source, sql, params), applies);
    // The function has declined the source, so there is no statement to run.
    if (!applies)
        return;
    QStringList got;
    const zk::Recordset rs = fx.db().query(sql, params);
    // The result may carry the product id as IDPict or as PictId, depending on the source, so the
    // column is looked up by name.
    for (const QVariantList& row : rs.rows())
        got << row.value(rs.fieldIndex(rs.hasField("IDPict") ? "IDPict" : "PictId")).toString();
    // The row order for EC is not part of this check, so the ids are sorted before comparing. For
    // the other sources the order is compared as it comes.
    if (source.toUpper() == QLatin1String("EC"))
        got.sort();
    QCOMPARE(got, ids);
}

void TestSlideTools::quickShowOnThisComputer()
{
    PublishFixture fx;
    libraryProduct(fx, QStringLiteral("dc1"), QStringLiteral("dc1.jpg"), true);
    libraryProduct(fx, QStringLiteral("dc2"), QStringLiteral("dc2.jpg"), false);      // no thumbnail: left out
    libraryProduct(fx, QStringLiteral("dc3"), QStringLiteral("noext"), true);         // reported and left out
    ServicesGuard guard;
    // Yes shows the pages on this computer; No, used in the next test, saves them to a folder.
    fx.prompts().answer(zk::MsgResult::Yes);
    // The parent of the data folder. The page and its script are written there, beside the data
    // and not inside it.
    const QString root = QFileInfo(DataFolderPath).absolutePath();
    // A file of this name is planted first, and its text must survive: an existing spectrum.png is
    // not overwritten.
    fx.env().writeFile(QDir(fx.env().drive()).relativeFilePath(root + QStringLiteral("/spectrum.png")), "kept");
    MakeSlideShow(QStringLiteral("EC"));
    QCOMPARE(guard.opened, QStringList{root + QStringLiteral("/slide.htm")});
    const QString page = readFile(root + QStringLiteral("/slide.htm"));
    // On this computer the entry points at the library files by full path, picture and thumbnail
    // parted by a semicolon. The text is item code and name. The closing select tag directly after
    // it proves that neither dc2 nor dc3 follows.
    const QString option = QStringLiteral("<option value=\"") + DataFolderPath + QStringLiteral("/dc1.jpg;")
                           + DataFolderPath + QStringLiteral("/Th_Images/dc1.jpg\">Cdc1 Name dc1\r\n</select>");
    QVERIFY2(page.contains(option), qPrintable(page));
    QVERIFY(page.startsWith(QStringLiteral("<html><meta charset=\"utf-8\">\r\n<title></title>\r\n<body bgcolor=white text=black link=yellow "
                                           "alink=orange vlink=red>\r\n<div id=data")));
    QVERIFY(page.endsWith(QStringLiteral("</div>\r\n<script src=jsviewer.js></script>\r\n</body>\r\n</html>\r\n")));
    QVERIFY(QFileInfo(root + QStringLiteral("/jsviewer.js")).isFile());
    QCOMPARE(readFile(root + QStringLiteral("/spectrum.png")), QStringLiteral("kept"));
    QVERIFY(fx.prompts().messages().join('\n').contains(QStringLiteral("noext")));
}

void TestSlideTools::quickShowSavedFolder()
{
    PublishFixture fx;
    libraryProduct(fx, QStringLiteral("dc1"), QStringLiteral("dc1.jpg"), true);
    libraryProduct(fx, QStringLiteral("dc2"), QStringLiteral("dc2.jpg"), false);
    ServicesGuard guard;
    const QString dest = QDir(fx.env().drive()).filePath(QStringLiteral("dest"));
    QDir().mkpath(dest);
    // No leads to the question for a folder, so the folder answer must be queued as well.
    fx.prompts().answer(zk::MsgResult::No);
    fx.prompts().answerFolder(dest);
    MakeSlideShow(QStringLiteral("EC"));
    // The show goes into a new folder of its own inside the chosen one. Its name holds the date
    // and time, so the test checks the pattern and reads the real name from disk.
    const QStringList made = QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^SlidShow-\\d\\d-[A-Z][a-z]{2}-\\d{4}-\\d\\d-\\d\\d-\\d\\d-(AM|PM)$"))
                .match(made.first())
                .hasMatch());
    const QDir show(QDir(dest).filePath(made.first() + QStringLiteral("/slideshow")));
    QVERIFY(show.exists(QStringLiteral("dc1.jpg")) && show.exists(QStringLiteral("thumbs/dc1.jpg")));
    QVERIFY(!show.exists(QStringLiteral("dc2.jpg")));
    QVERIFY(show.exists(QStringLiteral("jsviewer.js")) && show.exists(QStringLiteral("spectrum.png")));
    // The launcher may be absent from the program folder. Comparing the two results covers both
    // cases: it is copied exactly when there is one to copy.
    QVERIFY(QFileInfo(QDir(dest).filePath(made.first() + QStringLiteral("/start.exe"))).isFile()
            == QFileInfo(QDir(fx.env().programFolder()).filePath(QStringLiteral("jsfiles/start.exe"))).isFile());
    const QString page = readFile(show.filePath(QStringLiteral("slide.htm")));
    QVERIFY(page.startsWith(QStringLiteral("<html><meta charset=\"utf-8\">\r\n<title>Acme &amp; Sons</title>\r\n<body bgcolor=black")));
    // The saved page uses paths relative to itself, with the thumbnails under thumbs, so the
    // folder still works after being copied elsewhere.
    QVERIFY(page.contains(QStringLiteral("<option value=\"dc1.jpg;thumbs/dc1.jpg\">Cdc1 Name dc1\r\n</select>")));
    QCOMPARE(guard.opened, QStringList{show.filePath(QStringLiteral("slide.htm"))});
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("The slide show can be distributed")));
}

void TestSlideTools::tradeShowFolder()
{
    PublishFixture fx;
    // A real file is needed, because the generator copies the music named in MusicOpt to t_files.
    const QString music = fx.env().writeFile(QStringLiteral("sounds/theme.mid"), "MThd");
    fx.setSettings({{"Music", -1}, {"MusicOpt", music}});
    libraryProduct(fx, QStringLiteral("dc1"), QStringLiteral("Blue Vase.JPG"), true);
    // No picture file is written for gone.jpg. dc2 stands first in the project, so the test also
    // shows that a missing picture does not stop the products after it.
    fx.insert(QStringLiteral("tblPictures"), {{"IDPict", "dc2"}, {"PictFileName", "gone.jpg"}, {"ItemCode", "X"}});
    fx.insert(QStringLiteral("Images"), {{"ProjectId", fx.projectId()}, {"PictId", "dc2"}, {"[Index]", 1}});
    fx.insert(QStringLiteral("Images"), {{"ProjectId", fx.projectId()}, {"PictId", "dc1"}, {"[Index]", 2}});
    CurrentProjectType = 1;
    CurrentProjectId = fx.projectId();
    // These globals must be set before the window is built: the constructor reads them to
    // preselect the project, and it empties CallerFormTag afterwards.
    CallerFormTag = QStringLiteral("ProjMang");
    ServicesGuard guard;
    FrmSshowGenerator w;
    QVERIFY(w.OptProject->isChecked());
    QCOMPARE(w.CombSelProj->currentIndex(), 0);
    QVERIFY(CallerFormTag.isEmpty());
    const QString dest = QDir(fx.env().drive()).filePath(QStringLiteral("stand"));
    QDir().mkpath(dest);
    // The trailing slash and blank are deliberate; the output must still land in stand/slideshow.
    w.txtFolderPath->setText(dest + QStringLiteral("/ "));
    fx.prompts().answer(zk::MsgResult::Yes);   // CD build
    w.CmdGenerate_Click();
    const QDir show(QDir(dest).filePath(QStringLiteral("slideshow")));
    QCOMPARE(guard.opened, QStringList{show.filePath(QStringLiteral("slide.htm"))});
    // The picture's name is lowered and loses its blank, "Blue Vase.JPG" becoming "bluevase.jpg".
    // The thumbnail keeps its name on disk, and the page writes that blank as %20.
    QVERIFY(show.exists(QStringLiteral("bluevase.jpg")));
    QVERIFY(show.exists(QStringLiteral("th_images/Blue Vase.jpg")));
    QVERIFY(show.exists(QStringLiteral("th_images/spectrum.png")) && show.exists(QStringLiteral("jsviewer.js")));
    QVERIFY(QFileInfo(QDir(dest).filePath(QStringLiteral("t_files/theme.mid"))).isFile());
    const QString page = readFile(show.filePath(QStringLiteral("slide.htm")));
    // t_files lies beside the slideshow folder, so the page has to go up one level to reach the
    // music.
    QVERIFY(page.startsWith(QStringLiteral("<html>\r\n<head><meta charset=\"utf-8\">\r\n<audio src=\"../t_files/theme.mid\" autoplay loop>"
                                           "</audio>\r\n<title>Slide show presentation for Spring</title>\r\n<body>\r\n")));
    QVERIFY(page.contains(QStringLiteral("<option value=\"bluevase.jpg;th_images/Blue%20Vase.jpg\">Cdc1 Name dc1</option>"
                                         "\r\n</select>")));
    QVERIFY(!page.contains(QStringLiteral("gone")));
    const bool launcher = QFileInfo(QDir(fx.env().programFolder()).filePath(QStringLiteral("jsfiles/start.exe"))).isFile();
    // autorun.inf starts start.exe, so it is written only when the program folder has that
    // launcher.
    QCOMPARE(show.exists(QStringLiteral("autorun.inf")), launcher);
    if (launcher)
        QCOMPARE(readFile(show.filePath(QStringLiteral("autorun.inf"))), QStringLiteral("[autorun]\r\nopen=start.exe slide.htm"));
}

// The checks are met in order: first a selected presentation, then a destination folder, then at
// least one product. Each step below satisfies one of them to reach the next message, and no page
// may be opened on the way.
void TestSlideTools::tradeShowRefusals()
{
    PublishFixture fx;
    ServicesGuard guard;
    CurrentProjectType = 1;
    // An id that no project in the list has, so nothing is preselected and the index stays -1.
    CurrentProjectId = QStringLiteral("other");
    CallerFormTag = QStringLiteral("ProjMang");
    FrmSshowGenerator w;
    QCOMPARE(w.CombSelProj->currentIndex(), -1);
    w.CmdGenerate_Click();
    QCOMPARE(fx.prompts().lastMessage(),
             QStringLiteral("Please select presentation from dropdown list to process for presentation creation."));
    // With all products chosen no presentation is needed, so the next refusal is about the empty
    // folder field.
    w.OptAll->setChecked(true);
    w.CmdGenerate_Click();
    QCOMPARE(fx.prompts().lastMessage(),
             QStringLiteral("Provide destination folder, where you want to save new slide show presentation"));
    w.txtFolderPath->setText(QDir(fx.env().drive()).filePath(QStringLiteral("missing")));
    fx.prompts().answer(zk::MsgResult::No);
    // Called directly, so that the false result can be checked along with the message.
    QVERIFY(!w.CopyImages());
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("Before creating slide show add some products in selected presentation"));
    QVERIFY(guard.opened.isEmpty());
}

void TestSlideTools::viewerStripLayout()
{
    // Twelve cells of 64 take 768 of the 771 pixels; a thirteenth would not fit.
    const StripGeometry g = StripLayout(771);
    QCOMPARE(g.columns, 12);
    QCOMPARE(g.cellSize, 64);
    PublishFixture fx;
    for (int i = 1; i <= 30; ++i) {
        libraryProduct(fx, QStringLiteral("p%1").arg(i), QStringLiteral("p%1.jpg").arg(i), false, {{"SequenceI", i}});
        // The first 13 products enter the enquiry, one more than a row holds, so the strip starts
        // a second row.
        if (i <= 13)
            fx.insert(QStringLiteral("Enquiry"), {{"PictId", QStringLiteral("p%1").arg(i)}});
    }
    FrmMapEditor w;
    w.Form_Activate();
    QCOMPARE(w.MapEditorThumbIds.size(), 13);
    // Two rows need 2 * 64 = 128, which is less than the smallest strip height of 138, so nothing
    // scrolls yet.
    QCOMPARE(w.stripHeight(), 138);
    QCOMPARE(w.stripScrollMaximum(), 0);
    QCOMPARE(CurrentProductId, QStringLiteral("p1"));
    QCOMPARE(w.stampPicture().size(), QSize(200, 150));
    // The 13th thumbnail stands in column 0 of row 1.
    w.StripPress(Qt::LeftButton, 10, 64 + 10);
    QCOMPARE(w.ThumbIndex, 13);
    QCOMPARE(CurrentProductId, QStringLiteral("p13"));
    // The left edge of the pressed cell carries the orange selection colour.
    QCOMPARE(w.stripImage().pixelColor(0, 64 + 5), QColor(255, 128, 0));
    for (int i = 14; i <= 30; ++i)
        fx.insert(QStringLiteral("Enquiry"), {{"PictId", QStringLiteral("p%1").arg(i)}});
    // Activating again reads the enquiry anew and returns the selection to the first product.
    // Thirty thumbnails take three rows: 192 high, with a scroll maximum of 192 - 138 + 1 = 55.
    w.Form_Activate();
    QCOMPARE(w.stripHeight(), 3 * 64);
    QCOMPARE(w.stripScrollMaximum(), 3 * 64 - 138 + 1);
    QCOMPARE(CurrentProductId, QStringLiteral("p1"));
}

void TestSlideTools::viewerStampsUndoRedo()
{
    PublishFixture fx;
    libraryProduct(fx, QStringLiteral("p1"), QStringLiteral("p1.jpg"), false);
    fx.insert(QStringLiteral("Enquiry"), {{"PictId", "p1"}});
    const QString loaded = fx.writePicture(QDir(fx.env().drive()).filePath(QStringLiteral("start.vvf.png")), 1000, 1000);
    FrmMapEditor w;
    w.Form_Activate();
    // A loaded file first: undoing every stamp gives it back.
    fx.prompts().answerFile(loaded);
    w.Command(QStringLiteral("Load"));
    // QImage shares its data and detaches on change, so this copy keeps the loaded picture while
    // the canvas is stamped.
    const QImage start = w.canvas().image();
    w.CanvasPress(Qt::RightButton, 5, 5);   // no stamp yet: no snapshot
    QCOMPARE(w.SnapshotCount, 0);
    QVERIFY(!w.outlineVisible());
    for (int i = 0; i < 3; ++i)
        w.CanvasPress(Qt::LeftButton, 900 + i, 900);   // cut at the canvas edge
    QCOMPARE(w.canvas().image().size(), QSize(1000, 1000));
    QCOMPARE(w.positionText(), QStringLiteral("902 900"));
    QCOMPARE(w.SnapshotCount, 3);
    // Snapshot n holds the whole canvas after stamp n. Undo and redo move SnapshotCount and load
    // the matching file. The state before the first stamp is kept apart from these files.
    for (int n = 1; n <= 3; ++n)
        QVERIFY(QFileInfo(w.snapshotFile(n)).isFile());
    const QImage third = w.canvas().image();
    w.Command(QStringLiteral("Undo"));
    w.Command(QStringLiteral("Undo"));
    QCOMPARE(w.SnapshotCount, 1);
    QVERIFY(w.redoEnabled());
    // A new stamp after undoing does not drop the later snapshots: file 2 is replaced and file 3
    // stays. Redo therefore shows the old third canvas, without the stamp just made.
    w.CanvasPress(Qt::LeftButton, 10, 10);   // writes snapshot 2 again
    QCOMPARE(w.SnapshotCount, 2);
    w.Command(QStringLiteral("Redo"));      // the older snapshot 3
    QCOMPARE(w.canvas().image(), third);
    QVERIFY(!w.redoEnabled());
    // Back past snapshot 1 to count 0, where the loaded picture itself must return.
    for (int i = 0; i < 3; ++i)
        w.Command(QStringLiteral("Undo"));
    QCOMPARE(w.SnapshotCount, 0);
    QVERIFY(!w.undoEnabled());
    QCOMPARE(w.canvas().image(), start);
}

void TestSlideTools::viewerNewAsksBeforeClearing()
{
    PublishFixture fx;
    libraryProduct(fx, QStringLiteral("p1"), QStringLiteral("p1.jpg"), false);
    fx.insert(QStringLiteral("Enquiry"), {{"PictId", "p1"}});
    FrmMapEditor w;
    w.Form_Activate();
    w.CanvasPress(Qt::LeftButton, 0, 0);
    // Cancel has to leave everything as it was, including the snapshot file on disk.
    fx.prompts().answer(zk::MsgResult::Cancel);
    w.Command(QStringLiteral("New"));
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("Do you want to save current virtual viewer file?"));
    QCOMPARE(w.SnapshotCount, 1);
    QVERIFY(QFileInfo(w.snapshotFile(1)).isFile());
    // No clears without saving: the count, the changed mark and the snapshot file go, and the
    // pressed corner is white again.
    fx.prompts().answer(zk::MsgResult::No);
    w.Command(QStringLiteral("New"));
    QCOMPARE(w.SnapshotCount, 0);
    QVERIFY(!QFileInfo(w.snapshotFile(1)).isFile());
    QCOMPARE(w.CanvasChanged, 0);
    QCOMPARE(w.canvas().image().pixelColor(0, 0), QColor(Qt::white));
}

void TestSlideTools::viewerSaveAndExports()
{
    PublishFixture fx;
    FrmMapEditor w;
    // The window was not activated and has no product picked, yet the press alone marks the canvas
    // as changed.
    w.CanvasPress(Qt::LeftButton, 0, 0);
    const QString folder = fx.env().drive();
    // A save into a folder that does not exist is reported; the canvas stays changed.
    fx.prompts().answerFile(folder + QStringLiteral("/no/such/folder/x.vvf"));
    QVERIFY(!w.Save());
    QVERIFY(fx.prompts().lastMessage().startsWith(QStringLiteral("The virtual viewer file could not be saved")));
    QCOMPARE(w.CanvasChanged, 1);
    fx.prompts().answerFile(folder + QStringLiteral("/shop"));
    QVERIFY(w.Save());
    // The name was given without an extension and is used as it stands, so the reader has to
    // recognise the image by its content.
    QCOMPARE(QImageReader(folder + QStringLiteral("/shop")).size(), QSize(1000, 1000));
    QCOMPARE(w.CanvasChanged, 0);
    // The chosen name only supplies folder and base name; the export replaces its extension and
    // writes Shop.jpg.
    fx.prompts().answerFile(folder + QStringLiteral("/Shop.BMP"));
    fx.prompts().answerInput(QStringLiteral("65"));
    w.ExportCommand(QStringLiteral("JPG"));
    QImageReader jpg(folder + QStringLiteral("/Shop.jpg"));
    QCOMPARE(jpg.format(), QByteArray("jpeg"));
    // The JPG export comes out at 700 by 700. The 65 entered is therefore not a percentage of the
    // side, which would give 650.
    QCOMPARE(jpg.size(), QSize(700, 700));
    fx.prompts().answerFile(folder + QStringLiteral("/Shop.vvf"));
    w.ExportCommand(QStringLiteral("GIF"));
    QFile gif(folder + QStringLiteral("/Shop.gif"));
    QVERIFY(gif.open(QIODevice::ReadOnly));
    // Both GIF signatures, GIF87a and GIF89a, begin with these four bytes.
    QCOMPARE(gif.read(4), QByteArray("GIF8"));
    fx.prompts().answerFile(folder + QStringLiteral("/Shop.vvf"));
    w.ExportCommand(QStringLiteral("BMP"));
    QCOMPARE(QImageReader(folder + QStringLiteral("/Shop.bmp")).size(), QSize(1000, 1000));
    // A ratio that is not a number ends the export before anything is written.
    fx.prompts().answerFile(folder + QStringLiteral("/Other.vvf"));
    fx.prompts().answerInput(QStringLiteral("abc"));
    w.ExportCommand(QStringLiteral("JPG"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Other.jpg")));
    // The ratio is read as the desktop writes numbers.
    {
        // The German locale lasts until the end of this block. There the comma is the decimal
        // sign, so "65,5" is a number, while "1,234.5" has a point after the decimals and is
        // refused.
        LocaleScope german(QStringLiteral("de_DE"));
        fx.prompts().answerFile(folder + QStringLiteral("/German.vvf"));
        fx.prompts().answerInput(QStringLiteral("65,5"));
        w.ExportCommand(QStringLiteral("JPG"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/German.jpg")));
        fx.prompts().answerFile(folder + QStringLiteral("/Pointed.vvf"));
        fx.prompts().answerInput(QStringLiteral("1,234.5"));
        w.ExportCommand(QStringLiteral("JPG"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Pointed.jpg")));
    }
}

void TestSlideTools::viewerCancelOnClosingKeepsIt()
{
    PublishFixture fx;
    FrmMapEditor w;
    w.show();
    // The press marks the canvas as changed, which makes closing ask. Cancel must make close()
    // return false and leave the window visible; No lets it go without saving.
    w.CanvasPress(Qt::LeftButton, 1, 1);
    fx.prompts().answer(zk::MsgResult::Cancel);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    fx.prompts().answer(zk::MsgResult::No);
    QVERIFY(w.close());
}

void TestSlideTools::exportFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    QTest::newRow("upper") << "/d/Shop.BMP" << "jpg" << "/d/Shop.jpg";
    QTest::newRow("vvf") << "/d/Shop.vvf" << "gif" << "/d/Shop.gif";
    QTest::newRow("none") << "/d/Shop" << "bmp" << "/d/Shop.bmp";
    // Only a dot after the last slash starts an extension. Cutting at the last dot of the whole
    // path would turn this into "/d.bmp".
    QTest::newRow("dot in folder") << "/d.x/Shop" << "bmp" << "/d.x/Shop.bmp";
}

void TestSlideTools::exportFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, extension);
    QFETCH(QString, result);
    QCOMPARE(ExportFileName(chosen, extension), result);
}

// The class with Q_OBJECT is declared in this source file, so moc's output is included below;
// without it the test slots would have no meta-object.
QTEST_MAIN(TestSlideTools)
#include "tst_slidetools.moc"
