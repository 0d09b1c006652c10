/*
 * Lets the user renumber the display order of the products by one of four criteria, ascending or
 * descending. The constructor builds the whole window in code and leaves the first criterion and
 * the ascending order chosen. Criterion follows the user's clicks on the criterion buttons, while
 * the direction is read from its buttons only when Apply is clicked. Both then go to
 * ApplyDisplaySequence, and the window stays open so that another setting can be applied.
 */
#include "catalogue/FrmSecquence.h"

#include "catalogue/ProductSequence.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "platform/Cursor.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

FrmSecquence::FrmSecquence(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSecquence"));
    setWindowTitle(QStringLiteral("Product Display Sequence Setting"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* SSFrame2 = new QGroupBox(QStringLiteral("Step I- Select Sequence Criterion"), this);
    SSFrame2->setObjectName(QStringLiteral("SSFrame2"));
    const QStringList criteria = {QStringLiteral("Category"), QStringLiteral("Product Code / SKU"),
                                  QStringLiteral("Product Name / Title"),
                                  QStringLiteral("Product Insertion / Updation Date")};
    auto* criteriaLayout = new QVBoxLayout(SSFrame2);
    auto* criteriaGroup = new QButtonGroup(this);
    // The loop index serves as the button's group id, the suffix of its object name and the value
    // of Criterion, so the order of the texts decides which number ApplyDisplaySequence gets:
    // "Product Name / Title" is 2.
    for (int i = 0; i < 4; ++i) {
        OptOrderby[i] = new QRadioButton(criteria.at(i), SSFrame2);
        OptOrderby[i]->setObjectName(QStringLiteral("OptOrderby(%1)").arg(i));
        criteriaGroup->addButton(OptOrderby[i], i);
        criteriaLayout->addWidget(OptOrderby[i]);
        connect(OptOrderby[i], &QRadioButton::clicked, this, [this, i] { Criterion = i; });
    }
    auto* SSFrame1 = new QGroupBox(QStringLiteral("Step II- Sequence Pattern"), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    auto* orderLayout = new QVBoxLayout(SSFrame1);
    auto* orderGroup = new QButtonGroup(this);
    OptOrder[0] = new QRadioButton(QStringLiteral("Ascending"), SSFrame1);
    OptOrder[1] = new QRadioButton(QStringLiteral("Descending"), SSFrame1);
    for (int i = 0; i < 2; ++i) {
        OptOrder[i]->setObjectName(QStringLiteral("OptOrder(%1)").arg(i));
        orderGroup->addButton(OptOrder[i], i);
        orderLayout->addWidget(OptOrder[i]);
    }
    OptOrder[0]->setChecked(true);
    auto* Label1 = new QLabel(QStringLiteral("Step III - click Apply for Sequence Setting"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    CmdProcess = new QPushButton(QStringLiteral("&Apply"), this);
    CmdProcess->setObjectName(QStringLiteral("CmdProcess"));
    CmdCancel = new QPushButton(this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    auto* frames = new QHBoxLayout;
    frames->addWidget(SSFrame2);
    frames->addWidget(SSFrame1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    buttons->addWidget(CmdProcess);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addLayout(buttons);

    connect(CmdProcess, &QPushButton::clicked, this, &FrmSecquence::CmdProcess_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmSecquence::CmdCancel_Click);

    // A failure in the styling is reported here and not passed on, so the window still opens.
    try {
        ApplyFormStyle(this);
    } catch (...) {
        ReportError(QStringLiteral("FrmSecquence"), false);
    }
    // setChecked does not emit clicked, so the lambda that sets Criterion does not run here and
    // the number has to be set beside the button.
    OptOrderby[0]->setChecked(true);
    Criterion = 0;
}

void FrmSecquence::CmdProcess_Click()
{
    zk::WaitCursor wait;
    // The two direction buttons share an exclusive group with one checked from the start, so the
    // first being unchecked means descending.
    const QString direction = OptOrder[0]->isChecked() ? QStringLiteral("asc") : QStringLiteral("Desc");
    ApplyDisplaySequence(Criterion, direction);
}

void FrmSecquence::CmdCancel_Click()
{
    reject();
}
