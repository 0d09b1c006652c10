// The shared name and text helpers of the presentation projects: what each
// returns and what it leaves in the caller's variable.
#include "platform/Database.h"
#include "presentations/DesignValues.h"
#include "core/ProjectHelpers.h"

#include <QtTest>

// Qt Test calls a slot ending in _data first to build a table, then runs its namesake once for
// each row, reading the columns back by name with QFETCH. The slots without such a partner run
// once. A column's type in addColumn must match the type given to QFETCH.
class TestPresentationsHelpers : public QObject {
    Q_OBJECT
private slots:
    void cleaners_data();
    void cleaners();
    void temporariesAreAccepted();
    void splitTrailingDigits_data();
    void splitTrailingDigits();
    void recordsetEmpty();
    void designValues_data();
    void designValues();
};

// The result and argument columns are separate because the helpers return one text and may leave
// another in the variable passed in. "Rings & Things (2006)" comes back as "ringsthings2006",
// while the variable keeps its capitals as "RingsThings2006". The flag column matters to the safe
// and key routines; the other three are called without it.
void TestPresentationsHelpers::cleaners_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("argument");   // the caller's variable afterwards

    // These are the 32 punctuation characters of ASCII, so a row that expects an empty text fails
    // if a routine misses even one of them.
    const QString allPunctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    // Every routine leaves an empty text empty.
    for (const char* routine : {"page", "strip", "caption", "safe", "key"})
        for (const bool flag : {false, true})
            QTest::addRow("%s empty %d", routine, int(flag)) << routine << flag << "" << "" << "";

    QTest::newRow("page name") << "page" << false << "Rings & Things (2006)" << "ringsthings2006" << "RingsThings2006";
    QTest::newRow("page all punctuation and spaces") << "page" << false << allPunctuation + "  " << "" << "";
    // The space is dropped from page names but the tab is not, so the removal works on listed
    // characters and not on white space in general.
    QTest::newRow("page keeps tab") << "page" << false << "A\tB" << "a\tb" << "A\tB";
    QTest::newRow("page keeps non-ascii") << "page" << false << QStringLiteral("Éclair №1") << QStringLiteral("éclair№1")
                                           << QStringLiteral("Éclair№1");

    QTest::newRow("strip") << "strip" << false << "It's 50% off!" << "Its 50 off" << "Its 50 off";
    // Removing both exclamation marks leaves the space between them: this routine neither trims
    // nor counts a space as special.
    QTest::newRow("strip keeps space") << "strip" << false << "! !" << " " << " ";
    QTest::newRow("strip all punctuation") << "strip" << false << allPunctuation << "" << "";
    QTest::newRow("strip keeps outer spaces") << "strip" << false << " A&B " << " AB " << " AB ";

    QTest::newRow("caption") << "caption" << false << "  a/b, <c>  " << "ab c" << "ab c";
    QTest::newRow("caption set only") << "caption" << false << "|\\/,<>\"" << "" << "";
    QTest::newRow("caption keeps others") << "caption" << false << "Tom's & Jerry's: 1.5" << "Tom's & Jerry's: 1.5"
                                          << "Tom's & Jerry's: 1.5";
    // Just the two outer spaces go and the tabs inside them stay. QString::trimmed() would take
    // the tabs as well, so it cannot stand in for this trimming.
    QTest::newRow("caption trims spaces only") << "caption" << false << " \ta\t " << "\ta\t" << "\ta\t";

    // With the flag set, the returned text is lower-cased and loses its inner spaces too. The
    // variable gets the trimmed text without the colon and question mark, still with its capitals
    // and spaces.
    QTest::newRow("safe lower") << "safe" << true << "  My Project: 2006?  " << "myproject2006" << "My Project 2006";
    // Trimming comes before the forbidden characters are removed. "a /" has no outer space to
    // trim, and taking the slash away then exposes a trailing space that stays.
    QTest::newRow("safe keeps trailing space") << "safe" << false << "a /" << "a " << "a ";
    QTest::newRow("safe keeps ; . ,") << "safe" << false << "a.b;c,d" << "a.b;c,d" << "a.b;c,d";
    QTest::newRow("safe set only") << "safe" << true << "/\\:*?\"<>|'" << "" << "";
    QTest::newRow("safe apostrophe") << "safe" << false << " O'Hara & Sons " << "OHara & Sons" << "OHara & Sons";

    QTest::newRow("key lower") << "key" << true << "Hot-Item's " << "hotitems" << "HotItems";
    QTest::newRow("key plain") << "key" << false << "a (b)" << "a b" << "a b";
    // The trailing space exposed by removing the "!" stays in the variable, but the lower-cased
    // result is trimmed once more. Inner spaces survive here, unlike in the lower-cased safe file
    // name.
    QTest::newRow("key lower trims again") << "key" << true << "Big (x) !" << "big x" << "Big x ";
    QTest::newRow("key lower spaces after punctuation") << "key" << true << "(  A\tB  )" << "a\tb" << "  A\tB  ";
    QTest::newRow("key lower only punctuation") << "key" << true << " !?! " << "" << "";
    // Lower-casing has to follow Unicode: both É and the single character Ǆ change, which an
    // ASCII-only conversion would leave alone.
    QTest::newRow("key lower non-ASCII") << "key" << true << " ÉCLAIR (Ǆ) " << "éclair ǆ" << "ÉCLAIR Ǆ";
    QTest::newRow("safe lower tab kept") << "safe" << true << " A\t/B C " << "a\tbc" << "A\tB C";
    QTest::newRow("safe lower non-ASCII") << "safe" << true << "Ünï Cœur?" << "ünïcœur" << "Ünï Cœur";
}

void TestPresentationsHelpers::cleaners()
{
    QFETCH(QString, routine);
    QFETCH(bool, flag);
    QFETCH(QString, input);
    QFETCH(QString, result);
    QFETCH(QString, argument);

    // The helpers write to the variable they are given, so they work on a copy. The untouched
    // input is needed again for the calls with a constant below.
    QString text = input;
    QString got;
    // The last branch takes whatever word is left over, so a new routine name in the table needs a
    // branch of its own before it.
    if (routine == QLatin1String("page")) got = makePageFileName(text);
    else if (routine == QLatin1String("strip")) got = stripSpecialChars(text);
    else if (routine == QLatin1String("caption")) got = cleanCaptionText(text);
    else if (routine == QLatin1String("safe")) got = makeSafeFileName(text, flag);
    else got = makeKeyString(text, flag);
    QCOMPARE(got, result);
    QCOMPARE(text, argument);
    // A text handed in as a constant gives the same result.
    if (routine == QLatin1String("safe")) QCOMPARE(makeSafeFileName(std::as_const(input), flag), result);
    if (routine == QLatin1String("key")) QCOMPARE(makeKeyString(std::as_const(input), flag), result);
}

// A temporary cannot bind to a non-const reference, so half of this check is that the calls
// compile. The rest is that they give the same cleaned text as a variable would.
void TestPresentationsHelpers::temporariesAreAccepted()
{
    const QString id = QStringLiteral("Dc 12");
    QCOMPARE(makeSafeFileName(id + QStringLiteral(".JPG"), true), QStringLiteral("dc12.jpg"));
    QCOMPARE(id, QStringLiteral("Dc 12"));
    QCOMPARE(makePageFileName(QStringLiteral("New Items")), QStringLiteral("newitems"));
    QCOMPARE(cleanCaptionText(QStringLiteral(" x|y ")), QStringLiteral("xy"));
}

void TestPresentationsHelpers::splitTrailingDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("front");
    // The digits column is the run of digits at the very end and front is everything before it, so
    // the two joined give the text again. In "12AB12" the leading 12 therefore belongs to the
    // front.
    QTest::newRow("code") << "AB12" << "12" << "AB";
    QTest::newRow("digits both ends") << "12AB12" << "12" << "12AB";
    QTest::newRow("no trailing digits") << "A1b" << "" << "A1b";
    QTest::newRow("digits only") << "007" << "007" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("space before digits") << "Ring 10" << "10" << "Ring ";
    // Arabic-Indic digits are not counted as digits. QChar::isDigit() accepts them, so the test
    // for a digit has to be limited to 0 to 9.
    QTest::newRow("other digit characters") << QStringLiteral("A١٢") << "" << QStringLiteral("A١٢");
}

void TestPresentationsHelpers::splitTrailingDigits()
{
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QFETCH(QString, front);
    const QString before = text;
    // The second argument picks the part: 0 gives the digits, while 1 and 255 both give the front.
    QCOMPARE(SplitTrailingDigits(text, 0), digits);
    QCOMPARE(SplitTrailingDigits(text, 1), front);
    QCOMPARE(SplitTrailingDigits(text, 255), front);
    QCOMPARE(text, before);
}

void TestPresentationsHelpers::recordsetEmpty()
{
    zk::Connection db;
    // SQLite keeps a database of this name in memory, so the test leaves no file behind.
    db.openOrCreate(QStringLiteral(":memory:"));
    db.execute(QStringLiteral("create table t(a)"));
    QVERIFY(IsRecordsetEmpty(db.query(QStringLiteral("select a from t"))));
    db.execute(QStringLiteral("insert into t(a) values (1)"));
    zk::Recordset rs = db.query(QStringLiteral("select a from t"));
    QVERIFY(!IsRecordsetEmpty(rs));
    rs.moveNext();   // past the last row: still not empty, and not moved
    QVERIFY(!IsRecordsetEmpty(rs));
    // Still being at the end shows that the emptiness check did not move the cursor back to the
    // first row.
    QVERIFY(rs.eof());
    QVERIFY(IsRecordsetEmpty(zk::Recordset()));
}

// The settings that land in style sheets and unquoted attributes: a value is
// written only when it is a plain value of the column's kind.
void TestPresentationsHelpers::designValues_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    // Colours pass with or without the hash, by name, or blank; sizes may have a decimal part. A
    // font format is a font element around the word quisp, then "^" and a description. A face name
    // containing a space has to be quoted.
    const char* ok[][2] = {
        {"TableBdrColor", "#E7E7E7"}, {"CatBColor", "#fff"}, {"CatFColor", "000000"}, {"NavHeaderbgcolor", "navy"},
        {"TDBdColor", ""}, {"TDBdColor", "   "}, {"TableBdrWidth", "1"}, {"cellpad", "5"}, {"ThumbSize", "112.5"},
        {"CellHAlign", "center"}, {"NavContentAlign", "Left"},
        {"CPgCFformat", "<font face=Verdana size=2 color=000000><strong>quisp</strong></font>^Name=Verdana size=2 color=#000000"},
        {"pageFooterfontformat", "<font face='Trebuchet MS' size=1 color=#336699><i><u>quisp</u></i></font>^x"},
        {"SubNavfontformat", "<font face=Verdana size=2>quisp</font>^Name=Verdana size=2"},
        {"SubNavfontformat", ""}, {"Template", "<script>"},   // not a design value that reaches markup
    };
    for (const auto& c : ok)
        QTest::addRow("%s %s", c[0], c[1]) << c[0] << QString::fromUtf8(c[1]) << true;
    // Many of these begin with a valid value, so the check must cover the whole text and not just
    // its start. Others are near misses: "#12345" is one digit short, "#12345G" has a digit out of
    // range, and "1px" and "1e3" are not plain numbers.
    const char* hostile[][2] = {
        {"TableBdrColor", "#fff</style><script>alert(1)</script>"}, {"CatBColor", "#fff onmouseover=alert(1)"},
        {"CatBColor", "red;background:url(javascript:alert(1))"}, {"NavHeaderbgcolor", "#12345"},
        {"NavHeaderbgcolor", "#12345G"}, {"FullContentbgcolorC", "expression(alert(1))"}, {"TableBdrWidth", "1px"},
        {"TableBdrWidth", "-1"}, {"cellpad", "5 onmouseover=alert(1)"}, {"ColPage", "1e3"}, {"CellVAlign", "top>"},
        {"CellHAlign", "center onclick=x"},
        {"CPgCFformat", "<font face=Verdana onmouseover=alert(1)>quisp</font>^x"},
        {"CPgCFformat", "<font face='Verdana;x:expression(1)'>quisp</font>^x"},
        {"CPgCFformat", "<font face=Verdana size=2 color=000000>quisp</font><script>alert(1)</script>^x"},
        {"CPgCFformat", "<img src=x onerror=alert(1)>quisp^x"},
        {"CPgCFformat", "<font face=Verdana size=2>no sample</font>"},
        {"NavHeaderfontformat", "<font face=Verdana size=\"2\" color=#fff\"><b>quisp</b></font>^x"},
    };
    for (const auto& c : hostile)
        QTest::addRow("%s %s", c[0], c[1]) << c[0] << QString::fromUtf8(c[1]) << false;
}

void TestPresentationsHelpers::designValues()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(IsValidDesignValue(column, value), valid);
    // The column name has to be matched in any case. The Template row shows that a column outside
    // the checked kinds accepts any value, so a case-sensitive match would let the refused values
    // through.
    QCOMPARE(IsValidDesignValue(column.toUpper(), value), valid);
}

// This main creates no GUI application, which suffices because these helpers handle text and
// records. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPresentationsHelpers)
#include "tst_presentations_helpers.moc"
