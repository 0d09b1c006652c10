#pragma once
// The FreeImage binding: a picture file's type from its content, format codes
// by name, and conversion of a picture FreeImage reads (PSD above all) into a
// file of the format named by the target's extension.
#include <QImage>
#include <QString>

#include <functional>

class QWidget;
struct FIBITMAP;

// Picture type codes of GetPictureType.
namespace PictureType {
constexpr int Unknown = -1;
constexpr int Bmp = 0;
constexpr int Jpeg = 2;
constexpr int Gif = 12;   // every path whose extension is "gif", decided without reading it
constexpr int Png = 13;
constexpr int Tiff = 18;
constexpr int Psd = 20;
}  // namespace PictureType

// The last message of the binding on this thread (the library's own messages
// and the failed steps of the screen-bitmap routines); the picture threads
// keep their own. Nothing shows it.
inline thread_local QString FreeImageLastError;

// Initialises the library (flag true: FreeImage_Initialise(0)) and installs
// the message callback, once for the process: the library stays initialised
// until the process ends. Any thread may call it.
void InitFreeImage(bool flag);

// Format code of the file at `path` (callers pass it in lower case, size 16):
// 12 for a ".gif" extension without reading the file, else the library's code
// from the content; -1 when unknown (also for a folder or a missing file).
int GetPictureType(const QString& path, int size = 16);

// Format code by name ("JPG" and "JPEG" 2, "TIF" 18, "UN" -1, ...); 0 for a name not in the table.
int FormatCodeFromName(const QString& name);

// What a conversion reads its source with: the picture of the file `actual`
// (its name as found on disk) of the library's format `sourceCode` (0: a BMP,
// wanted as it is stored, a paletted one with its palette), checked as
// LoadWithFreeImage checks it; null when it cannot be read.
using ConversionRead = std::function<QImage(const QString& actual, int sourceCode)>;
// Converts `source` into `target` in the format of the target's extension
// (BMP, JPEG (quality 100), PBM, PGM, PNG, PPM, TIFF; an unknown extension
// gives a BMP under that name), the source read by `read`
// (PictureClient::ConvertWithFreeImage has a picture worker read it). True
// when the target was written.
bool ConvertWithFreeImage(const QString& source, const QString& target, QWidget* window, const ConversionRead& read);

// Screen-bitmap routines: a "screen bitmap" here is a QImage.
bool FreeImage_BMP_From_DIB(FIBITMAP* dib, QImage& bitmap);
bool FreeImage_DIB_From_BMP(const QImage& bitmap, FIBITMAP*& dib);
int FreeImage_GetBitmapWidth(const QImage& bitmap);
int FreeImage_GetBitmapHeight(const QImage& bitmap);
bool FreeImage_RenderDIB(FIBITMAP* dib, QWidget* device, int x, int y, int width, int height);
bool FreeImage_RenderBitmap(const QImage& bitmap, QWidget* device, int x, int y, int width, int height);

// Size of a Photoshop picture from its header, after checking the header and
// section lengths (channel count, depth, colour mode, sizes within the file).
bool ReadPsdHeader(const QString& path, QSize& size);

// The memory the library takes to load a Photoshop picture and hand it over
// as a 24-bit picture; 0 when the file is no Photoshop picture, more than
// PictureIO::kDecodeBudgetBytes for a header whose counts, size or depth the
// format does not allow.
qint64 PsdLoadPeakBytes(const QString& path);

// Loads any picture that FreeImage reads (PSD included) as a 24-bit QImage,
// after checking its header against the pixel limit, in this process (the
// program asks a worker through PictureClient::LoadWithFreeImage). The header
// is read as the format FreeImage decodes the file as: a Photoshop file by
// its own check (compressed rows included), the others by Qt's reader of that
// format, so a format that neither reads is refused. Null image on failure.
QImage LoadWithFreeImage(const QString& path);
// LoadWithFreeImage of the file at `path` (no letter-case search) as the
// library's format `code`, in this process (the picture worker's side).
QImage LoadWithFreeImageAs(const QString& path, int code);
