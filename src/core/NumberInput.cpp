#include "core/NumberInput.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>

#include <cmath>

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace NumberInput {

namespace {

// The locale's marks as single characters (Qt 6 returns strings).
QChar firstChar(const QString& s, QChar fallback)
{
    return s.isEmpty() ? fallback : s.at(0);
}

bool isSpaceMark(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The typewriter apostrophe and the marks that look like it: where the
// locale groups with one of them (the typographic U+2019 of the Swiss
// desktops), the one a keyboard types stands for it.
bool isApostropheMark(QChar c)
{
    switch (c.unicode()) {
    case 0x0027:   // '
    case 0x2018:   // left single quotation mark
    case 0x2019:   // right single quotation mark
    case 0x02BC:   // modifier letter apostrophe
    case 0x2032:   // prime
        return true;
    default:
        return false;
    }
}

// The marks the C library gives the desktop's own locale (LC_NUMERIC as the
// session sets it): programs of the desktop that do not use Qt's data write
// numbers with these. Null characters when the locale cannot be had or has
// no grouping mark.
struct LibraryMarks {
    QChar decimal;
    QChar group;
};

QChar libraryMark(const char* text)
{
    if (!text || !*text)
        return QChar();
    QString s = QString::fromUtf8(text);
    if (s.contains(QChar::ReplacementCharacter))
        s = QString::fromLatin1(text);
    return s.size() == 1 ? s.at(0) : QChar();
}

const LibraryMarks& desktopLibraryMarks()
{
    static const LibraryMarks marks = [] {
        LibraryMarks m;
        locale_t own = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
        if (own == locale_t(0))
            return m;
        m.decimal = libraryMark(nl_langinfo_l(RADIXCHAR, own));
        m.group = libraryMark(nl_langinfo_l(THOUSEP, own));
        freelocale(own);
        return m;
    }();
    return marks;
}

struct Marks {
    QChar decimal;   // Qt's, as numbers are shown
    QChar group;     // Qt's, as numbers are shown grouped
    // Every decimal and grouping mark read: Qt's and, for the desktop's own
    // locale, the C library's.
    QList<QChar> decimals;
    QList<QChar> groups;
    // A further decimal mark taken where the desktop has none of its own
    // that a keyboard types as readily: "," where the desktop writes "." and
    // does not group with "," (the Swiss desktops: "1234,50"), "." where the
    // decimal mark is neither "." nor ","; none (a null character) otherwise.
    // On a desktop whose decimal mark is a comma a point is never a decimal
    // mark.
    QChar otherDecimal;
    explicit Marks(const QLocale& locale)
        : decimal(firstChar(locale.decimalPoint(), QLatin1Char('.')))
        , group(firstChar(locale.groupSeparator(), QLatin1Char(',')))
        , decimals{decimal}
        , groups{group}
    {
        if (locale.name() == QLocale::system().name()) {
            const LibraryMarks& own = desktopLibraryMarks();
            if (!own.decimal.isNull() && !decimals.contains(own.decimal))
                decimals.append(own.decimal);
            if (!own.group.isNull() && !groups.contains(own.group))
                groups.append(own.group);
        }
        const QChar point = QLatin1Char('.'), comma = QLatin1Char(',');
        if (!decimals.contains(point) && !decimals.contains(comma))
            otherDecimal = point;
        else if (decimals.contains(point) && !decimals.contains(comma) && !groups.contains(comma))
            otherDecimal = comma;
    }
    bool isDecimal(QChar c) const { return decimals.contains(c) || (!otherDecimal.isNull() && c == otherDecimal); }
    // Whether `c` can be part of a number's body.
    bool isMark(QChar c) const { return isDecimal(c) || groups.contains(c); }
    // The grouping mark of a kind (space, apostrophe) the desktop groups with.
    QChar groupLike(bool (*kind)(QChar)) const
    {
        for (QChar g : groups)
            if (kind(g))
                return g;
        return QChar();
    }
};

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The digits of an integer part written with one of `groups` between groups
// of three (the first group 1 to 3 digits, not beginning with a 0); nothing
// when the marks sit wrongly.
std::optional<QString> ungroup(const QString& s, const QList<QChar>& groups)
{
    if (s.isEmpty())
        return std::nullopt;
    if (allDigits(s))
        return s;
    QChar group;
    for (QChar c : s) {
        if (c.isDigit() && c.unicode() < 128)
            continue;
        if (!groups.contains(c) || (!group.isNull() && c != group))
            return std::nullopt;
        group = c;
    }
    const QStringList parts = s.split(group);
    if (parts[0].isEmpty() || parts[0].size() > 3 || !allDigits(parts[0]) || parts[0].startsWith(QLatin1Char('0')))
        return std::nullopt;
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].size() != 3 || !allDigits(parts[i]))
            return std::nullopt;
    return parts.join(QString());
}

// The unsigned body read with `mark` as its decimal mark (a null character:
// none) to the "." form ("1234.5"); nothing when it does not read so.
std::optional<QString> readWith(const QString& body, QChar mark, const Marks& m)
{
    QList<QChar> groups = m.groups;
    if (mark.isNull())
        return ungroup(body, groups);
    groups.removeAll(mark);
    if (body.count(mark) != 1)
        return std::nullopt;
    const qsizetype at = body.indexOf(mark);
    const QString integer = body.left(at);
    const QString fraction = body.mid(at + 1);
    if (!allDigits(fraction))
        return std::nullopt;
    if (integer.isEmpty())
        return fraction.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("0.") + fraction);
    const auto digits = ungroup(integer, groups);
    if (!digits)
        return std::nullopt;
    return fraction.isEmpty() ? *digits : *digits + QLatin1Char('.') + fraction;
}

// What an unsigned body reads as: one value, or two (a lone mark followed by
// exactly three digits that can be a decimal mark or a grouping mark here),
// or nothing.
struct BodyReading {
    std::optional<QString> value;   // the "." form
    QString decimalReading;         // both set when the text reads two ways
    QString groupedReading;
};

BodyReading readBody(const QString& body, const Marks& m)
{
    BodyReading r;
    if (body.isEmpty())
        return r;
    for (QChar c : body)
        if (!(c.isDigit() && c.unicode() < 128) && !m.isMark(c))
            return r;
    QList<QChar> marks = m.decimals;
    if (!m.otherDecimal.isNull())
        marks.append(m.otherDecimal);
    QStringList found;   // the distinct values, read with a decimal mark first
    QChar by;            // the decimal mark of the first one
    for (QChar mark : marks) {
        if (!body.contains(mark))
            continue;
        const auto v = readWith(body, mark, m);
        if (v && !found.contains(*v)) {
            if (found.isEmpty())
                by = mark;
            found.append(*v);
        }
    }
    if (const auto v = readWith(body, QChar(), m); v && !found.contains(*v))
        found.append(*v);
    if (found.size() > 1) {
        r.decimalReading = found.at(0);
        r.groupedReading = found.at(1);
        return r;
    }
    if (found.isEmpty())
        return r;
    // A mark taken beyond the desktop's own, alone and followed by exactly
    // three digits, is as likely another desktop's grouping mark ("1,234").
    if (!by.isNull() && by == m.otherDecimal) {
        const qsizetype at = body.indexOf(by);
        const QString integer = body.left(at);
        if (body.size() - at - 1 == 3 && !integer.isEmpty() && integer.size() <= 3 && allDigits(integer)
            && !integer.startsWith(QLatin1Char('0'))) {
            r.decimalReading = found.at(0);
            r.groupedReading = integer + body.mid(at + 1);
            return r;
        }
    }
    r.value = found.at(0);
    return r;
}

// The text with blanks around it removed and, where the desktop groups with
// a space or an apostrophe, every mark like it made the desktop's own.
QString normalised(const QString& text, const Marks& m)
{
    QString t = text.trimmed();
    for (bool (*kind)(QChar) : {isSpaceMark, isApostropheMark}) {
        const QChar own = m.groupLike(kind);
        if (own.isNull())
            continue;
        for (QChar& c : t)
            if (kind(c))
                c = own;
    }
    return t;
}

// A typed text read: its value, or the two values it can be read as.
struct Reading {
    std::optional<double> value;
    std::optional<double> decimalReading;
    std::optional<double> groupedReading;
};

std::optional<double> fromDotForm(const QString& dotForm, bool negative)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(dotForm, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

Reading readText(const QString& text, const QLocale& locale)
{
    Reading r;
    const Marks m(locale);
    QString t = normalised(text, m);
    if (t.isEmpty())
        return r;
    bool negative = false;
    const QChar sign = t.at(0);
    if (sign == QLatin1Char('-') || sign == QLatin1Char('+') || sign == QChar(0x2212)
        || sign == firstChar(locale.negativeSign(), QLatin1Char('-'))) {
        negative = sign != QLatin1Char('+');
        t = t.mid(1).trimmed();
    }
    const BodyReading body = readBody(t, m);
    if (body.value) {
        r.value = fromDotForm(*body.value, negative);
    } else if (!body.decimalReading.isEmpty()) {
        r.decimalReading = fromDotForm(body.decimalReading, negative);
        r.groupedReading = fromDotForm(body.groupedReading, negative);
    }
    return r;
}

// The run of digits, signs and marks a text begins with, without a mark that
// only ends it ("50, ..." or "12."); empty when it holds no digit.
QString leadingRun(const QString& text, const QLocale& locale)
{
    const Marks m(locale);
    const QString t = normalised(text, m);
    qsizetype end = 0;
    bool digit = false;
    while (end < t.size()) {
        const QChar c = t.at(end);
        const bool isDigit = c.isDigit() && c.unicode() < 128;
        const bool sign = end == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        if (!isDigit && !sign && !m.isMark(c))
            break;
        digit = digit || isDigit;
        ++end;
    }
    if (!digit)
        return QString();
    QString run = t.left(end);
    while (!run.isEmpty() && !run.back().isDigit())
        run.chop(1);
    return run;
}

int decimalsOfDesign(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !allDigits(QString(t).remove(QLatin1Char('.'))))
        return -1;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(t.size() - dot - 1);
}

QLocale localeOf(const QLineEdit* box)
{
    if (const auto* v = qobject_cast<const Validator*>(box->validator()))
        return v->locale();
    return QLocale();
}

}  // namespace

std::optional<double> Read(const QString& text, const QLocale& locale)
{
    return readText(text, locale).value;
}

QString TwoReadings(const QString& text, const QLocale& locale)
{
    const Reading r = readText(text, locale);
    if (!r.decimalReading || !r.groupedReading)
        return QString();
    // Each reading as this desktop writes it so that it reads one way only.
    auto shown = [&locale](double v) {
        const QString s = Show(v, -1, locale);
        return Read(s, locale) ? s : s + QLatin1Char('0');
    };
    return QStringLiteral("\"%1\" could be read as %2 or as %3; please type the one you mean.")
        .arg(text.trimmed(), shown(*r.decimalReading), shown(*r.groupedReading));
}

QString LeadingTwoReadings(const QString& text, const QLocale& locale)
{
    return TwoReadings(leadingRun(text, locale), locale);
}

std::optional<double> ReadOr(const QString& text, double blankValue, const QLocale& locale)
{
    if (IsBlank(text))
        return blankValue;
    return Read(text, locale);
}

std::optional<double> LeadingNumber(const QString& text, const QLocale& locale)
{
    const QString run = leadingRun(text, locale);
    if (run.isEmpty())
        return 0.0;
    return Read(run, locale);
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

bool MayBecomeNumber(const QString& text, const QLocale& locale)
{
    if (IsBlank(text))
        return true;
    // Up to three more digits finish every beginning of a number: a sign, a
    // decimal mark waiting for its first digit, a grouping mark for its group.
    for (const char* more : {"", "0", "00", "000"}) {
        const QString t = text + QLatin1String(more);
        if (Read(t, locale) || !TwoReadings(t, locale).isEmpty())
            return true;
    }
    return false;
}

double Round(double value, int decimals)
{
    // From 10^15 on a value has no decimal among its 15 significant digits:
    // nothing to round (and scaling it would only add noise).
    if (!std::isfinite(value) || decimals < 0 || std::fabs(value) >= 1e15)
        return value;
    const double scale = std::pow(10.0, decimals);
    // The scaled value on its 15 significant digits, so that a written 1.005
    // (held as 1.00499...) rounds as written.
    const double scaled = QString::number(std::fabs(value) * scale, 'g', 15).toDouble();
    const double r = std::floor(scaled + 0.5) / scale;
    return value < 0 ? -r : r;
}

namespace {

// The value on its 15 significant digits in the "." form, never with an
// exponent: 5e-05 is "0.00005", 1.5e+20 "150000000000000000000".
QString plainDigits(double value)
{
    QString g = QString::number(value, 'g', 15);
    // Next to the largest number there is, 15 digits can round past it: the
    // value's shortest digits read back.
    if (!std::isfinite(QLocale::c().toDouble(g)))
        g = QString::number(value, 'g', QLocale::FloatingPointShortest);
    const qsizetype e = g.indexOf(QLatin1Char('e'));
    if (e < 0)
        return g;
    const int exponent = g.mid(e + 1).toInt();
    QString mantissa = g.left(e);
    QString sign;
    if (mantissa.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        mantissa.remove(0, 1);
    }
    // The significant digits with the point after the first of them.
    const QString digits = QString(mantissa).remove(QLatin1Char('.'));
    const qsizetype point = 1 + exponent;   // digits before the point
    if (point <= 0)
        return sign + QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + digits;
    if (point >= digits.size())
        return sign + digits + QString(point - digits.size(), QLatin1Char('0'));
    return sign + digits.left(point) + QLatin1Char('.') + digits.mid(point);
}

}  // namespace

QString Show(double value, int decimals, const QLocale& locale)
{
    QLocale l(locale);
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    if (decimals < 0) {
        if (!std::isfinite(value))
            return l.toString(value);
        return Localise(plainDigits(value == 0 ? 0.0 : value), locale);
    }
    double r = Round(value, decimals);
    if (r == 0)
        r = 0;  // no "-0.00"
    if (std::isfinite(r) && std::fabs(r) >= 1e15) {
        // Its 15 significant digits, not the binary expansion's further ones.
        const QString whole = plainDigits(r);
        return Localise(decimals > 0 ? whole + QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : whole, locale);
    }
    return l.toString(r, 'f', decimals);
}

QString ShowGrouped(double value, int decimals, const QLocale& locale)
{
    // The ungrouped text with its integer digits grouped in threes.
    const Marks m(locale);
    const QString plain = Show(value, decimals, locale);
    qsizetype start = 0;
    while (start < plain.size() && !(plain.at(start).isDigit() && plain.at(start).unicode() < 128))
        ++start;
    qsizetype end = start;
    while (end < plain.size() && plain.at(end).isDigit() && plain.at(end).unicode() < 128)
        ++end;
    QString out = plain.left(start);
    const QString digits = plain.mid(start, end - start);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += m.group;
        out += digits.at(i);
    }
    return out + plain.mid(end);
}

QString ShowAtLeast(double value, int decimals, const QLocale& locale)
{
    if (decimals < 0 || !std::isfinite(value))
        return Show(value, decimals, locale);
    // The shortest digits that read back as the value, padded to `decimals`.
    QString digits = QString::number(value == 0 ? 0.0 : value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const qsizetype places = point < 0 ? 0 : digits.size() - point - 1;
    if (places < decimals)
        digits += (point < 0 ? QStringLiteral(".") : QString()) + QString(decimals - places, QLatin1Char('0'));
    return Localise(digits, locale);
}

std::optional<double> ReadStored(const QString& text)
{
    return Read(text, QLocale::c());
}

QString Localise(const QString& dotText, const QLocale& locale)
{
    const Marks m(locale);
    QString out = dotText;
    for (QChar& c : out) {
        if (c == QLatin1Char('.'))
            c = m.decimal;
        else if (c == QLatin1Char(','))
            c = m.group;
    }
    return out;
}

// ---------------------------------------------------------------------------

Validator::Validator(QObject* parent, int decimals, Shown shown)
    : QDoubleValidator(parent)
    , m_decimals(decimals)
    , m_shown(shown)
{
    setNotation(QDoubleValidator::StandardNotation);
}

QString Validator::show(double value) const
{
    return m_shown == Shown::AtLeast ? ShowAtLeast(value, m_decimals, locale()) : Show(value, m_decimals, locale());
}

QValidator::State Validator::validate(QString& input, int&) const
{
    // Every character typed stays in the box, also one no number has (a
    // letter O for a zero, a mark of another desktop): a text that cannot be
    // read is shown as not a number, and the window's check refuses it.
    if (IsBlank(input) || Read(input, locale()))
        return Acceptable;
    return Intermediate;
}

void Validator::fixup(QString&) const
{
    // A text that cannot be read stays as typed; the window's check refuses it.
}

namespace {
const char* const kNotANumber = "numberInputNotANumber";
const char* const kTextColour = "numberInputTextColour";
const char* const kToolTip = "numberInputToolTip";
}  // namespace

bool ShowsNotANumber(const QLineEdit* box)
{
    return box && box->property(kNotANumber).toBool();
}

void ShowReadability(QLineEdit* box)
{
    if (!box)
        return;
    const auto* rule = qobject_cast<const Validator*>(box->validator());
    const bool notANumber = rule && !IsBlank(box->text()) && !Read(box->text(), rule->locale());
    if (notANumber) {
        // The tip says why: the two readings of a text that reads two ways.
        const QString readings = TwoReadings(box->text(), rule->locale());
        const QString tip = readings.isEmpty() ? QStringLiteral("Not a number") : readings;
        if (ShowsNotANumber(box)) {
            box->setToolTip(tip);
            return;
        }
        box->setProperty(kNotANumber, true);
        QPalette palette = box->palette();
        box->setProperty(kTextColour, palette.color(QPalette::Text));
        box->setProperty(kToolTip, box->toolTip());
        palette.setColor(QPalette::Text, QColor(0xC0, 0, 0));
        box->setPalette(palette);
        box->setToolTip(tip);
        return;
    }
    if (!ShowsNotANumber(box))
        return;
    box->setProperty(kNotANumber, false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, box->property(kTextColour).value<QColor>());
    box->setToolTip(box->property(kToolTip).toString());
    box->setPalette(palette);
}

void Bind(QLineEdit* box, int decimals, Shown shown)
{
    if (!box)
        return;
    auto* old = box->validator();
    auto* v = new Validator(box, decimals, shown);
    box->setValidator(v);
    if (old && old->parent() == box && old != v)
        const_cast<QValidator*>(old)->deleteLater();
    ShowReadability(box);
    if (box->property("numberInputBound").toBool())
        return;
    box->setProperty("numberInputBound", true);
    QObject::connect(box, &QLineEdit::textChanged, box, [box] { ShowReadability(box); });
    QObject::connect(box, &QLineEdit::editingFinished, box, [box] {
        const auto* bound = qobject_cast<const Validator*>(box->validator());
        if (!bound || IsBlank(box->text()))
            return;
        const auto value = Read(box->text(), bound->locale());
        if (!value)
            return;
        const QString text = bound->show(*value);
        if (text != box->text())
            box->setText(text);
    });
}

void BindAll(QWidget* window)
{
    if (!window)
        return;
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        const auto* v = qobject_cast<const QDoubleValidator*>(box->validator());
        if (!v || qobject_cast<const Validator*>(v))
            continue;
        // The design text was written in the "." form (the form builder keeps
        // it aside): show it in the locale's.
        const QVariant design = box->property("zkDesignText");
        const QString designText = design.isValid() ? design.toString() : box->text();
        const int decimals = decimalsOfDesign(designText);
        if (decimals >= 0) {
            const QSignalBlocker block(box);
            box->setText(Show(QLocale::c().toDouble(designText.trimmed()), decimals));
        }
        Bind(box, decimals);
    }
}

namespace {
// The text SetValue put in a box and the value it stands for, kept while the
// box shows that text and nobody has typed in it.
const char* const kSetText = "numberInputSetText";
const char* const kSetValue = "numberInputSetValue";
const char* const kSetWatched = "numberInputSetWatched";

void forgetSetValue(QLineEdit* box)
{
    box->setProperty(kSetText, QVariant());
    box->setProperty(kSetValue, QVariant());
}
}  // namespace

bool Untouched(const QLineEdit* box)
{
    if (!box)
        return false;
    const QVariant set = box->property(kSetText);
    return set.isValid() && box->property(kSetValue).isValid() && box->text() == set.toString();
}

std::optional<double> Value(const QLineEdit* box, double blankValue)
{
    if (!box)
        return std::nullopt;
    // A box left as SetValue filled it gives that value, also where it shows
    // fewer decimals than the value has.
    if (Untouched(box))
        return box->property(kSetValue).toDouble();
    return ReadOr(box->text(), blankValue, localeOf(box));
}

void SetValue(QLineEdit* box, double value, int decimals)
{
    if (!box)
        return;
    const auto* bound = qobject_cast<const Validator*>(box->validator());
    const QString text = decimals < 0 && bound ? bound->show(value) : Show(value, decimals, localeOf(box));
    {
        const QSignalBlocker block(box);
        box->setText(text);
    }
    box->setProperty(kSetText, text);
    box->setProperty(kSetValue, value);
    if (!box->property(kSetWatched).toBool()) {
        box->setProperty(kSetWatched, true);
        // Anything typed, even the same text again, is the user's number; a
        // text set by other means is read as it stands.
        QObject::connect(box, &QLineEdit::textEdited, box, [box] { forgetSetValue(box); });
        QObject::connect(box, &QLineEdit::textChanged, box, [box] {
            if (box->text() != box->property(kSetText).toString())
                forgetSetValue(box);
        });
    }
    ShowReadability(box);
}

QString Refusal(const QString& text, const QString& otherwise, const QLocale& locale)
{
    const QString readings = TwoReadings(text, locale);
    if (!readings.isEmpty())
        return readings;
    // A number written with a point where the desktop's decimal mark is
    // another: say which mark this desktop reads, and how the number is typed.
    const Marks m(locale);
    if (m.isDecimal(QLatin1Char('.')) || Read(text, locale))
        return otherwise;
    const std::optional<double> pointForm = ReadStored(text);
    if (!pointForm)
        return otherwise;
    const QString typed = text.trimmed();
    const qsizetype point = typed.lastIndexOf(QLatin1Char('.'));
    const int places = point < 0 ? 0 : int(typed.size() - point - 1);
    return otherwise + QStringLiteral(" The decimal mark here is \"%1\"; please type %2.")
                           .arg(m.decimal)
                           .arg(Show(*pointForm, places, locale));
}

// ---------------------------------------------------------------------------

Delegate::Delegate(QObject* parent, int decimals)
    : QStyledItemDelegate(parent)
    , m_decimals(decimals)
{
}

QWidget* Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QLineEdit(parent);
    box->setFrame(false);
    box->setValidator(new Validator(box, m_decimals));
    QObject::connect(box, &QLineEdit::textChanged, box, [box] { ShowReadability(box); });
    return box;
}

void Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<QLineEdit*>(editor);
    if (!box)
        return;
    const QVariant v = index.data(Qt::EditRole);
    if (const std::optional<double> n = CellNumber(v))
        SetValue(box, *n, m_decimals);
    else
        box->setText(v.isNull() ? QString() : v.toString());
}

void Delegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = qobject_cast<QLineEdit*>(editor);
    if (!box)
        return;
    const QString text = box->text();
    if (IsBlank(text)) {
        model->setData(index, QString(), Qt::EditRole);
        return;
    }
    const std::optional<double> n = Value(box);
    model->setData(index, n ? QVariant(*n) : QVariant(text), Qt::EditRole);
}

QString SpinBox::textFromValue(double value) const
{
    return Show(value, decimals(), locale());
}

double SpinBox::valueFromText(const QString& text) const
{
    return Read(text, locale()).value_or(0);
}

QValidator::State SpinBox::validate(QString& input, int& pos) const
{
    Validator rule(nullptr, decimals());
    rule.setLocale(locale());
    const QValidator::State state = rule.validate(input, pos);
    if (state != QValidator::Acceptable)
        return state;
    const std::optional<double> value = Read(input, locale());
    if (!value || *value < minimum() || *value > maximum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

bool HoldsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::optional<double> CellNumber(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return HoldsNumber(value) ? std::optional<double>(value.toDouble()) : ReadStored(value.toString());
}

}  // namespace NumberInput
