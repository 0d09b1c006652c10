#pragma once
// The throwing cores of the upkeep routines, for callers of this subsystem that
// run them inside their own transaction and need a failure to reach them (the
// currency change, the renumbering, the progress window).
#include <QString>

#include <functional>

namespace ProductUpkeepDetail {

// PropagateProductChanges without its error trap.
void PropagateOrThrow(const QString& productId);

// The three statements that set Null album item prices to 0.
void RepairAlbumPrices();

// PropagateOrThrow for every product in the database's order; `progress` (may
// be empty) is told before each product: products done so far including this
// one, the number of products, and the product's code.
void WalkAllProducts(const std::function<void(int done, int total, const QString& code)>& progress);

}  // namespace ProductUpkeepDetail
