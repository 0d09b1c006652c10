// Data access helpers, the cipher and passwords, options, list binding, file
// helpers, window styling and the JPEG wrapper.
#include "CoreTestEnv.h"

#include "app/ZomeleKalto/MainModule.h"
#include "core/ProduceInOrder.h"
#include "imaging/cDIBSection.h"
#include "platform/XArray.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// Exercises free functions that share global state: database helpers, the cipher and password
// hash, option loading, list and combo filling, text checks, window styling, JPEG reading and
// writing, and an ordered producer. Qt Test calls the private slots in declared order and runs a
// slot once for each row of the slot with the same name plus _data. Tests that need tables create
// a CoreTestEnv and call openDatabase() before they touch the global DbConnection. The functions
// under test report through return values, changed arguments, globals such as CurrencySymbol, or
// messages caught by a scripted prompt object, so the checks look at all of these.
class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void quoteSql_data();
    void quoteSql();
    void nullToDefault();
    void counters();
    void lookups();
    void cipher_data();
    void cipher();
    void cipherKeyWord();
    void passwords();
    void options_data();
    void options();
    void globalSettings();
    void currencySymbolAtStart();
    void listBinding();
    void listDates_data();
    void listDates();
    void comboBinding();
    void validEmail_data();
    void validEmail();
    void sanitize();
    void paths_data();
    void paths();
    void writeTextFile();
    void formStyle_data();
    void formStyle();
    void jpegRoundTrip();
    void jpegErrors();
    void produceInOrder_data();
    void produceInOrder();
};

void TestHelpers::quoteSql_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("a'b") << QVariant(QStringLiteral("a'b")) << "'a''b'";
    // Each of the three quotes is doubled, which makes six, and the enclosing pair brings the
    // result to eight.
    QTest::newRow("three quotes") << QVariant(QStringLiteral("'''")) << "''''''''";
    // A Null becomes an empty quoted string, not the SQL keyword null.
    QTest::newRow("null") << QVariant() << "''";
    QTest::newRow("number") << QVariant(5) << "'5'";
}

void TestHelpers::quoteSql()
{
    QFETCH(QVariant, value);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteSql(value), quoted);
}

// The default replaces a Null and also a text of blanks alone. Any other value comes back
// unchanged, so " x " keeps its outer blanks and the number 7 stays a number.
void TestHelpers::nullToDefault()
{
    QCOMPARE(NullToDefault(QStringLiteral("   "), QStringLiteral("d")), QVariant(QStringLiteral("d")));
    QCOMPARE(NullToDefault(QStringLiteral(" x "), QStringLiteral("d")), QVariant(QStringLiteral(" x ")));
    QCOMPARE(NullToDefault(QVariant(), QStringLiteral("0")), QVariant(QStringLiteral("0")));
    QCOMPARE(NullToDefault(QVariant(7), QStringLiteral("0")), QVariant(7));
}

// Each counter is a column of Label that stores the next number to hand out. NextCounterId returns
// "dc" plus that number and stores the number plus one, so a caller must use the id it got and not
// ask again.
void TestHelpers::counters()
{
    CoreTestEnv env;
    env.openDatabase();
    // A seeded counter of 0 hands out 1 first.
    QCOMPARE(NextCounterId(QStringLiteral("Catalogid")), QStringLiteral("dc1"));
    // The column already points past the id just handed out: 1 was returned, so 2 is stored.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select Catalogid from Label")).toInt(), 2);
    // A Null counter starts at 1 just as a zero does. Two calls then give dc1 and dc2 and leave 3
    // behind.
    DbConnection.execute(QStringLiteral("update Label set project = null"));
    QCOMPARE(NextCounterId(QStringLiteral("project")), QStringLiteral("dc1"));
    QCOMPARE(NextCounterId(QStringLiteral("project")), QStringLiteral("dc2"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select project from Label")).toInt(), 3);
    // A positive counter is handed out as it stands, so a stored 12 gives dc12 and not dc13.
    DbConnection.execute(QStringLiteral("update Label set TblStyleSku = 12"));
    QCOMPARE(NextCounterId(QStringLiteral("TblStyleSku")), QStringLiteral("dc12"));
    // An empty Label table gets a row holding only that counter.
    DbConnection.execute(QStringLiteral("delete from Label"));
    QCOMPARE(NextCounterId(QStringLiteral("tblPictures")), QStringLiteral("dc1"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Label")).toInt(), 1);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select tblPictures from Label")).toInt(), 2);
    QVERIFY(DbConnection.scalar(QStringLiteral("select Label1 from Label")).isNull());
    // A column name that is not a name is refused, not run.
    QVERIFY_THROWS_EXCEPTION(zk::AppError, NextCounterId(QStringLiteral("x=1;--")));
}

// LookupValue returns a number of matching rows, not a field's content. The doubled quote in the
// insert stores the value c'2, which must be found when it is passed with its single quote.
void TestHelpers::lookups()
{
    CoreTestEnv env;
    env.openDatabase();
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, CatId) values ('dc1', 'c1'), ('dc2', 'c1'), ('dc3', 'c''2')"));
    QCOMPARE(LookupValue(QStringLiteral("tblPictures"), QStringLiteral("CatId"), QStringLiteral("c1")), 2);
    QCOMPARE(LookupValue(QStringLiteral("tblPictures"), QStringLiteral("CatId"), QStringLiteral("c'2")), 1);
    // With an empty field name and value the whole table is counted. The table name is given in
    // another letter case on purpose.
    QCOMPARE(LookupValue(QStringLiteral("tblpictures"), QString(), QString()), 3);
    // The stored key is dc2, so this passes only if keys are compared without regard to letter
    // case.
    QVERIFY(ProductExists(QStringLiteral("DC2")));
    QVERIFY(!ProductExists(QString()));
    // The quotes have to remain part of the value. If the text were pasted into the condition,
    // '1'='1' would hold for each row and the product would seem to exist.
    QVERIFY(!ProductExists(QStringLiteral("x' or '1'='1")));
}

void TestHelpers::cipher_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("codes");
    // The codes fit an offset of 189 for this key: t (116) gives 305, o 300, v 307, e 290, l 297.
    // The digits are joined to 305300307290297 and cut into pairs 30 53 00 30 72 90 29 and a last
    // single 7. Adding 100 to each piece gives the codes, so five characters become eight.
    QTest::newRow("tovel with Gorm") << "tovel" << "Gorm" << QList<int>{130, 153, 100, 130, 172, 190, 129, 107};
    QTest::newRow("empty text") << "" << "Gorm" << QList<int>{};
    // BrassFalcon's offset is 88: "a" (97) gives 185, pieces 18 and 5.
    QTest::newRow("one character, one-digit last piece") << "a" << "BrassFalcon" << QList<int>{118, 105};
}

// Compares character codes instead of text, because several of the expected codes, such as 130 and
// 153, stand for different Unicode values in the single-byte code page.
void TestHelpers::cipher()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QList<int>, codes);
    const QString out = CipherText(text, key);
    QList<int> actual;
    for (QChar c : out) {
        // Back to the single-byte code page.
        const QByteArray b = QStringEncoder("windows-1252").encode(QString(c));
        // The cast to uchar keeps codes above 127 positive. A character that does not encode to
        // exactly one byte becomes -1, which matches no expected code.
        actual << (b.size() == 1 ? uchar(b[0]) : -1);
    }
    QCOMPARE(actual, codes);
    // CipherText may change the key it is given, so the second call gets its own variable. Equal
    // output shows that the key left by the first call still gives the same result.
    QString again = key;
    QCOMPARE(CipherText(text, again), out);
}

// An empty key is replaced by the default word in the caller's own variable, so both the output
// and the variable are checked. RemoveSpaces likewise edits its argument and returns the same
// text, dropping inner blanks as well as outer ones.
void TestHelpers::cipherKeyWord()
{
    QString empty;
    QString named = QStringLiteral("BrassFalcon");
    QCOMPARE(CipherText(QStringLiteral("secret"), empty), CipherText(QStringLiteral("secret"), named));
    QCOMPARE(empty, QStringLiteral("BrassFalcon"));
    QString spaced = QStringLiteral(" a  b ");
    QCOMPARE(RemoveSpaces(spaced), QStringLiteral("ab"));
    QCOMPARE(spaced, QStringLiteral("ab"));
    QString blanks = QStringLiteral("   ");
    QCOMPARE(RemoveSpaces(blanks), QString());
}

// Verification ignores letter case, so a hash made from "Tovel" accepts "TOVEL". Since each hash
// has its own salt, two hashes can't be compared with each other; a password has to go through
// VerifyPassword.
void TestHelpers::passwords()
{
    const QString a = HashPassword(QStringLiteral("Tovel"));
    const QString b = HashPassword(QStringLiteral("tovel"));
    QVERIFY(a.startsWith(QLatin1String("$argon2id$")));
    QVERIFY(a != b);   // salted
    QVERIFY(VerifyPassword(QStringLiteral("TOVEL"), a));
    QVERIFY(VerifyPassword(QStringLiteral("tovel"), b));
    QVERIFY(!VerifyPassword(QStringLiteral("tove"), a));
    QVERIFY(!VerifyPassword(QStringLiteral("tovel"), QString()));
    // A stored value that is the plain word itself, not a hash, does not match even though the
    // texts are equal.
    QVERIFY(!VerifyPassword(QStringLiteral("tovel"), QStringLiteral("tovel")));
}

// Each row names a change to the seeded options and the values expected after loading. The seeded
// record and a missing record differ: the first gives link rule 1 and "$", the second 0 and "US$".
void TestHelpers::options_data()
{
    QTest::addColumn<QString>("change");   // applied to the seeded record first
    QTest::addColumn<int>("thumbs");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("theme");
    QTest::newRow("fresh database") << "" << 200 << 1 << 1 << "$" << "Default";
    // A page size of 0 is unusable and a Null unit is no choice, so they fall back to 200 and 1.
    QTest::newRow("page size 0, unit Null") << "update [Default] set Thumbsperpage = 0, DefUnitofm = null" << 200 << 1 << 1
                                            << "$" << "Default";
    QTest::newRow("empty currency, Null link rule") << "update [Default] set currencysymbol = '', fullpgLinksetting = null"
                                                    << 200 << 1 << 0 << "US$" << "Default";
    // The doubled quotes are SQL escapes, so the stored texts are O'$ and Bob's. They must survive
    // being written back by LoadOptions, which is where an unescaped quote would break the
    // statement.
    QTest::newRow("quotes in the texts") << "update [Default] set currencysymbol = 'O''$', Template = 'Bob''s'" << 200 << 1
                                         << 1 << "O'$" << "Bob's";
    QTest::newRow("empty options table") << "delete from [Default]" << 200 << 1 << 0 << "US$" << "Default";
}

// Checks the result of LoadOptions three times over: in the globals, in the [Default] record and
// in the Person profile. The expected values are the same for all three, so a fallback that
// reaches only the globals fails here.
void TestHelpers::options()
{
    QFETCH(QString, change);
    QFETCH(int, thumbs);
    QFETCH(int, unit);
    QFETCH(int, link);
    QFETCH(QString, currency);
    QFETCH(QString, theme);
    CoreTestEnv env;
    env.openDatabase();
    if (!change.isEmpty())
        DbConnection.execute(change);
    LoadOptions();
    QCOMPARE(env.prompts().count(), 0);
    QCOMPARE(ThumbsPerPage, thumbs);
    QCOMPARE(DefaultUnitId, unit);
    QCOMPARE(FullPageLinkSetting, link);
    QCOMPARE(CurrencySymbol, currency);
    QCOMPARE(ThemeName, theme);
    QCOMPARE(ItemCodeRule, QStringLiteral("categorydriven"));
    QVERIFY(KeepJpgOriginal && ResizeJpg && KeepGifOriginal && ResizeGif);
    // The normalised values are written back, and the profile holds the symbol.
    zk::Recordset rs = DbConnection.query(QStringLiteral("select Thumbsperpage, DefUnitofm, currencysymbol, Template, "
                                                         "fullpgLinksetting from [Default]"));
    // This also holds for the row that deletes the options record: loading has to create a new
    // one.
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer(QStringLiteral("Thumbsperpage")), thumbs);
    QCOMPARE(rs.integer(QStringLiteral("DefUnitofm")), unit);
    QCOMPARE(rs.integer(QStringLiteral("fullpgLinksetting")), link);
    QCOMPARE(rs.text(QStringLiteral("currencysymbol")), currency);
    QCOMPARE(rs.text(QStringLiteral("Template")), theme);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select RepAdd2 from Person")).toString(), currency);
}

// LoadGlobalSettings reads settings and also repairs empty tables, so the test runs it on seeded
// data, then on emptied tables, then with a value that makes it stop early.
void TestHelpers::globalSettings()
{
    CoreTestEnv env;
    env.openDatabase();
    LoadGlobalSettings();
    QCOMPARE(DimensionUnit, 1);
    QCOMPARE(VolumeUnit, 0);
    QVERIFY(!AutoItemCode);
    // Empty tables get their rows.
    DbConnection.execute(QStringLiteral("delete from Label"));
    DbConnection.execute(QStringLiteral("delete from tblCategories"));
    LoadGlobalSettings();
    QCOMPARE(DbConnection.scalar(QStringLiteral("select Label7 from Label")).toString(), QStringLiteral("Additional Info"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select ParentId from tblCategories where IDCat = 'Root'")).toString(),
             QStringLiteral("HeadRoot"));
    // A Null measure unit stops the routine before the later checks.
    DbConnection.execute(QStringLiteral("update [Default] set Dimension = null"));
    // Label is emptied again so that the early stop can be seen. Had the routine gone on, it would
    // have put a row back, as in the step before, and the count would be 1.
    DbConnection.execute(QStringLiteral("delete from Label"));
    LoadGlobalSettings();
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Label")).toInt(), 0);
}

// Here the symbol comes with a trailing blank, "$ ", while LoadOptions leaves plain "$" in the
// same global. Whichever routine ran last decides the form. Without a Person row the fallback is
// "US$ ".
void TestHelpers::currencySymbolAtStart()
{
    CoreTestEnv env;
    env.openDatabase();
    LoadCurrencySymbol();
    QCOMPARE(CurrencySymbol, QStringLiteral("$ "));
    DbConnection.execute(QStringLiteral("delete from Person"));
    LoadCurrencySymbol();
    QCOMPARE(CurrencySymbol, QStringLiteral("US$ "));
}

void TestHelpers::listBinding()
{
    CoreTestEnv env;
    env.openDatabase();
    QLocale::setDefault(QLocale(QLocale::German));   // a comma-decimal locale changes nothing
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, ItemName, MainPrice, itemactive) values "
                                        "('dc1', '  Vase  ', 12.5, -1), ('dc2', null, null, 0)"));
    zk::XArray table;
    QTableView view;
    view.setObjectName(QStringLiteral("grid"));
    // Columns follow the order of the field list, not of the query: ItemName is column 0 and
    // IDPict, selected first, is column 3. The last list fills the ? placeholders.
    FillListFromSql(&view, table, QStringLiteral("select IDPict, ItemName, MainPrice, itemactive from tblPictures where IDPict like ? order by IDPict"),
                    {QStringLiteral("ItemName"), QStringLiteral("MainPrice"), QStringLiteral("itemactive"), QStringLiteral("IDPict")},
                    {QStringLiteral("dc%")});
    // The default locale is process-wide and a failed QCOMPARE leaves the function at once, so it
    // is put back before the first check and can't leak into later tests.
    QLocale::setDefault(QLocale::c());
    // Rows count from 1 while columns count from 0, so the first product's name is Value(1, 0).
    QCOMPARE(table.LowerBound(1), 1);
    QCOMPARE(table.UpperBound(1), 2);
    QCOMPARE(table.Value(1, 0), QVariant(QStringLiteral("Vase")));
    QCOMPARE(table.Value(1, 1).toDouble(), 12.5);
    QCOMPARE(table.Value(1, 2).toInt(), -1);
    QCOMPARE(table.Value(1, 3), QVariant(QStringLiteral("dc1")));
    QVERIFY(table.Value(2, 0).isNull());            // a Null text stays Null
    QCOMPARE(table.Value(2, 1).toDouble(), 0.0);    // a Null number holds 0
    // The view uses the table itself as its model and holds no copy. The table is declared before
    // the view, so it is destroyed after it.
    QCOMPARE(view.model(), &table);
    // No rows: an empty table.
    FillListFromSql(&view, table, QStringLiteral("select IDPict from tblPictures where 0"), {QStringLiteral("IDPict")});
    QCOMPARE(table.Count(1), 0);
    // A field the query does not return: reported, rows so far kept, not re-bound.
    QTableView other;
    other.setObjectName(QStringLiteral("other"));
    FillListFromSql(&other, table, QStringLiteral("select IDPict from tblPictures order by IDPict"),
                    {QStringLiteral("IDPict"), QStringLiteral("Nope")});
    // Two products are stored, but the unknown field fails on the first row after its IDPict was
    // set. That row stays and the second is not added.
    QCOMPARE(table.Count(1), 1);
    QCOMPARE(table.Value(1, 0), QVariant(QStringLiteral("dc1")));
    QVERIFY(other.model() != &table);
}

void TestHelpers::listDates_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");   // "date" / "date time": the desktop's short date (and time)
    QTest::newRow("midnight") << "2024-06-01 00:00:00" << "date";
    QTest::newRow("date only") << "2024-06-01" << "date";
    QTest::newRow("with a time") << "2024-06-01 10:30:15" << "date time";
    QTest::newRow("not a date") << " soon " << "soon";
    // February has no 31st, so the text is not taken for a date and is shown as stored.
    QTest::newRow("no such day") << "2024-02-31" << "2024-02-31";
}

// Puts the same text into a text column and a date column and lists both. Only the date column may
// be reformatted, and it must still be recognised although the query renames it to Added.
void TestHelpers::listDates()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    CoreTestEnv env;
    env.openDatabase();
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, ItemName, DateInDB) values ('dc1', ?, ?)"),
                         {stored, stored});
    zk::XArray table;
    // No view is passed: the table can be filled without binding it to anything.
    FillListFromSql(nullptr, table, QStringLiteral("select ItemName, DateInDB as Added from tblPictures"),
                    {QStringLiteral("ItemName"), QStringLiteral("Added")});
    QCOMPARE(table.Value(1, 0).toString(), stored.trimmed());   // a text column keeps its text
    // The expected text comes from the system locale, not from Qt's default locale, because the
    // listing follows the desktop's date format.
    const QString date = QLocale::system().toString(QDate(2024, 6, 1), QLocale::ShortFormat);
    const QString text = table.Value(1, 1).toString();
    if (shown == QLatin1String("date")) {
        QCOMPARE(text, date);
    } else if (shown == QLatin1String("date time")) {
        // The time format varies between desktops, for instance 12 or 24 hours, so the date is
        // compared exactly and the time just by its digits.
        QVERIFY2(text.startsWith(date + QLatin1Char(' ')), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("10:30")) && text.contains(QStringLiteral("15")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("2024-06-01")));
    } else {
        QCOMPARE(text, shown);
    }
}

void TestHelpers::comboBinding()
{
    CoreTestEnv env;
    env.openDatabase();
    zk::XArray table;
    // The table starts with an old row so that the next call has something to clear.
    table.ReDim(0, 0, 0, 1);
    table.SetValue(0, 0, QStringLiteral("old"));
    QComboBox combo;
    FillComboFromTable(&combo, QStringLiteral("CustomerMast"), QStringLiteral("CustomerName"), QStringLiteral("CustomerId"), table);
    QCOMPARE(table.Count(1), 0);
    // With no customers the table is emptied but not bound to the combo box.
    QVERIFY(combo.model() != &table);
    DbConnection.execute(QStringLiteral("insert into CustomerMast (CustomerName) values (' Ann '), ('Bob')"));
    FillComboFromTable(&combo, QStringLiteral("CustomerMast"), QStringLiteral("CustomerName"), QStringLiteral("CustomerId"), table);
    // Rows count from 0 here, in contrast to the lists filled by FillListFromSql, which start at
    // 1. For a combo box the table row is then equal to the item index.
    QCOMPARE(table.LowerBound(1), 0);
    QCOMPARE(table.Count(1), 2);
    QCOMPARE(table.Value(0, 0), QVariant(QStringLiteral("Ann")));
    // The insert gave no CustomerId, so the value in column 1 was assigned by the database.
    QVERIFY(!table.Value(1, 1).isNull());
    QCOMPARE(combo.count(), 2);
}

void TestHelpers::validEmail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("shortest") << "a@b.cd" << true;
    QTest::newRow("no @") << "ab.cdef" << false;
    QTest::newRow("@ first") << "@ab.cd" << false;
    QTest::newRow("@ last") << "abc.d@" << false;
    QTest::newRow("no dot after @") << "a.b@cdef" << false;
    QTest::newRow("tld of 4") << "a@b.info" << true;
    QTest::newRow("long tld") << "orders@shop.example" << true;
    QTest::newRow("underscore") << "j_smith@example.com" << true;
    QTest::newRow("plus") << "a+b@example.com" << true;
    QTest::newRow("percent") << "a%b@example.com" << true;
    QTest::newRow("tld of 1") << "ab@cde.f" << false;
    QTest::newRow("digit in tld") << "ab@cd.e1" << false;
    QTest::newRow("dash in tld") << "a@b.c-d" << false;
    QTest::newRow("dash in a label") << "a@my-host.de" << true;
    QTest::newRow("label starting with a dash") << "a@-host.de" << false;
    QTest::newRow("empty label") << "a@b..de" << false;
    QTest::newRow("label of 23") << "a@abcdefghijklmnopqrstuvw.de" << true;
    // The label of 64 characters is one over the DNS limit of 63, while the 23 characters in the
    // row above are well within it.
    QTest::newRow("label of 64") << "a@" + QString(64, QLatin1Char('x')) + ".de" << false;
    QTest::newRow("underscore in domain") << "a@my_host.de" << false;
    QTest::newRow("blank") << "a b@c.de" << false;
    QTest::newRow("second @") << "a@b@c.de" << false;
    QTest::newRow("leading dot") << ".ab@c.de" << false;
    QTest::newRow("two dots in local part") << "a..b@c.de" << false;
    QTest::newRow("markup") << "<a>@c.de" << false;
    QTest::newRow("quote") << "a'b@c.de" << false;
    // Domains made of numbers are treated as IPv4 addresses. Private and loopback ranges are
    // refused, each part may be at most 255, and there must be exactly four parts.
    QTest::newRow("ip 10") << "a@10.1.1.1" << false;
    QTest::newRow("ip 172.16") << "a@172.16.0.1" << false;
    QTest::newRow("ip 172.31") << "a@172.31.0.1" << false;
    // The private block runs from 172.16 to 172.31, so 172.32 is the first address above it that
    // passes. The rows before it test both ends of the block.
    QTest::newRow("ip 172.32") << "a@172.32.0.1" << true;
    QTest::newRow("ip 192.168") << "a@192.168.1.1" << false;
    QTest::newRow("ip 127") << "a@127.0.0.1" << false;
    QTest::newRow("ip above 255") << "a@200.1.1.256" << false;
    QTest::newRow("ip public") << "a@200.1.1.1" << true;
    QTest::newRow("three numeric labels") << "a@200.1.1" << false;
    QTest::newRow("five numeric labels") << "a@200.1.1.1.1" << false;
    // A number as the first label is enough to refuse the domain, even if names follow it.
    QTest::newRow("name domain starting with a number") << "a@123.example.com" << false;
    QTest::newRow("too short") << "a@b.c" << false;
}

void TestHelpers::validEmail()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    zk::ScriptedPrompts prompts;
    QCOMPARE(IsValidEmail(address), valid);
    // A refused address is reported through the return value alone; no message may appear.
    QCOMPARE(prompts.count(), 0);
}

void TestHelpers::sanitize()
{
    QString name = QStringLiteral(" a/b?c:d ");
    // Outer blanks, the slash and the question mark go, while the colon stays. The argument itself
    // is changed too, as the next check shows.
    QCOMPARE(SanitizeFileName(name), QStringLiteral("abc:d"));
    QCOMPARE(name, QStringLiteral("abc:d"));
    QString all = QStringLiteral("\\/*?\"<>|,x");
    QCOMPARE(SanitizeFileName(all), QStringLiteral("x"));
    QString key = QStringLiteral("Red Vase, 2");
    // The result and the changed argument differ here: the result is lower case without blanks,
    // while key merely loses its comma and keeps its capitals and blanks.
    QCOMPARE(SanitizeKey(key), QStringLiteral("redvase2"));
    QCOMPARE(key, QStringLiteral("Red Vase 2"));
    // An exponent-looking IP label too large for 16 bits is reported and refused.
    zk::ScriptedPrompts prompts;
    // Read as a number, 9E9 is 9,000,000,000, far above the 16-bit limit of 32,767. The address
    // counts as invalid and the user sees "Overflow".
    QVERIFY(!IsValidEmail(QStringLiteral("a@9E9.1.1.1")));
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("Overflow")});
}

void TestHelpers::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::newRow("file path") << "/data/Images/a.jpg" << "a.jpg" << "/data/Images";
    QTest::newRow("windows path") << "C:\\x\\y.jpg" << "y.jpg" << "C:\\x";
    QTest::newRow("bare name") << "a.jpg" << "a.jpg" << "";
    // A path that ends in a separator has an empty name, and its parent is the folder itself
    // without the separator.
    QTest::newRow("folder with separator") << "/data/Images/" << "" << "/data/Images";
    // The root keeps its separator, since cutting it off would leave an empty parent, which is the
    // result for a bare name.
    QTest::newRow("root file") << "/a.jpg" << "a.jpg" << "/";
}

void TestHelpers::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, parent);
    zk::ScriptedPrompts prompts;
    int ends = 0;
    // The hook is a lambda without captures, so it can reach the local count only through a static
    // pointer. That pointer is set anew for each data row, because ends is a new variable each
    // time.
    static int* counter = nullptr;
    counter = &ends;
    SetEndProgramHook([](int) { ++*counter; });
    QCOMPARE(FileNameOfPath(path), name);
    QCOMPARE(ParentFolderOfPath(path), parent);
    QCOMPARE(ends, 0);   // a bare file name never ends the program
    // Removes the hook before ends goes out of scope, as the pointer would then refer to a dead
    // variable.
    SetEndProgramHook(nullptr);
}

void TestHelpers::writeTextFile()
{
    CoreTestEnv env;
    const QString path = env.path(QStringLiteral("page.htm"));
    WriteTextFile(QStringLiteral("old text that is longer"), path);
    // The second text is shorter than the first, so leftovers would show if the file were
    // overwritten without being cut to length.
    WriteTextFile(QStringLiteral("Grüße"), path);
    // A page declares its encoding first.
    QCOMPARE(CoreTestEnv::readFile(path), QStringLiteral("<meta charset=\"utf-8\">Grüße").toUtf8());
    const QString text = env.path(QStringLiteral("notes.txt"));
    WriteTextFile(QStringLiteral("old text that is longer"), text);
    WriteTextFile(QStringLiteral("Grüße"), text);
    // A file that is not a page gets the UTF-8 text alone, with no encoding tag in front.
    QCOMPARE(CoreTestEnv::readFile(text), QStringLiteral("Grüße").toUtf8());
    WriteTextFile(QStringLiteral("x"), env.path(QStringLiteral("missing/folder/page.htm")));
    QCOMPARE(env.prompts().count(), 0);   // reported by its class (silent)
}

void TestHelpers::formStyle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expect");
    QTest::newRow("label without tag: header bar") << "label" << "" << "header";
    QTest::newRow("label tag c: header bar") << "label" << "c" << "header";
    QTest::newRow("label tag 7: header bar") << "label" << "7" << "header";
    QTest::newRow("label tag 2: plain") << "label" << "2" << "plain";
    QTest::newRow("label tag 4: centred bold") << "label" << "4" << "centred";
    QTest::newRow("text box without tag: yellow") << "text" << "" << "yellow";
    QTest::newRow("text box tag 1: white") << "text" << "1" << "white";
    QTest::newRow("3-D button tag s: text beside") << "button3d" << "s" << "beside";
    QTest::newRow("3-D button tag N: picture only") << "button3d" << "N" << "icononly";
    QTest::newRow("3-D button tag 1: text under") << "button3d" << "1" << "under";
    QTest::newRow("panel: caption gone, grey") << "panel" << "" << "panel";
    QTest::newRow("check box: caption blue bold") << "check" << "" << "check";
}

void TestHelpers::formStyle()
{
    QFETCH(QString, kind);
    QFETCH(QString, tag);
    QFETCH(QString, expect);
    // Chosen with three different bytes so that the last check of this test can tell red from
    // blue.
    SplashBackColor = 0x123456;
    QDialog window;
    QWidget* w = nullptr;
    if (kind == QLatin1String("label")) {
        auto* l = new QLabel(QStringLiteral("Text"), &window);
        QFont f = l->font();
        // The label is made bold beforehand so that the plain style can be seen to leave the
        // weight alone while it changes the font family.
        f.setBold(true);
        l->setFont(f);
        w = l;
    } else if (kind == QLatin1String("text")) {
        w = new QLineEdit(&window);
    } else if (kind == QLatin1String("button3d")) {
        w = new QToolButton(&window);
    } else if (kind == QLatin1String("panel")) {
        auto* panel = new QFrame(&window);
        auto* caption = new QLabel(QStringLiteral("Panel"), panel);
        // The panel's text is found through this object name; styling blanks the label that
        // carries it.
        caption->setObjectName(QStringLiteral("caption"));
        w = panel;
    } else {
        w = new QCheckBox(QStringLiteral("Check"), &window);
    }
    w->setObjectName(QStringLiteral("control"));
    // The tag is a dynamic property that selects among the looks of one control type, so it has to
    // be set before styling.
    w->setProperty("tag", tag);
    for (int pass = 0; pass < 2; ++pass) {   // styling twice gives the same look
        ApplyFormStyle(&window);
        QCOMPARE(window.palette().color(QPalette::Window), QColor(224, 224, 224));
        if (expect == QLatin1String("header")) {
            auto* l = static_cast<QLabel*>(w);
            QCOMPARE(l->alignment(), Qt::AlignCenter);
            QCOMPARE(l->palette().color(QPalette::Window), QColor(113, 147, 228));
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::white));
            QVERIFY(l->font().bold());
            QCOMPARE(l->font().pointSize(), 7);
        } else if (expect == QLatin1String("plain")) {
            auto* l = static_cast<QLabel*>(w);
            QCOMPARE(l->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
            QVERIFY(!l->autoFillBackground());
            QVERIFY(l->font().bold());   // boldness as designed
            QCOMPARE(l->font().family(), QStringLiteral("Verdana"));
        } else if (expect == QLatin1String("centred")) {
            QCOMPARE(static_cast<QLabel*>(w)->alignment(), Qt::AlignCenter);
        } else if (expect == QLatin1String("yellow")) {
            QCOMPARE(w->palette().color(QPalette::Base), QColor(255, 255, 192));
            QCOMPARE(w->palette().color(QPalette::Text), QColor(Qt::black));
        } else if (expect == QLatin1String("white")) {
            QCOMPARE(w->palette().color(QPalette::Base), QColor(Qt::white));
        } else if (expect == QLatin1String("beside")) {
            QCOMPARE(static_cast<QToolButton*>(w)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        } else if (expect == QLatin1String("icononly")) {
            QCOMPARE(static_cast<QToolButton*>(w)->toolButtonStyle(), Qt::ToolButtonIconOnly);
        } else if (expect == QLatin1String("under")) {
            QCOMPARE(static_cast<QToolButton*>(w)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        } else if (expect == QLatin1String("panel")) {
            QCOMPARE(w->findChild<QLabel*>(QStringLiteral("caption"))->text(), QString());
            QCOMPARE(w->palette().color(QPalette::Window), QColor(236, 236, 238));
        } else if (expect == QLatin1String("check")) {
            QCOMPARE(w->palette().color(QPalette::WindowText), QColor(0, 0, 192));
            QVERIFY(w->font().bold());
        }
        if (kind == QLatin1String("text") || kind == QLatin1String("check")) {
            // Disabled, a control looks it: greyed text, and a text box loses its input colour.
            const QPalette p = w->palette();
            QVERIFY(p.color(QPalette::Disabled, QPalette::Text) != p.color(QPalette::Active, QPalette::Text));
            // The second half lets text boxes pass, so the greyed WindowText colour is required of
            // check boxes only.
            QVERIFY(p.color(QPalette::Disabled, QPalette::WindowText) != p.color(QPalette::Active, QPalette::WindowText)
                    || kind == QLatin1String("text"));
            if (kind == QLatin1String("text"))
                QVERIFY(p.color(QPalette::Disabled, QPalette::Base) != p.color(QPalette::Active, QPalette::Base));
        }
    }
    // A sizable window takes the start-up window's colour.
    QWidget sizable;
    ApplyFormStyle(&sizable);
    // The colour number holds red in its lowest byte: 0x123456 means red 0x56, green 0x34, blue
    // 0x12. This plain widget takes that colour, whereas the dialog above gets a fixed grey.
    QCOMPARE(sizable.palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
}

void TestHelpers::jpegRoundTrip()
{
    CoreTestEnv env;
    // A grey JPEG decodes into grey 24-bit pixels.
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(100);
    const QString greyPath = env.path(QStringLiteral("grey.jpg"));
    QVERIFY(grey.save(greyPath, "JPEG", 100));
    cDIBSection dib;
    QVERIFY(ReadJpeg(dib, greyPath));
    QCOMPARE(dib.Width(), 40);
    QCOMPARE(dib.Height(), 30);
    const uchar* p = dib.DIBSectionBitsPtr();
    // JPEG is lossy, so a deviation of 2 is allowed from the grey of 100, but the three bytes of a
    // pixel must agree exactly or it would not be grey.
    QVERIFY(qAbs(int(p[0]) - 100) <= 2 && p[0] == p[1] && p[1] == p[2]);

    // A colour picture: bottom row first, blue-green-red.
    QImage colour(64, 48, QImage::Format_RGB32);
    colour.fill(QColor(200, 40, 10));
    // The colours meet at row 32, a multiple of the 8-pixel JPEG block, so no block mixes the two
    // and blurs the values tested below.
    for (int y = 32; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            colour.setPixelColor(x, y, QColor(10, 40, 200));   // the bottom rows are blue
    const QString colourPath = env.path(QStringLiteral("colour.jpg"));
    QVERIFY(colour.save(colourPath, "JPEG", 100));
    QVERIFY(ReadJpeg(dib, colourPath));
    // The first bytes belong to the bottom row, where blue is about 200 and red about 10. With the
    // rows upside down or the channels swapped, the first byte would be about 10 and this check
    // would fail.
    QVERIFY(dib.DIBSectionBitsPtr()[0] > 150);   // blue of the bottom row
    QVERIFY(dib.DIBSectionBitsPtr()[2] < 60);

    // Quality 100 and 20 both succeed; 20 is smaller. An existing file keeps its times and permissions.
    QImage noise(200, 150, QImage::Format_RGB32);
    // A busy pattern is needed here: an even picture would compress to almost the same size at
    // both qualities.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * x + y) % 256, (y * 5) % 256));
    QVERIFY(dib.FromImage(noise));
    const QString hi = env.path(QStringLiteral("hi.jpg"));
    const QString lo = env.writeFile(QStringLiteral("lo.jpg"), "old contents");
    QFile old(lo);
    QVERIFY(old.open(QIODevice::ReadWrite));
    // Four hundred days back, so that a file whose time was not restored after writing can't match
    // by chance.
    const QDateTime then = QDateTime::currentDateTime().addDays(-400);
    QVERIFY(old.setFileTime(then, QFileDevice::FileModificationTime));
    old.close();
    QFile::setPermissions(lo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The permissions are read back instead of assumed, because a platform may not support each
    // flag that was requested.
    const QFile::Permissions before = QFileInfo(lo).permissions();
    QVERIFY(WriteJpeg(dib, hi, 100));
    QVERIFY(WriteJpeg(dib, lo, 20));
    QVERIFY(QFileInfo(lo).size() < QFileInfo(hi).size());
    // Compared in whole seconds, as file systems store times with different precision.
    QCOMPARE(QFileInfo(lo).lastModified().toSecsSinceEpoch(), then.toSecsSinceEpoch());
    QCOMPARE(QFileInfo(lo).permissions(), before);
    QCOMPARE(QImageReader(lo).size(), QSize(200, 150));
    int h = -1, w = -1;
    // The height comes before the width in the arguments. Swapped values would show, since the
    // picture is 200 by 150.
    QVERIFY(GetImageSize(hi, h, w));
    QCOMPARE(h, 150);
    QCOMPARE(w, 200);
}

void TestHelpers::jpegErrors()
{
    CoreTestEnv env;
    const QString text = env.writeFile(QStringLiteral("not.jpg"), "plain text, no picture");
    cDIBSection dib;
    QVERIFY(!ReadJpeg(dib, text));
    QCOMPARE(env.prompts().lastMessage(), QStringLiteral("This is not a valid JPG file."));
    QCOMPARE(env.prompts().records().last().icon, zk::MsgIcon::Exclamation);
    // A write that fails leaves the old file in place and raises 26001.
    const QString keep = env.writeFile(QStringLiteral("keep.jpg"), "keep me");
    cDIBSection empty;
    try {
        WriteJpeg(empty, keep, 80);
        // QFAIL leaves the test, so reaching this line without an exception counts as a failure.
        QFAIL("no error");
    } catch (const zk::AppError& e) {
        QCOMPARE(e.number(), 26001);
        QCOMPARE(e.source(), QStringLiteral("ZomeleKalto.mIntelJPEGLibrary"));
    }
    QCOMPARE(CoreTestEnv::readFile(keep), QByteArray("keep me"));
    // Distinct start values show that a failed call leaves both arguments untouched; the return
    // value alone tells whether they are usable.
    int h = 7, w = 9;
    QVERIFY(!GetImageSize(env.path(QStringLiteral("missing.jpg")), h, w));
    QCOMPARE(h, 7);
    QCOMPARE(w, 9);
}

void TestHelpers::produceInOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lookahead");
    QTest::addColumn<int>("throwAt");   // consume throws there; -1: never
    QTest::newRow("one") << 1 << 512 << -1;
    QTest::newRow("many, short lookahead") << 3000 << 8 << -1;
    // With a lookahead of 8 the workers are likely to be waiting for the consumer when it throws
    // at item 100. They have to be released, or the call would never return.
    QTest::newRow("consumer fails, workers held back") << 3000 << 8 << 100;
    QTest::newRow("consumer fails at the first") << 50 << 512 << 0;
}

// Items may be produced out of order and at the same time, but they are consumed one by one in
// index order. The checks cover the order, the passing on of a consumer's exception, and how far
// production may run ahead.
void TestHelpers::produceInOrder()
{
    QFETCH(int, count);
    QFETCH(int, lookahead);
    QFETCH(int, throwAt);
    // -1 marks an item that was not produced, which can happen after a failure. Produced values
    // are multiples of 3 and so never negative.
    std::vector<int> made(count, -1);
    // Holds, for each item, how many had been consumed when it was made. These are atomics because
    // the producer runs on worker threads while the consumer moves on.
    std::vector<std::atomic<int>> producedAt(count);
    std::atomic<int> consumedSoFar{0};
    QList<int> seen;
    bool threw = false;
    try {
        zk::ProduceInOrder(
            count,
            [&](int i) {
                // The final check needs i to be below this count plus lookahead, plus an eighth of
                // it, plus 1. For a lookahead of 8 that is 8 + 1 + 1 = 10, so an item may be at
                // most 9 ahead.
                producedAt[i] = consumedSoFar.load();
                made[i] = i * 3;
            },
            [&](int i) {
                if (i == throwAt)
                    throw std::runtime_error("refused");
                seen << made[i];
                // Set after the item is taken, so it is the number of items finished and not the
                // index of the last one.
                consumedSoFar = i + 1;
            },
            lookahead, 4);
    } catch (const std::runtime_error&) {
        threw = true;   // and the workers are gone: no hang, nothing left running
    }
    QCOMPARE(threw, throwAt >= 0);
    // A consumer that throws at item 100 has taken items 0 to 99, which is 100 items; one that
    // throws at 0 has taken none.
    const int consumed = throwAt >= 0 ? throwAt : count;
    QCOMPARE(seen.size(), consumed);
    for (int i = 0; i < consumed; ++i)
        QCOMPARE(seen.at(i), i * 3);
    // No item was made further ahead of the consumer than the lookahead
    // (the consumer tells the workers of its progress in batches).
    for (int i = 0; i < count; ++i)
        if (made[i] >= 0)
            QVERIFY2(i < producedAt[i] + lookahead + lookahead / 8 + 1, qPrintable(QString::number(i)));
}

// The widget tests need an application object with a GUI, which this macro creates. The moc
// include below is required because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
