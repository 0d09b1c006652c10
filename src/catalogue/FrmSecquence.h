#pragma once
// "Product Display Sequence Setting": renumbers the display sequence of every
// product by a criterion and a direction.
#include <QDialog>

class QPushButton;
class QRadioButton;

class FrmSecquence : public QDialog {
    Q_OBJECT
public:
    explicit FrmSecquence(QWidget* parent = nullptr);

    int Criterion = 0;

    QRadioButton* OptOrderby[4] = {nullptr, nullptr, nullptr, nullptr};
    QRadioButton* OptOrder[2] = {nullptr, nullptr};
    QPushButton* CmdProcess = nullptr;
    QPushButton* CmdCancel = nullptr;

public slots:
    void CmdProcess_Click();
    void CmdCancel_Click();
};
