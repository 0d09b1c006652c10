#include "printing/PagePrinter.h"

#include "core/SharedState.h"
#include "imaging/OutsidePage.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "printing/CatalogWriter.h"
#include "printing/PdfJoin.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <atomic>
#include <cmath>
#include <csignal>
#include <memory>

namespace printing {

namespace {
PrinterChooser& Chooser()
{
    static PrinterChooser chooser;
    return chooser;
}
// The width pages are laid out at for printing, as on a screen.
constexpr int kLayoutWidth = 800;
// What printing a page may take for each sheet it fills, beyond the time a
// page may take to load; and the most a page may take in all.
constexpr qint64 kPrintMillisecondsPerSheet = 250;
constexpr qint64 kMostPrintMilliseconds = 60LL * 60 * 1000;

// The script (of the program's own world) that gives the page on show the
// pages' style sheet `css`, before the page's own, once per document.
QString StyleScript(const QString& css)
{
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{css}).toJson(QJsonDocument::Compact));
    return QStringLiteral("(function () { if (window.zkPageStyled) return; var h = document.head || document.documentElement;"
                          " if (!h) return; window.zkPageStyled = true; var s = document.createElement('style');"
                          " s.textContent = %1[0]; h.insertBefore(s, h.firstChild); })();")
        .arg(text);
}

// The sheets a page `height` CSS pixels high (laid out kLayoutWidth wide)
// fills on `layout`'s sheets, about.
qint64 SheetsOf(double height, const QPageLayout& layout)
{
    const QRectF paint = layout.paintRect(QPageLayout::Inch);
    const double width = paint.width() * 96;
    const double sheet = paint.height() * 96;
    if (!(height > 0) || !(sheet > 0))
        return 1;
    const double narrower = width > 0 ? qMax(1.0, kLayoutWidth / width) : 1.0;
    return qint64(qBound(1.0, std::ceil(height * narrower / sheet), 1e9));
}

// A printer set as `from` is, for one print job of its own.
std::unique_ptr<QPrinter> PrinterLike(const QPrinter& from)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(from.outputFormat());
    printer->setPrinterName(from.printerName());
    printer->setOutputFileName(from.outputFileName());
    printer->setPageLayout(from.pageLayout());
    printer->setCopyCount(from.copyCount());
    printer->setCollateCopies(from.collateCopies());
    printer->setColorMode(from.colorMode());
    printer->setDuplex(from.duplex());
    printer->setDocName(from.docName());
    printer->setFullPage(from.fullPage());
    return printer;
}

void EndRenderer(OutsidePageView* view)
{
    if (const qint64 pid = view->rendererPid(); pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

// A page the engine prints to a printer: the engine prints on a thread of its
// own and uses the view and the printer until it says it is done, even after
// a Stop or after the run gave up on the page, so both live as long as the job.
struct PrinterJob {
    std::unique_ptr<QPrinter> printer;
    QPointer<OutsidePageView> view;
};

// One print run: the files one after the other, each in a view of its own
// (a page's end, whatever it was, cannot touch the next one's).
class PrintRun : public QObject {
public:
    PrintRun(const QPrinter& printer, const QStringList& files)
        : m_files(files), m_toPdf(printer.outputFormat() == QPrinter::PdfFormat), m_layout(printer.pageLayout()),
          m_template(PrinterLike(printer))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { pageTimedOut(); });
    }
    ~PrintRun() override
    {
        // Stopped while the engine is busy with a page: its renderer is
        // ended, so that it does not hold the pages other views show.
        if (m_view && (m_printing || m_view->isLoading()))
            EndRenderer(m_view);
        dropView();
    }

    std::function<void(int page)> onPage;   // 0-based
    std::function<void()> onFinished;

    void start() { next(); }
    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }
    const QList<QByteArray>& documents() const { return m_documents; }

private:
    void dropView()
    {
        if (m_view) {
            m_view->disconnect(this);
            m_view->hide();
            m_view->deleteLater();
        }
        m_view = nullptr;
        m_jobView = nullptr;
        m_printing = false;
    }

    void next()
    {
        dropView();
        if (++m_index >= m_files.size()) {
            m_finished = true;
            if (onFinished)
                onFinished();
            return;
        }
        if (onPage)
            onPage(m_index);
        const QString path = m_files.at(m_index);
        if (!QFileInfo(path).isFile()) {
            printSentence(QString());   // a missing page prints as a blank sheet
            return;
        }
        m_view = new OutsidePageView;
        m_view->setAttribute(Qt::WA_DontShowOnScreen);
        m_view->resize(kLayoutWidth, kLayoutWidth * 4 / 3);
        m_view->show();
        UsePageStyleSheet(m_view);
        connect(m_view, &OutsidePageView::shown, this, [this] {
            if (m_printing)
                pageFailed(OutsidePage::CrashedSentence());   // shown again: its renderer ended meanwhile
            else
                printShown();
        });
        connect(m_view, &OutsidePageView::refused, this, [this](const QString& sentence) { pageFailed(sentence); });
        m_view->showFile(path);
    }

    // The page shows: its style sheet made sure of (the one put in place as
    // the page loaded may not have run yet) and its height asked for, which
    // gives the time its printing may take; then printed.
    void printShown()
    {
        m_printing = true;
        m_timer.start(OutsidePage::CurrentLimits().loadMilliseconds);
        QPointer<PrintRun> self(this);
        const int index = m_index;
        const QString css = PageStyleSheet();
        const QString script = (css.isEmpty() ? QString() : StyleScript(css))
                               + QStringLiteral(" document.documentElement ? document.documentElement.scrollHeight : 0;");
        m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, index](const QVariant& height) {
            if (!self || self->m_index != index || !self->m_printing || !self->m_view)
                return;
            self->m_timer.start(PrintMilliseconds(SheetsOf(height.toDouble(), self->m_layout)));
            self->printPage();
        });
    }

    void printPage()
    {
        QPointer<PrintRun> self(this);
        const int index = m_index;
        if (m_toPdf) {
            m_view->printToPdf(m_layout, [self, index](const QByteArray& pdf) {
                if (!self || self->m_index != index || !self->m_printing)
                    return;
                if (PdfPageCount(pdf) > 0) {
                    self->m_timer.stop();
                    self->m_documents.append(pdf);
                    self->next();
                } else {
                    self->pageFailed(OutsidePage::CrashedSentence());
                }
            });
            return;
        }
        // The job keeps the view from here on.
        auto job = std::make_shared<PrinterJob>();
        job->printer = PrinterLike(*m_template);
        job->view = m_view;
        m_view->disconnect(this);
        m_jobView = m_view;
        m_view = nullptr;
        job->view->print(job->printer.get(), [self, index, job](bool ok) {
            if (job->view)
                job->view->deleteLater();
            QTimer::singleShot(0, [job] {});   // the printer goes after the engine's call returned
            if (!self || self->m_index != index || !self->m_printing)
                return;
            self->m_timer.stop();
            if (ok)
                self->next();
            else
                self->pageFailed(OutsidePage::CrashedSentence());
        });
    }

    void pageTimedOut()
    {
        OutsidePageView* view = m_view ? m_view : m_jobView.data();
        if (!m_printing || !view)
            return;
        // The renderer is still busy with the page: ended, so that it does
        // not hold the next page.
        EndRenderer(view);
        pageFailed(SlowPrintSentence());
    }

    void pageFailed(const QString& sentence)
    {
        m_timer.stop();
        dropView();
        printSentence(sentence);
    }

    // The page printed as `sentence` (empty: a blank sheet).
    void printSentence(const QString& sentence)
    {
        if (m_toPdf) {
            m_documents.append(SentencePdf(sentence, m_layout));
        } else {
            std::unique_ptr<QPrinter> job = PrinterLike(*m_template);
            QPainter painter;
            if (!painter.begin(job.get())) {
                m_failed = true;
            } else {
                QFont font = painter.font();
                font.setPointSize(12);
                painter.setFont(font);
                const QRect page = job->pageRect(QPrinter::DevicePixel).toRect();
                painter.drawText(QRect(QPoint(0, 0), page.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sentence);
                painter.end();
            }
        }
        // Later, not from within the view's signal.
        QTimer::singleShot(0, this, [this] { next(); });
    }

    QStringList m_files;
    bool m_toPdf;
    QPageLayout m_layout;
    std::unique_ptr<QPrinter> m_template;
    QList<QByteArray> m_documents;
    OutsidePageView* m_view = nullptr;
    QPointer<OutsidePageView> m_jobView;   // the view a printer job holds
    QTimer m_timer;
    int m_index = -1;
    bool m_printing = false;
    bool m_finished = false;
    bool m_failed = false;
};
}  // namespace

QString PageStyleSheet()
{
    QFile file(zk::ProgramPath(PrintedNames::StyleSheet));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void UsePageStyleSheet(OutsidePageView* view)
{
    const QString css = PageStyleSheet();
    if (!view || css.isEmpty())
        return;
    // Run in the program's own script world (a page's scripts do not run):
    // as the page's document is ready, and again once it shows, since the
    // engine does not wait for the first before it reports the page loaded
    // (the page is then printed, or read, without it).
    const QString source = StyleScript(css);
    QWebEngineScript script;
    script.setName(QStringLiteral("zk-page-style"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    QWebEngineScriptCollection& scripts = view->page()->scripts();
    for (const QWebEngineScript& old : scripts.find(script.name()))
        scripts.remove(old);
    scripts.insert(script);
    QObject::connect(view, &OutsidePageView::shown, view, [view, source] {
        view->page()->runJavaScript(source, QWebEngineScript::ApplicationWorld);
    });
}

int PrintMilliseconds(qint64 sheets)
{
    const qint64 ms = OutsidePage::CurrentLimits().loadMilliseconds + qMax<qint64>(sheets, 1) * kPrintMillisecondsPerSheet;
    return int(qMin(ms, kMostPrintMilliseconds));
}

QString SlowPrintSentence()
{
    return QStringLiteral("The page cannot be printed: it did not finish printing in time.");
}

bool PrintPageFiles(QPrinter& printer, const QStringList& files, QWidget* owner)
{
    if (files.isEmpty())
        return true;
    const bool toPdf = printer.outputFormat() == QPrinter::PdfFormat;
    if (toPdf && printer.outputFileName().isEmpty())
        return false;
    PrintRun run(printer, files);
    QEventLoop loop;
    QProgressDialog progress(QString(), QStringLiteral("Stop"), 0, int(files.size()), owner);
    progress.setWindowTitle(QStringLiteral("Printing"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    progress.hide();
    bool stopped = false;
    bool busy = true;
    bool joining = false;
    std::atomic<bool> stopJoin{false};
    run.onPage = [&progress, &files](int page) {
        progress.setLabelText(QStringLiteral("Printing page %1 of %2").arg(page + 1).arg(files.size()));
        progress.setValue(page);
    };
    run.onFinished = [&loop] { loop.quit(); };
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&stopped, &joining, &stopJoin, &loop] {
        stopped = true;
        stopJoin = true;
        if (!joining)   // a join ends first (it uses what this call holds); it then writes nothing
            loop.quit();
    });
    // Shown after a moment: most runs of a page or two end sooner.
    QTimer::singleShot(400, &progress, [&progress, &busy] {
        if (busy)
            progress.show();
    });
    run.start();
    if (!run.finished())
        loop.exec();
    run.onPage = nullptr;
    run.onFinished = nullptr;
    if (stopped)
        return true;   // the pages printed to a printer so far stay printed; no PDF file is written
    if (!toPdf)
        return !run.failed();
    // The documents are joined and written off the window thread, which
    // keeps turning (Stop included) meanwhile.
    progress.setValue(int(files.size()));
    QSaveFile file(printer.outputFileName());
    const QList<QByteArray> documents = run.documents();
    bool written = false;
    joining = true;
    std::unique_ptr<QThread> worker(QThread::create([&documents, &file, &stopJoin, &written] {
        QByteArray joined;
        if (!JoinPdfDocuments(documents, joined) || stopJoin)
            return;
        written = file.open(QIODevice::WriteOnly) && file.write(joined) == joined.size();
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    busy = false;
    if (stopped) {
        file.cancelWriting();
        return true;
    }
    return written && file.commit();
}

bool ChoosePdfFile(QPrinter& printer, QWidget* owner)
{
    Q_UNUSED(owner);
    const QString path = zk::Prompts().saveFile(QStringLiteral("Print to PDF"), TempFolderPath,
                                                 QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
}

bool ChoosePrinter(QPrinter& printer, QWidget* owner)
{
    if (Chooser())
        return Chooser()(printer, owner);
    QPrintDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("Print catalog"));
    return dialog.exec() == QDialog::Accepted;
}

void SetPrinterChooser(PrinterChooser chooser)
{
    Chooser() = std::move(chooser);
}

}  // namespace printing

