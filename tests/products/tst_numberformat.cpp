#include "catalogue/NumberFormat.h"
#include "core/NumberInput.h"

#include <QtTest>

#include <cmath>

class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void readBack_data();
    void readBack();
    void round_data();
    void round();
    void roundAgreesWithShownDigits();
    void numeric_data();
    void numeric();
};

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
    QTest::newRow("price half cent up") << 1.005 << price << "1.01";
    QTest::newRow("html price negative") << -2.0 << NumberFormat::PriceHtml << "-2.00";
    QTest::newRow("plain price zero section") << 0.0 << NumberFormat::PricePlain << "0";
    QTest::newRow("plain price") << 12.0 << NumberFormat::PricePlain << "12.00";
    QTest::newRow("volume small") << 0.05 << NumberFormat::Volume << "0.0500";
    QTest::newRow("volume zero") << 0.0 << NumberFormat::Volume << "0.0000";
    QTest::newRow("volume big") << 1234.5 << NumberFormat::Volume << "1,234.5000";
    QTest::newRow("cost amount") << 1234.5 << NumberFormat::CostAmount << "1,234.50";
    QTest::newRow("cost amount zero") << 0.0 << NumberFormat::CostAmount << "0.00";
    QTest::newRow("cost amount negative") << -20.0 << NumberFormat::CostAmount << "-20.00";
    QTest::newRow("volume round") << 2.119 << NumberFormat::VolumeRound << "2.12";
    QTest::newRow("volume round negative") << -2.119 << NumberFormat::VolumeRound << "(2.12)";
    QTest::newRow("kb under one") << double(1023 / 1024) << NumberFormat::FileSizeKb << "0 Kb";
    QTest::newRow("kb 1500") << double(1536000 / 1024) << NumberFormat::FileSizeKb << "1,500 Kb";
    QTest::newRow("kb 2048") << double(2097152 / 1024) << NumberFormat::FileSizeKb << "2,048 Kb";
    QTest::newRow("list kb") << 12.4 << NumberFormat::ListFileSizeKb << "12 Kb";
    QTest::newRow("standard") << 1234.567 << "Standard" << "1,234.57";
    QTest::newRow("two decimals") << 3.14159 << "0.00" << "3.14";
    QTest::newRow("rounding carries") << 9.999 << "0.00" << "10.00";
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
    QTest::newRow("thousands") << "1,234.50" << 1234.5 << 1.0;
    QTest::newRow("blank") << "  " << -1.0 << 0.0;
    QTest::newRow("letters after") << "12abc" << -1.0 << 12.0;
    QTest::newRow("letters only") << "abc" << -1.0 << 0.0;
    QTest::newRow("blanks inside") << " 1 2.5" << -1.0 << 12.5;
    QTest::newRow("negative") << "-20.00" << -20.0 << -20.0;
    QTest::newRow("no leading zero") << ".50" << 0.5 << 0.5;
}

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
    QTest::newRow("half away") << 2.125 << 2 << 2.13;
    QTest::newRow("negative half away") << -2.125 << 2 << -2.13;
    QTest::newRow("binary noise") << 1.005 << 2 << 1.01;
    QTest::newRow("small to zero") << 0.001 << 2 << 0.0;
    QTest::newRow("cbf") << 0.0353147 << 2 << 0.04;
}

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
    quint64 seed = 88172645463325252ull;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 200000; ++i) {
        const int decimals = int(next() % 5);
        const double scale = std::pow(10.0, double(int(next() % 14)) - 6);
        double value = double(next() % 10000000) / 1000.0 * scale;
        if (i % 3 == 0)
            value = double(next() % 100000) / 1000.0 + 0.005;   // ties of the cent
        if (i % 2)
            value = -value;
        const QString pattern = decimals ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
        const QString shown = NumberFormat::Format(std::fabs(value), pattern);
        const double expected = value < 0 ? -shown.toDouble() : shown.toDouble();
        if (NumberFormat::Round(value, decimals) != expected)
            QFAIL(qPrintable(QStringLiteral("%1 to %2 decimals: %3, shown %4")
                                 .arg(QString::number(value, 'g', 17)).arg(decimals)
                                 .arg(QString::number(NumberFormat::Round(value, decimals), 'g', 17), shown)));
    }
}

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

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
