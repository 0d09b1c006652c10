/*
 * Supplies the content-tree functions only when the compiler finds no presentations/ContentTree.h;
 * with that header present the body is compiled out and the functions are not defined twice. The
 * builders gather the presentation's ids in lower case, and one shared walk keeps the entries that
 * lead to them. The result lists parents before children, as the widget filler needs.
 */
#include "presentations/ContentTreeStandIn.h"

#if !__has_include("presentations/ContentTree.h")
#include "core/SharedState.h"

#include <QHash>
#include <QSet>
#include <QTreeWidget>

namespace {

struct Row {
    QString id, name;
};

// `marked` must hold lower-case ids, because ids are lowered before they are looked up in it. An
// empty set gives an empty list.
QList<ContentTreeNode> walk(const QString& table, const QSet<QString>& marked)
{
    QHash<QString, QList<Row>> children;
    for (const QVariantList& r :
         DbConnection.query(QStringLiteral("select IDCat, Category, ParentId from %1 order by Category").arg(table)).rows())
        children[r.value(2).toString().toLower()].append({r.value(0).toString(), r.value(1).toString()});
    auto has = [&marked](const QString& id) { return marked.contains(id.toLower()); };
    // Looks at the entry itself, its children and its grandchildren, no deeper. A marked entry on
    // level 4 therefore does not keep its level 1 ancestor, and without that ancestor the branch
    // is never entered.
    auto qualifies = [&](const QString& id) {
        if (has(id))
            return true;
        for (const Row& c : children.value(id.toLower())) {
            if (has(c.id))
                return true;
            for (const Row& g : children.value(c.id.toLower()))
                if (has(g.id))
                    return true;
        }
        return false;
    };
    QList<ContentTreeNode> out;
    std::function<void(const QString&, const QString&, int)> add = [&](const QString& parent, const QString& parentKey,
                                                                       int level) {
        for (const Row& r : children.value(parent.toLower())) {
            if (!qualifies(r.id))
                continue;
            out.append({r.id, r.name, parentKey, level});
            // Level 3 entries are added but not descended into, which also ends the recursion if
            // parents form a loop.
            if (level < 3)
                add(r.id, r.id, level + 1);
        }
    };
    add(QStringLiteral("Root"), QString(), 1);
    return out;
}

}  // namespace

QList<ContentTreeNode> PresentationCategoryNodes(const QString& projectId)
{
    QSet<QString> marked;
    for (const QVariantList& r : DbConnection
                                     .query(QStringLiteral("select distinct CatId from tblPictures, Images where "
                                                           "tblPictures.IDPict = Images.PictId and Images.ProjectId = ?"),
                                            {projectId})
                                     .rows())
        marked.insert(r.value(0).toString().toLower());
    return walk(QStringLiteral("tblCategories"), marked);
}

QList<ContentTreeNode> PresentationCollectionNodes(const QString& projectId, QStringList* collectionIds)
{
    QSet<QString> marked;
    QStringList ids;
    for (const QVariantList& r :
         DbConnection
             .query(QStringLiteral("select distinct tblCollection.IDCat from tblProjectCollection, tblCollection where "
                                   "tblCollection.IDCat = tblProjectCollection.CollectionId and ProjectId = ?"),
                    {projectId})
             .rows()) {
        // The caller's list keeps the ids as stored, while the lower-case copy serves the
        // comparison.
        ids << r.value(0).toString();
        marked.insert(ids.last().toLower());
    }
    if (collectionIds)
        *collectionIds = ids;
    return walk(QStringLiteral("tblCollection"), marked);
}

void FillContentTree(QTreeWidget* tree, QTreeWidgetItem* parentOrNull, const QList<ContentTreeNode>& nodes)
{
    QHash<QString, QTreeWidgetItem*> made;
    for (const ContentTreeNode& n : nodes) {
        // Finds the parent only because it came earlier in `nodes`; an unknown key gives null and
        // a top-level item.
        QTreeWidgetItem* parent = n.parentKey.isEmpty() ? parentOrNull : made.value(n.parentKey);
        auto* item = parent ? new QTreeWidgetItem(parent, {n.caption}) : new QTreeWidgetItem(tree, {n.caption});
        item->setData(0, Qt::UserRole, n.key);
        made.insert(n.key, item);
    }
    for (QTreeWidgetItem* item : std::as_const(made))
        item->setExpanded(true);
}
#endif
