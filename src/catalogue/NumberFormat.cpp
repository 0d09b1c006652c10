/*
 * Turns numbers and dates into text by a pattern, and rounds numbers with the digit routine that
 * formatting uses, so the two agree. Format replaces a named pattern by a real one, takes its
 * parsed first section from a small per-thread cache, rounds the value to decimal digits, picks a
 * section by the rounded result and joins prefix, digits and suffix. The date forms scan their
 * pattern in one pass, with one flag to tell minutes from months. The locale enters through Marks
 * for numbers and through QLocale's names for dates.
 */
#include "catalogue/NumberFormat.h"

#include "core/NumberInput.h"
#include "platform/Database.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace NumberFormat {

namespace {

// The decimal digits of |value| rounded half away from zero to `decimals`
// places, taken from the value's 15 significant digits.
struct Digits {
    QString integer;   // no leading zeros ("" for values below 1)
    QString fraction;  // exactly `decimals` digits
    // An empty integer part counts as zero, so 0.004 at two decimals ("" and "00") is zero here
    // although the value itself is not.
    bool isZero() const
    {
        for (QChar c : integer)
            if (c != QLatin1Char('0'))
                return false;
        for (QChar c : fraction)
            if (c != QLatin1Char('0'))
                return false;
        return true;
    }
};

// The digits of |value| rounded half away from zero to `decimals` places, as
// one byte string with the decimal point after `point` digits (the integer
// part may start with zeros). Non-finite values give zero.
struct RoundedBytes {
    QByteArray digits;
    // At least 1: a value below 1 keeps a leading zero here, which roundedDigits strips.
    int point = 1;
};

// Prints 15 significant digits, lays them out without exponent and rounds the text. 2.675 at two
// decimals prints as 2.67500000000000e+00, so the digits are 267500000000000 with point 1; the
// first dropped digit is 5 and 267 becomes 268, read as 2.68. The double itself lies a little
// below 2.675, so rounding its exact value would give 2.67.
RoundedBytes roundedBytes(double value, int decimals)
{
    RoundedBytes out;
    decimals = std::max(0, decimals);
    const double a = std::fabs(value);
    if (!std::isfinite(a)) {
        out.digits = QByteArray(1 + decimals, '0');
        return out;
    }
    // d.dddddddddddddde+XX: 15 significant digits.
    const QByteArray e = QByteArray::number(a, 'e', 14);
    const qsizetype ePos = e.indexOf('e');
    // atoi reads the exponent with its sign. 1234.5 prints with e+03, so its point stands after 3
    // + 1 = 4 digits.
    const int exponent = std::atoi(e.constData() + ePos + 1);
    QByteArray& digits = out.digits;
    int point = exponent + 1;
    // Negative exponents need their zeros written out, one of them as the integer part: 0.05 has
    // exponent -2, so point is -1, two zeros go in front and point becomes 1.
    if (point <= 0) {
        digits = QByteArray(-point + 1, '0');
        point = 1;
    }
    digits += e.left(1) + e.mid(2, ePos - 2);
    // Pads one digit beyond those kept, so that digits[keep] exists for large values and for many
    // decimals.
    if (digits.size() < point + decimals + 1)
        digits += QByteArray(point + decimals + 1 - int(digits.size()), '0');
    // Round at the first dropped digit.
    const int keep = point + decimals;
    const bool up = digits[keep] >= '5';
    digits.truncate(keep);
    // The carry runs left over nines. 9.99 at one decimal keeps 99, which turns into 00; the 1 put
    // in front makes 100 and moves the point to 2, giving 10.0.
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.prepend('1');
            ++point;
        }
    }
    out.point = point;
    return out;
}

Digits roundedDigits(double value, int decimals)
{
    const RoundedBytes r = roundedBytes(value, decimals);
    Digits out;
    // Non-finite values keep a written 0, where a finite zero has an empty integer part: under
    // "#,##.00" infinity gives "0.00" and 0 gives ".00".
    if (!std::isfinite(value)) {
        out.integer = QStringLiteral("0");
        out.fraction = QString::fromLatin1(r.digits.constData() + r.point, r.digits.size() - r.point);
        return out;
    }
    // Without its leading zeros the integer part of 0.5 is empty, and the pattern alone decides
    // whether a 0 is shown before the point.
    int start = 0;
    while (start < r.point && r.digits[start] == '0')
        ++start;
    out.integer = QString::fromLatin1(r.digits.constData() + start, r.point - start);
    out.fraction = QString::fromLatin1(r.digits.constData() + r.point, r.digits.size() - r.point);
    return out;
}

// Cuts at semicolons that are neither quoted nor escaped. Quotes and backslashes stay in the
// pieces because parseSection still needs them to tell literals from placeholders. The list has at
// least one entry, even for an empty pattern, and parsed relies on that.
QStringList splitSections(const QString& pattern)
{
    QStringList sections;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            cur += c;
        } else if (!quoted && c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
        } else if (!quoted && c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

// Literal text on both sides of one number, and the rules for its digits. The literals are held
// without their quotes and backslashes.
struct Section {
    QString prefix, suffix;
    int minInteger = 0;     // forced integer digits
    int decimals = 0;       // decimal placeholders
    int minDecimals = 0;    // forced decimals ('0' placeholders up to the last one)
    bool grouping = false;
    bool hasDigits = false; // any placeholder at all
};

// Moves from Before through Number to After and never back. "(##,##0.00)" gives prefix "(", suffix
// ")", grouping, one forced integer digit and two forced decimals.
Section parseSection(const QString& s)
{
    Section sec;
    enum { Before, Number, After } where = Before;
    bool afterPoint = false;
    int intZerosFrom = -1, intCount = 0;
    bool sawPlaceholder = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        QString literal;
        bool isLiteral = false;
        if (c == QLatin1Char('"')) {
            // A quote that is not closed takes the rest of the section as literal text.
            int j = i + 1;
            while (j < s.size() && s[j] != QLatin1Char('"'))
                literal += s[j++];
            i = j;
            isLiteral = true;
        } else if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            literal = s[++i];
            isLiteral = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (where == After) {
                // Placeholders after trailing text: treat as literal text.
                literal = c;
                isLiteral = true;
            } else {
                where = Number;
                sawPlaceholder = true;
                if (afterPoint) {
                    ++sec.decimals;
                    if (c == QLatin1Char('0'))
                        sec.minDecimals = sec.decimals;
                } else {
                    ++intCount;
                    if (c == QLatin1Char('0') && intZerosFrom < 0)
                        intZerosFrom = intCount;
                }
            }
        } else if (c == QLatin1Char('.') && where != After && !afterPoint) {
            where = Number;
            afterPoint = true;
        } else if (c == QLatin1Char(',') && where == Number && !afterPoint) {
            // Only the presence of a comma counts, not its place. Before the first placeholder or
            // after the point a comma is literal text.
            sec.grouping = true;
        } else {
            literal = c;
            isLiteral = true;
        }
        if (isLiteral) {
            // Any literal after the number has begun ends it, so the digits cannot be split by
            // text.
            if (where == Before)
                sec.prefix += literal;
            else {
                where = After;
                sec.suffix += literal;
            }
        }
    }
    sec.hasDigits = sawPlaceholder || afterPoint;
    // Integer places are forced from the first 0 onwards: "##,##0" has it as place 5 of 5 and
    // forces one digit, "0##" forces three.
    if (intZerosFrom > 0)
        sec.minInteger = intCount - intZerosFrom + 1;
    return sec;
}

// Counts in threes from the right, whatever the pattern's comma spacing: with 7 digits the marks
// fall before indexes 1 and 4, so 1234567 becomes 1,234,567.
QString group(const QString& digits, const QString& mark)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += mark;
        out += digits[i];
    }
    return out;
}

// `d`: the value's digits rounded to sec.decimals.
QString formatDigits(const Digits& d, const Section& sec, const Marks& marks)
{
    // A section without placeholders shows its text alone and drops the number.
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;
    QString integer = d.integer;
    if (integer.size() < sec.minInteger)
        integer = QString(sec.minInteger - int(integer.size()), QLatin1Char('0')) + integer;
    // Grouping comes after the padding so that forced zeros are grouped too: 12 under "0,000"
    // becomes 0012 and then 0,012.
    if (sec.grouping)
        integer = group(integer, marks.group);
    QString fraction = d.fraction;
    // Optional decimals lose their trailing zeros: 1.5 under "0.0##" has the fraction 500 and
    // shows 1.5, while 1 under "0.##" shows no decimal mark.
    while (fraction.size() > sec.minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = sec.prefix + integer;
    if (!fraction.isEmpty() || sec.minDecimals > 0)
        out += marks.decimal + fraction;
    return out + sec.suffix;
}

// Rounds anew for a later section, which may ask for another number of decimals than the first.
QString formatWith(double absValue, const Section& sec, const Marks& marks)
{
    return formatDigits(roundedDigits(absValue, sec.decimals), sec, marks);
}

// A pattern split into its sections and the first one parsed; the last
// few patterns used on the thread are kept (prices are formatted many at a
// time, as a detail text does, in two patterns by turns).
struct ParsedPattern {
    QString pattern;
    QStringList sections;
    Section first;
};

// The returned reference holds until a later call on the same thread reuses its slot. Once all
// slots are filled they are replaced in the order they were filled; finding a pattern again does
// not renew it.
const ParsedPattern& parsed(const QString& pattern)
{
    constexpr int kKept = 4;
    thread_local ParsedPattern kept[kKept];
    thread_local int filled = 0;
    thread_local int oldest = 0;
    for (int i = 0; i < filled; ++i)
        if (kept[i].pattern == pattern)
            return kept[i];
    const int slot = filled < kKept ? filled++ : std::exchange(oldest, (oldest + 1) % kKept);
    ParsedPattern& entry = kept[slot];
    entry.pattern = pattern;
    entry.sections = splitSections(pattern);
    entry.first = parseSection(entry.sections[0]);
    return entry;
}

}  // namespace

Marks::Marks(const QLocale& locale)
    : group(locale.groupSeparator())
    , decimal(locale.decimalPoint())
{
    // Without a mark the integer and decimal digits would run together.
    if (decimal.isEmpty())
        decimal = QStringLiteral(".");
}

QString Format(double value, const QString& pattern, const QLocale& locale)
{
    return Format(value, pattern, Marks(locale));
}

QString Format(double value, const QString& pattern, const Marks& marks)
{
    QString p = pattern;
    // Named patterns are resolved before the lookup, since parsed would take their letters as
    // literal text.
    if (p.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        p = QStringLiteral("#,##0.00");
    else if (p.compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0)
        p = QStringLiteral("0.00");
    else if (p.isEmpty() || p.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return General(value, marks);

    const ParsedPattern& pp = parsed(p);
    const QStringList sections = pp.sections;
    const Section first = pp.first;
    // The sign is judged after rounding: -0.004 under "#,##.00;-#,##.00" counts as zero and shows
    // ".00" without a minus.
    const Digits rounded = roundedDigits(value, first.decimals);   // of |value|
    const bool zero = rounded.isZero();
    const bool negative = value < 0 && !zero;
    if (zero && sections.size() >= 3)
        return formatWith(0, parseSection(sections[2]), marks);
    // The second section gets the absolute value and brings its own sign: -1234.5 under
    // "##,##0.00;(##,##0.00)" gives (1,234.50). If it is empty, the first section is used with a
    // minus.
    if (negative && sections.size() >= 2 && !sections[1].isEmpty())
        return formatWith(std::fabs(value), parseSection(sections[1]), marks);
    // For a negative value the prefix is then split off again: -5 under "$0.00" has the body
    // "$5.00" and becomes "$-5.00".
    const QString body = formatDigits(rounded, first, marks);
    if (!negative)
        return body;
    // One section: the minus sign goes before the digits, after a literal prefix.
    return first.prefix + QLatin1Char('-') + body.mid(first.prefix.size());
}

// Works on the absolute value and restores the sign at the end, so halves move away from zero on
// both sides: -2.675 at two decimals gives -2.68. Non-finite values give 0.
double Round(double value, int decimals)
{
    // Prices are rounded by the ten thousand in bulk commands: the digits are
    // read back without a detour through QString.
    RoundedBytes r = roundedBytes(value, decimals);
    if (r.digits.size() > r.point)
        r.digits.insert(r.point, '.');
    double result = 0;
    std::from_chars(r.digits.constData(), r.digits.constData() + r.digits.size(), result);   // C form, any locale
    return value < 0 ? -result : result;
}

double LeadingNumber(const QString& text)
{
    return zk::JetVal(text);
}

QString General(double value, const QLocale& locale)
{
    // Zero needs no marks, so the locale lookup is saved.
    if (value == 0)
        return QStringLiteral("0");
    return General(value, Marks(locale));
}

QString General(double value, const Marks& marks)
{
    // Also catches negative zero, which is shown without a sign.
    if (value == 0)
        return QStringLiteral("0");
    // The point form, then the locale's decimal mark (the form has no grouping).
    QString text = QString::number(value, 'g', 15);
    const QString& decimal = marks.decimal;
    if (decimal != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimal);
    return text;
}

QString Stored(const QVariant& value, const QLocale& locale)
{
    // Checked before Marks is built, so a blank value costs no locale lookup.
    if (value.isNull() || !value.isValid())
        return QString();
    return Stored(value, Marks(locale));
}

QString Stored(const QVariant& value, const Marks& marks)
{
    if (value.isNull() || !value.isValid())
        return QString();
    const QString text = value.toString();
    // Ordinary text leaves here unchanged, so its full stops and commas are not taken for number
    // marks.
    if (!NumberInput::HoldsNumber(value) && !NumberInput::ReadStored(text))
        return text;
    // The stored digits kept, each mark written as the locale writes it.
    QString out;
    // One pass over the characters keeps the two marks apart: "1,234.5" becomes "1.234,5" under
    // de_DE, where two replacements in turn would also change the marks just written.
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            out += marks.decimal;
        else if (c == QLatin1Char(','))
            out += marks.group;
        else
            out += c;
    }
    return out;
}

namespace {

// The run of `c` (compared without case) at `at`.
int runLength(const QString& pattern, int at, QChar c)
{
    // `c` must be lower case, as only the pattern's side is lowered here.
    int n = 0;
    while (at + n < pattern.size() && pattern[at + n].toLower() == c)
        ++n;
    return n;
}

// Pads but never cuts: 5 at width 2 gives "05", 14 at width 1 gives "14".
QString digits(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

}  // namespace

namespace {

// An abbreviation that ends with its own full stop ("dec.", "déc.") loses it
// where the pattern puts a mark right after it ("dd-mmm-yy", "dd mmm,yyyy"):
// "18-dec-26", not "18-dec.-26".
QString abbreviationBefore(const QString& abbreviation, const QString& pattern, int next)
{
    // `next` is the index just after the month's run. At the end of the pattern, or before a
    // blank, letter or digit, the full stop stays.
    if (!abbreviation.endsWith(QLatin1Char('.')) || next >= pattern.size())
        return abbreviation;
    const QChar after = pattern.at(next);
    if (after.isLetterOrNumber() || after.isSpace())
        return abbreviation;
    return abbreviation.chopped(1);
}

}  // namespace

QString MonthAbbreviation(int month, const QLocale& locale)
{
    return locale.standaloneMonthName(month, QLocale::ShortFormat);
}

QString FormatDate(const QDate& date, const QString& pattern, const QLocale& locale)
{
    // A bare date counts as midnight, so hour and minute placeholders show zeros.
    return FormatDate(QDateTime(date, QTime(0, 0)), pattern, locale);
}

// Takes the pattern run by run, a run being one letter repeated in either case. There is no
// quoting or escaping: d, m, y, h, n and s inside a word are read as placeholders.
QString FormatDate(const QDateTime& when, const QString& pattern, const QLocale& locale)
{
    const QDate date = when.date();
    if (!date.isValid())
        return QString();
    const QTime time = when.time().isValid() ? when.time() : QTime(0, 0);
    const QString amPm = QStringLiteral("am/pm");
    // Looked up ahead because the hour usually stands before the AM/PM that changes it.
    const bool twelveHours = pattern.contains(amPm, Qt::CaseInsensitive);
    QString out;
    bool afterHour = false;   // "m" right after an hour means minutes
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        // Must come before the run handling, which would otherwise read the m in "AM/PM" as a
        // month or minutes.
        if (c == QLatin1Char('a') && pattern.mid(i, amPm.size()).compare(amPm, Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += int(amPm.size());
            continue;
        }
        const int n = runLength(pattern, i, c);
        bool hour = false;
        if (c == QLatin1Char('d')) {
            if (n <= 2)
                out += digits(date.day(), n);
            else
                out += locale.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (c == QLatin1Char('m')) {
            // In "hh:mm dd/mm" the colon leaves the flag set, so the first mm is minutes; that
            // letter run clears it and the second mm is the month. 9 March at 14:05 gives "14:05
            // 09/03".
            if (afterHour && n <= 2)
                out += digits(time.minute(), n);
            else if (n <= 2)
                out += digits(date.month(), n);
            else if (n == 3)
                out += abbreviationBefore(MonthAbbreviation(date.month(), locale), pattern, i + n);
            else
                out += locale.standaloneMonthName(date.month(), QLocale::LongFormat);
        } else if (c == QLatin1Char('y')) {
            // Adding 100 keeps the two digits from going negative for years before 1; 2005 gives
            // 05.
            out += n <= 2 ? digits(((date.year() % 100) + 100) % 100, 2) : digits(date.year(), 4);
        } else if (c == QLatin1Char('h')) {
            int h = time.hour();
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelveHours)
                h = h % 12 == 0 ? 12 : h % 12;
            out += digits(h, qMin(n, 2));
            hour = true;
        } else if (c == QLatin1Char('n')) {
            out += digits(time.minute(), qMin(n, 2));
        } else if (c == QLatin1Char('s')) {
            out += digits(time.second(), qMin(n, 2));
        } else {
            out += pattern.mid(i, n);
        }
        // Separators between an hour and its minutes keep the hour in view.
        if (hour)
            afterHour = true;
        else if (c.isLetter())
            afterHour = false;
        i += n;
    }
    return out;
}

QString MediumDate(const QDate& date, const QLocale& locale)
{
    return FormatDate(date, QStringLiteral("dd-mmm-yy"), locale);
}

QString DayMonthYear(const QDate& date, const QLocale& locale)
{
    return FormatDate(date, QStringLiteral("dd-mmm-yyyy"), locale);
}

QString DayMonthCommaYear(const QDate& date, const QLocale& locale)
{
    return FormatDate(date, QStringLiteral("dd-mmm,yyyy"), locale);
}

// The time follows Qt's own format letters, not the pattern rules of FormatDate.
QString WeekdayAndTime(const QDateTime& when, const QLocale& locale)
{
    if (!when.isValid())
        return QString();
    // The locale's long time form has the seconds; its zone ("t") is dropped.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The blank before the zone stays behind and is trimmed below: "h:mm:ss AP t" ends up as
    // "h:mm:ss AP".
    format.remove(QLatin1Char('t'));
    return locale.dayName(when.date().dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(when.time(), format.trimmed());
}

}  // namespace NumberFormat
