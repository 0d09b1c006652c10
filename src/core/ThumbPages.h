#pragma once
// The paging of a thumbnail pane without its window: the products of one
// listing cut into pages of a fixed number of slots.
//
// Three kinds of input:
//  - a listing query's recordset (addInArray): each product's IDPict,
//    PictFileName, ItemCode and OFileName are delivered once; showing a page
//    reads nothing more from the database;
//  - an ordered id list (SetIds: search results, album items, presentation
//    images): the ids are paged as given and a page's other fields are read
//    with one bound query when the page is first shown (LoadPage);
//  - a page-at-a-time listing (SetPager): only the number of products is
//    known up front; LoadPage asks the listing for one page's records.
#include "platform/Database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct ThumbRecord {
    QString IDPict;
    QString PictFileName;
    QString ItemCode;
    QString OFileName;
};

class ThumbPages {
public:
    // Delivers the records of products offset+1 .. offset+limit of a listing, in its order.
    using PageFetch = std::function<QVector<ThumbRecord>(int offset, int limit)>;

    // ThumbIds holding only element 0, PageTable one empty slot, CurrentPage 0.
    void Reset();
    // Appends every row of `rs` (its IDPict, and PictFileName, ItemCode and
    // OFileName when the recordset has them). Repeated ids stay in the list.
    void addInArray(const zk::Recordset& rs);
    // Replaces the list by `ids` in their order (repeated ids stay).
    void SetIds(const QStringList& ids);
    // Replaces the list by a listing of `count` products fetched a page at a time.
    void SetPager(int count, PageFetch fetch);
    // Cuts the ids into pages of `perPage` slots; CurrentPage becomes 1. Nothing
    // when there is no product.
    void BuildPages(int perPage);
    // Makes sure the slots and records of `page` are at hand (reads the
    // database for an id list or a page-at-a-time listing).
    void LoadPage(int page);

    int ProductCount() const { return m_pager ? m_count : int(ThumbIds.size()) - 1; }
    int PageCount() const { return m_pages; }
    int PageSize() const { return m_perPage; }
    // The id in a slot (pages and slots from 1), trimmed; "" for an empty slot or outside the table.
    QString Slot(int page, int slot) const;
    void SetSlot(int page, int slot, const QString& id);
    // The ids of one page, empty slots included (PageSize entries).
    QStringList PageIds(int page) const;
    // The listing's data of a product id (nullptr when the listing has none).
    const ThumbRecord* Record(const QString& id) const;

    QVector<ThumbRecord> ThumbIds;   // element 0 holds nothing; products are 1..n in listing order
    int CurrentPage = 0;

private:
    void Index(int position);

    QVector<QStringList> m_table;    // [page - 1][slot - 1]
    QVector<bool> m_loaded;          // per page: records read (id list and pager)
    QHash<QString, int> m_index;     // lower-cased id -> first position in ThumbIds
    QHash<QString, ThumbRecord> m_paged;   // pager: records of the pages read, by lower-cased id
    PageFetch m_pager;
    int m_count = 0;
    int m_pages = 0;
    int m_perPage = 0;
    bool m_needRecords = false;      // id list: the fields come from the database
};
