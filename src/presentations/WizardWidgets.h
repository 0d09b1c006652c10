#pragma once
// Small controls of the design settings wizard and its dialogs: the colour
// field, the up-down arrows bound to a number box, the font format field,
// helpers for option groups, and the hooks through which the wizard shows its
// modal dialogs (tests replace them).
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionTab>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QColor;
class QFont;
class QTabWidget;
class QToolButton;

// A read-only text box standing for one colour setting: its back colour shows
// the colour, its tag holds the colour text the record stores.
class ColorField : public QLineEdit {
    Q_OBJECT
public:
    explicit ColorField(QWidget* parent = nullptr);
    QString tag;
    qint32 backColor() const { return m_back; }
    void setBackColor(qint32 color);

    // The colour field rule: a stored colour ("" = white, text "No color").
    void setColorValue(const QString& colorValue);
    // No colour: white, empty tag, text "No Color".
    void resetColorValue(const QString& colorValue = QStringLiteral("FFFFFF"));
    // A colour picked in the colour dialog: back colour and "#RRGGBB" tag;
    // with `clearText` the text is emptied too.
    void takePickedColor(qint32 color, bool clearText);

private:
    qint32 m_back = 0xFFFFFF;
};

// A text box holding a font format text: visible text the description, tag the whole text.
class FontFormatField : public QLineEdit {
    Q_OBJECT
public:
    explicit FontFormatField(QWidget* parent = nullptr);
    QString tag;
    void setFormat(const QString& stored);
};

// The up-down arrows beside a number box: each arrow steps the box's number
// by 1 within [lower, upper]. They limit only the arrows.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* buddy, int lower, int upper, QWidget* parent = nullptr);
    void step(int delta);
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }

private:
    QLineEdit* m_buddy;
    int m_lower, m_upper;
};

// The page tabs of a tab widget in as many rows as the strip's width needs,
// so that every caption shows whole in a narrow window (one row of tabs would
// hide the last ones behind scroll arrows). It stands in for the tab widget's
// own bar, which it hides: a click on an enabled tab shows its page, and each
// paint shows the tab widget's captions, current page and enabled tabs as
// they are then (call update() after enabling or disabling a tab). Captions
// are measured in the tab widget's font, bold, as the current tab shows.
// Like a tab bar it takes the focus by Tab and shows it on the current tab;
// Left and Right then choose the previous or next enabled tab.
class TabRows : public QWidget {
    Q_OBJECT
public:
    explicit TabRows(QTabWidget* tabs, QWidget* parent = nullptr);
    // Where tab `index` stands at the strip's width; empty for a hidden tab.
    QRect tabRect(int index) const;
    // Where the style draws the caption of tab `index`.
    QRect textRect(int index) const;
    // The tab under `pos`, -1 for none.
    int tabAt(const QPoint& pos) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The next visible, enabled tab from `from` in direction `step`; -1 none.
    int nextEnabledTab(int from, int step) const;
    QStyleOptionTab tabOption(int index, const QRect& rect) const;
    QSize tabSize(int index) const;
    QList<QRect> layoutFor(int width) const;
    QTabWidget* m_tabs;
};

// A number box: typed text must be a whole number from 0 to 999999, read and
// shown by the program's number rule (a validator refuses the rest).
QLineEdit* NewNumberBox(QWidget* parent, const QString& text = QString());

namespace Ui {
// Selects the option of `id` (runs its handler when it changes).
void Select(QButtonGroup* group, int id);
// Clears every option of the group.
void SelectNone(QButtonGroup* group);
// Id of the selected option, -1 when none.
inline int Selected(const QButtonGroup* group) { return group->checkedId(); }
// A yes/no column value: true for any non-zero number; Null false.
bool IsTrue(const QVariant& v);
// A column as a number when it holds one (a text "1" counts); `ok` false otherwise.
int Number(const QVariant& v, bool* ok);
// Text of a column, "" for Null.
inline QString Text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// The value a number box writes: the whole number when the text is one, else Null.
QVariant BoxNumber(const QLineEdit* box);
// Shows a stored number in a number box ("" for Null or blank; a text that is
// no number as it is).
void ShowNumber(QLineEdit* box, const QVariant& v);
}  // namespace Ui

// Shared values of the block formatting dialog.
inline int FormatBlockNo = 0;   // 1..8 the block in the dialog; 0 = take nothing back
inline bool FormatBorderOn = false;
inline QString FormatBorderColor;
inline int FormatBorderWidth = 0;
inline QString FormatBackColor;
inline QString FormatFontFormat;
inline QString FormatAlign;

// How the wizard shows its modal dialogs. Each default shows the real window;
// tests install stand-ins that set the shared result as a user would.
namespace WizardDialogs {
// Colour dialog; result in ChosenColor (negative: none).
extern std::function<void(QWidget* owner)> ShowColorDialog;
// Background picture dialog; result in ChosenBackgroundImage ("" none).
extern std::function<void(QWidget* owner)> ShowBackgroundDialog;
// Block formatting dialog; result in the Format values (FormatBlockNo 0: none).
extern std::function<void(QWidget* owner)> ShowFormattingDialog;
// Font dialog and then colour dialog; false when the user cancelled.
extern std::function<bool(QWidget* owner, QFont& font, QColor& color)> ChooseFont;
}  // namespace WizardDialogs

// editFontFormat: asks for a font and puts the format text into the field
// (unchanged on cancel or when the format came out empty).
void editFontFormat(QWidget* owner, FontFormatField* field);
