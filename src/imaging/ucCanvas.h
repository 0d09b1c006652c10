#pragma once
// A picture canvas: one 32-bit picture (cDIB32) shown in the box iCanvas,
// fitted into the control or enlarged by a whole zoom factor, centred and
// scrolled by dragging (pan mode); in the pick mode the pointer picks colours.
// Mouse and key input reach the host in picture coordinates.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QPaintDevice;

// A top-down 32-bit picture (blue, green, red, unused) with direct pixel access.
class cDIB32 : public QObject {
    Q_OBJECT
public:
    cDIB32() = default;
    ~cDIB32() override { Destroy(); }

    bool Create(int width, int height, quint32 backColor = 0);
    // 32 on success, 0 otherwise.
    int CreateFromStdPicture(const QImage& picture);
    void Cls(quint32 color);   // colour value, red in the low byte
    void LoadBlt(const QImage& source, int x = 0, int y = 0);
    void LoadDIBBlt(const cDIB32& other);
    QImage* hDIBDC() { return m_image.isNull() ? nullptr : &m_image; }
    const QImage* hDIB() const { return m_image.isNull() ? nullptr : &m_image; }
    uchar* DIBitsPtr() { return m_image.isNull() ? nullptr : m_image.bits(); }
    int SIZE() const { return Width() * 4 * Height(); }
    int BytesPerScanLine() const { return Width() * 4; }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    void Paint(QPaintDevice* target, int x, int y, int scale = 1) const;
    void Stretch(QPaintDevice* target, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                 int srcHeight, bool smooth = false) const;
    void Destroy();
    // A quarter turn counter-clockwise when asked, then the mirrors in the
    // turned picture's own directions.
    void Orientation(bool quarterTurn, bool mirrorHorizontally, bool mirrorVertically);
    void GetBestFitInfo(int targetW, int targetH, int& x, int& y, int& w, int& h, bool stretch) const;
    void CopyToClipboard() const;

signals:
    void Progress(int value);
    void ProgressEnd();

private:
    QImage m_image;   // Format_RGB32: blue, green, red, unused in memory order
};

class ucCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ucCanvas(QWidget* parent = nullptr);

    cDIB32 DIB;

    void Repaint();
    void Resize();
    int Zoom() const { return m_zoom; }
    void setZoom(int zoom) { m_zoom = zoom <= 0 ? 1 : zoom; }
    int WorkMode() const { return m_workMode; }
    void setWorkMode(int mode);
    bool FitMode() const { return m_fit; }
    void setFitMode(bool fit) { m_fit = fit; }

    // Layout results (for the host and tests).
    QRect boxRect() const;
    int scrollX() const { return m_offX; }
    int scrollY() const { return m_offY; }
    int limitX() const { return m_limX; }
    int limitY() const { return m_limY; }
    // The source and target rectangles of the last paint, horizontally and vertically.
    struct PaintRects {
        int srcX, srcW, dstX, dstW, srcY, srcH, dstY, dstH;
    };
    PaintRects paintRects() const;
    QWidget* iCanvas() const { return m_box; }
    QPoint toPicture(const QPointF& boxPos) const;

signals:
    void DIBProgress(int value);
    void DIBProgressEnd();
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void KeyDown(int keyCode, int shift);
    void Scroll();
    void Resized();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCursor();
    void boxPress(int button, int shift, const QPointF& pos);

    QWidget* m_box;
    int m_zoom = 1;
    int m_workMode = 0;
    bool m_fit = false;
    int m_offX = 0, m_offY = 0, m_limX = 0, m_limY = 0;
    bool m_dragging = false;
    QPoint m_last;
    float m_prevOffX = 0, m_prevOffY = 0, m_prevLimX = 0, m_prevLimY = 0;
};
