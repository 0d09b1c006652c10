#include "core/BasketRows.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/XArray.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

QStringList ChosenBasketKeys(QAbstractItemView* list, zk::XArray& rows, bool currentCounts, int keyColumn)
{
    QItemSelectionModel* selection = list->selectionModel();
    QModelIndexList chosen = selection ? selection->selectedRows() : QModelIndexList();
    if (chosen.isEmpty() && currentCounts && rows.rowCount() > 0 && list->currentIndex().isValid())
        chosen << list->currentIndex();
    QStringList keys;
    for (const QModelIndex& index : std::as_const(chosen))
        keys << rows.Value(rows.TableRow(index.row()), keyColumn).toString();
    return keys;
}

void RemoveFromBasket(const QStringList& keys)
{
    zk::Transaction tx(DbConnection);
    for (const QString& key : keys)
        DbConnection.execute(QStringLiteral("DELETE FROM Enquiry WHERE PictId = ?"), {key});
    tx.commit();
}

void AddToBasketInOneTransaction(const QStringList& ids, const std::function<void(const QString&)>& add)
{
    if (!add)
        return;
    zk::Transaction tx(DbConnection);
    for (const QString& id : ids)
        if (!id.trimmed().isEmpty())
            add(id.trimmed());
    tx.commit();
}
