/*
 * Builds the pruned category and collection trees of a presentation as flat lists, and turns such
 * a list into tree widget items. Each builder first collects the ids the presentation uses, then
 * loads the tree table grouped by parent and walks it from "Root", with a predicate deciding which
 * entries stay. A node is listed before its children, and FillContentTree depends on that order to
 * find the parent item already made.
 */
#include "presentations/ContentTree.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "presentations/Projects.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>

#include <functional>

namespace {

struct Entry {
    QString id;
    QString name;
};

// Children of every entry of a tree table, each list in name order, read in one
// query. `table` is a name written in this file.
QHash<QString, QList<Entry>> ChildrenByParent(const QString& table)
{
    QHash<QString, QList<Entry>> children;
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT IDCat, Category, ParentId FROM %1 ORDER BY Category COLLATE LOCALIZED").arg(table));
    for (const QVariantList& row : rs.rows()) {
        // Parent keys compare without regard to case, as the tables do.
        children[row.value(2).toString().toLower()].append({row.value(0).toString(), row.value(1).toString()});
    }
    return children;
}

// Walks three levels below the root; `qualifies` tells whether an entry gets
// a node (below a parent that got one).
template <class Qualifies>
QList<ContentTreeNode> BuildTree(const QHash<QString, QList<Entry>>& children, Qualifies qualifies)
{
    auto kids = [&](const QString& id) { return children.value(id.toLower()); };

    QList<ContentTreeNode> nodes;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const QString&, const QString&, int)> walk = [&](const QString& parentId,
                                                                          const QString& parentKey, int level) {
        // Entries directly below the root are level 1, so the call for level 4 ends here. The
        // limit also stops the walk when ParentId values form a loop.
        if (level > 3)
            return;
        for (const Entry& e : kids(parentId)) {
            // Skipping an entry skips its whole branch, since the walk descends only from entries
            // that got a node.
            if (!qualifies(e.id))
                continue;
            nodes.append({e.id, e.name, parentKey, level});
            walk(e.id, e.id, level + 1);
        }
    };
    // Top-level entries are those whose ParentId is "Root" in any case. They get an empty
    // parentKey, not "Root".
    walk(QStringLiteral("Root"), QString(), 1);
    return nodes;
}

}  // namespace

QList<ContentTreeNode> PresentationCategoryNodes(const QString& projectId)
{
    QSet<QString> holding;
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT DISTINCT lower(tblPictures.CatId) FROM Images "
                       "INNER JOIN tblPictures ON Images.PictId = tblPictures.IDPict WHERE Images.ProjectId = ?"),
        {projectId});
    for (const QVariantList& row : rs.rows())
        holding.insert(row.value(0).toString());
    // Without products no entry can qualify by its own id, so the tree table is not read at all.
    if (holding.isEmpty())
        return {};
    return BuildTree(ChildrenByParent(QStringLiteral("tblCategories")), [&](const QString& id) {
        return holding.contains(id.toLower()) || HasChildCategoryItems(id, projectId);
    });
}

QList<ContentTreeNode> PresentationCollectionNodes(const QString& projectId, QStringList* collectionIds)
{
    QStringList ids;
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT DISTINCT tblCollection.IDCat FROM tblProjectCollection "
                       "INNER JOIN tblCollection ON tblCollection.IDCat = tblProjectCollection.CollectionId "
                       "WHERE tblProjectCollection.ProjectId = ?"),
        {projectId});
    for (const QVariantList& row : rs.rows())
        ids.append(row.value(0).toString());
    // Handed out before the empty check, so a caller's old list is replaced even when nothing was
    // found.
    if (collectionIds)
        *collectionIds = ids;
    if (ids.isEmpty())
        return {};
    return BuildTree(ChildrenByParent(QStringLiteral("tblCollection")), [&](const QString& id) {
        return chkCollectionexistence(id, ids) || GetChildRecord1(id, ids);
    });
}

void FillContentTree(QTreeWidget* tree, QTreeWidgetItem* parent, const QList<ContentTreeNode>& nodes)
{
    const QIcon folder = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    QHash<QString, QTreeWidgetItem*> items;
    for (const ContentTreeNode& node : nodes) {
        // A null result, from a null `parent` or a key not yet made, puts the item at the top
        // level of the tree.
        QTreeWidgetItem* above = node.parentKey.isEmpty() ? parent : items.value(node.parentKey);
        auto* item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(tree);
        item->setText(0, node.caption);
        item->setData(0, Qt::UserRole, node.key);
        item->setIcon(0, folder);
        items.insert(node.key, item);
    }
    for (QTreeWidgetItem* item : std::as_const(items))
        item->setExpanded(true);
    if (parent)
        parent->setExpanded(true);
}
