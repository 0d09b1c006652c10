#include "imaging/PictureIO.h"

#include "platform/FileWriter.h"

#include "imaging/PicturePipeline.h"
#include "imaging/cGDIP.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PictureIO {

namespace {

thread_local Failure t_failure = Failure::None;
thread_local QString t_writeReason;   // the system's reason of the last failed write

// Files up to this size are read (by FileBytes) into a buffer that each thread
// keeps for its next file, larger ones into a buffer of their own. No file is
// mapped: another program may shorten a file while it is read, and a mapped
// page past the new end would kill the whole program at the first touch.
constexpr qint64 kKeptBufferBytes = 1024 * 1024;
thread_local QByteArray t_keptBuffer;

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

// The status a JPEG's frame check refuses the file at `path` with
// (jpegFramePasses), 0 when it passes.
int jpegFrameRefusal(const QString& path);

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
    if (AncillaryBytes(path) < 0) {
        setStatus(status, GdipStatus::OutOfMemory);
        return false;
    }
    if (!JpegScansAllowed(path)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return false;
    }
    if (const int refused = jpegFrameRefusal(path)) {
        setStatus(status, refused);
        return false;
    }
    reader.setFileName(path);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(AllocationLimitMb());
    // Photos from phones and cameras store their pixels sideways with an
    // orientation tag: every picture is read the way it is meant to be seen.
    reader.setAutoTransform(true);
    return true;
}

// The reader of a picture held in memory, set up as openReader sets up the
// file's (the bytes have passed the same checks).
void openBytesReader(QBuffer& buffer, QImageReader& reader, const QByteArray& bytes)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(AllocationLimitMb());
    reader.setAutoTransform(true);
}

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

// Opens `path` for reading without waiting (a pipe opens at once) and keeps
// it only when what was opened, the file a link leads to, is a plain file:
// its descriptor and size, else -1.
int openPlainFile(const QString& path, qint64& size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

}  // namespace

qint64 ReadUpTo(int fd, qint64 offset, char* to, qint64 n)
{
    // (A read interrupted again and again is given up as failed.)
    constexpr int kMostInterruptions = 64;
    qint64 done = 0;
    int interrupted = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, to + done, size_t(n - done), off_t(offset + done));
        if (got < 0 && errno == EINTR && ++interrupted <= kMostInterruptions)
            continue;
        if (got < 0)
            NoteFailure(Failure::ReadError);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

bool ReadsWhole(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        NoteFailure(Failure::ReadError);
        return false;
    }
    constexpr qint64 kChunk = 1024 * 1024;
    QByteArray chunk(int(qMin<qint64>(kChunk, qMax<qint64>(st.st_size, 1))), Qt::Uninitialized);
    const Failure before = t_failure;
    t_failure = Failure::None;
    bool whole = true;
    for (qint64 at = 0; at < st.st_size;) {
        const qint64 want = qMin<qint64>(chunk.size(), st.st_size - at);
        const qint64 got = ReadUpTo(fd, at, chunk.data(), want);
        if (t_failure == Failure::ReadError) {
            whole = false;
            break;
        }
        if (got < want)
            break;   // (shortened meanwhile: read as far as it goes)
        at += got;
    }
    t_failure = before;
    if (!whole)
        NoteFailure(Failure::ReadError);
    return whole;
}

namespace {

qint64 readUpTo(int fd, qint64 offset, char* to, qint64 n) { return ReadUpTo(fd, offset, to, n); }

// Reads `n` bytes of the open file `fd` from `offset` into `to` (resized to
// hold them when smaller). False when fewer are there: the file was shortened
// while it was read.
bool readAt(int fd, qint64 offset, qint64 n, QByteArray& to)
{
    if (to.size() < n)
        to.resize(n);
    return readUpTo(fd, offset, to.data(), n) == n;
}

// The first `size` bytes of the open file `fd`, as readAt.
bool readWhole(int fd, qint64 size, QByteArray& to) { return readAt(fd, 0, size, to); }

}  // namespace

QSize StoredSize(QImageReader& reader)
{
    QSize size = reader.size();
    // A BMP stored top row first says so by a negative height, which the
    // reader reports as it stands (while it decodes the rows upright).
    if (size.height() < 0 && size.height() > std::numeric_limits<int>::min() && reader.format() == "bmp")
        size.setHeight(-size.height());
    return size;
}

QSize OrientedSize(QImageReader& reader)
{
    QSize size = StoredSize(reader);
    if (size.isValid() && reader.autoTransform()
        && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

Failure LastFailure()
{
    return t_failure;
}

namespace {

// The file OpenPictureFile opened last on this thread, as it was then.
thread_local struct {
    QByteArray path;   // empty: none since ClearFailure
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};
} t_opened;

}  // namespace

bool LastOpenedFileUnchanged()
{
    if (t_opened.path.isEmpty())
        return true;
    struct stat st;
    return ::stat(t_opened.path.constData(), &st) == 0 && st.st_dev == t_opened.device && st.st_ino == t_opened.inode
           && st.st_size == t_opened.size && st.st_ctim.tv_sec == t_opened.changed.tv_sec
           && st.st_ctim.tv_nsec == t_opened.changed.tv_nsec;
}

bool LastOpenedFileEmpty()
{
    return !t_opened.path.isEmpty() && t_opened.size == 0;
}

void ClearFailure()
{
    t_failure = Failure::None;
    t_opened.path.clear();
    t_writeReason.clear();
}

QString LastWriteReason()
{
    return t_writeReason;
}

void NoteFailure(Failure failure)
{
    if (t_failure == Failure::NoAnswer)
        return;
    if (failure == Failure::NoAnswer || failure == Failure::ReadError
        || ((failure == Failure::Changed || failure == Failure::Empty) && t_failure != Failure::ReadError)) {
        t_failure = failure;
        return;
    }
    if (t_failure == Failure::None || t_failure == Failure::Unreadable)
        t_failure = failure;
}

namespace {

// The bytes of one pixel of a picture decoded into `format` (4 when the
// reader does not tell it).
int pixelBytes(QImage::Format format)
{
    return format == QImage::Format_Invalid ? 4 : qMax(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

}  // namespace

namespace {

// The memory limit workers are started with (SetWorkerMemoryLimit), and
// whether this process decodes the pictures itself (SetDecodesInProcess).
std::atomic<qint64> g_workerMemoryBytes{kDefaultWorkerMemoryBytes};
std::atomic<bool> g_decodesInProcess{false};

}  // namespace

void SetWorkerMemoryLimit(qint64 bytes)
{
    g_workerMemoryBytes.store(bytes, std::memory_order_relaxed);
}

void SetDecodesInProcess(bool inProcess)
{
    g_decodesInProcess.store(inProcess, std::memory_order_relaxed);
}

qint64 DecodeBudgetBytes()
{
    qint64 limit = 0;
    if (g_decodesInProcess.load(std::memory_order_relaxed)) {
        // In a worker, the limit it runs under.
        rlimit data{};
        if (::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY)
            limit = qint64(qMin<rlim_t>(data.rlim_cur, rlim_t(std::numeric_limits<qint64>::max() / 2)));
    }
    if (limit <= 0)
        limit = g_workerMemoryBytes.load(std::memory_order_relaxed);
    if (limit <= 0)   // workers without a memory limit (sanitizer builds): as with the usual one
        limit = kDefaultWorkerMemoryBytes;
    return qMax(kDecodeBudgetBytes, limit - kWorkerReserveBytes);
}

int AllocationLimitMb()
{
    return int(qMin<qint64>(DecodeBudgetBytes() >> 20, std::numeric_limits<int>::max()));
}

qint64 DecodePeakBytes(const QSize& size, int qimageFormat)
{
    const qint64 pixels = qint64(qMax(0, size.width())) * qMax(0, size.height());
    const auto format = QImage::Format(qimageFormat);
    int bytes = pixelBytes(format);
    qint64 peak = pixels * bytes;
    // Scaling and flattening work on a 32-bit (or, for deep pictures, 64-bit)
    // copy, except for a plain 32-bit RGB picture.
    if (format != QImage::Format_RGB32)
        peak += pixels * (bytes >= 8 ? 8 : 4);
    return peak;
}

namespace {

enum class Quick { Read, Refused, ToReader };
Quick quickJpegHeader(const QString& path, QSize& size, HeaderInfo* info);

bool readHeader(const QString& path, QSize& size, QByteArray* format, HeaderInfo* info)
{
    // A plain JPEG is read from its bytes at one open; any other file, and a
    // JPEG the reader might turn, through the image reader.
    switch (quickJpegHeader(path, size, info)) {
    case Quick::Read:
        if (format)
            *format = QByteArrayLiteral("jpeg");
        return true;
    case Quick::Refused: return false;
    case Quick::ToReader: break;
    }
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
    if (info) {
        info->storedSize = StoredSize(reader);
        info->format = reader.format();
        info->imageFormat = int(reader.imageFormat());
    }
    return true;
}

}  // namespace

bool ReadHeader(const QString& path, QSize& size, QByteArray* format)
{
    return readHeader(path, size, format, nullptr);
}

bool ReadHeader(const QString& path, QSize& size, HeaderInfo& info)
{
    return readHeader(path, size, nullptr, &info);
}

bool ReadHeader(const QByteArray& bytes, QSize& size)
{
    if (!PassesPreChecks(bytes))
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(AllocationLimitMb());
    const QSize s = reader.size();
    if (!s.isValid()) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    size = s;
    return true;
}

Animation ReadAnimation(const QString& path)
{
    Animation info;
    if (!PassesPreChecks(path))
        return info;
    QImageReader reader(path);
    reader.setAllocationLimit(AllocationLimitMb());
    if (!reader.supportsAnimation())
        return info;
    info.frames = qMax(0, reader.imageCount());
    info.loopCount = qMax(0, reader.loopCount());
    const int frames = qMin(info.frames, 10000);
    for (int i = 0; i < frames; ++i) {
        info.delays.append(reader.nextImageDelay());
        if (!reader.jumpToNextImage())
            break;
    }
    return info;
}

namespace {

QImage decodeFrameOf(QImageReader& reader, int frame, int* status, int* frames)
{
    reader.setAllocationLimit(AllocationLimitMb());
    const QSize size = StoredSize(reader);
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) {
        setStatus(status, GdipStatus::OutOfMemory);
        return QImage();
    }
    const int count = qMax(1, reader.imageCount());
    if (frames)
        *frames = count;
    QImage image;
    if (frame < 0 || frame >= count || !reader.jumpToImage(frame) || !reader.read(&image) || image.isNull()) {
        setStatus(status, GdipStatus::InvalidParameter);
        return QImage();
    }
    setStatus(status, GdipStatus::Ok);
    return image;
}

}  // namespace

QImage DecodeFrame(const QString& path, int frame, int* status, int* frames)
{
    if (!PassesPreChecks(path)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QImage();
    }
    QImageReader reader(path);
    return decodeFrameOf(reader, frame, status, frames);
}

QImage DecodeFrame(const QByteArray& bytes, int frame, int* status, int* frames)
{
    if (!PassesPreChecks(bytes)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decodeFrameOf(reader, frame, status, frames);
}

QSize FittedSize(const QSize& size, int boxWidth, int boxHeight)
{
    int w = size.width(), h = size.height();
    if (!FitInsideBox(w, h, boxWidth, boxHeight))
        return QSize();
    // A very narrow picture would round to 0 pixels: keep at least one.
    return QSize(qMax(1, w), qMax(1, h));
}

namespace {

// The completeness tests on a file's bytes (data, n = the file's size).

// The stray bytes between a JPEG's scan or header segment and the next
// marker that a sound picture may hold: cameras write a few, and the
// decoders skip them with a warning.
constexpr qint64 kJpegSlackBytes = 16;

// jpegComplete of a file of n bytes from its first h bytes and its last t
// bytes: 1 complete, 0 not, -1 when those bytes do not decide it.
int jpegCompleteEnds(const uchar* head, qint64 h, const uchar* tail, qint64 t, qint64 n)
{
    if (n < 4 || h < 4 || head[0] != 0xFF || head[1] != 0xD8)
        return 0;
    // Walk the marker segments to the first start-of-scan. A few stray
    // bytes between two segments (a stuffed 0xFF 0x00 among them) are
    // skipped as the decoders skip them, with a warning that does not count
    // as damage, as before the end marker (kJpegSlackBytes).
    qint64 pos = 2, sos = -1, stray = 0;
    while (pos + 4 <= n) {
        if (pos + 4 > h)
            return -1;
        if (head[pos] != 0xFF || head[pos + 1] == 0x00) {
            stray += head[pos] != 0xFF ? 1 : 2;
            if (stray > kJpegSlackBytes)
                return 0;
            pos += head[pos] != 0xFF ? 1 : 2;
            continue;
        }
        const uchar marker = head[pos + 1];
        if (marker == 0xFF) {   // fill byte
            ++pos;
            continue;
        }
        stray = 0;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        const int len = (head[pos + 2] << 8) | head[pos + 3];
        if (len < 2) {
            // An application or comment segment (or a line count) is
            // passed over after its length bytes, as libjpeg does; at any
            // other such segment the decoders stop.
            if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC) {
                pos += 4;
                continue;
            }
            return 0;
        }
        if (marker == 0xDA) {
            sos = pos + 2 + len;
            break;
        }
        if (marker == 0xD9)
            return 0;
        pos += 2 + len;
    }
    if (sos < 0 || sos >= n)
        return 0;
    // The end-of-image marker must follow the scan data.
    const qint64 from = n - t;
    for (qint64 i = n - 2; i >= qMax(sos, from); --i) {
        if (tail[i - from] == 0xFF && tail[i - from + 1] == 0xD9)
            return 1;
    }
    return from <= sos ? 0 : -1;
}

bool jpegComplete(const uchar* data, qint64 n)
{
    return jpegCompleteEnds(data, n, data, n, n) == 1;
}

// ---- A JPEG's frame header, read by libjpeg as its decoders read it ----

// libjpeg's error exit for the readers here: back to the caller's setjmp.
struct JpegErrorExit {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1);
}

void jpegNoMessage(j_common_ptr) {}

// The work the frame walk does before it gives a JPEG up as too costly to
// look at: its application and comment segments before the first scan (each
// skipped by a seek, however long), the bytes libjpeg parses one by one
// (tables, frame and scan headers, the markers themselves) and the reads of
// the file. Sound photos hold a few dozen segments (a colour profile of
// several megabytes in 64 KB pieces among them) and a few kilobytes of tables.
constexpr int kMaxJpegHeaderSegments = 4096;
constexpr qint64 kMaxJpegHeaderParsed = 1 << 20;
constexpr int kMaxJpegHeaderReads = 16384;
constexpr qint64 kJpegHeaderChunk = 4096;

// A JPEG's frame and what its decoder holds, as libjpeg's jpeg_read_header
// reads them (the frame header wherever it lies, and the first scan's header).
struct JpegFrame {
    enum Outcome {
        NotJpeg,     // no start-of-image marker
        Read,
        Damaged,     // libjpeg refuses the header (its decoders refuse it there too)
        TooCostly    // the walk reached its fixed limit before the first scan
    };
    Outcome outcome = NotJpeg;
    qint64 width = 0, height = 0;
    int components = 0;
    bool progressive = false;
    // The decoder's own memory besides the picture it fills (JpegDecoderBytes).
    qint64 decoderBytes = 0;
};

// Where the frame walk reads: an open file, at positioned reads, or bytes in memory.
struct JpegInput {
    int fd = -1;
    const uchar* data = nullptr;
    qint64 size = 0;
};

// libjpeg's source for the frame walk: kJpegHeaderChunk bytes at a time,
// a skipped segment passed over by moving the offset, the end of the file
// told as an end marker (as the decoders' own sources tell it), and the
// walk stopped as too costly once a limit above is reached.
struct FrameSource {
    jpeg_source_mgr pub;
    JpegInput input;
    qint64 next = 0;        // the offset after the bytes handed to libjpeg
    qint64 parsed = 0;      // bytes handed and not skipped
    int reads = 0;
    int segments = 0;
    qint64 keptBytes = 0;   // the segments the image reader's decoder keeps
    bool tooCostly = false;
    uchar buffer[kJpegHeaderChunk];
};

FrameSource* frameSource(j_decompress_ptr info)
{
    return reinterpret_cast<FrameSource*>(info->src);
}

[[noreturn]] void frameTooCostly(j_decompress_ptr info)
{
    frameSource(info)->tooCostly = true;
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    std::abort();   // (error_exit does not return)
}

void frameInit(j_decompress_ptr) {}

void frameTerm(j_decompress_ptr) {}

boolean frameFill(j_decompress_ptr info)
{
    FrameSource* s = frameSource(info);
    if (++s->reads > kMaxJpegHeaderReads || s->parsed > kMaxJpegHeaderParsed)
        frameTooCostly(info);
    qint64 got = 0;
    if (s->next < s->input.size) {
        const qint64 want = qMin(kJpegHeaderChunk, s->input.size - s->next);
        if (s->input.data) {
            s->pub.next_input_byte = s->input.data + s->next;
            got = want;
        } else {
            got = readUpTo(s->input.fd, s->next, reinterpret_cast<char*>(s->buffer), want);
            s->pub.next_input_byte = s->buffer;
        }
    }
    if (got <= 0) {
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        s->pub.next_input_byte = s->buffer;
        got = 2;
    } else {
        s->next += got;
    }
    s->pub.bytes_in_buffer = size_t(got);
    s->parsed += got;
    return TRUE;
}

void frameSkip(j_decompress_ptr info, long count)
{
    FrameSource* s = frameSource(info);
    if (count <= 0)
        return;
    const qint64 held = qint64(s->pub.bytes_in_buffer);
    if (count <= held) {
        s->pub.next_input_byte += count;
        s->pub.bytes_in_buffer -= size_t(count);
        s->parsed -= count;
        return;
    }
    s->parsed -= held;
    s->next += count - held;
    s->pub.bytes_in_buffer = 0;   // the next byte comes from a read at the new offset
}

int frameByte(j_decompress_ptr info)
{
    if (info->src->bytes_in_buffer == 0)
        info->src->fill_input_buffer(info);
    --info->src->bytes_in_buffer;
    return *info->src->next_input_byte++;
}

// An application or comment segment: counted, and passed over as libjpeg
// passes over one (a length below 2 takes its two bytes alone). The image
// reader's decoder keeps comments, photo metadata and colour profiles
// (APP1, APP2), each in an allocation of its own, and the reader copies them
// again: a comment into the picture's texts (as wide characters, joined, and
// split into keys and values: six times its bytes at the peak, as measured),
// a profile or metadata into one block that is then parsed (three times).
constexpr qint64 kCommentCopies = 6;
constexpr qint64 kProfileCopies = 3;

boolean frameSegment(j_decompress_ptr info)
{
    FrameSource* s = frameSource(info);
    if (++s->segments > kMaxJpegHeaderSegments)
        frameTooCostly(info);
    const int high = frameByte(info);
    const qint64 length = ((high << 8) | frameByte(info)) - 2;
    const int marker = info->unread_marker;
    if (length >= 0 && (marker == JPEG_COM || marker == JPEG_APP0 + 1 || marker == JPEG_APP0 + 2))
        s->keptBytes += qint64(sizeof(jpeg_marker_struct)) + 32
                        + length * (marker == JPEG_COM ? kCommentCopies : kProfileCopies);
    if (length > 0)
        info->src->skip_input_data(info, long(length));
    return TRUE;
}

// The frame of the JPEG at `input`. For each component libjpeg keeps a few
// rows of blocks of samples (counted as four rows of MCUs across the picture)
// and, for a picture it cannot decode line by line (progressive, or whose
// first scan leaves out a component), its blocks across the whole picture
// (rounded up to whole MCUs of its sampling), 64 coefficients of 2 bytes each.
JpegFrame readJpegFrame(const JpegInput& input)
{
    JpegFrame frame;
    uchar soi[2] = {0, 0};
    if (input.size < 4)
        return frame;
    if (input.data)
        std::memcpy(soi, input.data, 2);
    else if (readUpTo(input.fd, 0, reinterpret_cast<char*>(soi), 2) != 2)
        return frame;
    if (soi[0] != 0xFF || soi[1] != 0xD8)
        return frame;
    const std::unique_ptr<FrameSource> source = std::make_unique<FrameSource>();
    FrameSource* s = source.get();
    s->input = input;
    s->pub.init_source = frameInit;
    s->pub.fill_input_buffer = frameFill;
    s->pub.skip_input_data = frameSkip;
    s->pub.resync_to_restart = jpeg_resync_to_restart;
    s->pub.term_source = frameTerm;
    s->pub.bytes_in_buffer = 0;
    s->pub.next_input_byte = nullptr;
    jpeg_decompress_struct info;
    JpegErrorExit err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegNoMessage;
    if (setjmp(err.jump)) {
        frame.outcome = s->tooCostly ? JpegFrame::TooCostly : JpegFrame::Damaged;
        jpeg_destroy_decompress(&info);
        return frame;
    }
    jpeg_create_decompress(&info);
    info.src = &s->pub;
    jpeg_set_marker_processor(&info, JPEG_COM, frameSegment);
    for (int m = 0; m < 16; ++m)
        jpeg_set_marker_processor(&info, JPEG_APP0 + m, frameSegment);
    jpeg_read_header(&info, TRUE);
    frame.outcome = JpegFrame::Read;
    frame.width = info.image_width;
    frame.height = info.image_height;
    frame.components = info.num_components;
    frame.progressive = info.progressive_mode;
    const bool wholeImage = info.progressive_mode || info.comps_in_scan < info.num_components;
    qint64 bytes = s->keptBytes;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const qint64 across = component.width_in_blocks, down = component.height_in_blocks;
        const qint64 h = qMax(1, component.h_samp_factor), v = qMax(1, component.v_samp_factor);
        bytes += across * 8 * v * 8 * 4;
        if (wholeImage)
            bytes += ((across + h - 1) / h * h) * ((down + v - 1) / v * v) * 64 * 2;
    }
    frame.decoderBytes = bytes;
    jpeg_destroy_decompress(&info);
    return frame;
}

JpegFrame jpegFrameOf(const uchar* d, qint64 n)
{
    return readJpegFrame(JpegInput{-1, d, n});
}

JpegFrame jpegFrameOfFile(const QString& path)
{
    qint64 size = 0;
    const int fd = openPlainFile(path, size);
    if (fd < 0)
        return JpegFrame();   // the readers report a file they cannot open
    const JpegFrame frame = readJpegFrame(JpegInput{fd, nullptr, size});
    ::close(fd);
    return frame;
}

// What JpegDecoderBytes says of a frame: past the decode budget for a JPEG
// whose frame cannot be read.
qint64 decoderBytesOf(const JpegFrame& frame)
{
    switch (frame.outcome) {
    case JpegFrame::NotJpeg: return 0;
    case JpegFrame::Read: return frame.decoderBytes;
    case JpegFrame::Damaged:
    case JpegFrame::TooCostly: break;
    }
    return kUnreadableJpegBytes;
}

// The pre-check of a JPEG's frame: a frame whose decoder needs more than
// the decode budget, or that the walk gave up on, is noted as too large; one
// libjpeg refuses as unreadable. True for any other file.
bool jpegFramePasses(const JpegFrame& frame)
{
    switch (frame.outcome) {
    case JpegFrame::NotJpeg: return true;
    case JpegFrame::Read:
        if (frame.decoderBytes <= DecodeBudgetBytes())
            return true;
        NoteFailure(Failure::TooLarge);
        return false;
    case JpegFrame::Damaged: NoteFailure(Failure::Unreadable); return false;
    case JpegFrame::TooCostly: NoteFailure(Failure::TooLarge); return false;
    }
    return false;
}

int jpegFrameRefusal(const QString& path)
{
    const JpegFrame frame = jpegFrameOfFile(path);
    if (jpegFramePasses(frame))
        return 0;
    return frame.outcome == JpegFrame::Damaged ? GdipStatus::UnknownImageFormat : GdipStatus::OutOfMemory;
}

// The scans of the JPEG in [d, d + n), walked as the decoders walk them: the
// marker segments, and after each start-of-scan its entropy-coded data up to
// the next marker. `more` says the file goes on past n (only its head is at
// hand): -1 when the head ends before the count is known. Stops one past
// kMaxJpegScans, and after the first scan of a sequential picture that holds
// every component (the decoders refuse a second scan of such a picture).
// `blocks`, when given, gets what the scans cost a decoder: for every scan the
// 8 x 8 blocks of each component it names (the decoder visits each of them
// once per scan, whatever little data the scan holds).
int jpegScansIn(const uchar* d, qint64 n, bool more, qint64* blocks = nullptr)
{
    if (blocks)
        *blocks = 0;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return 0;
    int scans = 0, components = 0;
    bool progressive = false;
    // The frame's components: their identifiers and blocks.
    struct Component {
        int id;
        qint64 blocks;
    };
    QVarLengthArray<Component, 4> frame;
    qint64 pos = 2;
    while (pos + 1 < n) {
        if (d[pos] != 0xFF) {   // stray bytes between segments: skipped
            ++pos;
            continue;
        }
        const uchar marker = d[pos + 1];
        if (marker == 0xFF) {   // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD9)
            return scans;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > n)
            break;
        const qint64 length = (d[pos + 2] << 8) | d[pos + 3];
        if (length < 2) {
            // libjpeg passes over an application or comment segment (or a
            // line count) whose length is below 2 after its length bytes;
            // at any other such segment the decoders stop.
            if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC) {
                pos += 4;
                continue;
            }
            return scans;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (pos + 10 > n)
                break;
            components = d[pos + 9];
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            // Each component's blocks, from the picture's size and the
            // component's share of it (its sampling against the largest).
            const qint64 height = (d[pos + 5] << 8) | d[pos + 6], width = (d[pos + 7] << 8) | d[pos + 8];
            const qint64 listed = qMin<qint64>(components, (qMin(n, pos + 2 + length) - pos - 10) / 3);
            int hMax = 1, vMax = 1;
            for (qint64 c = 0; c < listed; ++c) {
                hMax = qMax(hMax, d[pos + 11 + 3 * c] >> 4);
                vMax = qMax(vMax, d[pos + 11 + 3 * c] & 15);
            }
            frame.clear();
            for (qint64 c = 0; c < listed; ++c) {
                const int h = qMax(1, d[pos + 11 + 3 * c] >> 4), v = qMax(1, d[pos + 11 + 3 * c] & 15);
                const qint64 w = (width * h + hMax - 1) / hMax, t = (height * v + vMax - 1) / vMax;
                frame.append({d[pos + 10 + 3 * c], ((w + 7) / 8) * ((t + 7) / 8)});
            }
        } else if (marker == 0xDA) {
            if (pos + 5 > n)
                break;
            if (++scans > kMaxJpegScans)
                return scans;
            if (blocks) {
                const qint64 named = qMin<qint64>(d[pos + 4], (n - pos - 5) / 2);
                for (qint64 c = 0; c < named; ++c)
                    for (const Component& component : frame)
                        if (component.id == d[pos + 5 + 2 * c])
                            *blocks += component.blocks;
            }
            if (scans == 1 && !progressive && d[pos + 4] >= components)
                return scans;
            pos += 2 + length;
            while (pos + 1 < n) {
                const void* ff = std::memchr(d + pos, 0xFF, size_t(n - pos));
                if (!ff) {
                    pos = n;
                    break;
                }
                pos = static_cast<const uchar*>(ff) - d;
                if (pos + 1 >= n)
                    break;
                const uchar next = d[pos + 1];
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                    pos += 2;   // a stuffed 0xFF byte, a restart marker: still the scan's data
                else if (next == 0xFF)
                    ++pos;
                else
                    break;      // the marker after the scan
            }
            continue;
        }
        pos += 2 + length;
    }
    return more ? -1 : scans;
}

// What the scans of one JPEG (or of all JPEG strips of a TIFF) cost together.
struct ScanCost {
    int scans = 0;        // the most scans of one JPEG
    qint64 blocks = 0;    // the blocks their decoders visit, all JPEGs together
    bool refused = false; // a TIFF refused before its JPEG data was counted
    void add(int jpegScans, qint64 jpegBlocks)
    {
        scans = qMax(scans, jpegScans);
        blocks += jpegBlocks;
    }
    // Within the limits: no more scans than kMaxJpegScans, and past
    // kSoundJpegScans no more work than kMaxJpegScanBlocks.
    bool allowed() const
    {
        return !refused && scans <= kMaxJpegScans && (scans <= kSoundJpegScans || blocks <= kMaxJpegScanBlocks);
    }
};

// Marks the bytes [from, to) in `used` (a bit for each byte of the file);
// false when one of them is marked already.
bool markBytes(std::vector<quint64>& used, qint64 from, qint64 to)
{
    while (from < to) {
        const qint64 word = from / 64;
        const int first = int(from % 64);
        const int last = int(qMin<qint64>(to - word * 64, 64));   // one past the last bit in this word
        const quint64 mask = (last == 64 ? ~quint64(0) : (quint64(1) << last) - 1) & ~((quint64(1) << first) - 1);
        if (used[size_t(word)] & mask)
            return false;
        used[size_t(word)] |= mask;
        from = word * 64 + last;
    }
    return true;
}

// The bytes of a strip or tile read before its scan count is asked: the
// rest is read only when they leave the count open.
constexpr qint64 kTiffPieceHead = 4096;

// A TIFF opened by libtiff, the library the TIFF readers decode with, on the
// bytes a walk reads through `read(offset, to, n)`: its directory is read as
// the readers read it (every integer type of every tag, in either byte
// order, and the byte counts a strip lacks estimated as the decoders estimate
// them), and the places of its strips or tiles only when asked for, one at a
// time. Nothing of it is written, mapped or reported.
template <class Read> class TiffDirectory {
public:
    TiffDirectory(Read& read, qint64 size) : m_read(read), m_size(size)
    {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, silent, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, silent, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, kDecodeBudgetBytes);
        // "O": the strip places are read on demand, never all at once.
        m_tiff = TIFFClientOpenExt("picture", "rOm", this, readProc, writeProc, seekProc, closeProc, sizeProc,
                                   mapProc, unmapProc, options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffDirectory()
    {
        if (m_tiff)
            TIFFClose(m_tiff);
    }
    TiffDirectory(const TiffDirectory&) = delete;
    TiffDirectory& operator=(const TiffDirectory&) = delete;

    TIFF* tiff() const { return m_tiff; }

private:
    static int silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }
    static tmsize_t readProc(thandle_t handle, void* to, tmsize_t n)
    {
        auto* self = static_cast<TiffDirectory*>(handle);
        if (n <= 0 || self->m_at < 0 || self->m_at >= self->m_size)
            return 0;
        const qint64 got = self->m_read(self->m_at, static_cast<char*>(to), qint64(n));
        self->m_at += qMax<qint64>(0, got);
        return tmsize_t(qMax<qint64>(0, got));
    }
    static tmsize_t writeProc(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t seekProc(thandle_t handle, toff_t offset, int whence)
    {
        auto* self = static_cast<TiffDirectory*>(handle);
        const quint64 base = whence == SEEK_CUR ? quint64(self->m_at) : whence == SEEK_END ? quint64(self->m_size) : 0;
        const quint64 at = base + quint64(offset);   // (a step back comes as a wrapped offset)
        if (at > quint64(std::numeric_limits<qint64>::max()))
            return toff_t(-1);
        self->m_at = qint64(at);
        return toff_t(at);
    }
    static int closeProc(thandle_t) { return 0; }
    static toff_t sizeProc(thandle_t handle) { return toff_t(static_cast<TiffDirectory*>(handle)->m_size); }
    static int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
    static void unmapProc(thandle_t, tdata_t, toff_t) {}

    Read& m_read;
    qint64 m_size;
    qint64 m_at = 0;
    TIFF* m_tiff = nullptr;
};

// The JPEG tables a TIFF may keep apart from its JPEG strips: a few
// kilobytes of quantization and Huffman tables, a megabyte being far more
// than any writer makes. The readers read the tag whole each time they read
// the directory (several times for one look at a picture), before anything
// of it can be checked.
constexpr qint64 kMaxJpegTablesBytes = 1 << 20;

// Whether the JPEG tables tag of the TIFF's first directory, if it has one,
// stays within kMaxJpegTablesBytes; read through `read(offset, to, n)` from
// the directory's entries alone, never the tag's bytes. A directory that
// cannot be read is left to libtiff.
template <class Read> bool jpegTablesFit(qint64 n, Read& read, bool little, bool big)
{
    const auto number = [little](const uchar* p, int bytes) {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(p[little ? i : bytes - 1 - i]) << (8 * i);
        return v;
    };
    uchar head[16];
    const int headBytes = big ? 16 : 8;
    if (read(0, reinterpret_cast<char*>(head), headBytes) != headBytes)
        return true;
    const quint64 ifd = big ? number(head + 8, 8) : number(head + 4, 4);
    const int countBytes = big ? 8 : 2;
    const int entryBytes = big ? 20 : 12;
    uchar count[8];
    if (ifd >= quint64(n) || read(qint64(ifd), reinterpret_cast<char*>(count), countBytes) != countBytes)
        return true;
    const quint64 entries = qMin<quint64>(number(count, countBytes), 65535);
    QByteArray directory(qsizetype(entries) * entryBytes, '\0');
    const qint64 got = read(qint64(ifd) + countBytes, directory.data(), directory.size());
    for (qint64 at = 0; at + entryBytes <= got; at += entryBytes) {
        const uchar* entry = reinterpret_cast<const uchar*>(directory.constData()) + at;
        if (number(entry, 2) != TIFFTAG_JPEGTABLES)
            continue;
        int valueBytes = 1;
        switch (number(entry + 2, 2)) {
        case TIFF_SHORT:
        case TIFF_SSHORT: valueBytes = 2; break;
        case TIFF_LONG:
        case TIFF_SLONG:
        case TIFF_FLOAT:
        case TIFF_IFD: valueBytes = 4; break;
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL:
        case TIFF_DOUBLE:
        case TIFF_LONG8:
        case TIFF_SLONG8:
        case TIFF_IFD8: valueBytes = 8; break;
        default: break;
        }
        const quint64 values = number(entry + 4, big ? 8 : 4);
        return values <= quint64(kMaxJpegTablesBytes / valueBytes);
    }
    return true;
}

// The JPEG data of a TIFF's first picture, read through `read(offset, to, n)`
// (as the chunk walk reads): the strips or tiles of a JPEG-compressed picture
// (compression 7, and 6 with its interchange stream), each a JPEG of its own
// that the TIFF readers decode in turn. Nothing for any other picture, but
// that one of more than kMaxTiffPieces strips or tiles is refused, and so is
// one whose JPEG tables pass kMaxJpegTablesBytes.
// The directory is read by libtiff, as the readers read it; a TIFF that it
// cannot read is refused (no reader can decode it). The walk is linear in the
// file: a TIFF larger than the decode budget (its completeness test reads it
// whole) is refused before more than its head is read, and so is one whose
// picture is past kMaxPixels (both noted as too large) and one of more than
// kMaxTiffJpegPieces strips or tiles; two of them that share a byte refuse
// the file; and of each only the bytes its scan count needs are read, so that
// the strips together cost no more than one read of the file. A piece whose
// byte count is 0 after libtiff's own estimate is taken to run to the file's
// end: its length is never counted as nothing.
template <class Read> ScanCost tiffJpegCost(qint64 n, Read read)
{
    ScanCost cost;
    uchar head[4];
    if (n < 16 || read(0, reinterpret_cast<char*>(head), 4) != 4 || (head[0] != 'I' && head[0] != 'M')
        || head[1] != head[0])
        return cost;
    const int version = head[0] == 'I' ? head[2] | head[3] << 8 : head[2] << 8 | head[3];
    if (version != 42 && version != 43)
        return cost;
    if (n > DecodeBudgetBytes()) {
        NoteFailure(Failure::TooLarge);
        cost.refused = true;
        return cost;
    }
    if (!jpegTablesFit(n, read, head[0] == 'I', version == 43)) {
        cost.refused = true;
        return cost;
    }
    TiffDirectory<Read> directory(read, n);
    TIFF* tiff = directory.tiff();
    if (!tiff) {
        cost.refused = true;
        return cost;
    }
    // The strips or tiles a reader can ask for: as many as the picture's size
    // has room for (a set for each sample when the samples lie apart).
    const quint32 pieces = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (pieces > kMaxTiffPieces) {
        cost.refused = true;
        return cost;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_OJPEG && compression != COMPRESSION_JPEG)
        return cost;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (quint64(width) * height > quint64(kMaxPixels)) {
        NoteFailure(Failure::TooLarge);
        cost.refused = true;
        return cost;
    }
    if (pieces > kMaxTiffJpegPieces) {
        cost.refused = true;
        return cost;
    }
    // Where a piece lies: nothing (false) when libtiff cannot read its place
    // or it starts past the file's end, where a reader finds no data either.
    const auto place = [&](quint32 i, qint64& from, qint64& bytes) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
        if (failed || offset >= quint64(n))
            return false;
        const uint64_t count = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
        if (failed)
            return false;
        from = qint64(offset);
        bytes = count == 0 || count > quint64(n - from) ? n - from : qint64(count);
        return true;
    };
    // Where the pieces lie: in the file, each read once. Two that share a
    // byte refuse the file; pieces in rising order need no more than a look
    // at the one before.
    const auto places = [&](auto visit) {
        for (quint32 i = 0; i < pieces; ++i) {
            qint64 from = 0, bytes = 0;
            if (place(i, from, bytes) && !visit(from, bytes))
                return false;
        }
        return true;
    };
    qint64 end = 0;
    const bool rising = places([&](qint64 from, qint64 bytes) {
        if (from < end)
            return false;
        end = from + bytes;
        return true;
    });
    if (!rising) {
        std::vector<quint64> used(size_t(n / 64 + 1), 0);
        if (!places([&](qint64 from, qint64 bytes) { return markBytes(used, from, from + bytes); })) {
            cost.refused = true;
            return cost;
        }
    }
    QByteArray piece;
    const auto addJpeg = [&](qint64 from, qint64 length) {
        // Its head first; the rest only when the head leaves the count open.
        piece.resize(qsizetype(qMin(length, kTiffPieceHead)));
        qint64 got = read(from, piece.data(), piece.size());
        if (got <= 0)
            return true;
        qint64 blocks = 0;
        int scans = jpegScansIn(reinterpret_cast<const uchar*>(piece.constData()), got, got < length, &blocks);
        if (scans < 0) {
            piece.resize(qsizetype(length));
            got += qMax<qint64>(0, read(from + got, piece.data() + got, length - got));
            scans = jpegScansIn(reinterpret_cast<const uchar*>(piece.constData()), got, false, &blocks);
        }
        cost.add(scans, blocks);
        return cost.allowed();
    };
    places(addJpeg);
    // Compression 6 may keep a whole JPEG stream apart from its strips; a
    // length of 0 runs to the file's end, as the readers take it.
    uint64_t interchange = 0, interchangeLength = 0;
    if (compression == COMPRESSION_OJPEG && cost.allowed() && TIFFGetField(tiff, TIFFTAG_JPEGIFOFFSET, &interchange)
        && interchange > 0 && interchange < quint64(n)) {
        TIFFGetField(tiff, TIFFTAG_JPEGIFBYTECOUNT, &interchangeLength);
        const qint64 rest = n - qint64(interchange);
        addJpeg(qint64(interchange),
                interchangeLength == 0 || interchangeLength > quint64(rest) ? rest : qint64(interchangeLength));
    }
    return cost;
}

bool bmpComplete(const uchar* p, qint64 n)
{
    const qint64 head = qMin<qint64>(n, 54);
    if (head < 26 || p[0] != 'B' || p[1] != 'M')
        return false;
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
        if (head < 34)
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
    // The rows must lie in the file: offBits + stride * rows <= n, asked by a
    // division so that no product of the header's numbers overflows.
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    const qint64 rows = qAbs(height);
    return n >= qint64(offBits) && (rows == 0 || stride <= (n - qint64(offBits)) / rows);
}

bool pngComplete(const uchar* d, qint64 n)
{
    if (n < 20)
        return false;
    const qint64 from = qMax<qint64>(0, n - 64);
    return QByteArrayView(d + from, n - from).contains("IEND");
}

bool gifComplete(const uchar* d, qint64 n)
{
    if (n < 14)
        return false;
    qint64 end = n;
    const qint64 from = qMax<qint64>(0, n - 16);
    while (end > from && d[end - 1] == '\0')
        --end;
    return end > from && d[end - 1] == ';';
}

bool tiffComplete(const uchar* d, qint64 n)
{
    if (n < 16)
        return false;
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
    // Every value the directory points to, and each strip (or tile) the
    // picture uses, must lie inside the file. Offset and count arrays may
    // declare more entries than the picture has pieces: the decoders read
    // only as many as it has, and so does this test.
    qint64 offsetsAt = -1, countsAt = -1, entries = 0, countEntries = 0;
    int offsetType = 0, countType = 0;
    qint64 width = 0, height = 0, rowsPerStrip = 0xFFFFFFFFLL, samples = 1, planar = 1, tileWidth = 0, tileHeight = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 e = ifd + 2 + qint64(i) * 12;
        const quint32 tag = u16(e), type = u16(e + 2), num = u32(e + 4);
        static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
        const qint64 bytes = type < 13 ? qint64(num) * sizes[type] : 0;
        const qint64 at = bytes <= 4 ? e + 8 : qint64(u32(e + 8));
        const bool pieces = tag == 273 || tag == 324 || tag == 279 || tag == 325;
        if (!pieces && at + bytes > n)
            return false;
        // A single SHORT or LONG value, as the size tags hold it.
        const qint64 value = num == 1 && type == 3 ? qint64(u16(e + 8)) : num == 1 && type == 4 ? qint64(u32(e + 8)) : -1;
        switch (tag) {
        case 256: width = value; break;
        case 257: height = value; break;
        case 277: samples = value; break;
        case 278: rowsPerStrip = value; break;
        case 284: planar = value; break;
        case 322: tileWidth = value; break;
        case 323: tileHeight = value; break;
        case 273:
        case 324:
            offsetType = int(type);
            entries = num;
            offsetsAt = at;
            break;
        case 279:
        case 325:
            countType = int(type);
            countEntries = num;
            countsAt = at;
            break;
        default: break;
        }
    }
    if (offsetsAt < 0 || countsAt < 0 || entries <= 0 || entries > (1 << 24))
        return offsetsAt < 0 && countsAt < 0;
    // The pieces the picture has: its strips (or tiles), for each plane.
    if (width > 0 && height > 0 && samples > 0 && planar > 0) {
        qint64 needed = 0;
        if (tileWidth > 0 && tileHeight > 0)
            needed = ((width + tileWidth - 1) / tileWidth) * ((height + tileHeight - 1) / tileHeight);
        else if (rowsPerStrip > 0)
            needed = (height + qMin(rowsPerStrip, height) - 1) / qMin(rowsPerStrip, height);
        if (planar == 2)
            needed *= samples;
        if (needed > 0 && needed < entries && needed <= countEntries)
            entries = needed;
    }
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

bool completeBytes(const uchar* d, qint64 n, const QByteArray& format)
{
    if (format == "jpeg")
        return jpegComplete(d, n);
    if (format == "bmp")
        return bmpComplete(d, n);
    if (format == "png")
        return pngComplete(d, n);
    if (format == "gif")
        return gifComplete(d, n);
    if (format == "tiff")
        return tiffComplete(d, n);
    return true;
}

// Runs `test` on the whole file's bytes.
template <class Test> bool onFileBytes(const QString& path, Test test)
{
    FileBytes file;
    if (!file.open(path))
        return false;
    const QByteArray& bytes = file.bytes();
    return test(reinterpret_cast<const uchar*>(bytes.constData()), qint64(bytes.size()));
}

// The warnings of the image readers' JPEG decoder (libjpeg's, which it hands
// on as messages of its logging category) while a JpegWarnings of the thread
// is alive. libjpeg goes on past damaged coded data (filling what it could
// not decode with grey) and reports only the first warning of a picture; a
// warning that the coded data is corrupt (a bad Huffman code, data that ends
// before the picture or that needs a resync at a restart marker, an early end
// of the file) marks the picture as damaged. Bytes between the end of a scan
// and the next marker are kept up to kSlackBytes, as cameras write a few:
// more are coded data that no block took, as where a damaged stretch decoded
// to blocks too early. Warnings while the header is read (before any scan)
// leave the pixels alone.
const char* const kJpegCategory = "qt.gui.imageio.jpeg";

class JpegWarnings {
public:
    static constexpr qint64 kSlackBytes = kJpegSlackBytes;

    JpegWarnings() : m_outer(t_current)
    {
        static const bool installed = install();
        Q_UNUSED(installed);
        t_current = this;
    }
    ~JpegWarnings() { t_current = m_outer; }
    JpegWarnings(const JpegWarnings&) = delete;
    JpegWarnings& operator=(const JpegWarnings&) = delete;

    bool damaged() const { return m_damaged; }
    // True when the decoder passed on any warning, while the header was read
    // or after (it passes on the first of a picture alone).
    bool warned() const { return m_warned; }
    // The pixels are read from now on: a warning tells of damaged data.
    void startReading() { m_reading = true; }

    static bool saysDamaged(const QString& message)
    {
        if (message.startsWith(QLatin1String("Premature end of JPEG file")))
            return true;
        static const QLatin1String corrupt("Corrupt JPEG data: ");
        if (!message.startsWith(corrupt))
            return false;
        // "Corrupt JPEG data: <n> extraneous bytes before marker 0x<m>"
        qsizetype i = corrupt.size();
        qint64 count = 0;
        while (i < message.size() && message.at(i).isDigit() && count <= kSlackBytes)
            count = count * 10 + message.at(i++).digitValue();
        if (i == corrupt.size() || !QStringView(message).mid(i).startsWith(QLatin1String(" extraneous bytes")))
            return true;
        return count > kSlackBytes;
    }

private:
    // The filter and the handler hand everything that is not theirs on to the
    // ones they replace, which only their installation tells. Until those are
    // stored, a call of another thread waits for them (so that none of its
    // categories or messages misses them); the calls that the filter's
    // installation makes itself, on this thread, are made again once they
    // are stored.
    static bool install()
    {
        t_installing = true;
        const QLoggingCategory::CategoryFilter filter = QLoggingCategory::installFilter(keepWarnings);
        const QtMessageHandler handler = qInstallMessageHandler(onMessage);
        s_previousFilter = filter;
        s_previousHandler = handler;
        s_stored.store(true, std::memory_order_release);
        s_stored.notify_all();
        t_installing = false;
        QLoggingCategory::installFilter(keepWarnings);   // every category again, through the previous filter
        return true;
    }
    // True once the previous filter and handler are stored (waited for on
    // any other thread than the installing one).
    static bool stored()
    {
        if (s_stored.load(std::memory_order_acquire))
            return true;
        if (t_installing)
            return false;
        s_stored.wait(false, std::memory_order_acquire);
        return true;
    }
    static void keepWarnings(QLoggingCategory* category)
    {
        if (stored() && s_previousFilter)
            s_previousFilter(category);
        if (qstrcmp(category->categoryName(), kJpegCategory) == 0)
            category->setEnabled(QtWarningMsg, true);   // whatever the logging rules say
    }
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (t_current && context.category && qstrcmp(context.category, kJpegCategory) == 0) {
            t_current->m_warned = true;
            t_current->m_damaged = t_current->m_damaged || (t_current->m_reading && saysDamaged(message));
            return;   // told through the picture's failure
        }
        if (stored() && s_previousHandler)
            s_previousHandler(type, context, message);
        else   // (the installing thread itself, between the two steps)
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }

    static inline QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
    static inline QtMessageHandler s_previousHandler = nullptr;
    static inline std::atomic<bool> s_stored{false};
    static inline thread_local bool t_installing = false;
    static inline thread_local JpegWarnings* t_current = nullptr;
    JpegWarnings* m_outer;
    bool m_damaged = false;
    bool m_warned = false;
    bool m_reading = false;
};

// libjpeg hands on only the first warning of a picture: a harmless one (a
// stray byte in the header) hides the damage behind it. This decode at an
// eighth of the size sees every warning; true when one of them, or an error,
// tells that the coded data is damaged.
struct EveryWarning {
    JpegErrorExit exit;
    bool damaged = false;
};

void everyWarning(j_common_ptr info, int level)
{
    if (level >= 0)
        return;   // trace messages
    auto* seen = reinterpret_cast<EveryWarning*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    seen->damaged = seen->damaged || JpegWarnings::saysDamaged(QString::fromLatin1(text));
    info->err->num_warnings++;
}

bool jpegDataDamaged(const QByteArray& bytes)
{
    jpeg_decompress_struct cinfo;
    EveryWarning seen;
    cinfo.err = jpeg_std_error(&seen.exit.mgr);
    seen.exit.mgr.error_exit = jpegErrorExit;
    seen.exit.mgr.output_message = jpegNoMessage;
    seen.exit.mgr.emit_message = everyWarning;
    std::vector<JSAMPLE> row;
    if (setjmp(seen.exit.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return seen.damaged;
}

// A TIFF of 16-bit CMYK samples, which the image reader cannot decode, read
// as an 8-bit colour picture as it is stored (its orientation tag, default
// top-left, in `orientation`): each sample's high byte, the inks taken off
// white as the reader takes 8-bit CMYK. Strips or tiles, samples interleaved
// or in planes. False for any other TIFF; a CMYK TIFF of a depth or kind of
// samples the program does not decode is noted as such (Unsupported).
bool readDeepCmykTiff(QIODevice* device, QImage& image, int& orientation)
{
    if (!device || device->isSequential())
        return false;
    auto read = [device](qint64 offset, char* to, qint64 n) -> qint64 {
        return device->seek(offset) ? device->read(to, n) : -1;
    };
    TiffDirectory<decltype(read)> directory(read, device->size());
    TIFF* tiff = directory.tiff();
    if (!tiff)
        return false;
    uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, inks = 0, sampleFormat = 0, turn = 0;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED)
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &turn);
    if (inks != INKSET_CMYK || samples < 4 || bits == 8)
        return false;   // (8-bit CMYK is the reader's; what it cannot read is not a picture)
    if (bits != 16 || sampleFormat != SAMPLEFORMAT_UINT) {
        NoteFailure(Failure::Unsupported);
        return false;
    }
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)
        || width == 0 || height == 0 || qint64(width) * height > kMaxPixels)
        return false;
    QImage out(int(width), int(height), QImage::Format_RGB32);
    if (out.isNull())
        return false;
    // The inks' high bytes first, in each pixel's four bytes; then the colour.
    const bool planes = planar == PLANARCONFIG_SEPARATE;
    const int perPixel = planes ? 1 : samples;
    const auto put = [&](const uint16_t* from, uint32_t x0, uint32_t y, uint32_t columns, int plane) {
        uchar* to = out.scanLine(int(y)) + size_t(x0) * 4;
        for (uint32_t x = 0; x < columns; ++x, to += 4, from += perPixel)
            for (int k = 0; k < (planes ? 1 : 4); ++k)
                to[planes ? plane : k] = uchar(from[k] >> 8);
    };
    if (TIFFIsTiled(tiff)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight))
            return false;
        const qint64 tileSamples = qint64(tileWidth) * tileHeight * perPixel;
        if (tileWidth == 0 || tileHeight == 0 || tileSamples * 2 > kDecodeBudgetBytes || TIFFTileSize(tiff) < tileSamples * 2)
            return false;
        std::vector<uint16_t> tile(static_cast<size_t>(tileSamples));
        for (int plane = 0; plane < (planes ? 4 : 1); ++plane)
            for (uint32_t y0 = 0; y0 < height; y0 += tileHeight)
                for (uint32_t x0 = 0; x0 < width; x0 += tileWidth) {
                    const uint32_t number = TIFFComputeTile(tiff, x0, y0, 0, uint16_t(plane));
                    if (TIFFReadEncodedTile(tiff, number, tile.data(), tmsize_t(tileSamples * 2)) < tileSamples * 2)
                        return false;
                    const uint32_t rows = qMin(tileHeight, height - y0), columns = qMin(tileWidth, width - x0);
                    for (uint32_t r = 0; r < rows; ++r)
                        put(tile.data() + size_t(r) * tileWidth * perPixel, x0, y0 + r, columns, plane);
                }
    } else {
        // Row by row, each plane in turn (its rows in order: a strip is
        // decoded once).
        const tmsize_t line = TIFFScanlineSize(tiff);
        if (line < tmsize_t(width) * perPixel * 2)
            return false;
        std::vector<uint16_t> samplesOfLine(size_t(line) / 2 + 1);
        for (int plane = 0; plane < (planes ? 4 : 1); ++plane)
            for (uint32_t y = 0; y < height; ++y) {
                if (TIFFReadScanline(tiff, samplesOfLine.data(), y, uint16_t(plane)) < 0)
                    return false;
                put(samplesOfLine.data(), 0, y, width, plane);
            }
    }
    for (uint32_t y = 0; y < height; ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (uint32_t x = 0; x < width; ++x) {
            const auto* ink = reinterpret_cast<const uchar*>(pixel + x);
            const int white = 255 - ink[3];
            pixel[x] = qRgb((255 - ink[0]) * white / 255, (255 - ink[1]) * white / 255, (255 - ink[2]) * white / 255);
        }
    }
    orientation = turn;
    image = std::move(out);
    return true;
}

// The picture `stored` as its TIFF orientation tag has it seen (1 top-left,
// as stored, to 8 left-bottom).
QImage turnedAsTagged(const QImage& stored, int orientation)
{
    if (orientation < ORIENTATION_LEFTTOP || orientation > ORIENTATION_LEFTBOT) {
        switch (orientation) {
        case ORIENTATION_TOPRIGHT: return stored.mirrored(true, false);
        case ORIENTATION_BOTRIGHT: return stored.mirrored(true, true);
        case ORIENTATION_BOTLEFT: return stored.mirrored(false, true);
        default: return stored;
        }
    }
    // The rows as columns (the stored rows are the left side, top down), then mirrored as the tag says.
    const QImage rgb = stored.convertToFormat(QImage::Format_RGB32);
    QImage across(rgb.height(), rgb.width(), QImage::Format_RGB32);
    if (across.isNull())
        return QImage();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            reinterpret_cast<QRgb*>(across.scanLine(x))[y] = from[x];
    }
    switch (orientation) {
    case ORIENTATION_RIGHTTOP: return across.mirrored(true, false);   // turned a quarter clockwise
    case ORIENTATION_RIGHTBOT: return across.mirrored(true, true);
    case ORIENTATION_LEFTBOT: return across.mirrored(false, true);    // turned a quarter anticlockwise
    default: return across;                                            // left-top
    }
}

// Reads the picture; a JPEG whose decoder reported its coded data as damaged
// counts as not read (and is noted so).
bool readPixels(QImageReader& reader, const QByteArray& format, QImage& image, JpegWarnings& warnings)
{
    if (format == "bmp") {
        // A run-length BMP may leave pixels unwritten (its stream may end or
        // skip early), which the reader leaves as the memory held them: the
        // reader fills a picture of its size and format that is cleared first.
        const QSize size = StoredSize(reader);
        image = QImage(size, reader.imageFormat());
        if (!image.isNull())
            image.fill(0);
    }
    if (format == "tiff") {
        if (reader.read(&image) && !image.isNull())
            return true;
        image = QImage();
        int orientation = ORIENTATION_TOPLEFT;
        if (!readDeepCmykTiff(reader.device(), image, orientation))
            return false;
        // What the reader would give: the part it is asked for, scaled, then
        // turned as the picture's orientation tag says.
        if (reader.clipRect().isValid())
            image = image.copy(reader.clipRect());
        if (reader.scaledSize().isValid() && reader.scaledSize() != image.size())
            image = image.scaled(reader.scaledSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (reader.autoTransform())
            image = turnedAsTagged(image, orientation);
        return !image.isNull();
    }
    if (format != "jpeg")
        return reader.read(&image) && !image.isNull();
    warnings.startReading();
    bool read = reader.read(&image) && !image.isNull();
    bool damaged = read && warnings.damaged();
    if (read && !damaged && warnings.warned()) {
        // A first warning that tells no damage: what the others tell.
        QIODevice* device = reader.device();
        if (device && device->seek(0))
            damaged = jpegDataDamaged(device->readAll());
    }
    if (damaged) {
        NoteFailure(Failure::Damaged);
        image = QImage();
        return false;
    }
    return read;
}

// The format a picture is scaled smoothly in: one that Qt's smooth scaling
// works on directly. Qt samples a one-bit or paletted picture rather than
// smoothing it, and converts any other picture itself: such a picture is
// brought to 32 bits (64 for a deep one) first. A picture with alpha is
// premultiplied (in place: the depth stays).
QImage::Format smoothScaleFormat(QImage::Format format, bool alpha)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied: return format;
    case QImage::Format_ARGB32: return QImage::Format_ARGB32_Premultiplied;
    case QImage::Format_RGBA8888: return QImage::Format_RGBA8888_Premultiplied;
    default: break;
    }
    if (QImage::toPixelFormat(format).bitsPerPixel() > 32 || format == QImage::Format_Grayscale16)
        return alpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBX64;
    return alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// What a decode of `decoded` pixels into `format` holds at its peak, the
// larger of what it holds while the pixels come out (the picture, the
// decoder's own memory `decoderBytes`, and the turned copy of a picture the
// reader turns) and while it is scaled to `targets` (the picture, the copy
// in the format smooth scaling works on, unless it is converted in place,
// and the scaled pictures). `whole`: the picture itself is one of the
// results, so that it is kept beside its scaled copies.
qint64 decodePeakBytes(const QSize& decoded, QImage::Format format, bool turns, qint64 decoderBytes,
                       const QList<QSize>& targets, bool whole)
{
    const qint64 pixels = qint64(qMax(0, decoded.width())) * qMax(0, decoded.height());
    const qint64 picture = pixels * pixelBytes(format);
    const qint64 reading = picture + decoderBytes + (turns ? picture : 0);
    qint64 scaling = picture;
    if (!targets.isEmpty()) {
        // The reader may give a picture with alpha where it told none.
        const QImage::Format to = smoothScaleFormat(format, false);
        const int bytes = pixelBytes(to);
        if (to != format && (whole || bytes != pixelBytes(format)))
            scaling += pixels * bytes;
        for (const QSize& t : targets)
            scaling += qint64(qMax(0, t.width())) * qMax(0, t.height()) * qMax(bytes, 4);
    }
    return qMax(reading, scaling);
}

// The decoding steps after the reader is open: the header's size, the pixel
// limit, the completeness test, the memory bound, then the pixels.
// With several targets the picture is decoded once, at the scale the largest
// of them needs, and every target is scaled from those same pixels (for one
// target this is exactly the single-target decode).
template <class Complete, class Coefficients>
QList<QImage> decodeAll(QImageReader& reader, const QList<QSize>& targets, int* status, Complete complete,
                        Coefficients coefficients)
{
    JpegWarnings warnings;   // from the header on
    const QSize size = StoredSize(reader);
    const QByteArray format = reader.format();
    if (!size.isValid() || size.isEmpty() || format.isEmpty()) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QList<QImage>();
    }
    if (qint64(size.width()) * size.height() > kMaxPixels) {
        setStatus(status, GdipStatus::OutOfMemory);
        return QList<QImage>();
    }
    if (!complete(format)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QList<QImage>();
    }
    // The targets are in the picture's upright orientation; the decoder works
    // on the stored pixels, turned afterwards. A reduced decode must cover
    // every target (an invalid one asks for the whole picture).
    const bool turned = OrientedSize(reader) != size;
    bool allValid = !targets.isEmpty();
    QSize cover(0, 0);
    for (const QSize& t : targets) {
        allValid = allValid && t.isValid();
        cover = cover.expandedTo(t);
    }
    const QSize storedTarget = turned && allValid ? cover.transposed() : cover;
    QSize decoded = size;
    if (format == "jpeg" && allValid && storedTarget != size) {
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
    const QImage::Format imageFormat = reader.imageFormat();
    const QSize upright = turned ? decoded.transposed() : decoded;
    bool scaled = false, whole = false;
    for (const QSize& t : targets) {
        const bool scales = t.isValid() && t != upright;
        scaled = scaled || scales;
        whole = whole || !scales;
    }
    const qint64 peak = decodePeakBytes(decoded, imageFormat, reader.transformation() != QImageIOHandler::TransformationNone,
                                        format == "jpeg" ? coefficients() : 0, scaled ? targets : QList<QSize>(), whole);
    if (peak > DecodeBudgetBytes()) {
        setStatus(status, GdipStatus::OutOfMemory);
        return QList<QImage>();
    }
    QImage image;
    if (!readPixels(reader, format, image, warnings)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QList<QImage>();
    }
    // The targets that are not the whole picture are scaled from one copy in
    // the format smooth scaling works on; when no target is the whole picture,
    // that is the decoded picture itself, converted in place where it can be.
    const QSize got = image.size();
    const auto scales = [&got](const QSize& t) { return t.isValid() && t != got; };
    whole = std::any_of(targets.begin(), targets.end(), [&](const QSize& t) { return !scales(t); });
    QImage source;
    if (std::any_of(targets.begin(), targets.end(), scales)) {
        const QImage::Format to = smoothScaleFormat(image.format(), image.hasAlphaChannel());
        if (whole) {
            source = image.convertToFormat(to);
        } else {
            source = std::move(image);
            image = QImage();
            source.convertTo(to);
        }
    }
    QList<QImage> out;
    out.reserve(targets.size());
    for (const QSize& t : targets)
        out.append(scales(t) ? source.scaled(t, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image);
    return out;
}

template <class Complete, class Coefficients>
QImage decodeWith(QImageReader& reader, const QSize& target, int* status, Complete complete, Coefficients coefficients)
{
    const QList<QImage> images = decodeAll(reader, {target}, status, complete, coefficients);
    return images.isEmpty() ? QImage() : images.first();
}

// A JPEG the image reader reads exactly as its frame header says: its
// segments up to the first scan are well formed, none of them is an APP1
// segment (where an orientation tag would be: the reader turns no picture
// without one) and its components are grey or colour (no CMYK). The
// component count is returned in `components`.
bool plainJpegHead(const uchar* d, qint64 n, int& components)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    components = 0;
    qint64 pos = 2;
    while (pos + 4 <= n) {
        if (d[pos] != 0xFF)
            return false;
        const uchar marker = d[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01
            || marker == 0xE1)
            return false;
        const qint64 length = (d[pos + 2] << 8) | d[pos + 3];
        if (length < 2 || pos + 2 + length > n)
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (components != 0 || length < 8)
                return false;
            components = d[pos + 9];
        } else if (marker == 0xDA) {
            return components == 1 || components == 3;
        }
        pos += 2 + length;
    }
    return false;
}

// ReadHeader of a plain JPEG from its bytes, with the checks of the reader
// path in the same order and the same failures noted; ToReader for any other
// file (and for a file that cannot be opened: the reader path says why).
Quick quickJpegHeader(const QString& path, QSize& size, HeaderInfo* info)
{
    int components = 0;
    {
        // The head first, so that any other file costs one small read.
        thread_local QByteArray head;
        qint64 size = 0;
        const int fd = openPlainFile(path, size);
        if (fd < 0)
            return Quick::ToReader;
        head.resize(int(qMin<qint64>(size, 65536)));
        const qint64 got = readUpTo(fd, 0, head.data(), head.size());
        ::close(fd);
        if (!plainJpegHead(reinterpret_cast<const uchar*>(head.constData()), got, components))
            return Quick::ToReader;
    }
    FileBytes file;
    if (!file.open(path))
        return Quick::ToReader;
    const QByteArray& bytes = file.bytes();
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (!plainJpegHead(d, n, components))
        return Quick::ToReader;
    if (AncillaryBytes(bytes) < 0) {
        NoteFailure(Failure::TooLarge);
        return Quick::Refused;
    }
    if (!JpegScansAllowed(bytes)) {
        NoteFailure(Failure::Unreadable);
        return Quick::Refused;
    }
    const JpegFrame frame = jpegFrameOf(d, n);
    if (!jpegFramePasses(frame))
        return Quick::Refused;
    const qint64 width = frame.width, height = frame.height;
    if (width <= 0 || height <= 0) {
        NoteFailure(Failure::Unreadable);
        return Quick::Refused;
    }
    if (width * height > kMaxPixels) {
        NoteFailure(Failure::TooLarge);
        return Quick::Refused;
    }
    if (!jpegComplete(d, n)) {
        NoteFailure(Failure::Unreadable);
        return Quick::Refused;
    }
    size = QSize(int(width), int(height));
    if (info) {
        info->storedSize = size;
        info->format = QByteArrayLiteral("jpeg");
        // As the reader's JPEG decoder gives it.
        info->imageFormat = int(components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        info->fileBytes = n;
        info->ancillaryBytes = 0;
        info->decoderBytes = frame.decoderBytes;
        info->fileFacts = true;
    }
    return Quick::Read;
}

}  // namespace

namespace {

// The ancillary chunk walk reads its bytes through `read(offset, to, n)`,
// which answers how many bytes it copied (fewer at the end of the file).

quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]); }

// Offset of the first NUL in [from, end), -1 when there is none.
template <class Read> qint64 findNul(Read& read, qint64 from, qint64 end)
{
    char piece[4096];
    while (from < end) {
        const qint64 got = read(from, piece, qMin<qint64>(sizeof piece, end - from));
        if (got <= 0)
            return -1;
        if (const void* nul = std::memchr(piece, 0, size_t(got)))
            return from + (static_cast<const char*>(nul) - piece);
        from += got;
    }
    return -1;
}

// Bytes the zlib stream in [from, end) expands to, counted in a small buffer
// and no further than just past `limit`.
template <class Read> qint64 inflatedBytes(Read& read, qint64 from, qint64 end, qint64 limit)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    char in[16384];
    unsigned char out[16384];
    qint64 total = 0;
    int rc = Z_OK;
    while (rc == Z_OK && from < end && total <= limit) {
        const qint64 got = read(from, in, qMin<qint64>(sizeof in, end - from));
        if (got <= 0)
            break;
        from += got;
        z.next_in = reinterpret_cast<Bytef*>(in);
        z.avail_in = uInt(got);
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            rc = inflate(&z, Z_NO_FLUSH);
            total += qint64(sizeof out - z.avail_out);
        } while (rc == Z_OK && z.avail_out == 0 && total <= limit);
    }
    inflateEnd(&z);
    return total;
}

// Where the compressed part of a zTXt, iTXt or iCCP chunk starts; -1 when the
// chunk holds none.
template <class Read> qint64 compressedStart(Read& read, const uchar* type, qint64 data, qint64 end)
{
    const qint64 keywordEnd = findNul(read, data, qMin(end, data + 80));
    if (keywordEnd < 0)
        return -1;
    if (std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0)
        return keywordEnd + 2;   // after the compression method
    char flag = 0;
    if (read(keywordEnd + 1, &flag, 1) != 1 || flag != 1)
        return -1;   // uncompressed international text
    const qint64 language = findNul(read, keywordEnd + 3, end);
    const qint64 translated = language < 0 ? -1 : findNul(read, language + 1, end);
    return translated < 0 ? -1 : translated + 1;
}

// Walks a PNG's chunks up to its end chunk: every ancillary chunk counts with
// its declared length and its header, a compressed one also with what it
// expands to. Stops (and notes the picture as too large) once the count is
// over the limit, so that a chunk declared past the end of the file costs no
// more than reading its header.
template <class Read> qint64 ancillaryBytesOf(qint64 n, Read read)
{
    uchar head[8];
    if (n < 8 || read(0, reinterpret_cast<char*>(head), 8) != 8 || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0)
        return 0;
    qint64 pos = 8, held = 0;
    while (pos + 8 <= n) {
        uchar chunk[8];
        if (read(pos, reinterpret_cast<char*>(chunk), 8) != 8)
            break;
        const qint64 length = be32(chunk);
        const uchar* type = chunk + 4;
        if (length > 0x7FFFFFFF || std::memcmp(type, "IEND", 4) == 0)
            break;   // the decoders stop here
        const qint64 data = pos + 8, end = qMin(n, data + length);
        if (type[0] & 0x20) {   // ancillary
            held += length + 12;
            if (held <= kMaxAncillaryBytes
                && (std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0
                    || std::memcmp(type, "iCCP", 4) == 0)) {
                const qint64 start = compressedStart(read, type, data, end);
                if (start >= 0 && start < end)
                    held += inflatedBytes(read, start, end, kMaxAncillaryBytes - held);
            }
            if (held > kMaxAncillaryBytes) {
                NoteFailure(Failure::TooLarge);
                return -1;
            }
        }
        pos = data + length + 4;
    }
    return held;
}

// Reads a file for the chunk walk in blocks, without mapping or keeping it.
class BlockReader {
public:
    explicit BlockReader(const QString& path) : m_path(path) {}
    // False for a name that is no regular file: a pipe is not waited for.
    bool open()
    {
        const int fd = openPlainFile(m_path, m_size);
        if (fd < 0)
            return false;
        if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        return true;
    }
    qint64 size() const { return m_size; }
    qint64 operator()(qint64 offset, char* to, qint64 n)
    {
        if (offset < 0 || offset >= m_size || n <= 0)
            return 0;
        n = qMin(n, m_size - offset);
        if (n > kBlock || (offset == 0 && n <= 8)) {   // the signature alone, or a large piece
            return m_file.seek(offset) ? qMax<qint64>(0, m_file.read(to, n)) : 0;
        }
        if (m_blockAt < 0 || offset < m_blockAt || offset + n > m_blockAt + m_block.size()) {
            m_block.resize(kBlock);
            const qint64 got = m_file.seek(offset) ? m_file.read(m_block.data(), kBlock) : -1;
            m_block.resize(qMax<qint64>(0, got));
            m_blockAt = offset;
        }
        const qint64 have = qMin(n, m_blockAt + m_block.size() - offset);
        if (have <= 0)
            return 0;
        std::memcpy(to, m_block.constData() + (offset - m_blockAt), size_t(have));
        return have;
    }

private:
    static constexpr qint64 kBlock = 65536;
    QString m_path;
    QFile m_file;
    QByteArray m_block;
    qint64 m_blockAt = -1;
    qint64 m_size = 0;
};

}  // namespace

qint64 AncillaryBytes(const QString& path)
{
    BlockReader reader(path);
    if (!reader.open())
        return 0;   // the readers report a file they cannot open
    return ancillaryBytesOf(reader.size(), std::ref(reader));
}

qint64 AncillaryBytes(const QByteArray& bytes)
{
    return ancillaryBytesOf(bytes.size(), [&bytes](qint64 offset, char* to, qint64 n) -> qint64 {
        if (offset < 0 || offset >= bytes.size() || n <= 0)
            return 0;
        n = qMin(n, qint64(bytes.size()) - offset);
        std::memcpy(to, bytes.constData() + offset, size_t(n));
        return n;
    });
}

int JpegScanCount(const QByteArray& bytes)
{
    return qMax(0, jpegScansIn(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), false));
}

namespace {

// The scans of the JPEG file at `path` (JpegScanCount) and their blocks: the
// head first (no kept buffer: callers may hold the thread's FileBytes); the
// whole file only when the head leaves the count open, as for a progressive
// picture. A file too large to be read within the decode budget, or
// shortened while it is read, counts one past kMaxJpegScans.
int jpegScansOfFile(const QString& path, qint64* blocks, bool* tiff = nullptr)
{
    if (blocks)
        *blocks = 0;
    if (tiff)
        *tiff = false;
    qint64 size = 0;
    const int fd = openPlainFile(path, size);
    if (fd < 0)
        return 0;
    int scans = 0;
    if (size >= 4) {
        QByteArray head(int(qMin<qint64>(size, 65536)), Qt::Uninitialized);
        const qint64 got = readUpTo(fd, 0, head.data(), head.size());
        if (tiff)
            *tiff = got >= 4 && (head[0] == 'I' || head[0] == 'M') && head[1] == head[0];   // its byte order
        scans = jpegScansIn(reinterpret_cast<const uchar*>(head.constData()), got, got < size, blocks);
        if (scans < 0) {
            QByteArray whole;
            if (size > DecodeBudgetBytes() || !readWhole(fd, size, whole))
                scans = kMaxJpegScans + 1;
            else
                scans = jpegScansIn(reinterpret_cast<const uchar*>(whole.constData()), size, false, blocks);
        }
    }
    ::close(fd);
    return qMax(0, scans);
}

// Reads a TIFF for its walk: each read exactly the bytes asked for, at one
// positioned read, so that strips read in any order cost only their own bytes.
class PieceReader {
public:
    explicit PieceReader(const QString& path) : m_path(path) {}
    ~PieceReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;
    bool open()
    {
        m_fd = openPlainFile(m_path, m_size);
        return m_fd >= 0;
    }
    qint64 size() const { return m_size; }
    qint64 operator()(qint64 offset, char* to, qint64 n)
    {
        if (offset < 0 || offset >= m_size || n <= 0)
            return 0;
        return readUpTo(m_fd, offset, to, qMin(n, m_size - offset));
    }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
};

}  // namespace

int JpegScanCount(const QString& path)
{
    return jpegScansOfFile(path, nullptr);
}

bool JpegScansAllowed(const QByteArray& bytes)
{
    ScanCost cost;
    qint64 blocks = 0;
    const int scans = jpegScansIn(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), false, &blocks);
    cost.add(scans, blocks);
    if (scans == 0)
        cost = tiffJpegCost(bytes.size(), [&bytes](qint64 offset, char* to, qint64 n) -> qint64 {
            if (offset < 0 || offset >= bytes.size() || n <= 0)
                return 0;
            n = qMin(n, qint64(bytes.size()) - offset);
            std::memcpy(to, bytes.constData() + offset, size_t(n));
            return n;
        });
    return cost.allowed();
}

bool JpegScansAllowed(const QString& path)
{
    ScanCost cost;
    qint64 blocks = 0;
    bool tiff = false;
    const int scans = jpegScansOfFile(path, &blocks, &tiff);
    cost.add(scans, blocks);
    if (tiff) {
        PieceReader reader(path);
        if (reader.open())
            cost = tiffJpegCost(reader.size(), std::ref(reader));
    }
    return cost.allowed();
}

bool PassesPreChecks(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return true;   // the reader reports it
    if (AncillaryBytes(path) < 0)
        return false;
    if (!JpegScansAllowed(path)) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    return jpegFramePasses(jpegFrameOfFile(path));
}

bool PassesPreChecks(const QByteArray& bytes)
{
    if (AncillaryBytes(bytes) < 0)
        return false;
    if (!JpegScansAllowed(bytes)) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    return jpegFramePasses(jpegFrameOf(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()));
}

QString FailureReason(const QString& path)
{
    const QString gone = QStringLiteral("the file is no longer there");
    const QString notRegular = QStringLiteral("the file is not a regular file");
    const QString denied = QStringLiteral("the file cannot be read: permission denied");
    if (!path.isEmpty()) {
        // What the name is now, through links.
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return errno == EACCES ? denied : gone;
        if (!S_ISREG(st.st_mode))
            return notRegular;
    }
    switch (LastFailure()) {
    case Failure::Missing: return gone;
    case Failure::TooLarge: return QStringLiteral("the picture is too large to import");
    case Failure::NotWritten: return QStringLiteral("the picture could not be written to the data folder");
    case Failure::NotRegular: return notRegular;
    case Failure::Denied: return denied;
    case Failure::Damaged: return QStringLiteral("the picture's data is damaged");
    case Failure::Bounded:
    case Failure::Limit: return QStringLiteral("the picture is too large or damaged");
    case Failure::NoAnswer: return QStringLiteral("no picture worker answered");
    case Failure::Unsupported: return QStringLiteral("the picture is stored in a way the program cannot read");
    case Failure::ReadError: return QStringLiteral("the file cannot be read: read error");
    case Failure::Empty: return QStringLiteral("the file is empty");
    case Failure::Changed: return QStringLiteral("the file changed while it was read");
    case Failure::Unreadable:
    case Failure::None: break;
    }
    return QStringLiteral("the file is not a readable picture");
}

namespace {

// The first and the last bytes of a file, for the tests that look at no
// more: two reads, whatever the file's size, into buffers the thread keeps.
struct FileEnds {
    qint64 size = 0;
    const uchar* head = nullptr;   // the first min(size, headBytes) bytes
    qint64 headSize = 0;
    const uchar* tail = nullptr;   // the last min(size, tailBytes) bytes
    qint64 tailSize = 0;
    // False for a file that cannot be opened, no plain file, and one
    // shortened while it is read.
    bool read(const QString& path, qint64 headBytes, qint64 tailBytes)
    {
        thread_local QByteArray headBuffer, tailBuffer;
        const int fd = openPlainFile(path, size);
        if (fd < 0)
            return false;
        headSize = qMin(size, headBytes);
        tailSize = qMin(size, tailBytes);
        const bool ok = readAt(fd, 0, headSize, headBuffer) && readAt(fd, size - tailSize, tailSize, tailBuffer);
        head = reinterpret_cast<const uchar*>(headBuffer.constData());
        tail = reinterpret_cast<const uchar*>(tailBuffer.constData());
        ::close(fd);
        return ok;
    }
};

constexpr qint64 kHeadBytes = 256 * 1024, kTailBytes = 64 * 1024;

}  // namespace

bool JpegIsProgressive(const QString& path)
{
    const JpegFrame frame = jpegFrameOfFile(path);
    return frame.outcome == JpegFrame::Read && frame.progressive;
}

qint64 JpegDecoderBytes(const QString& path)
{
    return decoderBytesOf(jpegFrameOfFile(path));
}

bool IsComplete(const QString& path, const QByteArray& format)
{
    if (format != "jpeg" && format != "bmp" && format != "png" && format != "gif" && format != "tiff")
        return true;
    if (format == "tiff")   // its directory may point anywhere in the file
        return onFileBytes(path, [&](const uchar* d, qint64 n) { return completeBytes(d, n, format); });
    // The other tests look at the head and the tail alone (a JPEG whose end
    // marker is not in its tail is read whole).
    FileEnds ends;
    if (!ends.read(path, kHeadBytes, kTailBytes))
        return false;
    if (ends.headSize == ends.size)
        return completeBytes(ends.head, ends.size, format);
    if (format == "jpeg") {
        const int complete = jpegCompleteEnds(ends.head, ends.headSize, ends.tail, ends.tailSize, ends.size);
        if (complete >= 0)
            return complete == 1;
        return onFileBytes(path, jpegComplete);
    }
    if (format == "bmp")
        return bmpComplete(ends.head, ends.size);   // its header and the file's size
    return completeBytes(ends.tail, ends.tailSize, format);   // PNG, GIF: the last bytes
}

namespace {

// Decode of a file small enough to be read whole into the thread's kept
// buffer: the file is opened once and openReader's checks, the completeness
// test and the decode run on its bytes. False when the file is not such a
// file (or cannot be read so): the caller then lets the reader open it.
bool decodeSmallFile(const QString& path, const QList<QSize>& targets, int* status, QList<QImage>& out)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0 || info.size() > kKeptBufferBytes)
        return false;
    FileBytes file;
    if (!file.open(path) || file.bytes().isEmpty() || file.bytes().size() > kKeptBufferBytes)
        return false;
    const QByteArray& bytes = file.bytes();
    if (AncillaryBytes(bytes) < 0) {
        setStatus(status, GdipStatus::OutOfMemory);
        return true;
    }
    if (!JpegScansAllowed(bytes)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return true;
    }
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    const JpegFrame frame = jpegFrameOf(d, n);
    if (!jpegFramePasses(frame)) {
        setStatus(status, frame.outcome == JpegFrame::Damaged ? GdipStatus::UnknownImageFormat : GdipStatus::OutOfMemory);
        return true;
    }
    QBuffer buffer;
    QImageReader reader;
    openBytesReader(buffer, reader, bytes);
    out = decodeAll(
        reader, targets, status, [&](const QByteArray& format) { return completeBytes(d, n, format); },
        [&] { return decoderBytesOf(frame); });
    return true;
}

}  // namespace

QImage Decode(const QString& path, const QSize& target, int* status)
{
    const QList<QImage> images = Decode(path, QList<QSize>{target}, status);
    return images.isEmpty() ? QImage() : images.first();
}

QImage DecodeAsStored(const QString& path, int* status)
{
    return Decode(path, QSize(), status);
}

QList<QImage> Decode(const QString& path, const QList<QSize>& targets, int* status)
{
    setStatus(status, GdipStatus::Ok);
    QList<QImage> small;
    if (decodeSmallFile(path, targets, status, small))
        return small;
    QImageReader reader;
    if (!openReader(reader, path, status))
        return QList<QImage>();
    return decodeAll(
        reader, targets, status, [&](const QByteArray& format) { return IsComplete(path, format); },
        [&] { return JpegDecoderBytes(path); });
}

QImage DecodeRegion(const QString& path, const QRect& region, int* status)
{
    setStatus(status, GdipStatus::Ok);
    QImageReader reader;
    if (!openReader(reader, path, status))
        return QImage();
    JpegWarnings warnings;   // from the header on
    const QSize size = StoredSize(reader);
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
    const QRect part = region.intersected(QRect(QPoint(0, 0), OrientedSize(reader)));
    if (part.isEmpty()) {
        setStatus(status, GdipStatus::InvalidParameter);
        return QImage();
    }
    // The reader cuts before it turns: a turned picture is decoded whole.
    const bool clip = reader.supportsOption(QImageIOHandler::ClipRect)
                      && reader.transformation() == QImageIOHandler::TransformationNone;
    // What the reader decodes (with its turned copy and the decoder's own
    // memory), and then the part cut from the whole picture.
    const QImage::Format imageFormat = reader.imageFormat();
    qint64 peak = decodePeakBytes(clip ? part.size() : size, imageFormat,
                                  !clip && reader.transformation() != QImageIOHandler::TransformationNone,
                                  format == "jpeg" ? JpegDecoderBytes(path) : 0, QList<QSize>(), true);
    if (!clip)
        peak = qMax(peak, (qint64(size.width()) * size.height() + qint64(part.width()) * part.height())
                              * pixelBytes(imageFormat));
    if (peak > DecodeBudgetBytes()) {
        setStatus(status, GdipStatus::OutOfMemory);
        return QImage();
    }
    if (clip)
        reader.setClipRect(part);
    QImage image;
    if (!readPixels(reader, format, image, warnings)) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QImage();
    }
    return clip ? image : image.copy(part);
}

QImage DecodeBytes(const QByteArray& bytes, const QSize& target, int* status)
{
    setStatus(status, GdipStatus::Ok);
    if (bytes.isEmpty()) {
        setStatus(status, GdipStatus::UnknownImageFormat);
        return QImage();
    }
    if (!PassesPreChecks(bytes)) {
        setStatus(status, LastFailure() == Failure::TooLarge ? GdipStatus::OutOfMemory : GdipStatus::UnknownImageFormat);
        return QImage();
    }
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    QBuffer buffer;
    QImageReader reader;
    openBytesReader(buffer, reader, bytes);
    return decodeWith(
        reader, target, status, [&](const QByteArray& format) { return completeBytes(d, n, format); },
        [&] { return decoderBytesOf(jpegFrameOf(d, n)); });
}

int OpenPictureFile(const QString& path, bool* missing)
{
    if (missing)
        *missing = false;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a pipe or a device under a picture's name is
    // refused instead of waited for; a test is no access worth recording in
    // the file's times (allowed for the file's owner only).
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        const bool gone = error == ENOENT || error == ENOTDIR;
        if (missing)
            *missing = gone;
        if (error == EACCES || error == EPERM)
            NoteFailure(Failure::Denied);
        else if (!gone)
            NoteFailure(Failure::ReadError);   // (an I/O error, a share gone away, ...)
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        NoteFailure(Failure::ReadError);   // (the file is there: looking at it failed)
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        NoteFailure(Failure::NotRegular);
        return -1;
    }
    t_opened.path = name;
    t_opened.device = st.st_dev;
    t_opened.inode = st.st_ino;
    t_opened.size = st.st_size;
    t_opened.changed = st.st_ctim;
    return fd;
}

bool FileBytes::open(const QString& path)
{
    return openHead(path, -1);
}

bool FileBytes::openHead(const QString& path, qint64 most)
{
    close();
    m_missing = false;
    if (path.startsWith(QLatin1Char(':'))) {   // one of the program's resources
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) {
            m_missing = !resource.exists();
            return false;
        }
        m_own = most >= 0 ? resource.read(most) : resource.readAll();
        m_bytes = m_own;
        return true;
    }
    const int fd = OpenPictureFile(path, &m_missing);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        NoteFailure(Failure::ReadError);
        return false;
    }
    const qint64 size = most >= 0 ? qMin<qint64>(st.st_size, most) : st.st_size;
    if (size > DecodeBudgetBytes()) {
        ::close(fd);
        NoteFailure(Failure::TooLarge);
        return false;
    }
    QByteArray& buffer = size <= kKeptBufferBytes ? t_keptBuffer : m_own;
    const bool whole = readWhole(fd, size, buffer);
    ::close(fd);
    if (!whole) {
        // Shortened while it was read (or a read failed): not the picture
        // it was a moment ago, and no decoder saw it.
        NoteFailure(Failure::Changed);
        return false;
    }
    m_bytes = QByteArray::fromRawData(buffer.constData(), size);
    return true;
}

void FileBytes::close()
{
    m_bytes.clear();
    m_own.clear();
}

bool BytesAreReadable(const QByteArray& bytes, bool decode)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (n == 0) {
        NoteFailure(Failure::Empty);
        return false;
    }
    if (!PassesPreChecks(bytes))
        return false;
    // A JPEG (the image readers take every file that starts with its
    // start-of-image marker for one): its frame header and completeness.
    if (!decode && n >= 2 && d[0] == 0xFF && d[1] == 0xD8) {
        const JpegFrame frame = jpegFrameOf(d, n);
        const qint64 width = frame.width, height = frame.height;
        if (frame.outcome != JpegFrame::Read || width <= 0 || height <= 0) {
            NoteFailure(Failure::Unreadable);
            return false;
        }
        if (width * height > kMaxPixels) {
            NoteFailure(Failure::TooLarge);
            return false;
        }
        if (!jpegComplete(d, n)) {
            NoteFailure(Failure::Unreadable);
            return false;
        }
        return true;
    }
    // Any other picture: the header through the image reader that the
    // content names (its orientation is not read: turning changes no test).
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(AllocationLimitMb());
    const QSize size = StoredSize(reader);
    if (!size.isValid() || size.isEmpty()) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    if (qint64(size.width()) * size.height() > kMaxPixels) {
        NoteFailure(Failure::TooLarge);
        return false;
    }
    const auto complete = [&](const QByteArray& format) { return completeBytes(d, n, format); };
    if (!complete(reader.format())) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    if (!decode)
        return true;
    // Decoded as Decode decodes a file, from the same bytes.
    QBuffer again;
    again.setData(bytes);
    again.open(QIODevice::ReadOnly);
    QImageReader decoder(&again);
    decoder.setDecideFormatFromContent(true);
    decoder.setAllocationLimit(AllocationLimitMb());
    decoder.setAutoTransform(true);
    return !decodeWith(decoder, QSize(), nullptr, complete, [&] { return decoderBytesOf(jpegFrameOf(d, n)); }).isNull();
}

bool FileIsReadable(const QString& path, bool decode)
{
    FileBytes file;
    return file.open(path) && BytesAreReadable(file.bytes(), decode);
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
// A view of the pixels of `image` (which must outlive it) with its
// resolution and colour profile, without the text its decoder read from the
// file (comments, dates, the name of the program that wrote it), which the
// image writers would copy into what they write. A picture decoded by a
// worker comes back without text; one decoded in this process is written
// the same, byte for byte.
QImage withoutText(const QImage& image)
{
    QImage bare(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    bare.setColorTable(image.colorTable());
    bare.setDotsPerMeterX(image.dotsPerMeterX());
    bare.setDotsPerMeterY(image.dotsPerMeterY());
    bare.setOffset(image.offset());
    bare.setColorSpace(image.colorSpace());
    return bare;
}

// `image` in the pixels a worker hands a decoded picture back in: 32 bits,
// with the alpha premultiplied as the decoder gave it. A picture with alpha
// that this process decoded in other pixels (a 16-bit PNG comes in 64 bits,
// a GIF with its palette) is laid on white from these, as one decoded by a
// worker is, and written the same, byte for byte.
QImage inAnswerPixels(const QImage& image)
{
    if (!image.hasAlphaChannel() || image.format() == QImage::Format_ARGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied
                                     ? QImage::Format_ARGB32_Premultiplied
                                     : QImage::Format_ARGB32);
}

// The file's bytes; empty when the writer fails.
QByteArray encodeImage(const QImage& image, const QByteArray& format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    const QImage flat = Flatten(inAnswerPixels(image));
    if (!writer.write(flat.textKeys().isEmpty() ? flat : withoutText(flat)))
        return QByteArray();
    buffer.close();
    return bytes;
}

bool writeEncoded(const QByteArray& bytes, const QString& target)
{
    QString reason;
    if (bytes.isEmpty() || !zk::WriteFileReplacing(target, bytes, &reason)) {
        NoteFailure(Failure::NotWritten);
        t_writeReason = reason;
        return false;
    }
    return true;
}

bool writeImage(const QImage& image, const QString& target, const QByteArray& format, int quality)
{
    if (image.isNull() || target.isEmpty())
        return false;
    if (QFileInfo(target).isDir())
        return false;
    return writeEncoded(encodeImage(image, format, quality), target);
}
}  // namespace

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    return image.isNull() ? QByteArray() : encodeImage(image, "jpeg", qBound(0, quality, 100));
}

bool WriteEncoded(const QByteArray& bytes, const QString& target)
{
    if (target.isEmpty() || QFileInfo(target).isDir())
        return false;
    return writeEncoded(bytes, target);
}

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
    // One open and two stats: the source must be a file; a target that is
    // the source itself (by another name or a link) is left as it is; a
    // folder as target is refused.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        NoteFailure(errno == ENOENT || errno == ENOTDIR ? Failure::Missing : Failure::Unreadable);
        return false;
    }
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        NoteFailure(Failure::Unreadable);
        return false;
    }
    struct stat from {};
    if (::fstat(fd, &from) != 0 || !S_ISREG(from.st_mode)) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    struct stat to {};
    if (::stat(QFile::encodeName(target).constData(), &to) == 0) {
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return true;
        if (S_ISDIR(to.st_mode)) {
            NoteFailure(Failure::NotWritten);
            return false;
        }
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        NoteFailure(Failure::Unreadable);
        return false;
    }
    QString reason;
    if (!zk::WriteFileReplacing(target, bytes, &reason)) {
        NoteFailure(Failure::NotWritten);
        t_writeReason = reason;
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
