/*
 * Builds a small fixed-size dialog that offers two page styles and leaves the answer in its public
 * members. A caller shows it, then reads Cancel, and takes Style() only when Cancel is false.
 * Apply goes through cmdOk_Click to accept(); the Cancel button, and whatever else ends in
 * reject(), goes through cmdCancel_Click. Showing the dialog puts the list back on its first
 * entry, so an earlier choice is not carried over.
 */
#include "documents/FrmSelTemplate.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FrmSelTemplate::FrmSelTemplate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelTemplate"));
    setWindowTitle(QStringLiteral("Select eOffer Template"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Integer division gives a window of 308 by 217 pixels.
    setFixedSize(4620 / 15, 3255 / 15);
    QFont f(QStringLiteral("Verdana"), 9);
    setFont(f);
    setStyleSheet(QStringLiteral("QDialog { background: rgb(224, 224, 224); }"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Select Template from dropdown list below and click apply"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont bold(QStringLiteral("Verdana"), 8);
    bold.setBold(true);
    Label1->setFont(bold);
    layout->addWidget(Label1);
    CmbTemplate = new QComboBox(this);
    CmbTemplate->setObjectName(QStringLiteral("CmbTemplate"));
    CmbTemplate->addItems({QStringLiteral("Style1"), QStringLiteral("Style2")});
    layout->addWidget(CmbTemplate);
    auto* buttons = new QHBoxLayout;
    cmdOk = new QPushButton(QStringLiteral("&Apply"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setToolTip(QStringLiteral("click to apply selection"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("click to cancel selection and exit"));
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    ApplyFormStyle(this);
}

int FrmSelTemplate::Style() const
{
    // The index is not passed on as it is: an empty selection (-1) also gives 1, so the result is
    // 0 or 1 whatever the list holds.
    return CmbTemplate->currentIndex() == 0 ? 0 : 1;
}

void FrmSelTemplate::showEvent(QShowEvent* event)
{
    CmbTemplate->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void FrmSelTemplate::cmdOk_Click()
{
    try {
        // The index is -1 when nothing is selected; the dialog then stays open and Cancel keeps
        // its value.
        if (CmbTemplate->currentIndex() < 0) {
            zk::MsgBox(QStringLiteral("Select theme / template for presentation"), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical);
            return;
        }
        Cancel = false;
        accept();
    } catch (...) {
        ReportError(QStringLiteral("cmdOk_Click"), false);
    }
}

void FrmSelTemplate::cmdCancel_Click()
{
    Cancel = true;
    // Calls the base class directly, because this class's own reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

// The close box cancels too.
void FrmSelTemplate::reject()
{
    cmdCancel_Click();
}
