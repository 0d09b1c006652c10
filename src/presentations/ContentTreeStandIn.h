#pragma once
// Stand-in for the shared content-tree builder until it is on the main line.
#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

struct ContentTreeNode {
    QString key, caption, parentKey;
    int level = 1;
};
QList<ContentTreeNode> PresentationCategoryNodes(const QString& projectId);
QList<ContentTreeNode> PresentationCollectionNodes(const QString& projectId, QStringList* collectionIds);
void FillContentTree(QTreeWidget* tree, QTreeWidgetItem* parentOrNull, const QList<ContentTreeNode>& nodes);
