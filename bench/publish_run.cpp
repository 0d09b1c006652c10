// The publishing run against the picture work alone.
//
//     publish_run [products=1000] [threads=0]
//
// Generates N products with 2000 x 1500 JPEG pictures in a fresh data folder,
// publishes a kind-1 presentation with the cart and every view switched on and
// fit-to-screen pictures, and times that run against the picture work alone:
// the same full-size pictures fitted into the detail box and the same
// thumbnails, done by the picture routines on the same number of threads.
// Prints the ratio last, number first.
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>

using namespace zk::publishing;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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

    // The picture work alone: every full-size picture fitted into 450 x 450 and
    // every thumbnail into 112 x 112, as JPEGs of quality 100.
    const QString baseOut = drive.filePath("baseline");
    QDir().mkpath(baseOut);
    QElapsedTimer t;
    t.start();
    {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        for (int i = 1; i <= n; ++i) {
            pool.start([i, &baseOut] {
                const QString src = QStringLiteral("%1/dc%2.jpg").arg(DataFolderPath).arg(i);
                QSize size;
                PictureIO::ReadHeader(src, size);
                for (int box : {450, 112}) {
                    const QImage img = PictureIO::Decode(src, PictureIO::FittedSize(size, box, box));
                    PictureIO::WriteJpeg(PictureIO::Flatten(img), QStringLiteral("%1/%2_%3.jpg").arg(baseOut).arg(box).arg(i), 100);
                }
            });
        }
        pool.waitForDone();
    }
    const double baseline = t.elapsed() / 1000.0;

    t.restart();
    PublishRun run(DbConnection);
    run.setPictureThreads(threads);
    const bool ok = run.PublishPresentation();
    const double ours = t.elapsed() / 1000.0;
    if (!ok) {
        std::fprintf(stderr, "the run did not complete: %s\n", qPrintable(run.failure() + run.state().LogText));
        return 1;
    }
    std::printf("%.2f ratio run/picture work (run %.2f s, picture work %.2f s; %d products, %d threads; target <= 1.5)\n",
                ours / baseline, ours, baseline, n, threads);
    return 0;
}
