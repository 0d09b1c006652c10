// The view of pages from outside: a page reaches only its own folder's
// regular files (and the program's support files it names), never a file by
// file:, a file outside its folder or a web address; its scripts do not run
// (the program's own do); a renderer that crashes, is killed, passes its
// memory bound or does not finish in time ends in a sentence with the page
// kept, and the next page shows.
#include "OutsidePageWait.h"
#include "TestEnv.h"
#include "WindowGap.h"

#include "outsidepage/OutsidePage.h"
#include "platform/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The natural width of each picture on the page, in order (0: not loaded).
QVariantList PictureWidths(OutsidePageView& view)
{
    return Evaluate(&view, QStringLiteral("Array.from(document.images).map(i => i.naturalWidth)")).toList();
}

// The descriptors the program holds open now.
int OpenDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

// Waits in the event loop (which runs the engine's work at its own pace)
// until the page given last is shown or refused.
void WaitShown(OutsidePageView& view, int timeoutMs = 60'000)
{
    const auto answered = [&] { return view.isShown() || !view.sentence().isEmpty(); };
    if (!answered()) {
        QEventLoop loop;
        QObject::connect(&view, &OutsidePageView::shown, &loop, &QEventLoop::quit);
        QObject::connect(&view, &OutsidePageView::refused, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QVERIFY2(answered(), "the page neither shown nor refused in time");
    QVERIFY2(view.isShown(), qPrintable(view.sentence()));
}

}  // namespace

class TestOutsidePage : public QObject {
    Q_OBJECT
private slots:
    void init() { OutsidePage::SetLimits(OutsidePage::DefaultLimits()); }
    void profileKeepsNothingAndRunsNoPageScript();
    void pageReachesOnlyItsOwnFiles();
    void pictureNamedInAnotherNormalFormIsServed();
    void nextPageReachesOnlyItsOwnFolder();
    void pageReachesNoOtherViewsPage();
    void supportFilesOnlyFromTheirOwnFolders();
    void manyMissingNamesTakeNoDescriptors();
    void fileCreatedAfterThePageShowedIsServed_data();
    void fileCreatedAfterThePageShowedIsServed();
    void programScriptsRunPageScriptsDoNot();
    void linkIsNotFollowed();
    void markdownAndPlainText_data();
    void markdownAndPlainText();
    void endedRendererLeavesSentenceAndNextPageShows_data();
    void endedRendererLeavesSentenceAndNextPageShows();
    void rendererThatDoesNotAnswerIsEnded_data();
    void rendererThatDoesNotAnswerIsEnded();
    void rendererIsKnownByItsIdAndStartTime();
    void printEndsWithItsRenderer_data();
    void printEndsWithItsRenderer();
    void rendererEndedByTheBoundNeedsNoWordOfItsEnd();
    void fileThatIsNoRegularFileIsRefused();
    void fileWrittenBehindIsReadOnceWritten();
    void readerWaitsOnlyForWritesGivenBeforeIt();
    void hostileFileIsRefusedAtOnce_data();
    void hostileFileIsRefusedAtOnce();
    // Last: the engine cannot start renderers after it.
    void engineThatCannotStartRenderersSaysSo();
};

void TestOutsidePage::profileKeepsNothingAndRunsNoPageScript()
{
    QWebEngineProfile* profile = OutsidePage::Profile();
    QVERIFY(profile->isOffTheRecord());
    QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    QVERIFY(profile->httpCacheType() != QWebEngineProfile::DiskHttpCache);
    QVERIFY(!profile->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(!profile->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));
    QVERIFY(!profile->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
    QVERIFY(!profile->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--renderer-process-limit=2"));
}

void TestOutsidePage::pageReachesOnlyItsOwnFiles()
{
    TestEnv env(false);
    const QByteArray png = TestEnv::encodedPicture("PNG", 7, 5);
    env.writeFile(QStringLiteral("page/Own.png"), png);
    env.writeFile(QStringLiteral("page/sub/deep.png"), TestEnv::encodedPicture("PNG", 9, 5));
    const QString outside = env.writeFile(QStringLiteral("secret/outside.png"), TestEnv::encodedPicture("PNG", 11, 5));
    QVERIFY(QFile::link(outside, env.drive() + QStringLiteral("/page/link.png")));
    // The program's support files a page names are reached from its own folder.
    const QString logo = QDir(env.programFolder()).filePath(QStringLiteral("jsfiles/Logo.jpg"));
    const bool haveLogo = QFileInfo(logo).isFile();
    const QByteArray page =
        "<html><body>"
        "<img src=\"own.PNG\">"                                 // 7: another spelling of its own file
        "<img src=\"sub/deep.png\">"                            // 9
        "<img src=\"../secret/outside.png\">"                   // 0: outside its folder
        "<img src=\"link.png\">"                                // 0: a link out of it
        "<img src=\"" + QUrl::fromLocalFile(outside).toEncoded() + "\">"   // 0: by file:
        "<img src=\"http://127.0.0.1:9/x.png\">"                // 0: a web address
        "<img src=\"data:image/png;base64," + png.toBase64() + "\">"   // 7: a data address
        "<img src=\"jsfiles/Logo.jpg\">"
        "</body></html>";
    OutsidePageView view;
    view.resize(600, 400);
    view.show();
    view.showPage(page, env.drive() + QStringLiteral("/page"));
    WaitShown(view);
    QCOMPARE(view.keptPage(), page);
    QVariantList widths;
    QVERIFY(QTest::qWaitFor([&] {
        widths = PictureWidths(view);
        return widths.size() == 8 && widths.at(0).toInt() != 0;
    }, 60'000));
    QCOMPARE(widths.mid(0, 7), (QVariantList{7, 9, 0, 0, 0, 0, 7}));
    if (haveLogo)
        QVERIFY(widths.at(7).toInt() > 0);
}

// A name a page writes with its accented letter decomposed (NFD) reaches the
// file whose name has it composed (NFC), and the other way round, letter case
// aside as well.
void TestOutsidePage::pictureNamedInAnotherNormalFormIsServed()
{
    TestEnv env(false);
    env.writeFile(QString::fromUtf8("page/Gr\u00fcn.png"), TestEnv::encodedPicture("PNG", 7, 5));
    env.writeFile(QString::fromUtf8("page/Cafe\u0301.png"), TestEnv::encodedPicture("PNG", 9, 5));
    const QByteArray page = QString::fromUtf8("<html><head><meta charset=\"utf-8\"></head><body>"
                                              "<img src=\"GRU\u0308N.png\">"    // decomposed, the file composed
                                              "<img src=\"caf\u00c9.png\">"     // composed, the file decomposed
                                              "<img src=\"Grun.png\">"           // another name
                                              "</body></html>")
                                .toUtf8();
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage(page, env.drive() + QStringLiteral("/page"));
    WaitShown(view);
    QVERIFY(QTest::qWaitFor([&] {
        return Evaluate(&view, QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool();
    }, 60'000));
    QCOMPARE(PictureWidths(view), (QVariantList{7, 9, 0}));
}

// One view's pages follow each other within one site: the next page reaches
// its own folder only, and the address of the page it replaced reaches nothing
// (a late request of that page gets no file of the next page's folder).
void TestOutsidePage::nextPageReachesOnlyItsOwnFolder()
{
    TestEnv env(false);
    env.writeFile(QStringLiteral("a/first.png"), TestEnv::encodedPicture("PNG", 7, 5));
    env.writeFile(QStringLiteral("a/shared.png"), TestEnv::encodedPicture("PNG", 5, 5));
    env.writeFile(QStringLiteral("b/shared.png"), TestEnv::encodedPicture("PNG", 9, 5));
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><body><img src=\"first.png\"><img src=\"shared.png\"></body></html>",
                  env.drive() + QStringLiteral("/a"));
    WaitShown(view);
    QTRY_COMPARE_WITH_TIMEOUT(PictureWidths(view), (QVariantList{7, 5}), 60'000);
    const QUrl first = view.page()->url();

    view.showPage("<html><body><img src=\"shared.png\"><img src=\"first.png\"></body></html>",
                  env.drive() + QStringLiteral("/b"));
    WaitShown(view);
    if (QTest::currentTestFailed())
        return;
    const QUrl next = view.page()->url();
    QTRY_COMPARE_WITH_TIMEOUT(PictureWidths(view), (QVariantList{9, 0}), 60'000);

    // Asked for now, under each page's address: the first page's gets nothing.
    Evaluate(&view, QStringLiteral("['%1', '%2'].forEach(src => { const i = document.createElement('img'); "
                                   "i.src = src; document.body.appendChild(i); })")
                        .arg(first.resolved(QUrl(QStringLiteral("shared.png"))).toString(),
                             next.resolved(QUrl(QStringLiteral("shared.png"))).toString()));
    QVERIFY(QTest::qWaitFor([&] {
        return Evaluate(&view, QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool();
    }, 60'000));
    QCOMPARE(PictureWidths(view), (QVariantList{9, 0, 0, 9}));
}

// Two views: each page names the other's address, as a picture and as a style
// sheet, and gets nothing of the other's folder; the hosts cannot be guessed.
void TestOutsidePage::pageReachesNoOtherViewsPage()
{
    TestEnv env(false);
    const QByteArray red = "p { color: rgb(255, 0, 0); }";
    env.writeFile(QStringLiteral("a/own.png"), TestEnv::encodedPicture("PNG", 7, 5));
    env.writeFile(QStringLiteral("a/style.css"), red);
    env.writeFile(QStringLiteral("b/own.png"), TestEnv::encodedPicture("PNG", 9, 5));
    env.writeFile(QStringLiteral("b/style.css"), red);
    OutsidePageView one, two;
    for (OutsidePageView* view : {&one, &two}) {
        view->resize(400, 300);
        view->show();
    }
    const auto naming = [](const QUrl& other) {
        const QByteArray at = other.resolved(QUrl(QStringLiteral("own.png"))).toEncoded();
        return "<html><head><link rel=\"stylesheet\" href=\""
               + other.resolved(QUrl(QStringLiteral("style.css"))).toEncoded()
               + "\"></head><body><p id=\"p\">text</p><img src=\"own.png\"><img src=\"" + at + "\"></body></html>";
    };
    two.showPage("<html><body><img src=\"own.png\"></body></html>", env.drive() + QStringLiteral("/b"));
    WaitShown(two);
    QTRY_COMPARE_WITH_TIMEOUT(PictureWidths(two), (QVariantList{9}), 60'000);
    one.showPage(naming(two.page()->url()), env.drive() + QStringLiteral("/a"));
    WaitShown(one);
    two.showPage(naming(one.page()->url()), env.drive() + QStringLiteral("/b"));
    WaitShown(two);
    if (QTest::currentTestFailed())
        return;
    for (const auto& viewAndOwn : {std::pair{&one, 7}, std::pair{&two, 9}}) {
        OutsidePageView* const view = viewAndOwn.first;
        const int own = viewAndOwn.second;
        QVERIFY(QTest::qWaitFor([&] {
            return Evaluate(view, QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool();
        }, 60'000));
        QCOMPARE(PictureWidths(*view), (QVariantList{own, 0}));
        QCOMPARE(Evaluate(view, QStringLiteral("getComputedStyle(document.getElementById('p')).color")).toString(),
                 QStringLiteral("rgb(0, 0, 0)"));
        // The first label of a page's host is 128 random bits; the rest is the view's own.
        const QStringList labels = view->page()->url().host().split(QLatin1Char('.'));
        QCOMPARE(labels.size(), 3);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(labels.first()).hasMatch(),
                 qPrintable(labels.first()));
    }
    QVERIFY(one.page()->url().host().section(QLatin1Char('.'), 1) != two.page()->url().host().section(QLatin1Char('.'), 1));
}

// The program's support files a page names come only from within their own
// folders: a link in "jsfiles" or "bgimages" that leads out of it gives nothing.
void TestOutsidePage::supportFilesOnlyFromTheirOwnFolders()
{
    TestEnv env(false);
    const QString program = env.drive() + QStringLiteral("/program");
    env.writeFile(QStringLiteral("program/secret.png"), TestEnv::encodedPicture("PNG", 11, 5));
    env.writeFile(QStringLiteral("program/dataCatalog.ini"), "p { color: rgb(255, 0, 0); }");
    env.writeFile(QStringLiteral("program/jsfiles/in.png"), TestEnv::encodedPicture("PNG", 7, 5));
    env.writeFile(QStringLiteral("program/BgImages/in.png"), TestEnv::encodedPicture("PNG", 9, 5));
    const QString elsewhere = env.writeFile(QStringLiteral("elsewhere/away.png"), TestEnv::encodedPicture("PNG", 13, 5));
    QDir().mkpath(program + QStringLiteral("/jsfiles/sub"));
    QVERIFY(QFile::link(QStringLiteral("../secret.png"), program + QStringLiteral("/jsfiles/out.png")));
    QVERIFY(QFile::link(QStringLiteral("../dataCatalog.ini"), program + QStringLiteral("/jsfiles/x.css")));
    QVERIFY(QFile::link(QStringLiteral("../in.png"), program + QStringLiteral("/jsfiles/sub/back.png")));
    QVERIFY(QFile::link(elsewhere, program + QStringLiteral("/BgImages/away.png")));
    QDir().mkpath(env.drive() + QStringLiteral("/page"));
    const QByteArray oldProgram = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    qputenv("ZOMELEKALTO_PROGRAM_DIR", program.toUtf8());
    const auto restore = qScopeGuard([&] {
        if (oldProgram.isEmpty())
            qunsetenv("ZOMELEKALTO_PROGRAM_DIR");
        else
            qputenv("ZOMELEKALTO_PROGRAM_DIR", oldProgram);
    });
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><head><link rel=\"stylesheet\" href=\"jsfiles/x.css\"></head><body><p id=\"p\">text</p>"
                  "<img src=\"jsfiles/in.png\">"          // 7
                  "<img src=\"jsfiles/out.png\">"         // 0: a link to the program folder
                  "<img src=\"jsfiles/sub/back.png\">"    // 7: a link that stays inside
                  "<img src=\"bgimages/IN.png\">"         // 9: the folder and name spelled otherwise
                  "<img src=\"bgimages/away.png\">"       // 0: a link elsewhere
                  "</body></html>",
                  env.drive() + QStringLiteral("/page"));
    WaitShown(view);
    QVERIFY(QTest::qWaitFor([&] {
        return Evaluate(&view, QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool();
    }, 60'000));
    QCOMPARE(PictureWidths(view), (QVariantList{7, 0, 7, 9, 0}));
    QCOMPARE(Evaluate(&view, QStringLiteral("getComputedStyle(document.getElementById('p')).color")).toString(),
             QStringLiteral("rgb(0, 0, 0)"));
}

// A page naming thousands of names its folder of many files does not have
// shows with the files it has (one named in another spelling, one in a
// subfolder), and the program's open descriptors stay about where they were
// (every request the engine makes holds one until it is answered).
void TestOutsidePage::manyMissingNamesTakeNoDescriptors()
{
    TestEnv env(false);
    const QString folder = env.drive() + QStringLiteral("/many");
    const QByteArray png = TestEnv::encodedPicture("PNG", 3, 3);
    for (int n = 0; n < 1000; ++n)
        env.writeFile(QStringLiteral("many/file%1.png").arg(n), png);
    env.writeFile(QStringLiteral("many/Shown.png"), TestEnv::encodedPicture("PNG", 7, 5));
    env.writeFile(QStringLiteral("many/sub/deep.png"), TestEnv::encodedPicture("PNG", 9, 5));
    QByteArray page = "<html><body>";
    for (int n = 0; n < 2000; ++n)
        page += "<img src=\"missing" + QByteArray::number(n) + ".png\" width=\"2\" height=\"2\">";
    page += "<img src=\"SHOWN.png\"><img src=\"sub/DEEP.png\"></body></html>";

    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><body>first</body></html>", folder);
    WaitShown(view);
    const int before = OpenDescriptors();
    std::atomic<int> peak{before};
    std::atomic<bool> stop{false};
    std::thread watch([&] {
        while (!stop) {
            peak = std::max(peak.load(), OpenDescriptors());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto joined = qScopeGuard([&] {
        stop = true;
        watch.join();
    });
    // However long the engine takes over so many requests on a busy machine.
    OutsidePage::SetLimits({OutsidePage::DefaultLimits().memoryBytes, 600'000});
    view.showPage(page, folder);
    WaitShown(view, 300'000);
    QCOMPARE(Evaluate(&view, QStringLiteral("[document.images.length, document.images[2000].naturalWidth, "
                                            "document.images[2001].naturalWidth, document.images[0].naturalWidth]"))
                 .toList(),
             (QVariantList{2002, 7, 9, 0}));
    QVERIFY2(peak - before < 300, qPrintable(QStringLiteral("%1 descriptors before, at most %2 while loading").arg(before).arg(peak.load())));

    // A picture added to the folder afterwards, then asked for with 500 more
    // missing names: it shows, and the missing names still take no
    // descriptors (they are refused before the engine makes a request of them,
    // while the folder is listed again).
    env.writeFile(QStringLiteral("many/added.png"), TestEnv::encodedPicture("PNG", 11, 5));
    Evaluate(&view, QStringLiteral("const more = document.createElement('div'); more.id = 'more';"
                                   "more.innerHTML = Array.from({length: 500}, (_, n) =>"
                                   " '<img src=\"again' + n + '.png\" width=\"2\" height=\"2\">').join('')"
                                   " + '<img src=\"added.png\">';"
                                   "document.body.appendChild(more)"));
    QVERIFY(QTest::qWaitFor([&] {
        return Evaluate(&view, QStringLiteral("Array.from(document.querySelectorAll('#more img')).every(i => i.complete)"))
            .toBool();
    }, 300'000));
    QCOMPARE(Evaluate(&view, QStringLiteral("[document.querySelector('#more img:last-child').naturalWidth,"
                                            " document.querySelector('#more img').naturalWidth]"))
                 .toList(),
             (QVariantList{11, 0}));
    QVERIFY2(peak - before < 300, qPrintable(QStringLiteral("%1 descriptors before, at most %2 after the folder changed").arg(before).arg(peak.load())));
}

void TestOutsidePage::fileCreatedAfterThePageShowedIsServed_data()
{
    QTest::addColumn<QString>("created");   // below the page's folder
    QTest::addColumn<QString>("named");     // as the page names it
    QTest::newRow("same spelling") << QStringLiteral("late.png") << QStringLiteral("late.png");
    QTest::newRow("other spelling") << QStringLiteral("Late.png") << QStringLiteral("LATE.PNG");
    QTest::newRow("in a new subfolder") << QStringLiteral("sub/late.png") << QStringLiteral("sub/late.png");
}

// A picture the page names that its folder did not have when the page showed
// is served once it is there, when the page asks for it again (here through
// the program's own script, as the mail editor adds a picture); a name still
// missing stays missing, and none outside the folder is reached.
void TestOutsidePage::fileCreatedAfterThePageShowedIsServed()
{
    QFETCH(QString, created);
    QFETCH(QString, named);
    TestEnv env(false);
    env.writeFile(QStringLiteral("page/here.png"), TestEnv::encodedPicture("PNG", 5, 5));
    env.writeFile(QStringLiteral("outside.png"), TestEnv::encodedPicture("PNG", 11, 5));
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><body><img src=\"here.png\"><img src=\"" + named.toUtf8() + "\"></body></html>",
                  env.drive() + QStringLiteral("/page"));
    WaitShown(view);
    QTRY_COMPARE_WITH_TIMEOUT(PictureWidths(view), (QVariantList{5, 0}), 60'000);

    env.writeFile(QStringLiteral("page/") + created, TestEnv::encodedPicture("PNG", 7, 5));
    // Asked again until the answer came: the folder is listed again at most
    // so often, and a name written otherwise waits for that listing.
    const QString ask = QStringLiteral(
        "document.querySelectorAll('.asked').forEach(i => i.remove());"
        "['%1', 'still-missing.png', '../outside.png'].forEach(n => {"
        " const i = new Image(); i.className = 'asked'; i.src = n; document.body.appendChild(i); })");
    const QString answered = QStringLiteral(
        "(function() { const asked = Array.from(document.querySelectorAll('.asked'));"
        " return asked.every(i => i.complete) ? asked.map(i => i.naturalWidth) : []; })()");
    QVariantList widths;
    QVERIFY2(QTest::qWaitFor([&] {
        Evaluate(&view, ask.arg(named));
        const bool came = QTest::qWaitFor([&] { return !(widths = Evaluate(&view, answered).toList()).isEmpty(); }, 60'000);
        return came && widths.value(0).toInt() != 0;
    }, 60'000), qPrintable(QStringLiteral("widths %1").arg(QVariant(widths).toStringList().join(u','))));
    QCOMPARE(widths, (QVariantList{7, 0, 0}));
}

void TestOutsidePage::programScriptsRunPageScriptsDoNot()
{
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.setUserStyleSheet(QStringLiteral("td[width=\"20%\"] { white-space: nowrap; }"));
    view.showPage("<html><body><table><tr><td id=\"c\" width=\"20%\">Net weight</td></tr></table><p id=\"p\">still</p><script>document.getElementById('p').textContent = 'ran';</script>"
                  "<img src=\"x\" onerror=\"document.title='ran'\"></body></html>",
                  QString());
    WaitShown(view);
    QCOMPARE(Evaluate(&view, QStringLiteral("document.getElementById('p').textContent")).toString(), QStringLiteral("still"));
    QVERIFY(Evaluate(&view, QStringLiteral("document.title")).toString() != QLatin1String("ran"));
    // The program's own style sheet is laid over the page's.
    QTRY_COMPARE_WITH_TIMEOUT(
        Evaluate(&view, QStringLiteral("getComputedStyle(document.getElementById('c')).whiteSpace")).toString(),
        QStringLiteral("nowrap"), 60'000);
    // The program's own script changes the page (the mail editor edits through it).
    Evaluate(&view, QStringLiteral("document.getElementById('p').textContent = 'edited'"));
    QString html;
    view.page()->toHtml([&html](const QString& text) { html = text; });
    QTRY_VERIFY_WITH_TIMEOUT(!html.isEmpty(), 60'000);
    QVERIFY(html.contains(QLatin1String(">edited<")));
}

void TestOutsidePage::linkIsNotFollowed()
{
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><body style=\"margin:0\"><a id=\"a\" href=\"https://example.com/shop\" "
                  "style=\"display:block;width:400px;height:300px\">shop</a></body></html>",
                  QString());
    WaitShown(view);
    QSignalSpy clicked(&view, &OutsidePageView::linkClicked);
    const QUrl before = view.page()->url();
    QWidget* target = view.engineView()->focusProxy() ? view.engineView()->focusProxy() : view.engineView();
    QTRY_VERIFY_WITH_TIMEOUT((QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 100)), clicked.size() > 0), 60'000);
    QCOMPARE(clicked.first().first().toUrl(), QUrl(QStringLiteral("https://example.com/shop")));
    QCOMPARE(view.page()->url(), before);
}

void TestOutsidePage::markdownAndPlainText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("markdown heading") << int(OutsidePage::Kind::Markdown) << QByteArray("# Theme\n\nA *fine* theme.\n")
                                      << "document.querySelector('h1').textContent" << "Theme";
    QTest::newRow("plain text keeps markup as text") << int(OutsidePage::Kind::PlainText) << QByteArray("<b>Ann</b> & Bob")
                                                     << "document.body.innerText.trim()" << "<b>Ann</b> & Bob";
}

void TestOutsidePage::markdownAndPlainText()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage(text, QString(), OutsidePage::Kind(kind));
    WaitShown(view);
    QCOMPARE(Evaluate(&view, script).toString(), expected);
    QCOMPARE(view.keptPage(), text);
}

void TestOutsidePage::endedRendererLeavesSentenceAndNextPageShows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("killed from outside") << "kill" << OutsidePage::EndedSentence();
    QTest::newRow("past its memory") << "memory" << OutsidePage::MemorySentence();
    QTest::newRow("not loaded in time") << "time" << OutsidePage::SlowSentence();
}

void TestOutsidePage::endedRendererLeavesSentenceAndNextPageShows()
{
    QFETCH(QString, how);
    QFETCH(QString, sentence);
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    const QByteArray page("<html><body><p>Garden chair</p></body></html>");
    QSignalSpy refused(&view, &OutsidePageView::refused);
    if (how == QLatin1String("kill")) {
        view.showPage(page, QString());
        WaitShown(view);
        QTRY_VERIFY_WITH_TIMEOUT(view.rendererPid() > 0, 60'000);
        QVERIFY(::kill(pid_t(view.rendererPid()), SIGKILL) == 0);
    } else {
        OutsidePage::Limits limits = OutsidePage::DefaultLimits();
        if (how == QLatin1String("memory"))
            limits.memoryBytes = 1024 * 1024;   // any renderer takes more
        else
            limits.loadMilliseconds = 1;        // no page loads that soon
        OutsidePage::SetLimits(limits);
        view.showPage(page, QString());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 60'000);
    QCOMPARE(refused.first().first().toString(), sentence);
    QCOMPARE(view.sentence(), sentence);
    QCOMPARE(view.keptPage(), page);

    OutsidePage::SetLimits(OutsidePage::DefaultLimits());
    view.showPage("<html><body><p id=\"n\">Next</p></body></html>", QString());
    WaitShown(view);
    QCOMPARE(Evaluate(&view, QStringLiteral("document.getElementById('n').textContent")).toString(), QStringLiteral("Next"));
}

void TestOutsidePage::rendererThatDoesNotAnswerIsEnded_data()
{
    // A shown page's renderer stopped; the view then asks it for the next
    // page, or to print the page on show.
    QTest::addColumn<QString>("ask");
    QTest::newRow("next page") << "next page";
    QTest::newRow("print") << "print";
}

void TestOutsidePage::rendererThatDoesNotAnswerIsEnded()
{
    QFETCH(QString, ask);
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    const QByteArray page("<html><body><p>Garden chair</p></body></html>");
    view.showPage(page, QString());
    WaitShown(view);
    QTRY_VERIFY_WITH_TIMEOUT(view.rendererPid() > 0, 60'000);
    const qint64 pid = view.rendererPid();
    const quint64 started = OutsidePage::ProcessStartTime(pid);
    QVERIFY(started > 0);
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    auto resume = qScopeGuard([pid, started] {
        if (OutsidePage::ProcessStartTime(pid) == started)
            ::kill(pid_t(pid), SIGCONT);
    });
    if (ask == QLatin1String("next page")) {
        // Shown in a new renderer, within the load bound.
        view.showPage("<html><body><p id=\"n\">Next</p></body></html>", QString());
        WaitShown(view);
        QCOMPARE(Evaluate(&view, QStringLiteral("document.getElementById('n').textContent")).toString(),
                 QStringLiteral("Next"));
    } else {
        QSignalSpy refused(&view, &OutsidePageView::refused);
        view.printToPdf(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), QPageRanges(), 0,
                        [](const QByteArray&, const QString&) {});
        QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 60'000);
        QCOMPARE(view.sentence(), OutsidePage::UnansweredSentence());
        QCOMPARE(view.keptPage(), page);
        view.showPage("<html><body><p>Next</p></body></html>", QString());
        WaitShown(view);
    }
    QVERIFY(view.rendererPid() != pid);
    QVERIFY(QTest::qWaitFor([&] { return OutsidePage::ProcessStartTime(pid) != started; }, 60'000));
}

void TestOutsidePage::printEndsWithItsRenderer_data()
{
    // What happens while the page prints, and what the print then gives
    // ("" : the whole document) and the view then says ("" : the page).
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("renderer killed from outside") << "kill" << OutsidePage::EndedWhilePrinting()
                                                  << OutsidePage::EndedSentence();
    QTest::newRow("memory bound passed") << "memory" << OutsidePage::MemoryWhilePrinting() << OutsidePage::MemorySentence();
    QTest::newRow("print bound passed") << "bound" << OutsidePage::SlowPrint() << OutsidePage::EndedSentence();
    QTest::newRow("asked, the answer bound short") << "ask" << QString() << QString();
    QTest::newRow("printed again at once") << "print again" << QString() << QString();
    QTest::newRow("view deleted") << "delete view" << QString() << QString();
}

void TestOutsidePage::printEndsWithItsRenderer()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, failure);
    QFETCH(QString, sentence);
    auto view = std::make_unique<OutsidePageView>();
    view->resize(400, 300);
    view->show();
    QByteArray page = "<html><body>";
    for (int i = 1; i <= 20000; ++i)
        page += "<p>Paragraph " + QByteArray::number(i) + "</p>";
    view->showPage(page + "</body></html>", QString());
    WaitShown(*view);
    QTRY_VERIFY_WITH_TIMEOUT(view->rendererPid() > 0, 60'000);
    const qint64 pid = view->rendererPid();
    const quint64 started = OutsidePage::ProcessStartTime(pid);
    struct Printed {
        int times = 0;
        QByteArray pdf;
        QString failure;
    };
    auto printed = std::make_shared<Printed>();
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    view->printToPdf(layout, QPageRanges(), meanwhile == QLatin1String("bound") ? 1 : 600'000,
                     [printed](const QByteArray& pdf, const QString& why) {
                         ++printed->times;
                         printed->pdf = pdf;
                         printed->failure = why;
                         // The short answer bound holds only while the page
                         // prints: the ask held back meanwhile is made once
                         // this is told (later, in the order given), under the
                         // usual bound, which a busy machine keeps to.
                         OutsidePage::SetLimits(OutsidePage::DefaultLimits());
                     });
    // (Acted on once the renderer prints.)
    if (meanwhile != QLatin1String("bound"))
        QVERIFY(QTest::qWaitFor([] { return OutsidePage::PagesPrinting() > 0; }, 60'000));
    struct Answer {
        bool given = false;
        QVariant value;
        bool answered = false;
    };
    auto answer = std::make_shared<Answer>();
    QString again;
    if (meanwhile == QLatin1String("kill")) {
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    } else if (meanwhile == QLatin1String("memory")) {
        OutsidePage::SetLimits({1, OutsidePage::DefaultLimits().loadMilliseconds, OutsidePage::DefaultLimits().answerMilliseconds});
    } else if (meanwhile == QLatin1String("ask")) {
        // Answered once printed; the renderer is not ended meanwhile, however
        // long past the answer bound it prints.
        OutsidePage::SetLimits({OutsidePage::DefaultLimits().memoryBytes, OutsidePage::DefaultLimits().loadMilliseconds, 100});
        view->askPage(QStringLiteral("6 * 7"), [answer](const QVariant& value, bool answered) {
            answer->given = true;
            answer->value = value;
            answer->answered = answered;
        });
    } else if (meanwhile == QLatin1String("print again")) {
        view->printToPdf(layout, QPageRanges(), 600'000, [&again](const QByteArray& pdf, const QString& why) {
            QVERIFY(pdf.isEmpty());
            again = why;
        });
        QTRY_COMPARE_WITH_TIMEOUT(again, OutsidePage::PrintingAlready(), 60'000);
    } else if (meanwhile == QLatin1String("delete view")) {
        view.reset();   // the page prints on
    }
    QVERIFY2(QTest::qWaitFor([printed] { return printed->times > 0; }, 300'000), "the print never ended");
    QCOMPARE(printed->failure, failure);
    if (failure.isEmpty())
        QVERIFY2(printed->pdf.startsWith("%PDF-") && printed->pdf.size() > 100'000, printed->pdf.left(100).constData());
    else
        QVERIFY(printed->pdf.isEmpty());
    QCOMPARE(OutsidePage::PagesPrinting(), 0);
    OutsidePage::SetLimits(OutsidePage::DefaultLimits());
    if (meanwhile == QLatin1String("ask")) {
        QTRY_VERIFY_WITH_TIMEOUT(answer->given, 60'000);
        QVERIFY(answer->answered);
        QCOMPARE(answer->value.toInt(), 42);
    }
    if (!view) {
        QTest::qWait(200);   // (the kept page goes meanwhile)
        QCOMPARE(printed->times, 1);
        return;
    }
    // The view says so in the page's place, or still shows its page.
    if (sentence.isEmpty()) {
        QVERIFY(view->isShown());
        QCOMPARE(view->rendererPid(), pid);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(view->sentence(), sentence, 60'000);
        QVERIFY(QTest::qWaitFor([&] { return OutsidePage::ProcessStartTime(pid) != started; }, 60'000));
    }
    QCOMPARE(printed->times, 1);
    // The next page shows.
    view->showPage("<html><body><p id=\"n\">Next</p></body></html>", QString());
    WaitShown(*view);
    QCOMPARE(Evaluate(view.get(), QStringLiteral("document.getElementById('n').textContent")).toString(), QStringLiteral("Next"));
}

// The engine's zygotes (the helper processes that start and reap renderers)
// of this program.
QList<qint64> EngineZygotes()
{
    QList<qint64> zygotes;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || !WindowGap::EngineZygote(pid))
            continue;
        qint64 above = pid;
        for (int depth = 0; depth < 4 && above > 1; ++depth) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(above));
            if (!stat.open(QIODevice::ReadOnly))
                break;
            const QByteArray text = stat.readAll();
            above = text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
            if (above == qint64(getpid())) {
                zygotes << pid;
                break;
            }
        }
    }
    return zygotes;
}

// The load bound ends a renderer while the engine's zygotes are stopped, so
// that the engine cannot tell the renderer's end: the view says so at once,
// the window answers throughout, and the next page shows once the zygotes go
// on.
void TestOutsidePage::rendererEndedByTheBoundNeedsNoWordOfItsEnd()
{
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><body><p>Garden chair</p></body></html>", QString());
    WaitShown(view);
    QTRY_VERIFY_WITH_TIMEOUT(view.rendererPid() > 0, 60'000);
    const qint64 pid = view.rendererPid();
    const quint64 started = OutsidePage::ProcessStartTime(pid);
    const QList<qint64> zygotes = EngineZygotes();
    QVERIFY(!zygotes.isEmpty());
    // The renderer stopped, so that the next page does not load there, and
    // the zygotes with it.
    OutsidePage::Limits limits = OutsidePage::DefaultLimits();
    limits.loadMilliseconds = 1000;
    OutsidePage::SetLimits(limits);
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    // The zygotes are stopped as soon as the renderer is ended, for 20 s, by
    // a thread of its own (the window thread may be held meanwhile).
    enum Phase { Waiting, Stopped, WentOn, GivenUp };
    std::atomic<int> phase{Waiting};
    std::thread zygoteStopper([&] {
        const auto ended = [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2, 1) == "Z" || OutsidePage::ProcessStartTime(pid) != started;
        };
        while (phase == Waiting && !ended())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        int waiting = Waiting;
        if (!phase.compare_exchange_strong(waiting, Stopped))
            return;
        for (const qint64 zygote : zygotes)
            ::kill(pid_t(zygote), SIGSTOP);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        phase = WentOn;
        for (const qint64 zygote : zygotes)
            ::kill(pid_t(zygote), SIGCONT);
    });
    auto resume = qScopeGuard([&] {
        int waiting = Waiting;
        phase.compare_exchange_strong(waiting, GivenUp);
        zygoteStopper.join();
        if (OutsidePage::ProcessStartTime(pid) == started)
            ::kill(pid_t(pid), SIGCONT);
    });
    QElapsedTimer clock;
    qint64 refusedAt = -1;
    bool refusedWhileStopped = false;
    connect(&view, &OutsidePageView::refused, this, [&] {
        if (refusedAt < 0) {
            refusedAt = clock.elapsed();
            refusedWhileStopped = phase != WentOn;
        }
    });
    qint64 longestHeld = 0;
    {
        WindowGap gap(10);
        clock.start();
        view.showPage("<html><body><p>Never loaded</p></body></html>", QString());
        QVERIFY2(QTest::qWaitFor([&] { return phase != Waiting; }, 60'000), "the renderer was not ended");
        QVERIFY(QTest::qWaitFor([&] { return phase == WentOn; }, 60'000));
        longestHeld = gap.longestHeld();
        qInfo("the sentence %lld ms after the page was given (bound 1000 ms); the window held %lld ms at most",
              refusedAt, longestHeld);
    }
    QVERIFY2(refusedWhileStopped, "the sentence waited for the engine's word");
    QCOMPARE(view.sentence(), OutsidePage::SlowSentence());
    OutsidePage::SetLimits(OutsidePage::DefaultLimits());
    view.showPage("<html><body><p id=\"n\">Next</p></body></html>", QString());
    WaitShown(view);
    QCOMPARE(Evaluate(&view, QStringLiteral("document.getElementById('n').textContent")).toString(), QStringLiteral("Next"));
    QVERIFY(QTest::qWaitFor([&] { return OutsidePage::ProcessStartTime(pid) != started; }, 60'000));
    QVERIFY2(longestHeld < WindowGap::kBoundMs, qPrintable(QStringLiteral("the window held %1 ms").arg(longestHeld)));
}

// A renderer is told from another process by its id and its start time: a
// process that got the id after the renderer ended, this program itself, a
// process of another program that names itself a renderer, are none.
void TestOutsidePage::rendererIsKnownByItsIdAndStartTime()
{
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><body><p>Garden chair</p></body></html>", QString());
    WaitShown(view);
    QTRY_VERIFY_WITH_TIMEOUT(view.rendererPid() > 0, 60'000);
    const qint64 pid = view.rendererPid();
    const quint64 started = OutsidePage::ProcessStartTime(pid);
    QVERIFY(started > 0);
    QVERIFY(OutsidePage::IsOwnRenderer(pid, started));
    QVERIFY(!OutsidePage::IsOwnRenderer(pid, started + 1));
    QVERIFY(!OutsidePage::IsOwnRenderer(getpid(), OutsidePage::ProcessStartTime(getpid())));
    qint64 other = 0;
    QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("sleep 60; :"), QStringLiteral("--type=renderer")},
                                    QString(), &other));
    auto end = qScopeGuard([other] { ::kill(pid_t(other), SIGKILL); });
    QVERIFY(QTest::qWaitFor([other] { return OutsidePage::ProcessStartTime(other) > 0; }, 60'000));
    QVERIFY(!OutsidePage::IsOwnRenderer(other, OutsidePage::ProcessStartTime(other)));
    QVERIFY(!OutsidePage::IsOwnRenderer(0, 0));
}

void TestOutsidePage::fileThatIsNoRegularFileIsRefused()
{
    TestEnv env(false);
    const QString folder = env.drive() + QStringLiteral("/folder.html");
    QDir().mkpath(folder);
    OutsidePageView view;
    view.showFile(folder);
    QCOMPARE(view.sentence(), OutsidePage::UnreadableSentence());
    const QString page = env.writeFile(QStringLiteral("p/page.htm"), "<html><body><img src=\"Own.png\"></body></html>");
    env.writeFile(QStringLiteral("p/own.png"), TestEnv::encodedPicture("PNG", 6, 4));
    view.showFile(page);
    WaitShown(view);
    QCOMPARE(view.keptFile(), page);
    QTRY_COMPARE_WITH_TIMEOUT(PictureWidths(view), (QVariantList{6}), 60'000);
}

void TestOutsidePage::fileWrittenBehindIsReadOnceWritten()
{
    // Two writes of the page behind the window thread, the first held until
    // the view was given the file: the view reads the second one's bytes.
    TestEnv env(false);
    const QString file = env.writeFile(QStringLiteral("p/page.html"), "<html><body>before</body></html>");
    const auto release = std::make_shared<std::atomic<bool>>(false);
    auto unblock = qScopeGuard([release] { *release = true; });
    OutsidePage::WritePageFileBehind(file, [release] {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return QByteArray("<html><body>first</body></html>");
    }, {});
    const QByteArray second("<html><body>second</body></html>");
    OutsidePage::WritePageFileBehind(file, [second] { return second; }, {});
    QVERIFY(OutsidePage::PageFileBeingWritten(file));
    OutsidePageView view;
    view.showFile(file);
    QVERIFY(view.keptPage().isEmpty());
    *release = true;
    WaitShown(view);
    QCOMPARE(view.keptPage(), second);
    QVERIFY(!OutsidePage::PageFileBeingWritten(file));

    // A write that fails hands its error to the window thread; the file stays.
    int number = 0;
    bool onWindowThread = false;
    OutsidePage::WritePageFileBehind(env.drive() + QStringLiteral("/missing/page.html"), [] { return QByteArray("x"); },
                                     [&](std::exception_ptr error) {
                                         onWindowThread = QThread::currentThread() == qApp->thread();
                                         try {
                                             std::rethrow_exception(error);
                                         } catch (const zk::AppError& e) {
                                             number = e.number();
                                         } catch (...) {
                                             number = -1;
                                         }
                                     });
    QTRY_VERIFY_WITH_TIMEOUT(number != 0, 60'000);
    QCOMPARE(number, 76);
    QVERIFY(onWindowThread);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), second);
}

// A reader of a file written behind waits for the writes given before it
// asked and reads what the last of them wrote; a write given after it asked,
// still held, does not hold it.
void TestOutsidePage::readerWaitsOnlyForWritesGivenBeforeIt()
{
    TestEnv env(false);
    const QString file = env.writeFile(QStringLiteral("p/page.html"), "before");
    const auto releaseFirst = std::make_shared<std::atomic<bool>>(false);
    const auto releaseLater = std::make_shared<std::atomic<bool>>(false);
    auto unblock = qScopeGuard([=] { *releaseFirst = *releaseLater = true; });
    const auto heldUntil = [](std::shared_ptr<std::atomic<bool>> release, QByteArray bytes) {
        return [release, bytes] {
            while (!release->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return bytes;
        };
    };
    OutsidePage::WritePageFileBehind(file, heldUntil(releaseFirst, "first"), {});
    const quint64 mark = OutsidePage::PageWritesGiven();
    OutsidePage::WritePageFileBehind(file, heldUntil(releaseLater, "later"), {});

    std::atomic<bool> readerDone = false;
    QByteArray read;
    std::thread reader([&] {
        OutsidePage::awaitPageWrites(file, mark);
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            read = f.readAll();
        readerDone = true;
    });
    auto joined = qScopeGuard([&] {
        *releaseFirst = *releaseLater = true;
        reader.join();
    });
    *releaseFirst = true;
    // Only the later write is still held: the reader ends without it.
    QTRY_VERIFY_WITH_TIMEOUT(readerDone.load(), 120'000);
    QCOMPARE(read, QByteArray("first"));
    QVERIFY(OutsidePage::PageFileBeingWritten(file));
    *releaseLater = true;
    QTRY_VERIFY_WITH_TIMEOUT(!OutsidePage::PageFileBeingWritten(file), 120'000);
    // Asked once every write ended, a reader does not wait.
    OutsidePage::awaitPageWrites(file, OutsidePage::PageWritesGiven());
}

void TestOutsidePage::hostileFileIsRefusedAtOnce_data()
{
    // A file a page names as a style sheet, a picture, or as the page
    // itself: a pipe nobody writes to, a link to /dev/zero, a sparse file of
    // 1.5 GB; an ordinary one is taken.
    QTest::addColumn<QString>("namedAs");
    QTest::addColumn<QString>("kind");
    for (const char* namedAs : {"style sheet", "picture", "page"})
        for (const char* kind : {"pipe", "zero link", "sparse 1.5 GB", "ordinary"})
            QTest::addRow("%s, %s", namedAs, kind) << namedAs << kind;
}

void TestOutsidePage::hostileFileIsRefusedAtOnce()
{
    QFETCH(QString, namedAs);
    QFETCH(QString, kind);
    TestEnv env(false);
    const QString folder = env.drive() + QStringLiteral("/pages");
    QDir().mkpath(folder);
    const QString suffix = namedAs == QLatin1String("style sheet") ? QStringLiteral("css")
                           : namedAs == QLatin1String("picture")   ? QStringLiteral("png")
                                                                   : QStringLiteral("htm");
    const QString target = folder + QStringLiteral("/named.") + suffix;
    const QByteArray name = QFile::encodeName(target);
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == QLatin1String("zero link")) {
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("sparse 1.5 GB"))
            QVERIFY(file.resize(1536LL * 1024 * 1024));
        else if (namedAs == QLatin1String("style sheet"))
            file.write("p { color: rgb(255, 0, 0); }");
        else if (namedAs == QLatin1String("picture"))
            file.write(TestEnv::encodedPicture("PNG", 40, 30));
        else
            file.write("<html><body><p id=\"p\">Shown text</p></body></html>");
    }
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    const bool ordinary = kind == QLatin1String("ordinary");
    if (namedAs == QLatin1String("page")) {
        view.showFile(target);
        if (!ordinary) {
            QCOMPARE(view.sentence(), kind == QLatin1String("sparse 1.5 GB") ? OutsidePage::TooLargeSentence()
                                                                              : OutsidePage::UnreadableSentence());
            return;
        }
        WaitShown(view);
        QCOMPARE(ShownText(&view).trimmed(), QStringLiteral("Shown text"));
        return;
    }
    view.showPage("<html><head><link rel=\"stylesheet\" href=\"named.css\"></head>"
                  "<body><p id=\"p\">Shown text</p><img src=\"named.png\"></body></html>",
                  folder);
    WaitShown(view);
    if (namedAs == QLatin1String("style sheet"))
        QCOMPARE(Evaluate(&view, QStringLiteral("getComputedStyle(document.getElementById('p')).color")).toString()
                     == QLatin1String("rgb(255, 0, 0)"),
                 ordinary);
    else
        QCOMPARE(PictureWidths(view), (QVariantList{ordinary ? 40 : 0}));
}

// The engine's helper processes that start renderers (its zygotes) killed
// from outside: a renderer that ends is not replaced, and the view says, in
// place of each page it is given, that the page viewer cannot start again
// until the program does (not that each page's viewer was ended).
void TestOutsidePage::engineThatCannotStartRenderersSaysSo()
{
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage("<html><body><p>Garden chair</p></body></html>", QString());
    WaitShown(view);
    QTRY_VERIFY_WITH_TIMEOUT(view.rendererPid() > 0, 60'000);
    QDir proc(QStringLiteral("/proc"));
    int zygotes = 0;
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!number || !stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qint64 parent = text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
        if (parent == getpid() && cmdline.readAll().split('\0').contains("--type=zygote")) {
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            ++zygotes;
        }
    }
    QVERIFY(zygotes > 0);
    QSignalSpy refused(&view, &OutsidePageView::refused);
    QCOMPARE(::kill(pid_t(view.rendererPid()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 60'000);
    QCOMPARE(view.sentence(), OutsidePage::EndedSentence());
    for (const QByteArray& page : {QByteArray("<html><body><p>Next</p></body></html>"), QByteArray("<p>Last</p>")}) {
        refused.clear();
        view.showPage(page, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty(), 60'000);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(view.sentence(), OutsidePage::NoRendererSentence());
        QCOMPARE(view.keptPage(), page);
    }
}

QTEST_MAIN(TestOutsidePage)
#include "tst_outsidepage.moc"
