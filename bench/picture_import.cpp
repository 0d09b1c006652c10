// Picture import speed: ImportProductPicture (fitted into 700 x 700, JPEG
// quality 100) plus the product's thumbnail (CopyResizedPicture, 105 x 105)
// for 20 generated JPEGs of 12 MP and 20 of 24 MP, side by side with
// vipsthumbnail making the same two outputs on one thread.
//
//   picture_import [--keep <folder>] [--count N]
// The last line is the headline: "<ratio> ratio ours/vips (...)".
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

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
};

bool RunVips(const QString& vips, const QString& source, const QString& target, int box)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(vips, {source, QStringLiteral("--size"), QStringLiteral("%1x%1").arg(box), QStringLiteral("-o"),
                         target + QStringLiteral("[Q=100]")});
    return process.waitForFinished(120000) && process.exitCode() == 0;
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
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) {
        std::printf("vipsthumbnail not found (Debian package libvips-tools)\n");
        return 1;
    }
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
            // Alternate who goes first so that file caching favours neither.
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursNow = (turn == 0) == (i % 2 == 0);
                QElapsedTimer timer;
                timer.start();
                if (oursNow) {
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
                    if (!RunVips(vips, source, picture, kProductPictureBox) || !RunVips(vips, picture, thumb, kThumbnailBox)) {
                        std::printf("vipsthumbnail failed: %s\n", qPrintable(source));
                        return 1;
                    }
                    set.vips += timer.nsecsElapsed() / 1e9;
                }
            }
        }
        const int n = int(files[s].size());
        std::printf("%s: ours %.3f s/picture, vips %.3f s/picture, ratio %.2f\n", sets[s].name, set.ours / n,
                    set.vips / n, set.ours / set.vips);
        total.ours += set.ours;
        total.vips += set.vips;
    }
    const int pictures = int(files[0].size() + files[1].size());
    std::printf("%.2f ratio ours/vips (ours %.2f s, vips %.2f s; target <= 1.3)\n", total.ours / total.vips,
                total.ours / pictures, total.vips / pictures);
    return 0;
}
