#pragma once
// "Confidential Catalog Items ": switches the classified view on for all
// customers or one, after any user's password.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace zk { class XArray; }

class FrmClass : public QDialog {
    Q_OBJECT
public:
    explicit FrmClass(QWidget* parent = nullptr);

    QRadioButton* OptAll = nullptr;
    QRadioButton* OptSingle = nullptr;
    QComboBox* CmbCustomer = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* TxtPass = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    zk::XArray* XrrCustomer = nullptr;   // name, CustomerId; rows from 0

    // The customer chosen in CmbCustomer (0 when none).
    int ChosenCustomerId() const;

public slots:
    void Form_Load();
    void OptAll_Click();
    void OptSingle_Click();
    void CmdOk_Click();
    void CmdCancel_Click();
};

// True when `password` (lower-cased as typed) is the password of some user of HUsers.
bool AnyUserPassword(const QString& password);
