/*
 * Keeps the pictures in one list in insertion order and turns a key or a 1-based position into a
 * 0-based list index. The accessors, setTag and remove go through position(), which throws when
 * nothing matches, so the index they use is in range.
 */
#include "platform/IconStore.h"

#include "platform/Error.h"

namespace zk {

int IconStore::indexOf(const QString& key) const
{
    // Several items may have an empty key, so an empty key matches none of them.
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IconStore::add(const QString& key, const QPixmap& picture, const QVariant& tag)
{
    if (!key.isEmpty() && indexOf(key) >= 0)
        throw AppError(35602, kRuntimeSource, QStringLiteral("Key is not unique in collection"));
    m_items.append(Item{key, QIcon(picture), picture, tag});
    return int(m_items.size());
}

int IconStore::add(const QString& key, const QIcon& icon, const QVariant& tag)
{
    if (!key.isEmpty() && indexOf(key) >= 0)
        throw AppError(35602, kRuntimeSource, QStringLiteral("Key is not unique in collection"));
    // The pixmap is rendered once, at the image size in force now; a later setImageSize() leaves
    // it as it is.
    m_items.append(Item{key, icon, icon.pixmap(m_size), tag});
    return int(m_items.size());
}

QStringList IconStore::keys() const
{
    QStringList out;
    for (const Item& i : m_items)
        out << i.key;
    return out;
}

int IconStore::position(const QVariant& keyOrPosition) const
{
    // A string is taken as a key only: "2" looks for that key, while the integer 2 gives index 1.
    if (keyOrPosition.typeId() == QMetaType::QString) {
        const int i = indexOf(keyOrPosition.toString());
        if (i >= 0)
            return i;
    } else {
        bool ok = false;
        const int p = keyOrPosition.toInt(&ok);
        if (ok && p >= 1 && p <= m_items.size())
            return p - 1;
    }
    throw AppError(35601, kRuntimeSource, QStringLiteral("Element not found"));
}

QIcon IconStore::icon(const QVariant& k) const { return m_items[position(k)].icon; }
QPixmap IconStore::pixmap(const QVariant& k) const { return m_items[position(k)].pixmap; }
QVariant IconStore::tag(const QVariant& k) const { return m_items[position(k)].tag; }
void IconStore::setTag(const QVariant& k, const QVariant& tag) { m_items[position(k)].tag = tag; }
void IconStore::remove(const QVariant& k) { m_items.removeAt(position(k)); }

}  // namespace zk
