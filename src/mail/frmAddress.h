#pragma once
// The newsletter chain's first two windows: the address book "Email Address
// Book" (recipients) and the attachment chooser "Mail Attachments"; the second
// shows the mail editor (FrmEditor).
#include "platform/XArray.h"

#include <QDialog>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

class frmAddress : public QDialog {
    Q_OBJECT
public:
    explicit frmAddress(QWidget* parent = nullptr);

    // Buttons 0 Add, 1 Delete, 2 Edit, 3 Next, 4 Cancel and exit, 5 Select all,
    // 6 Save, 7 Cancel.
    void CmdS_Click(int index);
    QPushButton* CmdS(int index) const { return m_buttons.at(size_t(index)); }
    QTableView* LstAddressList() const { return m_list; }
    QLineEdit* txtname() const { return m_name; }
    QLineEdit* txtAddress() const { return m_address; }
    zk::XArray& addresses() { return m_table; }
    QString recipients() const { return m_recipients; }
    bool addMode() const { return m_addMode; }
    bool editMode() const { return m_editMode; }

    // Tests replace the attachment chooser: gets the recipient list; returns
    // true when the chain finished (the address book closes).
    static void SetNextHook(std::function<bool(const QString& recipients)> hook);

private:
    void fillList(bool first = false);
    void showCurrentRow();
    void setInputMode(bool input);
    void lockBoxes(bool locked);
    int currentRow() const;

    zk::XArray m_table;
    QTableView* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    std::array<QPushButton*, 8> m_buttons{};
    bool m_addMode = false;
    bool m_editMode = false;
    QString m_recipients;
};

class FrmAddAttach : public QDialog {
    Q_OBJECT
public:
    explicit FrmAddAttach(QWidget* parent = nullptr);

    QString RecipAddresses;

    // Buttons 0 Add a file, 1 Remove unticked, 2 Remove all, 3 Next, 4 Cancel, 5 Back.
    void CmdActions_Click(int index);
    zk::XArray& attachments() { return m_table; }
    QTableWidget* TDBGrid1() const { return m_grid; }
    // True when the user finished or cancelled (the address book closes too).
    bool chainEnded() const { return m_chainEnded; }
    // Shows the table in the grid again.
    void rebind();

    // Tests replace the editor: gets the attachment table and recipients.
    static void SetEditorHook(std::function<void(const zk::XArray& attachments, const QString& recipients)> hook);

private:
    zk::XArray m_table;
    QTableWidget* m_grid = nullptr;
    bool m_chainEnded = false;
    bool m_binding = false;
};
