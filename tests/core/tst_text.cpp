// Escaping of catalogue texts in generated pages, and the schema steps that
// bring older databases up to date.
#include "TestEnv.h"
#include "core/HtmlText.h"
#include "core/SchemaUpgrade.h"
#include "core/SearchIndex.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace zk;

// Checks the functions that put catalogue texts and links into HTML, and the upgrade that raises a
// database's schema step by step. Qt Test runs the private slots in declaration order and calls a
// slot ending in _data first, to fill the table whose rows the slot of the same name then fetches
// by column name. The database tests share no state: each makes its own TestEnv, and the upgrade
// tests copy the shipped empty database, take it back to an older state, set user_version to
// match, run UpgradeSchema and compare the result with what was shipped.
class TstText : public QObject {
    Q_OBJECT
private slots:
    void escapesByContext();
    void safeUrl_data();
    void safeUrl();
    void webAddressLink_data();
    void webAddressLink();
    void sanitize_data();
    void sanitize();
    void emptyDatabaseIsAtNewestStep();
    void olderDatabaseIsUpgradedOnce();
    void olderDatabaseGetsTheIndexes();
    void olderDatabaseGetsTheCategoryCounts();
    void olderOfferLinesKeepTheirIdsAndNoneComesBack();
};

void TstText::escapesByContext()
{
    const QString hostile = QStringLiteral("O'Brien \"x\" & <script>alert(1)</script>");
    QCOMPARE(HtmlEscape(hostile),
             QStringLiteral("O&#39;Brien &quot;x&quot; &amp; &lt;script&gt;alert(1)&lt;/script&gt;"));
    // Covers what would end or break a script string: both quotes, the backslash, the newline and
    // U+2028, which older JavaScript treats as a line end. Angle brackets become \x3C and \x3E,
    // while the slash stays as it is.
    const QString js = JsString(QStringLiteral("a'b\"c\\d\ne</script>\u2028"));
    QCOMPARE(js, QStringLiteral("a\\'b\\\"c\\\\d\\ne\\x3C/script\\x3E\\u2028"));
    // An HTML parser ends a script element at its closing tag even inside a JavaScript string, so
    // the pair must not survive in any form.
    QVERIFY(!js.contains(QLatin1String("</")));
}

void TstText::safeUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("kept");
    QTest::newRow("http") << "http://example.com/a?b=1" << true;
    QTest::newRow("https") << "HTTPS://example.com" << true;
    QTest::newRow("mailto") << "mailto:sales@example.com" << true;
    QTest::newRow("relative") << "product_page/dc12.htm" << true;
    // The colon comes after a slash, so "a" is a folder and not a scheme; a check that only looked
    // for a colon would refuse this address.
    QTest::newRow("relative with colon later") << "a/b:c.htm" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // Browsers skip leading blanks and drop tabs inside an address, so this would still run as
    // javascript: if the scheme were compared as typed.
    QTest::newRow("spaced javascript") << " java\tscript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>" << false;
    QTest::newRow("vbscript") << "VBScript:x" << false;
}

void TstText::safeUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, kept);
    QCOMPARE(SafeUrl(url), kept ? url : QString());
}

void TstText::webAddressLink_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("link");   // "" for none: the text is written as it is
    QTest::newRow("no scheme") << "www.example.com" << "http://www.example.com";
    // The blanks around the typed text are trimmed before the scheme is put in front.
    QTest::newRow("no scheme, a path") << " example.com/shop?a=1 " << "http://example.com/shop?a=1";
    QTest::newRow("a colon in the path") << "example.com/a:b" << "http://example.com/a:b";
    QTest::newRow("https with a path") << "https://example.com/x" << "https://example.com/x";
    QTest::newRow("ftp") << "ftp://files.example.com/" << "ftp://files.example.com/";
    QTest::newRow("localhost, a port") << "localhost:8080" << "http://localhost:8080";
    QTest::newRow("host, a port") << "www.example.com:8080/shop" << "http://www.example.com:8080/shop";
    QTest::newRow("no scheme, no host") << "//example.com" << "http://example.com";
    QTest::newRow("a mail address") << "info@example.com" << "mailto:info@example.com";
    QTest::newRow("mailto") << "mailto:info@example.com?subject=Hi" << "mailto:info@example.com?subject=Hi";
    QTest::newRow("words") << "not available" << "";
    QTest::newRow("n/a") << "n/a" << "";
    QTest::newRow("N/A with a dot") << "N.A." << "";
    QTest::newRow("mailto alone") << "mailto:" << "";
    QTest::newRow("mailto, no host") << "mailto:info@" << "";
    QTest::newRow("mailto, a word") << "mailto:sales" << "";
    QTest::newRow("http, no host") << "http://" << "";
    // A host of one word is refused even with a scheme, though localhost is accepted above. The
    // rows for "words" and "n/a" likewise give no link.
    QTest::newRow("http, a word") << "http://intranet" << "";
    QTest::newRow("http, no slashes") << "http:example.com" << "";
    QTest::newRow("blank") << "   " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("script with a dot") << "javascript:alert(document.cookie)" << "";
    // The hex escape ends after 04 because t is not a hex digit. The address must be refused, not
    // repaired by dropping the character, and the same holds for the tab in the next row.
    QTest::newRow("control character in the scheme") << QStringLiteral("ht\x04tp://example.com") << "";
    QTest::newRow("tab in the scheme") << QStringLiteral("ht\ttp://example.com") << "";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("data") << "data:text/html,<b>x</b>" << "";
    QTest::newRow("empty label") << "www..example.com" << "";
    QTest::newRow("an IPv4 address") << "http://192.168.1.20/shop" << "http://192.168.1.20/shop";
    // A dot alone does not make a host: four numbers pass as an IPv4 address in the row above, two
    // do not.
    QTest::newRow("a version number") << "1.0" << "";
    QTest::newRow("a mail address, no host") << "info@localhost.." << "";
}

void TstText::webAddressLink()
{
    QFETCH(QString, typed);
    QFETCH(QString, link);
    QCOMPARE(WebAddressUrl(typed), link);
}

void TstText::sanitize_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain markup kept") << "<b>Bold</b> and <i>it</i>" << "<b>Bold</b> and <i>it</i>";
    QTest::newRow("script dropped") << "a<script>alert(1)</script>b" << "ab";
    // With no closing tag, everything from the script tag on is dropped; the tag name is matched
    // in any case.
    QTest::newRow("unclosed script") << "a<SCRIPT src=x>" << "a";
    QTest::newRow("event attribute") << "<img src=\"p.jpg\" onerror=\"alert(1)\">" << "<img src=\"p.jpg\">";
    // Attributes that stay are written anew in double quotes, so src=x comes out as src="x".
    QTest::newRow("unquoted event") << "<img src=x onerror=alert(1)>" << "<img src=\"x\">";
    // Only the href goes. The a element and its text stay, so the reader loses the link but not
    // the words.
    QTest::newRow("script address") << "<a href=\"javascript:alert(1)\">x</a>" << "<a>x</a>";
    // &#x61; is the letter a. A browser decodes entities in attribute values, so the address has
    // to be judged after decoding.
    QTest::newRow("entity script address") << "<a href=\"jav&#x61;script:alert(1)\">x</a>" << "<a>x</a>";
    QTest::newRow("iframe") << "<iframe src=x></iframe>t" << "t";
    QTest::newRow("comment") << "a<!-- <script>x</script> -->b" << "ab";
    QTest::newRow("less-than text") << "1 < 2" << "1 &lt; 2";
    QTest::newRow("font kept") << "<font face='Times New Roman' color=#ff0000>x</font>"
                               << "<font face=\"Times New Roman\" color=\"#ff0000\">x</font>";
}

void TstText::sanitize()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(SanitizeHtml(html), expected);
}

// The expected statements are split at a semicolon followed by a newline, and the third word of
// each is taken as the object's name, as in "CREATE VIEW name". A statement with further words
// before the name would look up the wrong object. The stored text must match to the letter, so a
// change of spacing alone fails here.
void TstText::emptyDatabaseIsAtNewestStep()
{
    TestEnv env;   // its data folder holds a fresh copy of the build's empty database
    Connection db;
    env.open(db);
    QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), LatestSchemaVersion());
    // The search index's view and trigger read the texts as the code that
    // tests them does.
    for (const QString& statement : SearchIndexObjectsSql().split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
        QCOMPARE(db.scalar(QStringLiteral("select sql from sqlite_master where name = ?"), {statement.section(QLatin1Char(' '), 2, 2)})
                     .toString(),
                 statement);
}

void TstText::olderDatabaseIsUpgradedOnce()
{
    TestEnv env;
    const QString path = QDir(env.drive()).filePath(QStringLiteral("old.mdb"));
    QVERIFY(QFile::copy(QDir(env.programFolder()).filePath(QStringLiteral("Thumbs.mdb")), path));
    Connection db;
    db.open(path);
    // Only the number goes back to 0; the tables and indexes are still the newest ones. The steps
    // therefore run over objects that already exist and have to cope with that.
    db.execute(QStringLiteral("pragma user_version = 0"));
    UpgradeSchema(db);
    QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), LatestSchemaVersion());
    UpgradeSchema(db);   // nothing left to do
    QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), LatestSchemaVersion());
}

// The indexes added by steps after the first ones: a database from before
// them ends up with the very indexes the empty database is built with.
void TstText::olderDatabaseGetsTheIndexes()
{
    TestEnv env;
    const QString path = QDir(env.drive()).filePath(QStringLiteral("old.mdb"));
    QVERIFY(QFile::copy(QDir(env.programFolder()).filePath(QStringLiteral("Thumbs.mdb")), path));
    Connection db;
    db.open(path);
    // SQLite stores no sql for the indexes it makes itself for primary keys and unique columns, so
    // those are left out. Sorting by name lets the two lists be compared entry by entry.
    const auto indexes = [&] {
        QStringList list;
        for (const QVariantList& row :
             db.query(QStringLiteral("select name, sql from sqlite_master where type = 'index' and sql is not null order by name"))
                 .rows())
            list << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString();
        return list;
    };
    const QStringList shipped = indexes();
    for (const char* name : {"idx_tblPictures_Path", "idx_tblPictures_Listing", "idx_tblCloseout_CFileName",
                             "idx_tblPictures_Search"}) {
        // Each index must be in the shipped database before it is dropped, or the final comparison
        // would prove nothing about it. The blank after the name keeps a longer name with the same
        // start from matching.
        QVERIFY2(shipped.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(name)))).size() == 1, name);
        db.execute(QStringLiteral("drop index %1").arg(QLatin1String(name)));
    }
    db.execute(QStringLiteral("pragma user_version = 3"));
    UpgradeSchema(db);
    // The same names; the statements as the steps word them (IF NOT EXISTS).
    QStringList upgraded = indexes();
    upgraded.replaceInStrings(QStringLiteral("CREATE INDEX IF NOT EXISTS "), QStringLiteral("CREATE INDEX "));
    QCOMPARE(upgraded, shipped);
}

// Offer lines of a database from before never-reused line ids keep their ids;
// afterwards an id is never given again, also once its line was deleted.
void TstText::olderOfferLinesKeepTheirIdsAndNoneComesBack()
{
    TestEnv env;
    const QString path = QDir(env.drive()).filePath(QStringLiteral("old.mdb"));
    QVERIFY(QFile::copy(QDir(env.programFolder()).filePath(QStringLiteral("Thumbs.mdb")), path));
    // QFile::copy carries over the permissions of its source, so the copy is made writable before
    // the test changes it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Connection db;
    db.open(path);
    const auto tableSql = [&] {
        return db.scalar(QStringLiteral("select sql from sqlite_master where name = 'OfferItem'")).toString();
    };
    // Gives each column as name, type and place in the primary key, 0 for none. This listing does
    // not show AUTOINCREMENT, which is why the table's sql is read as well.
    const auto columns = [&] {
        return db.scalar(QStringLiteral("select group_concat(name || ' ' || type || ' ' || pk, ',') "
                                        "from pragma_table_info('OfferItem')"))
            .toString();
    };
    const QString shipped = tableSql();
    const QString shippedColumns = columns();
    // If the word were missing, the removal below would change nothing and the test would start
    // from the newest table instead of an old one.
    QVERIFY(shipped.contains(QLatin1String("AUTOINCREMENT")));
    // The table as older builds made it.
    db.execute(QStringLiteral("drop table OfferItem"));
    db.execute(QString(shipped).remove(QStringLiteral(" AUTOINCREMENT")));
    for (int i = 1; i <= 3; ++i)
        db.execute(QStringLiteral("insert into OfferItem (OfferId, PictId) values ('Q1', ?)"), {QStringLiteral("p%1").arg(i)});
    db.execute(QStringLiteral("pragma user_version = 12"));
    UpgradeSchema(db);
    QVERIFY(tableSql().contains(QLatin1String("AUTOINCREMENT")));
    QCOMPARE(columns(), shippedColumns);
    // Joins id and picture per line, so a renumbered or swapped line would show: 1p1,2p2,3p3.
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(ItemId || PictId) from (select * from OfferItem order by ItemId)"))
                 .toString(),
             QStringLiteral("1p1,2p2,3p3"));
    // Dropping the table above took its indexes with it, so this one can only be there because the
    // upgrade made it.
    QVERIFY(!db.query(QStringLiteral("select 1 from sqlite_master where name = 'idx_OfferItem_OfferId'")).isEmpty());
    // A save writes an offer's lines anew: the new lines get new ids.
    db.execute(QStringLiteral("delete from OfferItem where OfferId = 'Q1'"));
    db.execute(QStringLiteral("insert into OfferItem (OfferId, PictId) values ('Q1', 'p1')"));
    // The table was empty before this insert, so a plain integer key would start again at 1.
    // AUTOINCREMENT remembers the highest id used, 3, and gives 4; the upgrade must carry that
    // mark over with the lines.
    QCOMPARE(db.lastInsertId(), 4);
}

// A database from before the category counts gets them with the products it
// holds, and the very table and triggers the empty database is built with.
void TstText::olderDatabaseGetsTheCategoryCounts()
{
    TestEnv env;
    const QString path = QDir(env.drive()).filePath(QStringLiteral("old.mdb"));
    QVERIFY(QFile::copy(QDir(env.programFolder()).filePath(QStringLiteral("Thumbs.mdb")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Connection db;
    db.open(path);
    const QString objects = QStringLiteral("select group_concat(sql, char(10)) from (select sql from sqlite_master "
                                           "where name like 'CategoryListed%' order by name)");
    const QString shipped = db.scalar(objects).toString();
    // One table and three triggers. This makes sure the text compared at the end really holds all
    // four.
    QCOMPARE(shipped.count(QStringLiteral("CREATE ")), 4);
    for (const char* drop : {"drop trigger CategoryListed_insert", "drop trigger CategoryListed_delete",
                             "drop trigger CategoryListed_update", "drop table CategoryListed"})
        db.execute(QString::fromLatin1(drop));
    // Added while the table and triggers are gone, so the upgrade itself must count them. 'cat'
    // and 'CAT' are one category, the row with Flag -1 is not counted, and the one without a
    // category gets no entry: a and b give cat=2, e gives other=1.
    db.execute(QStringLiteral("insert into tblPictures (IDPict, CatId, Flag) values ('a', 'cat', 0), ('b', 'CAT', 0), "
                              "('c', 'cat', -1), ('d', null, 0), ('e', 'other', 0)"));
    db.execute(QStringLiteral("pragma user_version = 11"));
    UpgradeSchema(db);
    QCOMPARE(db.scalar(objects).toString(), shipped);
    // Which spelling the merged category keeps is left open, so the ids are lowered before
    // comparing and sorting.
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(lower(CatId) || '=' || Products) from "
                                      "(select * from CategoryListed order by lower(CatId))"))
                 .toString(),
             QStringLiteral("cat=2,other=1"));
}

// Supplies main, which runs the slots. The class with Q_OBJECT is declared in a .cpp file, so the
// moc output has to be included here, after the declaration.
QTEST_MAIN(TstText)
#include "tst_text.moc"
