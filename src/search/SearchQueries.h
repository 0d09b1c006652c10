#pragma once
// The searches of the search window without their windows. Each builds one
// statement with every typed value bound; its rows carry IDPict (with
// PictFileName, ItemCode and OFileName for the thumbnail pane), each product
// once, in display order (SequenceI). The multi-word search is the exception:
// it hands the pane its ids in order (MultiWordSearchIds), and the pane reads
// a page's fields when it shows the page.
//
// Texts compare without regard to case in every script: equality through the
// registered foldcase(), containment through the registered instr().
#include "platform/Database.h"

#include <QString>
#include <QStringList>

struct SearchStatement {
    QString sql;
    zk::Params params;
};

// The columns the thumbnail pane reads, of the products whose IDPict the
// inner statement selects, each once, in display order.
QString ThumbListingOf(const QString& innerIdsSql);

// ---- Quick search: equality on name (0), code (1), category (2) or keyword (3); active products.
// An empty text searches for "NA" (and the caller's text becomes "NA").
SearchStatement FunAfterFromSql(int option, QString& text);

// ---- Multi-word search: any word contained in the category, a collection, a
// keyword or one of fifteen texts of a product, or the product's price between
// 0 and the word's leading number (when that is not 0); products whose Flag is
// clear and that have a category row. Its rows carry IDPict and SequenceI in
// no set order, a product possibly more than once.
SearchStatement MultiWordSearch(const QStringList& words);
// The products of MultiWordSearch, each once, in display order (SequenceI,
// then IDPict): what the search window shows.
QStringList MultiWordSearchIds(const QStringList& words);
// The statement as the join of the five tables tests it, one row per
// combination (the reference the shipped statement must agree with).
SearchStatement MultiWordReference(const QStringList& words);

// ---- Advanced search
enum class SearchOperator { None = 0, Exact = 1, AnyWord = 2, NotContaining = 3, Equal = 4, AtLeast = 5, AtMost = 6, NotEqual = 7 };

struct SearchCriterion {
    bool joinAnd = true;            // joined to the criteria before by And (else Or); row 1 always And
    QString field;                  // "Code", "Name", "Category", "Keyword", "Price" ("" adds nothing)
    SearchOperator op = SearchOperator::None;
    QString text;
};

// The operator a row keeps after choosing `op` for `field` (FunResetVal): a
// text field turns >=, <=, <> into "Exact Search (=)", Price turns the three
// text operators into "=".
SearchOperator ResetOperator(const QString& field, SearchOperator op);
// Why the criteria cannot be searched ("" when they can): a price that is not a number.
QString AdvancedSearchProblem(const QList<SearchCriterion>& criteria);
// "All": every product whose Flag is clear.
SearchStatement AdvancedSearchAll();
// The criteria joined as typed (And before Or), all of it under the Flag test.
SearchStatement AdvancedSearch(const QList<SearchCriterion>& criteria);
