/*
 * Carries JPEG pixels between files and a cDIBSection, and offers thumbnail, size and
 * refusal-message helpers. Reading goes through PictureClient's checks, header and decode in turn,
 * then copies the pixels into the section; writing makes the reverse copy, encodes in memory and
 * hands the bytes to the file writer. The two report trouble differently: ReadJpeg shows messages
 * and answers false, while WriteJpeg throws. Refusal messages draw on the failure PictureIO keeps
 * for the current thread, so ReadJpeg clears it before it starts.
 */
#include "imaging/PictureHelpers.h"

#include "platform/FileWriter.h"

#include "platform/ErrModule.h"
#include "platform/Error.h"
#include "platform/Prompt.h"

#include "imaging/ImageProperties.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/cGDIP.h"
#include "imaging/cDIBSection.h"
#include "imaging/cThumbnailGenerator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QBuffer>

#include <cstring>

namespace {
const QString kJpegSource = QStringLiteral("ZomeleKalto.mIntelJPEGLibrary");

// Marked noreturn because WriteJpeg goes on after its checks as if they had passed: a version that
// returned would let it run on with no pixels or a failed encode.
[[noreturn]] void jpegFailure(const QString& description)
{
    throw zk::AppError(26001, kJpegSource, description);
}
}  // namespace

bool ReadJpeg(cDIBSection& picture, const QString& fileName)
{
    // Through the picture reader's checks; a picture they refuse as too large
    // or damaged says so as the import does.
    PictureIO::ClearFailure();
    if (!PictureClient::PassesPreChecks(fileName)) {
        ShowPictureRefusal(fileName);
        return false;
    }
    QSize size;
    QByteArray format;
    if (!PictureClient::ReadHeader(fileName, size, &format) || format != "jpeg") {
        // NoteFailure does not let a later Unreadable replace a TooLarge, so without the
        // ClearFailure above an earlier picture's refusal could be reported for this one.
        if (PictureIO::LastFailure() == PictureIO::Failure::TooLarge)
            ShowPictureRefusal(fileName);
        else
            zk::MsgBox(QStringLiteral("This is not a valid JPG file."), zk::MsgButtons::OK, zk::MsgIcon::Exclamation,
                       zk::kAppTitle);
        return false;
    }
    int status = GdipStatus::Ok;
    const QImage image = PictureClient::Decode(fileName, QSize(), &status);   // upright, as its orientation tag says
    if (image.isNull() && status == GdipStatus::OutOfMemory) {
        ShowPictureRefusal(fileName);
        return false;
    }
    // The copy loops below take their bounds from the header's size, so a decoded image of another
    // size would be read past its rows or its last line.
    if (image.isNull() || image.size() != size) {
        zk::MsgBox(QStringLiteral("Program is unable to read graphic file. It seems that graphic file is either corrupted "
                                  "or does not exist "),
                   zk::MsgButtons::OK, zk::MsgIcon::Exclamation, zk::kAppTitle);
        return false;
    }
    if (!picture.Create(size.width(), size.height()))
        return false;
    // Into the picture's memory: blue, green, red, bottom row first.
    uchar* bits = picture.DIBSectionBitsPtr();
    // A row may be longer than 3 * w because of padding, so rows are stepped by the stride and not
    // by the pixel bytes.
    const int stride = picture.BytesPerScanLine();
    const int w = size.width();
    const int h = size.height();
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // The loops know two layouts, one byte a pixel or a 32-bit QRgb; whatever else the decoder
    // gives is brought to the second.
    const QImage source = grey || image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Turns the rows over: with h = 3, image row 0 goes to memory row 2 and row 2 to memory
        // row 0.
        uchar* out = bits + qsizetype(h - 1 - y) * stride;
        if (grey) {
            const uchar* in = source.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
            }
        } else {
            const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                out[3 * x] = uchar(qBlue(in[x]));
                out[3 * x + 1] = uchar(qGreen(in[x]));
                out[3 * x + 2] = uchar(qRed(in[x]));
            }
        }
    }
    return true;
}

bool WriteJpeg(cDIBSection& picture, const QString& fileName, int quality)
{
    const uchar* bits = picture.DIBSectionBitsPtr();
    const int w = picture.Width();
    const int h = picture.Height();
    if (!bits || w <= 0 || h <= 0)
        jpegFailure(QStringLiteral("Failed to save to JPG 1"));
    // The picture upright for the encoder.
    QImage image(w, h, QImage::Format_RGB888);
    const int stride = picture.BytesPerScanLine();
    for (int y = 0; y < h; ++y) {
        const uchar* in = bits + qsizetype(h - 1 - y) * stride;
        uchar* out = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    // Remember the times and permissions of a file that is replaced.
    const QFileInfo old(fileName);
    const bool replacing = old.isFile();
    const QDateTime accessed = replacing ? old.lastRead() : QDateTime();
    const QDateTime modified = replacing ? old.lastModified() : QDateTime();
    const QFile::Permissions permissions = replacing ? old.permissions() : QFile::Permissions();

    // Encoded whole in memory first, so that an encoder failure throws before the target file is
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Out-of-range qualities are clamped, not refused: 0 becomes 1 and 150 becomes 100.
    writer.setQuality(qBound(1, quality, 100));
    if (!writer.write(image))
        jpegFailure(QStringLiteral("Failed to save to JPG %1").arg(int(writer.error())));
    buffer.close();
    QString reason;
    if (!zk::WriteFileReplacing(fileName, bytes, &reason))
        jpegFailure(QStringLiteral("Failed to save to JPG %1").arg(reason));
    if (replacing) {
        QFile written(fileName);
        if (written.open(QIODevice::ReadWrite)) {
            written.setFileTime(accessed, QFileDevice::FileAccessTime);
            written.setFileTime(modified, QFileDevice::FileModificationTime);
            written.close();
        }
        // Permissions come after the times: a restored read-only mode could make the ReadWrite
        // open above fail. When that open fails, the times are skipped and the call still
        // succeeds.
        QFile::setPermissions(fileName, permissions);
    }
    return true;
}

// Takes height before width; both are ints, so a swapped call compiles.
std::unique_ptr<pcMemDC> MakeThumbnail(const QString& fileName, int height, int width)
{
    try {
        cThumbnailGenerator generator;
        generator.setOptions(cThumbnailGenerator::IEIFLAG_ASPECT | cThumbnailGenerator::IEIFLAG_SCREEN);
        generator.setDesiredWidth(width);
        generator.setDesiredHeight(height);
        generator.setFilename(fileName);
        std::unique_ptr<pcMemDC> dc = generator.GetThumbnail();
        // Runs pending events before returning, so other handlers of the program may run inside
        // this call.
        QCoreApplication::processEvents();
        return dc;
    } catch (...) {
        ReportError(QString(), false);
        return nullptr;
    }
}

// Call it on the thread that met the failure, before another picture is read. FailureReason looks
// at the path first: a file refused as too large but deleted since is reported as no longer there.
void ShowPictureRefusal(const QString& path)
{
    // Both texts go into one arg call, so a "%2" within a file name is left as it is.
    zk::MsgBox(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), PictureIO::FailureReason(path)),
               zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
}

bool GetImageSize(const QString& fileName, int& height, int& width)
{
    ImageProperties properties;
    const bool ok = properties.OpenImage(fileName);
    if (ok) {
        height = properties.Height();
        width = properties.Width();
    }
    properties.CloseImage();
    return ok;
}
