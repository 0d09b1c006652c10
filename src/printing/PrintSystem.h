#pragma once
// The print system a printed document goes to. Where the printer's queue
// takes PDF documents as they are (a CUPS queue does: the print system turns
// PDF into what the printer reads), the whole document goes to it as one job
// of that format, its text kept; a printer whose queue takes no PDF, or that
// no such print system serves, gets the document painted sheet by sheet
// through Qt's printer; a print to a file writes the document itself.
#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QPair>
#include <QPrinter>
#include <QString>
#include <QStringList>

namespace printing {

// One whole document for one queue.
struct PdfJob {
    QString printer;   // the queue ("name", or "name/instance")
    QString title;
    QByteArray pdf;
    QList<QPair<QByteArray, QByteArray>> options;   // by their print-system names
};

class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // Whether the queue `printer` takes PDF documents as they are (false: no
    // such queue, or no print system answers).
    virtual bool takesPdf(const QString& printer) = 0;
    // Hands `job` to its queue as one job; false, with `failure` saying why,
    // when it was not taken whole (nothing of it is printed then).
    virtual bool submit(const PdfJob& job, QString* failure) = 0;
};

// The print system in use: the machine's CUPS, unless replaced.
PrintSystem& CurrentPrintSystem();
// Replaces the print system (nullptr: the machine's again).
void SetPrintSystem(PrintSystem* system);

// Where a document printed through a printer set so goes.
enum class Outlet { File, PdfJob, Painted };
Outlet OutletFor(QPrinter::OutputFormat format, const QString& printerName, PrintSystem& system);

// What the print dialog chose for a printer.
struct PrinterChoices {
    int copies = 1;
    bool collate = false;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool grey = false;
    QString paper;                // the paper's name ("" : the queue's own)
    QStringList systemOptions;    // of the print system's own options (pages per sheet, banners…): names and values
};
PrinterChoices ChoicesOf(const QPrinter& printer);
// A job's options for those choices: copies and their collation, one or two
// sides, grey, the paper and the print system's own. The document holds the
// pages to print already: no page range goes with it.
QList<QPair<QByteArray, QByteArray>> JobOptions(const PrinterChoices& choices);
// The job of the whole document `pdf` for `printer`'s queue, with its choices.
PdfJob JobFor(const QPrinter& printer, const QByteArray& pdf);

}  // namespace printing
