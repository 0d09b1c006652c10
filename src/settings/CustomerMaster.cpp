/*
 * Reads and writes customer records and keeps their names unique. Insert and update share one
 * field list and one duplicate check, and each runs its check and its write in the same
 * transaction. A refused name raises an error before the write statement is reached.
 */
#include "settings/CustomerMaster.h"

#include "core/DataHelpers.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"

namespace CustomerStore {

namespace {

// The order must match the columns of both statements below. UpdateCustomer appends the id for its
// where clause.
QVariantList fieldValues(const Customer& c)
{
    return {RemoveControlCharacters(c.name), c.addLine1, c.addLine2, c.city, c.phone, c.fax, c.email, c.country, c.zip, c.comments};
}

// The customer's own row is exempt by its id, so saving a customer under its present name is not
// refused.
void refuseDuplicate(const Customer& c)
{
    if (NameTaken(c.name, c.id))
        throw zk::AppError(3022, zk::kDatabaseSource,
                           QStringLiteral("A customer named '%1' already exists.").arg(c.name.trimmed()));
}

}  // namespace

bool LoadCustomer(qint64 id, Customer& c)
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select * from CustomerMast where CustomerId = ?"), {id});
    if (rs.isEmpty())
        return false;
    // The record is touched after the row is found, so a false result leaves the caller's values
    // as they were.
    c.id = id;
    c.name = rs.text(QStringLiteral("CustomerName"));
    c.addLine1 = rs.text(QStringLiteral("AddLine1"));
    c.addLine2 = rs.text(QStringLiteral("AddLine2"));
    c.city = rs.text(QStringLiteral("City"));
    c.country = rs.text(QStringLiteral("Country"));
    c.zip = rs.text(QStringLiteral("Zip"));
    c.phone = rs.text(QStringLiteral("Phone"));
    c.fax = rs.text(QStringLiteral("Fax"));
    c.email = rs.text(QStringLiteral("Email"));
    c.comments = rs.text(QStringLiteral("Comments"));
    return true;
}

bool NameTaken(const QString& name, qint64 exceptId)
{
    // Letter case is compared by Qt's case folding, which covers more than ASCII.
    const QString wanted = RemoveControlCharacters(name).trimmed().toCaseFolded();
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select CustomerId, CustomerName from CustomerMast"));
    for (const QVariantList& row : rs.rows()) {
        if (row.value(0).toLongLong() != exceptId && row.value(1).toString().trimmed().toCaseFolded() == wanted)
            return true;
    }
    return false;
}

qint64 InsertCustomer(const Customer& c)
{
    zk::Transaction tx(DbConnection);
    Customer added = c;
    // An id left over from an earlier load would exempt that customer's row from the duplicate
    // check.
    added.id = 0;
    refuseDuplicate(added);
    DbConnection.execute(QStringLiteral("insert into CustomerMast (CustomerName, AddLine1, AddLine2, City, Phone, Fax, "
                                        "Email, Country, Zip, Comments) values (?,?,?,?,?,?,?,?,?,?)"),
                         fieldValues(c));
    const qint64 id = DbConnection.lastInsertId();
    tx.commit();
    return id;
}

void UpdateCustomer(const Customer& c)
{
    zk::Transaction tx(DbConnection);
    refuseDuplicate(c);
    QVariantList values = fieldValues(c);
    values << c.id;
    DbConnection.execute(QStringLiteral("update CustomerMast set CustomerName = ?, AddLine1 = ?, AddLine2 = ?, City = ?, "
                                        "Phone = ?, Fax = ?, Email = ?, Country = ?, Zip = ?, Comments = ? "
                                        "where CustomerId = ?"),
                         values);
    tx.commit();
}

bool HasOffers(qint64 id)
{
    return !DbConnection.query(QStringLiteral("select OfferId from OfferDetail where CustomerId = ? limit 1"), {id}).isEmpty();
}

void DeleteCustomer(qint64 id)
{
    DbConnection.execute(QStringLiteral("delete from CustomerMast where CustomerId = ?"), {id});
}

// Compares with '0' to '9' instead of asking for any Unicode digit. "+49 (30) 12-34" gives
// "49301234", and a text without digits gives an empty one.
QString DigitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

}  // namespace CustomerStore
