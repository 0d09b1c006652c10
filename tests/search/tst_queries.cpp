// The searches without their windows: each result is exactly what the
// search's own semantics select, typed values taken literally.
#include "SearchFixture.h"

#include "core/Cls_TRUE_DB.h"
#include "core/SchemaUpgrade.h"
#include "core/SearchIndex.h"
#include "core/SharedState.h"
#include "core/ThumbPages.h"
#include "platform/XArray.h"
#include "search/FrmFullSizedView.h"
#include "search/SearchQueries.h"

#include <QtTest>

namespace {

// Runs the statement and keeps the first column of each row, in the order the engine returns them.
// Duplicates are kept on purpose: callers compare whole lists, so a product listed twice or in the
// wrong place fails the test.
QStringList Ids(const SearchStatement& s)
{
    QStringList ids;
    for (const QVariantList& row : DbConnection.query(s.sql, s.params).rows())
        ids << row.value(0).toString();
    return ids;
}

// The reference statement's products, each once, in display order.
QStringList ReferenceIds(const QStringList& words)
{
    const SearchStatement r = MultiWordReference(words);
    // The map does both jobs: its key of (SequenceI, IDPict) sorts the products and collapses the
    // rows a product gets more than once. SequenceI is read as an integer here, so this helper
    // suits catalogues whose order values are distinct whole numbers, as BuildCatalogue's are. For
    // null, fractional or text values use ReferenceInDisplayOrder.
    QMap<QPair<qint64, QString>, bool> ordered;
    for (const QVariantList& row : DbConnection.query(r.sql, r.params).rows())
        ordered.insert({row.value(1).toLongLong(), row.value(0).toString()}, true);
    QStringList ids;
    for (auto it = ordered.cbegin(); it != ordered.cend(); ++it)
        ids << it.key().second;
    return ids;
}

// The reference statement's products in the order the engine lists them
// (order by SequenceI, IDPict), whatever SequenceI holds.
QStringList ReferenceInDisplayOrder(const QStringList& words)
{
    const SearchStatement r = MultiWordReference(words);
    // The reference statement only decides which products belong. Their order comes from a second
    // query over the whole table, so the engine's own comparison rules apply to nulls, fractions,
    // text and ids that differ in case.
    QSet<QString> found;
    for (const QVariantList& row : DbConnection.query(r.sql, r.params).rows())
        found.insert(row.value(0).toString());
    QStringList ids;
    for (const QString& id : Ids({QStringLiteral("select IDPict from tblPictures order by SequenceI, IDPict"), {}}))
        if (found.contains(id))
            ids << id;
    return ids;
}

// Creates the fifteen products most tests share, each made to probe one matter: a quote, a
// wildcard character, a script with special case rules, a flag, a price and so on. The SequenceI
// values are all different, so the display order is fully fixed: p10 (1), p9 (2), p8 (3) and so on
// up to p14 (14) and p9b (21). Expected lists in the tests rely on these numbers, so a new product
// or a changed sequence can alter several of them.
void BuildCatalogue(SearchFixture& fx)
{
    fx.addCategory(QStringLiteral("cR"), QStringLiteral("Rings"));
    fx.addCategory(QStringLiteral("cN"), QStringLiteral("Necklaces"));
    fx.addProduct(QStringLiteral("p1"), QStringLiteral("cR"), 10, {{QStringLiteral("ItemName"), QStringLiteral("O'Brien")}});
    fx.addProduct(QStringLiteral("p2"), QStringLiteral("cR"), 9, {{QStringLiteral("ItemName"), QStringLiteral("100% cotton")}});
    fx.addProduct(QStringLiteral("p3"), QStringLiteral("cN"), 8, {{QStringLiteral("Comments"), QStringLiteral("a_b")}});
    fx.addProduct(QStringLiteral("p4"), QStringLiteral("cN"), 7, {{QStringLiteral("Notes"), QStringLiteral("[x] list")}});
    fx.addProduct(QStringLiteral("p5"), QStringLiteral("cN"), 6, {{QStringLiteral("ItemName"), QStringLiteral("λογος")}});
    fx.addProduct(QStringLiteral("p6"), QStringLiteral("cN"), 5, {{QStringLiteral("ItemName"), QStringLiteral("Straße")}});
    fx.addProduct(QStringLiteral("p7"), QStringLiteral("cN"), 4, {{QStringLiteral("ItemName"), QStringLiteral("İstanbul")}});
    fx.addProduct(QStringLiteral("p8"), QStringLiteral("cN"), 3, {{QStringLiteral("ItemName"), QStringLiteral("中文商品")}});
    fx.addProduct(QStringLiteral("p9"), QStringLiteral("cR"), 2, {{QStringLiteral("PriceInd"), 100}});
    fx.addProduct(QStringLiteral("p9b"), QStringLiteral("cR"), 21, {{QStringLiteral("PriceInd"), 3}});
    fx.addProduct(QStringLiteral("p10"), QStringLiteral("cR"), 1,
                  {{QStringLiteral("ItemName"), QStringLiteral("flagged ring")}, {QStringLiteral("Flag"), -1}});
    fx.addProduct(QStringLiteral("p11"), QStringLiteral("cR"), 11,
                  {{QStringLiteral("ItemName"), QStringLiteral("inactive ring")}, {QStringLiteral("itemactive"), 0}});
    // No category row has the id "gone", so this product shows how each search treats a missing
    // category: the multi-word search leaves it out, while an advanced search without a field
    // still lists it.
    fx.addProduct(QStringLiteral("p12"), QStringLiteral("gone"), 12, {{QStringLiteral("ItemName"), QStringLiteral("orphan ring")}});
    fx.addProduct(QStringLiteral("p13"), QStringLiteral("cN"), 13, {{QStringLiteral("ItemName"), QStringLiteral("Chain")}});
    // Two keywords on one product give a join two rows for it, which is how the tests see whether
    // a search lists p13 once. The two collections on p14 serve the same end.
    fx.addKeyword(QStringLiteral("p13"), QStringLiteral("Gold"));
    fx.addKeyword(QStringLiteral("p13"), QStringLiteral("Silver"));
    fx.addProduct(QStringLiteral("p14"), QStringLiteral("cN"), 14, {{QStringLiteral("ItemName"), QStringLiteral("Pendant")}});
    fx.addCollection(QStringLiteral("p14"), QStringLiteral("Summer"));
    fx.addCollection(QStringLiteral("p14"), QStringLiteral("Winter"));
    // Prices left at 0 become 50, so p9b at 3 is the one product priced at 5 or less. Without this
    // the "5cm" and "at most 3" cases would have other cheap products to deal with.
    DbConnection.execute(QStringLiteral("update tblPictures set PriceInd = 50 where PriceInd = 0"));
    // At 200 the flagged p10 meets a condition such as "price at least 100", so its Flag is what
    // keeps it out of that result.
    DbConnection.execute(QStringLiteral("update tblPictures set PriceInd = 200 where IDPict = 'p10'"));
}

}  // namespace

// Qt Test calls each private slot as a test, and a slot with the suffix _data supplies the rows
// for the slot of the same name. The test body runs once per row and builds its own SearchFixture,
// so edits, dropped tables and renamed tables in one row never reach the next.
class TestQueries : public QObject {
    Q_OBJECT
private slots:
    void multiWordAgreesWithReference_data();
    void multiWordAgreesWithReference();
    void multiWordSemantics_data();
    void multiWordSemantics();
    void multiWordDisplayOrder_data();
    void multiWordDisplayOrder();
    void multiWordFailureIsRaised();
    void textIndexFollowsEdits_data();
    void onlyIndexedTextChangesMarkStale_data();
    void onlyIndexedTextChangesMarkStale();
    void textIndexFollowsEdits();
    void indexMatchesFollowListingEdits_data();
    void indexMatchesFollowListingEdits();
    void olderIndexKeysGetListingColumns();
    void controlCharacters_data();
    void controlCharacters();
    void quickSearch_data();
    void quickSearch();
    void advancedSearch_data();
    void advancedSearch();
    void advancedPriceMustBeANumber();
    void operatorReset_data();
    void operatorReset();
    void viewerNodeStatements_data();
    void viewerNodeStatements();
    void fillXarray();
    void idListPaging_data();
    void idListPaging();
};

// These rows give no expected ids: the body compares the search with the reference statement, so a
// row may hold any input, even one whose proper result is not obvious. The column name must match
// the one in QFETCH.
void TestQueries::multiWordAgreesWithReference_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::newRow("quote") << QStringList{QStringLiteral("o'brien")};
    QTest::newRow("percent") << QStringList{QStringLiteral("%")};
    QTest::newRow("underscore") << QStringList{QStringLiteral("_")};
    QTest::newRow("bracket") << QStringList{QStringLiteral("[x]")};
    QTest::newRow("greek final sigma") << QStringList{QStringLiteral("ΛΟΓΟΣ")};
    QTest::newRow("sharp s") << QStringList{QStringLiteral("STRASSE"), QStringLiteral("ße")};
    QTest::newRow("dotted I") << QStringList{QStringLiteral("İSTANBUL")};
    // The two characters come from the middle of p8's name, so the search has to find text that
    // does not begin where the name begins.
    QTest::newRow("chinese") << QStringList{QStringLiteral("文商")};
    QTest::newRow("one letter") << QStringList{QStringLiteral("a")};
    QTest::newRow("two letters") << QStringList{QStringLiteral("ri")};
    QTest::newRow("empty word") << QStringList{QString()};
    QTest::newRow("no word") << QStringList{};
    QTest::newRow("120") << QStringList{QStringLiteral("120")};
    QTest::newRow("5cm") << QStringList{QStringLiteral("5cm")};
    QTest::newRow("flagged and inactive") << QStringList{QStringLiteral("RING")};
    QTest::newRow("keyword") << QStringList{QStringLiteral("gold"), QStringLiteral("silver")};
    QTest::newRow("collection") << QStringList{QStringLiteral("summer")};
    QTest::newRow("category") << QStringList{QStringLiteral("necklace"), QStringLiteral("zzz")};
    QTest::newRow("short and long words") << QStringList{QStringLiteral("ri"), QStringLiteral("pendant")};
    QTest::newRow("price and text") << QStringList{QStringLiteral("5cm"), QStringLiteral("chain")};
    // Double quotes delimit phrases in a full-text match expression. A typed quote must be carried
    // as part of the word and not end the phrase early or make the statement fail.
    QTest::newRow("double quote") << QStringList{QStringLiteral("a\"b"), QStringLiteral("\"x\"")};
    // Found inside p2's "100% cotton": the word begins and ends in the middle of a written word
    // and spans the blank, so it must not be split.
    QTest::newRow("word with a space") << QStringList{QStringLiteral("00% cot")};
}

// Both sides are ordered lists, so the comparison covers which products are found, that each comes
// once, and their display order.
void TestQueries::multiWordAgreesWithReference()
{
    QFETCH(QStringList, words);
    SearchFixture fx;
    BuildCatalogue(fx);
    QCOMPARE(MultiWordSearchIds(words), ReferenceIds(words));
}

// Here the results are written out by hand, which guards against the search and its reference
// agreeing on a wrong answer. The ids may be given in any order, since the body sorts them by the
// catalogue's display order.
void TestQueries::multiWordSemantics_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quote literally") << QStringList{QStringLiteral("O'BRIEN")} << QStringList{"p1"};
    // Only p2's "100% cotton" holds the two characters together. Were % a wildcard, names without
    // any percent sign could match as well.
    QTest::newRow("percent literally") << QStringList{QStringLiteral("0%")} << QStringList{"p2"};
    QTest::newRow("underscore literally") << QStringList{QStringLiteral("a_b")} << QStringList{"p3"};
    QTest::newRow("final sigma") << QStringList{QStringLiteral("ΛΟΓΟΣ")} << QStringList{"p5"};
    // The number at the start of the word is compared with the price. p9b costs 3, which is within
    // 5, while every other price in the catalogue is at least 50.
    QTest::newRow("5cm bounds the price by 5") << QStringList{QStringLiteral("5cm")} << QStringList{"p9b"};
    // Flagged products stay out whatever the words; inactive ones are found; no category row, no product.
    QTest::newRow("flag governs all") << QStringList{QStringLiteral("ring")} << QStringList{"p11", "p9b", "p9", "p2", "p1"};
    QTest::newRow("two keywords, once") << QStringList{QStringLiteral("gold"), QStringLiteral("silver")} << QStringList{"p13"};
}

// Turns the expected ids into a display-ordered list before comparing. For "ring" the row's p11,
// p9b, p9, p2, p1 becomes p9 (2), p2 (9), p1 (10), p11 (11), p9b (21).
void TestQueries::multiWordSemantics()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    SearchFixture fx;
    BuildCatalogue(fx);
    QStringList got = MultiWordSearchIds(words);
    // Order by SequenceI: compare as the display order gives them.
    QStringList want;
    // Walking all products in order and keeping the expected ones sorts them by the database's own
    // rules. An expected id that is not in the catalogue would drop out here unnoticed, so ids in
    // the data rows must be spelled exactly.
    for (const QVariantList& row :
         DbConnection.query(QStringLiteral("select IDPict from tblPictures order by SequenceI, IDPict")).rows())
        if (expected.contains(row.value(0).toString()))
            want << row.value(0).toString();
    QCOMPARE(got, want);
}

void TestQueries::multiWordDisplayOrder_data()
{
    QTest::addColumn<QStringList>("ids");
    // A list of variants and not of ints, because the second row needs a null, a fraction, a text
    // and a number too large for 32 bits.
    QTest::addColumn<QVariantList>("sequences");
    // Equal SequenceI: by IDPict as its column compares (case folded).
    QTest::newRow("ties by id") << QStringList{"b0", "a2", "B1", "z"} << QVariantList{5, 5, 5, 1};
    // Whatever the column holds: empty first, numbers by value, then text.
    QTest::newRow("odd order values") << QStringList{"n", "r", "i", "t", "c", "big"}
                                      << QVariantList{QVariant(), 2.5, 2, QStringLiteral("x"), 2, qint64(1) << 40};
}

void TestQueries::multiWordDisplayOrder()
{
    QFETCH(QStringList, ids);
    QFETCH(QVariantList, sequences);
    SearchFixture fx;
    // Every product is found by the index, its category's name and a
    // keyword, and still comes once.
    fx.addCategory(QStringLiteral("cB"), QStringLiteral("Blue things"));
    for (int i = 0; i < ids.size(); ++i) {
        // The 0 is a placeholder: SequenceI is also among the fields, and addProduct lets a field
        // replace the fixed value. That is how null and text get into the column despite the int
        // parameter.
        fx.addProduct(ids[i], QStringLiteral("cB"), 0,
                      {{QStringLiteral("SequenceI"), sequences[i]}, {QStringLiteral("Notes"), QStringLiteral("blue")}}, false);
        fx.addKeyword(ids[i], QStringLiteral("Blue"));
    }
    // Every product in this fixture matches, so the plain display order of the whole table is the
    // expected result.
    const QStringList want =
        Ids({QStringLiteral("select IDPict from tblPictures order by SequenceI, IDPict"), {}});
    QCOMPARE(MultiWordSearchIds({QStringLiteral("blue")}), want);
}

void TestQueries::multiWordFailureIsRaised()
{
    // A statement the engine refuses is an error, never an empty result.
    SearchFixture fx;
    // Renaming the keyword table leaves the search with a table name the database no longer knows,
    // so its statement cannot run. The change stays in this fixture's database.
    BuildCatalogue(fx);
    DbConnection.execute(QStringLiteral("alter table TblKeyword rename to TblKeywordGone"));
    QVERIFY_THROWS_EXCEPTION(zk::AppError, MultiWordSearchIds({QStringLiteral("ring")}));
}

void TestQueries::textIndexFollowsEdits_data()
{
    // Edited products wait as stale candidates, or the index has caught up.
    QTest::addColumn<bool>("catchUp");
    QTest::newRow("stale candidates") << false;
    QTest::newRow("index caught up") << true;
}

// Follows one product through a text change, a rename and a deletion, then forces a mass update,
// and last removes the index altogether. After each step the search must show the products as they
// now are, whether the index has been refreshed (catchUp true) or still lags behind.
void TestQueries::textIndexFollowsEdits()
{
    QFETCH(bool, catchUp);
    SearchFixture fx;
    BuildCatalogue(fx);
    // What the index alone finds, without the stale candidates.
    const auto indexed = [](const QString& word) {
        // Asks the SearchText table directly, bypassing the search. The double quotes make the
        // word one phrase in the match expression, and the join turns the matching rowid back into
        // a product id through SearchKey. No order is asked for, so results are compared by size
        // or when at most one id is due.
        QStringList ids;
        for (const QVariantList& row :
             DbConnection.query(QStringLiteral("select SearchKey.IDPict from SearchText inner join SearchKey "
                                               "on SearchKey.KeyId = SearchText.rowid where SearchText match ?"),
                                {QStringLiteral("\"") + word + QStringLiteral("\"")}).rows())
            ids << row.value(0).toString();
        return ids;
    };
    const auto settle = [&] {
        if (catchUp) {
            zk::CatchUpSearchIndex(DbConnection);
            QCOMPARE(zk::StaleSearchProducts(DbConnection), 0);
        }
    };
    DbConnection.execute(QStringLiteral("update tblPictures set ItemName = 'Zephyr ΣΙΓΜΑ' where IDPict = 'p1'"));
    // Exactly 1 shows two things: inserting the catalogue left nothing stale, and the update
    // marked only the product it touched. It is checked before settle(), which may clear the mark.
    QCOMPARE(zk::StaleSearchProducts(DbConnection), 1);
    settle();
    QCOMPARE(MultiWordSearchIds({QStringLiteral("zephyr")}), QStringList{"p1"});
    QCOMPARE(MultiWordSearchIds({QStringLiteral("σιγμα")}), QStringList{"p1"});
    // The old name must stop matching too. When the index has not caught up it can still hold
    // "o'brien" for p1, so a match from a stale entry must not be trusted.
    QCOMPARE(MultiWordSearchIds({QStringLiteral("o'brien")}), QStringList{});
    DbConnection.execute(QStringLiteral("update tblPictures set IDPict = 'p1x' where IDPict = 'p1'"));
    settle();
    QCOMPARE(MultiWordSearchIds({QStringLiteral("zephyr")}), QStringList{"p1x"});
    // Checked only after a catch-up: in the other run nothing has put the new name into the index
    // yet, and the search finds it through the stale candidates.
    if (catchUp)
        QCOMPARE(indexed(QStringLiteral("zephyr")), QStringList{"p1x"});
    DbConnection.execute(QStringLiteral("delete from tblPictures where IDPict = 'p1x'"));
    settle();
    QCOMPARE(MultiWordSearchIds({QStringLiteral("zephyr")}), QStringList{});
    // After the deletion the index itself must hold nothing for the word, so no entry is left
    // pointing at a product that is gone.
    QCOMPARE(indexed(QStringLiteral("zephyr")), QStringList{});
    // Many stale products: the search itself brings the index up to date.
    DbConnection.execute(QStringLiteral("update tblPictures set Notes = 'quasar ' || IDPict"));
    // These 600 ids belong to no product. They swell the stale list far beyond what the small
    // catalogue could, so the next search refreshes the index itself. The count of 0 afterwards
    // shows that ids without a product are cleared from the list as well.
    for (int i = 0; i < 600; ++i)
        DbConnection.execute(QStringLiteral("insert into SearchStale (IDPict) values (?)"), {QStringLiteral("gone%1").arg(i)});
    QCOMPARE(MultiWordSearchIds({QStringLiteral("quasar")}), ReferenceIds({QStringLiteral("quasar")}));
    QCOMPARE(zk::StaleSearchProducts(DbConnection), 0);
    // One match per product proves that the index now holds every new text, since this query does
    // not look at stale candidates.
    QCOMPARE(indexed(QStringLiteral("quasar")).size(),
             DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt());
    // Without the index (a database not upgraded yet) the scan gives the same.
    DbConnection.execute(QStringLiteral("drop table SearchText"));
    // Here "ring" is met by names and by the category Rings, and "gold" by a keyword, so the scan
    // has to cover the product texts and the joined tables alike.
    QCOMPARE(MultiWordSearchIds({QStringLiteral("ring"), QStringLiteral("gold")}), ReferenceIds({QStringLiteral("ring"), QStringLiteral("gold")}));
}

void TestQueries::indexMatchesFollowListingEdits_data()
{
    // Writes to what decides whether and where an indexed product is listed
    // (Flag, category, order), without touching its indexed texts.
    QTest::addColumn<QStringList>("edits");
    // Both products leave the result, although their texts and index entries stay as they were.
    QTest::newRow("flag set") << QStringList{"update tblPictures set Flag = -1 where IDPict in ('p13', 'p5')"};
    // The reverse case: p10 was indexed while flagged and must now appear, at the front because
    // its SequenceI is 1.
    QTest::newRow("flag cleared") << QStringList{"update tblPictures set Flag = 0 where IDPict = 'p10'"};
    QTest::newRow("moved out of every category") << QStringList{"update tblPictures set CatId = 'gone' where IDPict = 'p13'"};
    // p12 starts with a category that has no row, so it is unlisted at first and must appear once
    // it points at cN.
    QTest::newRow("moved into a category") << QStringList{"update tblPictures set CatId = 'cN' where IDPict = 'p12'"};
    QTest::newRow("category named in another case")
        << QStringList{"update tblPictures set CatId = 'CN' where IDPict = 'p13'"};
    // Nothing is written to tblPictures here, yet p1, p2, p9, p9b and p11 must all disappear, so
    // the category has to be checked when searching or be kept up to date from tblCategories too.
    QTest::newRow("category deleted") << QStringList{"delete from tblCategories where IDCat = 'cR'"};
    // Reverses the order in one statement: p9 goes from 2 to 98 and p9b from 21 to 79, so p9b now
    // comes before p9.
    QTest::newRow("renumbered") << QStringList{"update tblPictures set SequenceI = 100 - SequenceI"};
    // The same reversal, but with values joined in from another table: p9 gets 48 and p9b gets 29.
    // tbltemp is emptied first so that each product has just one new number there.
    QTest::newRow("renumbered from a table")
        << QStringList{"delete from tbltemp",
                       "insert into tbltemp (PictId, NIndexno) select IDPict, 50 - SequenceI from tblPictures",
                       "update tblPictures set SequenceI = t.NIndexno from tbltemp t where t.PictId = tblPictures.IDPict"};
    // p2 moves to the front with its null, p1 at 2.5 falls between p9 (2) and p8 (3), and p3 goes
    // last because text sorts after numbers.
    QTest::newRow("order values of other kinds")
        << QStringList{"update tblPictures set SequenceI = 2.5 where IDPict = 'p1'",
                       "update tblPictures set SequenceI = null where IDPict = 'p2'",
                       "update tblPictures set SequenceI = 'x' where IDPict = 'p3'"};
    QTest::newRow("same values written again")
        << QStringList{"update tblPictures set Flag = Flag, SequenceI = SequenceI, CatId = CatId"};
    // The id, category and order change in a single write, so whatever is stored under the old id
    // must not keep the product in the result.
    QTest::newRow("renamed and moved")
        << QStringList{"update tblPictures set IDPict = 'p13x', CatId = 'gone', SequenceI = 0 where IDPict = 'p13'"};
    QTest::newRow("text and flag in one write")
        << QStringList{"update tblPictures set ItemName = 'Necklace', Flag = -1 where IDPict = 'p14'"};
    // The same id comes back in another category with SequenceI 0. Remember has to hold "common"
    // again, or the new row would not match the searched word at all.
    QTest::newRow("deleted and written anew")
        << QStringList{"delete from tblPictures where IDPict = 'p14'",
                       "insert into tblPictures (IDPict, CatId, SequenceI, Flag, Remember) values ('p14', 'cR', 0, 0, 'common')"};
}

// Compares with the reference three times: before the edits, straight after them, and after a
// catch-up. The first check shows that the starting point is right, so a later difference comes
// from the edits. The last one shows that refreshing the index does not undo what the edits
// changed.
void TestQueries::indexMatchesFollowListingEdits()
{
    QFETCH(QStringList, edits);
    SearchFixture fx;
    BuildCatalogue(fx);
    // A word every product's text holds: the index finds them all.
    DbConnection.execute(QStringLiteral("update tblPictures set Remember = 'common'"));
    // Setting Remember marks the products stale. Catching up here makes the index, and not the
    // stale candidates, answer the searches that follow.
    zk::CatchUpSearchIndex(DbConnection);
    const QStringList words{QStringLiteral("common")};
    QCOMPARE(MultiWordSearchIds(words), ReferenceInDisplayOrder(words));
    for (const QString& edit : edits)
        DbConnection.execute(edit);
    // ReferenceInDisplayOrder is needed because some rows write null, fractions or text into
    // SequenceI, which ReferenceIds would read as integers.
    QCOMPARE(MultiWordSearchIds(words), ReferenceInDisplayOrder(words));
    zk::CatchUpSearchIndex(DbConnection);
    QCOMPARE(MultiWordSearchIds(words), ReferenceInDisplayOrder(words));
}

void TestQueries::olderIndexKeysGetListingColumns()
{
    // A database whose index keys hold only the product id (as older builds
    // made it), edited by such a build, then upgraded: the index's matches
    // are tested and ordered by the products as they stand, before and after
    // further edits.
    SearchFixture fx;
    BuildCatalogue(fx);
    DbConnection.execute(QStringLiteral("update tblPictures set Remember = 'common'"));
    zk::CatchUpSearchIndex(DbConnection);
    // Rebuilds SearchKey with just its two older columns. The KeyId values are saved first and put
    // back unchanged, because the rows of SearchText are tied to them by rowid; new numbers would
    // link texts to the wrong products. The two triggers go before the table, and the insert
    // trigger is made again in a form that writes only IDPict. The edits then run with no listing
    // trigger in place, and user_version is set last so that the upgrade starts from 10.
    for (const char* sql : {
             "create temp table KeptKeys as select KeyId, IDPict from SearchKey",
             "drop trigger SearchKey_listing",
             "drop trigger SearchText_insert",
             "drop table SearchKey",
             "create table SearchKey (KeyId INTEGER PRIMARY KEY, IDPict TEXT NOT NULL UNIQUE COLLATE NOCASE)",
             "insert into SearchKey select KeyId, IDPict from temp.KeptKeys",
             "drop table temp.KeptKeys",
             "create trigger SearchText_insert after insert on tblPictures begin "
             "insert or replace into SearchKey (IDPict) values (new.IDPict); "
             "insert into SearchText (rowid, body) select SearchKey.KeyId, SearchBody.body from SearchKey, SearchBody "
             "where SearchKey.IDPict = new.IDPict and SearchBody.IDPict = new.IDPict; end",
             "update tblPictures set Flag = -1 where IDPict = 'p13'",
             "update tblPictures set SequenceI = 100 - SequenceI",
             "update tblPictures set CatId = 'gone' where IDPict = 'p14'",
             "insert into tblPictures (IDPict, CatId, SequenceI, Flag, Remember) values ('p20', 'cN', 3, 0, 'common')",
             "pragma user_version = 10"})
        DbConnection.execute(QString::fromLatin1(sql));
    // The upgrade has to read Flag, category and order from the products as they are now: p13 is
    // flagged, p14 has lost its category, the older products are renumbered and p20 is new.
    zk::UpgradeSchema(DbConnection);
    QCOMPARE(DbConnection.scalar(QStringLiteral("pragma user_version")).toInt(), zk::LatestSchemaVersion());
    const QStringList words{QStringLiteral("common")};
    QCOMPARE(MultiWordSearchIds(words), ReferenceInDisplayOrder(words));
    // p20 was inserted through the older trigger, so this shows that a key made that way is
    // carried over as well.
    QVERIFY(MultiWordSearchIds(words).contains(QStringLiteral("p20")));
    // What the index finds is still found by it: the keys stayed.
    QCOMPARE(zk::StaleSearchProducts(DbConnection), 0);
    // Counts the index matches for all sixteen products, the flagged and the uncategorised ones
    // included: the index holds every product, and whether one is listed is decided apart from it.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from SearchText inner join SearchKey "
                                                "on SearchKey.KeyId = SearchText.rowid where SearchText match 'common'"))
                 .toInt(),
             DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt());
    // Brings p13 and p14 back and adds p21, so updates and inserts after the upgrade are both
    // shown to keep the listing data current.
    DbConnection.execute(QStringLiteral("update tblPictures set Flag = 0, CatId = 'cR' where IDPict in ('p13', 'p14')"));
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, CatId, SequenceI, Remember) values ('p21', 'cR', 1, 'common')"));
    QCOMPARE(MultiWordSearchIds(words), ReferenceInDisplayOrder(words));
}

// Each row pairs one update with the ids it should leave in SearchStale. Needless marks would cost
// re-indexing work, while missing ones would let the index go on answering with old text.
void TestQueries::onlyIndexedTextChangesMarkStale_data()
{
    QTest::addColumn<QString>("update");
    QTest::addColumn<QStringList>("stale");
    const QStringList none;
    QTest::newRow("price") << "update tblPictures set PriceInd = PriceInd * 2, MainPrice = 7" << none;
    QTest::newRow("same texts written again")
        << "update tblPictures set ItemName = ItemName, Comments = Comments, IDPict = IDPict" << none;
    QTest::newRow("one name") << "update tblPictures set ItemName = 'Chain 2' where IDPict = 'p13'" << QStringList{"p13"};
    // Searching ignores case, but the change is detected on the stored text, so a change of case
    // alone still marks the product.
    QTest::newRow("case only") << "update tblPictures set ItemName = 'CHAIN' where IDPict = 'p13'" << QStringList{"p13"};
    // The body sets every Memo to null before it catches up, so this writes null over null and
    // nothing has changed. The next row starts from the same null, and there the empty string does
    // count as a change.
    QTest::newRow("empty to null") << "update tblPictures set Memo = null where IDPict = 'p13'" << none;
    QTest::newRow("null to empty") << "update tblPictures set Memo = '' where IDPict = 'p13'" << QStringList{"p13"};
    QTest::newRow("detail text") << "update tblPictures set Comments = 'new' where IDPict in ('p1', 'p2')"
                                 << QStringList{"p1", "p2"};
    // Both ids are marked: the old one so that its entry can go, the new one so that the text is
    // indexed under it.
    QTest::newRow("renamed") << "update tblPictures set IDPict = 'p13x' where IDPict = 'p13'"
                             << QStringList{"p13", "p13x"};
}

void TestQueries::onlyIndexedTextChangesMarkStale()
{
    QFETCH(QString, update);
    QFETCH(QStringList, stale);
    SearchFixture fx;
    BuildCatalogue(fx);
    DbConnection.execute(QStringLiteral("update tblPictures set Memo = null"));
    // Clears the marks left by building the catalogue and setting Memo, so that what is found in
    // SearchStale afterwards comes from the tested update alone.
    zk::CatchUpSearchIndex(DbConnection);
    DbConnection.execute(update);
    QStringList marked;
    for (const QVariantList& row :
         DbConnection.query(QStringLiteral("select IDPict from SearchStale order by IDPict")).rows())
        marked << row.value(0).toString();
    QCOMPARE(marked, stale);
}

namespace {
// A QString stores its length, so a NUL is an ordinary character in it: "sec", 0 and "ond" give a
// string of seven characters, not one that ends after three.
QString WithControl(const QString& a, char16_t control, const QString& b)
{
    return a + QChar(control) + b;
}
}  // namespace

void TestQueries::controlCharacters_data()
{
    // Texts with control characters, searched as the index reads them: each
    // control character a space, and dropped from the words.
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text after NUL") << QStringList{QStringLiteral("second")} << QStringList{"n1"};
    // Words and texts are treated differently: in the typed word the NUL is dropped, giving
    // "second", while in n1's Comments it reads as a space between "first" and "second".
    QTest::newRow("NUL in the word") << QStringList{WithControl(QStringLiteral("sec"), 0, QStringLiteral("ond"))}
                                     << QStringList{"n1"};
    QTest::newRow("NUL reads as a space") << QStringList{QStringLiteral("first second")} << QStringList{"n1"};
    QTest::newRow("tab reads as a space") << QStringList{QStringLiteral("tab here")} << QStringList{"n2"};
    QTest::newRow("DEL reads as a space") << QStringList{QStringLiteral("bell tower")} << QStringList{"n2"};
    QTest::newRow("line break within a text") << QStringList{QStringLiteral("line two")} << QStringList{"n3"};
    // "two" ends n3's Memo and "bell" begins n2's ItemName, so no single text holds both with a
    // blank between them.
    QTest::newRow("no match across two texts") << QStringList{QStringLiteral("two bell")} << QStringList{};
    QTest::newRow("short word after NUL") << QStringList{QStringLiteral("nd")} << QStringList{"n1"};
    // The only "t" followed by a blank is the end of "first", and that blank is the NUL in n1's
    // text. The trailing space of the word must therefore not be trimmed.
    QTest::newRow("short word over NUL") << QStringList{QStringLiteral("t ")} << QStringList{"n1"};
    // A word that was control characters alone is no word: it finds nothing,
    // the other words still count. Blanks are a word like any other.
    QTest::newRow("NUL alone") << QStringList{QString(QChar(0))} << QStringList{};
    QTest::newRow("control characters only") << QStringList{WithControl(QString(), 0, QStringLiteral("\t"))}
                                             << QStringList{};
    // The first and last words vanish once their control characters are dropped, and "tower" alone
    // decides the result.
    QTest::newRow("control characters beside a word")
        << QStringList{WithControl(QString(), 0x7f, QStringLiteral("\r")), QStringLiteral("tower"), QString(QChar(0))}
        << QStringList{"n2"};
    // Two blanks in a row occur in none of the texts, while the single blank of the next row is
    // found in all three. Blanks are thus matched literally and not ignored.
    QTest::newRow("spaces only") << QStringList{QStringLiteral("  ")} << QStringList{};
    QTest::newRow("a space") << QStringList{QStringLiteral(" ")} << QStringList{"n1", "n2", "n3"};
}

// Runs every word list through four states of the index, each with a fixture of its own, and
// expects the same answer each time. The result is compared both with the reference statement and
// with the ids written out in the data row.
void TestQueries::controlCharacters()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    // The products are found alike when written, edited (stale), caught up,
    // and when an older build indexed them before the upgrade step.
    for (const char* const stageName : {"written", "edited", "caught up", "upgraded"}) {
        const QString stage = QString::fromLatin1(stageName);
        SearchFixture fx;
        BuildCatalogue(fx);
        const QVariantMap n1{{QStringLiteral("Comments"), WithControl(QStringLiteral("first"), 0, QStringLiteral("second part"))}};
        const QVariantMap n2{{QStringLiteral("Notes"), WithControl(QStringLiteral("tab"), u'\t', QStringLiteral("here"))},
                             {QStringLiteral("ItemName"), WithControl(QStringLiteral("Bell"), 0x7f, QStringLiteral("Tower"))}};
        const QVariantMap n3{{QStringLiteral("Memo"), WithControl(QStringLiteral("line"), u'\n', QStringLiteral("Two"))}};
        // True for "edited" and "caught up". In those stages the products are first inserted
        // without the special texts and receive them by update, so the index has to learn them
        // from a change and not from the insert.
        const bool edited = stage != QLatin1String("written") && stage != QLatin1String("upgraded");
        fx.addProduct(QStringLiteral("n1"), QStringLiteral("cN"), 31, edited ? QVariantMap{} : n1, false);
        fx.addProduct(QStringLiteral("n2"), QStringLiteral("cN"), 32, edited ? QVariantMap{} : n2, false);
        fx.addProduct(QStringLiteral("n3"), QStringLiteral("cR"), 33, edited ? QVariantMap{} : n3, false);
        if (edited) {
            // A column name cannot be a bound parameter, so it goes into the statement in
            // brackets, while the text is bound and keeps its control characters.
            for (const auto& [id, fields] : {std::pair{"n1", n1}, std::pair{"n2", n2}, std::pair{"n3", n3}})
                for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                    DbConnection.execute(QStringLiteral("update tblPictures set [%1] = ? where IDPict = ?").arg(it.key()),
                                         {it.value(), QString::fromLatin1(id)});
            // Four updates but three products: n2 gets both Notes and ItemName and still counts
            // once.
            QCOMPARE(zk::StaleSearchProducts(DbConnection), 3);
        }
        if (stage == QLatin1String("caught up"))
            zk::CatchUpSearchIndex(DbConnection);
        if (stage == QLatin1String("upgraded")) {
            // What an older build's index held: the texts as stored, which
            // its tokenizer read up to the first NUL.
            QStringList plain;
            // coalesce is needed because joining with a null would make the whole body null. The
            // texts are separated by char(10), so that one text does not run into the next.
            for (const QString& c : zk::SearchedProductTexts())
                plain << QStringLiteral("coalesce(p.[%1], '')").arg(c);
            DbConnection.execute(QStringLiteral("delete from SearchText"));
            DbConnection.execute(QStringLiteral("insert into SearchText (rowid, body) select k.KeyId, foldcase(%1) "
                                                "from tblPictures p inner join SearchKey k on k.IDPict = p.IDPict")
                                     .arg(plain.join(QStringLiteral(" || char(10) || "))));
            // Setting the version back to 7 makes UpgradeSchema run the later steps again on this
            // index. The check below expects three stale products, so the ordinary catalogue
            // entries must be recognised as unchanged.
            DbConnection.execute(QStringLiteral("pragma user_version = 7"));
            zk::UpgradeSchema(DbConnection);
            // Only the products whose indexed text changes wait for re-indexing.
            QCOMPARE(zk::StaleSearchProducts(DbConnection), 3);
        }
        const QStringList got = MultiWordSearchIds(words);
        QCOMPARE(got, ReferenceIds(words));
        // Catalogue products can match as well: the short word "nd" is also in p14's "Pendant".
        // Only ids beginning with n are compared, which keeps the expected lists independent of
        // the catalogue.
        QStringList found;
        for (const QString& id : got)
            if (id.startsWith(QLatin1Char('n')))
                found << id;
        std::sort(found.begin(), found.end());
        QCOMPARE(found, expected);
    }
}

// The option number selects what is searched: 0 the name, 1 the code, 2 the category and 3 the
// keyword. The text must equal the whole value, ignoring case. Expected ids are in display order.
void TestQueries::quickSearch_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name, any case") << 0 << QStringLiteral("o'brien") << QStringList{"p1"};
    QTest::newRow("name, whole text only") << 0 << QStringLiteral("o'bri") << QStringList{};
    QTest::newRow("name, greek") << 0 << QStringLiteral("ΛΟΓΟΣ") << QStringList{"p5"};
    // The opposite of the multi-word search on both counts: there the inactive p11 is found and
    // the flagged p10 is not, while here p11 is left out and p10 is found.
    QTest::newRow("inactive left out") << 0 << QStringLiteral("inactive ring") << QStringList{};
    QTest::newRow("flagged found") << 0 << QStringLiteral("flagged ring") << QStringList{"p10"};
    // addProduct stores the id in upper case as the code, so "p3" has to match "P3".
    QTest::newRow("code") << 1 << QStringLiteral("p3") << QStringList{"p3"};
    QTest::newRow("category") << 2 << QStringLiteral("NECKLACES") << QStringList{"p8", "p7", "p6", "p5", "p4", "p3", "p13", "p14"};
    QTest::newRow("keyword") << 3 << QStringLiteral("silver") << QStringList{"p13"};
    QTest::newRow("percent is no wildcard") << 0 << QStringLiteral("%") << QStringList{};
    QTest::newRow("NUL alone") << 0 << QString(QChar(0)) << QStringList{};
    QTest::newRow("control characters only") << 1 << QStringLiteral("\t\r") << QStringList{};
}

// The statement's rows are compared as they come, so it must do its own sorting and must not
// repeat a product.
void TestQueries::quickSearch()
{
    QFETCH(int, option);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    SearchFixture fx;
    BuildCatalogue(fx);
    QCOMPARE(Ids(FunAfterFromSql(option, text)), expected);
}

// A criterion holds, in order, whether it is joined by And (false means Or), the field, the
// operator and the text. An empty field name sets no condition, so the first row lists everything
// but the flagged p10.
void TestQueries::advancedSearch_data()
{
    QTest::addColumn<QList<SearchCriterion>>("criteria");
    QTest::addColumn<QStringList>("expected");
    using Op = SearchOperator;
    QTest::newRow("no field: every unflagged product")
        << QList<SearchCriterion>{{true, QString(), Op::None, QString()}}
        << QStringList{"p9", "p8", "p7", "p6", "p5", "p4", "p3", "p2", "p1", "p11", "p12", "p13", "p14", "p9b"};
    QTest::newRow("code equal") << QList<SearchCriterion>{{true, "Code", Op::Equal, "P1"}} << QStringList{"p1"};
    QTest::newRow("name any word, quote") << QList<SearchCriterion>{{true, "Name", Op::AnyWord, "'bri"}} << QStringList{"p1"};
    // The test is made on a keyword that exists: p13 passes through "Silver", although it also has
    // "Gold", and products with no keyword at all do not pass.
    QTest::newRow("keyword not containing: no keyword fails")
        << QList<SearchCriterion>{{true, "Keyword", Op::NotContaining, "gold"}} << QStringList{"p13"};
    // p12 matches by name, but its category has no row. Not containing "x" is not fulfilled by a
    // missing category, so nothing is found.
    QTest::newRow("category missing row fails")
        << QList<SearchCriterion>{{true, "Name", Op::AnyWord, "orphan"}, {true, "Category", Op::NotContaining, "x"}}
        << QStringList{};
    // And before Or, and the Flag test over all of it: the flagged ring stays out.
    QTest::newRow("or with price, flag governs")
        << QList<SearchCriterion>{{true, "Code", Op::Equal, "P1"}, {false, "Price", Op::AtLeast, "100"}}
        << QStringList{"p9", "p1"};
    QTest::newRow("price at most") << QList<SearchCriterion>{{true, "Price", Op::AtMost, "3"}} << QStringList{"p9b"};
    QTest::newRow("two keywords, once") << QList<SearchCriterion>{{true, "Code", Op::Exact, "p13"}} << QStringList{"p13"};
    QTest::newRow("any word: NUL alone") << QList<SearchCriterion>{{true, "Name", Op::AnyWord, QString(QChar(0))}}
                                         << QStringList{};
    // The first criterion finds nothing, yet it must not cancel the Or beside it, so "Chain" is
    // still found.
    QTest::newRow("any word: NUL or a word")
        << QList<SearchCriterion>{{true, "Name", Op::AnyWord, QString(QChar(0))}, {false, "Name", Op::AnyWord, "chain"}}
        << QStringList{"p13"};
}

void TestQueries::advancedSearch()
{
    QFETCH(QList<SearchCriterion>, criteria);
    QFETCH(QStringList, expected);
    SearchFixture fx;
    BuildCatalogue(fx);
    QCOMPARE(Ids(AdvancedSearch(criteria)), expected);
}

void TestQueries::advancedPriceMustBeANumber()
{
    using Op = SearchOperator;
    // An empty price and one with anything after the number are both reported as problems, so such
    // text is stopped before a statement is made from it.
    QVERIFY(!AdvancedSearchProblem({{true, "Price", Op::Equal, ""}}).isEmpty());
    QVERIFY(!AdvancedSearchProblem({{true, "Price", Op::Equal, "12 or 1=1"}}).isEmpty());
    // The number is written out by the default locale, so the check has to accept the decimal sign
    // the user would type, be it a point or a comma.
    QVERIFY(AdvancedSearchProblem({{true, "Price", Op::Equal, QLocale().toString(12.5)}}).isEmpty());
    // The number rule belongs to the price: the same text is an ordinary value to look for in a
    // name.
    QVERIFY(AdvancedSearchProblem({{true, "Name", Op::Equal, "12 or 1=1"}}).isEmpty());
}

// Each row gives a field, the operator chosen before and the operator left after that field is
// selected. Price cannot keep the text operators 1 and 2 and falls back to 4; Code and Keyword
// cannot keep the comparisons 7 and 6 and fall back to 1. An operator that suits the field stays,
// as does any operator shown here with no field or with "All".
void TestQueries::operatorReset_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("kept");
    QTest::newRow("price any word") << "Price" << 2 << 4;
    QTest::newRow("price exact") << "Price" << 1 << 4;
    QTest::newRow("price >=") << "Price" << 5 << 5;
    QTest::newRow("code <>") << "Code" << 7 << 1;
    QTest::newRow("keyword <=") << "Keyword" << 6 << 1;
    QTest::newRow("name =") << "Name" << 4 << 4;
    QTest::newRow("no field") << "" << 7 << 7;
    QTest::newRow("All") << "All" << 5 << 5;
}

// The enum is passed through the data table as int, so these rows depend on the numeric values of
// SearchOperator and must follow if its entries are reordered.
void TestQueries::operatorReset()
{
    QFETCH(QString, field);
    QFETCH(int, chosen);
    QFETCH(int, kept);
    QCOMPARE(int(ResetOperator(field, SearchOperator(chosen))), kept);
}

// A key is a prefix followed by the id of the node: "CTc'1" is category c'1, "AL1" album 1, and
// "CSOo'1" offer o'1. The prefix alone, such as "CT" or "AL", stands for the whole group.
void TestQueries::viewerNodeStatements_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("root") << "PCN" << "PC" << QStringList{"a1", "a2", "a3"};
    QTest::newRow("category") << "CTN" << "CTc'1" << QStringList{"a1", "a3"};
    QTest::newRow("category group") << "CTN" << "CT" << QStringList{"a1", "a2", "a3"};
    QTest::newRow("album") << "ALN" << "AL1" << QStringList{"a2"};
    // Album 1 holds a2 and album 2 holds a2 and a1, so the group has three items. a2 is listed
    // once per album, and Ids keeps the repetition.
    QTest::newRow("album group, twice") << "ALN" << "AL" << QStringList{"a1", "a2", "a2"};
    // Customer 1 has two offers, o'1 with a3 and o2 with a1, and the result joins them in display
    // order.
    QTest::newRow("customer") << "CSN" << "CS1" << QStringList{"a1", "a3"};
    QTest::newRow("offer with quote") << "CSNV" << "CSOo'1" << QStringList{"a3"};
    QTest::newRow("customer without offers") << "CSN" << "CS2" << QStringList{};
}

// The ids c'1 and o'1 contain a quote so that a key pasted unescaped into the SQL would break the
// statement. a3 is flagged and still expected, so these statements list products whatever their
// Flag.
void TestQueries::viewerNodeStatements()
{
    QFETCH(QString, tag);
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    SearchFixture fx;
    fx.addCategory(QStringLiteral("c'1"), QStringLiteral("Quoted"));
    fx.addCategory(QStringLiteral("c2"), QStringLiteral("Other"));
    fx.addProduct(QStringLiteral("a1"), QStringLiteral("c'1"), 1, {}, false);
    fx.addProduct(QStringLiteral("a2"), QStringLiteral("c2"), 2, {}, false);
    fx.addProduct(QStringLiteral("a3"), QStringLiteral("c'1"), 3, {{QStringLiteral("Flag"), -1}}, false);
    DbConnection.execute(QStringLiteral("insert into AlbumDetail (IdAlbum, AName) values (1, 'A'), (2, 'B')"));
    DbConnection.execute(QStringLiteral("insert into AlbumItem (AlbumId, PictId) values (1, 'a2'), (2, 'a2'), (2, 'a1')"));
    DbConnection.execute(QStringLiteral("insert into CustomerMast (CustomerId, CustomerName) values (1, 'C1'), (2, 'C2')"));
    // The doubled quote is SQL's way of writing one quote inside a text, so the stored id is o'1.
    // Customer 2 gets no offer and gives the empty case.
    DbConnection.execute(QStringLiteral("insert into OfferDetail (OfferId, CustomerId) values ('o''1', 1), ('o2', 1)"));
    DbConnection.execute(QStringLiteral("insert into OfferItem (OfferId, PictId) values ('o''1', 'a3'), ('o2', 'a1')"));
    QCOMPARE(Ids(FullSizeNodeStatement(tag, key)), expected);
}

// Fills the same array three times from one two-row result: in mode 1, in mode 3, and with a field
// name that does not exist. The source row holds nulls, blanks and padded text, to show which
// cells get a default and which stay empty.
void TestQueries::fillXarray()
{
    SearchFixture fx;
    zk::Recordset rs = DbConnection.query(QStringLiteral(
        "select '  a ' as Name, null as Quantity, ' ' as Rate, 12.5 as PriceInd, 0 as Other "
        "union all select 'b', 0, 3, null, 7"));
    zk::XArray holder;
    Cls_TRUE_DB db;
    // Mode 1: defaults for quantity and rate, markers; "PriceInd" without its table is not defaulted.
    db.Fill_Xarray(rs, {"Name", "Quantity", "", "Rate", "PriceInd", ""}, holder, 1);
    // Two rows by eight columns. The closing empty name is not counted, so five entries are, and
    // mode 1 adds three columns after them; the checks below read two of these, at 5 and 6.
    QCOMPARE(holder.Count(1), 2);
    QCOMPARE(holder.Count(2), 8);
    QCOMPARE(holder.Value(0, 0).toString(), QStringLiteral("a"));
    QCOMPARE(holder.Value(0, 1).toString(), QStringLiteral("0"));
    // An empty name in the middle of the list keeps its column but leaves the cell null, so the
    // fields after it stay in their positions.
    QVERIFY(holder.Value(0, 2).isNull());
    QCOMPARE(holder.Value(0, 3).toString(), QStringLiteral("0"));
    QCOMPARE(holder.Value(0, 4).toString(), QStringLiteral("12.5"));
    // A null price stays null, whereas the null quantity in the first row became 0.
    QVERIFY(holder.Value(1, 4).isNull());
    QCOMPARE(holder.Value(1, 1).toInt(), 0);
    QCOMPARE(holder.Value(1, 5).toString(), QStringLiteral("N"));
    QCOMPARE(holder.Value(1, 6).toInt(), 1);
    // The fill leaves the recordset at its end. The same recordset is passed in again below and
    // still yields both rows, so each fill starts from the first row by itself.
    QVERIFY(rs.eof());
    // Mode 3: the named fields only, trimmed.
    db.Fill_Xarray(rs, {"Name", "Other", ""}, holder, 3);
    // Mode 3 adds no further columns: the two named fields make up the whole width, and the array
    // is resized down from eight.
    QCOMPARE(holder.Count(2), 2);
    QCOMPARE(holder.Value(1, 1).toString(), QStringLiteral("7"));
    // An unknown field stops silently after what was written.
    db.Fill_Xarray(rs, {"Name", "Nope", ""}, holder, 1);
    // Both rows already exist when the fill stops at the unknown field. Only the first row's Name
    // was written: the second row is never reached, and the added columns stay null.
    QCOMPARE(holder.Count(1), 2);
    QCOMPARE(holder.Value(0, 0).toString(), QStringLiteral("a"));
    QVERIFY(holder.Value(1, 0).isNull());
    QVERIFY(holder.Value(0, 2).isNull());
}

// The page size is 4 in the test body. Four products fill one page, a fifth opens a second page
// with one entry, and eight give two full pages with no empty third one.
void TestQueries::idListPaging_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastPage");
    QTest::newRow("exactly one page") << 4 << 1 << 4;
    QTest::newRow("one more") << 5 << 2 << 1;
    QTest::newRow("twice") << 8 << 2 << 4;
}

// The order of calls matters: SetIds provides the list, BuildPages divides it, and LoadPage
// fetches the records of one page, which Record then returns.
void TestQueries::idListPaging()
{
    QFETCH(int, products);
    QFETCH(int, pages);
    QFETCH(int, lastPage);
    SearchFixture fx;
    fx.addCategory(QStringLiteral("c"), QStringLiteral("C"));
    QStringList ids;
    for (int i = 1; i <= products; ++i) {
        fx.addProduct(QStringLiteral("x%1").arg(i), QStringLiteral("c"), i, {}, false);
        ids << QStringLiteral("x%1").arg(i);
    }
    ThumbPages p;
    p.SetIds(ids);
    p.BuildPages(4);
    QCOMPARE(p.PageCount(), pages);
    p.LoadPage(pages);
    int filled = 0;
    // A page may contain empty slots, so the filled ones are counted instead of taking the length
    // of the list. For five products the last page must give 1.
    for (const QString& id : p.PageIds(pages))
        if (!id.isEmpty()) {
            ++filled;
            // The pointer is tested before it is used, so a record that was not loaded fails the
            // check instead of crashing. The expected name is the one addProduct stores by
            // default, x5.jpg for x5.
            QVERIFY(p.Record(id) && p.Record(id)->OFileName == id + QStringLiteral(".jpg"));
        }
    QCOMPARE(filled, lastPage);
}

// Supplies main(), which creates the application object and runs the slots. The moc include below
// it is needed because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestQueries)
#include "tst_queries.moc"
