#pragma once
// "Export to Excel": the spreadsheet program's only window. Browse proposes
// the workbook's path in the chosen folder, OK runs the export and closes the
// window, Cancel closes it.
#include "platform/FormBuilder.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class FrmDCatlog : public QDialog {
    Q_OBJECT
public:
    explicit FrmDCatlog(QWidget* parent = nullptr);

    QLineEdit* TxtFilePath = nullptr;
    QPushButton* SSCommand1 = nullptr;
    QPushButton* SSCmdGO = nullptr;
    QPushButton* CmdCancel = nullptr;

    void SSCommand1_Click();
    void SSCmdGO_Click();
    void CmdCancel_Click();

    // True while the export runs (the buttons are disabled meanwhile).
    bool isRunning() const { return m_running; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    zk::FormBuilder m_form;
    bool m_running = false;
};
