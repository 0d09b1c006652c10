#include "catalogue/PriceUpdate.h"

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

bool CodeListed(const QString& code, const QStringList& listedCodes)
{
    if (code.startsWith(QLatin1String("--")))
        return false;
    for (const QString& c : listedCodes)
        if (c.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Apply(double percent, Direction direction, const QStringList& productIds)
{
    if (direction == Direction::None)
        zk::throwRuntimeError(zk::RuntimeError::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("UPDATE CostInfo SET PercentMarzin = 0 WHERE PercentMarzin IS NULL OR PercentMarzin < 0"));
    const QDate today = QDate::currentDate();
    const QString change = direction == Direction::Increase
        ? QStringLiteral("UPDATE tblPictures SET DateInDB = ?, PriceInd = PriceInd + (PriceInd * ? / 100) WHERE IDPict = ?")
        : QStringLiteral("UPDATE tblPictures SET DateInDB = ?, PriceInd = PriceInd - (PriceInd * ? / 100) WHERE IDPict = ?");
    for (const QString& id : productIds)
        DbConnection.execute(change, {today, percent, id});
    QSet<QString> done;
    for (const QString& id : productIds) {
        if (done.contains(id.toLower()))
            continue;
        done.insert(id.toLower());
        DbConnection.execute(QStringLiteral("UPDATE tblPictures SET MainPrice = PriceInd + Discount WHERE IDPict = ?"),
                             {id});
    }
    PropagateProductChanges(productIds);
    tx.commit();
}

}  // namespace PriceUpdate
