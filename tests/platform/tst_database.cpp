#include "TestEnv.h"
#include "platform/Database.h"

#include <QtTest>

using namespace zk;

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void jetVal_data();
    void jetVal();
    void sqlFunctions_data();
    void sqlFunctions();
    void errorNumbers();
    void transactionRollsBackOnError();
    void nestedTransactions();
    void boundValuesNeverChangeSql();
};

void TestDatabase::jetVal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "42" << 42.0;
    QTest::newRow("blanks ignored") << " 1 2 3" << 123.0;
    QTest::newRow("stops at letter") << "12abc" << 12.0;
    QTest::newRow("stops at comma") << "1,234" << 1.0;
    QTest::newRow("decimal") << "3.25 kg" << 3.25;
    QTest::newRow("negative") << "-7.5" << -7.5;
    QTest::newRow("none") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("letter e alone") << "5each" << 5.0;
    QTest::newRow("hex") << "&HFF" << 255.0;
}

void TestDatabase::jetVal()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(JetVal(text), value);
}

void TestDatabase::sqlFunctions_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("val") << "val('12 3x')" << QVariant(123LL);
    QTest::newRow("val null") << "val(NULL)" << QVariant();
    QTest::newRow("lcase") << "lcase('AbC')" << QVariant(QStringLiteral("abc"));
    QTest::newRow("ucase") << "ucase('straße')" << QVariant(QStringLiteral("STRASSE"));
    QTest::newRow("cdbl") << "cdbl('2.5')" << QVariant(2.5);
    QTest::newRow("clng bankers") << "clng(2.5)" << QVariant(2LL);
    QTest::newRow("cint bankers up") << "cint(3.5)" << QVariant(4LL);
    QTest::newRow("cstr") << "cstr(12)" << QVariant(QStringLiteral("12"));
    QTest::newRow("nz null") << "nz(NULL, 'x')" << QVariant(QStringLiteral("x"));
    QTest::newRow("nz value") << "nz(5, 'x')" << QVariant(5LL);
    QTest::newRow("strconv proper") << "strconv('hello WORLD', 3)" << QVariant(QStringLiteral("Hello World"));
    QTest::newRow("instr 2 case-insensitive") << "instr('Hello', 'LL')" << QVariant(3LL);
    QTest::newRow("instr 3") << "instr(4, 'abcabc', 'a')" << QVariant(4LL);
    QTest::newRow("instr missing") << "instr('abc', 'z')" << QVariant(0LL);
    QTest::newRow("mid") << "mid('abcdef', 2, 3)" << QVariant(QStringLiteral("bcd"));
    QTest::newRow("len") << "len('héllo')" << QVariant(5LL);
    QTest::newRow("int") << "int(-2.5)" << QVariant(-3LL);
}

void TestDatabase::sqlFunctions()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    TestEnv env;
    Connection db;
    env.open(db);
    const QVariant got = db.scalar(QStringLiteral("select ") + expr);
    if (!expected.isValid()) {
        QVERIFY(got.isNull());
        return;
    }
    QCOMPARE(got.toString(), expected.toString());
}

void TestDatabase::errorNumbers()
{
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    db.executeScript(QStringLiteral(
        "create table a(id integer primary key, name text collate nocase unique);"
        "create table b(id integer primary key, a_id integer references a(id));"));
    db.execute(QStringLiteral("insert into a(name) values(?)"), {QStringLiteral("One")});
    auto numberOf = [&](const QString& sql, const Params& p) {
        try {
            db.execute(sql, p);
        } catch (const AppError& e) {
            return e.number();
        }
        return 0;
    };
    QCOMPARE(numberOf(QStringLiteral("insert into a(name) values(?)"), {QStringLiteral("ONE")}), 3022);
    QCOMPARE(numberOf(QStringLiteral("insert into b(a_id) values(?)"), {99}), 3201);
    db.execute(QStringLiteral("insert into b(a_id) values(1)"));
    QCOMPARE(numberOf(QStringLiteral("delete from a"), {}), 3200);
    QCOMPARE(numberOf(QStringLiteral("select * from nothere"), {}), 3078);

    Connection missing;
    try {
        missing.open(env.drive() + QStringLiteral("/none.mdb"));
        QFAIL("opened a missing file");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 3024);
    }
    const QString junk = env.writeFile(QStringLiteral("junk.mdb"), QByteArray(4096, 'x'));
    try {
        missing.open(junk);
        QFAIL("opened a file that is not a database");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 3343);
    }
}

void TestDatabase::transactionRollsBackOnError()
{
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    db.executeScript(QStringLiteral("create table a(id integer primary key, name text unique);"));
    try {
        Transaction tx(db);
        db.execute(QStringLiteral("insert into a(name) values('x')"));
        db.execute(QStringLiteral("insert into a(name) values('x')"));
        tx.commit();
        QFAIL("duplicate accepted");
    } catch (const AppError&) {
    }
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from a")).toInt(), 0);
    QCOMPARE(db.transactionDepth(), 0);
}

void TestDatabase::nestedTransactions()
{
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    db.executeScript(QStringLiteral("create table a(id integer primary key, name text);"));
    {
        Transaction outer(db);
        db.execute(QStringLiteral("insert into a(name) values('kept')"));
        {
            Transaction inner(db);
            db.execute(QStringLiteral("insert into a(name) values('dropped')"));
        }  // inner rolls back
        outer.commit();
    }
    Recordset rs = db.query(QStringLiteral("select name from a"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("NAME")), QStringLiteral("kept"));
}

void TestDatabase::boundValuesNeverChangeSql()
{
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    db.executeScript(QStringLiteral("create table a(id integer primary key, name text, flag integer);"));
    const QString hostile = QStringLiteral("O'Brien's \"best\"'); drop table a; --");
    db.execute(QStringLiteral("insert into a(name, flag) values(:n, :f)"), NamedParams{{QStringLiteral("n"), hostile}, {QStringLiteral("f"), true}});
    Recordset rs = db.query(QStringLiteral("select name, flag from a where name = ?"), {hostile});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer(QStringLiteral("flag")), -1);
    // Two statements in one call are refused.
    QVERIFY_THROWS_EXCEPTION(AppError, db.execute(QStringLiteral("delete from a; delete from a")));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
