#pragma once
// Turns tblCategories into the nodes of a tree control: the first root row
// ("HeadRoot" parent) and at most three levels below it.
//
// Node contract: text = Category, tag = IDCat (CategoryNodeTag), key =
// Category followed by IDCat (CategoryNodeKey), closed/open folder icons; the
// whole tree is expanded and the top-level node is selected after a call.
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

void FillCategoryTree(QTreeWidget* tree);

// Item data roles of the node contract.
constexpr int kCategoryTagRole = 0x0100;        // Qt::UserRole
constexpr int kCategoryKeyRole = 0x0100 + 1;

QString CategoryNodeTag(const QTreeWidgetItem* node);
QString CategoryNodeKey(const QTreeWidgetItem* node);
// The node whose tag is `tag` (case-insensitive), or nullptr.
QTreeWidgetItem* FindCategoryNode(QTreeWidget* tree, const QString& tag);
