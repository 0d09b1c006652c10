#pragma once
// Printing of the printed catalogue's page files: each file becomes one
// printed page, its HTML laid out as on screen and scaled to fit the page.
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

namespace printing {

// The style sheet the pages are shown and printed with (resources/Digital.css).
QString PageStyleSheet();

// Prints the files in order, one page each; false when the printer could not
// be started.
bool PrintPageFiles(QPrinter& printer, const QStringList& files);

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
