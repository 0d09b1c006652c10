#pragma once
// What the program and its picture workers say to each other over a worker's
// socket: the requests and their answers, the pictures' heads (their pixels
// travel in a sealed memory file passed with the answer), the many-file
// batches, the words of a worker's start and of a batch's stop, and the
// bounds every count read from the other side keeps. Shared by the program's
// side (PictureWorkers.cpp) and the worker's.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <fcntl.h>

class QDeadlineTimer;

namespace PictureWorkers {

// What a worker sends, in a frame of its own, once it is confined and its
// decoders are loaded: the program hands it no picture before. A worker that
// ends or says anything else first has judged nothing.
inline constexpr const char kReadyWord[] = "ZomeleKaltoPictures ready";

// ---- The requests (used by PictureClient) ---------------------------------

enum class Op : quint32 {
    Header = 1,          // ReadHeader: the upright size, format and facts
    Decode,              // Decode to a list of targets
    Region,              // DecodeRegion
    DecodeBytes,         // DecodeBytes (the bytes in the file)
    Readable,            // BytesAreReadable (the bytes in the file)
    PreChecks,           // PassesPreChecks of a file
    PreChecksBytes,      // PassesPreChecks of bytes
    Complete,            // IsComplete
    JpegDecoderBytes,    // JpegDecoderBytes
    Estimate,            // PictureWorkPool::EstimateDecodeBytes
    HeaderBytes,         // ReadHeader of bytes
    FreeImageLoad,       // LoadWithFreeImage as a given library format
    Animation,           // frames, loops and delays of an animated picture
    Frame,               // one frame of an animated picture
    FrameBytes,          // one frame of one held in memory
    Batch,               // one question of many files (CallBatch)
};

// Decode's flag: a paletted picture comes back with its palette (every other
// picture, and every picture of any other request, comes back in 32 bits).
inline constexpr int kKeepPalette = 1;

struct Request {
    Op op = Op::Header;
    QList<QSize> targets;
    QRect region;
    QByteArray format;
    int number = 0;     // a flag (Decode: kKeepPalette), a frame or a library format
    // Most time this call may take, waiting for a free worker included
    // (milliseconds); 0 for the wall-clock limit of CurrentLimits() (or of
    // the ScopedWallLimit in force on the calling thread).
    int wallMilliseconds = 0;
};

struct Answer {
    bool ok = false;
    int status = 0;           // GDI+-style status of a decode
    quint32 failure = 0;      // PictureIO::Failure the worker noted
    QSize size;
    QByteArray format;
    // HeaderInfo
    QSize storedSize;
    int imageFormat = 0;
    qint64 fileBytes = 0;
    qint64 ancillaryBytes = 0;
    qint64 decoderBytes = 0;
    qint64 value = 0;
    int loopCount = 0;
    QList<int> delays;
    QList<QImage> images;
};

namespace Protocol {

// What an answer may hold: the worker is not trusted with the program's
// memory, so every count it sends is bounded before anything is reserved.
constexpr qsizetype kMaxColors = 256;             // a colour table (none is taken, see headIsSound)
constexpr qsizetype kMaxDelays = 100'000;         // an animation's frames
constexpr qsizetype kMaxFormatBytes = 64;         // a format's name
// A colour profile: a JPEG holds at most 255 segments of 65,519 bytes
// (about 16 MB), a PNG's within its ancillary bound; twice that covers any.
constexpr qsizetype kMaxProfileBytes = 32 * 1024 * 1024;
// Bytes a picture's rows may hold past its pixels.
constexpr qint64 kMaxRowPadding = 64;
// Pictures of one answer to a request this file does not know the count of.
constexpr int kMaxAnswerImages = 64;
// Sizes one request may ask a picture to be fitted to.
constexpr qsizetype kMaxTargets = kMaxAnswerImages;
// The seals an answer's memory file carries: nobody may change its size or
// its bytes once the program has checked them.
constexpr int kAnswerSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// The descriptor number the worker finds its socket under (any but 0-2).
constexpr int kSocketFd = 100;

// How a worker that cannot confine itself ends, before it says it is ready.
constexpr int kNotConfinedExit = 5;

// What the program sends a worker serving a batch for it to stop after the
// file it works on, and what the worker says once it has (the files after
// that one unread). A stop that comes after the batch's last answer is let
// go by the worker.
constexpr char kStopWord[] = "ZomeleKaltoPictures stop";
constexpr char kStoppedWord[] = "ZomeleKaltoPictures stopped";

// What travels of a picture besides its pixels.
struct ImageHead {
    qint32 width = 0, height = 0, format = 0;
    qint64 bytesPerLine = 0, offset = 0, bytes = 0;
    qint32 dpmX = 0, dpmY = 0;
    QList<QRgb> colors;
    QByteArray profile;
};
// Reads a list of values `bytes` long each of at most `most` entries (as
// QDataStream writes one), its count checked before anything is reserved
// for it.
template <typename T>
bool readList(QDataStream& s, QList<T>& out, qsizetype most, int bytes = sizeof(T))
{
    quint32 n = 0;
    s >> n;
    out.clear();
    if (s.status() != QDataStream::Ok || qint64(n) > qint64(most) || qint64(n) * bytes > s.device()->bytesAvailable())
        return false;
    out.reserve(qsizetype(n));
    for (quint32 i = 0; i < n; ++i) {
        T v{};
        s >> v;
        out.append(v);
    }
    return s.status() == QDataStream::Ok;
}
bool sendFrame(int sock, const QByteArray& payload, int passFd);
bool recvFrame(int sock, QByteArray& payload, int* fd, const QDeadlineTimer& deadline);
QByteArray encodeRequest(const Request& r);
bool readBytes(QDataStream& s, QByteArray& out, qsizetype most);
bool decodeRequest(const QByteArray& in, Request& r);
qint64 pageRounded(qint64 n);
bool pageRoundedChecked(qint64 n, qint64& rounded);
bool paletted(int format);
QImage::Format answerFormat(const QImage& image, bool keepPalette);
bool writePixels(int fd, const QImage& image, QImage::Format format, qint64 at);
QList<ImageHead> headsOf(const QList<QImage>& images, bool keepPalette, qint64& at);
bool writeImages(int fd, qint64 length, const QList<QImage>& images, const QList<ImageHead>& heads);
int pixelsFile();
bool sealPixels(int fd);
void writeHead(QDataStream& s, const ImageHead& h);
bool readHead(QDataStream& s, ImageHead& h);
bool sendAnswer(int sock, const Answer& a, bool keepPalette);
int picturesAnswering(const Request& r);
QByteArray encodeBatch(const Request& r, int count);
bool decodeBatch(const QByteArray& in, Request& r, int& count);
bool decodesTogether(const Request& r);

}  // namespace Protocol

}  // namespace PictureWorkers
