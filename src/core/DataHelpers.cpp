/*
 * Prepares values and names for SQL and runs a few small queries on DbConnection. Values are
 * bound, while table and column names, which cannot be bound, pass through checkedName before they
 * are put into a statement. NextCounterId also relies on NullToDefault to read a blank counter as
 * zero.
 */
#include "core/DataHelpers.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QRegularExpression>

namespace {
// Table and column names come from the caller's code; anything else is refused.
QString checkedName(const QString& name)
{
    // The brackets allow a space in a name; the pattern admits no bracket, so a name cannot end
    // its own quoting.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*$"));
    if (!ok.match(name).hasMatch())
        throw zk::AppError(3001, zk::kDatabaseSource, QStringLiteral("Invalid argument: %1").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}
}  // namespace

QString QuoteSql(const QVariant& value)
{
    try {
        QString text = value.isNull() ? QString() : value.toString();
        // Doubling keeps the quote inside the literal: it's becomes 'it''s'.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

QVariant NullToDefault(const QVariant& value, const QString& defaultValue)
{
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        return QVariant(defaultValue);
    return value;
}

int LookupValue(const QString& table, const QString& field, const QString& value)
{
    // With an empty field or value the result is the size of the table, so a count above zero does
    // not then mean a match.
    if (!field.isEmpty() && !value.isEmpty()) {
        return DbConnection
            .scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(checkedName(table), checkedName(field)), {value})
            .toInt();
    }
    return DbConnection.scalar(QStringLiteral("select count(*) from %1").arg(checkedName(table))).toInt();
}

QString NextCounterId(const QString& column)
{
    const QString col = checkedName(column);
    // Reading and raising the counter share one transaction and are committed together. A stored 7
    // returns dc7 and leaves 8; an empty table, a blank or a zero returns dc1 and leaves 2.
    zk::Transaction tx(DbConnection);
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select %1 from Label").arg(col));
    qint64 number = 1;
    if (rs.isEmpty()) {
        DbConnection.execute(QStringLiteral("insert into Label(%1) values (2)").arg(col));
    } else {
        const QVariant v = NullToDefault(rs.value(0), QStringLiteral("0"));
        const double n = v.typeId() == QMetaType::QString ? zk::JetVal(v.toString()) : v.toDouble();
        number = n == 0 ? 1 : qint64(n);
        DbConnection.execute(QStringLiteral("update Label set %1 = ?").arg(col), {number + 1});
    }
    tx.commit();
    return QStringLiteral("dc") + QString::number(number);
}

bool ProductExists(const QString& productKey)
{
    return !DbConnection.query(QStringLiteral("select IDPict from tblPictures where IDPict = ? limit 1"), {productKey}).isEmpty();
}

QString RemoveControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Nothing is put in place of a removed character: "Red", a tab and "Blue" become "RedBlue".
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control)
            out.append(c);
    return out;
}
