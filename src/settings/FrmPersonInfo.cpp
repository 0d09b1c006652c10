// The company profile window.
#include "settings/FrmPersonInfo.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/FormBuilder.h"
#include "platform/PlainText.h"
#include "platform/Prompt.h"
#include "settings/CompanyProfile.h"
#include "settings/SettingsWindows.h"
#include "settings/WindowParts.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace SettingsUi;

namespace {

// Edits one company record and the two documents that go with it, terms and FAQ, each given as a
// web URL or as a file. The constructor builds the controls and then Form_Load fills them, the
// contact data through CompanyStore and the documents from row 1 of TblFAQ. From then on the
// controls hold the state: nothing is written until CmdSave_Click has checked three inputs,
// gathered the boxes into CompanyStore records and passed them on in one call. For both documents,
// radio button 0 means URL and button 1 means file, and the browse button follows that choice.
const QString kDefaultFaqName = QStringLiteral("Company FAQ");
const QString kDefaultTermsName = QStringLiteral("Company terms and conditions");
const QString kPathLabel = QStringLiteral("Provide web URL path or the file path lying on your system");

}  // namespace

// The window lives on the stack for the length of exec(), so it and its child controls are gone on
// return. An exception from building or running it ends here in ReportError and does not reach the
// caller.
void ShowCompanyProfile(QWidget* owner)
{
    try {
        FrmPersonInfo window(owner);
        window.exec();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// buildWindow must run before Form_Load, which writes into the controls through pointers that are
// null until then. The object name matters too, because the style sheet in Form_Load selects the
// window by it.
FrmPersonInfo::FrmPersonInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmPersonInfo"));
    setWindowTitle(QStringLiteral("Business Details and General Documents"));
    setModal(true);
    buildWindow();
    Form_Load();
}

void FrmPersonInfo::buildWindow()
{
    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    SSIndexTab1->setProperty("controlKind", QStringLiteral("SSDesignerWidgetsTabs.SSIndexTab"));

    // Tab 0: the company.
    auto* info = new QWidget;
    // The page is made without a parent; addTab further down hands it to the tab widget, which
    // then owns it. A page left out of addTab would have no owner.
    auto* form = new QFormLayout(info);
    form->addRow(Label(info, QStringLiteral("Specify the contact information for your presentation:")));
    auto* nameLabel = Label(info, QStringLiteral("Company Name"));
    txtCompanyName = TextBox(info, QStringLiteral("txtCompanyName"), 0, nameLabel);
    form->addRow(nameLabel, txtCompanyName);
    auto* addressLabel = Label(info, QStringLiteral("&Address"));
    txtAddress = MultiLine(info, QStringLiteral("txtAddress"));
    txtAddress->setFixedHeight(60);
    addressLabel->setBuddy(txtAddress);
    form->addRow(addressLabel, txtAddress);
    auto* mailLabel = Label(info, QStringLiteral("&E-mail"));
    txtEmail = TextBox(info, QStringLiteral("txtEmail"), 0, mailLabel);
    TxtEmail1 = TextBox(info, QStringLiteral("TxtEmail1"));
    auto* mails = new QHBoxLayout;
    mails->addWidget(txtEmail);
    mails->addWidget(TxtEmail1);
    form->addRow(mailLabel, mails);
    auto* phoneLabel = Label(info, QStringLiteral("&Telephone"));
    txtPhone = TextBox(info, QStringLiteral("txtPhone"), 0, phoneLabel);
    form->addRow(phoneLabel, txtPhone);
    auto* faxLabel = Label(info, QStringLiteral("Fas&cimile"));
    txtFax = TextBox(info, QStringLiteral("txtFax"), 0, faxLabel);
    form->addRow(faxLabel, txtFax);
    auto* personLabel = Label(info, QStringLiteral("Contact Person"));
    TxtPerson = TextBox(info, QStringLiteral("TxtPerson"), 0, personLabel);
    form->addRow(personLabel, TxtPerson);
    auto* webLabel = Label(info, QStringLiteral("Web"));
    TxtWeb = TextBox(info, QStringLiteral("TxtWeb"), 0, webLabel);
    form->addRow(webLabel, TxtWeb);

    // Hidden, never shown but loaded and saved.
    auto* hidden = new QWidget(this);
    // The container is a child of the window, and hiding it explicitly keeps it hidden when the
    // window is shown. Its boxes carry currency, brief note and both document names from load to
    // save; without them a save would have nothing to put in those fields.
    hidden->hide();
    auto* hiddenForm = new QFormLayout(hidden);
    auto* currencyLabel = Label(hidden, QStringLiteral("Currency"));
    TxtAdd2 = TextBox(hidden, QStringLiteral("TxtAdd2"), 0, currencyLabel);
    hiddenForm->addRow(currencyLabel, TxtAdd2);
    TxtBriefNote = MultiLine(hidden, QStringLiteral("TxtBriefNote"));
    hiddenForm->addRow(Label(hidden, QStringLiteral("Brief Note")), TxtBriefNote);
    TxtFAQName = TextBox(hidden, QStringLiteral("TxtFAQName"), 50);
    hiddenForm->addRow(Label(hidden, QStringLiteral("&Name")), TxtFAQName);
    TxtBSDName = TextBox(hidden, QStringLiteral("TxtBSDName"), 50);
    hiddenForm->addRow(Label(hidden, QStringLiteral("&Name")), TxtBSDName);

    // Tabs 1 and 2: the two documents.
    auto documentPage = [this](const QString& intro, const QString& optionName, const QString& webText,
                               const QString& fileText, QRadioButton** options, const QString& pathName,
                               QLineEdit** path, const QString& buttonName, const QString& buttonTip,
                               QPushButton** button) {
        // Builds one document tab. The two radio buttons, the path box and the browse button go
        // back through the pointer arguments into the window's members, so both tabs share one
        // layout but keep separate controls.
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        auto* text = Label(page, intro);
        text->setWordWrap(true);
        v->addWidget(text);
        // The position in the array is the meaning: 0 for a web URL, 1 for a file. Form_Load, the
        // click handlers and the save all rely on it, so swapping the two would turn URLs into
        // files.
        options[0] = Option(page, optionName, webText, 0);
        options[1] = Option(page, optionName, fileText, 1);
        auto* group = new QButtonGroup(page);
        group->addButton(options[0], 0);
        group->addButton(options[1], 1);
        v->addWidget(options[0]);
        v->addWidget(options[1]);
        v->addWidget(Label(page, kPathLabel));
        auto* row = new QHBoxLayout;
        *path = TextBox(page, pathName);
        *button = Button(page, buttonName, QStringLiteral("..."), buttonTip);
        row->addWidget(*path, 1);
        row->addWidget(*button);
        v->addLayout(row);
        v->addStretch(1);
        return page;
    };
    // The array OptWL is passed as a pointer to its first element, while the single controls are
    // passed by address. The lambda fills both elements, so the arrays must keep at least two.
    QWidget* terms = documentPage(
        QStringLiteral("Company can provide terms and conditions related document or web URL. This will appear in all "
                       "presentations."),
        QStringLiteral("OptWL"), QStringLiteral("Select to refer to web URL of your terms and conditions page."),
        QStringLiteral("Select to refer to document lying on your system for terms and conditions of your company"), OptWL,
        QStringLiteral("TxtBSDPath"), &TxtBSDPath, QStringLiteral("CmdPath"), QStringLiteral("click to browse"), &CmdPath);
    QWidget* faq = documentPage(
        QStringLiteral("Company can provide FAQ (frequently asked questions) related document or web URL. This will appear "
                       "in all presentations."),
        QStringLiteral("TxtFAQOptWL"), QStringLiteral("Select to refer to web URL of your FAQ  page."),
        QStringLiteral("Select to refer to document lying on your system for FAQ for your presentation viewers."),
        TxtFAQOptWL, QStringLiteral("TxtFAQpath"), &TxtFAQpath, QStringLiteral("SSCommand1"),
        QStringLiteral("click to browse file"), &SSCommand1);

    SSIndexTab1->addTab(info, QStringLiteral("Company Info"));
    SSIndexTab1->addTab(terms, QStringLiteral(" Terms && Conditions "));
    SSIndexTab1->addTab(faq, QStringLiteral("FAQ"));

    CmdSave = Button(this, QStringLiteral("CmdSave"), QStringLiteral("&Save"), QStringLiteral("click to update"));
    CmdCancel = Button(this, QStringLiteral("CmdCancel"), QStringLiteral("&Cancel"), QStringLiteral("click to skip updates"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdSave);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSIndexTab1, 1);
    layout->addLayout(buttons);
    resize(560, 400);

    // The signal is clicked, which setChecked does not emit. Loading can therefore set the buttons
    // without running the handlers, and Form_Load calls both handlers itself once the buttons
    // stand.
    connect(OptWL[0], &QRadioButton::clicked, this, [this] { OptWL_Click(); });
    connect(OptWL[1], &QRadioButton::clicked, this, [this] { OptWL_Click(); });
    connect(TxtFAQOptWL[0], &QRadioButton::clicked, this, [this] { TxtFAQOptWL_Click(); });
    connect(TxtFAQOptWL[1], &QRadioButton::clicked, this, [this] { TxtFAQOptWL_Click(); });
    connect(CmdPath, &QPushButton::clicked, this, [this] { CmdPath_Click(); });
    connect(SSCommand1, &QPushButton::clicked, this, [this] { SSCommand1_Click(); });
    connect(CmdSave, &QPushButton::clicked, this, [this] { CmdSave_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
}

// Runs once, from the constructor. If something throws half-way, the error is reported and the
// controls filled so far keep their values while the rest stay as built.
void FrmPersonInfo::Form_Load()
{
    try {
        ApplyFormStyle(this);
        // The selector names this one dialog by its object name, so the grey background is not
        // passed on to the controls inside it.
        setStyleSheet(QStringLiteral("QDialog#FrmPersonInfo { background-color: #e0e0e0; }"));
        SSIndexTab1->setCurrentIndex(0);
        CompanyStore::DocumentsFolder();

        CompanyStore::CompanyInfo company;
        // When no company is loaded the boxes stay empty, and the user starts from a blank form.
        // The two multi-line boxes go through SetStoredText, whose counterpart StoredText reads
        // them back at the save.
        if (CompanyStore::LoadCompany(company)) {
            txtCompanyName->setText(company.compname);
            zk::SetStoredText(txtAddress, company.address);
            TxtAdd2->setText(company.currency);
            txtPhone->setText(company.phone);
            txtFax->setText(company.fax);
            txtEmail->setText(company.email);
            TxtEmail1->setText(company.email1);
            TxtPerson->setText(company.contact);
            TxtWeb->setText(company.web);
            zk::SetStoredText(TxtBriefNote, company.briefNote);
        }

        // One row holds both documents: the columns that begin with FAQ belong to the FAQ, the
        // plain ones such as DesName, DesPath and WLFile to the terms.
        const zk::Recordset rs = DbConnection.query(QStringLiteral(
            "SELECT Id, FAQDesName, FAQDesPath, FAQDesNote, FAQDesDisplayNote, FAQWLFile, FAQFileName, DesName, DesPath, "
            "DesNote, DesDisplayNote, WLFile, FileName from TblFAQ WHERE Id=1"));
        // Without the row, both documents start as files with an empty path and a default title,
        // so the browse buttons come up enabled.
        if (rs.isEmpty()) {
            TxtBSDName->setText(kDefaultTermsName);
            TxtFAQName->setText(kDefaultFaqName);
            OptWL[1]->setChecked(true);
            TxtFAQOptWL[1]->setChecked(true);
            TxtBSDPath->clear();
            TxtFAQpath->clear();
        } else {
            TxtFAQName->setText(NullToDefault(rs.value(QStringLiteral("FAQDesName")), kDefaultFaqName).toString());
            // The flag picks the radio button directly: true checks button 1, file, and false
            // checks button 0, URL. The same flag goes to ShownDocumentPath, together with the
            // file name and the path, to choose the text of the box.
            const bool faqDocument = rs.flag(QStringLiteral("FAQWLFile"));
            TxtFAQpath->setText(CompanyStore::ShownDocumentPath(faqDocument, rs.text(QStringLiteral("FAQFileName")),
                                                                rs.text(QStringLiteral("FAQDesPath"))));
            TxtFAQOptWL[faqDocument ? 1 : 0]->setChecked(true);

            TxtBSDName->setText(NullToDefault(rs.value(QStringLiteral("DesName")), kDefaultTermsName).toString());
            const bool termsDocument = rs.flag(QStringLiteral("WLFile"));
            TxtBSDPath->setText(CompanyStore::ShownDocumentPath(termsDocument, rs.text(QStringLiteral("FileName")),
                                                                rs.text(QStringLiteral("DesPath"))));
            OptWL[termsDocument ? 1 : 0]->setChecked(true);
            // The tooltip carries the stored path itself, while the box shows what
            // ShownDocumentPath made of it. A Null path gets no tooltip.
            if (!rs.value(QStringLiteral("DesPath")).isNull())
                TxtBSDPath->setToolTip(zk::PlainToolTip(rs.text(QStringLiteral("DesPath"))));
        }
        // Brings the browse buttons in line with the radio buttons just set. Without these two
        // calls they would stay enabled for a URL until the user clicked an option.
        OptWL_Click();
        TxtFAQOptWL_Click();
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Browsing makes sense for a file alone, so button 0 disables it. The path box is left enabled and
// keeps its text, so a change of option does not discard what was typed.
void FrmPersonInfo::OptWL_Click()
{
    CmdPath->setEnabled(!OptWL[0]->isChecked());
}

void FrmPersonInfo::TxtFAQOptWL_Click()
{
    SSCommand1->setEnabled(!TxtFAQOptWL[0]->isChecked());
}

// Returns the chosen path, or an empty string that both callers read as "leave the box alone". The
// filter text is pairs of caption and patterns separated by bars, with semicolons between the
// patterns.
QString FrmPersonInfo::browse() const
{
    const QString filter = QStringLiteral("TEXT Document|*.txt;*.Doc|") + QStringLiteral("HTML Document|*.htm;*.html|") +
                           QStringLiteral("PDF Document|*.PDF|") +
                           QStringLiteral("Graphic files|*.bmp;*.jpeg;*.jpg;*.gif;*.png;*.psd;*.tif;*.tiff|") +
                           QStringLiteral("All FILES|*.*|");
    const QString chosen = OpenFileDialog(QStringLiteral("Open"), filter, QString());
    // A cancelled dialog gives an empty string, and a name that is not an existing file, such as a
    // folder, is turned into one as well.
    return !chosen.isEmpty() && QFileInfo(chosen).isFile() ? chosen : QString();
}

void FrmPersonInfo::CmdPath_Click()
{
    try {
        const QString chosen = browse();
        if (!chosen.isEmpty())
            TxtBSDPath->setText(chosen);
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmPersonInfo::SSCommand1_Click()
{
    try {
        const QString chosen = browse();
        if (!chosen.isEmpty())
            TxtFAQpath->setText(chosen);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Shows why a save was turned down and returns false, so that a check can refuse and leave in one
// statement. It goes to tab 0 because the boxes checked are there; a new check for a box on
// another tab would need the page as an argument.
bool FrmPersonInfo::refuse(QWidget* focus, const QString& text)
{
    SSIndexTab1->setCurrentIndex(0);
    focus->setFocus();
    zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
    return false;
}

// The checks run in order and the first failure ends the save, so the user sees one message at a
// time. False leaves the window open, true comes after it has closed.
bool FrmPersonInfo::CmdSave_Click()
{
    if (txtCompanyName->text().isEmpty())
        return refuse(txtCompanyName, QStringLiteral("Fill enterprise name."));
    if (txtEmail->text().trimmed().isEmpty())
        return refuse(txtEmail, QStringLiteral("Fill enterprise email Id."));
    // Comes after the blank test, so that an empty address gets its own message. The text is
    // checked exactly as it will be stored, without trimming.
    if (!IsValidEmail(txtEmail->text()))
        return refuse(txtEmail, QStringLiteral("Fill valid email Id."));

    try {
        CompanyStore::CompanyInfo company;
        company.compname = txtCompanyName->text();
        company.address = zk::StoredText(txtAddress);
        // Comes from a hidden box, as the brief note does: the value loaded earlier is handed back
        // unchanged.
        company.currency = TxtAdd2->text();
        company.phone = txtPhone->text();
        company.briefNote = zk::StoredText(TxtBriefNote);
        company.fax = txtFax->text();
        company.email = txtEmail->text();
        company.email1 = TxtEmail1->text();
        company.contact = TxtPerson->text();
        company.web = TxtWeb->text();
        // The values fill the record by position: file flag, name, path. Reordering the members of
        // CompanyDocument would change what is stored here.
        CompanyStore::CompanyDocument faq{TxtFAQOptWL[1]->isChecked(), TxtFAQName->text(), TxtFAQpath->text()};
        CompanyStore::CompanyDocument terms{OptWL[1]->isChecked(), TxtBSDName->text(), TxtBSDPath->text()};
        CompanyStore::DocumentsFolder();
        // The FAQ goes before the terms. Both arguments have the same type, so the compiler would
        // not notice if they were exchanged.
        const QString failure = CompanyStore::SaveCompanyAndDocuments(company, faq, terms);
        // An empty string means success; other text says what failed and is shown in the message.
        if (!failure.isEmpty()) {
            // Nothing was written: the window stays open with what was typed.
            zk::MsgBox(QStringLiteral("The document could not be copied.\n%1").arg(failure), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical);
            return false;
        }
    } catch (...) {
        // The window stays open with what was typed.
        ReportError(QString(), false);
        return false;
    }
    // Reached after a successful save alone, since a refusal, a failed copy and an exception have
    // all returned before. accept() ends the exec() in ShowCompanyProfile.
    accept();
    return true;
}

void FrmPersonInfo::CmdCancel_Click()
{
    // Drops the typed values without asking; they exist in the controls alone, so there is nothing
    // to undo.
    reject();
}
