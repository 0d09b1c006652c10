// The listing and detail-page builders against a plain write of their files.
//
//     publish_pages [products=1000,10000] [categories=200]
//
// For each number of products N: generates N products (small pictures, made
// beforehand) in C categories with groups, collections, see-also pairs and
// attachments, runs the publishing steps up to the listings, then times the
// page builders: both listing views by category, the collections, the four
// groups, the start page and the detail pages with every view. The baseline
// writes the very same files' bytes with one plain write each (no sync, the
// folders made once beforehand). Three rounds each, medians; prints the larger
// ratio last, number first.
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zk::publishing;

namespace {

QHash<QString, qint64> Snapshot(const QString& root)
{
    QHash<QString, qint64> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.insert(it.filePath(), it.fileInfo().lastModified().toMSecsSinceEpoch() ^ it.fileInfo().size());
    }
    return out;
}

struct Round {
    double builders = 0, plain = 0;
    int pages = 0, files = 0;
    qint64 bytes = 0;
};

// One round at n products in a fresh data folder; false when a step failed.
bool Measure(int n, int cats, Round& r)
{
    QTemporaryDir drive;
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
    zk::ScriptedPrompts prompts;
    prompts.setDefaultAnswer(zk::MsgResult::Yes);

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
    const QString pid = QStringLiteral("icatalogdc1");
    const QString out = drive.filePath("out");
    const QString font = QStringLiteral("<font face=Verdana size=2>quisp</font>^x");
    DbConnection.beginTransaction();
    DbConnection.execute("INSERT INTO Project (IdProject, Path, Created) VALUES (?, ?, 0)", {pid, out});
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

    // Everything before the listings (pictures, thumbnails, frame, menus).
    PublishRun run(DbConnection);
    PublishingHooks& h = run.hooks();
    run.state().RunProjectId = pid;
    run.step01_FormatsAndStyles();
    run.step02_CompanyName();
    run.step03_GatewayPicks();
    if (!run.step04_ReadSettings())
        return false;
    run.step05_SingleListing();
    run.step06_CurrencyTranslationInclusion();
    if (!run.step07_Validate())
        return false;
    run.step08_Rules();
    if (!run.step09_ProjectRow())
        return false;
    run.step10_Captions();
    run.step11_OutputAndTheme();
    if (!run.step12_SupportFiles())
        return false;
    run.step13_SlideShowQuestion();
    run.step14_PageFolders();
    run.step15_ThemeForms();
    run.step16_CdFiles();
    run.step17_HeaderCartBodyFooter();
    if (!run.step18_FullSizeGraphics() || !run.step19_Thumbnails() || !run.step20_PictureCheck())
        return false;
    run.step21_Scripts();
    RunState& st = run.state();
    if (st.strAllimagescaption.isEmpty())
        st.strAllimagescaption = "All Items";
    for (QString* c : {&st.PubCaptionEntireCatalog, &st.PubCaptionNewItems, &st.PubCaptionHotItems,
                       &st.PubCaptionSpeciality, &st.PubCaptionSpecialOffers})
        if (c->isEmpty())
            *c = QStringLiteral("Group caption %1").arg(quintptr(c) % 97);

    // Each phase's files are read back (outside the timing) before the next
    // phase may overwrite them (both views write the same listing names).
    QStringList files;
    QVector<QByteArray> bytes;
    qint64 total = 0;
    int pages = 0;
    auto collect = [&](const QHash<QString, qint64>& before) {
        const QHash<QString, qint64> after = Snapshot(st.OutputPath);
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            if (before.value(it.key(), -1) == it.value())
                continue;
            QFile in(it.key());
            in.open(QIODevice::ReadOnly);
            files << it.key();
            bytes << in.readAll();
            total += bytes.last().size();
            if (it.key().endsWith(QLatin1String(".htm")))
                ++pages;
        }
    };
    std::fprintf(stderr, "building pages...\n");
    QElapsedTimer t;
    QHash<QString, qint64> snap = Snapshot(st.OutputPath);
    t.start();
    if (!run.step22_Listings())
        return false;
    double ours = t.elapsed() / 1000.0;
    collect(snap);
    snap = Snapshot(st.OutputPath);
    t.restart();
    st.Settings.set("Pview", "1");
    if (h.categoryListView)
        h.categoryListView(run);
    if (h.collectionView)
        h.collectionView(run, 1);
    st.Settings.set("Pview", "0");
    run.step23_GatewayPage();
    run.step26_DetailsAndExtras();
    ours += t.elapsed() / 1000.0;
    collect(snap);
    for (const QString& f : files)
        QFile::remove(f);
    // The plain write: the folders are made once, then one write per file.
    QSet<QString> folders;
    for (const QString& f : files)
        folders.insert(QFileInfo(f).absolutePath());
    for (const QString& d : folders)
        QDir().mkpath(d);
    t.restart();
    for (int i = 0; i < files.size(); ++i) {
        QFile o(files[i]);
        if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate) || o.write(bytes[i]) != bytes[i].size())
            return false;
    }
    r.plain = t.elapsed() / 1000.0;
    r.builders = ours;
    r.pages = pages;
    r.files = int(files.size());
    r.bytes = total;
    DbConnection.close();
    return true;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList sizes = QString::fromLocal8Bit(argc > 1 ? argv[1] : "1000,10000").split(',');
    const int cats = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    double worst = 0;
    QString worstLine;
    for (const QString& size : sizes) {
        const int n = size.toInt();
        std::vector<double> builders, plain, ratios;
        Round r;
        for (int round = 0; round < 3; ++round) {
            if (!Measure(n, cats, r)) {
                std::printf("the run failed at %d products\n", n);
                return 1;
            }
            builders.push_back(r.builders);
            plain.push_back(r.plain);
            ratios.push_back(r.plain > 0 ? r.builders / r.plain : 0);
        }
        const double ours = Median(builders), base = Median(plain), ratio = Median(ratios);
        const QString line = QString::asprintf(
            "%.2f ratio builders/plain write at %d products (builders %.2f s, %.0f pages/s; plain %.3f s; %d pages, "
            "%d files, %.1f MB; medians of 3; target <= 3)",
            ratio, n, ours, ours > 0 ? r.pages / ours : 0.0, base, r.pages, r.files, r.bytes / 1048576.0);
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        if (ratio >= worst) {
            worst = ratio;
            worstLine = line;
        }
    }
    std::printf("%s\n", qPrintable(worstLine));
    return 0;
}
