#include "TestEnv.h"
#include "platform/Database.h"

#include <QtTest>

#include <sqlite3.h>
#include <csignal>
#include <sys/select.h>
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
    void failedOpenLeavesTheConnectionUsable();
    void closeDuringARowLetsTheFileGo();
    void transactionRollsBackOnError();
    void nestedTransactions();
    void boundValuesNeverChangeSql();
    void valueBytesAreTheStoredBytes();
    void committedRowsReachOtherConnections();
    void committedRowsSurviveProcessDeath();
    void killRightAfterCommit_data();
    void killRightAfterCommit();
    void killAtRandomMomentsBetweenCommits();
    void readerAndCheckpointDuringLargeCommits();
    void longSessionLogStaysSmall();
    void largeCommandLogIsCopiedAndCut();
    void backToBackLargeCommandsKeepTheLogBounded();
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

void TestDatabase::failedOpenLeavesTheConnectionUsable()
{
    // Another connection reads the file in a rollback journal, so the open's
    // switch to the write-ahead log cannot take the file for itself.
    TestEnv env(false);
    const QString locked = env.drive() + QStringLiteral("/locked.db");
    const QString free = env.drive() + QStringLiteral("/free.db");
    {
        Connection db;
        db.openOrCreate(free);
        db.executeScript(QStringLiteral("create table a(name text); insert into a values('free');"));
    }
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open_v2(locked.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "create table a(name text); insert into a values('locked'); begin; select * from a",
                          nullptr, nullptr, nullptr), SQLITE_OK);
    Connection db;
    try {
        db.open(locked);
        QFAIL("opened a database held locked by another connection");
    } catch (const AppError& e) {
        QCOMPARE(e.description(), QStringLiteral("database is locked"));
    }
    QVERIFY(!db.isOpen());

    // The same connection opens the next database normally, the lock still held.
    db.open(free);
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(name) from a")).toString(), QStringLiteral("free"));
    QCOMPARE(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_close(other), SQLITE_OK);
    // And the first one once it is free.
    db.open(locked);
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(name) from a")).toString(), QStringLiteral("locked"));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    db.close();
    QVERIFY(!QFile::exists(locked + QStringLiteral("-wal")));
}

void TestDatabase::closeDuringARowLetsTheFileGo()
{
    TestEnv env(false);
    const QString first = env.drive() + QStringLiteral("/first.db");
    const QString second = env.drive() + QStringLiteral("/second.db");
    const QString select = QStringLiteral("select name from a order by name");
    for (const QString& path : {first, second}) {
        Connection db;
        db.openOrCreate(path);
        db.executeScript(QStringLiteral("create table a(name text);"));
        db.execute(QStringLiteral("insert into a values(?), (?)"),
                   {QFileInfo(path).baseName() + QStringLiteral("-1"), QFileInfo(path).baseName() + QStringLiteral("-2")});
    }
    Connection db;
    db.open(first);
    int rows = 0;
    try {
        db.forEachRow(select, {}, [&](sqlite3_stmt*) {
            ++rows;
            db.close();
        });
        QFAIL("the query went on after its connection was closed");
    } catch (const AppError& e) {
        QCOMPARE(e.number(), 3704);
    }
    QCOMPARE(rows, 1);
    // Nothing holds the first file: its log went with the last connection.
    QVERIFY(!QFile::exists(first + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(first + QStringLiteral("-shm")));

    // The same text on the next database reads that database.
    db.open(second);
    QCOMPARE(db.query(select).column(0), (QVariantList{QStringLiteral("second-1"), QStringLiteral("second-2")}));
    db.close();
    QVERIFY(!QFile::exists(second + QStringLiteral("-wal")));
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

// A value read as its stored bytes: a text of megabytes (overflow pages),
// inside a transaction not yet committed, and every value that is none.
void TestDatabase::valueBytesAreTheStoredBytes()
{
    TestEnv env(false);
    Connection db;
    db.openOrCreate(env.drive() + QStringLiteral("/t.db"));
    db.executeScript(QStringLiteral("create table p(key text, body);"));
    const QString longText = QString(3'000'000, QChar(u'\u00e9')) + QStringLiteral("end");
    const QByteArray blob("\x00\x01\xff", 3);
    db.execute(QStringLiteral("insert into p values('long', ?), ('blob', ?), ('null', null), ('number', 12), ('empty', '')"),
               {longText, blob});
    const auto bytes = [&db](const QString& key) {
        return db.valueBytes(QStringLiteral("p"), QStringLiteral("body"), QStringLiteral("key"), key);
    };
    QCOMPARE(bytes(QStringLiteral("long")), longText.toUtf8());
    QCOMPARE(bytes(QStringLiteral("blob")), blob);
    for (const QString& none : {QStringLiteral("null"), QStringLiteral("number"), QStringLiteral("empty"),
                                QStringLiteral("no such row"), QStringLiteral("x' or '1'='1")})
        QVERIFY2(bytes(none).isEmpty(), qPrintable(none));
    db.beginTransaction();
    db.execute(QStringLiteral("update p set body = 'changed' where key = 'long'"));
    QCOMPARE(bytes(QStringLiteral("long")), QByteArray("changed"));
    db.rollbackTransaction();
    QCOMPARE(bytes(QStringLiteral("long")).size(), longText.toUtf8().size());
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

void TestDatabase::committedRowsReachOtherConnections()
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

void TestDatabase::committedRowsSurviveProcessDeath()
{
    // A process that committed and then died without closing: the next opener
    // rebuilds the log's index from the frames and their checksums alone.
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

namespace {

// A child process that writes through the program's own connection and tells
// its parent, through a pipe, what it has committed: after each commit the
// number of the batch. It never reads the database after a commit (a read
// could push out what a faulty file layer still holds). The parent kills it
// with SIGKILL, as a crash of the program would, and compares.
struct Writer {
    pid_t pid = -1;
    int fd = -1;
    QByteArray pending;
    QList<QByteArray> lines;

    // Reads what the child has written so far; waits up to `ms` for a line.
    void poll(int ms)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0)
            return;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return;
        pending.append(buf, int(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            lines << pending.left(nl);
            pending.remove(0, nl + 1);
        }
    }
    void waitForLines(int count)
    {
        QElapsedTimer t;
        t.start();
        while (lines.size() < count && t.elapsed() < 120000)
            poll(100);
    }
    void kill()
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        poll(0);
        while (true) {   // whatever the child wrote before it died
            const int before = lines.size();
            poll(10);
            if (lines.size() == before)
                break;
        }
        close(fd);
    }
};

// Rows of one transaction: `rows` new rows of about 3,000 bytes, then the
// first tenth of them rewritten within the same transaction (pages that a
// small cache has already sent to the log).
void commitBatch(Connection& db, int batch, int rows)
{
    Transaction tx(db);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i <= (pass == 0 ? rows : rows / 10); ++i)
            db.execute(QStringLiteral("INSERT OR REPLACE INTO a(id, grp, body) VALUES(?, ?, ?)"),
                       {batch * 100000 + i, batch, bulkBody(i, pass)});
    tx.commit();
}

QByteArray stateLine(Connection& db)
{
    return db.scalar(QStringLiteral("select count(*) || ' ' || coalesce(sum(length(body)), 0) from a"))
        .toString().toUtf8();
}

// What `batches` whole batches of `rows` rows leave in the table.
QByteArray expectedState(int batches, int rows)
{
    return QByteArray::number(qint64(batches) * rows) + ' '
        + QByteArray::number(batches * expectedSum(rows).toLongLong());
}

// Starts a child that opens `path` with the program's connection (the cache
// set to `cachePages`, 0 for the program's own), commits `batches` batches of
// `rows` rows, reporting each, then, with `touchOnePage`, a one-page update,
// reported too; then it waits to be killed. `pauseMs` is slept after each commit.
Writer startWriter(const QString& path, int cachePages, int batches, int rows, bool touchOnePage, int pauseMs = 0)
{
    int fds[2];
    if (pipe(fds) != 0)
        qFatal("pipe");
    Writer w;
    w.pid = fork();
    if (w.pid == 0) {
        close(fds[0]);
        auto say = [&](const QByteArray& line) {
            const QByteArray l = line + '\n';
            if (write(fds[1], l.constData(), size_t(l.size())) != l.size())
                _exit(3);
        };
        try {
            Connection db;
            db.open(path);
            if (cachePages > 0)
                db.execute(QStringLiteral("PRAGMA cache_size=%1").arg(cachePages));
            for (int b = 1; b <= batches; ++b) {
                commitBatch(db, b, rows);
                say(QByteArray::number(b));
                if (pauseMs > 0)
                    usleep(useconds_t(pauseMs) * 1000);
            }
            if (touchOnePage) {
                db.execute(QStringLiteral("UPDATE a SET body = ? WHERE id = ?"), {bulkBody(7, 9), 100001});
                say("touched");
            }
            say("done");
        } catch (...) {
            say("error");
            _exit(2);
        }
        for (;;)
            pause();
    }
    close(fds[1]);
    w.fd = fds[0];
    return w;
}

QString freshDatabase(const TestEnv& env)
{
    const QString path = env.drive() + QStringLiteral("/t.db");
    Connection db;
    db.openOrCreate(path);
    db.executeScript(QStringLiteral("create table a(id integer primary key, grp integer, body text);"));
    return path;
}

}  // namespace

void TestDatabase::killRightAfterCommit_data()
{
    QTest::addColumn<int>("cachePages");
    QTest::addColumn<int>("batches");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("touchOnePage");
    // Transactions larger than the cache: their pages reach the log before
    // the commit and the commit rewrites some of them.
    QTest::newRow("larger than a small cache") << 20 << 1 << 1510 << false;
    QTest::newRow("one-page update after it") << 20 << 1 << 1510 << true;
    QTest::newRow("several in a row") << 20 << 3 << 600 << true;
    // The program's own cache: a transaction of about 20 MB.
    QTest::newRow("program's cache") << 0 << 1 << 6000 << true;
}

void TestDatabase::killRightAfterCommit()
{
    QFETCH(int, cachePages);
    QFETCH(int, batches);
    QFETCH(int, rows);
    QFETCH(bool, touchOnePage);
    TestEnv env(false);
    const QString path = freshDatabase(env);
    Writer w = startWriter(path, cachePages, batches, rows, touchOnePage);
    const int expectedLines = batches + (touchOnePage ? 1 : 0) + 1;
    w.waitForLines(expectedLines);
    w.kill();
    QCOMPARE(w.lines.size(), expectedLines);
    QCOMPARE(w.lines.last(), QByteArray("done"));
    QCOMPARE(w.lines.at(batches - 1), QByteArray::number(batches));

    Connection db;
    db.open(path);
    QCOMPARE(stateLine(db), expectedState(batches, rows));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    if (touchOnePage)
        QCOMPARE(db.scalar(QStringLiteral("select body from a where id = 100001")).toString(), bulkBody(7, 9));
}

void TestDatabase::killAtRandomMomentsBetweenCommits()
{
    // As an interactive program runs: a pause after each commit, killed at
    // moments that fall anywhere in a commit or in a pause. The database
    // holds what the child last said it had committed, or the one commit it
    // made but could not report before it died.
    for (const int killAfterMs : {150, 400, 650, 900}) {
        TestEnv env(false);
        const QString path = freshDatabase(env);
        Writer w = startWriter(path, 20, 1000, 300, false, 20);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < killAfterMs)
            w.poll(10);
        w.kill();
        QVERIFY2(!w.lines.contains("error"), "the writer failed");
        Connection db;
        db.open(path);
        const int reported = w.lines.isEmpty() ? 0 : w.lines.last().toInt();
        const QByteArray state = stateLine(db);
        QVERIFY2(state == expectedState(reported, 300) || state == expectedState(reported + 1, 300),
                 qPrintable(QStringLiteral("killed after %1 ms: %2 in the table, %3 batches reported")
                                .arg(killAfterMs).arg(QString::fromUtf8(state)).arg(reported)));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
}

void TestDatabase::readerAndCheckpointDuringLargeCommits()
{
    // The spreadsheet program reads the database while the main program
    // writes, and its connection may copy the log too: it reads whole
    // transactions only, never an error, and copies nothing stale.
    TestEnv env(false);
    const QString path = freshDatabase(env);
    const int rows = 400;
    Writer w = startWriter(path, 20, 12, rows, false);
    Connection reader;
    reader.open(path);
    int reads = 0;
    while (!w.lines.contains("done") && !w.lines.contains("error")) {
        w.poll(0);
        // One snapshot for both reads: a read transaction, which takes no
        // write lock (a writing one would keep the writer waiting past its
        // busy timeout on a loaded machine).
        reader.execute(QStringLiteral("BEGIN"));
        const int count = reader.scalar(QStringLiteral("select count(*) from a")).toInt();
        const qint64 sum = reader.scalar(QStringLiteral("select coalesce(sum(length(body)), 0) from a")).toLongLong();
        reader.execute(QStringLiteral("COMMIT"));
        QCOMPARE(count % rows, 0);
        QCOMPARE(sum, count / rows * expectedSum(rows).toLongLong());
        reader.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        ++reads;
    }
    QVERIFY(reads > 1);
    QCOMPARE(w.lines.last(), QByteArray("done"));
    const QByteArray committed = expectedState(12, rows);
    w.kill();
    reader.close();
    Connection db;
    db.open(path);
    QCOMPARE(stateLine(db), committed);
    db.close();
    // After a clean close as well.
    db.open(path);
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(stateLine(db), committed);
}

void TestDatabase::longSessionLogStaysSmall()
{
    // Commits of about 1 MB, 60 MB in all: the log is copied into the
    // database during the session and its file does not grow with it.
    TestEnv env(false);
    const QString path = freshDatabase(env);
    Connection db;
    db.open(path);
    const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const int rows = 300;
    qint64 largestLog = 0;
    for (int b = 1; b <= 60; ++b) {
        commitBatch(db, b, rows);
        largestLog = qMax(largestLog, QFileInfo(path + QStringLiteral("-wal")).size());
    }
    const qint64 transaction = qint64(rows + rows / 10) * (pageSize + 24);
    const qint64 threshold = 1000 * (pageSize + 24);
    QVERIFY2(largestLog <= threshold + 2 * transaction,
             qPrintable(QStringLiteral("log reached %1 bytes").arg(largestLog)));
    // What was committed is in the database file itself before the close.
    QVERIFY(QFileInfo(path).size() > 40 * 1024 * 1024);
    QCOMPARE(stateLine(db).split(' ').value(0), QByteArray("18000"));
}

void TestDatabase::largeCommandLogIsCopiedAndCut()
{
    // One command of about 25 MB: its log is copied into the database after
    // the commit (by the connection's copier, not by the command), the next
    // write starts the log again and its file is cut back to 16 MB; a close
    // right after such a command loses nothing.
    TestEnv env(false);
    const QString path = freshDatabase(env);
    const QString log = path + QStringLiteral("-wal");
    for (const bool closeAtOnce : {false, true}) {
        Connection db;
        db.open(path);
        const int batch = closeAtOnce ? 2 : 1;
        {
            Transaction tx(db);
            for (int part = 0; part < 25; ++part)
                commitBatch(db, batch * 100 + part, 300);
            tx.commit();
        }
        QVERIFY(QFileInfo(log).size() > 20 * 1024 * 1024);
        if (closeAtOnce) {
            db.close();
            QVERIFY(!QFileInfo::exists(log));
            db.open(path);
        } else {
            // Nobody but the copier copies the log here.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 20 * 1024 * 1024, 120000);
            // Done once nothing is left to copy (busy while the copier is at it).
            const auto copied = [&db] {
                const QVariantList r = db.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")).rows().value(0);
                return r.value(0).toInt() == 0 && r.value(1).toInt() == r.value(2).toInt();
            };
            QTRY_VERIFY_WITH_TIMEOUT(copied(), 120000);
            commitBatch(db, 999, 10);
            QVERIFY2(QFileInfo(log).size() <= 16 * 1024 * 1024,
                     qPrintable(QStringLiteral("log file %1 bytes").arg(QFileInfo(log).size())));
        }
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from a")).toInt(), closeAtOnce ? 2 * 7500 + 10 : 7510);
    }
}

void TestDatabase::backToBackLargeCommandsKeepTheLogBounded()
{
    // Large commands one right after the other on one connection, opened as
    // the program opens it, with small ones between some of them: the copier
    // never catches up with such a writer by itself, yet the log file stays
    // below the larger of 16 MB and the largest command plus 1,000 pages,
    // plus the largest command, at every point; nothing committed is lost.
    TestEnv env(false);
    const QString path = freshDatabase(env);
    const QString log = path + QStringLiteral("-wal");
    Connection db;
    db.open(path);
    const int rows = 1500;   // about 6 MB of log per command
    commitBatch(db, 1, rows);
    // The first command alone in a new log: the size of every large command.
    const qint64 command = QFileInfo(log).size();
    QVERIFY(command > 4 * 1024 * 1024);
    const qint64 frame = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong() + 24;
    const qint64 bound = qMax<qint64>(16 * 1024 * 1024, command + 1000 * frame) + command;
    qint64 largest = command;
    int committed = rows;
    for (int b = 2; b <= 24; ++b) {
        commitBatch(db, b, rows);
        committed += rows;
        largest = qMax(largest, QFileInfo(log).size());
        if (b % 3 == 0) {
            commitBatch(db, 1000 + b, 3);
            committed += 3;
            largest = qMax(largest, QFileInfo(log).size());
        }
    }
    QVERIFY2(largest <= bound, qPrintable(QStringLiteral("log file reached %1 bytes (bound %2, one command %3)")
                                              .arg(largest).arg(bound).arg(command)));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from a")).toInt(), committed);
    db.close();
    db.open(path);
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from a")).toInt(), committed);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
