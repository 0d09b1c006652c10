/*
 * Builds PNG bytes by hand: one function frames a chunk, the others splice such chunks into a real
 * picture or a bare skeleton.
 */
#include "PngChunks.h"

#include "TestEnv.h"

#include <zlib.h>

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    auto be32 = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    return be32(quint32(data.size())) + body + be32(crc);
}

QByteArray PngWithChunks(const QByteArray& before, const QByteArray& after)
{
    QByteArray png = TestEnv::encodedPicture("PNG", 4, 4);
    // The end chunk takes 12 bytes: length 4, type 4, no data, CRC 4.
    png.insert(png.size() - 12, after);   // before the end chunk
    png.insert(8 + 25, before);           // after the signature and the header chunk
    return png;
}

QByteArray ChunkBombPng(const char* type)
{
    const QByteArray ihdr = QByteArray::fromHex("00000001000000010800000000");
    QByteArray bomb = PngChunk(type, QByteArray());
    // The CRC covers type and data but not the length, so it still matches after the length
    // becomes 2147483647.
    bomb.replace(0, 4, QByteArray::fromHex("7fffffff"));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + bomb + PngChunk("IEND", QByteArray());
}
