#pragma once
// "Unit of Measurement- UOM( i.e.  Weight)": keeps the units of measure.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class FrmUnit : public QDialog {
    Q_OBJECT
public:
    explicit FrmUnit(QWidget* parent = nullptr);
    ~FrmUnit() override;

    // Browse state (true) or edit state (false).
    void FunLockUnlock(bool locked);
    // True when the name is not acceptable (the user was told).
    bool FunValudate();
    // True when the insert or update ran.
    bool FunSaveData();

    int CurrentUnitId = 0;

    QTableWidget* TDBListFind = nullptr;
    QLineEdit* TxtBSDName = nullptr;
    QPlainTextEdit* TxtBSDDisNote = nullptr;
    QPushButton* CmdAdd = nullptr;
    QPushButton* CmdEdit = nullptr;
    QPushButton* CmdSave = nullptr;
    QPushButton* CmdCancel = nullptr;
    QPushButton* CmdDelete = nullptr;
    QPushButton* CmdRefresh = nullptr;
    QPushButton* CmdExit = nullptr;

public slots:
    void CmdAdd_Click();
    void CmdEdit_Click();
    void CmdSave_Click();
    void CmdCancel_Click();
    void CmdDelete_Click();
    void CmdRefresh_Click();
    void CmdExit_Click();
    void ShowUnitList();
    void TDBListFind_RowColChange();

protected:
    void done(int result) override;

private:
    void ClearUnitFields();
    void ShowUnitDetails();
    bool m_unloaded = false;
    bool m_filling = false;
};
