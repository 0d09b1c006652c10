#include "CraftedPictures.h"

#include "PngChunks.h"

#include <QCoreApplication>
#include <QList>
#include <QProcess>

#include <array>

#include <zlib.h>

namespace {

QByteArray be16(int v)
{
    const char bytes[2] = {char(v >> 8), char(v)};
    return QByteArray(bytes, 2);
}

QByteArray segment(uchar marker, const QByteArray& body)
{
    return QByteArray("\xFF", 1) + char(marker) + be16(int(body.size()) + 2) + body;
}

// Entropy-coded bits, most significant first, with a 0 stuffed after every
// 0xFF byte and the last byte filled with ones.
class BitWriter {
public:
    void put(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            m_byte = (m_byte << 1) | ((value >> i) & 1);
            if (++m_count == 8)
                flushByte();
        }
    }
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

}  // namespace

QByteArray ManyScanJpeg(int width, int height, int scans)
{
    const int blocks = (width / 8) * (height / 8);
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));   // quantisation: all ones
    jpeg += segment(0xC2, QByteArray(1, '\x08') + be16(height) + be16(width) + QByteArray("\x01\x01\x11\x00", 4));
    // DC table: category 0 alone, code "0".
    QByteArray dc(1, '\x00');
    dc += QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    jpeg += segment(0xC4, dc);
    // AC table: the fifteen end-of-band runs EOB0..EOB14, 4-bit codes 0..14.
    QByteArray ac(1, '\x10');
    ac += QByteArray(3, '\0') + QByteArray(1, '\x0F') + QByteArray(12, '\0');
    for (int r = 0; r <= 14; ++r)
        ac.append(char(r << 4));
    jpeg += segment(0xC4, ac);

    // The DC scan: every difference 0.
    jpeg += segment(0xDA, QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    BitWriter dcBits;
    for (int b = 0; b < blocks; ++b)
        dcBits.put(0, 1);
    jpeg += dcBits.finish();

    // One AC scan: end-of-band runs over all blocks.
    BitWriter acBits;
    for (int left = blocks; left > 0;) {
        const int run = qMin(left, 32767);
        int r = 0;
        while ((2 << r) <= run)
            ++r;
        acBits.put(quint32(r), 4);
        acBits.put(quint32(run - (1 << r)), r);
        left -= run;
    }
    const QByteArray acScan = segment(0xDA, QByteArray("\x01\x01\x00\x01\x3F\x00", 6)) + acBits.finish();
    jpeg.reserve(jpeg.size() + qsizetype(acScan.size()) * scans + 2);
    for (int s = 1; s < scans; ++s)
        jpeg += acScan;
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

QByteArray JpegInTiff(const QByteArray& jpeg, int width, int height, bool bigEndian)
{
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
    const QList<std::array<quint32, 3>> entries = {   // tag, type (3 short, 4 long), value
        {256, 4, quint32(width)}, {257, 4, quint32(height)}, {258, 3, 8},    {259, 3, 7},
        {262, 3, 1},              {273, 4, strip},           {277, 3, 1},    {278, 4, quint32(height)},
        {279, 4, quint32(jpeg.size())},                      {284, 3, 1}};
    tiff += le16(int(entries.size()));
    for (const auto& [tag, type, value] : entries)
        tiff += le16(int(tag)) + le16(int(type)) + le32(1) + (type == 3 ? le16(int(value)) + le16(0) : le32(value));
    tiff += le32(0);
    return tiff;
}

QByteArray CompressedTextPng(int count, int expanded, const char* type)
{
    const QByteArray text(expanded, 'a');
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

MeasuredChild RunMeasuredChild(const QStringList& args, int timeoutMs)
{
    MeasuredChild r;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted()) {
        r.failure = QStringLiteral("the child did not start");
        return r;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        r.failure = QStringLiteral("%1 still busy after %2 s").arg(args.join(QLatin1Char(' '))).arg(timeoutMs / 1000);
        return r;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        r.failure = out + QString::fromUtf8(child.readAllStandardError()).right(2000);
        return r;
    }
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            r.said.insert(line.left(colon), line.mid(colon + 2));
    }
    return r;
}
