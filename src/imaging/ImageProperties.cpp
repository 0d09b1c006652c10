/*
 * Reports the size, pixel format, resolution and embedded properties of one picture, fetched in
 * two stages. OpenImage takes the header and the property list at once and sets m_open, which the
 * size, format and resolution getters test first. The resolution costs a decode, so it waits for
 * the first request and is then kept. Property values stay raw bytes until Item turns them into a
 * QVariant by their type number. Count and NewEnum depend on the property list alone, not on
 * m_open.
 */
#include "imaging/ImageProperties.h"

#include "platform/ErrModule.h"
#include "imaging/ExifReader.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/cBitmap.h"
#include "platform/Error.h"

#include <QImageReader>

namespace {

// The text travels as the second argument and the third stays empty, whereas Item puts its message
// in the third, so a catcher has to look in both places.
[[noreturn]] void raiseSource(const char* text)
{
    throw zk::AppError(ImageProperties::kErrorNumber, QString::fromLatin1(text), QString());
}

int pixelFormatOf(QImage::Format format, const QByteArray& fileFormat)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return GdipPixelFormat::Format1bppIndexed;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return GdipPixelFormat::Format8bppIndexed;
    case QImage::Format_Grayscale16: return GdipPixelFormat::Format16bppGrayScale;
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888: return GdipPixelFormat::Format32bppARGB;
    case QImage::Format_ARGB32_Premultiplied: return GdipPixelFormat::Format32bppPARGB;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: return GdipPixelFormat::Format64bppARGB;
    case QImage::Format_RGBX64: return GdipPixelFormat::Format48bppRGB;
    default: break;
    }
    // Layouts without a case above, such as Format_RGB32, are settled by the file format: a PNG
    // reports 32 bits with alpha, any other file 24 bits.
    return fileFormat == "png" ? GdipPixelFormat::Format32bppARGB : GdipPixelFormat::Format24bppRGB;
}

}  // namespace

ImageProperties::ImageProperties() = default;

ImageProperties::~ImageProperties()
{
    if (m_open)
        CloseImage();
}

bool ImageProperties::OpenImage(const QString& fileName)
{
    try {
        QSize size;
        PictureIO::HeaderInfo header;
        // A header that cannot be read returns before any member changes, so a picture opened
        // earlier stays open with its own values.
        if (!PictureClient::ReadHeader(fileName, size, header))
            return false;
        m_path = fileName;
        m_width = size.width();
        m_height = size.height();
        m_pixelFormat = pixelFormatOf(QImage::Format(header.imageFormat), header.format);
        m_resolutionRead = false;
        m_open = true;
        QList<PropertyItem> list;
        for (const PictureProperty& p : ReadPictureProperties(fileName))
            list.append({p.id, p.type, p.value});
        m_properties = list;
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

// Only the flag falls. Item and the getters raise from here on, while Count and NewEnum still
// answer from the last list read.
void ImageProperties::CloseImage()
{
    m_open = false;
}

int ImageProperties::Width() const
{
    if (!m_open)
        raiseSource("Can't get the image width.");
    return m_width;
}

int ImageProperties::Height() const
{
    if (!m_open)
        raiseSource("Can't get the image height.");
    return m_height;
}

int ImageProperties::PixelFormat() const
{
    if (!m_open)
        raiseSource("Can't get the pixel format.");
    return m_pixelFormat;
}

void ImageProperties::ensureDecodedInfo() const
{
    if (m_resolutionRead)
        return;
    // Set before the decode, so a picture that fails to decode is not sent to the worker again at
    // every call.
    m_resolutionRead = true;
    // A progressive JPEG's decoder holds the whole picture's coefficients,
    // even for one pixel.
    // One pixel of the picture, decoded by a picture worker: it carries the
    // stored resolution.
    const QImage probe = PictureClient::DecodeRegion(m_path, QRect(0, 0, 1, 1));
    if (!probe.isNull()) {
        // A picture without a stored resolution reads as the platform's 96 dpi.
        const int defaultDpm = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
        // A resolution of 300 dpi is held as 11811 dots per metre, and 11811 * 0.0254 gives
        // 299.9994. The default is left out because no whole number of dots per metre gives
        // exactly 96 (3780 gives 96.012).
        if (probe.dotsPerMeterX() > 0 && probe.dotsPerMeterX() != defaultDpm)
            m_dpiX = float(probe.dotsPerMeterX() * 0.0254);
        if (probe.dotsPerMeterY() > 0 && probe.dotsPerMeterY() != defaultDpm)
            m_dpiY = float(probe.dotsPerMeterY() * 0.0254);
    }
}

float ImageProperties::HorizontalResolution() const
{
    if (!m_open)
        raiseSource("Can't get the image resolution.");
    ensureDecodedInfo();
    return m_dpiX;
}

float ImageProperties::VerticalResolution() const
{
    if (!m_open)
        raiseSource("Can't get the image resolution.");
    ensureDecodedInfo();
    return m_dpiY;
}

QVariant ImageProperties::Item(int id) const
{
    const PropertyItem* found = nullptr;
    if (m_open && m_properties) {
        for (const PropertyItem& p : *m_properties) {
            // When an id occurs twice, the first item in file order answers.
            if (p.id == id) {
                found = &p;
                break;
            }
        }
    }
    if (!found)
        throw zk::AppError(kErrorNumber, zk::kRuntimeSource, QStringLiteral("Can't get the property value."));
    const QByteArray& v = found->value;
    const uchar* b = reinterpret_cast<const uchar*>(v.constData());
    switch (found->type) {
    case 1:
        return v;
    case 2: {
        // Text ends at its first zero byte; a value without one is taken whole.
        const int end = v.indexOf('\0');
        return QString::fromLocal8Bit(end >= 0 ? v.left(end) : v);
    }
    case 3: {
        QList<qint16> list;
        // The low byte comes first: 2C 01 gives 300. Values above 32767 turn negative (FF FF gives
        // -1), and an odd last byte is dropped.
        for (int i = 0; i + 1 < v.size(); i += 2)
            list.append(qint16(b[i] | b[i + 1] << 8));
        return QVariant::fromValue(list);
    }
    case 4:
    case 5:
    case 9:
    case 10: {
        QList<qint32> list;
        // Widened to unsigned before shifting, so a top byte of 80 or more cannot overflow a
        // signed int. The fraction 72/1 comes out as two entries, 72 and 1.
        for (int i = 0; i + 3 < v.size(); i += 4)
            list.append(qint32(quint32(b[i]) | quint32(b[i + 1]) << 8 | quint32(b[i + 2]) << 16 | quint32(b[i + 3]) << 24));
        return QVariant::fromValue(list);
    }
    default:
        return QVariant();
    }
}

int ImageProperties::Count() const
{
    if (!m_properties)
        throw zk::AppError(91, zk::kRuntimeSource, QStringLiteral("Object variable or With block variable not set"));
    return int(m_properties->size());
}

QList<int> ImageProperties::NewEnum() const
{
    // The error means that no list was ever read; a picture without properties gives an empty list
    // instead.
    if (!m_properties)
        throw zk::AppError(91, zk::kRuntimeSource, QStringLiteral("Object variable or With block variable not set"));
    QList<int> ids;
    for (const PropertyItem& p : *m_properties)
        ids.append(p.id);
    return ids;
}
