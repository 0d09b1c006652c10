#pragma once
// "Update Currency": moves the whole catalogue to another currency by an
// exchange rate and records the change. Opened modally by the configuration
// window; afterwards CurrencySymbol holds the new symbol.
#include "platform/FormBuilder.h"

#include <QDialog>

#include <optional>

class FrmUpdatePriceCurrency : public QDialog {
    Q_OBJECT
public:
    explicit FrmUpdatePriceCurrency(QWidget* parent = nullptr);

    QWidget* control(const QString& name) const { return m_form.control(name); }
    template <class T> T* ctl(const QString& name) const { return m_form.find<T>(name); }

public slots:
    void CmdOk_Click();
    void CmdCancel_Click();
    void NumericEditExRate_Change();

private:
    void Form_Load();
    std::optional<double> rate() const;

    zk::FormBuilder m_form;
};
