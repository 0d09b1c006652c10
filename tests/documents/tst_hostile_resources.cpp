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
//
// A page that names one style sheet or picture under many names, or a large
// data address, costs what the file costs once, in bounded memory; a page of
// more pixels than a page may decode shows the rest as placeholders, and the
// next page of the view shows all of its own; an ordinary page of a few
// sheets and pictures shows them all (the --page children below).
#include "CraftedPictures.h"
#include "HangGuard.h"
#include "SearchFixture.h"
#include "ShownPicture.h"

#include "core/SharedState.h"
#include "imaging/PageLayout.h"
#include "imaging/PictureDocument.h"
#include "mail/FrmEditor.h"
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
    if (view == QLatin1String("mail editor, pasted") || view == QLatin1String("mail editor, opened")) {
        auto* editor = new FrmEditor;
        window.reset(editor);
        if (view == QLatin1String("mail editor, pasted")) {
            QFile file(page);
            if (!file.open(QIODevice::ReadOnly))
                return nullptr;
            auto* copied = new QMimeData;
            copied->setHtml(QString::fromUtf8(file.readAll()));
            QGuiApplication::clipboard()->setMimeData(copied);
            editor->Editor()->paste();
        } else {
            fx.prompts().answerFile(page);
            editor->RunCommand(QStringLiteral("open"));
        }
        return laidOut(editor->Editor());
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

// ---- Pages that name much through few files --------------------------------
//
//     test_documents_hostile_resources --page <view> <page>
//
// makes the page and its files in the theme folder, shows it in the view (a
// pasted page names its files by their addresses) and prints "text:",
// "colours: <the colour of each paragraph>", "pictures: <each picture the
// page shows>", "elapsed:" and "peak:"; for the page "ordinary, after a page
// past its budget" the theme file window first shows a page of more pixels
// than a page may decode, whose pictures it prints as "first pictures:".

constexpr int kNames = 20;

QString paragraphColours(QTextDocument* doc)
{
    QStringList colours;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.text().trimmed().isEmpty())
            continue;
        const QBrush brush = b.begin().fragment().charFormat().foreground();
        colours << (brush.style() == Qt::NoBrush ? QStringLiteral("none") : brush.color().name());
    }
    return colours.join(QLatin1Char(' '));
}

class PageMaker {
public:
    PageMaker(const QString& folder, bool absolute) : m_folder(folder), m_absolute(absolute) {}
    // Writes a file of the page; false when it cannot.
    bool file(const QString& name, const QByteArray& bytes)
    {
        QFile out(QDir(m_folder).filePath(name));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
    // How the page names `name` (with `suffix`, a query or a fragment, after it).
    QString name(const QString& name, const QString& suffix = QString()) const
    {
        return (m_absolute ? QUrl::fromLocalFile(QDir(m_folder).filePath(name)).toString() : name) + suffix;
    }
    // Writes the page `name` of `head` and `body`; its path, empty when it cannot.
    QString page(const QString& name, const QString& head, const QString& body)
    {
        const QString html = QStringLiteral("<html><head>%1</head><body>%2</body></html>").arg(head, body);
        return file(name, html.toUtf8()) ? QDir(m_folder).filePath(name) : QString();
    }

private:
    QString m_folder;
    bool m_absolute;
};

QString dataAddress(const char* type, const QByteArray& bytes)
{
    return QStringLiteral("data:%1;base64,").arg(QLatin1String(type)) + QString::fromLatin1(bytes.toBase64());
}

// Makes the page of `kind` and its files; its path, empty when it cannot.
QString makePage(PageMaker& make, const QString& kind)
{
    const QString text = QStringLiteral("<p>%1</p>").arg(kShownText);
    if (kind == QLatin1String("one style sheet, 20 names")) {
        // A sheet of the largest size a sheet may have.
        QByteArray sheet = "p { color: #ff0000; }\n";
        for (int i = 0; sheet.size() < kMaxStyleSheetBytes - 64; ++i)
            sheet += ".c" + QByteArray::number(i) + " { color: #00ff00; }\n";
        QString imports;
        for (int i = 1; i <= kNames; ++i)
            imports += QStringLiteral("@import url(\"%1\");").arg(make.name(QStringLiteral("big.css"), QStringLiteral("?%1").arg(i)));
        return make.file(QStringLiteral("big.css"), sheet)
                   ? make.page(QStringLiteral("sheets.htm"), QStringLiteral("<style>%1</style>").arg(imports), text)
                   : QString();
    }
    if (kind == QLatin1String("one picture, 20 names")) {
        QString pictures;
        for (int i = 1; i <= kNames; ++i)
            pictures += QStringLiteral("<img src=\"%1\">").arg(make.name(QStringLiteral("big.jpg"), (i % 2 ? QStringLiteral("?%1") : QStringLiteral("#%1")).arg(i)));
        return make.file(QStringLiteral("big.jpg"), FrameJpeg(4000, 4000, {0x22, 0x11, 0x11}, false))
                   ? make.page(QStringLiteral("pictures.htm"), QString(), text + pictures)
                   : QString();
    }
    if (kind == QLatin1String("style sheet in a data address of 30 MB")) {
        QByteArray sheet = "p { color: #ff0000; }\n";
        sheet += QByteArray(22 * 1024 * 1024, ' ');
        return make.page(QStringLiteral("data.htm"),
                         QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">")
                             .arg(dataAddress("text/css", sheet)),
                         text);
    }
    if (kind == QLatin1String("past its budget")) {
        // 7 pictures of 16 million pixels each.
        QString pictures;
        for (int i = 1; i <= 7; ++i) {
            const QString name = QStringLiteral("large%1.jpg").arg(i);
            if (!make.file(name, FrameJpeg(4000, 4000, {0x11}, false)))
                return QString();
            pictures += QStringLiteral("<img src=\"%1\">").arg(make.name(name));
        }
        return make.page(QStringLiteral("past.htm"), QString(), text + pictures);
    }
    if (kind == QLatin1String("ordinary")) {
        // Three sheets (one under two names, one in a data address) and five
        // pictures (one under two names, one in a data address).
        if (!make.file(QStringLiteral("a.css"), "p.a { color: #ff0000; }\n")
            || !make.file(QStringLiteral("b.css"), "p.b { color: #008000; }\n")
            || !make.file(QStringLiteral("small.png"), TestEnv::encodedPicture("PNG", 40, 30))
            || !make.file(QStringLiteral("small.jpg"), TestEnv::encodedPicture("JPEG", 24, 36))
            || !make.file(QStringLiteral("photo.jpg"), FrameJpeg(2000, 1500, {0x22, 0x11, 0x11}, false)))
            return QString();
        const QString head = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">"
                                            "<style>@import url(\"%2\"); @import url(\"%3\"); @import url(\"%4\");</style>")
                                 .arg(make.name(QStringLiteral("a.css")), make.name(QStringLiteral("b.css")),
                                      make.name(QStringLiteral("a.css"), QStringLiteral("?again")),
                                      dataAddress("text/css", "p.c { color: #0000ff; }"));
        const QString body = QStringLiteral("<p class=\"a\">A</p><p class=\"b\">B</p><p class=\"c\">C</p>"
                                            "<img src=\"%1\"><img src=\"%2\"><img src=\"%3\"><img src=\"%4\"><img src=\"%5\">")
                                 .arg(make.name(QStringLiteral("small.png")), make.name(QStringLiteral("small.jpg")),
                                      make.name(QStringLiteral("photo.jpg")), make.name(QStringLiteral("photo.jpg"), QStringLiteral("?v=2")),
                                      dataAddress("image/png", TestEnv::encodedPicture("PNG", 8, 6)));
        return make.page(QStringLiteral("ordinary.htm"), head, body);
    }
    return QString();
}

int runPage(const QString& view, const QString& kind)
{
    SearchFixture fx;
    const QString folder = QDir(fx.env().drive()).filePath(QStringLiteral("ZomeleKalto_Files/Template/Hostile"));
    if (!QDir().mkpath(folder))
        return 4;
    PageMaker make(folder, view == QLatin1String("mail editor, pasted"));
    const bool afterPast = kind == QLatin1String("ordinary, after a page past its budget");
    const QString past = afterPast ? makePage(make, QStringLiteral("past its budget")) : QString();
    const QString page = makePage(make, afterPast ? QStringLiteral("ordinary") : kind);
    if (page.isEmpty() || (afterPast && past.isEmpty()))
        return 5;

    std::unique_ptr<QWidget> window;
    QTextDocument* doc = nullptr;
    QStringList first;
    QElapsedTimer timer;
    timer.start();
    {
        HangGuard watchdog(kHangGuardMs, "still busy after a minute");
        if (afterPast) {
            doc = showPage(view, past, fx, window);
            if (!doc)
                return 2;
            doc->size();
            first = ShownPictures(doc);
        }
        doc = showPage(view, page, fx, window);
        if (!doc)
            return 2;
        doc->size();   // lays the page out: its pictures are read
    }
    const qint64 elapsed = timer.elapsed();
    const qint64 peak = ProcessStatusKb();
    const QString text = doc->toPlainText().remove(QChar::ObjectReplacementCharacter).simplified();
    std::printf("text: %s\ncolours: %s\npictures: %s\nfirst pictures: %s\nelapsed: %lld\npeak: %lld\n",
                qPrintable(text), qPrintable(paragraphColours(doc)), qPrintable(ShownPictures(doc).join(QLatin1Char(' '))),
                qPrintable(first.join(QLatin1Char(' '))), elapsed, peak);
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
    void pageWithinItsBudget_data();
    void pageWithinItsBudget();
};

void TestHostileResources::viewAnswersAtOnce_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("namedAs");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");      // what the view shows
    QTest::addColumn<bool>("styled");       // the text red, as the page's style sheet says
    QTest::addColumn<QString>("picture");
    // The theme file window, the picture viewer and the print preview show
    // pages through the web engine, whose own test refuses these files
    // (tests/imaging/tst_outsidepage.cpp).
    const char* const views[] = {"mail editor, pasted", "mail editor, opened"};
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

// A page that names one file many times over, or a large data address, costs
// what the file costs once; a page past its budget shows what fits and the
// next page in the view starts afresh; an ordinary page shows everything.
void TestHostileResources::pageWithinItsBudget_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colours");
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<QString>("firstPictures");
    QTest::addColumn<qint64>("maxPeakKb");
    const QString big = QStringList(kNames, QStringLiteral("4000x4000")).join(QLatin1Char(' '));
    const QString ordinaryText = QStringLiteral("A B C");
    const QString ordinaryColours = QStringLiteral("#ff0000 #008000 #0000ff");
    const QString ordinaryPictures = QStringLiteral("40x30 24x36 2000x1500 2000x1500 8x6");
    for (const char* view : {"mail editor, pasted"}) {
        QTest::addRow("%s, one style sheet, 20 names", view)
            << view << "one style sheet, 20 names" << kShownText << "#ff0000" << "" << "" << kMaxPeakKb;
        QTest::addRow("%s, one picture, 20 names", view)
            << view << "one picture, 20 names" << kShownText << "none" << big << "" << kMaxPeakKb;
        QTest::addRow("%s, style sheet in a data address of 30 MB", view)
            << view << "style sheet in a data address of 30 MB" << kShownText << "none" << "" << "" << kMaxPeakKb;
        QTest::addRow("%s, ordinary", view)
            << view << "ordinary" << ordinaryText << ordinaryColours << ordinaryPictures << "" << kMaxPeakKb;
    }
}

void TestHostileResources::pageWithinItsBudget()
{
    QFETCH(QString, view);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, colours);
    QFETCH(QString, pictures);
    QFETCH(QString, firstPictures);
    QFETCH(qint64, maxPeakKb);
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--page"), view, kind}, kChildTimeoutMs);
    if (!child.failure.isEmpty())
        QFAIL(qPrintable(child.failure));
    const QHash<QString, QString>& said = child.said;
    const qint64 peak = said.value(QStringLiteral("peak")).toLongLong();
    qInfo("%s, %s: peak %lld kB, %s ms", qPrintable(view), qPrintable(kind), peak,
          qPrintable(said.value(QStringLiteral("elapsed"))));
    QCOMPARE(said.value(QStringLiteral("text")), text);
    QCOMPARE(said.value(QStringLiteral("colours")), colours);
    QCOMPARE(said.value(QStringLiteral("pictures")), pictures);
    QCOMPARE(said.value(QStringLiteral("first pictures")), firstPictures);
    QVERIFY(peak > 0);
    QVERIFY2(peak < maxPeakKb, qPrintable(QStringLiteral("peak %1 kB").arg(peak)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--load") == 0)
        return runLoad(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    if (argc == 4 && qstrcmp(argv[1], "--page") == 0)
        return runPage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestHostileResources test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_resources.moc"
