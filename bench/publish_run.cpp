// The publishing run against the picture work alone.
//
//     publish_run [products=1000] [threads=0]
//
// Generates N products with 2000 x 1500 JPEG pictures in a fresh data folder,
// publishes a kind-1 presentation with the cart and every view switched on and
// fit-to-screen pictures, and times that run against its picture work alone:
// on the picture-work pool with the same number of threads, each source read
// and decoded once for all its outputs, written to the same files as the run
// writes them (the picture fitted into the detail box, its thumbnail, and the
// untouched copy the enlarged view shows). The run ends once its output is
// synced to disk (one closing sync, begun while its last pictures are
// worked), so the picture work ends with a single sync of its folder: both
// sides time output that is on the disk. Rounds of the baseline and the run
// interleaved, each into an empty folder, the ratio taken per round. Prints
// the median of the ratios last, number first.
#include "Pairs.h"
#include "core/SharedState.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkPool.h"
#include "platform/Database.h"
#include "platform/FileWriter.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <sys/resource.h>

using namespace zk::publishing;

namespace {

// Processor seconds so far (user and system) of the whole process, or of the
// calling thread with RUSAGE_THREAD.
double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// With ZK_BENCH_PHASES set: the time each status row of the run starts and
// completes, to see where a run spends what is not picture work.
class PhaseView : public RunView {
public:
    PhaseView() { m_clock.start(); }
    void setStatusCell(StatusRow row, const QString& text) override
    {
        std::fprintf(stderr, "  %6.2f s  %s: %s\n", m_clock.elapsed() / 1000.0, qPrintable(StatusRowCaption(row)),
                     qPrintable(text));
    }
    // The closing line comes once the output is synced.
    void setStatusLine(const QString& text) override
    {
        std::fprintf(stderr, "  %6.2f s  %s\n", m_clock.elapsed() / 1000.0, qPrintable(text.left(24)));
    }

private:
    QElapsedTimer m_clock;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    int threads = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    if (threads <= 0)
        threads = QThread::idealThreadCount();

    QTemporaryDir drive;
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(drive.path()));
    const QString programBin = QDir(QCoreApplication::applicationDirPath()).filePath("../bin");
    qputenv("ZOMELEKALTO_PROGRAM_DIR", QFile::encodeName(programBin));
    DataFolderPath = drive.filePath("ZomeleKalto_Files/Images");
    WorkFolderPath = drive.filePath("work");
    QDir().mkpath(DataFolderPath);
    QDir().mkpath(WorkFolderPath);
    QFile::copy(QDir(programBin).filePath("Thumbs.mdb"), DataFolderPath + "/thumbs.mdb");
    DbConnection.open(DataFolderPath + "/thumbs.mdb");
    zk::ScriptedPrompts prompts;
    prompts.setDefaultAnswer(zk::MsgResult::Yes);

    std::fprintf(stderr, "generating %d pictures...\n", n);
    {
        // Distinct pictures: a gradient and a block that moves with the index.
        QVector<QString> paths;
        for (int i = 1; i <= n; ++i)
            paths << QStringLiteral("%1/dc%2.jpg").arg(DataFolderPath).arg(i);
        QThreadPool pool;
        pool.setMaxThreadCount(QThread::idealThreadCount());
        for (int i = 0; i < n; ++i) {
            pool.start([i, &paths] {
                QImage img(2000, 1500, QImage::Format_RGB32);
                QPainter p(&img);
                QLinearGradient g(0, 0, 2000, 1500);
                g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
                g.setColorAt(1, QColor::fromHsv((i * 91) % 360, 120, 90));
                p.fillRect(img.rect(), g);
                p.fillRect((i * 53) % 1600, (i * 29) % 1100, 400, 400, Qt::white);
                p.end();
                img.save(paths[i], "JPEG", 90);
            });
        }
        pool.waitForDone();
    }
    const QString pid = QStringLiteral("icatalogdc1");
    const QString out = drive.filePath("out");
    const QString font = QStringLiteral("<font face=Verdana size=2>quisp</font>^x");
    DbConnection.beginTransaction();
    DbConnection.execute("INSERT INTO Project (IdProject, Path, Created) VALUES (?, ?, 0)", {pid, out});
    DbConnection.execute(
        "INSERT INTO CustomCD (ProjectId, Catalogtype, PStyle, Pview, Template, CreateFullPage, Fittoscreen, ThumbSize,"
        " IStyle, Categorywise, Allimages, ShopCart, Zoomview, ImgMap, Enlargeview, Additionalimgs, Seealso,"
        " Externalfiles, Annexure, CPgCFformat, CpgVFformat, FullContentfontformatC, FullContentfontformatV,"
        " pageFooterfontformat, SubNavfontformat, NavHeaderfontformat, NavContentfontformat, IPageImgColor, IPBackGround)"
        " VALUES (?, 1, '0', '0', 'Default', -1, -1, 112, '0', -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,"
        " ?, ?, ?, ?, ?, ?, ?, ?, 0, '#ffffff')",
        {pid, font, font, font, font, font, font, font, font});
    DbConnection.execute("INSERT INTO [Default] (Volume) VALUES (0)");
    DbConnection.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES ('Root', 'Root', 'HeadRoot')");
    for (int c = 1; c <= 20; ++c)
        DbConnection.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES (?, ?, 'Root')",
                             {QStringLiteral("Cat%1").arg(c), QStringLiteral("Group %1").arg(c)});
    for (int i = 1; i <= n; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        DbConnection.execute("INSERT INTO tblPictures (IDPict, CatId, ItemCode, ItemName, PictFileName, Flag) "
                             "VALUES (?, ?, ?, ?, ?, 0)",
                             {id, QStringLiteral("Cat%1").arg(1 + i % 20), id, "Item " + id, id + ".jpg"});
        DbConnection.execute("INSERT INTO Images (ProjectId, PictId, CodeName, [Index]) VALUES (?, ?, ?, ?)",
                             {pid, id, id, i});
    }
    DbConnection.commitTransaction();
    CurrentProjectId = pid;
    CurrencySymbol = "US$";
    FullPageLinkSetting = 1;

    // The picture work alone, as the run's pictures are written: every picture
    // fitted into 450 x 450 and its thumbnail into 112 x 112 from one decode
    // (JPEGs of quality 100), and the picture copied as it is for the
    // enlarged view.
    const QString baseOut = drive.filePath("baseline");
    auto pictureWork = [&] {
        QDir(baseOut).removeRecursively();
        for (const char* sub : {"", "/th_images", "/fullsizeimgs"})
            QDir().mkpath(baseOut + sub);
        QElapsedTimer t;
        t.start();
        const double cpuBefore = cpuSeconds();
        QVector<PictureWorkPool::Job> jobs;
        jobs.reserve(n);
        for (int i = 1; i <= n; ++i) {
            PictureWorkPool::Job job;
            job.work = [i, &baseOut] {
                const QString src = QStringLiteral("%1/dc%2.jpg").arg(DataFolderPath).arg(i);
                QSize size;
                if (!PictureClient::ReadHeader(src, size))
                    throw std::runtime_error("unreadable picture");
                const QList<QImage> images = PictureClient::Decode(
                    src, {PictureIO::FittedSize(size, 450, 450), PictureIO::FittedSize(size, 112, 112)});
                if (images.size() != 2
                    || !PictureIO::WriteJpeg(PictureIO::Flatten(images[0]), QStringLiteral("%1/dc%2.jpg").arg(baseOut).arg(i), 100)
                    || !PictureIO::WriteJpeg(PictureIO::Flatten(images[1]),
                                             QStringLiteral("%1/th_images/th_dc%2.jpg").arg(baseOut).arg(i), 100)
                    || !PictureIO::CopyFileSafely(src, QStringLiteral("%1/fullsizeimgs/dc%2.jpg").arg(baseOut).arg(i)))
                    throw std::runtime_error("picture not written");
            };
            jobs.append(std::move(job));
        }
        PictureWorkPool pool(threads);
        const PictureWorkPool::Summary summary = pool.run(jobs);
        if (summary.failed > 0) {
            std::fprintf(stderr, "the picture work failed for %d pictures\n", summary.failed);
            std::exit(1);
        }
        const double written = t.elapsed() / 1000.0;
        if (!zk::SyncFileSystem(baseOut)) {
            std::fprintf(stderr, "the picture work could not be synced\n");
            std::exit(1);
        }
        if (qEnvironmentVariableIsSet("ZK_BENCH_PHASES"))
            std::fprintf(stderr, "  picture work: written %.2f s, synced %.2f s, processor %.2f s\n", written,
                         t.elapsed() / 1000.0, cpuSeconds() - cpuBefore);
        return t.elapsed() / 1000.0;
    };
    auto wholeRun = [&] {
        QDir(out).removeRecursively();
        DbConnection.execute("UPDATE Project SET Created = 0 WHERE IdProject = ?", {pid});
        // Nothing kept of earlier rounds' picture answers for the run (the
        // picture work alone may find what the run asked).
        PictureAnswers::Clear();
        QElapsedTimer t;
        t.start();
        const double cpuBefore = cpuSeconds();
        const double ownBefore = cpuSeconds(RUSAGE_THREAD);
        PhaseView phases;
        PublishRun run(DbConnection, qEnvironmentVariableIsSet("ZK_BENCH_PHASES") ? &phases : nullptr);
        run.setPictureThreads(threads);
        run.setOutputFolder(out);
        const bool ok = run.PublishPresentation();
        const double seconds = t.elapsed() / 1000.0;
        if (qEnvironmentVariableIsSet("ZK_BENCH_PHASES")) {
            std::fprintf(stderr, "  run: %.2f s, processor %.2f s (its own thread %.2f s)\n", seconds,
                         cpuSeconds() - cpuBefore, cpuSeconds(RUSAGE_THREAD) - ownBefore);
            if (qEnvironmentVariableIsSet("ZK_BENCH_FILES")) {
                QMap<QString, int> files;
                for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
                    const QString rel = QDir(out).relativeFilePath(it.next());
                    files[rel.contains('/') ? rel.section('/', 0, -2) + "/*." + QFileInfo(rel).suffix() : "*." + QFileInfo(rel).suffix()]++;
                }
                for (auto i = files.cbegin(); i != files.cend(); ++i)
                    std::fprintf(stderr, "    %5d %s\n", i.value(), qPrintable(i.key()));
            }
        }
        if (!ok) {
            std::fprintf(stderr, "the run did not complete: %s\n", qPrintable(run.failure() + run.state().LogText));
            std::exit(1);
        }
        return seconds;
    };
    const bench::PairFigures f = bench::RunPairs(wholeRun, pictureWork);
    std::printf("%.2f ratio run/picture work (median of %d pairs; run %.2f s, picture work %.2f s; %d products, "
                "%d threads; target <= 1.05)\n",
                f.ratio, f.pairs, f.ours, f.baseline, n, threads);
    return 0;
}
