/*
 * Keeps the units of measure, with a list on the left and the selected unit's name and note on the
 * right. The window is either in browse state, with the fields read-only, or in edit state, and
 * FunLockUnlock switches between them. CurrentUnitId links the parts: moving in the list sets it,
 * Add sets it to 0 for a new unit, and Edit, Save and Delete act on it. After a save, a cancel or
 * a delete the list is read again through ShowUnitList, which selects the first row and loads its
 * details.
 */
#include "catalogue/FrmUnit.h"

#include "catalogue/Units.h"
#include "platform/ErrModule.h"
#include "platform/FormBuilder.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kLabel = QStringLiteral("FrmUnit");

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the name
    // field would then click one of them.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

FrmUnit::FrmUnit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmUnit"));
    setWindowTitle(QStringLiteral("Unit of Measurement- UOM( i.e.  Weight)"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    TDBListFind = new QTableWidget(0, 2, this);
    TDBListFind->setObjectName(QStringLiteral("TDBListFind"));
    TDBListFind->setHorizontalHeaderLabels({QStringLiteral("UOM List"), QStringLiteral("Id")});
    // The hidden column carries the unit's id as text; TDBListFind_RowColChange reads it back to
    // learn which unit a row stands for.
    TDBListFind->setColumnHidden(1, true);
    TDBListFind->horizontalHeader()->setStretchLastSection(true);
    TDBListFind->verticalHeader()->hide();
    TDBListFind->setSelectionBehavior(QAbstractItemView::SelectRows);
    TDBListFind->setSelectionMode(QAbstractItemView::SingleSelection);
    TDBListFind->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* lblName = new QLabel(QStringLiteral("&Name(*)"), this);
    TxtBSDName = new QLineEdit(this);
    TxtBSDName->setObjectName(QStringLiteral("TxtBSDName"));
    TxtBSDName->setToolTip(QStringLiteral("fill unique UOM"));
    lblName->setBuddy(TxtBSDName);
    auto* lblNote = new QLabel(QStringLiteral("Note"), this);
    TxtBSDDisNote = new QPlainTextEdit(this);
    TxtBSDDisNote->setObjectName(QStringLiteral("TxtBSDDisNote"));
    TxtBSDDisNote->setTabChangesFocus(true);
    TxtBSDDisNote->setToolTip(QStringLiteral("fill notes, if any"));

    CmdAdd = button(this, QStringLiteral("CmdAdd"), QStringLiteral("&Add"), QStringLiteral("click to add new UOM"));
    CmdEdit = button(this, QStringLiteral("CmdEdit"), QStringLiteral("&Edit"),
                     QStringLiteral("click to edit selected UOM"));
    CmdSave = button(this, QStringLiteral("CmdSave"), QStringLiteral("&Save"), QStringLiteral("click to save"));
    CmdCancel = button(this, QStringLiteral("CmdCancel"), QStringLiteral("&Cancel"),
                       QStringLiteral("click to skip saving"));
    CmdDelete = button(this, QStringLiteral("CmdDelete"), QStringLiteral("&Delete"),
                       QStringLiteral("click to delete selected UOM"));
    CmdRefresh = button(this, QStringLiteral("CmdRefresh"), QStringLiteral("&Refresh"),
                        QStringLiteral("click to refresh UOM List "));
    CmdExit = button(this, QStringLiteral("CmdExit"), QStringLiteral("E&xit"), QStringLiteral("click to exit "));

    auto* fields = new QGridLayout;
    fields->addWidget(lblName, 0, 0);
    fields->addWidget(TxtBSDName, 0, 1);
    fields->addWidget(lblNote, 1, 0, Qt::AlignTop);
    fields->addWidget(TxtBSDDisNote, 1, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    auto* buttons = new QGridLayout;
    buttons->addWidget(CmdAdd, 0, 0);
    buttons->addWidget(CmdEdit, 0, 1);
    buttons->addWidget(CmdSave, 0, 2);
    buttons->addWidget(CmdCancel, 0, 3);
    buttons->addWidget(CmdDelete, 1, 0);
    buttons->addWidget(CmdRefresh, 1, 1);
    buttons->addWidget(CmdExit, 1, 3);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(TDBListFind, 1);
    layout->addLayout(right, 2);
    resize(620, 300);

    connect(CmdAdd, &QPushButton::clicked, this, &FrmUnit::CmdAdd_Click);
    connect(CmdEdit, &QPushButton::clicked, this, &FrmUnit::CmdEdit_Click);
    connect(CmdSave, &QPushButton::clicked, this, &FrmUnit::CmdSave_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmUnit::CmdCancel_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmUnit::CmdDelete_Click);
    connect(CmdRefresh, &QPushButton::clicked, this, &FrmUnit::CmdRefresh_Click);
    connect(CmdExit, &QPushButton::clicked, this, &FrmUnit::CmdExit_Click);
    // Filling the table can move the current cell as well. m_filling holds the handler back then,
    // so that it does not load details from a half-filled table.
    connect(TDBListFind, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_filling) TDBListFind_RowColChange();
    });

    try {
        ApplyFormStyle(this);
        // Creates the multimedia folder with any missing parents; mkpath also succeeds when the
        // folder is already there. Without a data folder the step is skipped.
        if (!DataFolderPath.isEmpty()) QDir().mkpath(zk::JoinPath(DataFolderPath, DataNames::Multimedia));
        FunLockUnlock(true);
        ShowUnitList();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

FrmUnit::~FrmUnit() = default;

// The list is disabled during editing because a change of row would reload the fields over the
// typed text and point CurrentUnitId at another unit. Save and Cancel are enabled exactly when the
// other five buttons are not.
void FrmUnit::FunLockUnlock(bool locked)
{
    TxtBSDName->setReadOnly(locked);
    TxtBSDDisNote->setReadOnly(locked);
    TDBListFind->setEnabled(locked);
    for (QPushButton* b : {CmdAdd, CmdEdit, CmdDelete, CmdRefresh, CmdExit}) b->setEnabled(locked);
    CmdSave->setEnabled(!locked);
    CmdCancel->setEnabled(!locked);
}

void FrmUnit::ShowUnitList()
{
    try {
        m_filling = true;
        const QList<UnitRow> units = AllUnits();
        TDBListFind->clearContents();
        TDBListFind->setRowCount(int(units.size()));
        for (int r = 0; r < units.size(); ++r) {
            TDBListFind->setItem(r, 0, new QTableWidgetItem(units.at(r).name.trimmed()));
            TDBListFind->setItem(r, 1, new QTableWidgetItem(QString::number(units.at(r).id)));
        }
        m_filling = false;
        if (!units.isEmpty()) TDBListFind->setCurrentCell(0, 0);
        // Called directly because setCurrentCell emits nothing when the first cell is already
        // current, and because an empty list has no cell to select but must still clear the
        // fields.
        TDBListFind_RowColChange();
    } catch (...) {
        // The flag must be dropped on failure too, or later moves in the list would no longer load
        // any details.
        m_filling = false;
        ReportError(kLabel, false);
    }
}

void FrmUnit::TDBListFind_RowColChange()
{
    try {
        ClearUnitFields();
        const int row = TDBListFind->currentRow();
        if (row >= 0 && TDBListFind->item(row, 1) && !TDBListFind->item(row, 1)->text().isEmpty())
            CurrentUnitId = TDBListFind->item(row, 1)->text().toInt();
        ShowUnitDetails();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmUnit::ClearUnitFields()
{
    TxtBSDName->clear();
    zk::SetStoredText(TxtBSDDisNote, QString());
}

// Reads the unit from the database by CurrentUnitId, since the list holds just the trimmed name
// and the id, not the note. A unit that has gone from the table since the list was filled leaves
// both fields blank.
void FrmUnit::ShowUnitDetails()
{
    if (TDBListFind->currentRow() < 0) return;
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select UnitofM, Desctiption from TblUnitOfMeasure where Id = ?"), {CurrentUnitId});
    if (rs.eof()) {
        ClearUnitFields();
        return;
    }
    TxtBSDName->setText(rs.text(QStringLiteral("UnitofM")));
    zk::SetStoredText(TxtBSDDisNote, rs.text(QStringLiteral("Desctiption")));
}

void FrmUnit::CmdAdd_Click()
{
    FunLockUnlock(false);
    ClearUnitFields();
    // With 0 in place of the id of the row still highlighted in the list, saving does not write
    // over that unit.
    CurrentUnitId = 0;
    TxtBSDName->setFocus();
}

void FrmUnit::CmdEdit_Click()
{
    // With no unit loaded there is nothing to edit, and the edit state would lead to saving a new
    // unit instead.
    if (CurrentUnitId == 0) return;
    FunLockUnlock(false);
    TxtBSDName->setFocus();
}

// Note the sense of the result: true stops the save. A name of blanks only is refused before
// UnitNameTaken is asked, and blank and taken names get the same message.
bool FrmUnit::FunValudate()
{
    const QString name = TxtBSDName->text();
    if (name.trimmed().isEmpty() || UnitNameTaken(name, CurrentUnitId)) {
        zk::MsgBox(QStringLiteral("Fill UOM title/name"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        TxtBSDName->setFocus();
        return true;
    }
    return false;
}

// Catches its own errors and returns false, so that CmdSave_Click stops before locking the fields
// and the typed text stays there for another try.
bool FrmUnit::FunSaveData()
{
    try {
        StoreUnit(CurrentUnitId, TxtBSDName->text(), zk::StoredText(TxtBSDDisNote));
        return true;
    } catch (...) {
        ReportError(kLabel, false);
        return false;
    }
}

void FrmUnit::CmdSave_Click()
{
    try {
        if (FunValudate()) return;
        if (!FunSaveData()) return;
        FunLockUnlock(true);
        // The id is finished with once the unit is stored; ShowUnitList then sets it from the
        // first row, which need not be the unit just saved.
        CurrentUnitId = 0;
        ShowUnitList();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// The typed text is not put back by hand: reloading the list fills the fields again from the
// database.
void FrmUnit::CmdCancel_Click()
{
    FunLockUnlock(true);
    CurrentUnitId = 0;
    ShowUnitList();
}

// The checks run in a fixed order: in use, system record, still present, confirmed. A system unit
// that is in use therefore gets the message about products, not the one about system records.
void FrmUnit::CmdDelete_Click()
{
    try {
        if (UnitInUse(CurrentUnitId)) {
            zk::MsgBox(QStringLiteral("Selected UOM is in use for one or more products. First, modify UOM in "
                                      "respective products and then delete seleced UOM"),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        // Ids 1 to 3 are kept for good, so 3 is refused and 4 may go on. An id of 0, meaning no
        // unit, is stopped here as well.
        if (CurrentUnitId <= 3) {
            zk::MsgBox(QStringLiteral("you can not delete system generated record."), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical);
            return;
        }
        // If the unit has already gone from the table, no question is asked and the list is simply
        // read again.
        if (!DbConnection.query(QStringLiteral("select Id from TblUnitOfMeasure where Id = ?"), {CurrentUnitId})
                 .isEmpty()) {
            if (zk::MsgBox(QStringLiteral("Are you sure to delete seleced UOM"), zk::MsgButtons::YesNo,
                           zk::MsgIcon::Critical) != zk::MsgResult::Yes)
                return;
            RemoveUnit(CurrentUnitId);
        }
        ShowUnitList();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmUnit::CmdRefresh_Click()
{
    ShowUnitList();
}

void FrmUnit::CmdExit_Click()
{
    reject();
}

// The Exit button, Esc and the title bar's close button all end up here through reject, which
// makes it the one place for work on closing. The flag is set before EnsureDefaultUnit runs, so
// that call is made once per window even if it fails, and an error does not keep the window open.
void FrmUnit::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        try {
            EnsureDefaultUnit();
        } catch (...) {
            ReportError(kLabel, false);
        }
    }
    QDialog::done(result);
}
