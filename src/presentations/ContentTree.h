#pragma once
// The category and collection trees of a presentation, as the presentation
// manager and the design wizard show them.
//
// A category (collection) gets a node when it, a child or a grandchild holds a
// product of the presentation, and its parent got one (or it is a top-level
// entry). At most three levels; children follow their parent, each level in
// name order. The caller adds its own root node ("All Items", "Collection").
#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

struct ContentTreeNode {
    QString key;        // IDCat
    QString caption;    // Category
    QString parentKey;  // "" for a top-level entry
    int level = 1;      // 1..3
};

// Categories holding products of the presentation (Images).
QList<ContentTreeNode> PresentationCategoryNodes(const QString& projectId);

// Special collections of the presentation (tblProjectCollection). When
// `collectionIds` is given it receives the presentation's collection ids that
// tblCollection still holds, in the order found.
QList<ContentTreeNode> PresentationCollectionNodes(const QString& projectId, QStringList* collectionIds = nullptr);

// Adds the nodes under `parent` (top level when null), each expanded, with the
// "Folder" picture when the icon store has it; the key is in
// data(0, Qt::UserRole).
void FillContentTree(QTreeWidget* tree, QTreeWidgetItem* parent, const QList<ContentTreeNode>& nodes);
