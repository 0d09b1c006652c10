// Every view of pages from outside (the catalogue browser's detail pane, the
// search window's, the full-size view, the product information sheet, the
// page viewer and the theme file window) shows a page made to be cheap to
// send and dear to lay out without holding the window: the web engine lays
// it out in a renderer process of its own. The window thread's time on a core
// between two turns of its event loop, measured by a timer on it, stays under
// a quarter of a second while the page shows, after the window is narrowed
// to its minimum, and while a renderer that crashed, passed its memory or did
// not finish in time is ended; a page not shown leaves a sentence in its
// place with the page kept whole, and the next page of the view shows. A renderer killed from outside: the view says
// so, and the next page shows.
#include "BrowserFixture.h"
#include "CraftedPages.h"
#include "HangGuard.h"
#include "WindowGap.h"
#include "../imaging/OutsidePageWait.h"

#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "presentations/FrmTemplate.h"
#include "presentations/Themes.h"
#include "search/FrmFullSizedView.h"
#include "search/FrmItemDetail.h"
#include "search/FrmMainSearch.h"
#include "search/PictureWindows.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// The window thread's longest gap between two turns of its event loop, by a
// timer on that thread, and the most time it ran on a core between two turns
// (what the window itself spent: the machine's load, and the waits for other
// processes on it, are not in it); and the peak of the resident memory of
// this process and every process it started (the engine's renderers among them).
class WindowWatch {
public:
    WindowWatch()
    {
        QObject::connect(&m_memory, &QTimer::timeout, [this] { m_peakKb = qMax(m_peakKb, TreeKb(getpid())); });
        m_memory.start(100);
        m_ranNs = WindowGap::RanNs();
        QObject::connect(&m_turn, &QTimer::timeout, [this] {
            const qint64 ran = WindowGap::RanNs();
            if (ran >= 0 && m_ranNs >= 0)
                m_mostRanMs = qMax(m_mostRanMs, (ran - m_ranNs) / 1'000'000);
            m_ranNs = ran;
        });
        m_turn.start(10);
    }
    // The longest the window thread was held (less its waits for a core).
    qint64 longestGap() const { return m_gap.longestHeld(); }
    // The same with the waits for a core.
    qint64 longestWall() const { return m_gap.longest(); }
    // The most time the window thread ran on a core between two turns (-1:
    // the kernel keeps no such count).
    qint64 longestRan() const { return m_ranNs >= 0 ? m_mostRanMs : -1; }
    qint64 peakKb() const { return m_peakKb; }

private:
    static qint64 TreeKb(qint64 pid)
    {
        qint64 kb = 0;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    kb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        if (WindowGap::EngineRenderer(pid))
            return kb;   // (its threads are not looked at)
        QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            QFile children(tasks.next() + QStringLiteral("/children"));
            if (children.open(QIODevice::ReadOnly))
                for (const QByteArray& child : children.readAll().split(' '))
                    if (child.trimmed().toLongLong() > 0)
                        kb += TreeKb(child.trimmed().toLongLong());
        }
        return kb;
    }

    WindowGap m_gap{10};
    QTimer m_memory;
    QTimer m_turn;
    qint64 m_ranNs = -1;
    qint64 m_mostRanMs = 0;
    qint64 m_peakKb = 0;
};

QByteArray ImportedStyleSheetPage()
{
    const QByteArray sheet = "p { font-size: 400px }";
    QByteArray words;
    for (int i = 0; i < 20000; ++i)
        words += "word" + QByteArray::number(i % 97) + ' ';
    return "<html><head><style>@import url(\"data:text/css;base64," + sheet.toBase64() + "\");</style></head><body><p>"
           + words + "</p></body></html>";
}

QByteArray NestedTables(int depth)
{
    QByteArray page("<html><body>");
    for (int i = 0; i < depth; ++i)
        page += "<table border=\"1\"><tr><td>cell " + QByteArray::number(i) + "</td><td>";
    page += "innermost";
    for (int i = 0; i < depth; ++i)
        page += "</td></tr></table>";
    return page + "</body></html>";
}

QByteArray PageOfKind(const QString& kind)
{
    if (kind == QLatin1String("@import of a 400 px style sheet, 20,000 words"))
        return ImportedStyleSheetPage();
    if (kind == QLatin1String("17 nested tables"))
        return NestedTables(17);
    if (kind == QLatin1String("22 nested tables"))
        return NestedTables(22);
    if (kind == QLatin1String("renderer killed from outside"))
        return CraftedPage(QStringLiteral("newsletter"));
    return CraftedPage(kind);
}

QStringList ViewNames()
{
    return {QStringLiteral("detail pane"),  QStringLiteral("search window"), QStringLiteral("full-size view"),
            QStringLiteral("information sheet"), QStringLiteral("page viewer"), QStringLiteral("theme file window")};
}

// Gives `page` to the view of `view` through its window (made in `window`
// the first time), as the program does; the view.
// The product's page is stored first (StorePage), as the catalogue holds it.
void StorePage(const QByteArray& page)
{
    DbConnection.execute(QStringLiteral("update tblPictures set [File] = ? where IDPict = 'dc1'"), {QString::fromUtf8(page)});
}

// Makes and shows the window of `view` (kept in `window`, unless it is the
// catalogue browser's), waits until it is on the screen and its view has
// shown a small page; false when either does not come. Neither is the
// page's doing: making a window, whose round trips to the X server last on a
// busy machine as long as the server waits for a core, and the window's first
// drawing with the engine's view in it (the window is composed anew, once).
// The window thread is watched from then on, while the page is given.
bool OpenWindow(const QString& view, std::unique_ptr<QWidget>& window)
{
    QWidget* top = nullptr;
    OutsidePageView* shown = nullptr;
    if (view == QLatin1String("detail pane")) {
        ShowCatalogueBrowser();
        top = LoadCatalogueBrowser().window();
        shown = LoadCatalogueBrowser().WebBrowser;
    } else {
        if (view == QLatin1String("search window")) {
            auto* search = qobject_cast<frmMainSearch*>(MakeSearchWindow());
            window.reset(search);
            shown = search ? search->WebBrowser : nullptr;
        } else if (view == QLatin1String("full-size view")) {
            auto* full = new FrmFullSizedView;
            window.reset(full);
            shown = full->WebBrowserSelectedProduct;
        } else if (view == QLatin1String("information sheet")) {
            auto* sheet = new FrmItemDetail;
            window.reset(sheet);
            shown = sheet->TxtWebBrowser;
        } else if (view == QLatin1String("page viewer")) {
            auto* viewer = new FrmViveImage;
            window.reset(viewer);
            shown = viewer->WebBrowser1;
        } else {
            auto* themes = new FrmTemplate;
            window.reset(themes);
            shown = themes->WebBrowser1;
        }
        top = window.get();
        top->show();
    }
    if (!top || !shown || !QTest::qWaitForWindowExposed(top, 60'000))
        return false;
    shown->showPage("<html><body>start</body></html>", QString());
    return QTest::qWaitFor([shown] { return shown->isShown(); }, 90'000);
}

OutsidePageView* ShowIn(const QString& view, const QByteArray& page, BrowserFixture& fx, std::unique_ptr<QWidget>& window)
{
    if (view == QLatin1String("detail pane")) {
        frmMain& b = LoadCatalogueBrowser();
        ShowCatalogueBrowser();
        b.FunFillImfo(QStringLiteral("dc1"));
        return b.WebBrowser;
    }
    if (view == QLatin1String("search window")) {
        auto* search = qobject_cast<frmMainSearch*>(window.get());
        if (!search) {
            search = qobject_cast<frmMainSearch*>(MakeSearchWindow());
            window.reset(search);
            search->show();
        }
        search->FunFillImfo(QStringLiteral("dc1"));
        return search->WebBrowser;
    }
    if (view == QLatin1String("full-size view")) {
        auto* full = qobject_cast<FrmFullSizedView*>(window.get());
        if (!full) {
            full = new FrmFullSizedView;
            window.reset(full);
            full->show();
        }
        // The stored page is cleaned off the window thread, then shown.
        const QByteArray before = full->WebBrowserSelectedProduct->keptPage();
        full->FunShowContents(QStringLiteral("dc1"));
        (void)QTest::qWaitFor([full, before] { return full->WebBrowserSelectedProduct->keptPage() != before; }, 90'000);
        return full->WebBrowserSelectedProduct;
    }
    if (view == QLatin1String("information sheet")) {
        auto* sheet = qobject_cast<FrmItemDetail*>(window.get());
        if (!sheet) {
            sheet = new FrmItemDetail;
            window.reset(sheet);
            sheet->show();
        }
        sheet->FunFillImfo(QStringLiteral("dc1"));
        return sheet->TxtWebBrowser;
    }
    const QString folder = view == QLatin1String("theme file window")
                               ? QDir(fx.drive()).filePath(QStringLiteral("ZomeleKalto_Files/Template/Crafted"))
                               : QDir(fx.drive()).filePath(QStringLiteral("pages"));
    static int serial = 0;
    const QString name = QStringLiteral("page%1.htm").arg(++serial);
    fx.env().writeFile(QDir(fx.drive()).relativeFilePath(QDir(folder).filePath(name)), page);
    if (view == QLatin1String("page viewer")) {
        auto* viewer = qobject_cast<FrmViveImage*>(window.get());
        if (!viewer) {
            viewer = new FrmViveImage;
            window.reset(viewer);
            viewer->show();
        }
        viewer->Navigate(QDir(folder).filePath(name));
        return viewer->WebBrowser1;
    }
    auto* themes = qobject_cast<FrmTemplate*>(window.get());
    if (!themes) {
        themes = new FrmTemplate;
        window.reset(themes);
        themes->show();
    }
    const QList<QListWidgetItem*> theme = themes->LstTemplate->findItems(QStringLiteral("Crafted"), Qt::MatchExactly);
    if (theme.isEmpty())
        return nullptr;
    themes->LstTemplate->setCurrentItem(theme.first());
    themes->LstFiles->addItem(name);
    themes->LstFiles->setCurrentRow(themes->LstFiles->count() - 1);
    themes->LstFiles_DblClick();
    return themes->WebBrowser1;
}

}  // namespace

class TestPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageNeverHoldsTheWindow_data();
    void pageNeverHoldsTheWindow();
};

void TestPages::initTestCase()
{
    // Pages are shown as the program shows them, in real windows under a
    // window manager (the test's run under one); the offscreen run has
    // nothing to add.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("the views of pages are tried under a window manager");
    // A page that never finishes loading is ended sooner than in the program,
    // so that the table's pages that never finish take less of a small
    // machine's time; everything else is as the program has it.
    OutsidePage::Limits limits = OutsidePage::DefaultLimits();
    limits.loadMilliseconds = 8'000;
    OutsidePage::SetLimits(limits);
    // The engine starts (its profile, its first renderer) once, with the
    // first page the program shows; the pages below are measured after it.
    WindowWatch watch;
    OutsidePageView view;
    view.show();
    view.showPage("<html><body>start</body></html>", QString());
    QVERIFY(QTest::qWaitFor([&view] { return view.isShown(); }, 90'000));
    qInfo("the engine's start: the window thread's longest gap %lld ms", watch.longestGap());
}

void TestPages::pageNeverHoldsTheWindow_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("kind");
    QStringList kinds = CraftedPageKinds();
    kinds << QStringLiteral("@import of a 400 px style sheet, 20,000 words") << QStringLiteral("17 nested tables")
          << QStringLiteral("22 nested tables") << QStringLiteral("renderer killed from outside");
    for (const QString& view : ViewNames())
        for (const QString& kind : std::as_const(kinds))
            QTest::addRow("%s, %s", qPrintable(view), qPrintable(kind)) << view << kind;
}

void TestPages::pageNeverHoldsTheWindow()
{
    QFETCH(QString, view);
    QFETCH(QString, kind);
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    QDir().mkpath(QDir(fx.drive()).filePath(QStringLiteral("ZomeleKalto_Files/Template/Crafted")));
    const QByteArray page = PageOfKind(kind);
    QVERIFY(!page.isEmpty());
    StorePage(page);
    std::unique_ptr<QWidget> window;
    OutsidePageView* shown = nullptr;
    QString sentence;
    qint64 longestGap = 0;
    qint64 longestWall = 0;
    qint64 longestRan = 0;
    qint64 peakKb = 0;
    {
        // A page that held the window would hold this test: it is ended here.
        HangGuard watchdog(180'000, "the view still not answered after three minutes");
        QVERIFY(OpenWindow(view, window));
        WindowWatch watch;
        shown = ShowIn(view, page, fx, window);
        QVERIFY(shown);
        QVERIFY2(QTest::qWaitFor([shown] { return !shown->isLoading(); }, 90'000), "neither shown nor refused");
        if (kind == QLatin1String("renderer killed from outside")) {
            QVERIFY2(shown->isShown(), qPrintable(shown->sentence()));
            QTRY_VERIFY_WITH_TIMEOUT(shown->rendererPid() > 0, 60'000);
            QCOMPARE(::kill(pid_t(shown->rendererPid()), SIGKILL), 0);
            QTRY_COMPARE_WITH_TIMEOUT(shown->sentence(), OutsidePage::EndedSentence(), 60'000);
        }
        // Narrowed to its minimum after the page shows: laid out again, by the renderer.
        QWidget* top = shown->window();
        top->resize(top->minimumSizeHint().expandedTo(QSize(120, 90)));
        if (shown->isShown())
            Evaluate(shown, QStringLiteral("document.body ? document.body.scrollHeight : 0"), 90'000);
        sentence = shown->sentence();
        longestGap = watch.longestGap();
        longestWall = watch.longestWall();
        longestRan = watch.longestRan();
        peakKb = watch.peakKb();
    }
    qInfo("%s, %s: %s; the window thread ran %lld ms on a core at most between two turns; its longest gap %lld ms "
          "(%lld ms with its waits for a core); the process tree's peak %lld MB",
          qPrintable(view), qPrintable(kind), sentence.isEmpty() ? "shown" : qPrintable(sentence), longestRan, longestGap,
          longestWall, peakKb / 1024);
    // Judged by the window thread's own time on a core: a gap it slept
    // through, beside other work on a loaded machine, is no work of the window.
    const qint64 judged = longestRan >= 0 ? longestRan : longestGap;
    QVERIFY2(judged < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("the window thread ran %1 ms on a core without a turn (its longest gap %2 ms; "
                                       "%3 ms with its waits for a core)")
                            .arg(judged)
                            .arg(longestGap)
                            .arg(longestWall)));
    if (!sentence.isEmpty()) {
        QVERIFY(sentence.startsWith(QLatin1String("The page cannot be shown here")));
        // The page is kept whole: the bytes the view was given, the file's when it came from one.
        QVERIFY(!shown->keptPage().isEmpty());
        if (!shown->keptFile().isEmpty()) {
            QFile file(shown->keptFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(shown->keptPage(), file.readAll());
        }
    }
    // The next page of the view shows.
    StorePage(CraftedPage(QStringLiteral("newsletter")));
    OutsidePageView* next = ShowIn(view, CraftedPage(QStringLiteral("newsletter")), fx, window);
    QCOMPARE(next, shown);
    const QString text = ShownText(next, 90'000);
    QVERIFY2(text.contains(QLatin1String("Garden chair 18")), qPrintable(text.left(200)));
    window.reset();
    UnloadEverything();
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
