#include "imaging/WorkerProtocol.h"

#include "imaging/WorkerProcess.h"

#include <QColorSpace>
#include <QDeadlineTimer>
#include <QIODevice>

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace PictureWorkers::Protocol {

bool sendFrame(int sock, const QByteArray& payload, int passFd)
{
    return WorkerProcess::SendFrame(sock, payload, passFd >= 0 ? QList<int>{passFd} : QList<int>{});
}

// Receives a frame and at most one descriptor passed with it (-1 when none).
bool recvFrame(int sock, QByteArray& payload, int* fd, const QDeadlineTimer& deadline)
{
    QList<int> fds;
    const bool got = WorkerProcess::RecvFrame(sock, payload, fd ? &fds : nullptr, deadline);
    if (fd)
        *fd = fds.isEmpty() ? -1 : fds.takeFirst();
    for (int extra : fds)
        ::close(extra);
    return got;
}

QByteArray encodeRequest(const Request& r)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(r.op) << r.targets << r.region << r.format << qint32(r.number);
    return out;
}

// Reads a byte array of at most `most` bytes (as QDataStream writes one).
bool readBytes(QDataStream& s, QByteArray& out, qsizetype most)
{
    quint32 n = 0;
    s >> n;
    out.clear();
    if (s.status() != QDataStream::Ok)
        return false;
    if (n == 0xFFFFFFFFu)   // a null array
        return true;
    if (qint64(n) > qint64(most) || qint64(n) > s.device()->bytesAvailable())
        return false;
    out.resize(qsizetype(n));
    return s.readRawData(out.data(), int(n)) == int(n);
}

// A request as the program sends it; false for one past the bounds a
// request keeps (its counts are checked before anything is reserved).
bool decodeRequest(const QByteArray& in, Request& r)
{
    QDataStream s(in);
    quint32 op = 0;
    qint32 number = 0;
    s >> op;
    if (!readList(s, r.targets, kMaxTargets, 8))
        return false;
    s >> r.region;
    if (!readBytes(s, r.format, kMaxFormatBytes))
        return false;
    s >> number;
    r.op = Op(op);
    r.number = number;
    return s.status() == QDataStream::Ok && s.atEnd();
}
qint64 pageRounded(qint64 n)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    return (n + page - 1) / page * page;
}

// `n` rounded up to whole pages, false when that passes qint64.
bool pageRoundedChecked(qint64 n, qint64& rounded)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    qint64 up = 0;
    if (n < 0 || page <= 0 || __builtin_add_overflow(n, page - 1, &up))
        return false;
    rounded = up / page * page;
    return true;
}

// Whether `format` is a paletted one (1 or 8 bits a pixel).
bool paletted(int format)
{
    return format == int(QImage::Format_Indexed8) || format == int(QImage::Format_Mono)
           || format == int(QImage::Format_MonoLSB);
}

// The format a picture travels in: 32 bits, the only pixels the program
// takes, but for a paletted picture with its colours asked for as stored.
QImage::Format answerFormat(const QImage& image, bool keepPalette)
{
    if (keepPalette && paletted(image.format()) && image.colorCount() > 0)
        return image.format();
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return image.format();
    default: break;
    }
    if (!image.hasAlphaChannel())
        return QImage::Format_RGB32;
    return image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                               : QImage::Format_ARGB32;
}

// Writes the pixels of `image` in `format` at `at` of the memory file `fd`:
// as they are, or converted a band of rows at a time (never a whole second
// copy of the picture beside it).
bool writePixels(int fd, const QImage& image, QImage::Format format, qint64 at)
{
    auto put = [fd, &at](const char* p, qint64 left) {
        while (left > 0) {
            const ssize_t w = ::pwrite(fd, p, size_t(left), off_t(at));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            p += w;
            left -= w;
            at += w;
        }
        return true;
    };
    if (image.format() == format)
        return put(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    const int band = qMax(1, int((4 << 20) / (qint64(image.width()) * 4)));
    for (int y = 0; y < image.height(); y += band) {
        const QImage rows = image.copy(0, y, image.width(), qMin(band, image.height() - y)).convertToFormat(format);
        if (rows.isNull() || !put(reinterpret_cast<const char*>(rows.constBits()), rows.sizeInBytes()))
            return false;
    }
    return true;
}

// The heads of `images` as they travel, placed in the memory file from `at`
// on (each at whole pages); `at` moves past them.
QList<ImageHead> headsOf(const QList<QImage>& images, bool keepPalette, qint64& at)
{
    QList<ImageHead> heads;
    for (const QImage& image : images) {
        ImageHead h;
        h.width = image.width();
        h.height = image.height();
        h.format = int(answerFormat(image, keepPalette));
        if (h.format == int(image.format()) && paletted(h.format)) {
            h.bytesPerLine = image.bytesPerLine();
            h.bytes = image.sizeInBytes();
            h.colors = image.colorTable();
        } else {
            h.bytesPerLine = qint64(image.width()) * 4;
            h.bytes = h.bytesPerLine * image.height();
        }
        h.offset = at;
        // A resolution the file stores; the default one (0) is the program's own.
        static const QImage plain(1, 1, QImage::Format_RGB32);
        h.dpmX = image.dotsPerMeterX() != plain.dotsPerMeterX() ? image.dotsPerMeterX() : 0;
        h.dpmY = image.dotsPerMeterY() != plain.dotsPerMeterY() ? image.dotsPerMeterY() : 0;
        if (image.colorSpace().isValid())
            h.profile = image.colorSpace().iccProfile();
        at += pageRounded(h.bytes);
        heads.append(h);
    }
    return heads;
}

// Writes `images` where `heads` place them in the memory file `fd`, made
// `length` long first.
bool writeImages(int fd, qint64 length, const QList<QImage>& images, const QList<ImageHead>& heads)
{
    if (::ftruncate(fd, off_t(length)) != 0)
        return false;
    for (int i = 0; i < images.size(); ++i)
        if (!writePixels(fd, images.at(i), QImage::Format(heads.at(i).format), heads.at(i).offset))
            return false;
    return true;
}

// A memory file for pixels, sealable; -1 when none can be made.
int pixelsFile()
{
    return ::memfd_create("zk-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

// Seals a memory file of pixels: the program maps it only so.
bool sealPixels(int fd)
{
    return ::fcntl(fd, F_ADD_SEALS, kAnswerSeals) == 0;
}

void writeHead(QDataStream& s, const ImageHead& h)
{
    s << h.width << h.height << h.format << h.bytesPerLine << h.offset << h.bytes << h.dpmX << h.dpmY << h.colors
      << h.profile;
}

// Reads a head, its colour table and profile within their bounds.
bool readHead(QDataStream& s, ImageHead& h)
{
    s >> h.width >> h.height >> h.format >> h.bytesPerLine >> h.offset >> h.bytes >> h.dpmX >> h.dpmY;
    return readList(s, h.colors, kMaxColors) && readBytes(s, h.profile, kMaxProfileBytes);
}

bool sendAnswer(int sock, const Answer& a, bool keepPalette)
{
    qint64 total = 0;
    const QList<ImageHead> heads = headsOf(a.images, keepPalette, total);
    int pixels = -1;
    if (total > 0) {
        pixels = pixelsFile();
        if (pixels < 0)
            return false;
        if (!writeImages(pixels, total, a.images, heads) || !sealPixels(pixels)) {
            ::close(pixels);
            return false;
        }
    }
    QByteArray out;
    {
        QDataStream s(&out, QIODevice::WriteOnly);
        s << a.ok << qint32(a.status) << a.failure << a.size << a.format << a.storedSize << qint32(a.imageFormat)
          << a.fileBytes << a.ancillaryBytes << a.decoderBytes << a.value << qint32(a.loopCount) << a.delays
          << qint32(heads.size());
        for (const ImageHead& h : heads)
            writeHead(s, h);
    }
    const bool sent = sendFrame(sock, out, pixels);
    if (pixels >= 0)
        ::close(pixels);
    return sent;
}

// How many pictures a worker's yes to `r` holds (its no holds none); -1 for
// a request not known here, which may hold up to kMaxAnswerImages.
int picturesAnswering(const Request& r)
{
    switch (r.op) {
    case Op::Decode: return int(qMin<qsizetype>(r.targets.size(), 1 << 20));
    case Op::Region:
    case Op::DecodeBytes:
    case Op::FreeImageLoad:
    case Op::Frame:
    case Op::FrameBytes: return 1;
    case Op::Header:
    case Op::Readable:
    case Op::PreChecks:
    case Op::PreChecksBytes:
    case Op::Complete:
    case Op::JpegDecoderBytes:
    case Op::Estimate:
    case Op::HeaderBytes:
    case Op::Animation: return 0;
    // A batch's pictures come in its files' own answers, each read as the
    // answer to the batch's question: an answer to the batch itself holds none.
    case Op::Batch: return 0;
    }
    return -1;
}

// A batch: the question, asked of each of `count` files passed with it.
QByteArray encodeBatch(const Request& r, int count)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(Op::Batch) << qint32(count) << encodeRequest(r);
    return out;
}

// False when `in` is no batch.
bool decodeBatch(const QByteArray& in, Request& r, int& count)
{
    QDataStream s(in);
    quint32 op = 0;
    qint32 n = 0;
    QByteArray inner;
    s >> op;
    if (s.status() != QDataStream::Ok || op != quint32(Op::Batch))
        return false;
    s >> n;
    if (!readBytes(s, inner, in.size()))
        return false;
    count = n;
    return s.status() == QDataStream::Ok && s.atEnd() && decodeRequest(inner, r);
}

// Whether `r` is a decode a batch may carry: its pictures in 32 bits.
bool decodesTogether(const Request& r)
{
    return r.op == Op::Decode && (r.number & kKeepPalette) == 0 && !r.targets.isEmpty()
           && r.targets.size() <= kMaxTargets;
}
}  // namespace PictureWorkers::Protocol
