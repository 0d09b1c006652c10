#pragma once
// The picture wrappers' shared status convention and the drawing surface.
//
// cGDIP: held by every picture window from load to unload; failures seen by
// the wrappers (cGraphics, cBitmap, cFont) arrive through its ErrorEvent
// signal, synchronously, with the status number, its text and the class name.
// Windows connect it to an empty Xgdip_Error slot: callers decide by results.
//
// Status numbers (0 = Ok) follow the GDI+ Status enumeration.
#include <QObject>
#include <QPainter>
#include <QString>

#include <memory>

class QImage;
class QPaintDevice;
class QWidget;
class cFont;

namespace GdipStatus {
constexpr int Ok = 0;
constexpr int GenericError = 1;
constexpr int InvalidParameter = 2;
constexpr int OutOfMemory = 3;
constexpr int ObjectBusy = 4;
constexpr int InsufficientBuffer = 5;
constexpr int NotImplemented = 6;
constexpr int Win32Error = 7;
constexpr int WrongState = 8;
constexpr int Aborted = 9;
constexpr int FileNotFound = 10;
constexpr int ValueOverflow = 11;
constexpr int AccessDenied = 12;
constexpr int UnknownImageFormat = 13;
constexpr int PropertyNotFound = 19;
}  // namespace GdipStatus

// GDI+ interpolation modes, matrix orders, text hints (values as GDI+ has them).
namespace GdipInterpolation {
constexpr int Default = 0, LowQuality = 1, HighQuality = 2, Bilinear = 3, Bicubic = 4,
              NearestNeighbor = 5, HighQualityBilinear = 6, HighQualityBicubic = 7;
}
enum class MatrixOrder { Prepend = 0, Append = 1 };

class cGDIP : public QObject {
    Q_OBJECT
public:
    cGDIP();
    ~cGDIP() override;

    // Start-up token; 0 when start-up failed.
    quint32 token() const { return m_token; }
    // Raises ErrorEvent(lGdiError, StatusText(lGdiError), sClassName).
    void Error(int lGdiError, const QString& sClassName);
    static QString StatusText(int status);

signals:
    void ErrorEvent(int lGdiError, const QString& sErrorDesc, const QString& sClassName);

private:
    quint32 m_token = 0;
};

// Shared status routine: records `status` in `lastStatus`, reports a non-zero
// status through `gdip` (when set) under `className`, and returns it.
int GdipCheckStatus(int status, int& lastStatus, cGDIP* gdip, const QString& className);

// One drawing surface: an image, a paint device or a widget.
class cGraphics {
public:
    cGraphics() = default;
    ~cGraphics();
    cGraphics(const cGraphics&) = delete;
    cGraphics& operator=(const cGraphics&) = delete;

    cGDIP* gdip = nullptr;

    // Every pixel becomes 0x00FFFFFF (transparent white).
    int Clear();
    int CreateFromHdc(QPaintDevice* lhDC);
    int CreateFromHWND(QWidget* lHwnd);
    int GetGraphicsContext(QImage* lBitmap);
    int CurErr() const { return m_lastStatus; }
    void Dispose();
    int DrawImageI(const QImage* lBmpHandle, int x, int y);
    int DrawImageRectI(const QImage* lBmpHandle, int x, int y, int lWidth, int lHeight);
    int DrawImageRectRectI(const QImage* lBmpHandle, int dstx, int dsty, int lDstWidth, int lDstHeight,
                           int srcx, int srcy, int lSrcWidth, int lSrcHeight);
    // The same with a colour key (every pixel of colour `keyColor` (ARGB) becomes transparent).
    int DrawImageRectRectIAttr(const QImage* lBmpHandle, int dstx, int dsty, int lDstWidth, int lDstHeight,
                               int srcx, int srcy, int lSrcWidth, int lSrcHeight, quint32 keyColor);
    int DrawString(const QString& sText, quint32 lColor, const cFont& oFont, int lLeft, int lTop);
    QPaintDevice* GetDC();
    QPainter* handle() const { return m_painter.get(); }
    void ReleaseDC();
    int ResetTransform();
    int RotateTransform(float sngAngle, MatrixOrder eOrder = MatrixOrder::Prepend);
    int SetInterpolationMode(int eMode);
    int SetTextRenderingHint(int eHint);
    int TranslateTransform(float dx, float dy, MatrixOrder eOrder = MatrixOrder::Prepend);

private:
    int status(int s);
    int begin(QPaintDevice* device);

    std::unique_ptr<QPainter> m_painter;
    QPaintDevice* m_device = nullptr;
    QPaintDevice* m_dc = nullptr;
    int m_interpolation = GdipInterpolation::Default;
    int m_lastStatus = 0;
};
