/*
 * Works out a product's selling price from its costs and moves the figures between memory and the
 * database. The CostLines functions keep the component and lot rows in a grid holder, and the sums
 * of the marked rows enter CostSheet as raw and lot totals. In CostSheet a change to a cost part
 * recomputes the total cost, then the selling price, and passes that on to the PriceBoxes member;
 * a margin change enters at the second step. CostSheet::Record is the form in which CostRecord
 * reads and writes these figures, and load and toRecord convert to and from it.
 */
#include "catalogue/CostSheet.h"

#include "platform/ErrModule.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "platform/Error.h"
#include "platform/XArray.h"

#include <cmath>

// ---------------------------------------------------------------- PriceBoxes

void PriceBoxes::priceChanged(double value)
{
    price = std::fabs(value);
    // A discount that reaches or exceeds the new price is dropped, so net falls back to the full
    // price: price 80 with discount 100 gives discount 0 and net 80.
    if (price - discount <= 0)
        discount = 0;
    net = price - discount;
    changed = true;
}

void PriceBoxes::discountChanged(double value)
{
    discount = std::fabs(value);
    // Unlike in priceChanged, a discount equal to the price is accepted here and gives net 0; a
    // larger one is reset to 0.
    if (price - discount < 0)
        discount = 0;
    net = price - discount;
    changed = true;
}

// Takes the net as entered, sign included, and leaves price and discount alone. Net can therefore
// differ from price minus discount until one of the other two methods computes it again.
void PriceBoxes::netChanged(double value)
{
    net = value;
    changed = true;
}

// ---------------------------------------------------------------- CostSheet

namespace {
// An amount as the window shows it and reads it back: two decimals.
double shownAmount(double value)
{
    return NumberInput::Round(value, 2);
}
}  // namespace

QString CostSheet::Shown(double amount)
{
    return NumberInput::ShowGrouped(amount, 2);
}

void CostSheet::setMakingCharge(double value)
{
    // The sign is dropped, so an entry of -50 counts as a cost of 50.
    m_making = std::fabs(value);
    computeTotalCost();
}

void CostSheet::setOtherCharge(double value)
{
    m_other = std::fabs(value);
    computeTotalCost();
}

void CostSheet::setRawTotal(double sum)
{
    // Rounded before it is added, so that the total agrees with the line totals on display: 10.004
    // and 20.004 enter as 10.00 and 20.00 and give 30.00, whereas their raw sum would round to
    // 30.01.
    m_rawTotal = shownAmount(sum);
    computeTotalCost();
}

void CostSheet::setLotTotal(double sum)
{
    m_lotTotal = shownAmount(sum);
    computeTotalCost();
}

void CostSheet::setLumpSum(double value)
{
    m_lumpSum = value;
    computeSellingPrice();
}

// An amount of nullopt means that no margin is set; computeSellingPrice counts it as 0.
void CostSheet::setMarginAmount(std::optional<double> amount)
{
    m_marginAmount = amount;
    computeSellingPrice();
}

void CostSheet::setPercentText(const QString& text)
{
    // The text is kept even when it can't be read, because toRecord reads it again and refuses to
    // build a record from a bad one.
    m_percentText = text;
    const std::optional<double> percent = NumberInput::Read(text);
    if (!percent || *percent == 0)
        return;
    // The percentage becomes a fixed amount of the total cost at this moment: 12.5 on a cost of
    // 80.00 gives 10.00. Later cost changes reuse that amount until the percentage or the amount
    // is set again.
    setMarginAmount(shownAmount(*percent * m_totalCost / 100.0));
}

void CostSheet::chooseMargin(Margin margin)
{
    // Must be set before the calls below, since both end in computeSellingPrice, which picks its
    // formula by m_margin. The inputs of the margin kind not chosen are cleared.
    m_margin = margin;
    if (margin == Margin::LumpSum) {
        m_percentText.clear();
        setMarginAmount(std::nullopt);
    } else {
        setLumpSum(0);
    }
}

void CostSheet::computeTotalCost()
{
    // Needs all four parts up to date. The selling price rests on this sum, so it is recomputed
    // straight after.
    m_totalCost = shownAmount(m_other + m_making + m_rawTotal + m_lotTotal);
    computeSellingPrice();
}

void CostSheet::computeSellingPrice()
{
    // Just one margin kind counts at a time: a cost of 80 gives 90 with a lump sum of 10 or with a
    // margin amount of 10.
    const double selling =
        m_margin == Margin::LumpSum ? m_lumpSum + m_totalCost : m_totalCost + m_marginAmount.value_or(0);
    m_selling = shownAmount(selling);
    m_prices.priceChanged(m_selling);
}

// Refills the sheet from a stored record through the ordinary setters, which recompute as they go.
// The order matters: costs first, then the margin, then the stored selling price.
void CostSheet::load(const Record& r)
{
    setMakingCharge(r.making);
    setOtherCharge(r.other);
    m_rawTotal = r.rawTotal;
    computeTotalCost();
    m_totalCost = r.totalCost;
    m_lotTotal = r.lotTotal;
    // Builds the total from the four loaded parts, so the percentage below is applied to this sum.
    computeTotalCost();
    // Zero stands for a percentage margin; any other value is loaded as a lump sum, which toRecord
    // writes as 1.
    if (r.marginOpt == 0) {
        chooseMargin(Margin::Percentage);
        setPercentText(r.percent.isNull() ? QString() : NumberInput::Show(r.percent.toDouble(), -1));
        // Comes after setPercentText so that the stored amount replaces the one just derived from
        // the percentage.
        setMarginAmount(r.profitMargin);
        m_loadedLumpSum = 0;
    } else {
        chooseMargin(Margin::LumpSum);
        setLumpSum(r.profitMargin);
        m_loadedLumpSum = r.profitMargin;
    }
    // Set last, because each setter above overwrites m_selling with a computed price.
    m_selling = r.sellingPrice;
}

CostSheet::Record CostSheet::toRecord() const
{
    Record r;
    r.making = m_making;
    r.other = m_other;
    r.rawTotal = m_rawTotal;
    r.lotTotal = m_lotTotal;
    r.totalCost = m_totalCost;
    if (m_margin == Margin::Percentage) {
        r.marginOpt = 0;
        // Percentage text that can't be read raises a type mismatch, so no record is handed out
        // with a guessed percentage.
        const std::optional<double> percent = NumberInput::ReadOr(m_percentText, 0);
        if (!percent)
            zk::throwRuntimeError(zk::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"));
        r.percent = *percent;
        r.profitMargin = m_marginAmount.value_or(0);
    } else {
        r.marginOpt = 1;
        r.percent = 0.0;
        r.profitMargin = m_lumpSum;
    }
    r.sellingPrice = m_selling;
    return r;
}

// ---------------------------------------------------------------- lines

namespace CostLines {

// A row counts as marked when its cell converts to exactly 1; null, text that is no number, 0 and
// 2 all count as unmarked.
bool IsMarked(const QVariant& mark)
{
    if (mark.isNull())
        return false;
    bool ok = false;
    const double v = mark.toDouble(&ok);
    return ok && v == 1;
}

// Zero is a valid quantity; negative numbers and cells without a readable number are not.
bool IsValidQuantity(const QVariant& value)
{
    const std::optional<double> n = NumberInput::CellNumber(value);
    return n && *n >= 0;
}

double NumberOrZero(const QVariant& value)
{
    return NumberInput::CellNumber(value).value_or(0);
}

double SumMarkedLineValues(const zk::XArray& holder, int column)
{
    double sum = 0;
    // Both bounds are inclusive; an upper bound below the lower one skips the loop and gives 0.
    // The sum is not rounded here, as setRawTotal and setLotTotal do that.
    for (int r = holder.LowerBound(1); r <= holder.UpperBound(1); ++r) {
        if (IsMarked(holder.Value(r, Mark)))
            sum += NumberOrZero(holder.Value(r, column));
    }
    return sum;
}

void UpdateLineValue(zk::XArray& holder, int row)
{
    for (int c : {int(Quantity), int(Rate)}) {
        const QVariant v = holder.Value(row, c);
        // Blank cells are filled with 0 in the grid itself. Other content that can't be read as a
        // number stays visible and merely counts as 0 in the product, so 2.5 times 40 gives 100,
        // and an unreadable rate gives 0.
        if (v.isNull() || v.toString().isEmpty())
            holder.SetValue(row, c, 0.0);
    }
    holder.SetValue(row, Value, NumberOrZero(holder.Value(row, Quantity)) * NumberOrZero(holder.Value(row, Rate)));
}

void FlipMark(zk::XArray& holder, int row)
{
    holder.SetValue(row, Mark, IsMarked(holder.Value(row, Mark)) ? 0 : 1);
}

namespace {

// Copies the named fields of every record into the holder (rows from 0),
// trimming texts; Quantity and Rate columns read 0 when Null.
void fillHolder(zk::XArray& holder, const zk::Recordset& rs, const QStringList& fields)
{
    holder.Clear();
    // Rows run from 0 to the record count minus 1. The position of a name in the field list
    // decides its column, and the other functions find cells by the shared column constants, so
    // the lists and the constants must change together.
    holder.ReDim(0, rs.recordCount() - 1, 0, int(fields.size()) - 1);
    int row = 0;
    // Moving through the records changes the recordset's position, so a copy is walked and the
    // caller's const one is left alone.
    zk::Recordset r = rs;
    for (r.moveFirst(); !r.eof(); r.moveNext(), ++row) {
        for (int c = 0; c < fields.size(); ++c) {
            QVariant v = r.value(fields[c]);
            if (v.typeId() == QMetaType::QString)
                v = v.toString().trimmed();
            if (v.isNull() && (fields[c].endsWith(QLatin1String("Qty")) || fields[c].endsWith(QLatin1String("Rate"))))
                v = 0.0;
            holder.SetValue(row, c, v);
        }
    }
    holder.ReBind();
}

}  // namespace

void LoadComponentLines(const QString& productId, zk::XArray& holder)
{
    // The constant 1 in selc lands in the mark column, so every stored line starts out marked.
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT *, 1 AS selc, 'E' AS edi FROM ComponentValue WHERE PictId = ?"), {productId});
    fillHolder(holder, rs,
               {QStringLiteral("selc"), QStringLiteral("LineId"), QStringLiteral("ComponentName"),
                QStringLiteral("ComponentQty"), QStringLiteral("ComponentRate"), QStringLiteral("ComponentValue"),
                QStringLiteral("edi"), QStringLiteral("ComponentId")});
}

int LoadLotLines(const QString& productId, zk::XArray& holder)
{
    // The description comes from LotMaster; through the inner join, a LotValue row whose lot has
    // no LotMaster row is not loaded.
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT 'E' AS edval, 1 AS sesl, LotMaster.LotId, LotMaster.Description, LotValue.PictId, "
                       "LotValue.LotQty, LotValue.LotRate, LotValue.LotValue "
                       "FROM LotMaster INNER JOIN LotValue ON LotMaster.LotId = LotValue.LotId "
                       "WHERE LotValue.PictId = ?"),
        {productId});
    fillHolder(holder, rs,
               {QStringLiteral("sesl"), QStringLiteral("LotId"), QStringLiteral("Description"),
                QStringLiteral("LotQty"), QStringLiteral("LotRate"), QStringLiteral("LotValue"),
                QStringLiteral("edval")});
    return rs.recordCount();
}

void SaveComponentLines(const QString& productId, const zk::XArray& holder)
{
    try {
        zk::Transaction tx(DbConnection);
        // The product's lines are replaced as a whole: all old rows go, then the marked ones are
        // inserted. Unmarking a row and saving thus removes it from the table. Delete and inserts
        // share one transaction, committed after the last insert.
        DbConnection.execute(QStringLiteral("DELETE FROM ComponentValue WHERE PictId = ?"), {productId});
        for (int r = holder.LowerBound(1); r <= holder.UpperBound(1); ++r) {
            const QString name = holder.Value(r, Name).toString();
            const double componentId = NumberOrZero(holder.Value(r, ComponentId));
            // A marked row also needs a name and a nonzero component id to be stored; otherwise it
            // is skipped without a message.
            if (!IsMarked(holder.Value(r, Mark)) || name.isEmpty() || componentId == 0)
                continue;
            DbConnection.execute(
                QStringLiteral("INSERT INTO ComponentValue (PictId, ComponentName, ComponentQty, ComponentRate, "
                               "ComponentValue, ComponentId) VALUES (?, ?, ?, ?, ?, ?)"),
                {productId, name, NumberOrZero(holder.Value(r, Quantity)), NumberOrZero(holder.Value(r, Rate)),
                 NumberOrZero(holder.Value(r, Value)), qint64(componentId)});
        }
        tx.commit();
    } catch (...) {
        // Errors end in ReportError, and there is no return value to tell the caller that the
        // lines were not stored.
        ReportError(QString(), false);
    }
}

void SaveLotLines(const QString& productId, const zk::XArray& holder)
{
    try {
        zk::Transaction tx(DbConnection);
        DbConnection.execute(QStringLiteral("DELETE FROM LotValue WHERE PictId = ?"), {productId});
        for (int r = holder.LowerBound(1); r <= holder.UpperBound(1); ++r) {
            // The mark alone decides here; SaveComponentLines also asks for a name and an id.
            if (!IsMarked(holder.Value(r, Mark)))
                continue;
            DbConnection.execute(
                QStringLiteral("INSERT INTO LotValue (PictId, LotId, LotQty, LotRate, LotValue) VALUES (?, ?, ?, ?, ?)"),
                {productId, qint64(NumberOrZero(holder.Value(r, Id))), NumberOrZero(holder.Value(r, Quantity)),
                 NumberOrZero(holder.Value(r, Rate)), NumberOrZero(holder.Value(r, Value))});
        }
        tx.commit();
    } catch (...) {
        ReportError(QString(), false);
    }
}

}  // namespace CostLines

// ---------------------------------------------------------------- record

namespace CostRecord {

std::optional<CostSheet::Record> Load(const QString& productId)
{
    const zk::Recordset rs =
        DbConnection.query(QStringLiteral("SELECT * FROM CostInfo WHERE PictId = ?"), {productId});
    if (rs.eof())
        return std::nullopt;
    CostSheet::Record r;
    r.making = rs.number(QStringLiteral("MakingCh"));
    r.other = rs.number(QStringLiteral("OtherCh"));
    r.rawTotal = rs.number(QStringLiteral("TotPrice"));
    r.lotTotal = rs.number(QStringLiteral("TotValue"));
    r.totalCost = rs.number(QStringLiteral("TotCost"));
    r.marginOpt = int(rs.integer(QStringLiteral("MarginOpt")));
    // Kept as a variant so that a null percentage stays distinct from 0; CostSheet::load shows it
    // as empty text.
    r.percent = rs.value(QStringLiteral("PercentMarzin"));
    r.profitMargin = rs.number(QStringLiteral("ProfitMargin"));
    r.sellingPrice = rs.number(QStringLiteral("TotSellingPrice"));
    return r;
}

void Save(const QString& productId, const CostSheet::Record& r)
{
    // The order must match the placeholders of both statements below. The product id stands last
    // because it fills the WHERE of the UPDATE and the final column of the INSERT.
    const zk::Params values{r.making, r.other, r.rawTotal, r.lotTotal, r.totalCost, r.marginOpt,
                            r.percent, r.profitMargin, r.sellingPrice, productId};
    const bool exists =
        !DbConnection.query(QStringLiteral("SELECT 1 FROM CostInfo WHERE PictId = ?"), {productId}).isEmpty();
    if (exists) {
        DbConnection.execute(QStringLiteral("UPDATE CostInfo SET MakingCh = ?, OtherCh = ?, TotPrice = ?, "
                                            "TotValue = ?, TotCost = ?, MarginOpt = ?, PercentMarzin = ?, "
                                            "ProfitMargin = ?, TotSellingPrice = ? WHERE PictId = ?"),
                             values);
    } else {
        DbConnection.execute(QStringLiteral("INSERT INTO CostInfo (MakingCh, OtherCh, TotPrice, TotValue, TotCost, "
                                            "MarginOpt, PercentMarzin, ProfitMargin, TotSellingPrice, PictId) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             values);
    }
    // Repeats the total cost and selling price in the picture's own row; the GoldInfo update below
    // reads the price from there.
    DbConnection.execute(QStringLiteral("UPDATE tblPictures SET GValue = ?, PriceInd = ? WHERE IDPict = ?"),
                         {r.totalCost, r.sellingPrice, productId});
    // Must run after the two writes above, since it copies the new values out of tblPictures and
    // CostInfo. A product without a GoldInfo row is left without one.
    DbConnection.execute(QStringLiteral(
        "UPDATE GoldInfo SET GoldW = p.PriceInd, MakingCh = c.MakingCh, OtherCh = c.OtherCh, TotValue = c.TotValue "
        "FROM tblPictures p, CostInfo c WHERE c.PictId = GoldInfo.PictId AND p.IDPict = c.PictId AND p.IDPict = ?"),
                         {productId});
}

}  // namespace CostRecord
