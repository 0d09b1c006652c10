#include "imaging/FreeImageBinding.h"

#include "platform/ErrModule.h"
#include "imaging/PictureIO.h"
#include "platform/Paths.h"

#include <FreeImage.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <QTemporaryFile>
#include <QWidget>

#include <cstring>
#include <mutex>

namespace {

// The library's output messages: the last one is kept in FreeImageLastError.
void storeMessage(FREE_IMAGE_FORMAT format, const char* message)
{
    Q_UNUSED(format);
    if (message && *message)
        FreeImageLastError = QString::fromLocal8Bit(message);
}

QByteArray narrow(const QString& path) { return QFile::encodeName(path); }

quint16 be16(const uchar* p) { return quint16(p[0] << 8 | p[1]); }
quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

// Checks the PackBits rows of a Photoshop file's merged image, the row byte
// counts at `pos`: the counts must lie inside the file and no run or literal
// may reach past its row, in the output or in the row's bytes, nor follow
// once the row is full (the library sizes its copies by the run lengths alone).
bool PsdRowsAreSane(QFile& f, qint64 pos, qint64 rows, int countBytes, qint64 rowBytes)
{
    if (!f.seek(pos))
        return false;
    const QByteArray table = f.read(rows * countBytes);
    if (table.size() != rows * countBytes)
        return false;
    const uchar* t = reinterpret_cast<const uchar*>(table.constData());
    qint64 total = 0;
    for (qint64 r = 0; r < rows; ++r)
        total += countBytes == 2 ? be16(t + r * 2) : be32(t + r * 4);
    if (total > f.size() - pos - table.size())
        return false;
    for (qint64 r = 0; r < rows; ++r) {
        const qint64 count = countBytes == 2 ? be16(t + r * 2) : be32(t + r * 4);
        const QByteArray row = f.read(count);
        if (row.size() != count)
            return false;
        const uchar* p = reinterpret_cast<const uchar*>(row.constData());
        qint64 in = 0, out = 0;
        while (in < count) {
            const int code = p[in++];
            if (code < 128) {   // literal of code + 1 bytes
                const int length = code + 1;
                if (in + length > count || out + length > rowBytes)
                    return false;
                in += length;
                out += length;
            } else if (code > 128) {   // one byte repeated 257 - code times
                const int length = 257 - code;
                if (in + 1 > count || out + length > rowBytes)
                    return false;
                in += 1;
                out += length;
            }
        }
    }
    return true;
}

// Checks a Photoshop file's header and section lengths before the library
// sees it: channel count, size, depth and colour mode must be ones the format
// allows and the sections must lie inside the file. With `checkRows`, the
// compressed rows of the merged image are checked too (before decoding).
bool PsdHeaderIsSane(const QString& path, QSize* size, bool checkRows = false)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 fileSize = f.size();
    const QByteArray head = f.read(26);
    if (head.size() < 26)
        return false;
    const uchar* p = reinterpret_cast<const uchar*>(head.constData());
    if (std::memcmp(p, "8BPS", 4) != 0)
        return false;
    const int version = be16(p + 4);
    if (version != 1 && version != 2)
        return false;
    const int channels = be16(p + 12);
    const quint32 height = be32(p + 14), width = be32(p + 18);
    const int depth = be16(p + 22), mode = be16(p + 24);
    const quint32 maxSide = version == 1 ? 30000 : 300000;
    if (channels < 1 || channels > 56 || width < 1 || height < 1 || width > maxSide || height > maxSide)
        return false;
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
        return false;
    int minChannels = 1;
    switch (mode) {
    case 0: if (depth != 1) return false; break;                 // bitmap
    case 1: break;                                               // grayscale
    case 2: if (depth != 8) return false; break;                 // indexed
    case 3: minChannels = 3; break;                              // RGB
    case 4: minChannels = 4; break;                              // CMYK
    case 7: break;                                               // multichannel
    case 8: if (depth != 8) return false; break;                 // duotone
    case 9: minChannels = 3; break;                              // Lab
    default: return false;
    }
    if (channels < minChannels)
        return false;
    if (qint64(width) * height > PictureIO::kMaxPixels)
        return false;
    const qint64 planeBytes = (qint64(width) * depth + 7) / 8 * height;
    if (planeBytes * channels > qint64(PictureIO::kAllocationLimitMb) * 1024 * 1024)
        return false;
    // Colour mode data, image resources, layer and mask information.
    qint64 pos = 26;
    for (int section = 0; section < 3; ++section) {
        const int lengthBytes = (section == 2 && version == 2) ? 8 : 4;
        if (!f.seek(pos))
            return false;
        const QByteArray len = f.read(lengthBytes);
        if (len.size() != lengthBytes)
            return false;
        const uchar* q = reinterpret_cast<const uchar*>(len.constData());
        qint64 length = lengthBytes == 8 ? (qint64(be32(q)) << 32 | be32(q + 4)) : qint64(be32(q));
        if (length < 0 || length > fileSize)
            return false;
        if (section == 0 && mode == 2 && length != 768)
            return false;
        pos += lengthBytes + length;
        if (pos > fileSize)
            return false;
    }
    // Merged image data: a compression method and the data it needs.
    if (!f.seek(pos))
        return false;
    const QByteArray comp = f.read(2);
    if (comp.size() != 2)
        return false;
    const int compression = be16(reinterpret_cast<const uchar*>(comp.constData()));
    const qint64 remaining = fileSize - pos - 2;
    if (compression == 0) {
        if (remaining < planeBytes * channels)
            return false;
    } else if (compression == 1) {
        const int countBytes = version == 1 ? 2 : 4;
        const qint64 rows = qint64(height) * channels;
        if (remaining < rows * countBytes)
            return false;
        if (checkRows && !PsdRowsAreSane(f, pos + 2, rows, countBytes, (qint64(width) * depth + 7) / 8))
            return false;
    } else if (compression != 2 && compression != 3) {
        return false;
    }
    if (size)
        *size = QSize(int(width), int(height));
    return true;
}

// Qt's reader names for a library format, for the formats both read; none
// for the others.
QList<QByteArray> QtFormatsOf(FREE_IMAGE_FORMAT fif)
{
    switch (fif) {
    case FIF_BMP: return {"bmp"};
    case FIF_JPEG: return {"jpeg"};
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW: return {"pbm", "pgm", "ppm"};
    case FIF_PNG: return {"png"};
    case FIF_TARGA: return {"tga"};
    case FIF_TIFF: return {"tiff"};
    case FIF_XBM: return {"xbm"};
    case FIF_XPM: return {"xpm"};
    default: return {};
    }
}

// Picture size from the header, read as the format the library will decode
// it as (a Photoshop file by its own check, the others by Qt's reader for that
// format); invalid when unknown, when the file is incomplete or when no
// check reads that format. The library's own header reading is not trusted:
// it runs the same code as the full load.
QSize HeaderSize(const QString& path, FREE_IMAGE_FORMAT fif)
{
    if (fif == FIF_PSD) {
        QSize size;
        return PsdHeaderIsSane(path, &size, true) ? size : QSize();
    }
    if (!PictureIO::PassesPreChecks(path))
        return QSize();
    for (const QByteArray& format : QtFormatsOf(fif)) {
        QImageReader reader(path, format);
        reader.setDecideFormatFromContent(false);
        reader.setAllocationLimit(PictureIO::kAllocationLimitMb);
        if (!reader.canRead())
            continue;
        const QSize size = PictureIO::StoredSize(reader);
        if (size.isValid() && PictureIO::IsComplete(path, format))
            return size;
    }
    return QSize();
}

// An 8-bit library picture with the palette of an indexed picture.
bool PalettedDib(const QImage& image, FIBITMAP*& dib)
{
    if (dib) {
        FreeImage_Unload(dib);
        dib = nullptr;
    }
    const int w = image.width(), h = image.height();
    FIBITMAP* made = FreeImage_Allocate(w, h, 8, 0, 0, 0);
    if (!made || !FreeImage_GetBits(made)) {
        if (made)
            FreeImage_Unload(made);
        return false;
    }
    RGBQUAD* palette = FreeImage_GetPalette(made);
    const QList<QRgb> colors = image.colorTable();
    for (int i = 0; i < 256 && palette; ++i) {
        const QRgb c = i < colors.size() ? colors.at(i) : qRgb(0, 0, 0);
        palette[i].rgbRed = BYTE(qRed(c));
        palette[i].rgbGreen = BYTE(qGreen(c));
        palette[i].rgbBlue = BYTE(qBlue(c));
        palette[i].rgbReserved = 0;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(FreeImage_GetScanLine(made, h - 1 - y), image.constScanLine(y), size_t(w));
    dib = made;
    return true;
}

bool SizeAllowed(const QSize& size)
{
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= PictureIO::kMaxPixels;
}

// A 24- or 32-bit library picture as a QImage (top row first).
QImage ImageFromDib(FIBITMAP* dib)
{
    if (!dib || !FreeImage_HasPixels(dib) || FreeImage_GetImageType(dib) != FIT_BITMAP)
        return QImage();
    const int bpp = int(FreeImage_GetBPP(dib));
    if (bpp != 24 && bpp != 32)
        return QImage();
    const int w = int(FreeImage_GetWidth(dib)), h = int(FreeImage_GetHeight(dib));
    if (w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, bpp == 24 ? QImage::Format_BGR888 : QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    const int rowBytes = w * bpp / 8;
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), FreeImage_GetScanLine(dib, h - 1 - y), size_t(rowBytes));
    return image;
}

}  // namespace

void InitFreeImage(bool flag)
{
    // The library counts its starts and ends without a lock and frees its
    // format list at the last end: threads that start and end it at the same
    // time free the list twice, or read it while another frees it. It is
    // therefore started once and never ended.
    static std::once_flag started;
    std::call_once(started, [flag] {
        FreeImage_Initialise(flag ? FALSE : TRUE);
        FreeImage_SetOutputMessage(storeMessage);
    });
}

int GetPictureType(const QString& path, int size)
{
    if (QFileInfo(path).suffix().toUpper() == QLatin1String("GIF"))
        return PictureType::Gif;
    // Callers hand the path in lower case: find the file as it is spelled on disk.
    const QString actual = zk::FindCaseInsensitive(path);
    const QFileInfo info(actual);
    if (!info.isFile() || info.size() == 0)
        return PictureType::Unknown;
    InitFreeImage(true);
    return FreeImage_GetFileType(narrow(actual).constData(), size);
}

int FormatCodeFromName(const QString& name)
{
    static const QHash<QString, int> codes = {
        {QStringLiteral("UN"), -1},   {QStringLiteral("BMP"), 0},     {QStringLiteral("ICO"), 1},
        {QStringLiteral("JPEG"), 2},  {QStringLiteral("JPG"), 2},     {QStringLiteral("JNG"), 3},
        {QStringLiteral("KOALA"), 4}, {QStringLiteral("LBM"), 5},     {QStringLiteral("MNG"), 6},
        {QStringLiteral("PBM"), 7},   {QStringLiteral("PBMRAW"), 8},  {QStringLiteral("PCD"), 9},
        {QStringLiteral("PCX"), 10},  {QStringLiteral("PGM"), 11},    {QStringLiteral("PGMRAW"), 12},
        {QStringLiteral("PNG"), 13},  {QStringLiteral("PPM"), 14},    {QStringLiteral("PPMRAW"), 15},
        {QStringLiteral("RAS"), 16},  {QStringLiteral("TGA"), 17},    {QStringLiteral("TIFF"), 18},
        {QStringLiteral("TIF"), 18},  {QStringLiteral("WBMP"), 19},   {QStringLiteral("PSD"), 20},
        {QStringLiteral("CUT"), 21},  {QStringLiteral("IFF"), 22},    {QStringLiteral("XBM"), 23},
        {QStringLiteral("JBG"), 24},  {QStringLiteral("J2K"), 25},    {QStringLiteral("JP2"), 26},
        {QStringLiteral("JPC"), 27},  {QStringLiteral("WMF"), 28},    {QStringLiteral("GIF"), 29},
    };
    return codes.value(name.toUpper(), 0);
}

bool FreeImage_BMP_From_DIB(FIBITMAP* dib, QImage& bitmap)
{
    FreeImageLastError.clear();
    bitmap = QImage();
    if (!dib) {
        FreeImageLastError = QStringLiteral("[FreeImage_BMP_From_DIB] No DIB specified to convert");
        return false;
    }
    if (!FreeImage_GetInfoHeader(dib)) {
        FreeImageLastError = QStringLiteral("[FreeImage_BMP_From_DIB] FreeImage_GetInfoHeader failed to get the DIB header");
        return false;
    }
    if (!FreeImage_GetInfo(dib)) {
        FreeImageLastError = QStringLiteral("[FreeImage_BMP_From_DIB] FreeImage_GetInfo failed to get the DIB info");
        return false;
    }
    if (!FreeImage_GetBits(dib)) {
        FreeImageLastError = QStringLiteral("[FreeImage_BMP_From_DIB] FreeImage_GetBits failed to get the DIB's bits");
        return false;
    }
    FIBITMAP* rgb = FreeImage_ConvertTo32Bits(dib);
    bitmap = ImageFromDib(rgb);
    if (rgb)
        FreeImage_Unload(rgb);
    if (bitmap.isNull()) {
        FreeImageLastError = QStringLiteral("[FreeImage_BMP_From_DIB] CreateDIBitmap failed to create the BITMAP from the DIB reporting error code 0");
        return false;
    }
    return true;
}

bool FreeImage_DIB_From_BMP(const QImage& bitmap, FIBITMAP*& dib)
{
    FreeImageLastError.clear();
    if (dib) {
        FreeImage_Unload(dib);
        dib = nullptr;
    }
    if (bitmap.isNull()) {
        FreeImageLastError = QStringLiteral("[FreeImage_DIB_From_BMP] No bitmap specified to convert");
        return false;
    }
    const int w = bitmap.width(), h = bitmap.height();
    FIBITMAP* made = FreeImage_Allocate(w, h, 32, 0, 0, 0);
    if (!made) {
        FreeImageLastError = QStringLiteral("[FreeImage_DIB_From_BMP] FreeImage_Allocate failed to create a DIB to work with");
        return false;
    }
    if (!FreeImage_GetBits(made)) {
        FreeImageLastError = QStringLiteral("[FreeImage_DIB_From_BMP] FreeImage_GetBits failed to get the DIB bits");
        FreeImage_Unload(made);
        return false;
    }
    const QImage argb = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(FreeImage_GetScanLine(made, h - 1 - y), argb.constScanLine(y), size_t(w) * 4);
    dib = made;
    return true;
}

int FreeImage_GetBitmapWidth(const QImage& bitmap)
{
    FreeImageLastError.clear();
    if (bitmap.isNull()) {
        FreeImageLastError = QStringLiteral("[FreeImage_GetBitmapWidth] No bitmap specified to get the info for");
        return 0;
    }
    return bitmap.width();
}

int FreeImage_GetBitmapHeight(const QImage& bitmap)
{
    FreeImageLastError.clear();
    if (bitmap.isNull()) {
        FreeImageLastError = QStringLiteral("[FreeImage_GetBitmapHeight] No bitmap specified to get the info for");
        return 0;
    }
    return bitmap.height();
}

bool FreeImage_RenderDIB(FIBITMAP* dib, QWidget*, int, int, int width, int height)
{
    FreeImageLastError.clear();
    if (!dib) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderDIB] No DIB specified to render");
        return false;
    }
    if (width <= 0 && FreeImage_GetWidth(dib) == 0) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderDIB] Could not get the bitmap's width");
        return false;
    }
    if (height <= 0 && FreeImage_GetHeight(dib) == 0) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderDIB] Could not get the bitmap's height");
        return false;
    }
    if (!FreeImage_GetBits(dib)) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderDIB] Could not get the DIB's bits");
        return false;
    }
    if (!FreeImage_GetInfo(dib)) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderDIB] Could not get the DIB's information");
        return false;
    }
    return true;
}

bool FreeImage_RenderBitmap(const QImage& bitmap, QWidget*, int, int, int width, int height)
{
    FreeImageLastError.clear();
    if (bitmap.isNull()) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderBitmap] No bitmap specified to render");
        return false;
    }
    if (width <= 0 && bitmap.width() <= 0) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderBitmap] Could not get bitmap's width");
        return false;
    }
    if (height <= 0 && bitmap.height() <= 0) {
        FreeImageLastError = QStringLiteral("[FreeImage_RenderBitmap] Could not get bitmap's height");
        return false;
    }
    return true;
}

namespace {

// The JPEG file without its metadata segments (APP1 to APP15 but APP14, and
// comments): the library's EXIF reader walks directory entries past the end of
// its segment on a bad entry count, and nothing here reads the metadata it
// gathers. JFIF, Adobe, tables, frame and scan data are kept as they are.
// Empty when the markers before the scan do not hold together, and for a file
// above the allocation limit (it is read whole).
QByteArray JpegWithoutMetadata(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > qint64(PictureIO::kAllocationLimitMb) * 1024 * 1024)
        return QByteArray();
    const QByteArray data = f.readAll();
    const qsizetype n = data.size();
    const uchar* p = reinterpret_cast<const uchar*>(data.constData());
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return QByteArray();
    QByteArray out;
    out.reserve(n);
    out.append(data.constData(), 2);
    qsizetype pos = 2;
    while (pos < n) {
        // Bytes between segments are skipped, as the decoder skips them.
        if (p[pos] != 0xFF) {
            ++pos;
            continue;
        }
        while (pos < n && p[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return QByteArray();
        const uchar marker = p[pos++];
        if (marker == 0x00)
            continue;
        const qsizetype start = pos - 2;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            out.append(data.constData() + start, 2);
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {   // end, or the scan and all after it
            out.append(data.constData() + start, n - start);
            return out;
        }
        if (pos + 2 > n)
            return QByteArray();
        const qsizetype length = be16(p + pos);
        const bool metadata = (marker >= 0xE1 && marker <= 0xEF && marker != 0xEE) || marker == 0xFE;
        if (length < 2 && ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) {
            // Passed over after its length bytes, as the decoder passes it over.
            if (!metadata)
                out.append(data.constData() + start, 4);
            pos += 2;
            continue;
        }
        if (length < 2 || pos + length > n)
            return QByteArray();
        if (!metadata)
            out.append(data.constData() + start, 2 + length);
        pos += length;
    }
    return QByteArray();
}

// Loads `path` of library format `fif` after checking its size; null on failure.
FIBITMAP* LoadChecked(const QString& path, FREE_IMAGE_FORMAT fif)
{
    const QSize size = HeaderSize(path, fif);
    if (!SizeAllowed(size)) {
        PictureIO::NoteFailure(QFileInfo::exists(path) ? PictureIO::Failure::Unreadable : PictureIO::Failure::Missing);
        return nullptr;
    }
    // The library's bitmap (up to 64 bits a pixel), its 24-bit copy and the
    // picture handed over; a JPEG decoder's coefficients of the whole picture besides.
    const qint64 pixels = qint64(size.width()) * size.height();
    qint64 peak = fif == FIF_PSD ? PsdLoadPeakBytes(path) : pixels * (8 + 3 + 3);
    if (fif == FIF_JPEG)
        peak += PictureIO::JpegDecoderBytes(path);
    if (peak > PictureIO::kDecodeBudgetBytes) {
        PictureIO::NoteFailure(PictureIO::Failure::TooLarge);
        return nullptr;
    }
    if (fif == FIF_JPEG) {
        QByteArray jpeg = JpegWithoutMetadata(path);
        if (jpeg.isEmpty())
            return nullptr;
        FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(jpeg.data()), DWORD(jpeg.size()));
        if (!memory)
            return nullptr;
        FIBITMAP* dib = FreeImage_LoadFromMemory(FIF_JPEG, memory, 0);
        FreeImage_CloseMemory(memory);
        return dib;
    }
    return FreeImage_Load(fif, narrow(path).constData(), 0);
}

}  // namespace

// The memory the library takes to load a Photoshop picture and hand it over
// as a 24-bit picture: the raw channel data, its own bitmap, the 24-bit
// conversion and the screen copy. 0 when the file is no Photoshop picture.
// The header's fields are checked before they are multiplied: a header with
// a count, size or depth the format does not allow claims more than any
// decode may take (one byte past the budget), so that it is refused as too
// large; within the format's bounds the products fit easily.
qint64 PsdLoadPeakBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(26);
    if (head.size() < 26 || !head.startsWith("8BPS"))
        return 0;
    const uchar* p = reinterpret_cast<const uchar*>(head.constData());
    const int version = be16(p + 4);
    const qint64 channels = be16(p + 12), height = be32(p + 14), width = be32(p + 18), depth = be16(p + 22);
    const qint64 maxSide = version == 2 ? 300000 : 30000;
    if ((version != 1 && version != 2) || channels < 1 || channels > 56 || width < 1 || height < 1
        || width > maxSide || height > maxSide || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
        return PictureIO::kDecodeBudgetBytes + 1;
    const qint64 pixels = width * height;
    const qint64 raw = (width * depth + 7) / 8 * height * channels;
    const qint64 bitmap = pixels * qMin<qint64>(channels, 4) * qMax<qint64>(depth, 8) / 8;
    return raw + bitmap + pixels * 3 + pixels * 4;
}

bool ReadPsdHeader(const QString& path, QSize& size)
{
    return PsdHeaderIsSane(zk::FindCaseInsensitive(path), &size);
}

QImage LoadWithFreeImage(const QString& path)
{
    const QString actual = zk::FindCaseInsensitive(path);
    const int code = GetPictureType(actual);
    if (code < 0 || code > 23)
        return QImage();
    return LoadWithFreeImageAs(actual, code);
}

QImage LoadWithFreeImageAs(const QString& actual, int code)
{
    if (code < 0 || code > 23)
        return QImage();
    InitFreeImage(true);
    FIBITMAP* loaded = LoadChecked(actual, FREE_IMAGE_FORMAT(code));
    if (!loaded)
        return QImage();
    QImage image;
    if (FreeImage_HasPixels(loaded)) {
        FIBITMAP* rgb = FreeImage_ConvertTo24Bits(loaded);
        image = ImageFromDib(rgb);
        if (rgb)
            FreeImage_Unload(rgb);
    }
    FreeImage_Unload(loaded);
    return image;
}

bool ConvertWithFreeImage(const QString& source, const QString& target, QWidget* window, const ConversionRead& read)
{
    FIBITMAP* loaded = nullptr;
    FIBITMAP* converted = nullptr;
    try {
        int targetCode = FormatCodeFromName(QFileInfo(target).suffix());
        if (targetCode == -1)
            targetCode = 0;
        const QString actual = zk::FindCaseInsensitive(source);
        const int sourceCode = GetPictureType(actual);
        if (sourceCode == -1)
            return false;
        static const QList<int> writable = {0, 2, 7, 8, 11, 12, 13, 14, 15, 18};
        if (!writable.contains(targetCode) || sourceCode < 0 || sourceCode > 23)
            return false;

        // The picture is read by `read`; its pixels come as a 24-bit (or
        // 32-bit) picture that the library writes, a BMP's as it is stored (a
        // paletted one keeps its palette).
        const QImage picture = read(actual, sourceCode);
        const bool paletted = picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono
                              || picture.format() == QImage::Format_MonoLSB;
        const bool made = sourceCode == 0 && paletted
                              ? PalettedDib(picture.convertToFormat(QImage::Format_Indexed8), loaded)
                              : FreeImage_DIB_From_BMP(picture, loaded);
        if (picture.isNull() || !made || !loaded || !FreeImage_HasPixels(loaded)) {
            if (loaded)
                FreeImage_Unload(loaded);
            return false;
        }
        // The picture must survive the trip through a screen bitmap.
        QImage screen;
        bool ok = FreeImage_BMP_From_DIB(loaded, screen);
        FreeImage_RenderBitmap(screen, window, 0, 0, 0, 0);
        FIBITMAP* copy = nullptr;
        ok = ok && FreeImage_DIB_From_BMP(screen, copy);
        FreeImage_RenderDIB(copy, window, 0, 0, 0, 0);
        if (copy)
            FreeImage_Unload(copy);
        if (ok)
            converted = sourceCode == 0 && FreeImage_GetBPP(loaded) == 8 ? loaded : FreeImage_ConvertTo24Bits(loaded);

        bool saved = false;
        if (converted) {
            // Write beside the target under a temporary name, then put it in place.
            const QFileInfo info(target);
            if (!info.isDir() && PictureIO::EnsureFolder(info.absolutePath())) {
                QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.zkconvert-XXXXXX"));
                temp.setAutoRemove(true);
                if (temp.open()) {
                    const QString tempPath = temp.fileName();
                    temp.close();
                    const int flags = targetCode == 2 ? 100 : 0;
                    if (FreeImage_Save(FREE_IMAGE_FORMAT(targetCode), converted, narrow(tempPath).constData(), flags)) {
                        if (QFileInfo::exists(target))
                            QFile::remove(target);
                        saved = QFile::rename(tempPath, target);
                    }
                }
            }
        }
        if (converted && converted != loaded)
            FreeImage_Unload(converted);
        FreeImage_Unload(loaded);
        return saved;
    } catch (...) {
        if (converted && converted != loaded)
            FreeImage_Unload(converted);
        if (loaded)
            FreeImage_Unload(loaded);
        ReportError(QString(), false);
        return false;
    }
}
