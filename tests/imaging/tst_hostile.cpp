// Hostile input: every picture routine gives its failure result (false, 0 or
// "") for broken files, leaves no half-written output and stays within bounded
// memory for pictures that claim to be huge.
#include "CraftedPictures.h"
#include "PictureFixtures.h"
#include "PngChunks.h"
#include "core/SharedState.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/ImageProperties.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PicturePipeline.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/cBitmap.h"
#include "imaging/cGDIP.h"
#include "imaging/cThumbnailGenerator.h"
#include "platform/IconStore.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <sys/resource.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray be16(quint16 v)
{
    QByteArray b(2, 0);
    qToBigEndian(v, b.data());
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data) { return PngChunk(type, data); }

// Small files whose headers claim a picture of 30,000 x 30,000 pixels.
QByteArray hugePng()
{
    QByteArray ihdr = be32(30000) + be32(30000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", QByteArray(64, 0)) +
           pngChunk("IEND", QByteArray());
}
QByteArray hugeBmp()
{
    QByteArray info = le32(40) + le32(30000) + le32(30000) + le16(1) + le16(24) + le32(0) + le32(0) + le32(2835) +
                      le32(2835) + le32(0) + le32(0);
    return QByteArray("BM") + le32(54 + 64) + le32(0) + le32(54) + info + QByteArray(64, '\x7f');
}
QByteArray hugeJpeg()
{
    QByteArray sof = QByteArray("\xFF\xC0", 2) + be16(17) + QByteArray("\x08", 1) + be16(30000) + be16(30000) +
                     QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return QByteArray("\xFF\xD8", 2) + sof + QByteArray("\xFF\xDA", 2) + be16(12) +
           QByteArray("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10) + QByteArray(256, '\x55') +
           QByteArray("\xFF\xD9", 2);
}
QByteArray hugeGif()
{
    return QByteArray("GIF89a") + le16(30000) + le16(30000) + QByteArray("\x00\x00\x00", 3) + QByteArray(",") +
           le16(0) + le16(0) + le16(30000) + le16(30000) + QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
}
QByteArray hugeTiff()
{
    QByteArray ifd = le16(6);
    auto entry = [](quint16 tag, quint16 type, quint32 count, quint32 value) {
        return le16(tag) + le16(type) + le32(count) + le32(value);
    };
    ifd += entry(256, 4, 1, 30000) + entry(257, 4, 1, 30000) + entry(258, 3, 1, 8) + entry(262, 3, 1, 1) +
           entry(273, 4, 1, 8 + 2 + 6 * 12 + 4) + entry(279, 4, 1, 900000000) + le32(0);
    return QByteArray("II*\0", 4) + le32(8) + ifd + QByteArray(64, 0);
}
// A 320 x 240 TIFF of one JPEG strip (`jpeg`) with a JPEG tables tag of
// `tablesBytes` bytes (the start of a tables stream, then zeros) after it.
QByteArray jpegTablesTiff(const QByteArray& jpeg, quint32 tablesBytes)
{
    auto entry = [](quint16 tag, quint16 type, quint32 count, quint32 value) {
        return le16(tag) + le16(type) + le32(count) + le32(value);
    };
    const quint32 strip = 8 + 2 + 10 * 12 + 4;
    const quint32 tables = strip + quint32(jpeg.size());
    QByteArray ifd = le16(10);
    ifd += entry(256, 4, 1, 320) + entry(257, 4, 1, 240) + entry(258, 3, 1, 8) + entry(259, 3, 1, 7) +
           entry(262, 3, 1, 6) + entry(273, 4, 1, strip) + entry(277, 3, 1, 3) + entry(278, 4, 1, 240) +
           entry(279, 4, 1, quint32(jpeg.size())) + entry(347, 7, tablesBytes, tables) + le32(0);
    return QByteArray("II*\0", 4) + le32(8) + ifd + jpeg + QByteArray("\xFF\xD8", 2) +
           QByteArray(qsizetype(tablesBytes) - 2, '\0');
}
QByteArray psd(int channels, quint32 height, quint32 width, int depth, int mode, int dataBytes)
{
    return QByteArray("8BPS") + be16(1) + QByteArray(6, 0) + be16(quint16(channels)) + be32(height) + be32(width) +
           be16(quint16(depth)) + be16(quint16(mode)) + be32(0) + be32(0) + be32(0) + be16(0) +
           QByteArray(dataBytes, '\x40');
}

// A PNG with `chunks` compressed text chunks, each expanding to 1 MB.
QByteArray expandingTextPng(int chunks)
{
    const QByteArray text = qCompress(QByteArray(1 << 20, 'a'), 9).mid(4);   // the zlib stream alone
    QByteArray all;
    for (int i = 0; i < chunks; ++i)
        all += pngChunk("zTXt", "Comment" + QByteArray::number(i) + QByteArray(2, '\0') + text);
    return PngWithChunks(all);
}

// A photo-like JPEG written by libjpeg itself: a colour gradient under
// grain, of 1, 3 or 4 (CMYK) components, progressive or sequential, with a
// restart marker after every `restartRows` rows of MCUs (0: none).
QByteArray libjpegPhoto(int width, int height, int components, bool progressive, int restartRows)
{
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.restart_in_rows = restartRows;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    QRandomGenerator grain(11);
    std::vector<JSAMPLE> row(size_t(width) * components);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                row[size_t(x) * components + c] = JSAMPLE((x * (c + 1) + y * (3 - c % 3) + int(grain.bounded(24))) & 255);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// What a JPEG's decoder holds besides its picture, from libjpeg's own
// reading of the frame (its memory source, the segments kept as the image
// reader keeps them): per component a few rows of blocks, the whole
// picture's coefficients where it is not decoded line by line, and each
// kept segment with its list entry. -1 when libjpeg refuses the header.
qint64 libjpegDecoderBytes(const QByteArray& bytes)
{
    struct Failed {
        jpeg_error_mgr mgr;
        jmp_buf jump;
    } err;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr i) { longjmp(reinterpret_cast<Failed*>(i->err)->jump, 1); };
    err.mgr.output_message = [](j_common_ptr) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    for (int marker : {int(JPEG_COM), JPEG_APP0 + 1, JPEG_APP0 + 2})
        jpeg_save_markers(&info, marker, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    qint64 total = 0;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
        // The reader's decoder keeps each, and copies a comment six times
        // over at the peak, a profile or metadata three times.
        total += qint64(sizeof(jpeg_marker_struct)) + 32 + m->original_length * (m->marker == JPEG_COM ? 6 : 3);
    const bool whole = info.progressive_mode || info.comps_in_scan < info.num_components;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& k = info.comp_info[c];
        total += qint64(k.width_in_blocks) * 8 * k.v_samp_factor * 8 * 4;
        if (whole)
            total += qint64((k.width_in_blocks + k.h_samp_factor - 1) / k.h_samp_factor * k.h_samp_factor)
                     * ((k.height_in_blocks + k.v_samp_factor - 1) / k.v_samp_factor * k.v_samp_factor) * 128;
    }
    jpeg_destroy_decompress(&info);
    return total;
}

// `jpeg` with `stray` bytes after its first segment.
QByteArray withStrayBytes(QByteArray jpeg, int stray)
{
    return jpeg.insert(4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])), QByteArray(stray, '\x5a'));
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void brokenFiles_data();
    void brokenFiles();
    void ancillaryChunksWithinTheLimit_data();
    void ancillaryChunksWithinTheLimit();
    void lyingExtensions_data();
    void lyingExtensions();
    void randomDamageLeavesNoHalfFile();
    void oneDecodeForSeveralSizes_data();
    void oneDecodeForSeveralSizes();
    void copyKeepsOrRefuses_data();
    void copyKeepsOrRefuses();
    void jpegScanLimit_data();
    void jpegScanLimit();
    void jpegInTiffLimit_data();
    void psdEstimate_data();
    void psdEstimate();
    void jpegInTiffLimit();
    void jpegInTiffFailsClosed_data();
    void jpegInTiffFailsClosed();
    void decodeEstimateFromHeader_data();
    void decodeEstimateFromHeader();
    void jpegHeaderAsTheReaderReadsIt_data();
    void jpegHeaderAsTheReaderReadsIt();
    void bmpRowsInTheFile_data();
    void bmpRowsInTheFile();
    void jpegFrameWhereverItLies_data();
    void jpegFrameWhereverItLies();
    void jpegEstimateAsLibjpegReadsIt_data();
    void jpegEstimateAsLibjpegReadsIt();
    void topDownBmpDecoded();

private:
    // Runs every routine on `path`; each must fail and write nothing.
    void expectFailureEverywhere(const QString& path);
    std::unique_ptr<TestEnv> m_env;
    QString m_out;
};

void TestHostile::init()
{
    m_env = std::make_unique<TestEnv>(false);
    UseWorkFolder(*m_env);
    m_out = QDir(m_env->drive()).filePath(QStringLiteral("out"));
    QDir().mkpath(m_out);
    KeepJpgOriginal = KeepGifOriginal = false;
    ResizeJpg = ResizeGif = true;
}

void TestHostile::brokenFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QStringList fixtures = {QStringLiteral("photo.jpg"), QStringLiteral("logo.png"), QStringLiteral("drawing.gif"),
                                  QStringLiteral("picture.bmp"), QStringLiteral("picture.tif"),
                                  QStringLiteral("layered.psd"), QStringLiteral("picture.dib")};
    for (const QString& f : fixtures) {
        const QByteArray good = readAll(Picture(f));
        const QByteArray tag = f.toLatin1();
        QTest::newRow(tag + " zero bytes") << f << QByteArray();
        QTest::newRow(tag + " cut in its header") << f << good.left(20);
        QTest::newRow(tag + " cut in half") << f << good.left(good.size() / 2);
        QTest::newRow(tag + " cut before its end") << f << good.left(good.size() - 8);
        QByteArray damaged = good;
        for (int i = 4; i < 20 && i < damaged.size(); ++i)
            damaged[i] = char(damaged[i] ^ 0xA5);
        QTest::newRow(tag + " damaged header") << f << damaged;
    }
    QTest::newRow("png 30000x30000") << "huge.png" << hugePng();
    QTest::newRow("bmp 30000x30000") << "huge.bmp" << hugeBmp();
    QTest::newRow("jpeg 30000x30000") << "huge.jpg" << hugeJpeg();
    QTest::newRow("gif 30000x30000") << "huge.gif" << hugeGif();
    QTest::newRow("tiff 30000x30000") << "huge.tif" << hugeTiff();
    QTest::newRow("psd 30000x30000") << "huge.psd" << psd(3, 30000, 30000, 8, 3, 64);
    // Ancillary chunks that declare 2 GB in a file of 57 bytes, and text
    // that expands past the limit from a small file.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "sCAL", "pCAL", "iCCP", "juNk"})
        QTest::newRow(QByteArray("png declaring a huge ") + type + " chunk") << "bomb.png" << ChunkBombPng(type);
    QTest::newRow("png whose compressed text expands past the limit") << "ztxt.png" << expandingTextPng(200);
    QTest::newRow("jpeg of 20000 scans") << "scans.jpg" << ManyScanJpeg(1024, 1024, 20000);
    QTest::newRow("psd rgb with one channel") << "odd1.psd" << psd(1, 10, 10, 8, 3, 100);
    QTest::newRow("psd with no channel") << "odd0.psd" << psd(0, 10, 10, 8, 3, 0);
    QTest::newRow("psd with 57 channels") << "odd57.psd" << psd(57, 10, 10, 8, 7, 5700);
    QTest::newRow("psd of depth 7") << "depth7.psd" << psd(3, 10, 10, 7, 3, 300);
    QTest::newRow("psd with too little data") << "short.psd" << psd(5, 10, 10, 8, 4, 100);
    QTest::newRow("psd cmyk with two channels") << "cmyk2.psd" << psd(2, 10, 10, 8, 4, 200);
    QTest::newRow("text named jpg") << "text.jpg" << QByteArray("hello, this is no picture");
    QTest::newRow("text named png") << "text.png" << QByteArray("hello, this is no picture");
    QTest::newRow("text named gif") << "text.gif" << QByteArray("hello, this is no picture");
    QTest::newRow("text named psd") << "text.psd" << QByteArray("8BPS and then nothing");
    QTest::newRow("folder named jpg") << "folder.jpg" << QByteArray("<folder>");
    QTest::newRow("folder named gif") << "folder.gif" << QByteArray("<folder>");
    QTest::newRow("folder named psd") << "folder.psd" << QByteArray("<folder>");
}

void TestHostile::brokenFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QString path;
    if (bytes == "<folder>") {
        path = QDir(m_env->drive()).filePath(QStringLiteral("in/") + name);
        QDir().mkpath(path);
    } else {
        path = m_env->writeFile(QStringLiteral("in/") + name, bytes);
    }
    expectFailureEverywhere(path);
    QVERIFY2(peakMegabytes() < 600, qPrintable(QStringLiteral("peak %1 MB").arg(peakMegabytes())));
}

void TestHostile::expectFailureEverywhere(const QString& path)
{
    cGDIP gdip;
    const QString target = QDir(m_out).filePath(QStringLiteral("P1.jpg"));
    MeasuredPictureHeight = 7;
    QVERIFY(!MeasurePicture(path, &gdip, nullptr));
    QVERIFY(!ImportProductPicture(path, target, &gdip, nullptr));
    QVERIFY(!CopyResizedPicture(path, target, &gdip, true, 105, 105, true, nullptr));
    QVERIFY(!CopyResizedPicture(path, target, &gdip, false, 105, 105, false, nullptr));
    QVERIFY(!MakeSlideshowPicture(&gdip, path, target, true, 300, 300, true, nullptr));
    QCOMPARE(MakePreviewPicture(&gdip, path, 180, 180, nullptr), QString());
    QVERIFY(!PictureClient::ConvertWithFreeImage(path, QDir(m_out).filePath(QStringLiteral("c.bmp")), nullptr));
    QVERIFY(!ResizeToBmp(path, QDir(m_out).filePath(QStringLiteral("r.bmp")), &gdip, true, 100, 100, nullptr));
    zk::IconStore list;
    QVERIFY(!AddThumbnailToImageList(path, QStringLiteral("id"), 105, 105, &gdip, nullptr, list));
    QCOMPARE(list.count(), 0);
    ImageProperties properties;
    QVERIFY(!properties.OpenImage(path));
    cBitmap bitmap;
    QVERIFY(bitmap.LoadFromFile(path) != 0);
    QCOMPARE(bitmap.Width(), 0);
    int w = -1, h = -1;
    QVERIFY(!GetPictureSize(w, h, path));
    QVERIFY(PictureClient::Decode(path, QList<QSize>{QSize(60, 40), QSize(12, 8)}).isEmpty());
    QVERIFY(PictureClient::DecodeRegion(path, QRect(0, 0, 16, 16)).isNull());
    QVERIFY(PictureClient::DecodeBytes(readAll(path)).isNull());
    QVERIFY(PictureClient::LoadWithFreeImage(path).isNull());
    // Nothing written, not even a temporary file; no work files left.
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden | QDir::System).join(QLatin1Char(',')), QString());
    QCOMPARE(QDir(WorkFolderPath).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(',')), QString());
}

void TestHostile::ancillaryChunksWithinTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    // What the encoder's own chunks already hold counts too.
    const qint64 limit = PictureIO::kMaxAncillaryBytes - PictureIO::AncillaryBytes(PngWithChunks({}));
    auto text = [](qint64 bytes) { return pngChunk("tEXt", "Comment" + QByteArray(1, '\0') + QByteArray(bytes - 8, 'a')); };
    // A chunk counts with its 12 bytes of length, type and CRC.
    QTest::newRow("small texts and a profile")
        << PngWithChunks(text(100) + pngChunk("iCCP", "icc" + QByteArray(2, '\0') + qCompress(QByteArray(3000, 'p')).mid(4)),
                                  text(200))
        << true;
    QTest::newRow("text up to the limit") << PngWithChunks(text(limit - 12)) << true;
    QTest::newRow("text one byte over the limit") << PngWithChunks(text(limit - 11)) << false;
    QTest::newRow("texts adding up past the limit")
        << PngWithChunks(text(limit / 2), text(limit / 2)) << false;
    QTest::newRow("compressed text within the limit") << expandingTextPng(4) << true;
    QTest::newRow("compressed text past the limit") << expandingTextPng(8) << false;
    QTest::newRow("huge chunk after the pixels")
        << PngWithChunks(QByteArray(), ChunkBombPng("tEXt").mid(33, 12)) << false;
}

void TestHostile::ancillaryChunksWithinTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString path = m_env->writeFile(QStringLiteral("in/chunks.png"), bytes);
    PictureIO::ClearFailure();
    QCOMPARE(PictureIsReadable(path), readable);
    QCOMPARE(PictureIO::LastFailure() == PictureIO::Failure::TooLarge, !readable);
    cGDIP gdip;
    QCOMPARE(MeasurePicture(path, &gdip, nullptr), readable);
    QCOMPARE(ImportProductPicture(path, QDir(m_out).filePath(QStringLiteral("P1.jpg")), &gdip, nullptr), readable);
}

void TestHostile::lyingExtensions_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");
    QTest::newRow("png named jpg") << "logo.png" << "a.jpg";
    QTest::newRow("jpeg named png") << "photo.jpg" << "b.png";
    QTest::newRow("jpeg named gif") << "photo.jpg" << "c.gif";
    QTest::newRow("psd named jpg") << "layered.psd" << "d.jpg";
    QTest::newRow("tiff named bmp") << "picture.tif" << "e.bmp";
    QTest::newRow("bmp named tif") << "picture.bmp" << "f.tif";
}

void TestHostile::lyingExtensions()
{
    // A file whose extension lies is read by its content.
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    const QString path = CopyFixture(*m_env, fixture, QStringLiteral("in/") + name);
    const QString target = QDir(m_out).filePath(QStringLiteral("P1.jpg"));
    QVERIFY(MeasurePicture(path, nullptr, nullptr));
    QCOMPARE(QSize(MeasuredPictureWidth, MeasuredPictureHeight), QSize(40, 30));
    QVERIFY(ImportProductPicture(path, target, nullptr, nullptr));
    QCOMPARE(FormatOf(target), QByteArray("jpeg"));
    QVERIFY(CopyResizedPicture(path, target, nullptr, true, 20, 20, true, nullptr));
    QCOMPARE(SizeOf(target), QSize(20, 15));
}

void TestHostile::randomDamageLeavesNoHalfFile()
{
    // Bytes flipped anywhere: whatever the answer, no crash, and the target is
    // either absent or a whole picture.
    QRandomGenerator random(1234);
    const QStringList fixtures = {QStringLiteral("photo.jpg"), QStringLiteral("logo.png"), QStringLiteral("drawing.gif"),
                                  QStringLiteral("picture.bmp"), QStringLiteral("picture.tif"),
                                  QStringLiteral("layered.psd"), QStringLiteral("cmyk-alpha.psd"),
                                  QStringLiteral("exif.jpg"), QStringLiteral("picture.rle")};
    for (const QString& f : fixtures) {
        const QByteArray good = readAll(Picture(f));
        for (int round = 0; round < 40; ++round) {
            QByteArray bytes = good;
            const int flips = 1 + random.bounded(8);
            for (int k = 0; k < flips; ++k)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            if (random.bounded(3) == 0)
                bytes.truncate(random.bounded(int(bytes.size())));
            const QString path = m_env->writeFile(QStringLiteral("in/damaged.") + QFileInfo(f).suffix(), bytes);
            const QString target = QDir(m_out).filePath(QStringLiteral("P.jpg"));
            QFile::remove(target);
            zk::IconStore list;
            MeasurePicture(path, nullptr, nullptr);
            AddThumbnailToImageList(path, QStringLiteral("x"), 105, 105, nullptr, nullptr, list);
            MakePreviewPicture(nullptr, path, 100, 100, nullptr);
            PictureClient::ConvertWithFreeImage(path, QDir(m_out).filePath(QStringLiteral("c.bmp")), nullptr);
            if (ImportProductPicture(path, target, nullptr, nullptr)) {
                QImage image(target);
                QVERIFY2(!image.isNull(), qPrintable(f));
            } else {
                QVERIFY2(!QFileInfo::exists(target), qPrintable(f));
            }
            const QStringList left = QDir(m_out).entryList(QDir::Files | QDir::Hidden);
            for (const QString& name : left)
                QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));   // no temporary file left
        }
    }
}

// One decode for a detail picture and its thumbnail: the larger size comes out
// exactly as a decode for it alone, the smaller one is scaled from the same
// pixels.
void TestHostile::oneDecodeForSeveralSizes_data()
{
    QTest::addColumn<QString>("name");
    for (const char* f : {"photo.jpg", "logo.png", "drawing.gif"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TestHostile::oneDecodeForSeveralSizes()
{
    QFETCH(QString, name);
    const QString path = Picture(name);
    QSize size;
    QVERIFY(PictureClient::ReadHeader(path, size));
    const QSize large = PictureIO::FittedSize(size, qMax(1, size.width() / 3), qMax(1, size.height() / 3));
    const QSize small = PictureIO::FittedSize(size, 16, 16);
    const QList<QImage> both = PictureClient::Decode(path, QList<QSize>{large, small});
    QCOMPARE(both.size(), 2);
    QCOMPARE(both[0], PictureClient::Decode(path, large));
    QCOMPARE(both[1].size(), small);
    // Without a size, the whole upright picture.
    QCOMPARE(PictureClient::Decode(path, QList<QSize>{QSize()}).value(0), PictureClient::Decode(path));
}

// Copying: a source that is no file fails and writes nothing; a target that
// is the source itself (same name, another spelling, a link) is left whole; a
// folder as target is refused; an older target is replaced.
void TestHostile::copyKeepsOrRefuses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArray>("targetAfter");   // empty: no file there
    using F = PictureIO::Failure;
    QTest::newRow("plain copy over an older file") << "a.bin" << "old.bin" << true << int(F::None) << QByteArray("AAA");
    QTest::newRow("onto itself") << "a.bin" << "a.bin" << true << int(F::None) << QByteArray("AAA");
    QTest::newRow("onto itself, another spelling") << "a.bin" << "./sub/../a.bin" << true << int(F::None) << QByteArray("AAA");
    QTest::newRow("onto a link to itself") << "a.bin" << "link.bin" << true << int(F::None) << QByteArray("AAA");
    QTest::newRow("missing source") << "none.bin" << "new.bin" << false << int(F::Missing) << QByteArray();
    QTest::newRow("source in a missing folder") << "nofolder/a.bin" << "new.bin" << false << int(F::Missing) << QByteArray();
    QTest::newRow("folder as source") << "sub" << "new.bin" << false << int(F::Unreadable) << QByteArray();
    QTest::newRow("folder as target") << "a.bin" << "sub" << false << int(F::NotWritten) << QByteArray();
}

void TestHostile::copyKeepsOrRefuses()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, ok);
    QFETCH(int, failure);
    QFETCH(QByteArray, targetAfter);
    const QDir dir(m_out);
    QVERIFY(dir.mkpath(QStringLiteral("sub")));
    for (const auto& [name, bytes] : {std::pair{"a.bin", "AAA"}, std::pair{"old.bin", "an older, longer text"}}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QFile::remove(dir.filePath(QStringLiteral("link.bin")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a.bin")), dir.filePath(QStringLiteral("link.bin"))));
    PictureIO::ClearFailure();
    QCOMPARE(PictureIO::CopyFileSafely(dir.filePath(source), dir.filePath(target)), ok);
    QCOMPARE(int(PictureIO::LastFailure()), failure);
    QFile out(dir.filePath(target));
    if (targetAfter.isEmpty()) {
        QVERIFY(!QFileInfo(out).isFile());
    } else {
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), targetAfter);
    }
    QCOMPARE(QDir(m_out).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
}

// A progressive JPEG goes through its decoder once per scan: up to the limit
// it is read, past it refused as damaged by the checks before any decoder,
// whatever way it is read. Scans whose data holds stuffed 0xFF bytes count
// the same. Past a sound number of scans, what they cost (every block of the
// picture once per scan) counts as well: a few hundred scans over a large
// picture are refused as thousands are, while a large picture of a sound
// number of scans is read.
void TestHostile::jpegScanLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scans");
    QTest::addColumn<bool>("readable");
    constexpr int limit = PictureIO::kMaxJpegScans;
    QTest::newRow("ordinary progressive") << ManyScanJpeg(64, 48, 10) << 10 << true;
    QTest::newRow("at the limit") << ManyScanJpeg(64, 48, limit) << limit << true;
    QTest::newRow("one past the limit") << ManyScanJpeg(64, 48, limit + 1) << limit + 1 << false;
    QTest::newRow("20000 scans") << ManyScanJpeg(1024, 1024, 20000) << limit + 1 << false;
    // 151 x 217 blocks: every end-of-band run of the largest kind, ones only.
    QTest::newRow("stuffed bytes, within") << ManyScanJpeg(1208, 1736, 300) << 300 << true;
    QTest::newRow("stuffed bytes, past") << ManyScanJpeg(1208, 1736, limit + 50) << limit + 1 << false;
    QTest::newRow("baseline, its head alone") << readAll(Picture(QStringLiteral("photo.jpg"))) << 1 << true;
    QTest::newRow("400 scans over 2048 x 2048") << ManyScanJpeg(2048, 2048, 400) << 400 << false;
    QTest::newRow("400 scans over 8000 x 8000") << ManyScanJpeg(8000, 8000, 400) << 400 << false;
    QTest::newRow("40 scans over 8000 x 8000") << ManyScanJpeg(8000, 8000, 40) << 40 << false;
    QTest::newRow("sound, 6000 x 4000 of 12 scans") << ManyScanJpeg(6000, 4000, 12) << 12 << true;
    QTest::newRow("sound, 3000 x 2000 of 20 scans") << ManyScanJpeg(3000, 2000, 20) << 20 << true;
}

void TestHostile::jpegScanLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scans);
    QFETCH(bool, readable);
    const QString path = m_env->writeFile(QStringLiteral("in/scans.jpg"), bytes);
    QCOMPARE(PictureIO::JpegScanCount(bytes), scans);
    QCOMPARE(PictureIO::JpegScanCount(path), scans);
    PictureIO::ClearFailure();
    QCOMPARE(PictureClient::PassesPreChecks(path), readable);
    QCOMPARE(PictureClient::PassesPreChecks(bytes), readable);
    QSize size;
    QCOMPARE(PictureClient::ReadHeader(path, size), readable);
    int status = -1;
    const QImage image = PictureClient::Decode(path, QSize(), &status);
    QCOMPARE(image.isNull(), !readable);
    QCOMPARE(PictureClient::DecodeBytes(bytes).isNull(), !readable);
    // (FreeImage's copies of a picture of 24 MP take more than the decode budget.)
    if (!readable || qint64(size.width()) * size.height() <= 20'000'000)
        QCOMPARE(PictureClient::LoadWithFreeImage(path).isNull(), !readable);
    QCOMPARE(PictureWorkPool::EstimateDecodeBytes(path) > 0, readable);
    if (readable) {
        QCOMPARE(image.size(), size);
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::None);
    } else {
        QCOMPARE(status, int(GdipStatus::UnknownImageFormat));
        QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Unreadable);
        QCOMPARE(PictureIO::FailureReason(path), QStringLiteral("the file is not a readable picture"));
    }
}

// The memory a Photoshop picture's load takes, estimated from its header
// before anything is decoded: a header claiming more than the decode budget
// (sides the format does not allow among them, whose products overflow) is
// past it, so that the picture is refused; a sound picture's estimate holds
// at least its channel data and fits.
void TestHostile::psdEstimate_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("atLeast");   // -1: past the budget, 0: no estimate
    const quint32 most = 0xFFFFFFFF;
    QTest::newRow("sides of 0xFFFFFFFF, 90 bytes") << psd(3, most, most, 8, 3, 50) << qint64(-1);
    QTest::newRow("a side of 0xFFFFFFFF, 56 channels of depth 32") << psd(56, most, 2, 32, 7, 50) << qint64(-1);
    QTest::newRow("30000 x 30000") << psd(3, 30000, 30000, 8, 3, 64) << qint64(-1);
    QTest::newRow("sound, 200 x 100 of 3 channels") << psd(3, 100, 200, 8, 3, 60000) << qint64(200 * 100 * 3);
    QTest::newRow("no Photoshop file") << QByteArray("8BP") << qint64(0);
}

void TestHostile::psdEstimate()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, atLeast);
    const QString path = m_env->writeFile(QStringLiteral("in/estimate.psd"), bytes);
    const qint64 estimate = PsdLoadPeakBytes(path);
    if (atLeast < 0) {
        QVERIFY2(estimate > PictureIO::kDecodeBudgetBytes, qPrintable(QString::number(estimate)));
    } else if (atLeast == 0) {
        QCOMPARE(estimate, 0);
    } else {
        QVERIFY2(estimate >= atLeast && estimate <= PictureIO::kDecodeBudgetBytes, qPrintable(QString::number(estimate)));
        QVERIFY(!PictureClient::LoadWithFreeImage(path).isNull());
    }
}

// The JPEG data of a TIFF strip is held to the same limits before any TIFF
// reader decodes it.
void TestHostile::jpegInTiffLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::newRow("20006 scans") << JpegInTiff(ManyScanJpeg(1024, 1024, 20006), 1024, 1024) << false;
    QTest::newRow("400 scans over 2048 x 2048") << JpegInTiff(ManyScanJpeg(2048, 2048, 400), 2048, 2048) << false;
    QTest::newRow("20006 scans, big-endian") << JpegInTiff(ManyScanJpeg(1024, 1024, 20006), 1024, 1024, true) << false;
    QTest::newRow("ordinary progressive") << JpegInTiff(ManyScanJpeg(320, 240, 10), 320, 240) << true;
    QTest::newRow("JPEG strips, written by a TIFF library") << readAll(Picture(QStringLiteral("jpeg-strips.tif"))) << true;
    QTest::newRow("JPEG tiles, written by a TIFF library") << readAll(Picture(QStringLiteral("jpeg-tiles.tif"))) << true;
    // Strips are walked as the readers take them: in any order, but no two
    // of them sharing a byte, and no more than the picture has room for.
    const QByteArray half = ManyScanJpeg(320, 120, 10), many = ManyScanJpeg(320, 120, 20006);
    const quint32 h = quint32(half.size());
    QTest::newRow("two strips, the second first") << JpegStripsTiff(half + half, 320, 240, 120, {{h, h}, {0, h}}) << true;
    QTest::newRow("two strips sharing bytes") << JpegStripsTiff(half + half, 320, 240, 120, {{0, h}, {h / 2, h}}) << false;
    QTest::newRow("the same strip twice") << JpegStripsTiff(half, 320, 240, 120, {{0, h}, {0, h}}) << false;
    QTest::newRow("a strip past the picture's room")
        << JpegStripsTiff(half + many, 320, 120, 120, {{0, h}, {h, quint32(many.size())}}) << true;
    QTest::newRow("1 MB of strips, each naming the whole file") << WholeFileStripsTiff(1 << 20) << false;
    QTest::newRow("BigTIFF, strip places near 2^64") << FarOffsetBigTiff() << true;
    // JPEG tables past any a writer makes are refused before a reader reads
    // them (each reading of the directory reads them whole).
    QTest::newRow("JPEG tables of 600 bytes") << jpegTablesTiff(ManyScanJpeg(320, 240, 10), 600) << true;
    QTest::newRow("JPEG tables of 2 MB") << jpegTablesTiff(ManyScanJpeg(320, 240, 10), 2 << 20) << false;
}

void TestHostile::jpegInTiffLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString path = m_env->writeFile(QStringLiteral("in/strip.tif"), bytes);
    PictureIO::ClearFailure();
    QCOMPARE(PictureClient::PassesPreChecks(path), readable);
    QCOMPARE(PictureClient::PassesPreChecks(bytes), readable);
    if (readable)
        return;   // (whether a TIFF reader here decodes JPEG data is the library's matter)
    QVERIFY(PictureClient::Decode(path).isNull());
    QVERIFY(PictureClient::DecodeBytes(bytes).isNull());
    QVERIFY(PictureClient::LoadWithFreeImage(path).isNull());
    QCOMPARE(PictureWorkPool::EstimateDecodeBytes(path), 0);
    QCOMPARE(PictureIO::FailureReason(path), QStringLiteral("the file is not a readable picture"));
}

// The JPEG data of a TIFF is counted wherever its directory puts it, as the
// TIFF readers find it: a Compression tag of any integer type in either byte
// order, a strip whose byte count is missing or 0 (which the readers
// estimate), and no more strips or tiles than a fixed number. A TIFF whose
// directory cannot be read that way is refused; ordinary pictures laid out so
// are taken and decoded.
void TestHostile::jpegInTiffFailsClosed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("decoded");
    const QByteArray costly = ManyScanJpeg(2048, 2048, 400), ordinary = ManyScanJpeg(320, 240, 10);
    for (const auto& [type, name] :
         {std::pair(1, "BYTE"), std::pair(3, "SHORT"), std::pair(4, "LONG"), std::pair(16, "LONG8")})
        for (const bool big : {false, true}) {
            const char* order = big ? "big-endian" : "little-endian";
            QTest::addRow("compression typed %s, %s, 400 scans", name, order)
                << LaidOutJpegTiff(costly, 2048, 2048, {big, type}) << false << false;
            QTest::addRow("compression typed %s, %s, ordinary", name, order)
                << LaidOutJpegTiff(ordinary, 320, 240, {big, type}) << true << true;
        }
    QTest::newRow("compression typed RATIONAL") << LaidOutJpegTiff(ordinary, 320, 240, {false, 5}) << false << false;
    using Counts = JpegTiffLayout::Counts;
    for (const auto& [counts, name] : {std::pair(Counts::Missing, "missing"), std::pair(Counts::Zero, "0")})
        for (const bool big : {false, true}) {
            const char* order = big ? "big-endian" : "little-endian";
            QTest::addRow("strip byte count %s, %s, 400 scans", name, order)
                << LaidOutJpegTiff(costly, 2048, 2048, {big, 3, counts}) << false << false;
            // (the completeness test refuses a picture without byte counts)
            QTest::addRow("strip byte count %s, %s, ordinary", name, order)
                << LaidOutJpegTiff(ordinary, 320, 240, {big, 3, counts}) << true << (counts == Counts::Zero);
        }
    // Tiles of one pixel (4 bytes of no JPEG each): up to the cap they are
    // walked, past it the file is refused before any of them is read.
    QTemporaryDir dir;
    const quint32 down = 256, across = quint32(PictureIO::kMaxTiffJpegPieces) / down;
    for (const quint32 wide : {across, across + 1}) {
        const QString path = dir.filePath(QStringLiteral("tiles.tif"));
        QVERIFY(WriteOnePixelTilesTiff(path, wide, down));
        QTest::addRow("%u one-pixel tiles", wide * down) << readAll(path) << (wide == across) << false;
    }
    // Whatever the compression, a TIFF of more pieces than any sound picture
    // has is refused before its reader loads where they all lie.
    const quint32 anyAcross = PictureIO::kMaxTiffPieces / 1024;
    for (const quint32 wide : {anyAcross, anyAcross + 1}) {
        const QString path = dir.filePath(QStringLiteral("plain-tiles.tif"));
        QVERIFY(WriteOnePixelTilesTiff(path, wide, 1024, 1));
        QTest::addRow("%u one-pixel tiles, uncompressed", wide * 1024) << readAll(path) << (wide == anyAcross) << false;
    }
}

void TestHostile::jpegInTiffFailsClosed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(bool, decoded);
    const QString path = m_env->writeFile(QStringLiteral("in/laid-out.tif"), bytes);
    PictureIO::ClearFailure();
    QCOMPARE(PictureClient::PassesPreChecks(path), readable);
    QCOMPARE(PictureClient::PassesPreChecks(bytes), readable);
    if (decoded) {
        QCOMPARE(PictureClient::Decode(path).size(), QSize(320, 240));
        QVERIFY(!PictureClient::LoadWithFreeImage(path).isNull());
    }
    if (readable)
        return;
    QVERIFY(PictureClient::Decode(path).isNull());
    QVERIFY(PictureClient::DecodeBytes(bytes).isNull());
    QVERIFY(PictureClient::LoadWithFreeImage(path).isNull());
    QCOMPARE(PictureWorkPool::EstimateDecodeBytes(path), 0);
    QCOMPARE(PictureIO::FailureReason(path), QStringLiteral("the file is not a readable picture"));
}

// The estimate made from a header just read is the one made from the file.
void TestHostile::decodeEstimateFromHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("read");   // whether the header says the size
    for (const char* fixture : {"photo.jpg", "exif.jpg", "gray.jpg", "wide.jpg", "logo.png", "needle.png",
                                "drawing.gif", "picture.bmp", "picture.tif"})
        QTest::newRow(fixture) << readAll(Picture(QLatin1String(fixture))) << QString::fromLatin1(fixture) << true;
    QTest::newRow("progressive JPEG") << ManyScanJpeg(64, 48, 10) << QStringLiteral("progressive.jpg") << true;
    QTest::newRow("PNG with compressed texts") << CompressedTextPng(3, 4000) << QStringLiteral("texts.png") << true;
    QTest::newRow("Photoshop") << readAll(Picture(QStringLiteral("rgba.psd"))) << QStringLiteral("rgba.psd") << false;
}

void TestHostile::decodeEstimateFromHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(bool, read);
    const QString path = m_env->writeFile(QStringLiteral("in/") + name, bytes);
    QSize plain, size;
    PictureIO::HeaderInfo info;
    QCOMPARE(PictureClient::ReadHeader(path, plain), read);
    QCOMPARE(PictureClient::ReadHeader(path, size, info), read);
    if (!read)
        return;   // (such a picture is estimated from its file)
    QCOMPARE(size, plain);
    QVERIFY(PictureWorkPool::EstimateDecodeBytes(path) > 0);
    QCOMPARE(PictureWorkPool::EstimateDecodeBytes(path, info), PictureWorkPool::EstimateDecodeBytes(path));
}

// A JPEG's header is read from its bytes where the image reader would read
// nothing else from it: the outcome, the failure noted and every field are
// those of the image reader's way (checks before the reader, its upright size
// and decoded format, the pixel limit, completeness).
void TestHostile::jpegHeaderAsTheReaderReadsIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray photo = readAll(Picture(QStringLiteral("photo.jpg")));
    for (const char* fixture : {"photo.jpg", "exif.jpg", "gray.jpg", "wide.jpg"})
        QTest::newRow(fixture) << readAll(Picture(QLatin1String(fixture)));
    QTest::newRow("progressive") << ManyScanJpeg(64, 48, 10);
    QTest::newRow("cut before its end") << photo.left(photo.size() - 8);
    QTest::newRow("cut in half") << photo.left(photo.size() / 2);
    QTest::newRow("cut in its header") << photo.left(20);
    QByteArray damaged = photo;
    for (int i = 4; i < 20; ++i)
        damaged[i] = char(damaged[i] ^ 0xA5);
    QTest::newRow("damaged header") << damaged;
    QTest::newRow("30000x30000") << hugeJpeg();
    QTest::newRow("20000 scans") << ManyScanJpeg(1024, 1024, 20000);
    // Turned a quarter by its orientation tag, and a segment of photo
    // metadata that is no orientation tag.
    QByteArray exifTiff = QByteArray("MM\0\x2a", 4) + be32(8) + be16(1) + be16(0x0112) + be16(3) + be32(1) + be16(6)
                          + be16(0) + be32(0);
    QByteArray turned = photo;
    turned.insert(2, QByteArray("\xFF\xE1", 2) + be16(quint16(2 + 6 + exifTiff.size())) + QByteArray("Exif\0\0", 6)
                         + exifTiff);
    QTest::newRow("turned by its tag") << turned;
    const QByteArray xmp = "http://ns.adobe.com/xap/1.0/" + QByteArray(1, '\0') + "<x:xmpmeta/>";
    QByteArray withXmp = photo;
    withXmp.insert(2, QByteArray("\xFF\xE1", 2) + be16(quint16(2 + xmp.size())) + xmp);
    QTest::newRow("photo metadata") << withXmp;
    QImage gray(40, 30, QImage::Format_Grayscale8);
    gray.fill(90);
    QByteArray grayBytes;
    QBuffer grayBuffer(&grayBytes);
    grayBuffer.open(QIODevice::WriteOnly);
    gray.save(&grayBuffer, "JPEG", 80);
    QTest::newRow("grey, written here") << grayBytes;
}

void TestHostile::jpegHeaderAsTheReaderReadsIt()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_env->writeFile(QStringLiteral("in/header.jpg"), bytes);
    // The image reader's way, step by step.
    PictureIO::ClearFailure();
    bool expected = PictureClient::PassesPreChecks(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(PictureIO::kAllocationLimitMb);
    reader.setAutoTransform(true);
    const QSize upright = PictureIO::OrientedSize(reader);
    if (expected && (!upright.isValid() || upright.isEmpty())) {
        PictureIO::NoteFailure(PictureIO::Failure::Unreadable);
        expected = false;
    }
    if (expected && qint64(upright.width()) * upright.height() > PictureIO::kMaxPixels) {
        PictureIO::NoteFailure(PictureIO::Failure::TooLarge);
        expected = false;
    }
    if (expected && !PictureClient::IsComplete(path, reader.format())) {
        PictureIO::NoteFailure(PictureIO::Failure::Unreadable);
        expected = false;
    }
    const PictureIO::Failure expectedFailure = PictureIO::LastFailure();

    PictureIO::ClearFailure();
    QSize size;
    PictureIO::HeaderInfo info;
    QCOMPARE(PictureClient::ReadHeader(path, size, info), expected);
    QCOMPARE(PictureIO::LastFailure(), expectedFailure);
    QSize plain;
    QByteArray format;
    QCOMPARE(PictureClient::ReadHeader(path, plain, &format), expected);
    if (!expected)
        return;
    QCOMPARE(size, upright);
    QCOMPARE(plain, upright);
    QCOMPARE(format, reader.format());
    QCOMPARE(info.storedSize, reader.size());
    QCOMPARE(info.format, reader.format());
    QCOMPARE(info.imageFormat, int(reader.imageFormat()));
    QCOMPARE(PictureWorkPool::EstimateDecodeBytes(path, info), PictureWorkPool::EstimateDecodeBytes(path));
    QCOMPARE(PictureClient::Decode(path).size(), size);
}

// A BMP is complete when its rows lie in the file, however many bytes its
// header says they take (sides near 2^31 at 32 bits: past 2^63 bytes).
void TestHostile::bmpRowsInTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    const auto bmp = [](qint32 width, qint32 height) {
        const QByteArray info = le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(32) + le32(0)
                                + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
        return QByteArray("BM") + le32(54 + 64) + le32(0) + le32(54) + info + QByteArray(64, '\x7f');
    };
    QTest::newRow("4 x 4, its rows there") << bmp(4, 4) << true;
    QTest::newRow("4 x 5, a row short") << bmp(4, 5) << false;
    QTest::newRow("2^31 - 1 on each side") << bmp(0x7FFFFFFF, 0x7FFFFFFF) << false;
    QTest::newRow("2^31 - 1 on each side, top down") << bmp(0x7FFFFFFF, -0x7FFFFFFF) << false;
}

void TestHostile::bmpRowsInTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    const QString path = m_env->writeFile(QStringLiteral("in/rows.bmp"), bytes);
    QCOMPARE(PictureClient::IsComplete(path, "bmp"), complete);
}

// A JPEG's frame header is found wherever its segments put it, as libjpeg
// finds it: behind large pieces of a colour profile, a segment whose length
// field says less than its own two bytes, and a few stray bytes. A frame
// whose decoder takes more than the budget is refused as too large before
// any decoder sees it, and so is a file of more segments before its frame
// than a photo holds; one libjpeg cannot read is refused as unreadable.
// Sound photos (colour profiles of many pieces, photo metadata, restart
// markers, progressive, CMYK) are read by every routine.
void TestHostile::jpegFrameWhereverItLies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("failure");   // PictureIO::Failure; None: read
    const int none = int(PictureIO::Failure::None), tooLarge = int(PictureIO::Failure::TooLarge),
              unreadable = int(PictureIO::Failure::Unreadable);
    // Frames whose decoders' memory alone is past the decode budget.
    const QByteArray cmyk = FrameJpeg(14000, 14000, {0x11, 0x11, 0x11, 0x11}, true);
    const QByteArray rgb = FrameJpeg(16000, 16000, {0x11, 0x11, 0x11}, true);
    const auto lengthSays = [](QByteArray jpeg, uchar marker, int length) {   // a segment of no bytes before it
        return JpegWithSegments(jpeg, 1, 0, marker).replace(4, 2, QByteArray(1, char(length >> 8)) + char(length & 255));
    };
    QTest::newRow("RGB 16000 x 16000 behind five 64 KB profile pieces") << JpegWithSegments(rgb, 5) << tooLarge;
    QTest::newRow("CMYK 14000 x 14000 behind five 64 KB profile pieces") << JpegWithSegments(cmyk, 5) << tooLarge;
    QTest::newRow("CMYK 14000 x 14000 behind FF E3 00 00") << lengthSays(cmyk, 0xE3, 0) << tooLarge;
    QTest::newRow("CMYK 14000 x 14000 behind a comment of length 1") << lengthSays(cmyk, 0xFE, 1) << tooLarge;
    QTest::newRow("CMYK 14000 x 14000 behind stray bytes") << withStrayBytes(JpegWithSegments(cmyk, 1, 100), 5) << tooLarge;
    QTest::newRow("5000 segments before the frame") << JpegWithSegments(ManyScanJpeg(64, 48, 3), 5000, 0, 0xFE) << tooLarge;
    QTest::newRow("cut in the pieces before its frame") << JpegWithSegments(cmyk, 5).left(200'000) << unreadable;
    QTest::newRow("a table whose length field says 0") << lengthSays(ManyScanJpeg(64, 48, 3), 0xDB, 0) << unreadable;
    QTest::newRow("20 stray bytes between header segments") << withStrayBytes(libjpegPhoto(64, 48, 3, false, 0), 20)
                                                            << unreadable;
    QTest::newRow("sound progressive behind five 64 KB profile pieces") << JpegWithSegments(ManyScanJpeg(320, 240, 10), 5)
                                                                        << none;
    QTest::newRow("sound, behind FF E3 00 00") << lengthSays(libjpegPhoto(64, 48, 3, false, 0), 0xE3, 0) << none;
    QTest::newRow("sound, 4000 segments before the frame") << JpegWithSegments(libjpegPhoto(64, 48, 3, false, 0), 4000, 0, 0xFE)
                                                          << none;
    QTest::newRow("sound, a colour profile of 200 pieces") << JpegWithSegments(libjpegPhoto(640, 480, 3, true, 0), 200)
                                                          << none;
    QTest::newRow("sound, photo metadata blocks") << JpegWithSegments(libjpegPhoto(640, 480, 3, false, 0), 3, 60000, 0xE1)
                                                  << none;
    QTest::newRow("sound, restart markers") << libjpegPhoto(640, 480, 3, false, 1) << none;
    QTest::newRow("sound, CMYK progressive") << JpegWithSegments(libjpegPhoto(640, 480, 4, true, 2), 8) << none;
    QTest::newRow("sound, 3 stray bytes between header segments") << withStrayBytes(libjpegPhoto(64, 48, 3, false, 0), 3)
                                                                   << none;
    QTest::newRow("sound, 16 stray bytes between header segments") << withStrayBytes(libjpegPhoto(64, 48, 1, true, 0), 16)
                                                                    << none;
}

void TestHostile::jpegFrameWhereverItLies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, failure);
    const bool read = failure == int(PictureIO::Failure::None);
    const QString path = m_env->writeFile(QStringLiteral("in/frame.jpg"), bytes);
    PictureIO::ClearFailure();
    QCOMPARE(PictureIsReadable(path), read);
    QCOMPARE(int(PictureIO::LastFailure()), failure);
    PictureIO::ClearFailure();
    QSize size;
    QCOMPARE(PictureClient::ReadHeader(path, size), read);
    QCOMPARE(int(PictureIO::LastFailure()), failure);
    QCOMPARE(PictureClient::Decode(path, QSize(64, 48)).isNull(), !read);
    QCOMPARE(PictureClient::DecodeBytes(bytes, QSize(64, 48)).isNull(), !read);
    QCOMPARE(PictureClient::DecodeRegion(path, QRect(0, 0, 8, 8)).isNull(), !read);
    QCOMPARE(PictureClient::BytesAreReadable(bytes, false), read);
    if (read || failure == int(PictureIO::Failure::TooLarge)) {   // (the estimates look at the header alone)
        QCOMPARE(PictureClient::JpegDecoderBytes(path) <= PictureIO::DecodeBudgetBytes(), read);
        QCOMPARE(PictureWorkPool::EstimateDecodeBytes(path) > 0, read);
    }
    QCOMPARE(PictureClient::LoadWithFreeImage(path).isNull(), !read);
    QVERIFY2(peakMegabytes() < 600, qPrintable(QStringLiteral("peak %1 MB").arg(peakMegabytes())));
}

// The estimate of a JPEG decoder's memory is the one that follows from
// libjpeg's own reading of the frame header (its memory source and its own
// handling of every segment), for photos of every kind and for frames behind
// whatever segments.
void TestHostile::jpegEstimateAsLibjpegReadsIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("progressive");
    for (const char* fixture : {"photo.jpg", "exif.jpg", "gray.jpg", "wide.jpg"})
        QTest::newRow(fixture) << readAll(Picture(QLatin1String(fixture))) << false;
    QTest::newRow("progressive, written by libjpeg") << libjpegPhoto(320, 200, 3, true, 0) << true;
    QTest::newRow("grey progressive, many scans") << ManyScanJpeg(640, 480, 40) << true;
    QTest::newRow("CMYK, restart markers") << libjpegPhoto(300, 200, 4, false, 1) << false;
    QTest::newRow("4:2:0, 2000 x 1500") << FrameJpeg(2000, 1500, {0x22, 0x11, 0x11}, false) << false;
    QTest::newRow("4:2:2 progressive, odd sides") << FrameJpeg(1001, 777, {0x21, 0x11, 0x11}, true) << true;
    QTest::newRow("CMYK 7800 x 7800 behind profile pieces") << JpegWithSegments(FrameJpeg(7800, 7800, {0x11, 0x11, 0x11, 0x11}, true), 5)
                                                            << true;
    QTest::newRow("behind metadata and comments")
        << JpegWithSegments(JpegWithSegments(libjpegPhoto(96, 64, 3, false, 0), 2, 5000, 0xE1), 3, 70, 0xFE) << false;
    QTest::newRow("behind FF E3 00 00") << JpegWithSegments(ManyScanJpeg(64, 48, 3), 1, 0, 0xE3).replace(4, 2, QByteArray(2, '\0'))
                                        << true;
    QTest::newRow("behind stray bytes") << withStrayBytes(libjpegPhoto(64, 48, 3, true, 0), 7) << true;
}

void TestHostile::jpegEstimateAsLibjpegReadsIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, progressive);
    const QString path = m_env->writeFile(QStringLiteral("in/estimate.jpg"), bytes);
    const qint64 expected = libjpegDecoderBytes(bytes);
    QVERIFY(expected > 0);
    QCOMPARE(PictureClient::JpegDecoderBytes(path), expected);
    QCOMPARE(PictureIO::JpegIsProgressive(path), progressive);
}

// A BMP stored top row first is read upright by every routine.
void TestHostile::topDownBmpDecoded()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(20, 40, 200));
    for (int y = 0; y < 12; ++y)   // a red band along the top
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(220, 30, 30));
    const QByteArray bytes = TopDownBmp(image);
    const QString path = m_env->writeFile(QStringLiteral("in/top-down.bmp"), bytes);
    QSize size;
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, QSize(64, 48));
    QVERIFY(PictureIsReadable(path));
    QVERIFY(PictureClient::BytesAreReadable(bytes, true));
    for (const QImage& decoded : {PictureClient::Decode(path), PictureClient::DecodeBytes(bytes), PictureClient::LoadWithFreeImage(path)}) {
        QCOMPARE(decoded.size(), QSize(64, 48));
        QCOMPARE(decoded.pixel(5, 2), qRgb(220, 30, 30));
        QCOMPARE(decoded.pixel(5, 40), qRgb(20, 40, 200));
    }
    const QImage top = PictureClient::DecodeRegion(path, QRect(0, 0, 16, 8));
    QCOMPARE(top.size(), QSize(16, 8));
    QCOMPARE(top.pixel(3, 3), qRgb(220, 30, 30));
    QCOMPARE(PictureClient::Decode(path, QSize(32, 24)).size(), QSize(32, 24));
    QVERIFY(PictureWorkPool::EstimateDecodeBytes(path) > 0);
    cGDIP gdip;
    QVERIFY(MeasurePicture(path, &gdip, nullptr));
    QCOMPARE(QSize(MeasuredPictureWidth, MeasuredPictureHeight), QSize(64, 48));
    const QString target = QDir(m_out).filePath(QStringLiteral("P1.jpg"));
    QVERIFY(ImportProductPicture(path, target, &gdip, nullptr));
    QCOMPARE(SizeOf(target), QSize(64, 48));
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
