/*
 * Fills a tree control from tblCategories and finds its nodes again. The fill takes the root row,
 * queries the children of one category at a time down to a fixed depth, and leaves each category's
 * key in its node's item data. The lookups read only that item data, so they show the table as it
 * was at the last fill. Filling clears the control first, which deletes its earlier nodes:
 * pointers to them must not be kept across a call.
 */
#include "catalogue/CategoryTree.h"

#include "platform/ErrModule.h"
#include "platform/NameOrder.h"
#include "core/SharedState.h"

#include <QApplication>

#include <algorithm>
#include <QIcon>
#include <QStyle>
#include <QTreeWidget>

namespace {

// "Folder" and "OpFolder": the closed folder, and the open one for the selected node.
QIcon FolderIcon()
{
    // Built at the first call and shared by all nodes; it needs the running application's style,
    // so it cannot be made before QApplication exists.
    static QIcon icon;
    if (icon.isNull()) {
        QStyle* style = QApplication::style();
        const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);
        const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
        for (const QSize& size : {QSize(16, 16), QSize(24, 24), QSize(32, 32)}) {
            icon.addPixmap(closed.pixmap(size), QIcon::Normal);
            // The Selected mode lets the view show the open folder by itself, with no code
            // swapping icons when the selection moves.
            icon.addPixmap(open.pixmap(size), QIcon::Selected);
        }
    }
    return icon;
}

void SetNode(QTreeWidgetItem* node, const zk::Recordset& rs, int row)
{
    const QVariantList& r = rs.rows().at(row);
    const QString name = r.value(rs.fieldIndex(QStringLiteral("Category"))).toString();
    const QString id = r.value(rs.fieldIndex(QStringLiteral("IDCat"))).toString();
    node->setText(0, name);
    node->setData(0, kCategoryTagRole, id);
    node->setData(0, kCategoryKeyRole, name + id);
    node->setIcon(0, FolderIcon());
}

zk::Recordset Children(const QString& parentId)
{
    return DbConnection.query(
        QStringLiteral("select IDCat, Category from tblCategories where ParentId = ? "
                       "order by Category COLLATE LOCALIZED"), {parentId});
}

// Adds the rows of `rs` below `parent`; `levelsBelow` more levels follow each.
void AddLevel(QTreeWidgetItem* parent, const zk::Recordset& rs, int levelsBelow)
{
    for (int i = 0; i < rs.recordCount(); ++i) {
        auto* node = new QTreeWidgetItem(parent);
        SetNode(node, rs, i);
        // Called with 2 for the first level, this passes 1 to the second and 0 to the third, whose
        // children are not queried. The countdown also bounds the recursion if the parent links
        // form a loop.
        if (levelsBelow > 0)
            AddLevel(node, Children(node->data(0, kCategoryTagRole).toString()), levelsBelow - 1);
    }
}

}  // namespace

QString CategoryNodeTag(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kCategoryTagRole).toString() : QString();
}

QString CategoryNodeKey(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kCategoryKeyRole).toString() : QString();
}

QTreeWidgetItem* FindCategoryNode(QTreeWidget* tree, const QString& tag)
{
    if (!tree)
        return nullptr;
    QList<QTreeWidgetItem*> stack;
    // Pushed last to first, so nodes are tested from top to bottom as displayed and the first
    // match wins.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.append(tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        QTreeWidgetItem* n = stack.takeLast();
        // An empty tag matches nothing, so a search for "" does not return the blank node of a
        // tree without a root row.
        if (CategoryNodeTag(n).compare(tag, Qt::CaseInsensitive) == 0 && !CategoryNodeTag(n).isEmpty())
            return n;
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.append(n->child(i));
    }
    return nullptr;
}

void FillCategoryTree(QTreeWidget* tree)
{
    if (!tree)
        return;
    QTreeWidgetItem* top = nullptr;
    try {
        // With sorting on, the control would reorder nodes as they are added.
        tree->setSortingEnabled(false);
        tree->clear();
        const zk::Recordset root = DbConnection.query(
            QStringLiteral("select IDCat, Category from tblCategories where ParentId = 'HeadRoot' "));
        // Made even when no root row exists, so the selection below always has a node.
        top = new QTreeWidgetItem(tree);
        if (!root.isEmpty()) {
            SetNode(top, root, 0);
            // The first level hangs below the fixed parent "Root", whatever the root row's own key.
            AddLevel(top, Children(QStringLiteral("Root")), 2);
            // Only the first level is sorted by the tree itself.
            QList<QTreeWidgetItem*> children = top->takeChildren();
            // The nodes were detached with their subtrees, which move along with them. Names that
            // compare equal keep the query's order.
            std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
                return zk::NameLess(a->text(0), b->text(0));
            });
            top->addChildren(children);
        }
        tree->expandAll();
        tree->setCurrentItem(top);
        top->setSelected(true);
    } catch (...) {
        // The exception ends here; the caller gets no result, and the tree may be empty or partly
        // filled.
        ReportError(QStringLiteral("FillCategoryTree"), false);
    }
}
