#include "printing/PagePrinter.h"

#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "platform/FileWriter.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "printing/CatalogWriter.h"
#include "printing/PdfJoin.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPointer>
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPdfDocument>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <atomic>
#include <cmath>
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

// Whether `sentence` says a page cannot be shown for what it is, not for
// something that happened to its renderer from elsewhere.
bool PagesOwnSentence(const QString& sentence)
{
    return sentence == OutsidePage::CrashedSentence() || sentence == OutsidePage::MemorySentence()
           || sentence == OutsidePage::SlowSentence() || sentence == OutsidePage::TooLargeSentence()
           || sentence == OutsidePage::UnreadableSentence();
}

// The page's height (CSS pixels), asked after `script`.
QString HeightScript(const QString& script)
{
    return script + QStringLiteral(" document.documentElement ? document.documentElement.scrollHeight : 0;");
}

// One print run: the files one after the other, each in a view of its own
// (a page's end, whatever it was, cannot touch the next one's).
class PrintRun : public QObject {
public:
    PrintRun(const QPrinter& printer, const QStringList& files) : m_files(files), m_layout(printer.pageLayout()) {}
    ~PrintRun() override
    {
        // Stopped while the engine is busy with a page: its renderer is
        // ended, so that it does not hold the pages other views show.
        if (m_view && (m_printing || m_view->isLoading()))
            m_view->endRenderer(OutsidePage::EndedSentence());
        dropView();
    }

    std::function<void(int page)> onPage;   // 0-based
    std::function<void()> onFinished;

    void start() { next(); }
    bool finished() const { return m_finished; }
    // Why the run printed nothing ("" : it did not fail).
    QString failure() const { return m_failure; }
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
        m_printing = false;
    }

    void next()
    {
        dropView();
        if (++m_index >= m_files.size()) {
            finish();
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
        // A page that cannot be shown for what it is (its renderer crashed
        // on it, it took too much memory or time, it cannot be read) prints
        // as its sentence. A renderer ended from elsewhere (killed from
        // outside, or for another page) fails the print, as does any end once
        // the page prints: its print says how it ended.
        connect(m_view, &OutsidePageView::shown, this, [this] {
            if (!m_printing)
                printShown();
        });
        connect(m_view, &OutsidePageView::refused, this, [this](const QString& sentence) {
            if (m_printing)
                return;
            if (PagesOwnSentence(sentence))
                printSentence(sentence);
            else
                failed(OutsidePage::EndedWhilePrinting());
        });
        m_view->showFile(path);
    }

    // The page shows: its style sheet made sure of (the one put in place as
    // the page loaded may not have run yet), then printed.
    void printShown()
    {
        m_printing = true;
        QPointer<PrintRun> self(this);
        const int index = m_index;
        const QString css = PageStyleSheet();
        PrintPageToPdf(m_view, m_layout, QPageRanges(), css.isEmpty() ? QString() : StyleScript(css),
                       [self, index](const QByteArray& pdf, const QString& failure) {
                           if (!self || self->m_index != index || !self->m_printing)
                               return;
                           if (!failure.isEmpty()) {
                               self->failed(failure);
                               return;
                           }
                           self->m_documents.append(pdf);
                           self->next();
                       });
    }

    // The page printed as `sentence` (empty: a blank sheet).
    void printSentence(const QString& sentence)
    {
        dropView();
        m_documents.append(SentencePdf(sentence, m_layout));
        // Later, not from within the view's signal.
        const int index = m_index;
        QTimer::singleShot(0, this, [this, index] {
            if (m_index == index && !m_finished)
                next();
        });
    }

    // Nothing is printed, for `why`. Later, not from within the view's signal.
    void failed(const QString& why)
    {
        m_failure = why;
        m_printing = false;
        QTimer::singleShot(0, this, [this] {
            if (!m_finished)
                finish();
        });
    }

    void finish()
    {
        dropView();
        m_finished = true;
        if (onFinished)
            onFinished();
    }

    QStringList m_files;
    QPageLayout m_layout;
    QList<QByteArray> m_documents;
    OutsidePageView* m_view = nullptr;
    QString m_failure;
    int m_index = -1;
    bool m_printing = false;
    bool m_finished = false;
};

// The most dots per inch a sheet is rendered at for a printer.
constexpr int kMostRenderDpi = 300;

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

QString PrintFailedSentence(const QString& why)
{
    return QStringLiteral("The page could not be printed: %1").arg(why);
}

void PrintPageToPdf(OutsidePageView* view, const QPageLayout& layout, const QPageRanges& ranges, const QString& script,
                    std::function<void(const QByteArray& pdf, const QString& failure)> done)
{
    QPointer<OutsidePageView> guarded(view);
    auto fail = [done](const QString& why) { done(QByteArray(), why); };
    if (!view || !view->isShown()) {
        QTimer::singleShot(0, [fail] { fail(OutsidePage::NotShownToPrint()); });
        return;
    }
    // The height asked within the view's answer bound (a renderer that does
    // not answer is ended); the print then has the time its sheets need.
    view->askPage(HeightScript(script), [guarded, layout, ranges, done, fail](const QVariant& height, bool answered) {
        if (!guarded || !answered) {
            // Its renderer ended while it was asked, or did not answer in time.
            const QString why = guarded && !guarded->rendererStoppedAnswering() ? OutsidePage::EndedBeforePrint()
                                                                                 : OutsidePage::UnansweredBeforePrint();
            QTimer::singleShot(0, [fail, why] { fail(why); });
            return;
        }
        const int bound = PrintMilliseconds(SheetsOf(height.toDouble(), layout));
        guarded->printToPdf(layout, ranges, bound, [done](const QByteArray& pdf, const QString& failure) {
            if (!failure.isEmpty())
                done(QByteArray(), failure);
            else if (PdfPageCount(pdf) <= 0)
                done(QByteArray(), QStringLiteral("the page viewer handed back no document that can be printed."));
            else
                done(pdf, QString());
        });
    });
}

bool PutOutPdf(QPrinter& printer, const QByteArray& pdf, QString* failure)
{
    PrintSystem& system = CurrentPrintSystem();
    return PutOutPdfTo(OutletFor(printer.outputFormat(), printer.printerName(), system), printer, pdf, system, failure);
}

bool PutOutPdfTo(Outlet outlet, QPrinter& printer, const QByteArray& pdf, PrintSystem& system, QString* failure)
{
    const auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    if (outlet == Outlet::PdfJob)
        return system.submit(JobFor(printer, pdf), failure);
    if (outlet == Outlet::File) {
        if (printer.outputFileName().isEmpty())
            return fail(QStringLiteral("no file was given to print to."));
        QString reason;
        if (!zk::WriteFileReplacing(printer.outputFileName(), pdf, &reason))
            return fail(QStringLiteral("the file %1 could not be written (%2).")
                            .arg(QDir::toNativeSeparators(printer.outputFileName()), reason));
        return true;
    }
    return PaintPdfSheets(printer, pdf, failure);
}

bool PaintPdfSheets(QPrinter& printer, const QByteArray& pdf, QString* failure)
{
    const auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    // Every sheet is rendered once, small, before the first goes to the
    // printer: a document that cannot be rendered whole sends nothing.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    const QString unreadable = QStringLiteral("the page viewer handed back no document that can be printed.");
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() <= 0)
        return fail(unreadable);
    for (int sheet = 0; sheet < document.pageCount(); ++sheet) {
        const QSize small = (document.pagePointSize(sheet) / 8.0).toSize().expandedTo(QSize(1, 1));
        if (document.render(sheet, small).isNull())
            return fail(unreadable);
    }
    const int dpi = qBound(72, printer.resolution(), kMostRenderDpi);
    printer.setFullPage(true);   // the engine's sheets hold their margins
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("the printer could not be started."));
    for (int sheet = 0; sheet < document.pageCount(); ++sheet) {
        const QSizeF points = document.pagePointSize(sheet);
        const QSize pixels = (points * dpi / 72.0).toSize().expandedTo(QSize(1, 1));
        const QImage image = document.render(sheet, pixels);
        if (image.isNull()) {
            painter.end();
            return fail(QStringLiteral("a sheet of the page could not be made ready for the printer."));
        }
        if (sheet > 0 && !printer.newPage()) {
            painter.end();
            return fail(QStringLiteral("the printer stopped taking sheets."));
        }
        const QRect paper(QPoint(0, 0), QSize(printer.width(), printer.height()));
        painter.drawImage(paper, image);
    }
    if (!painter.end())
        return fail(QStringLiteral("the printer did not take the document."));
    return true;
}

void PrintShownPage(OutsidePageView* view, std::shared_ptr<QPrinter> printer,
                    std::function<void(const QString& failure)> done)
{
    PrintPageToPdf(view, printer->pageLayout(), printer->pageRanges(), QString(),
                   [printer, done](const QByteArray& pdf, const QString& failure) {
        if (!failure.isEmpty()) {
            done(failure);
            return;
        }
        // Out through the printer off the window thread; told on it.
        auto why = std::make_shared<QString>();
        QThread* worker = QThread::create([printer, pdf, why] {
            QString reason;
            if (!PutOutPdf(*printer, pdf, &reason))
                *why = reason;
        });
        QObject::connect(worker, &QThread::finished, qApp, [worker, why, done] {
            worker->deleteLater();
            done(*why);
        });
        worker->start();
    });
}

bool PrintPageFiles(QPrinter& printer, const QStringList& files, QWidget* owner, QString* failure)
{
    if (files.isEmpty())
        return true;
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        if (failure)
            *failure = QStringLiteral("no file was given to print to.");
        return false;
    }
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
    bool puttingOut = false;
    std::atomic<bool> stopJoin{false};
    run.onPage = [&progress, &files](int page) {
        progress.setLabelText(QStringLiteral("Printing page %1 of %2").arg(page + 1).arg(files.size()));
        progress.setValue(page);
    };
    run.onFinished = [&loop] { loop.quit(); };
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&stopped, &puttingOut, &stopJoin, &loop] {
        stopped = true;
        stopJoin = true;
        if (!puttingOut)   // the join ends first (it uses what this call holds); it then puts nothing out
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
        return true;   // nothing was put out
    if (!run.failure().isEmpty()) {
        if (failure)
            *failure = run.failure();
        return false;
    }
    // The documents are joined and put out off the window thread, which
    // keeps turning (Stop included) meanwhile. Once the whole document goes
    // to the printer, it goes whole.
    progress.setValue(int(files.size()));
    const QList<QByteArray> documents = run.documents();
    bool put = false;
    QString why;
    puttingOut = true;
    std::unique_ptr<QThread> worker(QThread::create([&documents, &printer, &stopJoin, &put, &why] {
        QByteArray joined;
        if (!JoinPdfDocuments(documents, joined)) {
            why = QStringLiteral("the page viewer handed back no document that can be printed.");
            return;
        }
        if (stopJoin)
            return;
        put = PutOutPdf(printer, joined, &why);
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    busy = false;
    if (stopped && !put)
        return true;
    if (!put && failure)
        *failure = why;
    return put;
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

