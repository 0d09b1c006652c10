// Sound pictures at the pixel limit, taken through the picture workers:
// 100-megapixel progressive JPEGs at 4:2:0, 4:2:2 and 4:4:4 (one of them with
// a 16 MB colour profile), a progressive CMYK one and 16-bit TIFFs, deflated
// and uncompressed. Each is made here (noise-free gradients, so that they
// are written and read quickly), its header read, its thumbnail decoded and,
// where a caller may ask for it, its whole picture; each worker's peak and
// the time it took are printed. Besides: the thumbnail of a one-bit or
// paletted picture is scaled smoothly, not sampled.
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/PictureWorkers.h"

#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>
#include <tiffio.h>

namespace {

// A JPEG of width x height pixels, a smooth gradient: three components
// (YCbCr) whose chroma is sampled `hSamp` x `vSamp` times less densely than
// the luma, or four (CMYK, each at full density), progressive or sequential,
// with a colour profile of `profileBytes` bytes when that is not 0.
bool writeJpeg(const QString& path, int width, int height, int components, int hSamp, int vSamp, bool progressive,
               int profileBytes)
{
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    if (components == 3) {
        cinfo.comp_info[0].h_samp_factor = hSamp;
        cinfo.comp_info[0].v_samp_factor = vSamp;
        for (int c = 1; c < 3; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    if (profileBytes > 0) {
        QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
        const int own = int(profile.size());
        profile.append(QByteArray(qMax(0, profileBytes - own), '\0'));
        const quint32 size = quint32(profile.size());   // the header's profile size counts the whole
        for (int i = 0; i < 4; ++i)
            profile[i] = char((size >> (24 - 8 * i)) & 255);
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(profile.constData()), unsigned(profile.size()));
    }
    std::vector<JSAMPLE> row(size_t(width) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            JSAMPLE* p = &row[size_t(x) * size_t(components)];
            p[0] = JSAMPLE(x * 255 / width);
            p[1] = JSAMPLE(y * 255 / height);
            p[2] = JSAMPLE(255 - (x + y) * 255 / (width + height));
            if (components == 4)
                p[3] = JSAMPLE(200 + y * 40 / height);   // stored inverted, as Adobe writes CMYK
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0;
}

// A 16-bit RGB TIFF of width x height pixels, a smooth gradient, deflated
// (with horizontal differencing, as photo programs write them) or
// uncompressed.
bool writeTiff16(const QString& path, int width, int height, bool deflate)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    if (deflate) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
        TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
    } else {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    }
    std::vector<uint16_t> row(size_t(width) * 3);
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint16_t* p = &row[size_t(x) * 3];
            p[0] = uint16_t(qint64(x) * 65535 / width);
            p[1] = uint16_t(qint64(y) * 65535 / height);
            p[2] = uint16_t(65535 - (qint64(x) + y) * 65535 / (width + height));
        }
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

qint64 statusKb(pid_t pid, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The CPU time the process has taken (user and system, all its threads), in
// seconds: what the worker's per-picture CPU limit counts; -1 when unknown.
double cpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // (The fields after the command's name, which ends with the last ')'.)
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The root of the mean squared difference of two pictures of one size, each
// channel of each pixel from 0 to 1.
double rmse(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 1.0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            for (const int d : {qRed(p[col]) - qRed(q[col]), qGreen(p[col]) - qGreen(q[col]),
                                qBlue(p[col]) - qBlue(q[col])})
                sum += double(d) * d / (255.0 * 255.0);
    }
    return std::sqrt(sum / (3.0 * x.width() * x.height()));
}

}  // namespace

class TestBigPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    // The photos (YCbCr JPEGs) and the print pictures (CMYK JPEG, 16-bit
    // TIFFs), apart: the suite runs them as two tests.
    void soundPhotoAtThePixelLimitIsTaken_data() { soundPictureRows(true); }
    void soundPhotoAtThePixelLimitIsTaken() { soundPictureAtThePixelLimitIsTaken(); }
    void soundPrintPictureAtThePixelLimitIsTaken_data() { soundPictureRows(false); }
    void soundPrintPictureAtThePixelLimitIsTaken() { soundPictureAtThePixelLimitIsTaken(); }
    void fewColourThumbnailIsSmooth_data();
    void fewColourThumbnailIsSmooth();

private:
    void soundPictureRows(bool photos);
    void soundPictureAtThePixelLimitIsTaken();
    QTemporaryDir m_dir;
};

void TestBigPictures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!PictureWorkers::ProgramPath().isEmpty());
    QVERIFY(PictureWorkers::Active());
}

void TestBigPictures::cleanup()
{
    PictureWorkers::EndIdleWorkers();
}

void TestBigPictures::soundPictureRows(bool photos)
{
    QTest::addColumn<QString>("kind");   // jpeg, cmyk, tiff
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("hSamp");      // JPEG chroma sampling; TIFF: 1 deflated, 0 uncompressed
    QTest::addColumn<int>("vSamp");
    QTest::addColumn<int>("profileMb");
    QTest::addColumn<bool>("whole");     // decoded at full size too
    const QString jpeg = QStringLiteral("jpeg"), cmyk = QStringLiteral("cmyk"), tiff = QStringLiteral("tiff");
    if (photos) {
        QTest::newRow("progressive 4:2:0, 10000 x 10000") << jpeg << 10000 << 10000 << 2 << 2 << 0 << true;
        QTest::newRow("progressive 4:2:2, 10000 x 10000") << jpeg << 10000 << 10000 << 2 << 1 << 0 << false;
        QTest::newRow("progressive 4:4:4, 10000 x 10000, 16 MB profile") << jpeg << 10000 << 10000 << 1 << 1 << 16 << true;
        QTest::newRow("progressive 4:4:4, 12000 x 6000") << jpeg << 12000 << 6000 << 1 << 1 << 0 << false;
        return;
    }
    QTest::newRow("progressive CMYK, 10000 x 10000") << cmyk << 10000 << 10000 << 1 << 1 << 0 << true;
    QTest::newRow("16-bit TIFF, deflated, 10000 x 10000") << tiff << 10000 << 10000 << 1 << 0 << 0 << true;
    QTest::newRow("16-bit TIFF, uncompressed, 10000 x 10000") << tiff << 10000 << 10000 << 0 << 0 << 0 << false;
}

// The picture's header, its estimate, its readability test, its thumbnail
// (fitted into 105 x 105) and, where asked, its whole picture: all taken by
// the workers, at the right sizes.
void TestBigPictures::soundPictureAtThePixelLimitIsTaken()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, hSamp);
    QFETCH(int, vSamp);
    QFETCH(int, profileMb);
    QFETCH(bool, whole);
    const QString path = m_dir.filePath(kind == QLatin1String("tiff") ? QStringLiteral("big.tif") : QStringLiteral("big.jpg"));
    QElapsedTimer made;
    made.start();
    const bool written = kind == QLatin1String("tiff")
                             ? writeTiff16(path, width, height, hSamp != 0)
                             : writeJpeg(path, width, height, kind == QLatin1String("cmyk") ? 4 : 3, hSamp, vSamp, true,
                                         profileMb << 20);
    QVERIFY(written);
    const qint64 makeMs = made.elapsed();
    struct Removed {
        QString path;
        ~Removed() { QFile::remove(path); }
    } removed{path};

    PictureWorkers::EndIdleWorkers();   // a fresh worker: its peak is this picture's
    PictureIO::ClearFailure();
    QSize size;
    QVERIFY2(PictureClient::ReadHeader(path, size), qPrintable(PictureIO::FailureReason(path)));
    QCOMPARE(size, QSize(width, height));
    QVERIFY(PictureWorkPool::EstimateDecodeBytes(path) > 0);
    QVERIFY2(PictureClient::FileIsReadable(path, false), qPrintable(PictureIO::FailureReason(path)));

    const QSize thumb = PictureIO::FittedSize(size, 105, 105);
    const double cpuBefore = PictureWorkers::Pids().size() == 1 ? cpuSeconds(PictureWorkers::Pids().first()) : -1;
    QElapsedTimer timer;
    timer.start();
    int status = -1;
    const QImage small = PictureClient::Decode(path, thumb, &status);
    const qint64 thumbMs = timer.elapsed();
    QVERIFY2(!small.isNull(), qPrintable(QStringLiteral("status %1: %2").arg(status).arg(PictureIO::FailureReason(path))));
    QCOMPARE(small.size(), thumb);
    // The gradient survives: red (cyan in CMYK) changes from left to right.
    const QRgb left = small.pixel(2, thumb.height() / 2), right = small.pixel(thumb.width() - 3, thumb.height() / 2);
    QVERIFY2(std::abs(qRed(right) - qRed(left)) > 100,
             qPrintable(QStringLiteral("%1 %2").arg(left, 0, 16).arg(right, 0, 16)));
    QCOMPARE(PictureWorkers::Pids().size(), 1);
    const pid_t worker = PictureWorkers::Pids().first();
    const qint64 thumbPeakMb = statusKb(worker, "VmHWM:") >> 10;
    const double thumbCpu = cpuBefore >= 0 ? cpuSeconds(worker) - cpuBefore : -1;

    qint64 wholeMs = -1, wholePeakMb = -1;
    double wholeCpu = -1;
    if (whole) {
        PictureWorkers::EndIdleWorkers();
        timer.restart();
        const QImage image = PictureClient::Decode(path, QSize(), &status);
        wholeMs = timer.elapsed();
        QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("status %1: %2").arg(status).arg(PictureIO::FailureReason(path))));
        QCOMPARE(image.size(), QSize(width, height));
        QVERIFY(std::abs(qRed(image.pixel(width - 20, height / 2)) - qRed(image.pixel(10, height / 2))) > 100);
        QCOMPARE(PictureWorkers::Pids().size(), 1);
        wholePeakMb = statusKb(PictureWorkers::Pids().first(), "VmHWM:") >> 10;
        wholeCpu = cpuSeconds(PictureWorkers::Pids().first());   // (a fresh worker: its start-up too)
        // The program encodes what it holds, as an import that keeps the whole picture does.
        if (kind == QLatin1String("jpeg") && vSamp == 2)
            QVERIFY(PictureIO::EncodeJpeg(image, 90).startsWith("\xFF\xD8"));
    }
    qInfo("%s: file %lld MB made in %lld ms; thumbnail %lld ms, %.2f s CPU, worker peak %lld MB; whole %lld ms, %.2f s "
          "CPU, worker peak %lld MB",
          QTest::currentDataTag(), QFileInfo(path).size() >> 20, makeMs, thumbMs, thumbCpu, thumbPeakMb, wholeMs,
          wholeCpu, wholePeakMb);
}

void TestBigPictures::fewColourThumbnailIsSmooth_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("black and white, dithered") << int(QImage::Format_Mono);
    QTest::newRow("64 colours") << int(QImage::Format_Indexed8);
}

// A dithered black-and-white (or paletted) PNG's 105-pixel thumbnail is close
// to a smooth downscale of the same picture, not a sample of its dots.
void TestBigPictures::fewColourThumbnailIsSmooth()
{
    QFETCH(int, format);
    QImage grey(840, 630, QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.setPixel(x, y, qRgb(x * 255 / grey.width(), y * 255 / grey.height(), (x + y) % 256));
    QImage picture;
    if (format == QImage::Format_Mono) {
        picture = grey.convertToFormat(QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::DiffuseDither);
    } else {
        QList<QRgb> colours;
        for (int i = 0; i < 64; ++i)
            colours.append(qRgb((i & 3) * 85, ((i >> 2) & 3) * 85, ((i >> 4) & 3) * 85));
        picture = grey.convertToFormat(QImage::Format_Indexed8, colours, Qt::DiffuseDither);
    }
    QCOMPARE(int(picture.format()), format);
    const QString path = m_dir.filePath(QStringLiteral("few.png"));
    QVERIFY(picture.save(path, "PNG"));
    const QSize thumb = PictureIO::FittedSize(picture.size(), 105, 105);
    const QImage small = PictureClient::Decode(path, thumb);
    QCOMPARE(small.size(), thumb);
    const QImage smooth = picture.convertToFormat(QImage::Format_RGB32).scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double difference = rmse(small, smooth);
    qInfo("%s: RMSE %.3f", QTest::currentDataTag(), difference);
    QVERIFY2(difference < 0.04, qPrintable(QString::number(difference)));
    QFile::remove(path);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestBigPictures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bigpictures.moc"
