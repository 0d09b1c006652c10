#pragma once
// Printing of the printed catalogue's page files through the web engine: each
// file is loaded as the viewer shows it (in a renderer process of its own) and
// printed by the engine, one file after the other, in order.
#include <QString>
#include <QStringList>

#include <functional>

class OutsidePageView;
class QPrinter;
class QWidget;

namespace printing {

// The style sheet the pages are shown and printed with (resources/Digital.css).
QString PageStyleSheet();
// Gives every page the view shows that style sheet, before the page's own
// (the pages link it by a file address, which a view does not read).
void UsePageStyleSheet(OutsidePageView* view);

// Prints the files in order. A page that cannot be shown (its renderer
// crashed, ran out of memory or of time) prints as the sentence that says so,
// a missing file as a blank sheet. A page has the time a page may take to
// load for its printing, and more for each sheet it fills (PrintMilliseconds);
// one that takes longer prints as SlowPrintSentence(). The window keeps turning meanwhile: after a
// moment a progress dialog over `owner` shows which page is printed, with
// Stop, which ends the print (a PDF file is then not written). To a printer
// each file is a print job of its own; to a PDF file (the printer's output
// format) the files' pages are written as one document, with their text.
// False when the printer could not be started or the PDF file not written.
bool PrintPageFiles(QPrinter& printer, const QStringList& files, QWidget* owner = nullptr);

// The time a page of `sheets` sheets may take to print.
int PrintMilliseconds(qint64 sheets);
// The sentence a page prints as when its printing took longer than that.
QString SlowPrintSentence();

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
