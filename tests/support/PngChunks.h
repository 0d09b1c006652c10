#pragma once
// PNG files made by the tests, chunk by chunk.
#include <QByteArray>

// A PNG chunk: its length, type, data and CRC.
QByteArray PngChunk(const char* type, const QByteArray& data);
// A small PNG (as TestEnv::encodedPicture) with `before` inserted after its
// header chunk and `after` after its pixels.
QByteArray PngWithChunks(const QByteArray& before, const QByteArray& after = QByteArray());
// A 57-byte PNG of 1 x 1 pixels whose chunk `type` declares 2 GB and holds
// nothing: the signature, the header chunk, that chunk's length, type and CRC,
// and the end chunk.
QByteArray ChunkBombPng(const char* type);
