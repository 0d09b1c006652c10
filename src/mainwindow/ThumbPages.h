#pragma once
// The paging of a thumbnail pane without its window: the product ids of one
// listing query cut into pages of a fixed number of slots. The listing query
// delivers each product's IDPict, PictFileName, ItemCode and OFileName once;
// showing a page reads nothing more from the database.
#include "platform/Database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

struct ThumbRecord {
    QString IDPict;
    QString PictFileName;
    QString ItemCode;
    QString OFileName;
};

class ThumbPages {
public:
    // ThumbIds holding only element 0, PageTable one empty slot, CurrentPage 0.
    void Reset();
    // Appends every row of `rs` (its IDPict, and PictFileName, ItemCode and
    // OFileName when the recordset has them). Repeated ids stay in the list.
    void addInArray(const zk::Recordset& rs);
    // Cuts the ids into pages of `perPage` slots; CurrentPage becomes 1. Nothing
    // when there is no product.
    void BuildPages(int perPage);

    int ProductCount() const { return int(ThumbIds.size()) - 1; }
    int PageCount() const { return m_pages; }
    int PageSize() const { return m_perPage; }
    // The id in a slot (pages and slots from 1), trimmed; "" for an empty slot or outside the table.
    QString Slot(int page, int slot) const;
    void SetSlot(int page, int slot, const QString& id);
    // The ids of one page, empty slots included (PageSize entries).
    QStringList PageIds(int page) const;
    // The listing's data of a product id (nullptr when the listing has none).
    const ThumbRecord* Record(const QString& id) const;

    QVector<ThumbRecord> ThumbIds;   // element 0 holds nothing; products are 1..n in query order
    int CurrentPage = 0;

private:
    QVector<QStringList> m_table;    // [page - 1][slot - 1]
    QHash<QString, int> m_index;     // lower-cased id -> first position in ThumbIds
    int m_pages = 0;
    int m_perPage = 0;
};
