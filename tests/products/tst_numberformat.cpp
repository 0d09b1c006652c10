/*
 * Checks how numbers, stored values and dates become text and how such text is read back, mostly
 * through table-driven QtTest cases. The tests cover pattern formatting, rounding, whole and
 * leading number reading, locale marks and month abbreviations. Most slots work in pairs: a
 * "_data" slot fills a table, and QtTest then runs the slot of the same name once per row,
 * fetching the columns by name. One test has no table and instead compares rounding with
 * formatting over a long generated sequence. The C locale is pinned before the first test, and
 * tests about other locales pass a QLocale explicitly.
 */
#include "catalogue/DateBox.h"
#include "catalogue/NumberFormat.h"
#include "PinnedLocale.h"
#include "core/NumberInput.h"

#include <QDate>
#include <QtTest>

#include <cmath>

// QtTest runs initTestCase before the test slots and finds a table by adding "_data" to a test's
// name, so renaming one half of a pair leaves the other without its rows. A column's type must
// match the type in the QFETCH that reads it, or the test aborts at run time.
class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void format_data();
    void format();
    void readBack_data();
    void readBack();
    void round_data();
    void round();
    void roundAgreesWithShownDigits();
    void numeric_data();
    void numeric();
    void formatInLocale_data();
    void formatInLocale();
    void germanLiterals_data();
    void germanLiterals();
    void storedInLocale_data();
    void storedInLocale();
    void dates_data();
    void dates();
    void abbreviationBeforeAMark_data();
    void abbreviationBeforeAMark();
};

// The texts below are written as a C desktop shows them.
void TestNumberFormat::initTestCase()
{
    PinCLocale();
}

// The rows cover the pattern sections (positive, negative, zero), the missing or forced leading
// zero, and rounding that changes the number of digits.
void TestNumberFormat::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString price = NumberFormat::Price;
    QTest::newRow("price zero") << 0.0 << price << ".00";
    QTest::newRow("price half") << 0.5 << price << ".50";
    QTest::newRow("price thousands") << 1234.5 << price << "1,234.50";
    QTest::newRow("price negative") << -1234.5 << price << "-1,234.50";
    QTest::newRow("price million") << 1234567.891 << price << "1,234,567.89";
    // 1.005 has no exact binary form and is stored slightly below the tie, so rounding the binary
    // value would give 1.00. Expecting 1.01 fixes the rule that the decimal digits decide.
    QTest::newRow("price half cent up") << 1.005 << price << "1.01";
    QTest::newRow("html price negative") << -2.0 << NumberFormat::PriceHtml << "-2.00";
    // The zero comes out as a bare "0", without decimals, where the next row shows 12 as "12.00":
    // this pattern treats zero separately.
    QTest::newRow("plain price zero section") << 0.0 << NumberFormat::PricePlain << "0";
    QTest::newRow("plain price") << 12.0 << NumberFormat::PricePlain << "12.00";
    QTest::newRow("volume small") << 0.05 << NumberFormat::Volume << "0.0500";
    QTest::newRow("volume zero") << 0.0 << NumberFormat::Volume << "0.0000";
    QTest::newRow("volume big") << 1234.5 << NumberFormat::Volume << "1,234.5000";
    QTest::newRow("cost amount") << 1234.5 << NumberFormat::CostAmount << "1,234.50";
    QTest::newRow("cost amount zero") << 0.0 << NumberFormat::CostAmount << "0.00";
    QTest::newRow("cost amount negative") << -20.0 << NumberFormat::CostAmount << "-20.00";
    QTest::newRow("volume round") << 2.119 << NumberFormat::VolumeRound << "2.12";
    // The negative form puts the number in parentheses in place of a minus sign.
    QTest::newRow("volume round negative") << -2.119 << NumberFormat::VolumeRound << "(2.12)";
    // The division is between integers and happens before the conversion to double: 1023 / 1024 is
    // 0, so the value formatted is exactly 0.0 and not 0.999. In the same way 1536000 / 1024 gives
    // a whole 1500.
    QTest::newRow("kb under one") << double(1023 / 1024) << NumberFormat::FileSizeKb << "0 Kb";
    QTest::newRow("kb 1500") << double(1536000 / 1024) << NumberFormat::FileSizeKb << "1,500 Kb";
    QTest::newRow("kb 2048") << double(2097152 / 1024) << NumberFormat::FileSizeKb << "2,048 Kb";
    QTest::newRow("list kb") << 12.4 << NumberFormat::ListFileSizeKb << "12 Kb";
    QTest::newRow("standard") << 1234.567 << "Standard" << "1,234.57";
    QTest::newRow("two decimals") << 3.14159 << "0.00" << "3.14";
    QTest::newRow("rounding carries") << 9.999 << "0.00" << "10.00";
    // The grouping mark has to be placed after rounding. 999.996 has three whole digits, but its
    // rounded form 1000.00 has four and needs the comma.
    QTest::newRow("rounding carries into grouping") << 999.996 << price << "1,000.00";
}

void TestNumberFormat::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(NumberFormat::Format(value, pattern), expected);
}

// A stored text read whole (NumberInput::ReadStored, -1 here: no number) and
// its leading number.
void TestNumberFormat::readBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("leading");
    // The two readers part here: the whole text is 1234.5, while the leading number stops at the
    // comma and gives 1.
    QTest::newRow("thousands") << "1,234.50" << 1234.5 << 1.0;
    QTest::newRow("blank") << "  " << -1.0 << 0.0;
    QTest::newRow("letters after") << "12abc" << -1.0 << 12.0;
    QTest::newRow("letters only") << "abc" << -1.0 << 0.0;
    // Blanks inside the text make the whole reading fail, but the leading reader passes over them
    // and joins "1" and "2.5" to 12.5.
    QTest::newRow("blanks inside") << " 1 2.5" << -1.0 << 12.5;
    QTest::newRow("negative") << "-20.00" << -20.0 << -20.0;
    QTest::newRow("no leading zero") << ".50" << 0.5 << 0.5;
}

// The fallback of -1 stands for "no number", so a row whose text really reads as -1 could not be
// told from a refusal. A leading number has no such mark: text without one gives 0, as in the
// "abc" row.
void TestNumberFormat::readBack()
{
    QFETCH(QString, text);
    QFETCH(double, amount);
    QFETCH(double, leading);
    QCOMPARE(NumberInput::ReadStored(text).value_or(-1), amount);
    QCOMPARE(NumberFormat::LeadingNumber(text), leading);
}

void TestNumberFormat::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    // 2.125 is exact in binary and therefore a true tie. Rounding half to even would give 2.12, so
    // this row and its negative twin settle that ties go away from zero.
    QTest::newRow("half away") << 2.125 << 2 << 2.13;
    QTest::newRow("negative half away") << -2.125 << 2 << -2.13;
    QTest::newRow("binary noise") << 1.005 << 2 << 1.01;
    QTest::newRow("small to zero") << 0.001 << 2 << 0.0;
    QTest::newRow("cbf") << 0.0353147 << 2 << 0.04;
}

// QCOMPARE compares doubles with a small relative tolerance, which suits literals such as 2.13.
// The exact comparison is made in roundAgreesWithShownDigits.
void TestNumberFormat::round()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(NumberFormat::Round(value, decimals), expected);
}

// Round gives the number whose digits Format shows, for prices, measures and
// ties at every scale (the two take different ways to the digits).
void TestNumberFormat::roundAgreesWithShownDigits()
{
    // A fixed seed gives the same values in every run, so a failure can be repeated. It must not
    // be 0, because the shifts and exclusive-ors below would then yield 0 for ever.
    quint64 seed = 88172645463325252ull;
    // Each call advances the captured seed, so adding, removing or reordering calls in the loop
    // changes all the values that follow.
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 200000; ++i) {
        // Decimals run from 0 to 4 and the scale from 10^-6 to 10^7, which takes the values from
        // tiny fractions to just under 10^11.
        const int decimals = int(next() % 5);
        const double scale = std::pow(10.0, double(int(next() % 14)) - 6);
        double value = double(next() % 10000000) / 1000.0 * scale;
        // A draw of 12340 becomes 12.34 + 0.005 = 12.345, halfway between two cents when two
        // decimals are asked for. Multiples of three are alternately odd and even, so the sign
        // change below reaches these values as well.
        if (i % 3 == 0)
            value = double(next() % 100000) / 1000.0 + 0.005;   // ties of the cent
        if (i % 2)
            value = -value;
        const QString pattern = decimals ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
        // The absolute value is formatted and the sign put back afterwards, so the check rests on
        // the digits alone. A small negative that rounds to nothing gives -0.0, which compares
        // equal to 0.0.
        const QString shown = NumberFormat::Format(std::fabs(value), pattern);
        const double expected = value < 0 ? -shown.toDouble() : shown.toDouble();
        // The comparison is exact on purpose, since QCOMPARE would let a difference in the last
        // bits pass. The message prints 17 significant digits, enough to identify the double that
        // failed.
        if (NumberFormat::Round(value, decimals) != expected)
            QFAIL(qPrintable(QStringLiteral("%1 to %2 decimals: %3, shown %4")
                                 .arg(QString::number(value, 'g', 17)).arg(decimals)
                                 .arg(QString::number(NumberFormat::Round(value, decimals), 'g', 17), shown)));
    }
}

// The text has to be a number from end to end, apart from outer blanks and grouping commas; a good
// beginning, as in "12abc", is not enough.
void TestNumberFormat::numeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("plain") << "12.5" << true;
    QTest::newRow("blanks") << " 12 " << true;
    QTest::newRow("thousands") << "1,000.25" << true;
    QTest::newRow("exponent") << "1e3" << false;   // no stored text of the program has one
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters") << "12abc" << false;
    QTest::newRow("point only") << "." << false;
    QTest::newRow("sql") << "1);DROP TABLE x" << false;
}

void TestNumberFormat::numeric()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(NumberInput::ReadStored(text).has_value(), numeric);
}

// Every pattern of the program over the three desktops. The expected text is
// written in the C form and given the locale's own marks ("," its grouping
// mark, "." its decimal mark; fr_FR groups with what QLocale gives, a narrow
// no-break space), so each row checks the digits, the rounding, the sections
// and where the marks stand.
void TestNumberFormat::formatInLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("cForm");
    // One C-form text per case serves all the locales. An empty pattern stands for the general
    // form, without grouping or padded decimals, and "##.00" has no comma, so 1234.5 stays
    // "1234.50". In the "offer total negative" pattern the minus is written out in the second
    // section and must not appear twice.
    const struct {
        const char* label;
        double value;
        QString pattern;
        const char* cForm;
    } cases[] = {
        {"price below 1", 0.5, NumberFormat::Price, ".50"},
        {"price zero", 0, NumberFormat::Price, ".00"},
        {"price negative", -1234.5, NumberFormat::Price, "-1,234.50"},
        {"price large", 1234567.891, NumberFormat::Price, "1,234,567.89"},
        {"price rounds half up", 1.005, NumberFormat::Price, "1.01"},
        {"price carries into grouping", 999.996, NumberFormat::Price, "1,000.00"},
        {"html price", 1234.56, NumberFormat::PriceHtml, "1,234.56"},
        {"html price negative below 1", -0.25, NumberFormat::PriceHtml, "-.25"},
        {"plain price zero section", 0, NumberFormat::PricePlain, "0"},
        {"plain price", 17.25, NumberFormat::PricePlain, "17.25"},
        {"rate below 1", 0.5, QStringLiteral("##,###.00"), ".50"},
        {"rate", 1234.5, QStringLiteral("##,###.00"), "1,234.50"},
        {"cart minimum", 1234.5, QStringLiteral("##.00"), "1234.50"},
        {"cost amount zero", 0, NumberFormat::CostAmount, "0.00"},
        {"cost amount negative", -1234567.5, NumberFormat::CostAmount, "-1,234,567.50"},
        {"volume", 0.05, NumberFormat::Volume, "0.0500"},
        {"volume large", 1234.5, NumberFormat::Volume, "1,234.5000"},
        {"volume round negative", -2.119, NumberFormat::VolumeRound, "(2.12)"},
        {"offer rate negative", -1234.5, QStringLiteral("#,##0.00;(#,##0.00);0"), "(1,234.50)"},
        {"offer rate zero", 0, QStringLiteral("#,##0.00;(#,##0.00);0"), "0"},
        {"offer volume", 0.36, QStringLiteral("#,##0.0000;(#,##0.0000);0"), "0.3600"},
        {"offer total negative", -1234.5, QStringLiteral("#,##0.00;\\-#,##0.00"), "-1,234.50"},
        {"kb", 2048, NumberFormat::FileSizeKb, "2,048 Kb"},
        {"list kb", 12.4, NumberFormat::ListFileSizeKb, "12 Kb"},
        {"standard", 1234.567, QStringLiteral("Standard"), "1,234.57"},
        {"general", 2.5, QStringLiteral("General Number"), "2.5"},
        {"general whole", 1234, QString(), "1234"},
        {"general small", 0.04, QString(), "0.04"},
        {"general negative", -1234.5, QString(), "-1234.5"},
    };
    // Crosses three locales with 29 cases into 87 rows, named for example "de_DE price zero", so
    // that a failing row tells both.
    for (const char* locale : {"de_DE", "en_US", "fr_FR"})
        for (const auto& c : cases)
            QTest::addRow("%s %s", locale, c.label) << QString::fromLatin1(locale) << c.value << c.pattern
                                                   << QString::fromLatin1(c.cForm);
}

void TestNumberFormat::formatInLocale()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, cForm);
    const QLocale l(locale);
    QString expected;
    // The marks are exchanged character by character in one pass. Two replacements in a row would
    // undo each other for German: "1,234.50" would become "1.234.50" and then "1,234,50" instead
    // of "1.234,50".
    for (const QChar c : cForm)
        expected += c == QLatin1Char(',') ? l.groupSeparator() : c == QLatin1Char('.') ? l.decimalPoint() : QString(c);
    QCOMPARE(NumberFormat::Format(value, pattern, l), expected);
    // An empty pattern and a direct call of General have to give the same text.
    if (pattern.isEmpty())
        QCOMPARE(NumberFormat::General(value, l), expected);
    // The program's own data keeps the C form in every locale.
    QCOMPARE(NumberFormat::Format(value, pattern, QLocale::c()), cForm);
}

// The German texts written out, as a German reader expects them.
void TestNumberFormat::germanLiterals_data()
{
    // formatInLocale takes its marks from QLocale and would follow along if they were not the ones
    // readers expect. These texts are fixed, so they also check the marks themselves.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("price") << 1234.56 << NumberFormat::PriceHtml << "1.234,56";
    QTest::newRow("price below 1") << 0.5 << NumberFormat::PriceHtml << ",50";
    QTest::newRow("total") << 6252.99 << NumberFormat::CostAmount << "6.252,99";
    QTest::newRow("money below 1") << 0.5 << NumberFormat::CostAmount << "0,50";
    QTest::newRow("million") << -1234567.891 << NumberFormat::Price << "-1.234.567,89";
    QTest::newRow("volume") << 0.36 << NumberFormat::Volume << "0,3600";
    QTest::newRow("general") << 17.25 << QString() << "17,25";
    QTest::newRow("kb") << 1500.0 << NumberFormat::FileSizeKb << "1.500 Kb";
}

void TestNumberFormat::germanLiterals()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(NumberFormat::Format(value, pattern, QLocale(QStringLiteral("de_DE"))), expected);
}

void TestNumberFormat::storedInLocale_data()
{
    // The column holds a QVariant so that text, floating-point, whole and null values can share
    // one table, as they reach Stored in different types.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("c");
    // A text that is a number keeps its digits and has just its marks exchanged: the trailing
    // zeros of "0.3600" survive as "0,3600".
    QTest::newRow("volume text") << QVariant(QStringLiteral("0.3600")) << "0,3600" << "0.3600";
    QTest::newRow("grouped text") << QVariant(QStringLiteral("1,234.5")) << "1.234,5" << "1,234.5";
    QTest::newRow("number") << QVariant(2.5) << "2,5" << "2.5";
    QTest::newRow("whole number") << QVariant(12) << "12" << "12";
    // The text begins with a number but is not one as a whole, so its point and comma stay as they
    // are even on a German desktop.
    QTest::newRow("other text as it is") << QVariant(QStringLiteral("1.5 m, approx.")) << "1.5 m, approx." << "1.5 m, approx.";
    QTest::newRow("null") << QVariant() << "" << "";
}

void TestNumberFormat::storedInLocale()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, german);
    QFETCH(QString, c);
    QCOMPARE(NumberFormat::Stored(stored, QLocale(QStringLiteral("de_DE"))), german);
    QCOMPARE(NumberFormat::Stored(stored, QLocale::c()), c);
}

void TestNumberFormat::dates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("medium");
    QTest::addColumn<QString>("dayMonthYear");
    QTest::newRow("C") << "C" << QDate(2026, 12, 14) << "14-Dec-26" << "14-Dec-2026";
    QTest::newRow("en_US") << "en_US" << QDate(2024, 3, 5) << "05-Mar-24" << "05-Mar-2024";
    QTest::newRow("de_DE") << "de_DE" << QDate(2026, 12, 14) << "14-Dez-26" << "14-Dez-2026";
    // The escape keeps the expected umlaut independent of the encoding in which the source is
    // read.
    QTest::newRow("de_DE March") << "de_DE" << QDate(2005, 3, 7) << "07-M\u00e4r-05" << "07-M\u00e4r-2005";
    QTest::newRow("fr_FR") << "fr_FR" << QDate(2026, 12, 14) << "14-d\u00e9c-26" << "14-d\u00e9c-2026";
    // An invalid date gives an empty text in both forms.
    QTest::newRow("invalid") << "de_DE" << QDate() << "" << "";
}

void TestNumberFormat::dates()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(QString, medium);
    QFETCH(QString, dayMonthYear);
    const QLocale l = locale == QLatin1String("C") ? QLocale::c() : QLocale(locale);
    QCOMPARE(NumberFormat::MediumDate(date, l), medium);
    QCOMPARE(NumberFormat::DayMonthYear(date, l), dayMonthYear);
}

// A month abbreviation that ends with its own full stop ("dec." on sv_SE)
// drops it where the form puts a mark right after it, keeps it elsewhere;
// the shown date reads back.
void TestNumberFormat::abbreviationBeforeAMark_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("date");
    const QDate day(2026, 12, 17);
    QTest::newRow("sv medium") << "sv_SE" << "dd-mmm-yy" << "17-dec-26" << day;
    QTest::newRow("sv day month year") << "sv_SE" << "dd-mmm-yyyy" << "17-dec-2026" << day;
    QTest::newRow("sv comma year") << "sv_SE" << "dd-mmm,yyyy" << "17-dec,2026" << day;
    QTest::newRow("sv calendar") << "sv_SE" << "dd mmm,yyyy" << "17 dec,2026" << day;
    // A blank does not count as a mark, so the stop is kept here, as it is at the end of the text
    // in the next row.
    QTest::newRow("sv blank after") << "sv_SE" << "dd mmm yyyy" << "17 dec. 2026" << day;
    QTest::newRow("sv at the end") << "sv_SE" << "yyyy dd mmm" << "2026 17 dec." << day;
    QTest::newRow("sv full name") << "sv_SE" << "dd-mmmm-yyyy" << "17-december-2026" << day;
    QTest::newRow("fr january") << "fr_FR" << "dd-mmm-yyyy" << "17-janv-2027" << QDate(2027, 1, 17);
    QTest::newRow("de no stop") << "de_DE" << "dd-mmm,yyyy" << "17-Dez,2026" << day;
}

void TestNumberFormat::abbreviationBeforeAMark()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    QFETCH(QDate, date);
    const QLocale l(locale);
    QCOMPARE(NumberFormat::FormatDate(date, pattern, l), shown);
    // Reading uses the same pattern and locale as writing, so the reader has to accept the month
    // without its stop and take the two-digit year "26" as 2026.
    QCOMPARE(DateBox::ReadDate(shown, pattern, l), date);
    // Three of the patterns also have a function of their own, which must agree with FormatDate.
    // The remaining patterns are checked through FormatDate alone.
    if (pattern == QLatin1String("dd-mmm-yy"))
        QCOMPARE(NumberFormat::MediumDate(date, l), shown);
    else if (pattern == QLatin1String("dd-mmm-yyyy"))
        QCOMPARE(NumberFormat::DayMonthYear(date, l), shown);
    else if (pattern == QLatin1String("dd-mmm,yyyy"))
        QCOMPARE(NumberFormat::DayMonthCommaYear(date, l), shown);
}

// Starts a QCoreApplication without a GUI, so no widget can be created in these tests; DateBox is
// used here just for its ReadDate function. The .moc include is needed because the Q_OBJECT class
// is declared in a source file.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
