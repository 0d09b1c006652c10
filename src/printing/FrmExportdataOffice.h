#pragma once
// "FrmExportdataOffice", the spreadsheet export dialog: the user picks an
// album, or products of the catalogue, the basket or a category; Finish
// stores the choice in SelectItem and hands a chosen album to the
// spreadsheet program.
#include "printing/ProductPicker.h"

#include <QDialog>

class QGroupBox;
class QPushButton;

namespace printing {

class FrmExportdataOffice : public QDialog {
    Q_OBJECT
public:
    explicit FrmExportdataOffice(QWidget* parent = nullptr);

    int Exportinto = 0;   // set by the caller; no effect on the dialog
    int rettype = 0;      // kind of the node last used by Go or Finish

    QGroupBox* SSFrame2 = nullptr;
    QGroupBox* SSFrame3 = nullptr;
    QPushButton* CmdGo = nullptr;
    QPushButton* CmdExit = nullptr;
    QPushButton* CmdFinish = nullptr;
    ProductPicker* Picker = nullptr;

    void FunFillTreeFFVN() { Picker->FunFillTreeFFVN(); }
    void FunClearList(int which) { Picker->FunClearList(which); }
    // 1 the catalogue, 2 the basket, 3 a category, 5 an album, 6 a customer,
    // 7 an offer, 8 a supplier, 9 an order, 0 anything else.
    static int FunNodeKind(const QTreeWidgetItem* node);

public slots:
    void CmdGo_Click();
    void CmdFinish_Click();
    void CmdExit_Click();
};

// The main window's export command: shows the dialog modally.
void ShowExportDialog(QWidget* owner = nullptr);

}  // namespace printing
