#pragma once
// The login window: secured mode (user name and password), guest mode, the
// integrity-check request, exit, and the restore of a backup.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);

    QLineEdit* txtUsername = nullptr;
    QLineEdit* txtPwd = nullptr;
    QCheckBox* CheDataIntegrity = nullptr;
    QPushButton* CmdOperations[3] = {nullptr, nullptr, nullptr};   // 0 secured, 1 exit, 2 guest
    QPushButton* CmdRestore = nullptr;

    // True after the exit button or a completed restore: the program ends.
    bool EndRequested() const { return m_endRequested; }

    // Handlers (tests call them directly).
    void Form_Load();
    void Form_Activate();
public slots:
    void CmdOperations_Click(int index);
    void CmdRestore_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void unloadWindow();
    bool m_loaded = false;
    bool m_endRequested = false;
};

// The restore itself (RestoreBackupFolder) lives in core/BackupRestore.h.
#include "core/BackupRestore.h"
