// The publishing run end to end: what a run writes, how it ends, and what it
// leaves in the database.
#include "PublishFixture.h"

#include "platform/FileWriter.h"

#include "catalogue/ProductUpkeep.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkPool.h"
#include "publishing/Pictures.h"
#include "publishing/PublishedNames.h"
#include "publishing/PublishingHooks.h"
#include "publishing/FrmProgress.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace zk::publishing;

// Runs the publishing run against a PublishFixture, which supplies the database, the folders, a
// view that records what is shown and prompts with prepared answers. A typical test seeds a
// category and products, makes a run, calls PublishPresentation (or single steps of it), then
// compares the output tree, the status rows, the log and the marks in the database. Tests that
// need a certain moment act from the view's onYield, or hold the picture workers in the picture
// job hook. Several set process-wide state such as CdBuildMode, Hooks(), the write fault or the
// memory budget; they put it back before their assertions, because a failing QVERIFY or QCOMPARE
// returns from the test at once.
class TestPublishRun : public QObject {
    Q_OBJECT
private slots:
    void themeLinksAreNotFollowed();
    void failedWriteEndsRunFailedNamingTheFile_data();
    void failedWriteEndsRunFailedNamingTheFile();
    void fullDiskLogsEachPictureOnceAsItStands();
    void picturesBesidePagesMatchPicturesFirst_data();
    void picturesBesidePagesMatchPicturesFirst();
    void earlyPictureOnlyWhileTheFileIsAsDecoded_data();
    void earlyPictureOnlyWhileTheFileIsAsDecoded();
    void startPageByKind_data();
    void startPageByKind();
    void completedRunWritesFolderAndResetsMarks();
    void productDeletedFromTheCatalogueIsLeftOut();
    void cdBuildWritesLauncherAndAutorun_data();
    void cdBuildWritesLauncherAndAutorun();
    void webBuildHasNoLauncher();
    void stopEndsRunAndClearsMarks_data();
    void stopEndsRunAndClearsMarks();
    void stopDuringThumbnailsFinishesTheStep();
    void stopWhilePicturesAreWorkedLeavesWhatIsOnDisk();
    void pageRowsCompleteOnlyOnceTheirPicturesAreMade();
    void noUsablePictureRemovesOnlyFolderTheRunMade_data();
    void noUsablePictureRemovesOnlyFolderTheRunMade();
    void missingFilesQuestion_data();
    void missingFilesQuestion();
    void slideShowQuestion_data();
    void slideShowQuestion();
    void bodyTag_data();
    void bodyTag();
    void errorEndsRunWithStatusLineNamingTheStep();
    void threadCountsGiveIdenticalTrees();
    void timerFiresDuringPictureStep();
    void pictureJobsShareOneBudgetAndPool_data();
    void pictureJobsShareOneBudgetAndPool();
    void hooksAreCalledInStepOrder();
    void unsafeThemeNameIsSkipped();
    void pictureWrittenIntoDataFolderIsFound_data();
    void pictureWrittenIntoDataFolderIsFound();
    void logGoesToWorkFolderWhenOutputIsGone();
};

void TestPublishRun::startPageByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("root");
    QTest::newRow("catalogue") << 1 << "icatalog" << true;
    QTest::newRow("offer") << 2 << "eoffer" << false;
    QTest::newRow("order") << 3 << "eorder" << false;
    QTest::newRow("album") << 4 << "ealbum" << true;
    QTest::newRow("store") << 5 << "store" << true;
    QTest::newRow("catalog") << 6 << "catalog" << true;
    // A kind outside 1 to 6 falls back to Products and is not at root level. The CD test expects
    // the same start page for kind 8.
    QTest::newRow("other") << 9 << "Products" << false;
}

void TestPublishRun::startPageByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, start);
    QFETCH(bool, root);
    PublishFixture fx(kind);
    auto run = fx.makeRun();
    // Step 4 alone fills the start page and the root flag, so the fixture needs no category or
    // product and nothing has to be published.
    QVERIFY(run->step04_ReadSettings());
    QCOMPARE(run->state().StartPageName, start);
    QCOMPARE(run->state().RootLevel, root);
}

void TestPublishRun::completedRunWritesFolderAndResetsMarks()
{
    PublishFixture fx(1);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    // The source is a PNG on purpose: its thumbnail is expected below as th_dc2.jpg, not under the
    // extension of the source.
    fx.addProduct(QStringLiteral("dc2"), QStringLiteral("Cat1"), 60, 60, {}, QStringLiteral("dc2.png"));
    fx.addProduct(QStringLiteral("dc3"), QStringLiteral("Cat1"), 0, 0);   // no picture: unusable
    auto run = fx.makeRun();
    QVERIFY(run->PublishPresentation());
    QCOMPARE(int(run->end()), int(RunEnd::Completed));
    QCOMPARE(fx.view.statusLine, QStringLiteral("Your Project is created at ") + fx.output());

    const QStringList tree = fx.tree();
    QVERIFY2(tree.contains(QStringLiteral("product_page/th_images/th_dc1.jpg")), qPrintable(tree.join(',')));
    QVERIFY(tree.contains(QStringLiteral("product_page/th_images/th_dc2.jpg")));   // named .jpg whatever the source
    QVERIFY(tree.contains(QStringLiteral("product_page/dc1.jpg")));
    // Any file below t_files will do, so a theme without a style.css still passes.
    QVERIFY(tree.contains(QStringLiteral("t_files/style.css")) || !tree.filter(QStringLiteral("t_files/")).isEmpty());
    QVERIFY(!tree.contains(QStringLiteral("product_page/th_images/th_dc3.jpg")));
    // Every folder name written is lower case; the empty cart folder is gone.
    for (const QString& f : tree)
        QCOMPARE(QFileInfo(f).path(), QFileInfo(f).path().toLower());
    QVERIFY(!QDir(fx.output() + "/product_page/shoppingcart").exists());
    QVERIFY(QDir(fx.output() + "/product_page/th_images").exists());

    // Created goes to -1 only through a completed run; the stop tests expect it still at 0.
    QCOMPARE(fx.value("SELECT Created FROM Project").toInt(), -1);
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
    QCOMPARE(fx.value("SELECT COUNT(*) FROM Images WHERE validimage <> 0 OR Thumbrule <> 0 OR fullpglink <> 0").toInt(), 0);
    // Still true although the row now holds -1: the flag tells how the project stood when this run
    // read it. The second run below reads -1 and turns it to false.
    QVERIFY(NewProjectMode);
    // The three counts part here: all three products are validated, but dc3 has no picture, so two
    // thumbnails are made and two full-size pictures copied.
    QCOMPARE(fx.view.count[int(StatusRow::Thumbnails)], QStringLiteral("2 Created"));
    QCOMPARE(fx.view.count[int(StatusRow::FullSizeGraphics)], QStringLiteral("2 Copied"));
    QCOMPARE(fx.view.count[int(StatusRow::Validating)], QStringLiteral("3 Validated"));
    // The bar runs to 1000, and its last value after a completed run must be exactly that.
    QCOMPARE(fx.view.progress.last(), 1000);
    // The run's second reading of the project sees it published.
    auto again = fx.makeRun();
    QVERIFY(again->PublishPresentation());
    QVERIFY(!NewProjectMode);
}

// A product deleted from the catalogue keeps its rows in the presentation
// (its gateway group too); the run leaves it out.
void TestPublishRun::productDeletedFromTheCatalogueIsLeftOut()
{
    PublishFixture fx(1);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    fx.addProduct(QStringLiteral("dc2"), QStringLiteral("Cat1"));
    // Gives dc2 a second reference besides its picture row, so that the run is tested against a
    // gateway group that still names the deleted product.
    fx.insert(QStringLiteral("tblProjectgatewaypgimgs"),
              {{QStringLiteral("Projectid"), fx.projectId()}, {QStringLiteral("Pictid"), QStringLiteral("dc2")},
               {QStringLiteral("type"), 1}, {QStringLiteral("sequenceno"), 1}});
    AdminMode = true;
    QVERIFY(DeleteProducts(QStringLiteral("dc2")));
    // A precondition of the test: the delete leaves the Images row behind. Were the row gone, the
    // run would have nothing to leave out and the checks below would prove nothing.
    QCOMPARE(fx.value("SELECT COUNT(*) FROM Images WHERE PictId = 'dc2'").toInt(), 1);

    auto run = fx.makeRun();
    QVERIFY(run->PublishPresentation());
    QCOMPARE(int(run->end()), int(RunEnd::Completed));
    // Only dc1 reaches the validation; dc2 is dropped before it is counted, not counted and then
    // found unusable.
    QCOMPARE(fx.view.count[int(StatusRow::Validating)], QStringLiteral("1 Validated"));
    const QStringList tree = fx.tree();
    QVERIFY(tree.contains(QStringLiteral("product_page/dc1.jpg")));
    for (const QString& file : tree) {
        QVERIFY2(!file.contains(QLatin1String("dc2")), qPrintable(file));
        // Pages are searched for the id as well, since a link or caption could name the product
        // without any file of that name. Other files are judged by their path only.
        if (file.endsWith(QLatin1String(".htm")) || file.endsWith(QLatin1String(".html")))
            QVERIFY2(!fx.read(file).contains(QLatin1String("dc2")), qPrintable(file));
    }

}

void TestPublishRun::cdBuildWritesLauncherAndAutorun_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("autorun");
    // The bytes are compared exactly: CRLF between the two lines and no line end after the last.
    // The page opened is the start page of the kind with .htm added, so kind 1 gives icatalog.htm.
    QTest::newRow("catalogue") << 1 << QByteArray("[autorun]\r\nopen=start.exe icatalog.htm");
    QTest::newRow("store") << 5 << QByteArray("[autorun]\r\nopen=start.exe store.htm");
    QTest::newRow("other kind") << 8 << QByteArray("[autorun]\r\nopen=start.exe Products.htm");
}

void TestPublishRun::cdBuildWritesLauncherAndAutorun()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, autorun);
    PublishFixture fx(kind);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    QFile exe(fx.programFolder() + "/jsfiles/start.exe");
    QVERIFY(exe.exists());
    // A global, not a setting of the fixture. It is set before the run is made and cleared right
    // after publishing, before any assertion can leave the test and carry CD mode into the next
    // one.
    CdBuildMode = true;
    auto run = fx.makeRun();
    run->PublishPresentation();
    CdBuildMode = false;
    QFile inf(fx.output() + "/autorun.inf");
    QVERIFY(inf.open(QIODevice::ReadOnly));
    QCOMPARE(inf.readAll(), autorun);
    QFile copied(fx.output() + "/start.exe");
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QVERIFY(exe.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), exe.readAll());
    // The log names start.exe only when the launcher is not found, as the second half shows, so a
    // good build must not mention it.
    QVERIFY(!run->state().LogText.contains(QStringLiteral("start.exe")));

    // Without the launcher: a log line, and neither file.
    PublishFixture fx2(kind);
    fx2.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx2.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    // Removed after the fixture has put it there and before the run is made, so that the run meets
    // a program folder without its launcher.
    QFile::remove(fx2.programFolder() + "/jsfiles/start.exe");
    CdBuildMode = true;
    auto run2 = fx2.makeRun();
    run2->PublishPresentation();
    CdBuildMode = false;
    QVERIFY(run2->state().LogText.contains(QStringLiteral("\r\nFile Missing - start.exe (used for auto run)")));
    // The autorun file depends on the launcher: written alone it would tell the disc to open a
    // program that is not on it.
    QVERIFY(!QFile::exists(fx2.output() + "/autorun.inf"));
    QVERIFY(!QFile::exists(fx2.output() + "/start.exe"));
}

void TestPublishRun::webBuildHasNoLauncher()
{
    PublishFixture fx(1);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    auto run = fx.makeRun();
    QVERIFY(run->PublishPresentation());
    // The launcher does exist in the program folder, as the CD test asserts, so its absence from
    // the output comes from the build mode and not from a source that was not found.
    QVERIFY(!QFile::exists(fx.output() + "/autorun.inf"));
    QVERIFY(!QFile::exists(fx.output() + "/start.exe"));
}

void TestPublishRun::stopEndsRunAndClearsMarks_data()
{
    // Only the value 1 is compared in the test, where it means the very first yield. The 2, 5 and
    // 8 just say "not the first yield"; for those the moment is fixed by lastStatusRow.
    QTest::addColumn<int>("stopAtYield");
    QTest::addColumn<int>("lastStatusRow");
    // Stop is pressed at the run's first yield (in the validation), or at the
    // first yield while the row's step runs (how many yields come before it
    // depends on how fast the picture work goes).
    QTest::newRow("validation") << 1 << int(StatusRow::Validating);
    QTest::newRow("full size") << 2 << int(StatusRow::FullSizeGraphics);
    QTest::newRow("thumbnails") << 5 << int(StatusRow::Thumbnails);
    QTest::newRow("menus") << 8 << int(StatusRow::NavigationMenu);
}

void TestPublishRun::stopEndsRunAndClearsMarks()
{
    QFETCH(int, stopAtYield);
    QFETCH(int, lastStatusRow);
    PublishFixture fx(1);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    fx.addProduct(QStringLiteral("dc2"), QStringLiteral("Cat1"), 0, 0);
    auto run = fx.makeRun();
    PublishRun* r = run.get();
    bool stopped = false;
    // Called from inside PublishPresentation, which is why the lambda may press Stop in the middle
    // of a step. The raw pointer stays valid because the run outlives the call.
    fx.view.onYield = [&] {
        // For the row "menus", yields pass unused until the NavigationMenu row reads Executing;
        // the first such yield presses Stop, and the flag keeps later ones from pressing again.
        if (!stopped && (stopAtYield == 1 || fx.view.status[lastStatusRow] == QLatin1String("Executing"))) {
            stopped = true;
            r->requestStop();
        }
    };
    QVERIFY(!run->PublishPresentation());
    QCOMPARE(int(run->end()), int(RunEnd::Stopped));
    QCOMPARE(fx.view.statusLine, QStringLiteral("Publishing stopped."));
    // A stopped run must not count as published, so the row keeps its 0 and the project still
    // reads as new.
    QCOMPARE(fx.value("SELECT Created FROM Project").toInt(), 0);
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
    QCOMPARE(fx.value("SELECT COUNT(*) FROM Images WHERE Thumbrule <> 0 OR fullpglink <> 0").toInt(), 0);
    // Guards the test itself: had the awaited row never read Executing during a yield, Stop would
    // never have been pressed.
    QVERIFY(stopped);
    // A Stop in the validation may come before the output folder is made, so only the later rows
    // insist on the folder.
    QVERIFY(QDir(fx.output()).exists() || stopAtYield == 1);
}

void TestPublishRun::stopDuringThumbnailsFinishesTheStep()
{
    PublishFixture fx(1);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    for (int i = 1; i <= 6; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"));
    auto run = fx.makeRun();
    PublishRun* r = run.get();
    // Stop is pressed again at each yield while the step runs; repeated requests must neither cut
    // the step short nor change how the run ends.
    fx.view.onYield = [&] {
        if (fx.view.status[int(StatusRow::Thumbnails)] == QLatin1String("Executing"))
            r->requestStop();
    };
    QVERIFY(!run->PublishPresentation());
    QCOMPARE(fx.view.status[int(StatusRow::Thumbnails)], QStringLiteral("Completed"));
    // All six, although Stop came during the step: this step is finished before the run looks at
    // the request, so the folder holds no partial set of thumbnails.
    QCOMPARE(fx.view.count[int(StatusRow::Thumbnails)], QStringLiteral("6 Created"));
    QVERIFY(QFile::exists(fx.output() + "/product_page/th_images/th_dc6.jpg"));
    // An empty status means that the step was never begun, as against one begun and then broken
    // off.
    QVERIFY(fx.view.status[int(StatusRow::ViewPages)].isEmpty());
}

// Picture references of the pages below the output folder whose file is not
// there ("page -> reference").
static QStringList missingPictureLinks(const PublishFixture& fx)
{
    // Takes a quoted src value ending in one of five picture extensions, so a script's src is
    // passed over. The value may not contain a quote, which keeps one match from running on into
    // the next attribute.
    static const QRegularExpression src(QStringLiteral("src\\s*=\\s*['\"]([^'\"]+\\.(?:jpg|jpeg|png|gif|bmp))['\"]"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList missing;
    for (const QString& page : fx.tree()) {
        if (!page.endsWith(QLatin1String(".htm")))
            continue;
        // Links are relative to the page that holds them. In product_page/dc1.htm the link
        // th_images/th_dc1.jpg means product_page/th_images/th_dc1.jpg below the output.
        const QDir folder = QFileInfo(fx.output() + "/" + page).dir();
        for (const QRegularExpressionMatch& m : src.globalMatch(fx.read(page))) {
            // Backslashes are turned round first, because QFileInfo takes them for part of a file
            // name on systems other than Windows and would report a picture that is there.
            const QString link = m.captured(1).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // A link with a scheme points outside the output folder and cannot be looked up on
            // disk.
            if (!link.contains(QLatin1String("://")) && !QFileInfo::exists(folder.filePath(link)))
                missing << page + " -> " + link;
        }
    }
    return missing;
}

void TestPublishRun::stopWhilePicturesAreWorkedLeavesWhatIsOnDisk()
{
    // The pages are built while the pictures are worked. The decodes of the
    // full-size step (each also writes the product's thumbnail) are let go
    // one at a time; the thumbnail step's own jobs (nothing to do for these
    // thumbnails) and the quick copies run at once. The thumbnail count must
    // never show a thumbnail that is not yet written, and a Stop while the
    // pictures are worked must leave no page built on a picture never made,
    // and no row of such pages reading Completed. The picture in work when
    // Stop comes was cut short meanwhile: its failure is logged. The log
    // names the products whose pictures the Stop left unmade and the pages
    // it took away; the bar stays where the run stopped.
    PublishFixture fx(1, {{"Fittoscreen", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    constexpr int products = 6;
    for (int i = 1; i <= products; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"), 900, 700);
    // The hook is told only how many bytes a job holds, so this estimate serves to recognise the
    // full-size decodes. It fits all the products because their pictures have the same 900 by 700
    // size.
    const qint64 decode = PictureWorkPool::EstimateDecodeBytes(DataFolderPath + "/dc1.jpg");
    // tokens is the number of decodes that may still go on; held counts the decodes that have
    // arrived at the hook and is never lowered. So held == 2 means that the first was let go and
    // the second has arrived. Both are atomic because the hook runs on the workers while onYield
    // runs on the test's thread.
    std::atomic<int> tokens{0}, held{0};
    // One deadline for all waits: if the expected phases never come, the workers go on after 60
    // seconds and the test fails instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    SetPictureJobHookForTesting([&](qint64 bytes) {
        if (bytes != decode)
            return;
        ++held;
        while (std::chrono::steady_clock::now() < until) {
            int t = tokens.load();
            // Takes one token. The exchange succeeds only if the count is still the one just read;
            // otherwise the loop reads it again, so the count cannot drop below zero and one token
            // frees one decode.
            if (t > 0 && tokens.compare_exchange_weak(t, t - 1))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const QString thumbs = fx.output() + "/product_page/th_images";
    auto thumbsOnDisk = [&] { return QDir(thumbs).entryList({"th_*"}, QDir::Files).size(); };
    // Reads the number in front of the caption: "1 Created" gives 1, and a count not yet shown
    // gives 0.
    auto shownCount = [&] { return fx.view.count[int(StatusRow::Thumbnails)].section(' ', 0, 0).toInt(); };
    auto run = fx.makeRun();
    // With one worker the second decode cannot reach the hook before the first is done, which
    // makes the held counts below exact.
    run->setPictureThreads(1);
    PublishRun* r = run.get();
    // phase goes 0 to 1 when the first decode is released, to 2 when its results are shown and the
    // second is held, and to 3 when Stop is pressed. The values noted on the way are compared
    // after the run, since a failed check inside the lambda would only leave the lambda.
    int phase = 0, heldWhenChecked = 0, yieldsHeld = 0, shownWhenChecked = -1, onDiskWhenChecked = -1;
    fx.view.onYield = [&] {
        if (phase == 0 && fx.view.status[int(StatusRow::SearchPage)] == QLatin1String("Executing")
            && held.load() == 1) {
            // The pages are built; the first decode is held (one worker).
            phase = 1;
            heldWhenChecked = held.load();
            ++tokens;
        } else if (phase == 1 && held.load() == 2
                   && fx.view.count[int(StatusRow::FullSizeGraphics)] == QLatin1String("1 Copied")) {
            // The first decode is written (and shown), the quick jobs given
            // after it ran, and the worker holds the second decode: nothing
            // is written until it is let go.
            phase = 2;
        } else if (phase == 2 && ++yieldsHeld == 5) {
            shownWhenChecked = shownCount();
            onDiskWhenChecked = thumbsOnDisk();
            phase = 3;
            QFile next(DataFolderPath + "/dc2.jpg");   // (the held decode's picture)
            QVERIFY(next.open(QIODevice::ReadWrite));
            // The worker still waits in the hook, before it has read the picture, so the halved
            // file is what it will decode, and that decode fails.
            QVERIFY(next.resize(next.size() / 2));
            r->requestStop();
            // Far more tokens than decodes remain, so none can wait at the hook any longer. What
            // keeps dc3 to dc6 from being made is the Stop alone.
            tokens = 1000;
        }
    };
    const bool ok = run->PublishPresentation();
    // Set again in case phase 3 was never reached. The hook is then removed before the assertions,
    // because it refers to local variables that end with this function.
    tokens = 1000;
    SetPictureJobHookForTesting({});
    QVERIFY(!ok);
    QCOMPARE(phase, 3);
    QCOMPARE(heldWhenChecked, 1);
    QCOMPARE(int(run->end()), int(RunEnd::Stopped));
    QCOMPARE(onDiskWhenChecked, 1);
    // The shown count may not run ahead of the disk: one thumbnail is written and one is shown,
    // though the pages of all six products are already built.
    QCOMPARE(shownWhenChecked, onDiskWhenChecked);
    // After the Stop: the decode in work ended (and failed), no other started.
    QCOMPARE(thumbsOnDisk(), 1);
    QCOMPARE(fx.view.count[int(StatusRow::Thumbnails)], QStringLiteral("1 Created"));
    QCOMPARE(fx.view.count[int(StatusRow::FullSizeGraphics)], QStringLiteral("1 Copied"));
    const QString log = run->state().LogText;
    // dc2 was begun and failed, so it is logged as an image that is missing. dc3 was not begun and
    // must appear only in the lines about pictures not made.
    QVERIFY2(log.contains(QLatin1String("Item Image Missing dc2.jpg Item Code C-dc2")), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("Item Image Missing dc3.jpg")), qPrintable(log));
    // dc1 was made and dc2 failed on its own account, which leaves dc3 to dc6; each has its line
    // exactly once.
    for (int i = 3; i <= products; ++i) {
        const QString unmade =
            QStringLiteral("\r\nPicture not made (publishing stopped) - dc%1.jpg Item Code C-dc%1 Item Name Name dc%1\r\n")
                .arg(i);
        QVERIFY2(log.count(unmade) == 1, qPrintable(log));
    }
    QVERIFY2(!log.contains(QLatin1String("Picture not made (publishing stopped) - dc1.jpg")), qPrintable(log));
    // Two kinds of page are checked, a detail page and the start page; both were built before the
    // Stop and are taken away after it.
    for (const QString& page : {QStringLiteral("product_page/dc1.htm"), QStringLiteral("icatalog.htm")})
        QVERIFY2(log.contains(QStringLiteral("\r\nPage removed (publishing stopped before its pictures were made) - ")
                              + page + QStringLiteral("\r\n")),
                 qPrintable(log));
    QVERIFY(log.endsWith(QLatin1String("\r\nPublishing stopped.")));
    // One full-size picture of six made: the bar stands at a sixth at most.
    QVERIFY2(fx.view.progress.last() <= 1000 / products, qPrintable(QString::number(fx.view.progress.last())));
    for (StatusRow row : {StatusRow::FullSizeGraphics, StatusRow::Thumbnails, StatusRow::NavigationMenu,
                          StatusRow::ViewPages, StatusRow::DetailPages, StatusRow::SlideShow, StatusRow::SearchPage})
        QVERIFY2(fx.view.status[int(row)] != QLatin1String("Completed"), qPrintable(StatusRowCaption(row)));
    QVERIFY(fx.view.count[int(StatusRow::DetailPages)].isEmpty());
    // Checks the rule itself rather than single files: no page left in the output may point to a
    // picture that is not there.
    const QStringList missing = missingPictureLinks(fx);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    // The page goes although dc1's own full-size picture was made: a page stays only when the
    // pictures it waits for are all there.
    QVERIFY(!QFile::exists(fx.output() + "/product_page/dc1.htm"));
    QVERIFY(QFile::exists(fx.output() + "/product_page/dc1.jpg"));   // the pictures made stay
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
}

void TestPublishRun::pageRowsCompleteOnlyOnceTheirPicturesAreMade()
{
    // The pages are built while the pictures are worked; the decodes are
    // held until the pages are all built. Until the pictures are made no row
    // reads Completed (but the validation's) and the bar stands short of its
    // end; then the run completes as ever.
    PublishFixture fx(1, {{"Fittoscreen", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    for (int i = 1; i <= 4; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"), 900, 700);
    const qint64 decode = PictureWorkPool::EstimateDecodeBytes(DataFolderPath + "/dc1.jpg");
    std::atomic<bool> release{false};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    SetPictureJobHookForTesting([&](qint64 bytes) {
        // The test on the bytes is part of the loop condition, so jobs other than the decodes pass
        // straight through. The deadline ends the wait if the pages never get as far as the search
        // page.
        while (bytes == decode && !release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto run = fx.makeRun();
    run->setPictureThreads(1);
    QStringList completedEarly;
    int yieldsAfterPages = 0, barWhileHeld = -1;
    fx.view.onYield = [&] {
        // From the release on the rows may rightly turn to Completed, so nothing is recorded after
        // it.
        if (release)
            return;
        // Walks the rows by their number, so it relies on StatusRow keeping the page rows between
        // NavigationMenu and SearchPage. A page row added outside that range would not be watched.
        for (int row = int(StatusRow::NavigationMenu); row <= int(StatusRow::SearchPage); ++row) {
            if (fx.view.status[row] == QLatin1String("Completed"))
                completedEarly << StatusRowCaption(StatusRow(row));
        }
        // The search page is the last page step, so its Executing shows that the other pages are
        // built. Five yields are let pass in that state before the decodes are released, to catch
        // a row that turns Completed a little late.
        if (fx.view.status[int(StatusRow::SearchPage)] == QLatin1String("Executing") && ++yieldsAfterPages == 5) {
            barWhileHeld = fx.view.progress.last();
            release = true;
        }
    };
    const bool ok = run->PublishPresentation();
    // Frees the workers even if the run ended before the fifth yield, before the hook and the
    // locals it refers to go away.
    release = true;
    SetPictureJobHookForTesting({});
    QVERIFY(ok);
    // The same row would be noted again at each yield, so repeats are dropped to keep the failure
    // message short.
    completedEarly.removeDuplicates();
    QVERIFY2(completedEarly.isEmpty(), qPrintable(completedEarly.join(", ")));
    // Exactly five shows that the decodes were held until after the pages; a smaller number would
    // mean that the run went past the point to be tested.
    QCOMPARE(yieldsAfterPages, 5);
    QVERIFY2(barWhileHeld >= 0 && barWhileHeld < 1000, qPrintable(QString::number(barWhileHeld)));
    for (StatusRow row : {StatusRow::FullSizeGraphics, StatusRow::Thumbnails, StatusRow::ViewPages,
                          StatusRow::DetailPages, StatusRow::SearchPage})
        QCOMPARE(fx.view.status[int(row)], QStringLiteral("Completed"));
    QCOMPARE(fx.view.progress.last(), 1000);
}

void TestPublishRun::noUsablePictureRemovesOnlyFolderTheRunMade_data()
{
    QTest::addColumn<bool>("folderExisted");
    QTest::newRow("new folder") << false;
    QTest::newRow("existing folder") << true;
}

void TestPublishRun::noUsablePictureRemovesOnlyFolderTheRunMade()
{
    QFETCH(bool, folderExisted);
    PublishFixture fx(1);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"), 0, 0);
    if (folderExisted) {
        QDir().mkpath(fx.output());
        // Stands for a file of the user's own. A folder that was there before the run must survive
        // with its content even when the run has nothing to publish.
        QFile keep(fx.output() + "/mine.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
    }
    auto run = fx.makeRun();
    QVERIFY(!run->PublishPresentation());
    QCOMPARE(int(run->end()), int(RunEnd::NoUsablePicture));
    // Both ways in one line: a folder the run made is taken away again, one that existed stays.
    QCOMPARE(QDir(fx.output()).exists(), folderExisted);
    if (folderExisted)
        QVERIFY(QFile::exists(fx.output() + "/mine.txt"));
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
    QVERIFY(!fx.view.statusLine.isEmpty());
}

void TestPublishRun::missingFilesQuestion_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("continue") << true;
    QTest::newRow("refuse") << false;
}

void TestPublishRun::missingFilesQuestion()
{
    QFETCH(bool, answerYes);
    PublishFixture fx(1, {{"ImgMap", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    // With ImgMap switched on the run requires this file; taking it away is what brings up the
    // question.
    QFile::remove(fx.programFolder() + "/jsfiles/dragimg.gif");
    // The answer is laid ready before the run, because the question is asked from inside
    // PublishPresentation.
    fx.prompts().answer(answerYes ? zk::MsgResult::Yes : zk::MsgResult::No);
    auto run = fx.makeRun();
    QCOMPARE(run->PublishPresentation(), answerYes);
    QCOMPARE(fx.prompts().lastMessage(),
             QStringLiteral("One or more required files for presentation publishing is missing. Do you want to continue?"));
    QCOMPARE(fx.prompts().records().last().title, QStringLiteral("Zomel! eKalto"));
    // Holds for both answers: the feature whose file is not there is switched off in the stored
    // settings as well as in those the run has read.
    QCOMPARE(fx.value("SELECT ImgMap FROM CustomCD").toInt(), 0);
    QVERIFY(!run->state().Settings.flag(QStringLiteral("ImgMap")));
    if (!answerYes) {
        QCOMPARE(int(run->end()), int(RunEnd::Refused));
        // The question comes after the theme folder is made, and refusing it does not take back
        // what was already written.
        QVERIFY(QDir(fx.output() + "/t_files").exists());
    }
}

void TestPublishRun::slideShowQuestion_data()
{
    QTest::addColumn<int>("imgsFrom");
    QTest::addColumn<int>("fullFrom");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answerYes");
    // -1 means that the slide show stays on, 0 that the question switched it off. Only Yes to a
    // question that was really asked gives 0; in the last row no question comes up, so its answer
    // plays no part.
    QTest::addColumn<int>("slideShowAfter");
    QTest::newRow("web pictures, yes") << 1 << 0 << true << true << 0;
    QTest::newRow("web detail pages, no") << 0 << 1 << true << false << -1;
    QTest::newRow("own files") << 0 << 0 << false << false << -1;
}

void TestPublishRun::slideShowQuestion()
{
    QFETCH(int, imgsFrom);
    QFETCH(int, fullFrom);
    QFETCH(bool, asked);
    QFETCH(bool, answerYes);
    QFETCH(int, slideShowAfter);
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "1"}, {"Imgspickfrom", imgsFrom}, {"Fullpgpickfrom", fullFrom}});
    auto run = fx.makeRun();
    // Step 13 decides from the settings that step 4 reads, so step 4 has to come first.
    QVERIFY(run->step04_ReadSettings());
    fx.prompts().answer(answerYes ? zk::MsgResult::Yes : zk::MsgResult::No);
    run->step13_SlideShowQuestion();
    run->step13_SlideShowQuestion();   // asked at most once
    QCOMPARE(fx.prompts().count(), asked ? 1 : 0);
    QCOMPARE(fx.value("SELECT SlideShow FROM CustomCD").toInt(), slideShowAfter);
    QCOMPARE(run->state().Settings.flag(QStringLiteral("SlideShow")), slideShowAfter != 0);
}

void TestPublishRun::bodyTag_data()
{
    QTest::addColumn<int>("mode");
    // The path of the real picture depends on the fixture's own drive, which does not exist yet
    // when the rows are made; hence the placeholder.
    QTest::addColumn<QString>("background");   // "@" stands for an existing wood.jpg
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("copied");
    QTest::newRow("colour") << 0 << "#ff0000" << "<body bgcolor='#ff0000' leftmargin=0 topmargin=0>" << "";
    QTest::newRow("picture") << 1 << "@" << "<body leftmargin=0 topmargin=0 Background='fullpgbackgroundimgjpg'>"
                             << "product_page/fullpgbackgroundimgjpg";
    QTest::newRow("missing picture") << 1 << "/nowhere/wood.jpg" << "<body>" << "";
    QTest::newRow("empty") << 1 << "" << "<body>" << "";
    // An unknown mode leaves the tag empty, while a picture that cannot be used still gives a
    // plain body tag.
    QTest::newRow("other mode") << 2 << "#ff0000" << "" << "";
}

void TestPublishRun::bodyTag()
{
    QFETCH(int, mode);
    QFETCH(QString, background);
    QFETCH(QString, tag);
    QFETCH(QString, copied);
    PublishFixture fx(1);
    if (background == QLatin1String("@"))
        background = fx.writePicture(fx.env().drive() + "/pics/wood.jpg", 20, 20);
    fx.setSettings({{"IPageImgColor", mode}, {"IPBackGround", background}});
    auto run = fx.makeRun();
    // The steps run in the order of a real run. The tag needs the settings, and the copied
    // background goes into product_page, so the output and page folders must be made before the
    // tag is built.
    QVERIFY(run->step04_ReadSettings());
    QVERIFY(run->step09_ProjectRow());
    run->step11_OutputAndTheme();
    run->step14_PageFolders();
    run->BuildBodyTag();
    QCOMPARE(run->state().BodyTag, tag);
    if (!copied.isEmpty())
        QVERIFY(QFile::exists(fx.output() + "/" + copied));
}

void TestPublishRun::errorEndsRunWithStatusLineNamingTheStep()
{
    // A font format without its sample word no longer fails (its default is
    // written instead): the error of step 1 comes from its builder.
    PublishFixture fx(1, {{"CpgVFformat", "<b>no sample word</b>"}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    // Marks are set beforehand, as if left from an earlier run. The failure comes so early that
    // finding them at 0 afterwards shows that the failing run cleared them.
    fx.db().execute(QStringLiteral("UPDATE tblPictures SET Flag = -1"));
    const PublishingHooks saved = Hooks();
    // The override is undone again before publishing, yet its error is expected, so the run must
    // take its hooks when it is made. Changing Hooks() after makeRun has no effect on that run.
    Hooks().SetImgHeightWidth = [](PublishRun&) {
        throw zk::AppError(zk::RuntimeError::InvalidProcedureCall, zk::kRuntimeSource, QStringLiteral("broken"));
    };
    auto run = fx.makeRun();
    Hooks() = saved;
    QVERIFY(!run->PublishPresentation());
    QCOMPARE(int(run->end()), int(RunEnd::Failed));
    // The error thrown by the builder is caught and turned into a failed end that keeps the number
    // of the step; it does not come out of PublishPresentation.
    QCOMPARE(run->failedStep(), 1);
    QVERIFY2(fx.view.statusLine.startsWith(QStringLiteral("Publishing failed at step 1: ")), qPrintable(fx.view.statusLine));
    QVERIFY(run->state().LogText.contains(QStringLiteral("Publishing failed at step 1")));
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
}

// Maps each output file to a digest of its bytes. The digests can be kept after the fixture that
// made the files is gone, which lets two runs in separate fixtures be compared. QMap sorts by
// path, so equal sets of files give equal key lists.
static QMap<QString, QByteArray> hashes(const PublishFixture& fx)
{
    QMap<QString, QByteArray> out;
    for (const QString& f : fx.tree()) {
        QFile file(fx.output() + "/" + f);
        file.open(QIODevice::ReadOnly);
        out.insert(f, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return out;
}

void TestPublishRun::threadCountsGiveIdenticalTrees()
{
    QMap<QString, QByteArray> trees[2];
    const int threads[2] = {1, 4};
    // Each pass has its own fixture, so the second run cannot find files of the first and reuse or
    // skip them.
    for (int t = 0; t < 2; ++t) {
        PublishFixture fx(1, {{"Fittoscreen", -1}});
        fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
        // The sizes grow from 340 by 230 to 780 by 560, so that with four threads the pictures can
        // finish in another order than they were given.
        for (int i = 1; i <= 12; ++i)
            fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"), 300 + 40 * i, 200 + 30 * i);
        fx.addProduct(QStringLiteral("dc13"), QStringLiteral("Cat1"), 0, 0);
        auto run = fx.makeRun();
        run->setPictureThreads(threads[t]);
        QVERIFY(run->PublishPresentation());
        trees[t] = hashes(fx);
    }
    // Keeps two nearly empty trees from passing as identical.
    QVERIFY(trees[0].size() > 20);
    // The names are compared first because a difference there is shown by QCOMPARE; the digests
    // after it only say yes or no.
    QCOMPARE(trees[0].keys(), trees[1].keys());
    QVERIFY(trees[0] == trees[1]);
}

void TestPublishRun::timerFiresDuringPictureStep()
{
    PublishFixture fx(1, {{"Fittoscreen", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    for (int i = 1; i <= 16; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"), 1600, 1200);
    auto run = fx.makeRun();
    // One worker and sixteen large pictures make the picture steps last long enough for a 1 ms
    // timer to fire several times.
    run->setPictureThreads(1);
    int firedInPictures = 0;
    QTimer timer;
    timer.setInterval(1);
    // A timer fires only when the thread handles events, so each count here shows that the run
    // lets the window breathe while pictures are worked.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QString full = fx.view.status[int(StatusRow::FullSizeGraphics)];
        const QString thumbs = fx.view.status[int(StatusRow::Thumbnails)];
        if (full == QLatin1String("Executing") || thumbs == QLatin1String("Executing"))
            ++firedInPictures;
    });
    timer.start();
    QVERIFY(run->PublishPresentation());
    // More than one is asked for, as a single firing could come from one lone yield at the edge of
    // a step.
    QVERIFY2(firedInPictures > 1, qPrintable(QString::number(firedInPictures)));
}

void TestPublishRun::pictureJobsShareOneBudgetAndPool_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("budget");   // 0: the standard budget
    // One byte is less than any picture needs. Jobs must then go one at a time, and must still go:
    // a job larger than the whole budget may not wait for ever.
    QTest::newRow("budget below one picture") << 4 << qint64(1);
    QTest::newRow("standard budget") << 2 << qint64(0);
}

void TestPublishRun::pictureJobsShareOneBudgetAndPool()
{
    // Every picture job of a run (full-size pictures, thumbnails, detail-page
    // copies, strip thumbnails) goes to the one pool with what it holds in
    // memory: with a budget below any picture only one of them is in work at
    // once, and however the batches overlap no more jobs are in work than the
    // pool has threads.
    QFETCH(int, threads);
    QFETCH(qint64, budget);
    PublishFixture fx(1, {{"Fittoscreen", -1}, {"Enlargeview", -1}, {"IStyle", "2"}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    constexpr int products = 10;
    for (int i = 1; i <= products; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"), 600 + 40 * i, 500 + 20 * i);
    std::mutex mutex;
    // jobs counts the calls; peak is the largest number in work at once. The costly pair does the
    // same for jobs that hold memory, since only those are limited by the budget.
    int jobs = 0, inWork = 0, peak = 0, costlyInWork = 0, costlyPeak = 0;
    QSet<qint64> estimates;
    SetPictureJobHookForTesting([&](qint64 bytes) {
        {
            // The counters are shared by the pool's threads. This lock ends with the inner block,
            // before the sleep; held across the sleep it would line the jobs up and hide any
            // overlap.
            std::lock_guard<std::mutex> lock(mutex);
            ++jobs;
            peak = std::max(peak, ++inWork);
            if (bytes > 0)
                costlyPeak = std::max(costlyPeak, ++costlyInWork);
            estimates.insert(bytes);
        }
        // Stretches each job, so that jobs allowed to overlap really do and show up in the peaks.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> lock(mutex);
        --inWork;
        if (bytes > 0)
            --costlyInWork;
    });
    // Set before the run is made, so that its pool starts with it. The 0 passed after the run
    // brings back the standard budget for later tests.
    PictureWorkPool::SetDefaultMemoryBudget(budget);
    auto run = fx.makeRun();
    run->setPictureThreads(threads);
    const bool ok = run->PublishPresentation();
    SetPictureJobHookForTesting({});
    PictureWorkPool::SetDefaultMemoryBudget(0);
    QVERIFY2(ok, qPrintable(run->failure()));
    // Four kinds of job for each of the ten products, so at least 40 calls; fewer would mean that
    // some picture work bypasses the pool.
    QVERIFY2(jobs >= 4 * products, qPrintable(QString::number(jobs)));
    const QString picture = DataFolderPath + "/dc1.jpg";
    // The two estimates show the two ways a job is charged: a decode by what the opened picture
    // takes, a plain copy by the size of its file.
    QVERIFY(estimates.contains(PictureWorkPool::EstimateDecodeBytes(picture)));   // decoded
    QVERIFY(estimates.contains(QFileInfo(picture).size()));                       // copied as it is
    QVERIFY2(peak <= threads, qPrintable(QString::number(peak)));
    // The standard budget sets no such limit for pictures of this size, so the row that uses it
    // checks only the number of threads.
    if (budget == 1)
        QCOMPARE(costlyPeak, 1);
}

void TestPublishRun::hooksAreCalledInStepOrder()
{
    // These settings, with ChkNew on the product, bring in the optional steps, so that their hooks
    // appear in the list of calls as well.
    PublishFixture fx(1, {{"Newitem", -1}, {"responseSheet", -1}, {"SearchPage", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"), 400, 300, {{"ChkNew", -1}});
    QStringList calls;
    PublishingHooks saved = Hooks();
    // A replaced builder must still leave in the state what later steps read, here the size of the
    // detail box.
    Hooks().SetImgHeightWidth = [&](PublishRun& r) { calls << "SetImgHeightWidth"; r.state().DetailBoxWidth = r.state().DetailBoxHeight = 450; };
    Hooks().DetermineSingleCat = [&](PublishRun&) { calls << "DetermineSingleCat"; };
    Hooks().setCaptionValue = [&](PublishRun& r) { calls << "setCaptionValue"; r.state().strAllimagescaption = "All items"; };
    Hooks().categoryThumbView = [&](PublishRun&) { calls << "categoryThumbView"; };
    // Returns the text with its parameter bound apart. With one product in the project the query
    // gives one record, which is the 1 expected in "MakeThumbViewPages:All items:1".
    Hooks().catalogTypesql = [&](PublishRun& r) {
        calls << "catalogTypesql";
        return SqlText{QStringLiteral("SELECT * FROM tblPictures LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                                      "WHERE ProjectId = ? AND includeimage <> 0 AND Flag = 0"),
                       {r.state().RunProjectId}};
    };
    Hooks().MakeThumbViewPages = [&](PublishRun&, const zk::Recordset& rs, const ListingArgs& a) {
        calls << QStringLiteral("MakeThumbViewPages:%1:%2").arg(a.CatName).arg(rs.recordCount());
    };
    Hooks().makeProductPg = [&](PublishRun&) { calls << "makeProductPg"; };
    Hooks().MakeProductPages = [&](PublishRun&) { calls << "MakeProductPages"; };
    Hooks().newitemCollection = [&](PublishRun&) { calls << "newitemCollection"; };
    Hooks().responseSheet = [&](PublishRun&) { calls << "responseSheet"; };
    Hooks().SearchPage = [&](PublishRun&, bool make) { calls << QStringLiteral("SearchPage:%1").arg(make); };
    auto run = fx.makeRun();
    const bool ok = run->PublishPresentation();
    // The replacements write into the local list, so the saved hooks are put back before the
    // assertions can end the function.
    Hooks() = saved;
    QVERIFY(ok);
    QCOMPARE(calls, (QStringList{"SetImgHeightWidth", "DetermineSingleCat", "setCaptionValue", "categoryThumbView",
                                 "catalogTypesql", "MakeThumbViewPages:All items:1", "makeProductPg", "MakeProductPages",
                                 "newitemCollection", "responseSheet", "SearchPage:1"}));
    // The caption set by the hook also yields the page name: "All items" in lower case without its
    // blank gives allitems.htm.
    QCOMPARE(run->state().ListingNames.pageFile(QStringLiteral("All items"), ListingKind::Caption),
             QStringLiteral("allitems.htm"));
}

void TestPublishRun::pictureWrittenIntoDataFolderIsFound_data()
{
    QTest::addColumn<QString>("output");   // relative to the data folder
    // The dot gives the data folder itself and the two dots its parent. In both cases the pictures
    // the run writes can land where it also looks for its sources.
    QTest::newRow("output is the data folder") << QStringLiteral(".");
    QTest::newRow("data folder inside the output") << QStringLiteral("..");
}

void TestPublishRun::pictureWrittenIntoDataFolderIsFound()
{
    // A picture's path is found once per run; where the run writes its
    // pictures into the data folder, a picture written after the first look
    // is found afterwards (under the name it was written with).
    QFETCH(QString, output);
    PublishFixture fx(1);
    auto run = fx.makeRun();
    const QDir data(DataFolderPath);
    run->state().OutputPath = QDir::cleanPath(data.filePath(output));
    // Nothing is there yet, so the path comes back under the name that was asked for. This first
    // look is also the one whose result may be remembered.
    QCOMPARE(run->ownPicturePath(QStringLiteral("late.jpg")), data.filePath(QStringLiteral("late.jpg")));
    // Written in capitals to show that the later look goes by the name regardless of case and
    // returns the file as it is spelled on disk.
    fx.writePicture(data.filePath(QStringLiteral("LATE.JPG")), 20, 10);
    // Tells the run that its output has changed, so that the result of the first look is not used
    // again.
    run->picturesWritten();
    QCOMPARE(run->ownPicturePath(QStringLiteral("late.jpg")), data.filePath(QStringLiteral("LATE.JPG")));
}

void TestPublishRun::unsafeThemeNameIsSkipped()
{
    // The name would lead out of the template folder if it were joined to a path, so the run must
    // not use it.
    PublishFixture fx(1, {{"Template", "../../etc"}, {"Additionalforms", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    auto run = fx.makeRun();
    QVERIFY(run->PublishPresentation());
    QVERIFY(run->state().LogText.contains(QStringLiteral("Theme name skipped")));
    QVERIFY(QDir(fx.output() + "/t_files").exists());
    // Skipping the theme does not end the run: the folder is made as usual and merely stays empty.
    QVERIFY(QDir(fx.output() + "/t_files").isEmpty());
}

void TestPublishRun::themeLinksAreNotFollowed()
{
    PublishFixture fx(1, {{"Additionalforms", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    const QString outside = fx.env().writeFile(QStringLiteral("secret/passwd.txt"), "secret");
    QDir().mkpath(fx.env().drive() + "/secret/folder");
    fx.env().writeFile(QStringLiteral("secret/folder/inner.txt"), "inner");
    const QString theme = QFileInfo(DataFolderPath).absolutePath() + "/Template/Default";
    // Three places are covered: a linked file and a linked folder inside t_files, and a linked
    // form beside it in the theme folder. The targets lie outside the theme.
    QVERIFY(QFile::link(outside, theme + "/t_files/linked.txt"));
    QVERIFY(QFile::link(fx.env().drive() + "/secret/folder", theme + "/t_files/linkedfolder"));
    QVERIFY(QFile::link(outside, theme + "/linkedform.htm"));
    auto run = fx.makeRun();
    QVERIFY(run->PublishPresentation());
    // exists() follows a link, so a copied link with a broken target would count as not there.
    // Asking isSymLink too makes sure that neither the content nor the link itself was copied.
    for (const char* name : {"t_files/linked.txt", "t_files/linkedfolder", "linkedform.htm"})
        QVERIFY2(!QFileInfo::exists(fx.output() + "/" + name) && !QFileInfo(fx.output() + "/" + name).isSymLink(), name);
    QVERIFY(QFileInfo::exists(fx.output() + "/index.htm"));   // the theme's own form is copied
    // One log line for each of the three links. The linked folder counts once, as it is not
    // entered and its inner.txt is never met.
    QCOMPARE(run->state().LogText.count(QStringLiteral("(symbolic link)")), 3);
}

void TestPublishRun::failedWriteEndsRunFailedNamingTheFile_data()
{
    QTest::addColumn<QString>("failing");   // end of the path whose write fails ("" the output's sync)
    QTest::addColumn<QString>("named");     // what the message names
    QTest::addColumn<int>("step");
    // True only where the full-size picture itself cannot be written. The thumbnail row expects
    // false because no picture line may be logged for the product there.
    QTest::addColumn<bool>("picture");     // the product's log line says its picture was not written
    QTest::newRow("detail page") << "dc1.htm" << "dc1.htm: No space left on device" << 26 << false;
    // Written on other threads across the listing step: the step fails.
    QTest::newRow("listing page") << "product_page/cat1.htm" << "cat1.htm: No space left on device" << 22 << false;
    // Written on the pool while the pages are built: the run still ends at
    // the picture step.
    QTest::newRow("fitted picture") << "product_page/dc1.jpg" << "dc1.jpg: No space left on device" << 18 << true;
    // (The run ends at that step, before the thumbnail step would log it.)
    QTest::newRow("thumbnail") << "th_dc1.jpg" << "th_dc1.jpg: No space left on device" << 18 << false;
    // The empty value cannot be used as an ending, since any path ends with it; the test takes it
    // to mean the output folder itself.
    QTest::newRow("sync of the output") << "" << " to disk: No space left on device" << 27 << false;
}

void TestPublishRun::failedWriteEndsRunFailedNamingTheFile()
{
    // A builder that reports a failed write and goes on: the run still ends
    // Failed, the log and the window name the file and the reason.
    QFETCH(QString, failing);
    QFETCH(QString, named);
    QFETCH(int, step);
    QFETCH(bool, picture);
    PublishFixture fx(1, {{"Fittoscreen", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"), 900, 700);
    const QString output = fx.output();
    zk::SetWriteFaultForTesting([failing, output](const QString& path) {
        // The folder is part of "product_page/dc1.jpg" because "dc1.jpg" alone would also match
        // th_images/th_dc1.jpg and fail the thumbnail too.
        const bool fails = failing.isEmpty() ? path == output : path.endsWith(failing);
        // An empty string lets the write go on; any other text makes it fail with that text as the
        // reason, which is then looked for in the messages.
        return fails ? QStringLiteral("No space left on device") : QString();
    });
    auto run = fx.makeRun();
    const bool ok = run->PublishPresentation();
    zk::SetWriteFaultForTesting({});
    QVERIFY(!ok);
    QCOMPARE(run->end(), RunEnd::Failed);
    QCOMPARE(run->failedStep(), step);
    QVERIFY2(fx.view.statusLine.contains(named), qPrintable(fx.view.statusLine));
    QVERIFY(run->state().LogText.contains(named));
    // A sound picture that could not be written is not logged as missing.
    const QString log = run->state().LogText;
    QVERIFY2(!log.contains(QStringLiteral("Item Image Missing")), qPrintable(log));
    // The step's message also names dc1.jpg, so the product's own line is looked for by its full
    // opening words. It must be there for the fitted picture and nowhere else.
    const qsizetype line = log.indexOf(QStringLiteral("Item Image Not Written dc1.jpg Item Code "));
    QVERIFY2((line >= 0) == picture, qPrintable(log));
    // Cuts the log from the start of that line to the next carriage return, so that the reason
    // must stand in the same line and not somewhere further down.
    if (picture)
        QVERIFY2(log.mid(line, log.indexOf(QLatin1Char('\r'), line) - line).endsWith(QStringLiteral(": No space left on device")),
                 qPrintable(log));
    QVERIFY(!fx.view.statusLine.startsWith(QStringLiteral("Your Project is created")));
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
}

void TestPublishRun::fullDiskLogsEachPictureOnceAsItStands()
{
    // The disk has room for the first five pictures only. The pages are
    // built beside the pictures, which come out other than foreseen, so the
    // steps run again: the log names a product whose picture is not on the
    // disk at the end once, and no product whose picture is. (A thumbnail
    // that found no room ends the run at that step, which names its file.)
    PublishFixture fx(1, {{"Fittoscreen", -1}});
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    const int products = 8;
    for (int i = 1; i <= products; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"), 900, 700);
    const QString pictures = fx.output() + "/product_page/";
    // Counted down on the worker thread, hence atomic.
    std::atomic<int> room{5};
    zk::SetWriteFaultForTesting([&](const QString& path) {
        // The order of the tests matters: a path that is not a .jpg below product_page leaves the
        // expression early and uses up no room. For the others the count is read before it drops,
        // so five writes see 5 down to 1 and pass, and the sixth sees 0 and fails.
        if (!path.startsWith(pictures) || !path.endsWith(QLatin1String(".jpg")) || room-- > 0)
            return QString();
        return QStringLiteral("No space left on device");
    });
    auto run = fx.makeRun();
    // One worker keeps the writes in one sequence, so the five that fit do not depend on threads
    // racing each other.
    run->setPictureThreads(1);
    const bool ok = run->PublishPresentation();
    zk::SetWriteFaultForTesting({});
    QVERIFY(!ok);
    const QString log = run->state().LogText;
    const QString shownLog = QString(log).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    int whole = 0;
    for (int i = 1; i <= products; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        const bool picture = QFileInfo::exists(pictures + id + ".jpg");
        const bool thumbnail = QFileInfo::exists(pictures + "th_images/th_" + id + ".jpg");
        // Counts a product only when both its picture and its thumbnail are on the disk.
        whole += picture && thumbnail ? 1 : 0;
        const QString line = QStringLiteral("Item Image Not Written %1.jpg Item Code C-%1 Item Name Name %1: No space left on device")
                                 .arg(id);
        // The disk as it is at the end decides: a product whose picture is there has no such line,
        // the others have exactly one, even though the steps ran twice.
        QVERIFY2(log.count(line) == (picture ? 0 : 1), qPrintable(id + QStringLiteral(": ") + shownLog));
        // Here the full-size picture fitted but the thumbnail did not, so the log has to name the
        // thumbnail's file, and only once.
        if (picture && !thumbnail)
            QVERIFY2(log.count(QStringLiteral("th_") + id + ".jpg") == 1, qPrintable(id + QStringLiteral(": ") + shownLog));
    }
    // Some pictures fitted on the disk, some did not.
    QVERIFY2(whole > 0 && whole < products - 1, qPrintable(shownLog));
}

void TestPublishRun::picturesBesidePagesMatchPicturesFirst_data()
{
    QTest::addColumn<QString>("spoil");   // what happens to dc3's picture after it is validated
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("published");  // dc3 still gets its pages
    // Two layouts, since they work the pictures differently: the first fits them to the detail
    // box, the second makes strip pages and copies the pictures as they are.
    const QVariantMap fitted{{"Fittoscreen", -1}, {"Enlargeview", -1}, {"SlideShow", 0}};
    const QVariantMap strip{{"Fittoscreen", 0}, {"IStyle", "2"}, {"Newitem", -1}, {"SearchPage", -1}};
    QTest::newRow("all pictures sound") << "" << fitted << true;
    QTest::newRow("body cut off") << "cut" << fitted << false;     // the header reads, the picture does not decode
    QTest::newRow("file removed") << "remove" << fitted << false;
    // Copied as it is (its header claims more than it holds): its thumbnail
    // cannot be made.
    QTest::newRow("strip pages, replaced by a crafted file") << "crafted" << strip << false;
    // Worked as the picture it is now: it fits the detail box.
    QTest::newRow("replaced by a smaller picture") << "smaller" << fitted << true;
    QTest::newRow("strip pages, sound") << "" << strip << true;
    QTest::newRow("strip pages, file removed") << "remove" << strip << false;
}

void TestPublishRun::picturesBesidePagesMatchPicturesFirst()
{
    // The pages are built while the pictures are worked, from what the
    // headers foretell; a picture that comes out otherwise must leave the
    // output, the log, the marks and the window as if the pictures had been
    // worked first.
    QFETCH(QString, spoil);
    QFETCH(QVariantMap, settings);
    QFETCH(bool, published);
    // A picture of `size` whose header claims `claimed`, cut before its end:
    // the header reads, the picture does not decode.
    auto crafted = [](const QSize& size, const QSize& claimed) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 150));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 50);
        // FF C0 opens the frame header of a baseline JPEG. Two bytes of marker, two of length and
        // one of precision come before the height and width, so these start at offset 5, high byte
        // first. A claimed 1400 by 1000 is written as 03 E8 for the height and 05 78 for the
        // width.
        const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        bytes[sof + 5] = char(claimed.height() >> 8);
        bytes[sof + 6] = char(claimed.height() & 0xFF);
        bytes[sof + 7] = char(claimed.width() >> 8);
        bytes[sof + 8] = char(claimed.width() & 0xFF);
        // Drops the last two bytes, the end marker, so the data also stops short.
        return bytes.left(bytes.size() - 2);
    };
    // What is kept of each way of working: index 0 has the pictures worked first, index 1 beside
    // the pages. Status counts are joined into one text so that they can be compared in one go.
    struct Outcome {
        QMap<QString, QByteArray> tree;
        QString log, counts;
        bool ok = false;
    } outcome[2];
    for (int beside = 0; beside < 2; ++beside) {
        PublishFixture fx(1, settings);
        fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
        for (int i = 1; i <= 8; ++i)
            fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Cat1"), 500 + 60 * i, 400 + 20 * i,
                          {{"ChkNew", i % 2 ? -1 : 0}});
        auto run = fx.makeRun();
        run->setPicturesBesidePages(beside == 1);
        const QString picture = DataFolderPath + "/dc3.jpg";
        bool spoiled = false;
        fx.view.onYield = [&] {
            // The picture is changed once, at the first yield with the full-size row at Executing.
            // By then the validation has read the sound header, so what the run foresaw no longer
            // fits the file.
            if (spoil.isEmpty() || spoiled || fx.view.status[int(StatusRow::FullSizeGraphics)] != QLatin1String("Executing"))
                return;
            spoiled = true;
            if (spoil == QLatin1String("remove")) {
                QFile::remove(picture);
            } else if (spoil == QLatin1String("crafted") || spoil == QLatin1String("smaller")) {
                // (Another file under the name, as another program saves it.)
                QVERIFY(QFile::remove(picture));
                if (spoil == QLatin1String("smaller")) {
                    fx.writePicture(picture, 300, 200);
                } else {
                    QFile f(picture);
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write(crafted(QSize(16, 16), QSize(1400, 1000)));
                }
            } else {
                QFile f(picture);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.resize(f.size() / 2));
            }
        };
        outcome[beside].ok = run->PublishPresentation();
        outcome[beside].tree = hashes(fx);
        outcome[beside].log = run->state().LogText;
        for (const QString& c : fx.view.count)
            outcome[beside].counts += c + QLatin1Char('|');
        // A spoiled picture must not fail the run; its product is left out and the others are
        // published.
        QVERIFY2(outcome[beside].ok, qPrintable(run->failure()));
        QCOMPARE(fx.view.status[int(StatusRow::FullSizeGraphics)], QStringLiteral("Completed"));
        QCOMPARE(fx.view.status[int(StatusRow::Thumbnails)], QStringLiteral("Completed"));
        // The strip layout is exempt, because there the presence of this page does not tell
        // whether dc3 was published.
        if (settings.value("IStyle") != QLatin1String("2"))
            QCOMPARE(QFileInfo::exists(fx.output() + "/product_page/dc3.htm"), published);
        // The new picture is smaller than the detail box and keeps its 300 by 200; it is not
        // scaled up, nor made to the size foreseen from the old header.
        if (spoil == QLatin1String("smaller"))
            QCOMPARE(QImage(fx.output() + "/product_page/dc3.jpg").size(), QSize(300, 200));
        // Looks for files under a temporary name, which must not remain once the run has ended.
        QVERIFY(!fx.tree().join(' ').contains(QLatin1String(".part")));
    }
    QVERIFY(outcome[0].tree.size() > 30);
    QCOMPARE(outcome[1].tree.keys(), outcome[0].tree.keys());
    QVERIFY(outcome[1].tree == outcome[0].tree);
    QCOMPARE(outcome[1].log, outcome[0].log);
    QCOMPARE(outcome[1].counts, outcome[0].counts);
    // The log has to agree with the pages: dc3 is named as missing exactly when it is not
    // published.
    QCOMPARE(outcome[0].log.contains(QLatin1String("Item Image Missing dc3.jpg")), !published);
    // Counted as the products whose pictures were made.
    QVERIFY2(outcome[0].counts.contains(published ? QLatin1String("8 Created") : QLatin1String("7 Created")),
             qPrintable(outcome[0].counts));
}

// A picture begun before the picture step is taken only for the same sizes
// and while its file is the one decoded; it is then what the step's own
// decode and encoder make of it.
void TestPublishRun::earlyPictureOnlyWhileTheFileIsAsDecoded_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("taken");
    QTest::newRow("unchanged") << "" << true;
    QTest::newRow("other sizes asked") << "sizes" << false;
    QTest::newRow("cut off") << "cut" << false;
    QTest::newRow("replaced by another picture") << "replace" << false;
    QTest::newRow("written again, same bytes") << "rewrite" << false;
    QTest::newRow("removed") << "remove" << false;
}

void TestPublishRun::earlyPictureOnlyWhileTheFileIsAsDecoded()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.jpg"));
    auto picture = [](int shade) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(shade, 120, 200 - shade));
        return image;
    };
    QVERIFY(picture(40).save(path, "JPEG", 90));
    // The 640 by 480 source fitted to a width of 450 is 337.5 high, taken as 338; at a width of
    // 112 it is exactly 84.
    const QList<QSize> sizes{QSize(450, 338), QSize(112, 84)};
    EarlyPictures early(2);
    early.start({{path, sizes, 0}});
    // The change below must come after the decode. Without the wait the early work might read the
    // changed file and rightly be accepted.
    early.waitUntilWorked();
    // Kept for the "rewrite" case, which puts the very same bytes back.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // (A new time stamp, whatever the file system's clock step.)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (change == QLatin1String("cut")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() / 2));
    } else if (change == QLatin1String("replace")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(picture(90).save(path, "JPEG", 90));
    } else if (change == QLatin1String("rewrite")) {
        // Content and length end up the same and only the time stamp is new. The early picture is
        // refused all the same, so what counts is the file's state and not its bytes.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    }
    QList<QByteArray> encoded;
    // Asks for the first size only. Even a part of the sizes that were worked does not match; the
    // list has to be the same.
    const QList<QSize> asked = change == QLatin1String("sizes") ? QList<QSize>{sizes[0]} : sizes;
    QCOMPARE(early.take(path, asked, encoded), taken);
    // A path that was never started is refused too, whatever became of the first one.
    QCOMPARE(early.take(dir.filePath(QStringLiteral("other.jpg")), sizes, encoded), false);
    if (!taken)
        return;
    // The reference is made by the route of the picture step, decoding, flattening and encoding at
    // quality 100, and must agree byte for byte. An early picture therefore cannot be told from a
    // late one in the output.
    const QList<QImage> own = PictureClient::Decode(path, sizes);
    QCOMPARE(encoded.size(), 2);
    QCOMPARE(encoded[0], PictureIO::EncodeJpeg(PictureIO::Flatten(own[0]), 100));
    QCOMPARE(encoded[1], PictureIO::EncodeJpeg(PictureIO::Flatten(own[1]), 100));
    // Taken once: the step writes it once.
    QCOMPARE(early.take(path, sizes, encoded), false);
}

void TestPublishRun::logGoesToWorkFolderWhenOutputIsGone()
{
    PublishFixture fx(1);
    RunState st;
    // The folder is named but never made, so the log has no output folder to go to.
    st.OutputPath = fx.output() + "/gone";
    // The returned path tells where the log went; an empty one means that there was nothing to
    // write.
    QVERIFY(WriteRunLog(st).isEmpty());   // empty log: nothing written
    st.log(QStringLiteral("line one"));
    const QString path = WriteRunLog(st);
    QCOMPARE(path, QDir(WorkFolderPath).filePath(QStringLiteral("logfile.txt")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Each entry brings its line break in front, not behind. The file therefore begins with CRLF
    // and has none at its end.
    QCOMPARE(f.readAll(), QByteArray("\r\nline one"));
}

// Runs the private slots in the order they are declared, and a slot with a partner ending in _data
// once for each of its rows. The moc file is included after it because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(TestPublishRun)
#include "tst_publishrun.moc"
