#pragma once
// The bulk price update: the product filter of its lists and the price change
// of the chosen products. The window FrmUpdatePrice holds the controls.
#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/Database.h"

namespace PriceUpdate {

enum class Filter { AllProducts, Supplements, Category };
enum class Direction { None, Increase, Decrease };

// The product query of both lists (IDPict, ItemCode, ItemName of the products
// not flagged by a publishing run whose category exists) with the filter's
// condition and the given ORDER BY part; `params` receives the bound values.
QString ProductQuery(Filter filter, const QString& categoryId, const QDate& upTo, const QString& orderBy,
                     zk::Params& params);

// The membership test of the chosen list: a code that begins with "--" is
// never present; any other is present when a listed code equals it without
// regard to case.
bool CodeListed(const QString& code, const QStringList& listedCodes);

// True when `percent` may be applied in `direction`: a decrease of more than
// 100 per cent would make prices negative.
bool PercentAllowed(double percent, Direction direction);

// Raises or lowers the net price of each listed product (a product listed twice
// changes twice) by `percent`, rebuilds its list price from the net price and
// the discount, stamps today's date, sets blank or negative cost-sheet per
// cents to 0 and propagates each product. With Direction::None the cost sheet
// is applied instead: per-cent cost sheets get their selling price recomputed
// (total cost + margin amount) and each listed product with a filled cost sheet
// takes its selling price as net price and its total cost as cost value; a
// cost sheet still holding its creation defaults (total cost, margin amount
// and selling price all 0 or blank) leaves the product's prices alone.
// One transaction: all or nothing. Throws on a failure (after rolling back),
// and before writing anything when PercentAllowed refuses.
void Apply(double percent, Direction direction, const QStringList& productIds);

}  // namespace PriceUpdate
