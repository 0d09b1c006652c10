#include "publishing/ListingPageNames.h"

#include "core/ProjectHelpers.h"
#include "publishing/PublishedNames.h"

namespace zk::publishing {

void ListingPageNames::clear()
{
    m_byKey.clear();
    m_taken.clear();
}

static bool splitsAsPageOf(const QString& candidate, const QString& base)
{
    // candidate == base followed by one or more digits
    // Page numbers 1, 2, ... never start with 0.
    if (candidate.size() <= base.size() || !candidate.startsWith(base) || candidate.at(base.size()) == QLatin1Char('0'))
        return false;
    for (qsizetype i = base.size(); i < candidate.size(); ++i)
        if (!candidate.at(i).isDigit())
            return false;
    return true;
}

bool ListingPageNames::clashes(const QString& candidate) const
{
    if (m_taken.contains(candidate))
        return true;
    for (const QString& t : m_taken)
        if (splitsAsPageOf(candidate, t) || splitsAsPageOf(t, candidate))
            return true;
    return false;
}

QString ListingPageNames::add(const QString& key, ListingKind kind)
{
    const QString id = QString::number(int(kind)) + key;
    const auto it = m_byKey.constFind(id);
    if (it != m_byKey.constEnd())
        return it.value();
    QString base = CappedNameBase(makePageFileName(key));
    QString name = base;
    if (name.isEmpty() || clashes(name)) {
        if (base.isEmpty())
            base = QStringLiteral("listing");
        for (int n = 2;; ++n) {
            name = base + QLatin1Char('_') + QString::number(n) + QLatin1Char('_');
            if (!m_taken.contains(name))
                break;
        }
    }
    m_taken.insert(name);
    m_byKey.insert(id, name);
    return name;
}

QString ListingPageNames::pageFile(const QString& key, ListingKind kind, int page)
{
    const QString base = name(key, kind);
    return page <= 1 ? base + QStringLiteral(".htm") : base + QString::number(page - 1) + QStringLiteral(".htm");
}

}  // namespace zk::publishing
