/*
 * Runs a sales campaign inside a dialog that also acts as the view the campaign is given. The
 * first showing queues Form_Activate, which calls BuildCampaign on the GUI thread and returns when
 * the run is over. While it runs, the Stop button and attempts to close merely set flags on
 * m_campaign, and yield lets those events in. m_running decides whether the window may close at
 * once, and m_closeAfterRun carries a close request to the end of the run.
 */
#include "mail/frmSalesCampaign.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Shell.h"
#include "platform/Yield.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmSalesCampaign::frmSalesCampaign(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_campaign(DbConnection, this)
{
    setObjectName(QStringLiteral("frmSalesCampaign"));
    setWindowTitle(QStringLiteral("Publishing eCampaign"));
    m_label1 = new QLabel;
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setMinimumWidth(360);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("PanelSProgress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_buttons[0] = new QPushButton(QStringLiteral("&Stop !!!"));
    m_buttons[0]->setObjectName(QStringLiteral("CmdStop_0"));
    m_buttons[0]->setToolTip(QStringLiteral("click to stop  building process"));
    m_buttons[2] = new QPushButton(QStringLiteral("&Preview"));
    m_buttons[2]->setObjectName(QStringLiteral("CmdStop_2"));
    m_buttons[2]->setToolTip(QStringLiteral("click to preview eCampaign"));
    m_buttons[2]->setEnabled(false);
    // Slot 1 of the array stays null, so the loop names its indices. Auto-default is off so that
    // Enter does not press Stop by accident.
    for (int i : {0, 2}) {
        m_buttons[size_t(i)]->setAutoDefault(false);
        connect(m_buttons[size_t(i)], &QPushButton::clicked, this, [this, i] { CmdStop_Click(i); });
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttons[0]);
    buttons->addWidget(m_buttons[2]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ApplyFormStyle(this);
    // Loaded last, when the label, bar and buttons that the view methods use already exist.
    m_campaign.Load();
}

frmSalesCampaign::~frmSalesCampaign() = default;

void frmSalesCampaign::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer lets the show event finish before the long run takes over the thread. Passing
    // this as context drops the call if the dialog is destroyed first.
    if (!m_campaign.blnRunStarted)
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmSalesCampaign::Form_Activate()
{
    m_buttons[0]->setEnabled(true);
    if (m_campaign.blnRunStarted || m_running)
        return;
    // Set before the run starts: the run handles events, so a second showing in the middle of it
    // would otherwise start another one.
    m_campaign.blnRunStarted = true;
    m_running = true;
    m_campaign.BuildCampaign();
    m_running = false;
    PublishRunStopped = m_campaign.stopped();
    if (m_closeAfterRun)
        QDialog::reject();
}

void frmSalesCampaign::CmdStop_Click(int index)
{
    try {
        if (index == 0) {
            m_campaign.blnStopRequested = true;
        } else if (index == 2) {
            // Does nothing when there is no output path yet or the page has not been written as a
            // file.
            const QString page = m_campaign.pagePath();
            if (!m_campaign.strOutputPath.isEmpty() && QFileInfo(page).isFile())
                zk::ShellOpen(page);
        }
    } catch (...) {
        ReportError(QStringLiteral("frmSalesCampaign"), false);
    }
}

void frmSalesCampaign::setStatus(const QString& text)
{
    m_label1->setText(text);
}

void frmSalesCampaign::setProgress(int percent)
{
    // Out-of-range values are clamped, so 130 shows as 100 and -5 as 0.
    m_progress->setValue(qBound(0, percent, 100));
}

void frmSalesCampaign::yield()
{
    zk::DoEvents();
}

void frmSalesCampaign::closeWindow()
{
    // During a run the dialog must outlive BuildCampaign, so the request is only noted and
    // Form_Activate closes the window afterwards.
    if (m_running)
        m_closeAfterRun = true;
    else
        QDialog::reject();
}

void frmSalesCampaign::enablePreview()
{
    m_buttons[2]->setEnabled(true);
}

void frmSalesCampaign::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // The run ends at its next yield; the window closes after it.
        m_campaign.blnWindowClosing = true;
        m_campaign.blnStopRequested = true;
        m_closeAfterRun = true;
        // Ignoring the event keeps the window, and the campaign it owns, in place until the run
        // has returned.
        event->ignore();
        return;
    }
    // Clears the started mark so that showing the same object again after this close begins a new
    // run.
    m_campaign.blnRunStarted = false;
    QDialog::closeEvent(event);
}

// Escape arrives here without passing through closeEvent, so the same stop-and-wait steps are
// needed in both.
void frmSalesCampaign::reject()
{
    if (m_running) {
        m_campaign.blnWindowClosing = true;
        m_campaign.blnStopRequested = true;
        m_closeAfterRun = true;
        return;
    }
    QDialog::reject();
}
