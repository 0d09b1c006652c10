#pragma once
// The page-file names of a run's listings. Every listing (a category, a
// collection, a product group, all products) is written as
//     product_page/<name>.htm, <name>1.htm, <name>2.htm, ...
// and every menu, bar, trail and page-number link reads <name> here, so writers
// and linkers can never disagree. Names are the page-file form of the key
// (makePageFileName: no spaces or punctuation, lower case); a key whose form is
// empty, or whose page files would be page files already given (also through
// the page numbers appended to it), gets a fixed suffix "_<n>_" instead, which
// no page-file form can contain. A listing registered with the number of pages
// it is written with holds only those pages' files; one registered without it
// holds every page number.
#include <QHash>
#include <QSet>
#include <QString>

namespace zk::publishing {

// What a listing key names. A category and a collection may share an id, and a
// caption may equal an id: each kind has its own keys, so each gets its own page.
// The listing writers pass: blnCaption ? Caption : (Collectiontype 1 ? Collection : Category).
enum class ListingKind { Category = 0, Collection = 1, Caption = 2 };

inline ListingKind ListingKindOf(int Collectiontype, bool blnCaption)
{
    return blnCaption ? ListingKind::Caption : Collectiontype == 1 ? ListingKind::Collection : ListingKind::Category;
}

class ListingPageNames {
public:
    // A listing whose number of pages is not known: it may have any number.
    static constexpr int kAnyPages = -1;

    void clear();
    // Registers `key` (idempotent) as a listing of `pages` pages (0 when it is
    // not written; its name is kept from others all the same) and returns its
    // name. A key registered before keeps its name.
    QString add(const QString& key, ListingKind kind = ListingKind::Category, int pages = kAnyPages);
    // The name of `key`; registers it when it was not yet known.
    QString name(const QString& key, ListingKind kind = ListingKind::Category) { return add(key, kind); }
    // File name of page `page` (1-based) of the listing: name.htm, name1.htm, ...
    QString pageFile(const QString& key, ListingKind kind = ListingKind::Category, int page = 1);
    int size() const { return int(m_byKey.size()); }
    // Keeps a page name of another writer (product pages, the enquiry page) from
    // being given to a listing.
    void reserve(const QString& pageName) { take(pageName, 1); }

private:
    bool clashes(const QString& candidate, int pages) const;
    void take(const QString& name, int pages);
    void takeFile(const QString& pageName);
    QHash<QString, QString> m_byKey;   // kind digit + key -> name
    QSet<QString> m_taken;             // the page files given (without ".htm")
    QHash<QString, int> m_lowestPage;  // base -> the lowest n for which base + n is a page file given
    QSet<QString> m_anyPages;          // the names of listings that hold every page number
};

}  // namespace zk::publishing
