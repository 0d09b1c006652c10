#include "search/SearchQueries.h"

#include "core/SearchIndex.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QLocale>

namespace {

const QString kListing = QStringLiteral("select tblPictures.IDPict, tblPictures.PictFileName, tblPictures.ItemCode, "
                                        "tblPictures.OFileName from tblPictures ");
// The multi-word search delivers the ids and their order alone: the
// thumbnail pane reads a page's other fields when it shows the page.
const QString kIdListing = QStringLiteral("select tblPictures.IDPict, tblPictures.SequenceI from tblPictures ");
const QString kOrder = QStringLiteral(" order by tblPictures.SequenceI, tblPictures.IDPict");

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

// The words as the search looks for them (control characters dropped).
QStringList SearchableWords(const QStringList& typed)
{
    QStringList words;
    for (const QString& w : typed)
        words << zk::SearchableWord(w);
    return words;
}

// Whether one of the fifteen texts of the product row tblPictures holds the
// word, each text read as the index reads it. Only a word with a space can
// tell that reading from the stored text (a control character reads as a
// space), so other words test the stored texts, which is cheaper.
QString TextTests(const QString& w, zk::Params& params)
{
    const bool spaced = w.contains(QLatin1Char(' '));
    QStringList t;
    for (const QString& column : zk::SearchedProductTexts()) {
        const QString text = QStringLiteral("tblPictures.[%1]").arg(column);
        t << QStringLiteral("instr(%1, ?)").arg(spaced ? zk::SearchableTextSql({text}) : text);
        params << w;
    }
    return t.join(QStringLiteral(" or "));
}

// Stale products the search tests one by one before it re-indexes them.
constexpr int kStaleCandidatesAtMost = 500;

bool IndexReady()
{
    try {
        return DbConnection.scalar(QStringLiteral(
                   "select count(*) from sqlite_master where name in ('SearchText', 'SearchKey', 'SearchStale')")).toInt() == 3;
    } catch (...) {
        return false;
    }
}

// The trigram index answers for a word of three letters or more (after case
// folding, as it holds the texts).
bool IndexAnswers(const QString& w)
{
    return w.toCaseFolded().toUcs4().size() >= 3;
}

}  // namespace

SearchStatement MultiWordSearch(const QStringList& typed)
{
    if (typed.isEmpty())
        return {kIdListing + QStringLiteral("inner join tblCategories on tblCategories.IDCat = tblPictures.CatId "
                                            "where tblPictures.Flag = 0") + kOrder, {}};
    const QStringList words = SearchableWords(typed);
    const bool indexed = IndexReady();
    if (indexed) {
        // Products edited since they were indexed are tested as they stand;
        // once many have gathered, re-indexing them is cheaper than testing
        // each on every search.
        try {
            if (zk::StaleSearchProducts(DbConnection) > kStaleCandidatesAtMost)
                zk::CatchUpSearchIndex(DbConnection);
        } catch (...) {
            // The stale products stay tested one by one: the search is still right.
        }
    }
    QStringList phrases, indexedWords, scannedWords;
    for (const QString& w : words) {
        if (indexed && IndexAnswers(w)) {
            phrases << QStringLiteral("\"") + w.toCaseFolded().replace(QLatin1Char('"'), QStringLiteral("\"\""))
                           + QStringLiteral("\"");
            indexedWords << w;
        } else {
            scannedWords << w;
        }
    }
    // The result is what any of the sources finds; every source decides
    // alone, so nothing found is tested again. Each part below delivers the
    // products it finds that are listed (Flag clear, a category row) with
    // their display order; the union keeps each product once.
    QStringList parts;
    zk::Params params;
    if (!phrases.isEmpty()) {
        // The index decides for the products it holds as they stand. Its
        // matches are joined to their rows in the index's order, which keeps
        // the reads of neighbouring products together.
        parts << QStringLiteral("select tblPictures.IDPict, tblPictures.SequenceI from SearchText "
                                "cross join SearchKey on SearchKey.KeyId = SearchText.rowid "
                                "cross join tblPictures on tblPictures.IDPict = SearchKey.IDPict "
                                "cross join tblCategories on tblCategories.IDCat = tblPictures.CatId "
                                "where SearchText match ? and tblPictures.Flag = 0 "
                                "and SearchKey.IDPict not in (select IDPict from SearchStale)");
        params << phrases.join(QStringLiteral(" OR "));
    }
    // The products under a category whose name holds a word come from the
    // listing index alone (category, Flag, order, id): no row is read.
    const auto nameTests = [&](const QString& column) {
        QStringList t;
        for (const QString& w : words) {
            t << QStringLiteral("instr(%1, ?)").arg(column);
            params << w;
        }
        return t.join(QStringLiteral(" or "));
    };
    parts << QStringLiteral("select tblPictures.IDPict, tblPictures.SequenceI from tblCategories cross join tblPictures "
                            "on tblPictures.CatId = tblCategories.IDCat and tblPictures.Flag = 0 where %1")
                 .arg(nameTests(QStringLiteral("tblCategories.Category")));
    // The other sources name products, whose rows are then tested.
    QStringList sources;
    if (!phrases.isEmpty()) {
        // The products edited since they were indexed are tested as they are now.
        QStringList tests;
        for (const QString& w : indexedWords)
            tests << TextTests(w, params);
        sources << QStringLiteral("select tblPictures.IDPict from tblPictures where tblPictures.IDPict in "
                                  "(select IDPict from SearchStale) and (")
                       + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    // Words too short for the index (or without one) are tested on every product.
    if (!scannedWords.isEmpty()) {
        QStringList tests;
        for (const QString& w : scannedWords)
            tests << TextTests(w, params);
        sources << QStringLiteral("select tblPictures.IDPict from tblPictures where ") + tests.join(QStringLiteral(" or "));
    }
    // The names of collections and keywords: small tables, tested by name
    // first (cross join: they lead), then the products under a name found,
    // through the index of each link.
    sources << QStringLiteral("select tblCollectionProduct.IDPict from tblCollection cross join tblCollectionProduct "
                              "on tblCollectionProduct.IDCat = tblCollection.IDCat where %1")
                   .arg(nameTests(QStringLiteral("tblCollection.Category")));
    sources << QStringLiteral("select TblProductKeyword.ProductID from TblKeyword cross join TblProductKeyword "
                              "on TblProductKeyword.KeywordId = TblKeyword.KeywordId where %1")
                   .arg(nameTests(QStringLiteral("TblKeyword.KeywordName")));
    QStringList prices;
    for (const QString& w : words) {
        const double price = zk::JetVal(w);
        if (price != 0) {
            prices << QStringLiteral("(val(tblPictures.PriceInd) between 0 and ?)");
            params << price;
        }
    }
    if (!prices.isEmpty())
        sources << QStringLiteral("select tblPictures.IDPict from tblPictures where ") + prices.join(QStringLiteral(" or "));
    parts << QStringLiteral("select tblPictures.IDPict, tblPictures.SequenceI from tblPictures "
                            "inner join tblCategories on tblCategories.IDCat = tblPictures.CatId "
                            "where tblPictures.Flag = 0 and tblPictures.IDPict in (")
                 + sources.join(QStringLiteral(" union all ")) + QLatin1Char(')');
    return {parts.join(QStringLiteral(" union ")) + QStringLiteral(" order by SequenceI, IDPict"), params};
}

QStringList MultiWordSearchIds(const QStringList& words)
{
    const SearchStatement s = MultiWordSearch(words);
    QStringList ids;
    for (const QVariantList& row : DbConnection.query(s.sql, s.params).rows())
        ids << row.value(0).toString();
    return ids;
}

SearchStatement MultiWordReference(const QStringList& typed)
{
    static const char* const kNames[] = {"[tblCategories].[Category]", "[tblCollection].[Category]",
                                         "[TblKeyword].[KeywordName]"};
    QStringList columns;
    for (const char* name : kNames)
        columns << QLatin1String(name);
    for (const QString& text : zk::SearchedProductTexts())
        columns << zk::SearchableTextSql({QStringLiteral("[tblPictures].[%1]").arg(text)});
    QStringList tests;
    zk::Params params;
    for (const QString& w : SearchableWords(typed)) {
        for (const QString& column : columns) {
            tests << QStringLiteral("instr(%1, ?)").arg(column);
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
