/*
 * Compares names by the default locale's collation, ignoring letter case, with case-folded code
 * points to settle ties. The SQLite callback and the tree items share this one comparison, so a
 * query and a tree list names alike. The collator is kept per thread and follows a changed default
 * locale.
 */
#include "platform/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <QTreeWidget>

#include <sqlite3.h>

namespace zk {

namespace {

// One collator per thread (a collator prepares itself on first use, so it is
// not shared between threads), made again when the default locale changes.
const QCollator& DesktopCollator()
{
    thread_local QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const QLocale current;
    if (collator.locale() != current) {
        collator.setLocale(current);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator;
}

int CollateNames(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    // SQLite counts the lengths in bytes and promises no closing NUL, so they go to the decoder.
    const QString x = QString::fromUtf8(static_cast<const char*>(a), lengthA);
    const QString y = QString::fromUtf8(static_cast<const char*>(b), lengthB);
    return CompareNames(x, y);
}

}  // namespace

int CompareNames(QStringView a, QStringView b)
{
    const int c = DesktopCollator().compare(a, b);
    if (c != 0)
        return c < 0 ? -1 : 1;
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded < 0 ? -1 : folded > 0 ? 1 : 0;
}

void RegisterNameCollation(sqlite3* db)
{
    sqlite3_create_collation_v2(db, kNameCollation, SQLITE_UTF8, nullptr, CollateNames, nullptr);
}

bool NameTreeItem::operator<(const QTreeWidgetItem& other) const
{
    const QTreeWidget* tree = treeWidget();
    // An item outside a tree is compared by its first column.
    const int column = tree ? tree->sortColumn() : 0;
    return CompareNames(text(column), other.text(column)) < 0;
}

}  // namespace zk
