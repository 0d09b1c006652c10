/*
 * Runs the two search dialogs and passes what they find to the search window's Fill_Thumbs. The
 * multi-word dialog keeps its words in a one-column grid model, turns them into a list and hands
 * over the ids found. The advanced dialog has five rows of field, operator and text, of which
 * later rows appear as earlier ones are filled; the rows in use become criteria, are checked, and
 * are handed over as an SQL statement with its parameters. Handlers catch their own exceptions and
 * report them. Without a target window, Go just closes the dialog.
 */
#include "search/SearchDialogs.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"
#include "search/FrmMainSearch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// Multi-word search

FrmMSearch::FrmMSearch(frmMainSearch* target, QWidget* parent) : QDialog(parent ? parent : target), m_target(target)
{
    setObjectName(QStringLiteral("FrmMSearch"));
    setWindowTitle(QStringLiteral("Multiple Criterion Search (Random Search) "));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Fill multiple search criterion on all products"), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    Words = new zk::XArray(this);
    Words->SetEditable(true);
    GrdSearch = new QTableView(this);
    GrdSearch->setObjectName(QStringLiteral("GrdSearch"));
    GrdSearch->setModel(Words);
    GrdSearch->horizontalHeader()->setStretchLastSection(true);
    // The filter sees Delete when the table itself has the focus; while a cell is being edited the
    // key goes to the cell's editor and removes text there.
    GrdSearch->installEventFilter(this);
    layout->addWidget(GrdSearch);
    auto* row = new QHBoxLayout;
    CmdGo = new QPushButton(QStringLiteral("&Go"), this);
    CmdGo->setObjectName(QStringLiteral("CmdGo"));
    CmdGo->setToolTip(QStringLiteral("click to start search"));
    CmdClear = new QPushButton(QStringLiteral("&Clear"), this);
    CmdClear->setObjectName(QStringLiteral("CmdClear"));
    CmdClear->setToolTip(QStringLiteral("click to clear search criterion list"));
    CmdClose = new QPushButton(QStringLiteral("E&xit"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setToolTip(QStringLiteral("click to close window"));
    row->addStretch(1);
    row->addWidget(CmdGo);
    row->addWidget(CmdClear);
    row->addWidget(CmdClose);
    layout->addLayout(row);
    connect(CmdGo, &QPushButton::clicked, this, [this] { CmdGo_Click(); });
    connect(CmdClear, &QPushButton::clicked, this, [this] { CmdClear_Click(); });
    connect(CmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Typing into the last row opens a new empty row below it.
    connect(Words, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& index) {
        // Only a filled last row adds another. Clearing that row, or editing one above it, leaves
        // the row count alone, so at most one new row follows each word typed at the end.
        if (index.row() == Words->rowCount() - 1 && !Words->data(index).toString().isEmpty())
            Words->AppendRow({QString()});
    });
    try {
        ApplyFormStyle(this);
        // Leaves one empty row to type into; without a last row the list could not grow by typing.
        CmdClear_Click();
    } catch (...) {
        ReportError(QStringLiteral("FrmMSearch"), false);
    }
    resize(420, 360);
}

void FrmMSearch::SetWords(const QStringList& words)
{
    Words->Clear();
    // Both bounds are inclusive: three words give rows 0 to 2 and the single column 0.
    Words->ReDim(0, int(words.size()) - 1, 0, 0);
    for (int i = 0; i < words.size(); ++i)
        Words->SetValue(i, 0, words[i]);
    Words->SetCaption(0, QStringLiteral("Search Criterion"));
    Words->ReBind();
}

// Reads the words in the order of the model's rows. At most one trailing empty word is dropped,
// and a lone empty word stays, because an empty list means something else to the search:
// MultiWordSearch then lists every unflagged product that has a category. So "a", "" becomes "a",
// while "" alone stays "".
QStringList FrmMSearch::WordList() const
{
    QStringList words;
    // TableRow turns a row of the model into a row of the array, as DeleteCurrentRow also does.
    for (int i = 0; i < Words->rowCount(); ++i)
        words << Words->Value(Words->TableRow(i), 0).toString();
    // The empty row that typing opened below the last word is no word.
    if (words.size() > 1 && words.last().isEmpty())
        words.removeLast();
    return words;
}

void FrmMSearch::CmdClear_Click()
{
    try {
        SetWords({QString()});
    } catch (...) {
        ReportError(QStringLiteral("CmdClear_Click"), false);
    }
}

void FrmMSearch::DeleteCurrentRow()
{
    try {
        // The index is invalid when no cell is current; then no row is deleted.
        const QModelIndex current = GrdSearch->currentIndex();
        if (current.isValid())
            Words->DeleteRows(Words->TableRow(current.row()), 1);
        Words->ReBind();
    } catch (...) {
        ReportError(QStringLiteral("GrdSearch_KeyDown"), false);
    }
}

bool FrmMSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GrdSearch && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteCurrentRow();
        // Returning true stops the key here, so the table does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Works in two stages. If collecting the words fails, the error is reported and the dialog stays
// open. Once the words are there, the dialog closes whatever the search does.
void FrmMSearch::CmdGo_Click()
{
    QStringList words;
    try {
        // A word being typed is committed first (its editor loses the focus).
        if (QWidget* editing = GrdSearch->focusWidget(); editing && editing != GrdSearch && GrdSearch->isAncestorOf(editing))
            CmdGo->setFocus();
        words = WordList();
    } catch (...) {
        ReportError(QStringLiteral("CmdGo_Click"), false);
        return;
    }
    // Hidden before the search, so that the dialog does not cover the search window while the
    // thumbnails are filled.
    hide();
    if (m_target) {
        try {
            m_target->Fill_Thumbs(MultiWordSearchIds(words));
        } catch (...) {
            ReportError(QStringLiteral("CmdGo_Click"), false);
        }
    }
    accept();
}

// ---------------------------------------------------------------------------
// Advanced search

namespace {
// The order matters: an entry's position plus one is its SearchOperator value, so ">=" at position
// 4 has value 5. ResetOperator relies on the same numbers: values 1 to 3 are for text fields, 5 to
// 7 for Price, and "=" with value 4 is accepted by both.
const char* const kOperators[] = {"Exact Search (=)", "Any Word", "Not Containing", "=", ">=", "<=", "<>"};
}

FrmASearch::FrmASearch(frmMainSearch* target, QWidget* parent) : QDialog(parent ? parent : target), m_target(target)
{
    setObjectName(QStringLiteral("FrmASearch"));
    setWindowTitle(QStringLiteral("Advanced Search"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout(this);
    // These names and the m_join, m_and and m_or arrays start at row 2, since row 1 has nothing
    // before it to be joined to; row r uses index r - 2.
    static const char* const joinFrames[] = {"SSFrame2", "SSFrame1", "SSFrame4", "SSFrame3"};
    static const char* const andNames[] = {"Opt2(3)", "Opt1(0)", "Opt1(5)", "Opt1(3)"};
    static const char* const orNames[] = {"Opt2(2)", "Opt1(1)", "Opt1(4)", "Opt1(2)"};
    int line = 0;
    for (int r = 1; r <= 5; ++r) {
        if (r >= 2) {
            auto* frame = new QGroupBox(this);
            frame->setObjectName(QString::fromLatin1(joinFrames[r - 2]));
            auto* fl = new QHBoxLayout(frame);
            fl->setContentsMargins(4, 0, 4, 0);
            m_and[r - 2] = new QRadioButton(QStringLiteral("And"), frame);
            m_and[r - 2]->setObjectName(QString::fromLatin1(andNames[r - 2]));
            m_or[r - 2] = new QRadioButton(QStringLiteral("Or"), frame);
            m_or[r - 2]->setObjectName(QString::fromLatin1(orNames[r - 2]));
            // The two buttons share the frame as parent, so checking one clears the other; a row
            // is joined by Or until the user picks And.
            m_or[r - 2]->setChecked(true);
            fl->addWidget(m_and[r - 2]);
            fl->addWidget(m_or[r - 2]);
            m_join[r - 2] = frame;
            grid->addWidget(frame, line++, 1);
            frame->hide();
        }
        auto* field = new QComboBox(this);
        field->setObjectName(QStringLiteral("Combo%1").arg(r));
        // "All" is offered in row 1 only and must stay its first entry, because CmdClear_Click
        // selects it by index 0.
        if (r == 1)
            field->addItem(QStringLiteral("All"));
        field->addItems({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Category"),
                         QStringLiteral("Keyword"), QStringLiteral("Price")});
        // A combo box selects its first entry when it is filled, so the selection is cleared
        // afterwards; -1 means nothing chosen.
        field->setCurrentIndex(-1);
        auto* op = new QComboBox(this);
        op->setObjectName(QStringLiteral("Combo%1").arg(r + 5));
        for (int i = 0; i < 7; ++i)
            op->addItem(QString::fromLatin1(kOperators[i]), i + 1);
        op->setCurrentIndex(-1);
        auto* text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("TxtSearch%1").arg(r));
        m_field[r - 1] = field;
        m_op[r - 1] = op;
        m_text[r - 1] = text;
        grid->addWidget(field, line, 0);
        grid->addWidget(op, line, 1);
        grid->addWidget(text, line, 2);
        ++line;
        if (r > 1)
            field->hide();
        op->hide();
        text->hide();
        // activated is sent for a choice by the user and not for setCurrentIndex, so code that
        // sets a list must call the handler itself, as ChooseField and ChooseOperator do.
        // textChanged is also sent when code changes the text.
        connect(field, &QComboBox::activated, this, [this, r] { FieldClicked(r); });
        connect(op, &QComboBox::activated, this, [this, r] { OperatorClicked(r); });
        connect(text, &QLineEdit::textChanged, this, [this, r] { TextChanged(r); });
    }
    auto* buttons = new QHBoxLayout;
    CmdGo = new QPushButton(QStringLiteral("Go"), this);
    CmdGo->setObjectName(QStringLiteral("CmdGo"));
    CmdGo->setToolTip(QStringLiteral("click to start search"));
    CmdClear = new QPushButton(QStringLiteral("Clear"), this);
    CmdClear->setObjectName(QStringLiteral("CmdClear"));
    CmdClear->setToolTip(QStringLiteral("click to clear search criterion"));
    CmdClose = new QPushButton(QStringLiteral("Close"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setToolTip(QStringLiteral("click to exit from search window"));
    buttons->addStretch(1);
    buttons->addWidget(CmdGo);
    buttons->addWidget(CmdClear);
    buttons->addWidget(CmdClose);
    grid->addLayout(buttons, line, 0, 1, 3);
    connect(CmdGo, &QPushButton::clicked, this, [this] { CmdGo_Click(); });
    connect(CmdClear, &QPushButton::clicked, this, [this] { CmdClear_Click(); });
    connect(CmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // The rows keep their places while their controls are hidden, so the
    // dialog opens at its full size (7125 x 6075 twips) with row 1 on top.
    for (QWidget* w : findChildren<QWidget*>()) {
        // Has to run after all controls have been created: one added later would give up its space
        // when hidden.
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // 475 by 405 pixels.
    setMinimumSize(7125 / 15, 6075 / 15);
    try {
        ApplyFormStyle(this);
    } catch (...) {
        ReportError(QStringLiteral("FrmASearch"), false);
    }
}

void FrmASearch::ChooseField(int row, const QString& field)
{
    // A field name the list lacks, such as "All" in row 2, gives index -1, and FieldClicked then
    // does nothing.
    m_field[row - 1]->setCurrentIndex(m_field[row - 1]->findText(field));
    FieldClicked(row);
}

void FrmASearch::ChooseOperator(int row, SearchOperator op)
{
    m_op[row - 1]->setCurrentIndex(int(op) - 1);
    OperatorClicked(row);
}

// The reverse of ChooseOperator: list position 3 gives value 4, and no selection gives None.
SearchOperator FrmASearch::OperatorOf(int row) const
{
    const int index = m_op[row - 1]->currentIndex();
    return index < 0 ? SearchOperator::None : SearchOperator(index + 1);
}

// Reduces the dialog to row 1's field list, which stays visible as the way back to a search by
// field. The focus goes to Go because no input is left to fill in.
void FrmASearch::ChooseAll()
{
    for (int r = 2; r <= 5; ++r)
        m_field[r - 1]->hide();
    for (int r = 1; r <= 5; ++r)
        m_op[r - 1]->hide();
    for (int r = 1; r <= 5; ++r) {
        m_text[r - 1]->clear();
        m_text[r - 1]->hide();
    }
    for (QGroupBox* f : m_join)
        f->hide();
    CmdGo->setFocus();
}

// Picking a field opens the operator and text of the same row; the next row waits until
// TextChanged sees some text.
void FrmASearch::FieldClicked(int row)
{
    try {
        QComboBox* field = m_field[row - 1];
        if (field->currentIndex() < 0)
            return;
        // "=" suits both text and price fields, so it needs no check against the new field. An
        // operator chosen earlier for this row is lost.
        m_op[row - 1]->setCurrentIndex(3);   // "="
        if (row == 1 && field->currentText() == QLatin1String("All")) {
            ChooseAll();
            return;
        }
        m_op[row - 1]->show();
        m_text[row - 1]->show();
    } catch (...) {
        ReportError(QStringLiteral("Combo_Click"), false);
    }
}

// Puts back an operator that does not fit the field: Name with ">=" becomes Exact, Price with "Any
// Word" becomes Equal. Setting the index does not send activated, so this does not call itself
// again.
void FrmASearch::OperatorClicked(int row)
{
    const SearchOperator now = OperatorOf(row);
    const SearchOperator reset = ResetOperator(m_field[row - 1]->currentText(), now);
    if (reset != now)
        m_op[row - 1]->setCurrentIndex(int(reset) - 1);
}

// Reports the first problem found and empties the text box. The text is not trimmed here, so a box
// holding only spaces passes.
bool FrmASearch::FunSearchChk(int row)
{
    QString message;
    if (m_text[row - 1]->text().isEmpty())
        message = QStringLiteral("Fill input for search.");
    else if (m_op[row - 1]->currentIndex() < 0)
        message = QStringLiteral("Select search operater from dropdown list");
    if (message.isEmpty())
        return true;
    zk::MsgBox(message, zk::MsgButtons::OK, zk::MsgIcon::Information);
    m_text[row - 1]->clear();
    return false;
}

void FrmASearch::TextChanged(int row)
{
    // FunSearchChk may clear the text box, which sends textChanged again while the check is still
    // running; the flag ends that inner call before a second message appears.
    if (m_checking)
        return;
    m_checking = true;
    try {
        const bool ok = FunSearchChk(row);
        if (ok && row < 5) {
            // Arrays count from 0, so m_field[row] belongs to the next row: text in row 1 shows
            // m_field[1], the field of row 2, and m_join[0], the frame between them. Text of
            // spaces alone hides both again.
            const bool show = !m_text[row - 1]->text().trimmed().isEmpty();
            m_field[row]->setVisible(show);
            m_join[row - 1]->setVisible(show);
        }
    } catch (...) {
        ReportError(QStringLiteral("TxtSearch_Change"), false);
    }
    m_checking = false;
}

QList<SearchCriterion> FrmASearch::Criteria() const
{
    QList<SearchCriterion> list;
    // A row with no field chosen gets an empty name, for which AdvancedSearch adds no condition.
    auto fieldOf = [this](int r) { return m_field[r - 1]->currentIndex() < 0 ? QString() : m_field[r - 1]->currentText(); };
    // Row 1's join flag has no effect, as AdvancedSearch writes no "and" or "or" before its first
    // condition.
    list << SearchCriterion{true, fieldOf(1), OperatorOf(1), m_text[0]->text()};
    // isHidden tells whether the control itself was hidden. isVisible would be false for all rows
    // while the dialog is not on screen, and they would all be left out.
    for (int r = 2; r <= 5; ++r)
        if (!m_field[r - 1]->isHidden() && !m_text[r - 1]->isHidden())
            list << SearchCriterion{m_and[r - 2]->isChecked(), fieldOf(r), OperatorOf(r), m_text[r - 1]->text()};
    return list;
}

// "All" ignores the rows and lists every unflagged product. Otherwise the criteria are checked
// before the statement is built, because AdvancedSearch throws on a price it cannot read. After an
// exception the dialog stays open, unlike the multi-word search.
void FrmASearch::CmdGo_Click()
{
    try {
        SearchStatement s;
        if (m_field[0]->currentText() == QLatin1String("All") && m_field[0]->currentIndex() >= 0) {
            s = AdvancedSearchAll();
        } else {
            const QList<SearchCriterion> criteria = Criteria();
            const QString problem = AdvancedSearchProblem(criteria);
            if (!problem.isEmpty()) {
                zk::MsgBox(problem, zk::MsgButtons::OK, zk::MsgIcon::Information);
                return;   // the dialog stays open for the correction
            }
            s = AdvancedSearch(criteria);
        }
        if (m_target)
            m_target->Fill_Thumbs(s.sql, s.params);
        accept();
    } catch (...) {
        ReportError(QStringLiteral("CmdGo_Click"), false);
    }
}

// Returns to the "All" choice, so Go pressed right after it lists every unflagged product.
// ChooseAll is called directly because setCurrentIndex does not trigger FieldClicked.
void FrmASearch::CmdClear_Click()
{
    try {
        m_field[0]->setCurrentIndex(0);
        m_op[0]->setCurrentIndex(3);
        ChooseAll();
        for (int r = 1; r <= 5; ++r) {
            m_text[r - 1]->clear();
            m_text[r - 1]->hide();
            m_op[r - 1]->hide();
            if (r > 1)
                m_field[r - 1]->hide();
        }
    } catch (...) {
        ReportError(QStringLiteral("CmdClear_Click"), false);
    }
}
