#pragma once
// "Customized Price for Event / Customer Driven Album": the price of one album
// item. OK makes the typed price the item's PriceInd and MainPrice.
#include "platform/FormBuilder.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class FrmUAlbumPrice : public QDialog {
    Q_OBJECT
public:
    explicit FrmUAlbumPrice(QWidget* parent = nullptr);
    ~FrmUAlbumPrice() override;

    int VItemid = 0;                     // the AlbumItem to price (set before Form_Load)

    QLineEdit* TxtItemName = nullptr;
    QLineEdit* txtItemCode = nullptr;
    QLineEdit* NumericEditPrice = nullptr;
    QPushButton* CmdUpdate = nullptr;
    QPushButton* CmdCancel = nullptr;

    void Form_Load();
    // The box's rule: a value of 0 or less (or none) becomes 1.
    void NumericEditPrice_Change();
    void CmdUpdate_Click();
    void CmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    zk::FormBuilder m_form;
    bool m_loaded = false;
};

// Shows the dialog modally for one album item.
void ShowAlbumItemPrice(int itemId, QWidget* owner = nullptr);
