#pragma once
// "Select eOffer Template": the style of the offer sheet to print. Shown
// modally; Cancel (the button or the window's close box) sets Cancel.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class FrmSelTemplate : public QDialog {
    Q_OBJECT
public:
    explicit FrmSelTemplate(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* CmbTemplate = nullptr;   // "Style1" (0), "Style2" (1)
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    bool Cancel = false;

    // 0 for the first style, 1 for the second.
    int Style() const;

    void cmdOk_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
};
