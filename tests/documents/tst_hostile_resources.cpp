// Every kind of text view answers at once, in bounded memory, when a page
// names a file it must not read: a pipe nobody writes to, a link to
// /dev/zero, or a sparse file of 1.5 GB, named as a style sheet (a <link> and
// an @import), as a picture, or as the page itself; a page names it beside
// itself, a pasted one by its address. The page is shown without
// what was refused: a style sheet is missing, a picture a placeholder, a page
// that is itself refused is not shown. An ordinary style sheet and picture
// still show.
//
// Each load runs in a child process, this program run again as
//
//     test_documents_hostile_resources --load <view> <named as> <file kind>
//
// which makes the file, shows a page naming it in that view and prints
// "text: <the view's text>", "colour: <the text's colour>", "picture: none,
// placeholder or its size", "message: <the last message box>", "elapsed: <ms>"
// and "peak: <VmHWM in kB>". A hang guard in the child ends it with
// "still busy" when the load has not come back within a minute: a view that
// reads what it must not never comes back, and the pipe rows would hang.
// The time a load takes is printed, never asserted (it depends on the
// machine's load); what is asserted is what the view shows and its memory.

#include "CraftedPictures.h"
#include "HangGuard.h"
#include "SearchFixture.h"
#include "ShownPicture.h"

#include "core/SharedState.h"
#include "imaging/PageLayout.h"
#include "imaging/PictureDocument.h"
#include "printing/CatalogWriter.h"
#include "printing/FrmReport.h"
#include "search/PictureWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxPeakKb = 400 * 1024;
constexpr int kHangGuardMs = 60'000;
constexpr int kChildTimeoutMs = 120'000;
const QString kShownText = QStringLiteral("Shown text");

// ---- The child's side ----------------------------------------------------


// Makes the file of `kind` at `path`; false when it cannot be made.
bool makeFile(const QString& kind, const QString& path, bool asPicture)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("zero link"))
        return ::symlink("/dev/zero", name.constData()) == 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (kind == QLatin1String("sparse 1.5 GB"))
        return file.resize(1536LL * 1024 * 1024);   // no blocks written
    const QByteArray bytes = asPicture ? TestEnv::encodedPicture("PNG", 40, 30)
                                       : QByteArray("p { color: #ff0000; }\n");
    return file.write(bytes) == bytes.size();
}

QString textColour(QTextDocument* doc)
{
    const QTextBlock first = doc->begin();
    if (!first.isValid() || first.begin().atEnd())
        return QStringLiteral("none");
    const QBrush brush = first.begin().fragment().charFormat().foreground();
    return brush.style() == Qt::NoBrush ? QStringLiteral("none") : brush.color().name();
}

// A page naming `target` as a style sheet twice over (a link and an import)
// or as a picture: by its address, or by its name beside the page.
QString pageNaming(const QString& namedAs, const QString& target, bool absolute)
{
    const QString name = absolute ? QUrl::fromLocalFile(target).toString() : QFileInfo(target).fileName();
    if (namedAs == QLatin1String("style sheet"))
        return QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"><style>@import \"%1\";</style></head>"
                              "<body><p>%2</p></body></html>")
            .arg(name, kShownText);
    return QStringLiteral("<html><body><p>%1</p><img src=\"%2\"></body></html>").arg(kShownText, name);
}

// The view's document once the page worker answered for what it was given.
QTextDocument* laidOut(QTextEdit* view)
{
    QTest::qWaitFor([view] { return !PageLayout::PagePending(view); }, 60'000);
    return view->document();
}

// Shows `page` in `view`: a new window of that kind, or for the theme file
// window the one `window` already holds (a second page of the same view).
// Null when the view cannot show it.
QTextDocument* showPage(const QString& view, const QString& page, SearchFixture& fx, std::unique_ptr<QWidget>& window)
{
    Q_UNUSED(page);
    Q_UNUSED(fx);
    if (view == QLatin1String("print preview")) {
        printing::FrmReport::NoFiles = 1;
        auto* report = new printing::FrmReport;
        window.reset(report);
        return laidOut(report->WebBrowser);
    }
    return nullptr;
}

int runLoad(const QString& view, const QString& namedAs, const QString& kind)
{
    SearchFixture fx;
    // Every view's page and its files lie in one folder.
    QString folder;
    if (view == QLatin1String("theme file window"))
        folder = QDir(fx.env().drive()).filePath(QStringLiteral("ZomeleKalto_Files/Template/Hostile"));
    else if (view == QLatin1String("print preview"))
        folder = printing::PageFolderPath();
    else
        folder = QDir(fx.env().drive()).filePath(QStringLiteral("pages"));
    if (!QDir().mkpath(folder))
        return 4;
    const QString pageName = view == QLatin1String("print preview") ? printing::PageFileName(1) : QStringLiteral("index.htm");
    const QString page = QDir(folder).filePath(pageName);
    const bool asPage = namedAs == QLatin1String("page");
    const QString target = asPage ? page : QDir(folder).filePath(QStringLiteral("named"));
    if (!makeFile(kind, target, namedAs == QLatin1String("picture")))
        return 5;
    if (!asPage) {
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly) || file.write(pageNaming(namedAs, target, view == QLatin1String("mail editor, pasted")).toUtf8()) < 0)
            return 6;
    }

    std::unique_ptr<QWidget> window;
    QTextDocument* doc = nullptr;
    QElapsedTimer timer;
    timer.start();
    {
        HangGuard watchdog(kHangGuardMs, "still busy after a minute");
        doc = showPage(view, page, fx, window);
        if (!doc)
            return 2;
        doc->size();   // lays the page out: its pictures are read
    }
    const QString text = doc->toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed();
    std::printf("text: %s\ncolour: %s\npicture: %s\nmessage: %s\nelapsed: %lld\npeak: %lld\n", qPrintable(text),
                qPrintable(textColour(doc)), qPrintable(ShownPicture(doc)),
                qPrintable(fx.prompts().lastMessage().section(QLatin1Char('\n'), 0, 0)), qint64(timer.elapsed()),
                ProcessStatusKb());
    std::fflush(stdout);
    return 0;
}

}  // namespace

// ---- The test's side -----------------------------------------------------

class TestHostileResources : public QObject {
    Q_OBJECT
private slots:
    void viewAnswersAtOnce_data();
    void viewAnswersAtOnce();
};

void TestHostileResources::viewAnswersAtOnce_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("namedAs");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");      // what the view shows
    QTest::addColumn<bool>("styled");       // the text red, as the page's style sheet says
    QTest::addColumn<QString>("picture");
    // The theme file window, the picture viewer and the mail editor show pages
    // through the web engine, whose own test refuses these files
    // (tests/imaging/tst_outsidepage.cpp).
    const char* const views[] = {"print preview"};
    const char* const hostile[] = {"pipe", "zero link", "sparse 1.5 GB"};
    const QString none = QStringLiteral("none");
    for (const char* view : views) {
        const bool preview = qstrcmp(view, "print preview") == 0;
        for (const char* kind : hostile) {
            QTest::addRow("%s, style sheet, %s", view, kind) << view << "style sheet" << kind << kShownText << false << none;
            QTest::addRow("%s, picture, %s", view, kind)
                << view << "picture" << kind << kShownText << false << "placeholder";
            // The print preview lists no page that is not a plain file.
            const QString unshown = preview && qstrcmp(kind, "sparse 1.5 GB") != 0
                                        ? QStringLiteral("The page cannot be found")
                                        : QString();
            if (qstrcmp(view, "mail editor, pasted") != 0)
                QTest::addRow("%s, page, %s", view, kind) << view << "page" << kind << unshown << false << none;
        }
        QTest::addRow("%s, style sheet, ordinary", view)
            << view << "style sheet" << "ordinary" << kShownText << true << none;
        QTest::addRow("%s, picture, ordinary", view) << view << "picture" << "ordinary" << kShownText << false << "40x30";
    }
}

void TestHostileResources::viewAnswersAtOnce()
{
    QFETCH(QString, view);
    QFETCH(QString, namedAs);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, styled);
    QFETCH(QString, picture);
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--load"), view, namedAs, kind}, kChildTimeoutMs);
    if (!child.failure.isEmpty())
        QFAIL(qPrintable(child.failure));
    const QHash<QString, QString>& said = child.said;
    const qint64 peak = said.value(QStringLiteral("peak")).toLongLong();
    qInfo("%s, %s, %s: peak %lld kB, %s ms", qPrintable(view), qPrintable(namedAs), qPrintable(kind), peak,
          qPrintable(said.value(QStringLiteral("elapsed"))));
    QCOMPARE(said.value(QStringLiteral("text")), text);
    QCOMPARE(said.value(QStringLiteral("colour")) == QLatin1String("#ff0000"), styled);
    QCOMPARE(said.value(QStringLiteral("picture")), picture);
    if (view == QLatin1String("mail editor, opened") && namedAs == QLatin1String("page"))
        QVERIFY(said.value(QStringLiteral("message")).contains(QLatin1String("could not be opened")));
    QVERIFY(peak > 0);
    QVERIFY2(peak < kMaxPeakKb, qPrintable(QStringLiteral("peak %1 kB").arg(peak)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--load") == 0)
        return runLoad(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    TestHostileResources test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_resources.moc"
