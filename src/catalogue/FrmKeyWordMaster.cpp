/*
 * Maintains the list of search keywords in a dialog with two modes, browsing and editing. In
 * browse mode the current row supplies SelectedKeywordId and the text box; Add and Edit switch to
 * edit mode, and Save or Cancel switches back. SelectedKeywordId carries the target from selection
 * to saving or deleting, with 0 meaning that no stored keyword is chosen. After a change the list
 * is read again from the database and LoadCurrentRow must follow, because row changes are ignored
 * during the refill.
 */
#include "catalogue/FrmKeyWordMaster.h"

#include "catalogue/CategoryEditor.h"
#include "catalogue/Keywords.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "platform/Prompt.h"
#include "platform/Yield.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kLabel = QStringLiteral("FrmKeyWordMaster");

// Auto-default is off so that Enter in the text box doesn't press one of the buttons. The parent
// owns the button.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

// Shared by both refusals in CmdSave_Click, the empty text and the name already taken.
void uniqueKeywordMessage()
{
    zk::MsgBox(QStringLiteral("Fill the unique keyword"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
}

}  // namespace

FrmKeyWordMaster::FrmKeyWordMaster(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmKeyWordMaster"));
    setWindowTitle(QStringLiteral("   Search Keywords"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    TxtKeyWord = new QLineEdit(this);
    TxtKeyWord->setObjectName(QStringLiteral("TxtKeyWord"));
    TxtKeyWord->setToolTip(QStringLiteral("input area for new creation or modification"));
    LstAddressList = new QTableWidget(0, 2, this);
    LstAddressList->setObjectName(QStringLiteral("LstAddressList"));
    LstAddressList->setToolTip(QStringLiteral("select the search keyword for edit or delete"));
    LstAddressList->setHorizontalHeaderLabels({QStringLiteral("KeywordId"), QStringLiteral("Search Keywords  ")});
    // The hidden first column carries the keyword id, which LoadCurrentRow reads back; the visible
    // second column carries the text.
    LstAddressList->setColumnHidden(0, true);
    LstAddressList->horizontalHeader()->setStretchLastSection(true);
    LstAddressList->verticalHeader()->hide();
    LstAddressList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstAddressList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells can't be edited in place, so a changed text has to pass the checks in CmdSave_Click.
    LstAddressList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    CmdAdd = button(this, QStringLiteral("CmdAdd"), QStringLiteral("&Add"),
                    QStringLiteral("click to add new search keyword"));
    CmdEdit = button(this, QStringLiteral("CmdEdit"), QStringLiteral("&Edit"),
                     QStringLiteral("click to edit selected search keyword"));
    CmdDelete = button(this, QStringLiteral("CmdDelete"), QStringLiteral("&Delete"),
                       QStringLiteral("click to delete selected search keyword"));
    CmdExit = button(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"), QStringLiteral("click to close window"));
    CmdSave = button(this, QStringLiteral("CmdSave"), QStringLiteral("&Save"), QStringLiteral("click to save"));
    CmdCancel = button(this, QStringLiteral("CmdCancel"), QStringLiteral("&Cancel"),
                       QStringLiteral("click to skip savng"));

    auto* buttons = new QGridLayout;
    buttons->addWidget(CmdAdd, 0, 0);
    buttons->addWidget(CmdEdit, 0, 1);
    buttons->addWidget(CmdDelete, 0, 2);
    buttons->addWidget(CmdSave, 1, 0);
    buttons->addWidget(CmdCancel, 1, 1);
    buttons->addWidget(CmdExit, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TxtKeyWord);
    layout->addWidget(LstAddressList, 1);
    layout->addLayout(buttons);
    resize(380, 420);

    connect(CmdAdd, &QPushButton::clicked, this, &FrmKeyWordMaster::CmdAdd_Click);
    connect(CmdEdit, &QPushButton::clicked, this, &FrmKeyWordMaster::CmdEdit_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmKeyWordMaster::CmdDelete_Click);
    connect(CmdExit, &QPushButton::clicked, this, &FrmKeyWordMaster::CmdExit_Click);
    connect(CmdSave, &QPushButton::clicked, this, &FrmKeyWordMaster::CmdSave_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmKeyWordMaster::CmdCancel_Click);
    // Refilling the table also changes the current cell. The flag keeps half-filled rows from
    // being loaded into the text box.
    connect(LstAddressList, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_filling) LoadCurrentRow();
    });

    try {
        ApplyFormStyle(this);
        SelectedKeywordId = 0;
        // The order matters: the refill selects the first row silently, LoadCurrentRow then takes
        // over its id and text, and the last call puts the dialog into browse mode.
        FunRefresghDatasourcelist();
        LoadCurrentRow();
        FunFldLockUnlock(true);
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// Passing true gives browse mode: the text is read-only, the list and its commands work, and Save
// and Cancel are off. Passing false reverses all of this. With the list disabled during editing,
// the user can't pick another row and so change SelectedKeywordId before saving.
void FrmKeyWordMaster::FunFldLockUnlock(bool locked)
{
    try {
        TxtKeyWord->setReadOnly(locked);
        LstAddressList->setEnabled(locked);
        for (QPushButton* b : {CmdAdd, CmdEdit, CmdDelete, CmdExit}) b->setEnabled(locked);
        CmdSave->setEnabled(!locked);
        CmdCancel->setEnabled(!locked);
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmKeyWordMaster::FunRefresghDatasourcelist()
{
    try {
        zk::DoEvents();
        // Raised before the table is touched, since emptying it can already change the current
        // cell.
        m_filling = true;
        // Read before the table is cleared, so a failing query leaves the old rows on display.
        const QList<KeywordRow> rows = AllKeywords();
        LstAddressList->clearContents();
        LstAddressList->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            // The table takes ownership of the items.
            LstAddressList->setItem(r, 0, new QTableWidgetItem(QString::number(rows.at(r).id)));
            LstAddressList->setItem(r, 1, new QTableWidgetItem(rows.at(r).name));
        }
        // Column 1 is used because column 0 is hidden. An empty list gets no current cell, and
        // LoadCurrentRow then clears the text box.
        if (!rows.isEmpty()) LstAddressList->setCurrentCell(0, 1);
        m_filling = false;
        zk::DoEvents();
    } catch (...) {
        // Lowered on failure too; otherwise later row changes would no longer reach the text box.
        m_filling = false;
        ReportError(kLabel, false);
    }
}

void FrmKeyWordMaster::LoadCurrentRow()
{
    try {
        // Starts from 0 so that no earlier id survives when there is no usable row. For a row
        // holding "12" and "Oak", the id becomes 12 and the box shows Oak; with current row -1 the
        // id stays 0 and the box is cleared.
        SelectedKeywordId = 0;
        const int row = LstAddressList->currentRow();
        const QString id = row >= 0 && LstAddressList->item(row, 0) ? LstAddressList->item(row, 0)->text() : QString();
        if (!id.isEmpty()) {
            SelectedKeywordId = id.toInt();
            TxtKeyWord->setText(LstAddressList->item(row, 1) ? LstAddressList->item(row, 1)->text() : QString());
        } else {
            TxtKeyWord->clear();
        }
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmKeyWordMaster::CmdAdd_Click()
{
    // Id 0 marks the entry as new, and CmdSave_Click hands it on to StoreKeyword.
    SelectedKeywordId = 0;
    TxtKeyWord->clear();
    FunFldLockUnlock(false);
    TxtKeyWord->setFocus();
}

void FrmKeyWordMaster::CmdEdit_Click()
{
    // Unlike Add, this keeps the id and text of the current row, so saving applies to that
    // keyword.
    FunFldLockUnlock(false);
    TxtKeyWord->setFocus();
}

void FrmKeyWordMaster::CmdCancel_Click()
{
    SelectedKeywordId = 0;
    TxtKeyWord->clear();
    FunFldLockUnlock(true);
    // The refill selects the first row, so after cancelling the first keyword is shown and not the
    // one being edited. The typed text is dropped.
    FunRefresghDatasourcelist();
    LoadCurrentRow();
}

void FrmKeyWordMaster::CmdSave_Click()
{
    try {
        // The cleaned text goes back into the box, so the user sees exactly what is checked and
        // stored.
        if (!TxtKeyWord->text().trimmed().isEmpty()) TxtKeyWord->setText(CleanTypedText(TxtKeyWord->text()));
        const QString text = TxtKeyWord->text();
        // Tested after the cleaning, whose result counts. Both refusals return with edit mode
        // still on and the text kept, so the user can correct it.
        if (text.isEmpty()) {
            uniqueKeywordMessage();
            return;
        }
        if (KeywordNameTaken(text, SelectedKeywordId)) {
            uniqueKeywordMessage();
            return;
        }
        StoreKeyword(SelectedKeywordId, text);
        // Reached only after StoreKeyword returned normally. If it throws, the id, the text and
        // edit mode remain and the user can try again.
        SelectedKeywordId = 0;
        FunFldLockUnlock(true);
        FunRefresghDatasourcelist();
        LoadCurrentRow();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmKeyWordMaster::CmdDelete_Click()
{
    try {
        // Any answer other than Yes leaves the keyword alone.
        if (zk::MsgBox(QStringLiteral("Are you sure to delete selected keyword? Upon deletion, keyword will be removed "
                                      "from all products as well. Click Yes to delete and No to skip deletion"),
                       zk::MsgButtons::YesNo, zk::MsgIcon::Critical) != zk::MsgResult::Yes)
            return;
        RemoveKeyword(SelectedKeywordId);
        // The deleted row may still be current, so the list is read again and the first remaining
        // row is loaded, which also replaces the deleted id.
        FunRefresghDatasourcelist();
        LoadCurrentRow();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmKeyWordMaster::CmdExit_Click()
{
    // Nothing is left to store here: saved changes are already in the database, and the button is
    // disabled in edit mode.
    reject();
}
