/*
 * Reads the newest row of the currency history and converts the prices of album items and products
 * to another currency. A conversion runs in one transaction: the history row and the symbol first,
 * then the album items in a single UPDATE, then the products through the ProductUpkeepDetail walk,
 * which receives the same price expressions as hooks. CurrencySymbol changes along with the tables
 * but lies outside the transaction, so both failure paths put it back by hand.
 */
#include "catalogue/CurrencyChange.h"

#include "catalogue/ProductUpkeep.h"
#include "catalogue/ProductUpkeepDetail.h"
#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"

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
    // Kept because a rollback restores the tables only, not this variable.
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
        // would exceed it, and the net price from the two. `row` is the
        // prefix of the columns.
        const auto main = [divide](const QString& row) {
            // The numbered ?1 lets one bound rate serve every copy of the expression. With divide
            // set and a rate of 4, a list price of 100 becomes 25.
            return QStringLiteral("(CASE WHEN %1MainPrice > 0 THEN round(%1MainPrice %2 ?1, 2) ELSE %1MainPrice END)")
                .arg(row, divide ? QStringLiteral("/") : QStringLiteral("*"));
        };
        const auto discount = [&main](const QString& row) {
            return QStringLiteral("(CASE WHEN ") + main(row) + QStringLiteral(" - %1Discount < 0 THEN 0 ELSE %1Discount END)")
                .arg(row);
        };
        // The right-hand sides read the row's old values, so repeating main() does not convert
        // twice. For the new list price of 25, a discount of 10 stays and gives a net price of 15;
        // a discount of 30 becomes 0 and the net price is 25.
        DbConnection.execute(QStringLiteral("UPDATE AlbumItem SET MainPrice = ") + main(QString())
                                 + QStringLiteral(", Discount = ") + discount(QString())
                                 + QStringLiteral(", PriceInd = round(") + main(QString()) + QStringLiteral(" - ")
                                 + discount(QString()) + QStringLiteral(", 2)"),
                             {rate});
        // The products' prices, from the same expressions, are written with
        // their texts by the walk below (each row rewritten once).
        const QString p = QStringLiteral("p.");
        ProductUpkeepDetail::ProductEdit edit;
        edit.readColumns = QStringLiteral(", ") + main(p) + QStringLiteral(" AS EditMainPrice, ") + discount(p)
            + QStringLiteral(" AS EditDiscount, round(") + main(p) + QStringLiteral(" - ") + discount(p)
            + QStringLiteral(", 2) AS EditPriceInd");
        edit.readParams = {rate};
        // Filled by edit.apply and read by edit.bind, so apply has to run before the first row is
        // bound.
        int priceColumn = -1, mainColumn = -1, discountColumn = -1;
        edit.apply = [&](const QStringList& fields, QVector<QVariantList>& rows) {
            const int shownPrice = ProductUpkeepDetail::EditField(fields, "PriceInd");
            priceColumn = ProductUpkeepDetail::EditField(fields, "EditPriceInd");
            mainColumn = ProductUpkeepDetail::EditField(fields, "EditMainPrice");
            discountColumn = ProductUpkeepDetail::EditField(fields, "EditDiscount");
            // The converted net price replaces the stored one in the rows read, so a text made
            // from that field afterwards carries the new price.
            for (QVariantList& row : rows)
                row[shownPrice] = row.at(priceColumn);
        };
        edit.sets = QStringLiteral("MainPrice = ?4, Discount = ?5, PriceInd = ?6, "
                                   "CoName = ifnull(ItemCode, '') || '-' || ifnull(ItemName, '')");
        edit.bind = [&](const QVariantList& row, zk::RepeatedStatement& write) {
            // The numbers must match the placeholders ?4 to ?6 in edit.sets.
            write.bind(4, row.at(mainColumn));
            write.bind(5, row.at(discountColumn));
            write.bind(6, row.at(priceColumn));
        };
        if (!ProductUpkeepDetail::UpdateAllContentsInTransaction(&edit)) {   // reported there; everything rolls back
            CurrencySymbol = previousSymbol;
            return false;
        }
        tx.commit();
        return true;
    } catch (...) {
        // The transaction object is already gone here: leaving the try block destroyed it
        // uncommitted.
        CurrencySymbol = previousSymbol;
        ReportError(QString(), false);
        return false;
    }
}

}  // namespace CurrencyChange
