#include "printing/PagePrinter.h"

#include "core/SharedState.h"
#include "imaging/PageLayout.h"
#include "imaging/PictureDocument.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "printing/CatalogWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

namespace printing {

namespace {
PrinterChooser& Chooser()
{
    static PrinterChooser chooser;
    return chooser;
}
// Width the pages are laid out at before scaling: a screen page.
constexpr qreal kLayoutWidth = 800;
}  // namespace

QString PageStyleSheet()
{
    QFile file(zk::ProgramPath(PrintedNames::StyleSheet));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool PrintPageFiles(QPrinter& printer, const QStringList& files)
{
    if (files.isEmpty())
        return true;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QString css = PageStyleSheet();
    PageLayout::ViewSettings settings;
    settings.width = int(kLayoutWidth);
    settings.styleSheet = css;
    settings.font = QTextDocument().defaultFont().toString();
    bool first = true;
    for (const QString& path : files) {
        if (!first)
            printer.newPage();
        first = false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;   // a missing page prints as a blank page
        QString html = QString::fromUtf8(file.readAll());
        // Laid out by the page worker first; a page that passes its limits
        // prints as the sentence that says so. Stop ends the print run.
        PageLayout::Answer answer;
        if (!PageLayout::CheckAndWait(html, false, settings, QApplication::activeWindow(), answer)) {
            printer.abort();
            painter.end();
            return true;
        }
        if (!answer.fits)
            html = QStringLiteral("<p>%1</p>").arg(answer.reason.toHtmlEscaped());
        GuardedTextDocument doc;
        doc.setDefaultStyleSheet(css);
        doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/'));
        doc.setHtml(html);
        doc.setTextWidth(kLayoutWidth);
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        const QSizeF size = doc.size();
        const qreal scale = qMin(page.width() / size.width(), page.height() / qMax<qreal>(size.height(), 1));
        painter.save();
        painter.scale(scale, scale);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, 0), size);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return true;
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
