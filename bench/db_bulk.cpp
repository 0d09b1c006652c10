// Bulk writes through the database layer: 10,000 bound inserts in one
// transaction, then 10,000 single-row updates (each its own transaction), on a
// file database opened through zk::Connection.
#include "platform/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kRows = 10000;
    QTemporaryDir dir;
    zk::Connection db;
    db.openOrCreate(dir.filePath(QStringLiteral("bulk.mdb")));
    db.executeScript(QStringLiteral(
        "create table tblBulk(IDPict text primary key collate nocase, ItemCode text, ItemName text, "
        "PriceInd real, Quantity integer, itemactive integer)"));

    QElapsedTimer t;
    t.start();
    {
        zk::Transaction tx(db);
        for (int i = 0; i < kRows; ++i) {
            db.execute(QStringLiteral("insert into tblBulk(IDPict, ItemCode, ItemName, PriceInd, Quantity, itemactive) "
                                      "values(?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("dc%1").arg(i), QStringLiteral("CODE-%1").arg(i), QStringLiteral("Product name %1").arg(i),
                        12.5 + i, i % 100, true});
        }
        tx.commit();
    }
    const double insertSeconds = t.nsecsElapsed() / 1e9;

    t.restart();
    for (int i = 0; i < kRows; ++i)
        db.execute(QStringLiteral("update tblBulk set PriceInd = ? where IDPict = ?"), {99.5 + i, QStringLiteral("DC%1").arg(i)});
    const double updateSeconds = t.nsecsElapsed() / 1e9;

    const qint64 count = db.scalar(QStringLiteral("select count(*) from tblBulk where PriceInd >= 99.5")).toLongLong();
    if (count != kRows) {
        std::fprintf(stderr, "expected %d updated rows, found %lld\n", kRows, count);
        return 1;
    }
    const long insertRate = long(kRows / insertSeconds);
    const long updateRate = long(kRows / updateSeconds);
    std::printf("inserts: %d rows in %.3f s\nupdates: %d rows in %.3f s\n", kRows, insertSeconds, kRows, updateSeconds);
    std::printf("%ld rows/s bound inserts in one transaction (updates %ld rows/s; target >= 200000)\n", insertRate, updateRate);
    return 0;
}
