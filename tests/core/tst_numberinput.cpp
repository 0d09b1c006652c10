// Numbers as users type them: the one reading rule under the desktop's locale,
// the shown form, and a number box that shows what it will store.
#include "core/NumberInput.h"
#include "platform/FormBuilder.h"
#include "LocaleChild.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QWidget>
#include <QtTest>

#include <cstdio>

#include <limits>
#include <optional>

class TstNumberInput : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void read_data();
    void read();
    void readAsEachDesktopTypes_data();
    void readAsEachDesktopTypes();
    void showReadsBack_data();
    void showReadsBack();
    void groupedReadsBack_data();
    void groupedReadsBack();
    void spinBoxUsesTheRule();
    void boxShowsWhatItStores_data();
    void boxShowsWhatItStores();
    void atLeastKeepsEveryDecimal_data();
    void atLeastKeepsEveryDecimal();
    void atLeastShowsTheValueExactly_data();
    void atLeastShowsTheValueExactly();
    void mayBecomeNumber_data();
    void mayBecomeNumber();
    void refusalNamesTheDecimalMark_data();
    void refusalNamesTheDecimalMark();
    void twoReadingsAreNamed_data();
    void twoReadingsAreNamed();
    void desktopProcessReadsItsOwnForms_data();
    void desktopProcessReadsItsOwnForms();
    void shownWithoutExponent_data();
    void shownWithoutExponent();
    void untouchedBoxGivesBackItsValue_data();
    void untouchedBoxGivesBackItsValue();
};

void TstNumberInput::read_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");

    const struct {
        const char* text;
        bool deOk;
        double de;
        bool enOk;
        double en;
    } rows[] = {
        {"12,50", true, 12.5, false, 0},
        {"12.50", false, 0, true, 12.5},
        {"1.234,50", true, 1234.5, false, 0},
        {"1,234.50", false, 0, true, 1234.5},
        {"abc", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"  -4,5 ", true, -4.5, false, 0},
        {"1.234", true, 1234, true, 1.234},
        {"1.2345", false, 0, true, 1.2345},
        {"0.123", false, 0, true, 0.123},
        {"12,5,0", false, 0, false, 0},
        {"12abc", false, 0, false, 0},
        {"1e5", false, 0, false, 0},
        {"10,5", true, 10.5, false, 0},
    };
    for (const char* loc : {"de_DE", "en_US", "C"}) {
        for (const auto& r : rows) {
            const bool de = QByteArray(loc) == "de_DE";
            QTest::addRow("%s \"%s\"", loc, r.text)
                << QString::fromLatin1(loc) << QString::fromLatin1(r.text) << (de ? r.deOk : r.enOk) << (de ? r.de : r.en);
        }
    }
}

void TstNumberInput::read()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, value);
    const std::optional<double> got = NumberInput::Read(text, QLocale(locale));
    QCOMPARE(got.has_value(), readable);
    if (readable)
        QCOMPARE(*got, value);
    // A blank text is the caller's own value; only refusals give nothing.
    if (text.isEmpty())
        QCOMPARE(NumberInput::ReadOr(text, 7, QLocale(locale)), std::optional<double>(7));
}

// A price as users of each desktop type it: the Swiss apostrophe typed for
// the desktop's typographic one, a comma where the desktop writes a point
// and cannot group with a comma; anything else is refused, never read as
// another number.
void TstNumberInput::readAsEachDesktopTypes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    const struct {
        const char* locale;
        const char* text;
        bool readable;
        double value;
    } rows[] = {
        {"de_CH", "1234,50", true, 1234.5},
        {"de_CH", "0,12", true, 0.12},
        {"de_CH", "1,234", false, 0},
        {"de_CH", "-1,234", false, 0},
        {"de_CH", "1,2345", true, 1.2345},
        {"de_CH", "0,123", true, 0.123},
        {"de_CH", "1234,567", true, 1234.567},
        {"de_CH", "1234.50", true, 1234.5},
        {"de_CH", "1'234.50", true, 1234.5},
        {"de_CH", "1\u2019234.50", true, 1234.5},
        {"de_CH", "1'234,50", true, 1234.5},
        {"de_CH", "1'234'567", true, 1234567},
        {"de_CH", "12'34.50", false, 0},
        {"de_CH", "1,234.50", false, 0},
        {"de_CH", "1,2,3", false, 0},
        {"de_CH", "1O5O.00", false, 0},
        {"it_CH", "1234,50", true, 1234.5},
        {"it_CH", "1'234.50", true, 1234.5},
        {"fr_CH", "1234,50", true, 1234.5},
        {"fr_CH", "1 234,50", true, 1234.5},
        {"fr_CH", "1234.50", false, 0},
        {"fr_CH", "1'234,50", false, 0},
        {"de_DE", "1234,50", true, 1234.5},
        {"de_DE", "1.234,50", true, 1234.5},
        {"de_DE", "1'234,50", false, 0},
        {"de_DE", "1.234", true, 1234},
        {"de_DE", "1,234", true, 1.234},
        {"de_DE", "12.50", false, 0},
        {"de_AT", "1.234", false, 0},
        {"de_AT", "1 234,50", true, 1234.5},
        {"de_DE", "1O5O,00", false, 0},
        {"fr_FR", "1234,50", true, 1234.5},
        {"fr_FR", "1 234,50", true, 1234.5},
        {"fr_FR", "1234.50", false, 0},
        {"fr_FR", "1'234,50", false, 0},
        {"en_GB", "1234.50", true, 1234.5},
        {"en_GB", "1,234.50", true, 1234.5},
        {"en_GB", "1234,50", false, 0},
        {"en_GB", "1'234.50", false, 0},
        {"en_GB", "1O5O.00", false, 0},
        {"en_GB", "1,234", true, 1234},
        {"en_GB", "1.234", true, 1.234},
    };
    for (const auto& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        QTest::addRow("%s \"%s\"", r.locale, r.text) << QString::fromLatin1(r.locale) << text << r.readable << r.value;
    }
}

void TstNumberInput::readAsEachDesktopTypes()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, value);
    const std::optional<double> got = NumberInput::Read(text, QLocale(locale));
    QCOMPARE(got.has_value(), readable);
    if (readable)
        QCOMPARE(*got, value);
    // A number followed by a unit reads the same, and a refused one is no number.
    const std::optional<double> leading = NumberInput::LeadingNumber(text + QStringLiteral(" kg"), QLocale(locale));
    if (readable)
        QCOMPARE(leading, std::optional<double>(value));
}

void TstNumberInput::showReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::newRow("de price") << "de_DE" << 1234.5 << 2 << "1234,50";
    QTest::newRow("de zero") << "de_DE" << 0.0 << 2 << "0,00";
    QTest::newRow("en zero") << "en_US" << 0.0 << 2 << "0.00";
    QTest::newRow("half cent up") << "en_US" << 1.005 << 2 << "1.01";
    QTest::newRow("bulk result") << "de_DE" << 15.19375 << 2 << "15,19";
    QTest::newRow("negative") << "de_DE" << -2.75 << 2 << "-2,75";
    QTest::newRow("no decimals") << "de_DE" << 4.5 << 0 << "5";
    QTest::newRow("as typed") << "de_DE" << 2.125 << -1 << "2,125";
}

void TstNumberInput::showReadsBack()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    const QLocale l(locale);
    QCOMPARE(NumberInput::Show(value, decimals, l), shown);
    QCOMPARE(*NumberInput::Read(shown, l), decimals < 0 ? value : NumberInput::Round(value, decimals));
}

void TstNumberInput::groupedReadsBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::newRow("de") << "de_DE" << 1234567.5 << 2 << "1.234.567,50";
    QTest::newRow("en") << "en_US" << 1234.5 << 2 << "1,234.50";
    QTest::newRow("fr") << "fr_FR" << 1234.5 << 2 << QString(QStringLiteral("1") + QLocale(QStringLiteral("fr_FR")).groupSeparator() + QStringLiteral("234,50"));
    QTest::newRow("negative") << "en_US" << -1234.5 << 2 << "-1,234.50";
    QTest::newRow("small") << "de_DE" << 999.0 << 4 << "999,0000";
    QTest::newRow("C") << "C" << 134.95499999 << 2 << "134.95";
}

// The grouped form (totals, grid amounts) is read back by the same rule.
void TstNumberInput::groupedReadsBack()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    const QLocale l(locale);
    QCOMPARE(NumberInput::ShowGrouped(value, decimals, l), shown);
    QCOMPARE(*NumberInput::Read(shown, l), NumberInput::Round(value, decimals));
}

void TstNumberInput::spinBoxUsesTheRule()
{
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    NumberInput::SpinBox box;
    box.setRange(-99999, 99999);
    box.setDecimals(2);
    box.setValue(0.5);
    QCOMPARE(box.text(), QStringLiteral("0,50"));
    for (const auto& [typed, value] : {std::pair{"1.234,5", 1234.5}, std::pair{"2,75", 2.75}, std::pair{"7", 7.0}}) {
        QLineEdit* edit = box.findChild<QLineEdit*>();
        edit->selectAll();
        edit->insert(QString::fromLatin1(typed));
        box.interpretText();
        QCOMPARE(box.value(), value);
    }
    QString text = QStringLiteral("12a");   // kept as typed, not a number
    int pos = 0;
    QCOMPARE(box.validate(text, pos), QValidator::Intermediate);
    text = QStringLiteral("123.456,7");   // beyond the range: not finished
    QCOMPARE(box.validate(text, pos), QValidator::Intermediate);
}

void TstNumberInput::boxShowsWhatItStores_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    QTest::newRow("de comma") << "de_DE" << "12,50" << "12,50" << true << 12.5;
    QTest::newRow("de dot stays") << "de_DE" << "12.5" << "12.5" << false << 0.0;
    QTest::newRow("de grouped") << "de_DE" << "1.234,5" << "1234,50" << true << 1234.5;
    QTest::newRow("de cents rounded") << "de_DE" << "1,2345" << "1,23" << true << 1.23;
    QTest::newRow("de letter stays") << "de_DE" << "4a,5" << "4a,5" << false << 0.0;
    QTest::newRow("de letter O stays") << "de_DE" << "1O5O,00" << "1O5O,00" << false << 0.0;
    QTest::newRow("de wrong order stays") << "de_DE" << "1,234.50" << "1,234.50" << false << 0.0;
    QTest::newRow("en comma stays") << "en_US" << "12,50" << "12,50" << false << 0.0;
    QTest::newRow("en dot") << "en_US" << "12.5" << "12.50" << true << 12.5;
    QTest::newRow("ch comma") << "de_CH" << "1234,50" << "1234.50" << true << 1234.5;
    QTest::newRow("ch small comma") << "de_CH" << "0,12" << "0.12" << true << 0.12;
    QTest::newRow("ch apostrophe") << "de_CH" << "1'234.5" << "1234.50" << true << 1234.5;
    QTest::newRow("ch letter O stays") << "de_CH" << "1O5O.00" << "1O5O.00" << false << 0.0;
    QTest::newRow("ch two marks stay") << "de_CH" << "1,234.50" << "1,234.50" << false << 0.0;
    QTest::newRow("ch two readings stay") << "de_CH" << "1,234" << "1,234" << false << 0.0;
    QTest::newRow("fr_CH comma") << "fr_CH" << "1234,5" << "1234,50" << true << 1234.5;
    QTest::newRow("gb comma stays") << "en_GB" << "1234,50" << "1234,50" << false << 0.0;
}

void TstNumberInput::boxShowsWhatItStores()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, readable);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));
    QWidget window;
    auto* box = qobject_cast<QLineEdit*>(zk::CreateControl(zk::Ctl::NumericEdit, &window, QStringLiteral("0.00")));
    auto* other = new QLineEdit(&window);
    NumberInput::BindAll(&window);
    QCOMPARE(box->text(), NumberInput::Show(0, 2));
    QVERIFY(!qobject_cast<const NumberInput::Validator*>(other->validator()));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    other->setFocus();  // leaving the box
    QCOMPARE(box->text(), shown);
    const auto got = NumberInput::Value(box);
    QCOMPARE(got.has_value(), readable);
    if (readable)
        QCOMPARE(*got, value);
    // What cannot be read says so, and stops saying so once it is mended.
    QCOMPARE(NumberInput::ShowsNotANumber(box), !readable);
    QCOMPARE(box->toolTip().isEmpty(), readable);
    box->setText(NumberInput::Show(1, 2));
    QVERIFY(!NumberInput::ShowsNotANumber(box));
    QVERIFY(box->toolTip().isEmpty());
}

// A box bound with Shown::AtLeast: typed or filled in, it pads to its
// decimals and keeps every decimal of the value.
void TstNumberInput::atLeastKeepsEveryDecimal_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("de three decimals") << "de_DE" << "0,125" << 0.125 << "0,125";
    QTest::newRow("de four decimals grouped") << "de_DE" << "1.234,5678" << 1234.5678 << "1234,5678";
    QTest::newRow("de padded") << "de_DE" << "12,5" << 12.5 << "12,50";
    QTest::newRow("de whole") << "de_DE" << "3" << 3.0 << "3,00";
    QTest::newRow("de negative") << "de_DE" << "-0,125" << -0.125 << "-0,125";
    QTest::newRow("en three decimals") << "en_US" << "0.125" << 0.125 << "0.125";
    QTest::newRow("fr grouped") << "fr_FR" << "1 234,125" << 1234.125 << "1234,125";
}

void TstNumberInput::atLeastKeepsEveryDecimal()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    NumberInput::Bind(box, 2, NumberInput::Shown::AtLeast);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    other->setFocus();  // leaving the box
    QCOMPARE(box->text(), shown);
    QCOMPARE(*NumberInput::Value(box), value);
    // Filled in from a stored value: the same text.
    NumberInput::SetValue(box, 0);
    NumberInput::SetValue(box, value);
    QCOMPARE(box->text(), shown);
    QCOMPARE(NumberInput::ShowAtLeast(value, 2), shown);
}

// A computed or extreme value in an "at least" box: shown with the shortest
// digits that read back as the very same value (never an exponent), so that
// Return in the untouched box neither changes its text nor moves its value;
// the plain forms of the largest number read back too.
void TstNumberInput::atLeastShowsTheValueExactly_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");   // "": as the locale writes the shortest form
    QTest::newRow("de_AT weight thirds") << "de_AT" << 284.2 / 3 << "94,73333333333333";
    QTest::newRow("en_US sum") << "en_US" << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("de_CH charge") << "de_CH" << 12.5 << "12.50";
    QTest::newRow("fr_FR tiny") << "fr_FR" << 1.25e-9 << "0,00000000125";
    QTest::newRow("de_DE largest") << "de_DE" << std::numeric_limits<double>::max() << "";
    QTest::newRow("en_US smallest") << "en_US" << std::numeric_limits<double>::denorm_min() << "";
    QTest::newRow("en_US lowest") << "en_US" << std::numeric_limits<double>::lowest() << "";
}

void TstNumberInput::atLeastShowsTheValueExactly()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, shown);
    const QLocale l(locale);
    if (shown.isEmpty()) {
        QLocale plain(l);
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        shown = plain.toString(value, 'f', QLocale::FloatingPointShortest);
        if (!shown.contains(l.decimalPoint()))
            shown += l.decimalPoint() + QStringLiteral("00");   // padded to the box's two places
    }
    QCOMPARE(NumberInput::ShowAtLeast(value, 2, l), shown);
    QCOMPARE(NumberInput::Read(shown, l), std::optional<double>(value));
    // Every plain form reads back (the largest number's 15 digits would
    // round past it).
    for (int decimals : {-1, 0, 2}) {
        const QString text = NumberInput::Show(value, decimals, l);
        QVERIFY2(!text.contains(QLatin1Char('e'), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(NumberInput::Read(text, l), qPrintable(text));
        QVERIFY2(NumberInput::Read(NumberInput::ShowGrouped(value, decimals, l), l), qPrintable(text));
    }

    QLocale::setDefault(l);
    QWidget window;
    auto* box = new QLineEdit(&window);
    NumberInput::Bind(box, 2, NumberInput::Shown::AtLeast);
    NumberInput::SetValue(box, value);
    window.show();
    box->setFocus();
    QCOMPARE(box->text(), shown);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), shown);
    QVERIFY(NumberInput::Untouched(box));
    QCOMPARE(NumberInput::Value(box), std::optional<double>(value));
}

// While typing, only what no further digits can make a number is refused.
void TstNumberInput::mayBecomeNumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("may");
    QTest::newRow("ch two readings") << "de_CH" << "1,500" << true;
    QTest::newRow("ch sign") << "de_CH" << "-" << true;
    QTest::newRow("ch apostrophe waits") << "de_CH" << "1'" << true;
    QTest::newRow("ch group half typed") << "de_CH" << "1'23" << true;
    QTest::newRow("ch decimal mark waits") << "de_CH" << "," << true;
    QTest::newRow("ch blank") << "de_CH" << " " << true;
    QTest::newRow("ch letter") << "de_CH" << "12a" << false;
    QTest::newRow("ch exponent") << "de_CH" << "1e" << false;
    QTest::newRow("ch two commas") << "de_CH" << "1,2,3" << false;
    QTest::newRow("ch group after decimals") << "de_CH" << "1.5'" << false;
    QTest::newRow("de group waits") << "de_DE" << "1." << true;
    QTest::newRow("de lone point") << "de_DE" << "." << false;
    QTest::newRow("de long group") << "de_DE" << "1.2345" << false;
    QTest::newRow("en comma waits") << "en_US" << "1,23" << true;
}

void TstNumberInput::mayBecomeNumber()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, may);
    QCOMPARE(NumberInput::MayBecomeNumber(text, QLocale(locale)), may);
}

// A number written with a point where the desktop's decimal mark is another
// is refused with the window's sentence and one naming the desktop's mark.
void TstNumberInput::refusalNamesTheDecimalMark_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("added");   // after the window's sentence, "" nothing
    QTest::newRow("de point") << "de_DE" << "1.5" << " The decimal mark here is \",\"; please type 1,5.";
    QTest::newRow("de point, cents") << "de_DE" << " 12.50 " << " The decimal mark here is \",\"; please type 12,50.";
    QTest::newRow("de comma grouped") << "de_DE" << "1,234.5" << " The decimal mark here is \",\"; please type 1234,5.";
    QTest::newRow("fr point") << "fr_FR" << "0.25" << " The decimal mark here is \",\"; please type 0,25.";
    QTest::newRow("de two points") << "de_DE" << "1.2.3" << "";
    QTest::newRow("de letters") << "de_DE" << "1.5a" << "";
    QTest::newRow("ch point is the mark") << "de_CH" << "1.5a" << "";
    QTest::newRow("en comma") << "en_US" << "1,5" << "";
}

void TstNumberInput::refusalNamesTheDecimalMark()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, added);
    const QString own = QStringLiteral("Fill the price.");
    QCOMPARE(NumberInput::Refusal(text, own, QLocale(locale)), own + added);
}

// A lone mark followed by exactly three digits that reads both as a decimal
// and as a grouping mark is refused with a sentence naming both readings, in
// the forms that read one way; the box's tip says the same.
void TstNumberInput::twoReadingsAreNamed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sentence");   // "": the text reads one way or none
    const QString ch = QStringLiteral("\"1,234\" could be read as 1.234 or as 1234; please type the one you mean.");
    QTest::newRow("de_CH comma") << "de_CH" << "1,234" << ch;
    QTest::newRow("de_CH comma, blanks") << "de_CH" << " 1,234 " << ch;
    QTest::newRow("de_CH negative")
        << "de_CH" << "-1,234" << "\"-1,234\" could be read as -1.234 or as -1234; please type the one you mean.";
    QTest::newRow("de_CH four decimals") << "de_CH" << "1,2345" << "";
    QTest::newRow("de_CH leading zero") << "de_CH" << "0,123" << "";
    QTest::newRow("de_CH letters") << "de_CH" << "1,23a" << "";
    QTest::newRow("de_DE comma") << "de_DE" << "1,234" << "";
    QTest::newRow("de_DE point") << "de_DE" << "1.234" << "";
    QTest::newRow("en_US comma") << "en_US" << "1,234" << "";
    QTest::newRow("en_US point") << "en_US" << "1.234" << "";
}

void TstNumberInput::twoReadingsAreNamed()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, sentence);
    const QLocale l(locale);
    QCOMPARE(NumberInput::TwoReadings(text, l), sentence);
    QCOMPARE(NumberInput::LeadingTwoReadings(text + QStringLiteral(" cm"), l), sentence);
    // A window's refusal: the readings where there are two, its own sentence otherwise.
    const QString own = QStringLiteral("Fill the price.");
    QCOMPARE(NumberInput::Refusal(text, own, l), sentence.isEmpty() ? own : sentence);
    QCOMPARE(NumberInput::Refusal(QStringLiteral("1a"), own, l), own);
    if (sentence.isEmpty())
        return;
    QVERIFY(!NumberInput::Read(text, l));
    QVERIFY(!NumberInput::LeadingNumber(text + QStringLiteral(" cm"), l));
    QLocale::setDefault(l);
    QLineEdit box;
    NumberInput::Bind(&box, 2);
    box.setText(text);
    QVERIFY(NumberInput::ShowsNotANumber(&box));
    QCOMPARE(box.toolTip(), sentence);
    box.setText(QStringLiteral("1a"));
    QCOMPARE(box.toolTip(), QStringLiteral("Not a number"));
}

// Under a real desktop process (LC_ALL and LANG as a session sets them), the
// program's own locale reads what that desktop's users type.
void TstNumberInput::desktopProcessReadsItsOwnForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("readings");   // the two readings named, "": none
    QTest::newRow("de_CH comma") << "de_CH.UTF-8" << "1234,50" << "1234.5" << "";
    QTest::newRow("de_CH apostrophe") << "de_CH.UTF-8" << "1'234.50" << "1234.5" << "";
    QTest::newRow("de_CH letter O") << "de_CH.UTF-8" << "1O5O.00" << "none" << "";
    QTest::newRow("de_CH lone comma") << "de_CH.UTF-8" << "1,234" << "none" << "1.234 or as 1234";
    QTest::newRow("fr_CH") << "fr_CH.UTF-8" << "1234,50" << "1234.5" << "";
    // (The C library's decimal mark of fr_CH is a point, Qt's a comma.)
    QTest::newRow("fr_CH point") << "fr_CH.UTF-8" << "1234.50" << "1234.5" << "";
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "1.234,50" << "1234.5" << "";
    QTest::newRow("de_DE point") << "de_DE.UTF-8" << "12.50" << "none" << "";
    // The C library groups de_AT with a point, Qt with a no-break space.
    QTest::newRow("de_AT grouped") << "de_AT.UTF-8" << "1.234,50" << "1234.5" << "";
    QTest::newRow("de_AT point") << "de_AT.UTF-8" << "1.234" << "1234" << "";
    QTest::newRow("de_AT space") << "de_AT.UTF-8" << "1 234,50" << "1234.5" << "";
    QTest::newRow("de_AT comma") << "de_AT.UTF-8" << "1,5" << "1.5" << "";
    QTest::newRow("de_AT point as decimal") << "de_AT.UTF-8" << "12.50" << "none" << "";
    QTest::newRow("fr_FR point") << "fr_FR.UTF-8" << "1234.50" << "none" << "";
    QTest::newRow("en_GB comma") << "en_GB.UTF-8" << "1234,50" << "none" << "";
}

void TstNumberInput::desktopProcessReadsItsOwnForms()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, readings);
    const LocaleChildResult r = RunUnderLocale(locale, {typed});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> lines = ChildLines(r.out);
    QCOMPARE(lines.value(QStringLiteral("locale")), locale.section(QLatin1Char('.'), 0, 0));
    QCOMPARE(lines.value(QStringLiteral("value")), expected);
    QCOMPARE(lines.value(QStringLiteral("tip")),
             readings.isEmpty() ? expected == QLatin1String("none") ? QStringLiteral("Not a number") : QString()
                                : QStringLiteral("\"%1\" could be read as %2; please type the one you mean.").arg(typed, readings));
}

// A number is shown in the box's plain form, never with an exponent, and the
// shown text reads back to the value: a tiny or huge value typed or stored
// (",00003000000002222" on de_AT) is shown so that the box takes it again.
void TstNumberInput::shownWithoutExponent_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");   // by Show with the value's own decimals
    QTest::addColumn<QString>("typed");   // as a user types it ("" : shown)
    QTest::newRow("de_AT tiny typed") << "de_AT" << 3.000000002222e-05 << "0,00003000000002222"
                                      << ",00003000000002222";
    QTest::newRow("de_AT five millionths") << "de_AT" << 0.00005 << "0,00005" << "";
    QTest::newRow("de_AT negative tiny") << "de_AT" << -0.00005 << "-0,00005" << "-0,00005";
    QTest::newRow("de_CH tiny") << "de_CH" << 1.25e-7 << "0.000000125" << "0,000000125";
    QTest::newRow("de_CH huge") << "de_CH" << 1.5e20 << "150000000000000000000"
                                << "150’000’000’000’000’000’000";
    QTest::newRow("fr_FR tiny") << "fr_FR" << 0.0001 << "0,0001" << "";
    QTest::newRow("en_US tiny") << "en_US" << 0.00005 << "0.00005" << ".00005";
    QTest::newRow("en_US huge") << "en_US" << 1.2345e21 << "1234500000000000000000" << "";
    QTest::newRow("en_US sixteen digits") << "en_US" << 1234567890123450.0 << "1234567890123450" << "1,234,567,890,123,450";
    QTest::newRow("en_US huge negative") << "en_US" << -9.87654321012345e18 << "-9876543210123450000" << "";
    QTest::newRow("C tiny") << "C" << 1.5e-10 << "0.00000000015" << "";
    QTest::newRow("C ordinary") << "C" << 2.125 << "2.125" << "";
}

void TstNumberInput::shownWithoutExponent()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    const QLocale l(locale);
    if (!typed.isEmpty())
        QCOMPARE(NumberInput::Read(typed, l), std::optional<double>(value));
    QCOMPARE(NumberInput::Show(value, -1, l), shown);
    QCOMPARE(NumberInput::Read(shown, l), std::optional<double>(value));
    // Rounded to cents: the shown text reads as the rounded value.
    const QString cents = NumberInput::Show(value, 2, l);
    QVERIFY2(!cents.contains(QLatin1Char('e'), Qt::CaseInsensitive), qPrintable(cents));
    QCOMPARE(NumberInput::Read(cents, l), std::optional<double>(NumberInput::Round(value, 2)));
    // A box of at least two decimals shows the same digits (padded).
    const QString atLeast = NumberInput::ShowAtLeast(value, 2, l);
    QVERIFY2(!atLeast.contains(QLatin1Char('e'), Qt::CaseInsensitive), qPrintable(atLeast));
    QCOMPARE(NumberInput::Read(atLeast, l), std::optional<double>(value));
    // The grouped form has no exponent either and reads back.
    const QString grouped = NumberInput::ShowGrouped(value, -1, l);
    QVERIFY2(!grouped.contains(QLatin1Char('e'), Qt::CaseInsensitive), qPrintable(grouped));
    QCOMPARE(NumberInput::Read(grouped, l), std::optional<double>(value));

    // Typed into a box that keeps the typed decimals and left: shown so that
    // the box reads it, not as "not a number".
    QLocale::setDefault(l);
    for (const NumberInput::Shown kind : {NumberInput::Shown::Rounded, NumberInput::Shown::AtLeast}) {
        QWidget window;
        auto* box = new QLineEdit(&window);
        auto* other = new QLineEdit(&window);
        NumberInput::Bind(box, kind == NumberInput::Shown::AtLeast ? 2 : -1, kind);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        box->insert(typed.isEmpty() ? shown : typed);
        other->setFocus();   // leaving the box
        QCOMPARE(box->text(), kind == NumberInput::Shown::AtLeast ? atLeast : shown);
        QVERIFY(!NumberInput::ShowsNotANumber(box));
        QCOMPARE(NumberInput::Value(box), std::optional<double>(value));
    }
}

// A box showing a stored value with fewer decimals than it has gives the
// stored value back while nobody types in it (an OK without an edit writes
// what was stored); anything typed, even the shown text itself, is read as
// typed. The same for a grid cell's editor.
void TstNumberInput::untouchedBoxGivesBackItsValue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("shownValue");   // what the shown text reads as
    QTest::newRow("C three decimals") << "C" << 105.575 << "105.58" << 105.58;
    QTest::newRow("de_AT three decimals") << "de_AT" << 105.575 << "105,58" << 105.58;
    QTest::newRow("de_CH three decimals") << "de_CH" << 1234.5678 << "1234.57" << 1234.57;
    QTest::newRow("fr_FR half cent") << "fr_FR" << 0.005 << "0,01" << 0.01;
    QTest::newRow("en_US tiny to zero") << "en_US" << 0.004 << "0.00" << 0.0;
    QTest::newRow("de_DE negative") << "de_DE" << -2.345 << "-2,35" << -2.35;
}

void TstNumberInput::untouchedBoxGivesBackItsValue()
{
    QFETCH(QString, locale);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(double, shownValue);
    QLocale::setDefault(QLocale(locale));
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    NumberInput::Bind(box, 2);
    box->setText(QStringLiteral("abc"));   // shown as no number before it is filled
    QVERIFY(NumberInput::ShowsNotANumber(box));
    NumberInput::SetValue(box, stored);
    QCOMPARE(box->text(), shown);
    QVERIFY(!NumberInput::ShowsNotANumber(box));
    QVERIFY(NumberInput::Untouched(box));
    QCOMPARE(NumberInput::Value(box), std::optional<double>(stored));
    // Entered and left without typing: still the stored value.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    other->setFocus();
    QCOMPARE(box->text(), shown);
    QCOMPARE(NumberInput::Value(box), std::optional<double>(stored));
    // The shown text typed again is the typed number.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, shown);
    other->setFocus();
    QVERIFY(!NumberInput::Untouched(box));
    QCOMPARE(NumberInput::Value(box), std::optional<double>(shownValue));
    // A text set otherwise and then the shown text again: read as it stands.
    NumberInput::SetValue(box, stored);
    box->setText(QStringLiteral("7"));
    box->setText(shown);
    QCOMPARE(NumberInput::Value(box), std::optional<double>(shownValue));
    // Given to another value, the box gives that one.
    NumberInput::SetValue(box, stored);
    NumberInput::SetValue(box, 1, 2);
    QCOMPARE(NumberInput::Value(box), std::optional<double>(1));

    // A grid cell's editor of two decimals: committed untouched, the cell
    // keeps its value; typed, it takes the typed number.
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), stored, Qt::EditRole);
    NumberInput::Delegate delegate(nullptr, 2);
    QStyleOptionViewItem option;
    for (const bool typed : {false, true}) {
        std::unique_ptr<QWidget> editor(delegate.createEditor(&window, option, model.index(0, 0)));
        auto* cell = qobject_cast<QLineEdit*>(editor.get());
        QVERIFY(cell);
        delegate.setEditorData(cell, model.index(0, 0));
        QCOMPARE(cell->text(), shown);
        if (typed) {
            cell->selectAll();
            QTest::keyClicks(cell, shown);
        }
        delegate.setModelData(cell, &model, model.index(0, 0));
        QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toDouble(), typed ? shownValue : stored);
    }
}

// The child: a bound box of the desktop's locale given the typed text.
static int RunScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = LocaleChildArguments();
    if (args.isEmpty())
        return 2;
    QLineEdit box;
    NumberInput::Bind(&box, 2);
    box.setText(args.first());
    const std::optional<double> value = NumberInput::Value(&box);
    if (value.has_value() == NumberInput::ShowsNotANumber(&box))
        return 3;
    std::printf("locale=%s\n", qPrintable(QLocale().name()));
    std::printf("value=%s\n", value ? qPrintable(QString::number(*value, 'g', 15)) : "none");
    std::printf("tip=%s\n", box.toolTip().toUtf8().constData());
    return 0;
}

int main(int argc, char** argv)
{
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QApplication app(argc, argv);
    TstNumberInput test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_numberinput.moc"
