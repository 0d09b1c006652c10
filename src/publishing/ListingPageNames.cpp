#include "publishing/ListingPageNames.h"

#include "core/ProjectHelpers.h"
#include "publishing/PublishedNames.h"

#include <algorithm>
#include <limits>

namespace zk::publishing {

void ListingPageNames::clear()
{
    m_byKey.clear();
    m_taken.clear();
    m_lowestPage.clear();
    m_anyPages.clear();
}

// Calls `base` with every name that `name` is a page of, and the page's
// number there: `name` is that base followed by one or more digits (page
// numbers 1, 2, ... never start with 0).
template <class F>
static void forEachPageBase(const QString& name, F&& base)
{
    for (qsizetype at = name.size() - 1; at >= 0 && name.at(at).isDigit(); --at) {
        if (name.at(at) == QLatin1Char('0'))
            continue;
        bool ok = false;
        const int number = QStringView(name).mid(at).toInt(&ok);
        base(QStringView(name).left(at), ok ? number : std::numeric_limits<int>::max());
    }
}

// The name of the file of page `page` (1-based) of the listing `name`, without ".htm".
static QString pageName(const QString& name, int page)
{
    return page <= 1 ? name : name + QString::number(page - 1);
}

void ListingPageNames::takeFile(const QString& file)
{
    if (m_taken.contains(file))
        return;
    m_taken.insert(file);
    forEachPageBase(file, [this](QStringView base, int number) {
        const auto it = m_lowestPage.find(base.toString());
        if (it == m_lowestPage.end())
            m_lowestPage.insert(base.toString(), number);
        else if (number < *it)
            *it = number;
    });
}

void ListingPageNames::take(const QString& name, int pages)
{
    if (pages == kAnyPages)
        m_anyPages.insert(name);
    for (int page = 1; page <= std::max(pages, 1); ++page)
        takeFile(pageName(name, page));
}

bool ListingPageNames::clashes(const QString& candidate, int pages) const
{
    // One of its page files is given: its first one, or a page numbered
    // within its pages (all of them when their number is not known).
    if (m_taken.contains(candidate))
        return true;
    const auto lowest = m_lowestPage.constFind(candidate);
    if (lowest != m_lowestPage.constEnd() && (pages == kAnyPages || *lowest <= pages - 1))
        return true;
    // Or its first page is a page of a listing that holds every page number.
    bool clash = false;
    forEachPageBase(candidate, [&](QStringView base, int) { clash = clash || m_anyPages.contains(base.toString()); });
    return clash;
}

QString ListingPageNames::add(const QString& key, ListingKind kind, int pages)
{
    const QString id = QString::number(int(kind)) + key;
    const auto it = m_byKey.constFind(id);
    if (it != m_byKey.constEnd())
        return it.value();
    QString base = CappedNameBase(makePageFileName(key));
    QString name = base;
    if (name.isEmpty() || clashes(name, pages)) {
        if (base.isEmpty())
            base = QStringLiteral("listing");
        for (int n = 2;; ++n) {
            name = base + QLatin1Char('_') + QString::number(n) + QLatin1Char('_');
            if (!clashes(name, pages))
                break;
        }
    }
    take(name, pages);
    m_byKey.insert(id, name);
    return name;
}

QString ListingPageNames::pageFile(const QString& key, ListingKind kind, int page)
{
    const QString base = name(key, kind);
    return page <= 1 ? base + QStringLiteral(".htm") : base + QString::number(page - 1) + QStringLiteral(".htm");
}

}  // namespace zk::publishing
