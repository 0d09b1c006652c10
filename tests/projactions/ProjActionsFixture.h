#pragma once
// A small catalogue for the presentation manager's tests: categories on four
// levels below the root, products at each level and in the root, a
// collection tree, and presentations with their design settings rows.
#include "PresentationFixture.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

class ProjActionsFixture : public PresentationFixture {
public:
    ProjActionsFixture()
    {
        category("Root", "HeadRoot", "Catalogue");
        category("A", "Root", "Alpha");
        category("A1", "A", "Alpha one");
        category("A11", "A1", "Alpha one one");
        category("A111", "A11", "Alpha deep");
        category("B", "Root", "Beta");
        category("C", "Root", "Gamma");
        product("dc1", "A", "P1", {{"ChkNew", -1}});
        product("dc2", "A1", "P2", {{"ChkHote", -1}});
        product("dc3", "A11", "P3", {{"ChkNew", -1}});
        product("dc4", "A111", "P4");
        product("dc5", "B", "P5");
        product("dc6", "Root", "P6");
        collection("Root", "HeadRoot", "Collections");
        collection("K", "Root", "Kappa");
        collection("K1", "K", "Kappa one");
        collection("L", "Root", "Lambda");
        insert("tblCollectionProduct", {{"IDCat", "K"}, {"IDPict", "dc1"}});
        insert("tblCollectionProduct", {{"IDCat", "K1"}, {"IDPict", "dc2"}});
        insert("tblCollectionProduct", {{"IDCat", "L"}, {"IDPict", "dc5"}});
    }

    // A presentation of `kind` with its design settings row.
    void managed(const QString& id, const QString& name, int kind, const QStringList& products)
    {
        presentation(id, name, products);
        insert("CustomCD", {{"ProjectId", id}, {"Catalogtype", kind}, {"Template", "Default"}});
    }
    void filed(const QString& project, const QString& collectionId, const QString& product)
    {
        insert("tblProjectCollection", {{"ProjectId", project}, {"CollectionId", collectionId}, {"Pictid", product}});
    }
    // Rows of a presentation in a table (its key column named `column`).
    QStringList ids(const QString& table, const QString& column, const QString& project, const QString& idColumn)
    {
        QStringList out;
        for (const QVariantList& r : DbConnection
                                         .query(QStringLiteral("select %1 from %2 where %3 = ? order by %1").arg(idColumn, table, column),
                                                {project})
                                         .rows())
            out << r.value(0).toString();
        return out;
    }

    // The tree as "key" lines, one dot per level below the top.
    static QString dump(QTreeWidget* tree)
    {
        QStringList lines;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            lines << QString(depth, QLatin1Char('.')) + (*it)->data(0, Qt::UserRole).toString();
        }
        return lines.join(QLatin1Char('|'));
    }
    static bool select(QTreeWidget* tree, const QString& key)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == key) {
                tree->setCurrentItem(*it);
                return true;
            }
        return false;
    }
};
