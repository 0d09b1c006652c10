#pragma once
// "   Search Keywords": the master list of search keywords.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

class FrmKeyWordMaster : public QDialog {
    Q_OBJECT
public:
    explicit FrmKeyWordMaster(QWidget* parent = nullptr);

    // Browse mode (true) or edit mode (false).
    void FunFldLockUnlock(bool locked);
    // Reloads the list from the database.
    void FunRefresghDatasourcelist();

    int SelectedKeywordId = 0;

    QLineEdit* TxtKeyWord = nullptr;
    QTableWidget* LstAddressList = nullptr;
    QPushButton* CmdAdd = nullptr;
    QPushButton* CmdEdit = nullptr;
    QPushButton* CmdDelete = nullptr;
    QPushButton* CmdExit = nullptr;
    QPushButton* CmdSave = nullptr;
    QPushButton* CmdCancel = nullptr;

public slots:
    void CmdAdd_Click();
    void CmdEdit_Click();
    void CmdDelete_Click();
    void CmdExit_Click();
    void CmdSave_Click();
    void CmdCancel_Click();
    void LoadCurrentRow();

private:
    bool m_filling = false;
};
