/*
 * Runs the page writer once, from a timer tick, and passes its outcome on. The constructor builds
 * the window and starts the timer; the tick then runs the writer on the window thread, so its
 * callbacks have to move the bar and keep events turning. The flags m_ran and m_running hold the
 * window open until the writer has returned.
 */
#include "printing/FrmProgressPrintImage.h"

#include "core/FormStyle.h"
#include "imaging/cGDIP.h"
#include "printing/FrmPrintSelection.h"
#include "printing/FrmReport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace printing {

FrmProgressPrintImage::FrmProgressPrintImage(FrmPrintSelection* wizard, QWidget* parent)
    : QDialog(parent ? parent : wizard), m_wizard(wizard)
{
    setObjectName(QStringLiteral("FrmProgressPrintImage"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Printed Catalog"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Preparing Presentation ..."), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    setFixedSize(360, 90);
    ApplyFormStyle(this);
    setStyleSheet(QStringLiteral("QDialog { background: rgb(224, 224, 224); }"));
    m_gdip = std::make_unique<cGDIP>();
    // Without a wizard, or when LayoutAt finds no layout for the index, PictureSize stays at 175.
    if (wizard) {
        if (const PrintLayout* l = LayoutAt(wizard->Choices().layoutIndex))
            PictureSize = l->pictureSize;
    }
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &FrmProgressPrintImage::Timer1_Timer);
    Timer1.start();
}

FrmProgressPrintImage::~FrmProgressPrintImage() = default;

void FrmProgressPrintImage::Timer1_Timer()
{
    // Stopped first, so that a yield of the writer cannot start a second run.
    Timer1.stop();
    if (m_ran)
        return;
    m_ran = true;
    m_running = true;
    PrintedCatalogWriter writer;
    writer.gdip = m_gdip.get();
    writer.progress = [this](int v) { ProgressBar1->setValue(v); };
    // User input is held back, so clicks and keys cannot reach the wizard in the middle of a run,
    // while repaints still get through.
    writer.yield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    Result = writer.WritePrintedCatalog(m_wizard ? m_wizard->Choices() : PrintChoices{});
    m_running = false;
    FrmReport::NoFiles = Result.pages;
    // Stored before CloseFromWriter, so the wizard has the result when it closes.
    if (m_wizard)
        m_wizard->LastWrite = Result;
    accept();
    if (m_wizard)
        m_wizard->CloseFromWriter();
}

// The window offers no control: it closes when the writer has run.
void FrmProgressPrintImage::reject()
{
    if (m_ran && !m_running)
        QDialog::reject();
}

void FrmProgressPrintImage::closeEvent(QCloseEvent* event)
{
    if (!m_ran || m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace printing
