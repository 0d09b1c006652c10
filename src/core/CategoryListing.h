#pragma once
// CategoryListing: the products of one category for the catalogue browser,
// read a page at a time instead of all at once.
//
// The listing's order is (SequenceI, IDPict); Count() gives the number of
// products for the page slider. Fetch(offset, limit) hands out products
// offset+1 .. offset+limit: the page after or before the page fetched last is
// read by its key (the boundary row's SequenceI and IDPict), any other page by
// OFFSET over the category index, so that no read
// touches more than the page's own rows. Every value is bound.
//
// Only products with Flag = 0 are listed, as in the browser's listing.
#include "core/ThumbPages.h"

#include <QString>
#include <QVariant>
#include <QVector>

class CategoryListing {
public:
    explicit CategoryListing(const QString& categoryId);

    // Number of products of the listing (one row of CategoryListed, which the
    // database keeps in step with tblPictures).
    int Count() const;
    // Products offset+1 .. offset+limit in listing order (fewer at the end).
    QVector<ThumbRecord> Fetch(int offset, int limit);

    // How the last Fetch found its rows (for tests and the benchmark).
    enum class Access { None, First, Next, Previous, Jump };
    Access lastAccess() const { return m_access; }

    // As a ThumbPages page source (ThumbPane::FillFromPager). The listing is
    // shared by the returned function.
    static ThumbPages::PageFetch PageSource(const QString& categoryId, int* count);

private:
    struct Key {
        QVariant sequence;
        QString id;
    };
    QVector<ThumbRecord> read(const QString& where, const QVariantList& extra, bool descending, int limit,
                              int offset);

    QString m_categoryId;
    // The page fetched last: its offset, its length and its boundary keys.
    int m_offset = -1;
    int m_count = 0;
    Key m_first, m_last;
    Access m_access = Access::None;
};
