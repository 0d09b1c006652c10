/*
 * Runs a modal colour picker inside a widget lent by the caller. ShowColorPicker puts one session
 * on the stack, prepare turns the host into a popup, and run blocks in a local event loop. Input
 * reaches the handle functions and the event filter, which change m_current and m_selectedCell; a
 * choice or dismissal goes through ClosePicker to EndPicker, which fixes the result, gives the
 * host back and quits the loop. m_state gates all this: 0 is ready, 1 closed, 2 the colour dialog
 * is up, 3 follows a middle press in the list. If prepare fails, the colour dialog takes the
 * picker's place.
 */
#include "imaging/ColorPicker.h"

#include "imaging/ColorConversions.h"
#include "imaging/ColorPickerModel.h"
#include "imaging/ColorPickerView.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

using namespace PickerModel;

namespace {
// Points at a local variable of ShowColorPicker, so it is valid only while that call runs; a
// non-null value also blocks a second picker.
ColorPickerSession* g_session = nullptr;
std::function<QColor(const QPoint&)> g_sampler;

QColor sysColor(int index) { return OleToQColor(OleColor::System(index)); }

// True when bits 15 to 31 are all set, which as a signed number means -32768 to -1. A single high
// bit is not enough. The callers then leave out the eyedropper icon and the right-click dialog.
bool noCustomSelection(int options)
{
    return (quint32(options) & 0xFFFF8000u) == 0xFFFF8000u;
}

// The list's owner-drawn items: a swatch and the name.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    explicit ColorItemDelegate(const QFont& font, QObject* parent) : QStyledItemDelegate(parent), m_font(font) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The row height follows the font, and paint derives the swatch size from that height, so
        // a font change resizes both.
        return QSize(140, QFontMetrics(m_font).height());
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->fillRect(r, selected ? sysColor(OleColor::ActiveTitleBar) : sysColor(OleColor::WindowBackground));
        const qint32 color = index.data(Qt::UserRole).toInt();
        const int h = r.height();
        // Both corners are inclusive. In a 14 pixel row the swatch runs from +2 to +11 each way,
        // so 10 by 10.
        const QRect swatch(QPoint(r.left() + 2, r.top() + 2), QPoint(r.left() + h - 3, r.bottom() - 2));
        p->setPen(Qt::black);
        p->setBrush(OleToQColor(color));
        // An outline drawn by drawRect extends one pixel past the rectangle's size on the right
        // and bottom, hence the shrink by one to stay within the swatch.
        p->drawRect(swatch.adjusted(0, 0, -1, -1));
        p->setFont(m_font);
        p->setPen(selected ? sysColor(OleColor::ActiveTitleBarText) : sysColor(OleColor::WindowText));
        // drawText takes the baseline, not the top, so the ascent is added.
        p->drawText(QPoint(r.left() + 18, r.top() + 1 + QFontMetrics(m_font).ascent()), index.data().toString());
    }

private:
    QFont m_font;
};

}  // namespace

// Replaces the screen grab in screenPixel; an empty function brings the grab back. The zoom window
// does not use it and still grabs the screen itself.
void SetScreenSampler(std::function<QColor(const QPoint&)> sampler) { g_sampler = std::move(sampler); }
ColorPickerSession* CurrentColorPicker() { return g_session; }
bool ColorPickerIsOpen() { return g_session != nullptr && g_session->isOpen(); }

// ---- the session -------------------------------------------------------------

ColorPickerSession::ColorPickerSession(QWidget* host, QWidget* owner, qint32 defaultColor, int options, int view)
    : m_host(host), m_owner(owner), m_default(defaultColor), m_return(defaultColor), m_options(options),
      m_preferredView(view)
{
}

// The zoom window and the tip are created without a parent, so no widget deletes them; the list
// and scroll bar go with the view.
ColorPickerSession::~ColorPickerSession()
{
    delete m_zoom;
    delete m_tip;
}

// The size is in pixels because the list, tabs and grid sit at fixed pixel positions.
QFont ColorPickerSession::pickerFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

// Checks the widgets, then builds the view, list and scroll bar inside the host. Returning false
// makes ShowColorPicker fall back to the colour dialog. The tests come first so that a refused
// host has not been altered yet.
bool ColorPickerSession::prepare(int x, int y)
{
    if (!m_host || !m_owner)
        return false;
    // Widgets may be used only from the thread they live in, so a call from another thread is
    // refused.
    if (m_host->thread() != QThread::currentThread() || m_owner->thread() != QThread::currentThread())
        return false;
    // An MDI child, or the content of one, cannot be turned into a popup without tearing it out of
    // its MDI area.
    if (qobject_cast<QMdiSubWindow*>(m_host->parentWidget()) || qobject_cast<QMdiSubWindow*>(m_host.data()))
        return false;
    // Must come before placement, palette and view choice, which all read the adjusted options.
    m_options = EffectiveOptions(m_options);
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer) ? QGuiApplication::screenAt(pointer) : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    m_rect = PlacePicker(x, y, m_options, work, pointer);

    // Saved before the popup flags replace them, for restoreHost. Changing the flags also hides
    // the widget, which is why run has to show it again.
    m_savedFlags = m_host->windowFlags();
    m_host->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_host->setFixedSize(m_rect.size());
    m_host->move(m_rect.topLeft());
    m_view = new ColorPickerView(this, m_host);
    m_view->setGeometry(0, 0, m_rect.width(), m_rect.height());
    m_view->setObjectName(QStringLiteral("ColorPickerView"));

    m_palette = BuildPalette(m_options, m_custom);
    m_list = new QListWidget(m_view->client());
    m_list->setGeometry(2, 23, 163, 147);
    m_list->setItemDelegate(new ColorItemDelegate(pickerFont(), m_list));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setUniformItemSizes(true);
    m_list->hide();
    m_scroll = new QScrollBar(Qt::Vertical, m_view->client());
    m_scroll->setGeometry(148, 24, 16, 145);
    m_scroll->hide();
    // The grid shows 56 cells, seven rows of eight. A larger palette scrolls by whole rows: 80
    // colours make 10 rows, and the scroll value is the number of the first row shown.
    if (m_palette.size() > 56) {
        m_scroll->setRange(0, int(m_palette.size()) / 8 - kVisibleRows);
        m_scroll->setPageStep(kVisibleRows);
        m_scroll->show();
    } else {
        m_scroll->setEnabled(false);
    }
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { m_view->client()->update(); });
    // Selecting a list item is the final choice and closes the picker. m_filling masks the
    // selection changes SelectView causes while it rebuilds the list, and state 3 masks those that
    // follow a middle press.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (m_filling || m_state != 0)
            return;
        const auto items = m_list->selectedItems();
        ClosePicker(items.isEmpty() ? -1 : items.first()->data(Qt::UserRole).toInt(), false);
    });
    m_list->viewport()->installEventFilter(this);

    m_view->client()->m_x0 = GridOrigin(int(m_palette.size()));
    const int first = ChooseInitialView(m_preferredView, m_options, m_default);
    // Prepare the palette: resolved entries and the first scroll position.
    if (!ViewDisabled(0, m_options)) {
        // Entries are replaced by plain colours here, so that FirstScrollPosition compares them
        // with a default resolved in the same way.
        for (qint32& c : m_palette)
            c = ResolveColor(c);
        if (m_palette.size() > 56 && first == 0)
            m_scroll->setValue(FirstScrollPosition(m_palette, ResolveColor(m_default)));
    }
    // Set before SelectView so the picker opens on the current-colour cell, with the default as
    // its colour, and not on a palette cell.
    m_selectedCell = kCurrentCell;
    m_current = m_default;
    SelectView(first, -1);

    m_host->installEventFilter(this);
    connect(m_owner, &QObject::destroyed, this, [this] { ownerDestroyed(); });
    connect(m_host, &QObject::destroyed, this, [this] { hostDestroyed(); });
    // Losing activation dismisses the picker, except while the eyedropper is in use or the colour
    // dialog is up. Regaining it ends state 3, after which list selections count again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) {
            if (m_state == 3)
                m_state = 0;
        } else if (m_state == 0 && !m_eyedropper) {
            ClosePicker(-1, false);
        }
    });
    return true;
}

// Blocks until EndPicker or hostDestroyed quits the loop. The caller must set m_open first, or no
// loop is started.
void ColorPickerSession::run()
{
    m_host->show();
    m_view->show();
    m_view->setFocus();
    // Showing the widgets can already deliver events that close the picker; starting the loop
    // after that would leave nothing to quit it.
    if (m_open) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
}

// Undoes what prepare did to the host and leaves it hidden. It does nothing once the host is gone,
// and the view is skipped if it was never made.
void ColorPickerSession::restoreHost()
{
    if (!m_host)
        return;
    // Removed first, so that the hiding and flag changes below do not come back into eventFilter.
    m_host->removeEventFilter(this);
    if (m_view) {
        // Later: the close may come from inside the view's own event handling.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = nullptr;
    m_list = nullptr;
    m_scroll = nullptr;
    m_host->hide();
    m_host->setWindowFlags(m_savedFlags);
    // Lifts the fixed size set in prepare by returning both limits to Qt's defaults; the size
    // itself stays as it was.
    m_host->setMinimumSize(0, 0);
    m_host->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

int ColorPickerSession::rows() const { return int(m_palette.size()) / 8; }
int ColorPickerSession::scrollPosition() const { return m_scroll ? m_scroll->value() : 0; }

// Switches to view 0 (palette grid), 1 (web colours) or 2 (system colours) and makes the given
// colour current, with -1 standing for the default. Returns false, changing nothing, for an
// unknown or disabled view.
bool ColorPickerSession::SelectView(int view, qint32 color)
{
    if (view < 0 || view > 2 || ViewDisabled(view, m_options))
        return false;
    if (color == -1)
        color = m_default;
    m_list->hide();
    if (view != 0)
        m_scroll->hide();
    m_currentView = view;
    if (view == 0) {
        m_current = color;
        if (m_palette.size() > 56 && !m_eyedropper)
            m_scroll->show();
    } else {
        // Clearing, filling and selecting below all emit selection changes; without this flag the
        // first of them would close the picker.
        m_filling = true;
        m_list->clear();
        if (view == 1) {
            for (const QString& name : WebColorNames(m_options)) {
                auto* item = new QListWidgetItem(name, m_list);
                item->setData(Qt::UserRole, WebColorValue(name));
            }
            // Web items hold plain colours, so a system colour has to be resolved before its name
            // can be looked up. The system list keeps the value unresolved to find the system
            // name.
            color = ResolveColor(color);
        } else {
            const int last = (m_options & PickerOption::ExtendedSystemColors) ? 28 : 24;
            for (int i = 0; i <= last; ++i) {
                // Index 25 has no name and would give a blank row.
                if (i == 25)
                    continue;
                auto* item = new QListWidgetItem(SystemColorName(i), m_list);
                item->setData(Qt::UserRole, OleColor::System(i));
            }
        }
        m_current = color;
        const QString name = GetColorName(color);
        // An empty name is not searched for, so a colour without a name leaves the list with no
        // selection.
        const auto found = name.isEmpty() ? QList<QListWidgetItem*>() : m_list->findItems(name, Qt::MatchFixedString);
        m_list->clearSelection();
        if (!found.isEmpty()) {
            m_list->setCurrentItem(found.first());
            found.first()->setSelected(true);
            m_list->scrollToItem(found.first());
        }
        m_filling = false;
        m_list->show();
    }
    m_view->client()->update();
    return true;
}

// Returns true when the click belongs to the tab strip, even if it changes nothing, so that
// TrackCell does not go on to treat it as a cell. With force the position is ignored and the
// present view is entered again, which refreshes it after the eyedropper or the dialog.
bool ColorPickerSession::ClickTabStrip(int x, int y, bool force)
{
    if (m_state == 1 || (m_state == 2 && m_currentView != 0))
        return false;
    if (!force && !(x > 0 && x < 168 && y > 2 && y < 23))
        return false;
    int view = m_currentView;
    if (!force) {
        const int tab = TabAt(x, y, m_currentView);
        if (tab < 0 || tab == m_currentView)
            return true;
        view = tab;
    }
    qint32 color;
    // Going from a list to the grid keeps the current colour; going from one list to the other
    // starts again from the default.
    if (!force && m_currentView != 0)
        color = view == 0 ? m_current : -1;
    else {
        // A selected palette cell decides the colour. With the current-colour cell selected the
        // test fails and m_current survives, which is how a sampled colour lives through the
        // forced call at the end of eyedropper mode.
        if (m_selectedCell < kCurrentCell - 6 && m_state != 2)
            m_current = paletteEntry(m_selectedCell);
        color = m_current;
    }
    SelectView(view, color);
    return true;
}

// Maps a visible cell to a palette index through the scroll position: with 2 rows scrolled off,
// cell 11 is row 1, column 3, so (2 + 1) * 8 + 3 = 27. Cells past the end of the palette give 0,
// black.
qint32 ColorPickerSession::paletteEntry(int cell) const
{
    const int index = (scrollPosition() + cell / 8) * 8 + cell % 8;
    return index >= 0 && index < m_palette.size() ? m_palette[index] : 0;
}

// Makes the cell under the pointer the selected one, for presses and for drags with the left
// button. Only a press may switch tabs, so a drag across the strip does not change the view.
void ColorPickerSession::TrackCell(int x, int y, bool fromPress)
{
    if (m_state == 2)
        return;
    if (fromPress && ClickTabStrip(x, y, false))
        return;
    const Hit hit = HitTestCell(x, y, !noCustomSelection(m_options), m_view->client()->m_x0);
    if (!hit.hit)
        return;
    // The icon leaves m_selectedCell and m_current alone, so passing over it does not lose the
    // selection.
    if (hit.cell == kIconCell) {
        m_iconHover = true;
        ShowEyedropperTip(true);
    } else if (hit.cell != m_selectedCell) {
        ShowEyedropperTip(false);
        m_iconHover = false;
        m_selectedCell = hit.cell;
        // Cells from 56 up are not palette entries, and m_current keeps its value for them.
        if (hit.cell < 56)
            m_current = paletteEntry(hit.cell);
    }
    m_view->client()->update();
}

void ColorPickerSession::ShowEyedropperTip(bool on)
{
    if (!on) {
        delete m_tip;
        m_tip = nullptr;
        return;
    }
    // Called on every mouse move over the icon; keeping the existing tip avoids building it again
    // each time.
    if (m_tip)
        return;
    const QString text = QStringLiteral("Click to select any color from your screen    ");
    const QFontMetrics fm(pickerFont());
    const QRect measured = fm.boundingRect(QRect(0, 0, 400, 100), Qt::TextWordWrap, text + QLatin1Char('\n'));
    const int w = measured.width(), h = qRound(0.75 * measured.height());
    const int x0 = m_view->client()->m_x0;
    // Works back from the wanted right edge, so the tip grows to the left and is then held inside
    // the primary screen.
    int left = m_rect.left() + x0 + 135 + ((m_options & PickerOption::Border3D) ? 3 : 1) - w;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        left = qMax(left, screen->availableGeometry().left());
    m_tip = new QLabel(text);
    m_tip->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
    m_tip->setFont(pickerFont());
    m_tip->setAlignment(Qt::AlignCenter);
    m_tip->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette pal = m_tip->palette();
    pal.setColor(QPalette::Window, sysColor(OleColor::ToolTip));
    pal.setColor(QPalette::WindowText, sysColor(OleColor::ToolTipText));
    m_tip->setPalette(pal);
    m_tip->setAutoFillBackground(true);
    // Three quarters of the measured height is used, but never less than one text line plus a
    // pixel of frame above and below.
    m_tip->setGeometry(left, m_rect.bottom() + 1, w, qMax(h, fm.height() + 2));
    m_tip->setEnabled(false);
    m_tip->show();
}

// Starts or ends picking from the screen; it works in the grid view alone and not while the dialog
// is up. The sampled colour stays in m_current when the mode ends.
void ColorPickerSession::SetEyedropperMode(bool on)
{
    if (m_state == 2 || m_currentView != 0)
        return;
    if (on) {
        if (m_eyedropper)
            return;
        ShowEyedropperTip(false);
        if (m_palette.size() > 56)
            m_scroll->hide();
        // Moves the selection off the palette cells, otherwise the forced ClickTabStrip at the end
        // would overwrite the sampled colour with that cell's entry.
        m_selectedCell = kCurrentCell;
        m_eyedropper = true;
        m_view->client()->setCursor(Qt::PointingHandCursor);
        // The grab brings mouse events to the view wherever the pointer is, so a release over
        // another window can end the mode.
        m_view->client()->grabMouse(Qt::PointingHandCursor);
        m_timer.start(100, this);
        m_view->client()->update();
        return;
    }
    m_timer.stop();
    // ToggleZoomWindow opens a window when there is none, so it may be called to close one only
    // after this test.
    if (m_zoom)
        ToggleZoomWindow(false);
    m_eyedropper = false;
    if (m_view) {
        m_view->client()->releaseMouse();
        m_view->client()->unsetCursor();
    }
    ClickTabStrip(0, 0, true);
}

void ColorPickerSession::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId())
        return;
    if (m_eyedropper)
        SampleScreenColor(false);
    else
        m_timer.stop();
}

QColor ColorPickerSession::screenPixel(const QPoint& global) const
{
    if (g_sampler)
        return g_sampler(global);
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen)
        return QColor();
    const QPoint local = global - screen->geometry().topLeft();
    const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (pixel.isNull() || pixel.width() < 1)
        return QColor();
    return pixel.pixelColor(0, 0);
}

// With keptCopy false, reads the colour under the pointer into m_current; with true it just
// repaints with the colour already held.
void ColorPickerSession::SampleScreenColor(bool keptCopy)
{
    if (m_state == 2 || m_currentView != 0)
        return;
    if (!keptCopy) {
        const QPoint pointer = QCursor::pos();
        // One pixel wider and higher than the picker. The last colour is kept while the pointer is
        // in here, so the picker does not sample itself.
        const QRect picker(m_rect.topLeft(), m_rect.size() + QSize(1, 1));
        QColor sample;
        if (m_zoom && m_zoom->geometry().contains(pointer)) {
            // Over the zoom window: its enlarged still picture.
            const QPoint at = pointer - m_zoom->geometry().topLeft();
            const QImage still = m_zoom->pixmap().toImage();
            if (still.valid(at))
                sample = still.pixelColor(at);
        } else if (picker.contains(pointer)) {
            return;   // this area is excluded
        } else {
            sample = screenPixel(pointer);
        }
        // A sample that could not be read becomes the button face colour, so m_current is a plain
        // colour either way.
        m_current = sample.isValid() ? QColorToOle(sample) : ResolveColor(OleColor::System(OleColor::ButtonFace));
    }
    m_view->client()->update();
}

// Opens the zoom window if there is none and closes it otherwise; the argument has no effect on
// which.
void ColorPickerSession::ToggleZoomWindow(bool suppress)
{
    Q_UNUSED(suppress);
    if (!m_zoom) {
        const QPoint pointer = QCursor::pos();
        QScreen* screen = QGuiApplication::screenAt(pointer) ? QGuiApplication::screenAt(pointer) : QGuiApplication::primaryScreen();
        const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
        const QPoint origin = ZoomWindowOrigin(pointer, screenSize);
        QImage still(96, 96, QImage::Format_RGB32);
        still.fill(Qt::black);
        if (screen) {
            const QPoint local = pointer - screen->geometry().topLeft();
            // Takes 32 by 32 pixels around the pointer and enlarges them three times to 96 by 96;
            // the black border adds one pixel per side, giving 98. The grab comes before the
            // window is shown, so the window is not in its own picture.
            const QImage grab = screen->grabWindow(0, local.x() - 16, local.y() - 16, 32, 32).toImage();
            // The fast transformation repeats pixels without blending them, so a colour sampled
            // from the enlarged picture is one that was on the screen.
            if (!grab.isNull())
                still = grab.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
        }
        QPixmap framed(98, 98);
        framed.fill(Qt::black);
        {
            QPainter p(&framed);
            p.drawImage(1, 1, still);
        }
        m_zoom = new QLabel;
        m_zoom->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        m_zoom->setAttribute(Qt::WA_ShowWithoutActivating);
        m_zoom->setGeometry(origin.x(), origin.y(), 98, 98);
        m_zoom->setPixmap(framed);
        m_zoom->setEnabled(false);
        m_zoom->show();
        return;
    }
    m_zoom->hide();
    delete m_zoom;
    m_zoom = nullptr;
    // Once the session is closed the view may be gone, and the repaint would use it.
    if (m_state != 1)
        SampleScreenColor(true);
}

// Lets the user choose in the full colour dialog. From the picker it returns true with the choice
// in m_current and leaves closing to the caller; with fromOutside there is no view, x and y are
// ignored, and the result goes to m_return.
bool ColorPickerSession::ShowSystemColorDialog(bool fromOutside, int x, int y)
{
    ShowEyedropperTip(false);
    qint32 initial = ResolveColor(m_default);
    // Starts from the cell under the pointer if there is one, otherwise from the default.
    if (!fromOutside) {
        const Hit hit = HitTestCell(x, y, false, m_view->client()->m_x0);
        if (hit.hit && hit.cell < 56)
            initial = paletteEntry(hit.cell);
        else if (hit.hit && hit.cell == kCurrentCell)
            initial = ResolveColor(m_current);
    }
    // The first custom slot offers the starting colour and the other 15 a grey ramp, from 30 in
    // slot 1 to 240 in slot 15.
    for (int k = 0; k < 16; ++k)
        QColorDialog::setCustomColor(k, k == 0 ? OleToQColor(initial) : QColor(15 * (k + 1), 15 * (k + 1), 15 * (k + 1)));
    m_dialogCustom.clear();
    for (int k = 0; k < 16; ++k)
        m_dialogCustom.append(QColorDialog::customColor(k).isValid() ? QColorToOle(QColorDialog::customColor(k)) : 0);
    m_dialogInitial = initial;
    if (!fromOutside) {
        // Set before the host is hidden, so that the lost activation and other events during the
        // dialog cannot close the picker.
        m_state = 2;
        if (m_host)
            m_host->hide();
    }
    const QColor chosen = zk::Prompts().chooseColor(OleToQColor(initial), QStringLiteral("Color"));
    if (chosen.isValid()) {
        m_current = QColorToOle(chosen);
        if (fromOutside)
            m_return = m_current;
        // ClosePicker ignores calls in state 2, so the state must be back at 0 before the caller
        // closes with the chosen colour.
        if (!fromOutside)
            m_state = 0;
        return true;
    }
    if (!fromOutside) {
        if (m_host) {
            m_host->show();
            m_host->setEnabled(true);
        }
        m_state = 0;
        ClickTabStrip(0, 0, true);
        if (m_view)
            m_view->setFocus();
    } else {
        EndPicker(-1);
    }
    return false;
}

// Closes an open picker; a second call, or one while the dialog is up, does nothing. As colour, -3
// means m_current and -2 the selected cell; other values go to ReturnColor unchanged, with -1 used
// for dismissal. cancelled ends up in m_done, and ShowColorPicker returns its opposite, so a
// dismissal with false still reports success.
void ColorPickerSession::ClosePicker(qint32 color, bool cancelled)
{
    if (m_state == 2 || !m_open)
        return;
    m_done = true;
    // Eyedropper and zoom window are ended while the view exists and the state is not yet 1, since
    // both still use the view.
    if (m_eyedropper)
        SetEyedropperMode(false);
    if (m_zoom)
        ToggleZoomWindow(false);
    if (color == -3)
        color = m_current;
    else if (color == -2)
        color = m_selectedCell < 56 ? paletteEntry(m_selectedCell) : m_current;
    m_done = cancelled;
    EndPicker(color);
}

// Fixes the result, then closes once. The result is set even if the picker is not open.
void ColorPickerSession::EndPicker(qint32 color)
{
    m_return = ReturnColor(color, m_options, m_default);
    if (!m_open)
        return;
    // Cleared before the host is hidden and restored, so events caused by that find the picker
    // closed and do not close it again.
    m_open = false;
    m_state = 1;
    ShowEyedropperTip(false);
    restoreHost();
    if (m_loop)
        m_loop->quit();
}

// Without its owner the picker has nobody to answer to, so it closes as cancelled and
// ShowColorPicker returns false.
void ColorPickerSession::ownerDestroyed()
{
    m_done = true;
    m_owner = nullptr;
    if (m_open) {
        m_open = true;
        ClosePicker(-1, true);
    }
}

// The host is being destroyed and takes its child widgets with it, so this does not go through
// EndPicker, whose restoreHost would use them. It clears the pointers, sets the result and quits
// the loop itself.
void ColorPickerSession::hostDestroyed()
{
    if (m_open && m_state == 0) {
        m_host = nullptr;
        m_view = nullptr;
        m_list = nullptr;
        m_scroll = nullptr;
        m_done = true;
        m_open = false;
        m_state = 1;
        m_return = ReturnColor(-1, m_options, m_default);
        ShowEyedropperTip(false);
        if (m_loop)
            m_loop->quit();
    }
}

// Watches the list's viewport for middle presses and the host for presses outside the picker,
// which a popup receives. Returning true swallows the event.
bool ColorPickerSession::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Keeps the selection change caused by this press from closing the picker; the press
        // itself still goes on to the list.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            m_state = 3;
        return false;
    }
    if (watched != m_host)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A popup receives the presses outside it: the other windows.
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint global = e->globalPosition().toPoint();
        if (QRect(m_rect.topLeft(), m_rect.size()).contains(global))
            return false;
        // Outside the picker a right press in eyedropper mode opens or closes the zoom window; in
        // normal use a press there dismisses the picker.
        if (e->button() == Qt::RightButton && m_eyedropper)
            ToggleZoomWindow(true);
        else if (!m_eyedropper && m_state == 0)
            ClosePicker(-1, false);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && m_eyedropper) {
            SetEyedropperMode(false);
            return true;
        }
        return !QRect(m_rect.topLeft(), m_rect.size()).contains(e->globalPosition().toPoint());
    }
    case QEvent::Close:
    case QEvent::Hide:
        if (m_open && m_state == 0 && event->type() == QEvent::Close) {
            ClosePicker(-1, false);
        }
        return false;
    default:
        return false;
    }
}

// Key handling for the picker (from the view).
bool ColorPickerSession::handleKey(QKeyEvent* e)
{
    // With the zoom window open, Escape ends eyedropper mode and keeps the picker; otherwise it
    // dismisses the picker.
    if (e->key() == Qt::Key_Escape) {
        if (m_zoom)
            SetEyedropperMode(false);
        else
            ClosePicker(-1, false);
        return true;
    }
    const bool scrolls = (m_currentView == 0 && m_palette.size() > 56) || m_currentView != 0;
    if (!scrolls)
        return false;
    // The keys drive the grid's scroll bar or the list's own. No range checks are needed because a
    // scroll bar clamps its value.
    QScrollBar* bar = m_currentView == 0 ? m_scroll.data() : m_list->verticalScrollBar();
    const int page = m_currentView == 0 ? kVisibleRows : bar->pageStep();
    switch (e->key()) {
    case Qt::Key_Up: bar->setValue(bar->value() - 1); return true;
    case Qt::Key_Down: bar->setValue(bar->value() + 1); return true;
    case Qt::Key_PageUp: bar->setValue(bar->value() - page); return true;
    case Qt::Key_PageDown: bar->setValue(bar->value() + page); return true;
    case Qt::Key_Home: bar->setValue(bar->minimum()); return true;
    case Qt::Key_End: bar->setValue(bar->maximum()); return true;
    default: return false;
    }
}

void ColorPickerSession::handleWheel(QWheelEvent* e)
{
    // One wheel notch is 120 units and moves one step: 240 gives 2, and anything under 120 either
    // way gives 0 and is ignored. A positive delta scrolls up, hence the subtraction.
    const int n = e->angleDelta().y() / 120;
    if (n == 0)
        return;
    if (m_currentView != 0) {
        if (m_list->geometry().adjusted(0, 0, 1, 1).contains(e->position().toPoint()))
            m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->value() - n);
    } else if (m_palette.size() > 56 && !m_eyedropper) {
        m_scroll->setValue(m_scroll->value() - n);
    }
}

void ColorPickerSession::handlePress(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        if (m_currentView == 0 && !m_eyedropper)
            TrackCell(p.x(), p.y(), true);
        else if (m_currentView != 0)
            ClickTabStrip(p.x(), p.y(), false);
    }
}

// Choices are made on release, not on press, so the user can drag to another cell first or release
// outside the picker to choose nothing.
void ColorPickerSession::handleRelease(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const QPoint global = e->globalPosition().toPoint();
    // Tested before the bounds check below, because the colour is usually taken outside the
    // picker.
    if (e->button() == Qt::LeftButton && m_eyedropper) {
        SetEyedropperMode(false);
        return;
    }
    if (!QRect(m_rect.topLeft(), m_rect.size()).contains(global))
        return;
    const int x0 = m_view->client()->m_x0;
    if (e->button() == Qt::LeftButton) {
        if (m_currentView != 0)
            return;
        // Tested first without the icon, so a hit here is a colour cell and closes the picker.
        // After ClosePicker the view pointer is null, hence the immediate return.
        const Hit cell = HitTestCell(p.x(), p.y(), false, x0);
        if (cell.hit && !m_eyedropper) {
            ClosePicker(-2, false);
            return;
        }
        const Hit icon = HitTestCell(p.x(), p.y(), !noCustomSelection(m_options), x0);
        if (icon.hit && icon.cell == kIconCell) {
            // The mode begins on the release of the icon click, so the next left release is the
            // one that takes the colour.
            SetEyedropperMode(true);
            m_iconHover = false;
            m_view->client()->update();
        }
    } else if (e->button() == Qt::RightButton) {
        // Below 23 pixels lies the tab strip, where a right click does nothing.
        if (!noCustomSelection(m_options) && p.y() > 23 && m_state == 0 && !m_eyedropper) {
            if (ShowSystemColorDialog(false, p.x(), p.y()))
                ClosePicker(-3, false);
        }
    }
}

// With the left button down the selection follows the pointer. With no button down just the
// eyedropper icon reacts, and leaving it removes its highlight and tip.
void ColorPickerSession::handleMove(QMouseEvent* e)
{
    if (m_currentView != 0 || m_eyedropper)
        return;
    const QPoint p = e->position().toPoint();
    if (e->buttons() & Qt::LeftButton) {
        TrackCell(p.x(), p.y(), false);
        return;
    }
    if (e->buttons() == Qt::NoButton && !noCustomSelection(m_options)) {
        const Hit hit = HitTestCell(p.x(), p.y(), true, m_view->client()->m_x0);
        if (hit.hit && hit.cell == kIconCell) {
            TrackCell(p.x(), p.y(), false);
        } else {
            if (m_iconHover) {
                m_iconHover = false;
                m_view->client()->update();
            }
            ShowEyedropperTip(false);
        }
    }
}

// ---- entry point -------------------------------------------------------------

bool ShowColorPicker(QWidget* host, QWidget* owner, int x, int y, qint32 defaultColor, qint32& colorOut, int& view,
                     int options, const QVariantList& customColors)
{
    // run keeps processing events, so other code can call this again while a picker is open; that
    // call is refused and the outputs stay untouched.
    if (g_session)
        return false;
    ColorPickerSession session(host, owner, defaultColor, options, view);
    // Must be set before prepare, which builds the palette from it.
    session.m_custom = customColors;
    g_session = &session;
    bool prepared = false;
    try {
        prepared = session.prepare(x, y);
    } catch (...) {
        prepared = false;
    }
    // An exception in prepare ends here too, possibly with the host half set up, so the host is
    // restored before the dialog opens.
    if (!prepared) {
        // The full colour dialog in place of the picker.
        session.restoreHost();
        if (host && !qobject_cast<QMdiSubWindow*>(host->parentWidget()))
            host->hide();
        // Makes the session count as open, so that EndPicker runs its full close when the dialog
        // is cancelled.
        session.m_open = true;
        session.m_state = 0;
        session.ShowSystemColorDialog(true, 0, 0);
        session.m_open = false;
        // Tells the caller that the dialog was used; the picker's own views are 0 to 2.
        view = 3;
        colorOut = session.m_return;
        g_session = nullptr;
        return !session.m_done;
    }
    session.m_open = true;
    session.run();
    view = session.m_currentView;
    colorOut = session.m_return;
    g_session = nullptr;
    return !session.m_done;
}
