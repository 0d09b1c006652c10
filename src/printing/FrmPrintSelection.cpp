/*
 * Leads the user through three steps: a source, the products with a page layout, and the fields to
 * print. The current tab is the step, and Next and Back switch the buttons to match it. Next fills
 * the product list from the chosen source, and on the second step stores the selection that the
 * writer's query later reads. The layout sets MaxPrintFields, which Finish checks against the
 * ticked fields. Finish then runs the progress window, judges the run by LastWrite, sets
 * PrintWizardFinished and closes the dialog.
 */
#include "printing/FrmPrintSelection.h"

#include "captions/Captions.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/Prompt.h"
#include "printing/FrmProgressPrintImage.h"
#include "printing/ProductPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace printing {

// Builds all three steps at once and loads the data last, because the loading calls write into the
// widgets made above them.
FrmPrintSelection::FrmPrintSelection(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPrintSelection"));
    setWindowTitle(QStringLiteral("Print Product"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(640, 480);

    Picker = new ProductPicker(PickerKind::Wizard, this);
    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    SSIndexTab1->tabBar()->hide();   // the steps are reached through Next and Back only
    SSIndexTab1->tabBar()->setFocusPolicy(Qt::NoFocus);   // nor does Tab stop at the hidden bar

    // Step I
    auto* page1 = new QWidget;
    auto* frame1 = new QGroupBox(QStringLiteral("Step I Filter Catalog  Products"), page1);
    auto* f1 = new QVBoxLayout(frame1);
    static const char* optionTexts[3] = {"Entire Catalog", "Selection Basket Items", "Presentation Criterion"};
    static const char* optionTips[3] = {"select to view entire catalog items", "select to view selection basket items",
                                        "select for user defined catalog items"};
    // The third button is named with 3, not 2, although it sits at position 2 of m_source.
    // SSOptAll does the same mapping for callers.
    static const char* optionNames[3] = {"SSOptAll_0", "SSOptAll_1", "SSOptAll_3"};
    auto* options = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_source[i] = new QRadioButton(QString::fromLatin1(optionTexts[i]), frame1);
        m_source[i]->setObjectName(QString::fromLatin1(optionNames[i]));
        m_source[i]->setToolTip(QString::fromLatin1(optionTips[i]));
        // A change of source toggles two buttons, the one going off and the one coming on. Testing
        // the flag makes the handler run once, when the new choice is already set.
        connect(m_source[i], &QRadioButton::toggled, this, [this](bool on) { if (on) SSOptAll_Click(); });
        options->addWidget(m_source[i]);
    }
    f1->addLayout(options);
    f1->addWidget(Picker->TreeFFVN);
    (new QVBoxLayout(page1))->addWidget(frame1);

    // Step II
    auto* page2 = new QWidget;
    auto* frame2 = new QGroupBox(QStringLiteral("Step II - Select the products for printed catalog"), page2);
    auto* f2 = new QVBoxLayout(frame2);
    auto* lists = new QHBoxLayout;
    lists->addWidget(Picker->TDBLMasterkeywords);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // Order on screen only; the buttons keep their own indexes.
    for (int i : {0, 2, 1, 3})
        buttons->addWidget(Picker->CmdTransfer[i]);
    buttons->addStretch();
    lists->addLayout(buttons);
    lists->addWidget(Picker->TDBLProductkeyword);
    f2->addLayout(lists);
    auto* layoutRow = new QHBoxLayout;
    ChkBorder = new QCheckBox(QStringLiteral("Border for printed catalog"), frame2);
    ChkBorder->setObjectName(QStringLiteral("ChkBorder"));
    Label4 = new QLabel(QStringLiteral("Catalog items per page"), frame2);
    Label4->setObjectName(QStringLiteral("Label4"));
    Combo1 = new QComboBox(frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    // Entries are added in layout order, so the combo box index is the layout index and can go
    // unchanged to MaxPrintFieldsFor and into the print choices.
    for (int i = 0; i < kLayoutCount; ++i)
        Combo1->addItem(QString::fromLatin1(LayoutAt(i)->text));
    layoutRow->addWidget(ChkBorder);
    layoutRow->addStretch();
    layoutRow->addWidget(Label4);
    layoutRow->addWidget(Combo1);
    f2->addLayout(layoutRow);
    (new QVBoxLayout(page2))->addWidget(frame2);

    // Step III
    auto* page3 = new QWidget;
    auto* p3 = new QVBoxLayout(page3);
    LblSelect = new QLabel(page3);
    LblSelect->setObjectName(QStringLiteral("LblSelect"));
    LblSelect->setAlignment(Qt::AlignCenter);
    p3->addWidget(LblSelect);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 16; ++i) {
        Check1[i] = new QCheckBox(page3);
        Check1[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // Fills two columns of eight from top to bottom: box 10 lands in row 2 of column 1.
        grid->addWidget(Check1[i], i % 8, i / 8);
    }
    p3->addLayout(grid);
    p3->addStretch();

    SSIndexTab1->addTab(page1, QStringLiteral("Step I"));
    SSIndexTab1->addTab(page2, QStringLiteral("Step II"));
    SSIndexTab1->addTab(page3, QStringLiteral("Step III"));

    // Never shown to the user; it carries the company name from the database to Choices.
    TxtCoName = new QLineEdit(this);
    TxtCoName->setObjectName(QStringLiteral("TxtCoName"));
    TxtCoName->hide();

    CmdExit = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    CmdBack = new QPushButton(QStringLiteral("&Back"), this);
    CmdBack->setObjectName(QStringLiteral("CmdBack"));
    CmdBack->setToolTip(QStringLiteral("click to go back"));
    CmdNext = new QPushButton(QStringLiteral("&Next"), this);
    CmdNext->setObjectName(QStringLiteral("CmdNext"));
    CmdFinish = new QPushButton(QStringLiteral("&Finish"), this);
    CmdFinish->setObjectName(QStringLiteral("CmdFinish"));
    // Keeps Enter from pressing a button by way of QDialog's auto-default handling.
    for (QPushButton* b : {CmdExit, CmdBack, CmdNext, CmdFinish})
        b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(CmdExit);
    row->addWidget(CmdBack);
    row->addWidget(CmdNext);
    row->addWidget(CmdFinish);
    auto* main = new QVBoxLayout(this);
    main->addWidget(SSIndexTab1);
    main->addLayout(row);

    connect(CmdExit, &QPushButton::clicked, this, &FrmPrintSelection::CmdExit_Click);
    connect(CmdBack, &QPushButton::clicked, this, &FrmPrintSelection::CmdBack_Click);
    connect(CmdNext, &QPushButton::clicked, this, &FrmPrintSelection::CmdNext_Click);
    connect(CmdFinish, &QPushButton::clicked, this, &FrmPrintSelection::CmdFinish_Click);
    // The activated signal comes only from a choice by the user. Code that sets the index has to
    // call Combo1_Click itself, as FunShowFieldChoices does.
    connect(Combo1, &QComboBox::activated, this, &FrmPrintSelection::Combo1_Click);

    // Loading
    ApplyFormStyle(this);
    Label4->setWordWrap(false);
    // Measured after ApplyFormStyle, so a font set there is taken into account. With word wrap
    // off, the label keeps its text on one line with 8 pixels to spare.
    Label4->setMinimumWidth(Label4->fontMetrics().horizontalAdvance(Label4->text()) + 8);
    CmdBack->setEnabled(false);
    // Finish stays off until the third step is reached.
    CmdFinish->setEnabled(false);
    SSIndexTab1->setCurrentIndex(0);
    m_source[0]->setChecked(true);
    // The entire catalogue is the starting source, so this hides the tree until the third source
    // is chosen.
    SSOptAll_Click();
    Picker->FunFillTreeFFVN();
    FunShowFieldChoices();
    Picker->FunClearList(0);
}

// Takes the number used in the button's name, not the array position, so 3 gives the third button
// and 2 gives null.
QRadioButton* FrmPrintSelection::SSOptAll(int index) const
{
    switch (index) {
    case 0: return m_source[0];
    case 1: return m_source[1];
    case 3: return m_source[2];
    default: return nullptr;
    }
}

// The tree matters only for the third source, where the selected node supplies the query.
void FrmPrintSelection::SSOptAll_Click()
{
    Picker->TreeFFVN->setVisible(m_source[2]->isChecked());
}

// A failed read of the company name is reported and leaves the name as it was; the rest of the
// setup still runs. An empty Person table gives an empty name.
void FrmPrintSelection::FunShowFieldChoices()
{
    try {
        const zk::Recordset person = DbConnection.query(QStringLiteral("SELECT compname FROM Person LIMIT 1"));
        TxtCoName->setText(person.isEmpty() ? QString() : person.text(QStringLiteral("compname")));
    } catch (...) {
        ReportError(QStringLiteral("FunShowFieldChoices"), false);
    }
    Combo1->setCurrentIndex(kDefaultLayout);
    // Setting the index in code does not raise activated, so the field limit and the prompt have
    // to be brought up to date here.
    Combo1_Click();
    Combo1->show();
    Label4->show();
    ChkBorder->show();
    // The order must match Check1 and the field choices index for index. Position 15 is the brief
    // notes box, which Combo1_Click treats apart.
    const QString* captions[16] = {&CaptionItemCode,     &CaptionItemName,     &CaptionPrice,        &CaptionDimension,
                                   &CaptionLength,       &CaptionWidth,        &CaptionHeight,       &CaptionVolume,
                                   &CaptionCustomField1, &CaptionCustomField2, &CaptionCustomField3, &CaptionCustomField4,
                                   &CaptionCustomField5, &CaptionShippingRate, &CaptionWeight,       &CaptionBriefNotes};
    for (int i = 0; i < 16; ++i)
        Check1[i]->setText(*captions[i]);
}

// Takes the field limit from the chosen layout. Other ticks are left alone even when they now
// exceed the limit; FunCheckFieldCount catches that at Finish.
void FrmPrintSelection::Combo1_Click()
{
    MaxPrintFields = MaxPrintFieldsFor(Combo1->currentIndex());
    LblSelect->setText(QStringLiteral("Select any %1 product content information(s)").arg(MaxPrintFields));
    // The notes can be printed only with layouts that allow at most 6 fields. Otherwise the box is
    // cleared as well as disabled, because a disabled box that stayed ticked would still be
    // counted and passed on. Going back to a smaller limit enables it again but does not restore
    // the tick.
    if (MaxPrintFields <= 6) {
        Check1[15]->setEnabled(true);
    } else {
        Check1[15]->setChecked(false);
        Check1[15]->setEnabled(false);
    }
}

// Neither fixed query looks at itemactive or the unit, so a product can be picked here and still
// drop out of the print query. CmdFinish_Click has a message for the case where none is left.
NodeQuery FrmPrintSelection::FunSourceSql() const
{
    if (m_source[0]->isChecked())
        return {QStringLiteral("SELECT IDPict, ItemCode, ItemName, SequenceI FROM tblPictures ORDER BY SequenceI"), {}};
    if (m_source[1]->isChecked())
        return {QStringLiteral("SELECT tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName FROM tblPictures "
                               "INNER JOIN Enquiry ON tblPictures.IDPict = Enquiry.PictId ORDER BY tblPictures.SequenceI"),
                {}};
    return Picker->FunNodeSql(Picker->SelectedNode());
}

void FrmPrintSelection::CmdNext_Click()
{
    switch (SSIndexTab1->currentIndex()) {
    case 0:
        // The catalogue list is filled again each time the first step is left, so it follows a
        // source changed after going back.
        Picker->FunFillCatalogItems(FunSourceSql());
        SSIndexTab1->setCurrentIndex(1);
        CmdBack->setEnabled(true);
        break;
    case 1:
        // When the selection cannot be stored the wizard stays on this step, as the writer takes
        // its products from the stored selection.
        if (!Picker->FunStoreSelection())
            return;
        Combo1_Click();
        SSIndexTab1->setCurrentIndex(2);
        CmdBack->setEnabled(true);
        CmdFinish->setEnabled(true);
        CmdNext->setEnabled(false);
        break;
    default:
        break;
    }
}

// From the third step this goes to index 1 and Back stays enabled; from there it goes to index 0
// and Back is disabled. The stored selection is not undone, but passing the second step again
// stores it anew.
void FrmPrintSelection::CmdBack_Click()
{
    const int step = SSIndexTab1->currentIndex();
    if (step == 0)
        return;
    SSIndexTab1->setCurrentIndex(step - 1);
    CmdBack->setEnabled(step - 1 > 0);
    CmdFinish->setEnabled(false);
    CmdNext->setEnabled(true);
}

// Checks the upper limit only, so ticking no field at all is accepted.
bool FrmPrintSelection::FunCheckFieldCount()
{
    int ticked = 0;
    for (QCheckBox* box : Check1)
        ticked += box->isChecked() ? 1 : 0;
    if (ticked > MaxPrintFields) {
        zk::MsgBox(QStringLiteral("Select upto %1catalog item contents for printing").arg(MaxPrintFields), zk::MsgButtons::OK,
                   zk::MsgIcon::Critical);
        return false;
    }
    return true;
}

// Takes a copy of the widgets' state at the time of the call; box i goes to field i, and later
// changes do not reach it.
PrintChoices FrmPrintSelection::Choices() const
{
    PrintChoices c;
    c.layoutIndex = Combo1->currentIndex();
    c.border = ChkBorder->isChecked();
    for (int i = 0; i < 16; ++i)
        c.fields[i] = Check1[i]->isChecked();
    c.companyName = TxtCoName->text();
    return c;
}

// Runs the writer through the modal progress window and closes the wizard afterwards, whether or
// not the run succeeded. Only a refused field count or a wrong step leaves it open.
void FrmPrintSelection::CmdFinish_Click()
{
    if (SSIndexTab1->currentIndex() != 2 || !FunCheckFieldCount())
        return;
    bool finished = false;
    {
        // The inner block ends the wait cursor and destroys the progress window before a message
        // box can appear.
        zk::WaitCursor hourglass;
        // Cleared first, so the result of an earlier run cannot be taken for this one.
        LastWrite = WriteResult{};
        FrmProgressPrintImage progress(this);
        progress.exec();
        // All three are needed: ok alone is also true when no product passed the query and no page
        // exists.
        finished = progress.Ran() && LastWrite.ok && LastWrite.pages > 0;
    }
    // The viewer opens only on pages that were written without an error.
    if (!LastWrite.ok)
        zk::MsgBox(QStringLiteral("The printed catalog could not be written completely."), zk::MsgButtons::OK,
                   zk::MsgIcon::Critical);
    else if (LastWrite.pages == 0)
        zk::MsgBox(QStringLiteral("None of the chosen products can be printed. A printed product must be active and "
                                  "have a unit of measure."),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
    // Set before closing, so the value is ready when the opener gets control back. The dialog
    // result cannot serve for this, since it is Accepted after a failed run too.
    PrintWizardFinished = finished;
    CloseFromWriter();
}

// Does nothing when the dialog is no longer visible, so a result already set by an earlier close
// is not overwritten.
void FrmPrintSelection::CloseFromWriter()
{
    if (isVisible())
        done(QDialog::Accepted);
}

void FrmPrintSelection::CmdExit_Click()
{
    // Clears the outcome of an earlier run, so cancelling does not count as finished.
    PrintWizardFinished = false;
    done(QDialog::Rejected);
}

}  // namespace printing
