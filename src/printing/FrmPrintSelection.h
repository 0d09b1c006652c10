#pragma once
// "FrmPrintSelection", the print wizard: step I the source of the products,
// step II the chosen products, the border and the layout, step III the fields
// to print. Finish runs the page writer (FrmProgressPrintImage) and leaves
// PrintWizardFinished set when pages were written.
#include "printing/CatalogWriter.h"
#include "printing/ProductPicker.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace printing {


class FrmPrintSelection : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrintSelection(QWidget* parent = nullptr);

    QTabWidget* SSIndexTab1 = nullptr;
    QPushButton* CmdExit = nullptr;
    QPushButton* CmdBack = nullptr;
    QPushButton* CmdNext = nullptr;
    QPushButton* CmdFinish = nullptr;
    QRadioButton* SSOptAll(int index) const;   // 0, 1, 3
    ProductPicker* Picker = nullptr;
    QCheckBox* ChkBorder = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* LblSelect = nullptr;
    QCheckBox* Check1[16] = {};
    QLineEdit* TxtCoName = nullptr;
    int MaxPrintFields = 8;

    // The wizard's choices as the writer reads them.
    PrintChoices Choices() const;
    // The SQL of the source chosen in step I.
    NodeQuery FunSourceSql() const;
    // True when the ticked field boxes are within MaxPrintFields; else the message.
    bool FunCheckFieldCount();
    // The writer's outcome of the last Finish.
    WriteResult LastWrite;

public slots:
    void CmdNext_Click();
    void CmdBack_Click();
    void CmdFinish_Click();
    void CmdExit_Click();
    void Combo1_Click();
    // Closes the wizard once the writer has ended.
    void CloseFromWriter();

private:
    void FunShowFieldChoices();
    void SSOptAll_Click();

    QRadioButton* m_source[3] = {};
};

}  // namespace printing
