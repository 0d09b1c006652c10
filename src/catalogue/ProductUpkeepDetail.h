#pragma once
// The throwing cores of the upkeep routines, for callers of this subsystem that
// run them inside their own transaction and need a failure to reach them (the
// currency change, the renumbering, the progress window).
#include <QString>
#include <QStringList>

#include <functional>

namespace ProductUpkeepDetail {

// PropagateProductChanges without its error trap.
void PropagateOrThrow(const QString& productId);

// PropagateOrThrow for every product of `ids` at once: each step runs as one
// statement over the id set, the detail texts are built from one read and
// written through one statement. The same rows as PropagateOrThrow for each id.
// `written` (may be empty) is told of each product once its own texts are
// stored: how many of the set are, and the product's code.
void PropagateManyOrThrow(const QStringList& ids,
                          const std::function<void(int written, const QString& code)>& written = {});

// PropagateManyOrThrow for the products of the id set as FillIdSet left it.
void PropagateIdSetOrThrow(const std::function<void(int written, const QString& code)>& written = {});

// Fills the connection's temporary id set (duplicates kept once) and returns
// the condition " IN (SELECT Id FROM …)" that selects it. PropagateManyOrThrow
// refills it for its own use; PropagateIdSetOrThrow uses it and empties it.
QString FillIdSet(const QStringList& ids);

// The statement copying the album snapshot columns of the products that
// `where` selects (a condition on `p`, the product row, or on AlbumItem).
QString AlbumSnapshotSql(const QString& where);

// The three statements that set Null album item prices to 0.
void RepairAlbumPrices();

// PropagateManyOrThrow for every product in the database's order, in groups of
// kWalkGroup; `progress` (may be empty) is told of each product as its texts
// are stored: how many are done counted from 1, the number of products, and
// its code.
inline constexpr int kWalkGroup = 5000;
void WalkAllProducts(const std::function<void(int done, int total, const QString& code)>& progress);

// UpdateAllContents inside the caller's transaction, which the caller rolls
// back when this gives false (the failure is reported here).
bool UpdateAllContentsInTransaction();

}  // namespace ProductUpkeepDetail
