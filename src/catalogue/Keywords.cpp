/*
 * Reads and writes the keyword master list and the tags that tie keywords to products, on the
 * shared DbConnection. Saving does not check for a name already in use: a caller that wants names
 * to differ asks KeywordNameTaken first and then calls StoreKeyword.
 */
#include "catalogue/Keywords.h"

#include "core/DataHelpers.h"
#include "core/SharedState.h"
#include "platform/Database.h"

QList<KeywordRow> AllKeywords()
{
    QList<KeywordRow> out;
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select KeywordId, KeywordName from TblKeyword order by KeywordName COLLATE LOCALIZED"));
    for (; !rs.eof(); rs.moveNext())
        out.append({int(rs.integer(QStringLiteral("KeywordId"))), rs.text(QStringLiteral("KeywordName")).trimmed()});
    return out;
}

bool KeywordNameTaken(const QString& name, int exceptId)
{
    // Folding here in Qt covers accented letters too, so "É" matches "é". Leaving out exceptId
    // lets a keyword be renamed to its own name in other letter case.
    const QString wanted = RemoveControlCharacters(name).toCaseFolded();
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select KeywordName from TblKeyword where KeywordId <> ?"), {exceptId});
    for (; !rs.eof(); rs.moveNext()) {
        if (rs.text(QStringLiteral("KeywordName")).toCaseFolded() == wanted) return true;
    }
    return false;
}

int StoreKeyword(int id, const QString& typedName)
{
    const QString name = RemoveControlCharacters(typedName);
    zk::Transaction tx(DbConnection);
    if (id != 0) {
        DbConnection.execute(QStringLiteral("update TblKeyword set KeywordName = ? where KeywordId = ?"), {name, id});
    } else {
        DbConnection.execute(QStringLiteral("insert into TblKeyword (KeywordName) values (?)"), {name});
        // Read right after the insert, before another insert on this connection can replace the
        // value.
        id = int(DbConnection.lastInsertId());
    }
    tx.commit();
    return id;
}

void RemoveKeyword(int id)
{
    DbConnection.execute(QStringLiteral("delete from TblKeyword where KeywordId = ?"), {id});
}

void StoreProductKeywords(const QString& productId, const QList<int>& keywordIds)
{
    zk::Transaction tx(DbConnection);
    // With an empty list only this delete runs, and the product ends up with no keywords.
    DbConnection.execute(QStringLiteral("delete from TblProductKeyword where ProductID = ?"), {productId});
    for (int id : keywordIds)
        DbConnection.execute(QStringLiteral("insert into TblProductKeyword (ProductID, KeywordId) values (?, ?)"),
                             {productId, id});
    tx.commit();
}
