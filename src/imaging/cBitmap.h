#pragma once
// One picture in memory (cBitmap) and one font (cFont), following the status
// convention of cGDIP.h: every member returns a status (0 = Ok), keeps it as
// CurErr, and reports a failure through the attached cGDIP under the class
// name ("cBitmap", "cFont").
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>

class cGDIP;
class cGraphics;
class QPaintDevice;

// GDI+ pixel format values used by the wrappers.
namespace GdipPixelFormat {
constexpr int Format1bppIndexed = 0x30101;
constexpr int Format4bppIndexed = 0x30402;
constexpr int Format8bppIndexed = 0x30803;
constexpr int Format16bppGrayScale = 0x101004;
constexpr int Format24bppRGB = 0x21808;
constexpr int Format32bppRGB = 0x22009;
constexpr int Format32bppARGB = 0x26200A;
constexpr int Format32bppPARGB = 0xE200B;
constexpr int Format48bppRGB = 0x10300C;
constexpr int Format64bppARGB = 0x34400D;
}  // namespace GdipPixelFormat

// Encoder parameter GUIDs and the encoder CLSIDs of the platform's encoders.
inline const QString kEncoderQuality = QStringLiteral("{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}");
inline const QString kJpegEncoderClsid = QStringLiteral("{557CF401-1A04-11D3-9A73-0000F81EF32E}");
inline const QString kBmpEncoderClsid = QStringLiteral("{557CF400-1A04-11D3-9A73-0000F81EF32E}");

struct EncoderParameter {
    QUuid Guid;
    int Type = 4;           // 4: 32-bit integers
    QList<int> Values;
};
using EncoderParameters = QList<EncoderParameter>;

// GDI+ rotate-flip types.
enum class RotateFlipType {
    RotateNoneFlipNone = 0, Rotate90FlipNone = 1, Rotate180FlipNone = 2, Rotate270FlipNone = 3,
    RotateNoneFlipX = 4, Rotate90FlipX = 5, Rotate180FlipX = 6, Rotate270FlipX = 7
};

struct BitmapData {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    int PixelFormat = 0;
    uchar* Scan0 = nullptr;
    QRect Rect;
    int Flags = 0;          // 1 read, 2 write
    QImage buffer;          // owns the locked pixels
};

class cBitmap {
public:
    cBitmap();   // builds the encoder table
    ~cBitmap();
    cBitmap(const cBitmap&) = delete;
    cBitmap& operator=(const cBitmap&) = delete;

    cGDIP* gdip = nullptr;

    int CreateFromScan0(int lWidth, int lHeight, int lStride, int ePixelFormat, uchar* lDataPtr);
    int CreateFromStream(const QByteArray& bIn);
    int CreateFromHBitmap(const QImage& hBitmap);
    int CreateFromGraphics(int lWidth, int lHeight, const cGraphics* lGraphic);
    int CreateFromClone(int lWidth, int lHeight, const QImage* lBitmapHandle, int ePixelFormat);
    // Loads the program's resource ":/custom/<id>"; a missing resource throws run-time error 326.
    int CreateFromResource(int lResID);
    int CreateThumbFromImage(int lWidth, int lHeight, const QImage* lBitmapHandle);
    int CurErr() const { return m_lastStatus; }
    void Dispose();
    // Index of the encoder listing the pattern (e.g. "*.bmp", any case), or -1.
    int ExtensionExists(const QString& sKey) const;
    int FrameCount() const { return m_frameCount; }
    int LoadFromFile(const QString& sFileName);
    QImage* handle() const { return m_image; }
    // Replaces the handle without disposing the image held before (the caller
    // takes that one over); the object owns the new one.
    QImage* setHandle(QImage* image);
    int Height() const { return m_height; }
    int GetDelay(int lFrame);
    int GetLoopCount();
    int GetPropertyItem(int eTag, QVariant& vValue, int lPropertyIndex);
    quint32 GetPixelLong(int x, int y);
    int MakeTransparent(quint32 lColor);
    // A copy of the picture for a window; a null image when empty.
    QImage Picture() const;
    int PixelFormat() const { return m_pixelFormat; }
    int RotateFlip(RotateFlipType eFlipType);
    int SelectActiveFrame(int lFrame, bool lIsGIF);
    void SetTransColor(int lIndex);
    int SetPalette(const QList<QRgb>& palette);
    int Width() const { return m_width; }

    QUuid EncoderClsid(int index) const;   // run-time error 9 outside the list
    int EncoderCount() const { return int(m_encoders.size()); }
    int SaveToBytes(QByteArray& bytes, const QUuid& encoder, const EncoderParameters* params);
    void GetPalette(QList<QRgb>& palette, int entries);
    quint32 GetPixel(int x, int y) { return GetPixelLong(x, y); }
    int LockBits(const QRect& rect, int flags, int pixelFormat, BitmapData& data);
    QRect GetBounds() const { return QRect(0, 0, m_width, m_height); }
    int SaveToFile(const QString& fileName, const QUuid& encoder, const EncoderParameters* params);
    static QUuid GuidFromString(const QString& text) { return QUuid::fromString(text); }
    int UnlockBits(BitmapData& data);

private:
    struct Encoder {
        QUuid clsid;
        QByteArray format;   // Qt's writer format
        QString extensions;  // e.g. "*.BMP;*.DIB;*.RLE"
    };
    int status(int s);
    void refresh(bool pixelFormatToo = true);
    int loadFromBytes(const QByteArray& bytes);

    QImage* m_image = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_pixelFormat = 0;
    int m_frameCount = 0;
    int m_lastStatus = 0;
    QList<Encoder> m_encoders;
    QMap<QString, int> m_extensionMap;   // upper-case pattern -> index
    QByteArray m_stream;                 // the bytes the picture came from
    QString m_sourcePath;
    int m_currentFrame = 0;
};

// GDI+ font styles and units.
namespace GdipFontStyle { constexpr int Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3, Underline = 4, Strikeout = 8; }
namespace GdipUnit { constexpr int World = 0, Display = 1, Pixel = 2, Point = 3, Inch = 4, Document = 5, Millimeter = 6; }

class cFont {
public:
    cFont() = default;
    ~cFont() { Dispose(); }
    cFont(const cFont&) = delete;
    cFont& operator=(const cFont&) = delete;

    cGDIP* gdip = nullptr;

    // Copies the font object's values and makes a font of the generic
    // sans-serif family at its size (em size in `eUnit`).
    int CreateFont(const QFont& oFont, int eFontStyle, int eUnit);
    int CreateFromHdc(QPaintDevice* lhDC, const QFont& oFont);
    void Dispose();

    bool Bold() const { return m_bold; }
    const QFont* handle() const { return m_font.get(); }
    int Height() const { return 0; }
    bool Italic() const { return m_italic; }
    QString Name() const { return m_name; }
    float SIZE() const { return m_size; }
    bool StrikeOut() const { return m_strikeOut; }
    int Style() const { return m_style; }
    bool Underline() const { return m_underline; }
    int Unit() const { return m_unit; }

private:
    void copyValues(const QFont& oFont);
    std::unique_ptr<QFont> m_font;
    bool m_family = false;
    int m_lastStatus = 0;
    QString m_name;
    bool m_bold = false, m_italic = false, m_underline = false, m_strikeOut = false;
    float m_size = 0;
    int m_style = 0;
    int m_unit = GdipUnit::Point;
};
