/*
 * Stores albums as a header row in AlbumDetail and item rows in AlbumItem, each item holding its
 * own copy of the product's columns. SaveAlbum fills an album from the basket table Enquiry, and
 * AddAlbumToBasket goes the other way. Counting, paging and the way back to the basket share one
 * join, so they agree on which items exist. Price changes write the items first and then hand the
 * products to ProductUpkeepDetail, all before the commit, so an exception on the way leaves the
 * commit unreached.
 */
#include "documents/AlbumStore.h"

#include "catalogue/ProductUpkeepDetail.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QDateTime>
#include <QDir>

namespace Albums {

namespace {

// The product columns an album item keeps a copy of, under the same names.
const QStringList& SnapshotColumns()
{
    // SaveAlbum uses this list both as the insert's target and as its source, which keeps the two
    // in step. A name added here must therefore exist in tblPictures and in AlbumItem.
    static const QStringList columns = {
        QStringLiteral("ImagefilePath"), QStringLiteral("ThumbPath"), QStringLiteral("Path"),
        QStringLiteral("Properties"), QStringLiteral("DateInDB"), QStringLiteral("PictFileName"),
        QStringLiteral("Comments"), QStringLiteral("Remember"), QStringLiteral("CheckList"),
        QStringLiteral("RevNotes"), QStringLiteral("Memo"), QStringLiteral("CoName"),
        QStringLiteral("ItemCode"), QStringLiteral("ItemName"), QStringLiteral("PriceInd"),
        QStringLiteral("MainPrice"), QStringLiteral("Discount"), QStringLiteral("Dimension"),
        QStringLiteral("ItemL"), QStringLiteral("ItemW"), QStringLiteral("ItemH"),
        QStringLiteral("CBM"), QStringLiteral("CBF"), QStringLiteral("AddInfo1"),
        QStringLiteral("AddInfo2"), QStringLiteral("AddInfo3"), QStringLiteral("AddInfo4"),
        QStringLiteral("AddInfo5"), QStringLiteral("AddInfo6"), QStringLiteral("AddInfo7"),
        QStringLiteral("Notes"), QStringLiteral("GValue"), QStringLiteral("File"),
        QStringLiteral("Flag"), QStringLiteral("OFileName")};
    return columns;
}

// The names Memo and Flag give "[Memo],[Flag]"; with the prefix "t." they give
// "t.[Memo],t.[Flag]". The brackets keep a column name from being read as an SQL keyword.
QString BracketList(const QStringList& names, const QString& prefix = QString())
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + QLatin1Char('[') + n + QLatin1Char(']');
    return out.join(QLatin1Char(','));
}

// Ends in an open WHERE clause, so callers append " AND ..." or " ORDER BY ...". Its placeholder
// is the album id, which must come after parameters of the select list and before those of the
// appended text. As the joins are inner, an item whose product or album row is gone does not
// appear.
const QString kAlbumJoin = QStringLiteral(
    " FROM tblPictures INNER JOIN (AlbumDetail INNER JOIN AlbumItem ON AlbumDetail.IdAlbum = AlbumItem.AlbumId)"
    " ON tblPictures.IDPict = AlbumItem.PictId WHERE AlbumDetail.IdAlbum = ?");

// MainPrice follows PriceInd in every item of the album; then the chosen
// products' copies (snapshot, detail texts with the item's price, basket).
void FinishPriceRun(int albumId, const QStringList& productIds)
{
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET MainPrice = PriceInd WHERE AlbumId = ?"), {albumId});
    // Trims the ids and drops blanks and repeats, so that a product is passed on once: " A1", "a1"
    // and "" leave just "A1".
    QStringList ids;
    for (const QString& id : productIds)
        if (!id.trimmed().isEmpty() && !ids.contains(id.trimmed(), Qt::CaseInsensitive))
            ids << id.trimmed();
    if (!ids.isEmpty())
        ProductUpkeepDetail::PropagateManyOrThrow(ids);
}

}  // namespace

// Refuses an apostrophe anywhere, and the one reserved word in any case and with spaces around it:
// " Thumbs " is refused, "Thumbs 2" is not. An empty name passes, so that has to be tested
// elsewhere.
bool NameAllowed(const QString& name)
{
    if (name.contains(QLatin1Char('\'')))
        return false;
    return name.trimmed().toUpper() != QLatin1String("THUMBS");
}

// The album's own row is left out, so it can be saved again under its present name. The name is
// compared as given while SaveAlbum stores it trimmed, so pass it trimmed. NOCASE in SQLite
// ignores case for ASCII letters only.
bool NameTaken(int albumId, const QString& name)
{
    return !DbConnection
                .query(QStringLiteral("SELECT IdAlbum FROM AlbumDetail WHERE IdAlbum <> ? AND AName = ? COLLATE NOCASE"),
                       {albumId, name})
                .isEmpty();
}

bool BasketHasRows()
{
    return !DbConnection.query(QStringLiteral("SELECT PictId FROM Enquiry LIMIT 1")).isEmpty();
}

bool LoadHeader(int albumId, Header& header)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT AName, Author, AlbumCommant FROM AlbumDetail WHERE IdAlbum = ?"), {albumId});
    if (rs.isEmpty()) {
        // Emptied so that a caller reusing the structure does not go on showing the previous
        // album.
        header = Header{};
        return false;
    }
    header.name = rs.text(QStringLiteral("AName"));
    header.author = rs.text(QStringLiteral("Author"));
    header.notes = rs.text(QStringLiteral("AlbumCommant"));
    return true;
}

// Writes the header and rebuilds the items from the basket, returning the album's id. Items get
// new ItemIds, and their prices start again from the product's columns, so prices set only in the
// album are replaced.
int SaveAlbum(int albumId, const Header& header)
{
    const QString name = header.name.trimmed();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    zk::Transaction tx(DbConnection);
    int id = albumId;
    // An id of 0, or one whose row has since been deleted, leads to an insert under a new id.
    // Callers must go on with the returned id, not the one they passed.
    const bool exists = albumId != 0 &&
                        !DbConnection.query(QStringLiteral("SELECT IdAlbum FROM AlbumDetail WHERE IdAlbum = ?"), {albumId})
                             .isEmpty();
    if (exists) {
        QString sql = QStringLiteral("UPDATE AlbumDetail SET AName = ?, ADate = ?");
        zk::Params params{name, now};
        // On an update, an empty author or note leaves the stored text alone, so it cannot be
        // cleared this way. On an insert it is stored as NULL.
        if (!header.author.isEmpty()) {
            sql += QStringLiteral(", Author = ?");
            params << header.author;
        }
        if (!header.notes.isEmpty()) {
            sql += QStringLiteral(", AlbumCommant = ?");
            params << header.notes;
        }
        params << albumId;
        DbConnection.execute(sql + QStringLiteral(" WHERE IdAlbum = ?"), params);
    } else {
        DbConnection.execute(
            QStringLiteral("INSERT INTO AlbumDetail (AName, Author, AlbumCommant, ADate) VALUES (?, ?, ?, ?)"),
            {name, header.author.isEmpty() ? QVariant() : QVariant(header.author),
             header.notes.isEmpty() ? QVariant() : QVariant(header.notes), now});
        // Read before the item insert below, which would replace the last inserted id with that of
        // an item.
        id = int(DbConnection.lastInsertId());
    }
    // Without this, saving an album again would add the basket to the old items instead of
    // replacing them.
    DbConnection.execute(QStringLiteral("DELETE FROM AlbumItem WHERE AlbumId = ?"), {id});
    // One statement: the basket's products in display order, so ItemId follows it.
    DbConnection.execute(QStringLiteral("INSERT INTO AlbumItem (AlbumId, PictId, %1) SELECT ?, IDPict, %2 "
                                        "FROM tblPictures WHERE Flag = 0 AND IDPict IN (SELECT PictId FROM Enquiry) "
                                        "ORDER BY SequenceI, IDPict")
                             .arg(BracketList(SnapshotColumns()), BracketList(SnapshotColumns())),
                         {id});
    // NULL stays NULL in SQL arithmetic, so a percentage would have no effect on such a price.
    // These three updates have no album condition and cover the whole table.
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET PriceInd = 0 WHERE PriceInd IS NULL"));
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET MainPrice = 0 WHERE MainPrice IS NULL"));
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET Discount = 0 WHERE Discount IS NULL"));
    tx.commit();
    return id;
}

void DeleteAlbum(int albumId)
{
    // One transaction, so that neither a header without its items nor items without their header
    // remain.
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("DELETE FROM AlbumDetail WHERE IdAlbum = ?"), {albumId});
    DbConnection.execute(QStringLiteral("DELETE FROM AlbumItem WHERE AlbumId = ?"), {albumId});
    tx.commit();
}

void DeleteItem(int itemId)
{
    DbConnection.execute(QStringLiteral("DELETE FROM AlbumItem WHERE ItemId = ?"), {itemId});
}

// Adds the album's active products that are not yet in the basket. The inner IS NOT NULL matters:
// a single NULL in the list would make NOT IN true for no product, and nothing would be added. The
// folder path comes first in the parameters because its placeholder stands in the select list,
// ahead of the join's.
void AddAlbumToBasket(int albumId)
{
    DbConnection.execute(
        QStringLiteral("INSERT INTO Enquiry (PictId, EnName, PathP, Content) "
                       "SELECT tblPictures.IDPict, tblPictures.CoName, ? || tblPictures.PictFileName, AlbumItem.Comments") +
            kAlbumJoin +
            QStringLiteral(" AND tblPictures.IDPict NOT IN (SELECT PictId FROM Enquiry WHERE PictId IS NOT NULL)"
                           " AND tblPictures.itemactive <> 0 AND tblPictures.Flag = 0"
                           " ORDER BY tblPictures.SequenceI, AlbumItem.ItemId"),
        {QDir::toNativeSeparators(DataFolderPath + QLatin1Char('/')), albumId});
}

// Counts through the same join as PageItems, so the number of pages fits the rows that can be
// listed.
int ItemCount(int albumId)
{
    return DbConnection.scalar(QStringLiteral("SELECT count(*)") + kAlbumJoin, {albumId}).toInt();
}

// Offset counts rows, not pages: with 20 to a page, the third page has offset 40 and shows rows 41
// to 60. ItemId settles ties in SequenceI, so an item does not move between pages. The query takes
// the limit before the offset, the reverse of this signature.
QVector<PageItem> PageItems(int albumId, int offset, int limit)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT AlbumItem.ItemId, tblPictures.IDPict, tblPictures.PictFileName, tblPictures.ItemCode, "
                       "tblPictures.OFileName") +
            kAlbumJoin + QStringLiteral(" ORDER BY tblPictures.SequenceI, AlbumItem.ItemId LIMIT ? OFFSET ?"),
        {albumId, limit, offset});
    QVector<PageItem> items;
    items.reserve(rs.recordCount());
    // Columns are read by position, so the select list and the order here must change together.
    for (const QVariantList& row : rs.rows())
        items.append(PageItem{row.value(0).toInt(), ThumbRecord{row.value(1).toString(), row.value(2).toString(),
                                                                row.value(3).toString(), row.value(4).toString()}});
    return items;
}

// A price that does not read as a number is shown as stored, and NULL as empty text.
QString PriceText(const QVariant& price)
{
    if (const std::optional<double> d = NumberInput::CellNumber(price))
        return NumberInput::ShowGrouped(*d, 2);
    return price.isNull() ? QString() : price.toString();
}

// An empty result means accepted, and only then is percent written. The order of the tests decides
// which message appears when several apply. A decrease must stay below 100, since 100 would bring
// the price to 0 and more would make it negative; an increase has no upper limit.
QString PercentageRefusal(const QString& text, Direction direction, int chosenCount, double* percent)
{
    const std::optional<double> value = NumberInput::ReadOr(text, 0);
    if (!value)
        return NumberInput::Refusal(text, kNumbersOnly);
    if (*value <= 0)
        return kFillDiscount;
    if (chosenCount <= 0)
        return kSelectProduct;
    if (direction == Direction::Decrease && *value >= 100)
        return kDecreaseTooLarge;
    if (percent)
        *percent = *value;
    return QString();
}

void ApplyPercentage(int albumId, const QStringList& productIds, double percent, Direction direction)
{
    // An increase of 10 turns 200 into 220, and a decrease of 10 then gives 198, so the two do not
    // cancel out. The percentage is bound as a double, which keeps the division by 100 from
    // cutting off fractions.
    const QString sql = direction == Direction::Increase
                            ? QStringLiteral("UPDATE AlbumItem SET PriceInd = PriceInd + (PriceInd * ? / 100) "
                                             "WHERE AlbumId = ? AND PictId = ?")
                            : QStringLiteral("UPDATE AlbumItem SET PriceInd = PriceInd - (PriceInd * ? / 100) "
                                             "WHERE AlbumId = ? AND PictId = ?");
    zk::Transaction tx(DbConnection);
    // The list is used as it comes, so an id given twice would be changed twice.
    for (const QString& id : productIds)
        DbConnection.execute(sql, {percent, albumId, id});
    FinishPriceRun(albumId, productIds);
    tx.commit();
}

void ApplyPrices(int albumId, const QList<QPair<QString, double>>& prices, const QStringList& productIds)
{
    zk::Transaction tx(DbConnection);
    // A price of 0 or less is skipped and the item keeps its old one. The products passed on
    // afterwards come from productIds, not from this list, so a product priced here should be in
    // both.
    for (const auto& p : prices)
        if (p.second > 0)
            DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET PriceInd = ? WHERE AlbumId = ? AND PictId = ?"),
                                 {p.second, albumId, p.first});
    FinishPriceRun(albumId, productIds);
    tx.commit();
}

ItemPrice LoadItemPrice(int itemId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT AlbumItem.PriceInd, tblPictures.ItemCode, tblPictures.ItemName FROM tblPictures "
                       "INNER JOIN AlbumItem ON tblPictures.IDPict = AlbumItem.PictId WHERE AlbumItem.ItemId = ?"),
        {itemId});
    ItemPrice out;
    // The caller tells a missing item from one priced 0 by the found flag, which is still unset
    // here.
    if (rs.isEmpty())
        return out;
    out.found = true;
    out.price = rs.number(QStringLiteral("PriceInd"), 0);
    out.code = rs.text(QStringLiteral("ItemCode"));
    out.name = rs.text(QStringLiteral("ItemName"));
    return out;
}

void SetItemPrice(int itemId, double price)
{
    // Writes both price columns, keeping them equal as FinishPriceRun does. An item whose product
    // row is gone is left unchanged. PictId is then looked up because PropagateOrThrow takes the
    // product's id, not the item's, and it runs before the commit.
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET MainPrice = ?, PriceInd = ? WHERE ItemId = ? "
                                        "AND EXISTS (SELECT 1 FROM tblPictures WHERE tblPictures.IDPict = AlbumItem.PictId)"),
                         {price, price, itemId});
    const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT PictId FROM AlbumItem WHERE ItemId = ?"), {itemId});
    if (!rs.isEmpty() && !rs.text(QStringLiteral("PictId")).isEmpty())
        ProductUpkeepDetail::PropagateOrThrow(rs.text(QStringLiteral("PictId")));
    tx.commit();
}

}  // namespace Albums
