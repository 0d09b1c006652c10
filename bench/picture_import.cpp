// Picture import speed: ImportProductPicture (fitted into 700 x 700, JPEG
// quality 100) plus the product's thumbnail (CopyResizedPicture, 105 x 105)
// for 20 generated JPEGs of 12 MP and 20 of 24 MP, side by side with libvips
// called in this process on one thread making the same two outputs (same
// boxes, quality 100, 4:2:0 chroma like ours), and with libjpeg-turbo's scaled
// decode of the source alone (the floor: no fitting, no encoding). A round
// runs each of the three over every picture, into emptied folders; rounds are
// interleaved, the order rotating, and the ratios taken per round. Each
// figure is the median over the rounds.
//
//   picture_import [--keep <folder>] [--count N]
// The last line is the headline: "<ratio> ratio ours/vips (...)".
// libvips (through glib) comes before Qt, whose keyword macros clash with glib's fields.
#include <vips/vips.h>

#include "Pairs.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PicturePipeline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <clocale>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace {

// A large JPEG of photographic character: gradients, shapes and grain.
void GenerateJpeg(const QString& path, int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 90));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 120; ++i) {
        QRadialGradient blob(random.bounded(width), random.bounded(height), 50 + random.bounded(width / 6));
        blob.setColorAt(0, QColor::fromHsv(random.bounded(360), 180, 255, 200));
        blob.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(blob);
        p.setPen(Qt::NoPen);
        p.drawEllipse(blob.center(), blob.radius(), blob.radius() * (0.5 + random.generateDouble()));
    }
    p.end();
    for (int y = 0; y < height; ++y) {   // sensor grain
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.write(image);
}

// One output through libvips: shrink-on-load thumbnail into the box, then a
// JPEG of quality 100 with 4:2:0 chroma.
bool VipsThumbnail(const QString& source, const QString& target, int box)
{
    VipsImage* out = nullptr;
    if (vips_thumbnail(source.toLocal8Bit().constData(), &out, box, "height", box, "size", VIPS_SIZE_DOWN, nullptr))
        return false;
    const int rc = vips_jpegsave(out, target.toLocal8Bit().constData(), "Q", 100, "subsample_mode",
                                 VIPS_FOREIGN_SUBSAMPLE_ON, nullptr);
    g_object_unref(out);
    return rc == 0;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// The floor: libjpeg-turbo decoding the source at the scale the program
// decodes it for the box (the smallest of 1/8, 1/4, 1/2 whose size still
// covers the fitted picture), nothing else.
bool ScaledDecode(const QString& source, int box)
{
    FILE* file = std::fopen(source.toLocal8Bit().constData(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const QSize size(int(info.image_width), int(info.image_height));
    const QSize fitted = PictureIO::FittedSize(size, box, box);
    int denom = 1;
    if (fitted != size) {
        for (int n : {8, 4, 2}) {
            if ((size.width() + n - 1) / n >= fitted.width() && (size.height() + n - 1) / n >= fitted.height()) {
                denom = n;
                break;
            }
        }
    }
    info.scale_num = 1;
    info.scale_denom = unsigned(denom);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> pixels(size_t(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int count = 20;
    QString keep;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--count")
            count = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--keep")
            keep = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (VIPS_INIT(argv[0])) {
        std::printf("libvips does not start (Debian package libvips-dev)\n");
        return 1;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    QTemporaryDir temp;
    const QString root = keep.isEmpty() ? temp.path() : keep;
    const QString sources = QDir(root).filePath(QStringLiteral("sources"));
    const QString ours = QDir(root).filePath(QStringLiteral("ours"));
    const QString theirs = QDir(root).filePath(QStringLiteral("vips"));
    for (const QString& d : {sources, ours, theirs})
        QDir().mkpath(d);
    WorkFolderPath = QDir(root).filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
    ResizeJpg = true;
    KeepJpgOriginal = true;

    struct Set {
        const char* name;
        int width, height;
    };
    const Set sets[] = {{"12MP", 4000, 3000}, {"24MP", 6000, 4000}};
    std::printf("generating %d + %d JPEGs in %s\n", count, count, qPrintable(sources));
    std::fflush(stdout);
    QStringList files[2];
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < count; ++i) {
            const QString path = QDir(sources).filePath(QStringLiteral("%1_%2.jpg").arg(QLatin1String(sets[s].name)).arg(i));
            if (!QFileInfo::exists(path))
                GenerateJpeg(path, sets[s].width, sets[s].height, quint32(s * 1000 + i));
            files[s].append(path);
        }
    }

    // Each side's seconds per set, round by round; a side returns its total.
    std::vector<double> oursSet[2], vipsSet[2], floorSet[2];
    auto side = [&](std::vector<double>* perSet, const QString& folder,
                    const std::function<bool(const QString& source, const QString& base)>& work) {
        if (!folder.isEmpty()) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
        double total = 0;
        for (int s = 0; s < 2; ++s) {
            QElapsedTimer timer;
            timer.start();
            for (const QString& source : files[s]) {
                if (!work(source, QFileInfo(source).completeBaseName())) {
                    std::printf("failed: %s: %s\n", qPrintable(source), vips_error_buffer());
                    std::exit(1);
                }
            }
            perSet[s].push_back(timer.nsecsElapsed() / 1e9);
            total += perSet[s].back();
        }
        return total;
    };
    const std::vector<std::vector<double>> times = bench::RunRounds({
        [&] {
            return side(oursSet, ours, [&](const QString& source, const QString& base) {
                const QString picture = QDir(ours).filePath(base + QStringLiteral(".jpg"));
                const QString thumb = QDir(ours).filePath(QStringLiteral("th_") + base + QStringLiteral(".jpg"));
                return ImportProductPicture(source, picture, nullptr, nullptr) &&
                       CopyResizedPicture(picture, thumb, nullptr, true, kThumbnailBox, kThumbnailBox, true, nullptr);
            });
        },
        [&] {
            return side(vipsSet, theirs, [&](const QString& source, const QString& base) {
                const QString picture = QDir(theirs).filePath(base + QStringLiteral(".jpg"));
                const QString thumb = QDir(theirs).filePath(QStringLiteral("th_") + base + QStringLiteral(".jpg"));
                return VipsThumbnail(source, picture, kProductPictureBox) && VipsThumbnail(picture, thumb, kThumbnailBox);
            });
        },
        [&] {
            return side(floorSet, QString(),
                        [](const QString& source, const QString&) { return ScaledDecode(source, kProductPictureBox); });
        },
    });
    for (int s = 0; s < 2; ++s) {
        const int n = int(files[s].size());
        std::printf("%s: ours %.3f s/picture, vips %.3f s/picture, scaled decode %.3f s/picture, ratio %.2f\n",
                    sets[s].name, bench::median(oursSet[s]) / n, bench::median(vipsSet[s]) / n,
                    bench::median(floorSet[s]) / n, bench::MedianRatio(oursSet[s], vipsSet[s]));
    }
    const int pictures = int(files[0].size() + files[1].size());
    const double o = bench::median(times[0]) / pictures, v = bench::median(times[1]) / pictures,
                 f = bench::median(times[2]) / pictures;
    std::printf("%.2f ratio ours/scaled decode (median of %zu rounds; ours %.3f s, libjpeg-turbo scaled decode %.3f s "
                "per picture; target <= 1.3)\n",
                bench::MedianRatio(times[0], times[2]), times[0].size(), o, f);
    std::printf("%.2f ratio ours/vips (median of %zu rounds; ours %.3f s, libvips in-process %.3f s per picture, one "
                "thread each; target <= 0.8)\n",
                bench::MedianRatio(times[0], times[1]), times[0].size(), o, v);
    vips_shutdown();
    return 0;
}
