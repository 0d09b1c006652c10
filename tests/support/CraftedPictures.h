#pragma once
// Pictures made to cost a reader far more than their size: small files a
// decoder spends minutes or gigabytes on.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A grey progressive JPEG of width x height pixels (multiples of 8) with
// `scans` scans: its DC scan, then the same AC scan over and over, each an
// end-of-band run over every block. A decoder goes through the whole picture
// once for every scan. With few scans it is an ordinary progressive JPEG of a
// mid-grey picture.
QByteArray ManyScanJpeg(int width, int height, int scans);

// A mid-grey JPEG of width x height pixels (any sizes up to 65535) with one
// component for each entry of `sampling`, the component's sampling factors
// as the frame header holds them (0x11 for one of each, 0x22 for a component
// sampled twice as densely both ways): {0x11} grey, {0x22, 0x11, 0x11} colour
// at 4:2:0, {0x11, 0x11, 0x11, 0x11} CMYK. Sequential: one scan of every
// component, interleaved; progressive: a DC scan of every component, then an
// AC scan of each. Every block is coded in one or two bits, so that a frame
// of tens of megapixels takes a file of a few hundred kilobytes: what a
// decoder allocates follows from its frame header alone.
QByteArray FrameJpeg(int width, int height, const QList<int>& sampling, bool progressive);

// `jpeg` with `count` segments of `marker` (a colour profile's pieces, as
// print JPEGs carry one in front of their frame) of `bytes` bytes each
// (at most 65533) after its start-of-image marker.
QByteArray JpegWithSegments(const QByteArray& jpeg, int count, int bytes = 65533, uchar marker = 0xE2);

// `image` as a 24-bit BMP stored top row first (a negative height), as
// some programs write them.
QByteArray TopDownBmp(const QImage& image);

// A grey TIFF of width x height pixels whose one strip is the JPEG `jpeg`
// (compression 7, as the TIFF readers decode JPEG data), in little-endian or
// big-endian byte order.
QByteArray JpegInTiff(const QByteArray& jpeg, int width, int height, bool bigEndian = false);

// A grey little-endian TIFF of width x height pixels (compression 7) in
// strips of `rowsPerStrip` rows, holding `data` after its directory, with
// two or more strips at the given (offset in `data`, bytes) places.
QByteArray JpegStripsTiff(const QByteArray& data, int width, int height, int rowsPerStrip,
                          const QList<QPair<quint32, quint32>>& strips);

// A little-endian TIFF of `size` bytes (compression 7), 8 pixels wide, whose
// strips of 8 rows, about size / 8 of them, each name the whole file: a walk
// that reads every strip it is given reads the file once per strip.
QByteArray WholeFileStripsTiff(qint64 size);

// Writes at `path` a TIFF of `size` bytes (compression 7) whose one strip runs
// from its directory to its end: a sparse file (made by a seek past the end
// and a truncate), so that no disk space is taken for it. False when it
// cannot be written.
bool WriteSparseJpegTiff(const QString& path, qint64 size);

// A BigTIFF of a few hundred bytes (compression 7) whose strip offsets and
// strip byte counts stand at an offset close to the largest 64-bit value.
QByteArray FarOffsetBigTiff();

// How LaidOutJpegTiff lays out its one-strip TIFF: the byte order, the field
// type its Compression tag is written with (1 BYTE, 3 SHORT, 4 LONG, 16 LONG8,
// 5 RATIONAL; a value too wide for the entry stands after the directory), and
// whether its StripByteCounts tag holds the strip's length, 0, or is left out.
struct JpegTiffLayout {
    bool bigEndian = false;
    int compressionType = 3;
    enum class Counts { Given, Zero, Missing } counts = Counts::Given;
};

// A grey TIFF of width x height pixels whose one strip is the JPEG `jpeg`
// (compression 7), laid out as `layout` says.
QByteArray LaidOutJpegTiff(const QByteArray& jpeg, int width, int height, const JpegTiffLayout& layout);

// Writes at `path` a little-endian grey TIFF (compression 7 unless
// `compression` says otherwise) of across x down tiles of one pixel each, 4
// bytes each: the tile offsets (LONG) and byte counts (SHORT) and nothing
// else, each tile's bytes its own entry among the offsets (6 bytes a tile:
// 8 M tiles take 48 MB). False when it cannot be written.
bool WriteOnePixelTilesTiff(const QString& path, quint32 across, quint32 down, quint16 compression = 7);

// A small PNG (PngWithChunks) with `count` compressed text chunks of `type`
// ("zTXt" or "iTXt"), each expanding to `expanded` bytes of text.
QByteArray CompressedTextPng(int count, int expanded, const char* type = "zTXt");

// What a child run of this test executable (started again with `args`, to
// read a crafted picture and measure itself) said on its standard output, as
// "key: value" lines. `failure` is empty when it ended well within
// `timeoutMs`, else says why (still busy, crashed, a non-zero exit) with the
// end of what it wrote.
struct MeasuredChild {
    QString failure;
    QHash<QString, QString> said;
};
MeasuredChild RunMeasuredChild(const QStringList& args, int timeoutMs);

// A figure of this process's /proc/self/status in kB ("VmHWM:", the peak of
// its resident memory, or "VmRSS:"); -1 when it cannot be read.
qint64 ProcessStatusKb(const char* key = "VmHWM:");
// The peak of this process's resident memory and that of every process it
// started that is alive (the picture workers; not the page workers, which
// read no picture), added up: the peak of the whole process tree, in kB.
qint64 ProcessTreePeakKb();
