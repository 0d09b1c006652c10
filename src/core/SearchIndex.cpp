#include "core/SearchIndex.h"

#include "platform/Database.h"

#include <QPair>

namespace zk {

namespace {

bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// SQLite's JSON text escapes each control character below 32 (as \b, \t, \n,
// \f, \r or \u00XX), quotes and backslashes, and nothing else. These
// replacements, in order, turn the escape of each control character (and
// 127 itself) into a space and leave quotes and backslashes for the JSON
// reader to decode. Escaped backslashes are set aside first, so that every
// backslash left starts an escape; char(1) to char(3) never occur in JSON text.
const QList<QPair<QString, QString>>& ControlsToSpaces()
{
    static const QList<QPair<QString, QString>> replacements = [] {
        QList<QPair<QString, QString>> r;
        const QString space = QStringLiteral("' '");
        r << qMakePair(QStringLiteral("'\\\\'"), QStringLiteral("char(1)"));
        for (const char* e : {"b", "t", "n", "f", "r"})
            r << qMakePair(QStringLiteral("'\\%1'").arg(QLatin1String(e)), space);
        r << qMakePair(QStringLiteral("'\\u00'"), QStringLiteral("char(2)"));
        r << qMakePair(QStringLiteral("char(2) || '0'"), QStringLiteral("char(3)"));
        r << qMakePair(QStringLiteral("char(2) || '1'"), QStringLiteral("char(3)"));
        for (const char* h : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"})
            r << qMakePair(QStringLiteral("char(3) || '%1'").arg(QLatin1String(h)), space);
        r << qMakePair(QStringLiteral("char(127)"), space);
        r << qMakePair(QStringLiteral("char(1)"), QStringLiteral("'\\\\'"));
        return r;
    }();
    return replacements;
}

// Replacements nested in one expression: deeper nesting overflows SQLite's
// parser, so the chain runs in stages of subqueries.
constexpr int kReplacementsPerStage = 7;

QString ReplaceChain(QString value, int from, int to)
{
    const auto& r = ControlsToSpaces();
    for (int i = from; i < to && i < r.size(); ++i)
        value = QStringLiteral("replace(%1, %2, %3)").arg(value, r[i].first, r[i].second);
    return value;
}

QString PlainTextSql(const QStringList& exprs)
{
    if (exprs.size() == 1)
        return exprs.front();
    QStringList parts;
    for (const QString& e : exprs)
        parts << QStringLiteral("coalesce(%1, '')").arg(e);
    return parts.join(QStringLiteral(" || char(10) || "));
}

QStringList ColumnsOf(const QString& alias)
{
    QStringList columns;
    for (const QString& c : SearchedProductTexts())
        columns << QStringLiteral("%1.[%2]").arg(alias, c);
    return columns;
}

}  // namespace

const QStringList& SearchedProductTexts()
{
    static const QStringList columns{"Comments", "Properties", "ItemCode", "ItemName", "Dimension",
                                     "AddInfo1", "AddInfo2", "AddInfo3", "AddInfo4", "AddInfo5",
                                     "Notes",    "Remember",   "CheckList", "RevNotes", "Memo"};
    return columns;
}

QString SearchableTextSql(const QStringList& exprs)
{
    QStringList texts;
    for (const QString& e : exprs)
        texts << QStringLiteral("cast(%1 as text)").arg(e);
    const QString json = QStringLiteral("json_array(") + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString plain = PlainTextSql(exprs);
    // The JSON text holds a backslash wherever a text holds a control
    // character below 32 (NUL included, which ends a text for LIKE).
    const QString mayHoldControls = QStringLiteral("%1 like '%\\%' or %2 like '%' || char(127) || '%'").arg(json, plain);

    const int count = int(ControlsToSpaces().size());
    int done = kReplacementsPerStage;
    QString stages = QStringLiteral("select %1 as v").arg(ReplaceChain(json, 0, done));
    for (; done + kReplacementsPerStage < count; done += kReplacementsPerStage)
        stages = QStringLiteral("select %1 as v from (%2)").arg(ReplaceChain(QStringLiteral("v"), done, done + kReplacementsPerStage), stages);
    const QString spaced = QStringLiteral("(select group_concat(j.value, char(10)) from (%1) s, json_each(%2) j)")
                               .arg(stages, ReplaceChain(QStringLiteral("s.v"), done, count));
    return QStringLiteral("(case when %1 then %2 else %3 end)").arg(mayHoldControls, spaced, plain);
}

QString SearchableWord(const QString& typed)
{
    QString word;
    word.reserve(typed.size());
    for (QChar c : typed)
        if (!IsControl(c))
            word += c;
    return word;
}

QString SearchIndexBodySql(const QString& alias)
{
    return QStringLiteral("foldcase(") + SearchableTextSql(ColumnsOf(alias)) + QLatin1Char(')');
}

QString SearchIndexObjectsSql()
{
    return QStringLiteral("CREATE VIEW SearchBody AS SELECT tblPictures.IDPict AS IDPict, %1 AS body FROM tblPictures;\n"
                          "CREATE TRIGGER SearchText_insert AFTER INSERT ON tblPictures BEGIN "
                          "INSERT OR REPLACE INTO SearchKey (IDPict, Flag, SequenceI, CatId) "
                          "VALUES (new.IDPict, new.Flag, new.SequenceI, new.CatId); "
                          "INSERT INTO SearchText (rowid, body) SELECT SearchKey.KeyId, SearchBody.body FROM SearchKey, SearchBody "
                          "WHERE SearchKey.IDPict = new.IDPict AND SearchBody.IDPict = new.IDPict; END;\n"
                          // A renamed product is stale (SearchText_update): its
                          // row here waits for the catch-up under the old name.
                          "CREATE TRIGGER SearchKey_listing AFTER UPDATE OF Flag, SequenceI, CatId ON tblPictures "
                          "WHEN old.Flag IS NOT new.Flag OR old.SequenceI IS NOT new.SequenceI "
                          "OR old.CatId IS NOT new.CatId COLLATE BINARY BEGIN "
                          "UPDATE SearchKey SET Flag = new.Flag, SequenceI = new.SequenceI, CatId = new.CatId "
                          "WHERE IDPict = new.IDPict; END;\n")
        .arg(SearchIndexBodySql(QStringLiteral("tblPictures")));
}

namespace {

// Drops what SearchIndexObjectsSql creates, so that it can run again.
QString DropSearchIndexObjectsSql()
{
    return QStringLiteral("DROP VIEW IF EXISTS SearchBody;\nDROP TRIGGER IF EXISTS SearchText_insert;\n"
                          "DROP TRIGGER IF EXISTS SearchKey_listing;\n");
}

}  // namespace

QString SearchIndexControlTextStep()
{
    const QStringList columns = ColumnsOf(QStringLiteral("tblPictures"));
    return DropSearchIndexObjectsSql()
        + SearchIndexObjectsSql()
        + QStringLiteral("INSERT OR IGNORE INTO SearchStale (IDPict) SELECT IDPict FROM tblPictures WHERE %1 IS NOT %2;\n")
              .arg(SearchableTextSql(columns), PlainTextSql(columns));
}

QString SearchKeyListingStep()
{
    // The keys stay: they are the index's row numbers.
    return DropSearchIndexObjectsSql()
        + QStringLiteral("DROP TABLE IF EXISTS temp.SearchKeyOld;\n"
                         "CREATE TEMP TABLE SearchKeyOld AS SELECT KeyId, IDPict FROM SearchKey;\n"
                         "DROP TABLE SearchKey;\n"
                         "CREATE TABLE SearchKey (KeyId INTEGER PRIMARY KEY, IDPict TEXT NOT NULL UNIQUE COLLATE NOCASE, "
                         "Flag INTEGER, SequenceI INTEGER, CatId TEXT COLLATE NOCASE);\n"
                         "INSERT INTO SearchKey (KeyId, IDPict, Flag, SequenceI, CatId) "
                         "SELECT o.KeyId, coalesce(p.IDPict, o.IDPict), p.Flag, p.SequenceI, p.CatId "
                         "FROM temp.SearchKeyOld o LEFT JOIN tblPictures p ON p.IDPict = o.IDPict ORDER BY o.KeyId;\n"
                         "DROP TABLE temp.SearchKeyOld;\n")
        + SearchIndexObjectsSql();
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
    db.execute(QStringLiteral("INSERT INTO SearchKey (IDPict, Flag, SequenceI, CatId) "
                              "SELECT IDPict, Flag, SequenceI, CatId FROM tblPictures WHERE IDPict") + stale);
    db.execute(QStringLiteral("INSERT INTO SearchText (rowid, body) SELECT k.KeyId, ") + SearchIndexBodySql(QStringLiteral("p"))
               + QStringLiteral(" FROM tblPictures p INNER JOIN SearchKey k ON k.IDPict = p.IDPict WHERE p.IDPict")
               + stale);
    db.execute(QStringLiteral("DELETE FROM SearchStale"));
    tx.commit();
}

}  // namespace zk
