#pragma once
// Pictures made to cost a reader far more than their size: small files a
// decoder spends minutes or gigabytes on.
#include <QByteArray>

// A grey progressive JPEG of width x height pixels (multiples of 8) with
// `scans` scans: its DC scan, then the same AC scan over and over, each an
// end-of-band run over every block. A decoder goes through the whole picture
// once for every scan. With few scans it is an ordinary progressive JPEG of a
// mid-grey picture.
QByteArray ManyScanJpeg(int width, int height, int scans);

// A grey TIFF of width x height pixels whose one strip is the JPEG `jpeg`
// (compression 7, as the TIFF readers decode JPEG data), in little-endian or
// big-endian byte order.
QByteArray JpegInTiff(const QByteArray& jpeg, int width, int height, bool bigEndian = false);

// A small PNG (PngWithChunks) with `count` compressed text chunks of `type`
// ("zTXt" or "iTXt"), each expanding to `expanded` bytes of text.
QByteArray CompressedTextPng(int count, int expanded, const char* type = "zTXt");
