#include "catalogue/CurrencyChange.h"

#include "catalogue/ProductUpkeep.h"
#include "catalogue/ProductUpkeepDetail.h"
#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Database.h"

namespace CurrencyChange {

std::optional<Change> Last()
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral(
        "SELECT UpdateDate, OldCurrency, NewCurrency, VarOperator, ExchangeRate FROM TblUpdateCurrencyRate "
        "ORDER BY Id DESC LIMIT 1"));
    if (rs.eof())
        return std::nullopt;
    Change c;
    c.newCurrency = rs.text(QStringLiteral("NewCurrency"));
    c.divide = rs.flag(QStringLiteral("VarOperator"));
    c.rate = rs.number(QStringLiteral("ExchangeRate"));
    return c;
}

bool Apply(const QString& oldCurrency, const QString& newCurrency, bool divide, double rate)
{
    const QString previousSymbol = CurrencySymbol;
    try {
        zk::Transaction tx(DbConnection);
        DbConnection.execute(QStringLiteral("INSERT INTO TblUpdateCurrencyRate (OldCurrency, NewCurrency, VarOperator, "
                                            "ExchangeRate) VALUES (?, ?, ?, ?)"),
                             {oldCurrency, newCurrency, divide, rate});
        DbConnection.execute(QStringLiteral("UPDATE Person SET RepAdd2 = ?"), {newCurrency});
        DbConnection.execute(QStringLiteral("UPDATE [Default] SET currencysymbol = ?"), {newCurrency});
        CurrencySymbol = newCurrency;
        // Prices are stored to the cent, as they are shown. In one pass over
        // the rows: the converted list price, the discount dropped where it
        // would exceed it, and the net price from the two.
        const QString main = divide
            ? QStringLiteral("(CASE WHEN MainPrice > 0 THEN round(MainPrice / ?1, 2) ELSE MainPrice END)")
            : QStringLiteral("(CASE WHEN MainPrice > 0 THEN round(MainPrice * ?1, 2) ELSE MainPrice END)");
        const QString discount = QStringLiteral("(CASE WHEN ") + main
            + QStringLiteral(" - Discount < 0 THEN 0 ELSE Discount END)");
        for (const char* table : {"tblPictures", "AlbumItem"})
            DbConnection.execute(QStringLiteral("UPDATE ") + QLatin1String(table) + QStringLiteral(" SET MainPrice = ")
                                     + main + QStringLiteral(", Discount = ") + discount
                                     + QStringLiteral(", PriceInd = round(") + main + QStringLiteral(" - ") + discount
                                     + QStringLiteral(", 2)"),
                                 {rate});
        if (!ProductUpkeepDetail::UpdateAllContentsInTransaction()) {   // reported there; everything rolls back
            CurrencySymbol = previousSymbol;
            return false;
        }
        tx.commit();
        return true;
    } catch (...) {
        CurrencySymbol = previousSymbol;
        ReportError(QString(), false);
        return false;
    }
}

}  // namespace CurrencyChange
