#pragma once

#include <QString>

namespace zk {

class Connection;

// The multi-word search's text index. A new product is indexed as it is
// written and a deleted one leaves the index at once; an edited product is
// only marked stale (table SearchStale), so that commands changing thousands
// of products do not re-index each row on the way. The search treats stale
// products as candidates of its own and brings the index up to date when
// many have gathered.

// The text the index holds for the product row named `alias`.
QString SearchIndexBodySql(const QString& alias);

// How many products wait for re-indexing (0 where the database has no index).
int StaleSearchProducts(Connection& db);

// Re-indexes every stale product in one transaction (the caller's, when one
// is open) and clears the stale list.
void CatchUpSearchIndex(Connection& db);

}  // namespace zk
