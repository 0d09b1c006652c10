#pragma once
// A date box with a calendar drop-down that shows its date in a date pattern
// of NumberFormat::FormatDate made of a day, a month and a year between
// separators ("dd-mmm-yyyy", "dd mmm,yyyy"), with the month as the desktop's
// dates show it ("15-Dez-2026" under de_DE).
//
// The box is edited as one line of text: a date typed whole in the shown form
// or in the desktop's short date form ("18.12.2026" under de_DE) becomes the
// box's date when the user leaves the box (Tab, a click elsewhere), presses
// Return (which goes no further: a dialog's default button is not pressed)
// or when a caller takes it with CommitTyped(). A text that is no such date
// is refused: the box shows its date again and a message box says so and
// shows the form with today's date — a typed text never becomes another
// date. Read are: the day in one or two digits, the month by its abbreviated
// or full name (any case, with or without its closing point) or its number,
// and the year in four digits or in two (that year of the current century:
// 26 is 2026). The arrow keys and the wheel step the part the cursor stands
// in by days, months or years.
#include <QDateEdit>
#include <QList>
#include <QString>

class DateBox : public QDateEdit {
public:
    explicit DateBox(const QString& pattern, QWidget* parent = nullptr);

    // Takes the typed text: a date in the box's form becomes the box's date;
    // any other text is refused as above. True unless refused.
    bool CommitTyped();

    // The date a text in `pattern` stands for under `locale` (read as above);
    // invalid when none.
    static QDate ReadDate(const QString& text, const QString& pattern, const QLocale& locale);

    void stepBy(int steps) override;

protected:
    QString textFromDateTime(const QDateTime& when) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A part of a date text: 'd', 'm' or 'y', where it starts and its length.
    struct Part {
        QChar field;
        qsizetype start = 0;
        qsizetype length = 0;
    };
    // The parts of `text` in the order of `pattern`; empty when the pattern's
    // separators are not all found in their order.
    static QList<Part> Parts(const QString& text, const QString& pattern);
    // The date a typed text stands for in the box's form or else in the
    // locale's short form; invalid when none.
    QDate TypedDate(const QString& text) const;
    // The shown text of the box's date.
    QString ShownText() const;
    // The part of the shown text the cursor stands in ('d' when none).
    QChar FieldAtCursor() const;
    void SelectPart(QChar field);

    QString m_pattern;
    bool m_refusing = false;
};
