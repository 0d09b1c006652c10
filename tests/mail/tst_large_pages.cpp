// The mail editor opens pages up to its page limit and answers for each: a
// page it can lay out is shown, its source only once the user turns to it; a
// page past what a view lays out at once is kept as it stands and the views
// say so. Each page is opened in a child run of this test, which measures
// its own peak memory, so that one page's cost is not another's (and a page
// laid out where it must not be crashes the child, not the test).
#include "CraftedPages.h"
#include "CraftedPictures.h"
#include "HangGuard.h"
#include "TestEnv.h"

#include "imaging/PageLayout.h"
#include "imaging/PictureDocument.h"
#include "mail/FrmEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QFileInfo>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>
#include <QtTest>

namespace {

constexpr int kChildTimeoutMs = 60'000;   // a hang guard only

// A photo-like JPEG (noise, which compresses poorly: 3400 x 2300 takes about 8 MB).
QByteArray NoisyJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// The page of a kind, written into `folder`; its path.
QString WritePage(const TestEnv& env, const QString& kind)
{
    QByteArray page;
    if (kind == QLatin1String("newsletter with a photo in a data address")) {
        page = "<html><body><h1>Spring offer</h1><p>Our new garden range.</p><img src=\"data:image/jpeg;base64,"
               + NoisyJpeg(3400, 2300).toBase64() + "\"><p>Yours, the shop</p></body></html>";
    } else if (kind == QLatin1String("page with a style sheet in a data address")) {
        const QByteArray rule("p { color: #336699; margin: 2px; }\n");
        page = "<html><head><link rel=\"stylesheet\" href=\"data:text/css;base64,"
               + rule.repeated(20 * 1024 * 1024 / rule.size()).toBase64()
               + "\"></head><body><p>Spring offer</p></body></html>";
    } else if (kind == QLatin1String("page of one word")) {
        page = "<html><body><p>" + QByteArray(30 * 1024 * 1024, 'w') + "</p></body></html>";
    } else if (kind == QLatin1String("page of many short lines")) {
        QByteArray line("<p>Garden chair, teak, 12.50</p>\n");
        page = "<html><body>" + line.repeated(1000) + "</body></html>";
    }
    return env.writeFile(QStringLiteral("pages/page.htm"), page);
}

// The child, for a browser: shows the page by its address and says whether
// the page or the sentence of a refusal is on show, and its own peak memory.
int RunBrowse(const QString& kind)
{
    TestEnv env;
    const QString page = WritePage(env, kind);
    GuardedTextBrowser browser;
    browser.resize(700, 500);
    browser.show();
    browser.setSource(QUrl::fromLocalFile(page));
    QTest::qWaitFor([&browser] { return !PageLayout::PagePending(&browser); }, kChildTimeoutMs);
    browser.document()->size();
    browser.viewport()->grab();
    QTextStream out(stdout);
    out << "shown: " << (browser.document()->toPlainText().startsWith(QLatin1String("The page")) ? "no" : "yes") << "\n";
    out << "peak kB: " << ProcessStatusKb() << "\n";
    out.flush();
    return 0;
}

// The child: opens the page in the editor, shows both views and says what
// they held, the page's size as kept, and its own peak memory.
int RunOpen(const QString& kind)
{
    TestEnv env;
    const QString page = WritePage(env, kind);
    FrmEditor editor;
    editor.show();
    env.prompts().answerFile(page);
    editor.RunCommand(QStringLiteral("open"));
    QTest::qWaitFor([&editor] { return !PageLayout::PagePending(editor.Editor()); }, kChildTimeoutMs);
    QTextDocument* rich = editor.Editor()->document();
    rich->size();   // laid out: its pictures are asked for
    if (auto* guarded = qobject_cast<GuardedTextDocument*>(rich)) {   // they come off the window thread
        QDeadlineTimer deadline(60'000);
        while (guarded->picturesPending() > 0 && !deadline.hasExpired())
            QTest::qWait(10);
    }
    editor.Editor()->viewport()->grab();
    QTextStream out(stdout);
    out << "bytes: " << QFileInfo(page).size() << "\n";
    out << "shown: " << (editor.PageShown() ? "yes" : "no") << "\n";
    out << "source filled at open: " << (editor.SourceView()->document()->isEmpty() ? "no" : "yes") << "\n";
    int pictures = 0;
    for (QTextBlock b = rich->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QVariant shown = rich->resource(QTextDocument::ImageResource,
                                                      QUrl(it.fragment().charFormat().toImageFormat().name()));
                if (shown.value<QPixmap>().width() > 100)
                    ++pictures;
            }
    out << "pictures: " << pictures << "\n";
    editor.findChild<QTabWidget*>()->setCurrentIndex(1);
    editor.SourceView()->viewport()->grab();
    out << "source editable: " << (editor.SourceView()->isReadOnly() ? "no" : "yes") << "\n";
    out << "kept: " << editor.DocumentHTML().toUtf8().size() << "\n";
    out << "peak kB: " << ProcessStatusKb() << "\n";
    out.flush();
    return 0;
}

// The child, for a page made in the test (CraftedPage) or a fixture: opens
// it in the editor and says, once the view shows the page or the sentence,
// which, how long that took, the longest the window thread did not answer
// meanwhile, and whether Save writes the page as it was opened.
int RunCrafted(const QString& kind)
{
    TestEnv env;
    QByteArray bytes = CraftedPage(kind);
    if (bytes.isEmpty()) {   // a fixture
        QFile fixture(QDir(qEnvironmentVariable("ZK_TEST_FIXTURES")).filePath(kind));
        if (!fixture.open(QIODevice::ReadOnly))
            return 2;
        bytes = fixture.readAll();
    }
    const QString page = env.writeFile(QStringLiteral("pages/page.htm"), bytes);
    FrmEditor editor;
    editor.resize(760, 560);
    editor.show();
    QElapsedTimer gap;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&gap, &longestGap] { longestGap = qMax(longestGap, gap.restart()); });
    QElapsedTimer timer;
    {
        HangGuard watchdog(kChildTimeoutMs, "still busy after a minute");
        env.prompts().answerFile(page);
        timer.start();
        gap.start();
        tick.start(20);
        editor.RunCommand(QStringLiteral("open"));
        QTest::qWaitFor([&editor] { return !PageLayout::PagePending(editor.Editor()); }, kChildTimeoutMs);
        tick.stop();
        editor.Editor()->document()->size();
        editor.Editor()->viewport()->grab();
    }
    const qint64 elapsed = timer.elapsed();
    const QString saved = QDir(env.drive()).filePath(QStringLiteral("saved.htm"));
    env.prompts().answerFile(saved);
    editor.RunCommand(QStringLiteral("save"));
    QFile savedFile(saved);
    const bool kept = savedFile.open(QIODevice::ReadOnly) && savedFile.readAll() == bytes;
    QTextStream out(stdout);
    out << "shown: " << (editor.PageShown() ? "yes" : "no") << "\n";
    out << "says: " << editor.Editor()->toPlainText().section(QLatin1Char('\n'), 0, 0) << "\n";
    out << "elapsed ms: " << elapsed << "\n";
    out << "longest gap ms: " << longestGap << "\n";
    out << "kept: " << (kept ? "yes" : "no") << "\n";
    out.flush();
    return 0;
}

}  // namespace

class TestLargePages : public QObject {
    Q_OBJECT
private slots:
    void openAnswersWithinItsBounds_data();
    void openAnswersWithinItsBounds();
    void browserAnswersWithinItsBounds_data();
    void browserAnswersWithinItsBounds();
    void pagesAreLaidOutByTheWorkerFirst_data();
    void pagesAreLaidOutByTheWorkerFirst();
};

void TestLargePages::openAnswersWithinItsBounds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("sourceEditable");
    QTest::addColumn<int>("peakMb");
    // Every page is kept whole for Save and Send, whatever the views show.
    QTest::newRow("newsletter, photo in a data address")
        << "newsletter with a photo in a data address" << "yes" << 1 << "no" << 400;
    QTest::newRow("style sheet of 20 MB in a data address")
        << "page with a style sheet in a data address" << "yes" << 0 << "no" << 400;
    QTest::newRow("30 MB of one word") << "page of one word" << "no" << 0 << "no" << 300;
    QTest::newRow("ordinary page") << "page of many short lines" << "yes" << 0 << "yes" << 200;
}

void TestLargePages::openAnswersWithinItsBounds()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    QFETCH(int, pictures);
    QFETCH(QString, sourceEditable);
    QFETCH(int, peakMb);
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--open"), kind}, kChildTimeoutMs);
    QVERIFY2(child.failure.isEmpty(), qPrintable(child.failure));
    const auto said = [&child](const char* key) { return child.said.value(QString::fromLatin1(key)); };
    QCOMPARE(said("shown"), shown);
    QCOMPARE(said("source filled at open"), QStringLiteral("no"));
    QCOMPARE(said("pictures").toInt(), pictures);
    QCOMPARE(said("source editable"), sourceEditable);
    QCOMPARE(said("kept"), said("bytes"));
    const qint64 peakKb = said("peak kB").toLongLong();
    QVERIFY2(peakKb > 0 && peakKb < qint64(peakMb) * 1024,
             qPrintable(QStringLiteral("peak %1 MB").arg(peakKb / 1024)));
}

void TestLargePages::browserAnswersWithinItsBounds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("newsletter, photo in a data address") << "newsletter with a photo in a data address" << "yes";
    QTest::newRow("30 MB of one word") << "page of one word" << "no";
}

void TestLargePages::browserAnswersWithinItsBounds()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--browse"), kind}, kChildTimeoutMs);
    QVERIFY2(child.failure.isEmpty(), qPrintable(child.failure));
    QCOMPARE(child.said.value(QStringLiteral("shown")), shown);
    const qint64 peakKb = child.said.value(QStringLiteral("peak kB")).toLongLong();
    QVERIFY2(peakKb > 0 && peakKb < 400 * 1024, qPrintable(QStringLiteral("peak %1 MB").arg(peakKb / 1024)));
}

void TestLargePages::pagesAreLaidOutByTheWorkerFirst_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    // Small pages whose layout crashes or holds a view: refused in seconds, kept whole.
    for (const QString& kind : CraftedPageKinds())
        QTest::newRow(qPrintable(kind)) << kind << "no";
    // Pages that lay out: shown as before.
    QTest::newRow("newsletter") << "newsletter" << "yes";
    QTest::newRow("tables six levels deep") << "tables six levels deep" << "yes";
    QTest::newRow("published catalogue page") << "published/list/icatalog.htm" << "yes";
    QTest::newRow("published product page") << "published/list/product_page/dc7.htm" << "yes";
}

void TestLargePages::pagesAreLaidOutByTheWorkerFirst()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--crafted"), kind}, kChildTimeoutMs + 30'000);
    QVERIFY2(child.failure.isEmpty(), qPrintable(child.failure));   // the child lived to tell
    const auto said = [&child](const char* key) { return child.said.value(QString::fromLatin1(key)); };
    qInfo("%s: %s ms to the answer, the window thread waited at most %s ms", qPrintable(kind),
          qPrintable(said("elapsed ms")), qPrintable(said("longest gap ms")));
    QCOMPARE(said("shown"), shown);
    if (shown == QLatin1String("no"))
        QVERIFY2(said("says").startsWith(QLatin1String("The page cannot be shown here")), qPrintable(said("says")));
    QCOMPARE(said("kept"), QStringLiteral("yes"));
    // Within seconds (a ceiling for a busy machine), the window answering throughout.
    QVERIFY2(said("elapsed ms").toLongLong() < 45'000, qPrintable(said("elapsed ms")));
    QVERIFY2(said("longest gap ms").toLongLong() < 20'000, qPrintable(said("longest gap ms")));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0)
        return RunOpen(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--crafted") == 0)
        return RunCrafted(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--browse") == 0)
        return RunBrowse(QString::fromLocal8Bit(argv[2]));
    TestLargePages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_large_pages.moc"
