/*
 * Builds picture files byte by byte, with layouts chosen by the caller: JPEGs with many scans or
 * segments, top-down bitmaps, TIFFs around JPEG data and PNGs with packed text. The JPEG makers
 * join marker segments with the bits a BitWriter collects, and the TIFF makers work out their
 * offsets before writing, so whatever is appended must keep the order and size those sums assume.
 * The remaining functions measure: they read peak memory from Linux's /proc and run this same
 * program again as a child, collecting the figures it prints.
 */
#include "CraftedPictures.h"

#include "PngChunks.h"

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <array>

#include <zlib.h>

namespace {

// High byte first, as JPEG stores its numbers: 600 becomes 0x02 0x58. Only the low 16 bits are
// kept.
QByteArray be16(int v)
{
    const char bytes[2] = {char(v >> 8), char(v)};
    return QByteArray(bytes, 2);
}

// The length counts its own two bytes but not the marker, so a body of 65 bytes is announced as
// 67. A body may hold at most 65533 bytes, or the length no longer fits.
QByteArray segment(uchar marker, const QByteArray& body)
{
    return QByteArray("\xFF", 1) + char(marker) + be16(int(body.size()) + 2) + body;
}

// Entropy-coded bits, most significant first, with a 0 stuffed after every
// 0xFF byte and the last byte filled with ones.
class BitWriter {
public:
    // Writes the low `length` bits of the value: put(5, 3) gives 1, 0, 1. A length of 0 writes
    // nothing, which putEndOfBandRuns() needs for a run of one block.
    void put(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            m_byte = (m_byte << 1) | ((value >> i) & 1);
            if (++m_count == 8)
                flushByte();
        }
    }
    // To be called once, after the last put(). Three 0 bits come out as 0x1F; on a byte boundary
    // nothing is added.
    QByteArray finish()
    {
        while (m_count != 0) {
            m_byte = (m_byte << 1) | 1;
            if (++m_count == 8)
                flushByte();
        }
        return m_out;
    }

private:
    // A 0xFF among coded bits would read as the start of a marker; the 0 after it tells a decoder
    // that it is data.
    void flushByte()
    {
        m_out.append(char(m_byte));
        if (m_byte == 0xFF)
            m_out.append('\0');
        m_byte = 0;
        m_count = 0;
    }
    QByteArray m_out;
    quint32 m_byte = 0;
    int m_count = 0;
};

// End-of-band runs over `blocks` blocks, in the codes of progressiveAcTable.
void putEndOfBandRuns(BitWriter& bits, qint64 blocks)
{
    // A run is coded as its power of two r and then r bits for the rest. For 1000 blocks r is 9
    // and the rest 1000 - 512 = 488. The largest run is 32767, so 40000 blocks become runs of
    // 32767 and 7233.
    for (qint64 left = blocks; left > 0;) {
        const int run = int(qMin<qint64>(left, 32767));
        int r = 0;
        while ((2 << r) <= run)
            ++r;
        // The code is r itself, because progressiveAcTable() hands out its 4-bit codes in the
        // order of r.
        bits.put(quint32(r), 4);
        bits.put(quint32(run - (1 << r)), r);
        left -= run;
    }
}

// AC table 0 of a progressive JPEG: the fifteen end-of-band runs EOB0..EOB14,
// 4-bit codes 0..14.
QByteArray progressiveAcTable()
{
    // The high half of this byte marks an AC table, the low half is its number 0. Sixteen counts
    // follow, one for each code length from 1 to 16 bits, with fifteen codes at length 4.
    QByteArray ac(1, '\x10');
    ac += QByteArray(3, '\0') + QByteArray(1, '\x0F') + QByteArray(12, '\0');
    // The symbol holds r in its high half and size 0 in its low half, so EOB3 is 0x30.
    for (int r = 0; r <= 14; ++r)
        ac.append(char(r << 4));
    return segment(0xC4, ac);
}

}  // namespace

// A grey progressive JPEG in which `scans` includes the DC scan: 10 gives one DC scan and nine AC
// scans.
QByteArray ManyScanJpeg(int width, int height, int scans)
{
    // Whole blocks only, so width and height should be multiples of 8 for the scans to cover the
    // frame: 64 by 64 gives 64 blocks.
    const int blocks = (width / 8) * (height / 8);
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));   // quantisation: all ones
    // Height comes before width in a frame header; then follow one component, its number 1, its
    // sampling 1 by 1 and quantisation table 0.
    jpeg += segment(0xC2, QByteArray(1, '\x08') + be16(height) + be16(width) + QByteArray("\x01\x01\x11\x00", 4));
    // DC table: category 0 alone, code "0".
    QByteArray dc(1, '\x00');
    dc += QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    jpeg += segment(0xC4, dc);
    jpeg += progressiveAcTable();

    // The DC scan: every difference 0.
    jpeg += segment(0xDA, QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    BitWriter dcBits;
    for (int b = 0; b < blocks; ++b)
        dcBits.put(0, 1);
    jpeg += dcBits.finish();

    // One AC scan: end-of-band runs over all blocks.
    BitWriter acBits;
    putEndOfBandRuns(acBits, blocks);
    // Covers coefficients 1 to 63 of each block. It is built once, as the repeated scans are
    // identical.
    const QByteArray acScan = segment(0xDA, QByteArray("\x01\x01\x00\x01\x3F\x00", 6)) + acBits.finish();
    // The multiplication is done in qsizetype, since many scans could exceed an int; the 2 is for
    // the end marker.
    jpeg.reserve(jpeg.size() + qsizetype(acScan.size()) * scans + 2);
    for (int s = 1; s < scans; ++s)
        jpeg += acScan;
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

// Each sampling value holds the horizontal factor in its high half and the vertical one in its low
// half, so 0x22 is 2 by 2. The list must not be empty, and the components are numbered from 1 in
// its order.
QByteArray FrameJpeg(int width, int height, const QList<int>& sampling, bool progressive)
{
    const int count = int(sampling.size());
    int hMax = 1, vMax = 1;
    for (int s : sampling) {
        hMax = qMax(hMax, s >> 4);
        vMax = qMax(vMax, s & 15);
    }
    // The blocks of one component (as a scan of it alone codes them), and
    // those a scan of every component codes (whole MCUs when interleaved).
    const auto blocksOf = [&](int s) {
        // The component's own size is rounded up, first to samples and then to blocks. At 17 by 17
        // with 0x22, 0x11, 0x11 the first has 17 samples a side, so 3 by 3 blocks, and the others
        // 9, so 2 by 2.
        const qint64 w = (qint64(width) * (s >> 4) + hMax - 1) / hMax;
        const qint64 h = (qint64(height) * (s & 15) + vMax - 1) / vMax;
        return ((w + 7) / 8) * ((h + 7) / 8);
    };
    // A scan of a single component is not interleaved, so it has no MCUs to fill up.
    qint64 allBlocks = blocksOf(sampling.first());
    if (count > 1) {
        qint64 perMcu = 0;
        for (int s : sampling)
            perMcu += (s >> 4) * (s & 15);
        // In the 17 by 17 example an MCU is 16 pixels a side and holds 4 + 1 + 1 blocks; 2 by 2
        // MCUs make 24 blocks, more than the 9 + 4 + 4 of separate scans.
        allBlocks = qint64((width + 8 * hMax - 1) / (8 * hMax)) * ((height + 8 * vMax - 1) / (8 * vMax)) * perMcu;
    }
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));   // quantisation: all ones
    QByteArray frame = QByteArray(1, '\x08') + be16(height) + be16(width) + char(count);
    for (int c = 0; c < count; ++c)
        frame += QByteArray(1, char(c + 1)) + char(sampling[c]) + '\0';
    jpeg += segment(progressive ? 0xC2 : 0xC0, frame);
    // DC table: category 0 alone, code "0"; a sequential AC table: the end of
    // block alone, code "0".
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0') + '\0';
    jpeg += segment(0xC4, QByteArray(1, '\x00') + oneCode);
    jpeg += progressive ? progressiveAcTable() : segment(0xC4, QByteArray(1, '\x10') + oneCode);
    // The scan of every component: each block its DC difference 0 (and, when
    // sequential, its end of block).
    QByteArray scan(1, char(count));
    for (int c = 0; c < count; ++c)
        scan += QByteArray(1, char(c + 1)) + '\0';
    // The first and last coefficient of the scan: DC alone when progressive, all 64 when
    // sequential.
    scan += progressive ? QByteArray("\x00\x00\x00", 3) : QByteArray("\x00\x3F\x00", 3);
    jpeg += segment(0xDA, scan);
    BitWriter bits;
    // Both tables give the code "0", so one 0 bit, or two when sequential, stands for a whole
    // block.
    for (qint64 b = 0; b < allBlocks; ++b)
        bits.put(0, progressive ? 1 : 2);
    jpeg += bits.finish();
    // Progressive: an AC scan of each component, end-of-band runs over its blocks.
    for (int c = 0; progressive && c < count; ++c) {
        // A progressive AC scan may hold one component only, hence a scan for each.
        jpeg += segment(0xDA, QByteArray("\x01", 1) + char(c + 1) + QByteArray("\x00\x01\x3F\x00", 4));
        BitWriter ac;
        putEndOfBandRuns(ac, blocksOf(sampling[c]));
        jpeg += ac.finish();
    }
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

// Puts the segments directly after the two-byte start marker and leaves the rest of the JPEG as it
// was. Each body is exactly `bytes` long, which may not exceed the 65533 a segment can hold.
QByteArray JpegWithSegments(const QByteArray& jpeg, int count, int bytes, uchar marker)
{
    QByteArray out = jpeg.left(2);
    for (int i = 0; i < count; ++i) {
        // A colour profile's piece: its name, its number and the count of pieces.
        QByteArray body = QByteArray("ICC_PROFILE", 12) + char(i + 1) + char(qMin(count, 255));
        // The name with its NUL and the two numbers take 14 bytes; a shorter body cuts them off, a
        // longer one is filled with a letter that changes from piece to piece.
        body = bytes < 14 ? body.left(bytes) : body + QByteArray(bytes - 14, char('p' + i % 7));
        out += segment(marker, body);
    }
    return out + jpeg.mid(2);
}

QByteArray TopDownBmp(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as
    // 16.
    const int stride = (rgb.width() * 3 + 3) / 4 * 4;
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The pixels begin at 54, after headers of 14 and 40 bytes. The negative height is what says
    // that the top row comes first.
    QByteArray bmp = QByteArray("BM") + le32(quint32(54 + stride * rgb.height())) + le32(0) + le32(54) + le32(40)
                     + le32(quint32(rgb.width())) + le32(quint32(-rgb.height())) + le16(1) + le16(24) + le32(0)
                     + le32(quint32(stride * rgb.height())) + le32(2835) + le32(2835) + le32(0) + le32(0);
    for (int y = 0; y < rgb.height(); ++y) {
        QByteArray row(stride, '\0');
        const uchar* from = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {   // blue, green, red
            row[3 * x] = char(from[3 * x + 2]);
            row[3 * x + 1] = char(from[3 * x + 1]);
            row[3 * x + 2] = char(from[3 * x]);
        }
        bmp += row;
    }
    return bmp;
}

QByteArray JpegInTiff(const QByteArray& jpeg, int width, int height, bool bigEndian)
{
    // In spite of their names, both helpers write in the order that bigEndian chooses.
    const auto le16 = [bigEndian](int v) {
        return bigEndian ? QByteArray(1, char(v >> 8)) + char(v) : QByteArray(1, char(v)) + char(v >> 8);
    };
    const auto le32 = [&](quint32 v) {
        return bigEndian ? le16(int(v >> 16)) + le16(int(v & 0xFFFF)) : le16(int(v & 0xFFFF)) + le16(int(v >> 16));
    };
    // Header, then the strip, then the directory.
    const quint32 strip = 8, directory = strip + quint32(jpeg.size()) + (jpeg.size() & 1);
    QByteArray tiff = QByteArray(bigEndian ? "MM" : "II") + le16(42) + le32(directory) + jpeg;
    if (jpeg.size() & 1)
        tiff.append('\0');
    // The tags must stay in ascending order, as TIFF requires. Compression 7 marks the strip as
    // JPEG data.
    const QList<std::array<quint32, 3>> entries = {   // tag, type (3 short, 4 long), value
        {256, 4, quint32(width)}, {257, 4, quint32(height)}, {258, 3, 8},    {259, 3, 7},
        {262, 3, 1},              {273, 4, strip},           {277, 3, 1},    {278, 4, quint32(height)},
        {279, 4, quint32(jpeg.size())},                      {284, 3, 1}};
    tiff += le16(int(entries.size()));
    // A short stands in the first two of the four value bytes in either byte order, so the zeros
    // come after it.
    for (const auto& [tag, type, value] : entries)
        tiff += le16(int(tag)) + le16(int(type)) + le32(1) + (type == 3 ? le16(int(value)) + le16(0) : le32(value));
    tiff += le32(0);
    return tiff;
}

namespace {

// Little-endian numbers and a classic directory entry.
QByteArray le(quint64 v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char(v >> (8 * i));
    return out;
}

// Twelve bytes. A short can be passed as a 4-byte value, because in little-endian order its two
// bytes come first anyway.
QByteArray entry(int tag, int type, quint32 count, quint32 value)
{
    return le(quint64(tag), 2) + le(quint64(type), 2) + le(count, 4) + le(value, 4);
}

// The head and directory of a grey 8-bit TIFF of compression 7, its
// directory at 8: the strip offsets and byte counts where the directory says
// (for one strip, the values themselves).
QByteArray jpegTiffHead(quint32 width, quint32 height, quint32 rowsPerStrip, quint32 strips, quint32 offsetsAt,
                        quint32 countsAt)
{
    // The number of entries, 10, must match the entries written here and the sum in
    // kJpegTiffHeadBytes.
    return QByteArray("II*\0", 4) + le(8, 4) + le(10, 2) + entry(256, 4, 1, width) + entry(257, 4, 1, height)
           + entry(258, 3, 1, 8) + entry(259, 3, 1, 7) + entry(262, 3, 1, 1) + entry(273, 4, strips, offsetsAt)
           + entry(277, 3, 1, 1) + entry(278, 4, 1, rowsPerStrip) + entry(279, 4, strips, countsAt)
           + entry(284, 3, 1, 1) + le(0, 4);
}

// Header, entry count, ten entries and the offset of a next directory: 134 bytes. The callers
// place their tables directly behind.
constexpr quint32 kJpegTiffHeadBytes = 8 + 2 + 10 * 12 + 4;

}  // namespace

// Each pair is a strip's offset within `data` and its byte count. Both are written as given, so
// strips may share bytes or claim more than there are.
QByteArray JpegStripsTiff(const QByteArray& data, int width, int height, int rowsPerStrip,
                          const QList<QPair<quint32, quint32>>& strips)
{
    Q_ASSERT(strips.size() >= 2);   // (one strip's place stands in the directory itself)
    const quint32 count = quint32(strips.size());
    // With three strips the offsets lie at 134, the counts at 146 and the data at 158.
    const quint32 offsetsAt = kJpegTiffHeadBytes, countsAt = offsetsAt + 4 * count, dataAt = countsAt + 4 * count;
    QByteArray tiff = jpegTiffHead(quint32(width), quint32(height), quint32(rowsPerStrip), count, offsetsAt, countsAt);
    for (const auto& strip : strips)
        tiff += le(dataAt + strip.first, 4);
    for (const auto& strip : strips)
        tiff += le(strip.second, 4);
    return tiff + data;
}

// Every strip claims the whole file, from offset 0 and `size` bytes long. The size should allow at
// least two strips, 150 bytes, as a single one would have its place in the directory itself.
QByteArray WholeFileStripsTiff(qint64 size)
{
    // Each strip costs 8 bytes, 4 in either table: 1134 bytes leave room for 125 strips and so a
    // picture 8 wide and 1000 high.
    const quint32 strips = quint32((size - kJpegTiffHeadBytes) / 8);
    const quint32 offsetsAt = kJpegTiffHeadBytes, countsAt = offsetsAt + 4 * strips;
    QByteArray tiff = jpegTiffHead(8, 8 * strips, 8, strips, offsetsAt, countsAt);
    tiff.reserve(size);
    const QByteArray offset = le(0, 4), count = le(quint64(size), 4);
    for (quint32 i = 0; i < strips; ++i)
        tiff += offset;
    for (quint32 i = 0; i < strips; ++i)
        tiff += count;
    // The division can leave up to 7 bytes over, and zeros bring the file to exactly `size`.
    tiff.append(QByteArray(size - tiff.size(), '\0'));
    return tiff;
}

// Only the head is written; resize() then extends the file with zeros, so a large one costs little
// time. The size must be at least that of the head, and a failure at any step gives false.
bool WriteSparseJpegTiff(const QString& path, qint64 size)
{
    // One strip: its offset and byte count stand in the directory itself.
    const QByteArray head = jpegTiffHead(1024, 1024, 1024, 1, kJpegTiffHeadBytes, quint32(size - kJpegTiffHeadBytes));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() && f.resize(size);
}

QByteArray FarOffsetBigTiff()
{
    // A BigTIFF entry takes 20 bytes, as its count and value are 8 bytes each.
    const auto entry8 = [](int tag, int type, quint64 count, quint64 value) {
        return le(quint64(tag), 2) + le(quint64(type), 2) + le(count, 8) + le(value, 8);
    };
    // Ten strips of one row; their offsets (8-byte values) and their counts
    // said to lie just below 2^63 and 2^64.
    QByteArray tiff = QByteArray("II", 2) + le(43, 2) + le(8, 2) + le(0, 2) + le(16, 8) + le(7, 8)
                      + entry8(256, 4, 1, 8) + entry8(257, 4, 1, 10) + entry8(259, 3, 1, 7)
                      + entry8(262, 3, 1, 1) + entry8(273, 16, 10, 0x7FFFFFFFFFFFFFF8ULL)
                      + entry8(278, 4, 1, 1) + entry8(279, 16, 10, 0xFFFFFFFFFFFFFFF0ULL) + le(0, 8);
    // Header and directory take 16 + 8 + 7 * 20 + 8 = 172 bytes, so 24 zeros follow. The ten
    // 8-byte values at either far offset would need 80 bytes, which crosses 2^63 for the offsets
    // and 2^64 for the counts.
    tiff.append(QByteArray(196 - tiff.size(), '\0'));
    return tiff;
}

// One strip holding the whole JPEG, in the byte order, type of the compression field and form of
// the byte count that the layout asks for.
QByteArray LaidOutJpegTiff(const QByteArray& jpeg, int width, int height, const JpegTiffLayout& layout)
{
    const auto number = [&layout](quint64 v, int bytes) {
        QByteArray out = le(v, bytes);
        if (layout.bigEndian)
            std::reverse(out.begin(), out.end());
        return out;
    };
    // A value of `type` in the entry's 4 bytes, left-justified as the format
    // has it; empty when it does not fit there.
    const auto inlineValue = [&number](int type, quint64 v) {
        // Types 1, 3 and 4 take 1, 2 and 4 bytes; any other type gives 0 here and is stored behind
        // the directory.
        const int bytes = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
        return bytes == 0 ? QByteArray() : number(v, bytes) + QByteArray(4 - bytes, '\0');
    };
    const bool withCounts = layout.counts != JpegTiffLayout::Counts::Missing;
    const quint32 strip = 8, directory = strip + quint32(jpeg.size() + (jpeg.size() & 1));
    // Must equal the number of field() calls below, since `after` is worked out from it.
    const int entries = withCounts ? 10 : 9;
    // For a JPEG of 100 bytes with counts, the directory is at 108 and this is 108 + 2 + 120 + 4 =
    // 234.
    const quint32 after = directory + 2 + 12 * quint32(entries) + 4;   // where a wide value goes
    QByteArray tiff = QByteArray(layout.bigEndian ? "MM" : "II") + number(42, 2) + number(directory, 4) + jpeg;
    if (jpeg.size() & 1)
        tiff.append('\0');
    QByteArray wide;
    // A wide value goes into `wide` and the entry holds its offset instead. Type 5 is a fraction,
    // written as v over 1. The calls in one sum may run in any order, which does not matter while
    // tag 259 alone can be wide.
    const auto field = [&](int tag, int type, quint64 v) {
        QByteArray value = inlineValue(type, v);
        if (value.isEmpty()) {
            value = number(after + quint32(wide.size()), 4);
            wide += type == 5 ? number(v, 4) + number(1, 4) : number(v, 8);
        }
        return number(quint64(tag), 2) + number(quint64(type), 2) + number(1, 4) + value;
    };
    tiff += number(quint64(entries), 2) + field(256, 4, quint64(width)) + field(257, 4, quint64(height))
            + field(258, 3, 8) + field(259, layout.compressionType, 7) + field(262, 3, 1) + field(273, 4, strip)
            + field(277, 3, 1) + field(278, 4, quint64(height));
    // Zero keeps the entry with a count of 0, while Missing leaves the entry out altogether.
    if (withCounts)
        tiff += field(279, 4, layout.counts == JpegTiffLayout::Counts::Zero ? 0 : quint64(jpeg.size()));
    tiff += field(284, 3, 1) + number(0, 4);
    return tiff + wide;
}

// Makes a grey picture of one-pixel tiles, so the two tables grow with every pixel: 4 bytes for an
// offset and 2 for a count.
bool WriteOnePixelTilesTiff(const QString& path, quint32 across, quint32 down, quint16 compression)
{
    const quint64 tiles = quint64(across) * down;
    const quint32 offsetsAt = 8 + 2 + 11 * 12 + 4;
    const quint64 countsAt = offsetsAt + 4 * tiles;
    // Classic TIFF offsets have 32 bits; a picture too large for them is refused before the file
    // is touched.
    if (countsAt > 0xFFFFFFFFu)
        return false;
    const QByteArray directory = QByteArray("II*\0", 4) + le(8, 4) + le(11, 2) + entry(256, 4, 1, across)
                                 + entry(257, 4, 1, down) + entry(258, 3, 1, 8) + entry(259, 3, 1, compression)
                                 + entry(262, 3, 1, 1) + entry(277, 3, 1, 1) + entry(284, 3, 1, 1)
                                 + entry(322, 4, 1, 1) + entry(323, 4, 1, 1)
                                 + entry(324, 4, quint32(tiles), offsetsAt)
                                 + entry(325, 3, quint32(tiles), quint32(countsAt)) + le(0, 4);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(directory) != directory.size())
        return false;
    // The offsets, then the byte counts, a block of them at a time.
    constexpr quint64 kBlock = 64 * 1024;
    QByteArray block;
    // The first pass writes the 4-byte offsets, the second the 2-byte counts, matching offsetsAt
    // and countsAt.
    for (const int bytes : {4, 2})
        for (quint64 first = 0; first < tiles; first += kBlock) {
            const quint64 last = qMin(tiles, first + kBlock);
            block.resize(qsizetype(bytes * (last - first)));
            for (quint64 i = first; i < last; ++i) {
                // Tile i points at its own entry in the offset table, 4 bytes long, so the file
                // needs no pixel data: tile 0 lies at 146, tile 1 at 150.
                if (bytes == 4)
                    qToLittleEndian(quint32(offsetsAt + 4 * i), block.data() + 4 * (i - first));
                else
                    qToLittleEndian(quint16(4), block.data() + 2 * (i - first));
            }
            if (f.write(block) != block.size())
                return false;
        }
    return true;
}

// The file stays small while its text unpacks to count * expanded bytes. The text is packed once
// and shared by all chunks.
QByteArray CompressedTextPng(int count, int expanded, const char* type)
{
    const QByteArray text(expanded, 'a');
    // The largest size the packed text can need, so compress2() has room enough; it then sets
    // `size` to what it used.
    uLongf size = compressBound(uLong(text.size()));
    QByteArray packed(int(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
              uLong(text.size()), 9);
    packed.resize(int(size));
    // zTXt: keyword, NUL, method; iTXt: keyword, NUL, flag 1, method, language NUL, translated NUL.
    const QByteArray head = QByteArray(type) == "iTXt" ? QByteArray("Comment\0\x01\0\0\0", 12)
                                                       : QByteArray("Comment\0\0", 9);
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += PngChunk(type, head + packed);
    return PngWithChunks(chunks);
}

// The key includes its colon: "VmHWM:" on a line "VmHWM:  1234 kB" gives 1234. A file that cannot
// be opened or a key not found gives -1.
qint64 ProcessStatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

namespace {

// Gives 0 on failure, not -1, because the result is added up and a process may end before it is
// read.
qint64 statusKb(const QString& pid, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Adds the peak of a process to those of its descendants. The peaks may fall at different times,
// so the sum can exceed what they held together.
qint64 treePeakKb(const QString& pid, int depth)
{
    qint64 kb = statusKb(pid, "VmHWM:");
    // Bounds the recursion: a process at depth 9 is still counted, its children are not.
    if (depth > 8)
        return kb;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // Linux lists children under the thread that started them, so every thread has to be asked.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            if (child.trimmed().isEmpty())
                continue;
            const QString childPid = QString::fromLatin1(child.trimmed());
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(childPid)).symLinkTarget();
            // A worker being started, caught between its fork and its exec,
            // still runs this program in this process's memory (shared
            // outright by posix_spawn): its figures are this process's,
            // counted already.
            if (exe == QCoreApplication::applicationFilePath())
                continue;
            kb += treePeakKb(childPid, depth + 1);
        }
    }
    return kb;
}

}  // namespace

// Only processes still running are found, so it has to be called while the workers are alive.
qint64 ProcessTreePeakKb()
{
    return treePeakKb(QString::number(QCoreApplication::applicationPid()), 0);
}

// Runs this program with other arguments and waits for it. On success `failure` is not set and
// `said` holds the child's "name: value" lines; otherwise `failure` tells what happened.
MeasuredChild RunMeasuredChild(const QStringList& args, int timeoutMs)
{
    MeasuredChild r;
    QProcess child;
    // Kept apart, so that warnings on the error channel do not mix with the lines parsed below.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted()) {
        r.failure = QStringLiteral("the child did not start");
        return r;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed.
        child.waitForFinished();
        r.failure = QStringLiteral("%1 still busy after %2 s").arg(args.join(QLatin1Char(' '))).arg(timeoutMs / 1000);
        return r;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // All of the standard output is kept, but only the last 2000 characters of the errors.
        r.failure = out + QString::fromUtf8(child.readAllStandardError()).right(2000);
        return r;
    }
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        // Splits at the first ": ", so a value may contain another: "peak: 1200" is stored as
        // "1200" under "peak". Lines without one, or with nothing before it, are passed over.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            r.said.insert(line.left(colon), line.mid(colon + 2));
    }
    return r;
}
