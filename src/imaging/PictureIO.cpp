#include "imaging/PictureIO.h"

#include "imaging/PicturePipeline.h"
#include "imaging/cGDIP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <cstring>

namespace PictureIO {

namespace {

thread_local Failure t_failure = Failure::None;

void setStatus(int* status, int value)
{
    if (status)
        *status = value;
    if (value == GdipStatus::FileNotFound)
        NoteFailure(Failure::Missing);
    else if (value == GdipStatus::OutOfMemory)
        NoteFailure(Failure::TooLarge);
    else if (value != GdipStatus::Ok)
        NoteFailure(Failure::Unreadable);
}

bool openReader(QImageReader& reader, const QString& path, int* status)
{
    QFileInfo info(path);
    if (!info.exists()) {
        setStatus(status, GdipStatus::FileNotFound);
        return false;
    }
    if (!info.isFile() || info.size() == 0) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return false;
    }
    reader.setFileName(path);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    // Photos from phones and cameras store their pixels sideways with an
    // orientation tag: every picture is read the way it is meant to be seen.
    reader.setAutoTransform(true);
    return true;
}

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

}  // namespace

QSize OrientedSize(QImageReader& reader)
{
    QSize size = reader.size();
    if (size.isValid() && reader.autoTransform()
        && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

Failure LastFailure()
{
    return t_failure;
}

void ClearFailure()
{
    t_failure = Failure::None;
}

void NoteFailure(Failure failure)
{
    if (t_failure == Failure::None || t_failure == Failure::Unreadable)
        t_failure = failure;
}

qint64 DecodePeakBytes(const QSize& size, int qimageFormat)
{
    const qint64 pixels = qint64(qMax(0, size.width())) * qMax(0, size.height());
    const auto format = QImage::Format(qimageFormat);
    int bytes = format == QImage::Format_Invalid ? 4 : qMax(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
    qint64 peak = pixels * bytes;
    // Scaling and flattening work on a 32-bit (or, for deep pictures, 64-bit)
    // copy, except for a plain 32-bit RGB picture.
    if (format != QImage::Format_RGB32)
        peak += pixels * (bytes >= 8 ? 8 : 4);
    return peak;
}

bool ReadHeader(const QString& path, QSize& size, QByteArray* format)
{
    QImageReader reader;
    int status = GdipStatus::Ok;
    if (!openReader(reader, path, &status))
        return false;
    QSize s = OrientedSize(reader);
    if (!s.isValid() || s.isEmpty()) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    if (qint64(s.width()) * s.height() > kMaxPixels) {
        NoteFailure(Failure::TooLarge);
        return false;
    }
    if (!IsComplete(path, reader.format())) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    size = s;
    if (format)
        *format = reader.format();
    return true;
}

QSize FittedSize(const QSize& size, int boxWidth, int boxHeight)
{
    int w = size.width(), h = size.height();
    if (!FitInsideBox(w, h, boxWidth, boxHeight))
        return QSize();
    // A very narrow picture would round to 0 pixels: keep at least one.
    return QSize(qMax(1, w), qMax(1, h));
}

bool JpegIsComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 n = f.size();
    if (n < 4)
        return false;
    const uchar* data = f.map(0, n);
    QByteArray fallback;
    if (!data) {
        fallback = f.readAll();
        data = reinterpret_cast<const uchar*>(fallback.constData());
    }
    if (data[0] != 0xFF || data[1] != 0xD8)
        return false;
    // Walk the marker segments to the first start-of-scan.
    qint64 pos = 2, sos = -1;
    while (pos + 4 <= n) {
        if (data[pos] != 0xFF)
            return false;
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) {   // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        const int len = (data[pos + 2] << 8) | data[pos + 3];
        if (len < 2)
            return false;
        if (marker == 0xDA) {
            sos = pos + 2 + len;
            break;
        }
        if (marker == 0xD9)
            return false;
        pos += 2 + len;
    }
    if (sos < 0 || sos >= n)
        return false;
    // The end-of-image marker must follow the scan data.
    for (qint64 i = n - 2; i >= sos; --i) {
        if (data[i] == 0xFF && data[i + 1] == 0xD9)
            return true;
    }
    return false;
}

bool JpegIsProgressive(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(256 * 1024);
    const uchar* data = reinterpret_cast<const uchar*>(head.constData());
    const qint64 n = head.size();
    qint64 pos = 2;
    while (pos + 4 <= n) {
        if (data[pos] != 0xFF)
            return false;
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        pos += 2 + ((data[pos + 2] << 8) | data[pos + 3]);
    }
    return false;
}

bool BmpIsComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(54);
    if (head.size() < 26 || head[0] != 'B' || head[1] != 'M')
        return false;
    const uchar* p = reinterpret_cast<const uchar*>(head.constData());
    const quint32 offBits = le32(p + 10);
    const quint32 infoSize = le32(p + 14);
    qint64 width = 0, height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (infoSize == 12) {   // OS/2 core header
        width = le16(p + 18);
        height = le16(p + 20);
        bits = le16(p + 24);
    } else {
        if (head.size() < 34)
            return false;
        width = qint32(le32(p + 18));
        height = qint32(le32(p + 22));
        bits = le16(p + 28);
        compression = le32(p + 30);
    }
    if (compression != 0 && compression != 3 && compression != 6)
        return true;   // run-length and embedded codecs: the decoder checks them
    if (width <= 0 || bits <= 0)
        return false;
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    const qint64 need = qint64(offBits) + stride * qAbs(height);
    return f.size() >= need;
}

bool PngIsComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 20)
        return false;
    f.seek(qMax<qint64>(0, f.size() - 64));
    return f.readAll().contains("IEND");
}

bool GifIsComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 14)
        return false;
    f.seek(qMax<qint64>(0, f.size() - 16));
    QByteArray tail = f.readAll();
    while (!tail.isEmpty() && tail.endsWith('\0'))
        tail.chop(1);
    return tail.endsWith(';');
}

bool TiffIsComplete(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 n = f.size();
    if (n < 16)
        return false;
    const uchar* d = f.map(0, n);
    QByteArray fallback;
    if (!d) {
        fallback = f.readAll();
        d = reinterpret_cast<const uchar*>(fallback.constData());
    }
    const bool little = d[0] == 'I';
    auto u16 = [&](qint64 o) { return little ? quint32(d[o] | d[o + 1] << 8) : quint32(d[o] << 8 | d[o + 1]); };
    auto u32 = [&](qint64 o) {
        return little ? quint32(d[o]) | quint32(d[o + 1]) << 8 | quint32(d[o + 2]) << 16 | quint32(d[o + 3]) << 24
                      : quint32(d[o]) << 24 | quint32(d[o + 1]) << 16 | quint32(d[o + 2]) << 8 | quint32(d[o + 3]);
    };
    if ((d[0] != 'I' && d[0] != 'M') || d[1] != d[0] || u16(2) != 42)
        return true;   // BigTIFF and others: the decoder checks them
    const qint64 ifd = u32(4);
    if (ifd + 2 > n)
        return false;
    const int count = int(u16(ifd));
    if (ifd + 2 + qint64(count) * 12 > n)
        return false;
    // Every value the directory points to, and each strip (or tile), must lie inside the file.
    qint64 offsetsAt = -1, countsAt = -1, entries = 0;
    int offsetType = 0, countType = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 e = ifd + 2 + qint64(i) * 12;
        const quint32 tag = u16(e), type = u16(e + 2), num = u32(e + 4);
        static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
        const qint64 bytes = type < 13 ? qint64(num) * sizes[type] : 0;
        const qint64 at = bytes <= 4 ? e + 8 : qint64(u32(e + 8));
        if (at + bytes > n)
            return false;
        if (tag == 273 || tag == 324) {
            offsetType = int(type);
            entries = num;
            offsetsAt = at;
        } else if (tag == 279 || tag == 325) {
            countType = int(type);
            countsAt = at;
        }
    }
    if (offsetsAt < 0 || countsAt < 0 || entries <= 0 || entries > (1 << 24))
        return offsetsAt < 0 && countsAt < 0;
    const int os = offsetType == 3 ? 2 : 4, cs = countType == 3 ? 2 : 4;
    if (offsetsAt + entries * os > n || countsAt + entries * cs > n)
        return false;
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 off = os == 2 ? u16(offsetsAt + i * 2) : u32(offsetsAt + i * 4);
        const qint64 len = cs == 2 ? u16(countsAt + i * 2) : u32(countsAt + i * 4);
        if (off + len > n)
            return false;
    }
    return true;
}

bool IsComplete(const QString& path, const QByteArray& format)
{
    if (format == "jpeg")
        return JpegIsComplete(path);
    if (format == "bmp")
        return BmpIsComplete(path);
    if (format == "png")
        return PngIsComplete(path);
    if (format == "gif")
        return GifIsComplete(path);
    if (format == "tiff")
        return TiffIsComplete(path);
    return true;
}

QImage Decode(const QString& path, const QSize& target, int* status)
{
    setStatus(status, GdipStatus::Ok);
    QImageReader reader;
    if (!openReader(reader, path, status))
        return QImage();
    const QSize size = reader.size();
    const QByteArray format = reader.format();
    if (!size.isValid() || size.isEmpty() || format.isEmpty()) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QImage();
    }
    if (qint64(size.width()) * size.height() > kMaxPixels) {
        setStatus(status, GdipStatus::OutOfMemory);
        return QImage();
    }
    if (!IsComplete(path, format)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QImage();
    }
    // The target is in the picture's upright orientation; the decoder works
    // on the stored pixels, turned afterwards.
    const bool turned = OrientedSize(reader) != size;
    const QSize storedTarget = turned && target.isValid() ? target.transposed() : target;
    QSize decoded = size;
    if (format == "jpeg" && target.isValid() && storedTarget != size) {
        // libjpeg decodes at 1/2, 1/4 or 1/8 of the size almost for free: take
        // the smallest of these that still covers the target.
        for (int n : {8, 4, 2}) {
            const QSize reduced((size.width() + n - 1) / n, (size.height() + n - 1) / n);
            if (reduced.width() >= storedTarget.width() && reduced.height() >= storedTarget.height()) {
                reader.setScaledSize(reduced);
                decoded = reduced;
                break;
            }
        }
    }
    // Refused before decoding when the memory it needs is out of bounds.
    qint64 peak = DecodePeakBytes(decoded, int(reader.imageFormat()));
    if (format == "jpeg" && JpegIsProgressive(path))
        peak += qint64(size.width()) * size.height() * 2 * 3;   // the whole coefficient buffer
    if (peak > kDecodeBudgetBytes) {
        setStatus(status, GdipStatus::OutOfMemory);
        return QImage();
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QImage();
    }
    if (target.isValid() && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage Flatten(const QImage& image)
{
    if (image.isNull())
        return image;
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_RGB888
                   ? image
                   : image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    p.end();
    return flat;
}

namespace {
bool writeImage(const QImage& image, const QString& target, const QByteArray& format, int quality)
{
    if (image.isNull() || target.isEmpty())
        return false;
    if (QFileInfo(target).isDir())
        return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        NoteFailure(Failure::NotWritten);
        return false;
    }
    QImageWriter writer(&file, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(Flatten(image))) {
        file.cancelWriting();
        NoteFailure(Failure::NotWritten);
        return false;
    }
    if (!file.commit()) {
        NoteFailure(Failure::NotWritten);
        return false;
    }
    return true;
}
}  // namespace

bool WriteJpeg(const QImage& image, const QString& target, int quality)
{
    return writeImage(image, target, "jpeg", qBound(0, quality, 100));
}

bool WriteBmp(const QImage& image, const QString& target)
{
    return writeImage(image, target, "bmp", -1);
}

bool CopyFileSafely(const QString& source, const QString& target)
{
    if (QFileInfo(source) == QFileInfo(target))
        return true;
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
        NoteFailure(QFileInfo::exists(source) ? Failure::Unreadable : Failure::Missing);
        return false;
    }
    if (QFileInfo(target).isDir()) {
        NoteFailure(Failure::NotWritten);
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        NoteFailure(Failure::NotWritten);
        return false;
    }
    char buffer[1 << 16];
    while (true) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            NoteFailure(QFileInfo::exists(source) ? Failure::Unreadable : Failure::Missing);
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            NoteFailure(Failure::NotWritten);
            return false;
        }
    }
    if (!out.commit()) {
        NoteFailure(Failure::NotWritten);
        return false;
    }
    return true;
}

bool EnsureFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QFileInfo info(folder);
    if (info.isDir())
        return true;
    return QDir().mkdir(folder);
}

}  // namespace PictureIO
