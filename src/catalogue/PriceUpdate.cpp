#include "catalogue/PriceUpdate.h"

#include "catalogue/NumberFormat.h"
#include "catalogue/ProductUpkeep.h"
#include "catalogue/ProductUpkeepDetail.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QDate>
#include <QHash>

#include <algorithm>

#include <sqlite3.h>

namespace PriceUpdate {

QString ProductQuery(Filter filter, const QString& categoryId, const QDate& upTo, const QString& orderBy,
                     zk::Params& params)
{
    QString sql = QStringLiteral("SELECT IDPict, ItemCode, ItemName FROM tblCategories INNER JOIN tblPictures "
                                 "ON tblCategories.IDCat = tblPictures.CatId WHERE Flag = 0 ");
    params.clear();
    if (filter == Filter::Category) {
        sql += QStringLiteral(" AND tblCategories.IDCat = ?");
        params << categoryId;
    } else if (filter == Filter::Supplements) {
        sql += QStringLiteral(" AND datevalue(tblPictures.DateInDB) <= ?");
        params << upTo;
    }
    return sql + QLatin1Char(' ') + orderBy;
}

bool CodeListed(const QString& code, const QStringList& listedCodes)
{
    if (code.startsWith(QLatin1String("--")))
        return false;
    for (const QString& c : listedCodes)
        if (c.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool PercentAllowed(double percent, Direction direction)
{
    return !(direction == Direction::Decrease && percent > 100);
}

namespace {

// centround(x): x rounded to the cent as prices are shown (Null stays Null).
void centRound(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_TEXT:
        sqlite3_result_double(ctx, NumberFormat::Round(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).toDouble(), 2));
        return;
    default:
        sqlite3_result_double(ctx, NumberFormat::Round(sqlite3_value_double(argv[0]), 2));
    }
}

void registerCentRound()
{
    sqlite3_create_function_v2(DbConnection.handle(), "centround", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               centRound, nullptr, nullptr, nullptr);
}

// The whole update of products listed once each: the statement's change of
// each product (its own expressions, read beside the detail columns, so the
// very values) written with the product's texts in one write of its row.
// False, with all of it undone, when anything fails: the caller then goes the
// long way (change, then propagation with its own handling of a failure).
bool changedWithTexts(const QStringList& productIds, double factor)
{
    ProductUpkeepDetail::ProductEdit edit;
    edit.readColumns = QStringLiteral(
        ", centround(p.PriceInd + p.PriceInd * ?1) AS EditPriceInd, "
        "round(centround(p.PriceInd + p.PriceInd * ?1) + p.Discount, 2) AS EditMainPrice");
    edit.readParams = {factor};
    int newPriceColumn = -1, newMainColumn = -1;
    edit.apply = [&](const QStringList& fields, QVector<QVariantList>& rows) {
        const int priceColumn = ProductUpkeepDetail::EditField(fields, "PriceInd");
        newPriceColumn = ProductUpkeepDetail::EditField(fields, "EditPriceInd");
        newMainColumn = ProductUpkeepDetail::EditField(fields, "EditMainPrice");
        for (QVariantList& row : rows)
            row[priceColumn] = row.at(newPriceColumn);
    };
    // Today as a bound date is written (its text made once, not per row).
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    // Bound values only: a function call in the write would make SQLite keep
    // a statement journal for each row.
    edit.sets = QStringLiteral("DateInDB = ?4, PriceInd = ?5, MainPrice = ?6, "
                               "CoName = ifnull(ItemCode, '') || '-' || ifnull(ItemName, '')");
    edit.bind = [&](const QVariantList& row, zk::RepeatedStatement& write) {
        write.bindText(4, today);
        write.bind(5, row.at(newPriceColumn));
        write.bind(6, row.at(newMainColumn));
    };
    try {
        zk::Transaction tx(DbConnection);
        DbConnection.execute(QStringLiteral(
            "UPDATE CostInfo SET PercentMarzin = 0 WHERE PercentMarzin IS NULL OR PercentMarzin < 0"));
        ProductUpkeepDetail::FillIdSet(productIds);
        ProductUpkeepDetail::PropagateIdSetOrThrow({}, &edit);
        tx.commit();
        return true;
    } catch (...) {
        return false;   // rolled back as it leaves
    }
}

}  // namespace

void Apply(double percent, Direction direction, const QStringList& productIds)
{
    if (!PercentAllowed(percent, direction))
        zk::throwRuntimeError(zk::RuntimeError::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    // Prices are stored to the cent, as they are shown.
    const double factor = direction == Direction::Increase ? percent / 100.0 : -percent / 100.0;
    // A product listed n times changes n times, each time from the price of
    // the moment: pass k changes the products listed more than k times.
    QHash<QString, int> times;
    times.reserve(productIds.size());
    int passes = 0;
    for (const QString& id : productIds)
        passes = std::max(passes, ++times[id.toLower()]);
    if (direction != Direction::None) {
        registerCentRound();
        // Products listed once each (none blank) change with their texts.
        if (passes == 1 && !productIds.contains(QString()) && changedWithTexts(productIds, factor))
            return;
    }
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("UPDATE CostInfo SET PercentMarzin = 0 WHERE PercentMarzin IS NULL OR PercentMarzin < 0"));
    // Every step runs once over the chosen products.
    const QString chosen = ProductUpkeepDetail::FillIdSet(productIds);
    // Whether the id set still holds every chosen product at the end: not when
    // a product is listed twice (a later pass fills it with the products
    // listed more often).
    bool setHoldsChosen = true;
    if (direction == Direction::None) {
        DbConnection.execute(QStringLiteral("UPDATE CostInfo SET TotSellingPrice = TotCost + ProfitMargin WHERE MarginOpt = 0"));
        // A cost sheet nobody filled in (every amount still 0 or blank) is
        // not a price: the product keeps the one it has.
        DbConnection.execute(QStringLiteral(
            "UPDATE tblPictures SET GValue = CostInfo.TotCost, PriceInd = CostInfo.TotSellingPrice FROM CostInfo "
            "WHERE CostInfo.PictId = tblPictures.IDPict AND tblPictures.IDPict") + chosen + QStringLiteral(
            " AND NOT (ifnull(CostInfo.TotCost, 0) = 0 AND ifnull(CostInfo.ProfitMargin, 0) = 0 "
            "AND ifnull(CostInfo.TotSellingPrice, 0) = 0)"));
        DbConnection.execute(QStringLiteral("UPDATE tblPictures SET MainPrice = round(PriceInd + Discount, 2) WHERE IDPict")
                             + chosen);
    } else {
        // Each pass sets the net price and the list price that follows from it.
        const QString change = QStringLiteral(
            "UPDATE tblPictures SET DateInDB = ?1, PriceInd = centround(PriceInd + PriceInd * ?2), "
            "MainPrice = round(centround(PriceInd + PriceInd * ?2) + Discount, 2) WHERE IDPict");
        setHoldsChosen = passes <= 1;
        for (int pass = 0; pass < passes; ++pass) {
            QStringList listed;
            for (auto it = times.cbegin(); it != times.cend(); ++it)
                if (it.value() > pass)
                    listed << it.key();
            DbConnection.execute(change + (pass == 0 ? chosen : ProductUpkeepDetail::FillIdSet(listed)),
                                 {QDate::currentDate(), factor});
        }
    }
    PropagateProductChanges(productIds, setHoldsChosen);
    tx.commit();
}

}  // namespace PriceUpdate
