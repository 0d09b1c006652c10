/*
 * Draws a colour swatch inside two nested edges and passes mouse input on it to the host as
 * signals. The outer edge is this widget's own background in m_frame, the inner edge is a child
 * shape, and the swatch is a second child on top. Setters store a value, repaint the part that
 * shows it and emit PropertyChanged; those that affect the outer edge also run applyFrame. Loading
 * takes two steps: ReadProperties fills the fields without emitting PropertyChanged, then
 * ShowLoaded sends the edge settings through the setters.
 */
#include "imaging/KEColorContainer.h"

#include "imaging/ColorConversions.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// A twip is 1/1440 inch, so at 96 dpi one pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;
// Written as unsigned and cast because the top bit is set: as a qint32 this is -2147483630. Code
// handling these colours must accept negative values.
const qint32 kDefaultBack = qint32(0x80000012u);
const qint32 kDefaultUnpressed = qint32(0x80000010u);

// Adds one bit for each key held: Shift and Alt together give 5.
int shiftOf(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
// Left and right together give 3; buttons other than these three add nothing.
int buttonsOf(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// The inner shape: a rectangle filled with its fill colour, outlined in its border colour.
class InnerShape : public QWidget {
public:
    using QWidget::QWidget;
    qint32 fill = 0, border = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(OleToQColor(border));
        p.setBrush(OleToQColor(fill));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
        // reduced by one to keep the right and bottom lines inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Local to this file like InnerShape, so the header holds both as QWidget pointers. The
// static_casts elsewhere rely on the constructor having made exactly these types.
class Swatch : public QWidget {
public:
    using QWidget::QWidget;
    qint32 color = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), OleToQColor(color)); }
};
}  // namespace

// The inner shape is created before the swatch, which therefore stacks above it and hides its
// middle.
KEColorContainer::KEColorContainer(QWidget* parent)
    : QWidget(parent), m_inner(new InnerShape(this)), m_swatch(new Swatch(this)), m_back(kDefaultBack),
      m_unpressed(kDefaultUnpressed), m_frame(kDefaultUnpressed)
{
    m_inner->setObjectName(QStringLiteral("EdgeInner"));
    m_swatch->setObjectName(QStringLiteral("picColor"));
    // Without tracking, moves would arrive only while a button is held; with it, MouseMove also
    // reports plain hovering, with button 0.
    m_swatch->setMouseTracking(true);
    m_swatch->installEventFilter(this);
    static_cast<Swatch*>(m_swatch)->color = m_back;
    resize(405 / kTwipsPerPixel, 405 / kTwipsPerPixel);
    // A new control: the defaults, shown.
    setEdgePressedColor(0xFFFFFF);
    setEdgeUnPressedColor(kDefaultUnpressed);
    setInnerBorderColor(0);
    setStyle(0);
}

QString KEColorContainer::ColorTipText() const { return m_swatch->toolTip(); }

void KEColorContainer::setColorTipText(const QString& text)
{
    m_swatch->setToolTip(text);
    emit PropertyChanged(QStringLiteral("ColorTipText"));
}

void KEColorContainer::setBackColor(qint32 color)
{
    m_back = color;
    static_cast<Swatch*>(m_swatch)->color = color;
    m_swatch->update();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void KEColorContainer::setEnabledState(bool enabled)
{
    setEnabled(enabled);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void KEColorContainer::setStyle(int style)
{
    m_style = style;
    // Emitted before applyFrame, so a directly connected slot that reads FrameColor still gets the
    // previous colour.
    emit PropertyChanged(QStringLiteral("Style"));
    applyFrame();
}

void KEColorContainer::setInnerBorderColor(qint32 color)
{
    m_innerBorder = color;
    static_cast<InnerShape*>(m_inner)->border = color;
    m_inner->update();
    emit PropertyChanged(QStringLiteral("InnerBorderColor"));
}

void KEColorContainer::setEdgePressedColor(qint32 color)
{
    m_pressed = color;
    emit PropertyChanged(QStringLiteral("EdgePressedColor"));
    applyFrame();
}

void KEColorContainer::setEdgeUnPressedColor(qint32 color)
{
    m_unpressed = color;
    static_cast<InnerShape*>(m_inner)->fill = color;
    m_inner->update();
    emit PropertyChanged(QStringLiteral("EdgeUnPressedColor"));
    applyFrame();
}

void KEColorContainer::applyFrame()
{
    // Only the value 1 selects the pressed colour; every other style number counts as unpressed.
    m_frame = m_style == 1 ? m_pressed : m_unpressed;
    update();
}

void KEColorContainer::layoutParts()
{
    // Twips: EdgeInner at (20, 20), inner size - 30; picColor at (30, 30), inner size - 60.
    const int w = width() * kTwipsPerPixel, h = height() * kTwipsPerPixel;
    auto px = [](int twips) { return qRound(double(twips) / kTwipsPerPixel); };
    // At the initial 27 pixels (405 twips) the inner shape starts at 1 and is 25 wide, and the
    // swatch starts at 2 and is 23 wide, so each edge shows one pixel. qMax keeps the sizes from
    // going negative on a widget narrower than two or four pixels.
    m_inner->setGeometry(px(20), px(20), px(qMax(0, w - 30)), px(qMax(0, h - 30)));
    m_swatch->setGeometry(px(30), px(30), px(qMax(0, w - 60)), px(qMax(0, h - 60)));
}

void KEColorContainer::resizeEvent(QResizeEvent*) { layoutParts(); }

void KEColorContainer::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), OleToQColor(m_frame)); }

// Turns the swatch's mouse events into signals, with positions in pixels relative to the swatch.
// Returning true consumes the event, so the swatch itself does not process it.
bool KEColorContainer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_swatch)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_pressedInside = true;
        emit MouseDown(buttonsOf(e->button()), shiftOf(e->modifiers()), float(e->position().x()), float(e->position().y()));
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        emit MouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), float(e->position().x()), float(e->position().y()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        emit MouseUp(buttonsOf(e->button()), shiftOf(e->modifiers()), float(e->position().x()), float(e->position().y()));
        // Click follows MouseUp, and only when the press was seen here and the release is still
        // over the swatch; dragging off before letting go cancels it. The button is not tested, so
        // a right click counts too.
        if (m_pressedInside && m_swatch->rect().contains(e->position().toPoint()))
            emit Click();
        m_pressedInside = false;
        return true;
    }
    // The second press of a double click arrives as this event and leaves m_pressedInside false,
    // so the release after it emits MouseUp but no second Click.
    case QEvent::MouseButtonDblClick:
        emit DblClick();
        return true;
    default:
        return false;
    }
}

void KEColorContainer::WriteProperties(QVariantMap& store) const
{
    store.insert(QStringLiteral("BackColor"), m_back);
    store.insert(QStringLiteral("Enabled"), isEnabled());
    store.insert(QStringLiteral("Style"), m_style);
    store.insert(QStringLiteral("InnerBorderColor"), m_innerBorder);
    store.insert(QStringLiteral("EdgePressedColor"), m_pressed);
    store.insert(QStringLiteral("EdgeUnPressedColor"), m_unpressed);
    store.insert(QStringLiteral("ColorTipText"), ColorTipText());
}

// A missing key falls back to its default. m_frame and the inner shape keep their old colours
// until ShowLoaded runs, so call that afterwards.
void KEColorContainer::ReadProperties(const QVariantMap& store)
{
    m_back = store.value(QStringLiteral("BackColor"), kDefaultBack).toInt();
    static_cast<Swatch*>(m_swatch)->color = m_back;
    setEnabled(store.value(QStringLiteral("Enabled"), true).toBool());
    m_style = store.value(QStringLiteral("Style"), 0).toInt();
    m_innerBorder = store.value(QStringLiteral("InnerBorderColor"), 0).toInt();
    m_pressed = store.value(QStringLiteral("EdgePressedColor"), 0xFFFFFF).toInt();
    m_unpressed = store.value(QStringLiteral("EdgeUnPressedColor"), kDefaultUnpressed).toInt();
    m_swatch->setToolTip(store.value(QStringLiteral("ColorTipText"), QString()).toString());
}

void KEColorContainer::ShowLoaded()
{
    // The loaded edge colours are already in the fields, so this first call picks the right frame
    // colour. Each of the four setters also emits PropertyChanged, which a host that tracks
    // unsaved changes will see.
    setStyle(m_style);
    setEdgeUnPressedColor(m_unpressed);
    setEdgePressedColor(m_pressed);
    setInnerBorderColor(m_innerBorder);
}

// The meta-object code of this file's classes, here so a program that
// needs none of them links none of their libraries.
#include "moc_KEColorContainer.cpp"
