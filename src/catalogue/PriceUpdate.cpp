#include "catalogue/PriceUpdate.h"

#include "catalogue/NumberFormat.h"
#include "catalogue/ProductUpkeep.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QSet>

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

double ChangedPrice(double price, double factor)
{
    return NumberFormat::Round(price + price * factor, 2);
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

void Apply(double percent, Direction direction, const QStringList& productIds)
{
    if (!PercentAllowed(percent, direction))
        zk::throwRuntimeError(zk::RuntimeError::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("UPDATE CostInfo SET PercentMarzin = 0 WHERE PercentMarzin IS NULL OR PercentMarzin < 0"));
    if (direction == Direction::None) {
        DbConnection.execute(QStringLiteral("UPDATE CostInfo SET TotSellingPrice = TotCost + ProfitMargin WHERE MarginOpt = 0"));
        // A cost sheet nobody filled in (every amount still 0 or blank) is
        // not a price: the product keeps the one it has.
        const QString apply = QStringLiteral(
            "UPDATE tblPictures SET GValue = CostInfo.TotCost, PriceInd = CostInfo.TotSellingPrice FROM CostInfo "
            "WHERE CostInfo.PictId = tblPictures.IDPict AND tblPictures.IDPict = ? "
            "AND NOT (ifnull(CostInfo.TotCost, 0) = 0 AND ifnull(CostInfo.ProfitMargin, 0) = 0 "
            "AND ifnull(CostInfo.TotSellingPrice, 0) = 0)");
        for (const QString& id : productIds)
            DbConnection.execute(apply, {id});
    } else {
        const QDate today = QDate::currentDate();
        // Prices are stored to the cent, as they are shown.
        const double factor = direction == Direction::Increase ? percent / 100.0 : -percent / 100.0;
        for (const QString& id : productIds) {
            const QVariant net = DbConnection.scalar(QStringLiteral("SELECT PriceInd FROM tblPictures WHERE IDPict = ?"), {id});
            const QVariant changed = net.isNull() ? QVariant() : QVariant(ChangedPrice(net.toDouble(), factor));
            DbConnection.execute(QStringLiteral("UPDATE tblPictures SET DateInDB = ?, PriceInd = ? WHERE IDPict = ?"),
                                 {today, changed, id});
        }
    }
    QSet<QString> done;
    for (const QString& id : productIds) {
        if (done.contains(id.toLower()))
            continue;
        done.insert(id.toLower());
        DbConnection.execute(
            QStringLiteral("UPDATE tblPictures SET MainPrice = round(PriceInd + Discount, 2) WHERE IDPict = ?"), {id});
    }
    PropagateProductChanges(productIds);
    tx.commit();
}

}  // namespace PriceUpdate
