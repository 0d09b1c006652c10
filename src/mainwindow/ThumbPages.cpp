/*
 * Keeps the rows of a listing query in ThumbIds and cuts their ids into the pages of m_table. The
 * calls belong in the order Reset, addInArray once or more, then BuildPages; after Reset the table
 * is one page with one empty slot. Slot, SetSlot and PageIds work on that table, while Record goes
 * through m_index to the full row.
 */
#include "mainwindow/ThumbPages.h"

void ThumbPages::Reset()
{
    ThumbIds.clear();
    ThumbIds.append(ThumbRecord{});
    m_index.clear();
    m_table = {QStringList{QString()}};
    m_pages = 0;
    m_perPage = 0;
    CurrentPage = 0;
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
        const QString key = r.IDPict.trimmed().toLower();
        // A repeated id keeps its first position, so Record returns its first row; the size before
        // the append is the place r is about to take.
        if (!m_index.contains(key))
            m_index.insert(key, int(ThumbIds.size()));
        ThumbIds.append(std::move(r));
    }
}

void ThumbPages::BuildPages(int perPage)
{
    const int n = ProductCount();
    if (n <= 0 || perPage <= 0)
        return;
    CurrentPage = 1;
    m_perPage = perPage;
    // Rounds up: 7 ids at 3 a page give (7 + 3 - 1) / 3 = 3 pages, the last with one id and two
    // empty slots.
    m_pages = (n + perPage - 1) / perPage;
    if (m_pages < 1)
        m_pages = 1;
    m_table = QVector<QStringList>(m_pages, QStringList());
    int next = 1;
    for (int p = 0; p < m_pages; ++p) {
        QStringList& page = m_table[p];
        page.reserve(perPage);
        for (int s = 0; s < perPage; ++s)
            page.append(next <= n ? ThumbIds[next++].IDPict : QString());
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
    p[slot - 1] = id;
}

QStringList ThumbPages::PageIds(int page) const
{
    if (page < 1 || page > m_pages)
        return {};
    return m_table[page - 1];
}

const ThumbRecord* ThumbPages::Record(const QString& id) const
{
    const auto it = m_index.constFind(id.trimmed().toLower());
    if (it == m_index.cend())
        return nullptr;
    // Points into ThumbIds, so it holds only until that list next changes.
    return &ThumbIds[it.value()];
}
