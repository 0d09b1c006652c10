/*
 * Runs the dialogs that lead from choosing addresses to writing a mail. frmAddress shows and edits
 * the AddressBook table, and its Next passes the chosen addresses to FrmAddAttach, which lists the
 * basket's attachments and passes both on to FrmEditor. The dialogs are modal and nested, so each
 * waits for the one it opened; chainEnded() tells the address book whether to close too or stay
 * open for another choice. Hooks at file level, when set, take the place of the next dialog.
 * Button clicks arrive as an index that is both the position in the caption table and the case in
 * the click handler.
 */
#include "mail/frmAddress.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
#include "mail/AddressBook.h"
#include "mail/FrmEditor.h"
#include "platform/Error.h"
#include "platform/FormBuilder.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kTickColumnTip = QStringLiteral("Tick the files to remove with Remove; every file in the list is sent.");

// Shared by all instances of the dialogs, and in force until another hook is set; an empty
// function brings the real dialog back.
std::function<bool(const QString&)> g_nextHook;
std::function<void(const zk::XArray&, const QString&)> g_editorHook;

// The object name joins prefix and index, as in "CmdS_3". A null tip leaves the button without
// one.
QPushButton* makeButton(const char* caption, const char* tip, int index, const char* prefix)
{
    auto* b = new QPushButton(QString::fromLatin1(caption));
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(index));
    if (tip)
        b->setToolTip(QString::fromLatin1(tip));
    // In a QDialog push buttons are auto-default, so without this Enter in a text box would press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- frmAddress -------------------------------------------------------------------

void frmAddress::SetNextHook(std::function<bool(const QString&)> hook)
{
    g_nextHook = std::move(hook);
}

frmAddress::frmAddress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAddress"));
    setWindowTitle(QStringLiteral("Email Address Book"));
    resize(560, 420);
    m_list = new QTableView;
    m_list->setObjectName(QStringLiteral("LstAddressList"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setModel(&m_table);
    // The selection model exists only once setModel has run, so the connection has to come after
    // it. The slot writes to m_name and m_address, which are created below, before the first rows
    // are loaded.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrentRow(); });
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("txtname"));
    m_name->setToolTip(QStringLiteral("fill or edit  name"));
    m_address = new QLineEdit;
    m_address->setObjectName(QStringLiteral("txtAddress"));
    m_address->setToolTip(QStringLiteral("fill or edit email address"));
    // The order is fixed by the cases of CmdS_Click; the order on screen is set separately by the
    // layouts below.
    const char* const buttons[8][2] = {
        {"&Add", "click to add new mail address"},
        {"&Delete", "click to delete selected mail addresses"},
        {"&Edit", nullptr},
        {"&Next >>", "click to go next"},
        {"E&xit", "click to cancel and exit"},
        {"Select A&ll", "click to select all"},
        {"&Save", "click to save changes or new entry"},
        {"&Cancel", "click to cancel "},
    };
    for (int i = 0; i < 8; ++i) {
        m_buttons[size_t(i)] = makeButton(buttons[i][0], buttons[i][1], i, "CmdS");
        connect(m_buttons[size_t(i)], &QPushButton::clicked, this, [this, i] { CmdS_Click(i); });
    }
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Name")), 0, 0);
    boxes->addWidget(m_name, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Email Address")), 1, 0);
    boxes->addWidget(m_address, 1, 1);
    auto* row1 = new QHBoxLayout;
    // On screen this reads Add, Edit, Delete, Save, Cancel, while each button keeps its own index.
    for (int i : {0, 2, 1, 6, 7})
        row1->addWidget(m_buttons[size_t(i)]);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(m_buttons[5]);
    row2->addStretch();
    row2->addWidget(m_buttons[3]);
    row2->addWidget(m_buttons[4]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(boxes);
    layout->addLayout(row1);
    layout->addLayout(row2);
    ApplyFormStyle(this);

    // The rebuild comes first, so the list shows its outcome. An exception is stopped here and the
    // dialog still opens, with whatever rows were loaded; an AppError is also shown to the user,
    // others are only reported.
    try {
        zk::mail::RebuildAddressBook(DbConnection);
        fillList(true);
    } catch (const zk::AppError& e) {
        zk::MsgBox(e.description());
        ReportError(e, QStringLiteral("frmAddress"), false);
    } catch (...) {
        ReportError(QStringLiteral("frmAddress"), false);
    }
    // Outside the try, so the dialog starts in browsing mode even when loading failed.
    lockBoxes(true);
    setInputMode(false);
}

// Loads the list again from the table. The other methods read the columns by position (0 the id, 1
// the name, 2 the address), so both queries have to deliver them in that order.
void frmAddress::fillList(bool first)
{
    FillListFromSql(m_list,
                    m_table,
                    // In the desktop's alphabet, as the program's other name lists.
                    first ? QStringLiteral("SELECT id, name, address FROM AddressBook ORDER BY name COLLATE LOCALIZED")
                          : QStringLiteral("SELECT * FROM AddressBook ORDER BY name COLLATE LOCALIZED"),
                    {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Address")});
    m_table.SetCaptions({QStringLiteral("AddressId"), QStringLiteral("Name"), QStringLiteral("E-Mail Address")});
    m_table.ReBind();
    // Picks the first row only when no row is current. This fires currentRowChanged, so the text
    // boxes are filled as a side effect, which callers that want them empty must allow for.
    if (m_table.Count(1) > 0 && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_table.index(0, 0));
}

int frmAddress::currentRow() const
{
    return zk::CurrentXArrayRow(m_list);
}

void frmAddress::showCurrentRow()
{
    const int row = currentRow();
    // With no current row the boxes keep their text; a caller that needs them empty clears them
    // itself.
    if (row < 0)
        return;
    m_name->setText(m_table.Value(row, 1).toString());
    m_address->setText(m_table.Value(row, 2).toString());
}

// Switches between browsing and typing an entry. The list is disabled while typing, so the user
// cannot move to another row there, which would overwrite the typed text and change the row that
// Save updates.
void frmAddress::setInputMode(bool input)
{
    m_buttons[0]->setEnabled(!input);
    m_buttons[2]->setEnabled(!input);
    m_list->setEnabled(!input);
    m_buttons[6]->setEnabled(input);
    m_buttons[7]->setEnabled(input);
}

void frmAddress::lockBoxes(bool locked)
{
    m_name->setReadOnly(locked);
    m_address->setReadOnly(locked);
}

void frmAddress::CmdS_Click(int index)
{
    try {
        switch (index) {
        case 0:   // Add
            // Add and Edit each set their own flag and clear the other, so the two are not set
            // together and Save can tell an insert from an update.
            lockBoxes(false);
            m_name->clear();
            m_address->clear();
            setInputMode(true);
            m_addMode = true;
            m_editMode = false;
            m_name->setFocus();
            break;
        case 1: { // Delete
            m_name->clear();
            m_address->clear();
            // The boxes are already cleared at this point, even if there turns out to be no row to
            // delete.
            const int row = currentRow();
            if (row < 0)
                break;
            zk::mail::DeleteAddress(DbConnection, m_table.Value(row, 0).toLongLong());
            fillList();
            break;
        }
        case 2: { // Edit
            lockBoxes(false);
            // Brings back the stored values, as the boxes may have been cleared since the row
            // became current, for instance by a save.
            showCurrentRow();
            setInputMode(true);
            m_editMode = true;
            m_addMode = false;
            m_name->setFocus();
            break;
        }
        case 3: { // Next
            if (m_table.Count(1) == 0)
                break;
            QStringList selected;
            const QModelIndexList rows = m_list->selectionModel()->selectedRows();
            for (const QModelIndex& i : rows) {
                // NoUpdate moves the current row without touching the selection, so the rows still
                // to be visited stay selected. After the loop the last one visited is current;
                // with nothing selected the current row is unchanged.
                m_list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
                // The view's row number is translated by TableRow before it is used in the array.
                selected << m_table.Value(m_table.TableRow(i.row()), 2).toString();
            }
            const int current = currentRow();
            m_recipients = zk::mail::RecipientList(selected, current < 0 ? QString() : m_table.Value(current, 2).toString());
            bool finished = false;
            // The hook's return value plays the part of chainEnded(): true closes the address
            // book, false leaves it open with its list as it was.
            if (g_nextHook) {
                finished = g_nextHook(m_recipients);
            } else {
                FrmAddAttach chooser(this);
                chooser.RecipAddresses = m_recipients;
                chooser.exec();
                finished = chooser.chainEnded();
            }
            if (finished)
                accept();
            break;
        }
        case 4: { // Cancel and exit
            const int row = currentRow();
            // The text in the address box goes before the current row's address. Blanks are
            // ignored when testing for an empty box, but the text is copied as typed.
            const QString text = !m_address->text().trimmed().isEmpty()
                                     ? m_address->text()
                                     : (row < 0 ? QString() : m_table.Value(row, 2).toString());
            // The clipboard is emptied even when there is no address to put on it.
            QGuiApplication::clipboard()->clear();
            if (!text.isEmpty())
                QGuiApplication::clipboard()->setText(text);
            reject();
            break;
        }
        case 5:   // Select all
            if (m_table.Count(1) > 0)
                m_list->selectAll();
            break;
        case 6: { // Save
            int box = 0;
            // An empty string means the entry is acceptable. Otherwise box says where to put the
            // focus, 0 for the name and any other value for the address, and the dialog stays in
            // typing mode with the text kept.
            const QString problem = zk::mail::AddressEntryProblem(m_name->text(), m_address->text(), &box);
            if (!problem.isEmpty()) {
                zk::MsgBox(problem, zk::MsgButtons::OK, zk::MsgIcon::Information);
                (box == 0 ? m_name : m_address)->setFocus();
                break;
            }
            // The flags are reset only after the database call. If that throws, the catch below
            // reports it and the entry stays open, to be saved again or cancelled.
            if (m_addMode) {
                zk::mail::AddAddress(DbConnection, m_name->text(), m_address->text());
                m_addMode = false;
            } else if (m_editMode) {
                const int row = currentRow();
                if (row >= 0)
                    zk::mail::UpdateAddress(DbConnection, m_table.Value(row, 0).toLongLong(), m_name->text(),
                                            m_address->text());
                m_editMode = false;
                lockBoxes(true);
            }
            // The boxes are cleared after the refill, because filling the list can make a row
            // current and write its values into them.
            fillList();
            m_name->clear();
            m_address->clear();
            setInputMode(false);
            break;
        }
        case 7:   // Cancel
            if (m_addMode)
                m_addMode = false;
            else
                m_editMode = false;
            setInputMode(false);
            // Here the row is shown after the refill, the reverse of Save: the abandoned text
            // gives way to the stored values.
            fillList();
            showCurrentRow();
            lockBoxes(true);
            break;
        default:
            break;
        }
    } catch (...) {
        ReportError(QStringLiteral("frmAddress"), false);
    }
}

// ---- FrmAddAttach ----------------------------------------------------------------

void FrmAddAttach::SetEditorHook(std::function<void(const zk::XArray&, const QString&)> hook)
{
    g_editorHook = std::move(hook);
}

FrmAddAttach::FrmAddAttach(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmAddAttach"));
    setWindowTitle(QStringLiteral("Mail Attachments"));
    resize(480, 380);
    m_grid = new QTableWidget(0, 2);
    m_grid->setObjectName(QStringLiteral("TDBGrid1"));
    m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Name")});
    // The ticks only choose what Remove takes away: every listed file is sent.
    m_grid->horizontalHeaderItem(0)->setToolTip(kTickColumnTip);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    // Cells are not edited from the keyboard; the check boxes change with the mouse.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Ignores the changes rebind makes itself and those in the name column. The grid counts
        // rows from 0 and the array from its lower bound, so with a lower bound of 1 grid row 0 is
        // array row 1. A tick is stored as -1, no tick as 0.
        if (m_binding || item->column() != 0)
            return;
        m_table.SetValue(m_table.LowerBound(1) + item->row(), 0, item->checkState() == Qt::Checked ? -1 : 0);
    });
    const char* const buttons[6][2] = {
        {"&Add", "click to add new attachment files for email"},
        {"&Remove", "click to remove attachment files"},
        {"Remove A&ll", "click to remove all attachment files"},
        {"&Next >>", "click to go next"},
        {"&Cancel", "click to cancel mail attachment task and close the window"},
        {"<< &Back", "click to go back"},
    };
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        QPushButton* b = makeButton(buttons[i][0], buttons[i][1], i, "CmdActions");
        connect(b, &QPushButton::clicked, this, [this, i] { CmdActions_Click(i); });
        row->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("List of Mail Attachments")));
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);
    ApplyFormStyle(this);
    try {
        zk::mail::LoadBasketAttachments(m_table, DbConnection, DataFolderPath);
    } catch (...) {
        ReportError(QStringLiteral("FrmAddAttach"), false);
    }
    // Runs after a failed load as well, so the grid matches whatever the array holds.
    rebind();
}

// Redraws the grid from m_table, which holds the real list; it has to be called after each change
// to the array's rows. m_binding is up meanwhile, so that itemChanged does not write half-built
// rows back.
void FrmAddAttach::rebind()
{
    m_binding = true;
    m_grid->setRowCount(m_table.Count(1));
    for (int i = 0; i < m_table.Count(1); ++i) {
        const int r = m_table.LowerBound(1) + i;
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setToolTip(kTickColumnTip);
        check->setCheckState(m_table.Value(r, 0).toString().trimmed() == QLatin1String("-1") ? Qt::Checked : Qt::Unchecked);
        // The grid takes ownership of the item and deletes the one it replaces, so repeated
        // redraws do not pile up items.
        m_grid->setItem(i, 0, check);
        auto* name = new QTableWidgetItem(m_table.Value(r, 1).toString());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(i, 1, name);
    }
    m_binding = false;
}

void FrmAddAttach::CmdActions_Click(int index)
{
    try {
        switch (index) {
        case 0: {
            const QString path = zk::Prompts().openFile(QStringLiteral("Open Attachment..."), zk::ProgramFolder(),
                                                        QStringLiteral("All Files|*.*"));
            // An empty path means no file was chosen.
            if (path.trimmed().isEmpty())
                break;
            if (zk::mail::AddAttachmentFile(m_table, path))
                rebind();
            break;
        }
        case 1:
            if (zk::MsgBox(QStringLiteral("Are you sure to remove all unchecked attachments?"), zk::MsgButtons::YesNo,
                           zk::MsgIcon::Critical) == zk::MsgResult::Yes) {
                zk::mail::RemoveUntickedAttachments(m_table);
                rebind();
            }
            break;
        case 2:
            if (zk::MsgBox(QStringLiteral("Are you Sure to remove all attachments?"), zk::MsgButtons::YesNo,
                           zk::MsgIcon::Critical) == zk::MsgResult::Yes) {
                zk::mail::ClearAttachments(m_table);
                rebind();
            }
            break;
        case 3: {
            if (m_table.Count(1) == 0)
                break;
            if (g_editorHook) {
                g_editorHook(m_table, RecipAddresses);
            } else {
                FrmEditor editor(this);
                // The editor gets its attachments and recipients before exec(), which returns only
                // when its window is closed.
                zk::mail::CopyAttachments(m_table, editor.XAttach);
                editor.RecipAddresses = RecipAddresses;
                editor.exec();
            }
            // Set however the editor was closed, so the address book closes as well. An exception
            // above skips this and leaves the attachment list open.
            m_chainEnded = true;
            accept();
            break;
        }
        case 4:
            // Cancel and Back both reject; only this flag tells them apart. Cancel ends the whole
            // chain, while Back leaves the flag alone and returns to the address book.
            m_chainEnded = true;
            reject();
            break;
        case 5:
            reject();
            break;
        default:
            break;
        }
    } catch (...) {
        ReportError(QStringLiteral("FrmAddAttach"), false);
    }
}
