/*
 * Creates the basket list widget, reads product keys from its rows, and runs the basket's deletes
 * and batched adds on DbConnection. Nothing here refreshes the list after a change or catches an
 * exception, so the caller does both.
 */
#include "core/BasketRows.h"

#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/XArray.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

QTableView* MakeBasketList(QWidget* parent, zk::XArray* rows, QObject* dropFilter)
{
    auto* list = new QTableView(parent);
    list->setObjectName(QStringLiteral("LstEnquiry"));
    list->setModel(rows);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setVisible(false);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->setVisible(false);
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    // Drag and drop events of a scrolling view are delivered to its viewport, so the filter is
    // installed there and not on the list.
    if (dropFilter)
        list->viewport()->installEventFilter(dropFilter);
    return list;
}

QStringList ChosenBasketKeys(QAbstractItemView* list, zk::XArray& rows, bool currentCounts, int keyColumn)
{
    QItemSelectionModel* selection = list->selectionModel();
    // selectedRows() yields one index for each fully selected row, so a row's key is not repeated
    // for each of its cells.
    QModelIndexList chosen = selection ? selection->selectedRows() : QModelIndexList();
    if (chosen.isEmpty() && currentCounts && rows.rowCount() > 0 && list->currentIndex().isValid())
        chosen << list->currentIndex();
    QStringList keys;
    for (const QModelIndex& index : std::as_const(chosen))
        keys << rows.Value(rows.TableRow(index.row()), keyColumn).toString();
    return keys;
}

void EmptyBasket()
{
    zk::WaitCursor wait;
    DbConnection.execute(QStringLiteral("delete from Enquiry"));
}

void RemoveFromBasket(const QStringList& keys)
{
    zk::Transaction tx(DbConnection);
    // The delete goes by key, so every Enquiry row with that PictId goes. A throw on one key
    // leaves before the commit that covers them all.
    for (const QString& key : keys)
        DbConnection.execute(QStringLiteral("DELETE FROM Enquiry WHERE PictId = ?"), {key});
    tx.commit();
}

void AddToBasketInOneTransaction(const QStringList& ids, const std::function<void(const QString&)>& add)
{
    if (!add)
        return;
    zk::Transaction tx(DbConnection);
    // An id of " 12 " reaches `add` as "12", and one of spaces only is skipped.
    for (const QString& id : ids)
        if (!id.trimmed().isEmpty())
            add(id.trimmed());
    tx.commit();
}
