#pragma once
// What the windows that show the selection basket share: the products of the
// chosen list rows, and adding and removing products in one transaction.
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QObject;
class QTableView;
class QWidget;
namespace zk { class XArray; }

// The basket list "LstEnquiry" on `rows`: whole rows, several at once, read
// only, no headers, taking drops (its viewport reports to `dropFilter`).
QTableView* MakeBasketList(QWidget* parent, zk::XArray* rows, QObject* dropFilter);

// The product keys (column `keyColumn` of the list's rows) of the selected
// rows of the basket list; with none selected and `currentCounts`, the
// current row's.
QStringList ChosenBasketKeys(QAbstractItemView* list, zk::XArray& rows, bool currentCounts, int keyColumn = 3);

// Empties the basket (Enquiry), with the hourglass.
void EmptyBasket();

// Removes the products from the basket (Enquiry), all in one transaction.
void RemoveFromBasket(const QStringList& keys);

// Hands each non-blank id, trimmed, to `add`, all in one transaction.
void AddToBasketInOneTransaction(const QStringList& ids, const std::function<void(const QString&)>& add);
