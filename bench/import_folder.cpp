// The picture import of a folder: 300 generated 12-megapixel JPEGs imported
// into one category of a catalogue that already holds 50,000 products, through
// the import engine (no window): rows, 700 px library pictures and 105 px
// thumbnails. The import runs with 4 picture threads and with 1; beside them,
// in the same run, libvips called in this process on one thread makes the same
// two outputs (the 700 px fit of the source, then the 105 px fit of that
// picture; quality 100, 4:2:0). Rounds of the three interleaved, the order
// rotating, each into empty folders; the ratios are taken per round and their
// medians printed, with the cores the process kept busy (what the machine's
// load left to the threads). Last line: the speed-up of 4 threads over 1.
//
// Built as import_workers (ZK_IMPORT_WORKERS_BASELINE): the same import on 4
// threads with its pictures decoded by the picture workers (as the program
// runs it) against the same import with the decoders in this process, rounds
// interleaved; last line: the ratio of the two.
//
//     import_folder [files]        (default 300)
//     import_workers [files]       (default 300)

// libvips (through glib) comes before Qt, whose keyword macros clash with glib's fields.
#include <vips/vips.h>

#include "Pairs.h"
#include "catalogue/CategoryRecords.h"
#include "catalogue/ImportEngine.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/PictureWorkers.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <clocale>
#include <ctime>
#include <cstdio>
#include <tuple>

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

// libvips over the files on one thread: the 700 px fit of each source, then the
// 105 px fit of that picture, JPEG quality 100 with 4:2:0 chroma.
double runVips(const QStringList& files, const QString& outFolder)
{
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    QDir(outFolder).removeRecursively();
    QDir().mkpath(outFolder);
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        const QString base = QDir(outFolder).filePath(QFileInfo(file).completeBaseName());
        const QByteArray big = (base + QStringLiteral("_big.jpg")).toLocal8Bit();
        const QByteArray th = (base + QStringLiteral("_th.jpg")).toLocal8Bit();
        for (const auto& [in, out, box] : {std::tuple{file.toLocal8Bit(), big, 700}, std::tuple{big, th, 105}}) {
            VipsImage* image = nullptr;
            if (vips_thumbnail(in.constData(), &image, box, "height", box, "size", VIPS_SIZE_DOWN, nullptr))
                fail(QStringLiteral("libvips failed: %1").arg(QString::fromLocal8Bit(vips_error_buffer())));
            const int rc = vips_jpegsave(image, out.constData(), "Q", 100, "subsample_mode",
                                         VIPS_FOREIGN_SUBSAMPLE_ON, nullptr);
            g_object_unref(image);
            if (rc) fail(QStringLiteral("libvips failed: %1").arg(QString::fromLocal8Bit(vips_error_buffer())));
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// 50,000 products already in the catalogue, in another category.
void fillCatalogue(int products)
{
    const QString other = InsertCategoryRow(QStringLiteral("Older"), CategoryIds::Root, QStringLiteral("OL"), 1);
    zk::Transaction tx(DbConnection);
    for (int i = 1; i <= products; ++i) {
        const QString id = QStringLiteral("old%1").arg(i);
        DbConnection.execute(
            QStringLiteral("insert into tblPictures (IDPict, SequenceI, CatId, ItemCode, ItemName, Path, "
                           "PictFileName, OFileName, ItemUnit) values (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
            {id, i, other, QStringLiteral("OC%1").arg(i), QStringLiteral("Older %1").arg(i),
             QStringLiteral("/photos/archive/%1/IMG_%2.jpg").arg(i / 1000).arg(i), id + QStringLiteral(".jpg"),
             id + QStringLiteral(".jpg")});
    }
    tx.commit();
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Cores the process kept busy during each timed import (its CPU time over the
// wall time): what the machine's load left to the import's threads.
std::vector<double> gCoresBusy[2];

double runImport(const QString& pictures, int expected, int threads)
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
    fillCatalogue(50000);
    const QString category = InsertCategoryRow(QStringLiteral("Rings"), CategoryIds::Root, QStringLiteral("RG"), 1);

    PictureWorkPool::SetDefaultThreadCount(threads);
    QElapsedTimer timer;
    const double cpuStart = processCpuSeconds();
    timer.start();
    const FolderImportResult result = ImportFolderIntoCategory(pictures, category);
    const double seconds = timer.nsecsElapsed() / 1e9;
    gCoresBusy[threads > 1 ? 1 : 0].push_back(seconds > 0 ? (processCpuSeconds() - cpuStart) / seconds : 0);
    PictureWorkPool::SetDefaultThreadCount(0);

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
    std::setlocale(LC_NUMERIC, "C");
    if (VIPS_INIT(argv[0])) fail(QStringLiteral("libvips does not start (Debian package libvips-dev)"));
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
#ifdef ZK_IMPORT_WORKERS_BASELINE
    const std::vector<std::vector<double>> pair = bench::RunRounds({
        [&] { return runImport(pictures, count, 4); },
        [&] {
            PictureWorkers::RunInProcess(true);
            const double seconds = runImport(pictures, count, 4);
            PictureWorkers::RunInProcess(false);
            return seconds;
        },
    });
    for (size_t i = 0; i < pair[0].size(); ++i)
        std::printf("round %zu: import through the workers %.1f s, in process %.1f s\n", i + 1, pair[0][i], pair[1][i]);
    std::printf("%.2f ratio import through the picture workers/in process (median of %zu rounds; workers %.1f s, "
                "in process %.1f s, 4 threads, %d files into 50,000 products; target <= 1.3)\n",
                bench::MedianRatio(pair[0], pair[1]), pair[0].size(), bench::median(pair[0]), bench::median(pair[1]),
                count);
    vips_shutdown();
    return 0;
#endif

    const std::vector<std::vector<double>> times = bench::RunRounds({
        [&] { return runImport(pictures, count, 1); },
        [&] { return runImport(pictures, count, 4); },
        [&] { return runVips(files, vipsOut); },
    });
    const std::vector<double>& one = times[0];
    const std::vector<double>& four = times[1];
    const std::vector<double>& vips = times[2];
    for (size_t i = 0; i < one.size(); ++i)
        std::printf("round %zu: import 1 thread %.1f s, 4 threads %.1f s, libvips %.1f s\n", i + 1, one[i], four[i],
                    vips[i]);
    const double o = bench::median(one), f = bench::median(four), v = bench::median(vips);
    std::printf("libvips:            %.1f s, %.1f pictures/s (700 px and 105 px, one thread, in process)\n", v, count / v);
    std::printf("import, 1 thread:   %.1f s, %.1f pictures/s (rows, 700 px pictures, 105 px thumbnails)\n", o, count / o);
    std::printf("import, 4 threads:  %.1f s, %.1f pictures/s\n", f, count / f);
    std::printf("cores busy (process CPU time / wall time, median): %.2f on 1 thread, %.2f on 4 threads\n",
                bench::median(gCoresBusy[0]), bench::median(gCoresBusy[1]));
    std::printf("%.2f ratio import on 1 thread/libvips on 1 thread (median of %zu rounds; ours %.1f s, libvips %.1f s; "
                "target <= 1.0)\n",
                bench::MedianRatio(one, vips), one.size(), o, v);
    std::printf("%.2f x speed-up of the import on 4 threads over 1 thread (median of %zu rounds; 4 threads %.1f s, "
                "1 thread %.1f s, %d files into 50,000 products; target >= 3)\n",
                bench::MedianRatio(one, four), one.size(), f, o, count);
    vips_shutdown();
    return 0;
}
