// Per-run product rules, the picture steps' names and the support-file check.
#include "PublishFixture.h"
#include "UnansweringWorkers.h"

#include "core/SharedState.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureWorkers.h"
#include "publishing/Pictures.h"
#include "publishing/ProductRules.h"
#include "publishing/SupportFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace zk::publishing;

// Checks the rules that decide, for one publishing run, which products are included and which
// thumbnail, picture and detail page each of them gets, along with the support-file check and the
// folder cleanup. Most tests build a PublishFixture with settings, products and picture files,
// make a run, call step04_ReadSettings, then call one rule directly and read its result from the
// database or the run's state. The product rules need updateIncludeitem after the settings are
// read and before they run themselves. FullPageLinkSetting is a global that outlives a fixture, so
// tests that change it set it back to 1.
class TestRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two
    // must be renamed together. QFETCH finds a column by its name and type, and both must match
    // the addColumn call.
    void includeItems_data();
    void includeItems();
    void thumbnailAndPictureRules_data();
    void thumbnailAndPictureRules();
    void finalRule_data();
    void finalRule();
    void missingAddressQuestionAskedOncePerRun();
    void validationCountsAndMarks();
    void noWorkerAnswerMarksNothing_data();
    void noWorkerAnswerMarksNothing();
    void pictureNotReadHereMarksNothing_data();
    void pictureNotReadHereMarksNothing();
    void detailPageLinkRules_data();
    void detailPageLinkRules();
    void thumbnailPath_data();
    void thumbnailPath();
    void imageExceedsSize_data();
    void imageExceedsSize();
    void supportFileCheck_data();
    void supportFileCheck();
    void checkoutMode_data();
    void checkoutMode();
    void emptyFeatureFoldersAreRemoved();
};

// Products: dc1 New, dc2 Hot, dc3 in the project's collection, dc4 gateway pick
// (of this presentation), dc5 gateway pick of another presentation only.
void TestRules::includeItems_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("included");
    // The first three rows take all five products: PStyle 1, the single group mode and
    // Categorywise each override the marks on the products.
    QTest::newRow("single listing") << QVariantMap{{"PStyle", "1"}} << false << "dc1,dc2,dc3,dc4,dc5";
    QTest::newRow("single group") << QVariantMap{} << true << "dc1,dc2,dc3,dc4,dc5";
    QTest::newRow("category listings") << QVariantMap{{"Categorywise", -1}} << false << "dc1,dc2,dc3,dc4,dc5";
    // Newitem is on here too, yet dc1, which is marked New, stays out: the collection choice wins
    // over the group marks. In the next row the New and Hot marks are joined, not intersected.
    QTest::newRow("collections") << QVariantMap{{"Collectionwise", -1}, {"Newitem", -1}} << false << "dc3";
    QTest::newRow("groups add up") << QVariantMap{{"Newitem", -1}, {"Hotitem", -1}} << false << "dc1,dc2";
    QTest::newRow("gateway picks of this presentation")
        << QVariantMap{{"Gatewaypagetype", 1}} << false << "dc4";
    QTest::newRow("nothing") << QVariantMap{} << false << "";
}

// Puts the five products in one category so that only their marks and their collection or gateway
// rows can tell them apart, then compares the ids whose includeimage is not 0.
void TestRules::includeItems()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, single);
    QFETCH(QString, included);
    // The three selections start switched off and the row's settings are laid over them; insert
    // replaces the value of a key that is already there. The category row thus ends with
    // Categorywise -1 and the other two at 0.
    QVariantMap all{{"Categorywise", 0}, {"Allimages", 0}, {"Collectionwise", 0}};
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        all.insert(it.key(), it.value());
    PublishFixture fx(1, all);
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1", 10, 10, {{"ChkNew", -1}});
    fx.addProduct("dc2", "Cat1", 10, 10, {{"ChkHote", -1}});
    fx.addProduct("dc3", "Cat1");
    fx.addProduct("dc4", "Cat1");
    fx.addProduct("dc5", "Cat1");
    fx.insert("tblProjectCollection", {{"ProjectId", fx.projectId()}, {"CollectionId", "Col1"}, {"Pictid", "dc3"}});
    fx.insert("tblProjectgatewaypgimgs", {{"Projectid", fx.projectId()}, {"Pictid", "dc4"}, {"type", 1}});
    // Differs from dc4's pick only in product and project id, so dc5 turning up in the gateway row
    // would mean the project filter was lost.
    fx.insert("tblProjectgatewaypgimgs", {{"Projectid", "otherdc9"}, {"Pictid", "dc5"}, {"type", 1}});
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    // Set after the settings are read and before updateIncludeitem, so that the row's value is the
    // one the selection works with.
    run->state().SingleGroupMode = single;
    updateIncludeitem(*run);
    QStringList ids;
    for (const auto& r : fx.db().query("SELECT PictId FROM Images WHERE includeimage <> 0 ORDER BY PictId").rows())
        ids << r.value(0).toString();
    // An empty list joins to an empty string, which is what the row without a selection expects.
    QCOMPARE(ids.join(','), included);
}

void TestRules::thumbnailAndPictureRules_data()
{
    QTest::addColumn<int>("thumbsFrom");
    QTest::addColumn<int>("imgsFrom");
    QTest::addColumn<int>("linkSetting");
    QTest::addColumn<QString>("product");   // own | none | special | badspecial | web | noweb
    QTest::addColumn<int>("thumbRule");
    QTest::addColumn<int>("imageRule");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("flagged");
    QTest::newRow("own picture") << 0 << 0 << 1 << "own" << 1 << 1 << true << false;
    QTest::newRow("no picture") << 0 << 0 << 1 << "none" << 0 << 0 << false << true;
    QTest::newRow("special thumbnail") << 1 << 0 << 1 << "special" << 1 << 1 << true << false;
    // A special thumbnail that cannot be read costs the product its thumbnail rule only: the
    // picture rule stays 1, the product stays valid and it is not flagged.
    QTest::newRow("unreadable special") << 1 << 0 << 1 << "badspecial" << 0 << 1 << true << false;
    QTest::newRow("web thumbnail") << 2 << 1 << 1 << "web" << 2 << 2 << false << false;
    // This row and the next use the same product without web addresses. With link setting 1 its
    // own files stand in and both rules become 1; with 0 nothing stands in and both stay 0, but
    // the product is still not flagged.
    QTest::newRow("no address, fall back") << 2 << 1 << 1 << "noweb" << 1 << 1 << true << false;
    QTest::newRow("no address, rigid") << 2 << 1 << 0 << "noweb" << 0 << 0 << false << false;
}

// Builds one product of the row's kind. The kinds own and noweb need no branch: both are a product
// with its own 40 by 30 picture and no address, and only the settings differ.
void TestRules::thumbnailAndPictureRules()
{
    QFETCH(int, thumbsFrom);
    QFETCH(int, imgsFrom);
    QFETCH(int, linkSetting);
    QFETCH(QString, product);
    QFETCH(int, thumbRule);
    QFETCH(int, imageRule);
    QFETCH(bool, valid);
    QFETCH(bool, flagged);
    PublishFixture fx(1, {{"Thumbspickfrom", thumbsFrom}, {"Imgspickfrom", imgsFrom}});
    FullPageLinkSetting = linkSetting;
    fx.addCategory("Cat1", "Root", "Shoes");
    QVariantMap cols;
    if (product == "special" || product == "badspecial")
        cols.insert("AdditionalThumbPath", "dc1.JPG");
    // The comma operator makes both inserts one statement, so the if without braces governs the
    // two of them.
    if (product == "web")
        cols.insert("ThumbPath", "http://example.com/t.jpg"), cols.insert("ImagefilePath", "http://example.com/p.jpg");
    fx.addProduct("dc1", "Cat1", product == "none" ? 0 : 40, 30, cols);
    const QString special = DataFolderPath + "/Th_Images/Th_Additional/dc1.JPG";
    if (product == "special")
        fx.writePicture(special, 20, 20);
    // The file exists but holds text, so this row covers a thumbnail that fails to decode rather
    // than one that is missing. The folder is made first because opening a QFile does not create
    // parent folders.
    if (product == "badspecial") {
        QDir().mkpath(QFileInfo(special).path());
        QFile f(special);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    updateIncludeitem(*run);
    FunSetPeramittersThumb(*run, fx.projectId());
    // These queries need no WHERE clause because the fixture holds a single product.
    QCOMPARE(fx.value("SELECT Thumbrule FROM Images").toInt(), thumbRule);
    QCOMPARE(fx.value("SELECT Imagerule FROM Images").toInt(), imageRule);
    QCOMPARE(fx.value("SELECT validimage FROM Images").toInt() != 0, valid);
    QCOMPARE(fx.value("SELECT Flag FROM tblPictures").toInt() != 0, flagged);
    FullPageLinkSetting = 1;
}

void TestRules::finalRule_data()
{
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("expected");   // 1 usable, 0 unusable, -1 unchanged
    // Thumb rule 0 decides alone: the product is unusable even with a picture rule of 1 and a
    // valid picture.
    QTest::newRow("no thumbnail") << 0 << 0 << 1 << true << 0;
    QTest::newRow("own, no link") << 1 << 0 << 0 << true << 1;
    QTest::newRow("own, web page") << 1 << 2 << 0 << true << 1;
    QTest::newRow("own, invalid") << 1 << 0 << 0 << false << 0;
    // With link 1 an own thumbnail also needs a picture rule other than 0. The pair 1, 1, 2 is
    // usable and 1, 1, 0 is not, though both are valid.
    QTest::newRow("own page with picture") << 1 << 1 << 2 << true << 1;
    QTest::newRow("own page without picture") << 1 << 1 << 0 << true << 0;
    QTest::newRow("web thumb, no link") << 2 << 0 << 0 << false << 1;
    // A web picture (image rule 2) needs no valid local file, so this row is usable with valid
    // false. The last row with image rule 1 does depend on it: true gives 1, false gives 0.
    QTest::newRow("web thumb, own page, web picture") << 2 << 1 << 2 << false << 1;
    QTest::newRow("web thumb, own page, own picture") << 2 << 1 << 1 << true << 1;
    QTest::newRow("web thumb, own page, bad picture") << 2 << 1 << 1 << false << 0;
    // A link or thumb value outside the known ones gives no verdict, which the function reports
    // through its last argument instead of its return value.
    QTest::newRow("web thumb, odd link") << 2 << 3 << 1 << true << -1;
    QTest::newRow("odd thumb rule") << 5 << 0 << 0 << true << -1;
}

void TestRules::finalRule()
{
    QFETCH(int, thumb);
    QFETCH(int, link);
    QFETCH(int, image);
    QFETCH(bool, valid);
    QFETCH(int, expected);
    bool unchanged = false;
    const bool usable = FinalRuleUsable(thumb, link, image, valid, unchanged);
    // Folds the two results into one number. When unchanged is set, the returned bool is ignored
    // and -1 is compared; otherwise true and false become 1 and 0.
    QCOMPARE(unchanged ? -1 : int(usable), expected);
}

// Both products lack the thumbnail, picture and page address that the settings ask for, so there
// are six gaps in all and still only one question may appear.
void TestRules::missingAddressQuestionAskedOncePerRun()
{
    PublishFixture fx(1, {{"Thumbspickfrom", 2}, {"Imgspickfrom", 1}, {"Fullpgpickfrom", 1}});
    FullPageLinkSetting = 2;
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1");
    fx.addProduct("dc2", "Cat1");
    // The answer has to be in place before setRules runs, since the question comes up inside that
    // call.
    fx.prompts().answer(zk::MsgResult::Yes);
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    updateIncludeitem(*run);
    setRules(*run);
    // Put back before the first check, because a failing QCOMPARE returns from the function at
    // once and would leave 2 in the global for the tests that follow.
    FullPageLinkSetting = 1;
    QCOMPARE(fx.prompts().count(), 1);
    QVERIFY(fx.prompts().lastMessage().endsWith(QStringLiteral("follow the web URL link only\"")));
    // Yes: the own files stand in for every missing address.
    QCOMPARE(fx.value("SELECT COUNT(*) FROM Images WHERE Thumbrule = 1 AND Imagerule = 1 AND fullpglink = 1").toInt(), 2);
    QCOMPARE(fx.value("SELECT fullpgpath FROM Images WHERE PictId = 'dc1'").toString(), QStringLiteral("dc1.htm"));
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
}

// Each included product is checked: usable pictures are marked valid, the
// others not; a product whose mark the database refuses is reported, marked
// unusable and not counted, and the others are checked as ever.
void TestRules::validationCountsAndMarks()
{
    PublishFixture fx(1, {{"Thumbspickfrom", 1}});
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1");
    fx.addProduct("dc2", "Cat1");
    fx.addProduct("dc3", "Cat1", 0, 0);                              // no picture
    fx.addProduct("dc4", "Cat1", 40, 30, {{"AdditionalThumbPath", "none.jpg"}});   // special thumbnail missing
    fx.addProduct("dc5", "Cat1");
    // The trigger refuses each update of validimage on dc2's rows, whatever the new value. In
    // SQLite, ABORT undoes the whole statement, so one update covering several products would fail
    // for all of them; the other marks survive only if dc2 is written separately.
    fx.db().execute("CREATE TRIGGER refuse BEFORE UPDATE OF validimage ON Images WHEN NEW.PictId = 'dc2' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    updateIncludeitem(*run);
    ValidateThumbnails(*run);
    QStringList valid;
    for (const auto& r : fx.db().query("SELECT PictId FROM Images WHERE validimage <> 0 ORDER BY PictId").rows())
        valid << r.value(0).toString();
    QCOMPARE(valid, (QStringList{"dc1", "dc5"}));
    // Only the refused product is flagged. dc3 without a picture and dc4 without its special
    // thumbnail are not valid, yet this step leaves their Flag alone.
    QCOMPARE(fx.value("SELECT GROUP_CONCAT(IDPict) FROM tblPictures WHERE Flag <> 0").toString(), QStringLiteral("dc2"));
    // Five products less the refused dc2 make four: the count covers products that were checked,
    // including the two found not valid. The single prompt is the report about dc2.
    QCOMPARE(fx.view.count[int(StatusRow::Validating)], QStringLiteral("4 Validated"));
    QCOMPARE(fx.prompts().count(), 1);
    QVERIFY(fx.prompts().lastMessage().contains(QStringLiteral("refused")));
}

// A picture no worker read is no unusable picture, nor is one a worker
// refused when the workers cannot read the program's own sound picture (a
// worker that says every picture is damaged): the rules stop before they
// write anything (no product marked, no validity written), and the run ends
// failed with the reason, not as a run without a usable product.
void TestRules::noWorkerAnswerMarksNothing_data()
{
    QTest::addColumn<QByteArray>("script");   // the worker's stand-in; empty: none there
    QTest::addColumn<QString>("reason");
    QTest::newRow("no worker") << QByteArray() << QStringLiteral("no picture worker answered");
    QTest::newRow("a worker that says every picture is damaged")
        << QByteArray("FAKE_PICTURE_WORKER_SAYS=damaged exec '" ZK_FAKE_PICTURE_WORKER "' \"$@\"")
        << QStringLiteral("did not read a sound picture");
}

void TestRules::noWorkerAnswerMarksNothing()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    PublishFixture fx(1, {{"Thumbspickfrom", 0}});
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1");
    fx.addProduct("dc2", "Cat1");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    updateIncludeitem(*run);
    // The coalesce calls matter: in SQL, joining NULL to a text gives NULL, and GROUP_CONCAT skips
    // NULL. Without them a product with one unwritten column would vanish from the snapshot and a
    // change to it would go unseen.
    const QString images = QStringLiteral("SELECT GROUP_CONCAT(PictId || ':' || coalesce(validimage, '') || ':' || "
                                          "coalesce(Thumbrule, '') || ':' || coalesce(Imagerule, '')) FROM Images");
    // Taken after updateIncludeitem, so that only what the rules themselves write can make a
    // difference.
    const QVariant before = fx.value(images);
    {
        const UnansweringWorkers unanswering = script.isEmpty() ? UnansweringWorkers(NoAnswerWay::Missing)
                                                                : UnansweringWorkers(script);
        QVERIFY(unanswering.ready());
        // Both rules must stop by themselves. A rule that returns normally reaches QFAIL, and the
        // flags and the snapshot are compared after each one, so a partial write is pinned to the
        // rule that made it.
        for (void (*rule)(PublishRun&) : {&ValidateThumbnails, &setRules}) {
            try {
                rule(*run);
                QFAIL("the rule went on without a verdict");
            } catch (const zk::AppError& e) {
                QVERIFY2(e.description().contains(reason), qPrintable(e.description()));
            }
            QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
            QCOMPARE(fx.value(images), before);
        }
        // A fresh run goes through the whole publishing path, to show that the error reaches the
        // end state and the status line and is not swallowed on the way.
        auto whole = fx.makeRun();
        QVERIFY(!whole->PublishPresentation());
        QCOMPARE(int(whole->end()), int(RunEnd::Failed));
        QVERIFY2(fx.view.statusLine.contains(reason), qPrintable(fx.view.statusLine));
    }
    // With a worker the same products are valid.
    ValidateThumbnails(*run);
    QCOMPARE(fx.value("SELECT COUNT(*) FROM Images WHERE validimage <> 0").toInt(), 2);
}

// A picture that could not be read here (a read of it fails in the worker, a
// folder, a pipe or a link to nothing stands under its name, it is empty) is
// no unusable picture: its product
// is left out of the run but not marked, and the log names the file and the
// cause; the sound product beside it is valid.
void TestRules::pictureNotReadHereMarksNothing_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read error in the worker") << "worker-read" << "read error";
    QTest::newRow("a folder in its place") << "folder" << "not a regular file";
    QTest::newRow("a pipe in its place") << "fifo" << "not a regular file";
    QTest::newRow("a link to nothing") << "dangling" << "link that cannot be followed";
    QTest::newRow("empty") << "empty" << "empty file";
}

// Spoils dc2's picture in the row's way and leaves dc1 sound. dc2 must end up not valid and not
// flagged, with one log line that gives the cause and the path.
void TestRules::pictureNotReadHereMarksNothing()
{
    QFETCH(QString, way);
    QFETCH(QString, reason);
    const bool shim = way == QLatin1String("worker-read");
    // Looks the symbol up among the libraries already loaded in this process. Without the shim the
    // picture would be read normally and the row would fail for the wrong reason; the other rows
    // do not need it and run anyway.
    if (shim && !dlsym(RTLD_DEFAULT, "zk_io_errors_loaded"))
        QSKIP("the I/O-error shim is not loaded: run this test through ctest, which preloads it");
    PublishFixture fx(1, {{"Thumbspickfrom", 0}});
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1");
    fx.addProduct("dc2", "Cat1");
    const QString picture = QDir(DataFolderPath).filePath(QStringLiteral("dc2.jpg"));
    const QByteArray name = QFile::encodeName(picture);
    if (shim) {
        // Mode 01644 is the usual 0644 plus the sticky bit. The owner can still read the file, so
        // the failure cannot come from its permissions.
        QCOMPARE(::chmod(name.constData(), 01644), 0);   // (the shim's mark)
        qputenv("ZK_TEST_IO_ERRORS", way.toLatin1());
        // A process gets its environment when it starts, so a worker already waiting would not
        // know the variable just set. The answers are cleared so that an earlier one cannot take
        // the place of a read.
        PictureWorkers::EndIdleWorkers();
        PictureAnswers::Clear();
    } else if (way == QLatin1String("empty")) {
        // Truncating keeps a regular file of length 0 under the name, so this row gets past the
        // check for the kind of file and fails on the size.
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    } else {
        // The fixture's picture has to go first, since making a folder, a pipe or a link fails
        // when the name is taken.
        QVERIFY(QFile::remove(picture));
        // The folder named unmounted is never made here, so the link leads nowhere. Opening a pipe
        // for reading normally waits for a writer, so code that opened the picture before checking
        // its kind could hang in the fifo row.
        if (way == QLatin1String("dangling"))
            QVERIFY(QFile::link(QDir(DataFolderPath).filePath(QStringLiteral("unmounted/dc2.jpg")), picture));
        else
            QVERIFY(way == QLatin1String("folder") ? QDir().mkdir(picture) : ::mkfifo(name.constData(), 0644) == 0);
    }
    // Runs on every way out, a failed check included. Workers started while the variable was set
    // still carry it, so they are ended as well and cannot pass read errors on to later tests.
    const auto putBack = qScopeGuard([&] {
        if (shim) {
            qunsetenv("ZK_TEST_IO_ERRORS");
            PictureWorkers::EndIdleWorkers();
        }
    });
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    updateIncludeitem(*run);
    ValidateThumbnails(*run);
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
    QCOMPARE(fx.value("SELECT GROUP_CONCAT(PictId) FROM Images WHERE validimage <> 0").toString(), QStringLiteral("dc1"));
    // The two-argument form of arg fills both places in one pass, so a percent sign in the cause
    // or the path would not be taken for a place marker.
    QVERIFY2(run->state().LogText.contains(
                 QStringLiteral("Picture could not be read here (%1), its product left out and kept - %2").arg(reason, picture)),
             qPrintable(run->state().LogText));
}

// Products: own1 and own2 with their own pictures, bad without one, page with
// a web page (its address holds a quote), web with a picture web address.
// Every row of the product in this presentation gets the link, rows of other
// presentations keep theirs.
void TestRules::detailPageLinkRules_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<int>("linkSetting");
    QTest::addColumn<QString>("links");   // product:fullpglink:fullpgpath, in product order
    QTest::addColumn<QString>("marked");
    QTest::newRow("own pages")
        << QVariantMap{{"Fullpgpickfrom", 0}} << 1
        << "bad:1:bad.htm own1:1:own1.htm own2:1:own2.htm page:1:page.htm web:1:web.htm" << "";
    // Shows the order of choice: page has a web page and gets link 2, web and the own products
    // fall back to their own page with link 1, and bad has nothing to show, so it gets link 0 and
    // is marked.
    QTest::newRow("web pages, own pages stand in")
        << QVariantMap{{"Fullpgpickfrom", 1}} << 1
        << "bad:0: own1:1:own1.htm own2:1:own2.htm page:2:http://x/it's.htm web:1:web.htm" << "bad";
    // With link setting 0 own pages do not stand in, so only page keeps a link. Nothing is marked,
    // not even bad.
    QTest::newRow("web pages only")
        << QVariantMap{{"Fullpgpickfrom", 1}} << 0
        << "bad:0: own1:0: own2:0: page:2:http://x/it's.htm web:0:" << "";
    QTest::newRow("picture web addresses")
        << QVariantMap{{"Fullpgpickfrom", 0}, {"Imgspickfrom", 1}} << 1
        << "bad:0: own1:1:own1.htm own2:1:own2.htm page:1:page.htm web:1:web.htm" << "bad";
    // With detail pages switched off a link of 0 is the wanted result, so bad is not marked
    // either.
    QTest::newRow("no detail pages")
        << QVariantMap{{"Fullpgpickfrom", 0}, {"CreateFullPage", 0}} << 1
        << "bad:0: own1:0: own2:0: page:0: web:0:" << "";
}

void TestRules::detailPageLinkRules()
{
    QFETCH(QVariantMap, settings);
    QFETCH(int, linkSetting);
    QFETCH(QString, links);
    QFETCH(QString, marked);
    PublishFixture fx(1, settings);
    FullPageLinkSetting = linkSetting;
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("bad", "Cat1", 0, 0);
    fx.addProduct("own1", "Cat1");
    fx.addProduct("own2", "Cat1");
    fx.addProduct("page", "Cat1", 40, 30, {{"ProductFullPageDetail", "http://x/it's.htm"}});
    fx.addProduct("web", "Cat1", 0, 0, {{"ImagefilePath", "http://x/web.jpg"}});
    // A second row for own2 in the same presentation, spelled in capitals, to show that the rule
    // finds rows whatever the case of the id. Index is an SQL keyword and needs the brackets.
    fx.insert("Images", {{"ProjectId", fx.projectId()}, {"PictId", "OWN2"}, {"[Index]", 9}});
    fx.insert("Images", {{"ProjectId", "other"}, {"PictId", "own1"}, {"fullpglink", 2}, {"fullpgpath", "kept"}});
    // Gives every row a stale link, so that a row the rule skips shows up as 3 and old. This also
    // hits the other presentation's row, which the next statement sets back to its own values.
    fx.db().execute("UPDATE Images SET fullpglink = 3, fullpgpath = 'old'");
    fx.db().execute("UPDATE Images SET fullpglink = 2, fullpgpath = 'kept' WHERE ProjectId = 'other'");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    updateIncludeitem(*run);
    SetFullPageLinkRules(*run, fx.projectId());
    FullPageLinkSetting = 1;
    QStringList got;
    // COLLATE BINARY compares the exact spelling, so this leaves out only the capital row and
    // keeps own2 itself.
    for (const auto& r : fx.db().query("SELECT PictId, fullpglink, fullpgpath FROM Images WHERE ProjectId = ? "
                                       "AND PictId COLLATE BINARY <> 'OWN2' ORDER BY PictId",
                                       {fx.projectId()})
                             .rows())
        got << QStringLiteral("%1:%2:%3").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
    QCOMPARE(got.join(' '), links);
    // The second row of own2 holds the same link, named after the product.
    QCOMPARE(fx.value("SELECT fullpglink || ':' || fullpgpath FROM Images WHERE PictId COLLATE BINARY = 'OWN2'").toString(),
             links.section(' ', 2, 2).section(':', 1));
    // This row shares the id own1 with a product of the run, so only the presentation id protects
    // it.
    QCOMPARE(fx.value("SELECT fullpglink || ':' || fullpgpath FROM Images WHERE ProjectId = 'other'").toString(),
             QStringLiteral("2:kept"));
    QCOMPARE(fx.value("SELECT COALESCE(GROUP_CONCAT(IDPict), '') FROM tblPictures WHERE Flag <> 0").toString(), marked);
}

void TestRules::thumbnailPath_data()
{
    QTest::addColumn<int>("thumbsFrom");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("path");
    QTest::newRow("own") << 0 << "own" << false << "th_images/th_dc1.jpg";
    QTest::newRow("own at root") << 0 << "own" << true << "product_page/th_images/th_dc1.jpg";
    // The source is dc1.PNG and the expected name ends in .png: the file type is kept, its case is
    // not. A web address is passed through as it stands, capital T included.
    QTest::newRow("special keeps its lower-case extension") << 1 << "special" << false << "th_images/th_dc1.png";
    QTest::newRow("web") << 2 << "web" << false << "http://example.com/T.jpg";
    // Without a web address the product falls back to the name of its own thumbnail, and the
    // folder prefix for pages at the root applies again.
    QTest::newRow("web missing") << 2 << "own" << true << "product_page/th_images/th_dc1.jpg";
}

void TestRules::thumbnailPath()
{
    QFETCH(int, thumbsFrom);
    QFETCH(QString, product);
    QFETCH(bool, root);
    QFETCH(QString, path);
    PublishFixture fx(1, {{"Thumbspickfrom", thumbsFrom}});
    fx.addCategory("Cat1", "Root", "Shoes");
    QVariantMap cols;
    if (product == "special")
        cols.insert("AdditionalThumbPath", "dc1.PNG");
    if (product == "web")
        cols.insert("ThumbPath", "http://example.com/T.jpg");
    fx.addProduct("dc1", "Cat1", 40, 30, cols);
    if (product == "special")
        fx.writePicture(DataFolderPath + "/Th_Images/Th_Additional/dc1.PNG", 20, 20);
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    QCOMPARE(returnThumbimgpath(*run, "dc1", root), path);
    // The path lookup also leaves in the run's state whether it returned a web address. It stays 0
    // when an address was wanted but missing.
    QCOMPARE(run->state().ThumbFromWebAddress, product == "web" ? 1 : 0);
    if (product == "special") {
        // The thumbnail step writes exactly the name the pages link.
        QDir().mkpath(fx.output() + "/th");
        updateIncludeitem(*run);
        CreateThumbnails(*run, 112, fx.output() + "/th");
        // The name is checked in lower case because on a case-sensitive file system a file called
        // th_dc1.PNG would not answer the link.
        QVERIFY(QFile::exists(fx.output() + "/th/th_dc1.png"));
    }
}

void TestRules::imageExceedsSize_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("expected");
    QTest::newRow("fits") << 450 << 300 << 0;
    // The limits are inclusive: 450 by 450 fits in a box of 450 by 450, while 500 by 300 is over
    // on width alone.
    QTest::newRow("exactly the box") << 450 << 450 << 0;
    QTest::newRow("too wide") << 500 << 300 << 1;
    QTest::newRow("unreadable") << 0 << 0 << 2;
}

void TestRules::imageExceedsSize()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, expected);
    PublishFixture fx(1);
    const QString path = fx.env().drive() + "/p.jpg";
    // For the row with size 0 no file is written, so the result 2 is tested with a path where
    // nothing stands.
    if (w > 0)
        fx.writePicture(path, w, h);
    QCOMPARE(ImageExceedsSize(path, 450, 450), expected);
}

void TestRules::supportFileCheck_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QStringList>("remove");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("switchedOff");
    QTest::addColumn<bool>("ok");
    // A missing file counts only when its feature is on: zoom.js is gone here, but nothing is
    // logged and the check passes. The last row shows the same for the cart file while zoom is on.
    QTest::newRow("nothing on") << QVariantMap{} << QStringList{"zoom/zoom.js"} << "" << "" << true;
    QTest::newRow("cart engine missing")
        << QVariantMap{{"ShopCart", -1}} << QStringList{"shoppingcart.txt"}
        << "\r\nImage Missing - shoppingcart.txt (used in shopping basket feature)" << "ShopCart" << false;
    // Two files are missing although the row removes one; the test body removes jsviewer.js itself
    // whenever SlideOpt is 3. The log lines must come in this order.
    QTest::newRow("all-in-one slide show")
        << QVariantMap{{"SlideShow", -1}, {"SlideOpt", "3"}} << QStringList{"spectrum.png"}
        << "\r\nFile Missing - jsviewer.js (used in feature packed customizable (All in one) slide show)"
           "\r\nFile Missing - spectrum.png (used in feature packed customizable (All in one) slide show)"
        << "SlideShow" << false;
    // Unlike the other failing rows this one names no feature as switched off, so only the log
    // line and the failed result are checked.
    QTest::newRow("carousel") << QVariantMap{{"SlideShow", -1}, {"SlideOpt", "6"}} << QStringList{"placeholder.gif"}
                              << "\r\nMissing in slide show - placeholder.gif (used in flip/Carousel slide show)" << ""
                              << false;
    QTest::newRow("magnifier") << QVariantMap{{"ImgMap", -1}} << QStringList{"dragimg.gif"}
                               << "\r\nFile Missing - dragimg.gif (used in magnifying view feature)" << "ImgMap" << false;
    QTest::newRow("zoom folder") << QVariantMap{{"Zoomview", -1}} << QStringList{"zoom"}
                                 << "\r\nFolder Missing - Zoom (used in zoom view feature)" << "Zoomview" << false;
    QTest::newRow("zoom files") << QVariantMap{{"Zoomview", -1}} << QStringList{"zoom/move.gif", "zoom/zoom.js"}
                                << "\r\nFile Missing - move.gif (used in zoom view feature)"
                                   "\r\nFile Missing - zoom.js (used in zoom view feature)"
                                << "Zoomview" << false;
    QTest::newRow("zoom on, cart file missing") << QVariantMap{{"Zoomview", -1}} << QStringList{"shoppingcart.txt"} << ""
                                                << "" << true;
}

// Removes the row's files from the program folder before the run is made, then takes the run
// through its settings, project row and output steps, and compares the log, the result and the
// feature switch.
void TestRules::supportFileCheck()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QStringList, remove);
    QFETCH(QString, log);
    QFETCH(QString, switchedOff);
    QFETCH(bool, ok);
    PublishFixture fx(1, settings);
    for (const QString& r : remove) {
        const QString p = fx.programFolder() + "/jsfiles/" + r;
        if (QFileInfo(p).isDir())
            QDir(p).removeRecursively();
        else
            QFile::remove(p);
    }
    // Slide-show support files belong to another part of the publisher; this
    // check only needs to see them present or absent.
    if (settings.value("SlideOpt") == "3")
        QFile::remove(fx.programFolder() + "/jsfiles/jsviewer.js");
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    QVERIFY(run->step09_ProjectRow());
    run->step11_OutputAndTheme();
    // addtocart.gif is copied in silently when the theme lacks it.
    const bool cartGif = QFile::exists(fx.programFolder() + "/jsfiles/addtocart.gif");
    const bool result = chkFileIntegrity(*run);
    QString expectedLog = log;
    // If neither the program folder nor the output has addtocart.gif, its line is expected ahead
    // of the row's own, so the cart row passes whether or not the image is installed.
    if (settings.value("ShopCart").toInt() && !cartGif
        && !QFile::exists(fx.output() + "/t_files/addtocart.gif"))
        expectedLog.prepend("\r\nImage Missing - addtocart.gif (used in shopping basket feature)");
    QCOMPARE(run->state().LogText, expectedLog);
    QCOMPARE(result, ok && expectedLog.isEmpty());
    if (!switchedOff.isEmpty()) {
        // A column name cannot be bound as a query parameter, so it is put into the text. The
        // switch has to be off both in the database and in the settings the run already holds,
        // since later steps may read either.
        QCOMPARE(fx.value(QStringLiteral("SELECT %1 FROM CustomCD").arg(switchedOff)).toInt(), 0);
        QVERIFY(!run->state().Settings.flag(switchedOff));
    }
}

void TestRules::checkoutMode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("scriptUrl");
    QTest::newRow("mail") << 0 << "https://shop.example/cgi" << 0 << "";
    // Only type 1 takes over the address. Types 0 and 2 have the same address stored and still
    // leave the script address empty, and the unknown type 7 falls back to mode 0.
    QTest::newRow("own script") << 1 << "https://shop.example/cgi" << 1 << "https://shop.example/cgi";
    QTest::newRow("processor") << 2 << "https://shop.example/cgi" << 2 << "";
    QTest::newRow("unknown") << 7 << "" << 0 << "";
}

void TestRules::checkoutMode()
{
    QFETCH(int, type);
    QFETCH(QString, url);
    QFETCH(int, mode);
    QFETCH(QString, scriptUrl);
    PublishFixture fx(1, {{"ShopCart", -1}});
    // Written before the run reads its settings. Default is an SQL keyword, hence the brackets.
    fx.db().execute("UPDATE [Default] SET Paymentprocesstype = ?, SecureurlPath = ?", {type, url});
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    QVERIFY(run->step09_ProjectRow());
    run->step11_OutputAndTheme();
    // The result is not looked at: the check is called for the checkout mode and script address it
    // leaves in the run's state.
    chkFileIntegrity(*run);
    QCOMPARE(run->state().CheckoutMode, mode);
    QCOMPARE(run->state().CheckoutScriptUrl, scriptUrl);
}

// Sets up empty, nested and filled folders side by side under product_page and checks which of
// them survive the cleanup.
void TestRules::emptyFeatureFoldersAreRemoved()
{
    PublishFixture fx(1);
    auto run = fx.makeRun();
    QVERIFY(run->step04_ReadSettings());
    QVERIFY(run->step09_ProjectRow());
    const QString pp = fx.output() + "/product_page/";
    for (const char* f : {"shoppingcart", "closeout/fullsizeimgs", "zoom", "th_images", "annexures/x"})
        QDir().mkpath(pp + f);
    // An empty file is enough: the folder is kept because it has an entry, whatever the size of
    // the file.
    QFile keep(pp + "zoom/zoom.htm");
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    removeEmptyfolder(*run);
    QVERIFY(!QDir(pp + "shoppingcart").exists());
    QVERIFY(!QDir(pp + "closeout").exists());       // its emptied fullsizeimgs went first
    QVERIFY(QDir(pp + "zoom").exists());
    QVERIFY(QDir(pp + "th_images").exists());       // not a feature folder
    QVERIFY(QDir(pp + "annexures").exists());       // holds a folder
}

// Supplies main with the application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRules)
#include "tst_rules.moc"
