#pragma once
// "Configuration Setting": the editor of the options record, the custom field
// titles, the shopping-cart and payment settings, with the bulk changes of
// letter case, dimension unit and currency.
//
// The handlers are public so that tests drive the window without a screen.
#include "platform/XArray.h"
#include "settings/ConfigurationStore.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

class FrmMaster : public QDialog {
    Q_OBJECT
public:
    explicit FrmMaster(QWidget* parent = nullptr);
    ~FrmMaster() override;

    // Public members.
    int OrignalDimen = 0;              // dimension unit as last stored: 0 centimetres, 1 inches
    void FillUnitofMeasure();          // fills CmbUnit with the units of measure
    bool FunUpdateString();            // the save: one transaction, then LoadOptions; false when it failed
    void loadShoppingsetting();        // fills the "Shopping cart" tab from the database
    // Puts the "Shopping cart" tab into the one save (cart row, processor
    // account, payment columns).
    void saveShoppingcartvalues(ConfigStore::ConfigurationValues& values) const;

    // Handlers.
    void Form_Load();
    void Form_Activate();
    bool CmdOk_Click();                // true when the settings were saved and the window closed
    void CmdCancel_Click();
    void cmdApplylanguage_Click();
    void SSOptSize_Click();
    void chkTaxbyregion_Click();
    void optPaymenttype_Click();
    void tdbcPaymentprocess_ItemChange();
    void CmdChgCase_Click();
    void SSCommand1_Click();
    void SSCommand2_Click();

    // The window's data.
    zk::XArray& paymentProcessRows() { return m_paymentRows; }
    zk::XArray& languageRows() { return m_languageRows; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildWindow();
    QWidget* buildCatalogContentsPage();
    QWidget* buildGraphicPage();
    QWidget* buildAutoUpdatePage();
    QWidget* buildDefaultSettingsPage();
    QWidget* buildShoppingCartPage();
    QWidget* buildEmailPage();
    QWidget* buildPresentationPage();
    void fillPaymentProcessList();
    // The values of every tab for one save.
    ConfigStore::ConfigurationValues collectValues() const;
    int currentPaymentRow() const;        // XArray row of the processor list, -1 when none
    int currentLanguageRow() const;       // XArray row of the language list, -1 when none
    int paymentKind() const;
    void refuse(QWidget* focus, int page, const QString& text);

    bool m_firstDisplay = false;
    bool m_activated = false;
    bool m_titlesChanged = false;
    zk::XArray m_paymentRows;
    zk::XArray m_languageRows;

    QTabWidget* SSIndexTab1 = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;
    // Catalog Contents
    QList<QLineEdit*> TextBoxes;          // Text1 .. Text5
    QPushButton* cmdApplylanguage = nullptr;
    // Graphic Settings
    QList<QCheckBox*> optImgresizing;     // Rules 1 to 4
    // Auto Update Contents
    QList<QCheckBox*> CheFormat;          // 0 category name, 1 product name, 2 product code
    QList<QRadioButton*> OptCase;         // 0 proper, 1 lower, 2 upper
    QPushButton* CmdChgCase = nullptr;
    // Default Settings
    QList<QRadioButton*> OptProdCode;
    QList<QRadioButton*> OptProdName;
    QList<QRadioButton*> OptDuplicate;
    QCheckBox* CheCodeEdit = nullptr;
    QCheckBox* CheNameEdit = nullptr;
    QComboBox* cboThumbsperpg = nullptr;
    QComboBox* CmbUnit = nullptr;
    QList<QRadioButton*> SSOptDimension;
    QPushButton* SSCommand1 = nullptr;
    QList<QRadioButton*> SSOptVolume;
    QLineEdit* txtCurrcySymbol = nullptr;
    QPushButton* SSCommand2 = nullptr;
    // Shopping cart
    QCheckBox* chkAddmsg = nullptr;
    QCheckBox* chkShippingvalue = nullptr;
    QCheckBox* chkShippingsubtotal = nullptr;
    QLineEdit* txtMinimnumorder = nullptr;
    QCheckBox* chkDisplaytaxrow = nullptr;
    QLineEdit* txtTaxrate = nullptr;
    QCheckBox* chkTaxbyregion = nullptr;
    QLineEdit* txtTaxableprompt = nullptr;
    QLineEdit* txtNontaxableprompt = nullptr;
    QList<QRadioButton*> optPaymenttype;  // 0 e-mail, 1 secure server, 2 processor
    QList<QWidget*> SSPPeymentProcess;    // 0 processor panel, 1 secure server panel
    QLineEdit* TxtSecureurlPath = nullptr;
    QComboBox* tdbcPaymentprocess = nullptr;
    QLineEdit* txtAccountid = nullptr;
    // Email
    QList<QRadioButton*> SSOptemailoutlook;
    QList<QRadioButton*> SSOptSize;
    QLineEdit* TxtOptSize = nullptr;
    QLineEdit* TxtComp = nullptr;
    QSpinBox* UpDown1 = nullptr;
    // Presentation Settings
    QList<QRadioButton*> SSOptPFPS;
    // Hidden
    QWidget* SSPanel2 = nullptr;
    QComboBox* tdbcLanguage = nullptr;
    QPlainTextEdit* txtVisittrackingscript = nullptr;
    QPlainTextEdit* txtLanguagetranslationscript = nullptr;
};
