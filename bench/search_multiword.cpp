// Multi-word search over a generated catalogue of 100,000 products (categories,
// keywords, collections and descriptive texts): the shipped search against a
// plain LIKE scan of the same searches over the five-table join, both run on
// the same fixed mix of 2- and 3-word searches in this run: rounds of the two
// over the mix interleaved, the ratio taken per round. Prints the median time
// of a search for each and the median of the ratios; the last line is the
// headline.
#include "Pairs.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "search/SearchQueries.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

// The mix in main searches for codes up to C90001 and the last line prints the count as text, so
// changing this number touches both.
constexpr int kProducts = 100000;

// Some 8,000 made-up words of two to four syllables: each appears in a few
// hundred products' texts, as the words of a real catalogue do.
QStringList Vocabulary()
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pa", "qui", "dor",
                                            "len", "mar", "tos", "bel", "cor", "fin", "gal", "hux"};
    // The fixed seed makes each call return the same words in the same order. Main depends on this
    // when it calls the function again to pick search words that Generate used in the texts.
    QRandomGenerator rng(7);
    QStringList words;
    QSet<QString> seen;
    while (words.size() < 8000) {
        QString w;
        // Draws 0 to 2 on top of 2, hence two to four syllables.
        const int n = 2 + int(rng.bounded(3));
        for (int i = 0; i < n; ++i)
            w += QString::fromLatin1(syllables[rng.bounded(20)]);
        // A repeated word is dropped and drawn again, so the list ends with 8000 different words
        // and any index up to 7999 is valid.
        if (!seen.contains(w)) {
            seen.insert(w);
            words << w;
        }
    }
    return words;
}

// Fills the database with the same catalogue on every run, as all choices come from one seeded
// generator. Adding, removing or moving a draw changes everything generated after it, and with it
// the result counts.
void Generate(zk::Connection& db)
{
    QRandomGenerator rng(20261213);
    const QStringList vocab = Vocabulary();
    auto pick = [&] { return vocab[int(rng.bounded(quint32(vocab.size())))]; };
    auto sentence = [&](int n) {
        QStringList w;
        for (int i = 0; i < n; ++i)
            w << pick();
        return w.join(QLatin1Char(' '));
    };
    zk::Transaction tx(db);
    // Empties the table first, so that a Root row already in the copied database cannot clash with
    // the one inserted next.
    db.execute(QStringLiteral("delete from tblCategories"));
    db.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId) values ('Root', 'Category', 'HeadRoot')"));
    for (int c = 0; c < 60; ++c)
        db.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId) values (?, ?, 'Root')"),
                   {QStringLiteral("cat%1").arg(c), sentence(2) + QStringLiteral(" collection")});
    // Ids are given explicitly as 1 to 40, the range from which the product links below draw.
    for (int k = 0; k < 40; ++k)
        db.execute(QStringLiteral("insert into TblKeyword (KeywordId, KeywordName) values (?, ?)"), {k + 1, pick()});
    for (int c = 0; c < 12; ++c)
        db.execute(QStringLiteral("insert into tblCollection (IDCat, Category) values (?, ?)"),
                   {QStringLiteral("col%1").arg(c), sentence(2)});
    for (int i = 1; i <= kProducts; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        // The braced values are evaluated left to right, so the random draws follow the column
        // order. About a quarter of the products get Notes and a third AddInfo1, the rest null.
        // Around one in fifty, some 2000, gets Flag -1 and is left out by the scan's Flag = 0
        // test.
        db.execute(QStringLiteral("insert into tblPictures (IDPict, CatId, SequenceI, ItemCode, ItemName, Comments, "
                                  "Properties, Dimension, Notes, AddInfo1, PriceInd, Flag, itemactive) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                   {id, QStringLiteral("cat%1").arg(rng.bounded(60)), i, QStringLiteral("C%1").arg(i), sentence(3),
                    sentence(12), sentence(4), QStringLiteral("%1x%2 cm").arg(rng.bounded(200)).arg(rng.bounded(200)),
                    rng.bounded(4) == 0 ? QVariant(sentence(6)) : QVariant(), rng.bounded(3) == 0 ? QVariant(pick()) : QVariant(),
                    double(rng.bounded(100000)) / 100.0, rng.bounded(50) == 0 ? -1 : 0});
        for (int k = 0; k < 2; ++k)
            db.execute(QStringLiteral("insert into TblProductKeyword (ProductID, KeywordId) values (?, ?)"),
                       {id, int(rng.bounded(40)) + 1});
        // About one product in five joins a collection. The others have no row here, which is why
        // the scan reaches collections through left joins.
        if (rng.bounded(5) == 0)
            db.execute(QStringLiteral("insert into tblCollectionProduct (IDCat, IDPict) values (?, ?)"),
                       {QStringLiteral("col%1").arg(rng.bounded(12)), id});
    }
    tx.commit();
    // Gathers statistics for the query planner, and so has to follow the inserts to describe the
    // filled tables.
    db.execute(QStringLiteral("analyze"));
}

// The plain scan: every test a LIKE over the five-table join, each product once, in display order.
QStringList LikeScan(zk::Connection& db, const QStringList& words)
{
    // Category exists in two of the joined tables and must carry its table name; the columns
    // written bare depend on being unique in the join.
    static const char* const kColumns[] = {
        "tblCategories.Category", "tblCollection.Category", "TblKeyword.KeywordName", "tblPictures.Comments",
        "tblPictures.Properties", "ItemCode", "ItemName", "Dimension", "AddInfo1", "AddInfo2", "AddInfo3", "AddInfo4",
        "AddInfo5", "Notes", "Remember", "CheckList", "RevNotes", "[Memo]"};
    QStringList tests;
    zk::Params params;
    // The placeholders are positional, so each test appends its own copy of the word in the same
    // order. Two words over 18 columns give 36 tests and 36 parameters, three words give 54.
    for (const QString& w : words) {
        for (const char* c : kColumns) {
            tests << QStringLiteral("%1 like '%' || ? || '%'").arg(QLatin1String(c));
            params << w;
        }
    }
    // All tests are joined by "or", so one word found in one column is enough, and a null column
    // simply does not match. Several keywords multiply a product's joined rows; distinct folds
    // them again, as SequenceI is the same in each. The word list must not be empty, or the
    // brackets would hold no condition.
    const QString sql = QStringLiteral(
        "select distinct tblPictures.IDPict, tblPictures.SequenceI from ((((tblCategories inner join tblPictures "
        "on tblCategories.IDCat = tblPictures.CatId) left join tblCollectionProduct "
        "on tblPictures.IDPict = tblCollectionProduct.IDPict) left join tblCollection "
        "on tblCollectionProduct.IDCat = tblCollection.IDCat) left join TblProductKeyword "
        "on tblPictures.IDPict = TblProductKeyword.ProductID) left join TblKeyword "
        "on TblProductKeyword.KeywordId = TblKeyword.KeywordId where tblPictures.Flag = 0 and (%1) "
        "order by tblPictures.SequenceI, tblPictures.IDPict").arg(tests.join(QStringLiteral(" or ")));
    QStringList ids;
    for (const QVariantList& row : db.query(sql, params).rows())
        ids << row.value(0).toString();
    return ids;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir root;
    const QString empty = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Thumbs.mdb"));
    const QString path = root.filePath(QStringLiteral("thumbs.mdb"));
    if (!QFile::copy(empty, path))
        qFatal("no empty database at %s", qPrintable(empty));
    // QFile::copy carries the source's permissions over, so a read-only original would give a copy
    // that could not be filled.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(path);
    std::printf("generating %d products ...\n", kProducts);
    // Pushes the message out before the long generation, even when stdout is buffered.
    std::fflush(stdout);
    Generate(DbConnection);

    // A fixed mix of 2- and 3-word searches: words of the texts, product codes.
    const QStringList vocab = Vocabulary();
    // Word indices must stay below 8000 and code numbers within kProducts. A code such as C77777
    // occurs in one product only, while a vocabulary word occurs in many.
    const QList<QStringList> mix = {
        {vocab[101], vocab[2202]}, {vocab[303], vocab[4404], vocab[5505]}, {vocab[6606], vocab[707]},
        {vocab[808], vocab[1909], vocab[3010]}, {QStringLiteral("C77777"), vocab[4111]},
        {QStringLiteral("C42421"), QStringLiteral("C90001"), vocab[7212]},
    };
    // Same results first.
    for (const QStringList& words : mix)
        if (MultiWordSearchIds(words).size() == 0)
            std::printf("note: no result for %s\n", qPrintable(words.join(QLatin1Char('+'))));
    // Both totals restart at zero in every round, so they end as the last round's count. A product
    // found by two searches of the mix counts twice.
    qsizetype a = 0, b = 0;
    auto ours = [&] {
        return bench::seconds([&] {
            a = 0;
            for (const QStringList& words : mix)
                a += MultiWordSearchIds(words).size();
        });
    };
    auto scan = [&] {
        return bench::seconds([&] {
            b = 0;
            for (const QStringList& words : mix)
                b += LikeScan(DbConnection, words).size();
        });
    };
    const bench::PairFigures f = bench::RunPairs(ours, scan);
    std::printf("results: ours %lld, scan %lld products over the mix\n", (long long)a, (long long)b);
    // The figures are seconds for the whole mix, turned here into milliseconds per search: 0.6 s
    // over six searches is 100 ms.
    const double o = f.ours * 1000 / mix.size();
    const double s = f.baseline * 1000 / mix.size();
    std::printf("%.2f ratio ours/LIKE scan (median of %d pairs; ours %.1f ms, scan %.1f ms median, 100,000 products; "
                "target <= 0.3)\n",
                f.ratio, f.pairs, o, s);
    // Closed before the return, since the temporary folder holding the database file is deleted
    // when root goes out of scope.
    DbConnection.close();
    return 0;
}
