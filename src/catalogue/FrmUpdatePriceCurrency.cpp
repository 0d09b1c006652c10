/*
 * Asks for a new currency, an exchange rate and a direction, and hands them to
 * CurrencyChange::Apply. The constructor builds the controls, connects them and then fills them
 * from the last recorded change or, without one, from CurrencySymbol. Leaving the rate box and
 * saving both read the rate through rate(), so they agree on what counts as a number. The dialog
 * closes as accepted only when Apply reports success.
 */
#include "catalogue/FrmUpdatePriceCurrency.h"

#include "core/NumberInput.h"

#include "catalogue/CurrencyChange.h"
#include "catalogue/NumberFormat.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/FrameServices.h"
#include "core/SharedState.h"
#include "platform/Prompt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

FrmUpdatePriceCurrency::FrmUpdatePriceCurrency(QWidget* parent)
    : QDialog(parent)
    , m_form(this, 6360, 3810)
{
    using zk::Ctl;
    setObjectName(QStringLiteral("FrmUpdatePriceCurrency"));
    setWindowTitle(QStringLiteral("Update Currency"));
    setModal(true);
    m_form.build({
        {Ctl::Label, "Label4", {120, 120, 6120, 735},
         "Be careful to change currency and exchange rate thereof, as this will auto update all prices for products "
         "and customer / even specific albums"},
        {Ctl::Label, "LblOld", {120, 1020, 1800, 255}, "Old Currency"},
        {Ctl::TextBox, "TxtOldCurrency", {2040, 990, 1800, 315}},
        {Ctl::Label, "LblNew", {120, 1440, 1800, 255}, "New Currency"},
        {Ctl::TextBox, "TxtNewCurrency", {2040, 1410, 1800, 315}},
        {Ctl::Label, "LblRate", {120, 1860, 1800, 255}, "Exchange Rate"},
        {Ctl::NumericEdit, "NumericEditExRate", {2040, 1830, 1800, 315}, "1"},
        {Ctl::Option3D, "SSOptionExRate", {120, 2340, 3000, 255}, "Multiply with Exchange Rate", {}, {}, {}, -1, 0},
        {Ctl::Option3D, "SSOptionExRate", {3240, 2340, 3000, 255}, "Divide by Exchange Rate", {}, {}, {}, -1, 1},
        {Ctl::Button3D, "CmdOk", {2880, 3000, 1560, 495}, "&Save", "click to apply"},
        {Ctl::Button3D, "CmdCancel", {4560, 3000, 1560, 495}, "&Cancel", "click to skip"},
    });
    auto* warning = m_form.get<QLabel>(QStringLiteral("Label4"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold;"));
    m_form.get<QLineEdit>(QStringLiteral("TxtOldCurrency"))->setReadOnly(true);
    // Multiplying is the choice unless Form_Load finds a recorded change that divided.
    m_form.get<QRadioButton>(QStringLiteral("SSOptionExRate(0)"))->setChecked(true);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdOk")), &QPushButton::clicked, this,
            &FrmUpdatePriceCurrency::CmdOk_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdCancel")), &QPushButton::clicked, this,
            &FrmUpdatePriceCurrency::CmdCancel_Click);
    connect(m_form.get<QLineEdit>(QStringLiteral("NumericEditExRate")), &QLineEdit::editingFinished, this,
            &FrmUpdatePriceCurrency::NumericEditExRate_Change);
    m_form.applyDesignSize();
    // Comes last because it looks the controls up by name, so build() must have created them.
    Form_Load();
}

void FrmUpdatePriceCurrency::Form_Load()
{
    ApplyFormStyle(this);
    auto* oldBox = m_form.get<QLineEdit>(QStringLiteral("TxtOldCurrency"));
    auto* newBox = m_form.get<QLineEdit>(QStringLiteral("TxtNewCurrency"));
    auto* rateBox = m_form.get<QLineEdit>(QStringLiteral("NumericEditExRate"));
    // Both boxes start with the current symbol, which stays when no change is recorded or the
    // lookup below fails.
    oldBox->setText(CurrencySymbol);
    newBox->setText(CurrencySymbol);
    NumberInput::Bind(rateBox, -1);
    // setText does not emit editingFinished, so the connected slot does not run here; that is why
    // this method calls it itself at the end.
    rateBox->setText(NumberInput::Show(0, -1));
    try {
        if (const std::optional<CurrencyChange::Change> last = CurrencyChange::Last()) {
            oldBox->setText(last->newCurrency);
            newBox->setText(last->newCurrency);
            m_form.get<QRadioButton>(last->divide ? QStringLiteral("SSOptionExRate(1)")
                                                  : QStringLiteral("SSOptionExRate(0)"))
                ->setChecked(true);
            rateBox->setText(NumberInput::Show(last->rate, -1));
        }
    } catch (...) {
        // A failed lookup is reported, but the dialog still opens with the values set above.
        ReportError(QStringLiteral("FrmUpdatePriceCurrency"), false);
    }
    // The rate box turns a rate of 0 or less into 1.
    NumericEditExRate_Change();
}

std::optional<double> FrmUpdatePriceCurrency::rate() const
{
    // A blank box is 0; a text that is no one number is no rate at all.
    return NumberInput::Value(m_form.get<QLineEdit>(QStringLiteral("NumericEditExRate")), 0);
}

// A box left blank reads as 0 and so shows 1; -2 becomes 1 as well. A text that is no number gives
// no value and stays as typed, for CmdOk_Click to refuse.
void FrmUpdatePriceCurrency::NumericEditExRate_Change()
{
    const std::optional<double> r = rate();
    if (r && *r <= 0)
        m_form.get<QLineEdit>(QStringLiteral("NumericEditExRate"))->setText(NumberInput::Show(1, -1));
}

void FrmUpdatePriceCurrency::CmdOk_Click()
{
    const QString newCurrency = m_form.get<QLineEdit>(QStringLiteral("TxtNewCurrency"))->text();
    if (newCurrency.trimmed().isEmpty()) {
        zk::MsgBox(QStringLiteral("Fill the new currency."), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    const std::optional<double> typed = rate();
    // An unreadable text becomes 0 here, so it gets the same refusal as a rate of 0 or less and
    // does not reach Apply.
    const double r = typed.value_or(0);
    if (r <= 0) {
        zk::MsgBox(QStringLiteral("Enter the valid exchange rate"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    // The two options exclude each other, so testing the second is enough: unchecked means
    // multiply.
    const bool divide = m_form.get<QRadioButton>(QStringLiteral("SSOptionExRate(1)"))->isChecked();
    // When Apply returns false the dialog stays open with its entries, so the user can change them
    // and save again or cancel.
    if (CurrencyChange::Apply(m_form.get<QLineEdit>(QStringLiteral("TxtOldCurrency"))->text(), newCurrency, divide, r)) {
        // The browsing windows' information panes show the converted prices.
        if (FrameServices* frame = Frame())
            frame->RefreshInfoPanes();
        accept();
    }
}

void FrmUpdatePriceCurrency::CmdCancel_Click()
{
    reject();
}
