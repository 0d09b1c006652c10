/*
 * Shows a modal progress window while ProductUpkeepDetail::WalkAllProducts goes through the
 * products. The walk runs on the window's own thread: runWalk queues it, exec starts the event
 * loop, and walk closes the window when it ends. In between, the walk's callback notes each
 * percentage and now and then lets events through for repainting. m_walking keeps the window from
 * being closed during that time, and m_ok carries the outcome back to runWalk.
 */
#include "catalogue/FrmUpdateContentProgress.h"

#include "catalogue/ProductUpkeepDetail.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "platform/Cursor.h"
#include "platform/Yield.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

FrmUpdateContentProgress::FrmUpdateContentProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_form(this, 4680, 1965)
{
    setObjectName(QStringLiteral("FrmUpdateContentProgress"));
    setWindowTitle(QStringLiteral("Progressing..."));
    setModal(true);
    m_form.build({
        {zk::Ctl::Panel3D, QStringLiteral("SSPanel1"), {0, 0, 4680, 1965}},
        {zk::Ctl::Label, QStringLiteral("LblCode"), {120, 240, 4440, 375}, QStringLiteral("p"), {}, {},
         QStringLiteral("SSPanel1")},
        {zk::Ctl::Label, QStringLiteral("Label1"), {120, 720, 4440, 375}, QStringLiteral("Please wait..."), {}, {},
         QStringLiteral("SSPanel1")},
        {zk::Ctl::ProgressBar, QStringLiteral("PanelSProgress"), {240, 1320, 4200, 375}, {}, {}, {},
         QStringLiteral("SSPanel1")},
    });
    m_form.applyDesignSize();
    setFixedSize(size());
    m_code = m_form.get<QLabel>(QStringLiteral("LblCode"));
    m_code->setAlignment(Qt::AlignCenter);
    m_form.get<QLabel>(QStringLiteral("Label1"))->setAlignment(Qt::AlignCenter);
    m_bar = m_form.get<QProgressBar>(QStringLiteral("PanelSProgress"));
    m_bar->setRange(0, 100);
    ApplyFormStyle(this);
    setBar(0);
}

void FrmUpdateContentProgress::setBar(int percent)
{
    m_bar->setValue(percent);
    m_shown.append(percent);
}

bool FrmUpdateContentProgress::runWalk(const ProductUpkeepDetail::ProductEdit* edit)
{
    m_edit = edit;
    m_ok = false;
    m_shown.clear();
    // The zero timer fires only once exec runs its event loop. Calling walk directly would do all
    // the work before the window is shown, and its accept would come before exec.
    QTimer::singleShot(0, this, [this] { walk(); });
    exec();
    return m_ok;
}

void FrmUpdateContentProgress::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler is not called, so Esc does not reject the window.
    event->ignore();
}

void FrmUpdateContentProgress::closeEvent(QCloseEvent* event)
{
    if (m_walking)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void FrmUpdateContentProgress::walk()
{
    m_walking = true;
    zk::WaitCursor wait;
    try {
        setBar(0);
        zk::DoEvents();
        // The window is repainted every 20 ms, not once per product: the code
        // and the bar (which would paint itself at once on each new
        // percentage) take the latest product's just before.
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        QString code;
        // -1 means that no product has been reported yet; show then leaves the window as it is.
        int percent = -1;
        const auto show = [&] {
            if (percent < 0)
                return;
            m_code->setText(code);
            m_bar->setValue(percent);
        };
        ProductUpkeepDetail::WalkAllProducts(m_edit, [&](int done, int total, const QString& latest) {
            code = latest;
            // The fraction is cut off, not rounded: product 2 of 3 gives 66.
            percent = total > 0 ? int(double(done) / total * 100.0) : 0;
            m_shown.append(percent);
            if (sinceEvents.elapsed() >= 20) {
                show();
                zk::DoEvents();
                sinceEvents.restart();
            }
        });
        // The last products may have come within 20 ms of the previous repaint, so their state is
        // set once more.
        show();
        m_ok = true;
    } catch (...) {
        wait.restore();
        ReportError(QString(), false);
        m_ok = false;
    }
    wait.restore();
    setBar(0);
    m_walking = false;
    // Also reached after a failure; the caller learns of it from m_ok, not from the dialog's
    // result code.
    accept();
}
