#include "search/SearchQueries.h"

#include "core/NumberInput.h"
#include "core/SearchIndex.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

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

// A typed price, read as the user's desktop writes numbers.
bool ParsePrice(const QString& text, double* value)
{
    const std::optional<double> v = NumberInput::Read(text);
    if (v && value)
        *value = *v;
    return v.has_value();
}

// The price a search word begins with ("120", "7,5" under de_DE, "5cm"); 0
// when it begins with no number or with one that cannot be read.
double WordPrice(const QString& word)
{
    return NumberInput::LeadingNumber(word).value_or(0);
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

// The words as the search looks for them (control characters dropped). A
// word of control characters alone leaves nothing to look for and is left
// out: it finds nothing (an empty text would be found in every text). A word
// typed empty stays, as typed.
QStringList SearchableWords(const QStringList& typed)
{
    QStringList words;
    for (const QString& w : typed) {
        const QString word = zk::SearchableWord(w);
        if (word.isEmpty() && !w.isEmpty())
            continue;
        words << word;
    }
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
    if (words.isEmpty())
        return {kIdListing + QStringLiteral("where 0"), {}};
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
    // their display order; a product found by more than one part comes
    // more than once (MultiWordSearchIds keeps it once).
    QString matched;
    QStringList parts;
    zk::Params params;
    if (!phrases.isEmpty()) {
        // The index decides for the products it holds as they stand. Its
        // matches are all read first, while the index's pages are in the
        // page cache (reading rows in between pushes them out, and a long
        // list of matches then reads them again), and then each is tested
        // and ordered by its key's row, which holds the product's Flag,
        // SequenceI and CatId (the product's own row is not read), in the
        // index's order: one look-up per match, neighbouring keys together.
        // The categories are looked up in a list made once, cheaper than a
        // join per match.
        matched = QStringLiteral("with SearchMatch (KeyId) as materialized "
                                 "(select rowid from SearchText where SearchText match ?) ");
        params << phrases.join(QStringLiteral(" OR "));
        parts << QStringLiteral("select SearchKey.IDPict, SearchKey.SequenceI from SearchMatch "
                                "cross join SearchKey on SearchKey.KeyId = SearchMatch.KeyId "
                                "where SearchKey.Flag = 0 "
                                "and SearchKey.CatId in (select IDCat from tblCategories) "
                                "and SearchKey.IDPict not in (select IDPict from SearchStale)");
    }
    // The products under a category whose name holds a word come from the
    // listing index alone (category, Flag, order, id): no row is read. The
    // categories found are listed first, so that the engine looks them up
    // in the listing index and does not scan it (as a join may, to filter).
    const auto nameTests = [&](const QString& column) {
        QStringList t;
        for (const QString& w : words) {
            t << QStringLiteral("instr(%1, ?)").arg(column);
            params << w;
        }
        return t.join(QStringLiteral(" or "));
    };
    parts << QStringLiteral("select tblPictures.IDPict, tblPictures.SequenceI from tblPictures "
                            "where tblPictures.CatId in (select IDCat from tblCategories where %1) and tblPictures.Flag = 0")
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
        const double price = WordPrice(w);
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
    return {matched + parts.join(QStringLiteral(" union all ")), params};
}

namespace {

// One row of the multi-word statement: its SequenceI and IDPict, their bytes
// kept in one buffer shared by all rows.
struct FoundRow {
    int rank;            // SequenceI as the engine orders kinds: null, number, text, blob
    qint64 whole;        // a whole number
    double real;         // a number with a fraction (isReal)
    bool isReal;
    qsizetype textAt;    // text or blob bytes in the buffer
    int textLen;
    qsizetype idAt;
    int idLen;
};

int SequenceRank(int type)
{
    switch (type) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

int CompareBytes(const char* a, int aLen, const char* b, int bLen)
{
    const int n = std::min(aLen, bLen);
    const int r = n > 0 ? std::memcmp(a, b, size_t(n)) : 0;
    return r != 0 ? r : aLen - bLen;
}

// The order of "order by SequenceI, IDPict": SequenceI as stored (no
// collation), IDPict as its column compares (case folded in ASCII).
bool ShownBefore(const FoundRow& a, const FoundRow& b, const char* bytes)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.rank == 1) {
        if (!a.isReal && !b.isReal) {
            if (a.whole != b.whole)
                return a.whole < b.whole;
        } else {
            const double x = a.isReal ? a.real : double(a.whole), y = b.isReal ? b.real : double(b.whole);
            if (x != y)
                return x < y;
        }
    } else if (a.rank > 1) {
        if (const int r = CompareBytes(bytes + a.textAt, a.textLen, bytes + b.textAt, b.textLen))
            return r < 0;
    }
    const int n = std::min(a.idLen, b.idLen);
    const int r = sqlite3_strnicmp(bytes + a.idAt, bytes + b.idAt, n);
    return r != 0 ? r < 0 : a.idLen < b.idLen;
}

}  // namespace

QStringList MultiWordSearchIds(const QStringList& words)
{
    const SearchStatement s = MultiWordSearch(words);
    // The rows are read straight from the engine and put in display order
    // here: a product found by more than one part comes once.
    QVector<FoundRow> rows;
    QByteArray bytes;
    DbConnection.forEachRow(s.sql, s.params, [&](sqlite3_stmt* st) {
        FoundRow row{};
        const int type = sqlite3_column_type(st, 1);
        row.rank = SequenceRank(type);
        if (type == SQLITE_INTEGER) {
            row.whole = sqlite3_column_int64(st, 1);
        } else if (type == SQLITE_FLOAT) {
            row.real = sqlite3_column_double(st, 1);
            row.isReal = true;
        } else if (type != SQLITE_NULL) {
            const char* text = static_cast<const char*>(type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, 1))
                                                                              : sqlite3_column_blob(st, 1));
            row.textLen = sqlite3_column_bytes(st, 1);
            row.textAt = bytes.size();
            bytes.append(text, row.textLen);
        }
        const char* id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        row.idLen = sqlite3_column_bytes(st, 0);
        row.idAt = bytes.size();
        bytes.append(id, row.idLen);
        rows.append(row);
    });
    const char* all = bytes.constData();
    std::sort(rows.begin(), rows.end(), [all](const FoundRow& a, const FoundRow& b) { return ShownBefore(a, b, all); });
    QStringList ids;
    ids.reserve(rows.size());
    const FoundRow* last = nullptr;
    for (const FoundRow& row : rows) {
        if (last && CompareBytes(all + last->idAt, last->idLen, all + row.idAt, row.idLen) == 0)
            continue;
        ids << QString::fromUtf8(all + row.idAt, row.idLen);
        last = &row;
    }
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
        const double price = WordPrice(w);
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
    if (!typed.isEmpty())
        sql += QStringLiteral(" and (") + (tests.isEmpty() ? QStringLiteral("0") : tests.join(QStringLiteral(" or "))) + QLatin1Char(')');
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
            return QStringLiteral("Enter a number for the price search (for example 120 or %1).")
                .arg(NumberInput::Show(99.5, 2));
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
