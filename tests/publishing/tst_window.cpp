// The publishing window: it runs once when shown, shows the run, Esc is Stop,
// and the buttons after the run. Also the start-page opener it previews with.
#include "PublishFixture.h"

#include "core/SharedState.h"
#include "platform/Shell.h"
#include "presentations/StartPage.h"
#include "publishing/FrmProgress.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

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

    // Log File: nothing to write when the log is empty; written and opened otherwise.
    w.CmdStop_Click(1);
    QVERIFY(g_opened.isEmpty());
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
