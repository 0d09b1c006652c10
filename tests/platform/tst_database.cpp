#include "TestEnv.h"
#include "platform/Database.h"
#include "platform/WalWriteBuffer.h"

#include <QtTest>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zk;

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void jetVal_data();
    void jetVal();
    void sqlFunctions_data();
    void sqlFunctions();
    void jetFunctionErrors_data();
    void jetFunctionErrors();
    void errorNumbers();
    void engineNumbers_data();
    void engineNumbers();
    void readOnlyDatabase();
    void statementsAreReusedSafely();
    void transactionRollsBackOnError();
    void nestedTransactions();
    void boundValuesNeverChangeSql();
    void gatheredLogWritesReachOtherConnections();
    void gatheredLogSurvivesProcessDeath();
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
    QTest::newRow("val octal") << "val('&O17')" << QVariant(15LL);
    QTest::newRow("instr binary compare") << "instr(1, 'Hello', 'LL', 0)" << QVariant(0LL);
    QTest::newRow("instr text compare") << "instr(1, 'Hello', 'LL', 1)" << QVariant(3LL);
    QTest::newRow("mid to the end") << "mid('abcdef', 3)" << QVariant(QStringLiteral("cdef"));
    QTest::newRow("strconv upper") << "strconv('abc', 1)" << QVariant(QStringLiteral("ABC"));
    QTest::newRow("nz without default") << "nz(NULL)" << QVariant(QString());
    QTest::newRow("cdbl text with thousands") << "cdbl('1,234.5')" << QVariant(1234.5);
}

void TestDatabase::jetFunctionErrors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<int>("number");
    QTest::newRow("cint overflow") << "cint(40000)" << 6;
    QTest::newRow("clng of Null") << "clng(NULL)" << 94;
    QTest::newRow("cdbl of text") << "cdbl('abc')" << 3464;
    QTest::newRow("instr start 0") << "instr(0, 'abc', 'a')" << 5;
}

void TestDatabase::jetFunctionErrors()
{
    QFETCH(QString, expr);
    QFETCH(int, number);
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    try {
        db.scalar(QStringLiteral("select ") + expr);
        QFAIL("no error");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), number);
    }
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

void TestDatabase::engineNumbers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("number");
    QTest::newRow("unique") << int(SQLITE_CONSTRAINT_UNIQUE) << "insert into a values(1)" << 3022;
    QTest::newRow("primary key") << int(SQLITE_CONSTRAINT_PRIMARYKEY) << "insert into a values(1)" << 3022;
    QTest::newRow("related record needed") << int(SQLITE_CONSTRAINT_FOREIGNKEY) << "insert into b values(1)" << 3201;
    QTest::newRow("related records exist") << int(SQLITE_CONSTRAINT_FOREIGNKEY) << " DELETE from a" << 3200;
    QTest::newRow("required field") << int(SQLITE_CONSTRAINT_NOTNULL) << "insert into a values(null)" << 3314;
    QTest::newRow("busy") << int(SQLITE_BUSY) << "update a set x=1" << 3211;
    QTest::newRow("locked") << int(SQLITE_LOCKED) << "update a set x=1" << 3008;
    QTest::newRow("read-only insert") << int(SQLITE_READONLY) << "insert into a values(1)" << 3107;
    QTest::newRow("read-only update") << int(SQLITE_READONLY) << "update a set x=1" << 3108;
    QTest::newRow("read-only delete") << int(SQLITE_READONLY) << "delete from a" << 3109;
    QTest::newRow("disk full") << int(SQLITE_FULL) << "insert into a values(1)" << 3026;
    QTest::newRow("not a database") << int(SQLITE_NOTADB) << "" << 3343;
    QTest::newRow("cannot open") << int(SQLITE_CANTOPEN) << "" << 3024;
}

void TestDatabase::engineNumbers()
{
    QFETCH(int, code);
    QFETCH(QString, sql);
    QFETCH(int, number);
    QCOMPARE(EngineErrorNumber(code, sql), number);
}

void TestDatabase::readOnlyDatabase()
{
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    db.executeScript(QStringLiteral("create table a(id integer primary key, name text);"));
    db.execute(QStringLiteral("PRAGMA query_only=1"));
    try {
        db.execute(QStringLiteral("insert into a(name) values(?)"), {QStringLiteral("x")});
        QFAIL("wrote to a read-only database");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 3107);
    }
}

void TestDatabase::statementsAreReusedSafely()
{
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    db.executeScript(QStringLiteral("create table a(id integer primary key, name text unique);"));
    const QString insert = QStringLiteral("insert into a(name) values(?)");
    const QString select = QStringLiteral("select name from a where id = ?");
    db.execute(insert, {QStringLiteral("one")});
    db.execute(insert, {QStringLiteral("two")});
    QCOMPARE(db.scalar(select, {1}).toString(), QStringLiteral("one"));
    QCOMPARE(db.scalar(select, {2}).toString(), QStringLiteral("two"));
    // A failed run leaves nothing bound or running behind it.
    QVERIFY_THROWS_EXCEPTION(AppError, db.execute(insert, {QStringLiteral("one")}));
    QVERIFY_THROWS_EXCEPTION(AppError, db.scalar(select, {}));
    QVERIFY(db.scalar(select, {3}).isNull());
    {
        Transaction tx(db);
        QVERIFY_THROWS_EXCEPTION(AppError, db.execute(insert, {QStringLiteral("two")}));
        db.execute(insert, {QStringLiteral("three")});
        tx.commit();   // no statement still running blocks the commit
    }
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from a")).toInt(), 3);
    // The schema can change under kept statements.
    db.executeScript(QStringLiteral("drop table a; create table a(id integer primary key, name text, extra text);"));
    db.execute(insert, {QStringLiteral("again")});
    QCOMPARE(db.scalar(select, {1}).toString(), QStringLiteral("again"));
    db.close();
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    QCOMPARE(db.scalar(select, {1}).toString(), QStringLiteral("again"));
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

namespace {

// Rows of about 3,000 bytes: each fills most of a page, so that a few hundred
// of them overflow a 20-page cache and go to the log before the commit.
QString bulkBody(int id, int version)
{
    return QStringLiteral("%1:%2:").arg(id).arg(version) + QString(3000, QChar(u'a' + id % 26));
}

// Writes `rows` rows, then rewrites the first tenth (pages already sent to the
// log within the same transaction), with a 20-page cache; raw SQLite, so that
// a child process can run it.
bool writeBulk(sqlite3* db, int rows)
{
    auto exec = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    if (!exec("PRAGMA cache_size=20") || !exec("BEGIN"))
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO a(id, body) VALUES(?, ?)", -1, &st, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; ++pass) {
        for (int id = 1; id <= (pass == 0 ? rows : rows / 10) && ok; ++id) {
            const QByteArray body = bulkBody(id, pass).toUtf8();
            sqlite3_bind_int(st, 1, id);
            sqlite3_bind_text(st, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    return ok && exec("COMMIT");
}

QString expectedSum(int rows)
{
    qint64 total = 0;
    for (int id = 1; id <= rows; ++id)
        total += bulkBody(id, id <= rows / 10 ? 1 : 0).size();
    return QString::number(total);
}

}  // namespace

void TestDatabase::gatheredLogWritesReachOtherConnections()
{
    TestEnv env(false);
    const QString path = env.drive() + QStringLiteral("/t.db");
    Connection db;
    db.openOrCreate(path);
    db.executeScript(QStringLiteral("create table a(id integer primary key, body text);"));
    db.execute(QStringLiteral("PRAGMA cache_size=20"));
    const int rows = 600;
    {
        Transaction tx(db);
        for (int pass = 0; pass < 2; ++pass) {
            for (int id = 1; id <= (pass == 0 ? rows : rows / 10); ++id)
                db.execute(QStringLiteral("INSERT OR REPLACE INTO a(id, body) VALUES(?, ?)"),
                           {id, pass == 0 ? QVariant(bulkBody(id, 0))
                                          : QVariant::fromValue(Utf8Text{bulkBody(id, 1).toUtf8()})});
            // Pages sent to the log earlier in the transaction are read back.
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from a where body like ?"),
                               {QStringLiteral("%:") + QString::number(pass) + QStringLiteral(":%")}).toInt(),
                     pass == 0 ? rows : rows / 10);
        }
        QCOMPARE(db.scalar(QStringLiteral("select sum(length(body)) from a")).toString(), expectedSum(rows));
        tx.commit();
    }
    // Text in UTF-8 binds as text, like a QString.
    db.execute(QStringLiteral("INSERT INTO a(id, body) VALUES(?, ?), (?, ?)"),
               {-1, QStringLiteral("Größe €"), -2, QVariant::fromValue(Utf8Text{QStringLiteral("Größe €").toUtf8()})});
    QCOMPARE(db.scalar(QStringLiteral("select count(distinct body) from a where id < 0 and typeof(body) = 'text'")).toInt(), 1);
    db.execute(QStringLiteral("DELETE FROM a WHERE id < 0"));

    // Another connection sees every committed row at once, the first still open.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    QCOMPARE(sqlite3_prepare_v2(other, "select count(*), sum(length(body)) from a", -1, &st, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(st, 0), rows);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))), expectedSum(rows));
    sqlite3_finalize(st);
    sqlite3_close(other);
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void TestDatabase::gatheredLogSurvivesProcessDeath()
{
    // A process that committed and then died without closing: the next opener
    // rebuilds the log's index from the frames and their checksums alone.
    QVERIFY(InstallWalWriteBuffer());
    TestEnv env(false);
    const QString path = env.drive() + QStringLiteral("/t.db");
    const QByteArray file = path.toUtf8();
    const int rows = 400;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                "create table a(id integer primary key, body text);", nullptr, nullptr, nullptr)
                == SQLITE_OK
            && writeBulk(db, rows);
        // A second transaction that never commits: none of it may count.
        ok = ok && sqlite3_exec(db, "BEGIN; UPDATE a SET body = 'lost'; DELETE FROM a WHERE id > 10;",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
        _exit(ok ? 0 : 1);   // no close, no checkpoint
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
    QFile::remove(path + QStringLiteral("-shm"));
    Connection db;
    db.open(path);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from a")).toInt(), rows);
    QCOMPARE(db.scalar(QStringLiteral("select sum(length(body)) from a")).toString(), expectedSum(rows));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
