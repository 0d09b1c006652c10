#include "core/SearchIndex.h"

#include "platform/Database.h"

#include <QStringList>

namespace zk {

QString SearchIndexBodySql(const QString& alias)
{
    static const char* const kColumns[] = {"Comments", "Properties", "ItemCode", "ItemName", "Dimension",
                                           "AddInfo1", "AddInfo2", "AddInfo3", "AddInfo4", "AddInfo5",
                                           "Notes",    "Remember",   "CheckList", "RevNotes", "Memo"};
    QStringList parts;
    for (const char* c : kColumns)
        parts << QStringLiteral("coalesce(%1.[%2], '')").arg(alias, QLatin1String(c));
    return QStringLiteral("foldcase(") + parts.join(QStringLiteral(" || char(10) || ")) + QLatin1Char(')');
}

int StaleSearchProducts(Connection& db)
{
    if (db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'SearchStale'")).isEmpty())
        return 0;
    return db.scalar(QStringLiteral("SELECT count(*) FROM SearchStale")).toInt();
}

void CatchUpSearchIndex(Connection& db)
{
    if (StaleSearchProducts(db) == 0)
        return;
    Transaction tx(db);
    const QString stale = QStringLiteral(" IN (SELECT IDPict FROM SearchStale)");
    // A renamed product is stale under both names: the old key goes, the
    // product is indexed under the new one.
    db.execute(QStringLiteral("DELETE FROM SearchText WHERE rowid IN (SELECT KeyId FROM SearchKey WHERE IDPict")
               + stale + QLatin1Char(')'));
    db.execute(QStringLiteral("DELETE FROM SearchKey WHERE IDPict") + stale);
    db.execute(QStringLiteral("INSERT INTO SearchKey (IDPict) SELECT IDPict FROM tblPictures WHERE IDPict") + stale);
    db.execute(QStringLiteral("INSERT INTO SearchText (rowid, body) SELECT k.KeyId, ") + SearchIndexBodySql(QStringLiteral("p"))
               + QStringLiteral(" FROM tblPictures p INNER JOIN SearchKey k ON k.IDPict = p.IDPict WHERE p.IDPict")
               + stale);
    db.execute(QStringLiteral("DELETE FROM SearchStale"));
    tx.commit();
}

}  // namespace zk
