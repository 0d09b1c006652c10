// A renderer's end while it prints: the mail editor's Print and the printed
// catalogue's, each with the renderer killed from outside a tenth, half and
// nine tenths into the print, and with keys and clicks on the page all through
// it. The program lives, the user is told once ("The page could not be
// printed: ..."), and nothing half printed goes out; keys and clicks do not
// end a renderer that prints.
//
// How far a print got is told by the processor time the renderers spent
// while a page was being printed (its renderer had taken the print up),
// measured against a whole print of the same pages just before: it does not
// depend on how busy the machine is.
#include "../mail/EditorPage.h"
#include "../products/ProductFixture.h"
#include "EnginePages.h"
#include "HangGuard.h"

#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "mail/FrmEditor.h"
#include "printing/CatalogWriter.h"
#include "printing/FrmReport.h"
#include "printing/PagePrinter.h"
#include "printing/PdfJoin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>
#include <functional>

using namespace printing;

namespace {

// A page of `n` numbered paragraphs: hundreds of sheets for thousands.
QByteArray Paragraphs(int n, const QByteArray& name = "Paragraph")
{
    QByteArray page = "<html><body>";
    for (int i = 1; i <= n; ++i)
        page += "<p>" + name + ' ' + QByteArray::number(i) + "</p>";
    return page + "</body></html>";
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return p.waitForFinished(120'000) && p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// The processor time (clock ticks) a process has spent (0: gone).
qint64 ProcessorTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();   // utime, stime
}

// The processor time the renderers of the views spent printing (while a
// page was being printed) since it started.
class PrintClock {
public:
    PrintClock()
    {
        for (const qint64 pid : OutsidePage::RendererPids())
            m_last.insert(pid, ProcessorTicks(pid));
    }
    qint64 spent()
    {
        const bool printing = OutsidePage::PagesPrinting() > 0;
        for (const qint64 pid : OutsidePage::RendererPids()) {
            const qint64 ticks = ProcessorTicks(pid);
            const qint64 before = m_last.value(pid, 0);   // 0: started since
            if (ticks > before && (printing || m_printing))
                m_spent += ticks - before;
            m_last.insert(pid, qMax(ticks, before));
        }
        m_printing = printing;
        return m_spent;
    }

private:
    QHash<qint64, qint64> m_last;
    qint64 m_spent = 0;
    bool m_printing = false;
};

// Answers the next modal dialog by `act` once it is up.
void WhenModal(const std::function<void(QWidget*)>& act)
{
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            WhenModal(act);
            return;
        }
        act(w);
    });
}

// One way of printing, driven as the user does.
struct PrintPath {
    virtual ~PrintPath() = default;
    // Starts the print to the PDF file `pdf` (the printer the user chose).
    virtual void start(const QString& pdf) = 0;
    // Whether the print ended (printed or told why not).
    virtual bool ended() const = 0;
    // The renderers ended from outside.
    virtual QList<qint64> renderers() const = 0;
    // The pages keys and clicks go to.
    virtual QList<QWidget*> keysTargets() const = 0;
    // Whether the window works after the print (its page shows).
    virtual bool lives() = 0;
};

// The mail editor: the page given as text, printed by Print.
struct EditorPath : PrintPath {
    EditorPath(zk::ScriptedPrompts& prompts, const QByteArray& page) : m_prompts(prompts)
    {
        editor.resize(760, 560);
        editor.show();
        editor.SetDocumentHTML(QString::fromUtf8(page));
    }
    ~EditorPath() override { FrmEditor::SetPrintDialogHook({}); }
    void start(const QString& pdf) override
    {
        m_pdf = pdf;
        m_messages = m_prompts.messages().size();
        FrmEditor::SetPrintDialogHook([pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        editor.RunCommand(QStringLiteral("print"));   // comes back at once; the page prints meanwhile
    }
    bool ended() const override { return QFile::exists(m_pdf) || m_prompts.messages().size() > m_messages; }
    QList<qint64> renderers() const override { return {editor.Editor()->rendererPid()}; }
    QList<QWidget*> keysTargets() const override { return {editor.Editor()->engineView()->focusProxy()}; }
    bool lives() override
    {
        const bool shown = editor_page::WaitForPage(editor);
        if (!shown)
            qWarning("the editor says: %s | %s", qPrintable(editor.PageSentence()), qPrintable(editor.Notice()));
        return shown;
    }

    FrmEditor editor;
    zk::ScriptedPrompts& m_prompts;
    QString m_pdf;
    qsizetype m_messages = 0;
};

// The printed catalogue: its viewer's pages, all printed by Print.
struct CataloguePath : PrintPath {
    CataloguePath(const QList<QByteArray>& pages)
    {
        QDir().mkpath(PageFolderPath());
        for (int p = 1; p <= pages.size(); ++p) {
            QFile file(PagePath(p));
            if (file.open(QIODevice::WriteOnly))
                file.write(pages.at(p - 1));
        }
        FrmReport::NoFiles = int(pages.size());
        report.resize(800, 600);
        report.show();
        report.Form_Activate();
    }
    ~CataloguePath() override { SetPrinterChooser(nullptr); }
    void start(const QString& pdf) override
    {
        m_ended = false;
        SetPrinterChooser([pdf](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        WhenModal([](QWidget* w) {
            auto* d = qobject_cast<FrmSelPriOpt*>(w);
            QVERIFY(d);
            d->OptAll->setChecked(true);
            d->SSCommand1->click();
        });
        // The command runs the print to its end, the window turning.
        QTimer::singleShot(0, &report, [this] {
            report.cmdPrint_Click();
            m_ended = true;
        });
    }
    bool ended() const override { return m_ended; }
    QList<qint64> renderers() const override { return OutsidePage::RendererPids(); }
    // The viewer's page and those being printed (whichever shares a
    // renderer with the page printed).
    QList<QWidget*> keysTargets() const override
    {
        QList<QWidget*> targets;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<OutsidePageView*>(widget); view && view->engineView()->focusProxy())
                targets << view->engineView()->focusProxy();
        return targets;
    }
    bool lives() override { return WaitShownOrRefused(*report.WebBrowser); }

    FrmReport report;
    bool m_ended = false;
};

// Runs `path`'s print to `pdf` to its end, `tick` called every few
// milliseconds meanwhile (with the renderers' processor time spent printing
// so far).
void PrintThrough(PrintPath& path, const QString& pdf, const std::function<void(qint64 spent)>& tick)
{
    PrintClock clock;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { tick(clock.spent()); });
    ticker.start();
    path.start(pdf);
    QVERIFY2(QTest::qWaitFor([&] { return path.ended(); }, 600'000), "the print did not end");
    ticker.stop();
    tick(clock.spent());
}

}  // namespace

class TestPrintEnds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { OutsidePage::SetLimits(OutsidePage::DefaultLimits()); }
    void rendererEndsWhilePrinting_data();
    void rendererEndsWhilePrinting();
    void rendererGoneBeforeThePrint_data();
    void rendererGoneBeforeThePrint();
};

void TestPrintEnds::initTestCase()
{
    QVERIFY(StartEngine());
}

void TestPrintEnds::rendererEndsWhilePrinting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("killedAtPercent");   // 0: keys and clicks all through the print
    for (const char* path : {"mail editor", "printed catalogue"}) {
        for (const int percent : {10, 50, 90})
            QTest::addRow("%s, killed at %d %%", path, percent) << QString::fromLatin1(path) << percent;
        QTest::addRow("%s, keys and clicks", path) << QString::fromLatin1(path) << 0;
    }
}

void TestPrintEnds::rendererEndsWhilePrinting()
{
    QFETCH(QString, path);
    QFETCH(int, killedAtPercent);
    HangGuard watchdog(540'000, "the print test still busy after 9 minutes");
    ProductFixture f;
    const bool editor = path == QLatin1String("mail editor");
    // The editor's one page; the catalogue's three, the third ending the
    // print. Each takes its renderer longer to print than the answer bound
    // of the keys and clicks row.
    constexpr int kEditorParagraphs = 6000;
    constexpr int kPages = 3;
    constexpr int kPageParagraphs = 6000;
    std::unique_ptr<PrintPath> printing;
    if (editor) {
        printing = std::make_unique<EditorPath>(f.prompts(), Paragraphs(kEditorParagraphs));
    } else {
        QList<QByteArray> pages;
        for (int p = 1; p <= kPages; ++p)
            pages << Paragraphs(kPageParagraphs, "Page " + QByteArray::number(p) + " paragraph");
        printing = std::make_unique<CataloguePath>(pages);
    }
    QVERIFY(printing->lives());
    const QString pdf = QDir(f.env().drive()).filePath(QStringLiteral("printed.pdf"));
    const QByteArray last = editor ? "Paragraph " + QByteArray::number(kEditorParagraphs)
                                   : "Page " + QByteArray::number(kPages) + " paragraph " + QByteArray::number(kPageParagraphs);

    if (killedAtPercent == 0) {
        // Keys and clicks on the page all through the print, the renderer's
        // answer bound short: a renderer that prints is not asked, so not ended.
        OutsidePage::Limits limits = OutsidePage::DefaultLimits();
        limits.answerMilliseconds = 1000;
        OutsidePage::SetLimits(limits);
        const QList<qint64> before = printing->renderers();
        int given = 0;
        PrintThrough(*printing, pdf, [&](qint64) {
            if (++given % 10 != 0)
                return;
            for (QWidget* keys : printing->keysTargets()) {
                QTest::keyClick(keys, given % 20 == 0 ? Qt::Key_Right : Qt::Key_X);
                QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(40, 40));
            }
        });
        QVERIFY2(given > 10, "no key was given during the print");
        QCOMPARE(f.prompts().messages(), QStringList());
        QVERIFY(QFile::exists(pdf));
        QVERIFY(PdfPageCount(ReadAll(pdf)) > 10);
        QVERIFY(PdfText(pdf).contains(last));
        if (editor)
            QCOMPARE(printing->renderers(), before);   // the editor's renderer was not ended
        QVERIFY(printing->lives());
        return;
    }

    // Two whole prints first: what printing costs the renderers (the
    // cheaper of the two).
    qint64 whole = 0;
    for (int print = 1; print <= 2; ++print) {
        QFile::remove(pdf);
        qint64 spentNow = 0;
        PrintThrough(*printing, pdf, [&](qint64 spent) { spentNow = spent; });
        whole = print == 1 ? spentNow : qMin(whole, spentNow);
        QCOMPARE(f.prompts().messages(), QStringList());
        QVERIFY(PdfText(pdf).contains(last));
    }
    QVERIFY2(whole >= 10, qPrintable(QStringLiteral("the whole print took %1 ticks").arg(whole)));

    // Then killed from outside at the share of that cost asked for, while a
    // page prints. A print that costs less this time may end first: it is
    // printed again, the kill that much sooner. (A renderer killed right
    // after it handed a page over leaves the print whole.)
    const int sheets = PdfPageCount(ReadAll(pdf));
    QList<qint64> killed;
    const auto killedAreGone = [&killed] {
        for (const qint64 pid : std::as_const(killed))
            if (!QTest::qWaitFor([pid] { return !WindowGap::EngineRenderer(pid); }, 60'000))
                return false;
        return true;
    };
    bool failed = false;
    for (int attempt = 1; attempt <= 8 && !failed; ++attempt) {
        QVERIFY(QFile::remove(pdf));
        QVERIFY(killedAreGone());
        killed.clear();
        QVERIFY(printing->lives());
        const qint64 killAt = whole * killedAtPercent / 100;
        qint64 spentNow = 0;
        PrintThrough(*printing, pdf, [&](qint64 spent) {
            spentNow = spent;
            if (!killed.isEmpty() || spent < killAt || OutsidePage::PagesPrinting() == 0 || printing->ended())
                return;
            for (const qint64 pid : printing->renderers())
                if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0)
                    killed << pid;
        });
        failed = !f.prompts().messages().isEmpty();
        qInfo("attempt %d: a whole print took %lld ticks of printing; killed after %lld: %s", attempt, whole, killAt,
              failed ? "not printed" : killed.isEmpty() ? "it printed first" : "printed whole");
        if (!failed) {
            // Printed, whole.
            QCOMPARE(PdfPageCount(ReadAll(pdf)), sheets);
            QVERIFY(PdfText(pdf).contains(last));
            if (killed.isEmpty())
                whole = qMin(whole, spentNow);
        }
    }
    QVERIFY2(failed, "the renderer was never killed while it printed");
    QVERIFY(printing->lives());
    // One sentence, nothing printed.
    const QStringList messages = f.prompts().messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("The page could not be printed: ")), qPrintable(messages.first()));
    QVERIFY(!QFile::exists(pdf));
    // The next print, once the renderers killed are gone, prints.
    QVERIFY(killedAreGone());
    PrintThrough(*printing, pdf, [](qint64) {});
    QCOMPARE(f.prompts().messages().size(), 1);
    QVERIFY(PdfText(pdf).contains(last));
}

void TestPrintEnds::rendererGoneBeforeThePrint_data()
{
    // The renderer is stopped before the print is asked for; it is then
    // killed while the page's height is asked of it, or left to the answer
    // bound. The print says which.
    QTest::addColumn<bool>("killed");
    QTest::addColumn<int>("answerMilliseconds");
    QTest::addColumn<QString>("failure");
    QTest::newRow("killed while asked") << true << 600'000 << OutsidePage::EndedBeforePrint();
    QTest::newRow("stopped answering") << false << 1'000 << OutsidePage::UnansweredBeforePrint();
}

void TestPrintEnds::rendererGoneBeforeThePrint()
{
    QFETCH(bool, killed);
    QFETCH(int, answerMilliseconds);
    QFETCH(QString, failure);
    OutsidePageView view;
    view.resize(400, 300);
    view.show();
    view.showPage(Paragraphs(20), QString());
    QVERIFY(WaitShownOrRefused(view));
    QVERIFY(view.isShown());
    QTRY_VERIFY_WITH_TIMEOUT(view.rendererPid() > 0, 60'000);
    const qint64 pid = view.rendererPid();
    OutsidePage::Limits limits = OutsidePage::DefaultLimits();
    limits.answerMilliseconds = answerMilliseconds;
    OutsidePage::SetLimits(limits);
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    int told = 0;
    QByteArray pdf("not told");
    QString why;
    PrintPageToPdf(&view, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), QPageRanges(),
                   QString(), [&](const QByteArray& document, const QString& failure) {
                       ++told;
                       pdf = document;
                       why = failure;
                   });
    if (killed)
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(QTest::qWaitFor([&told] { return told > 0; }, 120'000));
    QCOMPARE(why, failure);
    QVERIFY(pdf.isEmpty());
    QTest::qWait(100);
    QCOMPARE(told, 1);
}

QTEST_MAIN(TestPrintEnds)
#include "tst_printends.moc"
