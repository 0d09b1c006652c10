/*
 * Shows one album item's name, code and price and stores a new price for it. ShowAlbumItemPrice
 * sets VItemid and then runs the dialog; the first show triggers Form_Load, which fills the boxes
 * from Albums::LoadItemPrice. Leaving the price box runs NumericEditPrice_Change, and OK checks
 * the price once more before Albums::SetItemPrice stores it. The id has to stay set until then,
 * since done() clears it as the dialog closes.
 */
#include "documents/FrmUAlbumPrice.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/NumberInput.h"
#include "documents/AlbumStore.h"
#include "platform/Prompt.h"

#include <QLineEdit>
#include <QPushButton>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

FrmUAlbumPrice::FrmUAlbumPrice(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_form(this, 5640, 2400)
{
    using zk::Ctl;
    setObjectName(QStringLiteral("FrmUAlbumPrice"));
    setWindowTitle(QStringLiteral("Customized Price for Event / Customer Driven Album"));
    setModal(true);
    m_form.build({
        {Ctl::Label, "Label1", {120, 180, 2100, 255}, "Catalog Product"},
        {Ctl::TextBox, "TxtItemName", {2280, 120, 3240, 315}},
        {Ctl::Label, "Label2", {120, 600, 2100, 255}, "Code"},
        {Ctl::TextBox, "txtItemCode", {2280, 540, 3240, 315}},
        {Ctl::Label, "Label3", {120, 1020, 2100, 255}, "Price (in default currency)"},
        {Ctl::NumericEdit, "NumericEditPrice", {2280, 960, 1800, 315}, "0.00"},
        {Ctl::Button3D, "CmdUpdate", {2280, 1620, 1500, 495}, "&OK", "click to update"},
        {Ctl::Button3D, "CmdCancel", {3960, 1620, 1500, 495}, "&Cancel", "click to skip saving"},
    });
    // The names looked up here have to match those in the control list above.
    TxtItemName = m_form.get<QLineEdit>(QStringLiteral("TxtItemName"));
    txtItemCode = m_form.get<QLineEdit>(QStringLiteral("txtItemCode"));
    NumericEditPrice = m_form.get<QLineEdit>(QStringLiteral("NumericEditPrice"));
    CmdUpdate = m_form.get<QPushButton>(QStringLiteral("CmdUpdate"));
    CmdCancel = m_form.get<QPushButton>(QStringLiteral("CmdCancel"));
    // Name and code are shown for information; only the price can be edited.
    for (QLineEdit* box : {TxtItemName, txtItemCode}) {
        box->setReadOnly(true);
        box->setEnabled(false);
    }
    NumericEditPrice->setAlignment(Qt::AlignRight);
    // A price is kept as typed (padded to cents): leaving the box never
    // rounds a small price to 0, which the box would then turn into 1.
    NumberInput::Bind(NumericEditPrice, 2, NumberInput::Shown::AtLeast);
    NumberInput::SetValue(NumericEditPrice, 0, 2);
    connect(NumericEditPrice, &QLineEdit::editingFinished, this, [this] { NumericEditPrice_Change(); });
    connect(CmdUpdate, &QPushButton::clicked, this, [this] { CmdUpdate_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    // Without this, QDialog could make one of the buttons its default, and Enter in the price box
    // would press it.
    CmdUpdate->setAutoDefault(false);
    CmdCancel->setAutoDefault(false);
    m_form.applyDesignSize();
}

FrmUAlbumPrice::~FrmUAlbumPrice() = default;

void FrmUAlbumPrice::showEvent(QShowEvent* event)
{
    // Loads before the base class handles the event, and only on the first show, so showing the
    // dialog again does not overwrite a typed price.
    if (!m_loaded)
        Form_Load();
    QDialog::showEvent(event);
}

void FrmUAlbumPrice::Form_Load()
{
    // Set before the load is tried, so a failed load is reported once and not repeated on the next
    // show.
    m_loaded = true;
    try {
        ApplyFormStyle(this);
        CmdUpdate->setEnabled(true);
        const Albums::ItemPrice item = Albums::LoadItemPrice(VItemid);
        if (item.found) {
            NumberInput::SetValue(NumericEditPrice, item.price, 2);
            txtItemCode->setText(item.code);
            TxtItemName->setText(item.name);
        }
    } catch (...) {
        ReportError(QStringLiteral("FrmUAlbumPrice"), false);
    }
}

void FrmUAlbumPrice::NumericEditPrice_Change()
{
    const std::optional<double> value = NumberInput::Value(NumericEditPrice, 0);
    // An unreadable entry, 0 or -5 all become 1. SetValue changes the box and not the stored
    // price, which waits for OK.
    if (!value || *value <= 0)
        NumberInput::SetValue(NumericEditPrice, 1, 2);
}

void FrmUAlbumPrice::CmdUpdate_Click()
{
    try {
        const std::optional<double> price = NumberInput::Value(NumericEditPrice, 0);
        // The box corrects itself only when editing finishes, so the value is checked again here.
        // A number that is too low gets the plain message; an entry that gives no number gets one
        // built from the typed text.
        if (!price || *price <= 0) {
            zk::MsgBox(price ? Albums::kFillPrice : NumberInput::Refusal(NumericEditPrice->text(), Albums::kFillPrice),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        Albums::SetItemPrice(VItemid, *price);
    } catch (...) {
        ReportError(QStringLiteral("CmdUpdate_Click"), false);
    }
    accept();
}

void FrmUAlbumPrice::CmdCancel_Click()
{
    reject();
}

void FrmUAlbumPrice::done(int result)
{
    // accept() and reject() both end in done(), so the id is cleared however the dialog closes.
    VItemid = 0;
    QDialog::done(result);
}

void ShowAlbumItemPrice(int itemId, QWidget* owner)
{
    FrmUAlbumPrice dialog(owner);
    dialog.VItemid = itemId;
    dialog.exec();
}
