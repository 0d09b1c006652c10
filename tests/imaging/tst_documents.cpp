// The text documents of the browsers, the mail editor and the printed pages
// read their pictures through the picture checks: a picture they refuse shows
// as a small placeholder and costs no decode; any other shows as it is,
// whether the page names it relative to itself, by an absolute path or as a
// data address.
#include "StoppedWorkers.h"
#include "CraftedPictures.h"
#include "PngChunks.h"
#include "TestEnv.h"
#include "HangGuard.h"
#include "imaging/PictureDocument.h"
#include "imaging/PictureWorkers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QPixmap>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <signal.h>
#include <sys/resource.h>

namespace {

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The size of the picture the document shows for `name` (after a layout,
// once the pictures a view decodes off the window thread have come).
QSize shownSize(QTextDocument* document, const QString& name)
{
    document->size();   // lays the document out: its pictures are read now
    if (auto* guarded = qobject_cast<GuardedTextDocument*>(document)) {
        QDeadlineTimer answered(60'000);
        while (guarded->picturesPending() > 0 && !answered.hasExpired())
            QTest::qWait(5);
        if (guarded->picturesPending() > 0)
            return QSize(-2, -2);   // no answer
    }
    const QVariant shown = document->resource(QTextDocument::ImageResource, QUrl(name));
    if (shown.userType() == QMetaType::QPixmap)
        return shown.value<QPixmap>().size();
    if (shown.userType() == QMetaType::QImage)
        return shown.value<QImage>().size();
    return QSize();
}

}  // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    void picturesOfAPage_data();
    void picturesOfAPage();
    void viewKeepsItsSettings();
    void viewPicturesComeWithoutWaiting();
    void dataAddressOfAStyleSheet_data();
    void dataAddressOfAStyleSheet();
    void styleSheetsOfAPage();
};

void TestDocuments::picturesOfAPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");
    const QSize placeholder(16, 16);
    QTest::newRow("png") << "good.png" << TestEnv::encodedPicture("PNG", 40, 30) << QSize(40, 30);
    QTest::newRow("jpeg") << "good.jpg" << TestEnv::encodedPicture("JPEG", 24, 36) << QSize(24, 36);
    QTest::newRow("progressive jpeg") << "prog.jpg" << ManyScanJpeg(64, 48, 10) << QSize(64, 48);
    QTest::newRow("png whose text chunk claims 2 GB") << "bomb.png" << ChunkBombPng("tEXt") << placeholder;
    QTest::newRow("png of 300 compressed text chunks") << "ztxt.png" << CompressedTextPng(300, 1 << 20) << placeholder;
    QTest::newRow("jpeg of 20000 scans") << "scans.jpg" << ManyScanJpeg(2048, 2048, 20000) << placeholder;
    QTest::newRow("no picture") << "text.png" << QByteArray("hello, this is no picture") << placeholder;
}

void TestDocuments::picturesOfAPage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    TestEnv env(false);
    const QString picture = env.writeFile(QStringLiteral("site/pics/") + name, bytes);

    // A browser's page names it relative to itself.
    const QString page = env.writeFile(QStringLiteral("site/page.html"),
                                       "<html><body><p>A</p><img src=\"pics/" + name.toUtf8() + "\"></body></html>");
    QTextBrowser browser;
    UseGuardedPictures(&browser);
    browser.setSource(QUrl::fromLocalFile(page));
    QCOMPARE(shownSize(browser.document(), QStringLiteral("pics/") + name), shown);

    // The mail editor: a picture inserted by its path, and one in a data address.
    QTextEdit editor;
    UseGuardedPictures(&editor);
    editor.textCursor().insertImage(picture);
    QCOMPARE(shownSize(editor.document(), picture), shown);
    const QString data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    editor.setHtml(QStringLiteral("<p>B</p><img src=\"%1\">").arg(data));
    QCOMPARE(shownSize(editor.document(), data), shown);

    // A printed page: a document of its own with the page's folder as base.
    GuardedTextDocument printed;
    printed.setBaseUrl(QUrl::fromLocalFile(QFileInfo(page).absolutePath() + QLatin1Char('/')));
    printed.setHtml(QStringLiteral("<img src=\"pics/%1\">").arg(name));
    QCOMPARE(shownSize(&printed, QStringLiteral("pics/") + name), shown);

    QVERIFY2(peakMegabytes() < 600, qPrintable(QStringLiteral("peak %1 MB").arg(peakMegabytes())));
}

// A view's pictures are decoded off the window thread: with every picture
// worker stopped, the window goes on answering and the page shows the
// placeholder; the picture takes its place when it comes, the page laid out
// anew; a view closed meanwhile lets its answer go.
void TestDocuments::viewPicturesComeWithoutWaiting()
{
    HangGuard guard(180'000, "a view's picture did not come");
    TestEnv env(false);
    const QString picture = env.writeFile(QStringLiteral("site/tall.png"), TestEnv::encodedPicture("PNG", 60, 400));
    const QString page = QStringLiteral("<p>A</p><img src=\"%1\"><p>B</p>").arg(QUrl::fromLocalFile(picture).toString());
    QTextBrowser browser;
    UseGuardedPictures(&browser);
    auto* document = qobject_cast<GuardedTextDocument*>(browser.document());
    QVERIFY(document);
    browser.setHtml(page);
    QCOMPARE(shownSize(document, QUrl::fromLocalFile(picture).toString()), QSize(60, 400));   // the workers are started

    // Every worker is stopped, and so is any started meanwhile (one busy with
    // an earlier picture is not handed out: a new one is started for the next).
    StoppedWorkers stopped;
    stopped.start();
    QVERIFY(!stopped.pids.isEmpty());
    browser.clear();   // the document lets its pictures go: the page's picture is decoded again, by a stopped worker
    browser.setHtml(page);
    auto* closed = new QTextBrowser;
    UseGuardedPictures(closed);
    closed->setHtml(page);
    closed->document()->size();

    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(20);
    connect(&tick, &QTimer::timeout, this, [&] { longest = qMax(longest, since.restart()); });
    since.start();
    tick.start();
    const qreal waitingHeight = document->size().height();
    QTest::qWait(1500);
    tick.stop();
    longest = qMax(longest, since.elapsed());
    QVERIFY2(longest < 1000, qPrintable(QStringLiteral("the window waited %1 ms").arg(longest)));
    QCOMPARE(document->picturesPending(), 1);
    const QVariant waiting = document->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture));
    QCOMPARE(waiting.value<QPixmap>().size(), QSize(16, 16));
    QVERIFY(waitingHeight < 400);
    delete closed;

    stopped.resume();
    QTRY_COMPARE_WITH_TIMEOUT(document->picturesPending(), 0, 150'000);
    QCOMPARE(shownSize(document, QUrl::fromLocalFile(picture).toString()), QSize(60, 400));
    QTRY_VERIFY(document->size().height() > 400);   // laid out anew with the picture
    QCOMPARE(browser.toPlainText().remove(QChar::ObjectReplacementCharacter).simplified(), QStringLiteral("A B"));
}

void TestDocuments::viewKeepsItsSettings()
{
    QTextBrowser browser;
    browser.document()->setDefaultStyleSheet(QStringLiteral("p { color: red; }"));
    browser.document()->setDocumentMargin(7);
    const bool undo = browser.document()->isUndoRedoEnabled();
    UseGuardedPictures(&browser);
    QTextDocument* document = browser.document();
    QVERIFY(qobject_cast<GuardedTextDocument*>(document));
    QCOMPARE(document->defaultStyleSheet(), QStringLiteral("p { color: red; }"));
    QCOMPARE(document->documentMargin(), 7.0);
    QCOMPARE(document->isUndoRedoEnabled(), undo);
    UseGuardedPictures(&browser);   // a second call changes nothing
    QCOMPARE(browser.document(), document);
    browser.setHtml(QStringLiteral("<p>text</p>"));
    QCOMPARE(browser.toPlainText(), QStringLiteral("text"));
}

// A style sheet in a data address is taken up to the size of the largest
// sheet, whether its bytes are written in base64 or as escapes.
void TestDocuments::dataAddressOfAStyleSheet_data()
{
    QTest::addColumn<bool>("base64");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("taken");
    for (const bool base64 : {true, false}) {
        const char* form = base64 ? "base64" : "escaped";
        QTest::addRow("%s, the largest sheet", form) << base64 << kMaxStyleSheetBytes << true;
        QTest::addRow("%s, a byte more", form) << base64 << kMaxStyleSheetBytes + 1 << false;
    }
}

void TestDocuments::dataAddressOfAStyleSheet()
{
    QFETCH(bool, base64);
    QFETCH(qint64, size);
    QFETCH(bool, taken);
    // A sheet of spaces and braces: an escape each in an address.
    QByteArray sheet(size, ' ');
    for (qsizetype i = 0; i < sheet.size(); i += 2)
        sheet[i] = '{';
    const QByteArray body = base64 ? sheet.toBase64() : sheet.toPercentEncoding();
    const QUrl address(QString::fromLatin1((base64 ? "data:text/css;base64," : "data:text/css,") + body));
    GuardedTextDocument document;
    const QVariant shown = document.resource(QTextDocument::StyleSheetResource, address);
    QCOMPARE(shown.isValid(), taken);
    if (taken)
        QCOMPARE(shown.toByteArray(), sheet);
}

// A page's style sheets are counted for every name they are given, up to the
// size of the largest sheet together; the next page has its own budget.
void TestDocuments::styleSheetsOfAPage()
{
    TestEnv env(false);
    const QByteArray large(3 * 1024 * 1024, ' ');
    const QByteArray small(kMaxStyleSheetBytes - large.size(), ' ');
    const QString largePath = env.writeFile(QStringLiteral("site/large.css"), large);
    const QString smallPath = env.writeFile(QStringLiteral("site/small.css"), small);
    GuardedTextDocument document;
    auto sheet = [&](const QString& path, const QString& query) {
        QUrl name = QUrl::fromLocalFile(path);
        name.setQuery(query);
        return document.resource(QTextDocument::StyleSheetResource, name).toByteArray().size();
    };
    document.setHtml(QStringLiteral("<p>first</p>"));
    QCOMPARE(sheet(largePath, QStringLiteral("1")), large.size());
    QCOMPARE(sheet(largePath, QStringLiteral("2")), 0);   // past the budget
    QCOMPARE(sheet(smallPath, QString()), small.size());   // what is left
    document.setHtml(QStringLiteral("<p>second</p>"));
    QCOMPARE(sheet(largePath, QStringLiteral("3")), large.size());
}

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
