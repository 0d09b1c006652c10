#pragma once
// The order in which names are listed to the user: the desktop's collation
// (its locale's alphabet: "émaillé" beside "email", not after "z"), without
// regard to letter case. Only the order follows the desktop; whether two
// names are the same stays as the database compares them (NOCASE).
//
// In SQL the same order is the collation LOCALIZED, registered on every
// connection: "order by Category COLLATE LOCALIZED".
#include <QString>
#include <QTreeWidgetItem>

struct sqlite3;

namespace zk {

inline constexpr const char* kNameCollation = "LOCALIZED";

// <0, 0 or >0 as `a` sorts before, with or after `b`. Names the collation
// holds equal are ordered by their case-folded code points, so only names
// that differ in letter case alone compare equal.
int CompareNames(QStringView a, QStringView b);

inline bool NameLess(const QString& a, const QString& b)
{
    return CompareNames(a, b) < 0;
}

// Registers the collation LOCALIZED on a raw connection (done by
// Connection::open with the other functions).
void RegisterNameCollation(sqlite3* db);

// A tree item that a sorting tree widget places by the name order of its
// sort column's text (a plain item sorts by code point, case first).
class NameTreeItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
};

}  // namespace zk
