#pragma once
// "Customer Details": the customer list beside the form of one customer, with
// New, Edit, Save, Cancel, Delete, Refresh and Exit.
//
// The handlers are public so that tests drive the window without a screen.
#include "platform/XArray.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class frmCustomersMaster : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browsing, Adding, Editing };

    explicit frmCustomersMaster(QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    zk::XArray& customerRows() { return m_rows; }
    // The id of the list's current row (0 when none).
    qint64 currentCustomerId() const;

    // Handlers.
    void Form_Load();
    void Form_Activate();
    void TDBLCustomer_RowColChange();
    void cmdAdd_Click();
    void cmdEdit_Click();
    bool cmdUpdate_Click();     // true when the save ran (validation passed)
    void cmdCancel_Click();
    void cmdRefresh_Click();
    void cmdDelete_Click();
    void cmdClose_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildWindow();
    void FillCustomerList();
    void ShowCustomer();
    void ClearFields();
    bool ValidateCustomer();    // true when it refused
    void SaveCustomer();
    void DeleteCustomer();
    void EnableButtons(bool on);
    void LockFields(bool locked);
    void EnableCustomerList(bool on);
    int currentRow() const;     // XArray row, -1 when none

    Mode m_mode = Mode::Browsing;
    bool m_activated = false;
    zk::XArray m_rows;

    QTableView* TDBLCustomer = nullptr;
    QLineEdit* TxtCustName = nullptr;
    QLineEdit* TxtAdd1 = nullptr;
    QLineEdit* TxtAdd2 = nullptr;
    QLineEdit* TxtCity = nullptr;
    QLineEdit* TxtZip = nullptr;
    QLineEdit* TxtCountry = nullptr;
    QLineEdit* TxtPhone = nullptr;
    QLineEdit* TxtFax = nullptr;
    QLineEdit* TxtEmail = nullptr;
    QPlainTextEdit* TxtComments = nullptr;
    QList<QWidget*> m_fields;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdClose = nullptr;
};
