// The customer master window.
#include "settings/frmCustomersMaster.h"

#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
#include "core/FrameServices.h"
#include "platform/Database.h"
#include "platform/FormBuilder.h"
#include "platform/Prompt.h"
#include "settings/CustomerMaster.h"
#include "settings/SettingsWindows.h"
#include "settings/WindowParts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

using namespace SettingsUi;

// Keeps the customer table through a list on the left and one set of fields on the right, shown
// modally until closed. FillCustomerList loads names and ids into m_rows, and a change of row
// leads through TDBLCustomer_RowColChange to ShowCustomer, which reads the full record by its id.
// m_mode says whether a save inserts or updates. New and Edit unlock the fields and disable the
// list, because the current row tells which customer is being edited; Save and Cancel go back to
// browsing. On closing, an open customer-offer window is told to refill its choice.
void ShowCustomerMaster(QWidget* owner)
{
    try {
        frmCustomersMaster window(owner);
        window.exec();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// The controls must exist before Form_Load, which fills the list and sets the button states. Both
// run in the constructor, so the window is complete before exec() shows it.
frmCustomersMaster::frmCustomersMaster(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCustomersMaster"));
    setWindowTitle(QStringLiteral("Customer Details"));
    setModal(true);
    buildWindow();
    Form_Load();
}

void frmCustomersMaster::buildWindow()
{
    auto* listFrame = Frame(this, QString(), QStringLiteral("Customer List"));
    auto* listLayout = new QVBoxLayout(listFrame);
    TDBLCustomer = new QTableView(listFrame);
    Name(TDBLCustomer, QStringLiteral("TDBLCustomer"), -1, "TrueDBList50.TDBList");
    TDBLCustomer->setSelectionBehavior(QAbstractItemView::SelectRows);
    TDBLCustomer->setSelectionMode(QAbstractItemView::SingleSelection);
    TDBLCustomer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TDBLCustomer->setShowGrid(false);
    TDBLCustomer->verticalHeader()->hide();
    TDBLCustomer->horizontalHeader()->setStretchLastSection(true);
    // Rows 1 to 0 make an empty list; columns 0 to 1 hold the name and the id. The columns must
    // match the field order passed to FillListFromSql.
    m_rows.ReDim(1, 0, 0, 1);
    m_rows.SetCaptions({QStringLiteral("Customer Name"), QStringLiteral("CustomerId")});
    zk::BindXArray(TDBLCustomer, &m_rows);
    // The id stays in the data though it is not shown: currentCustomerId reads it from column 1.
    TDBLCustomer->setColumnHidden(1, true);
    listLayout->addWidget(TDBLCustomer);

    auto* fieldsFrame = new QWidget(this);
    auto* form = new QFormLayout(fieldsFrame);
    // Makes a labelled box and enters it in m_fields, the list that ClearFields and LockFields
    // work through. A control built another way, like the notes box below, must be added by hand
    // or it would stay editable while browsing. A length of 0 sets no limit of its own.
    auto field = [&](const QString& caption, const QString& name, int maxLength) {
        auto* label = Label(fieldsFrame, caption);
        auto* box = TextBox(fieldsFrame, name, maxLength, label);
        form->addRow(label, box);
        m_fields << box;
        return box;
    };
    TxtCustName = field(QStringLiteral("Customer Name"), QStringLiteral("TxtCustName"), 50);
    TxtAdd1 = field(QStringLiteral("Address Line 1"), QStringLiteral("TxtAdd1"), 50);
    TxtAdd2 = field(QStringLiteral("Address Line 2"), QStringLiteral("TxtAdd2"), 50);
    TxtCity = field(QStringLiteral("City"), QStringLiteral("TxtCity"), 50);
    TxtZip = field(QStringLiteral("Zip"), QStringLiteral("TxtZip"), 10);
    TxtCountry = field(QStringLiteral("Country"), QStringLiteral("TxtCountry"), 30);
    TxtPhone = field(QStringLiteral("Phone No"), QStringLiteral("TxtPhone"), 0);
    TxtFax = field(QStringLiteral("Fax"), QStringLiteral("TxtFax"), 0);
    TxtEmail = field(QStringLiteral("E-mail"), QStringLiteral("TxtEmail"), 0);
    auto* notesLabel = Label(fieldsFrame, QStringLiteral("Notes"));
    TxtComments = MultiLine(fieldsFrame, QStringLiteral("TxtComments"));
    TxtComments->setFixedHeight(70);
    notesLabel->setBuddy(TxtComments);
    form->addRow(notesLabel, TxtComments);
    m_fields << TxtComments;

    cmdAdd = Button(this, QStringLiteral("cmdAdd"), QStringLiteral("&New"), QStringLiteral("click to add new customer"));
    cmdEdit = Button(this, QStringLiteral("cmdEdit"), QStringLiteral("&Edit"),
                     QStringLiteral("click to edit selected customer details"));
    cmdDelete = Button(this, QStringLiteral("cmdDelete"), QStringLiteral("&Delete"),
                       QStringLiteral("click to delete selected customer"));
    cmdUpdate = Button(this, QStringLiteral("cmdUpdate"), QStringLiteral("&Save"), QStringLiteral("click to save"));
    cmdCancel = Button(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), QStringLiteral("click to skip saving"));
    cmdRefresh = Button(this, QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"),
                        QStringLiteral("click to refresh customer details"));
    cmdClose = Button(this, QStringLiteral("cmdClose"), QStringLiteral("E&xit"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdUpdate, cmdCancel, cmdRefresh, cmdClose})
        buttons->addWidget(b);

    auto* top = new QHBoxLayout;
    top->addWidget(listFrame, 2);
    top->addWidget(fieldsFrame, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    // Connected after the list is bound, because a view gets a new selection model along with its
    // model, and a connection to the earlier one would bring no row changes.
    connect(TDBLCustomer->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { TDBLCustomer_RowColChange(); });
    // Filters typed, pasted and loaded text alike. With "12-34" the box is set to "1234", which
    // fires the signal again; this time the text equals its digits and the chain stops. Without
    // the comparison it would call itself without end.
    connect(TxtPhone, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString digits = CustomerStore::DigitsOnly(text);
        if (digits != text)
            TxtPhone->setText(digits);
    });
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

// ---------------------------------------------------------------------------

void frmCustomersMaster::Form_Load()
{
    // Starts in the browsing state: fields locked, list usable, Save and Cancel disabled.
    try {
        ApplyFormStyle(this);
        FillCustomerList();
        m_mode = Mode::Browsing;
        LockFields(true);
        EnableButtons(true);
    } catch (...) {
        ReportError(QString(), false);
    }
}

void frmCustomersMaster::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window opens no other window, so it becomes active once per showing.
    if (!m_activated) {
        // Set before the call, so that a further show event does not fill the list again. A refill
        // moves the selection back to the first row, which would lose the user's place.
        m_activated = true;
        Form_Activate();
    }
}

void frmCustomersMaster::Form_Activate()
{
    try {
        FillCustomerList();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Reloads the list, selects its first row and shows that customer. The earlier selection is not
// kept, so after a save or a delete the window stands on the first name in the order, not on the
// record just handled.
void frmCustomersMaster::FillCustomerList()
{
    try {
        {
            // While the list is refilled the current row changes on its own. Blocking the signal
            // keeps those steps from loading records; the inner braces end the block before the
            // handler is called below.
            const QSignalBlocker quiet(TDBLCustomer->selectionModel());
            // The sort names the collation LOCALIZED, so the connection has to know it or the
            // query fails.
            FillListFromSql(TDBLCustomer, m_rows, QStringLiteral("select * from CustomerMast "
                                                                 "Order by CustomerName COLLATE LOCALIZED"),
                            {QStringLiteral("CustomerName"), QStringLiteral("CustomerId")});
            TDBLCustomer->setColumnHidden(1, true);
            // View rows count from 0. An empty table gets an invalid index, which currentRow
            // reports as -1.
            TDBLCustomer->setCurrentIndex(m_rows.Count(1) > 0 ? m_rows.index(0, 0) : QModelIndex());
        }
        // Called directly, once, since the signal was blocked. For an empty list it still clears
        // the fields.
        TDBLCustomer_RowColChange();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Gives the row number within m_rows, or -1 when nothing is selected or the index lies past the
// data: with two rows, view row 2 gives -1. TableRow translates from the view's numbering to the
// array's, so the view row must not be used with Value directly.
int frmCustomersMaster::currentRow() const
{
    const QModelIndex i = TDBLCustomer->currentIndex();
    if (!i.isValid() || i.row() >= m_rows.Count(1))
        return -1;
    return m_rows.TableRow(i.row());
}

// Returns 0 for no selection, and SaveCustomer treats 0 as no customer.
qint64 frmCustomersMaster::currentCustomerId() const
{
    const int row = currentRow();
    return row < 0 ? 0 : m_rows.Value(row, 1).toLongLong();
}

// Clears before it loads, so that an empty list or a record that can't be loaded leaves blank
// fields and not the previous customer's data.
void frmCustomersMaster::TDBLCustomer_RowColChange()
{
    try {
        ClearFields();
        if (currentRow() < 0)
            return;
        ShowCustomer();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Fills the fields from the database, not from the list, which holds just name and id. It doesn't
// clear them when there is nothing to show, so its callers run ClearFields first.
void frmCustomersMaster::ShowCustomer()
{
    try {
        if (currentRow() < 0)
            return;
        CustomerStore::Customer c;
        if (!CustomerStore::LoadCustomer(currentCustomerId(), c))
            return;
        TxtCustName->setText(c.name);
        TxtAdd1->setText(c.addLine1);
        TxtAdd2->setText(c.addLine2);
        TxtCity->setText(c.city);
        TxtCountry->setText(c.country);
        TxtZip->setText(c.zip);
        TxtPhone->setText(c.phone);
        TxtFax->setText(c.fax);
        TxtEmail->setText(c.email);
        zk::SetStoredText(TxtComments, c.comments);
    } catch (...) {
        ReportError(QString(), false);
    }
}

void frmCustomersMaster::ClearFields()
{
    // m_fields mixes single-line boxes with the multi-line notes, so the type is found at run
    // time. A control of a third kind would be skipped here without notice.
    for (QWidget* w : m_fields) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            zk::SetStoredText(m, QString());
    }
}

// Returns true when the input is refused, the reverse of what the name suggests. An exception
// counts as a refusal too, so a check that could not be completed stops the save.
bool frmCustomersMaster::ValidateCustomer()
{
    auto refuse = [](QLineEdit* field, const QString& text) {
        field->setFocus();
        zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
        return true;
    };
    try {
        if (TxtCustName->text().trimmed().isEmpty())
            return refuse(TxtCustName, QStringLiteral("Fill unique customer name"));
        // The name must be unique in any letter case.
        const qint64 self = m_mode == Mode::Editing ? currentCustomerId() : 0;
        if (CustomerStore::NameTaken(TxtCustName->text(), self))
            return refuse(TxtCustName, QStringLiteral("Fill unique customer name"));
        if (TxtCity->text().trimmed().isEmpty())
            return refuse(TxtCity, QStringLiteral("Fill city"));
        if (TxtCountry->text().trimmed().isEmpty())
            return refuse(TxtCountry, QStringLiteral("Fill country"));
        // The e-mail is optional: an empty box passes, other text has to be valid.
        if (!TxtEmail->text().isEmpty() && !IsValidEmail(TxtEmail->text()))
            return refuse(TxtEmail, QStringLiteral("Fill valid email ID"));
        return false;
    } catch (...) {
        ReportError(QString(), false);
        return true;
    }
}

// Collects the fields first, because the refill at the end overwrites them with the first
// customer's data. Checking is left to ValidateCustomer, which must have run before.
void frmCustomersMaster::SaveCustomer()
{
    try {
        CustomerStore::Customer c;
        c.name = TxtCustName->text();
        c.addLine1 = TxtAdd1->text();
        c.addLine2 = TxtAdd2->text();
        c.city = TxtCity->text();
        c.zip = TxtZip->text();
        c.country = TxtCountry->text();
        c.phone = TxtPhone->text();
        c.fax = TxtFax->text();
        c.email = TxtEmail->text();
        c.comments = zk::StoredText(TxtComments);
        if (m_mode == Mode::Editing) {
            // The id comes from the list's current row. It still names the customer being edited
            // because the list was disabled when Edit was clicked.
            c.id = currentCustomerId();
            // Edit offered on an empty list names no customer: nothing to write.
            if (c.id != 0)
                CustomerStore::UpdateCustomer(c);
        } else if (m_mode == Mode::Adding) {
            CustomerStore::InsertCustomer(c);
        }
        FillCustomerList();
        m_mode = Mode::Browsing;
    } catch (...) {
        ReportError(QString(), false);
    }
}

void frmCustomersMaster::DeleteCustomer()
{
    try {
        const qint64 id = currentCustomerId();
        // Offers refer to the customer, so one that has any is refused before the user is even
        // asked to confirm.
        if (CustomerStore::HasOffers(id)) {
            zk::MsgBox(QStringLiteral("There are sales offer records for selected customer for deletion. Deletion of customer "
                                      "record will also result into integrity problems with those sales offer data. Hence, "
                                      "deletion not allowed. To delete selected customer records, go to sales offer "
                                      "register and delete sales offers records relating to selected customer. "),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
            return;
        }
        // Any answer other than Yes leaves the record. The list isn't touched here;
        // cmdDelete_Click refills it afterwards.
        if (zk::MsgBox(QStringLiteral("Are you sure to delete selected customer? Click Yes to delete and click No to skip "
                                      "deletion, "),
                       zk::MsgButtons::YesNo, zk::MsgIcon::None, zk::kAppTitle) == zk::MsgResult::Yes)
            CustomerStore::DeleteCustomer(id);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// One flag drives two opposite groups: true is browsing, with Save and Cancel off, and false is
// adding or editing, with those two alone on. Refresh, Delete and Exit therefore can't be clicked
// in the middle of an edit.
void frmCustomersMaster::EnableButtons(bool on)
{
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdClose, cmdRefresh})
        b->setEnabled(on);
    cmdUpdate->setEnabled(!on);
    cmdCancel->setEnabled(!on);
}

// Locking disables the boxes altogether, so they can't take the focus either.
void frmCustomersMaster::LockFields(bool locked)
{
    for (QWidget* w : m_fields)
        w->setEnabled(!locked);
}

void frmCustomersMaster::EnableCustomerList(bool on)
{
    TDBLCustomer->setEnabled(on);
}

// ---------------------------------------------------------------------------

void frmCustomersMaster::cmdAdd_Click()
{
    // The list is disabled but keeps its current row, which lets Cancel bring back the customer
    // shown before.
    EnableCustomerList(false);
    ClearFields();
    m_mode = Mode::Adding;
    EnableButtons(false);
    LockFields(false);
    // Has to follow LockFields(false), since a disabled box does not accept the focus.
    TxtCustName->setFocus();
}

void frmCustomersMaster::cmdEdit_Click()
{
    // The fields keep the selected customer's data as the starting point; unlike New, nothing is
    // cleared.
    m_mode = Mode::Editing;
    EnableButtons(false);
    LockFields(false);
    EnableCustomerList(false);
}

bool frmCustomersMaster::cmdUpdate_Click()
{
    // True means refused: the mode, the unlocked fields and the typed text stay as they are, so
    // the user can correct and save again.
    if (ValidateCustomer())
        return false;
    EnableCustomerList(true);
    SaveCustomer();
    EnableButtons(true);
    LockFields(true);
    m_mode = Mode::Browsing;
    return true;
}

// Throws the typed text away and reads the current row's record again from the database. With an
// empty list the fields simply stay blank.
void frmCustomersMaster::cmdCancel_Click()
{
    ClearFields();
    m_mode = Mode::Browsing;
    EnableButtons(true);
    ShowCustomer();
    LockFields(true);
    EnableCustomerList(true);
}

// Reads the selected customer again; the list itself is not refilled, so the selection stays where
// it is.
void frmCustomersMaster::cmdRefresh_Click()
{
    m_mode = Mode::Browsing;
    ClearFields();
    ShowCustomer();
}

// With no row selected there is no question to ask. The list is refilled in either case, even when
// the user said No, and that puts the selection on the first row.
void frmCustomersMaster::cmdDelete_Click()
{
    if (currentRow() >= 0)
        DeleteCustomer();
    FillCustomerList();
    m_mode = Mode::Browsing;
}

void frmCustomersMaster::cmdClose_Click()
{
    reject();
}

// Exit, Escape and the title bar's close button all go through reject() and so arrive here, which
// makes it the one place for work on closing.
void frmCustomersMaster::done(int result)
{
    QDialog::done(result);
    // The customer-offer window's customer choice follows the table.
    try {
        // The main window is tested first, so its active child isn't asked for when it is not
        // loaded.
        if (MainFormLoaded() && ActiveChildName() == QLatin1String("FrmCustOffer")) {
            if (QWidget* offers = ActiveChildWindow())
                QMetaObject::invokeMethod(offers, "FunFillcombo", Qt::DirectConnection);
        }
    } catch (...) {
        ReportError(QString(), false);
    }
}
