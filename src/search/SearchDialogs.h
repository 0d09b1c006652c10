#pragma once
// The two search dialogs of the search window: the multi-word search
// "FrmMSearch" and the advanced search "FrmASearch". Go hands the search to
// the search window's Fill_Thumbs and closes the dialog.
#include "search/SearchQueries.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class frmMainSearch;
namespace zk { class XArray; }

class FrmMSearch : public QDialog {
    Q_OBJECT
public:
    explicit FrmMSearch(frmMainSearch* target, QWidget* parent = nullptr);

    QTableView* GrdSearch = nullptr;
    zk::XArray* Words = nullptr;     // one column, rows from 0
    QPushButton* CmdGo = nullptr;
    QPushButton* CmdClear = nullptr;
    QPushButton* CmdClose = nullptr;

    QStringList WordList() const;
    void SetWords(const QStringList& words);
    void CmdGo_Click();
    void CmdClear_Click();
    void DeleteCurrentRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmMainSearch* m_target;
};

class FrmASearch : public QDialog {
    Q_OBJECT
public:
    explicit FrmASearch(frmMainSearch* target, QWidget* parent = nullptr);

    QComboBox* Field(int row) const { return m_field[row - 1]; }        // rows 1-5 (Combo1-Combo5)
    QComboBox* Operator(int row) const { return m_op[row - 1]; }        // Combo6-Combo10
    QLineEdit* Text(int row) const { return m_text[row - 1]; }          // TxtSearch1-5
    QGroupBox* JoinFrame(int row) const { return m_join[row - 2]; }     // rows 2-5: between row-1 and row
    QRadioButton* JoinAnd(int row) const { return m_and[row - 2]; }
    QRadioButton* JoinOr(int row) const { return m_or[row - 2]; }
    QPushButton* CmdGo = nullptr;
    QPushButton* CmdClear = nullptr;
    QPushButton* CmdClose = nullptr;

    void ChooseField(int row, const QString& field);
    void ChooseOperator(int row, SearchOperator op);
    SearchOperator OperatorOf(int row) const;
    // The criteria of the rows that take part (row 1 always; rows 2-5 when
    // their field list and text box are shown).
    QList<SearchCriterion> Criteria() const;
    void CmdGo_Click();
    void CmdClear_Click();

private:
    void FieldClicked(int row);
    void OperatorClicked(int row);
    void TextChanged(int row);
    void ChooseAll();
    bool FunSearchChk(int row);

    frmMainSearch* m_target;
    QComboBox* m_field[5] = {};
    QComboBox* m_op[5] = {};
    QLineEdit* m_text[5] = {};
    QGroupBox* m_join[4] = {};
    QRadioButton* m_and[4] = {};
    QRadioButton* m_or[4] = {};
    bool m_checking = false;
};
