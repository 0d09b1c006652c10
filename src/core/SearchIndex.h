#pragma once

#include <QString>
#include <QStringList>

namespace zk {

class Connection;

// The multi-word search's text index. A new product is indexed as it is
// written and a deleted one leaves the index at once; an edited product is
// only marked stale (table SearchStale), so that commands changing thousands
// of products do not re-index each row on the way. The search treats stale
// products as candidates of its own and brings the index up to date when
// many have gathered.
//
// The index and every test the search makes itself read a text with each
// control character (0-31 and 127) turned into a space: the trigram
// tokenizer stops at NUL, and the texts must read the same to both.

// The fifteen product texts the multi-word search looks into (column names).
const QStringList& SearchedProductTexts();

// The SQL texts `exprs` with each control character a space, joined by a line
// break (the break that keeps the index from matching across two texts). One
// expression keeps its value when it holds no control character, NULL included.
QString SearchableTextSql(const QStringList& exprs);

// A typed search word as the search looks for it: control characters dropped.
QString SearchableWord(const QString& typed);

// The text the index holds for the product row named `alias`.
QString SearchIndexBodySql(const QString& alias);

// The statements that create the view SearchBody (each product's indexed
// text), the trigger that indexes a new product and the trigger that keeps
// SearchKey's copy of a product's listing columns, as the newest schema has
// them (each statement ends with ";\n").
//
// SearchKey holds, beside each indexed product's key, its Flag, SequenceI and
// CatId as tblPictures holds them: the search tests and orders what the
// index finds from SearchKey alone. A stale product's copy may be behind; the
// search leaves stale products to their own test.
QString SearchIndexObjectsSql();

// The schema step that brings an older index to the text above: the view and
// trigger anew, and every product whose indexed text changes marked stale.
QString SearchIndexControlTextStep();

// The schema step that gives SearchKey the listing columns: the table rebuilt
// with each product's values, the view and triggers anew.
QString SearchKeyListingStep();

// How many products wait for re-indexing (0 where the database has no index).
int StaleSearchProducts(Connection& db);

// Re-indexes every stale product in one transaction (the caller's, when one
// is open) and clears the stale list.
void CatchUpSearchIndex(Connection& db);

}  // namespace zk
