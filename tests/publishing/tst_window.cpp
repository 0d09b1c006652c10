// The publishing window: it runs once when shown, shows the run, Esc is Stop,
// and the buttons after the run. Also the start-page opener it previews with.
#include "PublishFixture.h"

#include "core/SharedState.h"
#include "platform/FileWriter.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "presentations/DesignDefaults.h"
#include "imaging/PictureWorkPool.h"
#include "publishing/Pictures.h"
#include "presentations/StartPage.h"
#include "publishing/FrmProgress.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zk::publishing;

namespace {
QStringList g_opened;
bool recordShell(const QString& verb, const QString& path)
{
    g_opened << verb + ":" + path;
    return true;
}
}

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { g_opened.clear(); zk::SetShellHook(recordShell); }
    void cleanup() { zk::SetShellHook(nullptr); }
    void runsOnceWhenShownAndEnablesButtons();
    void escapeStopsTheRun();
    void stopWhilePicturesAreWorkedEndsTheRun_data();
    void stopWhilePicturesAreWorkedEndsTheRun();
    void shippedThemesLogNothing_data();
    void shippedThemesLogNothing();
    void failedFullSizeStepShowsNoCompletedRowAndLogSaysWhere_data();
    void failedFullSizeStepShowsNoCompletedRowAndLogSaysWhere();
    void startPage_data();
    void startPage();
};

void TestWindow::runsOnceWhenShownAndEnablesButtons()
{
    PublishFixture fx(5);
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1");
    fx.addProduct("dc2", "Cat1", 0, 0);
    FrmProgress w;
    w.run().setProgramFolder(fx.programFolder());
    QCOMPARE(w.windowTitle(), QStringLiteral("Publish  Presentation"));
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.run().state().RunStarted && !w.running(), 120000);
    QCOMPARE(int(w.run().end()), int(RunEnd::Completed));
    QCOMPARE(w.statusLine()->text(), QStringLiteral("Your Project is created at ") + fx.output());
    QCOMPARE(w.statusCell(StatusRow::Thumbnails)->text(), QStringLiteral("Completed"));
    QCOMPARE(w.countCell(StatusRow::Thumbnails)->text(), QStringLiteral("1 Created"));
    QCOMPARE(w.progressBar()->value(), 1000);
    QVERIFY(!w.button(0)->isEnabled());
    QVERIFY(w.button(1)->isEnabled() && w.button(2)->isEnabled() && w.button(3)->isEnabled());
    // Every row caption is shown whole.
    for (QLabel* caption : w.findChildren<QLabel*>()) {
        const int index = caption->objectName().mid(7).toInt();
        if (!caption->objectName().startsWith("Label2_") || index > 7)
            continue;
        QVERIFY2(caption->contentsRect().width() >= caption->fontMetrics().horizontalAdvance(caption->text()),
                 qPrintable(caption->text()));
    }

    // Log File: says so when the log is empty, nothing written or opened;
    // written and opened otherwise.
    fx.prompts().clear();
    w.CmdStop_Click(1);
    QVERIFY(g_opened.isEmpty());
    QVERIFY(!QFile::exists(fx.output() + "/logfile.txt"));
    QCOMPARE(fx.prompts().messages(), QStringList{QStringLiteral("The log is empty.")});
    w.run().state().log(QStringLiteral("a problem"));
    w.CmdStop_Click(1);
    QVERIFY(QFile::exists(fx.output() + "/logfile.txt"));
    QCOMPARE(g_opened.size(), 1);
    // Preview: the kind's start page, else home.htm.
    w.CmdStop_Click(2);
    QCOMPARE(g_opened.last(), QStringLiteral("open:") + fx.output() + "/store.htm");
    QVERIFY(QFile::remove(fx.output() + "/store.htm"));
    QFile home(fx.output() + "/home.htm");
    QVERIFY(home.open(QIODevice::WriteOnly));
    home.close();
    w.CmdStop_Click(2);
    QCOMPARE(g_opened.last(), QStringLiteral("open:") + fx.output() + "/home.htm");
    // Shown again: no second run.
    w.hide();
    w.show();
    QTest::qWait(50);
    QCOMPARE(fx.value("SELECT Created FROM Project").toInt(), -1);
    // The run has ended: the close box unloads the window.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
}

void TestWindow::escapeStopsTheRun()
{
    PublishFixture fx(1);
    fx.addCategory("Cat1", "Root", "Shoes");
    for (int i = 1; i <= 8; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), "Cat1", 1200, 900);
    FrmProgress w;
    w.run().setProgramFolder(fx.programFolder());
    w.show();
    QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
    QTRY_VERIFY_WITH_TIMEOUT(w.run().state().RunStarted && !w.running(), 120000);
    QVERIFY(w.isVisible());   // Esc is Stop, not close
    QCOMPARE(int(w.run().end()), int(RunEnd::Stopped));
    QCOMPARE(w.statusLine()->text(), QStringLiteral("Publishing stopped."));
    for (StatusRow row : {StatusRow::Validating, StatusRow::NavigationMenu, StatusRow::FullSizeGraphics,
                          StatusRow::Thumbnails, StatusRow::ViewPages, StatusRow::DetailPages, StatusRow::SlideShow,
                          StatusRow::SearchPage})
        QVERIFY(w.statusCell(row)->text() != QStringLiteral("Executing"));
    // Ended by Stop, the window closes by its close box.
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(fx.value("SELECT Created FROM Project").toInt(), 0);
}

void TestWindow::stopWhilePicturesAreWorkedEndsTheRun_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Stop button") << false;
    QTest::newRow("Esc key") << true;
}

void TestWindow::stopWhilePicturesAreWorkedEndsTheRun()
{
    // The pages are written while the pictures are worked; each picture
    // decode is held until the test lets it go, so the run is waiting for
    // them. The window must stay live in that wait, and Stop (or Esc) must
    // end the run after the decode in work, with no further one started. While the
    // pictures wait no row of the pages reads Completed; after the Stop the
    // bar stands where the run stopped.
    QFETCH(bool, escape);
    PublishFixture fx(1, {{"Fittoscreen", -1}});
    fx.addCategory("Cat1", "Root", "Shoes");
    for (int i = 1; i <= 8; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), "Cat1", 900, 700);
    const qint64 decode = PictureWorkPool::EstimateDecodeBytes(DataFolderPath + "/dc1.jpg");
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    SetPictureJobHookForTesting([&](qint64 bytes) {
        if (bytes != decode)
            return;
        ++started;
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    FrmProgress w;
    w.run().setProgramFolder(fx.programFolder());
    w.run().setPictureThreads(1);
    int firedInWait = 0;
    int stoppedAt = 0;
    QStringList completedEarly;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!w.running())
            return;
        for (StatusRow row : {StatusRow::NavigationMenu, StatusRow::FullSizeGraphics, StatusRow::Thumbnails,
                              StatusRow::ViewPages, StatusRow::DetailPages, StatusRow::SlideShow, StatusRow::SearchPage})
            if (w.statusCell(row)->text() == QLatin1String("Completed") && !completedEarly.contains(StatusRowCaption(row)))
                completedEarly << StatusRowCaption(row);
        if (w.statusCell(StatusRow::SearchPage)->text() != QLatin1String("Executing"))
            return;
        ++firedInWait;   // the window handles events while the run waits for the pictures
        if (firedInWait == 3) {
            stoppedAt = firedInWait;
            if (escape)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                QTest::mouseClick(w.button(0), Qt::LeftButton);
        } else if (stoppedAt && firedInWait >= stoppedAt + 2) {
            release = true;   // the job in work may end now
        }
    });
    timer.start();
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.run().state().RunStarted && !w.running(), 120000);
    release = true;
    SetPictureJobHookForTesting({});
    QVERIFY2(firedInWait >= 5, qPrintable(QString::number(firedInWait)));
    QCOMPARE(int(w.run().end()), int(RunEnd::Stopped));
    QCOMPARE(w.statusLine()->text(), QStringLiteral("Publishing stopped."));
    QCOMPARE(started.load(), 1);
    QVERIFY2(completedEarly.isEmpty(), qPrintable(completedEarly.join(", ")));
    QVERIFY2(w.progressBar()->value() < w.progressBar()->maximum(), qPrintable(QString::number(w.progressBar()->value())));
    QVERIFY2(w.run().state().LogText.contains(
                 "\r\nPicture not made (publishing stopped) - dc8.jpg Item Code C-dc8 Item Name Name dc8\r\n"),
             qPrintable(w.run().state().LogText));
    // The pictures are not all made: neither their rows nor those of the
    // pages built on them read Completed, and the counts are what was written.
    for (StatusRow row : {StatusRow::FullSizeGraphics, StatusRow::Thumbnails, StatusRow::NavigationMenu,
                          StatusRow::ViewPages, StatusRow::DetailPages, StatusRow::SlideShow, StatusRow::SearchPage})
        QVERIFY2(w.statusCell(row)->text() != QStringLiteral("Completed"), qPrintable(StatusRowCaption(row)));
    QCOMPARE(w.countCell(StatusRow::FullSizeGraphics)->text(), QStringLiteral("1 Copied"));
    const int thumbsOnDisk =
        QDir(fx.output() + "/product_page/th_images").entryList({QStringLiteral("th_*")}, QDir::Files).size();
    QCOMPARE(thumbsOnDisk, 1);
    QCOMPARE(w.countCell(StatusRow::Thumbnails)->text(), QStringLiteral("1 Created"));
    QCOMPARE(fx.value("SELECT Created FROM Project").toInt(), 0);
    QCOMPARE(fx.value("SELECT COUNT(*) FROM tblPictures WHERE Flag <> 0").toInt(), 0);
    QVERIFY(w.isVisible());
}

void TestWindow::shippedThemesLogNothing_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QByteArray>("listingHeader");   // written over the theme's own; empty keeps it
    QTest::addColumn<QStringList>("logged");
    const QStringList shipped =
        QDir(zk::ProgramPath("Template")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QVERIFY(!shipped.isEmpty());
    for (const QString& theme : shipped)
        QTest::newRow(qPrintable(theme)) << theme << QByteArray() << QStringList();
    // A theme the user edited: its header links a page no presentation has.
    QTest::newRow("Default edited by the user")
        << "Default" << QByteArray("<a href='index.htm'>Home</a> | <a href='about.htm'>About us</a>")
        << QStringList{"Page header link removed (the presentation has no such page) - about.htm"};
}

void TestWindow::shippedThemesLogNothing()
{
    // A new presentation of each shipped theme, published without a fault:
    // the run logs nothing, and Log File writes and opens nothing.
    QFETCH(QString, theme);
    QFETCH(QByteArray, listingHeader);
    QFETCH(QStringList, logged);
    PublishFixture fx(1);
    fx.addCategory("Cat1", "Root", "Shoes");
    fx.addProduct("dc1", "Cat1");
    fx.addProduct("dc2", "Cat1", 900, 700);
    if (!listingHeader.isEmpty()) {
        QFile header(QFileInfo(DataFolderPath).absolutePath() + "/Template/" + theme + "/t_files/cpgheader.txt");
        QVERIFY(header.open(QIODevice::WriteOnly | QIODevice::Truncate));
        header.write(listingHeader);
    }
    fx.db().execute(QStringLiteral("UPDATE Project SET Emailid = 'sales@shop.test'"));
    fx.db().execute(QStringLiteral("DELETE FROM CustomCD"));
    ThemeName = theme;
    NewProjectMode = true;
    setDefaultDesignSettings(fx.projectId(), 1);
    NewProjectMode = false;
    FrmProgress w;
    w.run().setProgramFolder(fx.programFolder());
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.run().state().RunStarted && !w.running(), 120000);
    QCOMPARE(int(w.run().end()), int(RunEnd::Completed));
    const QString log = w.run().state().LogText;
    QVERIFY2(log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts) == logged, qPrintable(log));
    QTest::mouseClick(w.button(1), Qt::LeftButton);
    QCOMPARE(QFile::exists(fx.output() + "/logfile.txt"), !logged.isEmpty());
    QCOMPARE(g_opened.size(), logged.isEmpty() ? 0 : 1);
}

void TestWindow::failedFullSizeStepShowsNoCompletedRowAndLogSaysWhere_data()
{
    QTest::addColumn<bool>("workFolderFull");
    QTest::newRow("work folder takes the log") << false;
    QTest::newRow("no folder takes the log") << true;
}

void TestWindow::failedFullSizeStepShowsNoCompletedRowAndLogSaysWhere()
{
    // The disk of the output fills up at the pictures: the run fails at the
    // full-size step, no row of it or after it reads Completed, and Log File
    // writes the log where it can and says where, or says why not.
    QFETCH(bool, workFolderFull);
    PublishFixture fx(1, {{"Fittoscreen", -1}});
    fx.addCategory("Cat1", "Root", "Shoes");
    for (int i = 1; i <= 5; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), "Cat1", 900, 700);
    const QString pictures = fx.output() + "/product_page/";
    const QString outputLog = fx.output() + "/logfile.txt";
    const QString workLog = QDir(WorkFolderPath).filePath("logfile.txt");
    zk::SetWriteFaultForTesting([&](const QString& path) {
        const bool full = (path.startsWith(pictures) && path.endsWith(".jpg")) || path == outputLog
                          || (workFolderFull && path == workLog);
        return full ? QStringLiteral("No space left on device") : QString();
    });
    FrmProgress w;
    w.run().setProgramFolder(fx.programFolder());
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.run().state().RunStarted && !w.running(), 60000);
    QCOMPARE(int(w.run().end()), int(RunEnd::Failed));
    QCOMPARE(w.run().failedStep(), 18);
    QVERIFY(w.statusLine()->text().startsWith(QStringLiteral("Publishing failed at step 18")));
    QCOMPARE(w.statusCell(StatusRow::Validating)->text(), QStringLiteral("Completed"));
    QCOMPARE(w.statusCell(StatusRow::FullSizeGraphics)->text(), QStringLiteral("Failed"));
    QCOMPARE(w.countCell(StatusRow::FullSizeGraphics)->text(), QString());   // nothing was copied
    for (StatusRow row : {StatusRow::NavigationMenu, StatusRow::Thumbnails, StatusRow::ViewPages,
                          StatusRow::DetailPages, StatusRow::SlideShow, StatusRow::SearchPage}) {
        QVERIFY2(w.statusCell(row)->text().isEmpty(), qPrintable(StatusRowCaption(row)));
        QVERIFY2(w.countCell(row)->text().isEmpty(), qPrintable(StatusRowCaption(row)));
    }

    fx.prompts().clear();
    QTest::mouseClick(w.button(1), Qt::LeftButton);
    zk::SetWriteFaultForTesting({});
    QCOMPARE(fx.prompts().count(), 1);
    const QString said = fx.prompts().lastMessage();
    QVERIFY2(said.contains(QDir::toNativeSeparators(outputLog) + ": No space left on device"), qPrintable(said));
    QVERIFY(!QFile::exists(outputLog));
    if (workFolderFull) {
        QVERIFY2(said.contains(QDir::toNativeSeparators(workLog) + ": No space left on device"), qPrintable(said));
        QVERIFY(!QFile::exists(workLog));
        QVERIFY(g_opened.isEmpty());
    } else {
        QVERIFY2(said.contains("It was written to " + QDir::toNativeSeparators(workLog)), qPrintable(said));
        QFile log(workLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Publishing failed at step 18"));
        QCOMPARE(g_opened, QStringList{"open:" + workLog});
    }
}

void TestWindow::startPage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened");
    QTest::newRow("store") << 5 << QStringList{"store.htm", "home.htm"} << "store.htm";
    QTest::newRow("campaign") << 7 << QStringList{"salescampaign.htm"} << "salescampaign.htm";
    QTest::newRow("falls back to home") << 1 << QStringList{"home.htm", "index.htm"} << "home.htm";
    QTest::newRow("then index") << 2 << QStringList{"index.htm"} << "index.htm";
    QTest::newRow("other kind") << 0 << QStringList{"index.htm"} << "index.htm";
    QTest::newRow("nothing") << 3 << QStringList{} << "";
}

void TestWindow::startPage()
{
    QFETCH(int, kind);
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString page = OpenPresentationStartPage(dir.path(), kind);
    QCOMPARE(page, opened.isEmpty() ? QString() : dir.filePath(opened));
    QCOMPARE(g_opened.size(), opened.isEmpty() ? 0 : 1);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
