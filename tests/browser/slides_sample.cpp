// Writes the slide-show, search, viewer and magnifier pages for slides.mjs:
//     slides_sample <folder>
// <folder>/kind0 ... kind6   a presentation folder per slide show kind
// <folder>/search            the search files of a presentation
// <folder>/quick/slide.htm   a quick slide show naming its pictures by full paths
// <folder>/magnifier         the magnifier page of a map picture
// Every presentation has the same five products, each with a picture and a
// detail page; one carries a hostile name.
#include "../publishing/PublishFixture.h"

#include "core/SharedState.h"
#include "publishing/MapViews.h"
#include "publishing/SearchPage.h"
#include "publishing/SlideShow.h"
#include "publishing/SlideShowFolders.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace zk::publishing;

namespace {

// Walks the source with its subfolders and rebuilds each entry under the target by its path
// relative to the source. Hidden entries come along. QFile::copy does not replace an existing
// file, so a target that already holds pages would keep the old ones; main empties the output
// folder before the first copy.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(p));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(p, target);
    }
}

// Fills the picture with one colour and draws a black line every 50 pixels, so that shifts and
// scaling show on the page. A width of 360 gives eight lines, at 0 to 350.
void picture(const QString& path, int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QPainter p(&img);
    p.setPen(Qt::black);
    for (int x = 0; x < w; x += 50)
        p.drawLine(x, 0, x, h);
    p.end();
    // QImage::save does not create folders, so the parent has to exist first. The file format
    // follows from the suffix of the path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path);
}

// If a page took this name as markup, the browser would fail to load the picture x and run the
// handler. Shown as text, it is just an odd product name.
const QString kHostile = QStringLiteral("<img src=x onerror=alert(1)>");

void products(PublishFixture& fx)
{
    const struct {
        const char* id;
        const char* code;
        QString name;
        QColor color;
    } items[] = {{"dc1", "A1", QStringLiteral("Blue vase"), QColor(40, 90, 200)},
                 {"dc2", "B2", QStringLiteral("Copper bowl"), QColor(200, 110, 40)},
                 {"dc3", "C3", QStringLiteral("Copper vase"), QColor(60, 170, 60)},
                 {"dc4", "D4", kHostile, QColor(0, 0, 0)},
                 {"dc5", "E5", QStringLiteral("c++ mug"), QColor(150, 40, 150)}};
    for (const auto& it : items) {
        const QString id = QString::fromLatin1(it.id);
        fx.addProduct(id, QStringLiteral("Root"), 0, 0, {{"ItemCode", it.code}, {"ItemName", it.name}});
        picture(QDir(DataFolderPath).filePath(id + QStringLiteral(".jpg")), 360, 280, it.color);
    }
    // There is no WHERE, so the update reaches every Images row in the fixture's database and has
    // to follow the addProduct calls. The link comes from the product id: dc1 becomes dc1.htm, the
    // name prepared() gives that product's detail page.
    fx.db().execute(QStringLiteral("UPDATE Images SET includeimage = -1, fullpglink = 1, "
                                   "fullpgpath = lower(PictId) || '.htm'"));
}

// Fills by hand the run state that the page writers read, because main calls them directly and
// does not run a whole publish. Call products() first and use the result while the fixture is
// still alive.
std::unique_ptr<PublishRun> prepared(PublishFixture& fx)
{
    auto run = fx.makeRun();
    RunState& st = run->state();
    st.RunProjectId = fx.projectId();
    st.OutputPath = fx.output();
    st.DocTypeLine = DocTypeLineText();
    st.PageCurrency = QStringLiteral("$");
    st.Captions.strItemcodecaption = QStringLiteral("Code");
    st.Captions.strItemnamecaption = QStringLiteral("Name");
    st.Captions.strPricecaption = QStringLiteral("Price");
    st.Captions.strBackcaption = QStringLiteral("Back");
    st.Captions.strNextcaption = QStringLiteral("Next");
    st.BodyTag = QStringLiteral("<body>");
    run->step04_ReadSettings();
    // Opening a QFile for writing does not create its folder, so the product page folder has to be
    // there before the loop below.
    QDir().mkpath(run->productPagePath());
    QDir().mkpath(QDir(fx.output()).filePath(QStringLiteral("t_files")));
    // The detail pages the slides link to.
    for (int i = 1; i <= 5; ++i) {
        QFile f(QDir(run->productPagePath()).filePath(QStringLiteral("dc%1.htm").arg(i)));
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("<html><body><h1 id=detail>dc%1</h1></body></html>").arg(i).toUtf8());
    }
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: slides_sample <folder>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Deletes everything in the folder named on the command line, so it must be one that holds
    // nothing else of value.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    // Each kind gets a fixture of its own, so no settings or pages pass from one slide show to the
    // next. The pages are copied out before the fixture goes at the end of the pass.
    for (int kind = 0; kind <= 6; ++kind) {
        PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", QString::number(kind)}, {"ShowCode", -1},
                              {"ShowName", -1}, {"ShowPrice", -1}, {"Thumbspickfrom", 0}});
        products(fx);
        auto run = prepared(fx);
        Createslideshow(*run);
        copyTree(fx.output(), QDir(folder).filePath(QStringLiteral("kind%1").arg(kind)));
    }
    {
        PublishFixture fx(1, {{"SearchPage", -1}, {"ShowCode", -1}, {"ShowName", -1}, {"IShowPrice", -1},
                              {"ShowPrice", -1}, {"CellHAlign", "center"}, {"ToolTip", "xxNamexx"},
                              {"CreateFullPage", 0}});
        products(fx);
        auto run = prepared(fx);
        run->state().FullPageHeader = QStringLiteral("<h2>Acme</h2>");
        SearchPage(*run, true);
        // The thumbnails are drawn here at 60 by 45 and have to be in place before copyTree takes
        // the output folder. The blue part rises from 30 to 150, which tells the five apart.
        QDir().mkpath(QDir(run->productPagePath()).filePath(QStringLiteral("th_images")));
        for (int i = 1; i <= 5; ++i)
            picture(QDir(run->productPagePath()).filePath(QStringLiteral("th_images/th_dc%1.jpg").arg(i)), 60, 45,
                    QColor(100, 100, 30 * i));
        copyTree(fx.output(), QDir(folder).filePath(QStringLiteral("search")));
    }
    {
        PublishFixture fx;
        const QString root = QDir(folder).filePath(QStringLiteral("quick"));
        // Set after the fixture is built and before any picture is drawn. The page names its
        // pictures by full path, so they must lie in the output folder, which stays after the
        // fixture is gone.
        DataFolderPath = QDir(root).filePath(QStringLiteral("Images"));
        for (int i = 1; i <= 3; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            // With i from 1 to 3 the red part is 60, 120, 180 and the blue part 150, 100, 50, so
            // both stay within 0 to 255 and each picture has its own colour.
            picture(QDir(DataFolderPath).filePath(name), 300, 200, QColor(60 * i, 120, 200 - 50 * i));
            picture(QDir(DataFolderPath).filePath(QStringLiteral("Th_Images/") + name), 90, 60, QColor(60 * i, 120, 90));
            fx.insert(QStringLiteral("tblPictures"),
                      {{"IDPict", QStringLiteral("p%1").arg(i)}, {"ItemCode", QStringLiteral("Q%1").arg(i)},
                       {"ItemName", i == 2 ? kHostile : QStringLiteral("Quick %1").arg(i)}, {"PictFileName", name},
                       {"OFileName", name}, {"itemactive", -1}, {"Flag", 0}});
        }
        const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT * FROM tblPictures ORDER BY IDPict"));
        CreateLocalSlidePage(rs);
        QFile::copy(QDir(fx.env().programFolder()).filePath(QStringLiteral("jsfiles/jsviewerSlide.js")),
                    QDir(root).filePath(QStringLiteral("jsviewer.js")));
        QFile::copy(QDir(fx.env().programFolder()).filePath(QStringLiteral("jsfiles/spectrum.png")),
                    QDir(root).filePath(QStringLiteral("spectrum.png")));
    }
    {
        PublishFixture fx;
        WorkFolderPath = QDir(folder).filePath(QStringLiteral("magnifier"));
        QDir().mkpath(WorkFolderPath);
        fx.insert(QStringLiteral("tblPictures"), {{"IDPict", "m1"}, {"ItemCode", "MAP-1"}, {"ImgMapFName", "map.jpg"}});
        picture(QDir(DataFolderPath).filePath(QStringLiteral("MappingImgs/map.jpg")), 1600, 1200, QColor(230, 200, 120));
        QString shown;
        // The presenter is replaced by one that only notes the caption, so no window opens. It
        // holds a reference to the local variable and must not be called once this block has
        // ended.
        MagnifierPresenter() = [&shown](const QString& caption, const QString&, int) { shown = caption; };
        ShowMagnifyingMapView(QStringLiteral("m1"));
        // The map picture lies in the fixture's temporary data folder: keep a copy
        // beside the page and point the page at it by its full path.
        const QString kept = QDir(WorkFolderPath).filePath(QStringLiteral("map.jpg"));
        QFile::copy(QDir(DataFolderPath).filePath(QStringLiteral("MappingImgs/map.jpg")), kept);
        WriteMagnifierPage(kept);
        // The caption handed to the presenter must be the ItemCode of the record m1. Anything else
        // ends the program with code 1, before the closing message.
        if (shown != QLatin1String("MAP-1"))
            return 1;
    }
    std::printf("written %s\n", qPrintable(folder));
    return 0;
}
