#pragma once
// The page-file names of a run's listings. Every listing (a category, a
// collection, a product group, all products) is written as
//     product_page/<name>.htm, <name>1.htm, <name>2.htm, ...
// and every menu, bar, trail and page-number link reads <name> here, so writers
// and linkers can never disagree. Names are the page-file form of the key
// (makePageFileName: no spaces or punctuation, lower case); a key whose form is
// empty, or would clash with a name already given (also through the page
// numbers appended to it), gets a fixed suffix "_<n>_" instead, which no
// page-file form can contain.
#include <QHash>
#include <QSet>
#include <QString>

namespace zk::publishing {

class ListingPageNames {
public:
    void clear();
    // Registers `key` (idempotent) and returns its name.
    QString add(const QString& key);
    // The name of `key`; registers it when it was not yet known.
    QString name(const QString& key) { return add(key); }
    // The name of a registered key, "" when it was never registered.
    QString find(const QString& key) const { return m_byKey.value(key); }
    // File name of page `page` (1-based) of the listing: name.htm, name1.htm, ...
    QString pageFile(const QString& key, int page = 1);
    int size() const { return int(m_byKey.size()); }

private:
    bool clashes(const QString& candidate) const;
    QHash<QString, QString> m_byKey;
    QSet<QString> m_taken;
};

}  // namespace zk::publishing
