/*
 * Paints the picker with fixed pixel coordinates and passes input on to the session.
 * ColorPickerView is the outer frame and sizes the ColorPickerClient inside it; the client does
 * the drawing and receives the focus. Neither widget holds the pick itself: each paint reads view,
 * colour, selection and options from the session, so a change there shows only after a repaint.
 * The session pointer is used without a null check and must outlive any event delivered to these
 * widgets.
 */
#include "imaging/ColorPickerView.h"

#include "imaging/ColorConversions.h"
#include "imaging/ColorPicker.h"
#include "imaging/ColorPickerModel.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using namespace PickerModel;

namespace {
QColor sys(int index) { return OleToQColor(OleColor::System(index)); }

// A line from `a` to `b` that stops short of `b`, as the platform's line drawing does.
void lineTo(QPainter& p, QPoint a, QPoint b)
{
    // The end moves back one pixel along each axis that changes, so (0, 21) to (0, 4) paints down
    // to y = 5 and leaves (0, 4) free.
    const int dx = (b.x() > a.x()) - (b.x() < a.x()), dy = (b.y() > a.y()) - (b.y() < a.y());
    const QPoint end(b.x() - dx, b.y() - dy);
    // Equal points must draw nothing, while drawLine would still set one pixel.
    if (a == b)
        return;
    p.drawLine(a, end);
}

// Each segment omits its end point and the next one starts there, so corners are painted once and
// the very last point stays unpainted. Callers that need that pixel add it with drawPoint. The pen
// keeps this colour afterwards.
void polyline(QPainter& p, const QColor& color, std::initializer_list<QPoint> points)
{
    p.setPen(color);
    const QPoint* prev = nullptr;
    for (const QPoint& pt : points) {
        if (prev)
            lineTo(p, *prev, pt);
        prev = &pt;
    }
}

void frameRect(QPainter& p, const QRect& r, const QColor& color)
{
    p.setPen(color);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both are
    // reduced to keep the frame inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// All of bits 15 to 31 must be set; a plain AND would already react to one of them. The comparison
// is unsigned because the flag is negative as an int.
bool noCustomSelection(int options) { return (quint32(options) & 0xFFFF8000u) == 0xFFFF8000u; }

const char* const kCredit = "Colour picker";
}  // namespace

ColorPickerView::ColorPickerView(ColorPickerSession* session, QWidget* host)
    : QFrame(host), m_client(new ColorPickerClient(session, this)), m_session(session)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the frame goes to the client, so keys arrive there first.
    setFocusProxy(m_client);
}

void ColorPickerView::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // The larger inset offsets the 4 extra pixels of Border3D: 170 x 175 with inset 1 and 174 x
    // 179 with inset 3 both leave a client of 168 x 173, which the fixed drawing coordinates rely
    // on.
    const int inset = (m_session->options() & PickerOption::Border3D) ? 3 : 1;
    m_client->setGeometry(inset, inset, width() - 2 * inset, height() - 2 * inset);
}

void ColorPickerView::keyPressEvent(QKeyEvent* e)
{
    if (!m_session->handleKey(e))
        QFrame::keyPressEvent(e);
}

ColorPickerClient::ColorPickerClient(ColorPickerSession* session, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    // Without tracking, moves would arrive only while a button is held, and hovering could not be
    // followed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorPickerClient::mousePressEvent(QMouseEvent* e) { m_session->handlePress(e); }
void ColorPickerClient::mouseReleaseEvent(QMouseEvent* e) { m_session->handleRelease(e); }
void ColorPickerClient::mouseMoveEvent(QMouseEvent* e) { m_session->handleMove(e); }
void ColorPickerClient::wheelEvent(QWheelEvent* e) { m_session->handleWheel(e); }
void ColorPickerClient::keyPressEvent(QKeyEvent* e)
{
    // The base class ignores a refused key, which then travels to the parent frame and is offered
    // to handleKey again. A refusal there should therefore leave the session unchanged.
    if (!m_session->handleKey(e))
        QWidget::keyPressEvent(e);
}

void ColorPickerClient::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), sys(OleColor::ButtonFace));
    p.setFont(ColorPickerSession::pickerFont());
    // Eyedropper mode replaces the colour grid but keeps the tabs; drawTabStrip leaves out the
    // hint and the icon in this mode, which frees the bottom line for the RGB text.
    if (m_session->currentView() == 0 && m_session->eyedropperOn()) {
        drawTabStrip(p);
        drawEyedropperView(p);
        return;
    }
    if (m_session->currentView() == 0)
        drawPalette(p);
    // The strip must follow the palette, since its hint and eyedropper icon lie on the panel that
    // drawPalette fills.
    drawTabStrip(p);
}

void ColorPickerClient::drawPalette(QPainter& p)
{
    const int x0 = m_x0;
    p.setPen(Qt::black);
    p.setBrush(sys(OleColor::ButtonShadow));
    p.drawRect(QRect(QPoint(3, 23), QPoint(164, 168)));
    for (int r = 0; r < kVisibleRows; ++r) {
        for (int c = 0; c < 8; ++c) {
            p.setBrush(OleToQColor(m_session->paletteEntry(r * 8 + c)));
            // The same corners as CellRect with an inset of 1: cell 0 runs from (x0 + 1, 29) to
            // (x0 + 16, 44).
            p.drawRect(QRect(QPoint(x0 + 1 + 17 * c, 29 + 17 * r), QPoint(x0 + 16 + 17 * c, 44 + 17 * r)));
        }
    }
    p.setBrush(OleToQColor(ResolveColor(m_session->currentColor())));
    // This is cell 62, column 6 of row 7: x0 + 17 * 6 + 1 = x0 + 103 and 28 + 17 * 7 + 1 = 148.
    p.drawRect(QRect(QPoint(x0 + 103, 148), QPoint(x0 + 118, 163)));
    // The selection frame, and the icon's hover frame.
    frameRect(p, CellRect(m_session->selectedCell(), 0, x0), sys(OleColor::ButtonHighlight));
    if (m_session->iconHover())
        frameRect(p, CellRect(kIconCell, 0, x0), sys(OleColor::ButtonHighlight));
}

void ColorPickerClient::drawTabStrip(QPainter& p)
{
    const int view = m_session->currentView();
    const QColor light = sys(OleColor::ButtonHighlight), shadow = sys(OleColor::ButtonShadow),
                 dark = sys(OleColor::ButtonText);
    polyline(p, (m_session->options() & PickerOption::Border3D) ? shadow : light, {QPoint(0, 172), QPoint(0, 21)});
    // Each branch draws the active tab's top at y = 2 and the others at y = 4, and leaves the line
    // at y = 21 open below the active tab so that it joins the page. The x positions differ per
    // view, so a shifted edge has to be matched in the label bounds below and in TabAt.
    if (view == 0) {
        polyline(p, light, {{0, 21}, {0, 4}, {2, 2}, {60, 2}});
        polyline(p, light, {{60, 21}, {167, 21}});
        polyline(p, light, {{62, 4}, {112, 4}});
        polyline(p, light, {{114, 21}, {114, 6}, {116, 4}, {164, 4}, {167, 5}});
        polyline(p, shadow, {{1, 172}, {167, 172}, {167, 5}});
        polyline(p, shadow, {{60, 21}, {60, 3}});
        polyline(p, shadow, {{112, 20}, {112, 5}});
        polyline(p, dark, {{61, 20}, {61, 3}});
        polyline(p, dark, {{113, 20}, {113, 5}});
        // These two points are the ends that the shadow lines above left out; they take the dark
        // pen of the last polyline.
        p.drawPoint(112, 5);
        p.drawPoint(60, 3);
    } else if (view == 1) {
        polyline(p, light, {{0, 21}, {0, 6}, {2, 4}, {54, 4}, {56, 2}, {112, 2}, {114, 4}, {164, 4}, {167, 5}});
        polyline(p, light, {{1, 21}, {54, 21}, {54, 4}});
        polyline(p, light, {{113, 21}, {167, 21}});
        polyline(p, shadow, {{1, 172}, {167, 172}, {167, 5}});
        polyline(p, shadow, {{113, 4}, {113, 21}});
        polyline(p, dark, {{114, 5}, {114, 21}});
    } else {
        polyline(p, light, {{0, 21}, {0, 6}, {2, 4}, {56, 4}, {58, 6}});
        polyline(p, light, {{1, 21}, {112, 21}, {112, 4}, {114, 2}, {165, 2}, {168, 5}});
        polyline(p, light, {{58, 21}, {58, 6}, {60, 4}, {112, 4}});
        polyline(p, shadow, {{1, 172}, {167, 172}, {167, 3}});
        polyline(p, shadow, {{59, 20}, {59, 5}});
        polyline(p, shadow, {{113, 4}, {113, 22}});
        // Drawn with the shadow pen still set, so both points must stay ahead of the dark lines.
        p.drawPoint(59, 5);
        p.drawPoint(113, 3);
        polyline(p, dark, {{58, 20}, {58, 5}});
        polyline(p, dark, {{112, 4}, {112, 21}});
    }
    const char* labels[3] = {"Palette", "Web", "System"};
    const int lefts[3] = {0, 54, 112};
    const int rights[3] = {60, view == 1 ? 114 : 112, 167};
    for (int tab = 0; tab < 3; ++tab) {
        // The active label sits 2 pixels higher, matching its raised tab.
        const int t = tab == view ? 3 : 5;
        const QRect r(QPoint(lefts[tab], t), QPoint(rights[tab] - 1, 22));
        const QString text = QString::fromLatin1(labels[tab]);
        if (tab == view) {
            p.setPen(sys(OleColor::Highlight));
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
            QPen focus(dark, 1, Qt::DotLine);
            p.setPen(focus);
            p.setBrush(Qt::NoBrush);
            // The first adjustment moves the dotted frame inside the label area, the second allows
            // for the extra pixel of a drawn outline.
            p.drawRect(r.adjusted(3, 2, -3, -2).adjusted(0, 0, -1, -1));
        } else if (ViewDisabled(tab, m_session->options())) {
            p.setPen(sys(OleColor::HighlightText));
            // A disabled label is drawn twice for an engraved look: the light copy one pixel up
            // and left comes first, so the grey text stays on top.
            p.drawText(r.translated(-1, -1), Qt::AlignHCenter | Qt::AlignTop, text);
            p.setPen(sys(OleColor::DisabledText));
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
        } else {
            p.setPen(dark);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
    if (view == 0 && !m_session->eyedropperOn()) {
        const QRect hint = hintRect();
        const bool credit = noCustomSelection(m_session->options());
        const QString text = credit ? QString::fromLatin1(kCredit) : QStringLiteral("Right Click for More");
        // The hint may use a smaller font, which restore() undoes before anything else is drawn.
        p.save();
        p.setFont(hintFont(text, hint.width()));
        p.setPen(credit ? sys(OleColor::Highlight) : light);
        p.drawText(hint, Qt::AlignLeft | Qt::AlignVCenter, text);
        p.restore();
        // The icon's origin is the inside of cell 63: x0 + 17 * 7 + 1 = x0 + 120, with the same
        // top, 148, as the colour box.
        if (!credit)
            drawEyedropperIcon(p, m_x0 + 120, 148);
    }
}

QRect ColorPickerClient::hintRect() const
{
    // The current-colour box's cell starts at x0 + 102.
    return QRect(QPoint(m_x0 + 1, 144), QPoint(m_x0 + 100, 168));
}

QFont ColorPickerClient::hintFont(const QString& text, int width)
{
    QFont font = ColorPickerSession::pickerFont();
    const auto needs = [&text](const QFont& f) {
        const QFontMetricsF metrics(f);
        // A glyph can reach beyond its advance width, so the larger of the two measures decides.
        return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right());
    };
    // Stops at 6 pixels even if the text is still too wide. The font must be set in pixels: one
    // set in points reports -1 and would not shrink.
    while (font.pixelSize() > 6 && needs(font) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void ColorPickerClient::drawEyedropperIcon(QPainter& p, int x, int y)
{
    if (m_session->currentView() != 0 || noCustomSelection(m_session->options()))
        return;
    // Shape points are relative to the icon's top-left corner and are shifted to (x, y) here.
    auto pts = [&](std::initializer_list<QPoint> list) {
        QList<QPoint> out;
        for (const QPoint& q : list)
            out.append(q + QPoint(x, y));
        return out;
    };
    auto draw = [&](const QColor& c, const QList<QPoint>& points) {
        p.setPen(c);
        for (int i = 1; i < points.size(); ++i)
            lineTo(p, points[i - 1], points[i]);
    };
    // The area inside the outline is black (flood fill in the drawing rule).
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The fill comes before the lines because they cross it: the light pixel at (12, 1), set last,
    // is a corner of this polygon and would be covered by a later fill.
    p.drawPolygon(QPolygon(pts({{12, 1}, {14, 1}, {14, 3}, {11, 6}, {9, 4}})));
    draw(Qt::black, pts({{8, 3}, {9, 3}, {12, 0}, {14, 0}, {14, 1}, {15, 1}, {15, 3}, {12, 6}, {11, 6}, {4, 13},
                         {2, 13}, {2, 11}, {12, 1}}));
    draw(Qt::black, pts({{10, 4}, {10, 5}, {10, 8}}));
    p.setPen(Qt::black);
    p.drawPoint(x + 12, y + 7);
    draw(QColor(128, 128, 128), pts({{10, 6}, {7, 9}}));
    draw(QColor(0, 191, 191), pts({{7, 9}, {4, 12}, {2, 12}}));
    draw(QColor(255, 255, 253), pts({{3, 11}, {9, 5}, {9, 6}, {3, 12}}));
    draw(QColor(0, 191, 191), pts({{6, 12}, {8, 12}, {8, 14}, {7, 13}, {7, 14}, {1, 14}, {1, 12}}));
    draw(QColor(0, 191, 191), pts({{5, 13}, {10, 13}}));
    p.setPen(QColor(0, 191, 191));
    p.drawPoint(x, y + 13);
    p.setPen(QColor(255, 255, 253));
    p.drawPoint(x + 12, y + 1);
}

void ColorPickerClient::drawEyedropperView(QPainter& p)
{
    const int x0 = m_x0;
    p.fillRect(QRect(QPoint(4, 24), QPoint(163, 167)), sys(OleColor::ButtonShadow));
    p.setPen(Qt::black);
    p.setBrush(OleToQColor(m_session->currentColor()));
    p.drawRect(CellRect(kCurrentCell, 1, x0).adjusted(0, 0, -1, -1));
    p.fillRect(CellRect(kCurrentCell, 2, x0), OleToQColor(m_session->currentColor()));
    p.setPen(sys(OleColor::ButtonHighlight));
    // The text area ends at y = 140, clear of the colour box and the RGB line, which starts at y =
    // 149.
    p.drawText(QRect(QPoint(6, 26), QPoint(161, 140)), Qt::TextWordWrap,
               QStringLiteral("Move cursor to capture screen colors. This area is excluded.\n\n"
                              "Click to set color or to quit\n\nRight click to toggle zoom window on and off"));
    p.fillRect(QRect(QPoint(6, 149), QPoint(x0 + 102, 162)), sys(OleColor::ButtonShadow));
    int r, g, b;
    SplitColor(m_session->currentColor(), r, g, b);
    p.setPen(sys(OleColor::ButtonHighlight));
    p.drawText(QRect(QPoint(7, 149), QPoint(x0 + 102, 162)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("RGB: %1,%2,%3").arg(r).arg(g).arg(b));
}

// The meta-object code of this file's classes, here so a program that
// needs none of them links none of their libraries.
#include "moc_ColorPickerView.cpp"
