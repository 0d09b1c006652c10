// Multi-word search against a raw FTS5 trigram MATCH over the program's own
// index, at 100,000 and 1,000,000 generated products (categories, keywords,
// collections and descriptive texts).
//
// Ours is the shipped search as the search window runs it: its statement,
// every row read, then the fields of the first page of thumbnails (the
// statement delivers ids in display order; the pane reads a page's fields
// when it shows the page). The baseline is one MATCH of the same words (case-folded,
// as the index holds them) against the same index, reading the rowids only.
// Each search's products are first compared by id with the reference
// statement. Each search of a fixed mix of 2- and 3-word searches is timed in
// interleaved pairs of ours and the raw MATCH (bench::RunPairs); its figure
// is the median of the pairs' ratios. Prints each search's figure and, per
// size, the worst and the median search; last the worst search over the
// sizes, number first, with the median search at 100,000 products.
//
// Both sides of a timed pair start from the same state: the raw MATCH of the
// pair's words runs once untimed just before each side, so that ours and the
// raw MATCH both find those words' index pages in SQLite's page cache.
// Without it ours would pay for reading them, and the raw MATCH would pay for
// reading again the index pages that the row reads of ours pushed out of it.
//
// Generating a million products takes many minutes: with --cache DIR each
// generated catalogue is kept there (named by its size and a digest of the
// empty database's schema) and read back on the next run instead.
//
//     search_fts [--cache DIR] [products...]   (default: 100000 1000000)
#include "core/SharedState.h"
#include "core/ThumbPages.h"
#include "Pairs.h"
#include "platform/Database.h"
#include "search/SearchQueries.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Some 8,000 made-up words of two to four syllables: each appears in a few
// hundred products' texts per 100,000, as the words of a real catalogue do.
QStringList Vocabulary()
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pa", "qui", "dor",
                                            "len", "mar", "tos", "bel", "cor", "fin", "gal", "hux"};
    QRandomGenerator rng(7);
    QStringList words;
    QSet<QString> seen;
    while (words.size() < 8000) {
        QString w;
        const int n = 2 + int(rng.bounded(3));
        for (int i = 0; i < n; ++i)
            w += QString::fromLatin1(syllables[rng.bounded(20)]);
        if (!seen.contains(w)) {
            seen.insert(w);
            words << w;
        }
    }
    return words;
}

class Catalogue {
public:
    explicit Catalogue(zk::Connection& db) : m_db(db), m_vocab(Vocabulary()), m_rng(20261214) {}

    void addNames()
    {
        zk::Transaction tx(m_db);
        m_db.execute(QStringLiteral("delete from tblCategories"));
        m_db.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId) values ('Root', 'Category', 'HeadRoot')"));
        for (int c = 0; c < 60; ++c)
            m_db.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId) values (?, ?, 'Root')"),
                         {QStringLiteral("cat%1").arg(c), sentence(2) + QStringLiteral(" collection")});
        for (int k = 0; k < 40; ++k)
            m_db.execute(QStringLiteral("insert into TblKeyword (KeywordId, KeywordName) values (?, ?)"), {k + 1, pick()});
        for (int c = 0; c < 12; ++c)
            m_db.execute(QStringLiteral("insert into tblCollection (IDCat, Category) values (?, ?)"),
                         {QStringLiteral("col%1").arg(c), sentence(2)});
        tx.commit();
    }

    int count() const { return m_count; }
    // A catalogue of `count` products read from a copy.
    void setCount(int count) { m_count = count; }

    // Products up to `total`, in transactions of 50,000.
    void growTo(int total)
    {
        while (m_count < total) {
            zk::Transaction tx(m_db);
            const int end = std::min(total, m_count + 50000);
            for (int i = m_count + 1; i <= end; ++i)
                addProduct(i);
            tx.commit();
            m_count = end;
        }
        m_db.execute(QStringLiteral("analyze"));
    }

    const QStringList& vocabulary() const { return m_vocab; }

private:
    QString pick() { return m_vocab[int(m_rng.bounded(quint32(m_vocab.size())))]; }
    QString sentence(int n)
    {
        QStringList w;
        for (int i = 0; i < n; ++i)
            w << pick();
        return w.join(QLatin1Char(' '));
    }

    // Each product draws from a generator of its own, so that a catalogue grown
    // from a kept copy is the one grown in a single run.
    void addProduct(int i)
    {
        QRandomGenerator rng(quint32(20261214 + i));
        const auto pick = [&] { return m_vocab[int(rng.bounded(quint32(m_vocab.size())))]; };
        const auto sentence = [&](int n) {
            QStringList w;
            for (int k = 0; k < n; ++k)
                w << pick();
            return w.join(QLatin1Char(' '));
        };
        const QString id = QStringLiteral("dc%1").arg(i);
        m_db.execute(QStringLiteral("insert into tblPictures (IDPict, CatId, SequenceI, ItemCode, ItemName, Comments, "
                                    "Properties, Dimension, Notes, AddInfo1, PriceInd, Flag, itemactive) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                     {id, QStringLiteral("cat%1").arg(rng.bounded(60)), i, QStringLiteral("C%1").arg(i), sentence(3),
                      sentence(12), sentence(4), QStringLiteral("%1x%2 cm").arg(rng.bounded(200)).arg(rng.bounded(200)),
                      rng.bounded(4) == 0 ? QVariant(sentence(6)) : QVariant(),
                      rng.bounded(3) == 0 ? QVariant(pick()) : QVariant(), double(rng.bounded(100000)) / 100.0,
                      rng.bounded(50) == 0 ? -1 : 0});
        for (int k = 0; k < 2; ++k)
            m_db.execute(QStringLiteral("insert into TblProductKeyword (ProductID, KeywordId) values (?, ?)"),
                         {id, int(rng.bounded(40)) + 1});
        if (rng.bounded(5) == 0)
            m_db.execute(QStringLiteral("insert into tblCollectionProduct (IDCat, IDPict) values (?, ?)"),
                         {QStringLiteral("col%1").arg(rng.bounded(12)), id});
    }

    zk::Connection& m_db;
    QStringList m_vocab;
    QRandomGenerator m_rng;
    int m_count = 0;
};

// The baseline: one MATCH of the words over the index, the rowids read.
qsizetype RawMatch(zk::Connection& db, const QStringList& words)
{
    QStringList phrases;
    for (const QString& w : words)
        phrases << QStringLiteral("\"") + w.toCaseFolded() + QStringLiteral("\"");
    return db.query(QStringLiteral("select rowid from SearchText where SearchText match ?"), {phrases.join(QStringLiteral(" OR "))})
        .recordCount();
}

// The search as the window runs it: every id of the statement, then the
// first page's fields, read as the thumbnail pane reads them.
QStringList SearchAsShown(const QStringList& words)
{
    const QStringList ids = MultiWordSearchIds(words);
    ThumbPages firstPage;
    firstPage.SetIds(ids.mid(0, ThumbsPerPage));
    firstPage.BuildPages(ThumbsPerPage);
    firstPage.LoadPage(1);
    return ids;
}

QSet<QString> ReferenceIds(zk::Connection& db, const QStringList& words)
{
    const SearchStatement r = MultiWordReference(words);
    QSet<QString> ids;
    for (const QVariantList& row : db.query(r.sql, r.params).rows())
        ids.insert(row.value(0).toString());
    return ids;
}

// The machine's load over the last minute, as uptime shows it.
double Load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : -1;
}

struct SearchFigure {
    QString words;
    bench::PairFigures pair;
};

struct SizeFigures {
    int products = 0;
    QVector<SearchFigure> searches;
    double load = 0;
    const SearchFigure& worst() const
    {
        return *std::max_element(searches.cbegin(), searches.cend(),
                                 [](const SearchFigure& a, const SearchFigure& b) { return a.pair.ratio < b.pair.ratio; });
    }
    double median() const
    {
        std::vector<double> ratios;
        for (const SearchFigure& s : searches)
            ratios.push_back(s.pair.ratio);
        return bench::median(ratios);
    }
};

SizeFigures Measure(zk::Connection& db, const QList<QStringList>& mix, int products, bool* same)
{
    qsizetype found = 0, matched = 0;
    for (const QStringList& words : mix) {
        const QStringList ours = SearchAsShown(words);
        const QSet<QString> oursSet(ours.cbegin(), ours.cend());
        if (oursSet.size() != ours.size() || oursSet != ReferenceIds(db, words)) {
            std::printf("DIFFERENT from the reference: %s\n", qPrintable(words.join(QLatin1Char('+'))));
            *same = false;
        }
        found += ours.size();
        matched += RawMatch(db, words);
    }
    std::printf("%d products: %lld found by ours, %lld rows matched raw over the mix of %lld searches; same as reference: %s\n",
                products, (long long)found, (long long)matched, (long long)mix.size(), *same ? "yes" : "NO");
    std::fflush(stdout);
    // Per search, pairs of ours and the raw MATCH, each side after an
    // untimed raw MATCH that loads the words' index pages.
    SizeFigures size;
    size.products = products;
    const double loadBefore = Load();
    for (const QStringList& words : mix) {
        const auto ours = [&] {
            RawMatch(db, words);
            return bench::seconds([&] { SearchAsShown(words); });
        };
        const auto raw = [&] {
            RawMatch(db, words);
            return bench::seconds([&] { RawMatch(db, words); });
        };
        const SearchFigure s{words.join(QLatin1Char('+')), bench::RunPairs(ours, raw, 9)};
        std::printf("  %-40s %.2f ours/raw (ours %7.2f ms, raw %7.2f ms; %d pairs)\n", qPrintable(s.words), s.pair.ratio,
                    s.pair.ours * 1e3, s.pair.baseline * 1e3, s.pair.pairs);
        std::fflush(stdout);
        size.searches << s;
    }
    size.load = (loadBefore + Load()) / 2;
    std::printf("%.2f ratio ours/raw MATCH of the worst search at %d products (%s); median search %.2f; load %.1f\n",
                size.worst().pair.ratio, products, qPrintable(size.worst().words), size.median(), size.load);
    std::fflush(stdout);
    return size;
}

// Raised whenever the generated catalogue changes.
constexpr int kCatalogueVersion = 2;

// A digest of the empty database's schema and the catalogue's version: a kept
// catalogue fits only while this stays the same.
QString SchemaDigest(zk::Connection& db)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(kCatalogueVersion));
    for (const QVariantList& row :
         db.query(QStringLiteral("select type, name, sql from sqlite_master order by type, name")).rows())
        for (const QVariant& v : row)
            hash.addData(v.toString().toUtf8() + '\n');
    return QString::fromLatin1(hash.result().toHex().left(12));
}

void RemoveDatabase(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QString empty = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Thumbs.mdb"));
    const QString path = root.filePath(QStringLiteral("thumbs.mdb"));
    if (!QFile::copy(empty, path))
        qFatal("no empty database at %s", qPrintable(empty));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(path);
    Catalogue catalogue(DbConnection);
    catalogue.addNames();

    QString cacheDir;
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--cache") && i + 1 < argc)
            cacheDir = QString::fromLocal8Bit(argv[++i]);
        else
            sizes << arg.toInt();   // other sizes, for a quick look
    }
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    std::sort(sizes.begin(), sizes.end());
    const QString digest = SchemaDigest(DbConnection);
    if (!cacheDir.isEmpty())
        QDir().mkpath(cacheDir);
    const auto keptCopy = [&](int products) {
        return QDir(cacheDir).filePath(QStringLiteral("search_fts-%1-%2.mdb").arg(products).arg(digest));
    };

    // A fixed mix of 2- and 3-word searches: words of the texts, product codes.
    const QStringList& vocab = catalogue.vocabulary();
    const QList<QStringList> mix = {
        {vocab[101], vocab[2202]}, {vocab[303], vocab[4404], vocab[5505]}, {vocab[6606], vocab[707]},
        {vocab[808], vocab[1909], vocab[3010]}, {QStringLiteral("C77777"), vocab[4111]},
        {QStringLiteral("C42421"), QStringLiteral("C90001"), vocab[7212]},
    };
    bool same = true;
    QVector<SizeFigures> figures;
    for (const int products : sizes) {
        if (!cacheDir.isEmpty() && QFile::exists(keptCopy(products))) {
            std::printf("reading %d products from %s ...\n", products, qPrintable(keptCopy(products)));
            std::fflush(stdout);
            DbConnection.close();
            RemoveDatabase(path);
            if (!QFile::copy(keptCopy(products), path))
                qFatal("cannot copy %s", qPrintable(keptCopy(products)));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            DbConnection.open(path);
            catalogue.setCount(products);
        } else {
            std::printf("generating %d products ...\n", products);
            std::fflush(stdout);
            catalogue.growTo(products);
            if (!cacheDir.isEmpty()) {
                // The file alone is copied, so every page of the log must be in
                // it first. The log copier may hold the checkpoint a moment
                // after the last commit: a checkpoint that could not finish
                // reports busy, and is tried again.
                for (int tries = 0;; ++tries) {
                    bool done = false;
                    DbConnection.forEachRow(QStringLiteral("pragma wal_checkpoint(truncate)"), {},
                                            [&](sqlite3_stmt* st) { done = sqlite3_column_int(st, 0) == 0; });
                    if (done)
                        break;
                    if (tries == 1000)
                        qFatal("the log is not copied into %s", qPrintable(path));
                    QThread::msleep(10);
                }
                const QString part = keptCopy(products) + QStringLiteral(".part");
                QFile::remove(part);
                if (!QFile::copy(path, part) || !QFile::rename(part, keptCopy(products)))
                    qFatal("cannot keep a copy in %s", qPrintable(cacheDir));
            }
        }
        figures << Measure(DbConnection, mix, products, &same);
    }
    DbConnection.close();
    // The worst search over the sizes; the median search at 100,000
    // products (or the smallest size measured).
    const SizeFigures* worstSize = &figures.front();
    for (const SizeFigures& f : figures)
        if (f.worst().pair.ratio > worstSize->worst().pair.ratio)
            worstSize = &f;
    const SizeFigures* medianSize = &figures.front();
    for (const SizeFigures& f : figures)
        if (f.products == 100000)
            medianSize = &f;
    const SearchFigure& worst = worstSize->worst();
    std::printf("%.2f ratio multi-word search/raw FTS5 MATCH, worst search (%s at %d products: ours %.2f ms, raw %.2f ms; "
                "median search at %d products %.2f; results %s the reference; load %.1f; target <= 2.5, median <= 1.5)\n",
                worst.pair.ratio, qPrintable(worst.words), worstSize->products, worst.pair.ours * 1e3,
                worst.pair.baseline * 1e3, medianSize->products, medianSize->median(), same ? "equal" : "DIFFER from",
                worstSize->load);
    return same ? 0 : 1;
}
