#include "publishing/ListingPageNames.h"

#include "core/ProjectHelpers.h"
#include "publishing/PublishedNames.h"

namespace zk::publishing {

void ListingPageNames::clear()
{
    m_byKey.clear();
    m_taken.clear();
    m_pageBases.clear();
}

// Calls `base` with every name that `name` is a page of: `name` is that base
// followed by one or more digits (page numbers 1, 2, ... never start with 0).
template <class F>
static void forEachPageBase(const QString& name, F&& base)
{
    for (qsizetype at = name.size() - 1; at >= 0 && name.at(at).isDigit(); --at)
        if (name.at(at) != QLatin1Char('0'))
            base(QStringView(name).left(at));
}

void ListingPageNames::take(const QString& name)
{
    if (m_taken.contains(name))
        return;
    m_taken.insert(name);
    forEachPageBase(name, [this](QStringView base) { m_pageBases.insert(base.toString()); });
}

bool ListingPageNames::clashes(const QString& candidate) const
{
    // Taken, a page of a taken name, or a taken name is one of its pages.
    if (m_taken.contains(candidate) || m_pageBases.contains(candidate))
        return true;
    bool clash = false;
    forEachPageBase(candidate, [&](QStringView base) { clash = clash || m_taken.contains(base.toString()); });
    return clash;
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
    take(name);
    m_byKey.insert(id, name);
    return name;
}

QString ListingPageNames::pageFile(const QString& key, ListingKind kind, int page)
{
    const QString base = name(key, kind);
    return page <= 1 ? base + QStringLiteral(".htm") : base + QString::number(page - 1) + QStringLiteral(".htm");
}

}  // namespace zk::publishing
