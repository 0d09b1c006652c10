// The empty database: every table and column the program uses exists, the
// unique keys refuse duplicates, partial inserts get the defaults the program
// reads, text keys compare without regard to case, and the seeded default rows
// are accepted as the start-up writes them.
#include "TestEnv.h"
#include "platform/Database.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QtTest>

using namespace zk;

namespace {

// Runs `sql` and returns the engine number it fails with, 0 when it succeeds.
int failureNumber(Connection& db, const QString& sql, const Params& params = {})
{
    // Only AppError is turned into a number here. Any other exception type leaves the function and
    // ends the calling test instead of looking like a database refusal.
    try {
        // The values in `params` fill the "?" marks by position. The default empty list suits
        // statements whose values are written out in the text, as in the data-driven rows below.
        db.execute(sql, params);
    } catch (const AppError& e) {
        return e.number();
    }
    // 0 is reserved for success, so callers can compare one number for both outcomes: 0 for an
    // accepted insert, 3022 for a refused duplicate.
    return 0;
}

// Runs several statements separated by ";" (none of them holds a ";").
void run(Connection& db, const QString& statements)
{
    // The split knows nothing of SQL quoting, so a ";" inside a text literal would cut a statement
    // in two. Two statements joined by one ";", as in the "offer lines" row, become two pieces run
    // in the order written.
    const QStringList list = statements.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& s : list)
        if (!s.trimmed().isEmpty())
            db.execute(s);
}

// The first row of `sql` as texts, "NULL" for a Null field.
QStringList firstRow(Connection& db, const QString& sql)
{
    Recordset rs = db.query(sql);
    QStringList out;
    // An empty result gives an empty list, so comparing it with a list of expected fields fails on
    // the length, and no field is read past the end.
    if (rs.eof())
        return out;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const QVariant v = rs.value(i);
        // A Null turned into text directly would read as "", the same as an empty text. The marker
        // keeps the two apart, which the design record row needs: there ToolTip must be "" while
        // Sortby must be Null.
        out << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    }
    return out;
}

// The start-up seeding of an empty database, statement by statement, with the
// values it writes (texts bound as texts, yes/no as -1/0).
void seedDefaults(Connection& db)
{
    // The thirty values are bound by position, so the column list and the value list must stay in
    // step when either changes. Nothing here catches a refusal: a missing column or a broken key
    // throws out of the helper and ends the test. Run it at most once per database, because the
    // payment processor and unit ids it writes are unique and a second run would be refused.
    db.execute(QStringLiteral(
        "insert into [Default](TaxablePrompt,NonTaxablePrompt,Zomelmail,CodeAuto,GoldPrice,Confiden,OptSize,AskOpt,"
        "CompSize,Dimension,Volume,Template,Languagecode,Paymentprocesscode,emailsendby,code,Name,EditCode,EditName,"
        "AllowDuplicate,KeepJPGOrginal,ResizeJPG,KeepGIFOrginal,ResizeGIF,Thumbsperpage,currencysymbol,"
        "fullpgLinksetting,DefUnitofm,Paymentprocesstype,Languagetranslationscript) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {"Local Tax", "Other Tax", false, false, 60, false, 2, 0, 50, 1, 0, "Default", "en", "mailto", true,
         "categorydriven", "categorydriven", false, false, false, true, true, true, true, 200, "$", 1, 1, 0,
         "<script type='text/javascript'>/* translate */</script>"});
    // The third value holds characters outside ASCII. fromLatin1 maps each byte to the code point
    // of the same number, so the text does not depend on the encoding of the source file.
    db.execute(QStringLiteral("insert into [HUsers](UserId,UserName,PassWord) values(?,?,?)"),
               {1, "Admin", QString::fromLatin1("\x9b\xa4\xb1\xa7\xb0")});
    // Only the seven labels, the four captions and the four counters are named. Columns left out,
    // such as Note1, take whatever the table gives them, and seededRowsAreAccepted relies on Note1
    // being Null.
    db.execute(QStringLiteral(
        "insert into [Label](Label1,Label2,Label3,Label4,Label5,Label6,Label7,NewProduct,HotProduct,Speciality,"
        "SpecialOffer,tblPictures,TblStyleSku,project,Catalogid) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {"First", "second", "Third", "Forth", "Five", "Six", "Seven", "New Product", "Hot Product", "Speciality",
         "Special Offer", 0, 0, 0, 0});
    db.execute(QStringLiteral(
        "insert into [Person](Repcomp,RepAdd,RepAdd2,RepCity,RepPhone1,RepPhone2,RepFax,RepMail,SpFoot,compname,"
        "Address,Phone,Fax,Email,Email1,ContactP,web,ChkCont,ImgPage,num) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {"My Company", "my Address", "$", "My City", "000000", "000000", "000000", "info@example.com",
         "My Company", "My Company", "myaddress", "000000", "000000", "info@example.com", "", "me",
         "http://www.example.com", true, 100, 0});
    db.execute(QStringLiteral(
        "insert into [TblFAQ](id,FAQDesName,FAQDesDisplayNote,FAQWLFile,DesName,DesDisplayNote,WLFile) "
        "values(?,?,?,?,?,?,?)"),
        {1, "Company FAQ", "Your Company Br", true, "Company terms and conditions", "Company terms and conditions",
         true});
    const QString pay = QStringLiteral(
        "insert into tblPaymentprocess(id,Paymentprocess,paymentprocesscode,paymentprocessurl,accountid) "
        "values(?,?,?,?,?)");
    // The ids are written in the order 3, 1, 2, 4, so the table must accept explicit ids that do
    // not rise. The check in seededRowsAreAccepted sorts them before comparing.
    db.execute(pay, {3, "Authorize.net", "an", "https://secure.example.net/gateway/transact.dll", "0"});
    db.execute(pay, {1, "LinkPoint", "lp", "https://secure.example.com/lpcentral/servlet/lppay", "0"});
    db.execute(pay, {2, "WorldPay", "wp", "https://secure.example.org/wcc/purchase", "0"});
    db.execute(pay, {4, "Paypal", "pp", "https://www.example.com/cgi-bin/webscr", "pay@example.com"});
    db.execute(QStringLiteral(
        "insert into tblShoppingcart(Displaynotice,DisplayShippingcol,DisplayShippingrow,Displaytaxrow,Taxrate,"
        "Taxbyregion,MinimumOrder) values(?,?,?,?,?,?,?)"),
        {true, true, true, true, 0, true, 2});
    db.execute(QStringLiteral("insert into TblStyleMaster(StyleId,StyleName) values(?,?)"), {1, "Color"});
    db.execute(QStringLiteral("insert into TblStyleMaster(StyleId,StyleName) values(?,?)"), {2, "Size"});
    const QString unit = QStringLiteral("insert into TblUnitOfMeasure(Id,UnitofM) values(?,?)");
    // The units take the explicit ids 1 to 3. The autonumbers test depends on this: the next unit,
    // inserted without an id, has to become 4.
    db.execute(unit, {1, "Kg"});
    db.execute(unit, {2, "Caret"});
    db.execute(unit, {3, "Mg"});
    // Both trees get the same two rows and differ only in the captions. A table name cannot be
    // bound to a "?", so it is put into the statement text with arg(), while the values stay
    // bound.
    for (const char* table : {"tblCategories", "tblCollection"}) {
        const QString t = QString::fromLatin1(table);
        // The top row has the key "Root" and names "HeadRoot" as its parent, although no row with
        // that key is inserted. A constraint demanding an existing parent would refuse this row.
        db.execute(QStringLiteral("insert into %1(IdCat,Category,ParentId,IndexId) values(?,?,?,?)").arg(t),
                   {"Root", t == QLatin1String("tblCategories") ? "Category" : "Special Collection", "HeadRoot", 1});
        // This row hangs under "Root" and also fills CatCode and StartVal, which the top row
        // leaves out, so both the short and the long column list must be accepted.
        db.execute(QStringLiteral(
                       "insert into %1(IdCat,Category,ParentId,IndexId,CatCode,StartVal) values(?,?,?,?,?,?)").arg(t),
                   {"newcollection", t == QLatin1String("tblCategories") ? "New Category" : "New Collection", "Root",
                    2, "nc", 1});
    }
    // No picture has been inserted by this helper, so on a fresh database the update touches no
    // row. It still fails if the table or its Flag column is absent, which is what makes it worth
    // running here.
    db.execute(QStringLiteral("UPDATE tblPictures SET Flag = 0"));
}

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in "_data" is not a test: it
// fills the table of rows for the slot of the same name, which then runs once per row. Each test
// builds its own TestEnv, so no rows pass from one to the next. Where a Connection is used it is
// declared after the TestEnv, so it is destroyed first.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void emptyDatabaseIsOneFile();
    void everyTableAndColumnExists();
    void seededRowsAreAccepted();
    void captionSeedingIsRefusedTheSecondTime();
    void duplicateKeysAreRefused_data();
    void duplicateKeysAreRefused();
    void duplicatesAllowed_data();
    void duplicatesAllowed();
    void defaultsOfPartialInserts_data();
    void defaultsOfPartialInserts();
    void keysCompareWithoutCase_data();
    void keysCompareWithoutCase();
    void autonumbers();
    void numberTextsStoreAsNumbers();
};

void TestSchema::emptyDatabaseIsOneFile()
{
    // The copy in a data folder must be complete on its own: a rollback-journal
    // database (header bytes 18/19 = 1), not a write-ahead-log one (2).
    TestEnv env;
    // The file is read as plain bytes and this test opens no Connection of its own, so the header
    // is seen as TestEnv left it.
    QFile f(env.databasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // An SQLite file begins with a header of 100 bytes. Offsets 18 and 19 in it are the write and
    // read format versions checked below.
    const QByteArray header = f.read(100);
    QVERIFY(header.startsWith("SQLite format 3"));
    QCOMPARE(int(header.at(18)), 1);
    QCOMPARE(int(header.at(19)), 1);
}

void TestSchema::everyTableAndColumnExists()
{
    // QStringLiteral needs a literal, so the macro must expand to a quoted path at compile time.
    // Each line of the file it names is a table name, a tab and a column name.
    QFile list(QStringLiteral(ZK_EXPECTED_COLUMNS));
    QVERIFY2(list.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(list.fileName()));
    QMap<QString, QStringList> expected;   // lower-case table -> columns
    QMap<QString, QString> spelling;       // lower-case table -> table name
    int lines = 0;
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        // Trimming has already removed a trailing tab, so a line with a table but no column yields
        // one part and fails the size check, just as a line with two tabs between names does.
        const QStringList parts = line.split(QLatin1Char('\t'));
        QCOMPARE(parts.size(), 2);
        // Lines for one table may differ in case and still collect under one key. The spelling map
        // keeps the last form seen, for use in messages and in the columnNames call.
        expected[parts[0].toLower()] << parts[1];
        spelling[parts[0].toLower()] = parts[0];
        ++lines;
    }
    // An empty or cut-off list would leave little or nothing to look for, and the test would pass
    // without proving anything. This lower bound makes such a list fail.
    QVERIFY(lines > 600);

    TestEnv env;
    Connection db;
    env.open(db);
    QSet<QString> tables;
    for (const QString& t : db.tableNames())
        tables.insert(t.toLower());

    // Gaps are gathered instead of failing on the first, so one run reports every missing table
    // and column. The comparison goes one way: tables or columns in the database that the list
    // does not name are not reported.
    QStringList missing;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!tables.contains(it.key())) {
            missing << QStringLiteral("table %1").arg(spelling[it.key()]);
            // A missing table is reported once. Without this the loop would go on to ask for the
            // columns of a table that is not there.
            continue;
        }
        QSet<QString> columns;
        for (const QString& c : db.columnNames(spelling[it.key()]))
            columns.insert(c.toLower());
        for (const QString& c : it.value())
            if (!columns.contains(c.toLower()))
                missing << spelling[it.key()] + QLatin1Char('.') + c;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestSchema::seededRowsAreAccepted()
{
    TestEnv env;
    Connection db;
    env.open(db);
    // Reaching the next line is already part of the result, since a refused seeding statement
    // would have thrown.
    seedDefaults(db);

    // The row was bound with true for KeepJPGOrginal and emailsendby, and both must read back as
    // "-1". A yes stored as 1 would fail here.
    QCOMPARE(firstRow(db, QStringLiteral(
                 "select AskOpt,Dimension,KeepJPGOrginal,emailsendby,GoldPrice,currencysymbol from [Default]")),
             QStringList({"0", "1", "-1", "-1", "60", "$"}));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from tblPaymentprocess")).toInt(), 4);
    // The inner select sorts before the ids are joined, so the seeding order 3, 1, 2, 4 comes out
    // as "1,2,3,4".
    QCOMPARE(firstRow(db, QStringLiteral("select group_concat(id) from (select id from tblPaymentprocess order by id)")),
             QStringList({"1,2,3,4"}));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from tblCategories")).toInt(), 2);
    // Counters seeded with 0 read as "0", while Note1, which the seeding never names, must be Null
    // and not an empty text.
    QCOMPARE(firstRow(db, QStringLiteral("select tblPictures,Catalogid,Note1 from Label")),
             QStringList({"0", "0", "NULL"}));

    // The counter helper's insert into an empty Label holds only its counter.
    db.execute(QStringLiteral("delete from Label"));
    // With the seeded row deleted, this insert names one column. The check after it expects the
    // others to be Null: tblPictures has no default of 0, so 0 appears only where the seeding
    // wrote it.
    db.execute(QStringLiteral("insert into Label(catalogid) values (2)"));
    QCOMPARE(firstRow(db, QStringLiteral("select Catalogid,tblPictures,Label1 from Label")),
             QStringList({"2", "NULL", "NULL"}));
}

void TestSchema::captionSeedingIsRefusedTheSecondTime()
{
    // Every start offers the caption rows again; the database refuses the
    // repeats (unique-key failure) and keeps the user's edited texts.
    TestEnv env;
    Connection db;
    env.open(db);
    const QString caption =
        QStringLiteral("insert into tblCaption(Captiontext,Captioncode,Captionlength) values(?,?,?)");
    // The table name is spelled differently here and in the counts below. SQLite ignores case in
    // table names, so both mean the same table.
    const QString text =
        QStringLiteral("insert into tblLanguagecaption(Captiontext,Langcode,Captioncode) values(?,'en',?)");
    for (int start = 0; start < 2; ++start) {
        // The first round runs against an empty database and must succeed with 0. The second
        // repeats the same keys and must fail with 3022 each time.
        const int expected = start == 0 ? 0 : 3022;
        QCOMPARE(failureNumber(db, caption, {"Code", "itmcd", "10"}), expected);
        QCOMPARE(failureNumber(db, caption, {"Name", "itmnm", "50"}), expected);
        // The second round offers "Item code" for the pair already stored with "Code". The
        // differing text lets the check after the loop tell a kept row from an overwritten one.
        QCOMPARE(failureNumber(db, text, {start == 0 ? "Code" : "Item code", "itmcd"}), expected);
        // The language row is protected in another way: it is looked up first and inserted only
        // when absent, so the second round does not attempt it.
        if (db.query(QStringLiteral("select langid from tblLanguage where langcode='en'")).eof())
            db.execute(QStringLiteral("insert into tblLanguage(Langname,Langcode) values ('english','en')"));
    }
    // Two caption codes were offered twice each, so two rows must remain. More would mean that a
    // repeat got in.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from tblCaption")).toInt(), 2);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from tblLanguageCaption")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("select Captiontext from tblLanguageCaption")).toString(), QStringLiteral("Code"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from tblLanguage")).toInt(), 1);
    // The same code in another language is a new pair.
    QCOMPARE(failureNumber(db, QStringLiteral(
                 "insert into tblLanguageCaption(Captiontext,Langcode,Captioncode) values('Code','fr','itmcd')")), 0);
}

// Each row pairs an accepted insert with one that repeats its key. For text keys the repeat also
// changes the case, and nearly every row changes some other column too, so the refusal has to come
// from the key and not from the whole row being equal.
void TestSchema::duplicateKeysAreRefused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("duplicate");
    QTest::newRow("caption code, other case")
        << "insert into tblCaption(Captiontext,Captioncode,Captionlength) values('Code','itmcd','10')"
        << "insert into tblCaption(Captiontext,Captioncode,Captionlength) values('Other','ITMCD','20')";
    // The key here is language and code together. 'en' with 'itmcd' and 'EN' with 'Itmcd' count as
    // the same pair, while captionSeedingIsRefusedTheSecondTime shows that 'fr' with 'itmcd' is a
    // new one.
    QTest::newRow("language caption pair, other case")
        << "insert into tblLanguageCaption(Captiontext,Langcode,Captioncode) values('Code','en','itmcd')"
        << "insert into tblLanguageCaption(Captiontext,Langcode,Captioncode) values('Code 2','EN','Itmcd')";
    QTest::newRow("language code")
        << "insert into tblLanguage(Langname,Langcode) values('english','en')"
        << "insert into tblLanguage(Langname,Langcode) values('English (UK)','EN')";
    QTest::newRow("product key")
        << "insert into tblPictures(IDPict,ItemCode) values('dc1','A1')"
        << "insert into tblPictures(IDPict,ItemCode) values('DC1','A2')";
    QTest::newRow("category key")
        << "insert into tblCategories(IDCat,Category,ParentId) values('Root','Category','HeadRoot')"
        << "insert into tblCategories(IDCat,Category,ParentId) values('root','Other','HeadRoot')";
    QTest::newRow("collection key")
        << "insert into tblCollection(IDCat,Category,ParentId) values('newcollection','New','Root')"
        << "insert into tblCollection(IDCat,Category,ParentId) values('NewCollection','New','Root')";
    QTest::newRow("presentation key")
        << "insert into Project(IdProject,Name) values('icatalogdc1','Spring')"
        << "insert into Project(IdProject,Name) values('ICATALOGDC1','Autumn')";
    QTest::newRow("offer id")
        << "insert into OfferDetail(OfferId,CustomerId) values('Q-1',1)"
        << "insert into OfferDetail(OfferId,CustomerId) values('q-1',2)";
    QTest::newRow("supplier order id")
        << "insert into SupplierOfferDetail(OfferId) values('PO-7')"
        << "insert into SupplierOfferDetail(OfferId) values('po-7')";
    QTest::newRow("unit id")
        << "insert into TblUnitOfMeasure(Id,UnitofM) values(1,'Kg')"
        << "insert into TblUnitOfMeasure(Id,UnitofM) values(1,'Lb')";
    QTest::newRow("payment processor id")
        << "insert into tblPaymentprocess(id,paymentprocesscode) values(3,'an')"
        << "insert into tblPaymentprocess(id,paymentprocesscode) values(3,'xx')";
    QTest::newRow("company documents id")
        << "insert into TblFAQ(Id,FAQDesName) values(1,'Company FAQ')"
        << "insert into TblFAQ(Id,FAQDesName) values(1,'Other')";
}

void TestSchema::duplicateKeysAreRefused()
{
    QFETCH(QString, first);
    QFETCH(QString, duplicate);
    TestEnv env;
    Connection db;
    env.open(db);
    // The first insert has to succeed, otherwise a misspelt statement could make the row look like
    // a key test.
    QCOMPARE(failureNumber(db, first), 0);
    // The exact number matters: a failure for another reason, such as an unknown column, must not
    // count as a refused duplicate.
    QCOMPARE(failureNumber(db, duplicate), 3022);
}

// These tables hold repeats on purpose, so a unique key added to one of the columns used here
// would break the program's inserts. Each row is a single statement that the test runs twice
// unchanged.
void TestSchema::duplicatesAllowed_data()
{
    QTest::addColumn<QString>("insert");
    QTest::newRow("product twice in a presentation") << "insert into Images(ProjectId,PictId) values('icatalogdc1','dc1')";
    QTest::newRow("print selection repeat") << "insert into SelectItem(PictId) values('dc1')";
    QTest::newRow("repeated product keyword") << "insert into TblProductKeyword(ProductID,KeywordId) values('dc1',3)";
    QTest::newRow("basket repeat") << "insert into Enquiry(PictId,EnName) values('dc1','A1-Chair')";
    QTest::newRow("design record written twice") << "insert into CustomCD(ProjectId,Catalogtype) values('icatalogdc1',1)";
    QTest::newRow("deletion log") << "insert into DeleteI(Id,Dated) values('dc1','2024-01-02 10:00:00')";
}

void TestSchema::duplicatesAllowed()
{
    QFETCH(QString, insert);
    TestEnv env;
    Connection db;
    env.open(db);
    QCOMPARE(failureNumber(db, insert), 0);
    // The second run has the same values as the first, so it fails if any unique key covers the
    // inserted columns.
    QCOMPARE(failureNumber(db, insert), 0);
}

// Each row inserts a few columns, then selects others that the insert left out. The expected texts
// follow the order of the select list, so a column added to one must be added to the other at the
// same place. "NULL" stands for a Null field, "-1" for yes and "0" for no.
void TestSchema::defaultsOfPartialInserts_data()
{
    QTest::addColumn<QString>("inserts");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("cost sheet row holding only the product")
        << "insert into CostInfo(PictId) values('dc1')"
        << "select MakingCh,OtherCh,TotPrice,TotValue,TotCost,MarginOpt,PercentMarzin,ProfitMargin,TotSellingPrice "
           "from CostInfo"
        << QStringList({"0", "0", "0", "0", "0", "0", "0", "0", "0"});
    // A product starts active, itemactive being -1, with its other switches and its prices at 0.
    // CBF starts as the number 0 but CBM as an empty text, in line with the volume texts checked
    // in numberTextsStoreAsNumbers.
    QTest::newRow("imported product")
        << "insert into tblPictures(IDPict,SequenceI,ItemCode,ItemName,CoName,CatId,ItemUnit,LngTemplateId,DateInDB,"
           "Path,PictFileName,OFileName,Properties) values('dc1',1,'nc1','nc1','nc1-nc1','newcollection',1,1,"
           "'2024-01-02 10:00:00','/pics/a.jpg','dc1.jpg','dc1.jpg','12 Kb')"
        << "select itemactive,Flag,Class,ChkNew,ChkHote,ChkSpeciality,SpecialOffer,MainPrice,Discount,PriceInd,"
           "GValue,ShippingRate,ItemWeight,ItemL,ItemW,ItemH,CBF,CBM,ImagefilePath,ThumbPath,AdditionalThumbPath,"
           "ImgMapFName,FileType from tblPictures"
        << QStringList({"-1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "", "",
                        "", "", "", "0"});
    // [Index] is bracketed because INDEX is an SQL keyword. It must stay Null until a position is
    // written, whereas the switches beside it start at 0.
    QTest::newRow("product added to a presentation")
        << "insert into Images(ProjectId,PictId) values('icatalogdc1','dc1')"
        << "select [Index],includeimage,validimage,Thumbrule,Imagerule,fullpglink,fullpgpath from Images"
        << QStringList({"NULL", "0", "0", "0", "0", "0", ""});
    QTest::newRow("picked gateway product")
        << "insert into tblProjectgatewaypgimgs(Projectid,Pictid,sequenceno) values('icatalogdc1','dc1',1)"
        << "select type from tblProjectgatewaypgimgs" << QStringList({"0"});
    QTest::newRow("typed address-book row")
        << "insert into AddressBook(name,address) values('Ann','ann@example.com')"
        << "select fcust from AddressBook" << QStringList({"0"});
    // Typeid is given an empty text, which the column must accept without an error.
    QTest::newRow("new presentation")
        << "insert into Project(IdProject,Name,Typeid) values('icatalogdc1','Spring','')"
        << "select Created from Project" << QStringList({"0"});
    // Three kinds of "not set" meet in this row: switches read 0, ToolTip is an empty text, and
    // the sort and navigation settings are Null. Giving those last four a default would hide that
    // they were never written.
    QTest::newRow("design record: unwritten switches, Null sort settings")
        << "insert into CustomCD(ProjectId,Catalogtype) values('icatalogdc1',1)"
        << "select ShowDimen,IShowVolume,fullScreen,RightClick,Allimages,Buynow,TableImgColor,PageImgColor,"
           "IPageImgColor,Gatewaypagetype,ToolTip,Sortby,SortOrder,NaviP,NevigationPenWisth from CustomCD"
        << QStringList({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "", "NULL", "NULL", "NULL", "NULL"});
    // This row and the next cover two partial inserts into the same table, each leaving out
    // columns that the other writes. Dimension has to default to 1 here, not 0 like the other
    // four.
    QTest::newRow("options row of the option loader")
        << "insert into [default](code,name,EditCode,EditName,AllowDuplicate,KeepJPGOrginal,ResizeJPG,KeepGIFOrginal,"
           "ResizeGIF,thumbsperpage,CurrencySymbol,FullPgLinkSetting,DefUnitofm,Template) values('categorydriven',"
           "'categorydriven',0,0,0,-1,-1,-1,-1,200,'US$',0,1,'Default')"
        << "select CodeAuto,Dimension,Volume,Zomelmail,Confiden from [Default]"
        << QStringList({"0", "1", "0", "0", "0"});
    // The picture switches default to -1, the edit switches to 0, Thumbsperpage to 200 and
    // DefUnitofm to 1, the same values that seedDefaults writes for these columns.
    QTest::newRow("options row of the global settings loader")
        << "insert into [Default](Zomelmail,CodeAuto,Confiden,Dimension,Volume) values(0,0,0,0,0)"
        << "select EditCode,EditName,AllowDuplicate,KeepJPGOrginal,ResizeJPG,KeepGIFOrginal,ResizeGIF,Thumbsperpage,"
           "DefUnitofm from [Default]"
        << QStringList({"0", "0", "0", "-1", "-1", "-1", "-1", "200", "1"});
    // The display switches default to 0 when left out, although the seeded cart row sets them to
    // true. A row made by this insert therefore differs from the seeded one.
    QTest::newRow("cart settings inserted by the cart tab")
        << "insert into tblShoppingcart(Taxrate,MinimumOrder) values(0,0)"
        << "select Displaynotice,DisplayShippingcol,DisplayShippingrow,Displaytaxrow,Taxbyregion from tblShoppingcart"
        << QStringList({"0", "0", "0", "0", "0"});
    QTest::newRow("album item prices")
        << "insert into AlbumItem(AlbumId,PictId) values(1,'dc1')"
        << "select PriceInd,MainPrice,Discount,Flag from AlbumItem" << QStringList({"0", "0", "0", "0"});
    QTest::newRow("multimedia link")
        << "insert into TblDisplayBigSizeNote(IDPict,DesName,DesPath) values('dc1','Video','http://example.com/v')"
        << "select WLFile from TblDisplayBigSizeNote" << QStringList({"0"});
}

void TestSchema::defaultsOfPartialInserts()
{
    QFETCH(QString, inserts);
    QFETCH(QString, select);
    QFETCH(QStringList, expected);
    TestEnv env;
    Connection db;
    env.open(db);
    // A failing insert throws here, before the comparison, so a wrong default and a refused
    // statement show up as different failures.
    run(db, inserts);
    QCOMPARE(firstRow(db, select), expected);
}

// Each row stores a text in one case and looks it up or joins on it in another. The count query is
// written to match exactly one row, so a case-sensitive column gives 0.
void TestSchema::keysCompareWithoutCase_data()
{
    QTest::addColumn<QString>("inserts");
    QTest::addColumn<QString>("count");
    // Both the join and the filter cross cases: the product is stored as 'dc1' and referred to as
    // 'DC1', and the presentation is stored in capitals but asked for in lower case.
    QTest::newRow("product key and its presentation rows")
        << "insert into tblPictures(IDPict) values('dc1');insert into Images(ProjectId,PictId) values('ICATALOGDC1','DC1')"
        << "select count(*) from Images inner join tblPictures on Images.PictId = tblPictures.IDPict "
           "where Images.ProjectId = 'icatalogdc1'";
    QTest::newRow("category parent")
        << "insert into tblCategories(IDCat,Category,ParentId) values('CatChairs','Chairs','Root')"
        << "select count(*) from tblCategories where ParentId = 'root' and Category = 'CHAIRS'";
    QTest::newRow("album name")
        << "insert into AlbumDetail(AName) values('Spring Fair')"
        << "select count(*) from AlbumDetail where AName = 'spring fair'";
    QTest::newRow("presentation name")
        << "insert into Project(IdProject,Name) values('icatalogdc1','Spring Show')"
        << "select count(*) from Project where Name = 'SPRING SHOW'";
    QTest::newRow("keyword")
        << "insert into TblKeyword(KeywordName) values('Teak')"
        << "select count(*) from TblKeyword where KeywordName = 'teak'";
    QTest::newRow("unit")
        << "insert into TblUnitOfMeasure(UnitofM) values('Kg')"
        << "select count(*) from TblUnitOfMeasure where UnitofM = 'KG'";
    QTest::newRow("caption language")
        << "insert into tblLanguageCaption(Captiontext,Langcode,Captioncode) values('Code','en','itmcd')"
        << "select count(*) from tblLanguageCaption where Langcode = 'EN' and Captioncode = 'ITMCD'";
    QTest::newRow("category code")
        << "insert into tblCategories(IDCat,Category,ParentId,CatCode) values('CatA','A','Root','ch')"
        << "select count(*) from tblCategories where CatCode = 'CH'";
    // There is no literal to compare with here. The join itself must match 'Q-1' in OfferDetail
    // with 'q-1' in OfferItem.
    QTest::newRow("offer lines")
        << "insert into OfferDetail(OfferId) values('Q-1');insert into OfferItem(OfferId,PictId) values('q-1','dc1')"
        << "select count(*) from OfferDetail inner join OfferItem on OfferItem.OfferId = OfferDetail.OfferId";
}

void TestSchema::keysCompareWithoutCase()
{
    QFETCH(QString, inserts);
    QFETCH(QString, count);
    TestEnv env;
    Connection db;
    env.open(db);
    run(db, inserts);
    QCOMPARE(db.scalar(count).toInt(), 1);
}

void TestSchema::autonumbers()
{
    TestEnv env;
    Connection db;
    env.open(db);
    seedDefaults(db);

    // Units added by the user are numbered after the three system units.
    db.execute(QStringLiteral("insert into TblUnitOfMeasure(UnitofM) values('Lb')"));
    // Ids 1 to 3 were written explicitly by the seeding, so the automatic number has to continue
    // from the highest of them.
    QCOMPARE(db.lastInsertId(), 4);
    // The login adds an administrator row without an id.
    db.execute(QStringLiteral("delete from HUsers"));
    db.execute(QStringLiteral("insert into HUsers(UserName,PassWord) values('Admin','x')"));
    // A Null UserId would turn into 0, so asking for more than 0 proves that an id was really
    // assigned.
    QVERIFY(db.scalar(QStringLiteral("select UserId from HUsers")).toLongLong() > 0);

    // Keyword, customer, album and offer line numbers are never handed out again: rows
    // elsewhere keep the number of a deleted one.
    const QList<QPair<QString, QString>> tables = {
        {"insert into TblKeyword(KeywordName) values('k')", "delete from TblKeyword where KeywordId = ?"},
        {"insert into CustomerMast(CustomerName) values('c')", "delete from CustomerMast where CustomerId = ?"},
        {"insert into AlbumDetail(AName) values('a')", "delete from AlbumDetail where IdAlbum = ?"},
        // An offer's lines are written anew by every save.
        {"insert into OfferItem(OfferId) values('o')", "delete from OfferItem where ItemId = ?"},
    };
    // Two rows go in, the newest is deleted and a third is inserted. With ids 1 and 2 and 2
    // deleted, numbering from the highest remaining row would give 2 again, but the test demands
    // more than 2.
    for (const auto& t : tables) {
        db.execute(t.first);
        db.execute(t.first);
        // The number must be read before the delete and the next insert, because it names the row
        // to remove and is the bound for the final check.
        const qint64 last = db.lastInsertId();
        db.execute(t.second, {last});
        db.execute(t.first);
        QVERIFY2(db.lastInsertId() > last, qPrintable(t.first));
    }

    // Album and offer lines are numbered in insertion order (the display order).
    for (const char* seq : {"3", "1", "2"})
        db.execute(QStringLiteral("insert into tblPictures(IDPict,SequenceI) values(?,?)"),
                   {QStringLiteral("dc%1").arg(QLatin1String(seq)), QString::fromLatin1(seq).toInt()});
    // The products were inserted as dc3, dc1, dc2, so their storage order differs from SequenceI.
    // The copy has to follow the order by clause when it hands out ItemId values.
    db.execute(QStringLiteral("insert into AlbumItem(AlbumId,PictId) select 1, IDPict from tblPictures order by SequenceI"));
    // Reading back by ItemId gives "dc1,dc2,dc3" only if the ids were assigned in the sorted
    // order. "dc3,dc1,dc2" would mean that the sort was ignored.
    QCOMPARE(firstRow(db, QStringLiteral("select group_concat(PictId) from (select PictId from AlbumItem order by ItemId)")),
             QStringList({"dc1,dc2,dc3"}));
}

void TestSchema::numberTextsStoreAsNumbers()
{
    TestEnv env;
    Connection db;
    env.open(db);
    // The ordering routines write the trailing number as quoted digits; it
    // must still sort numerically.
    for (const char* n : {"10", "2", "1"})
        db.execute(QStringLiteral("insert into tbltemp(PictId,Parse1,Parse2) values(?,'A',?)"),
                   {QStringLiteral("dc%1").arg(QLatin1String(n)), QString::fromLatin1(n)});
    // The values go in as the texts "10", "2", "1" under the same Parse1. Sorted as texts they
    // would come out as "1,10,2", so "1,2,10" shows that the column turned them into numbers.
    QCOMPARE(firstRow(db, QStringLiteral("select group_concat(Parse2) from (select Parse2 from tbltemp order by Parse1, Parse2)")),
             QStringList({"1,2,10"}));
    // The caption seeding writes the maximum length as quoted digits.
    db.execute(QStringLiteral("insert into tblCaption(Captiontext,Captioncode,Captionlength) values('Code','itmcd','10')"));
    // The typeof part carries the proof: adding 0 to the text '10' also gives 10, so the sum alone
    // could not tell a stored text from a stored number.
    QCOMPARE(firstRow(db, QStringLiteral("select typeof(Captionlength), Captionlength + 0 from tblCaption")),
             QStringList({"integer", "10"}));
    // Volume texts stay texts (a thousands comma must survive).
    db.execute(QStringLiteral("insert into tblPictures(IDPict,CBM) values('dc1','1,234.5000')"));
    // The comparison is on the exact text, so losing the comma or the trailing zeros fails it.
    QCOMPARE(db.scalar(QStringLiteral("select CBM from tblPictures")).toString(), QStringLiteral("1,234.5000"));
}

// This variant of the test main runs without a GUI application, so no display is needed. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
