/*
 * Chooses whether a document is written to a file, handed to a CUPS queue as PDF or painted, and
 * builds and submits the CUPS job. JobFor reads the dialog's settings off the QPrinter through
 * ChoicesOf, and JobOptions turns them into name and value pairs. submit then lays those pairs
 * over the options saved for the destination, so a later pair of the same name wins. OutletFor and
 * its callers work against the PrintSystem interface, which lets SetPrintSystem swap the CUPS
 * implementation for another.
 */
#include "printing/PrintSystem.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPrintEngine>

#include <atomic>
#include <memory>

#include <cups/cups.h>

namespace printing {

namespace {

// A CUPS destination by the printer's name ("name" or "name/instance"),
// with the options its owner saved for it.
struct Destination {
    explicit Destination(const QString& printer)
    {
        // The text before the first slash is the queue and all that follows is the instance:
        // "office/draft" gives "office" and "draft". With an empty queue name dest stays null,
        // which both users of this type test before going on.
        const QByteArray name = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
        const QByteArray instance = printer.section(QLatin1Char('/'), 1).toUtf8();
        if (!name.isEmpty())
            dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
    }
    ~Destination()
    {
        if (dest)
            cupsFreeDests(1, dest);
    }
    // dest is owned and freed once by the destructor; a copy would free it a second time.
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    cups_dest_t* dest = nullptr;
};

// The machine's CUPS, through its scheduler (each thread has its own
// connection to it).
class CupsPrintSystem : public PrintSystem {
public:
    bool takesPdf(const QString& printer) override
    {
        const Destination d(printer);
        if (!d.dest)
            return false;
        // The info is a separate allocation from the destination and must be freed after the
        // check. If it cannot be fetched, the answer is false and OutletFor falls back to
        // painting.
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest);
        if (!info)
            return false;
        const bool takes = cupsCheckDestSupported(CUPS_HTTP_DEFAULT, d.dest, info, "document-format", CUPS_FORMAT_PDF) != 0;
        cupsFreeDestInfo(info);
        return takes;
    }

    bool submit(const PdfJob& job, QString* failure) override
    {
        // Returns false so that each error path can report and leave in one statement; the caller
        // may pass no failure string.
        const auto fail = [failure](const QString& why) {
            if (failure)
                *failure = QStringLiteral("the print system did not take the document (%1).").arg(why);
            return false;
        };
        const Destination d(job.printer);
        if (!d.dest)
            return fail(QStringLiteral("there is no printer %1").arg(job.printer));
        // The destination's saved options first; what the dialog chose over them.
        int count = 0;
        cups_option_t* options = nullptr;
        for (int i = 0; i < d.dest->num_options; ++i)
            count = cupsAddOption(d.dest->options[i].name, d.dest->options[i].value, count, &options);
        // cupsAddOption replaces an option of the same name, so adding the job's pairs second
        // makes them override the saved ones.
        for (const auto& [name, value] : job.options)
            count = cupsAddOption(name.constData(), value.constData(), count, &options);
        // Taken over only after the last cupsAddOption, because adding can move the array and
        // changes count, and the deleter keeps both as they are now. From here every return frees
        // the options.
        const std::unique_ptr<cups_option_t, std::function<void(cups_option_t*)>> freed(
            options, [count](cups_option_t* o) { cupsFreeOptions(count, o); });
        const QByteArray title = job.title.toUtf8();
        const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, d.dest->name, title.constData(), count, options);
        if (id <= 0)
            return fail(QString::fromUtf8(cupsLastErrorString()));
        // Once the job exists, a failure must cancel it, or a job without its whole document would
        // stay in the queue. The reason is passed through, so it is read before the cancel request
        // can change CUPS's last error.
        const auto cancel = [&d, id](const QString& why) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, d.dest->name, id, 0);
            return why;
        };
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, d.dest->name, id, title.constData(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE)
            return fail(cancel(QString::fromUtf8(cupsLastErrorString())));
        constexpr qsizetype kSlice = 64 * 1024;
        // A document of 150000 bytes goes out as slices of 65536, 65536 and 18928.
        for (qsizetype at = 0; at < job.pdf.size(); at += kSlice) {
            const qsizetype length = qMin(kSlice, job.pdf.size() - at);
            if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.pdf.constData() + at, size_t(length)) != HTTP_STATUS_CONTINUE) {
                // Saved before cupsFinishDocument, whose own result would replace the error of the
                // failed write.
                const QString why = QString::fromUtf8(cupsLastErrorString());
                cupsFinishDocument(CUPS_HTTP_DEFAULT, d.dest->name);
                return fail(cancel(why));
            }
        }
        // IPP success codes run up to this one, so a job accepted with some options ignored or
        // substituted still counts as taken.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, d.dest->name) > IPP_STATUS_OK_EVENTS_COMPLETE)
            return fail(cancel(QString::fromUtf8(cupsLastErrorString())));
        return true;
    }
};

// Not owned: nothing here deletes it, so whoever sets a replacement must keep it alive while it
// can still be used. It is atomic because it may be read and set from different threads.
std::atomic<PrintSystem*> g_replaced{nullptr};

// The print dialog keeps the print system's own options it chose (pages per
// sheet, page set, banners, a held job…) in the printer's engine, under this
// key, as a list of names and values.
const auto kDialogOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

}  // namespace

PrintSystem& CurrentPrintSystem()
{
    if (PrintSystem* replaced = g_replaced.load())
        return *replaced;
    // Built on first use, so a replacement set beforehand means it is not created until that
    // replacement is removed.
    static CupsPrintSystem cups;
    return cups;
}

void SetPrintSystem(PrintSystem* system)
{
    g_replaced = system;
}

Outlet OutletFor(QPrinter::OutputFormat format, const QString& printerName, PrintSystem& system)
{
    // Tested first, so a print to a file does not ask the print system about a queue.
    if (format == QPrinter::PdfFormat)
        return Outlet::File;
    if (!printerName.isEmpty() && system.takesPdf(printerName))
        return Outlet::PdfJob;
    return Outlet::Painted;
}

PrinterChoices ChoicesOf(const QPrinter& printer)
{
    PrinterChoices choices;
    choices.copies = printer.copyCount();
    choices.collate = printer.collateCopies();
    choices.duplex = printer.duplex();
    const QPageLayout layout = printer.pageLayout();
    choices.orientation = layout.orientation();
    choices.grey = printer.colorMode() == QPrinter::GrayScale;
    // A custom size leaves paper empty; JobOptions then sends no "media" and the destination's
    // saved paper stands.
    if (layout.pageSize().id() != QPageSize::Custom)
        choices.paper = layout.pageSize().key();
    if (QPrintEngine* engine = printer.printEngine())
        choices.systemOptions = engine->property(kDialogOptions).toStringList();
    return choices;
}

QList<QPair<QByteArray, QByteArray>> JobOptions(const PrinterChoices& choices)
{
    QList<QPair<QByteArray, QByteArray>> options;
    const QStringList& own = choices.systemOptions;
    // Names sit at even positions with their values after them; a last name without a value is
    // dropped. These pairs go in first, so the options appended below override them in submit.
    for (qsizetype i = 0; i + 1 < own.size(); i += 2)
        if (own.at(i) != QLatin1String("page-ranges"))
            options.append({own.at(i).toUtf8(), own.at(i + 1).toUtf8()});
    if (!choices.paper.isEmpty())
        options.append({QByteArray("media"), choices.paper.toUtf8()});
    if (choices.copies > 1) {
        options.append({QByteArray("copies"), QByteArray::number(choices.copies)});
        options.append({QByteArray("multiple-document-handling"),
                        choices.collate ? QByteArray("separate-documents-collated-copies")
                                        : QByteArray("separate-documents-uncollated-copies")});
    }
    // "sides" is sent even for one-sided printing, so it replaces a two-sided setting saved for
    // the destination.
    QByteArray sides = "one-sided";
    switch (choices.duplex) {
    case QPrinter::DuplexNone:
        break;
    case QPrinter::DuplexAuto:
        // Automatic duplex follows the orientation: landscape turns on the short edge, portrait on
        // the long one.
        sides = choices.orientation == QPageLayout::Landscape ? "two-sided-short-edge" : "two-sided-long-edge";
        break;
    case QPrinter::DuplexLongSide:
        sides = "two-sided-long-edge";
        break;
    case QPrinter::DuplexShortSide:
        sides = "two-sided-short-edge";
        break;
    }
    options.append({QByteArray("sides"), sides});
    if (choices.grey)
        options.append({QByteArray("print-color-mode"), QByteArray("monochrome")});
    return options;
}

PdfJob JobFor(const QPrinter& printer, const QByteArray& pdf)
{
    PdfJob job;
    job.printer = printer.printerName();
    job.title = !printer.docName().isEmpty() ? printer.docName() : QCoreApplication::applicationName();
    job.pdf = pdf;
    job.options = JobOptions(ChoicesOf(printer));
    return job;
}

}  // namespace printing
