#include "search/SearchQueries.h"

#include "core/SearchIndex.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QLocale>

namespace {

const QString kListing = QStringLiteral("select tblPictures.IDPict, tblPictures.PictFileName, tblPictures.ItemCode, "
                                        "tblPictures.OFileName from tblPictures ");
const QString kOrder = QStringLiteral(" order by tblPictures.SequenceI, tblPictures.IDPict");

// The fifteen texts of a product that the multi-word search looks into.
const char* const kProductTexts[] = {
    "Comments", "Properties", "ItemCode", "ItemName", "Dimension", "AddInfo1", "AddInfo2", "AddInfo3",
    "AddInfo4", "AddInfo5", "Notes", "Remember", "CheckList", "RevNotes", "[Memo]",
};

QString TextColumn(const QString& field)
{
    const QString f = field.toLower();
    if (f == QLatin1String("code"))
        return QStringLiteral("tblPictures.ItemCode");
    if (f == QLatin1String("name"))
        return QStringLiteral("tblPictures.ItemName");
    if (f == QLatin1String("category"))
        return QStringLiteral("tblCategories.Category");
    if (f == QLatin1String("keyword"))
        return QStringLiteral("TblKeyword.KeywordName");
    return QString();
}

bool IsPrice(const QString& field)
{
    return field.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0;
}

bool ParsePrice(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && value)
        *value = v;
    return ok;
}

}  // namespace

QString ThumbListingOf(const QString& innerIdsSql)
{
    return kListing + QStringLiteral("where tblPictures.IDPict in (") + innerIdsSql + QLatin1Char(')') + kOrder;
}

// ---------------------------------------------------------------------------
// Quick search

SearchStatement FunAfterFromSql(int option, QString& text)
{
    if (text.isEmpty())
        text = QStringLiteral("NA");
    QString where;
    switch (option) {
    case 1:
        where = QStringLiteral("foldcase(tblPictures.ItemCode) = foldcase(?)");
        break;
    case 2:
        where = QStringLiteral("exists (select 1 from tblCategories where tblCategories.IDCat = tblPictures.CatId "
                               "and foldcase(tblCategories.Category) = foldcase(?))");
        break;
    case 3:
        where = QStringLiteral("exists (select 1 from TblProductKeyword inner join TblKeyword "
                               "on TblKeyword.KeywordId = TblProductKeyword.KeywordId "
                               "where tblPictures.IDPict = TblProductKeyword.ProductID "
                               "and foldcase(TblKeyword.KeywordName) = foldcase(?))");
        break;
    default:
        where = QStringLiteral("foldcase(tblPictures.ItemName) = foldcase(?)");
        break;
    }
    return {kListing + QStringLiteral("where tblPictures.itemactive <> 0 and ") + where + kOrder, {text}};
}

// ---------------------------------------------------------------------------
// Multi-word search

namespace {

// The reference tests of one word over the product's own row, the category
// (joined), and the collections and keywords (EXISTS, so no join multiplies
// the rows). Appends the bound values to `params`.
QString WordTests(const QString& w, zk::Params& params)
{
    QStringList t;
    t << QStringLiteral("instr(tblCategories.Category, ?)");
    params << w;
    for (const char* column : kProductTexts) {
        t << QStringLiteral("instr(tblPictures.%1, ?)").arg(QLatin1String(column));
        params << w;
    }
    t << QStringLiteral("exists (select 1 from tblCollectionProduct inner join tblCollection "
                        "on tblCollectionProduct.IDCat = tblCollection.IDCat "
                        "where tblPictures.IDPict = tblCollectionProduct.IDPict and instr(tblCollection.Category, ?))");
    params << w;
    t << QStringLiteral("exists (select 1 from TblProductKeyword inner join TblKeyword "
                        "on TblProductKeyword.KeywordId = TblKeyword.KeywordId "
                        "where tblPictures.IDPict = TblProductKeyword.ProductID and instr(TblKeyword.KeywordName, ?))");
    params << w;
    const double price = zk::JetVal(w);
    if (price != 0) {
        t << QStringLiteral("(val(tblPictures.PriceInd) between 0 and ?)");
        params << price;
    }
    return t.join(QStringLiteral(" or "));
}

// Stale products the search tests one by one before it re-indexes them.
constexpr int kStaleCandidatesAtMost = 500;

// The text index serves a word of three letters or more that asks no price test.
bool IndexServes(const QStringList& words)
{
    if (words.isEmpty())
        return false;
    for (const QString& w : words)
        if (w.toCaseFolded().toUcs4().size() < 3 || zk::JetVal(w) != 0)
            return false;
    try {
        return DbConnection.scalar(QStringLiteral(
                   "select count(*) from sqlite_master where name in ('SearchText', 'SearchStale')")).toInt() == 2;
    } catch (...) {
        return false;
    }
}

}  // namespace

SearchStatement MultiWordSearch(const QStringList& words)
{
    QStringList tests;
    zk::Params params;
    // With the text index, the candidates are the products whose texts hold a
    // word (index), or whose category, collection or keyword does (small
    // tables); the reference tests then decide on the candidates alone.
    QString candidates;
    zk::Params candidateParams;
    if (IndexServes(words)) {
        // Products edited since they were indexed are candidates as they
        // stand; once many have gathered, re-indexing them is cheaper than
        // testing each on every search.
        try {
            if (zk::StaleSearchProducts(DbConnection) > kStaleCandidatesAtMost)
                zk::CatchUpSearchIndex(DbConnection);
        } catch (...) {
            // The stale products stay candidates: the search is still right.
        }
        QStringList parts{QStringLiteral("select IDPict from SearchStale")};
        for (const QString& w : words) {
            parts << QStringLiteral("select SearchKey.IDPict from SearchText inner join SearchKey "
                                    "on SearchKey.KeyId = SearchText.rowid where SearchText match ?");
            candidateParams << QStringLiteral("\"") + w.toCaseFolded().replace(QLatin1Char('"'), QStringLiteral("\"\""))
                                   + QStringLiteral("\"");
            parts << QStringLiteral("select tblPictures.IDPict from tblPictures where tblPictures.CatId in "
                                    "(select IDCat from tblCategories where instr(Category, ?))");
            candidateParams << w;
            parts << QStringLiteral("select tblCollectionProduct.IDPict from tblCollectionProduct where tblCollectionProduct.IDCat in "
                                    "(select IDCat from tblCollection where instr(Category, ?))");
            candidateParams << w;
            parts << QStringLiteral("select TblProductKeyword.ProductID from TblProductKeyword where TblProductKeyword.KeywordId in "
                                    "(select KeywordId from TblKeyword where instr(KeywordName, ?))");
            candidateParams << w;
        }
        candidates = parts.join(QStringLiteral(" union "));
    }
    for (const QString& w : words)
        tests << WordTests(w, params);
    QString sql = kListing + QStringLiteral("inner join tblCategories on tblCategories.IDCat = tblPictures.CatId "
                                            "where tblPictures.Flag = 0");
    zk::Params all;
    if (!candidates.isEmpty()) {
        sql += QStringLiteral(" and tblPictures.IDPict in (") + candidates + QLatin1Char(')');
        all = candidateParams;
    }
    if (!tests.isEmpty())
        sql += QStringLiteral(" and (") + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
    all << params;
    return {sql + kOrder, all};
}

QStringList MultiWordSearchIds(const QStringList& words)
{
    const SearchStatement s = MultiWordSearch(words);
    QStringList ids;
    for (const QVariantList& row : DbConnection.query(s.sql, s.params).rows())
        ids << row.value(0).toString();
    return ids;
}

SearchStatement MultiWordReference(const QStringList& words)
{
    static const char* const kTests[] = {
        "[tblCategories].[Category]", "[tblCollection].[Category]", "[TblKeyword].[KeywordName]",
        "[tblPictures].[Comments]", "[tblPictures].[Properties]", "ItemCode", "ItemName", "Dimension",
        "AddInfo1", "AddInfo2", "AddInfo3", "AddInfo4", "AddInfo5", "Notes", "Remember", "CheckList",
        "RevNotes", "[Memo]",
    };
    QStringList tests;
    zk::Params params;
    for (const QString& w : words) {
        for (const char* column : kTests) {
            tests << QStringLiteral("instr(%1, ?)").arg(QLatin1String(column));
            params << w;
        }
        const double price = zk::JetVal(w);
        if (price != 0) {
            tests << QStringLiteral("((val([tblPictures].[PriceInd])) between 0 and ?)");
            params << price;
        }
    }
    QString sql = QStringLiteral(
        "select tblPictures.IDPict, tblPictures.SequenceI from ((((tblCategories inner join tblPictures "
        "on tblCategories.IDCat = tblPictures.CatId) left join tblCollectionProduct "
        "on tblPictures.IDPict = tblCollectionProduct.IDPict) left join tblCollection "
        "on tblCollectionProduct.IDCat = tblCollection.IDCat) left join TblProductKeyword "
        "on tblPictures.IDPict = TblProductKeyword.ProductID) left join TblKeyword "
        "on TblProductKeyword.KeywordId = TblKeyword.KeywordId where (tblPictures.Flag) = 0");
    if (!tests.isEmpty())
        sql += QStringLiteral(" and (") + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return {sql, params};
}

// ---------------------------------------------------------------------------
// Advanced search

SearchOperator ResetOperator(const QString& field, SearchOperator op)
{
    const int n = int(op);
    if (!TextColumn(field).isEmpty() && n >= 5 && n <= 7)
        return SearchOperator::Exact;
    if (IsPrice(field) && n >= 1 && n <= 3)
        return SearchOperator::Equal;
    return op;
}

QString AdvancedSearchProblem(const QList<SearchCriterion>& criteria)
{
    for (const SearchCriterion& c : criteria)
        if (IsPrice(c.field) && !ParsePrice(c.text, nullptr))
            return QStringLiteral("Enter a number for the price search (for example 120 or 99.50).");
    return QString();
}

SearchStatement AdvancedSearchAll()
{
    return {kListing + QStringLiteral("where tblPictures.Flag = 0") + kOrder, {}};
}

namespace {

// The condition of one criterion, its value appended to `params`; "" when the
// row names no field it can search (it then adds nothing, not even its join).
QString FunGenSqlSearch(const SearchCriterion& c, zk::Params& params)
{
    if (IsPrice(c.field)) {
        double value = 0;
        if (!ParsePrice(c.text, &value))
            throw zk::AppError(13, QStringLiteral("AdvancedSearch"), QStringLiteral("Type mismatch"));
        QString op = QStringLiteral("=");
        if (c.op == SearchOperator::AtLeast)
            op = QStringLiteral(">=");
        else if (c.op == SearchOperator::AtMost)
            op = QStringLiteral("<=");
        else if (c.op == SearchOperator::NotEqual)
            op = QStringLiteral("<>");
        params << value;
        return QStringLiteral("(cdbl(coalesce(tblPictures.PriceInd, 0)) %1 ?)").arg(op);
    }
    const QString column = TextColumn(c.field);
    if (column.isEmpty())
        return QString();
    params << c.text;
    if (c.op == SearchOperator::AnyWord)
        return QStringLiteral("(instr(1, %1, ?) <> 0)").arg(column);
    if (c.op == SearchOperator::NotContaining)
        return QStringLiteral("(instr(1, %1, ?) = 0)").arg(column);
    return QStringLiteral("(foldcase(%1) = foldcase(?))").arg(column);
}

}  // namespace

SearchStatement AdvancedSearch(const QList<SearchCriterion>& criteria)
{
    QString text;
    zk::Params params;
    bool first = true;
    for (const SearchCriterion& c : criteria) {
        const QString condition = FunGenSqlSearch(c, params);
        if (condition.isEmpty())
            continue;
        if (!first)
            text += c.joinAnd ? QStringLiteral(" and ") : QStringLiteral(" or ");
        text += condition;
        first = false;
    }
    QString inner = QStringLiteral(
        "select tblPictures.IDPict from ((tblPictures left join tblCategories on tblPictures.CatId = tblCategories.IDCat) "
        "left join (tblCollectionProduct left join tblCollection on tblCollectionProduct.IDCat = tblCollection.IDCat) "
        "on tblPictures.IDPict = tblCollectionProduct.IDPict) "
        "left join (TblProductKeyword left join TblKeyword on TblProductKeyword.KeywordId = TblKeyword.KeywordId) "
        "on tblPictures.IDPict = TblProductKeyword.ProductID where tblPictures.Flag = 0");
    if (!text.isEmpty())
        inner += QStringLiteral(" and (") + text + QLatin1Char(')');
    return {ThumbListingOf(inner), params};
}
