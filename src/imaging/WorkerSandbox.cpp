#include "imaging/WorkerSandbox.h"

#include "imaging/FreeImageBinding.h"
#include "imaging/PictureIO.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTimeZone>

#include <FreeImage.h>

#include <ctime>

namespace WorkerSandbox {

namespace {

Confinement g_confinement;

// Built with a sanitizer: its shadow memory takes terabytes of address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A one-pixel GIF (Qt writes none).
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff,
                              0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c,
                              0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00,
                              0x3b};

// A one-pixel TGA, true colour, with the closing signature.
QByteArray tga()
{
    QByteArray bytes(18, '\0');
    bytes[2] = 2;          // uncompressed true colour
    bytes[12] = 1;         // width
    bytes[14] = 1;         // height
    bytes[16] = 24;        // bits a pixel
    bytes[17] = 0x20;      // rows from the top
    bytes += QByteArray(3, '\x7f');
    bytes += QByteArray(8, '\0');
    bytes += QByteArray("TRUEVISION-XFILE.", 17);
    bytes += '\0';
    return bytes;
}

// Reads `bytes` as `format` the way the picture routines read a picture.
void readOnce(const QByteArray& bytes, const QByteArray& format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    (void)reader.canRead();
    (void)reader.size();
    (void)reader.read();
}

// Every image-format plugin loaded, and every decoder used once, from memory:
// their libraries and whatever they load on first use come from the file
// system now, while it may still be read.
void loadDecoders()
{
    QImage sample(8, 8, QImage::Format_ARGB32);
    sample.fill(QColor(200, 100, 50, 180));
    sample.setColorSpace(QColorSpace(QColorSpace::SRgb));
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        QByteArray bytes;
        if (writable.contains(format)) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            (void)writer.write(sample);
        } else if (format == "gif") {
            bytes = QByteArray(reinterpret_cast<const char*>(kGif), sizeof kGif);
        } else if (format == "tga") {
            bytes = tga();
        } else {
            bytes = QByteArray(64, '\0');
        }
        readOnce(bytes, format);
        // And as the picture routines read it: the format taken from the bytes.
        int status = 0;
        (void)PictureIO::DecodeBytes(bytes, QSize(4, 4), &status);
        QSize size;
        (void)PictureIO::ReadHeader(bytes, size);
    }
    // A progressive JPEG and a TIFF with JPEG strips take other paths of
    // their libraries.
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        (void)writer.write(sample.convertToFormat(QImage::Format_RGB32));
        readOnce(bytes, "jpeg");
    }
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setCompression(1);
        (void)writer.write(sample);
        readOnce(bytes, "tiff");
    }

    InitFreeImage(true);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        (void)sample.save(&buffer, "png");
    }
    FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(png.data()), DWORD(png.size()));
    if (memory) {
        if (FIBITMAP* dib = FreeImage_LoadFromMemory(FIF_PNG, memory, 0))
            FreeImage_Unload(dib);
        FreeImage_CloseMemory(memory);
    }
}

}  // namespace

void Install(const Confinement& confinement)
{
    g_confinement = confinement;
}

QString NameOf(int fd)
{
    if (g_confinement.serve)
        g_confinement.serve(fd);
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

void Prepare()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    loadDecoders();
    // The time zone a date in a picture's tags would be read in.
    ::tzset();
    (void)QDateTime::currentDateTime().toString();
    (void)QTimeZone::systemTimeZone();
}

void EnterNamespaces()
{
    if (g_confinement.enter)
        g_confinement.enter();
}

bool Confine()
{
    if (!g_confinement.confine)
        return false;
    Prepare();
    return g_confinement.confine();
}

bool NoMemoryLimit()
{
    return kSanitized || qEnvironmentVariableIntValue("ZOMELEKALTO_PICTURE_WORKER_NO_MEMORY_LIMIT") == 1;
}

}  // namespace WorkerSandbox
