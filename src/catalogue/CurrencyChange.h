#pragma once
// The currency change: its history (TblUpdateCurrencyRate) and the conversion
// of every price. The window FrmUpdatePriceCurrency holds the controls.
#include <QString>

#include <optional>

namespace CurrencyChange {

struct Change {
    QString newCurrency;   // as typed
    bool divide = false;   // prices divided by the rate (else multiplied)
    double rate = 0;
};

// The newest recorded change, or nothing. Throws on a database failure.
std::optional<Change> Last();

// Records the change and applies it: the history row, the new symbol in
// [Default], Person and CurrencySymbol, every product's and album item's list
// price converted (only list prices above 0), discounts the new list price no
// longer covers set to 0, net prices rebuilt, and every product's copies
// refreshed (UpdateAllContents). One transaction: on a failure nothing of it
// stays, CurrencySymbol keeps its old value, the error is reported and the
// result is false.
bool Apply(const QString& oldCurrency, const QString& newCurrency, bool divide, double rate);

}  // namespace CurrencyChange
