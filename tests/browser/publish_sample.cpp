// Publishes a small sample presentation for the browser checks:
//     publish_sample <folder> web|cd
// The presentation is written to <folder>/site. Listing and start pages are
// written here by small stand-in builders that put the run's page frame
// (scripts, styles, header, sub-navigation, menu, footer) around a list of the
// products, so the frame can be checked in a browser before the real page
// builders are plugged in.
#include "../support/TestEnv.h"

#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "publishing/FrmProgress.h"
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace zk::publishing;

namespace {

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

void insert(const QString& table, const QVariantMap& columns)
{
    QStringList names, marks;
    zk::Params values;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
        names << QStringLiteral("[%1]").arg(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    DbConnection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                         values);
}

void writePicture(const QString& path, int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path);
}

// A page of the sample: the run's frame around a product list.
void writeFramePage(PublishRun& run, const QString& path, const QString& title, const zk::Recordset& products,
                    bool root)
{
    RunState& st = run.state();
    QString list = QStringLiteral("<table class=collectionBorder align=center>");
    for (const QVariantList& r : products.rows()) {
        const QString id = r.value(0).toString();
        const QString name = r.value(1).toString();
        list += QStringLiteral("<tr><td><img src=\"") + zk::UrlAttr(returnThumbimgpath(run, id, root))
                + QStringLiteral("\" alt=\"") + zk::HtmlAttr(name) + QStringLiteral("\"></td><td class=name>")
                + st.ListValueFontOpen + zk::HtmlEscape(name) + st.ListValueFontClose + QStringLiteral("</td></tr>\r\n");
    }
    list += QStringLiteral("</table>");
    const QString page = st.DocTypeLine + QStringLiteral("<HTML>\r\n<Head>\r\n<meta charset=\"utf-8\">\r\n<Title>")
                         + zk::HtmlEscape(title) + QStringLiteral("</Title>\r\n") + st.NoRightClickScript
                         + makeScriptStr(run) + st.CollectionBorderStyle + st.SubNavigationBlockCss
                         + st.NavHeaderStyleBlock + st.NavContentStyleBlock + st.FooterStyleBlock
                         + QStringLiteral("</Head>\r\n<Body leftmargin=0 topmargin=0>\r\n") + st.LanguageTranslationScript
                         + mergeInmaintable(run, list, root) + QStringLiteral("\r\n</Body>\r\n</HTML>\r\n");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(page.toUtf8());
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: publish_sample <folder> web|cd\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const bool cd = QString::fromLocal8Bit(argv[2]) == QLatin1String("cd");
    QDir().mkpath(folder);
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(folder + "/drive"));
    QDir().mkpath(folder + "/drive");
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    WorkFolderPath = folder + "/work";
    QDir().mkpath(WorkFolderPath);
    copyTree(QDir(env.programFolder()).filePath("Template"), QFileInfo(DataFolderPath).absolutePath() + "/Template");
    CurrencySymbol = "US$";
    FullPageLinkSetting = 1;
    CurrentProjectId = "icatalogdc1";
    CdBuildMode = cd;

    const QString site = folder + "/site";
    const QString font = "<font face=Verdana size=2>quisp</font>^Name=Verdana size=2";
    insert("Project", {{"IdProject", CurrentProjectId}, {"Path", site}, {"Created", 0}});
    insert("CustomCD", {{"ProjectId", CurrentProjectId}, {"Catalogtype", 1}, {"PStyle", "0"}, {"Pview", "0"},
                        {"Template", "Default"}, {"Cataloglangcode", "en"}, {"CreateFullPage", -1},
                        {"ThumbSize", 112}, {"IStyle", "0"}, {"Categorywise", -1}, {"Allimages", -1},
                        {"Newitem", -1}, {"responseSheet", 0}, {"RightClick", -1}, {"TableBorder", -1},
                        {"TableBdrColor", "#336699"}, {"TableBdrWidth", 1}, {"CPgCFformat", font}, {"CpgVFformat", font},
                        {"FullContentfontformatC", font}, {"FullContentfontformatV", font}, {"pageFooterfontformat", font},
                        {"SubNavfontformat", font}, {"NavHeaderfontformat", font}, {"NavContentfontformat", font},
                        {"NavHeaderAlign", "Left"}, {"NavContentAlign", "Left"}, {"IPageImgColor", 0},
                        {"IPBackGround", "#ffffff"}, {"NevigationPenWisth", "23"}, {"NevigationPenWisthin", -1}});
    insert("Person", {{"compname", "O'Brien \"x\" & y"}});
    insert("[Default]", {{"Volume", 0}, {"fullpgLinksetting", 1}});
    insert("TblFAQ", {{"FAQDesName", "FAQ"}, {"FAQDesPath", "C:\\docs\\faq.pdf"}, {"FAQWLFile", -1},
                      {"FAQFileName", "faq.pdf"}, {"DesName", "Terms"}, {"DesPath", "https://example.com/terms"},
                      {"WLFile", 0}});
    env.writeFile("ZomeleKalto_Files/Images/PersionalInfo/faq.pdf", "%PDF-1.4\n");
    insert("tblCategories", {{"IDCat", "Root"}, {"Category", "Root"}, {"ParentId", "HeadRoot"}});
    insert("tblCategories", {{"IDCat", "CatA"}, {"Category", "<script>alert(1)</script>"}, {"ParentId", "Root"}});
    insert("tblCategories", {{"IDCat", "CatB"}, {"Category", "O'Brien \"x\" & y"}, {"ParentId", "Root"}});
    const char* names[] = {"<script>alert(1)</script>", "O'Brien \"x\" & y", "Plain chair", "Table"};
    for (int i = 1; i <= 4; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        writePicture(DataFolderPath + "/" + id + ".jpg", 300 + 50 * i, 200, QColor(40 * i, 90, 160));
        insert("tblPictures", {{"IDPict", id}, {"CatId", i <= 2 ? "CatA" : "CatB"}, {"ItemCode", "C" + id},
                               {"ItemName", QString::fromUtf8(names[i - 1])}, {"PictFileName", id + ".jpg"},
                               {"Flag", 0}, {"ChkNew", i == 3 ? -1 : 0}});
        insert("Images", {{"ProjectId", CurrentProjectId}, {"PictId", id}, {"CodeName", id}, {"Index", i}});
    }

    PublishingHooks& h = Hooks();
    h.setCaptionValue = [](PublishRun& run) {
        RunState& st = run.state();
        st.strAllimagescaption = "All Items";
        st.PubCaptionEntireCatalog = "Entire Catalogue";
        st.PubCaptionNewItems = "New Items";
        st.PubCaptionCategory = "Categories";
        st.PubCaptionICatalog = "Home";
        st.PubCaptionCompanyFaq = "FAQ";
        st.PubCaptionTermsAndConditions = "Terms";
    };
    const QString productSql = QStringLiteral(
        "SELECT tblPictures.IDPict, ItemName, CatId, ChkNew FROM tblPictures JOIN Images ON tblPictures.IDPict = "
        "Images.PictId WHERE ProjectId = ? AND includeimage <> 0 AND Flag = 0 ORDER BY [Index]");
    auto listing = [productSql](PublishRun& run, const QString& key, ListingKind kind, const QString& filter) {
        zk::Recordset rs = run.db().query(productSql, {run.state().RunProjectId});
        zk::Recordset shown;
        QVector<QVariantList> rows;
        for (const QVariantList& r : rs.rows())
            if (filter.isEmpty() || r.value(2).toString() == filter || (filter == "new" && r.value(3).toInt() != 0))
                rows << r;
        const QString file = QDir(run.productPagePath()).filePath(run.state().ListingNames.pageFile(key, kind));
        // Build a recordset-like list for the frame page.
        zk::Connection& db = run.db();
        QStringList ids;
        for (const auto& r : rows)
            ids << r.value(0).toString();
        zk::Recordset sub = db.query(
            QStringLiteral("SELECT IDPict, ItemName FROM tblPictures WHERE ',' || ? || ',' LIKE '%,' || IDPict || ',%' "
                           "ORDER BY IDPict"),
            {ids.join(',')});
        writeFramePage(run, file, key, sub, false);
    };
    h.categoryThumbView = [listing](PublishRun& run) {
        listing(run, "CatA", ListingKind::Category, "CatA");
        listing(run, "CatB", ListingKind::Category, "CatB");
    };
    h.catalogTypesql = [](PublishRun& run) {
        return SqlText{QStringLiteral("SELECT * FROM tblPictures LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                                      "WHERE ProjectId = ? AND includeimage <> 0 AND Flag = 0"),
                       {run.state().RunProjectId}};
    };
    h.MakeThumbViewPages = [listing](PublishRun& run, const zk::Recordset&, const ListingArgs& a) {
        listing(run, a.CatName, ListingKindOf(a.Collectiontype, a.blnCaption), QString());
    };
    h.newitemCollection = [listing](PublishRun& run) {
        listing(run, run.state().PubCaptionNewItems, ListingKind::Caption, "new");
    };
    h.makeProductPg = [](PublishRun& run) {
        zk::Recordset sub = run.db().query(QStringLiteral("SELECT IDPict, ItemName FROM tblPictures ORDER BY IDPict"));
        writeFramePage(run, QDir(run.state().OutputPath).filePath(run.state().StartPageName + ".htm"), "Start", sub, true);
    };

    PublishRun run(DbConnection);
    const bool ok = run.PublishPresentation();
    if (!ok) {
        std::fprintf(stderr, "publish_sample: the run did not complete: %s\n", qPrintable(run.state().LogText));
        return 1;
    }
    // The log as the Log File button writes it (the run logs nothing here, so add a line).
    run.state().log(QStringLiteral("Sample log line"));
    if (WriteRunLog(run.state()).isEmpty())
        return 1;
    return 0;
}
