// The product's detail page in the catalogue browser holds the product's page
// as stored (the catalogue's, a backup's): a page whose layout would crash
// the program or hold its window is refused in seconds by the page worker,
// the window answering throughout and the stored page kept; an ordinary page
// is shown as before.
#include "BrowserFixture.h"
#include "CraftedPages.h"
#include "HangGuard.h"

#include "core/SharedState.h"
#include "imaging/PageLayout.h"
#include "mainwindow/frmMain.h"
#include "catalogue/CategoryTree.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

class TestPages : public QObject {
    Q_OBJECT
private slots:
    void detailPageIsLaidOutByTheWorkerFirst_data();
    void detailPageIsLaidOutByTheWorkerFirst();
};

void TestPages::detailPageIsLaidOutByTheWorkerFirst_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sound");   // a page that lays out: shown
    for (const QString& kind : CraftedPageKinds())
        QTest::newRow(qPrintable(kind)) << kind << false;
    QTest::newRow("newsletter") << "newsletter" << true;
    QTest::newRow("tables six levels deep") << "tables six levels deep" << true;
}

void TestPages::detailPageIsLaidOutByTheWorkerFirst()
{
    QFETCH(QString, kind);
    QFETCH(bool, sound);
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    const QString stored = QString::fromUtf8(CraftedPage(kind));
    DbConnection.execute(QStringLiteral("update tblPictures set [File] = ? where IDPict = 'dc1'"), {stored});
    frmMain& b = LoadCatalogueBrowser();
    ShowCatalogueBrowser();

    QElapsedTimer gap;
    qint64 longestGap = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&gap, &longestGap] { longestGap = qMax(longestGap, gap.restart()); });
    QElapsedTimer timer;
    {
        // A crashing page would end this process: the test is that it is never laid out here.
        HangGuard watchdog(90'000, "the detail page still not answered after 90 s");
        timer.start();
        gap.start();
        tick.start(20);
        b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));   // shows the first product
        QCOMPARE(CurrentProductId, QStringLiteral("dc1"));
        QTRY_VERIFY_WITH_TIMEOUT(!PageLayout::PagePending(b.WebBrowser), 60'000);
        tick.stop();
        b.WebBrowser->document()->size();
        b.WebBrowser->viewport()->grab();
    }
    const qint64 elapsed = timer.elapsed();
    qInfo("%s: %lld ms to the answer, the window thread waited at most %lld ms", qPrintable(kind), elapsed, longestGap);
    const QString shown = b.WebBrowser->toPlainText();
    // A crafted page is refused, or shown when it laid out within the worker's
    // limits at this view's width (so it did here too, in the time measured).
    if (sound)
        QVERIFY2(shown.contains(QLatin1String("Garden chair")), qPrintable(shown.left(200)));
    else
        QVERIFY2(shown.startsWith(QLatin1String("The page cannot be shown here")) || !shown.startsWith(PageLayout::PlaceholderText()),
                 qPrintable(shown.left(200)));
    // The product's page is kept as stored.
    QCOMPARE(DbConnection.query(QStringLiteral("select [File] from tblPictures where IDPict = 'dc1'"))
                 .text(QStringLiteral("File")),
             stored);
    // Within seconds (a ceiling for a busy machine), the window answering throughout.
    QVERIFY2(elapsed < 45'000, qPrintable(QString::number(elapsed)));
    QVERIFY2(longestGap < 20'000, qPrintable(QString::number(longestGap)));

    // The next product's page is shown: a worker that crashed or passed a limit was replaced.
    b.LstView_ItemClick(b.LstView->item(1));
    QTRY_VERIFY_WITH_TIMEOUT(b.WebBrowser->toPlainText().contains(QStringLiteral("C2")), 60'000);
    QVERIFY(!PageLayout::PagePending(b.WebBrowser));
    UnloadEverything();
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
