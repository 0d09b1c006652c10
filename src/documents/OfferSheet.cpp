/*
 * Moves customer offers between the database and the grid's row store, and does the cell checks
 * and arithmetic in between. LoadOfferItems fills the store from saved lines, basket products or
 * both. A typed text should pass CheckOfferCell before OfferCellValue turns it into a cell, and
 * ComputeOfferRow then refreshes the row's amount, volume and weight. CalculateOfferTotals and
 * SaveOffer read the cells those steps left, so a changed row has to be computed before either
 * runs. SaveOffer and DeleteOfferRows each wrap their statements in one transaction on the shared
 * DbConnection, so header and lines change together.
 */
#include "documents/OfferSheet.h"

#include "catalogue/NumberFormat.h"
#include "core/Cls_TRUE_DB.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/XArray.h"


namespace {

// A text of nothing but spaces counts as blank too, so such a cell is treated like a Null one.
bool IsBlankValue(const QVariant& v)
{
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
}

QVariant TextOrEmpty(const QVariant& v)
{
    return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
}

double NumberOrZero(const QVariant& v)
{
    return IsBlankValue(v) ? 0.0 : v.toDouble();
}

}  // namespace

// The position of a name is the store column it fills, so the order has to follow OfferCol. An
// empty name holds the place of a column its query does not supply: for a new offer these are
// Comments, ItemId, Volume and MinOrder.
QStringList OfferGridFieldNames(OfferGridMode mode, int volumeUnit)
{
    // Any unit other than 0 selects CBF.
    const QString unit = volumeUnit == 0 ? QStringLiteral("CBM") : QStringLiteral("CBF");
    if (mode == OfferGridMode::NewFromBasket)
        return {unit, QStringLiteral("Pictid"), QStringLiteral("Coname"), QString(), QString(),
                QStringLiteral("Quantity"), QStringLiteral("PriceInd"), QStringLiteral("CAmount"), QString(), QString(),
                QStringLiteral("PictFileName"), QStringLiteral("ProductWeight"), QStringLiteral("iC"), QString()};
    return {unit, QStringLiteral("Pictid"), QStringLiteral("Coname"), QStringLiteral("ExportName"),
            QStringLiteral("ItemId"), QStringLiteral("Quantity"), QStringLiteral("Rate"), QStringLiteral("Amount"),
            QStringLiteral("Volume"), QStringLiteral("MOQty"), QStringLiteral("PictFileName"),
            QStringLiteral("ProductWeight"), QStringLiteral("iC"), QString()};
}

void LoadOfferItems(zk::XArray& store, OfferGridMode mode, const QString& offerId, int volumeUnit)
{
    // Both volume fields are selected because the unit is chosen later, by the field name that
    // column 0 is filled from.
    static const QString lines = QStringLiteral(
        "SELECT CBM, CBF, PictId, CoName, ExportName, ItemId, Quantity, Rate, Amount, LTime, Volume, MOQty, "
        "PictFileName, ProductWeight, 1 AS iC FROM OfferItem WHERE OfferId = ?");
    zk::Recordset rs;
    switch (mode) {
    case OfferGridMode::Existing:
        rs = DbConnection.query(lines, {offerId});
        break;
    // The saved lines come together with the basket products the offer does not hold yet, which
    // start with quantity and amount 0 and the product's price. Both halves of the UNION must list
    // the same number of columns in the same order. The IS NOT NULL test matters: one Null in the
    // list would make NOT IN true for no row, and the basket products would vanish. The id is
    // bound twice, once for each half.
    case OfferGridMode::ExistingWithBasket:
        rs = DbConnection.query(
            lines + QStringLiteral(
                        " UNION SELECT tblPictures.CBM, tblPictures.CBF, Enquiry.PictId, tblPictures.CoName, '' AS ExportName, "
                        "0 AS ItemId, 0 AS Quantity, tblPictures.PriceInd AS Rate, 0 AS Amount, '' AS LTime, '' AS Volume, "
                        "0 AS MOQty, tblPictures.PictFileName, 0 AS ProductWeight, 1 AS iC "
                        "FROM tblPictures INNER JOIN Enquiry ON tblPictures.IDPict = Enquiry.PictId "
                        "WHERE Enquiry.PictId NOT IN (SELECT OfferItem.PictId FROM OfferItem WHERE OfferItem.OfferId = ? "
                        "AND OfferItem.PictId IS NOT NULL)"),
            {offerId, offerId});
        break;
    // The LEFT JOIN keeps a basket entry whose product row is missing; its product fields are then
    // Null. The offer id plays no part here.
    case OfferGridMode::NewFromBasket:
        rs = DbConnection.query(QStringLiteral(
            "SELECT Enquiry.PictId, 0 AS ProductWeight, tblPictures.CBM, tblPictures.CBF, tblPictures.CoName, "
            "tblPictures.PriceInd, tblPictures.PictFileName, 0 AS Quantity, 0 AS CAmount, 1 AS iC "
            "FROM Enquiry LEFT JOIN tblPictures ON Enquiry.PictId = tblPictures.IDPict ORDER BY tblPictures.SequenceI"));
        break;
    }
    Cls_TRUE_DB().Fill_Xarray(rs, OfferGridFieldNames(mode, volumeUnit), store, 1);
}

namespace {

// A typed number the checked columns accept: one number, not negative.
bool IsOfferNumber(const QString& text)
{
    const std::optional<double> v = NumberInput::Read(text);
    return v && *v >= 0;
}

}  // namespace

// Price is the one column that refuses a blank; the other checked columns let it through, and it
// later counts as 0. A price of 0 is accepted here, although SaveOffer leaves such a line out.
QString CheckOfferCell(int column, const QString& text)
{
    const bool blank = text.trimmed().isEmpty();
    // A number that reads two ways is refused naming both readings.
    auto refused = [&text](const QString& sentence) { return NumberInput::Refusal(text, sentence); };
    switch (column) {
    case OfferCol::Price:
        if (blank)
            return QStringLiteral("fill the offer price, this is compulsory input details");
        if (!IsOfferNumber(text))
            return refused(
                QStringLiteral("Price need to be filled in positive numbers without comma or any special characters"));
        return {};
    case OfferCol::Quantity:
        if (!blank && !IsOfferNumber(text))
            return refused(QStringLiteral(
                "Quantity need to be filled in positive numbers without comma or any special characters"));
        return {};
    case OfferCol::MinOrder:
        if (!blank && !IsOfferNumber(text))
            return refused(QStringLiteral(
                "Min. Order Quantity need to be filled in positive numbers without comma or any special characters"));
        return {};
    case OfferCol::Volume:
        if (!blank && !IsOfferNumber(text))
            return refused(
                QStringLiteral("Volume need to be filled in positive numbers without comma or any special characters"));
        return {};
    default:
        return {};
    }
}

QString OfferCellText(const QVariant& v, int column)
{
    if (v.isNull() || !v.isValid())
        return QString();
    // These columns skip the number reading, so a comment such as "1000" is shown as it was
    // written and not reformatted.
    if (column != OfferCol::Comments && column != OfferCol::Include && column != OfferCol::PictFileName) {
        if (const std::optional<double> n = NumberInput::CellNumber(v))
            return column == OfferCol::Price || column == OfferCol::Amount ? NumberInput::ShowGrouped(*n, 2)
                                                                             : NumberInput::Show(*n, -1);
    }
    return v.toString();
}

// A text that does not read as a number is kept as text and not refused here. CheckOfferCell
// therefore has to run first on the checked columns, or OfferCellNumber may throw on the cell
// later.
QVariant OfferCellValue(int column, const QString& text)
{
    if (column == OfferCol::Comments)
        return text;
    if (NumberInput::IsBlank(text))
        return QString();
    const std::optional<double> v = NumberInput::Read(text);
    return v ? QVariant(*v) : QVariant(text);
}

// Used for each figure that is calculated or saved, so a bad text stops the work with an error and
// does not slip through as 0.
double OfferCellNumber(const QVariant& value)
{
    if (IsBlankValue(value))
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return value.toDouble();
    default:
        break;
    }
    // Stored texts of numbers ("7.5", "-2", "1e-3") and typed ones.
    bool ok = false;
    const double v = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw zk::AppError(zk::RuntimeError::TypeMismatch, zk::kRuntimeSource, QStringLiteral("Type mismatch"));
    return v;
}

double FunGetItemWeight(const QString& productId)
{
    const zk::Recordset rs =
        DbConnection.query(QStringLiteral("SELECT ItemWeight FROM tblPictures WHERE IDPict = ?"), {productId});
    if (rs.isEmpty())
        return 0;
    return NumberOrZero(rs.value(0));
}

// For example, quantity 12, price 2.5 and a per-unit volume of 0.03 give amount 30 and volume
// 0.36. A row outside the store's bounds is ignored. A quantity or price that is no number throws
// before the amount is written.
void ComputeOfferRow(zk::XArray& store, int row)
{
    if (row < store.LowerBound(1) || row > store.UpperBound(1))
        return;
    // The 0 is written back so that the cell itself shows it; the calculation below would read a
    // blank as 0 anyway.
    if (IsBlankValue(store.Value(row, OfferCol::Quantity)))
        store.SetValue(row, OfferCol::Quantity, 0);
    if (IsBlankValue(store.Value(row, OfferCol::Price)))
        store.SetValue(row, OfferCol::Price, 0);
    const double qty = OfferCellNumber(store.Value(row, OfferCol::Quantity));
    const double price = OfferCellNumber(store.Value(row, OfferCol::Price));
    store.SetValue(row, OfferCol::Amount, qty * price);
    const double unitVolume = NumberFormat::LeadingNumber(store.Value(row, OfferCol::UnitVolume).toString());
    // Without a per-unit volume the cell keeps what it holds, so a volume typed by hand is not
    // wiped out.
    if (unitVolume != 0)
        store.SetValue(row, OfferCol::Volume, qty * unitVolume);
    // The weight is looked up with a query on each call and overwrites the cell, giving 0 for an
    // unknown product.
    store.SetValue(row, OfferCol::Weight, qty * FunGetItemWeight(store.Value(row, OfferCol::PictId).toString()));
}

// Adds up the stored amounts and volumes without recomputing them. A blank include flag reads as 0
// and leaves the row out; the figures of such a row are not read, so a bad text there does no harm
// to the totals.
OfferTotals CalculateOfferTotals(const zk::XArray& store)
{
    OfferTotals t;
    for (int r = store.LowerBound(1); r <= store.UpperBound(1); ++r) {
        if (OfferCellNumber(store.Value(r, OfferCol::Include)) == 0)
            continue;
        t.amount += OfferCellNumber(store.Value(r, OfferCol::Amount));
        t.volume += OfferCellNumber(store.Value(r, OfferCol::Volume));
    }
    return t;
}

QString FormatTotalAmount(double value)
{
    return NumberInput::ShowGrouped(value, 2);
}

QString FormatTotalVolume(double value)
{
    return NumberInput::ShowGrouped(value, 4);
}

bool OfferExists(const QString& offerId)
{
    return !DbConnection.query(QStringLiteral("SELECT OfferId FROM OfferDetail WHERE OfferId = ?"), {offerId}).isEmpty();
}

namespace {

// An invalid date becomes a Null value, so the column is emptied; a valid one is bound as text
// such as "2024-03-09".
QVariant DateValue(const QDate& d)
{
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
}

// For a FileType other than 0 the last extension is replaced by .jpg: "lamp.v2.tif" becomes
// "lamp.v2.jpg", and a name without a dot just gains the ending.
QString SnapshotPictureName(const zk::Recordset& p)
{
    const QString name = p.text(QStringLiteral("PictFileName"));
    if (p.integer(QStringLiteral("FileType")) == 0)
        return name;
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".jpg");
}

// Copies the product's present details into the offer line, so later changes to the product do not
// alter them there. The line must already be inserted, as this is an UPDATE found by product and
// offer id. When the product is gone, the line keeps just what the insert gave it.
void WriteSnapshot(const QString& productId, const QString& offerId)
{
    const zk::Recordset p = DbConnection.query(QStringLiteral("SELECT * FROM tblPictures WHERE IDPict = ?"), {productId});
    if (p.isEmpty())
        return;
    auto text = [&p](const char* f) { return TextOrEmpty(p.value(QString::fromLatin1(f))); };
    auto num = [&p](const char* f) { return NumberOrZero(p.value(QString::fromLatin1(f))); };
    // CBM is bound as text, with "0" for a blank, whereas CBF goes in as a number.
    const QVariant cbm = IsBlankValue(p.value(QStringLiteral("CBM"))) ? QVariant(QStringLiteral("0"))
                                                                        : QVariant(p.text(QStringLiteral("CBM")));
    // The values are matched to the question marks by position, so this list, the loop and the
    // appends below must keep the order of the UPDATE's columns.
    zk::Params v{text("Path"), text("ImagefilePath"), text("ThumbPath"), text("Properties"),
                 p.value(QStringLiteral("DateInDB")), SnapshotPictureName(p), text("Comments"), text("Remember"),
                 text("CheckList"), text("RevNotes"), text("Memo"), text("CoName"), text("ItemCode"), text("ItemName"),
                 num("PriceInd"), text("Dimension"), num("ItemL"), num("ItemW"), num("ItemH"), cbm, num("CBF")};
    for (int i = 1; i <= 7; ++i)
        v << text(QStringLiteral("AddInfo%1").arg(i).toLatin1().constData());
    // The two ids come last because they belong to the WHERE clause.
    v << text("notes") << num("GValue") << text("File") << (p.flag(QStringLiteral("Flag")) ? -1 : 0)
      << text("OFileName") << productId << offerId;
    DbConnection.execute(
        QStringLiteral(
            "UPDATE OfferItem SET Path = ?, ImagefilePath = ?, ThumbPath = ?, Properties = ?, DateInDB = ?, "
            "PictFileName = ?, Comments = ?, Remember = ?, CheckList = ?, RevNotes = ?, Memo = ?, CoName = ?, "
            "ItemCode = ?, ItemName = ?, PriceInd = ?, Dimension = ?, ItemL = ?, ItemW = ?, ItemH = ?, CBM = ?, "
            "CBF = ?, AddInfo1 = ?, AddInfo2 = ?, AddInfo3 = ?, AddInfo4 = ?, AddInfo5 = ?, AddInfo6 = ?, "
            "AddInfo7 = ?, Notes = ?, GValue = ?, [File] = ?, Flag = ?, OFileName = ? "
            "WHERE PictId = ? AND OfferId = ?"),
        v);
}

}  // namespace

// The order of steps counts: the header is written first, its id is read back, old lines are
// removed, new ones inserted, and weights set before the commit. The amounts are saved as the
// cells hold them, not multiplied again.
QString SaveOffer(const OfferHeader& h, bool editing, const QString& offId, zk::XArray& store)
{
    zk::Transaction tx(DbConnection);
    // Both header statements bind these 13 values as one block, so their columns from
    // OriginCountry to Note6 must stay in the same order. The currency goes into OriginCountry.
    const zk::Params terms{h.currency, h.poLoad, h.poDischarge, h.tPayDelivery, h.poDelivery, h.edSchedule,
                           h.fDestinCountry, h.notes[0], h.notes[1], h.notes[2], h.notes[3], h.notes[4], h.notes[5]};
    // An offer being edited whose header row has gone meanwhile is stored as new.
    const bool update = editing && OfferExists(offId);
    // An update keeps the old id: a different h.offerId is not written.
    QString offerId = update ? offId : h.offerId;
    if (update) {
        zk::Params p{h.customerId, VolumeUnit, DateValue(h.offerDate)};
        p << terms << offId;
        DbConnection.execute(
            QStringLiteral("UPDATE OfferDetail SET CustomerId = ?, VolumeIn = ?, OfferDate = ?, OriginCountry = ?, "
                           "PoLoad = ?, PoDischarge = ?, TPayDelivery = ?, PoDelivery = ?, EDSchedule = ?, "
                           "FDestincountry = ?, Note1 = ?, Note2 = ?, Note3 = ?, Note4 = ?, Note5 = ?, Note6 = ? "
                           "WHERE OfferId = ?"),
            p);
    } else {
        zk::Params p{VolumeUnit, h.offerId, h.customerId, DateValue(h.offerDate)};
        p << terms;
        DbConnection.execute(
            QStringLiteral("INSERT INTO OfferDetail (VolumeIn, OfferId, CustomerId, OfferDate, OriginCountry, PoLoad, "
                           "PoDischarge, TPayDelivery, PoDelivery, EDSchedule, FDestincountry, Note1, Note2, Note3, "
                           "Note4, Note5, Note6) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            p);
    }
    // The id is read back so that the lines carry it exactly as the header row holds it, should
    // the two be written differently yet compare equal.
    const QVariant stored =
        DbConnection.scalar(QStringLiteral("SELECT OfferId FROM OfferDetail WHERE OfferId = ?"), {offerId});
    if (!stored.isNull())
        offerId = stored.toString();
    // Lines are replaced and not merged, so a row that was removed or unticked in the grid
    // disappears from the offer.
    DbConnection.execute(QStringLiteral("DELETE FROM OfferItem WHERE OfferId = ?"), {offerId});

    for (int r = store.LowerBound(1); r <= store.UpperBound(1); ++r) {
        for (int c : {OfferCol::Quantity, OfferCol::Amount, OfferCol::Volume, OfferCol::MinOrder, OfferCol::Weight})
            if (IsBlankValue(store.Value(r, c)))
                store.SetValue(r, c, 0);
        // These cells are read before the test below, so a text that is no number throws even in a
        // row that is not included, and the whole save is undone. Blanks already turned to 0 in
        // the store stay that way.
        const double include = OfferCellNumber(store.Value(r, OfferCol::Include));
        const double qty = OfferCellNumber(store.Value(r, OfferCol::Quantity));
        const double rate = OfferCellNumber(store.Value(r, OfferCol::Price));
        const double amount = OfferCellNumber(store.Value(r, OfferCol::Amount));
        if (include == 0 || qty == 0 || rate == 0 || amount == 0)
            continue;
        const QString productId = store.Value(r, OfferCol::PictId).toString();
        DbConnection.execute(
            QStringLiteral("INSERT INTO OfferItem (ProductWeight, OfferId, PictId, ExportName, Quantity, Rate, Amount, "
                           "LTime, Volume, MOQty) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)"),
            {OfferCellNumber(store.Value(r, OfferCol::Weight)), offerId, productId,
             TextOrEmpty(store.Value(r, OfferCol::Comments)), qty, rate, amount,
             OfferCellNumber(store.Value(r, OfferCol::Volume)), OfferCellNumber(store.Value(r, OfferCol::MinOrder))});
        // Has to follow the insert, since it updates the line just written.
        WriteSnapshot(productId, offerId);
    }
    // The statement names no offer, so lines of other offers also take the current product
    // weights. A line whose product no longer exists keeps the weight inserted from the grid.
    DbConnection.execute(QStringLiteral(
        "UPDATE OfferItem SET ProductWeight = OfferItem.Quantity * tblPictures.ItemWeight "
        "FROM tblPictures WHERE tblPictures.IDPict = OfferItem.PictId"));
    tx.commit();
    return offerId;
}

std::optional<std::array<QString, 6>> LoadDefaultOfferNotes()
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT Note1, Note2, Note3, Note4, Note5, Note6 FROM Label"));
    if (rs.recordCount() != 1)
        return std::nullopt;
    std::array<QString, 6> notes;
    for (int i = 0; i < 6; ++i)
        notes[i] = rs.value(i).toString();
    return notes;
}

// The UPDATE has no WHERE clause, so the count guards it: with several rows all of them would be
// overwritten. With any count but one the notes are dropped without an error.
void StoreDefaultOfferNotes(const std::array<QString, 6>& n)
{
    if (DbConnection.scalar(QStringLiteral("SELECT count(*) FROM Label")).toInt() != 1)
        return;
    DbConnection.execute(
        QStringLiteral("UPDATE Label SET Note1 = ?, Note2 = ?, Note3 = ?, Note4 = ?, Note5 = ?, Note6 = ?"),
        {n[0], n[1], n[2], n[3], n[4], n[5]});
}

void DeleteOfferRows(const QString& offerId)
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("DELETE FROM OfferDetail WHERE OfferId = ?"), {offerId});
    DbConnection.execute(QStringLiteral("DELETE FROM OfferItem WHERE OfferId = ?"), {offerId});
    tx.commit();
}
