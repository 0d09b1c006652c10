#pragma once
// The folder chooser: the user picks an existing folder; in data-folder mode
// (Nbtn) the choice becomes DataFolderPath.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class FrmFld : public QDialog {
    Q_OBJECT
public:
    explicit FrmFld(QWidget* parent = nullptr);

    // Data-folder mode, set before the window is shown.
    bool Nbtn = false;

    // Load handler (runs when the window is shown or exec()'d; tests call it).
    void Form_Load();

    QLabel* Label1 = nullptr;
    QLineEdit* TxtFolderB = nullptr;
    QPushButton* SSCommand4 = nullptr;   // browse
    QPushButton* SSCommand1 = nullptr;   // OK
    QPushButton* SSCommand2 = nullptr;   // Cancel

public slots:
    void SSCommand4_Click();
    void SSCommand1_Click();
    void SSCommand2_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_loaded = false;
};
