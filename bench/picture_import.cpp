// Picture import speed: ImportProductPicture (fitted into 700 x 700, JPEG
// quality 100) plus the product's thumbnail (CopyResizedPicture, 105 x 105)
// for 20 generated JPEGs of 12 MP and 20 of 24 MP, side by side with libvips
// called in this process on one thread making the same two outputs (same
// boxes, quality 100, 4:2:0 chroma like ours), and with libjpeg-turbo's scaled
// decode of the source alone (the floor: no fitting, no encoding).
//
//   picture_import [--keep <folder>] [--count N]
// The last line is the headline: "<ratio> ratio ours/vips (...)".
// libvips (through glib) comes before Qt, whose keyword macros clash with glib's fields.
#include <vips/vips.h>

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

struct Timing {
    double ours = 0;
    double vips = 0;
    double floor = 0;
};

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

    Timing total;
    for (int s = 0; s < 2; ++s) {
        Timing set;
        for (int i = 0; i < files[s].size(); ++i) {
            const QString& source = files[s][i];
            const QString base = QFileInfo(source).completeBaseName();
            // Rotate who goes first so that file caching favours no one.
            for (int turn = 0; turn < 3; ++turn) {
                const int who = (turn + i) % 3;
                QElapsedTimer timer;
                timer.start();
                if (who == 2) {
                    if (!ScaledDecode(source, kProductPictureBox)) {
                        std::printf("scaled decode failed: %s\n", qPrintable(source));
                        return 1;
                    }
                    set.floor += timer.nsecsElapsed() / 1e9;
                } else if (who == 0) {
                    const QString picture = QDir(ours).filePath(base + QStringLiteral(".jpg"));
                    const QString thumb = QDir(ours).filePath(QStringLiteral("th_") + base + QStringLiteral(".jpg"));
                    if (!ImportProductPicture(source, picture, nullptr, nullptr) ||
                        !CopyResizedPicture(picture, thumb, nullptr, true, kThumbnailBox, kThumbnailBox, true, nullptr)) {
                        std::printf("import failed: %s\n", qPrintable(source));
                        return 1;
                    }
                    set.ours += timer.nsecsElapsed() / 1e9;
                } else {
                    const QString picture = QDir(theirs).filePath(base + QStringLiteral(".jpg"));
                    const QString thumb = QDir(theirs).filePath(QStringLiteral("th_") + base + QStringLiteral(".jpg"));
                    if (!VipsThumbnail(source, picture, kProductPictureBox) || !VipsThumbnail(picture, thumb, kThumbnailBox)) {
                        std::printf("libvips failed: %s: %s\n", qPrintable(source), vips_error_buffer());
                        return 1;
                    }
                    set.vips += timer.nsecsElapsed() / 1e9;
                }
            }
        }
        const int n = int(files[s].size());
        std::printf("%s: ours %.3f s/picture, vips %.3f s/picture, scaled decode %.3f s/picture, ratio %.2f\n",
                    sets[s].name, set.ours / n, set.vips / n, set.floor / n, set.ours / set.vips);
        total.ours += set.ours;
        total.vips += set.vips;
        total.floor += set.floor;
    }
    const int pictures = int(files[0].size() + files[1].size());
    std::printf("%.2f ratio ours/scaled decode (ours %.3f s, libjpeg-turbo scaled decode %.3f s per picture; "
                "target <= 1.3)\n", total.ours / total.floor, total.ours / pictures, total.floor / pictures);
    std::printf("%.2f ratio ours/vips (ours %.3f s, libvips in-process %.3f s per picture, one thread each; "
                "target <= 0.8)\n", total.ours / total.vips, total.ours / pictures, total.vips / pictures);
    vips_shutdown();
    return 0;
}
