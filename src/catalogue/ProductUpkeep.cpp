/*
 * Carries product changes into the rows that hold copies or results of them: offer and order
 * lines, album items and the basket. One product, a set of ids in a temporary table and the whole
 * catalogue in groups each have a route, and category renumbering uses the set route with an edit.
 * A product's own texts are written before album items and basket rows copy them. Functions ending
 * in OrThrow pass database failures up to wrappers that report them. Deletion, the purge of empty
 * documents, volume conversion and the currency export stand beside this and share mainly the
 * connection and the global settings.
 */
#include "catalogue/ProductUpkeep.h"
#include "platform/Prompt.h"

#include "catalogue/FrmUpdateContentProgress.h"
#include "catalogue/NumberFormat.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductUpkeepDetail.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/ProduceInOrder.h"
#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "core/ProjectHelpers.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringConverter>
#include <QTextStream>

#include <cmath>
#include <exception>
#include <vector>

// ===========================================================================
// Propagation of product changes

namespace ProductUpkeepDetail {

namespace {

// The product columns an album item keeps a copy of.
const char* const kSnapshot[] = {
    "Path", "Properties", "DateInDB", "PictFileName", "Comments", "Remember", "CheckList", "RevNotes",
    "[Memo]", "ItemCode", "ItemName", "Dimension", "Finish", "CBM", "Material", "Notes", "Volume", "Flat",
    "[File]", "CoName", "GValue", "OFileName", "ItemL", "ItemW", "ItemH", "CBF", "AddInfo1", "AddInfo2",
    "AddInfo3", "AddInfo4", "AddInfo5", "AddInfo6", "AddInfo7", "ImagefilePath", "ThumbPath"};

// One album item's snapshot columns and its own detail texts (?1, ?2) in one
// write; ?3 is its ItemId.
QString AlbumItemRefreshSql()
{
    // Built on the first call and kept, as the column list never changes.
    static const QString sql = [] {
        QStringList sets;
        for (const char* c : kSnapshot) {
            const QLatin1String column(c);
            // These two columns get the item's own texts from ?1 and ?2 below. Taking them from
            // the product as well would assign the same column twice in one statement.
            if (column == QLatin1String("Comments") || column == QLatin1String("[File]"))
                continue;
            sets << QStringLiteral("%1 = p.%1").arg(column);
        }
        return QStringLiteral("UPDATE AlbumItem SET ") + sets.join(QStringLiteral(", "))
            + QStringLiteral(", Comments = ?1, [File] = ?2 FROM tblPictures p "
                             "WHERE p.IDPict = AlbumItem.PictId AND AlbumItem.ItemId = ?3");
    }();
    return sql;
}

}  // namespace

// The statement that copies the snapshot columns of the product rows into
// their album items; `where` selects the products.
QString AlbumSnapshotSql(const QString& where)
{
    // The head ends in "AND ", so the caller's condition must not be empty; it can name the
    // product row as p, as in "p.IDPict = ?1".
    static const QString head = [] {
        QStringList sets;
        for (const char* c : kSnapshot)
            sets << QStringLiteral("%1 = p.%1").arg(QLatin1String(c));
        return QStringLiteral("UPDATE AlbumItem SET ") + sets.join(QStringLiteral(", "))
            + QStringLiteral(" FROM tblPictures p WHERE p.IDPict = AlbumItem.PictId AND ");
    }();
    return head + where;
}

// Refreshes one product step by step, without a transaction of its own. The order matters: steps
// 5-6 store the new display name and texts that steps 7 and 9 copy, and step 8 must follow step 7,
// which has just put the product's texts and not the item's into the album rows. A failure leaves
// the earlier steps written unless the caller holds a transaction.
void PropagateOrThrow(const QString& id)
{
    // 1. The product's own detail texts (an empty text when it cannot be built).
    const ProductDetailTexts texts = BuildProductDetailTexts(id, false);

    // 2-3. Weights of the supplier order and customer offer lines.
    DbConnection.execute(QStringLiteral(
        "UPDATE SupplierOfferItem SET ProductWeight = SupplierOfferItem.Quantity * p.ItemWeight "
        "FROM tblPictures p WHERE p.IDPict = SupplierOfferItem.PictId AND p.IDPict = ?1"), {id});
    DbConnection.execute(QStringLiteral(
        "UPDATE OfferItem SET ProductWeight = p.ItemWeight * OfferItem.Quantity "
        "FROM tblPictures p WHERE p.IDPict = OfferItem.PictId AND p.IDPict = ?1"), {id});

    // 4. Volumes in the shown unit, only where the product has one.
    if (VolumeUnit == 0) {
        // The volume per piece is stored as text, hence the text comparisons and val(). A line of
        // 20 pieces with a CBM of 0.05 gets 1. A Null CBM fails the comparisons too, so such a
        // line keeps the volume it had.
        for (const char* table : {"OfferItem", "SupplierOfferItem"}) {
            DbConnection.execute(QStringLiteral(
                "UPDATE %1 SET Volume = %1.Quantity * val(p.CBM) FROM tblPictures p "
                "WHERE p.IDPict = %1.PictId AND p.CBM <> '' AND p.CBM <> '0.0000' AND p.IDPict = ?1")
                                     .arg(QLatin1String(table)), {id});
        }
    } else {
        // CBF is compared as a number, unlike CBM. A product with 0 or Null here leaves the
        // volumes of its lines as they are.
        for (const char* table : {"OfferItem", "SupplierOfferItem"}) {
            DbConnection.execute(QStringLiteral(
                "UPDATE %1 SET Volume = %1.Quantity * val(p.CBF) FROM tblPictures p "
                "WHERE p.IDPict = %1.PictId AND p.CBF <> 0 AND p.IDPict = ?1")
                                     .arg(QLatin1String(table)), {id});
        }
    }

    // 5-6. Display name and detail texts of the product.
    DbConnection.execute(QStringLiteral(
        "UPDATE tblPictures SET CoName = ifnull(ItemCode, '') || '-' || ifnull(ItemName, ''), "
        "Comments = ?2, [File] = ?3 WHERE IDPict = ?1"), {id, texts.plain, texts.html});

    // 7. The snapshot columns of its album items.
    const zk::Recordset items = DbConnection.query(
        QStringLiteral("SELECT ItemId FROM AlbumItem WHERE PictId = ?"), {id});
    if (!items.isEmpty()) {
        DbConnection.execute(AlbumSnapshotSql(QStringLiteral("p.IDPict = ?1")), {id});
        // 8. Each album item's own texts, with its own price.
        for (const QVariantList& row : items.rows()) {
            const QString itemId = QString::number(row.value(0).toLongLong());
            // With true as second argument the id is that of an album item, not of a product.
            const ProductDetailTexts itemTexts = BuildProductDetailTexts(itemId, true);
            DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET Comments = ?, [File] = ? WHERE ItemId = ?"),
                                 {itemTexts.plain, itemTexts.html, row.value(0)});
        }
    }

    // 9. The basket rows.
    DbConnection.execute(QStringLiteral(
        "UPDATE Enquiry SET EnName = ifnull(p.ItemCode, '') || '-' || ifnull(p.ItemName, ''), Content = p.Comments "
        "FROM tblPictures p WHERE p.IDPict = Enquiry.PictId AND p.IDPict = ?1"), {id});
}

namespace {

constexpr int kTextsAhead = 2048;

// A product's or album item's two detail texts, ready to bind.
struct StoredTexts {
    // Both texts are held as UTF-8, encoded by the worker that built them, so the writing thread
    // only has to bind the bytes.
    QByteArray plain;
    QByteArray html;
};

// The detail texts of the rows of `rs` (ordered by `keyColumn`; of rows with
// the same key, as when a unit id is held twice, the first counts), built (and
// put in the stored form) on the machine's other cores while this thread hands
// each to `write` in the order of the rows. `priceColumn` (or -1) holds an
// album item's own price. A row whose texts cannot be built is reported, as
// for one product, and written with empty texts.
void BuildTextsInOrder(const zk::Recordset& rs, int keyColumn, int priceColumn,
                       const std::function<void(int row, const StoredTexts& texts)>& write)
{
    // Only neighbouring keys are compared, so the query must be ordered by the key column. Keys 5,
    // 5, 7 give the row numbers 0 and 2. From here on k counts the kept rows, while rows.at(k) is
    // the position in the recordset that `write` receives.
    const QVector<QVariantList>& all = rs.rows();
    QVector<int> rows;
    rows.reserve(all.size());
    for (int i = 0; i < all.size(); ++i)
        if (i == 0 || all.at(i).at(keyColumn) != all.at(i - 1).at(keyColumn))
            rows << i;
    const ProductDetailReader reader(rs);
    struct Built {
        StoredTexts texts;
        std::exception_ptr error;
    };
    // Sized once before the work starts and never grown, so each worker can fill its own element k
    // while others fill theirs, and no reference into the vector goes stale.
    std::vector<Built> built(rows.size());
    zk::ProduceInOrder(
        int(rows.size()),
        [&](int k) {
            const int row = rows.at(k);
            ProductDetailTexts texts;
            try {
                reader.buildRowOrThrow(row, priceColumn >= 0 ? &rs.rows().at(row).at(priceColumn) : nullptr, texts);
            } catch (...) {
                // The failed build may have filled part of the texts, so they are emptied. The
                // exception is only kept here; it is reported later by the thread that writes,
                // when this row's turn comes.
                texts = ProductDetailTexts();
                built[k].error = std::current_exception();
            }
            built[k].texts.plain = texts.plain.toUtf8();
            built[k].texts.html = texts.html.toUtf8();
        },
        [&](int k) {
            Built& item = built[k];
            if (item.error) {
                try {
                    // Thrown again so that ReportError runs inside a handler with this exception
                    // current, as it does for the other callers. The handler ends here, so the row
                    // is still written and the run goes on.
                    std::rethrow_exception(item.error);
                } catch (...) {
                    ReportError(QString(), false);
                }
            }
            write(rows.at(k), item.texts);
            item = Built();   // written: its memory goes back at once
        },
        // A few thousand texts ahead (some megabytes): the workers, far
        // quicker than the writes, are woken a few times a run, not every few
        // dozen rows.
        kTextsAhead);
}

}  // namespace

// The id set of a set-based propagation: a temporary table of the connection.
const QString kIdTable = QStringLiteral("temp.zk_propagate_ids");

// Replaces the whole id set and returns the condition to put behind a column name. The key ignores
// case, so "p1" and "P1" become one entry and the second is dropped silently. The table belongs to
// the connection and holds one set at a time: filling it again before the first set is used up
// would change which products that propagation touches.
QString FillIdSet(const QStringList& ids)
{
    DbConnection.execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS zk_propagate_ids (Id TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID"));
    DbConnection.execute(QStringLiteral("DELETE FROM ") + kIdTable);
    // One statement for the whole list, handed in as one JSON array.
    DbConnection.execute(QStringLiteral("INSERT OR IGNORE INTO ") + kIdTable
                             + QStringLiteral(" (Id) SELECT value FROM json_each(?)"),
                         {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact))});
    return QStringLiteral(" IN (SELECT Id FROM ") + kIdTable + QStringLiteral(")");
}

// An empty list returns before the id table is touched, so a set already held there survives. The
// condition returned by FillIdSet is not needed, because the next call builds the same one itself.
void PropagateManyOrThrow(const QStringList& ids, const std::function<void(int written, const QString& code)>& written,
                          const ProductEdit* edit)
{
    if (ids.isEmpty())
        return;
    FillIdSet(ids);
    PropagateIdSetOrThrow(written, edit);
}

// Works on whatever ids the temporary table holds, so FillIdSet must have run on this connection
// first. Product rows are written before the album items and the basket are read or updated, since
// both depend on the new values. `written` is called after each product row, thus before the
// lines, albums and basket have followed. The set is emptied at the end; after a failure it stays
// until the next FillIdSet.
void PropagateIdSetOrThrow(const std::function<void(int written, const QString& code)>& written,
                           const ProductEdit* edit)
{
    const QString inSet = QStringLiteral(" IN (SELECT Id FROM ") + kIdTable + QStringLiteral(")");

    // 1. The products' own detail texts from one read, then 5-6 their display
    // names and texts through one statement.
    {
        // The left join keeps products without a unit in the result. A unit id held twice yields
        // two rows for a product, which the ordering by IDPict places side by side for
        // BuildTextsInOrder to merge.
        zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT p.rowid AS DetailRowId, ") + ProductDetailColumns()
                + (edit ? edit->readColumns : QString())
                + QStringLiteral(" FROM tblPictures p LEFT JOIN TblUnitOfMeasure u ON u.Id = p.ItemUnit "
                                 "WHERE p.IDPict") + inSet + QStringLiteral(" ORDER BY p.IDPict"),
            edit ? edit->readParams : zk::Params());
        // The edit changes the rows in memory before any text is built, so texts and stored
        // columns both show the new values. The field names are copied out first, because the next
        // line moves the rows out of the recordset; the two are then joined into a new one.
        if (edit && edit->apply) {
            QStringList fields = rs.fields();
            QVector<QVariantList> changed = std::move(rs).rows();
            edit->apply(fields, changed);
            rs = zk::Recordset(std::move(fields), std::move(changed));
        }
        // Each row is found again by its row number, not by a search of its id;
        // without an edit, a row that already holds these very texts and
        // display name is left as it is (nothing of it would change).
        const QString write = edit
            ? QStringLiteral("UPDATE tblPictures SET ") + edit->sets
                + QStringLiteral(", Comments = ?2, [File] = ?3 WHERE rowid = ?1")
            : QStringLiteral(
                "UPDATE tblPictures SET CoName = ifnull(ItemCode, '') || '-' || ifnull(ItemName, ''), "
                "Comments = ?2, [File] = ?3 WHERE rowid = ?1 AND (Comments IS NOT ?2 COLLATE BINARY "
                "OR [File] IS NOT ?3 COLLATE BINARY "
                "OR CoName IS NOT (ifnull(ItemCode, '') || '-' || ifnull(ItemName, '')) COLLATE BINARY)");
        // Positions and the `rows` reference are taken only now, since the edit may have replaced
        // the recordset. From here on rs must not be assigned again, as the callback below reads
        // through that reference.
        const int idColumn = rs.fieldIndex(QStringLiteral("DetailPictId"));
        const int rowIdColumn = rs.fieldIndex(QStringLiteral("DetailRowId"));
        const QVector<QVariantList>& rows = rs.rows();
        const int codeColumn = rs.fieldIndex(QStringLiteral("ItemCode"));
        int done = 0;
        // One statement serves all rows. Parameters 1 to 3 are taken by the row number and the two
        // texts, so an edit's own placeholders start at ?4.
        zk::RepeatedStatement statement(DbConnection, write);
        BuildTextsInOrder(rs, idColumn, -1, [&](int row, const StoredTexts& texts) {
            statement.bind(1, rows.at(row).at(rowIdColumn));
            statement.bindText(2, texts.plain);
            statement.bindText(3, texts.html);
            // Bound from the changed row, the same one the texts were built from.
            if (edit)
                edit->bind(rows.at(row), statement);
            statement.run();
            // Counts the rows handled, from 1, including those the statement left alone because
            // nothing differed.
            if (written)
                written(++done, rows.at(row).at(codeColumn).toString());
        });
    }

    // 2-4. Weights of the supplier order and customer offer lines, and their
    // volumes in the shown unit where the product has one: one statement per
    // table, which visits the table's lines of the chosen products (through its
    // PictId index) and looks each one's product up, never every chosen
    // product in search of lines.
    for (const char* table : {"SupplierOfferItem", "OfferItem"}) {
        const QString weight = QLatin1String(table) == QLatin1String("OfferItem")
            ? QStringLiteral("p.ItemWeight * %1.Quantity")
            : QStringLiteral("%1.Quantity * p.ItemWeight");
        // Weight and volume are set by one statement, so a line whose product has no volume cannot
        // simply be skipped as in the single-product route; the ELSE branch writes its old volume
        // back while its weight is still renewed.
        const QString volume = VolumeUnit == 0
            ? QStringLiteral("CASE WHEN p.CBM <> '' AND p.CBM <> '0.0000' THEN %1.Quantity * val(p.CBM) ELSE %1.Volume END")
            : QStringLiteral("CASE WHEN p.CBF <> 0 THEN %1.Quantity * val(p.CBF) ELSE %1.Volume END");
        // The EXISTS test protects lines whose product is gone: for them the subquery would return
        // no row and set both columns to Null. Each %1 in the joined text, those inside the weight
        // and volume parts included, is replaced by the table name in one go.
        DbConnection.execute((QStringLiteral("UPDATE %1 SET (ProductWeight, Volume) = (SELECT ") + weight
                              + QStringLiteral(", ") + volume
                              + QStringLiteral(" FROM tblPictures p WHERE p.IDPict = %1.PictId) WHERE EXISTS "
                                               "(SELECT 1 FROM tblPictures p WHERE p.IDPict = %1.PictId) AND %1.PictId"))
                                 .arg(QLatin1String(table))
                             + inSet);
    }

    // 7-8. The snapshot columns of their album items and each item's own
    // texts, with its own price, from one read and one write per item.
    {
        // Read after the product rows were written, so the item texts are built from the new
        // values. The left join also returns items whose product no longer exists; their
        // DetailPictId is Null.
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT a.ItemId AS AlbumItemId, a.PriceInd AS AlbumPrice, ") + ProductDetailColumns()
            + QStringLiteral(" FROM AlbumItem a LEFT JOIN tblPictures p ON p.IDPict = a.PictId "
                             "LEFT JOIN TblUnitOfMeasure u ON u.Id = p.ItemUnit WHERE a.PictId") + inSet
            + QStringLiteral(" ORDER BY a.ItemId"));
        const QString write = QStringLiteral("UPDATE AlbumItem SET Comments = ?, [File] = ? WHERE ItemId = ?");
        const QString refresh = AlbumItemRefreshSql();
        const int productColumn = rs.fieldIndex(QStringLiteral("DetailPictId"));
        const int itemColumn = rs.fieldIndex(QStringLiteral("AlbumItemId"));
        const int priceColumn = rs.fieldIndex(QStringLiteral("AlbumPrice"));
        const QVector<QVariantList>& rows = rs.rows();
        // Two statements are kept ready: one copies the snapshot columns together with the texts,
        // the other writes the texts alone for items without a product to copy from.
        zk::RepeatedStatement refreshing(DbConnection, refresh);
        zk::RepeatedStatement writing(DbConnection, write);
        // Both statements number their parameters alike, plain text, html, ItemId, which is what
        // allows one helper to run either. The result tells the caller below whether a row was
        // reached.
        const auto run = [&](zk::RepeatedStatement& statement, const StoredTexts& texts, const QVariant& itemId) {
            statement.bindText(1, texts.plain);
            statement.bindText(2, texts.html);
            statement.bind(3, itemId);
            return statement.run();
        };
        BuildTextsInOrder(rs, itemColumn, priceColumn, [&](int row, const StoredTexts& texts) {
            const QVariant& itemId = rows.at(row).at(itemColumn);
            // An item whose product is gone keeps its snapshot and gets empty texts.
            if (rows.at(row).at(productColumn).isNull() || run(refreshing, texts, itemId) == 0)
                run(writing, texts, itemId);
        });
    }

    // 9. The basket rows, visited as the lines above.
    DbConnection.execute(QStringLiteral(
        "UPDATE Enquiry SET (EnName, Content) = (SELECT ifnull(p.ItemCode, '') || '-' || ifnull(p.ItemName, ''), "
        "p.Comments FROM tblPictures p WHERE p.IDPict = Enquiry.PictId) WHERE EXISTS "
        "(SELECT 1 FROM tblPictures p WHERE p.IDPict = Enquiry.PictId) AND Enquiry.PictId") + inSet);
    // Emptied so that a later call without FillIdSet finds no products instead of repeating this
    // set.
    DbConnection.execute(QStringLiteral("DELETE FROM ") + kIdTable);
}

// Turns Null prices and discounts of album items into 0. It runs before a full walk because the
// walk hands PriceInd to the building of each item's texts. Running it again changes nothing.
void RepairAlbumPrices()
{
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET PriceInd = 0 WHERE PriceInd IS NULL"));
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET MainPrice = 0 WHERE MainPrice IS NULL"));
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET Discount = 0 WHERE Discount IS NULL"));
}

// Reads the ids of the whole catalogue once, then propagates them in groups, each with its own
// filling of the id table. With 250 products and groups of 100, the groups would cover 0-99,
// 100-199 and 200-249. The edit, if given, is applied to every group. There is no transaction
// here, and a failure stops the walk with earlier groups already written.
void WalkAllProducts(const ProductEdit* edit,
                     const std::function<void(int done, int total, const QString& code)>& progress)
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT IDPict, ItemCode FROM tblPictures"));
    const int total = rs.recordCount();
    const QVector<QVariantList>& rows = rs.rows();
    for (int start = 0; start < total; start += kWalkGroup) {
        const int end = std::min(total, start + kWalkGroup);
        QStringList ids;
        ids.reserve(end - start);
        for (int i = start; i < end; ++i)
            ids << rows.at(i).value(0).toString();
        int reported = 0;
        PropagateManyOrThrow(
            ids,
            [&](int written, const QString& code) {
                // Capped at the group's size so that the progress never runs past the group's end.
                // In a group starting at 100, the second product written reports 102 done.
                reported = std::min(written, end - start);
                if (progress)
                    progress(start + reported, total, code);
            },
            edit);
        // Whatever the group did not report (a product gone meanwhile) is done too.
        if (progress)
            for (int i = start + reported; i < end; ++i)
                progress(i + 1, total, rows.at(i).value(1).toString());
    }
}

}  // namespace ProductUpkeepDetail

// For callers that go on whatever happens: a failure is reported here and not signalled back.
void PropagateProductChanges(const QString& productId)
{
    try {
        ProductUpkeepDetail::PropagateOrThrow(productId);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Tries all the products as one set and turns to one product at a time only if that fails. Empty
// ids are dropped first, and nothing happens when none are left.
void PropagateProductChanges(const QStringList& productIds, bool idSetFilled)
{
    QStringList ids;
    ids.reserve(productIds.size());
    for (const QString& id : productIds)
        if (!id.isEmpty())
            ids << id;
    if (ids.isEmpty())
        return;
    try {
        // The caller's filled id table is used only when no empty id was dropped, that is, when
        // the list and the table can still match. Otherwise the table is filled afresh from the
        // cleaned list.
        if (idSetFilled && ids.size() == productIds.size())
            ProductUpkeepDetail::PropagateIdSetOrThrow();
        else
            ProductUpkeepDetail::PropagateManyOrThrow(ids);
        // Leaves after success, so the loop below is reached only from the handler.
        return;
    } catch (...) {
        // Each product on its own reports its own failure and leaves the
        // others refreshed; what the set wrote before it failed is recomputed
        // the same way.
    }
    // If the second of three products fails, the first and third are still refreshed and one error
    // is reported.
    for (const QString& id : ids)
        PropagateProductChanges(id);
}

// Opens no transaction itself. The caller must hold one, commit on true and let it roll back on
// false, since a failure midway leaves part of the catalogue rewritten.
bool ProductUpkeepDetail::UpdateAllContentsInTransaction(const ProductEdit* edit)
{
    zk::WaitCursor wait;
    try {
        ProductUpkeepDetail::RepairAlbumPrices();
        // The progress window needs a QApplication. In a process that has only a core application
        // the cast gives null, and the walk runs without a window or progress calls.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            FrmUpdateContentProgress progress;
            if (!progress.runWalk(edit))
                return false;   // the walk reported its error
        } else {
            ProductUpkeepDetail::WalkAllProducts(edit, {});
        }
        return true;
    } catch (...) {
        // The normal pointer comes back before the error is reported, so that a message does not
        // appear under the wait cursor.
        wait.restore();
        ReportError(QString(), false);
        return false;
    }
}

bool UpdateAllContents()
{
    try {
        // The repair of the prices and the whole walk share this transaction, so an error leaves
        // the catalogue as it was.
        zk::Transaction tx(DbConnection);
        if (!ProductUpkeepDetail::UpdateAllContentsInTransaction())
            return false;   // the transaction rolls back
        tx.commit();
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

// ===========================================================================
// Deletion and document purge

bool DeleteProducts(const QString& productId)
{
    // Without an id or outside admin mode the answer is a silent false; no error is reported. A
    // product that does not exist counts as success further down.
    if (productId.isEmpty() || !AdminMode)
        return false;
    try {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT IDPict, PictFileName, OFileName, ImgMapFName, AdditionalThumbPath "
                           "FROM tblPictures WHERE IDPict = ?"), {productId});
        if (rs.eof())
            return true;   // nothing to delete, nothing to log
        ProductFiles::Deletion deletion;
        // The id and the file names come from the stored row, so the caller needs to know nothing
        // but the product id.
        deletion.productId = rs.text(QStringLiteral("IDPict"));
        deletion.pictureFileName = rs.text(QStringLiteral("PictFileName"));
        deletion.thumbnailFileName = rs.text(QStringLiteral("OFileName"));
        deletion.mapFileName = rs.text(QStringLiteral("ImgMapFName"));
        deletion.specialThumbnailFileName = rs.text(QStringLiteral("AdditionalThumbPath"));
        deletion.logDeletion = true;
        ProductFiles::DeleteProductOrThrow(deletion);
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

// Nothing is looked up here, unlike in DeleteProducts: the file names are used as the caller gives
// them, logDeletion keeps its default, and afterCommit is passed straight on to the deletion.
bool DeleteProductWithFiles(const QString& pictureFileName, const QString& thumbnailFileName,
                            const QString& productId, const QString& mapFileName,
                            const QString& specialThumbnailFileName, ProductFiles::FileRemoval* afterCommit)
{
    try {
        ProductFiles::Deletion deletion;
        deletion.productId = productId;
        deletion.pictureFileName = pictureFileName;
        deletion.thumbnailFileName = thumbnailFileName;
        deletion.mapFileName = mapFileName;
        deletion.specialThumbnailFileName = specialThumbnailFileName;
        ProductFiles::DeleteProductOrThrow(deletion, afterCommit);
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

// Asks whether a picture path is in use, either within the given category or in a different one.
// The path is compared without regard to case. A product with a Null CatId matches neither form,
// and a database failure goes to the caller.
bool PicturePathExists(const QString& picturePath, const QString& categoryId, bool otherCategories)
{
    const QString sql = otherCategories
        ? QStringLiteral("SELECT 1 FROM tblPictures WHERE Path = ?1 COLLATE NOCASE AND CatId <> ?2 LIMIT 1")
        : QStringLiteral("SELECT 1 FROM tblPictures WHERE Path = ?1 COLLATE NOCASE AND CatId = ?2 LIMIT 1");
    return !DbConnection.query(sql, {picturePath, categoryId}).isEmpty();
}

// Removes offers, orders and albums that hold no items, all in one transaction. It catches
// nothing: an exception leaves before the commit, so no document is removed and the caller has to
// handle the error.
void PurgeEmptyDocuments()
{
    zk::Transaction tx(DbConnection);
    // Finds the project of a document by its id together with the catalogue type, because an offer
    // and an album could carry the same id. The CustomCD rows go before the Project row they refer
    // to. A document without a presentation is the normal case and returns early.
    auto deletePresentation = [](const QString& typeId, int catalogType) {
        const zk::Recordset pr = DbConnection.query(
            QStringLiteral("SELECT Project.IdProject FROM Project INNER JOIN CustomCD "
                           "ON Project.IdProject = CustomCD.ProjectId "
                           "WHERE Project.TypeId = ? AND CustomCD.Catalogtype = ?"), {typeId, catalogType});
        if (pr.eof())
            return;
        const QString projectId = pr.text(QStringLiteral("IdProject"));
        if (projectId.isEmpty())
            return;
        DbConnection.execute(QStringLiteral("DELETE FROM CustomCD WHERE ProjectId = ?"), {projectId});
        DbConnection.execute(QStringLiteral("DELETE FROM Project WHERE IdProject = ?"), {projectId});
    };

    // 1. Customer offers without items, with their eOffer presentation.
    const zk::Recordset offers = DbConnection.query(QStringLiteral(
        "SELECT d.OfferId FROM OfferDetail d WHERE NOT EXISTS "
        "(SELECT 1 FROM OfferItem i WHERE i.OfferId = d.OfferId) ORDER BY d.OfferId"));
    // The list was read before the loop with no items as its condition; each offer then loses its
    // presentation first and its own row second.
    for (const QVariantList& row : offers.rows()) {
        const QString offerId = row.value(0).toString();
        deletePresentation(offerId, 2);
        DbConnection.execute(QStringLiteral("DELETE FROM OfferDetail WHERE OfferId = ?"), {row.value(0)});
    }

    // 2. Supplier orders without items (their presentations stay).
    DbConnection.execute(QStringLiteral(
        "DELETE FROM SupplierOfferDetail WHERE NOT EXISTS "
        "(SELECT 1 FROM SupplierOfferItem i WHERE i.OfferId = SupplierOfferDetail.OfferId)"));

    // 3. Albums without items, with their eAlbum presentation.
    const zk::Recordset albums = DbConnection.query(QStringLiteral(
        "SELECT d.IdAlbum FROM AlbumDetail d WHERE NOT EXISTS "
        "(SELECT 1 FROM AlbumItem i WHERE i.AlbumId = d.IdAlbum) ORDER BY d.IdAlbum"));
    for (const QVariantList& row : albums.rows()) {
        // Album ids are numbers, whereas TypeId is looked up as text, hence the conversion.
        deletePresentation(QString::number(row.value(0).toLongLong()), 4);
        DbConnection.execute(QStringLiteral("DELETE FROM AlbumDetail WHERE IdAlbum = ?"), {row.value(0)});
    }
    tx.commit();
}

// ===========================================================================
// Category numbering

bool RenumberCategoryProducts(const QString& text, int& counter, const QString& categoryId, bool codeMode)
{
    // `counter` is the caller's variable. The work is done on a copy, and the caller sees a new
    // value only after the commit; on failure it is set back to this one.
    const int startCounter = counter;
    try {
        const zk::Recordset rs = DbConnection.query(
            codeMode ? QStringLiteral("SELECT IDPict, ItemName FROM tblPictures WHERE CatId = ? ORDER BY SequenceI")
                     : QStringLiteral("SELECT IDPict, ItemCode FROM tblPictures WHERE CatId = ? ORDER BY SequenceI"),
            {categoryId});
        // An empty category is a success that changes neither the counter nor LastVal.
        if (rs.isEmpty())
            return true;
        zk::Transaction tx(DbConnection);
        int next = counter;
        QStringList changed;
        changed.reserve(rs.recordCount());
        QHash<QString, QVariant> values;
        values.reserve(rs.recordCount());
        for (const QVariantList& row : rs.rows()) {
            const QString id = row.value(0).toString();
            // With the text "AB-" and a counter of 5, three products get AB-5, AB-6 and AB-7 in
            // their display order. `next` ends at 8, the first free number, which becomes both
            // LastVal and the caller's counter.
            values.insert(id, text + QString::number(next));
            changed << id;
            ++next;
        }
        // Every product's new value is written with its texts and display name
        // in one write of its row, the texts built from the new value.
        const QString column = codeMode ? QStringLiteral("ItemCode") : QStringLiteral("ItemName");
        ProductUpkeepDetail::ProductEdit edit;
        // Shared by the two lambdas below: `apply` finds the column, `bind` reads it. This works
        // because PropagateIdSetOrThrow calls `apply` once, before the first row is bound.
        int valueColumn = -1;
        edit.apply = [&](const QStringList& fields, QVector<QVariantList>& rows) {
            int idColumn = -1;
            for (int i = 0; i < fields.size(); ++i) {
                if (fields.at(i).compare(QLatin1String("DetailPictId"), Qt::CaseInsensitive) == 0 && idColumn < 0)
                    idColumn = i;
                if (fields.at(i).compare(column, Qt::CaseInsensitive) == 0 && valueColumn < 0)
                    valueColumn = i;
            }
            // Without both columns the new values could not be placed, so the whole renumbering is
            // given up and rolled back.
            if (idColumn < 0 || valueColumn < 0)
                zk::throwRuntimeError(zk::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"));
            for (QVariantList& row : rows) {
                // The new values are found by product id, not by position, as the rows arrive
                // ordered by id and not by SequenceI.
                const auto it = values.constFind(row.at(idColumn).toString());
                if (it != values.constEnd())
                    row[valueColumn] = it.value();
            }
        };
        // CoName is built from ?4 and not from the column being set, because the right-hand side
        // of an UPDATE sees the row's old values: naming ItemCode there would join the old code to
        // the name.
        edit.sets = codeMode
            ? QStringLiteral("ItemCode = ?4, CoName = ifnull(?4, '') || '-' || ifnull(ItemName, '')")
            : QStringLiteral("ItemName = ?4, CoName = ifnull(ItemCode, '') || '-' || ifnull(?4, '')");
        edit.bind = [&](const QVariantList& row, zk::RepeatedStatement& write) { write.bind(4, row.at(valueColumn)); };
        // Filled inside the transaction and used at once; the empty first argument below means
        // that no progress is wanted.
        ProductUpkeepDetail::FillIdSet(changed);
        ProductUpkeepDetail::PropagateIdSetOrThrow({}, &edit);
        DbConnection.execute(QStringLiteral("UPDATE tblCategories SET LastVal = ? WHERE IDCat = ?"), {next, categoryId});
        tx.commit();
        counter = next;
        return true;
    } catch (...) {
        counter = startCounter;
        ReportError(QString(), false);
        return false;
    }
}

// LastVal returns to StartVal only when no product is left in the category. While there is one,
// numbers already given out may still be in use, so the counter stays.
void ResetCategoryCounter(const QString& categoryId)
{
    try {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT IDPict FROM tblPictures WHERE CatId = ? LIMIT 1"), {categoryId});
        if (rs.isEmpty())
            DbConnection.execute(QStringLiteral("UPDATE tblCategories SET LastVal = StartVal WHERE IDCat = ?"),
                                 {categoryId});
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Appends to the shared SubCategoryIdList and does not clear it. Each id is quoted and preceded by
// a comma, and the parent itself is left out, so the caller has to put the first entry there. If A
// holds B and C, and B holds D, the ids are added in the order B, D, C.
void CollectSubcategoryIds(const QString& parentId)
{
    // Depth first with a stack of its own: no chain of categories, however
    // deep or looped, can exhaust the call stack.
    QSet<QString> seen{parentId.toCaseFolded()};
    QStringList pending{parentId};
    bool first = true;
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        if (!first)
            SubCategoryIdList += QLatin1Char(',') + QuoteSql(current);
        first = false;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT IDCat, Category, ParentId FROM tblCategories WHERE ParentId = ?"), {current});
        QStringList children;
        for (const QVariantList& row : rs.rows()) {
            const QString id = row.value(0).toString();
            // Ids are compared case-folded and marked when found, not when visited, so a category
            // reachable by two ways or through a loop is queued once.
            if (seen.contains(id.toCaseFolded())) continue;
            seen.insert(id.toCaseFolded());
            children.append(id);
        }
        // Pushed in reverse because the stack is read from its end; the first child is thus
        // visited first, with its own children before its siblings.
        for (auto it = children.crbegin(); it != children.crend(); ++it) pending.append(*it);
    }
}

// ===========================================================================
// Dimensions and volume

namespace {

// Converts a product's three dimensions between inches and centimetres and stores them with the
// volumes they give. The stored values are multiplied on every call, so it must run once per
// change of unit: 10 inches become 25.4 cm, and a second run would make them 64.516. A missing
// product is ignored.
void computeItemVolumeOrThrow(bool toCentimetres, const QString& productId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT ItemL, ItemW, ItemH FROM tblPictures WHERE IDPict = ?"), {productId});
    if (rs.eof())
        return;
    const double factor = toCentimetres ? 2.54 : 0.393701;
    double m[3];
    const char* cols[] = {"ItemL", "ItemW", "ItemH"};
    QVariantList stored;
    for (int i = 0; i < 3; ++i) {
        const QVariant v = rs.value(QString::fromLatin1(cols[i]));
        // Null and blank dimensions count as 0 in the arithmetic, but the original value is what
        // gets written back.
        const QString t = v.isNull() || v.toString().trimmed().isEmpty() ? QStringLiteral("0") : v.toString();
        double n = NumberFormat::LeadingNumber(t);
        if (n > 0) {
            n *= factor;
            stored << n;
        } else {
            stored << v;   // values of 0 or less stay as they are
        }
        m[i] = n > 0 ? n : NumberFormat::LeadingNumber(t);
    }
    QVariant cbm, cbf;
    // One missing dimension is enough to leave the product without a volume; both volume columns
    // then become 0.
    if (m[0] > 0 && m[1] > 0 && m[2] > 0) {
        const double v = m[0] * m[1] * m[2];
        // The divisors follow DimensionUnit and not the direction of the conversion, so the
        // setting must already name the new unit. With unit 0, 50 x 40 x 30 gives 60000, hence
        // 0.06 cubic metres and 2.12 cubic feet. Otherwise 20 x 20 x 20 gives 8000, hence 0.13 and
        // 4.63.
        const double cubicMetres = NumberFormat::Round(DimensionUnit == 0 ? v / 1000000.0 : v / 61023.7440947323, 2);
        const double cubicFeet = NumberFormat::Round(DimensionUnit == 0 ? v / 28316.846592 : v / 1728.0, 2);
        cbm = NumberFormat::General(cubicMetres, QLocale::c());   // stored: the point form
        cbf = cubicFeet;
    } else {
        cbm = QStringLiteral("0");
        cbf = 0.0;
    }
    // Only the product row is written. Volumes on order lines and the copies in albums follow when
    // the product is propagated.
    DbConnection.execute(
        QStringLiteral("UPDATE tblPictures SET ItemL = ?, ItemW = ?, ItemH = ?, CBM = ?, CBF = ? WHERE IDPict = ?"),
        {stored[0], stored[1], stored[2], cbm, cbf, productId});
}

}  // namespace

void ComputeItemVolume(bool toCentimetres, const QString& productId)
{
    try {
        computeItemVolumeOrThrow(toCentimetres, productId);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Converts the whole catalogue: a direction of 1 means to centimetres, any other value to inches.
// ComputeItemVolume reports its own errors, so one product that fails does not stop the loop, and
// the others are still committed.
void RecomputeAllVolumes(int direction)
{
    zk::WaitCursor wait;
    try {
        zk::Transaction tx(DbConnection);
        const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT IDPict FROM tblPictures"));
        for (const QVariantList& row : rs.rows())
            ComputeItemVolume(direction == 1, row.value(0).toString());
        tx.commit();
    } catch (...) {
        wait.restore();
        ReportError(QString(), false);
    }
}

// ===========================================================================
// Currency history

void ExportCurrencyLog()
{
    // Writes the currency changes to a text file and opens it for the user. An empty history
    // creates no file and shows no message.
    try {
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("SELECT * FROM TblUpdateCurrencyRate ORDER BY Id"));
        if (rs.isEmpty())
            return;
        const QString path = QDir(WorkFolderPath).filePath(QStringLiteral("CurrencyFile.txt"));
        QFile file(path);
        // Truncate replaces the previous export, so the file holds one complete history and not a
        // series of them.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            zk::throwFileError(path, file.errorString());
        const QString gap = QStringLiteral("     ");
        const QString crlf = QStringLiteral("\r\n");
        QString text = QStringLiteral("Change Date") + gap + QStringLiteral("Old Currency") + gap
            + QStringLiteral("New Currency") + gap + QStringLiteral("Exchange Rate") + gap
            + QStringLiteral("Operator") + crlf;
        // The recordset above is const, and stepping through it moves a cursor, so the loop works
        // on a copy.
        zk::Recordset r = rs;
        for (r.moveFirst(); !r.eof(); r.moveNext()) {
            const QVariant when = r.value(QStringLiteral("UpdateDate"));
            QString date;
            if (!when.isNull()) {
                // Two date forms are tried. A text that fits neither is written as it is stored,
                // and a Null date leaves the field empty, so no row is lost over its date.
                QDateTime dt = QDateTime::fromString(when.toString(), Qt::ISODate);
                if (!dt.isValid())
                    dt = QDateTime::fromString(when.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                date = dt.isValid() ? NumberFormat::DayMonthCommaYear(dt.date()) : when.toString();
            }
            const QVariant rate = r.value(QStringLiteral("ExchangeRate"));
            // A Null rate gives an empty field, which keeps it distinct from a rate of 0.
            // VarOperator decides whether the line says to divide or to multiply.
            text += date + gap + r.text(QStringLiteral("OldCurrency")) + gap + r.text(QStringLiteral("NewCurrency"))
                + gap + (rate.isNull() ? QString() : NumberFormat::General(rate.toDouble())) + gap
                + (r.flag(QStringLiteral("VarOperator")) ? QStringLiteral("Divide by exchange rate")
                                                         : QStringLiteral("Multiply with exchange rate"))
                + crlf;
        }
        if (file.write(text.toUtf8()) < 0)
            zk::throwFileError(path, file.errorString());
        // Closed before the file is opened elsewhere, so that the other program finds the whole
        // text on disk.
        file.close();
        int show = 1;
        // As with the Windows shell call, a result of 32 or less means that nothing was opened.
        // The file exists all the same, so the user is told where it is.
        if (ShellOpenFile(path, false, show) <= 32)
            zk::MsgBox(QStringLiteral("The currency history was written to %1, but no program could open it.")
                           .arg(QDir::toNativeSeparators(path)),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
    } catch (...) {
        ReportError(QString(), false);
    }
}
