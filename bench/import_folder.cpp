// The picture import of a folder: 300 generated 12-megapixel JPEGs imported
// into one category through the import engine (no window): rows, 700 px
// library pictures and 105 px thumbnails. Beside it, in the same run,
// vipsthumbnail (VIPS_CONCURRENCY=1) makes the same two outputs (700 px fit and
// 105 px fit) for the same files. Last line: the ratio of the two times.
//
//     import_folder [files]        (default 300)
#include "catalogue/CategoryRecords.h"
#include "catalogue/ImportEngine.h"
#include "core/Seeding.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "import_folder: %s\n", qPrintable(message));
    std::exit(1);
}

QString emptyDatabase()
{
    const QByteArray env = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    const QString programDir = env.isEmpty()
                                   ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"))
                                   : QString::fromLocal8Bit(env);
    return QDir(programDir).filePath(QStringLiteral("Thumbs.mdb"));
}

// A photo-like 4000 x 3000 picture: gradients, shapes and noise, so that the
// JPEG carries a realistic amount of detail.
QImage photo(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator rng(quint32(seed) * 7919u + 17u);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(24u));
            line[x] = qRgb((x * 255 / 4000 + seed * 40 + n) & 255, (y * 255 / 3000 + n) & 255,
                           ((x + y) * 255 / 7000 + seed * 13) & 255);
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(int(rng.bounded(360u)), 160, 200, 170));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(int(rng.bounded(4000u)), int(rng.bounded(3000u))), int(rng.bounded(50u, 600u)),
                      int(rng.bounded(50u, 600u)));
    }
    p.end();
    return image;
}

// `count` JPEG files in `folder`: a few distinct photographs, copied under
// distinct names (the import and vips both decode every file in full).
QStringList generate(const QString& folder, int count)
{
    constexpr int kDistinct = 6;
    QStringList originals;
    for (int i = 0; i < kDistinct; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("source%1.jpg").arg(i));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photo(i))) fail(QStringLiteral("cannot write %1").arg(path));
        originals << path;
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (!QFile::copy(originals.at(i % kDistinct), path)) fail(QStringLiteral("cannot copy to %1").arg(path));
        files << path;
    }
    for (const QString& original : originals) QFile::remove(original);
    return files;
}

// vipsthumbnail over the files: 700 px fit and 105 px fit, JPEG quality 100
// like the library pictures and thumbnails of the import.
double runVips(const QStringList& files, const QString& outFolder)
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) fail(QStringLiteral("vipsthumbnail not found"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    QElapsedTimer timer;
    timer.start();
    for (const auto& [size, suffix] : {std::pair{700, "big"}, std::pair{105, "th"}}) {
        QProcess process;
        process.setProcessEnvironment(env);
        QStringList args = files;
        args << QStringLiteral("--size") << QStringLiteral("%1x%1").arg(size) << QStringLiteral("-o")
             << QDir(outFolder).filePath(QStringLiteral("%s_%1.jpg[Q=100]").arg(QLatin1String(suffix)));
        process.start(vips, args);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            fail(QStringLiteral("vipsthumbnail failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError())));
    }
    return timer.nsecsElapsed() / 1e9;
}

double runImport(const QString& pictures, int expected)
{
    QTemporaryDir drive;
    qputenv("ZOMELEKALTO_DRIVE", drive.path().toUtf8());
    DataFolderPath = QDir(drive.path()).filePath(QStringLiteral("ZomeleKalto_Files/Images"));
    WorkFolderPath = QDir(drive.path()).filePath(QStringLiteral("zomelekaltotemp/thimg"));
    QDir().mkpath(DataFolderPath);
    QDir().mkpath(WorkFolderPath);
    QDir(DataFolderPath).mkpath(DataNames::Thumbnails);
    const QString db = QDir(DataFolderPath).filePath(DataNames::Database);
    if (!QFile::copy(emptyDatabase(), db)) fail(QStringLiteral("cannot copy the empty database %1").arg(emptyDatabase()));
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(db);
    SeedDefaultRecords();
    const QString category = InsertCategoryRow(QStringLiteral("Rings"), CategoryIds::Root, QStringLiteral("RG"), 1);

    QElapsedTimer timer;
    timer.start();
    const FolderImportResult result = ImportFolderIntoCategory(pictures, category);
    const double seconds = timer.nsecsElapsed() / 1e9;

    const int stored = DbConnection.scalar(QStringLiteral("select count(*) from tblPictures where CatId = ?"), {category}).toInt();
    const int thumbs = int(QDir(QDir(DataFolderPath).filePath(DataNames::Thumbnails)).entryList(QDir::Files).size());
    DbConnection.close();
    if (result.inserted != expected || stored != expected || thumbs != expected)
        fail(QStringLiteral("the import made %1 products (%2 rows, %3 thumbnails) of %4")
                 .arg(result.inserted).arg(stored).arg(thumbs).arg(expected));
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    zk::ScriptedPrompts prompts;   // no question may wait for an answer
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    QTemporaryDir work;
    const QString pictures = QDir(work.path()).filePath(QStringLiteral("pictures"));
    const QString vipsOut = QDir(work.path()).filePath(QStringLiteral("vips"));
    QDir().mkpath(pictures);
    QDir().mkpath(vipsOut);
    std::printf("generating %d 12 MP JPEGs...\n", count);
    std::fflush(stdout);
    const QStringList files = generate(pictures, count);

    const double vips = runVips(files, vipsOut);
    std::printf("vipsthumbnail: %.1f s, %.1f pictures/s (700 px and 105 px, VIPS_CONCURRENCY=1)\n", vips, count / vips);
    std::fflush(stdout);
    const double ours = runImport(pictures, count);
    std::printf("import:        %.1f s, %.1f pictures/s (rows, 700 px pictures, 105 px thumbnails)\n", ours,
                count / ours);
    std::printf("%.2f ratio import/vips (ours %.1f s, vips %.1f s; target <= 1.5)\n", ours / vips, ours, vips);
    return 0;
}
