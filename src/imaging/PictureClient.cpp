/*
 * Routes each picture read either to the in-process decoder or to a picture worker. Every public
 * function but the single-size Decode and ConvertWithFreeImage, which leave it to the functions
 * they call, tests viaWorkers itself. On the worker's path it builds a Request, sends it with
 * PictureWorkers::Call and unpacks the Answer into the return value and the out parameters. No
 * state is kept here, but an unanswered call is explained by PictureIO::LastFailure, so that must
 * be read before anything else notes a failure.
 */
#include "imaging/PictureClient.h"

#include "imaging/FreeImageBinding.h"
#include "imaging/PictureWorkers.h"
#include "imaging/cGDIP.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace PictureClient {

namespace {

using PictureIO::Failure;
using PictureWorkers::Op;

bool viaWorkers()
{
    return PictureWorkers::Active();
}

// Sets the status and notes a failure as PictureIO's decoders note theirs.
void setStatus(int* status, int value)
{
    // The status pointer is optional, but the failure below is noted either way. Ok matches none
    // of the cases, so it leaves an earlier failure standing.
    if (status)
        *status = value;
    if (value == GdipStatus::FileNotFound)
        PictureIO::NoteFailure(Failure::Missing);
    else if (value == GdipStatus::OutOfMemory)
        PictureIO::NoteFailure(Failure::TooLarge);
    else if (value != GdipStatus::Ok)
        PictureIO::NoteFailure(Failure::Unreadable);
}

// Starts a request with only its op set; the caller fills in what that op reads. The field
// `number` changes meaning with the op: a frame index for Frame, kKeepPalette for Decode, 0 or 1
// for Readable, a picture type code for FreeImageLoad.
PictureWorkers::Request request(Op op)
{
    PictureWorkers::Request r;
    r.op = op;
    return r;
}

// The status of a picture no worker answered for: missing, or refused.
int unansweredStatus()
{
    // Holds good only straight after a failed Call, whose noted failure it reads back.
    const Failure failure = PictureIO::LastFailure();
    return failure == Failure::Missing ? int(GdipStatus::FileNotFound)
           : failure == Failure::Bounded || failure == Failure::NoAnswer || failure == Failure::Limit
               ? int(GdipStatus::OutOfMemory)
               : int(GdipStatus::UnknownImageFormat);
}

QList<QImage> imagesByWorker(const PictureWorkers::Request& r, const QString& path, const QByteArray& bytes,
                             int* status)
{
    PictureWorkers::Answer a;
    if (!PictureWorkers::Call(r, path, bytes, a)) {
        // Written directly and not through setStatus, so the failure that Call noted stays as it
        // is.
        if (status)
            *status = unansweredStatus();
        return QList<QImage>();
    }
    // An answer can arrive with ok unset; its status still reaches the caller, while its images
    // are dropped.
    if (status)
        *status = a.status;
    return a.ok ? a.images : QList<QImage>();
}

QImage imageByWorker(const PictureWorkers::Request& r, const QString& path, const QByteArray& bytes, int* status)
{
    const QList<QImage> images = imagesByWorker(r, path, bytes, status);
    return images.isEmpty() ? QImage() : images.first();
}

// A yes or no of a worker; false when none answered.
bool answerOf(const PictureWorkers::Request& r, const QString& path, const QByteArray& bytes)
{
    PictureWorkers::Answer a;
    return PictureWorkers::Call(r, path, bytes, a) && a.ok;
}

// Fills the out parameters only after an answer that is ok, so on false the caller's values are
// untouched. Both path overloads of ReadHeader end here, one passing `format` and the other
// `info`.
bool headerByWorker(const QString& path, QSize& size, QByteArray* format, PictureIO::HeaderInfo* info)
{
    PictureWorkers::Answer a;
    if (!PictureWorkers::Call(request(Op::Header), path, QByteArray(), a) || !a.ok)
        return false;
    size = a.size;
    if (format)
        *format = a.format;
    if (info) {
        info->storedSize = a.storedSize;
        info->format = a.format;
        info->imageFormat = a.imageFormat;
        info->fileFacts = true;
        info->fileBytes = a.fileBytes;
        info->ancillaryBytes = a.ancillaryBytes;
        info->decoderBytes = a.decoderBytes;
    }
    return true;
}

QImage frameByWorker(Op op, const QString& path, const QByteArray& bytes, int frame, int* status, int* frames)
{
    PictureWorkers::Request r = request(op);
    r.number = frame;
    PictureWorkers::Answer a;
    if (!PictureWorkers::Call(r, path, bytes, a)) {
        setStatus(status, unansweredStatus());
        return QImage();
    }
    if (status)
        *status = a.status;
    // Written only for a positive count, so otherwise the caller's number stays. This does not
    // depend on ok: a frame that failed to decode can still report how many there are.
    if (frames && a.value > 0)
        *frames = int(a.value);
    return a.ok && !a.images.isEmpty() ? a.images.first() : QImage();
}

}  // namespace

bool ReadHeader(const QString& path, QSize& size, QByteArray* format)
{
    if (!viaWorkers())
        return PictureIO::ReadHeader(path, size, format);
    return headerByWorker(path, size, format, nullptr);
}

bool ReadHeader(const QString& path, QSize& size, PictureIO::HeaderInfo& info)
{
    if (!viaWorkers())
        return PictureIO::ReadHeader(path, size, info);
    return headerByWorker(path, size, nullptr, &info);
}

bool ReadHeader(const QByteArray& bytes, QSize& size)
{
    if (!viaWorkers())
        return PictureIO::ReadHeader(bytes, size);
    // The bytes travel in the call with an empty path, the reverse of the overloads that read a
    // file.
    PictureWorkers::Answer a;
    if (!PictureWorkers::Call(request(Op::HeaderBytes), QString(), bytes, a) || !a.ok)
        return false;
    size = a.size;
    return true;
}

PictureIO::Animation ReadAnimation(const QString& path)
{
    if (!viaWorkers())
        return PictureIO::ReadAnimation(path);
    // Stays default-constructed when the call fails or the answer is not ok, and is returned like
    // that.
    PictureIO::Animation info;
    PictureWorkers::Answer a;
    if (PictureWorkers::Call(request(Op::Animation), path, QByteArray(), a) && a.ok) {
        info.frames = int(a.value);
        info.loopCount = a.loopCount;
        info.delays = a.delays;
    }
    return info;
}

QImage DecodeFrame(const QString& path, int frame, int* status, int* frames)
{
    if (!viaWorkers())
        return PictureIO::DecodeFrame(path, frame, status, frames);
    return frameByWorker(Op::Frame, path, QByteArray(), frame, status, frames);
}

QImage DecodeFrame(const QByteArray& bytes, int frame, int* status, int* frames)
{
    if (!viaWorkers())
        return PictureIO::DecodeFrame(bytes, frame, status, frames);
    return frameByWorker(Op::FrameBytes, QString(), bytes, frame, status, frames);
}

bool PassesPreChecks(const QString& path)
{
    if (!viaWorkers())
        return PictureIO::PassesPreChecks(path);
    // Without this test, an unanswered call for a missing file would come out as a failed check.
    if (!QFileInfo(path).isFile())
        return true;   // the reader reports it
    return answerOf(request(Op::PreChecks), path, QByteArray());
}

bool PassesPreChecks(const QByteArray& bytes)
{
    if (!viaWorkers())
        return PictureIO::PassesPreChecks(bytes);
    return answerOf(request(Op::PreChecksBytes), QString(), bytes);
}

qint64 JpegDecoderBytes(const QString& path)
{
    if (!viaWorkers())
        return PictureIO::JpegDecoderBytes(path);
    PictureWorkers::Answer a;
    // The value of any answer is passed on without looking at ok; only an unanswered call gives
    // the constant.
    return PictureWorkers::Call(request(Op::JpegDecoderBytes), path, QByteArray(), a) ? a.value
                                                                                      : PictureIO::kUnreadableJpegBytes;
}

bool IsComplete(const QString& path, const QByteArray& format)
{
    if (!viaWorkers())
        return PictureIO::IsComplete(path, format);
    // Other formats count as complete without asking a worker. The comparison is exact, so "jpeg"
    // is checked while "JPEG" or "jpg" would return true here.
    if (format != "jpeg" && format != "bmp" && format != "png" && format != "gif" && format != "tiff")
        return true;
    PictureWorkers::Request r = request(Op::Complete);
    r.format = format;
    return answerOf(r, path, QByteArray());
}

QImage Decode(const QString& path, const QSize& target, int* status)
{
    // The list overload makes the choice between worker and process, so none is made here. An
    // empty list becomes a null image.
    const QList<QImage> images = Decode(path, QList<QSize>{target}, status);
    return images.isEmpty() ? QImage() : images.first();
}

QImage DecodeAsStored(const QString& path, int* status)
{
    if (!viaWorkers())
        return PictureIO::DecodeAsStored(path, status);
    PictureWorkers::Request r = request(Op::Decode);
    // One default QSize is the same target that Decode uses when the caller names none; only
    // `number` sets this request apart.
    r.targets = {QSize()};
    r.number = PictureWorkers::kKeepPalette;
    return imageByWorker(r, path, QByteArray(), status);
}

QList<QImage> Decode(const QString& path, const QList<QSize>& targets, int* status)
{
    if (!viaWorkers())
        return PictureIO::Decode(path, targets, status);
    PictureWorkers::Request r = request(Op::Decode);
    r.targets = targets;
    return imagesByWorker(r, path, QByteArray(), status);
}

QImage DecodeRegion(const QString& path, const QRect& region, int* status)
{
    if (!viaWorkers())
        return PictureIO::DecodeRegion(path, region, status);
    PictureWorkers::Request r = request(Op::Region);
    r.region = region;
    return imageByWorker(r, path, QByteArray(), status);
}

QImage DecodeBytes(const QByteArray& bytes, const QSize& target, int* status)
{
    // No bytes are refused here as PictureIO refuses them, without a worker.
    if (!viaWorkers() || bytes.isEmpty())
        return PictureIO::DecodeBytes(bytes, target, status);
    // Gives the status a starting value and notes no failure; imagesByWorker overwrites it whether
    // or not a worker answers.
    setStatus(status, GdipStatus::Ok);
    PictureWorkers::Request r = request(Op::DecodeBytes);
    r.targets = {target};
    return imageByWorker(r, QString(), bytes, status);
}

bool BytesAreReadable(const QByteArray& bytes, bool decode)
{
    // No bytes are refused here as PictureIO refuses them, without a worker.
    if (!viaWorkers() || bytes.isEmpty())
        return PictureIO::BytesAreReadable(bytes, decode);
    // The same op serves bytes and files: here the path is empty, in FileIsReadable the bytes are.
    PictureWorkers::Request r = request(Op::Readable);
    r.number = decode ? 1 : 0;
    return answerOf(r, QString(), bytes);
}

bool FileIsReadable(const QString& path, bool decode)
{
    if (!viaWorkers())
        return PictureIO::FileIsReadable(path, decode);
    PictureWorkers::Request r = request(Op::Readable);
    r.number = decode ? 1 : 0;
    return answerOf(r, path, QByteArray());
}

QImage LoadWithFreeImage(const QString& path)
{
    // The leading :: names the binding's function; the bare name would bring this very function
    // into the lookup.
    if (!viaWorkers())
        return ::LoadWithFreeImage(path);
    // Resolved once, so that the type code and the worker's read concern the same name.
    const QString actual = zk::FindCaseInsensitive(path);
    const int code = GetPictureType(actual);
    // Codes 0 to 23 go to a worker; -1 or 24, for example, gives a null image without a call.
    if (code < 0 || code > 23)
        return QImage();
    PictureWorkers::Request r = request(Op::FreeImageLoad);
    r.number = code;
    PictureWorkers::Answer a;
    if (!PictureWorkers::Call(r, actual, QByteArray(), a) || !a.ok || a.images.isEmpty())
        return QImage();
    return a.images.first();
}

bool ConvertWithFreeImage(const QString& source, const QString& target, QWidget* window)
{
    // Needs no viaWorkers test, since both readers in the lambda make their own. Code 0 goes to
    // DecodeAsStored so that a paletted source keeps its palette.
    return ::ConvertWithFreeImage(source, target, window, [](const QString& actual, int sourceCode) {
        return sourceCode == 0 ? PictureClient::DecodeAsStored(actual) : PictureClient::LoadWithFreeImage(actual);
    });
}

}  // namespace PictureClient
