/*
 * Supplies the wizard's small Qt controls, the helpers that move column values in and out of them,
 * and the default function objects that open its modal dialogs. The colour and font fields pair
 * what is shown with a tag that keeps the stored text. Number boxes, their arrows and BoxNumber
 * share one reading of text, wholeNumber, so they agree on which texts count as numbers. The tab
 * strip keeps no copy of the tabs: painting and hit tests work from rectangles that layoutFor
 * computes anew from the tab widget, so a change there needs only a repaint or a new geometry
 * request.
 */
#include "presentations/WizardWidgets.h"

#include "core/NumberInput.h"
#include "imaging/ColorConversions.h"
#include "presentations/Projects.h"
#include "presentations/WizardDialogs.h"
#include "presentations/WizardLogic.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

ColorField::ColorField(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setBackColor(0xFFFFFF);
}

// Changes only the colour shown. The tag stays as it was, so callers that also change the stored
// value set the tag themselves. The colour is an OLE colour number, converted for the style sheet.
void ColorField::setBackColor(qint32 color)
{
    m_back = color;
    const QColor c = OleToQColor(color);
    setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(c.name()));
}

// An empty value gives white and the caption. For any other value the text is left as it stands,
// so a caption set earlier remains until something else replaces it.
void ColorField::setColorValue(const QString& colorValue)
{
    setBackColor(colorValue.isEmpty() ? 0xFFFFFF : ColorFromHex(QString(colorValue)));
    tag = colorValue;
    if (colorValue.isEmpty())
        setText(QStringLiteral("No color"));
}

// The argument colours only the background; the tag ends up empty whatever is passed.
void ColorField::resetColorValue(const QString& colorValue)
{
    setBackColor(ColorFromHex(QString(colorValue)));
    tag.clear();
    setText(QStringLiteral("No Color"));
}

void ColorField::takePickedColor(qint32 color, bool clearText)
{
    if (clearText)
        setText(QString());
    setBackColor(color);
    tag = ColorToHtml(color);
}

FontFormatField::FontFormatField(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
}

void FontFormatField::setFormat(const QString& stored)
{
    tag = stored;
    setText(Wizard::FontFormatDescription(stored));
    // setText leaves the cursor at the end, which would scroll a long description to its tail;
    // position 0 shows its beginning.
    setCursorPosition(0);
}

UpDown::UpDown(QLineEdit* buddy, int lower, int upper, QWidget* parent)
    : QWidget(parent)
    , m_buddy(buddy)
    , m_lower(lower)
    , m_upper(upper)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setFixedSize(16, 11);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setFixedSize(16, 11);
    lay->addWidget(up);
    lay->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

namespace {

constexpr double kLargestBoxNumber = 999999;

// The whole number a box's text reads as, within 0 to 999999.
std::optional<int> wholeNumber(const QString& text)
{
    const std::optional<double> n = NumberInput::Read(text);
    // The range is tested before the conversion to int, so the cast cannot overflow. The
    // comparison with floor turns away fractions: 12 passes, 12.5 does not.
    if (!n || *n < 0 || *n > kLargestBoxNumber || *n != std::floor(*n))
        return std::nullopt;
    return int(*n);
}

// The number rule for whole numbers: a text with decimals or a sign stays
// unfinished, so the box cannot be left holding it.
class WholeNumberValidator : public NumberInput::Validator {
public:
    explicit WholeNumberValidator(QObject* parent) : NumberInput::Validator(parent, 0) {}
    State validate(QString& input, int& pos) const override
    {
        // Invalid makes the line edit refuse the keystroke outright, whereas the Intermediate
        // below lets the user go on typing but does not count as finished input.
        if (input.contains(QLatin1Char('-')) || input.contains(QLatin1Char('+')))
            return Invalid;
        const State s = NumberInput::Validator::validate(input, pos);
        // Blank text is exempt from the whole number test, so the general rule's verdict on an
        // empty box stands.
        if (s == Acceptable && !NumberInput::IsBlank(input) && !wholeNumber(input))
            return Intermediate;
        return s;
    }
};

}  // namespace

// Text that is no whole number starts at the lower limit, whichever arrow was pressed. Otherwise
// the sum is clamped: with limits 1 and 20, a typed 50 stepped down becomes 49 and then 20. Relies
// on lower not exceeding upper, as qBound requires.
void UpDown::step(int delta)
{
    const std::optional<int> typed = wholeNumber(m_buddy->text());
    const int value = qBound(m_lower, typed ? *typed + delta : m_lower, m_upper);
    NumberInput::SetValue(m_buddy, value, 0);
}

// ---------------------------------------------------------------------------
// Tabs in rows

TabRows::TabRows(QTabWidget* tabs, QWidget* parent)
    : QWidget(parent)
    , m_tabs(tabs)
{
    // The strip's height depends on its width through the number of rows, so the layout must be
    // told to ask heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // As a tab bar: Tab reaches the strip (a click does not take the focus
    // from the page), the arrow keys then move between the tabs.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_MacShowFocusRect);
    m_tabs->tabBar()->hide();
    // Tab reaching the tab widget gives the focus to its tabs: to the strip,
    // not to the hidden bar (which cannot take it).
    m_tabs->setFocusProxy(this);
    // The hidden bar, were it without scroll arrows, would still hold the tab
    // widget as wide as one row of all its tabs.
    m_tabs->setUsesScrollButtons(true);
    // The filter sees font and style changes of the tab widget, which alter the tab sizes here.
    m_tabs->installEventFilter(this);
    connect(m_tabs, &QTabWidget::currentChanged, this, qOverload<>(&QWidget::update));
}

QStyleOptionTab TabRows::tabOption(int index, const QRect& rect) const
{
    QStyleOptionTab option;
    option.initFrom(this);
    option.state &= ~QStyle::State_HasFocus;   // the current tab alone shows the focus
    option.rect = rect;
    option.text = m_tabs->tabText(index);
    option.shape = QTabBar::RoundedNorth;
    // Every tab is measured and drawn with the bold caption of the current
    // one, so choosing a tab never cuts its caption.
    QFont bold = m_tabs->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    return option;
}

QSize TabRows::tabSize(int index) const
{
    // As the style sizes the tab of a tab bar, for the bold caption.
    const QStyleOptionTab option = tabOption(index, QRect());
    const QFontMetrics plain(m_tabs->font());
    // Takes the wider of the plain and the bold caption, so the tab has room for either drawing.
    const int width = qMax(plain.horizontalAdvance(option.text), option.fontMetrics.horizontalAdvance(option.text));
    const int height = qMax(plain.height(), option.fontMetrics.height());
    const QSize content(width + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
                        height + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, content, this);
}

QRect TabRows::textRect(int index) const
{
    const QStyleOptionTab option = tabOption(index, tabRect(index));
    return style()->subElementRect(QStyle::SE_TabBarTabText, &option, this);
}

// Fills rows from left to right and starts a new one when the next tab would pass the width. With
// a width of 200 and three tabs 80 wide, the lefts are 0, 80 and 0, since 160 + 80 exceeds 200. A
// hidden tab still adds an empty rectangle, so that list positions stay equal to tab indexes.
QList<QRect> TabRows::layoutFor(int width) const
{
    QList<QRect> rects;
    int x = 0, y = 0, rowHeight = 0;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (!m_tabs->isTabVisible(i)) {
            rects << QRect();
            continue;
        }
        const QSize size = tabSize(i);
        // The test x > 0 keeps a tab wider than the strip in the row it starts, instead of leaving
        // an empty row above it.
        if (x > 0 && x + size.width() > width) {   // the next row
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        rects << QRect(QPoint(x, y), size);
        x += size.width();
        rowHeight = qMax(rowHeight, size.height());
    }
    return rects;
}

QRect TabRows::tabRect(int index) const
{
    const QList<QRect> rects = layoutFor(width());
    return index >= 0 && index < rects.size() ? rects.at(index) : QRect();
}

int TabRows::tabAt(const QPoint& pos) const
{
    const QList<QRect> rects = layoutFor(width());
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(pos))
            return i;
    return -1;
}

int TabRows::heightForWidth(int width) const
{
    int bottom = 0;
    for (const QRect& r : layoutFor(width))
        if (r.isValid())
            bottom = qMax(bottom, r.bottom() + 1);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1 above: a tab at y
    // 0 and 24 high has bottom 23 and needs 24. With no visible tab the result is 0.
    return bottom;
}

// Prefers the width at which all visible tabs fit in a single row.
QSize TabRows::sizeHint() const
{
    int width = 0;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->isTabVisible(i))
            width += tabSize(i).width();
    return {width, heightForWidth(width)};
}

// The widest single tab sets the least width, because a row can break between tabs but not inside
// one.
QSize TabRows::minimumSizeHint() const
{
    int width = 0;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->isTabVisible(i))
            width = qMax(width, tabSize(i).width());
    return {width, heightForWidth(width)};
}

// Only reacts to the event and then hands it to the base class, so the tab widget still handles
// it.
bool TabRows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        updateGeometry();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void TabRows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can change the number of rows. The layout is asked again only when the height no
    // longer fits, which avoids needless layout passes.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void TabRows::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const QList<QRect> rects = layoutFor(width());
    const int current = m_tabs->currentIndex();
    for (int i = 0; i < rects.size(); ++i) {
        if (!rects.at(i).isValid())
            continue;
        QStyleOptionTab option = tabOption(i, rects.at(i));
        // Every row begins at x 0, so a left edge of 0 marks its first tab. Tabs at 0, 80 and 0
        // are drawn as Beginning, End and OnlyOneTab.
        const bool first = rects.at(i).left() == 0;
        const bool last = i + 1 >= rects.size() || !rects.at(i + 1).isValid() || rects.at(i + 1).left() == 0;
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        if (!m_tabs->isTabEnabled(i) || !isEnabled())
            option.state &= ~QStyle::State_Enabled;
        QFont font = m_tabs->font();
        if (i == current) {
            option.state |= QStyle::State_Selected;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
            font.setBold(true);
        }
        // Only the current tab is drawn in bold; the others use the plain font within the room
        // measured for bold.
        painter.setFont(font);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
}

void TabRows::mousePressEvent(QMouseEvent* event)
{
    // Buttons other than the left one count as hitting no tab, so their presses go to the base
    // class, as do presses on disabled tabs.
    const int index = event->button() == Qt::LeftButton ? tabAt(event->position().toPoint()) : -1;
    if (index >= 0 && m_tabs->isTabEnabled(index))
        m_tabs->setCurrentIndex(index);
    else
        QWidget::mousePressEvent(event);
}

// Expects a step of 1 or -1; 0 would never leave the loop on an unusable tab. It does not wrap
// round: with tab 1 disabled, going right from 0 gives 2, and going right from the last tab gives
// -1.
int TabRows::nextEnabledTab(int from, int step) const
{
    for (int i = from + step; i >= 0 && i < m_tabs->count(); i += step)
        if (m_tabs->isTabVisible(i) && m_tabs->isTabEnabled(i))
            return i;
    return -1;
}

void TabRows::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    if (event->key() == Qt::Key_Left)
        step = -1;
    else if (event->key() == Qt::Key_Right)
        step = 1;
    if (step == 0) {
        // The other keys go where a tab bar's go: to its tab widget
        // (Ctrl+Tab) and on up to the window.
        QCoreApplication::sendEvent(m_tabs, event);
        return;
    }
    if (layoutDirection() == Qt::RightToLeft)
        step = -step;
    const int next = nextEnabledTab(m_tabs->currentIndex(), step);
    if (next >= 0)
        m_tabs->setCurrentIndex(next);
    // An arrow key is consumed even when no further tab can be chosen, so it does not travel on to
    // the parent.
    event->accept();
}

QLineEdit* NewNumberBox(QWidget* parent, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    NumberInput::Bind(box, 0);
    // Bind has to run first, since its validator is the one being exchanged. The old one is
    // deleted only after the box points to the new one, which the box owns as its parent.
    const QValidator* general = box->validator();
    box->setValidator(new WholeNumberValidator(box));
    delete general;
    box->setMaximumWidth(60);
    return box;
}

namespace Ui {

void Select(QButtonGroup* group, int id)
{
    // An id that no button has leaves the selection unchanged.
    if (auto* b = group->button(id))
        b->setChecked(true);
}

void SelectNone(QButtonGroup* group)
{
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
    // loop and then restored to what it was. The blocker holds back each button's own signals
    // meanwhile.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (auto* b : group->buttons()) {
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
    group->setExclusive(exclusive);
}

bool IsTrue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        // Text that is no number converts to 0 and so counts as false: "-1" is true, "0" and "abc"
        // are false.
        return t.toDouble() != 0;
    }
    return v.toDouble() != 0;
}

// The pointer `ok` must not be null, as it is written at once. Fractions are cut towards zero, so
// "2.7" gives 2.
int Number(const QVariant& v, bool* ok)
{
    *ok = false;
    if (v.isNull() || !v.isValid())
        return 0;
    const double d = v.toString().trimmed().toDouble(ok);
    return *ok ? int(d) : 0;
}

QVariant BoxNumber(const QLineEdit* box)
{
    const std::optional<int> n = wholeNumber(box->text());
    return n ? QVariant(*n) : QVariant();
}

void ShowNumber(QLineEdit* box, const QVariant& v)
{
    if (v.isNull() || NumberInput::IsBlank(v.toString())) {
        box->clear();
        return;
    }
    // Text that is no number can still be shown, because a validator restrains typing and not
    // setText.
    if (const std::optional<double> n = NumberInput::CellNumber(v))
        NumberInput::SetValue(box, *n, 0);
    else
        box->setText(v.toString());
}

}  // namespace Ui

namespace WizardDialogs {
// The dialog lives on the stack and exec() blocks until it closes, so callers can read the shared
// result as soon as the call returns.
std::function<void(QWidget*)> ShowColorDialog = [](QWidget* owner) {
    frmSample dialog(owner);
    dialog.exec();
};
std::function<void(QWidget*)> ShowBackgroundDialog = [](QWidget* owner) {
    frmBackgroundImgs dialog(owner);
    dialog.exec();
};
std::function<void(QWidget*)> ShowFormattingDialog = [](QWidget* owner) {
    frmformating dialog(owner);
    dialog.exec();
};
// The colour is written only when both dialogs were accepted. The font is assigned before the
// colour is asked for, so after a cancelled colour dialog it may already hold the new choice;
// callers must ignore it when the result is false.
std::function<bool(QWidget*, QFont&, QColor&)> ChooseFont = [](QWidget* owner, QFont& font, QColor& color) {
    bool ok = false;
    font = QFontDialog::getFont(&ok, font, owner, QStringLiteral("Font"));
    if (!ok)
        return false;
    const QColor c = QColorDialog::getColor(color.isValid() ? color : QColor(Qt::black), owner,
                                            QStringLiteral("Text colour"));
    if (!c.isValid())
        return false;
    color = c;
    return true;
};
}  // namespace WizardDialogs

void editFontFormat(QWidget* owner, FontFormatField* field)
{
    QFont font(QStringLiteral("Verdana"), 10);
    QColor color(Qt::black);
    // The hook can be replaced, and calling an empty std::function throws, so it is tested first.
    // The dialogs start from Verdana 10 in black, whatever format the field holds.
    if (!WizardDialogs::ChooseFont || !WizardDialogs::ChooseFont(owner, font, color))
        return;
    const QString format = Wizard::FontFormatFromChoice(font, color);
    if (format.isEmpty())
        return;
    field->setText(Wizard::FontFormatDescription(format));
    field->tag = format;
}
