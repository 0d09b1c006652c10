#pragma once
// Reading and writing picture files for the picture routines: header-only
// measuring, decoding with a pixel limit (JPEGs at reduced size when the
// result is at most half the picture), completeness checks for JPEG and BMP
// files, and writers that never leave a half-written file behind.
//
// The decoders here always run in the calling process: they are what a
// picture worker runs. The program reads pictures from outside through
// PictureClient.h, which hands them to the workers (PictureWorkers.h).
#include <QByteArray>
#include <QImageReader>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace PictureIO {

// No picture above this many pixels is measured or decoded (bounded memory).
constexpr qint64 kMaxPixels = 100'000'000;
// Allocation limit handed to every reader, in megabytes, where no decode
// budget applies (the program's own readers of its resources).
constexpr int kAllocationLimitMb = 512;
// The budget of the program's picture-work pool: the pictures in work at
// once hold at most this much together (WorkBytes each), and a page reads no
// larger picture held in an address of its own.
constexpr qint64 kDecodeBudgetBytes = 384LL * 1024 * 1024;
// What a picture worker holds besides the picture it decodes (its code's
// data, the readers' tables, its heaps' slack): the decode budget is the
// workers' memory limit less this.
constexpr qint64 kWorkerReserveBytes = 160LL * 1024 * 1024;
// The memory limit picture workers are started with unless the pool is
// told otherwise (PictureWorkers::DefaultLimits).
constexpr qint64 kDefaultWorkerMemoryBytes = 1536LL * 1024 * 1024;

// Most memory one decode may take, the decoded picture, the decoder's own
// memory and the working copy that scaling or flattening makes together. A
// picture that would need more (and cannot be decoded at a reduced size) is
// refused as too large before it is decoded, so that no picture takes its
// worker past its memory limit. It is the workers' memory limit less
// kWorkerReserveBytes: in a process that decodes the pictures itself (a
// worker) the limit it runs under (RLIMIT_DATA) where one is set, else the
// limit workers are started with (SetWorkerMemoryLimit), so that the
// program's quick answers and a test's or a fuzzer's in-process decodes
// agree with the workers'. Never below kDecodeBudgetBytes.
qint64 DecodeBudgetBytes();
// The memory limit picture workers are started with (0: none, taken as
// kDefaultWorkerMemoryBytes), for DecodeBudgetBytes; the worker pool sets it
// wherever it sets its limits. kDefaultWorkerMemoryBytes until then.
void SetWorkerMemoryLimit(qint64 bytes);
// Whether this process decodes the pictures itself (a worker, a fuzzer of
// the decoders, a program that runs the picture routines in the process),
// for DecodeBudgetBytes; the worker pool sets it with its own switch. False
// until then.
void SetDecodesInProcess(bool inProcess);
// The allocation limit handed to the readers of pictures from outside: the
// decode budget, in megabytes.
int AllocationLimitMb();

// What a PNG's ancillary chunks (text, compressed text, palette suggestions,
// calibration, colour profile and any unknown chunk) hold together, compressed
// ones counted expanded. A file whose chunks hold more is refused as too large
// before any decoder sees it: a decoder allocates what a chunk declares, and a
// file of a few bytes can declare gigabytes.
constexpr qint64 kMaxAncillaryBytes = 8'000'000;

// Most scans a JPEG may have. A decoder goes through the whole picture once
// for every scan of a progressive JPEG, so a small file of thousands of tiny
// scans keeps it busy for minutes; such a file is refused as damaged before
// any decoder sees it (libjpeg-turbo's own tools refuse past the same count).
constexpr int kMaxJpegScans = 500;
// What a JPEG's scans cost does not follow from their count alone: for every
// scan the decoder visits each 8 x 8 block of the components the scan names,
// however little data the scan holds, so that a few hundred tiny scans over a
// large picture keep it busy as long as thousands over a small one. Past
// kSoundJpegScans (sound progressive photos have 3 to 20, however large) a
// JPEG whose scans make the decoder visit more than kMaxJpegScanBlocks blocks
// together (a few tenths of a second) is refused as damaged, as one past
// kMaxJpegScans is. The same holds for the JPEG data of a TIFF, its strips or
// tiles counted together.
constexpr int kSoundJpegScans = 32;
constexpr qint64 kMaxJpegScanBlocks = 16'000'000;
// Most strips or tiles of JPEG data a TIFF may have. A TIFF reader sets up a
// JPEG decoder for each of them however small it is, so that a file of
// millions of one-pixel tiles keeps it busy for minutes; such a file is
// refused as damaged before any decoder sees it. A sound picture at
// kMaxPixels has a few thousand (tiles of 128 x 128 pixels, strips of 16 rows).
constexpr quint32 kMaxTiffJpegPieces = 65536;
// Most strips or tiles any TIFF may have. Its reader loads where every piece
// lies before it decodes one, so millions of them cost seconds and hundreds of
// megabytes whatever the compression; a sound picture at kMaxPixels has at
// most a few hundred thousand (tiles of 16 x 16, or a strip a row per sample).
constexpr quint32 kMaxTiffPieces = 1u << 20;

// Why the last picture routine of this thread failed, for callers that tell
// the user (the import's list of files that failed): besides the plain
// reasons, a name that is no regular file (a pipe, a device, a folder), a
// file this user may not read, and a JPEG whose coded data the decoder found
// damaged.
// Bounded: the worker that read the picture passed its memory or CPU limit,
// crashed or answered what cannot be trusted. NoAnswer: no worker read the
// picture at all (none could be started, none answered within the wall-clock
// limit, the worker was stopped or killed from outside): the machine's doing,
// which says nothing of the picture. Limit: the worker that read the picture
// met its CPU limit: the picture costs too much here (on a busy machine a
// sound one may), which says it is not broken no more than that it is sound.
// Unsupported: a picture stored in a way the program does not decode (a sound
// file, for all that is known of it). ReadError: the file could not be read
// (an I/O error on its open or on a read, a failing disk or a share gone
// away, a read interrupted past its retries): the bytes never reached a
// decoder, which says nothing of the picture.
// Empty: the file holds no byte (being written, or cut to nothing): no
// decoder had anything to read. Changed: the file changed while it was read
// (another size, inode, device or change time after the reading than
// before), so what was read is not the file that is there.
// Only Unreadable, Damaged and Bounded tell that the picture itself was read
// and refused; Missing, NotRegular, Denied, ReadError, Empty and Changed tell
// that it could not be read here.
enum class Failure { None, Missing, Unreadable, TooLarge, NotWritten, NotRegular, Denied, Damaged, Bounded, NoAnswer, Limit,
                     Unsupported, ReadError, Empty, Changed };
Failure LastFailure();
// Forgets the last failure (called where a routine starts).
void ClearFailure();
// The system's reason of the last write of this thread that failed since
// ClearFailure ("No space left on device"); empty when none or not known.
QString LastWriteReason();
// Records a failure; a more telling reason (missing, too large, not written,
// ...) is not overwritten by "unreadable". NoAnswer overwrites any other and
// is overwritten by none: a routine that did not have its picture read did
// not judge it. ReadError overwrites any but NoAnswer and is overwritten by
// NoAnswer alone; Changed and Empty overwrite any but those two: what a
// decoder made of bytes that were not all read, not the file's, or none, is
// no verdict.
void NoteFailure(Failure failure);
// Whether the file the last picture routine of this thread opened by its
// name (OpenPictureFile) is still the file it opened, as it was then: the
// same device and inode under the name, the same size and change time. True
// when this thread opened none since ClearFailure.
bool LastOpenedFileUnchanged();
// Whether that file held no byte when it was opened.
bool LastOpenedFileEmpty();
// The memory a decode of `size` into `format` takes with its working copy.
qint64 DecodePeakBytes(const QSize& size, int qimageFormat);

// The bytes a decoder of a PNG keeps from its ancillary chunks, counted from the
// chunk lengths (and by expanding compressed text and profiles) without
// allocating them; 0 for any other format. -1, noted as too large, when they
// exceed kMaxAncillaryBytes.
qint64 AncillaryBytes(const QString& path);
qint64 AncillaryBytes(const QByteArray& bytes);

// The scans a decoder of a JPEG goes through (its start-of-scan markers before
// the end marker), counted without decoding and no further than one past
// kMaxJpegScans; 0 for any other file. A sequential JPEG whose first scan
// holds every component counts 1 after a look at its head alone: the
// decoders take no second scan of it.
int JpegScanCount(const QString& path);
int JpegScanCount(const QByteArray& bytes);
// False for a JPEG, or a TIFF holding JPEG data, whose scans are past the
// limits above (and for a JPEG file that cannot be read whole within the
// decode budget, or that is shortened while it is read); false, noted as too
// large, for a TIFF larger than the decode budget and a JPEG-compressed one
// whose picture is past kMaxPixels; false for a JPEG-compressed TIFF two of
// whose strips or tiles share a byte; true for any other file. A TIFF's walk
// reads each of its strips or tiles at most once, only as far as its scan
// count needs, and no more of them than the picture's size has room for.
bool JpegScansAllowed(const QString& path);
bool JpegScansAllowed(const QByteArray& bytes);

// The checks every picture passes before any decoder sees it: a PNG's
// ancillary chunks within kMaxAncillaryBytes (else noted as too large), a
// JPEG's scans, or those of a TIFF's JPEG data, within the limits of
// JpegScansAllowed (else noted as unreadable) and a JPEG whose decoder's own
// memory alone (JpegDecoderBytes, at any scale) stays within
// DecodeBudgetBytes() (else noted as too large; a JPEG whose frame header
// libjpeg refuses is noted as unreadable, one whose frame lies past the fixed
// work of the walk as too large). A file that cannot be opened passes: the
// reader that opens it reports it.
bool PassesPreChecks(const QString& path);
bool PassesPreChecks(const QByteArray& bytes);

// Why the picture at `path` could not be read, as the import's list of failed
// files says it ("the picture is too large to import", ...): from the last
// failure of this thread; a path that names nothing is "no longer there", one
// that names a pipe, a device or a folder "not a regular file".
QString FailureReason(const QString& path = QString());

// The size of a reader's picture as stored (a top-down BMP's height positive).
QSize StoredSize(QImageReader& reader);

// The size a reader's picture has as it is meant to be seen: its stored size,
// turned when the picture's orientation tag (applied by the reader when it
// transforms automatically) turns it by a quarter.
QSize OrientedSize(QImageReader& reader);

// Every read of a picture file goes through ReadHeader (its size), Decode,
// DecodeRegion or DecodeBytes (its pixels), the FreeImage binding's loaders,
// or a text document of PictureDocument.h (the pictures a page names): each
// passes PassesPreChecks before a decoder sees the file, and a decode is
// refused as too large before it starts when the memory it needs exceeds
// DecodeBudgetBytes(). The program asks for these routines (and
// PassesPreChecks, IsComplete, JpegDecoderBytes, BytesAreReadable) through
// PictureClient.h, which runs them in a picture worker (PictureWorkers.h)
// whose limits the system enforces: the checks are the quick first answer,
// the worker's limits the guarantee.

// Size from the file's header, in the picture's upright orientation (its
// orientation tag applied). False for a folder, an empty, unreadable or
// incomplete file, a file PassesPreChecks refuses and a picture above
// kMaxPixels. `format` gets Qt's format name.
bool ReadHeader(const QString& path, QSize& size, QByteArray* format = nullptr);

// What the header tells besides the upright size: the size as stored, Qt's
// format name and the QImage format the decoder gives.
struct HeaderInfo {
    QSize storedSize;
    QByteArray format;
    int imageFormat = 0;   // QImage::Format
    // Where the header was read from the file's bytes (a plain JPEG): what
    // those bytes tell besides, so that no one opens the file again for it.
    bool fileFacts = false;
    qint64 fileBytes = 0;         // the file's size
    qint64 ancillaryBytes = 0;    // AncillaryBytes of the file
    qint64 decoderBytes = 0;      // JpegDecoderBytes of the file
};
// ReadHeader that also fills `info` (when it returns true), from the same reader.
bool ReadHeader(const QString& path, QSize& size, HeaderInfo& info);
// The stored size of a picture held in memory, from its header after the
// pre-checks; false when they refuse it or the header tells none.
bool ReadHeader(const QByteArray& bytes, QSize& size);

// An animated picture (a GIF): its frames, loop count and the delay of each
// frame (milliseconds, at most 10000 of them). frames 0 when it is none.
struct Animation {
    int frames = 0;
    int loopCount = 0;
    QList<int> delays;
};
Animation ReadAnimation(const QString& path);
// Frame `frame` (from 0) of an animated picture, after the pre-checks; null
// on failure. `frames` gets the picture's frame count (at least 1) when its
// header could be read.
QImage DecodeFrame(const QString& path, int frame, int* status = nullptr, int* frames = nullptr);
QImage DecodeFrame(const QByteArray& bytes, int frame, int* status = nullptr, int* frames = nullptr);

// Decodes the picture upright (its orientation tag applied); with a valid `target` size the result has exactly that
// size (a JPEG is decoded at 1/2, 1/4 or 1/8 first when that still covers the
// target, then smoothly scaled). Truncated JPEG and BMP files fail. Null on
// failure; `status` gets a GDI+-style status (10 missing, 13 unreadable, 3 too big).
QImage Decode(const QString& path, const QSize& target = QSize(), int* status = nullptr);
// The whole picture as Decode gives it. Through a worker (PictureClient.h)
// a paletted one (1 or 8 bits a pixel) keeps its palette, where a worker's
// pictures are otherwise 32-bit: for a copy that keeps the picture's depth.
// Nothing else takes a paletted picture from a worker.
QImage DecodeAsStored(const QString& path, int* status = nullptr);

// Decodes the picture once for several outputs: at the reduced JPEG scale that
// still covers every target, each result then scaled from those same pixels
// (an invalid target gets the whole upright picture). Empty on failure.
QList<QImage> Decode(const QString& path, const QList<QSize>& targets, int* status = nullptr);

// The part `region` (in the upright picture's pixels) of the picture at its
// own scale: only that part is decoded where the reader can (a JPEG without
// an orientation tag), else the whole picture within the budget and the part
// cut from it. Null on failure, as Decode.
QImage DecodeRegion(const QString& path, const QRect& region, int* status = nullptr);

// Decode for a picture held in memory (a text document's picture, a data
// address): the same checks and the same result as Decode of a file.
QImage DecodeBytes(const QByteArray& bytes, const QSize& target = QSize(), int* status = nullptr);

// The size a picture of `size` gets fitted into the box (never enlarged,
// each side at least 1 pixel); invalid when the box has a zero side.
QSize FittedSize(const QSize& size, int boxWidth, int boxHeight);

// Picture flattened for a 24-bit file: alpha composed over white.
QImage Flatten(const QImage& image);

// Writers: write to a temporary name beside the target and rename on success;
// on failure the target is as it was.
bool WriteJpeg(const QImage& image, const QString& target, int quality);
bool WriteBmp(const QImage& image, const QString& target);
// WriteJpeg in two halves, for a picture encoded before its file is written:
// the bytes WriteJpeg writes for `image` (empty when it cannot be encoded),
// and the write of such bytes as WriteJpeg writes them.
QByteArray EncodeJpeg(const QImage& image, int quality);
bool WriteEncoded(const QByteArray& bytes, const QString& target);
// Copies a file the same way (overwriting the target); a target that is the
// source itself, by another name or through a link, is left as it is.
bool CopyFileSafely(const QString& source, const QString& target);

// True when the file holds all the data its header promises (JPEG: the end
// marker follows the scan; BMP: the rows; PNG: the end chunk; GIF: the
// trailer; TIFF: every strip). Other formats count as complete.
bool IsComplete(const QString& path, const QByteArray& format);
// True for a progressive JPEG (its decoder holds the whole picture's coefficients).
bool JpegIsProgressive(const QString& path);
// The memory a decoder of the JPEG at `path` holds itself besides the
// picture it fills, whatever the scale it decodes to, from its frame header:
// a few rows of blocks of every component, and for a progressive picture, or
// a sequential one whose first scan leaves out a component, the whole
// picture's coefficients (every component's blocks by its sampling, 128
// bytes each), read in before any pixel comes out; besides, the comments,
// photo metadata and colour profiles before the first scan, which the image
// reader's decoder keeps. 0 for any other file. The frame header is read by
// libjpeg as its decoders read it, wherever it lies in the file (the segments
// before it passed over by their lengths), at a fixed most work: a JPEG whose
// header libjpeg refuses, or that holds more than a few thousand segments
// before its first scan, counts kUnreadableJpegBytes.
qint64 JpegDecoderBytes(const QString& path);
// Past any budget, and far enough from overflow that sums of it stay sound.
constexpr qint64 kUnreadableJpegBytes = qint64(1) << 50;

// The picture file at `path` opened for reading without waiting (a pipe
// opens at once), kept only when what opened is a plain file: its
// descriptor (close-on-exec), or -1 with the failure noted (denied, not a
// regular file, unreadable); `missing` tells a name that names nothing.
int OpenPictureFile(const QString& path, bool* missing = nullptr);

// Reads up to `n` bytes of the open file `fd` from `offset` into `to`: how
// many it got, fewer at the file's end or on an error; a read that fails (an
// I/O error, or interrupted past a few retries) is noted as a read error.
qint64 ReadUpTo(int fd, qint64 offset, char* to, qint64 n);
// Whether every byte of the open file `fd` can be read (a file shortened
// meanwhile is read as far as it goes): false, noted as a read error, when a
// read fails. The bytes are not kept. For a decoder's refusal of a file: a
// read of it that failed on the way is no verdict on the picture.
bool ReadsWhole(int fd);

// A file's bytes for a one-open test: the file is opened once, read whole
// into memory (never mapped: a file another program shortens meanwhile is an
// error, not a fault) and closed again. A small file is read into a buffer
// that the thread keeps: its bytes stay valid until the next FileBytes of the
// same thread is opened, or until close() or the end of the object.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { close(); }
    // False for a missing name, a folder, a pipe or a device; a plain file
    // that cannot be opened or read whole (shortened while it was read) is
    // noted as unreadable, one larger than DecodeBudgetBytes() as too large.
    bool open(const QString& path);
    // open() that reads no more than the first `most` bytes of the file.
    bool openHead(const QString& path, qint64 most);
    // After a failed open: true when no file or folder has that name.
    bool missing() const { return m_missing; }
    void close();
    // The whole file (no copy).
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QByteArray m_own;
    bool m_missing = false;
};

// The readability test on a picture file's bytes, read once: the header of the
// format its content names (a JPEG's frame header through libjpeg, no comment,
// photo metadata or colour profile kept), the pixel limit and the completeness
// test; with `decode`, the picture must also decode as Decode decodes a file.
// Notes the reason of a failure like ReadHeader and Decode.
bool BytesAreReadable(const QByteArray& bytes, bool decode);
// BytesAreReadable of the file at `path`, its bytes read here once.
bool FileIsReadable(const QString& path, bool decode);
// Makes sure the folder exists (creating the folder alone, not its parents).
bool EnsureFolder(const QString& folder);

}  // namespace PictureIO
