#pragma once
// The throwing cores of the upkeep routines, for callers of this subsystem that
// run them inside their own transaction and need a failure to reach them (the
// currency change, the renumbering, the progress window).
#include "platform/Database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ProductUpkeepDetail {

// PropagateProductChanges without its error trap.
void PropagateOrThrow(const QString& productId);

// A change of the products' own columns that is written in the same row write
// as their texts (each row rewritten once), the texts built from the changed
// values. The read of the detail columns also selects `readColumns` (", expr
// AS Name, …", over the product row `p` as it was; `readParams` bind them);
// `apply` then puts the new values into the read's rows (the detail columns
// the texts are built from), and `bind` binds a row's values for the
// assignments `sets` (their parameters from ?4 on, ?1-?3 being the row id and
// the texts; values the row holds) that replace the display name's own
// assignment, so `sets` gives CoName too. Every row of the set is written,
// whether or not it changes.
// The position of the read's column `name` in `fields` (any letter case); a
// column the read lacks is a type mismatch.
inline int EditField(const QStringList& fields, const char* name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    zk::throwRuntimeError(zk::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"));
}

struct ProductEdit {
    QString readColumns;
    zk::Params readParams;
    std::function<void(const QStringList& fields, QVector<QVariantList>& rows)> apply;
    QString sets;
    std::function<void(const QVariantList& row, zk::RepeatedStatement& write)> bind;
};

// PropagateOrThrow for every product of `ids` at once: each step runs as one
// statement over the id set, the detail texts are built from one read and
// written through one statement. The same rows as PropagateOrThrow for each id.
// `written` (may be empty) is told of each product once its own texts are
// stored: how many of the set are, and the product's code.
// With `edit` (may be null), that change is written with the products' texts.
void PropagateManyOrThrow(const QStringList& ids,
                          const std::function<void(int written, const QString& code)>& written = {},
                          const ProductEdit* edit = nullptr);

// PropagateManyOrThrow for the products of the id set as FillIdSet left it.
void PropagateIdSetOrThrow(const std::function<void(int written, const QString& code)>& written = {},
                           const ProductEdit* edit = nullptr);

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
// its code. With `edit` (may be null), that change of every product is
// written with its texts.
inline constexpr int kWalkGroup = 5000;
void WalkAllProducts(const ProductEdit* edit,
                     const std::function<void(int done, int total, const QString& code)>& progress);

// UpdateAllContents inside the caller's transaction, which the caller rolls
// back when this gives false (the failure is reported here); with `edit`, as
// WalkAllProducts.
bool UpdateAllContentsInTransaction(const ProductEdit* edit = nullptr);

}  // namespace ProductUpkeepDetail
