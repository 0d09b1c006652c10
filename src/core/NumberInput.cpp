#include "core/NumberInput.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>

#include <cmath>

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

struct Marks {
    QChar decimal;
    QChar group;
    // A second decimal mark, taken where it cannot be a grouping mark: "."
    // where the locale writes ",", "," where the locale writes "." and does
    // not group with ","; none (a null character) otherwise.
    QChar otherDecimal;
    explicit Marks(const QLocale& locale)
        : decimal(firstChar(locale.decimalPoint(), QLatin1Char('.')))
        , group(firstChar(locale.groupSeparator(), QLatin1Char(',')))
    {
        if (decimal != QLatin1Char('.'))
            otherDecimal = QLatin1Char('.');
        else if (group != QLatin1Char(','))
            otherDecimal = QLatin1Char(',');
    }
    // Whether `c` can be part of a number's body.
    bool isMark(QChar c) const { return c == decimal || c == group || (!otherDecimal.isNull() && c == otherDecimal); }
};

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The digits of an integer part written with `group` marks between groups of
// three; nothing when the marks sit wrongly.
std::optional<QString> ungroup(const QString& s, QChar group)
{
    const QStringList parts = s.split(group);
    if (parts.size() == 1)
        return allDigits(s) && !s.isEmpty() ? std::optional<QString>(s) : std::nullopt;
    if (parts[0].isEmpty() || parts[0].size() > 3 || !allDigits(parts[0]))
        return std::nullopt;
    for (int i = 1; i < parts.size(); ++i)
        if (parts[i].size() != 3 || !allDigits(parts[i]))
            return std::nullopt;
    return parts.join(QString());
}

// The unsigned body read to the "." form ("1234.5"); nothing when refused.
std::optional<QString> readBody(const QString& body, const Marks& m)
{
    if (body.isEmpty())
        return std::nullopt;
    for (QChar c : body)
        if (!(c.isDigit() && c.unicode() < 128) && !m.isMark(c))
            return std::nullopt;

    // The locale's decimal mark, at most once, digits only after it.
    if (body.count(m.decimal) > 1)
        return std::nullopt;
    const qsizetype at = body.indexOf(m.decimal);
    if (at >= 0) {
        const QString fraction = body.mid(at + 1);
        if (!allDigits(fraction))
            return std::nullopt;
        const QString integer = body.left(at);
        if (integer.isEmpty()) {
            if (fraction.isEmpty())
                return std::nullopt;
            return QStringLiteral("0.") + fraction;
        }
        const auto digits = ungroup(integer, m.group);
        if (!digits)
            return std::nullopt;
        return fraction.isEmpty() ? *digits : *digits + QLatin1Char('.') + fraction;
    }

    // No decimal mark: a grouped or plain integer ...
    if (const auto digits = ungroup(body, m.group))
        return digits;
    // ... or the other decimal mark where it cannot be a grouping mark.
    if (!m.otherDecimal.isNull() && body.count(m.otherDecimal) == 1) {
        const qsizetype dot = body.indexOf(m.otherDecimal);
        const QString integer = body.left(dot);
        const QString fraction = body.mid(dot + 1);
        if (!allDigits(fraction) || (integer.isEmpty() && fraction.isEmpty()))
            return std::nullopt;
        if (integer.isEmpty())
            return QStringLiteral("0.") + fraction;
        const auto digits = ungroup(integer, m.group);
        if (!digits)
            return std::nullopt;
        return fraction.isEmpty() ? *digits : *digits + QLatin1Char('.') + fraction;
    }
    return std::nullopt;
}

// The text with blanks around it removed and, where the locale groups with a
// space or an apostrophe, every mark like it made the locale's own.
QString normalised(const QString& text, const Marks& m)
{
    QString t = text.trimmed();
    if (isSpaceMark(m.group))
        for (QChar& c : t)
            if (isSpaceMark(c))
                c = m.group;
    if (isApostropheMark(m.group))
        for (QChar& c : t)
            if (isApostropheMark(c))
                c = m.group;
    return t;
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
    const Marks m(locale);
    QString t = normalised(text, m);
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    const QChar sign = t.at(0);
    if (sign == QLatin1Char('-') || sign == QLatin1Char('+') || sign == QChar(0x2212)
        || sign == firstChar(locale.negativeSign(), QLatin1Char('-'))) {
        negative = sign != QLatin1Char('+');
        t = t.mid(1).trimmed();
    }
    const auto body = readBody(t, m);
    if (!body)
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(*body, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

std::optional<double> ReadOr(const QString& text, double blankValue, const QLocale& locale)
{
    if (IsBlank(text))
        return blankValue;
    return Read(text, locale);
}

std::optional<double> LeadingNumber(const QString& text, const QLocale& locale)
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
        return 0.0;
    QString run = t.left(end);
    // A mark that only ends the number ("50, ..." or "12.") belongs to the text after it.
    while (!run.isEmpty() && !run.back().isDigit())
        run.chop(1);
    return Read(run, locale);
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

double Round(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0)
        return value;
    const double scale = std::pow(10.0, decimals);
    // The scaled value on its 15 significant digits, so that a written 1.005
    // (held as 1.00499...) rounds as written.
    const double scaled = QString::number(std::fabs(value) * scale, 'g', 15).toDouble();
    const double r = std::floor(scaled + 0.5) / scale;
    return value < 0 ? -r : r;
}

QString Show(double value, int decimals, const QLocale& locale)
{
    QLocale l(locale);
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    if (decimals < 0) {
        QString t = QString::number(value, 'g', 15);
        if (t.contains(QLatin1Char('e')))
            return l.toString(value, 'g', 15);
        return Localise(t, locale);
    }
    double r = Round(value, decimals);
    if (r == 0)
        r = 0;  // no "-0.00"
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
    // The fewest places (from `decimals`) that give the value's own 15 digits.
    const QString own = QString::number(value, 'g', 15);
    for (int places = decimals; places <= 15; ++places)
        if (QString::number(Round(value, places), 'g', 15) == own)
            return Show(value, places, locale);
    return Show(value, -1, locale);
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
    if (ShowsNotANumber(box) == notANumber)
        return;
    box->setProperty(kNotANumber, notANumber);
    QPalette palette = box->palette();
    if (notANumber) {
        box->setProperty(kTextColour, palette.color(QPalette::Text));
        box->setProperty(kToolTip, box->toolTip());
        palette.setColor(QPalette::Text, QColor(0xC0, 0, 0));
        box->setToolTip(QStringLiteral("Not a number"));
    } else {
        palette.setColor(QPalette::Text, box->property(kTextColour).value<QColor>());
        box->setToolTip(box->property(kToolTip).toString());
    }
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

std::optional<double> Value(const QLineEdit* box, double blankValue)
{
    if (!box)
        return std::nullopt;
    return ReadOr(box->text(), blankValue, localeOf(box));
}

void SetValue(QLineEdit* box, double value, int decimals)
{
    if (!box)
        return;
    const auto* bound = qobject_cast<const Validator*>(box->validator());
    const QString text = decimals < 0 && bound ? bound->show(value) : Show(value, decimals, localeOf(box));
    const QSignalBlocker block(box);
    box->setText(text);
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
    const std::optional<double> n = CellNumber(v);
    box->setText(n ? Show(*n, m_decimals) : v.isNull() ? QString() : v.toString());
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
    const std::optional<double> n = Read(text);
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
