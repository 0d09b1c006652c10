/*
 * Keeps a listing's records, the table of ids cut into pages, and the lookups from id to record. A
 * listing is first supplied, then cut by BuildPages, and LoadPage fills in what a page still lacks
 * before its records are looked up. Ids and records are held apart: the table says what stands in
 * a slot, while Record finds the data by trimmed, lower-cased id.
 */
#include "core/ThumbPages.h"

#include "core/SharedState.h"

void ThumbPages::Reset()
{
    ThumbIds.clear();
    ThumbIds.append(ThumbRecord{});
    m_index.clear();
    m_paged.clear();
    m_pager = nullptr;
    m_count = 0;
    m_needRecords = false;
    m_table = {QStringList{QString()}};
    m_loaded.clear();
    m_pages = 0;
    m_perPage = 0;
    CurrentPage = 0;
}

void ThumbPages::Index(int position)
{
    // For a repeated id the first position stays in the index, so lookups and LoadPage's updates
    // go to that one record.
    const QString key = ThumbIds[position].IDPict.trimmed().toLower();
    if (!m_index.contains(key))
        m_index.insert(key, position);
}

void ThumbPages::addInArray(const zk::Recordset& rs)
{
    if (rs.recordCount() <= 0)
        return;
    if (ThumbIds.isEmpty())
        ThumbIds.append(ThumbRecord{});
    const int id = rs.fieldIndex(QStringLiteral("IDPict"));
    const int pict = rs.fieldIndex(QStringLiteral("PictFileName"));
    const int code = rs.fieldIndex(QStringLiteral("ItemCode"));
    const int thumb = rs.fieldIndex(QStringLiteral("OFileName"));
    // Without both file names in the recordset, BuildPages leaves the pages unloaded and LoadPage
    // queries the fields.
    if (pict < 0 || thumb < 0)
        m_needRecords = true;
    ThumbIds.reserve(ThumbIds.size() + rs.recordCount());
    for (const QVariantList& row : rs.rows()) {
        ThumbRecord r;
        r.IDPict = row.value(id).toString();
        if (pict >= 0)
            r.PictFileName = row.value(pict).toString();
        if (code >= 0)
            r.ItemCode = row.value(code).toString();
        if (thumb >= 0)
            r.OFileName = row.value(thumb).toString();
        ThumbIds.append(std::move(r));
        Index(int(ThumbIds.size()) - 1);
    }
}

void ThumbPages::SetIds(const QStringList& ids)
{
    Reset();
    ThumbIds.reserve(ids.size() + 1);
    for (const QString& id : ids) {
        ThumbIds.append(ThumbRecord{id, {}, {}, {}});
        Index(int(ThumbIds.size()) - 1);
    }
    m_needRecords = true;
}

void ThumbPages::SetPager(int count, PageFetch fetch)
{
    // Reset must come first, because it also clears the pager and the count.
    Reset();
    m_count = qMax(0, count);
    m_pager = std::move(fetch);
}

void ThumbPages::BuildPages(int perPage)
{
    const int n = ProductCount();
    if (n <= 0 || perPage <= 0)
        return;
    CurrentPage = 1;
    m_perPage = perPage;
    // Rounds up: 450 products at 200 a page give (450 + 199) / 200 = 3 pages, the last with 50 ids
    // and 150 empty slots.
    m_pages = (n + perPage - 1) / perPage;
    if (m_pages < 1)
        m_pages = 1;
    m_table = QVector<QStringList>(m_pages, QStringList());
    m_loaded = QVector<bool>(m_pages, !m_pager && !m_needRecords);
    if (m_pager)
        return;   // a page's slots are known once it is fetched
    int next = 1;
    for (int p = 0; p < m_pages; ++p) {
        QStringList& page = m_table[p];
        page.reserve(perPage);
        for (int s = 0; s < perPage; ++s)
            page.append(next <= n ? ThumbIds[next++].IDPict : QString());
    }
}

void ThumbPages::LoadPage(int page)
{
    if (page < 1 || page > m_pages || m_loaded[page - 1])
        return;
    m_loaded[page - 1] = true;
    if (m_pager) {
        // The offset counts from 0: page 3 with 200 slots asks for records from offset 400. A
        // short answer is padded with empty slots below, so the page keeps its full size.
        const QVector<ThumbRecord> records = m_pager((page - 1) * m_perPage, m_perPage);
        QStringList& cells = m_table[page - 1];
        cells.clear();
        for (int s = 0; s < m_perPage; ++s) {
            if (s < records.size()) {
                cells.append(records[s].IDPict);
                m_paged.insert(records[s].IDPict.trimmed().toLower(), records[s]);
            } else {
                cells.append(QString());
            }
        }
        return;
    }
    // An id list: one bound query for the page's products.
    QStringList ids;
    // Ids come from the table, so a slot changed by SetSlot is queried with its new id.
    for (const QString& id : std::as_const(m_table[page - 1]))
        if (!id.trimmed().isEmpty())
            ids << id.trimmed();
    if (ids.isEmpty())
        return;
    QString marks;
    zk::Params params;
    for (const QString& id : std::as_const(ids)) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << id;
    }
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select IDPict, PictFileName, ItemCode, OFileName from tblPictures where IDPict in (%1)").arg(marks),
        params);
    // The query promises no row order, so rows are matched to the ids through this hash. Slot
    // order stays as the table has it.
    QHash<QString, ThumbRecord> found;
    for (const QVariantList& row : rs.rows())
        found.insert(row.value(0).toString().trimmed().toLower(),
                     ThumbRecord{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                 row.value(3).toString()});
    for (const QString& id : std::as_const(ids)) {
        const QString key = id.toLower();
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            continue;
        // A product not found keeps its record but loses its thumbnail name, which the pane takes
        // as having no thumbnail.
        const auto f = found.constFind(key);
        if (f != found.cend())
            ThumbIds[it.value()] = f.value();
        else
            ThumbIds[it.value()].OFileName.clear();   // no product: left off the page
    }
}

QString ThumbPages::Slot(int page, int slot) const
{
    if (page < 1 || page > m_table.size())
        return QString();
    const QStringList& p = m_table[page - 1];
    if (slot < 1 || slot > p.size())
        return QString();
    return p[slot - 1].trimmed();
}

void ThumbPages::SetSlot(int page, int slot, const QString& id)
{
    if (page < 1 || page > m_table.size())
        return;
    QStringList& p = m_table[page - 1];
    if (slot < 1 || slot > p.size())
        return;
    // Only the table changes; the records and the index stay as they were.
    p[slot - 1] = id;
}

QStringList ThumbPages::PageIds(int page) const
{
    if (page < 1 || page > m_pages)
        return {};
    return m_table[page - 1];
}

// The pointer leads into this object's own containers, so use it before the listing is replaced or
// extended, or another page is loaded.
const ThumbRecord* ThumbPages::Record(const QString& id) const
{
    const QString key = id.trimmed().toLower();
    if (m_pager) {
        const auto it = m_paged.constFind(key);
        return it == m_paged.cend() ? nullptr : &it.value();
    }
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return nullptr;
    return &ThumbIds[it.value()];
}
