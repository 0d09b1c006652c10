/*
 * Pulls tag entries out of a TIFF file, or out of the Exif segment of a JPEG, which holds a TIFF
 * block of its own. The entry point picks the container by its first bytes and hands one in-memory
 * block to the directory walker, which calls itself for sub-directories. All of them append to one
 * shared list. Unusable entries are skipped, so a damaged file gives a shorter or empty list.
 */
#include "imaging/ExifReader.h"

#include <QFile>
#include <QSet>

namespace {

class TiffBlock {
public:
    explicit TiffBlock(const QByteArray& data) : m_data(data)
    {
        m_ok = data.size() >= 8 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'));
        m_little = m_ok && data[0] == 'I';
    }
    bool ok() const { return m_ok; }
    // The readers below do no bounds check, so a range must pass here first; the 64-bit sum cannot
    // wrap for 32-bit file offsets.
    bool has(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset + length <= m_data.size(); }
    quint16 u16(qint64 o) const
    {
        const uchar* p = bytes(o);
        return m_little ? quint16(p[0] | p[1] << 8) : quint16(p[0] << 8 | p[1]);
    }
    quint32 u32(qint64 o) const
    {
        const uchar* p = bytes(o);
        return m_little ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24
                        : quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }
    const uchar* bytes(qint64 o) const { return reinterpret_cast<const uchar*>(m_data.constData()) + o; }
    bool little() const { return m_little; }

private:
    QByteArray m_data;
    bool m_ok = false;
    bool m_little = true;
};

int typeSize(int type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

void readIfd(const TiffBlock& t, qint64 offset, QList<PictureProperty>& out, QSet<qint64>& seen, int depth)
{
    // The set of visited offsets ends directory loops; the depth limit bounds nesting.
    if (depth > 3 || seen.contains(offset) || !t.has(offset, 2))
        return;
    seen.insert(offset);
    const int count = t.u16(offset);
    if (count > 1000 || !t.has(offset + 2, qint64(count) * 12))
        return;
    for (int i = 0; i < count; ++i) {
        const qint64 e = offset + 2 + qint64(i) * 12;
        const int tag = t.u16(e), type = t.u16(e + 2);
        const quint32 n = t.u32(e + 4);
        const int size = typeSize(type);
        // Unknown types have no size to step by. The count limit keeps length within 128 MiB, so
        // it fits the int cast below.
        if (size == 0 || n > (1u << 24))
            continue;
        // Values of up to four bytes sit in the entry itself: two 16-bit numbers are inline, three
        // take 6 bytes and are found through an offset.
        const qint64 length = qint64(n) * size;
        const qint64 valueAt = length <= 4 ? e + 8 : qint64(t.u32(e + 8));
        if (!t.has(valueAt, length))
            continue;
        if (tag == 0x8769 || tag == 0x8825) {   // EXIF and GPS sub-directories
            // The sub-directory's tags land in the list where its pointer entry stood; the pointer
            // itself is not listed.
            readIfd(t, t.u32(e + 8), out, seen, depth + 1);
            continue;
        }
        PictureProperty item;
        item.id = tag;
        // Signed bytes and shorts take the unsigned codes, floats and doubles become undefined;
        // the bytes keep their width.
        item.type = type == 6 ? 1 : type == 8 ? 3 : (type == 11 || type == 12) ? 7 : type;
        item.value = QByteArray(reinterpret_cast<const char*>(t.bytes(valueAt)), int(length));
        if (!t.little() && size > 1) {
            // Swap each 2- or 4-byte element (fractions: both halves).
            const int element = (type == 5 || type == 10) ? 4 : (type == 12 ? 8 : size);
            for (qint64 k = 0; k + element <= length; k += element)
                std::reverse(item.value.begin() + k, item.value.begin() + k + element);
        }
        out.append(item);
    }
}

QList<PictureProperty> readTiff(const QByteArray& block)
{
    QList<PictureProperty> out;
    TiffBlock t(block);
    if (!t.ok() || t.u16(2) != 42)
        return out;
    QSet<qint64> seen;
    readIfd(t, t.u32(4), out, seen, 0);
    return out;
}

}  // namespace

QList<PictureProperty> ReadPictureProperties(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(4);
    if (head.size() < 4)
        return {};
    if (head.startsWith("II") || head.startsWith("MM")) {
        f.seek(0);
        return readTiff(f.read(qMin<qint64>(f.size(), 16 * 1024 * 1024)));
    }
    if (uchar(head[0]) != 0xFF || uchar(head[1]) != 0xD8)
        return {};
    qint64 pos = 2;
    while (f.seek(pos)) {
        const QByteArray m = f.read(4);
        if (m.size() < 4 || uchar(m[0]) != 0xFF)
            break;
        const uchar marker = uchar(m[1]);
        const int len = (uchar(m[2]) << 8) | uchar(m[3]);
        if (marker == 0xDA || marker == 0xD9 || len < 2)
            break;
        if (marker == 0xE1 && len > 8) {
            const QByteArray body = f.read(len - 2);
            // Other data can share this marker, so a mismatch moves on to the next segment.
            // Offsets count from after these six bytes, hence the cut.
            if (body.startsWith(QByteArray("Exif\0\0", 6)))
                return readTiff(body.mid(6));
        }
        // The length includes its own two bytes but not the marker: length 16 at position 2 leads
        // to 20.
        pos += 2 + len;
    }
    return {};
}
