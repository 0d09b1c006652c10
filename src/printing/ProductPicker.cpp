/*
 * Fills a source tree and two product lists, and moves products from the catalogue list to the
 * chosen one and back out. FunFillTreeFFVN gives the nodes a tag and a key, NodeSqlFor turns that
 * pair into a query with bound values, and the two fill methods run such a query into their
 * tables. Both tables hold the item code in column 0 and the product key in column 1.
 * m_chosenCodes counts the codes of the chosen table so that a repeat can be refused, and
 * therefore has to change whenever that table does. FunStoreSelection writes the chosen keys to
 * SelectItem at the end.
 */
#include "printing/ProductPicker.h"

#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Error.h"
#include "platform/Prompt.h"

#include <QAbstractItemView>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace printing {

namespace {

// The columns carry their table name because the joins below bring in other tables. The text ends
// in FROM and a blank, so a join clause can follow directly.
const QString kPictureColumns = QStringLiteral(
    "SELECT tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.SequenceI FROM ");

// Turns the id part of a node key into an integer for binding. Text that is no number throws error
// 13 instead of passing as 0; FunNodeSql catches it and returns an empty query. A fraction goes to
// the nearest integer, in the default rounding mode with halves to the even one: "2.5" gives 2,
// "3.5" gives 4.
qint64 WholeNumber(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        throw zk::AppError(13, QStringLiteral("FunNodeSql"), QStringLiteral("Type mismatch"));
    return qint64(std::nearbyint(d));
}

// A stored date as "dd-mmm-yyyy" ("05-Mar-2024").
QString NodeDate(const QVariant& value)
{
    QDate d = value.toDate();
    if (!d.isValid())
        d = QDateTime::fromString(value.toString(), Qt::ISODate).date();
    // Ten characters are the length of a yyyy-mm-dd date, so text after the date does not spoil
    // this last attempt.
    if (!d.isValid())
        d = QDate::fromString(value.toString().left(10), Qt::ISODate);
    // A value that none of the attempts can read is shown as it is stored; a null one gives an
    // empty text.
    return d.isValid() ? NumberFormat::DayMonthYear(d) : value.toString();
}

// Makes the view a read-only list over the table, which stays owned by the picker.
void SetupList(QTableView* view, zk::XArray* table)
{
    view->setModel(table);
    // CmdTransfer_Click asks for selectedRows(), which reports a row when all its columns are
    // selected, so selection has to work by whole rows.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
}

// The key column is hidden, not removed, because the transfers read the product key from it. The
// callers repeat this after refilling a table, so the keys stay out of sight.
void ShowFirstColumnOnly(QTableView* view)
{
    for (int c = 1; c < view->model()->columnCount(); ++c)
        view->setColumnHidden(c, true);
}

}  // namespace

// The tag selects the source and the text after the key's prefix selects one entry of it; a bare
// prefix leaves out that condition and takes the whole source. In the export dialog CTN with
// "CT12" gives the itemactive condition, IDCat = ? and the bound value "12". Ids are bound and not
// written into the SQL text. An unknown tag gives an empty query.
NodeQuery NodeSqlFor(PickerKind kind, const QString& tag, const QString& key)
{
    // Outside the wizard the catalogue, basket and category queries leave out inactive products.
    // The album and customer queries have no such condition in either window.
    const bool wizard = kind == PickerKind::Wizard;
    const QString order = QStringLiteral(" ORDER BY tblPictures.SequenceI");
    if (tag == QLatin1String("PCN"))
        return {wizard ? QStringLiteral("SELECT IDPict, ItemCode, ItemName, SequenceI FROM tblPictures ORDER BY SequenceI")
                       : QStringLiteral("SELECT IDPict, ItemCode, ItemName, SequenceI FROM tblPictures "
                                        "WHERE tblPictures.itemactive <> 0 ORDER BY SequenceI"),
                {}};
    if (tag == QLatin1String("SIT")) {
        // The wizard's tree has no basket node, so this tag has no query there.
        if (wizard)
            return {};
        return {kPictureColumns + QStringLiteral("tblPictures INNER JOIN Enquiry ON tblPictures.IDPict = Enquiry.PictId "
                                                 "WHERE tblPictures.itemactive <> 0") + order,
                {}};
    }
    if (tag == QLatin1String("CTN")) {
        QString sql = QStringLiteral("SELECT IDPict, ItemCode, ItemName, SequenceI FROM tblCategories INNER JOIN tblPictures "
                                     "ON tblCategories.IDCat = tblPictures.CatId");
        // The two conditions are independent of one another. Collecting them first gives no WHERE
        // for none, a plain one for a single condition and an AND for both.
        QStringList where;
        zk::Params params;
        if (!wizard)
            where << QStringLiteral("tblPictures.itemactive <> 0");
        // "CT" alone is the heading of the categories and takes the products of all of them; a
        // longer key names one category.
        if (key.size() > 2) {
            where << QStringLiteral("tblCategories.IDCat = ?");
            // A category id is bound as text, unlike the album and customer ids, which go through
            // WholeNumber.
            params << key.mid(2);
        }
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        return {sql + order, params};
    }
    if (tag == QLatin1String("ALN")) {
        QString sql = kPictureColumns +
                      QStringLiteral("AlbumDetail INNER JOIN (tblPictures INNER JOIN AlbumItem ON tblPictures.IDPict = "
                                     "AlbumItem.PictId) ON AlbumDetail.IdAlbum = AlbumItem.AlbumId");
        zk::Params params;
        // Under the heading "AL" a product placed in two albums is returned twice. The catalogue
        // list then shows both rows, while the chosen list refuses the second by its code, unless
        // that code begins with "--".
        if (key.size() > 2) {
            sql += QStringLiteral(" WHERE AlbumDetail.IdAlbum = ?");
            params << WholeNumber(key.mid(2));
        }
        return {sql + order, params};
    }
    if (tag == QLatin1String("CSN") || tag == QLatin1String("CSNV")) {
        QString sql = kPictureColumns +
                      QStringLiteral("CustomerMast INNER JOIN (OfferDetail INNER JOIN (tblPictures INNER JOIN OfferItem ON "
                                     "tblPictures.IDPict = OfferItem.PictId) ON OfferDetail.OfferId = OfferItem.OfferId) "
                                     "ON CustomerMast.CustomerId = OfferDetail.CustomerId");
        zk::Params params;
        // An offer key has a prefix of three letters and a customer key one of two: "CSO17" binds
        // the text "17", "CS5" the number 5. The bare "CS" of the heading takes the products of
        // all offers.
        if (tag == QLatin1String("CSNV") && key.size() > 3) {
            sql += QStringLiteral(" WHERE OfferDetail.OfferId = ?");
            params << key.mid(3);
        } else if (tag == QLatin1String("CSN") && key.size() > 2) {
            sql += QStringLiteral(" WHERE CustomerMast.CustomerId = ?");
            params << WholeNumber(key.mid(2));
        }
        return {sql + order, params};
    }
    return {};
}

// The widgets become children of the owner window. The tree and both lists stay empty until the
// fill methods are called.
ProductPicker::ProductPicker(PickerKind kind, QWidget* owner)
    : QObject(owner), m_kind(kind)
{
    TreeFFVN = new QTreeWidget(owner);
    TreeFFVN->setObjectName(QStringLiteral("TreeFFVN"));
    TreeFFVN->setHeaderHidden(true);
    TreeFFVN->setEditTriggers(QAbstractItemView::NoEditTriggers);   // manual label editing
    TreeFFVN->setSelectionMode(QAbstractItemView::SingleSelection);

    TDBLMasterkeywords = new QTableView(owner);
    TDBLMasterkeywords->setObjectName(QStringLiteral("TDBLMasterkeywords"));
    TDBLProductkeyword = new QTableView(owner);
    TDBLProductkeyword->setObjectName(QStringLiteral("TDBLProductkeyword"));
    // ShowFirstColumnOnly counts the columns of the model, so the tables get their two columns
    // before the views are set up.
    EmptyTable(XrrCatalogItems);
    EmptyTable(XrrChosenItems);
    XrrCatalogItems.SetCaption(0, QStringLiteral("Catalog Items"));
    XrrChosenItems.SetCaption(0, kind == PickerKind::Wizard ? QStringLiteral("Selected Catalog Products")
                                                             : QStringLiteral("Selected Catalog Items"));
    SetupList(TDBLMasterkeywords, &XrrCatalogItems);
    SetupList(TDBLProductkeyword, &XrrChosenItems);
    ShowFirstColumnOnly(TDBLMasterkeywords);
    ShowFirstColumnOnly(TDBLProductkeyword);

    // The position in these arrays is the index that CmdTransfer_Click switches on, so faces, tips
    // and cases have to keep the same order.
    static const char* faces[4] = {">", "<", ">>", "<<"};
    static const char* tips[4] = {"add the selected items", "remove the selected items", "add all items", "remove all items"};
    for (int i = 0; i < 4; ++i) {
        CmdTransfer[i] = new QPushButton(QString::fromLatin1(faces[i]), owner);
        CmdTransfer[i]->setObjectName(QStringLiteral("CmdTransfer_%1").arg(i));
        CmdTransfer[i]->setToolTip(QString::fromLatin1(tips[i]));
        CmdTransfer[i]->setFixedSize(32, 32);
        // The index is captured by value, which gives each button its own number after the loop
        // has moved on.
        connect(CmdTransfer[i], &QPushButton::clicked, this, [this, i] { CmdTransfer_Click(i); });
    }
    // A double click runs the same code as the buttons, so it moves the whole selection and not
    // just the row under the mouse.
    connect(TDBLMasterkeywords, &QTableView::doubleClicked, this, [this] { CmdTransfer_Click(0); });
    connect(TDBLProductkeyword, &QTableView::doubleClicked, this, [this] { CmdTransfer_Click(1); });
}

// Row bounds from 1 to 0 mean no rows, while columns 0 and 1 remain. Loops from the lower to the
// upper bound then do nothing.
void ProductPicker::EmptyTable(zk::XArray& table)
{
    table.ReDim(1, 0, 0, 1);
    table.ReBind();
}

// A null parent makes a top-level node. Key and tag are stored as item data, where FunNodeSql
// reads them back. Nodes start expanded; the customer and offer nodes are folded again by the
// caller.
QTreeWidgetItem* ProductPicker::AddNode(QTreeWidgetItem* parent, const QString& text, const QString& key,
                                        const QString& tag)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeFFVN);
    node->setText(0, text);
    node->setData(0, kNodeKeyRole, key);
    node->setData(0, kNodeTagRole, tag);
    node->setExpanded(true);
    return node;
}

// Rebuilds the tree from the database. The root goes in before the first query, so a failing query
// is reported and leaves the root and the branches added up to then.
void ProductPicker::FunFillTreeFFVN()
{
    TreeFFVN->clear();
    const bool wizard = m_kind == PickerKind::Wizard;
    QTreeWidgetItem* root = AddNode(nullptr, wizard ? QStringLiteral("Presentation Criterion") : QStringLiteral("Entire Catalog"),
                                    QStringLiteral("PC"), QStringLiteral("PCN"));
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    root->setForeground(0, Qt::blue);
    try {
        if (!wizard)
            AddNode(root, QStringLiteral("Selection Basket Items"), QStringLiteral("SIT"), QStringLiteral("SIT"))->setFont(0, bold);

        // The whole category tree from one query, each level by name.
        const zk::Recordset cats = DbConnection.query(
            QStringLiteral("SELECT IDCat, Category, ParentId FROM tblCategories "
                           "ORDER BY Category COLLATE LOCALIZED, IDCat"));
        // Grouping the rows by parent once spares a query per level, and the lists keep the name
        // order of the query. Ids are lower-cased for storing and for looking up, so a ParentId in
        // another letter case still finds its parent.
        QHash<QString, QList<int>> children;   // lower-case parent id -> rows
        int head = -1;
        for (int i = 0; i < cats.rows().size(); ++i) {
            const QVariantList& row = cats.rows().at(i);
            const QString parent = row.value(2).toString();
            children[parent.toLower()].append(i);
            // The first row below "HeadRoot" supplies the caption of the category heading. Without
            // such a row the tree gets no category branch at all.
            if (head < 0 && parent == QLatin1String("HeadRoot"))
                head = i;
        }
        if (head >= 0) {
            QTreeWidgetItem* group = AddNode(root, cats.rows().at(head).value(1).toString(), QStringLiteral("CT"), QStringLiteral("CTN"));
            group->setFont(0, bold);
            QSet<QString> seen;   // a category that is its own ancestor is shown once
            // A std::function, because the lambda has to call itself by name.
            std::function<void(QTreeWidgetItem*, const QString&)> addLevel = [&](QTreeWidgetItem* parent, const QString& id) {
                for (int i : children.value(id.toLower())) {
                    const QVariantList& row = cats.rows().at(i);
                    const QString catId = row.value(0).toString();
                    if (seen.contains(catId.toLower()))
                        continue;
                    // Noted before the descent: a category met again below itself would otherwise
                    // be entered over and over, and the recursion would not end.
                    seen.insert(catId.toLower());
                    QTreeWidgetItem* node = AddNode(parent, row.value(1).toString(), QStringLiteral("CT") + catId, QStringLiteral("CTN"));
                    addLevel(node, catId);
                }
            };
            // The categories directly under the heading have the ParentId "Root", not the id of
            // the heading's row.
            addLevel(group, QStringLiteral("Root"));
        }

        const zk::Recordset albums =
            DbConnection.query(QStringLiteral("SELECT IdAlbum, AName, ADate FROM AlbumDetail ORDER BY IdAlbum"));
        // The heading is added when there is at least one album, so no empty group appears;
        // customers are treated the same way.
        if (!albums.isEmpty()) {
            QTreeWidgetItem* group = AddNode(root, QStringLiteral("Album"), QStringLiteral("AL"), QStringLiteral("ALN"));
            group->setFont(0, bold);
            for (const QVariantList& row : albums.rows())
                AddNode(group, row.value(1).toString() + NodeDate(row.value(2)), QStringLiteral("AL") + row.value(0).toString(),
                        QStringLiteral("ALN"));
        }

        if (wizard) {
            const zk::Recordset customers =
                DbConnection.query(QStringLiteral("SELECT CustomerId, CustomerName FROM CustomerMast ORDER BY CustomerId"));
            if (!customers.isEmpty()) {
                QTreeWidgetItem* group = AddNode(root, QStringLiteral("Custommer & Offer"), QStringLiteral("CS"), QStringLiteral("CSN"));
                group->setFont(0, bold);
                for (const QVariantList& c : customers.rows()) {
                    QTreeWidgetItem* customer = AddNode(group, c.value(1).toString(), QStringLiteral("CS") + c.value(0).toString(),
                                                        QStringLiteral("CSN"));
                    customer->setExpanded(false);
                    // One query for each customer; the offers hang below their customer, oldest
                    // first.
                    const zk::Recordset offers = DbConnection.query(
                        QStringLiteral("SELECT OfferDate, OfferId, CustomerId FROM OfferDetail WHERE CustomerId = ? "
                                       "ORDER BY OfferDate, OfferId"),
                        {c.value(0)});
                    for (const QVariantList& o : offers.rows())
                        AddNode(customer, o.value(1).toString() + NodeDate(o.value(0)), QStringLiteral("CSO") + o.value(1).toString(),
                                QStringLiteral("CSNV"))->setExpanded(false);
                }
            }
        }
        root->setExpanded(true);
        // Orders the branches below the root by caption, whatever order they were added in.
        root->sortChildren(0, Qt::AscendingOrder);
        // The wizard starts with the whole catalogue selected. The export starts without a
        // selection, so SelectedNode gives nullptr until a node is picked.
        if (wizard) {
            TreeFFVN->setCurrentItem(root);
            root->setSelected(true);
        } else {
            TreeFFVN->clearSelection();
        }
    } catch (...) {
        ReportError(QStringLiteral("FunFillTreeFFVN"), false);
    }
}

QTreeWidgetItem* ProductPicker::SelectedNode() const
{
    for (QTreeWidgetItemIterator it(TreeFFVN); *it; ++it)
        if ((*it)->isSelected())
            return *it;
    return nullptr;
}

// No node and a key that cannot be converted both end in an empty query. The fill methods take
// that as a list without products, so callers need no check of their own.
NodeQuery ProductPicker::FunNodeSql(QTreeWidgetItem* node) const
{
    if (!node)
        return {};
    try {
        return NodeSqlFor(m_kind, node->data(0, kNodeTagRole).toString(), node->data(0, kNodeKeyRole).toString());
    } catch (...) {
        ReportError(QStringLiteral("FunNodeSql"), false);
        return {};
    }
}

// Empties the catalogue list before querying, so the products of the previous node do not remain
// when the query is empty or fails.
void ProductPicker::FunFillCatalogItems(const NodeQuery& query)
{
    try {
        EmptyTable(XrrCatalogItems);
        if (query.isEmpty())
            return;
        const zk::Recordset rs = DbConnection.query(query.sql, query.params);
        const int code = rs.fieldIndex(QStringLiteral("ItemCode"));
        const int key = rs.fieldIndex(QStringLiteral("IDPict"));
        // The table is sized once for the whole result, with rows 1 to n. No records give the
        // bounds 1 to 0, the same shape as EmptyTable makes.
        XrrCatalogItems.ReDim(1, rs.recordCount(), 0, 1);
        int r = 1;
        for (const QVariantList& row : rs.rows()) {
            XrrCatalogItems.SetValue(r, 0, row.value(code).toString().trimmed());
            XrrCatalogItems.SetValue(r, 1, row.value(key).toString().trimmed());
            ++r;
        }
    } catch (...) {
        ReportError(QStringLiteral("FunFillCatalogItems"), false);
    }
    // Reached after an error as well, so the view is brought in line with whatever the table then
    // holds.
    XrrCatalogItems.ReBind();
    ShowFirstColumnOnly(TDBLMasterkeywords);
}

// Replaces the whole choice with the products of the query. Table and code counts are cleared
// together, so the repeat check starts from nothing, and of several rows with the same code the
// first one stays.
void ProductPicker::FunFillChosenItems(const NodeQuery& query)
{
    try {
        EmptyTable(XrrChosenItems);
        m_chosenCodes.clear();
        if (!query.isEmpty()) {
            const zk::Recordset rs = DbConnection.query(query.sql, query.params);
            const int code = rs.fieldIndex(QStringLiteral("ItemCode"));
            const int key = rs.fieldIndex(QStringLiteral("IDPict"));
            for (const QVariantList& row : rs.rows()) {
                const QString itemCode = row.value(code).toString();
                if (!FunIsChosen(itemCode))
                    AppendChosen(itemCode.trimmed(), row.value(key).toString().trimmed());
            }
        }
    } catch (...) {
        ReportError(QStringLiteral("FunFillChosenItems"), false);
    }
    XrrChosenItems.ReBind();
    ShowFirstColumnOnly(TDBLProductkeyword);
}

bool ProductPicker::FunIsChosen(const QString& code) const
{
    const QString lower = code.toLower();
    // Products whose codes begin with "--" can stand side by side in the choice, even under the
    // same code.
    if (lower.startsWith(QLatin1String("--")))
        return false;
    return m_chosenCodes.contains(lower);
}

// Adds the row and its count in one step so that the two cannot drift apart. The caller tests
// FunIsChosen first and rebinds the table when all rows are in.
void ProductPicker::AppendChosen(const QString& code, const QString& key)
{
    XrrChosenItems.AppendRow({code, key});
    ++m_chosenCodes[code.toLower()];
}

// Counts afresh from the table, which is simpler than lowering single counts after rows have been
// deleted.
void ProductPicker::RebuildChosenCodes()
{
    m_chosenCodes.clear();
    for (int r = XrrChosenItems.LowerBound(1); r <= XrrChosenItems.UpperBound(1); ++r)
        ++m_chosenCodes[XrrChosenItems.Value(r, 0).toString().toLower()];
}

QStringList ProductPicker::Keys(const zk::XArray& table)
{
    QStringList keys;
    for (int r = table.LowerBound(1); r <= table.UpperBound(1); ++r)
        keys << table.Value(r, 1).toString();
    return keys;
}

// Adds the products of `keys` in order, each read again from the database in
// one query; a product deleted since the list was filled, or one without an
// item code, ends the transfer there.
void ProductPicker::AddChosen(const QStringList& keys)
{
    if (keys.isEmpty())
        return;
    try {
        // The keys travel as one JSON array in a single bound value. json_each numbers its
        // elements in j.key, so ordering by it keeps the order of the list, and the LEFT JOIN
        // keeps a row of nulls for a product that is gone.
        const QString json = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT p.IDPict, p.ItemCode FROM json_each(?) AS j LEFT JOIN tblPictures AS p "
                           "ON p.IDPict = j.value ORDER BY j.key"),
            {json});
        for (const QVariantList& row : rs.rows()) {
            if (row.value(0).isNull())
                throw zk::AppError(3021, QStringLiteral("CmdTransfer"), QStringLiteral("No current record."));
            if (row.value(1).isNull())
                throw zk::AppError(94, QStringLiteral("CmdTransfer"), QStringLiteral("Invalid use of Null"));
            const QString code = row.value(1).toString();
            if (!FunIsChosen(code))
                AppendChosen(code.trimmed(), row.value(0).toString().trimmed());
        }
    } catch (...) {
        // Products appended before the failing one stay chosen, so the list is refreshed on this
        // path too.
        XrrChosenItems.ReBind();
        ShowFirstColumnOnly(TDBLProductkeyword);
        ReportError(QStringLiteral("CmdTransfer"), false);
        return;
    }
    XrrChosenItems.ReBind();
    ShowFirstColumnOnly(TDBLProductkeyword);
}

void ProductPicker::CmdTransfer_Click(int index)
{
    switch (index) {
    case 0: {
        if (XrrCatalogItems.Count(1) == 0)
            return;
        QStringList keys;
        // The view counts its rows from 0 and the table from 1; TableRow converts between them.
        for (const QModelIndex& i : TDBLMasterkeywords->selectionModel()->selectedRows())
            keys << XrrCatalogItems.Value(XrrCatalogItems.TableRow(i.row()), 1).toString();
        AddChosen(keys);
        break;
    }
    case 1: {
        if (XrrChosenItems.Count(1) == 0)
            return;
        QStringList keys;   // read the whole selection before any row leaves
        for (const QModelIndex& i : TDBLProductkeyword->selectionModel()->selectedRows())
            keys << XrrChosenItems.Value(XrrChosenItems.TableRow(i.row()), 1).toString();
        // Rows are found by key and not by number, since a deletion moves up the rows after it.
        // The search ends at its first hit, and the next key starts again with fresh bounds.
        for (const QString& key : keys) {
            for (int r = XrrChosenItems.LowerBound(1); r <= XrrChosenItems.UpperBound(1); ++r) {
                if (XrrChosenItems.Value(r, 1).toString() == key) {
                    XrrChosenItems.DeleteRows(r);
                    break;
                }
            }
        }
        // DeleteRows does not touch the code counts. Without this recount a removed product would
        // still pass as chosen and could not be added again.
        RebuildChosenCodes();
        TDBLProductkeyword->clearSelection();
        XrrChosenItems.ReBind();
        ShowFirstColumnOnly(TDBLProductkeyword);
        break;
    }
    case 2:
        if (XrrCatalogItems.Count(1) == 0)
            return;
        // The wizard adds the listed products to the choice. The export replaces the choice with
        // the products of the selected node, and leaves it alone when no node is selected.
        if (m_kind == PickerKind::Wizard) {
            AddChosen(Keys(XrrCatalogItems));
        } else if (QTreeWidgetItem* node = SelectedNode()) {
            FunFillChosenItems(FunNodeSql(node));
        }
        break;
    case 3:
        FunClearList(2);
        break;
    default:
        break;
    }
}

// Each test excludes the other list's number, so a value such as 0 passes both and clears both
// lists.
void ProductPicker::FunClearList(int which)
{
    if (which != 2) {
        EmptyTable(XrrCatalogItems);
        ShowFirstColumnOnly(TDBLMasterkeywords);
    }
    if (which != 1) {
        EmptyTable(XrrChosenItems);
        m_chosenCodes.clear();
        ShowFirstColumnOnly(TDBLProductkeyword);
    }
}

// The store comes before the check for an empty choice: with nothing chosen, SelectItem is
// emptied, the message is shown and false is returned. A database error also gives false, after
// its own report.
bool ProductPicker::FunStoreSelection()
{
    try {
        // Delete and inserts share one transaction, and the commit follows the last insert, so a
        // failure midway does not commit half a selection.
        zk::Transaction t(DbConnection);
        DbConnection.execute(QStringLiteral("DELETE FROM SelectItem"));
        for (const QString& key : Keys(XrrChosenItems))
            DbConnection.execute(QStringLiteral("INSERT INTO SelectItem(PictId) VALUES (?)"), {key});
        t.commit();
    } catch (...) {
        ReportError(QStringLiteral("FunStoreSelection"), false);
        return false;
    }
    if (XrrChosenItems.Count(1) > 0)
        return true;
    zk::MsgBox(m_kind == PickerKind::Wizard ? QStringLiteral("no record in this selection criteria.")
                                            : QStringLiteral("no records in this selection criteria."),
               zk::MsgButtons::OK, zk::MsgIcon::Critical);
    return false;
}

}  // namespace printing
