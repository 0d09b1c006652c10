#pragma once
// "Create New Category / Sub Category for eKalto Catalog": the creation dialog
// of the category window. Cleans and checks name, code and begin number and
// hands them to FrmCategory::Add_Cat through its public fields.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class FrmCategory;

class FrmAdOption : public QDialog {
    Q_OBJECT
public:
    // `owner`: the category window whose Add_Cat creates the category and whose
    // selected node is the reference for the two levels.
    explicit FrmAdOption(FrmCategory* owner, QWidget* parent = nullptr);

    // Handed to Add_Cat.
    QString VcatName;
    QString Vcode;
    qint32 VCNum = 0;
    bool IsParent = false;

    QLineEdit* TxtChapName = nullptr;
    QLineEdit* TxtCode = nullptr;
    QLineEdit* TxtCodeNum = nullptr;
    QRadioButton* Optadd[2] = {nullptr, nullptr};
    QPushButton* SSCmdOk = nullptr;
    QPushButton* SSCmdCancel = nullptr;
    QLabel* LblChapName = nullptr;

    // Create was refused (the dialog stays open) or handed over.
    bool handedOver() const { return m_handedOver; }

public slots:
    void SSCmdOk_Click();
    void SSCmdCancel_Click();
    void TxtChapName_LostFocus();
    void TxtCodeNum_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrmCategory* m_owner;
    bool m_handedOver = false;
    bool m_filtering = false;
    bool m_checkingName = false;
};
