// Bulk writes through the database layer: 10,000 bound inserts in one
// transaction, then 10,000 single-row updates (each its own transaction), on a
// file database opened through zk::Connection. Nine rounds, each on a new
// database file; each figure is the median over the rounds.
#include "Pairs.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <vector>

// Times two write patterns on one small table and turns the median time of each into rows per
// second. Every round opens its own file in a temporary folder, times the inserts, then times
// updates of those same rows, so the order of the two steps matters. A row count that does not
// match ends the program with 1 before any figure is printed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set after the application object, whose constructor takes the user's locale on Unix; printf
    // could otherwise write a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    constexpr int kRows = 10000;
    constexpr int kRounds = 9;
    QTemporaryDir dir;
    std::vector<double> inserts, updates;
    for (int round = 0; round < kRounds; ++round) {
        zk::Connection db;
        db.openOrCreate(dir.filePath(QStringLiteral("bulk%1.mdb").arg(round)));
        db.executeScript(QStringLiteral(
            "create table tblBulk(IDPict text primary key collate nocase, ItemCode text, ItemName text, "
            "PriceInd real, Quantity integer, itemactive integer)"));

        inserts.push_back(bench::seconds([&] {
            zk::Transaction tx(db);
            for (int i = 0; i < kRows; ++i) {
                db.execute(QStringLiteral("insert into tblBulk(IDPict, ItemCode, ItemName, PriceInd, Quantity, itemactive) "
                                          "values(?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("dc%1").arg(i), QStringLiteral("CODE-%1").arg(i),
                            QStringLiteral("Product name %1").arg(i), 12.5 + i, i % 100, true});
            }
            // Committed inside the timed block, so the insert figure includes the cost of the
            // commit.
            tx.commit();
        }));
        updates.push_back(bench::seconds([&] {
            // The keys are upper case here and lower case in the inserts: DC42 finds dc42 only
            // through the column's nocase collation.
            for (int i = 0; i < kRows; ++i)
                db.execute(QStringLiteral("update tblBulk set PriceInd = ? where IDPict = ?"),
                           {99.5 + i, QStringLiteral("DC%1").arg(i)});
        }));

        // The lowest updated price is 99.5 + 0, so a full pass leaves all kRows rows within the
        // filter.
        const qint64 count = db.scalar(QStringLiteral("select count(*) from tblBulk where PriceInd >= 99.5")).toLongLong();
        if (count != kRows) {
            std::fprintf(stderr, "expected %d updated rows, found %lld\n", kRows, count);
            return 1;
        }
        db.close();
    }
    const double insertSeconds = bench::median(inserts);
    const double updateSeconds = bench::median(updates);
    // A median of 0.05 s gives 10000 / 0.05 = 200000 rows/s, just on the target.
    const long insertRate = long(kRows / insertSeconds);
    const long updateRate = long(kRows / updateSeconds);
    std::printf("inserts: %d rows in %.3f s\nupdates: %d rows in %.3f s (medians of %d rounds)\n", kRows, insertSeconds,
                kRows, updateSeconds, kRounds);
    std::printf("%ld rows/s bound inserts in one transaction (median of %d rounds; updates %ld rows/s; target >= 200000)\n",
                insertRate, kRounds, updateRate);
    // The target is only printed: a slower run also returns 0.
    return 0;
}
