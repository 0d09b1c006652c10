// The browser's page-at-a-time listing of a category: every way of reaching a
// page gives the rows of the full listing in (SequenceI, IDPict) order.
#include "../support/TestEnv.h"

#include "core/CategoryListing.h"
#include "core/SharedState.h"

#include <QtTest>

class TestListing : public QObject {
    Q_OBJECT
private slots:
    void pagesMatchTheFullListing_data();
    void pagesMatchTheFullListing();
    void emptyCategory();
    void countFollowsEveryWrite();
};

namespace {

QStringList ids(const QVector<ThumbRecord>& records)
{
    QStringList out;
    for (const ThumbRecord& r : records) out << r.IDPict;
    return out;
}

}  // namespace

void TestListing::pagesMatchTheFullListing_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("unnumbered");
    QTest::newRow("exact pages") << 40 << 10 << false;
    QTest::newRow("last page short") << 43 << 10 << false;
    QTest::newRow("one page") << 7 << 10 << false;
    QTest::newRow("page of one") << 9 << 1 << false;
    QTest::newRow("products without number") << 37 << 8 << true;
}

void TestListing::pagesMatchTheFullListing()
{
    QFETCH(int, products);
    QFETCH(int, pageSize);
    QFETCH(bool, unnumbered);
    TestEnv env;
    env.open(DbConnection);
    {
        zk::Transaction tx(DbConnection);
        for (int i = 0; i < products; ++i) {
            // Repeated display numbers (ties broken by the key, letter case ignored), a few
            // products hidden by their flag, and rows of another category.
            const QVariant sequence = unnumbered && i % 9 == 0 ? QVariant() : QVariant((i * 7) % 13);
            DbConnection.execute("INSERT INTO tblPictures (IDPict, SequenceI, CatId, Flag, PictFileName, ItemCode, "
                                 "OFileName) VALUES (?, ?, 'cat', 0, ?, ?, ?)",
                                 {QString(i % 2 ? "DC%1" : "dc%1").arg(i), sequence, QString("p%1.jpg").arg(i),
                                  QString("code %1").arg(i), QString("t%1.jpg").arg(i)});
        }
        for (int i = 0; i < 5; ++i) {
            DbConnection.execute("INSERT INTO tblPictures (IDPict, SequenceI, CatId, Flag) VALUES (?, ?, 'cat', -1)",
                                 {QString("hidden%1").arg(i), i});
            DbConnection.execute("INSERT INTO tblPictures (IDPict, SequenceI, CatId, Flag) VALUES (?, ?, 'other', 0)",
                                 {QString("other%1").arg(i), i});
        }
        tx.commit();
    }
    QStringList all;
    for (const QVariantList& row :
         DbConnection.query("SELECT IDPict FROM tblPictures WHERE CatId = 'cat' AND Flag = 0 "
                            "ORDER BY SequenceI, IDPict").rows())
        all << row.value(0).toString();
    QCOMPARE(all.size(), products);
    const int pages = (products + pageSize - 1) / pageSize;
    auto expected = [&](int page) { return all.mid(page * pageSize, pageSize); };

    CategoryListing listing("cat");
    QCOMPARE(listing.Count(), products);
    // Forward page by page, then back, then jumps in a scattered order.
    for (int p = 0; p < pages; ++p) {
        const QVector<ThumbRecord> page = listing.Fetch(p * pageSize, pageSize);
        QCOMPARE(ids(page), expected(p));
        if (!unnumbered)
            QCOMPARE(listing.lastAccess(), p == 0 ? CategoryListing::Access::First : CategoryListing::Access::Next);
        QCOMPARE(page.first().PictFileName, QString("p%1.jpg").arg(page.first().IDPict.mid(2)));
    }
    for (int p = pages - 2; p >= 0; --p) {
        QCOMPARE(ids(listing.Fetch(p * pageSize, pageSize)), expected(p));
        if (!unnumbered && p > 0) QCOMPARE(listing.lastAccess(), CategoryListing::Access::Previous);
    }
    for (int p : {pages - 1, 0, pages / 2, 1, pages - 1}) {
        if (p < 0 || p >= pages) continue;
        QCOMPARE(ids(listing.Fetch(p * pageSize, pageSize)), expected(p));
    }
    QVERIFY(listing.Fetch(pages * pageSize, pageSize).isEmpty());
    // Through the pane's page table: the last page holds the remainder.
    int count = 0;
    const ThumbPages::PageFetch fetch = CategoryListing::PageSource("cat", &count);
    ThumbPages table;
    table.SetPager(count, fetch);
    table.BuildPages(pageSize);
    QCOMPARE(table.PageCount(), pages);
    table.LoadPage(pages);
    QStringList last = table.PageIds(pages);
    last.removeAll(QString());
    QCOMPARE(last, expected(pages - 1));
    DbConnection.close();
}

void TestListing::emptyCategory()
{
    TestEnv env;
    env.open(DbConnection);
    CategoryListing listing("none");
    QCOMPARE(listing.Count(), 0);
    QVERIFY(listing.Fetch(0, 10).isEmpty());
    QVERIFY(listing.Fetch(10, 10).isEmpty());
    DbConnection.close();
}

// The number of a category's products is kept by the database on every kind
// of write: after each of these, every category's number is what counting its
// listed rows gives.
void TestListing::countFollowsEveryWrite()
{
    TestEnv env;
    env.open(DbConnection);
    const QStringList writes = {
        "INSERT INTO tblPictures (IDPict, CatId, Flag) VALUES ('a1', 'cat', 0), ('a2', 'cat', 0), ('a3', 'CAT', 0)",
        "INSERT INTO tblPictures (IDPict, CatId) VALUES ('a4', 'cat')",   // the flag's default
        "INSERT INTO tblPictures (IDPict, CatId, Flag) VALUES ('h1', 'cat', -1), ('h2', 'cat', NULL), ('n1', NULL, 0)",
        "INSERT INTO tblPictures (IDPict, CatId, Flag) VALUES ('o1', 'other', 0), ('o2', 'Other', 0)",
        "UPDATE tblPictures SET Flag = -1 WHERE IDPict IN ('a1', 'o1')",          // hidden by a publishing run
        "UPDATE tblPictures SET Flag = 0 WHERE Flag IS NULL OR Flag <> 0",        // and shown again
        "UPDATE tblPictures SET CatId = 'other' WHERE IDPict = 'a2'",             // moved
        "UPDATE tblPictures SET CatId = 'Other' WHERE IDPict = 'a2'",             // renamed in letter case only
        "UPDATE tblPictures SET CatId = NULL WHERE IDPict = 'a3'",
        "UPDATE tblPictures SET CatId = 'cat', Flag = -1 WHERE IDPict = 'n1'",    // moved in, hidden
        "UPDATE tblPictures SET Flag = 0, CatId = 'new' WHERE IDPict = 'n1'",
        "UPDATE tblPictures SET ItemCode = 'x', Flag = Flag WHERE CatId = 'cat'", // nothing that counts
        "DELETE FROM tblPictures WHERE IDPict IN ('a4', 'h1')",
        "UPDATE tblPictures SET CatId = 'cat' WHERE CatId = 'other'",             // a category merged into another
        "DELETE FROM tblPictures WHERE CatId = 'cat'",
    };
    const QStringList categories = {"cat", "CAT", "other", "new", "none"};
    for (const QString& write : writes) {
        DbConnection.execute(write);
        for (const QString& category : categories) {
            const int counted = DbConnection
                                    .scalar("SELECT count(*) FROM tblPictures WHERE CatId = ? AND Flag = 0", {category})
                                    .toInt();
            QVERIFY2(CategoryListing(category).Count() == counted,
                     qPrintable(QString("%1 after %2: %3 instead of %4")
                                    .arg(category, write)
                                    .arg(CategoryListing(category).Count())
                                    .arg(counted)));
        }
    }
    // A write that is rolled back leaves the number as it was.
    {
        zk::Transaction tx(DbConnection);
        DbConnection.execute("INSERT INTO tblPictures (IDPict, CatId, Flag) VALUES ('r1', 'new', 0)");
        QCOMPARE(CategoryListing("new").Count(), 2);
    }
    QCOMPARE(CategoryListing("new").Count(), 1);
    DbConnection.close();
}

QTEST_GUILESS_MAIN(TestListing)
#include "tst_listing.moc"
