// The listing and detail-page builders against a plain write of their files.
//
//     publish_pages [products=1000,10000] [categories=200] [pairs=5] [baseline=replace|truncate]
//
// For each number of products N: generates N products (small pictures, made
// beforehand) in C categories with groups, collections, see-also pairs and
// attachments, runs the publishing steps up to the listings, then times the
// page builders: both listing views by category, the collections, the four
// groups, the start page and the detail pages with every view. The baseline
// writes the very same files' bytes with one plain write each (no sync, the
// folders made once beforehand); a file that is there already (the second
// view writes the first one's page names) is written under a new name beside
// it and renamed over it, as any publish must that leaves no half-written
// page in place of a whole one (the builders' writer does the same).
// `baseline=truncate` as fourth argument truncates such a file in place
// instead, for comparison. The two sides run in interleaved pairs (the
// data is made once per N; each build of ours starts from an empty output
// folder); the figure is the median of the pairs' ratios. Prints the larger
// ratio last, number first.
#include "Pairs.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/FileWriter.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace zk::publishing;

namespace {

// Every file below `root` with what tells a new write of it: its inode (a
// write through the program's writer makes a new one), time and size.
QHash<QString, QByteArray> Snapshot(const QString& root)
{
    QHash<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        struct stat st {};
        if (::stat(QFile::encodeName(it.filePath()).constData(), &st) != 0)
            continue;
        out.insert(it.filePath(), QByteArray::number(qulonglong(st.st_ino)) + ':'
                                      + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
                                      + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':'
                                      + QByteArray::number(qlonglong(st.st_size)));
    }
    return out;
}

// One data folder of n products in c categories, kept for every pair.
struct Catalogue {
    QTemporaryDir drive;
    QString pid = QStringLiteral("icatalogdc1");
    int builds = 0;   // outputs made so far (each side writes into new folders)
    // The files of the first build below its output folder, in the order
    // written (a listing name that both views write appears twice), and
    // their bytes.
    QStringList files;
    QVector<QByteArray> bytes;
    qint64 total = 0;
    int pages = 0;
};

bool Generate(Catalogue& cat, int n, int cats)
{
    QTemporaryDir& drive = cat.drive;
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(drive.path()));
    const QString programBin = QDir(QCoreApplication::applicationDirPath()).filePath("../bin");
    qputenv("ZOMELEKALTO_PROGRAM_DIR", QFile::encodeName(programBin));
    DataFolderPath = drive.filePath("ZomeleKalto_Files/Images");
    WorkFolderPath = drive.filePath("work");
    QDir().mkpath(DataFolderPath);
    QDir().mkpath(WorkFolderPath);
    QDir().mkpath(DataFolderPath + "/EFA");
    QFile::copy(QDir(programBin).filePath("Thumbs.mdb"), DataFolderPath + "/thumbs.mdb");
    DbConnection.open(DataFolderPath + "/thumbs.mdb");

    std::fprintf(stderr, "generating %d products...\n", n);
    {
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor(40, 90, 160));
        img.save(DataFolderPath + "/proto.jpg", "JPEG", 90);
        for (int i = 1; i <= n; ++i)
            QFile::copy(DataFolderPath + "/proto.jpg", QStringLiteral("%1/dc%2.jpg").arg(DataFolderPath).arg(i));
        QFile f(DataFolderPath + "/EFA/sheet.pdf");
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4\n");
    }
    const QString& pid = cat.pid;
    const QString font = QStringLiteral("<font face=Verdana size=2>quisp</font>^x");
    DbConnection.beginTransaction();
    DbConnection.execute("INSERT INTO Project (IdProject, Path, Created) VALUES (?, ?, 0)", {pid, drive.filePath("out")});
    DbConnection.execute(
        "INSERT INTO CustomCD (ProjectId, Catalogtype, PStyle, Pview, Template, CreateFullPage, Fittoscreen, ThumbSize,"
        " IStyle, Categorywise, Collectionwise, Allimages, Newitem, Hotitem, Specialty, Specialoffer, ShopCart,"
        " Zoomview, ImgMap, Enlargeview, Additionalimgs, Seealso, Externalfiles, Annexure, ShowCode, ShowName,"
        " ShowPrice, IShowCode, IShowPrice, IShowName, RowPage, ColPage, Gatewaypagetype,"
        " CPgCFformat, CpgVFformat, FullContentfontformatC, FullContentfontformatV, FullContentfontformatH,"
        " FullpageNavfontformat, pageFooterfontformat, SubNavfontformat, NavHeaderfontformat, NavContentfontformat,"
        " IPageImgColor, IPBackGround)"
        " VALUES (?, 1, '0', '0', 'Default', -1, 0, 112, '0', -1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1,"
        " -1, -1, -1, -1, -1, -1, -1, -1, 3, 4, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, '#ffffff')",
        {pid, font, font, font, font, font, font, font, font, font, font});
    DbConnection.execute("INSERT INTO [Default] (Volume) VALUES (0)");
    DbConnection.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES ('Root', 'Root', 'HeadRoot')");
    DbConnection.execute("INSERT INTO tblCollection (IDCat, Category, ParentId) VALUES ('Root', 'Root', 'HeadRoot')");
    for (int c = 1; c <= cats; ++c)
        DbConnection.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES (?, ?, 'Root')",
                             {QStringLiteral("Cat%1").arg(c), QStringLiteral("Group %1").arg(c)});
    for (int c = 1; c <= 10; ++c)
        DbConnection.execute("INSERT INTO tblCollection (IDCat, Category, ParentId) VALUES (?, ?, 'Root')",
                             {QStringLiteral("Col%1").arg(c), QStringLiteral("Collection %1").arg(c)});
    for (int i = 1; i <= n; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        DbConnection.execute("INSERT INTO tblPictures (IDPict, CatId, ItemCode, ItemName, PictFileName, Flag, MainPrice,"
                             " ChkNew, ChkHote, ChkSpeciality, SpecialOffer) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)",
                             {id, QStringLiteral("Cat%1").arg(1 + i % cats), id, "Item " + id, id + ".jpg", 10 + i % 90,
                              i % 7 == 0 ? -1 : 0, i % 11 == 0 ? -1 : 0, i % 13 == 0 ? -1 : 0, i % 17 == 0 ? -1 : 0});
        DbConnection.execute("INSERT INTO Images (ProjectId, PictId, CodeName, [Index]) VALUES (?, ?, ?, ?)",
                             {pid, id, id, i});
        DbConnection.execute("INSERT INTO tblProjectCollection (ProjectId, CollectionId, Pictid) VALUES (?, ?, ?)",
                             {pid, QStringLiteral("Col%1").arg(1 + i % 10), id});
        if (i % 5 == 0)
            DbConnection.execute("INSERT INTO TblProductSeeAlso (IdPict1, IdPict2) VALUES (?, ?)",
                                 {id, QStringLiteral("dc%1").arg(i - 1)});
        if (i % 9 == 0)
            DbConnection.execute("INSERT INTO TblExternalFile (IDPict, DesName, WLFile, FileName) VALUES (?, 'Sheet', -1, "
                                 "'sheet.pdf')",
                                 {id});
    }
    DbConnection.commitTransaction();
    CurrentProjectId = pid;
    CurrencySymbol = "US$";
    FullPageLinkSetting = 1;
    return true;
}

// A folder of its own for each build of either side. Nothing is removed
// while the pairs run: the file system may pass over the inodes of files it
// freed in the last minutes when it makes new ones, which would charge one
// side for the other's clean-up.
QString NewOutput(Catalogue& cat, const char* side)
{
    return cat.drive.filePath(QStringLiteral("%1-%2").arg(QLatin1String(side)).arg(++cat.builds));
}

// Our side: a new output folder, the publishing steps up to the listings
// (not timed), then the page builders (timed): both listing views by
// category, the collections, the four groups, the start page and the detail
// pages with every view. The first build keeps its files' bytes for the
// baseline; every later build must write the same files. -1 when a step failed.
double BuildPages(Catalogue& cat)
{
    const QString out = NewOutput(cat, "ours");
    DbConnection.execute("UPDATE Project SET Path = ? WHERE IdProject = ?", {out, cat.pid});
    zk::ScriptedPrompts prompts;
    prompts.setDefaultAnswer(zk::MsgResult::Yes);
    PublishRun run(DbConnection);
    PublishingHooks& h = run.hooks();
    run.state().RunProjectId = cat.pid;
    run.setOutputFolder(out);
    run.step01_FormatsAndStyles();
    run.step02_CompanyName();
    run.step03_GatewayPicks();
    if (!run.step04_ReadSettings())
        return -1;
    run.step05_SingleListing();
    run.step06_CurrencyTranslationInclusion();
    if (!run.step07_Validate())
        return -1;
    run.step08_Rules();
    if (!run.step09_ProjectRow())
        return -1;
    run.step10_Captions();
    run.step11_OutputAndTheme();
    if (!run.step12_SupportFiles())
        return -1;
    run.step13_SlideShowQuestion();
    run.step14_PageFolders();
    run.step15_ThemeForms();
    run.step16_CdFiles();
    run.step17_HeaderCartBodyFooter();
    if (!run.step18_FullSizeGraphics() || !run.step19_Thumbnails() || !run.step20_PictureCheck())
        return -1;
    run.step21_Scripts();
    RunState& st = run.state();
    if (st.strAllimagescaption.isEmpty())
        st.strAllimagescaption = "All Items";
    const QString* captions[] = {&st.PubCaptionEntireCatalog, &st.PubCaptionNewItems, &st.PubCaptionHotItems,
                                 &st.PubCaptionSpeciality, &st.PubCaptionSpecialOffers};
    QString* fill[] = {&st.PubCaptionEntireCatalog, &st.PubCaptionNewItems, &st.PubCaptionHotItems,
                       &st.PubCaptionSpeciality, &st.PubCaptionSpecialOffers};
    for (int i = 0; i < 5; ++i)
        if (captions[i]->isEmpty())
            *fill[i] = QStringLiteral("Group caption %1").arg(i + 1);

    // Each phase's files are read back (outside the timing) before the next
    // phase may overwrite them (both views write the same listing names).
    const bool first = cat.files.isEmpty();
    QStringList files;
    QVector<QByteArray> bytes;
    auto collect = [&](const QHash<QString, QByteArray>& before) {
        const QHash<QString, QByteArray> after = Snapshot(st.OutputPath);
        QStringList changed;
        for (auto it = after.constBegin(); it != after.constEnd(); ++it)
            if (before.value(it.key()) != it.value())
                changed << it.key();
        changed.sort();
        for (const QString& f : changed) {
            QFile in(f);
            in.open(QIODevice::ReadOnly);
            files << QDir(out).relativeFilePath(f);
            bytes << in.readAll();
        }
    };
    QHash<QString, QByteArray> snap = Snapshot(st.OutputPath);
    double ours = bench::seconds([&] { run.step22_Listings(); });
    collect(snap);
    snap = Snapshot(st.OutputPath);
    ours += bench::seconds([&] {
        st.Settings.set("Pview", "1");
        {
            // Written as the listing step writes its listings.
            zk::WriteBehind pages;
            if (h.categoryListView)
                h.categoryListView(run);
            if (h.collectionView)
                h.collectionView(run, 1);
            pages.finish();
        }
        st.Settings.set("Pview", "0");
        run.step23_GatewayPage();
        run.step26_DetailsAndExtras();
    });
    collect(snap);
    run.ResetRunMarks();
    if (first) {
        cat.files = files;
        cat.bytes = bytes;
        for (int i = 0; i < files.size(); ++i) {
            cat.total += bytes[i].size();
            if (files[i].endsWith(QLatin1String(".htm")))
                ++cat.pages;
        }
    } else if (files != cat.files || bytes != cat.bytes) {
        std::fprintf(stderr, "a later build wrote other files than the first\n");
        return -1;
    }
    return ours;
}

// The baseline: the very same files' bytes, one plain write each (no sync)
// into a new output folder, its folders made beforehand (not timed). A file
// written already is replaced through a new file beside it, closed and
// renamed over it (or, with `truncate`, truncated and written in place).
double PlainWrite(Catalogue& cat, bool truncate)
{
    const QDir out(NewOutput(cat, "plain"));
    QStringList paths;
    QVector<bool> replaces;   // the file is there by then
    QSet<QString> folders, seen;
    for (const QString& f : cat.files) {
        paths << out.filePath(f);
        replaces << (seen.contains(paths.last()) && !truncate);
        seen.insert(paths.last());
        folders.insert(QFileInfo(paths.last()).absolutePath());
    }
    for (const QString& d : folders)
        QDir().mkpath(d);
    bool ok = true;
    const double s = bench::seconds([&] {
        for (int i = 0; i < paths.size(); ++i) {
            if (!replaces[i]) {
                QFile o(paths[i]);
                if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate) || o.write(cat.bytes[i]) != cat.bytes[i].size())
                    ok = false;
                continue;
            }
            const QByteArray target = QFile::encodeName(paths[i]);
            const QByteArray part = target + ".part";
            QFile o(paths[i] + QLatin1String(".part"));
            if (!o.open(QIODevice::WriteOnly | QIODevice::NewOnly) || o.write(cat.bytes[i]) != cat.bytes[i].size())
                ok = false;
            o.close();
            if (o.error() != QFileDevice::NoError || std::rename(part.constData(), target.constData()) != 0)
                ok = false;
        }
    });
    return ok ? s : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList sizes = QString::fromLocal8Bit(argc > 1 ? argv[1] : "1000,10000").split(',');
    const int cats = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    const int pairs = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5;
    const bool truncate = argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("truncate");
    double worst = -1;
    QString worstLine;
    // Every data folder stays until the end (see NewOutput).
    std::vector<std::unique_ptr<Catalogue>> kept;
    for (const QString& size : sizes) {
        const int n = size.toInt();
        kept.push_back(std::make_unique<Catalogue>());
        Catalogue& cat = *kept.back();
        bool failed = !Generate(cat, n, cats);
        // The first build (not counted) gives the baseline its files.
        failed = failed || BuildPages(cat) < 0;
        std::fprintf(stderr, "building pages in pairs...\n");
        const bench::PairFigures f = failed ? bench::PairFigures{}
                                            : bench::RunPairs(
                                                  [&] {
                                                      const double s = BuildPages(cat);
                                                      failed = failed || s < 0;
                                                      return s;
                                                  },
                                                  [&] {
                                                      const double s = PlainWrite(cat, truncate);
                                                      failed = failed || s < 0;
                                                      return s;
                                                  },
                                                  pairs);
        DbConnection.close();
        const int replaced = int(cat.files.size() - QSet<QString>(cat.files.begin(), cat.files.end()).size());
        if (failed) {
            std::printf("the run failed at %d products\n", n);
            return 1;
        }
        const QString line = QString::asprintf(
            "%.2f ratio builders/plain write at %d products (builders %.3f s, %.0f pages/s; plain %.3f s, %d of its "
            "files %s; %d pages, %d files, %.1f MB; median of %d interleaved pairs; target <= 1.8)",
            f.ratio, n, f.ours, f.ours > 0 ? cat.pages / f.ours : 0.0, f.baseline, replaced,
            truncate ? "truncated in place" : "replaced by a rename", cat.pages, int(cat.files.size()),
            cat.total / 1048576.0, f.pairs);
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        cat.bytes.clear();
        if (f.ratio >= worst) {
            worst = f.ratio;
            worstLine = line;
        }
    }
    std::printf("%s\n", qPrintable(worstLine));
    return 0;
}
