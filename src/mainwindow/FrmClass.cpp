/*
 * Asks for a password, and for a customer if wanted, before the classified view is switched on.
 * The constructor builds the controls, connects them and ends with Form_Load, which fills the
 * customer list and starts with the choice of all customers. Apply checks the customer, then the
 * password, and only then writes the customer to the active child window's "CustId" property and
 * sets the shared ClassifiedMode. Cancel takes the check mark off the menu item again and changes
 * no mode.
 */
#include "mainwindow/FrmClass.h"

#include "core/Cipher.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
#include "mainwindow/MDIFormCat.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The user name of the built-in administrator row of an empty database.
const QString kBuiltInUser = QStringLiteral("Admin");
}  // namespace

// Compares the typed text with the stored password of one user after another and stops at the
// first match. The text is lower-cased first, so "AbC" is tried as "abc". A user with an empty
// stored password is passed over and can't be matched; a failed query throws to the caller.
bool AnyUserPassword(const QString& password)
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select PassWord from HUsers"));
    const QString typed = password.toLower();
    for (const QVariantList& row : rs.rows()) {
        const QString stored = row.value(0).toString();
        if (!stored.isEmpty() && VerifyPassword(typed, stored))
            return true;
    }
    return false;
}

FrmClass::FrmClass(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmClass"));
    setWindowTitle(QStringLiteral("Confidential Catalog Items "));
    // It must exist before Form_Load, which passes it by reference to the routine that fills the
    // customer list.
    XrrCustomer = new zk::XArray(this);

    OptAll = new QRadioButton(QStringLiteral("All Confidential Catalog Items"), this);
    OptAll->setObjectName(QStringLiteral("OptAll"));
    OptAll->setToolTip(QStringLiteral("select to include all catalog items including confidential catalog items"));
    OptAll->setProperty("controlKind", QStringLiteral("Threed.SSOption"));
    OptSingle = new QRadioButton(QStringLiteral("Selected Customer related confidential Catalog Items"), this);
    OptSingle->setObjectName(QStringLiteral("OptSingle"));
    OptSingle->setToolTip(QStringLiteral("select to include specific customer related catalog items  in views "));
    OptSingle->setProperty("controlKind", QStringLiteral("Threed.SSOption"));
    CmbCustomer = new QComboBox(this);
    CmbCustomer->setObjectName(QStringLiteral("CmbCustomer"));
    CmbCustomer->setProperty("controlKind", QStringLiteral("TrueDBList50.TDBCombo"));
    Label1 = new QLabel(QStringLiteral("Password"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    TxtPass = new QLineEdit(this);
    TxtPass->setObjectName(QStringLiteral("TxtPass"));
    TxtPass->setEchoMode(QLineEdit::Password);
    TxtPass->setToolTip(QStringLiteral("fill the password"));
    Label1->setBuddy(TxtPass);
    CmdOk = new QPushButton(QStringLiteral("&Apply"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdOk->setToolTip(QStringLiteral("click to allow viewing of confdential catalog items"));
    CmdOk->setProperty("controlKind", QStringLiteral("Threed.SSCommand"));
    CmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("click to skip viewing confidential catalog items"));
    cmdCancel->setProperty("controlKind", QStringLiteral("Threed.SSCommand"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(OptAll);
    layout->addWidget(OptSingle);
    layout->addWidget(CmbCustomer);
    auto* pass = new QHBoxLayout;
    pass->addWidget(Label1);
    pass->addWidget(TxtPass, 1);
    layout->addLayout(pass);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdOk);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    setFixedWidth(380);

    // toggled is sent both when a button goes on and when it goes off, so choosing one option
    // calls both handlers. Each therefore tests its own button before it touches the list.
    connect(OptAll, &QRadioButton::toggled, this, [this] { OptAll_Click(); });
    connect(OptSingle, &QRadioButton::toggled, this, [this] { OptSingle_Click(); });
    connect(CmdOk, &QPushButton::clicked, this, &FrmClass::CmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmClass::CmdCancel_Click);
    // Last, because it uses the controls made above and relies on the connections.
    Form_Load();
}

void FrmClass::Form_Load()
{
    try {
        ApplyFormStyle(this);
        OptAll->setChecked(true);
        FillComboFromTable(CmbCustomer, QStringLiteral("CustomerMast"), QStringLiteral("CustomerName"),
                           QStringLiteral("CustomerId"), *XrrCustomer);
        // setChecked sends toggled only if the state changes. When OptAll is already on, as in a
        // second Form_Load, no signal comes, and this call hides the list.
        OptAll_Click();
    } catch (...) {
        ReportError(QStringLiteral("FrmClass"), false);
    }
}

void FrmClass::OptAll_Click()
{
    if (OptAll->isChecked())
        CmbCustomer->hide();
}

void FrmClass::OptSingle_Click()
{
    if (OptSingle->isChecked())
        CmbCustomer->show();
}

int FrmClass::ChosenCustomerId() const
{
    // The index is -1 while nothing is chosen; that and a row beyond the array both give 0, which
    // the callers read as no customer.
    const int row = CmbCustomer->currentIndex();
    if (row < 0 || row >= XrrCustomer->rowCount())
        return 0;
    // The second dimension starts with the name, and the column after it holds the CustomerId. A
    // value that isn't a number becomes 0 too.
    return XrrCustomer->Value(XrrCustomer->TableRow(row), XrrCustomer->LowerBound(2) + 1).toInt();
}

void FrmClass::CmdOk_Click()
{
    if (OptSingle->isChecked() && ChosenCustomerId() == 0) {
        zk::MsgBox(QStringLiteral("Select the Customer"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    // Blanks are trimmed for this test only; the password is compared with its blanks as typed.
    if (TxtPass->text().trimmed().isEmpty()) {
        zk::MsgBox(QStringLiteral("Fill  password"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    bool accepted = false;
    try {
        accepted = AnyUserPassword(TxtPass->text());
    } catch (...) {
        // A failed lookup never opens the view.
        ReportError(QStringLiteral("FrmClass"), false);
        return;
    }
    if (!accepted) {
        zk::MsgBox(QStringLiteral("Fill valid user name. In secured mode, ") + kBuiltInUser +
                       QStringLiteral(" is default user nam."),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    // 0 stands for all customers. The property has to be in place before the dialog closes,
    // because the menu command refills the browser's pictures as soon as exec() returns.
    if (QWidget* active = ActiveChildWindow())
        active->setProperty("CustId", OptSingle->isChecked() ? ChosenCustomerId() : 0);
    ClassifiedMode = true;
    accept();
}

void FrmClass::CmdCancel_Click()
{
    // The click that opened this dialog has already set the check mark, so it is cleared here.
    // setChecked doesn't send triggered, so the menu command isn't run a second time.
    if (MainFormLoaded())
        if (QAction* item = MainForm().MenuItem(QStringLiteral("MnuClass")))
            item->setChecked(false);
    reject();
}
