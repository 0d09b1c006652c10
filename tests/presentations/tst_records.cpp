// Presentation records without a window: keys, product list upkeep and
// numbering, the design settings record, the gateway clean-up, publishing
// refusals, colours, criteria, the candidate list, collections and Finish.
#include "PresentationFixture.h"

#include "core/ExternalWindows.h"
#include "presentations/DesignDefaults.h"
#include "presentations/ProjectFinish.h"
#include "presentations/ProjectOptions.h"
#include "presentations/ProjectProducts.h"
#include "presentations/Projects.h"

#include <QDir>
#include <QtTest>

// The tests that touch the database each create their own PresentationFixture, put rows in through
// it or through DbConnection, call one routine and read the tables back. Several routines also
// take input from globals such as NewProjectMode, ThemeName and CurrentProjectId, so a test sets
// these before the call it checks. The _data slots supply the rows for the slots of the same name.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void kindsAndKeys_data();
    void kindsAndKeys();
    void sharedCounter();
    void hasItemsAndDelete();
    void colours_data();
    void colours();
    void themeColourLookup_data();
    void themeColourLookup();
    void themeFileEncoding();
    void pageHeaders();
    void kindOptions_data();
    void kindOptions();
    void designRecordBuiltIn();
    void designRecordFromTheme();
    void numbering_data();
    void numbering();
    void numberingDirection_data();
    void numberingDirection();
    void numberingEdgeCases();
    void editRenumbering_data();
    void editRenumbering();
    void childCategoryItems();
    void sync_data();
    void sync();
    void gatewayCleanup_data();
    void gatewayCleanup();
    void publishRefusals_data();
    void publishRefusals();
    void publishOpensPublisher();
    void criteria_data();
    void criteria();
    void categoryAndCollectionWalks();
    void candidateList();
    void loadByKind();
    void collections();
    void writeList_data();
    void writeList();
    void writeListKeepsAwkwardTexts();
    void finishIsAtomic();
};

namespace {

QStringList ids(const CandidateList& list) { return list.ids(); }

// A small catalogue: three levels of categories, eight products.
void catalogue(PresentationFixture& f)
{
    // The CatA branch runs four levels below Root, and dc4 sits in the deepest one so that walks
    // with a limited depth can be seen to miss it. Item codes rise with the product ids, so code
    // order and id order agree for this catalogue.
    f.category("Root", "HeadRoot", "Catalogue");
    f.category("CatA", "Root", "Alpha");
    f.category("CatA1", "CatA", "Alpha one");
    f.category("CatA11", "CatA1", "Alpha one one");
    f.category("CatA111", "CatA11", "Deep");
    f.category("CatB", "Root", "Beta");
    f.product("dc1", "CatA", "A1", {{"ChkNew", -1}, {"DateInDB", "2024-01-01 10:00:00"}});
    f.product("dc2", "CatA1", "A2", {{"SpecialOffer", -1}, {"DateInDB", "2024-02-01 10:00:00"}});
    f.product("dc3", "CatA11", "B1", {{"ChkSpeciality", -1}, {"Discount", 5}, {"DateInDB", "2024-03-01 10:00:00"}});
    // The time is one minute before midnight on purpose: the date criterion is run for 15 March
    // 2024 and must take in the whole of that day.
    f.product("dc4", "CatA111", "B2", {{"ChkHote", -1}, {"DateInDB", "2024-03-15 23:59:00"}});
    // A discount of 0 differs both from no discount at all and from a real one. The discount
    // criterion and the discount store sync depend on that.
    f.product("dc5", "CatB", "C1", {{"Discount", 0}, {"DateInDB", "2025-01-01 10:00:00"}});
    f.product("dc6", "CatB", "C2", {{"ChkNew", -1}, {"PictFileName", ""}, {"DateInDB", "2025-01-01 10:00:00"}});
    // Flag is set here so that tests can tell which routines leave flagged products out: the
    // category walk does, the discount criterion does not.
    f.product("dc7", "CatA1", "D1", {{"Flag", -1}, {"Discount", 2}, {"DateInDB", "2025-01-01 10:00:00"}});
    f.product("dc8", "CatB", "D2", {{"DateInDB", "2025-01-01 10:00:00"}});
}

}  // namespace

// ---------------------------------------------------------------------------

void TestRecords::kindsAndKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "catalog" << "Catalog";
    QTest::newRow("1") << 1 << "icatalog" << "eKalto Presentation";
    QTest::newRow("2") << 2 << "offer" << "eOffer";
    QTest::newRow("3") << 3 << "order" << "eOrder";
    QTest::newRow("4") << 4 << "album" << "eAlbum";
    QTest::newRow("5") << 5 << "discountstore" << "Discount Store Catalog";
    QTest::newRow("6") << 6 << "supplement" << "Catalog Supplement";
    // The word forms the front of stored keys, as "salescampigndc8" in sharedCounter() shows.
    // Changing its spelling would part new keys from the ones already saved.
    QTest::newRow("7") << 7 << "salescampign" << "eCampaign";
    // A kind without an entry gets the word of kind 0 but an empty name, so the two functions do
    // not fall back alike.
    QTest::newRow("9") << 9 << "catalog" << "";
}

void TestRecords::kindsAndKeys()
{
    QFETCH(int, kind);
    QFETCH(QString, word);
    QFETCH(QString, name);
    QCOMPARE(ProjectKindWord(kind), word);
    QCOMPARE(ProjectKindName(kind), name);
}

// One counter in Label serves every kind: after 7 goes to an icatalog key, the next key of another
// kind gets 8. The column holds the next number to hand out. A null counts as 1, so dc1 is given
// out and 2 is stored.
void TestRecords::sharedCounter()
{
    PresentationFixture f;
    DbConnection.execute("update Label set Catalogid = 7");
    QCOMPARE(NewProjectKey(1), QString("icatalogdc7"));
    QCOMPARE(NewProjectKey(7), QString("salescampigndc8"));
    DbConnection.execute("update Label set Catalogid = null");
    QCOMPARE(NewProjectKey(2), QString("offerdc1"));
    QCOMPARE(f.value("select Catalogid from Label").toInt(), 2);
}

void TestRecords::hasItemsAndDelete()
{
    PresentationFixture f;
    QVERIFY(!ProjectHasItems(""));
    f.presentation("icatalogdc1", "One", {"dc1", "dc2"});
    f.presentation("icatalogdc2", "Two", {"dc1"});
    // Rows whose products were all deleted are no items.
    QVERIFY(!ProjectHasItems("icatalogdc1"));
    // Creating the product dc2 turns one of the two stored rows of icatalogdc1 into an item. The
    // other presentation lists only dc1, which still has no product row.
    f.product("dc2", "c1", "B");
    QVERIFY(ProjectHasItems("icatalogdc1"));
    QVERIFY(!ProjectHasItems("icatalogdc2"));
    // The gateway table spells its key column Projectid, the other two ProjectId. The names are
    // plain char pointers, so they are compared through QString::compare; == would compare
    // addresses.
    for (const char* table : {"CustomCD", "tblProjectCollection", "tblProjectgatewaypgimgs"})
        for (const char* id : {"icatalogdc1", "icatalogdc2"})
            f.insert(table, {{QString::compare(table, "CustomCD") == 0 || QString::compare(table, "tblProjectCollection") == 0
                                  ? "ProjectId" : "Projectid", id}});
    QVERIFY(ProjectHasItems("icatalogdc1"));
    DeletePresentation("icatalogdc1");
    QVERIFY(!ProjectHasItems("icatalogdc1"));
    for (const char* table : {"Project", "Images", "CustomCD", "tblProjectCollection", "tblProjectgatewaypgimgs"})
        QCOMPARE(f.count(table), 1);   // the other presentation's rows stay
    QCOMPARE(f.count("Project", "IdProject = 'icatalogdc2'"), 1);
}

// ---------------------------------------------------------------------------
// Colours

void TestRecords::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");      // -1: overflow
    QTest::addColumn<QString>("argument");
    // The digits are taken in pairs from the left, and each pair weighs 256 times the one before,
    // so red ends up in the lowest byte. "#2196BD" is 0x21 + 0x96 * 256 + 0xBD * 65536 = 12424737.
    QTest::newRow("default grey") << "#E7E7E7" << qint64(15198183) << "E7E7E7";
    QTest::newRow("default blue") << "#2196BD" << qint64(12424737) << "2196BD";
    QTest::newRow("white bare") << "FFFFFF" << qint64(16777215) << "FFFFFF";
    QTest::newRow("black bare") << "000000" << qint64(0) << "000000";
    QTest::newRow("red") << "#FF0000" << qint64(255) << "FF0000";
    QTest::newRow("green") << "#00FF00" << qint64(65280) << "00FF00";
    QTest::newRow("blue") << "#0000FF" << qint64(16711680) << "0000FF";
    QTest::newRow("lower case") << "#e7e7e7" << qint64(15198183) << "E7E7E7";
    QTest::newRow("empty") << "" << qint64(0) << "";
    // Nothing expands the short form. "FFF" splits into "FF" and "F", which gives 255 + 15 * 256 =
    // 4095.
    QTest::newRow("short form") << "#fff" << qint64(4095) << "FFF";
    // A pair with a bad digit counts as 0 and the others still count: 0x12 + 0x34 * 256 = 18 +
    // 13312 = 13330, with "5G" adding nothing.
    QTest::newRow("bad digit") << "#12345G" << qint64(13330) << "12345G";
    // One hash is removed and the second becomes part of the first pair. "#F" counts as 0, "F0"
    // gives 240 * 256 = 61440, and the rest is zero.
    QTest::newRow("double hash") << "##FF0000" << qint64(61440) << "#FF0000";
    // A fourth pair is weighed by 16777216. 0x7F there still fits a signed 32-bit number, whereas
    // 0x80 in the next row goes past 2147483647 and raises the overflow.
    QTest::newRow("eight digits") << "#FF00007F" << qint64(2130706687) << "FF00007F";
    QTest::newRow("overflow") << "#FF000080" << qint64(-1) << "FF000080";
}

void TestRecords::colours()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(QString, argument);
    QString arg = text;
    // The exception is caught by hand because its number has to be checked as well as its type.
    if (value < 0) {
        try {
            ColorFromHex(arg);
            QFAIL("no overflow");
        } catch (const zk::AppError& e) {
            QCOMPARE(e.number(), 6);
        }
    } else {
        QCOMPARE(qint64(ColorFromHex(arg)), value);
    }
    // This holds for the overflow row too: the variable has already lost its hash and been put in
    // capitals when the error is raised.
    QCOMPARE(arg, argument);
    // The hexadecimal reader on its own.
    QCOMPARE(HexToNumber("FF"), 255);
    QCOMPARE(HexToNumber("ff"), 255);
    // One bad digit makes the whole number 0; the valid digits before it are not used.
    QCOMPARE(HexToNumber("1G"), 0);
    QCOMPARE(HexToNumber(""), 0);
    QCOMPARE(HexToNumber("7FFFFFFF"), 2147483647);
    // A text of 256 digits gives 0 and no overflow, unlike "80000000", which is the first value
    // past the signed 32-bit range and throws.
    QCOMPARE(HexToNumber(QString(256, QLatin1Char('1'))), 0);
    QVERIFY_THROWS_EXCEPTION(zk::AppError, HexToNumber("80000000"));
}

// ---------------------------------------------------------------------------
// Theme files

void TestRecords::themeColourLookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("lower-cased value") << "thumbbgcolor" << "#aabbcc";
    QTest::newRow("key in capitals") << "THUMBBGCOLOR" << "#aabbcc";
    QTest::newRow("space kept") << "navheaderbgcolor" << " #123456";
    // The key is looked for anywhere in a line, so "bdrcolor" is found inside "thumbbdrcolor" and
    // that line's value is returned. The order of lines in a theme file therefore matters when one
    // key is part of another.
    QTest::newRow("first containing line wins") << "bdrcolor" << "#000001";
    QTest::newRow("only first = splits") << "pagefooterbgcolor" << "#1=2";
    // A matching line without "=" comes back whole and lower-cased, so "LoneLine Value" gives
    // "loneline value". A key found in no line gives an empty text.
    QTest::newRow("no = gives whole line") << "loneline" << "loneline value";
    QTest::newRow("missing") << "fullpgbgcolor" << "";
}

void TestRecords::themeColourLookup()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QStringList lines = {"; theme colours", "thumbbdrcolor=#000001", "ThumbBgColor=#AABBCC",
                               "navheaderbgcolor= #123456", "pagefooterbgcolor=#1=2", "LoneLine Value"};
    QCOMPARE(TemplateColorFromLines(lines, key), value);
}

void TestRecords::themeFileEncoding()
{
    PresentationFixture f;
    // No theme file has been written yet, and a missing colour file is an error here, not an empty
    // colour.
    QVERIFY_THROWS_EXCEPTION(zk::AppError, getTemplateDefaultColor("thumbbgcolor"));
    // The file name is in mixed case to show that it is found whatever its case;
    // designRecordFromTheme() writes the same file in small letters. The byte E9 alone is é in
    // Windows-1252 and would be invalid as UTF-8.
    f.writeThemeFile("DefaultColors.TXT", "thumbbgcolor=#ABCDEF\r\ncollectiontbgcolor=caf\xe9\r\n");
    QCOMPARE(getTemplateDefaultColor("thumbbgcolor"), QString("#abcdef"));
    QCOMPARE(getTemplateDefaultColor("collectiontbgcolor"), QString::fromUtf8("café"));   // Windows-1252 byte
    ThemeName = "../Default";   // not a folder name: no theme file is read
    QVERIFY(ThemeFolderPath().isEmpty());
    QVERIFY_THROWS_EXCEPTION(zk::AppError, getTemplateDefaultColor("thumbbgcolor"));
}

// Both headers are 35 lines joined by CR LF and may differ in three of them. Detail pages lie one
// folder below the listing, so their links to the shared pages need "../".
void TestRecords::pageHeaders()
{
    const QString listing = getDefaultPageHeader(false);
    const QString detail = getDefaultPageHeader(true);
    const QStringList a = listing.split("\r\n");
    const QStringList b = detail.split("\r\n");
    QCOMPARE(a.size(), 35);
    QCOMPARE(b.size(), 35);
    QVERIFY(listing.endsWith("</table>") && detail.endsWith("</table>"));
    QList<int> differ;
    for (int i = 0; i < 35; ++i)
        if (a[i] != b[i])
            differ << i + 1;
    QCOMPARE(differ, QList<int>({23, 24, 26}));
    QVERIFY(a[22].contains("href='index.htm'") && b[22].contains("href='../index.htm'"));
    QVERIFY(a[23].contains("href='about.htm'") && b[23].contains("href='../about.htm'"));
    QCOMPARE(a[25], QString("<font face='Arial'>|</font><a href='contact.htm' style='text-decoration: none'><font color='#FFFFFF'>"));
    QCOMPARE(b[25], QString("<font face='Arial' color='#FFFFFF'>|</font><a href='../contact.htm' style='text-decoration: none'><font color='#FFFFFF'>"));
    QCOMPARE(a[8], QString("<td width='48%'><font color='#333333' size='6' face='Impact'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Your"));
}

// ---------------------------------------------------------------------------
// Options of each kind

void TestRecords::kindOptions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");   // column=value; "-" not written
    // Each item is column=value. Nothing after "=" expects an empty text, and "-" expects that the
    // column is not written at all. A column that is not named in the row is not checked, so a new
    // option has to be added here to be covered.
    const QString common0 = "SlideShow=-1 SlideOpt=0 Music=0 SearchPage=-1 Additionalforms=-1 ImgMap=-1 responseSheet=0 "
                            "ShopCart=-1 Shopcartlanguagecode=en Buynow=- Discount=-1 PStyle=0 Categorywise=-1 "
                            "IShowQuantity=- Thumbspickfrom=- Catalogtype=0";
    QTest::newRow("0") << 0 << common0;
    // Kinds without a set of their own get the options of kind 0, and Catalogtype is stored as 0
    // too, not as the number passed in.
    QTest::newRow("8 is 0") << 8 << common0;
    QTest::newRow("255 is 0") << 255 << common0;
    // Kind 1 turns off several options that kind 0 has on, such as SlideShow and SearchPage, and
    // turns the response sheet on. Yes/no options are stored as -1 and 0.
    QTest::newRow("1") << 1 << "SlideShow=0 SlideOpt= SearchPage=0 Additionalforms=0 ImgMap=-1 responseSheet=-1 ShopCart=-1 "
                               "Seealso=0 PStyle=1 Newitem=-1 Catalogtype=1";
    QTest::newRow("2") << 2 << "ShopCart=-1 Shopcartlanguagecode=en Additionalforms=- Additionalimgs=-1 IShowExportName=-1 "
                               "IShowMOQty=-1 PStyle=1 Annexure=-1 Discount=0 Catalogtype=2";
    QTest::newRow("3") << 3 << "ShopCart=0 Shopcartlanguagecode= IShowRate=-1 Catalogtype=3";
    QTest::newRow("4") << 4 << "SlideShow=-1 SlideOpt=0 Music=- MusicOpt=- responseSheet=- Additionalforms=- Discount=0 "
                               "Zoomview=-1 Annexure=0 PStyle=0 ShopCart=0 IShowRate=- Catalogtype=4";
    QTest::newRow("5") << 5 << "Discount=-1 Music=- Catalogtype=5";
    QTest::newRow("6") << 6 << "Discount=0 Seealso=-1 Catalogtype=6";
    QTest::newRow("7") << 7 << "ShopCart=- Shopcartlanguagecode=- Buynow=-1 Discount=-1 Thumbspickfrom=2 RightClick=- "
                               "Zoomview=0 responseSheet=0 Additionalforms=0 Catalogtype=7";
}

void TestRecords::kindOptions()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    PendingRow row;
    setDefaultPresentationOptions(row, kind);
    // Catalogtype must be the last column added to the pending row, whichever kind is set up.
    QCOMPARE(row.columns().last().first, QString("Catalogtype"));
    // The item is split at its first "=": section 0 is the column name and everything from section
    // 1 on is the value.
    for (const QString& item : expected.split(' ', Qt::SkipEmptyParts)) {
        const QString column = item.section('=', 0, 0);
        const QString value = item.section('=', 1);
        if (value == "-")
            QVERIFY2(!row.has(column), qPrintable(column));
        else
            QCOMPARE(row.value(column).toString(), value);
    }
}

// ---------------------------------------------------------------------------
// Design settings record

void TestRecords::designRecordBuiltIn()
{
    PresentationFixture f;
    // In this mode the call inserts a CustomCD row with the defaults. With the mode off it works
    // on the existing row and renumbers the products, as editRenumbering() shows.
    NewProjectMode = true;
    setDefaultDesignSettings("icatalogdc1", 1);
    const zk::Recordset rs = DbConnection.query("select * from CustomCD where ProjectId = 'icatalogdc1'");
    QCOMPARE(rs.recordCount(), 1);
    // No theme file has been written for this fixture, so the colours are the built-in ones. Here
    // they keep their capitals, while colours read from a theme file arrive in small letters.
    for (const char* c : {"TableBdrColor", "CatBColor", "FullContentcontainerbgcolor", "FullpageNavbgcolor", "SubNavbgcolor"})
        QCOMPARE(rs.text(c), QString("#E7E7E7"));
    QCOMPARE(rs.text("NavHeaderbgcolor"), QString("#2196BD"));
    QCOMPARE(rs.text("TDBdColor"), QString(""));
    // The built-in design leaves this colour null; a design read from a theme file stores "000000"
    // instead.
    QVERIFY(rs.value("CatFColor").isNull());
    for (const char* c : {"TableImgColor", "PageImgColor", "IPageImgColor"})
        QCOMPARE(rs.integer(c, 99), 0);
    QCOMPARE(rs.integer("TableBorder"), -1);
    QCOMPARE(rs.integer("TableBdrWidth"), 1);
    for (const char* c : {"TDBorder", "NavHeaderbd", "NavContentbd", "FullContentbdC", "FullContentbdV", "FullContentbdH",
                          "FullpageNavbd", "PageFooterbd", "SubNavbd"})
        QCOMPARE(rs.integer(c, 99), 0);
    QCOMPARE(rs.integer("SubNavbdwidth", 99), 0);
    QCOMPARE(rs.text("Cpgheader"), getDefaultPageHeader(false));
    QCOMPARE(rs.text("FpgHeader"), getDefaultPageHeader(true));
    QCOMPARE(rs.text("Template"), QString("Default"));
    QCOMPARE(rs.text("Cataloglangcode"), QString("en"));
    QCOMPARE(rs.integer("ThumbSize"), 125);
    QCOMPARE(rs.integer("ColPage"), 3);
    QCOMPARE(rs.text("Pview"), QString("0"));
    QCOMPARE(rs.text("IStyle"), QString("1"));
    // The part before "^" is the markup around the sample word and the part after it is the
    // description. The two carry different sizes, 1 and 2, and are stored just as they stand.
    QCOMPARE(rs.text("pageFooterfontformat"),
             QString("<font face=Verdana size=1 color=000000>quisp</font>^Name=Verdana size=2 color=#000000"));
    QCOMPARE(rs.integer("Catalogtype"), 1);
    QCOMPARE(rs.integer("Thumbspickfrom"), 0);
    QVERIFY(rs.value("Sortby").isNull());
}

void TestRecords::designRecordFromTheme()
{
    PresentationFixture f;
    // The file gives just three colours: one real border colour, one border colour of three
    // spaces, and one background. This covers a border switched on, a border switched off, and
    // colours the theme does not mention.
    f.writeThemeFile("defaultcolors.txt", "thumbbdrcolor=#FF0000\r\ncollectionbdrcolor=   \r\nnavheaderbgcolor=#00AA00\r\n");
    f.writeThemeFile("cpgheader.txt", "<b>Listing</b>\r\n");
    f.writeThemeFile("fpgheader.txt", "<b>D\xc3\xa9tail</b>");
    NewProjectMode = true;
    setDefaultDesignSettings("salescampigndc2", 7);
    const zk::Recordset rs = DbConnection.query("select * from CustomCD where ProjectId = 'salescampigndc2'");
    // The theme key thumbbdrcolor feeds TDBdColor, and a colour that is not blank also sets
    // TDBorder to -1. collectionbdrcolor does the same for TableBdrColor and TableBorder, where
    // the blank value gives 0.
    QCOMPARE(rs.text("TDBdColor"), QString("#ff0000"));
    QCOMPARE(rs.integer("TDBorder"), -1);
    QCOMPARE(rs.text("TableBdrColor"), QString("   "));   // spaces kept, border off
    QCOMPARE(rs.integer("TableBorder"), 0);
    QCOMPARE(rs.text("NavHeaderbgcolor"), QString("#00aa00"));
    // A colour missing from the theme file becomes empty. It does not fall back to the built-in
    // #E7E7E7, so a theme file replaces the built-in colours as a whole.
    QCOMPARE(rs.text("CatBColor"), QString(""));
    QCOMPARE(rs.text("CatFColor"), QString("000000"));
    QVERIFY(rs.value("TableImgColor").isNull() || rs.integer("TableImgColor") == 0);
    // The header file is stored with its final line break. The other header holds é as two UTF-8
    // bytes and is decoded as such, while the colour file in themeFileEncoding() is read as
    // Windows-1252.
    QCOMPARE(rs.text("Cpgheader"), QString("<b>Listing</b>\r\n"));
    QCOMPARE(rs.text("FpgHeader"), QString::fromUtf8("<b>Détail</b>"));
    QCOMPARE(rs.integer("Thumbspickfrom"), 2);
    QCOMPARE(rs.integer("Catalogtype"), 7);
    // A theme name that is no folder name gives the built-in design.
    ThemeName = "../Default";
    // The theme files written above still exist, but the folder name is refused before they are
    // looked at, so the built-in grey comes back.
    setDefaultDesignSettings("salescampigndc3", 7);
    QCOMPARE(f.value("select TableBdrColor from CustomCD where ProjectId = 'salescampigndc3'").toString(), QString("#E7E7E7"));
}

// ---------------------------------------------------------------------------
// Numbering

void TestRecords::numbering_data()
{
    QTest::addColumn<int>("sortKey");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QStringList>("order");
    // A code is compared by its text part, ignoring case, and then by its trailing number as a
    // value. A2 therefore precedes A10, and B1 precedes b7. A1b ends in no digit, so its text part
    // is the whole code and sorts after "A".
    QTest::newRow("code ascending") << 1 << "" << QStringList{"A2", "A10", "A1b", "B1", "b7"};
    // Descending turns the trailing number round only; text parts and
    // categories stay ascending.
    QTest::newRow("code descending") << 1 << "Desc" << QStringList{"A10", "A2", "A1b", "b7", "B1"};
    QTest::newRow("category then code") << 0 << "" << QStringList{"A10", "A2", "B1", "A1b", "b7"};
    // The order equals the ascending one because no two products share both a category and a text
    // part: K1 holds A10, K2 holds A2 and B1, K3 holds A1b and b7. There are no numbers to turn
    // round within a group.
    QTest::newRow("category then code descending") << 0 << "Desc" << QStringList{"A10", "A2", "B1", "A1b", "b7"};
    // Names follow the same rule as codes: "item 1", "item 02", "item 3" and "item 4" sort as 1 to
    // 4, so the leading zero does not count, and "zeta" comes last. Descending reverses the four
    // items and leaves "zeta" at the end.
    QTest::newRow("name") << 2 << "" << QStringList{"b7", "A10", "A2", "B1", "A1b"};
    QTest::newRow("name descending") << 2 << "Desc" << QStringList{"B1", "A2", "A10", "b7", "A1b"};
}

// Codes in one category, numbered by code: the order of the codes after
// numbering.
void TestRecords::numberingDirection_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QStringList>("order");
    const QStringList mixed{"B1", "A10", "A1b", "A2"};
    QTest::newRow("ascending") << mixed << "" << QStringList{"A2", "A10", "A1b", "B1"};
    QTest::newRow("descending") << mixed << "Desc" << QStringList{"A10", "A2", "A1b", "B1"};
    QTest::newRow("descending, any case") << mixed << "desc" << QStringList{"A10", "A2", "A1b", "B1"};
    QTest::newRow("text only stays ascending") << QStringList{"Beta", "alpha", "Gamma"} << "Desc"
                                               << QStringList{"alpha", "Beta", "Gamma"};
    // Numbers compare by value, so X010 counts as 10 and precedes X9 when descending. Y has no
    // number and comes after Y20 within its group, while the X group stays ahead of the Y group.
    QTest::newRow("numbers by value, groups ascending")
        << QStringList{"X9", "Y100", "X010", "Y20", "X0", "Y"} << "Desc"
        << QStringList{"X010", "X9", "X0", "Y100", "Y20", "Y"};
    // Codes made of digits alone have an empty text part, so they form the first group. The text
    // part of "007x" is the whole code, which puts it after them.
    QTest::newRow("digits only") << QStringList{"7", "12", "007x", "3"} << "Desc" << QStringList{"12", "7", "3", "007x"};
}

void TestRecords::numberingDirection()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, direction);
    QFETCH(QStringList, order);
    PresentationFixture f;
    QStringList ids;
    for (const QString& code : codes) {
        ids << QStringLiteral("dc%1").arg(ids.size() + 1);
        f.product(ids.last(), "K", code);
    }
    // The false leaves the rows without stored numbers, so the order read back below can come only
    // from the numbering call. All products share one category to keep that out of the comparison.
    f.presentation("icatalogdc1", "P", ids, false);
    ResequenceProjectItems("icatalogdc1", 1, direction);
    QStringList got;
    for (const QVariantList& r :
         DbConnection.query("select p.ItemCode from Images i join tblPictures p on p.IDPict = i.PictId order by i.[Index]").rows())
        got << r.value(0).toString();
    QCOMPARE(got, order);
}

void TestRecords::numbering()
{
    QFETCH(int, sortKey);
    QFETCH(QString, direction);
    QFETCH(QStringList, order);
    PresentationFixture f;
    // Codes, categories and names chosen so that each sort gives another order.
    f.product("dc1", "K2", "B1", {{"ItemName", "item 4"}});
    f.product("dc2", "K1", "A10", {{"ItemName", "item 02"}});
    f.product("dc3", "K2", "A2", {{"ItemName", "item 3"}});
    f.product("dc4", "K3", "A1b", {{"ItemName", "zeta"}});
    f.product("dc5", "K3", "b7", {{"ItemName", "item 1"}});
    f.presentation("icatalogdc1", "P", {"dc1", "dc2", "dc3", "dc4", "dc5"}, false);
    ResequenceProjectItems("icatalogdc1", sortKey, direction);
    QStringList got;
    for (const QVariantList& r :
         DbConnection.query("select p.ItemCode from Images i join tblPictures p on p.IDPict = i.PictId order by i.[Index]").rows())
        got << r.value(0).toString();
    QCOMPARE(got, order);
    // Reading the numbers on their own proves that they run from 1 to 5 with no gap and no repeat,
    // which the order of the codes alone would not show.
    QCOMPARE(f.value("select group_concat([Index]) from (select [Index] from Images order by [Index])").toString(),
             QString("1,2,3,4,5"));
}

void TestRecords::numberingEdgeCases()
{
    PresentationFixture f;
    f.product("dc1", "K", "C3");
    f.product("dc2", "K", "C1");
    f.product("dc3", "K", "C2", {{"Flag", -1}});
    f.product("dc4", "K", "O'Brien 5");
    f.presentation("icatalogdc1", "P", {"dc1", "dc2", "dc3", "dc1", "dc4"});   // dc1 twice
    f.insert("tbltemp", {{"PictId", "dc9"}, {"CatId", "K"}, {"Parse1", "A"}, {"Parse2", 0}});   // stale
    ResequenceProjectItems("icatalogdc1", 1, "");
    // The flagged dc3 is passed over and keeps its old number 3. The other rows are numbered by
    // code: C1 gets 1, the two C3 rows get 2 and 3, and "O'Brien 5" gets 4. That is why 3 appears
    // twice.
    QCOMPARE(f.order("icatalogdc1"), QStringList({"dc2:1", "dc1:2", "dc3:3", "dc1:3", "dc4:4"}));
    QCOMPARE(f.count("tbltemp"), 1);   // the scratch table is not used
    // A sort key outside the known ones is an error, whereas a presentation without rows, in the
    // next call, is passed over without one.
    QVERIFY_THROWS_EXCEPTION(zk::AppError, ResequenceProjectItems("icatalogdc1", 5, ""));
    ResequenceProjectItems("nothing", 0, "");

    // No limit of 32,767 products.
    DbConnection.beginTransaction();
    // The codes run down from X33000 to X1 while the rows go in, so numbering must reverse the
    // list: big0 ends at 33000 and big32999 at 1. The single transaction keeps SQLite from
    // committing after each of the 66,000 inserts.
    for (int i = 0; i < 33000; ++i) {
        DbConnection.execute("insert into tblPictures (IDPict, ItemCode, CatId) values (?, ?, 'K')",
                             {QString("big%1").arg(i), QString("X%1").arg(33000 - i)});
        DbConnection.execute("insert into Images (ProjectId, PictId) values ('big', ?)", {QString("big%1").arg(i)});
    }
    DbConnection.commitTransaction();
    ResequenceProjectItems("big", 1, "");
    QCOMPARE(f.value("select [Index] from Images where PictId = 'big0'").toInt(), 33000);
    QCOMPARE(f.value("select [Index] from Images where PictId = 'big32999'").toInt(), 1);
}

void TestRecords::editRenumbering_data()
{
    QTest::addColumn<QVariant>("sortBy");
    QTest::addColumn<QVariant>("sortOrder");
    QTest::addColumn<QStringList>("order");
    // With no stored sort the list is numbered as a new presentation is: by category and then
    // code. K1 comes first with dc2, then K2 with A1 (dc1) and A2 (dc3).
    QTest::newRow("never sorted keeps creation order") << QVariant() << QVariant()
                                                       << QStringList{"dc2:1", "dc1:2", "dc3:3"};
    // The dates run from January (dc3) over February (dc1) to March (dc2). SortOrder 1 would mean
    // descending, but it has no effect when sorting by date.
    QTest::newRow("by date, order ignored") << QVariant(3) << QVariant(1) << QStringList{"dc3:1", "dc1:2", "dc2:3"};
    QTest::newRow("by code ascending") << QVariant(1) << QVariant(0) << QStringList{"dc1:1", "dc3:2", "dc2:3"};
    // The two A codes swap places because their trailing numbers are turned round. B1 stays last,
    // since the text parts stay ascending.
    QTest::newRow("by code descending") << QVariant(1) << QVariant(1) << QStringList{"dc3:1", "dc1:2", "dc2:3"};
}

void TestRecords::editRenumbering()
{
    QFETCH(QVariant, sortBy);
    QFETCH(QVariant, sortOrder);
    QFETCH(QStringList, order);
    PresentationFixture f;
    f.product("dc1", "K2", "A1", {{"DateInDB", "2024-02-01"}});
    f.product("dc2", "K1", "B1", {{"DateInDB", "2024-03-01"}});
    f.product("dc3", "K2", "A2", {{"DateInDB", "2024-01-01"}});
    f.presentation("icatalogdc1", "P", {"dc3", "dc1", "dc2"}, false);
    f.insert("CustomCD", {{"ProjectId", "icatalogdc1"}, {"Sortby", sortBy}, {"SortOrder", sortOrder}});
    // With this off, the call reads Sortby and SortOrder from the row just inserted and renumbers
    // the products. The count at the end makes sure that no second CustomCD row is added.
    NewProjectMode = false;
    setDefaultDesignSettings("icatalogdc1", 1);
    QCOMPARE(f.order("icatalogdc1"), order);
    QCOMPARE(f.count("CustomCD"), 1);
}

// The search looks at the children and grandchildren of the category given. For CatA that means
// CatA1 and CatA11, so dc4 in CatA111 is out of reach from there but counts when the search starts
// at CatA11.
void TestRecords::childCategoryItems()
{
    PresentationFixture f;
    catalogue(f);
    f.presentation("p", "P", {"dc1", "dc3", "dc4"});
    QVERIFY(HasChildCategoryItems("CatA", "p"));       // dc3 two levels down
    f.presentation("q", "Q", {"dc1", "dc4"});
    QVERIFY(!HasChildCategoryItems("CatA", "q"));      // own products and level three do not count
    QVERIFY(HasChildCategoryItems("CatA11", "q"));
}

// ---------------------------------------------------------------------------
// Re-synchronising

void TestRecords::sync_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("collections");
    // Stored: dc1:1, dc2:2, dc5:3. Documents: offer O'1 = dc8, dc1, dc8; album 4 = dc3, dc2.
    QTest::newRow("offer") << 2 << "O'1" << QStringList{"dc8:-", "dc1:1"} << 3;
    QTest::newRow("order") << 3 << "S1" << QStringList{"dc5:3"} << 3;
    // A product that stays keeps its number, as dc2 does, and a newly added one gets none, shown
    // as "-". The products dropped from the presentation keep their collection rows, hence still
    // 3.
    QTest::newRow("album") << 4 << "4" << QStringList{"dc3:-", "dc2:2"} << 3;
    // dc5 has a discount of 0 and is removed, while the null discounts of dc1 and dc2 let them
    // stay. Here the collection row of the removed product goes as well, which leaves 2.
    QTest::newRow("discount store") << 5 << "" << QStringList{"dc1:1", "dc2:2"} << 2;
    // The picked gateway products replace the stored list. dc3 was picked under two types and so
    // appears twice; "gone" has no product row and is left out.
    QTest::newRow("campaign picked") << 7 << "" << QStringList{"dc3:-", "dc3:-", "dc8:-"} << 3;
    QTest::newRow("eKalto untouched") << 1 << "" << QStringList{"dc1:1", "dc2:2", "dc5:3"} << 3;
}

void TestRecords::sync()
{
    QFETCH(int, kind);
    QFETCH(QString, source);
    QFETCH(QStringList, order);
    QFETCH(int, collections);
    PresentationFixture f;
    catalogue(f);
    // Clearing these two discounts leaves dc5 as the one stored product with a discount of 0,
    // which is what the discount store row turns on.
    DbConnection.execute("update tblPictures set Discount = null where IDPict in ('dc1', 'dc2')");
    f.presentation("p", "P", {"dc1", "dc2", "dc5"});
    for (const char* id : {"dc1", "dc2", "dc5"})
        f.insert("tblProjectCollection", {{"ProjectId", "p"}, {"CollectionId", "K"}, {"Pictid", id}});
    // The quote in the offer id checks that the id can be used in a query as it is. Listing dc8
    // twice and a product that does not exist checks that the offer adds each existing product
    // once.
    f.insert("OfferItem", {{"OfferId", "O'1"}, {"PictId", "dc8"}});
    f.insert("OfferItem", {{"OfferId", "O'1"}, {"PictId", "dc1"}});
    f.insert("OfferItem", {{"OfferId", "O'1"}, {"PictId", "dc8"}});
    f.insert("OfferItem", {{"OfferId", "O'1"}, {"PictId", "gone"}});
    f.insert("SupplierOfferItem", {{"OfferId", "S1"}, {"PictId", "dc5"}});
    f.insert("AlbumItem", {{"AlbumId", 4}, {"PictId", "dc3"}});
    f.insert("AlbumItem", {{"AlbumId", 4}, {"PictId", "dc2"}});
    f.insert("CustomCD", {{"ProjectId", "p"}, {"Gatewaypagetype", 1}});
    for (const char* id : {"dc8", "dc3", "gone"})
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", "p"}, {"Pictid", id}, {"type", 0}});
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", "p"}, {"Pictid", "dc3"}, {"type", 2}});
    syncProjectImages("p", source, kind);
    QStringList got = f.order("p");
    // Both lists are sorted first, so the comparison covers which rows exist and their numbers,
    // not the sequence in which they were stored.
    std::sort(got.begin(), got.end());
    std::sort(order.begin(), order.end());
    QCOMPARE(got, order);
    QCOMPARE(f.count("tblProjectCollection"), collections);
}

// ---------------------------------------------------------------------------
// Gateway clean-up

void TestRecords::gatewayCleanup_data()
{
    QTest::addColumn<QVariantList>("switches");   // Newitem, Hotitem, Specialty, Specialoffer
    QTest::addColumn<int>("gateway");
    QTest::addColumn<QString>("typesLeft");
    QTest::addColumn<int>("gatewayAfter");
    // Switching Hotitem off removes type 2, so the switches line up with types 1 to 4 in the order
    // of the list. Type 0 has no switch and survives in all rows of this table.
    QTest::newRow("hot off") << QVariantList{-1, 0, -1, -1} << 2 << "0,1,3,4" << 2;
    // With all four switches at 0 a gateway of 2 has nothing left to show and is set back to 0. A
    // gateway of 1 does not rest on the switches and stays.
    QTest::newRow("all off, groups page falls back") << QVariantList{0, 0, 0, 0} << 2 << "0" << 0;
    QTest::newRow("all off, picked page stays") << QVariantList{0, 0, 0, 0} << 1 << "0" << 1;
    // A null switch does not count as off: type 1 is kept, and because not all four are off, the
    // gateway stays at 2.
    QTest::newRow("null deletes nothing") << QVariantList{QVariant(), 0, 0, 0} << 2 << "0,1" << 2;
}

void TestRecords::gatewayCleanup()
{
    QFETCH(QVariantList, switches);
    QFETCH(int, gateway);
    QFETCH(QString, typesLeft);
    QFETCH(int, gatewayAfter);
    PresentationFixture f;
    f.insert("CustomCD", {{"ProjectId", "p"}, {"Newitem", switches[0]}, {"Hotitem", switches[1]}, {"Specialty", switches[2]},
                          {"Specialoffer", switches[3]}, {"Gatewaypagetype", gateway}});
    for (int type = 0; type <= 4; ++type) {
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", "p"}, {"Pictid", "dc1"}, {"type", type}});
        // The second presentation gets the same five types, so a clean-up that forgot to limit
        // itself to "p" would show in the count.
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", "other"}, {"Pictid", "dc1"}, {"type", type}});
    }
    cleanGatewayPageProducts("p");
    QCOMPARE(f.value("select group_concat(type) from (select type from tblProjectgatewaypgimgs where Projectid = 'p' order by type)")
                 .toString(),
             typesLeft);
    QCOMPARE(f.count("tblProjectgatewaypgimgs", "Projectid = 'other'"), 5);
    QCOMPARE(f.value("select Gatewaypagetype from CustomCD").toInt(), gatewayAfter);
}

// ---------------------------------------------------------------------------
// Publishing

void TestRecords::publishRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("existing");   // "d:<name>" folder, "f:<name>" file
    QTest::addColumn<bool>("refused");
    // The name is compared without regard to case, so the outcome does not depend on whether the
    // file system tells Spring from SPRING. A plain file of that name blocks publishing just as a
    // folder does.
    QTest::newRow("folder in other case") << "Spring" << "d:SPRING" << true;
    QTest::newRow("file of that name") << "Spring" << "f:spring" << true;
    // These names do not stand for a new folder: "." and an empty name lead to the chosen folder
    // itself and ".." to its parent.
    QTest::newRow("dot") << "." << "" << true;
    QTest::newRow("dot dot") << ".." << "" << true;
    QTest::newRow("empty") << "" << "" << true;
    QTest::newRow("free") << "Spring" << "d:Summer" << false;
}

void TestRecords::publishRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, existing);
    QFETCH(bool, refused);
    PresentationFixture f;
    f.product("dc1", "c1", "A");
    f.presentation("p", "Spring", {"dc1"});
    f.insert("CustomCD", {{"ProjectId", "p"}});
    const QString dest = QDir(f.env().drive()).filePath("out");
    QDir().mkpath(dest);
    if (existing.startsWith("d:"))
        QDir(dest).mkpath(existing.mid(2));
    else if (existing.startsWith("f:"))
        f.env().writeFile("out/" + existing.mid(2), "x");
    // The publisher is handed the output folder; the paths are stored only
    // by a run that completes (this one never starts).
    QStringList handed;
    // The hook stands in for the publisher and records the output folder at the moment of the
    // call. It refers to a local list, so it is taken away again before the first QCOMPARE, which
    // leaves the function if it fails.
    External().FrmProgress_Publish = [&handed] { handed << PublishOutputFolder; };
    f.prompts().answer(zk::MsgResult::OK);
    f.prompts().answerFolder(dest);
    publishProject(nullptr, "p", name, 1);
    External().FrmProgress_Publish = nullptr;
    QCOMPARE(handed, refused ? QStringList() : QStringList{QDir::toNativeSeparators(QDir(dest).filePath(name))});
    // The output folder is set just for the publisher's run and is empty again afterwards, whether
    // or not the name was refused.
    QVERIFY(PublishOutputFolder.isEmpty());
    QCOMPARE(CurrentProjectId, QString("p"));
    if (refused)
        QCOMPARE(f.prompts().lastMessage(),
                 QString("Provided catalog path already contains a catalog folder.\r\nClick yes for change the project path"));
    QVERIFY(f.value("select Path from Project").isNull());
    QVERIFY(f.value("select PPath from CustomCD").isNull());
}

void TestRecords::publishOpensPublisher()
{
    PresentationFixture f;
    f.product("dc1", "c1", "A");
    f.presentation("c", "Camp", {"dc1"});
    f.presentation("e", "Empty", {});
    f.insert("CustomCD", {{"ProjectId", "c"}});
    f.insert("CustomCD", {{"ProjectId", "e"}});
    QStringList calls;
    // Both publishers are hooked so that the list also proves which one was not called: the
    // campaign, kind 7, must go to frmSalesCampaign.
    External().FrmProgress_Publish = [&calls] { calls << "progress " + CurrentProjectId + " " + PublishOutputFolder; };
    External().frmSalesCampaign = [&calls] { calls << "campaign " + CurrentProjectId + " " + PublishOutputFolder; };
    // Drive root: no doubled separator.
    f.prompts().answerFolder("/");
    // The name has to be one that does not exist in the root folder, or the call would be refused.
    // Joining "/" and the name must give a single slash.
    publishProject(nullptr, "c", "definitely-absent-zk-name", 7);
    // No products: no publisher, and nothing stored (no run completed).
    f.prompts().answerFolder(f.env().drive());
    publishProject(nullptr, "e", "Empty", 1);
    QCOMPARE(f.prompts().lastMessage(), QString("There are no catalog items in selected catalog"));
    QVERIFY(f.value("select Path from Project where IdProject = 'e'").isNull());
    // Cancelled browser: nothing written, the presentation in hand set.
    CurrentProjectId.clear();
    // No folder answer is queued for this call, so the folder browser counts as cancelled.
    // CurrentProjectId was emptied above to show that it is set even then.
    publishProject(nullptr, "c", "Other", 7);
    QCOMPARE(CurrentProjectId, QString("c"));
    // Cancel at the first question ends it at once.
    f.prompts().answer(zk::MsgResult::Cancel);
    const int asked = f.prompts().count();
    publishProject(nullptr, "c", "Other", 7);
    // Just one more prompt means that cancelling the first question ends the call before the
    // folder is asked for.
    QCOMPARE(f.prompts().count(), asked + 1);
    External().FrmProgress_Publish = nullptr;
    External().frmSalesCampaign = nullptr;
    // One entry for four calls: the empty presentation and both cancelled runs reached neither
    // publisher.
    QCOMPARE(calls, QStringList({"campaign c /definitely-absent-zk-name"}));
}

// ---------------------------------------------------------------------------
// Criteria and the candidate list

void TestRecords::criteria_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("prep");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("message");
    // The criterion takes products up to and including 15 March 2024. dc4, entered at 23:59 that
    // day, is in; the products dated 2025 are out.
    QTest::newRow("0 on or before the day") << 0 << "" << QStringList{"dc1", "dc2", "dc3", "dc4"} << "";
    QTest::newRow("0 nothing") << 0 << "update tblPictures set DateInDB = '2030-01-01'" << QStringList{}
                               << "There is no catalog supplement data for the date provided\r\nPlease try it with another Date";
    // The basket was filled as dc4, gone, dc2, yet the result is dc2, dc4, so the list does not
    // follow the order of the basket.
    QTest::newRow("1 basket skips gone products") << 1 << "" << QStringList{"dc2", "dc4"} << "";
    QTest::newRow("1 empty basket") << 1 << "delete from Enquiry" << QStringList{}
                                    << "There is no catalog products in selection basket.";
    QTest::newRow("4 new") << 4 << "" << QStringList{"dc1", "dc6"} << "";
    QTest::newRow("5 offer") << 5 << "" << QStringList{"dc2"} << "";
    QTest::newRow("6 speciality") << 6 << "" << QStringList{"dc3"} << "";
    QTest::newRow("7 hot") << 7 << "" << QStringList{"dc4"} << "";
    QTest::newRow("7 none") << 7 << "update tblPictures set ChkHote = 0" << QStringList{}
                            << "There is no cataog products, assigned for hot pick products";
    // dc3 has a discount of 5 and dc7 one of 2, and dc7 is taken although its Flag is set. The 0
    // of dc5 is not a discount.
    QTest::newRow("8 discount, flag not tested") << 8 << "" << QStringList{"dc3", "dc7"} << "";
}

void TestRecords::criteria()
{
    QFETCH(int, criterion);
    QFETCH(QString, prep);
    QFETCH(QStringList, added);
    QFETCH(QString, message);
    PresentationFixture f;
    catalogue(f);
    f.insert("Enquiry", {{"PictId", "dc4"}});
    f.insert("Enquiry", {{"PictId", "gone"}});
    f.insert("Enquiry", {{"PictId", "dc2"}});
    if (!prep.isEmpty())
        DbConnection.execute(prep);
    CandidateList list;
    ProductCriteria::ChkImgOpts(list, criterion, QDate(2024, 3, 15), QString(), false);
    QCOMPARE(ids(list), added);
    QCOMPARE(f.prompts().lastMessage(), message);
    // A second run adds nothing and says nothing.
    ProductCriteria::ChkImgOpts(list, criterion, QDate(2024, 3, 15), QString(), false);
    QCOMPARE(ids(list), added);
    // The array counts its rows from 1, so its upper bound equals the number of products and is 0
    // for an empty list.
    QCOMPARE(list.CandidateArray().UpperBound(1), added.size());
}

void TestRecords::categoryAndCollectionWalks()
{
    PresentationFixture f;
    catalogue(f);
    CandidateList list;
    ProductCriteria::ChkImgOpts(list, 2, {}, "CatA", false);
    // Own products, then per child its children's products and its own; dc4 is three levels down, dc7 flagged.
    QCOMPARE(ids(list), QStringList({"dc1", "dc3", "dc2"}));
    // The last argument marks the root node, for which the call returns without adding products or
    // showing a message. The empty category further down does show one.
    ProductCriteria::ChkImgOpts(list, 2, {}, "Root", true);   // the root node: nothing, no message
    QCOMPARE(f.prompts().count(), 0);
    f.category("Empty", "Root", "Empty");
    ProductCriteria::ChkImgOpts(list, 2, {}, "Empty", false);
    QCOMPARE(f.prompts().lastMessage(), QString("There is no catalog products assigned in the selected collection group."));
    // CatA has categories below it and CatB has none.
    QVERIFY(ProductCriteria::GetChildRecord("CatA", false));
    QVERIFY(!ProductCriteria::GetChildRecord("CatB", false));

    f.collection("CRoot", "HeadRoot", "Special Collection");
    f.collection("S1", "Root", "First");
    f.collection("S11", "S1", "Second");
    f.insert("tblCollectionProduct", {{"IDCat", "S11"}, {"IDPict", "dc8"}, {"ParentId", "S1"}});
    f.insert("tblCollectionProduct", {{"IDCat", "S1"}, {"IDPict", "dc5"}, {"ParentId", "Root"}});
    CandidateList members;
    ProductCriteria::ChkImgOpts(members, 3, {}, "S1", false);
    // The walk takes the products of S1 itself and those of S11 below it.
    QCOMPARE(ids(members), QStringList({"dc5", "dc8"}));
}

void TestRecords::candidateList()
{
    PresentationFixture f;
    catalogue(f);
    CandidateList list;
    ProductCriteria::AddEntireCatalog(list);
    const QStringList all = {"dc1", "dc2", "dc3", "dc4", "dc5", "dc7", "dc8"};   // code order, dc6 has no picture file
    QCOMPARE(ids(list), all);
    ProductCriteria::AddEntireCatalog(list);
    QCOMPARE(ids(list), all);
    ProductCriteria::ChkImgOpts(list, 4, {}, {}, false);   // only dc6 is new to the list
    QCOMPARE(ids(list).last(), QString("dc6"));
    list.Remove({"dc2", "dc5", "dc6"});
    QCOMPARE(ids(list), QStringList({"dc1", "dc3", "dc4", "dc7", "dc8"}));
    // Rows and columns of the array count from 1; column 1 holds the item code and column 3 the
    // product id. After the removal dc3 has moved up to row 2, so no gaps are left.
    QCOMPARE(list.CandidateArray().Value(2, 3).toString(), QString("dc3"));
    QCOMPARE(list.CandidateArray().Value(2, 1).toString(), QString("B1"));
    list.ClearImgLst();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.CandidateArray().UpperBound(1), 0);
}

void TestRecords::loadByKind()
{
    PresentationFixture f;
    catalogue(f);
    f.insert("OfferItem", {{"OfferId", "O'Neil"}, {"PictId", "dc5"}});
    f.insert("OfferItem", {{"OfferId", "O'Neil"}, {"PictId", "dc1"}});
    f.insert("AlbumItem", {{"AlbumId", 3}, {"PictId", "dc2"}});
    f.presentation("p", "P", {"dc3", "dc1", "dc3"});
    CandidateList list;
    ProductCriteria::fillImagearray(list, 2, "p", "O'Neil");
    // The offer lists dc5 before dc1, but the candidates come in the other order. Each later call
    // replaces the list and does not add to it, as the next result shows.
    QCOMPARE(ids(list), QStringList({"dc1", "dc5"}));
    ProductCriteria::fillImagearray(list, 4, "p", "3");
    QCOMPARE(ids(list), QStringList({"dc2"}));
    ProductCriteria::fillImagearray(list, 1, "p", "");
    QCOMPARE(ids(list), QStringList({"dc3", "dc1"}));   // each stored product once, in presentation order
    // An album presentation needs a source. Without one the list is emptied and a message naming
    // the kind is shown.
    ProductCriteria::fillImagearray(list, 4, "p", "");
    QCOMPARE(list.count(), 0);
    QVERIFY(f.prompts().lastMessage().contains("eAlbum"));
    ProductCriteria::fillImagearray(list, 1, "", "");
    QCOMPARE(list.count(), 0);
}

void TestRecords::collections()
{
    PresentationFixture f;
    f.collection("CRoot", "HeadRoot", "Special Collection");
    // The names sort differently from the ids, so the expected lists can show that collections are
    // ordered by name: "A second" (C2) comes before "B first" (C1).
    f.collection("C1", "Root", "B first");
    f.collection("C2", "Root", "A second");
    f.collection("C21", "C2", "Child");
    f.collection("C211", "C21", "Grandchild");
    f.collection("C2111", "C211", "Fourth level");
    f.collection("C3", "Root", "C third");
    f.collection("C31", "C3", "x");
    f.collection("C311", "C31", "y");
    f.collection("C3111", "C311", "z");
    f.insert("tblCollectionProduct", {{"IDCat", "C1"}, {"IDPict", "dc1"}});
    f.insert("tblCollectionProduct", {{"IDCat", "C21"}, {"IDPict", "dc1"}});
    f.insert("tblCollectionProduct", {{"IDCat", "C3111"}, {"IDPict", "dc2"}});
    // The result holds the collections that contain at least one of the products. dc9 is in none
    // and adds nothing.
    QCOMPARE(CandidateCollectionIds({"dc1", "dc2", "dc9"}), QStringList({"C1", "C21", "C3111"}));
    auto admitted = [](const QStringList& products) {
        QStringList out;
        for (const AdmittedCollection& c : fillSpCollection(CandidateCollectionIds(products)))
            out << QString("%1/%2").arg(c.id).arg(c.level);
        return out;
    };
    // C2 holds nothing itself but its child does; the fourth level gives no node.
    QCOMPARE(admitted({"dc1"}), QStringList({"C2/1", "C21/2", "C1/1"}));
    // dc2 belongs only to C3111 on the fourth level. Since that level is not reached, its
    // ancestors C3, C31 and C311 have nothing to show and are left out too.
    QCOMPARE(admitted({"dc2"}), QStringList());
    QVERIFY(chkCollectionexistence("C1", {"C1"}));
    // Collection ids are compared with regard to case, so "c1" is not "C1".
    QVERIFY(!chkCollectionexistence("c1", {"C1"}));
    // The look-ahead covers two levels: C211 is a grandchild of C2 and counts, while C2111 lies
    // one level deeper and does not.
    QVERIFY(GetChildRecord1("C2", {"C211"}));
    QVERIFY(!GetChildRecord1("C2", {"C2111"}));
}

// ---------------------------------------------------------------------------
// Writing the list

void TestRecords::writeList_data()
{
    QTest::addColumn<int>("navigation");   // 0 by category, 1 together
    QTest::addColumn<QString>("boxes");    // menu, collections, all-link as "mca" letters
    QTest::addColumn<bool>("newProject");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("filed");
    // A new presentation keeps the repeated dc1 from the candidate list, while an edit stores each
    // product once. "gone" has no product row and is dropped in both cases.
    QTest::newRow("together, new: one row per list row") << 1 << "" << true << QStringList{"dc1", "dc2", "dc1", "dc3"} << 0;
    QTest::newRow("together, edit: once each") << 1 << "" << false << QStringList{"dc1", "dc2", "dc3"} << 0;
    QTest::newRow("by category, menu") << 0 << "m" << true << QStringList{"dc1", "dc2", "dc1", "dc3"} << 0;
    // With navigation by category and no box ticked, the stored list is not rewritten and the old
    // dc8 remains.
    QTest::newRow("by category, no box: untouched") << 0 << "" << false << QStringList{"dc8"} << 0;
    // With just the collections box, the stored rows stay and the products of admitted collections
    // are added. dc2 is in C1 and goes in; dc3 is in C9, which is not passed as admitted, so one
    // collection row is filed.
    QTest::newRow("collections only, edit keeps rows") << 0 << "c" << false << QStringList{"dc8", "dc2"} << 1;
    QTest::newRow("all together still files") << 1 << "c" << true << QStringList{"dc1", "dc2", "dc1", "dc3"} << 1;
}

void TestRecords::writeList()
{
    QFETCH(int, navigation);
    QFETCH(QString, boxes);
    QFETCH(bool, newProject);
    QFETCH(QStringList, rows);
    QFETCH(int, filed);
    PresentationFixture f;
    catalogue(f);
    if (!newProject)
        f.presentation("p", "P", {"dc8"});
    f.insert("tblCollectionProduct", {{"IDCat", "C1"}, {"IDPict", "dc2"}});
    f.insert("tblCollectionProduct", {{"IDCat", "C9"}, {"IDPict", "dc3"}});   // not an admitted collection
    PresentationOptions o = PresentationOptions::initial({"en"});
    o.navigationType = navigation;
    o.navBox[0] = boxes.contains('m');
    o.navBox[1] = boxes.contains('c');
    o.navBox[2] = boxes.contains('a');
    const QStringList candidates = {"dc1", "dc2", "gone", "dc1", "dc3"};
    insertInimagesDB("p", newProject, candidates, o, {"C1"});
    QStringList got;
    // Sorting by rowid gives the order in which the rows were inserted, which for these lists is
    // the order of the candidates.
    for (const QVariantList& r : DbConnection.query("select PictId from Images where ProjectId = 'p' order by rowid").rows())
        got << r.value(0).toString();
    QCOMPARE(got, rows);
    QCOMPARE(f.count("tblProjectCollection"), filed);
    if (navigation == 1)
        QCOMPARE(f.value("select CodeName from Images where PictId = 'dc2'").toString(), QString("A2-Name A2"));
    insertInimagesDB("p", false, candidates, o, {"C1"});   // a second Finish files nothing twice
    QCOMPARE(f.count("tblProjectCollection"), filed);
}

// The list goes in with one statement: keys and display names with quotes,
// backslashes, control characters and other scripts arrive unchanged, in list
// order; a product without a display name gets an empty one.
void TestRecords::writeListKeepsAwkwardTexts()
{
    PresentationFixture f;
    catalogue(f);
    // The id holds a quote and a backslash. The name adds a tab, an accented letter, a Chinese
    // character and an emoji that takes two QChar units, so any step that escapes or cuts the text
    // wrongly would show.
    f.product("dc\"9\\", "CatB", "Q1", {{"CoName", QString("say \"hi\"\\ \t\u00e9\u4e2d\U0001F600")}});
    f.product("dc10", "CatB", "Q2", {{"CoName", QVariant()}});
    f.insert("tblCollectionProduct", {{"IDCat", "C\"1"}, {"IDPict", "dc\"9\\"}});
    PresentationOptions o = PresentationOptions::initial({"en"});
    o.navigationType = 1;
    o.navBox[1] = true;
    // The candidate is written with a capital DC while the product has small letters. The match
    // ignores case, and the rows store the product's own spelling of the key.
    insertInimagesDB("p", true, {"dc10", "DC\"9\\", "dc1"}, o, {"C\"1"});
    QStringList got;
    for (const QVariantList& r :
         DbConnection.query("select PictId, CodeName, CodeName is null from Images where ProjectId = 'p' order by rowid").rows())
        got << r.value(0).toString() + "|" + r.value(1).toString() + "|" + r.value(2).toString();
    // The third part is SQL's own null test. An empty and a null text both turn into "" in
    // toString(), so this 0 is what proves that dc10 got an empty name.
    QCOMPARE(got, QStringList({"dc10||0", QString("dc\"9\\|say \"hi\"\\ \t\u00e9\u4e2d\U0001F600|0"), "dc1|A1-Name A1|0"}));
    QCOMPARE(f.value("select CollectionId || '/' || Pictid from tblProjectCollection").toString(), QString("C\"1/dc\"9\\"));
}

void TestRecords::finishIsAtomic()
{
    PresentationFixture f;
    catalogue(f);
    FinishRequest r;
    r.kind = 1;
    r.newProject = true;
    r.name = "Spring";
    r.email = "a@b.cd";
    r.candidateIds = {"dc2", "dc1"};
    r.options = PresentationOptions::initial({"en", "fr"});
    ProjectOptions::Load(r.options, 1, true, {});
    // The trigger makes the insert into CustomCD fail, so that the checks below can see whether
    // everything else the call wrote was rolled back, including the step of the key counter.
    DbConnection.execute("create trigger fail before insert on CustomCD begin select raise(abort, 'refused'); end");
    QVERIFY_THROWS_EXCEPTION(zk::AppError, WriteProject(r));
    for (const char* table : {"Project", "Images", "CustomCD", "tblProjectCollection"})
        QCOMPARE(f.count(table), 0);
    QCOMPARE(f.value("select Catalogid from Label").toInt(), 1);   // the key is not used up
    QVERIFY(!ProjectListStale);
    DbConnection.execute("drop trigger fail");
    const QString key = WriteProject(r);
    // The failed attempt left the counter at 1, so the retry gets the first key.
    QCOMPARE(key, QString("icatalogdc1"));
    QVERIFY(ProjectListStale);
    QCOMPARE(f.order(key), QStringList({"dc1:1", "dc2:2"}));   // numbered by category and code
    QCOMPARE(f.value("select Catalogtype from CustomCD").toInt(), 1);
    QCOMPARE(f.value("select ShopCart from CustomCD").toInt(), -1);
    QCOMPARE(f.value("select Shopcartlanguagecode from CustomCD").toString(), QString("en"));
    QCOMPARE(f.value("select Typeid from Project").toString(), QString(""));
    // Editing a never-sorted presentation keeps its order.
    FinishRequest edit = r;
    edit.newProject = false;
    edit.projectId = key;
    edit.candidateIds = {"dc2", "dc1"};
    edit.description = " kept as typed ";
    WriteProject(edit);
    // The candidates are again passed as dc2, dc1, yet the stored numbers do not follow that
    // order.
    QCOMPARE(f.order(key), QStringList({"dc1:1", "dc2:2"}));
    QCOMPARE(f.value("select Description from Project").toString(), QString(" kept as typed "));
    QCOMPARE(f.value("select Name from Project").toString(), QString("Spring"));
}

// This main creates the full application object, unlike the helper tests, which run without a GUI.
QTEST_MAIN(TestRecords)
#include "tst_records.moc"
