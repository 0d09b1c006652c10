/*
 * Serves one category's products page by page from the database and remembers the edge rows of the
 * page fetched last. Fetch compares the requested offset with that page and picks a key condition
 * or an offset; read builds and runs the statement and stores the new edge keys, after which Fetch
 * records offset and length. PageSource wraps one listing in a function, so successive calls build
 * on the same remembered page.
 */
#include "core/CategoryListing.h"

#include "core/SharedState.h"
#include "platform/Database.h"

#include <algorithm>
#include <memory>

namespace {

// read takes these by position: the first four fill the ThumbRecord, the fifth and the first form
// the key.
const QString kColumns = QStringLiteral("IDPict, PictFileName, ItemCode, OFileName, SequenceI");

}  // namespace

CategoryListing::CategoryListing(const QString& categoryId) : m_categoryId(categoryId) {}

int CategoryListing::Count() const
{
    // Kept by the database's triggers on every write to tblPictures.
    return DbConnection.scalar(QStringLiteral("SELECT Products FROM CategoryListed WHERE CatId = ?"), {m_categoryId}).toInt();
}

QVector<ThumbRecord> CategoryListing::read(const QString& where, const QVariantList& extra, bool descending,
                                           int limit, int offset)
{
    // IDPict breaks ties in SequenceI, so the key comparison in Fetch follows the same order as
    // the sort.
    const QString order = descending ? QStringLiteral(" ORDER BY SequenceI DESC, IDPict DESC")
                                     : QStringLiteral(" ORDER BY SequenceI, IDPict");
    // The values must follow the question marks in the SQL: category, key pair, limit, then
    // offset.
    QVariantList params{m_categoryId};
    params += extra;
    params << limit;
    QString sql;
    if (offset > 0) {
        // The rows to skip are counted in the index alone; only the page's
        // rows are read from the table.
        params << offset;
        sql = QStringLiteral("SELECT ") + kColumns
            + QStringLiteral(" FROM tblPictures WHERE rowid IN (SELECT rowid FROM tblPictures "
                             "WHERE CatId = ? AND Flag = 0")
            + where + order + QStringLiteral(" LIMIT ? OFFSET ?)") + order;
    } else {
        sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM tblPictures WHERE CatId = ? AND Flag = 0")
            + where + order + QStringLiteral(" LIMIT ?");
    }
    const zk::Recordset rs = DbConnection.query(sql, params);
    QVector<ThumbRecord> out;
    out.reserve(rs.recordCount());
    QVector<Key> keys;
    for (const QVariantList& row : rs.rows()) {
        out.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString()});
        keys.append({row.value(4), row.value(0).toString()});
    }
    // A backward read returns the rows nearest the boundary first, so rows and keys are both
    // turned back to listing order.
    if (descending) {
        std::reverse(out.begin(), out.end());
        std::reverse(keys.begin(), keys.end());
    }
    // An empty page keeps the old keys, but m_count becomes 0 and Fetch then ignores them.
    if (!keys.isEmpty()) {
        m_first = keys.first();
        m_last = keys.last();
    }
    return out;
}

QVector<ThumbRecord> CategoryListing::Fetch(int offset, int limit)
{
    offset = std::max(0, offset);
    if (limit <= 0)
        return {};
    // A boundary without a display number cannot be compared by key.
    const bool keyed = m_offset >= 0 && m_count > 0 && !m_first.sequence.isNull() && !m_last.sequence.isNull();
    // After a full page from Fetch(40, 20), offset 60 reads Next, 20 reads Previous and 100 jumps.
    QVector<ThumbRecord> page;
    if (offset == 0) {
        m_access = Access::First;
        page = read(QString(), {}, false, limit, 0);
    } else if (keyed && offset == m_offset + m_count) {
        m_access = Access::Next;
        page = read(QStringLiteral(" AND (SequenceI, IDPict) > (?, ?)"), {m_last.sequence, m_last.id}, false, limit,
                    0);
    } else if (keyed && offset + limit == m_offset) {
        m_access = Access::Previous;
        page = read(QStringLiteral(" AND (SequenceI, IDPict) < (?, ?)"), {m_first.sequence, m_first.id}, true, limit,
                    0);
        // With 15 unnumbered products and pages of 10, going back from offset 20 finds just 5
        // keyed rows, so the page is read again by offset.
        if (page.size() < limit) {
            // Products without a display number come first and have no key.
            m_access = Access::Jump;
            page = read(QString(), {}, false, limit, offset);
        }
    } else {
        m_access = Access::Jump;
        page = read(QString(), {}, false, limit, offset);
    }
    m_offset = offset;
    m_count = int(page.size());
    return page;
}

ThumbPages::PageFetch CategoryListing::PageSource(const QString& categoryId, int* count)
{
    auto listing = std::make_shared<CategoryListing>(categoryId);
    if (count)
        *count = listing->Count();
    return [listing](int offset, int limit) { return listing->Fetch(offset, limit); };
}
