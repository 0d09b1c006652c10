/*
 * Declares a dialog whose fields and buttons are public pointers to child widgets, which the
 * constructor creates and Qt deletes together with the window.
 */
#pragma once
// The password change window (first row of HUsers).
#include <QDialog>

class QLineEdit;
class QPushButton;

class FrmChangePass : public QDialog {
    Q_OBJECT
public:
    explicit FrmChangePass(QWidget* parent = nullptr);

    QLineEdit* txtold = nullptr;
    QLineEdit* Txtnew = nullptr;
    QLineEdit* TxtConf = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void CmdOk_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
