#pragma once
// The colour picker's window and its state while it is open.
#include <QBasicTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <functional>

class QEventLoop;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QWheelEvent;
class ColorPickerSession;

// The picker's client area: draws the current view and hands input to the session.
class ColorPickerClient : public QWidget {
    Q_OBJECT
public:
    ColorPickerClient(ColorPickerSession* session, QWidget* parent);
    int m_x0 = 15;   // grid origin
    // The palette view's bottom line, left of the current-colour box, where
    // the hint ("Right Click for More") is shown.
    QRect hintRect() const;
    // The picker's font, its size lowered as far as `text` needs to fit
    // `width` pixels on one line.
    static QFont hintFont(const QString& text, int width);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void drawTabStrip(QPainter& p);
    void drawPalette(QPainter& p);
    void drawEyedropperView(QPainter& p);
    void drawEyedropperIcon(QPainter& p, int x, int y);
    ColorPickerSession* m_session;
};

// The frame (1-pixel border) that holds the client area inside the host.
class ColorPickerView : public QFrame {
    Q_OBJECT
public:
    ColorPickerView(ColorPickerSession* session, QWidget* host);
    ColorPickerClient* client() const { return m_client; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    ColorPickerClient* m_client;
    ColorPickerSession* m_session;
};

class ColorPickerSession : public QObject {
    Q_OBJECT
public:
    ColorPickerSession(QWidget* host, QWidget* owner, qint32 defaultColor, int options, int view);
    ~ColorPickerSession() override;

    static QFont pickerFont();
    bool prepare(int x, int y);
    void run();
    void restoreHost();

    bool SelectView(int view, qint32 color);
    bool ClickTabStrip(int x, int y, bool force);
    void TrackCell(int x, int y, bool fromPress);
    void ShowEyedropperTip(bool on);
    void SetEyedropperMode(bool on);
    void SampleScreenColor(bool keptCopy);
    void ToggleZoomWindow(bool suppress);
    bool ShowSystemColorDialog(bool fromOutside, int x, int y);
    void ClosePicker(qint32 color, bool cancelled);
    void EndPicker(qint32 color);

    bool handleKey(QKeyEvent* e);
    void handleWheel(QWheelEvent* e);
    void handlePress(QMouseEvent* e);
    void handleRelease(QMouseEvent* e);
    void handleMove(QMouseEvent* e);

    // State, readable by the view and by tests.
    bool isOpen() const { return m_open; }
    int currentView() const { return m_currentView; }
    qint32 currentColor() const { return m_current; }
    int selectedCell() const { return m_selectedCell; }
    int state() const { return m_state; }
    bool eyedropperOn() const { return m_eyedropper; }
    bool zoomShown() const { return m_zoom != nullptr; }
    QLabel* zoomWindow() const { return m_zoom; }
    QLabel* tooltip() const { return m_tip; }
    const QList<qint32>& palette() const { return m_palette; }
    int rows() const;
    int scrollPosition() const;
    int options() const { return m_options; }
    bool iconHover() const { return m_iconHover; }
    QListWidget* list() const { return m_list; }
    QScrollBar* scrollBar() const { return m_scroll; }
    ColorPickerView* view() const { return m_view; }
    QRect pickerRect() const { return m_rect; }
    qint32 dialogInitial() const { return m_dialogInitial; }
    const QList<qint32>& dialogCustomColors() const { return m_dialogCustom; }
    qint32 paletteEntry(int cell) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend bool ShowColorPicker(QWidget*, QWidget*, int, int, qint32, qint32&, int&, int, const QVariantList&);
    QColor screenPixel(const QPoint& global) const;
    void ownerDestroyed();
    void hostDestroyed();

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_owner;
    qint32 m_default;
    qint32 m_return;
    int m_options;
    int m_preferredView;
    QVariantList m_custom;
    Qt::WindowFlags m_savedFlags;
    QRect m_rect;
    QList<qint32> m_palette;
    QPointer<ColorPickerView> m_view;
    QPointer<QListWidget> m_list;
    QPointer<QScrollBar> m_scroll;
    QLabel* m_tip = nullptr;
    QLabel* m_zoom = nullptr;
    QEventLoop* m_loop = nullptr;
    QBasicTimer m_timer;
    int m_currentView = 0;
    qint32 m_current = 0;
    int m_selectedCell = 62;
    int m_state = 0;
    bool m_done = false;
    bool m_open = false;
    bool m_eyedropper = false;
    bool m_iconHover = false;
    bool m_filling = false;
    qint32 m_dialogInitial = 0;
    QList<qint32> m_dialogCustom;
};

// The picker open now, or null (tests drive it through this).
ColorPickerSession* CurrentColorPicker();
// Replaces the screen reading of the eyedropper (tests); an empty function restores it.
void SetScreenSampler(std::function<QColor(const QPoint&)> sampler);
