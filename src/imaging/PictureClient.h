#pragma once
// The program's reads of pictures from outside. Each routine has the
// signature and the meaning of its namesake in PictureIO.h (or in the
// FreeImage binding): where the picture routines hand their work to workers
// (PictureWorkers::Active, in every process but a worker and one that runs
// them in the process) it asks a picture worker, else it runs PictureIO's
// decoder in the calling process. A failure is noted as PictureIO notes it
// (PictureIO::LastFailure), a worker's unanswered call as PictureWorkers::Call
// notes it.
#include "imaging/PictureIO.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace PictureClient {

bool ReadHeader(const QString& path, QSize& size, QByteArray* format = nullptr);
// (A worker's answer always fills the header's file facts.)
bool ReadHeader(const QString& path, QSize& size, PictureIO::HeaderInfo& info);
bool ReadHeader(const QByteArray& bytes, QSize& size);

PictureIO::Animation ReadAnimation(const QString& path);
QImage DecodeFrame(const QString& path, int frame, int* status = nullptr, int* frames = nullptr);
QImage DecodeFrame(const QByteArray& bytes, int frame, int* status = nullptr, int* frames = nullptr);

bool PassesPreChecks(const QString& path);
bool PassesPreChecks(const QByteArray& bytes);
// kUnreadableJpegBytes when no worker answered.
qint64 JpegDecoderBytes(const QString& path);
// False when no worker answered.
bool IsComplete(const QString& path, const QByteArray& format);

// A picture no worker answered for gets status 10 when it is missing, 3 when
// its worker passed a limit, crashed or none answered, else 13.
QImage Decode(const QString& path, const QSize& target = QSize(), int* status = nullptr);
// A paletted picture keeps its palette (a worker's pictures are otherwise 32-bit).
QImage DecodeAsStored(const QString& path, int* status = nullptr);
QList<QImage> Decode(const QString& path, const QList<QSize>& targets, int* status = nullptr);
QImage DecodeRegion(const QString& path, const QRect& region, int* status = nullptr);
QImage DecodeBytes(const QByteArray& bytes, const QSize& target = QSize(), int* status = nullptr);

bool BytesAreReadable(const QByteArray& bytes, bool decode);
// The file's bytes are read by the worker.
bool FileIsReadable(const QString& path, bool decode);

// The FreeImage binding's load (FreeImageBinding.h), by a worker.
QImage LoadWithFreeImage(const QString& path);
// The FreeImage binding's conversion, its source read by a worker: a BMP by
// DecodeAsStored, any other by LoadWithFreeImage.
bool ConvertWithFreeImage(const QString& source, const QString& target, QWidget* window);

}  // namespace PictureClient
