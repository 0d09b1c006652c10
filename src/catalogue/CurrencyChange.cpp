#include "catalogue/CurrencyChange.h"

#include "catalogue/ProductUpkeep.h"
#include "core/ErrModule.h"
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
        for (const char* table : {"tblPictures", "AlbumItem"}) {
            const QString t = QString::fromLatin1(table);
            // Prices are stored to the cent, as they are shown.
            DbConnection.execute(
                divide ? QStringLiteral("UPDATE %1 SET MainPrice = round(MainPrice / ?, 2) WHERE MainPrice > 0").arg(t)
                       : QStringLiteral("UPDATE %1 SET MainPrice = round(MainPrice * ?, 2) WHERE MainPrice > 0").arg(t),
                {rate});
            DbConnection.execute(QStringLiteral("UPDATE %1 SET Discount = 0 WHERE MainPrice - Discount < 0").arg(t));
            DbConnection.execute(QStringLiteral("UPDATE %1 SET PriceInd = round(MainPrice - Discount, 2)").arg(t));
        }
        if (!UpdateAllContents()) {   // reported there; everything rolls back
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
