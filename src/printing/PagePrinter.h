#pragma once
// Printing through the web engine. A page is printed as the PDF document its
// renderer makes of it, and only the whole document goes out: written as the
// PDF file asked for, handed as it is to a printer whose print system takes
// PDF (PrintSystem.h), or else painted sheet by sheet to the printer, one
// job of the print system. A renderer's end while it prints (a crash, a kill from
// outside, its memory or print bound) only fails the print: nothing is sent,
// and the user is told so in one sentence (PrintFailedSentence).
//
// The printed catalogue's page files are loaded as the viewer shows them (in a
// renderer process of their own) and printed one after the other, in order.
#include "printing/PrintSystem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class OutsidePageView;
class QPageLayout;
class QPageRanges;
class QPrinter;
class QWidget;

namespace printing {

// The style sheet the pages are shown and printed with (resources/Digital.css).
QString PageStyleSheet();
// Gives every page the view shows that style sheet, before the page's own
// (the pages link it by a file address, which a view does not read).
void UsePageStyleSheet(OutsidePageView* view);

// The sentence the user is told when a print fails: "The page could not be
// printed: " and `why`.
QString PrintFailedSentence(const QString& why);

// The PDF document of the page `view` shows, of `layout`'s sheets (those of
// `ranges`; all when empty): `script` (when not empty) runs first in the
// program's own world of the page; the page's height then gives the time its
// printing may take (PrintMilliseconds), past which its renderer is ended.
// `done` gets the document, whose pages the PDF reader found, or why there is
// none (then the document is empty).
void PrintPageToPdf(OutsidePageView* view, const QPageLayout& layout, const QPageRanges& ranges, const QString& script,
                    std::function<void(const QByteArray& pdf, const QString& failure)> done);

// Puts the whole document `pdf` out through `printer`: written as the
// printer's output file (PDF output), handed as it is to the printer's queue
// as one job where the print system takes PDF there, or else rendered sheet
// by sheet and painted to the printer, one job of the print system. Runs off
// the window thread. False when nothing went out; `failure` then says why.
bool PutOutPdf(QPrinter& printer, const QByteArray& pdf, QString* failure);
// The same to the outlet given (see OutletFor), a job going to `system`.
bool PutOutPdfTo(Outlet outlet, QPrinter& printer, const QByteArray& pdf, PrintSystem& system, QString* failure);
// The sheets of `pdf` rendered and painted to `printer` as one job, each on a
// whole sheet (the document's sheets hold their margins). Every sheet is
// rendered once before the first is painted: nothing is painted of a
// document that cannot be read whole (false; `failure` says why).
bool PaintPdfSheets(QPrinter& printer, const QByteArray& pdf, QString* failure);

// Prints the page `view` shows to `printer`: its whole PDF document first,
// then, off the window thread, out through the printer (PutOutPdf). `done`
// gets, on the window thread, why nothing was printed ("" : printed).
void PrintShownPage(OutsidePageView* view, std::shared_ptr<QPrinter> printer,
                    std::function<void(const QString& failure)> done);

// Prints the files in order, as one document. A page that cannot be shown
// (its renderer crashed, ran out of memory or of time while it loaded)
// prints as the sentence that says so, a missing file as a blank sheet. A
// page has the time a page may take to load for its printing, and more for
// each sheet it fills (PrintMilliseconds). The window keeps turning
// meanwhile: after a moment a progress dialog over `owner` shows which page
// is printed, with Stop, which ends the print (nothing is printed then). Only
// once every page's document is in hand does the whole go out (PutOutPdf):
// to a PDF file as one document with its text, to a printer as one job. A
// renderer's end while it prints a page (a crash, a kill, its memory or
// print bound) fails the whole print: nothing goes out. False when nothing
// was printed for a failure; `failure` then says why.
bool PrintPageFiles(QPrinter& printer, const QStringList& files, QWidget* owner = nullptr, QString* failure = nullptr);

// The time a page of `sheets` sheets may take to print.
int PrintMilliseconds(qint64 sheets);

// Asks for the printer once per print command: the print dialog, or (print to
// PDF) the output file through the prompt service. False when cancelled.
using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* owner)>;
bool ChoosePrinter(QPrinter& printer, QWidget* owner);
// Replaces the chooser (nullptr restores the print dialog).
void SetPrinterChooser(PrinterChooser chooser);
// The print-to-PDF chooser: asks for the output file ("Print to PDF") and sets
// the printer to write a PDF there.
bool ChoosePdfFile(QPrinter& printer, QWidget* owner);

}  // namespace printing
