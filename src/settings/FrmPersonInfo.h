#pragma once
// "Business Details and General Documents": the company's contact data and its
// FAQ and terms documents.
//
// The handlers are public so that tests drive the window without a screen.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class FrmPersonInfo : public QDialog {
    Q_OBJECT
public:
    explicit FrmPersonInfo(QWidget* parent = nullptr);

    void Form_Load();
    void OptWL_Click();
    void TxtFAQOptWL_Click();
    void CmdPath_Click();        // browse for the terms document
    void SSCommand1_Click();     // browse for the FAQ document
    bool CmdSave_Click();        // true when the window saved and closed
    void CmdCancel_Click();

private:
    void buildWindow();
    bool refuse(QWidget* focus, const QString& text);
    QString browse() const;

    QTabWidget* SSIndexTab1 = nullptr;
    QLineEdit* txtCompanyName = nullptr;
    QPlainTextEdit* txtAddress = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* TxtEmail1 = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtFax = nullptr;
    QLineEdit* TxtPerson = nullptr;
    QLineEdit* TxtWeb = nullptr;
    QLineEdit* TxtAdd2 = nullptr;
    QPlainTextEdit* TxtBriefNote = nullptr;
    QLineEdit* TxtFAQName = nullptr;
    QLineEdit* TxtBSDName = nullptr;
    QRadioButton* OptWL[2] = {};
    QLineEdit* TxtBSDPath = nullptr;
    QPushButton* CmdPath = nullptr;
    QRadioButton* TxtFAQOptWL[2] = {};
    QLineEdit* TxtFAQpath = nullptr;
    QPushButton* SSCommand1 = nullptr;
    QPushButton* CmdSave = nullptr;
    QPushButton* CmdCancel = nullptr;
};
