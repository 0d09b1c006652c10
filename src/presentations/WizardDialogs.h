#pragma once
// The three modal dialogs of the design settings wizard: the colour dialog
// (result in ChosenColor), the background picture dialog (result in
// ChosenBackgroundImage) and the block formatting dialog (results in the
// Format values).
#include "platform/IconStore.h"
#include "presentations/WizardWidgets.h"

#include <QDialog>
#include <QGroupBox>
#include <QList>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class UpDown;

// ---------------------------------------------------------------------------
// Colour dialog

class frmSample : public QDialog {
    Q_OBJECT
public:
    explicit frmSample(QWidget* parent = nullptr);

    // Shows a colour in the sample panel; `kind` is where it came from
    // (0 palette, 1 web, 2 system, 3 the picker could not be created).
    void ShowColorSample(int kind, qint32 color);
    // Makes `list` the 216 web-safe colours.
    static void FillWebSafePalette(QList<int>& list);
    void Command1_Click();   // "Show Popup"
    void cmdOk_Click();
    void cmdCancel_Click();
    void optTab_Click(int tab);
    qint32 currentColor() const { return m_current; }
    // The start colour of the next pop-up (the first decimal line from its 15th character).
    qint32 startColor() const;
    int optionsWord() const;

    QLabel* Shape[5];
    QLabel* lblRgb[5];
    QLabel* lblDecimal[3];
    QLineEdit* Text1;
    QLabel* lblTime;
    QRadioButton* optTab[4];
    QGroupBox* frames[4];
    QComboBox* cmbFirstTab;
    QCheckBox* chkNoAutoSelect;
    QCheckBox* chkDisable[3];
    QComboBox* cmbWebSort;
    QCheckBox* chkWebSafe;
    QCheckBox* chkUseFile;
    QCheckBox* chkNoCusColors;
    QCheckBox* chkReplace;
    QCheckBox* chkBorder3D;
    QCheckBox* chkLocked;
    QCheckBox* chkExtraSystem;
    QCheckBox* chkNegative;
    QPushButton* Command1;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    // Test hook: replaces the pop-up picker (same arguments and result).
    static std::function<bool(QWidget* owner, qint32 start, qint32& chosen, int& tab, int options,
                              const QVariantList& custom)>
        PickerHook;
    // Test hook: replaces the palette file chooser.
    static std::function<QString()> PaletteFileHook;

private:
    void exclusive(QCheckBox* checked);
    void tick();
    qint32 m_current = 0;
    QWidget* m_host = nullptr;
    QTimer* m_clock = nullptr;
};

// ---------------------------------------------------------------------------
// Background picture dialog

class frmBackgroundImgs : public QDialog {
    Q_OBJECT
public:
    explicit frmBackgroundImgs(QWidget* parent = nullptr);

    void Fill_Thumbs();
    int Item_Selected() const;
    void Show_Preview();
    void cmdOk_Click();
    void cmdCancel_Click();

    QListWidget* LstView;
    zk::IconStore imglist{QSize(105, 105)};
    QLabel* Label1;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
};

// ---------------------------------------------------------------------------
// Block formatting dialog

class frmformating : public QDialog {
    Q_OBJECT
public:
    explicit frmformating(QWidget* parent = nullptr);

    void ChkNavHeaderbd_Click();
    void cmdApply_Click();
    void cmdCancel_Click();

    QCheckBox* ChkNavHeaderbd;
    ColorField* txtNavHeaderbdcolor;
    QPushButton* SSCmdbc;
    QLineEdit* txtNavHeaderbdwidth;
    UpDown* UpDownBW;
    ColorField* txtNavHeaderbdbgcolor;
    QPushButton* SSCommand2;
    QPushButton* SSCommand3;
    FontFormatField* TxtNavHeaderbdfontformat;
    QPushButton* SSCommand5;
    QComboBox* CmbNavHeaderbdAlign;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;
};
