/*
 * Holds one picture as a heap-allocated QImage, m_image, behind GDI+-style calls that report
 * through status numbers, and builds QFonts in the same manner. Creators and loaders put a new
 * image in its place, and refresh then takes the size and pixel format from it. Encoded pictures
 * are decoded through PictureClient, and their bytes (m_stream) or path (m_sourcePath) are kept,
 * because SelectActiveFrame decodes again from them and GetPropertyItem reads the file again.
 * Saving looks up the encoder id among those the constructor registered, encodes in memory, and
 * only then touches the disk.
 */
#include "imaging/cBitmap.h"

#include "platform/FileWriter.h"

#include "imaging/ExifReader.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/cGDIP.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

// Format_Invalid stands for a pixel format with no match here; CreateFromScan0, CreateFromClone
// and LockBits turn it into InvalidParameter. The 24-bit format maps to BGR888 because GDI+ keeps
// those pixels in the byte order blue, green, red.
QImage::Format qtFormatOf(int pixelFormat)
{
    switch (pixelFormat) {
    case GdipPixelFormat::Format1bppIndexed: return QImage::Format_Mono;
    case GdipPixelFormat::Format8bppIndexed: return QImage::Format_Indexed8;
    case GdipPixelFormat::Format16bppGrayScale: return QImage::Format_Grayscale16;
    case GdipPixelFormat::Format24bppRGB: return QImage::Format_BGR888;
    case GdipPixelFormat::Format32bppRGB: return QImage::Format_RGB32;
    case GdipPixelFormat::Format32bppARGB: return QImage::Format_ARGB32;
    case GdipPixelFormat::Format32bppPARGB: return QImage::Format_ARGB32_Premultiplied;
    case GdipPixelFormat::Format64bppARGB: return QImage::Format_RGBA64;
    default: return QImage::Format_Invalid;
    }
}

// Not the exact inverse of qtFormatOf: an 8-bit greyscale image reports as 8-bit indexed, and a
// format without a case of its own reports as 24-bit RGB. 0 means no image.
int gdipFormatOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return GdipPixelFormat::Format1bppIndexed;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return GdipPixelFormat::Format8bppIndexed;
    case QImage::Format_Grayscale16: return GdipPixelFormat::Format16bppGrayScale;
    case QImage::Format_RGB32: return GdipPixelFormat::Format32bppRGB;
    case QImage::Format_ARGB32: return GdipPixelFormat::Format32bppARGB;
    case QImage::Format_ARGB32_Premultiplied: return GdipPixelFormat::Format32bppPARGB;
    case QImage::Format_RGBA64: return GdipPixelFormat::Format64bppARGB;
    case QImage::Format_Invalid: return 0;
    default: return GdipPixelFormat::Format24bppRGB;
    }
}

}  // namespace

cBitmap::cBitmap()
{
    // The platform's encoders, in its order; only those a writer exists for.
    const QList<QByteArray> writers = QImageWriter::supportedImageFormats();
    const struct { const char* clsid; const char* format; const char* ext; } table[] = {
        {"{557CF400-1A04-11D3-9A73-0000F81EF32E}", "bmp", "*.BMP;*.DIB;*.RLE"},
        {"{557CF401-1A04-11D3-9A73-0000F81EF32E}", "jpeg", "*.JPG;*.JPEG;*.JPE;*.JFIF"},
        {"{557CF402-1A04-11D3-9A73-0000F81EF32E}", "gif", "*.GIF"},
        {"{557CF405-1A04-11D3-9A73-0000F81EF32E}", "tiff", "*.TIF;*.TIFF"},
        {"{557CF406-1A04-11D3-9A73-0000F81EF32E}", "png", "*.PNG"},
    };
    for (const auto& e : table) {
        // A format Qt cannot write is left out, so an index into m_encoders is not a row of the
        // table: without a GIF writer, TIFF is at 2 rather than 3.
        if (writers.contains(QByteArray(e.format)))
            m_encoders.append({QUuid::fromString(QLatin1String(e.clsid)), e.format, QString::fromLatin1(e.ext)});
    }
    // Runs from the last encoder to the first, since insert replaces an earlier value: an
    // extension listed by two encoders ends with the one of the lower index. Keys keep their "*."
    // and are upper case, so ExtensionExists finds "*.jpg" but gives -1 for "jpg".
    for (int i = int(m_encoders.size()) - 1; i >= 0; --i) {
        const QStringList pieces = m_encoders[i].extensions.split(QLatin1Char(';'));
        for (int k = 0; k < pieces.size(); ++k) {
            const QString key = k + 1 == pieces.size() ? pieces[k].trimmed() : pieces[k];
            if (!key.isEmpty())
                m_extensionMap.insert(key.toUpper(), i);
        }
    }
}

cBitmap::~cBitmap() { Dispose(); }

int cBitmap::status(int s) { return GdipCheckStatus(s, m_lastStatus, gdip, QStringLiteral("cBitmap")); }

// Reads the cached size, and the pixel format when asked, from the held image; a missing or null
// image gives zeros. It reports statuses of its own, so callers keep the result of their own
// status call in a local before calling this, and return that.
void cBitmap::refresh(bool pixelFormatToo)
{
    const bool held = m_image && !m_image->isNull();
    if (pixelFormatToo) {
        status(held ? GdipStatus::Ok : GdipStatus::InvalidParameter);
        m_pixelFormat = held ? gdipFormatOf(m_image->format()) : 0;
    }
    status(held ? GdipStatus::Ok : GdipStatus::InvalidParameter);
    m_width = held ? m_image->width() : 0;
    m_height = held ? m_image->height() : 0;
}

// Makes an image of w by h pixels, from `data` when given, else zeroed. On failure the image held
// before stays.
int cBitmap::CreateFromScan0(int w, int h, int stride, int ePixelFormat, uchar* data)
{
    const QImage::Format format = qtFormatOf(ePixelFormat);
    int s = GdipStatus::Ok;
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the
    // bound.
    if (w <= 0 || h <= 0 || format == QImage::Format_Invalid || qint64(w) * h > PictureIO::kMaxPixels) {
        s = GdipStatus::InvalidParameter;
    } else {
        // A QImage built over `data` only points into the caller's memory; copy() gives it pixels
        // of its own, so the caller may free `data` afterwards. `stride` counts only when there is
        // data.
        QImage image = data ? QImage(data, w, h, stride, format).copy() : QImage(w, h, format);
        if (image.isNull()) {
            s = GdipStatus::OutOfMemory;
        } else {
            // A QImage made from a size alone has uninitialised pixels.
            if (!data)
                image.fill(0);
            delete m_image;
            m_image = new QImage(std::move(image));
        }
    }
    const int result = status(s);
    refresh();
    return result;
}

// Decodes at the stored size and replaces the image only on success. It neither records the status
// nor refreshes: CreateFromStream and CreateFromResource do both.
int cBitmap::loadFromBytes(const QByteArray& bytes)
{
    int s = GdipStatus::Ok;
    QImage image = PictureClient::DecodeBytes(bytes, QSize(), &s);
    // No image together with an Ok status becomes UnknownImageFormat, so that 0 from here means an
    // image is held.
    if (image.isNull())
        return s == GdipStatus::Ok ? GdipStatus::UnknownImageFormat : s;
    delete m_image;
    m_image = new QImage(std::move(image));
    m_currentFrame = 0;
    return GdipStatus::Ok;
}

// The bytes are kept for SelectActiveFrame, even when they do not decode. Empty input returns 0
// without touching the image or recording a status.
int cBitmap::CreateFromStream(const QByteArray& bIn)
{
    m_stream = bIn;
    if (m_stream.isEmpty())
        return 0;
    const int s = status(loadFromBytes(m_stream));
    if (s == 0)
        refresh();
    return s;
}

// The new QImage shares its pixels with `hBitmap` until one of the two is written to, when Qt
// makes the copy.
int cBitmap::CreateFromHBitmap(const QImage& hBitmap)
{
    int s = GdipStatus::InvalidParameter;
    if (!hBitmap.isNull()) {
        delete m_image;
        m_image = new QImage(hBitmap);
        s = GdipStatus::Ok;
    }
    const int result = status(s);
    refresh();
    return result;
}

// `graphics` only has to have a handle; nothing else is read from it. The new image starts fully
// transparent.
int cBitmap::CreateFromGraphics(int w, int h, const cGraphics* graphics)
{
    int s = GdipStatus::InvalidParameter;
    if (graphics && graphics->handle() && w > 0 && h > 0 && qint64(w) * h <= PictureIO::kMaxPixels) {
        delete m_image;
        m_image = new QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        m_image->fill(0);
        // Tested after the old image is gone: a failed allocation leaves a null QImage, which
        // refresh counts as no image.
        s = m_image->isNull() ? GdipStatus::OutOfMemory : GdipStatus::Ok;
    }
    const int result = status(s);
    refresh();
    return result;
}

// Takes the top left w by h pixels of `source`, converted, without scaling; a size past the
// source's is refused. `source` must not be the image held here, which is deleted before the
// source is read.
int cBitmap::CreateFromClone(int w, int h, const QImage* source, int ePixelFormat)
{
    const QImage::Format format = qtFormatOf(ePixelFormat);
    if (!source || source->isNull() || w <= 0 || h <= 0 || w > source->width() || h > source->height() ||
        format == QImage::Format_Invalid)
        return status(GdipStatus::InvalidParameter);
    delete m_image;
    m_image = new QImage(source->copy(0, 0, w, h).convertToFormat(format));
    return status(GdipStatus::Ok);
}

// A missing resource throws before anything is changed; one that is there but does not decode
// comes back as a status.
int cBitmap::CreateFromResource(int lResID)
{
    QFile resource(QStringLiteral(":/custom/%1").arg(lResID));
    if (!resource.open(QIODevice::ReadOnly))
        throw zk::AppError(326, zk::kRuntimeSource, QStringLiteral("Resource with identifier '%1' not found").arg(lResID));
    m_stream = resource.readAll();
    const int s = status(loadFromBytes(m_stream));
    if (s == 0)
        refresh();
    return s;
}

// Scales to exactly w by h, whatever the proportions: 400 by 300 asked for as 100 by 100 comes out
// squeezed. As in CreateFromClone, `source` must not be the image held here.
int cBitmap::CreateThumbFromImage(int w, int h, const QImage* source)
{
    int s = GdipStatus::InvalidParameter;
    if (source && !source->isNull() && w > 0 && h > 0 && qint64(w) * h <= PictureIO::kMaxPixels) {
        delete m_image;
        m_image = new QImage(source->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
        s = GdipStatus::Ok;
    }
    const int result = status(s);
    refresh();
    return result;
}

// May be called again at any time, and the destructor calls it too: the pointer is cleared after
// the delete. With the bytes and the path gone, SelectActiveFrame has nothing to decode from.
void cBitmap::Dispose()
{
    delete m_image;
    m_image = nullptr;
    m_stream.clear();
    m_sourcePath.clear();
}

int cBitmap::ExtensionExists(const QString& sKey) const { return m_extensionMap.value(sKey.toUpper(), -1); }

// The path is remembered only once the file has decoded; a failed load keeps the former image and
// path.
int cBitmap::LoadFromFile(const QString& sFileName)
{
    int s = GdipStatus::Ok;
    const QImage image = PictureClient::Decode(sFileName, QSize(), &s);
    if (!image.isNull()) {
        delete m_image;
        m_image = new QImage(image);
        m_sourcePath = sFileName;
        m_currentFrame = 0;
        s = GdipStatus::Ok;
    } else if (s == GdipStatus::Ok) {
        s = GdipStatus::UnknownImageFormat;
    }
    const int result = status(s);
    refresh();
    return result;
}

// Swaps ownership: this object will delete `image`, and the caller must now delete the pointer
// returned. The cached size and format are not read again.
QImage* cBitmap::setHandle(QImage* image)
{
    QImage* old = m_image;
    m_image = image;
    return old;
}

// The delay in hundredths of a second; 0 when there is none, since a failed lookup leaves `v` as
// it was set.
int cBitmap::GetDelay(int lFrame)
{
    QVariant v(0);
    GetPropertyItem(0x5100, v, lFrame);
    return v.toInt();
}

int cBitmap::GetLoopCount()
{
    QVariant v(0);
    if (GetPropertyItem(0x5101, v, 0) != 0)
        return 0;
    return v.toInt();
}

// Reads one number out of a property: the value is treated as an array and `lPropertyIndex` picks
// the entry. The animation tags are built here from the file's animation data, the others come
// from ReadPictureProperties. `vValue` is written only for types 1, 3 and 4; another type or an
// empty value returns 0 and leaves it alone.
int cBitmap::GetPropertyItem(int eTag, QVariant& vValue, int lPropertyIndex)
{
    if (!m_image)
        return status(GdipStatus::InvalidParameter);
    PictureProperty item;
    bool found = false;
    if ((eTag == 0x5100 || eTag == 0x5101) && !m_sourcePath.isEmpty()) {
        // Animation properties of a GIF: frame delays (1/100 s) and loop count.
        const PictureIO::Animation animation = PictureClient::ReadAnimation(m_sourcePath);
        // A file with a single frame has no animation properties, so both tags end as
        // PropertyNotFound.
        if (animation.frames > 1) {
            found = true;
            if (eTag == 0x5101) {
                item.type = 3;
                const int loops = animation.loopCount;
                // Two bytes, low one first, as type 3 is read back below: 3 loops are stored as 3,
                // 0.
                item.value = QByteArray(2, 0);
                item.value[0] = char(loops & 255);
                item.value[1] = char(loops >> 8);
            } else {
                item.type = 4;
                for (const int delayMs : animation.delays) {
                    // Milliseconds to hundredths, four bytes a frame with the low one first: 100
                    // ms becomes 10, stored as 10, 0, 0, 0.
                    const int delay = delayMs / 10;
                    for (int b = 0; b < 4; ++b)
                        item.value.append(char((delay >> (8 * b)) & 255));
                }
            }
        }
    } else if (!m_sourcePath.isEmpty()) {
        for (const PictureProperty& p : ReadPictureProperties(m_sourcePath)) {
            if (p.id == eTag) {
                item = p;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return status(GdipStatus::PropertyNotFound);
    status(GdipStatus::Ok);
    if (item.value.isEmpty())
        return 0;
    int size = 0;
    switch (item.type) {
    case 1: size = 1; break;
    case 3: size = 2; break;
    case 4: size = 4; break;
    default: return 0;
    }
    // With four-byte entries, index 2 starts at byte 8. An index outside the value gives 0 with
    // success, and an entry cut short is made of the bytes it has.
    const qint64 offset = qint64(lPropertyIndex) * size;
    qint32 value = 0;
    if (offset >= 0 && offset < item.value.size()) {
        const uchar* b = reinterpret_cast<const uchar*>(item.value.constData()) + offset;
        for (int k = 0; k < size && offset + k < item.value.size(); ++k)
            value |= qint32(quint32(b[k]) << (8 * k));
    }
    vValue = value;
    return 0;
}

// The pixel as 0xAARRGGBB. 0 is also a valid transparent pixel, so only the status tells a
// position outside the image apart.
quint32 cBitmap::GetPixelLong(int x, int y)
{
    if (!m_image || !m_image->valid(x, y)) {
        status(GdipStatus::InvalidParameter);
        return 0;
    }
    status(GdipStatus::Ok);
    return m_image->pixel(x, y);
}

// Redraws the image at its own size onto a cleared 32-bit one, handing `lColor` to the drawing
// call, then takes that one over. If a step fails the image stays as it was; the return value is 0
// either way.
int cBitmap::MakeTransparent(quint32 lColor)
{
    if (!m_image || m_image->isNull())
        return 0;
    cBitmap second;
    cGraphics graphics;
    if (second.CreateFromScan0(m_width, m_height, 0, GdipPixelFormat::Format32bppARGB, nullptr) != 0)
        return 0;
    if (graphics.GetGraphicsContext(second.handle()) != 0 || graphics.Clear() != 0)
        return 0;
    if (graphics.DrawImageRectRectIAttr(m_image, 0, 0, m_width, m_height, 0, 0, m_width, m_height, lColor) != 0)
        return 0;
    // The graphics lets go of the new image before that image changes owner.
    graphics.Dispose();
    QImage* mine = m_image;
    // `second` receives the old image in exchange and deletes it when it goes out of scope.
    m_image = second.setHandle(mine);
    return 0;
}

QImage cBitmap::Picture() const
{
    if (!m_image)
        return QImage();
    return m_image->convertToFormat(QImage::Format_RGB32);
}

// Bit 4 of `type` mirrors left to right, the low two bits count clockwise quarter turns, and the
// mirroring comes first: 5 is mirrored, then turned by 90 degrees. The order matters, as turning
// first would give another picture.
int cBitmap::RotateFlip(RotateFlipType type)
{
    if (!m_image || m_image->isNull())
        return status(GdipStatus::InvalidParameter);
    const int t = int(type);
    QImage image = *m_image;
    if (t & 4)
        image = image.mirrored(true, false);
    const int quarter = t & 3;
    if (quarter) {
        QTransform r;
        r.rotate(90 * quarter);
        image = image.transformed(r);
    }
    *m_image = image;
    return status(GdipStatus::Ok);
}

// Decodes frame `lFrame` anew, from the file when a path is known, else from the kept bytes. The
// image and current frame change only when the decode succeeds.
int cBitmap::SelectActiveFrame(int lFrame, bool lIsGIF)
{
    Q_UNUSED(lIsGIF);
    if (m_sourcePath.isEmpty() && m_stream.isEmpty())
        return status(GdipStatus::InvalidParameter);
    int s = GdipStatus::InvalidParameter;
    int count = 1;
    const QImage image = m_sourcePath.isEmpty() ? PictureClient::DecodeFrame(m_stream, lFrame, &s, &count)
                                                : PictureClient::DecodeFrame(m_sourcePath, lFrame, &s, &count);
    if (!image.isNull()) {
        delete m_image;
        m_image = new QImage(image);
        m_currentFrame = lFrame;
        s = GdipStatus::Ok;
    } else if (lFrame == 0 && s == GdipStatus::InvalidParameter) {
        s = GdipStatus::Ok;   // a still picture has its one frame already
    }
    const int result = status(s);
    // The count is stored only while none is known yet.
    if (m_frameCount == 0)
        m_frameCount = count;
    refresh(false);
    return result;
}

// Makes one palette entry transparent by clearing its alpha and keeping its colour: 0xFFFF0000
// becomes 0x00FF0000.
void cBitmap::SetTransColor(int lIndex)
{
    if (!m_image)
        return;
    QList<QRgb> palette;
    GetPalette(palette, 256);
    // Brings any index into 0 to 255, negative ones included: -1 gives 255 and 256 gives 0.
    // GetPalette returns 256 entries even when it fails, so the access below stays in range.
    const int i = ((lIndex % 256) + 256) % 256;
    palette[i] &= 0x00FFFFFFu;
    SetPalette(palette);
}

int cBitmap::SetPalette(const QList<QRgb>& palette)
{
    if (!m_image || m_image->colorCount() == 0)
        return status(GdipStatus::InvalidParameter);
    // The table keeps its length, so no pixel's index falls outside it: 256 entries given to a
    // two-colour image are cut to the first two, and a shorter list is filled up with 0.
    QList<QRgb> table = palette.mid(0, m_image->colorCount());
    while (table.size() < m_image->colorCount())
        table.append(0);
    m_image->setColorTable(table);
    return status(GdipStatus::Ok);
}

// `index` is a position in m_encoders, as ExtensionExists returns it; its -1 for an unknown
// extension throws here.
QUuid cBitmap::EncoderClsid(int index) const
{
    if (index < 0 || index >= m_encoders.size())
        throw zk::AppError(zk::RuntimeError::SubscriptOutOfRange, zk::kRuntimeSource, QStringLiteral("Subscript out of range"));
    return m_encoders[index].clsid;
}

namespace {
// The first quality parameter that has a value, held to 0 to 100 (150 counts as 100); -1 when
// there is none, and the writer then keeps its default.
int qualityOf(const EncoderParameters* params)
{
    if (!params)
        return -1;
    const QUuid quality = QUuid::fromString(kEncoderQuality);
    for (const EncoderParameter& p : *params)
        if (p.Guid == quality && !p.Values.isEmpty())
            return qBound(0, p.Values.first(), 100);
    return -1;
}
}  // namespace

// Returns the number of bytes, or 0 on failure with `bytes` untouched. The reason for a failure is
// left to the recorded status, which SaveToFile looks at.
int cBitmap::SaveToBytes(QByteArray& bytes, const QUuid& encoder, const EncoderParameters* params)
{
    if (!m_image)
        return 0;
    QByteArray format;
    for (const Encoder& e : m_encoders)
        if (e.clsid == encoder)
            format = e.format;
    if (format.isEmpty()) {
        status(GdipStatus::InvalidParameter);
        return 0;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    const int q = qualityOf(params);
    if (q >= 0)
        writer.setQuality(q);
    // JPEG has no alpha channel, so for it, and for BMP, the picture goes through Flatten first.
    if (status(writer.write(format == "jpeg" || format == "bmp" ? PictureIO::Flatten(*m_image) : *m_image)
                   ? GdipStatus::Ok : GdipStatus::Win32Error) != 0)
        return 0;
    bytes = buffer.data();
    return int(bytes.size());
}

// Gives exactly `entries` colours, those past the image's own table being 0. The list is sized
// before the image is checked, so it has its full length after a failure too.
void cBitmap::GetPalette(QList<QRgb>& palette, int entries)
{
    palette = QList<QRgb>(qMax(0, entries), 0);
    if (!m_image || m_image->colorCount() == 0) {
        status(GdipStatus::InvalidParameter);
        return;
    }
    const QList<QRgb> table = m_image->colorTable();
    for (int i = 0; i < entries && i < table.size(); ++i)
        palette[i] = table[i];
    status(GdipStatus::Ok);
}

// Hands out a converted copy of `rect`, not the image's own memory: changes reach the image only
// through UnlockBits. Scan0 points into data.buffer, so it holds only as long as that buffer is
// kept unchanged. Rows are Stride bytes apart, which can be more than the pixels need.
int cBitmap::LockBits(const QRect& rect, int flags, int pixelFormat, BitmapData& data)
{
    const QImage::Format format = qtFormatOf(pixelFormat);
    if (!m_image || format == QImage::Format_Invalid || !m_image->rect().contains(rect))
        return status(GdipStatus::InvalidParameter);
    data.buffer = m_image->copy(rect).convertToFormat(format);
    data.Width = rect.width();
    data.Height = rect.height();
    data.Stride = int(data.buffer.bytesPerLine());
    data.PixelFormat = pixelFormat;
    data.Scan0 = data.buffer.bits();
    data.Rect = rect;
    data.Flags = flags;
    return status(GdipStatus::Ok);
}

int cBitmap::UnlockBits(BitmapData& data)
{
    if (!m_image || data.buffer.isNull())
        return status(GdipStatus::InvalidParameter);
    if (data.Flags & 2) {   // written: put the pixels back
        // Painted in ARGB32 because QPainter cannot draw on an indexed image; the result goes back
        // to the image's own format afterwards.
        QImage target = m_image->convertToFormat(QImage::Format_ARGB32);
        QPainter p(&target);
        // Source mode replaces the pixels, alpha included; the default mode would blend
        // transparent ones over the old picture.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(data.Rect.topLeft(), data.buffer);
        p.end();
        *m_image = target.convertToFormat(m_image->format());
    }
    data.buffer = QImage();
    data.Scan0 = nullptr;
    return status(GdipStatus::Ok);
}

// Encodes everything in memory before the file is touched, so a failed encoding leaves an existing
// file alone.
int cBitmap::SaveToFile(const QString& fileName, const QUuid& encoder, const EncoderParameters* params)
{
    QByteArray bytes;
    if (!m_image)
        return status(GdipStatus::InvalidParameter);
    // SaveToBytes only says 0, so the status it recorded is returned, or GenericError when that
    // one is 0.
    if (SaveToBytes(bytes, encoder, params) <= 0)
        return m_lastStatus ? m_lastStatus : status(GdipStatus::GenericError);
    if (QFileInfo(fileName).isDir())
        return status(GdipStatus::AccessDenied);
    if (!zk::WriteFileReplacing(fileName, bytes))
        return status(GdipStatus::Win32Error);
    return status(GdipStatus::Ok);
}

// ---- cFont -------------------------------------------------------------------

void cFont::copyValues(const QFont& oFont)
{
    m_name = oFont.family();
    m_bold = oFont.bold();
    m_italic = oFont.italic();
    m_underline = oFont.underline();
    // Qt gives a point size of -1 for a font set in pixels; its pixel size is taken then.
    m_size = float(oFont.pointSizeF() > 0 ? oFont.pointSizeF() : oFont.pixelSize());
    m_strikeOut = oFont.strikeOut();
}

// Only the size is used from `oFont` for the font built; its style comes from `eFontStyle`, while
// the copied fields still describe `oFont`. A size of 0 or less returns before m_font is replaced.
int cFont::CreateFont(const QFont& oFont, int eFontStyle, int eUnit)
{
    m_style = eFontStyle;
    m_unit = eUnit;
    copyValues(oFont);
    // The generic sans-serif family, whatever the font object names.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    m_family = true;
    if (m_size <= 0)
        return GdipCheckStatus(GdipStatus::InvalidParameter, m_lastStatus, gdip, QStringLiteral("cFont"));
    // The number is not converted between units: 12 is 12 pixels or 12 points. Pixel sizes are
    // whole and at least 1 (12.5 becomes 13, 0.3 becomes 1), while point sizes keep their
    // fraction.
    if (eUnit == GdipUnit::Pixel || eUnit == GdipUnit::World || eUnit == GdipUnit::Display)
        font.setPixelSize(qMax(1, int(std::lround(m_size))));
    else
        font.setPointSizeF(m_size);
    font.setBold(eFontStyle & GdipFontStyle::Bold);
    font.setItalic(eFontStyle & GdipFontStyle::Italic);
    font.setUnderline(eFontStyle & GdipFontStyle::Underline);
    font.setStrikeOut(eFontStyle & GdipFontStyle::Strikeout);
    m_font = std::make_unique<QFont>(font);
    return GdipCheckStatus(GdipStatus::Ok, m_lastStatus, gdip, QStringLiteral("cFont"));
}

// Takes the font a painter starts with on the device, and `oFont` when no painter can be opened
// there. Style and unit follow the font chosen; the name and size fields still come from `oFont`.
int cFont::CreateFromHdc(QPaintDevice* lhDC, const QFont& oFont)
{
    copyValues(oFont);
    if (!lhDC)
        return GdipCheckStatus(GdipStatus::InvalidParameter, m_lastStatus, gdip, QStringLiteral("cFont"));
    QPainter probe;
    QFont font = oFont;
    if (probe.begin(lhDC)) {
        font = probe.font();
        probe.end();
    }
    m_font = std::make_unique<QFont>(font);
    m_style = (font.bold() ? GdipFontStyle::Bold : 0) | (font.italic() ? GdipFontStyle::Italic : 0) |
              (font.underline() ? GdipFontStyle::Underline : 0) | (font.strikeOut() ? GdipFontStyle::Strikeout : 0);
    // pixelSize() is -1 for a font set in points.
    m_unit = font.pixelSize() > 0 ? GdipUnit::Pixel : GdipUnit::Point;
    return GdipCheckStatus(GdipStatus::Ok, m_lastStatus, gdip, QStringLiteral("cFont"));
}

void cFont::Dispose()
{
    m_font.reset();
    m_family = false;
}
