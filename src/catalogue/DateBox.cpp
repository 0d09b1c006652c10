#include "catalogue/DateBox.h"

#include "catalogue/NumberFormat.h"
#include "platform/Prompt.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace {

bool IsField(QChar c)
{
    return c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y');
}

// `t` is `least` to `most` digits 0 to 9 and nothing else.
bool Digits(const QString& t, int least, int most)
{
    if (t.size() < least || t.size() > most)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The month a typed name or number stands for (0: none): the month's
// abbreviated or full name in either of the locale's forms, any case, with
// or without its closing point, or 1 to 12.
int TypedMonth(const QString& t, const QLocale& locale)
{
    if (Digits(t, 1, 2)) {
        const int n = t.toInt();
        return n >= 1 && n <= 12 ? n : 0;
    }
    auto same = [&t](QString name) {
        if (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        QString typed = t;
        if (typed.endsWith(QLatin1Char('.')))
            typed.chop(1);
        return !typed.isEmpty() && name.compare(typed, Qt::CaseInsensitive) == 0;
    };
    for (int m = 1; m <= 12; ++m)
        for (const QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat})
            if (same(locale.standaloneMonthName(m, f)) || same(locale.monthName(m, f)))
                return m;
    return 0;
}

// The locale's short date form ("dd.MM.yy", "M/d/yy") in the box's pattern
// letters ("dd.mm.yy", "m/d/yy"); empty when it cannot be read that way (a
// text between quotes with a pattern letter in it).
QString ShortPattern(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString pattern;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('\'')) {
                pattern += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (quoted) {
            if (IsField(c))
                return {};
            pattern += c;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('y')) {
            pattern += c;
        } else if (c == QLatin1Char('M')) {
            pattern += QLatin1Char('m');
        } else if (c == QLatin1Char('m')) {
            return {};
        } else {
            pattern += c;
        }
    }
    return pattern;
}

}  // namespace

DateBox::DateBox(const QString& pattern, QWidget* parent) : QDateEdit(parent), m_pattern(pattern)
{
    // The spin box's own sections in the same order (the calendar drop-down
    // needs date sections); the text itself comes from textFromDateTime.
    QString format = pattern;
    format.replace(QLatin1Char('m'), QLatin1Char('M'));
    setDisplayFormat(format);
    setCalendarPopup(true);
    // A date is taken when the user leaves the box, never half typed.
    setKeyboardTracking(false);
    // The line is edited as a whole: the section-by-section handling that
    // follows the cursor (moving it to a section, reading the text at every
    // section change) is left out; the input-method updates stay.
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int,int)), this, nullptr);
    connect(lineEdit(), &QLineEdit::cursorPositionChanged, this, [this] { updateMicroFocus(); });
}

QList<DateBox::Part> DateBox::Parts(const QString& text, const QString& pattern)
{
    QList<Part> parts;
    qsizetype at = 0;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        qsizetype n = 1;
        if (IsField(c)) {
            while (i + n < pattern.size() && pattern.at(i + n) == c)
                ++n;
        } else {
            while (i + n < pattern.size() && !IsField(pattern.at(i + n)))
                ++n;
        }
        if (!IsField(c)) {
            if (text.mid(at, n) != pattern.mid(i, n))
                return {};
            at += n;
        } else {
            // The part runs to the separator that follows it in the pattern.
            qsizetype j = i + n;
            while (j < pattern.size() && !IsField(pattern.at(j)))
                ++j;
            qsizetype end = text.size();
            if (j > i + n) {
                end = text.indexOf(pattern.mid(i + n, j - i - n), at);
                if (end < 0)
                    return {};
            }
            parts.append({c, at, end - at});
            at = end;
        }
        i += n;
    }
    return at == text.size() ? parts : QList<Part>();
}

QDate DateBox::ReadDate(const QString& text, const QString& pattern, const QLocale& locale)
{
    int day = 0, month = 0, year = 0;
    for (const Part& p : Parts(text, pattern)) {
        const QString t = text.mid(p.start, p.length).trimmed();
        if (p.field == QLatin1Char('d')) {
            if (!Digits(t, 1, 2))
                return QDate();
            day = t.toInt();
        } else if (p.field == QLatin1Char('m')) {
            month = TypedMonth(t, locale);
        } else if (Digits(t, 4, 4)) {
            year = t.toInt();
        } else if (Digits(t, 2, 2)) {
            year = QDate::currentDate().year() / 100 * 100 + t.toInt();
        } else {
            return QDate();
        }
    }
    return QDate(year, month, day);
}

QDate DateBox::TypedDate(const QString& text) const
{
    const QDate d = ReadDate(text, m_pattern, locale());
    if (d.isValid())
        return d;
    const QString shortPattern = ShortPattern(locale());
    return shortPattern.isEmpty() ? QDate() : ReadDate(text, shortPattern, locale());
}

QString DateBox::ShownText() const
{
    if (!specialValueText().isEmpty() && date() == minimumDate())
        return specialValueText();
    return textFromDateTime(dateTime());
}

bool DateBox::CommitTyped()
{
    const QString typed = lineEdit()->text();
    if (m_refusing || typed == ShownText())
        return true;
    if (!specialValueText().isEmpty() && typed == specialValueText()) {
        setDate(minimumDate());
        return true;
    }
    const QDate d = TypedDate(typed);
    if (d.isValid() && d >= minimumDate() && d <= maximumDate()) {
        setDate(d);
        if (lineEdit()->text() != ShownText())
            lineEdit()->setText(ShownText());
        return true;
    }
    // The box shows its date again before the message (leaving the box for
    // the message takes that text as it is).
    m_refusing = true;
    const QString kept = ShownText();
    lineEdit()->setText(kept);
    // The form the box reads, shown with today's date.
    const QString example = NumberFormat::FormatDate(QDate::currentDate(), m_pattern, locale());
    zk::MsgBox(QStringLiteral("\"%1\" is not a date. The date stays %2. Type the date as %3.")
                   .arg(typed.trimmed(), kept, example),
               zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
    m_refusing = false;
    return false;
}

QString DateBox::textFromDateTime(const QDateTime& when) const
{
    return NumberFormat::FormatDate(when.date(), m_pattern, locale());
}

QDateTime DateBox::dateTimeFromText(const QString& text) const
{
    if (!specialValueText().isEmpty() && text == specialValueText())
        return minimumDateTime();
    const QDate d = TypedDate(text);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : dateTime();
}

QValidator::State DateBox::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    if (!specialValueText().isEmpty() && input == specialValueText())
        return QValidator::Acceptable;
    const QDate d = TypedDate(input);
    return d.isValid() && d >= minimumDate() && d <= maximumDate() ? QValidator::Acceptable : QValidator::Intermediate;
}

void DateBox::fixup(QString& input) const
{
    // A text is taken as typed or refused, never mended into another date.
    Q_UNUSED(input);
}

QAbstractSpinBox::StepEnabled DateBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled e = StepNone;
    if (date() > minimumDate())
        e |= StepDownEnabled;
    if (date() < maximumDate())
        e |= StepUpEnabled;
    return e;
}

QChar DateBox::FieldAtCursor() const
{
    const qsizetype pos = lineEdit()->cursorPosition();
    for (const Part& p : Parts(lineEdit()->text(), m_pattern))
        if (pos >= p.start && pos <= p.start + p.length)
            return p.field;
    return QLatin1Char('d');
}

void DateBox::SelectPart(QChar field)
{
    for (const Part& p : Parts(lineEdit()->text(), m_pattern))
        if (p.field == field) {
            lineEdit()->setSelection(int(p.start), int(p.length));
            return;
        }
}

void DateBox::stepBy(int steps)
{
    if (!CommitTyped())
        return;
    const QChar field = FieldAtCursor();
    const QDate from = date();
    const QDate to = field == QLatin1Char('m')   ? from.addMonths(steps)
                     : field == QLatin1Char('y') ? from.addYears(steps)
                                                 : from.addDays(steps);
    setDate(qBound(minimumDate(), to, maximumDate()));
    SelectPart(field);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter)
        CommitTyped();
    // The spin box's keys (steps, Return, select all); every other key edits
    // the line as in any text box.
    QAbstractSpinBox::keyPressEvent(event);
    // Return takes the date and nothing more: the spin box passes it on, and
    // a dialog would press its default button with it.
    if (enter)
        event->accept();
}

void DateBox::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    // Tabbing in selects the first part, tabbing back the last.
    const auto first = std::find_if(m_pattern.cbegin(), m_pattern.cend(), IsField);
    const auto last = std::find_if(m_pattern.crbegin(), m_pattern.crend(), IsField);
    if (event->reason() == Qt::TabFocusReason && first != m_pattern.cend())
        SelectPart(*first);
    else if (event->reason() == Qt::BacktabFocusReason && last != m_pattern.crend())
        SelectPart(*last);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    CommitTyped();
    QDateEdit::focusOutEvent(event);
}

bool DateBox::focusNextPrevChild(bool next)
{
    if (!CommitTyped()) {
        // The refused text: the box keeps the focus with its date selected.
        lineEdit()->selectAll();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
