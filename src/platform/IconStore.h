#pragma once
// A keyed store of pictures (the image list of thumbnail panes and tool bars):
// each picture has a key and a tag, positions count from 1 in insertion order.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVariant>

namespace zk {

class IconStore {
public:
    explicit IconStore(QSize imageSize = QSize(16, 16)) : m_size(imageSize) {}

    QSize imageSize() const { return m_size; }
    void setImageSize(QSize size) { m_size = size; }

    // Adds a picture under `key` (keys compare case-insensitively and are unique;
    // an empty key is allowed and cannot be looked up). Returns its position (1-based).
    // A duplicate key throws zk::AppError 35602 ("Key is not unique in collection").
    int add(const QString& key, const QPixmap& picture, const QVariant& tag = QVariant());
    int add(const QString& key, const QIcon& icon, const QVariant& tag = QVariant());

    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    int indexOf(const QString& key) const;       // 0-based, -1 when absent
    int count() const { return int(m_items.size()); }
    QStringList keys() const;

    // By key or 1-based position; unknown throws zk::AppError 35601 ("Element not found").
    QIcon icon(const QVariant& keyOrPosition) const;
    QPixmap pixmap(const QVariant& keyOrPosition) const;
    QVariant tag(const QVariant& keyOrPosition) const;
    void setTag(const QVariant& keyOrPosition, const QVariant& tag);

    void remove(const QVariant& keyOrPosition);
    void clear() { m_items.clear(); }

private:
    struct Item {
        QString key;
        QIcon icon;
        QPixmap pixmap;
        QVariant tag;
    };
    int position(const QVariant& keyOrPosition) const;  // 0-based, throws
    QList<Item> m_items;
    QSize m_size;
};

}  // namespace zk
