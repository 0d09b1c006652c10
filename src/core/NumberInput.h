#pragma once
// Numbers as users type them and see them in number boxes.
//
// One input rule and one display rule for every number box of the program
// (prices, weights, measures, rates, percentages, quantities in grids), under
// the desktop's locale (QLocale(), or the one given):
//
//   Read  - a typed text is one number or nothing:
//           * blanks around it are ignored; an optional leading "-" or "+";
//           * the desktop's decimal mark, once, followed by digits only;
//           * the desktop's grouping mark only between groups of exactly
//             three digits (the first group 1 to 3 digits, not beginning with
//             a 0), before the decimal mark;
//           * the desktop's marks are Qt's for the locale and, for the
//             desktop's own locale, the C library's as well (de_AT: Qt groups
//             with a no-break space, the C library with ".": both are read);
//           * on a desktop whose decimal mark is a comma a point is never a
//             decimal mark; "," is also taken as the decimal mark where the
//             desktop writes "." and does not group with "," (de_CH:
//             "1234,50" is 1234.5);
//           * a lone mark followed by exactly three digits that can be read
//             both as a decimal and as a grouping mark ("1,234" on de_CH) is
//             refused: TwoReadings gives the sentence naming both readings;
//           * where the desktop groups with an apostrophe (U+2019 on the Swiss
//             desktops), the apostrophe a keyboard types is taken for it;
//           * anything else - letters, a second decimal mark, a grouping mark
//             after the decimal mark or in a wrong place, an exponent - is
//             refused as a whole. A decimal mark is never dropped or moved.
//
//             text          de_DE      en_US / C
//             "12,50"       12.5       refused
//             "12.50"       refused    12.5
//             "1.234,50"    1234.5     refused
//             "1,234.50"    refused    1234.5
//             "1.234"       1234       1.234
//             "abc"         refused    refused
//
//             text          de_CH
//             "1'234.50"    1234.5
//             "1234,50"     1234.5
//             "1,234"       refused (1.234 or 1234)
//             "1,234.50"    refused
//
//           A blank text is no number: Read gives nothing, ReadOr the value the
//           caller names for it (each box's own rule for "empty").
//   Show  - a value with the locale's decimal mark and no grouping, rounded
//           half away from zero to the box's decimals; Read gives the shown
//           value back exactly. ShowGrouped adds the locale's grouping mark
//           (totals, amounts in grids); Read reads that back too. No shown
//           number has an exponent.
//
// Stored values stay numbers. Texts a program reads (SQL, script values, form
// fields, CBM/CBF texts, file names) keep the "." form whatever the locale;
// texts a person reads (pages, sheets, mails) are written by the catalogue's
// number formatter with the same locale as this rule. A stored text is read
// with ReadStored (the same rule under the C locale).
//
// Number boxes: Bind(box, decimals) gives a line edit the rule - a validator
// that keeps every character typed and shows a text it cannot read as not a
// number (nothing typed is dropped or read as another number), and, when the box is left
// with a readable text, the value shown again in the box's format (so what is
// shown is what is stored). A box whose value is stored as typed is bound
// with Shown::AtLeast: it pads to its decimals but never drops a decimal that
// was typed or stored ("0,125" stays "0,125" in a box of two decimals).
// Value(box) / SetValue(box, v) read and fill it; a box nobody typed in
// gives back the value SetValue put in it, whatever decimals it shows.
// BindAll(window) binds every number box (a QLineEdit with a number
// validator, as the form builder makes them) of a window with the decimals of
// its design text ("0.00" two, "0" none); call it once after building.
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLocale>
#include <QString>

#include <optional>

#include <QStyledItemDelegate>

class QLineEdit;
class QWidget;

namespace NumberInput {

// The text read as one number under `locale`; nothing when blank or refused.
std::optional<double> Read(const QString& text, const QLocale& locale = QLocale());

// For a text refused because a lone mark followed by exactly three digits can
// be a decimal or a grouping mark here ("1,234" on de_CH): the sentence that
// names both readings, as the message of a refusal; empty for any other text.
QString TwoReadings(const QString& text, const QLocale& locale = QLocale());
// The same for the number a text begins with (LeadingNumber's).
QString LeadingTwoReadings(const QString& text, const QLocale& locale = QLocale());

// As Read, but a blank text gives `blankValue`; nothing only when refused.
std::optional<double> ReadOr(const QString& text, double blankValue, const QLocale& locale = QLocale());

// The number a text begins with, for boxes that take a number followed by
// other text ("50 cm"): the leading run of digits, signs and marks read by
// Read. 0 when the text begins with no digit; nothing when that run cannot be
// read as one number ("1,234.50 cm" under de_DE).
std::optional<double> LeadingNumber(const QString& text, const QLocale& locale = QLocale());

// True when the text is empty or blanks only.
bool IsBlank(const QString& text);

// Whether typing on can still make the text one number under `locale`: it is
// blank, reads as a number, reads two ways ("1,500" on de_CH), or is the
// beginning of one ("-", "1'2" where the desktop groups with an apostrophe).
// False for a text no further digits can mend ("12a", "1e5", "1,2,3").
bool MayBecomeNumber(const QString& text, const QLocale& locale = QLocale());

// The value rounded half away from zero to `decimals` places (on its 15
// significant digits, so 1.005 gives 1.01 as it is written).
double Round(double value, int decimals);

// The value as a number box shows it: `decimals` places, the locale's
// decimal mark, no grouping. A negative value keeps its minus sign. With
// `decimals` < 0, the value on its 15 significant digits (next to the
// largest number there is, where 15 digits would round past it, on the
// shortest digits that read back). Never with an exponent (5e-05 shows
// "0.00005"), so Read gives the shown value back.
QString Show(double value, int decimals, const QLocale& locale = QLocale());

// As Show, with the locale's grouping mark between groups of three digits.
QString ShowGrouped(double value, int decimals, const QLocale& locale = QLocale());

// The value with at least `decimals` places and every further decimal it has:
// the shortest digits that read back as the very same value (0.125 with two
// gives "0.125", 2.5 "2.50", 284.2 / 3 "94.73333333333333"), never with an
// exponent. Read gives the value back exactly.
QString ShowAtLeast(double value, int decimals, const QLocale& locale = QLocale());

// How a bound box shows its value when it is left or filled.
enum class Shown {
    Rounded,  // rounded to the box's decimals
    AtLeast,  // the box's decimals at least, every further decimal kept (ShowAtLeast)
};

// A stored text in the "." form ("1234.5", "1,234.5000") read as a number;
// nothing when blank or not one number.
std::optional<double> ReadStored(const QString& text);

// A text in the "." form of the number formatter ("," grouping, "." decimal
// mark, as shown in lists and labels) with the locale's marks instead.
QString Localise(const QString& dotText, const QLocale& locale = QLocale());

// The validator of a number box: keeps every text typed (never refuses a
// character), and accepts a text Read can read; any other text is intermediate.
class Validator : public QDoubleValidator {
    Q_OBJECT
public:
    explicit Validator(QObject* parent = nullptr, int decimals = -1, Shown shown = Shown::Rounded);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int boxDecimals() const { return m_decimals; }
    Shown shown() const { return m_shown; }
    // The value as the box shows it.
    QString show(double value) const;

private:
    int m_decimals;  // < 0: the box keeps as many decimals as typed
    Shown m_shown;
};

// Gives the box the rule; `decimals` < 0 keeps the typed decimals when the box
// is left. The box's text is shown again in the format when it reads.
void Bind(QLineEdit* box, int decimals, Shown shown = Shown::Rounded);

// Whether the box shows that its text is not a number (a text Read cannot
// read: the box's text turns red and its tip says "Not a number", or names
// the two readings of a text that reads two ways).
bool ShowsNotANumber(const QLineEdit* box);
// Shows, or stops showing, that the box's text is not a number. A bound box
// does this itself whenever its text changes.
void ShowReadability(QLineEdit* box);

// Binds every number box under `window`; the decimals come from each box's
// current text ("0.00": 2, "0": 0, anything else: as typed).
void BindAll(QWidget* window);

// The box's text read by the rule (with the box's locale); blank gives `blankValue`.
// A box untouched since SetValue gives the value set, not the shown text's
// reading: a stored 105.575 shown as "105.58" comes back as 105.575.
std::optional<double> Value(const QLineEdit* box, double blankValue = 0);

// Shows `value` in the box (as the box shows values when bound and no
// decimals are given); emits no signals. The box keeps the value for Value
// until its text changes or anything is typed in it.
void SetValue(QLineEdit* box, double value, int decimals = -1);

// Whether the box still shows what SetValue put in it, untyped in.
bool Untouched(const QLineEdit* box);

// The message refusing a text that is no number: the sentence naming the
// two readings when the text reads two ways (TwoReadings), else `otherwise`;
// where the text would be a number with a point as its decimal mark and the
// desktop's decimal mark is another ("1.5" on de_DE), `otherwise` followed by
// a sentence naming the desktop's mark.
QString Refusal(const QString& text, const QString& otherwise, const QLocale& locale = QLocale());

// The cells of a grid column that holds numbers: the editor is a bound box
// showing the cell's value by Show (through SetValue); on commit the model
// receives the number the typed text reads as (the cell's own value when
// nothing was typed), or the text itself when it reads as none (the model's
// check refuses it), or an empty text for a blank cell.
class Delegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `decimals`: the editor's shown decimals (< 0: as the value has them).
    explicit Delegate(QObject* parent = nullptr, int decimals = -1);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    int m_decimals;
};

// A spin box that shows and reads its value by the number rule (Show with the
// box's decimals, Read), under the box's locale.
class SpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

// Whether a value holds a number type (not a text that reads as one).
bool HoldsNumber(const QVariant& value);

// A cell value as a number: numbers as they are, stored texts by ReadStored;
// nothing when blank or not a number.
std::optional<double> CellNumber(const QVariant& value);

}  // namespace NumberInput
