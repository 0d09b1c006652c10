#pragma once
// The product picker of the print wizard and the export dialog: a source tree
// (catalogue, basket, categories, albums, and in the wizard customers and
// their offers), the source's catalogue items, the chosen items with their
// four transfer buttons, and the store of the choice into SelectItem. Each
// window holds its own picker; `Kind` selects the window's texts and queries.
#include "platform/Database.h"
#include "platform/XArray.h"

#include <QHash>
#include <QObject>
#include <QString>

class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace printing {

enum class PickerKind { Wizard, Export };

// A product query with its bound values; an empty text for a node without one.
struct NodeQuery {
    QString sql;
    zk::Params params;
    bool isEmpty() const { return sql.isEmpty(); }
};

// Tree node data roles.
inline constexpr int kNodeKeyRole = 0x0100;   // Qt::UserRole
inline constexpr int kNodeTagRole = 0x0101;

// The products of a tree node by its Tag and key (see ProductPicker::FunNodeSql).
NodeQuery NodeSqlFor(PickerKind kind, const QString& tag, const QString& key);

class ProductPicker : public QObject {
    Q_OBJECT
public:
    ProductPicker(PickerKind kind, QWidget* owner);

    PickerKind kind() const { return m_kind; }

    QTreeWidget* TreeFFVN = nullptr;
    QTableView* TDBLMasterkeywords = nullptr;
    QTableView* TDBLProductkeyword = nullptr;
    QPushButton* CmdTransfer[4] = {};
    zk::XArray XrrCatalogItems;
    zk::XArray XrrChosenItems;

    void FunFillTreeFFVN();
    // The first selected node (nullptr when none).
    QTreeWidgetItem* SelectedNode() const;
    NodeQuery FunNodeSql(QTreeWidgetItem* node) const;
    void FunFillCatalogItems(const NodeQuery& query);
    void FunFillChosenItems(const NodeQuery& query);
    void CmdTransfer_Click(int index);
    // True when the item code is among the chosen ones (letter case ignored);
    // a code beginning with "--" is never taken as chosen.
    bool FunIsChosen(const QString& code) const;
    // Rewrites SelectItem from the chosen items (one transaction); false, with
    // the window's message, when nothing is chosen.
    bool FunStoreSelection();
    // 1 the catalogue items, 2 the chosen items, any other value both.
    void FunClearList(int which);

    // The keys (column 1) of a table, in row order.
    static QStringList Keys(const zk::XArray& table);

private:
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, const QString& key, const QString& tag);
    void AddChosen(const QStringList& keys);
    void AppendChosen(const QString& code, const QString& key);
    void RebuildChosenCodes();
    static void EmptyTable(zk::XArray& table);

    PickerKind m_kind;
    QHash<QString, int> m_chosenCodes;   // lower-case item code -> chosen rows
};

}  // namespace printing
