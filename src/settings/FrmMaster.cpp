// The configuration editor.
#include "settings/FrmMaster.h"

#include "core/NumberInput.h"

#include "captions/Captions.h"
#include "captions/FrmCaptions.h"
#include "catalogue/FrmUpdatePriceCurrency.h"
#include "catalogue/ProductUpkeep.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/Options.h"
#include "core/SharedState.h"
#include "core/FrameServices.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/FormBuilder.h"
#include "platform/Prompt.h"
#include "core/ProjectHelpers.h"
#include "settings/SettingsWindows.h"
#include "settings/WindowParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// The values are tab positions, so their order must match the addTab calls in buildWindow.
// PageCart is 4 because the shopping cart is the fifth tab added; a tab inserted in between
// without a new entry here would send refuse to the wrong page.
enum Page { PageCatalogContents = 0, PageGraphic, PageAutoUpdate, PageDefaults, PageCart, PageEmail, PagePresentation };

// Form_Load looks up the stored count among these entries by number. A stored 250 has no entry, so
// nothing is selected, collectValues passes 0 and the save leaves the stored 250 alone.
const QStringList kThumbsPerPage{QStringLiteral("50"),  QStringLiteral("100"), QStringLiteral("200"),
                                 QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("500"),
                                 QStringLiteral("600"), QStringLiteral("700"), QStringLiteral("800"),
                                 QStringLiteral("900"), QStringLiteral("1000")};

// The bold font is made from the label's own font, so the note keeps the family and size that the
// label already has.
QLabel* RedNote(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = Label(parent, text, name);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #c00000;"));
    return l;
}

// Option buttons of one choice: exclusive among themselves.
template <class List>
void Exclusive(QObject* owner, const List& options)
{
    // The owner is the window, so the group lives as long as the buttons it joins. Each button's
    // id is its index in the list, the same index that the load and save code uses.
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < options.size(); ++i)
        group->addButton(options[i], i);
}

// True for a value that is present and reads as 0. Null and blank give false, so a caller written
// as "IsZero(x) ? 0 : 1" picks option 1 for a Null column, not option 0.
bool IsZero(const QVariant& v)
{
    return !v.isNull() && v.toString().trimmed() != QString() && v.toDouble() == 0;
}

// Null, blank or 0.
bool NullBlankOrZero(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty() || v.toDouble() == 0;
}

// The optimised picture size box takes any text: its leading number counts.
double optimisedSize(const QString& text)
{
    // Text that does not start with a number counts as 0. "300 px" counts as 300.
    return NumberInput::LeadingNumber(text).value_or(0);
}

}  // namespace

// Runs the editor modally and returns once it is closed. An exception that escapes the window's
// construction or its loop is reported here and does not reach the caller.
void ShowConfigurationEditor(QWidget* owner)
{
    try {
        FrmMaster window(owner);
        window.exec();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// ---------------------------------------------------------------------------

FrmMaster::FrmMaster(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmMaster"));
    setWindowTitle(QStringLiteral("Configuration Setting"));
    setModal(true);
    // The window is a local variable in ShowConfigurationEditor; if Qt deleted it on close, it
    // would be destroyed a second time when the function returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    // The widgets must exist before Form_Load fills them. What Form_Activate reads, such as
    // titles, cart and mail settings, waits until the window is shown.
    buildWindow();
    Form_Load();
}

FrmMaster::~FrmMaster() = default;

// Builds the pages, then the hidden controls and the buttons, and connects the signals last,
// because the connections use pointers that the page builders set.
void FrmMaster::buildWindow()
{
    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    SSIndexTab1->setProperty("controlKind", QStringLiteral("SSDesignerWidgetsTabs.SSIndexTab"));
    // The pages are created without a parent; addTab hands them to the tab widget, which then owns
    // them. The order of these calls is the order of the Page values.
    SSIndexTab1->addTab(buildCatalogContentsPage(), QStringLiteral("Catalog Contents"));
    SSIndexTab1->addTab(buildGraphicPage(), QStringLiteral("Graphic Settings"));
    SSIndexTab1->addTab(buildAutoUpdatePage(), QStringLiteral("Auto Update Contents"));
    SSIndexTab1->addTab(buildDefaultSettingsPage(), QStringLiteral("Default Settings"));
    SSIndexTab1->addTab(buildShoppingCartPage(), QStringLiteral("Shopping cart"));
    SSIndexTab1->addTab(buildEmailPage(), QStringLiteral("Email"));
    SSIndexTab1->addTab(buildPresentationPage(), QStringLiteral("Presentation Settings"));

    // Hidden and never shown: the language list and the two scripts.
    SSPanel2 = new QFrame(this);
    Name(SSPanel2, QStringLiteral("SSPanel2"), -1, "Threed.SSPanel");
    auto* panelLayout = new QHBoxLayout(SSPanel2);
    panelLayout->addWidget(Label(SSPanel2, QStringLiteral("Language")));
    // Although hidden, this list still takes part in a save: loading selects the English row and
    // CmdOk_Click compares the current row with the code remembered in the tag.
    tdbcLanguage = DataCombo(SSPanel2, QStringLiteral("tdbcLanguage"));
    panelLayout->addWidget(tdbcLanguage);
    SSPanel2->hide();
    // The two script boxes carry the stored scripts from Form_Activate to collectValues, so a save
    // writes them back even though the user cannot see them.
    txtVisittrackingscript = MultiLine(this, QStringLiteral("txtVisittrackingscript"));
    txtVisittrackingscript->hide();
    txtLanguagetranslationscript = MultiLine(this, QStringLiteral("txtLanguagetranslationscript"));
    txtLanguagetranslationscript->hide();

    CmdOk = Button(this, QStringLiteral("CmdOk"), QStringLiteral("&Save"));
    CmdCancel = Button(this, QStringLiteral("CmdCancel"), QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdOk);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSIndexTab1, 1);
    layout->addLayout(buttons);

    // The clicked signal comes from a user's click and not from setChecked. Code that sets an
    // option itself therefore calls the matching handler by hand, as Form_Activate and
    // loadShoppingsetting do.
    connect(CmdOk, &QPushButton::clicked, this, [this] { CmdOk_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    connect(cmdApplylanguage, &QPushButton::clicked, this, [this] { cmdApplylanguage_Click(); });
    for (QRadioButton* o : SSOptSize)
        connect(o, &QRadioButton::clicked, this, [this] { SSOptSize_Click(); });
    connect(chkTaxbyregion, &QCheckBox::clicked, this, [this] { chkTaxbyregion_Click(); });
    for (QRadioButton* o : optPaymenttype)
        connect(o, &QRadioButton::clicked, this, [this] { optPaymenttype_Click(); });
    // The activated signal is likewise sent for a user's choice and not for setCurrentIndex, so
    // loadShoppingsetting fills the account box itself.
    connect(tdbcPaymentprocess, &QComboBox::activated, this, [this](int) { tdbcPaymentprocess_ItemChange(); });
    connect(CmdChgCase, &QPushButton::clicked, this, [this] { CmdChgCase_Click(); });
    connect(SSCommand1, &QPushButton::clicked, this, [this] { SSCommand1_Click(); });
    connect(SSCommand2, &QPushButton::clicked, this, [this] { SSCommand2_Click(); });
    // The spin box shows its arrows beside TxtComp, and TxtComp is the box that collectValues
    // reads. valueChanged also fires when code sets the value, which is why Form_Activate blocks
    // it while loading.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) { TxtComp->setText(NumberInput::Show(v, 0)); });

    // At least 820 by 480, or larger if the pages ask for more. showEvent may widen this once the
    // real tab widths are known.
    setFixedSize(sizeHint().expandedTo(QSize(820, 480)));
}

QWidget* FrmMaster::buildCatalogContentsPage()
{
    auto* page = new QWidget;
    auto* frame = Frame(page, QString(), QStringLiteral("Customize catalog product information titles"));
    auto* grid = new QGridLayout(frame);
    grid->addWidget(RedNote(frame, QStringLiteral("Label9"), QStringLiteral("Maximum input length should not  exceed 20 characters")),
                    0, 0, 1, 2);
    const QStringList labels{QStringLiteral("Us&er Defined Title 1"), QStringLiteral("Use&r Defined Title 2"),
                             QStringLiteral("User Def&ined Title 3"), QStringLiteral("User Def&ined Title 4"),
                             QStringLiteral("User Def&ined Title 5")};
    // The boxes are appended in field order, so TextBoxes[0] belongs to "addinfo1" and
    // TextBoxes[4] to "addinfo5". Form_Activate, collectValues and FunUpdateString rely on that
    // offset of one.
    for (int i = 0; i < ConfigStore::kTitleCount; ++i) {
        auto* label = Label(frame, labels[i]);
        auto* box = TextBox(frame, QStringLiteral("Text%1").arg(i + 1), 20, label);
        TextBoxes << box;
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(box, i + 1, 1);
    }
    auto* note = Label(frame,
                       QStringLiteral("These captions will have to be set through language configuration settings for "
                                      "display in pplication as well published  presentation."),
                       QStringLiteral("Label6"));
    note->setWordWrap(true);
    grid->addWidget(note, 6, 0, 1, 2);
    cmdApplylanguage = Button(frame, QStringLiteral("cmdApplylanguage"), QStringLiteral("Content Captions  Configuration"));
    grid->addWidget(cmdApplylanguage, 7, 1, Qt::AlignRight);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch(1);
    return page;
}

QWidget* FrmMaster::buildGraphicPage()
{
    auto* page = new QWidget;
    auto* frame = Frame(page, QStringLiteral("SSFrame4"), QStringLiteral("Product graphic related setting"));
    auto* v = new QVBoxLayout(frame);
    const QStringList rules{
        QStringLiteral("Keep original images provided while insertion into catalog (applicable for jpeg format only)- Rule 1"),
        QStringLiteral("let program resize/ optimize product graphics for better performance (set  rules for jpeg  format "
                       "seperately) Rule 2"),
        QStringLiteral("Keep original images and do not resize them GIF format catalog item files .. Rule 3"),
        QStringLiteral("let program resize/ optimize product graphics for better performance (set  rules for gif  format "
                       "seperately) Rule 4")};
    // These are check boxes, so several rules can be on together. The index carries the meaning
    // for Form_Load and collectValues: 0 keeps and 1 resizes JPG, 2 keeps and 3 resizes GIF.
    for (int i = 0; i < rules.size(); ++i) {
        auto* c = Check(frame, QStringLiteral("optImgresizing"), rules[i], i);
        optImgresizing << c;
        v->addWidget(c);
    }
    v->addWidget(RedNote(frame, QStringLiteral("Label5"),
                         QStringLiteral("Rule 2 will supercede Rule 1, where applicable; and Rule 3 will supercede Rule 4, "
                                        "where applicable")));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch(1);
    return page;
}

QWidget* FrmMaster::buildAutoUpdatePage()
{
    auto* page = new QWidget;
    auto* frame = Frame(page, QStringLiteral("SSFrame5"), QStringLiteral("Auto format update for category code and name"));
    auto* grid = new QGridLayout(frame);
    const QString boxTip = QStringLiteral("select to update collection group name format");
    const QStringList boxes{QStringLiteral("Category Name"), QStringLiteral("Catalog Product Name"),
                            QStringLiteral("Catalog Product Code")};
    // Index 1 is the product name and index 2 the product code, while the screen shows the code
    // above the name. CmdChgCase_Click goes by these indexes and not by the position on screen.
    for (int i = 0; i < boxes.size(); ++i) {
        auto* c = Check(frame, QStringLiteral("CheFormat"), boxes[i], i);
        c->setToolTip(boxTip);
        CheFormat << c;
    }
    // On screen: category name, product code, product name.
    grid->addWidget(CheFormat[0], 0, 0);
    grid->addWidget(CheFormat[2], 1, 0);
    grid->addWidget(CheFormat[1], 2, 0);
    const QString optionTip = QStringLiteral("option to reset all names/codes in Proper Case");
    const QStringList cases{QStringLiteral("Proper Case (e.g. Example)"), QStringLiteral("Lower Case (e.g. example)"),
                            QStringLiteral("Upper Case (e.g. EXAMPLE)")};
    // The index is not the case code: 0, 1 and 2 stand for proper, lower and upper, whose codes
    // are 3, 2 and 1. CmdChgCase_Click translates between them.
    for (int i = 0; i < cases.size(); ++i) {
        auto* o = Option(frame, QStringLiteral("OptCase"), cases[i], i);
        o->setToolTip(optionTip);
        OptCase << o;
        grid->addWidget(o, i, 1);
    }
    Exclusive(this, OptCase);
    OptCase[0]->setChecked(true);
    CmdChgCase = Button(frame, QStringLiteral("CmdChgCase"), QStringLiteral("&Apply"),
                        QStringLiteral("click to reset the format for collection group name, catalog item name and "
                                       "catalog item code"));
    grid->addWidget(CmdChgCase, 3, 1, Qt::AlignRight);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch(1);
    return page;
}

QWidget* FrmMaster::buildDefaultSettingsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* product = Frame(page, QStringLiteral("SSFrame2"), QStringLiteral("Configuration for Catalog Product"));
    auto* pv = new QVBoxLayout(product);
    auto* codeFrame = Frame(product, QString(), QStringLiteral("Default  Catalog Item Code"));
    auto* cv = new QVBoxLayout(codeFrame);
    auto* nameFrame = Frame(product, QString(), QStringLiteral("Default  Catalog Product Name"));
    auto* nv = new QVBoxLayout(nameFrame);
    // Code and name get the same two choices. Index 0 means category driven and index 1 means
    // driven by the file name, which is how Form_Load and collectValues read them.
    for (int i = 0; i < 2; ++i) {
        const QString text = i == 0 ? QStringLiteral("Category Code Driven") : QStringLiteral("Product Graphic File Name Driven");
        OptProdCode << Option(codeFrame, QStringLiteral("OptProdCode"), text, i);
        cv->addWidget(OptProdCode.last());
        OptProdName << Option(nameFrame, QStringLiteral("OptProdName"), text, i);
        nv->addWidget(OptProdName.last());
    }
    Exclusive(this, OptProdCode);
    Exclusive(this, OptProdName);
    pv->addWidget(codeFrame);
    pv->addWidget(nameFrame);
    auto* dupFrame = Frame(product, QString(), QStringLiteral("While inserting new product  image"));
    auto* dv = new QVBoxLayout(dupFrame);
    OptDuplicate << Option(dupFrame, QStringLiteral("OptDuplicate"), QStringLiteral("Allow Duplicate Insertion"), 0)
                 << Option(dupFrame, QStringLiteral("OptDuplicate"), QStringLiteral("Do Not Allow Duplicate Insertion"), 1);
    Exclusive(this, OptDuplicate);
    dv->addWidget(OptDuplicate[0]);
    dv->addWidget(OptDuplicate[1]);
    pv->addWidget(dupFrame);
    CheNameEdit = Check(product, QStringLiteral("CheNameEdit"), QStringLiteral("Catalog Product &Name Editing Allowed"));
    CheCodeEdit = Check(product, QStringLiteral("CheCodeEdit"), QStringLiteral("Catalog Product &Code Editing Allowed"));
    pv->addWidget(CheNameEdit);
    pv->addWidget(CheCodeEdit);
    grid->addWidget(product, 0, 0, 3, 1);

    auto* right = new QFormLayout;
    cboThumbsperpg = new QComboBox(page);
    Name(cboThumbsperpg, QStringLiteral("cboThumbsperpg"));
    cboThumbsperpg->addItems(kThumbsPerPage);
    // A combo box selects its first entry when it is filled. Without this reset, a stored count
    // that is not in the list would be shown, and later saved, as 50.
    cboThumbsperpg->setCurrentIndex(-1);
    right->addRow(Label(page, QStringLiteral("Thumbnails per page")), cboThumbsperpg);
    CmbUnit = new QComboBox(page);
    Name(CmbUnit, QStringLiteral("CmbUnit"));
    right->addRow(Label(page, QStringLiteral("Default Unit of Measurement ( UOM for weight)")), CmbUnit);
    grid->addLayout(right, 0, 1);

    auto* dimFrame = Frame(page, QStringLiteral("SSFrame9"), QStringLiteral("Catalog Product Dimension Details  "));
    auto* dimLayout = new QHBoxLayout(dimFrame);
    // The index is also the stored unit code, 0 for centimetres and 1 for inches. The choice has
    // its own Apply button because a change of unit means converting the products' dimensions as
    // well.
    SSOptDimension << Option(dimFrame, QStringLiteral("SSOptDimension"), QStringLiteral("In Centimeters"), 0)
                   << Option(dimFrame, QStringLiteral("SSOptDimension"), QStringLiteral("In Inches"), 1);
    Exclusive(this, SSOptDimension);
    SSCommand1 = Button(dimFrame, QStringLiteral("SSCommand1"), QStringLiteral("&Apply"),
                        QStringLiteral("click to reset the format for collection group name, catalog item name and "
                                       "catalog item code"));
    dimLayout->addWidget(SSOptDimension[0]);
    dimLayout->addWidget(SSOptDimension[1]);
    dimLayout->addWidget(SSCommand1);
    grid->addWidget(dimFrame, 1, 1);

    auto* volFrame = Frame(page, QStringLiteral("SSFrame10"), QStringLiteral("Volume and Volume Parameters "));
    auto* volLayout = new QHBoxLayout(volFrame);
    // Index 0 is CBM and 1 is CBF, as stored. This choice has no Apply button: the save itself
    // writes the unit and recomputes the item volumes.
    SSOptVolume << Option(volFrame, QStringLiteral("SSOptVolume"), QStringLiteral("In CBM"), 0)
                << Option(volFrame, QStringLiteral("SSOptVolume"), QStringLiteral("In CBF"), 1);
    Exclusive(this, SSOptVolume);
    volLayout->addWidget(SSOptVolume[0]);
    volLayout->addWidget(SSOptVolume[1]);
    grid->addWidget(volFrame, 2, 1);

    auto* currency = new QHBoxLayout;
    auto* currencyLabel = Label(page, QStringLiteral("Default Currency (max 4 characters)"));
    txtCurrcySymbol = TextBox(page, QStringLiteral("txtCurrcySymbol"), 4, currencyLabel);
    txtCurrcySymbol->setText(QStringLiteral("US$"));
    // The symbol is for display here. It is changed through the currency window, after which
    // SSCommand2_Click copies the shared value back into the box.
    txtCurrcySymbol->setReadOnly(true);
    txtCurrcySymbol->setEnabled(false);
    SSCommand2 = Button(page, QStringLiteral("SSCommand2"), QStringLiteral("Click to change Currency (with exchange rate)"),
                        QStringLiteral("click to change currency "));
    currency->addWidget(currencyLabel);
    currency->addWidget(txtCurrcySymbol);
    currency->addWidget(SSCommand2);
    grid->addLayout(currency, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    return page;
}

QWidget* FrmMaster::buildShoppingCartPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* display = new QVBoxLayout;
    chkAddmsg = Check(page, QStringLiteral("chkAddmsg"), QStringLiteral("Display message before add to basket"));
    chkShippingvalue = Check(page, QStringLiteral("chkShippingvalue"), QStringLiteral("Display shipping value"));
    chkShippingsubtotal = Check(page, QStringLiteral("chkShippingsubtotal"), QStringLiteral("Display shipping sub total"));
    display->addWidget(chkAddmsg);
    display->addWidget(chkShippingvalue);
    display->addWidget(chkShippingsubtotal);
    auto* minimum = new QHBoxLayout;
    auto* minimumLabel = Label(page, QStringLiteral("Minimnum Order Amount"));
    txtMinimnumorder = qobject_cast<QLineEdit*>(zk::CreateControl(zk::Ctl::NumericEdit, page));
    Name(txtMinimnumorder, QStringLiteral("txtMinimnumorder"), -1, "NumEdit.NumericEdit");
    NumberInput::Bind(txtMinimnumorder, -1);
    // This 0 stays on screen when no cart row is stored, because loadShoppingsetting then leaves
    // the cart controls alone.
    txtMinimnumorder->setText(QStringLiteral("0"));
    minimumLabel->setBuddy(txtMinimnumorder);
    minimum->addWidget(minimumLabel);
    minimum->addWidget(txtMinimnumorder);
    display->addLayout(minimum);
    display->addStretch(1);
    grid->addLayout(display, 0, 0);

    auto* tax = Frame(page, QStringLiteral("SSFrame6"), QStringLiteral("Tax Info"));
    auto* taxForm = new QFormLayout(tax);
    chkDisplaytaxrow = Check(tax, QStringLiteral("chkDisplaytaxrow"), QStringLiteral("Display Tax"));
    taxForm->addRow(chkDisplaytaxrow);
    auto* rateLabel = Label(tax, QStringLiteral("Tax Rate (%)"));
    txtTaxrate = TextBox(tax, QStringLiteral("txtTaxrate"), 20, rateLabel);
    txtTaxrate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    taxForm->addRow(rateLabel, txtTaxrate);
    chkTaxbyregion = Check(tax, QStringLiteral("chkTaxbyregion"), QStringLiteral("Tax by region"));
    taxForm->addRow(chkTaxbyregion);
    auto* taxableLabel = Label(tax, QStringLiteral("Taxable prompt"));
    txtTaxableprompt = TextBox(tax, QStringLiteral("txtTaxableprompt"), 20, taxableLabel);
    taxForm->addRow(taxableLabel, txtTaxableprompt);
    auto* nonTaxableLabel = Label(tax, QStringLiteral("Non Taxable prompt"));
    txtNontaxableprompt = TextBox(tax, QStringLiteral("txtNontaxableprompt"), 20, nonTaxableLabel);
    taxForm->addRow(nonTaxableLabel, txtNontaxableprompt);
    grid->addWidget(tax, 0, 1);

    // Payment: the processor option and its panel first, the secure server
    // below, "Email Order" last.
    auto* payment = new QGridLayout;
    // The index equals the PaymentKind value: 0 e-mail order, 1 secure server, 2 payment
    // processor. The grid further down places them in the opposite order.
    optPaymenttype << Option(page, QStringLiteral("optPaymenttype"), QStringLiteral("Email Order"), 0)
                   << Option(page, QStringLiteral("optPaymenttype"), QStringLiteral("Secure Server (CGI)"), 1)
                   << Option(page, QStringLiteral("optPaymenttype"), QStringLiteral("Payment through java script"), 2);
    Exclusive(this, optPaymenttype);
    optPaymenttype[0]->setChecked(true);

    auto* processorPanel = new QFrame(page);
    Name(processorPanel, QStringLiteral("SSPPeymentProcess"), 0, "Threed.SSPanel");
    auto* pf = new QFormLayout(processorPanel);
    tdbcPaymentprocess = DataCombo(processorPanel, QStringLiteral("tdbcPaymentprocess"));
    pf->addRow(Label(processorPanel, QStringLiteral("Payment Process type")), tdbcPaymentprocess);
    auto* accountLabel = Label(processorPanel, QStringLiteral("Payment Account No."));
    txtAccountid = TextBox(processorPanel, QStringLiteral("txtAccountid"), 50, accountLabel);
    // The account box stays disabled until a processor row is known, either from the stored code
    // or from the user's choice, because the account belongs to that processor.
    txtAccountid->setEnabled(false);
    pf->addRow(accountLabel, txtAccountid);

    auto* securePanel = new QFrame(page);
    Name(securePanel, QStringLiteral("SSPPeymentProcess"), 1, "Threed.SSPanel");
    auto* sf = new QFormLayout(securePanel);
    auto* secureLabel = Label(securePanel, QStringLiteral("Secure URL path"));
    TxtSecureurlPath = TextBox(securePanel, QStringLiteral("TxtSecureurlPath"), 50, secureLabel);
    sf->addRow(secureLabel, TxtSecureurlPath);
    // The panel index differs from the option index: panel 0 goes with option 2 and panel 1 with
    // option 1. E-mail order has no panel, so both start disabled to match the option checked
    // above.
    SSPPeymentProcess << processorPanel << securePanel;
    processorPanel->setEnabled(false);
    securePanel->setEnabled(false);

    payment->addWidget(optPaymenttype[2], 0, 0);
    payment->addWidget(processorPanel, 0, 1);
    payment->addWidget(optPaymenttype[1], 1, 0);
    payment->addWidget(securePanel, 1, 1);
    payment->addWidget(optPaymenttype[0], 2, 0);
    grid->addLayout(payment, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* FrmMaster::buildEmailPage()
{
    auto* page = new QWidget;
    auto* client = Frame(page, QStringLiteral("SSFrame8"), QStringLiteral("Email Client Program"));
    auto* cv = new QVBoxLayout(client);
    // Index 0 corresponds to a stored emailsendby of 0. The column says the reverse of
    // MailByOutlook, so both loading and saving invert it.
    SSOptemailoutlook << Option(client, QStringLiteral("SSOptemailoutlook"), QStringLiteral("MS Outlook"), 0)
                      << Option(client, QStringLiteral("SSOptemailoutlook"), QStringLiteral("Outlook Express"), 1);
    Exclusive(this, SSOptemailoutlook);
    cv->addWidget(SSOptemailoutlook[0]);
    cv->addWidget(SSOptemailoutlook[1]);
    auto* note = Label(client, QStringLiteral("Application will use the selected email client program to generate and send mail"),
                       QStringLiteral("Label17"));
    note->setWordWrap(true);
    cv->addWidget(note);

    auto* compression = Frame(page, QStringLiteral("SSFrame7"), QStringLiteral("Graphic compression while emailing"));
    auto* grid = new QGridLayout(compression);
    SSOptSize << Option(compression, QStringLiteral("SSOptSize"), QStringLiteral("Optimize graphic files prior to emailing"), 0)
              << Option(compression, QStringLiteral("SSOptSize"),
                        QStringLiteral("Send graphics in email without any resizing / compression"), 1);
    Exclusive(this, SSOptSize);
    grid->addWidget(SSOptSize[0], 0, 0, 1, 3);
    auto* sizeLabel = Label(compression, QStringLiteral("Optimized size for catalog item graphic"));
    TxtOptSize = TextBox(compression, QStringLiteral("TxtOptSize"), 0, sizeLabel);
    grid->addWidget(sizeLabel, 1, 0);
    grid->addWidget(TxtOptSize, 1, 1);
    auto* compLabel = Label(compression, QStringLiteral("Graphic compression setting"));
    TxtComp = TextBox(compression, QStringLiteral("TxtComp"), 0, compLabel);
    // The box is changed through the arrows alone, yet it can show a stored value that lies
    // outside their range; see the load in Form_Activate.
    TxtComp->setReadOnly(true);
    UpDown1 = new QSpinBox(compression);
    Name(UpDown1, QStringLiteral("UpDown1"), -1, "MSComCtl2.UpDown");
    // The range limits the arrows and not the stored value. The signal is not connected yet at
    // this point, so the starting text of TxtComp is set separately below.
    UpDown1->setRange(40, 100);
    UpDown1->setSingleStep(1);
    UpDown1->setValue(50);
    UpDown1->setFixedWidth(22);   // the arrows beside the box
    TxtComp->setText(QStringLiteral("50"));
    grid->addWidget(compLabel, 2, 0);
    grid->addWidget(TxtComp, 2, 1);
    grid->addWidget(UpDown1, 2, 2);
    grid->addWidget(SSOptSize[1], 3, 0, 1, 3);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(client);
    layout->addWidget(compression);
    layout->addStretch(1);
    return page;
}

QWidget* FrmMaster::buildPresentationPage()
{
    auto* page = new QWidget;
    auto* frame = Frame(page, QStringLiteral("SSFrame3(2)"), QStringLiteral("Catalog Product Detail Page Web Linking Related Rules"));
    auto* v = new QVBoxLayout(frame);
    SSOptPFPS << Option(frame, QStringLiteral("SSOptPFPS"), QStringLiteral("Do not create if web URL not found"), 0)
              << Option(frame, QStringLiteral("SSOptPFPS"), QStringLiteral("Create with preference to Web URL link"), 1)
              << Option(frame, QStringLiteral("SSOptPFPS"), QStringLiteral("Ask me, if web URL not found"), 2);
    for (QRadioButton* o : SSOptPFPS)
        v->addWidget(o);
    // Loading may leave the three unchosen (a stored rule other than 0, 1, 2).
    auto* group = new QButtonGroup(this);
    // The button ids equal the stored rules 0, 1 and 2. With none chosen, collectValues passes -1
    // and the save leaves the stored rule as it is.
    for (int i = 0; i < SSOptPFPS.size(); ++i)
        group->addButton(SSOptPFPS[i], i);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    layout->addStretch(1);
    return page;
}

// ---------------------------------------------------------------------------
// Load and Activate

void FrmMaster::Form_Load()
{
    // Fills the window from the shared option values and the unit table. An error is reported
    // here, so the constructor still completes and the window can open with what was filled so
    // far.
    try {
        ApplyFormStyle(this);
        SSIndexTab1->setCurrentIndex(PageCatalogContents);
        // A rule other than "categorydriven", including an empty one, selects the file name
        // option.
        OptProdCode[ItemCodeRule == QLatin1String("categorydriven") ? 0 : 1]->setChecked(true);
        OptProdName[ItemNameRule == QLatin1String("categorydriven") ? 0 : 1]->setChecked(true);
        CheCodeEdit->setChecked(ItemCodeEditable);
        CheNameEdit->setChecked(ItemNameEditable);
        OptDuplicate[AllowDuplicatePictures ? 0 : 1]->setChecked(true);
        txtCurrcySymbol->setText(CurrencySymbol);
        FillUnitofMeasure();
        optImgresizing[0]->setChecked(KeepJpgOriginal);
        optImgresizing[1]->setChecked(ResizeJpg);
        optImgresizing[2]->setChecked(KeepGifOriginal);
        optImgresizing[3]->setChecked(ResizeGif);
        // The check protects the list index as well: a stored rule of 3 or -1 would point outside
        // the three buttons.
        if (FullPageLinkSetting >= 0 && FullPageLinkSetting <= 2)
            SSOptPFPS[FullPageLinkSetting]->setChecked(true);
        cboThumbsperpg->setCurrentIndex(-1);
        for (int i = 0; i < cboThumbsperpg->count(); ++i) {
            // Entries are compared as numbers. If none matches, the selection stays at -1, which
            // the save treats as "not chosen".
            if (cboThumbsperpg->itemText(i).toInt() == ThumbsPerPage) {
                cboThumbsperpg->setCurrentIndex(i);
                break;
            }
        }
        // Tells the next Form_Activate to do the full load and to take the stored titles without
        // asking whether the boxes were typed over.
        m_firstDisplay = true;
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Each entry shows the unit's name and carries its id as item data. Selection and saving go by
// that id, so two units with the same name stay distinct.
void FrmMaster::FillUnitofMeasure()
{
    CmbUnit->clear();
    const zk::Recordset rs = DbConnection.query(QStringLiteral("Select * from TblUnitOfMeasure"));
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QVariantList& row = rs.rows()[i];
        CmbUnit->addItem(row.value(rs.fieldIndex(QStringLiteral("UnitofM"))).toString(),
                         row.value(rs.fieldIndex(QStringLiteral("id"))));
    }
    // Adding entries to an empty combo box selects the first one. The reset keeps an unknown
    // DefaultUnitId from turning into the first unit at the next save; with no selection, the
    // stored unit stays.
    CmbUnit->setCurrentIndex(-1);
    for (int i = 0; i < CmbUnit->count(); ++i) {
        if (CmbUnit->itemData(i).toInt() == DefaultUnitId) {
            CmbUnit->setCurrentIndex(i);
            break;
        }
    }
}

void FrmMaster::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Wide enough for every tab caption in the fonts the desktop really gives.
    QTabBar* bar = SSIndexTab1->tabBar();
    // The tab widths are known reliably once the window is shown. If the tabs add up to 860 in a
    // bar 800 wide and the window is 820 wide, then 864 exceeds 800 and the new width is 820 + 860
    // + 4 - 800 + 16 = 900.
    int tabsRight = 0;
    for (int i = 0; i < bar->count(); ++i)
        tabsRight += bar->tabRect(i).width();
    if (tabsRight + 4 > bar->width())
        setFixedWidth(width() + tabsRight + 4 - bar->width() + 16);
    // A modal window becomes active when it is shown; the returns from the
    // caption editor and the currency window run Form_Activate themselves.
    if (!m_activated) {
        // A show event can come again, for example after the window was minimised. The flag keeps
        // such an event from running Form_Activate a second time.
        m_activated = true;
        Form_Activate();
    }
}

void FrmMaster::Form_Activate()
{
    // Runs at the first showing and again after the caption editor or the currency window closes.
    // The titles are merged on each run, while the lists, cart and mail settings are loaded on the
    // first one so that unsaved changes survive.
    try {
        // Titles: the stored title goes into the tag; the box takes it unless
        // the user has typed over the title loaded before.
        const zk::Recordset titles = DbConnection.query(QStringLiteral(
            "Select Captiontext,captioncode from tblCaption where Captioncode in "
            "('addinfo1','addinfo2','addinfo3','addinfo4','addinfo5')"));
        for (const QVariantList& row : titles.rows()) {
            const QString code = row.value(1).toString().toLower();
            // "addinfo" has seven letters, so "addinfo3" gives 3. A code without a number there
            // gives 0 and is skipped by the range check.
            const int n = code.mid(7).toInt();
            if (n < 1 || n > ConfigStore::kTitleCount)
                continue;
            QLineEdit* box = TextBoxes[n - 1];
            const QString stored = row.value(0).toString();
            // The tag must be compared before it is replaced below. With tag "Colour", box "Shade"
            // and a newly stored "Color", the box keeps "Shade" while the tag becomes "Color".
            // With the box still at "Colour", it would take "Color".
            const bool typedOver = !m_firstDisplay && box->text() != box->property("tag").toString();
            if (!typedOver)
                box->setText(stored);
            // The tag is what collectValues hands over as the loaded title, so it must follow the
            // database even when the box keeps the user's text. Otherwise the save would compare
            // with an outdated title.
            box->setProperty("tag", stored);
        }

        if (m_firstDisplay) {
            // Both lists must be filled before loadShoppingsetting, which searches their rows for
            // the stored payment code and the English language.
            fillPaymentProcessList();
            FillLanguageList(tdbcLanguage, m_languageRows);
            loadShoppingsetting();

            // The e-mail, dimension and volume settings are read once per
            // showing, so that what the user changed survives the sub-windows.
            const zk::Recordset rs = DbConnection.query(QStringLiteral("Select * from [Default]"));
            if (rs.isEmpty()) {
                SSOptSize[1]->setChecked(true);
                TxtOptSize->setText(QStringLiteral("1"));
                UpDown1->setValue(50);
                TxtComp->setText(QStringLiteral("50"));
            } else {
                const QVariant dimension = rs.value(QStringLiteral("Dimension"));
                // A Null or blank dimension selects inches here, because IsZero is false for it.
                const int dim = IsZero(dimension) ? 0 : 1;
                SSOptDimension[dim]->setChecked(true);
                DimensionUnit = dim;
                // The baseline for the dimension unit: CmdOk_Click compares the chosen option with
                // it, and ApplyDimensionUnit uses it to decide whether products must be converted.
                OrignalDimen = dim;

                const QVariant volume = rs.value(QStringLiteral("Volume"));
                SSOptVolume[IsZero(volume) ? 0 : 1]->setChecked(true);
                VolumeUnit = (volume.isNull() || volume.toString().trimmed().isEmpty()) ? 0 : volume.toInt();

                const QVariant sendBy = rs.value(QStringLiteral("emailsendby"));
                SSOptemailoutlook[IsZero(sendBy) ? 0 : 1]->setChecked(true);
                MailByOutlook = IsZero(sendBy);

                const QVariant optSize = rs.value(QStringLiteral("OptSize"));
                // Null, blank and 0 are all shown as 1. A stored 0 is therefore saved as 1 if the
                // user leaves the box alone.
                TxtOptSize->setText(NumberInput::Show(NullBlankOrZero(optSize) ? 1.0 : optSize.toDouble(), -1));
                const QVariant compSize = rs.value(QStringLiteral("CompSize"));
                const int comp = NullBlankOrZero(compSize) ? 50 : compSize.toInt();
                {
                    // setValue limits the number to 40 to 100, and its signal would copy the
                    // limited number into TxtComp. With the signal blocked, a stored 30 puts the
                    // arrows at 40 while the box shows 30, and 30 is what a save writes back.
                    const QSignalBlocker quiet(UpDown1);
                    UpDown1->setValue(comp);
                }
                TxtComp->setText(NumberInput::Show(comp, 0));

                zk::SetStoredText(txtVisittrackingscript, rs.text(QStringLiteral("visittrackingscript")));
                zk::SetStoredText(txtLanguagetranslationscript, rs.text(QStringLiteral("Languagetranslationscript")));
                // Option 0, optimising before mailing, stands for a set flag, so the index is the
                // reverse of the flag's value.
                SSOptSize[rs.flag(QStringLiteral("AskOpt")) ? 0 : 1]->setChecked(true);
            }
            // Cleared at the end of the load. If an exception cuts the load short, the flag stays
            // set and the next activation tries the whole load again.
            m_firstDisplay = false;
        }
        // setChecked does not send clicked, so the size controls are brought into line with the
        // loaded option here.
        SSOptSize_Click();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Enables the size box and the arrows with the optimising option. Disabling does not clear them:
// collectValues reads both values either way, so they are still there when the option is chosen
// again.
void FrmMaster::SSOptSize_Click()
{
    const bool on = SSOptSize[0]->isChecked();
    TxtOptSize->setEnabled(on);
    UpDown1->setEnabled(on);
}

// ---------------------------------------------------------------------------
// The "Shopping cart" tab

void FrmMaster::fillPaymentProcessList()
{
    // Rows from 1: name, code, account.
    const QSignalBlocker quiet(tdbcPaymentprocess);
    // The field order sets the column numbers used elsewhere: 0 is the name, 1 the code and 2 the
    // account. Changing it would mix up the code and the account in loadShoppingsetting and
    // saveShoppingcartvalues.
    FillListFromSql(tdbcPaymentprocess, m_paymentRows,
                    QStringLiteral("select Paymentprocess,paymentprocesscode,accountid from tblPaymentprocess"),
                    {QStringLiteral("paymentprocess"), QStringLiteral("paymentprocesscode"), QStringLiteral("accountid")});
    // No processor is chosen until the stored code is found or the user picks one. An unknown code
    // thus stays unselected instead of becoming the first processor.
    tdbcPaymentprocess->setCurrentIndex(-1);
}

void FrmMaster::loadShoppingsetting()
{
    // Errors are caught here, so a failure in the cart or payment settings is reported and
    // Form_Activate still goes on to the mail, dimension and volume settings.
    try {
        const zk::Recordset cart = DbConnection.query(QStringLiteral("select * from tblShoppingcart"));
        if (!cart.isEmpty()) {
            chkAddmsg->setChecked(cart.flag(QStringLiteral("Displaynotice")));
            chkShippingvalue->setChecked(cart.flag(QStringLiteral("DisplayShippingcol")));
            chkShippingsubtotal->setChecked(cart.flag(QStringLiteral("DisplayShippingrow")));
            chkDisplaytaxrow->setChecked(cart.flag(QStringLiteral("Displaytaxrow")));
            chkTaxbyregion->setChecked(cart.flag(QStringLiteral("Taxbyregion")));
            const QVariant rate = cart.value(QStringLiteral("Taxrate"));
            txtTaxrate->setText(NumberInput::Show(rate.isNull() ? 0.0 : rate.toDouble(), -1));
            const QVariant taxable = cart.value(QStringLiteral("TaxablePrompt"));
            // Null and empty are kept apart: a prompt that was never stored shows "Local Tax",
            // while one stored as empty stays empty. The second prompt works the same way with
            // "Other Tax".
            txtTaxableprompt->setText(taxable.isNull() ? QStringLiteral("Local Tax") : taxable.toString());
            const QVariant other = cart.value(QStringLiteral("NonTaxablePrompt"));
            txtNontaxableprompt->setText(other.isNull() ? QStringLiteral("Other Tax") : other.toString());
            const QVariant minimum = cart.value(QStringLiteral("MinimumOrder"));
            const double amount = (minimum.isNull() || minimum.toString().isEmpty())
                                      ? 0.0
                                      : zk::JetVal(NullToDefault(minimum, QStringLiteral("0")).toString());
            txtMinimnumorder->setText(NumberInput::Show(amount, -1));
            // Must follow the filling of the prompts. When tax by region is off, the handler
            // clears both boxes and disables them, and a later fill would leave text in boxes that
            // cannot be edited.
            chkTaxbyregion_Click();
        }

        const zk::Recordset options = DbConnection.query(
            QStringLiteral("select SecureurlPath,Languagecode,Paymentprocesstype,Paymentprocesscode from [default]"));
        if (!options.isEmpty()) {
            const QString code = options.text(QStringLiteral("Paymentprocesscode"));
            {
                const QSignalBlocker quiet(tdbcPaymentprocess);
                // Of equal codes the last row wins.
                for (int r = 1; r <= m_paymentRows.UpperBound(1); ++r) {
                    if (m_paymentRows.Value(r, 1).toString() == code) {
                        // ViewRow turns a row of the loaded table into a position in the list;
                        // currentPaymentRow uses TableRow for the way back. The two numberings
                        // differ, since table rows count from 1 and combo box positions from 0.
                        tdbcPaymentprocess->setCurrentIndex(m_paymentRows.ViewRow(r));
                        // The signals are blocked and setCurrentIndex would not send activated in
                        // any case, so the account is filled and enabled here, as
                        // tdbcPaymentprocess_ItemChange does for the user's choice.
                        txtAccountid->setText(m_paymentRows.Value(r, 2).toString());
                        txtAccountid->setEnabled(true);
                    }
                }
            }
            {
                const QSignalBlocker quiet(tdbcLanguage);
                for (int r = m_languageRows.LowerBound(1); r <= m_languageRows.UpperBound(1); ++r) {
                    const QString language = m_languageRows.Value(r, 1).toString();
                    if (language.toLower() == QLatin1String("en")) {
                        tdbcLanguage->setCurrentIndex(m_languageRows.ViewRow(r));
                        // Remembers the language chosen at load. CmdOk_Click reloads the captions
                        // when the current row's code differs from this one.
                        tdbcLanguage->setProperty("tag", language);
                    }
                }
            }
            const QVariant kind = options.value(QStringLiteral("Paymentprocesstype"));
            // Null counts as 2, the payment processor, and so does a stored number other than 0
            // and 1.
            const int k = kind.isNull() ? 2 : kind.toInt();
            optPaymenttype[k == 0 ? 0 : k == 1 ? 1 : 2]->setChecked(true);
            const QVariant secure = options.value(QStringLiteral("SecureurlPath"));
            if (!secure.isNull() && !secure.toString().isEmpty())
                TxtSecureurlPath->setText(secure.toString());
            // Enables the panel that belongs to the option just set, because setChecked does not
            // trigger the click handler.
            optPaymenttype_Click();
        }
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Switching the option off discards both prompts. Switching it on again gives two empty boxes,
// which CmdOk_Click requires the user to fill before saving.
void FrmMaster::chkTaxbyregion_Click()
{
    const bool on = chkTaxbyregion->isChecked();
    if (!on) {
        txtTaxableprompt->clear();
        txtNontaxableprompt->clear();
    }
    txtTaxableprompt->setEnabled(on);
    txtNontaxableprompt->setEnabled(on);
}

// Enables the panel of the chosen payment kind and disables the other. With e-mail order both are
// disabled, but their texts stay and reappear as they were if the kind is chosen again.
void FrmMaster::optPaymenttype_Click()
{
    SSPPeymentProcess[0]->setEnabled(optPaymenttype[2]->isChecked());
    SSPPeymentProcess[1]->setEnabled(optPaymenttype[1]->isChecked());
}

void FrmMaster::tdbcPaymentprocess_ItemChange()
{
    const int row = currentPaymentRow();
    // Without a current row the account box keeps its text and its state.
    if (row < 0)
        return;
    txtAccountid->setText(m_paymentRows.Value(row, 2).toString());
    txtAccountid->setEnabled(true);
}

// Converts the list position into a row of m_paymentRows. The result is -1 when nothing is
// selected or the position lies past the loaded rows, so callers must check for a negative row
// before reading a value.
int FrmMaster::currentPaymentRow() const
{
    const int view = tdbcPaymentprocess->currentIndex();
    if (view < 0 || view >= m_paymentRows.Count(1))
        return -1;
    return m_paymentRows.TableRow(view);
}

// The same conversion and the same -1 result as currentPaymentRow, for the rows of the language
// list.
int FrmMaster::currentLanguageRow() const
{
    const int view = tdbcLanguage->currentIndex();
    if (view < 0 || view >= m_languageRows.Count(1))
        return -1;
    return m_languageRows.TableRow(view);
}

// E-mail order is the fallback when neither of the other options is checked.
int FrmMaster::paymentKind() const
{
    if (optPaymenttype[1]->isChecked())
        return ConfigStore::SecureServer;
    if (optPaymenttype[2]->isChecked())
        return ConfigStore::PaymentProcessor;
    return ConfigStore::EmailOrder;
}

void FrmMaster::saveShoppingcartvalues(ConfigStore::ConfigurationValues& v) const
{
    // Nothing is written to the database here; the cart and payment controls are copied into the
    // value record, and SaveConfiguration stores them later.
    ConfigStore::CartSettings& c = v.cart;
    c.displayNotice = chkAddmsg->isChecked();
    c.shippingColumn = chkShippingvalue->isChecked();
    c.shippingRow = chkShippingsubtotal->isChecked();
    c.displayTaxRow = chkDisplaytaxrow->isChecked();
    c.taxByRegion = chkTaxbyregion->isChecked();
    // The Save checks have refused anything but numbers already.
    if (!ConfigStore::ParseNumber(txtTaxrate->text(), &c.taxRate))
        throw zk::AppError(zk::RuntimeError::TypeMismatch, zk::kRuntimeSource, QStringLiteral("Type mismatch (Tax Rate)"));
    // Throws instead of showing a message, because collectValues has no way to return a refusal.
    // FunUpdateString catches the error, reports it and keeps the window open.
    if (!ConfigStore::ParseNumber(txtMinimnumorder->text(), &c.minimumOrder))
        throw zk::AppError(zk::RuntimeError::TypeMismatch, zk::kRuntimeSource,
                           QStringLiteral("Type mismatch (Minimum Order Amount)"));
    c.taxablePrompt = txtTaxableprompt->text();
    c.nonTaxablePrompt = txtNontaxableprompt->text();

    v.paymentKind = paymentKind();
    const int row = currentPaymentRow();
    // The code of the selected processor is passed on whatever the payment kind is, so a change to
    // e-mail order does not lose the processor choice. Without a selection it is empty.
    v.paymentCode = row >= 0 ? m_paymentRows.Value(row, 1).toString() : QString();
    v.secureUrl = TxtSecureurlPath->text();
    v.accountId = txtAccountid->text();
}

// ---------------------------------------------------------------------------
// Save and Cancel

void FrmMaster::refuse(QWidget* focus, int page, const QString& text)
{
    // The page comes to the front first so that the field is visible when it takes the focus. The
    // message follows, and the user returns to the field that needs correcting.
    SSIndexTab1->setCurrentIndex(page);
    focus->setFocus();
    zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
}

// Runs the checks, then the save, then the caption reload, and closes the window. True means that
// it was saved and closed. The checks also change controls, for instance the prompts and the
// payment option, and those changes remain on screen when a later check refuses.
bool FrmMaster::CmdOk_Click()
{
    try {
        // 1. Tax prompts.
        if (chkTaxbyregion->isChecked()) {
            if (txtTaxableprompt->text().isEmpty()) {
                refuse(txtTaxableprompt, PageCart, QStringLiteral("Fill the state/region for which tax calculation is required."));
                return false;
            }
            // The result is put back into the box because collectValues reads the boxes again.
            // What the user sees is then what gets stored.
            txtTaxableprompt->setText(makeSafeFileName(txtTaxableprompt->text(), false));
            if (txtNontaxableprompt->text().isEmpty()) {
                refuse(txtNontaxableprompt, PageCart,
                       QStringLiteral("Fill the state/region for which tax calculation is not required.\n"
                                      "If tax is not applicable to other states then fill 'other states'."));
                return false;
            }
            txtNontaxableprompt->setText(makeSafeFileName(txtNontaxableprompt->text(), false));
        } else {
            // Prompts have a meaning only with tax by region, so leftover text is not stored
            // without it.
            txtTaxableprompt->clear();
            txtNontaxableprompt->clear();
        }
        // 2. Payment choice without its address or account: e-mail order.
        if ((optPaymenttype[1]->isChecked() && TxtSecureurlPath->text().isEmpty()) ||
            (optPaymenttype[2]->isChecked() && txtAccountid->text().isEmpty())) {
            // No message is shown for this. With "Payment through java script" chosen and an empty
            // account, the option changes to "Email Order" and kind 0 is stored. The handler call
            // then disables the panels, which setChecked alone would not do.
            optPaymenttype[0]->setChecked(true);
            optPaymenttype_Click();
        }
        // The typed numbers must be numbers before anything is written.
        double number = 0;
        // A blank rate reads as 0 and passes, while "-1" and "abc" are refused. Testing the result
        // of ParseNumber first matters because number keeps its old value on failure.
        if (!ConfigStore::ParseNumber(txtTaxrate->text(), &number) || number < 0) {
            refuse(txtTaxrate, PageCart, QStringLiteral("Enter the valid tax rate."));
            return false;
        }
        if (!ConfigStore::ParseNumber(txtMinimnumorder->text(), &number) || number < 0) {
            refuse(txtMinimnumorder, PageCart, QStringLiteral("Enter the valid minimum order amount."));
            return false;
        }
        // 3. Dimension unit changed without Apply.
        const int chosen = SSOptDimension[0]->isChecked() ? 0 : 1;
        if (chosen != OrignalDimen) {
            // Yes takes the user to the Apply button without saving. No drops the new unit and
            // lets the save go on.
            if (zk::MsgBox(QStringLiteral("you need to click apply to update dimension values for catalog items."),
                           zk::MsgButtons::YesNo, zk::MsgIcon::None, zk::kAppTitle) == zk::MsgResult::Yes) {
                SSIndexTab1->setCurrentIndex(PageDefaults);
                SSCommand1->setFocus();
                return false;
            }
            const zk::Recordset rs = DbConnection.query(QStringLiteral("Select Dimension from [Default]"));
            if (!rs.isEmpty()) {
                const int stored = IsZero(rs.value(QStringLiteral("Dimension"))) ? 0 : 1;
                // Goes back to the stored unit, since the products' dimensions have not been
                // converted. With 0 stored and inches chosen, the option returns to centimetres
                // and the save writes 0; writing 1 would label centimetre values as inches.
                SSOptDimension[stored]->setChecked(true);
                DimensionUnit = stored;
                OrignalDimen = stored;
            }
        }
        // 4. The save; a failure keeps the window open with what was typed.
        if (!FunUpdateString())
            return false;
        // 5. Caption reload.
        const int languageRow = currentLanguageRow();
        const QString languageCode = languageRow >= 0 ? m_languageRows.Value(languageRow, 1).toString() : QString();
        // FunUpdateString has just set m_titlesChanged for this save. The reload comes after the
        // save so that LoadCaptions runs with the new titles already stored.
        if (m_titlesChanged || tdbcLanguage->property("tag").toString() != languageCode) {
            if (!languageCode.isEmpty())
                LoadCaptions(languageCode);
            // The question concerns the contents, not the save. After No, the titles are stored
            // all the same and UpdateAllContents is not run.
            if (zk::MsgBox(QStringLiteral("You will require to update language setting driven user defined captions for contents"),
                           zk::MsgButtons::YesNo, zk::MsgIcon::None, zk::kAppTitle) == zk::MsgResult::Yes)
                UpdateAllContents();
        }
        // 6. Unload.
        accept();
        return true;
    } catch (...) {
        // An error in the caption step also ends here. The window then stays open although the
        // values have already been committed.
        ReportError(QString(), false);
        return false;
    }
}

// Takes a snapshot of the controls without changing them. FunUpdateString uses the same snapshot
// for the save, the title comparison and the shared values, so the three cannot disagree.
ConfigStore::ConfigurationValues FrmMaster::collectValues() const
{
    ConfigStore::ConfigurationValues v;
    v.codeCategoryDriven = OptProdCode[0]->isChecked();
    v.nameCategoryDriven = OptProdName[0]->isChecked();
    v.editCode = CheCodeEdit->isChecked();
    v.editName = CheNameEdit->isChecked();
    v.allowDuplicate = OptDuplicate[0]->isChecked();
    v.keepJpgOriginal = optImgresizing[0]->isChecked();
    v.resizeJpg = optImgresizing[1]->isChecked();
    v.keepGifOriginal = optImgresizing[2]->isChecked();
    v.resizeGif = optImgresizing[3]->isChecked();
    // With no entry selected, 0 is passed, which SaveConfiguration reads as "leave the stored
    // value". The default unit follows the same rule.
    v.thumbsPerPage = cboThumbsperpg->currentIndex() >= 0 ? cboThumbsperpg->currentText().toInt() : 0;
    v.currencySymbol = txtCurrcySymbol->text();
    v.fullPageLink = -1;
    for (int i = 0; i < SSOptPFPS.size(); ++i) {
        if (SSOptPFPS[i]->isChecked())
            v.fullPageLink = i;
    }
    v.defaultUnitId = CmbUnit->currentIndex() >= 0 ? CmbUnit->currentData().toInt() : 0;
    v.visitTrackingScript = zk::StoredText(txtVisittrackingscript);
    v.translationScript = zk::StoredText(txtLanguagetranslationscript);
    v.mailByOutlook = SSOptemailoutlook[0]->isChecked();
    v.optimisedSize = optimisedSize(TxtOptSize->text());
    v.optimiseMailedPictures = SSOptSize[0]->isChecked();
    // Read from the text box and not from the arrows, so a stored value outside 40 to 100
    // survives. Blank or unreadable text gives 50, and a fraction is cut off.
    v.compression = int(NumberInput::ReadOr(TxtComp->text(), 50).value_or(50));
    v.dimension = SSOptDimension[0]->isChecked() ? 0 : 1;
    v.volume = SSOptVolume[0]->isChecked() ? 0 : 1;
    for (int i = 0; i < ConfigStore::kTitleCount; ++i) {
        v.titles[i] = TextBoxes[i]->text();
        // The tag holds the title last read from tblCaption. A title missing there has no tag,
        // which reads as an empty text, so its box counts as changed.
        v.loadedTitles[i] = TextBoxes[i]->property("tag").toString();
    }
    // Can throw for a tax rate or minimum order that is not a number, so a caller must be ready
    // for an exception.
    saveShoppingcartvalues(v);
    return v;
}

bool FrmMaster::FunUpdateString()
{
    try {
        // Text such as "abc" or "-5" does not give a size above 0 and is shown as "0", the value
        // that will be stored.
        if (!(optimisedSize(TxtOptSize->text()) > 0))
            TxtOptSize->setText(QStringLiteral("0"));
        // SaveConfiguration would apply the same default to an empty title. Setting it in the box
        // as well shows the user the title that is stored.
        for (int i = 0; i < ConfigStore::kTitleCount; ++i) {
            if (TextBoxes[i]->text().isEmpty())
                TextBoxes[i]->setText(QStringLiteral("Custom Field %1").arg(i + 1));
        }
        const ConfigStore::ConfigurationValues values = collectValues();
        ConfigStore::SaveConfiguration(values);
        // Compares with the titles loaded before the save. The tags are not renewed by saving, so
        // the answer still tells what this save changed.
        m_titlesChanged = ConfigStore::TitlesChanged(values);

        // The shared values follow what was stored.
        DimensionUnit = values.dimension;
        // These assignments come after SaveConfiguration has returned. If it throws, they are
        // skipped and the shared values still match the database.
        MailByOutlook = values.mailByOutlook;
        VolumeUnit = values.volume;
        // Without a chosen unit the stored one was left alone, so the shared id must stay as well.
        if (values.defaultUnitId > 0)
            DefaultUnitId = values.defaultUnitId;
        LoadOptions();
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

void FrmMaster::CmdCancel_Click()
{
    // Discards what is typed in the window. Changes made through the Apply buttons were written at
    // once and are not undone.
    reject();
}

void FrmMaster::done(int result)
{
    // Both accept and reject end in done, and so does the close box, which makes this the one
    // place where the browser is enabled again whichever way the editor is closed.
    QDialog::done(result);
    // The catalogue browser is usable again.
    if (MainFormLoaded()) {
        if (QWidget* browser = FindChildWindow(QStringLiteral("frmMain")))
            browser->setEnabled(true);
    }
}

// ---------------------------------------------------------------------------
// Captions and bulk changes

void FrmMaster::cmdApplylanguage_Click()
{
    try {
        ShowCaptionEditor(this);
        // The caption editor may have changed the titles. Form_Activate fetches them again but
        // leaves boxes that the user has typed over.
        Form_Activate();
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmMaster::CmdChgCase_Click()
{
    zk::WaitCursor wait;
    try {
        // Translates the option index into the case code. The option order is proper, lower,
        // upper, so the index cannot be passed on directly.
        const int caseCode = OptCase[0]->isChecked()   ? ConfigStore::ProperCase
                             : OptCase[1]->isChecked() ? ConfigStore::LowerCase
                                                       : ConfigStore::UpperCase;
        auto ask = [](const QString& text) {
            return zk::MsgBox(text, zk::MsgButtons::YesNo, zk::MsgIcon::Information, zk::kAppTitle) == zk::MsgResult::Yes;
        };
        // Errors are caught for each column, so a failure is reported and counts as "not changed"
        // while the columns after it are still offered.
        auto change = [caseCode](ConfigStore::CaseTarget target) {
            try {
                return ConfigStore::ChangeColumnCase(target, caseCode);
            } catch (...) {
                ReportError(QString(), false);
                return false;
            }
        };
        bool productsChanged = false;
        // Each checked column is confirmed and written on its own, so refusing one does not affect
        // the others. The result for categories is not needed here, because ChangeColumnCase sets
        // CategoriesChanged itself.
        if (CheFormat[0]->isChecked() &&
            ask(QStringLiteral("Click yes to apply changes on your category . Once you apply changes previous formats "
                               "can't be recovered. Click yes to continue and no to exit.")))
            change(ConfigStore::CaseTarget::CategoryName);
        if (CheFormat[2]->isChecked() &&
            ask(QStringLiteral("Click yes to apply changes on your products code. Once you apply changes previous code "
                               "formats can't be recovered. Click yes to continue and no to exit.")))
            productsChanged = change(ConfigStore::CaseTarget::ProductCode);
        if (CheFormat[1]->isChecked() &&
            ask(QStringLiteral("Click yes to apply changes on your products name. Once you apply changes previous name "
                               "formats can't be recovered. Click yes to continue and no to exit.")))
            productsChanged = change(ConfigStore::CaseTarget::ProductName);
        if (productsChanged)
            UpdateAllContents();
    } catch (...) {
        // The normal cursor is brought back before the error is shown, so that the user does not
        // face the report with a wait cursor.
        wait.restore();
        ReportError(QString(), false);
    }
}

void FrmMaster::SSCommand1_Click()
{
    try {
        // Takes effect at once, independent of Save. OrignalDimen is passed by reference and ends
        // up at the new unit, so a later CmdOk_Click finds no difference and does not ask about
        // Apply again.
        ConfigStore::ApplyDimensionUnit(SSOptDimension[0]->isChecked() ? 0 : 1, OrignalDimen);
        UpdateAllContents();
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmMaster::SSCommand2_Click()
{
    try {
        // The currency window opens in AdminMode alone. The symbol and the titles are refreshed in
        // either case.
        if (AdminMode) {
            FrmUpdatePriceCurrency currency(this);
            currency.exec();
        }
        txtCurrcySymbol->setText(CurrencySymbol);
        Form_Activate();
    } catch (...) {
        ReportError(QString(), false);
    }
}
