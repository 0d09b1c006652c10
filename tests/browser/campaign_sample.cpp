// Writes a small e-mail campaign page for the browser check:
//     campaign_sample <folder>
// The page lands in <folder>/salescampaign.htm beside a detail page and a
// picture that its products link to; product and company texts hold markup
// and script addresses.
#include "../support/TestEnv.h"

#include "core/SharedState.h"
#include "mail/Campaign.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

namespace {

// Fills a fresh test database with one campaign project, two products and the files they link to,
// then has SalesCampaign build the page from it. insert() writes the rows, which belong together
// through CurrentProjectId and the picture ids P1 and P2. The database rows, the shared globals
// and the output folder must be in place before Load() and BuildCampaign() run. The exit code is 0
// for a written page, 1 for none and 2 for a missing argument.
void insert(const QString& table, const QVariantMap& columns)
{
    QStringList names, marks;
    zk::Params values;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
        // Brackets let a column carry an SQL keyword as its name, such as Index. The table name
        // goes in as given, so a caller has to bracket [Default] itself. {"Volume", 0} becomes
        // INSERT INTO [Default] ([Volume]) VALUES (?).
        names << QStringLiteral("[%1]").arg(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    DbConnection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                         values);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: campaign_sample <folder>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    CurrencySymbol = QStringLiteral("US$");
    // Set before the inserts because Project, CustomCD and Images are all keyed by it.
    CurrentProjectId = QStringLiteral("ecampaigndc1");
    const QString font = QStringLiteral("<font face=\"Verdana\" size=2>quisp</font>^Name=Verdana size=2");
    insert(QStringLiteral("Project"), {{"IdProject", CurrentProjectId}, {"Name", "Spring"}, {"Path", folder}});
    insert(QStringLiteral("CustomCD"),
           {{"ProjectId", CurrentProjectId}, {"Catalogtype", 7}, {"Thumbspickfrom", 2}, {"CreateFullPage", -1},
            {"Pview", "0"}, {"ColPage", 2}, {"ThumbSize", 100}, {"ShowCode", -1}, {"ShowName", -1}, {"ShowDimen", -1},
            {"ShowPrice", -1}, {"Buynow", -1}, {"RightClick", -1}, {"ToolTip", "xxCatNamexx"}, {"CellHAlign", "center"},
            {"CellVAlign", "top"}, {"cellpad", 2}, {"cellspace", 2}, {"TableImgColor", 0},
            {"TableBackGround", "#ffffff"}, {"Gatewaypagetype", 0}, {"Cataloglangcode", "en"}, {"CpgCFformat", font},
            {"CpgVFformat", font}, {"pageFooterfontformat", font}, {"SubNavfontformat", font},
            {"pageFooterAlign", "Center"}, {"SubNavAlign", "Center"}, {"PageImgColor", 0}, {"PBackGround", "#eeeeee"}});
    insert(QStringLiteral("Person"), {{"compname", "</script><script>alert('company')</script>"},
                                      {"Email", "sales@example.com"}, {"web", "javascript:alert('web')"}});
    insert(QStringLiteral("[Default]"), {{"Volume", 0}});
    insert(QStringLiteral("tblCategories"), {{"IDCat", "C1"}, {"Category", "Cups <i>&</i> Mugs"}, {"ParentId", "Root"}});
    // P1 has a detail address that leads to a real file, while its Buynow holds a script address.
    // P2 turns this round: its detail address is the script and its name is markup.
    insert(QStringLiteral("tblPictures"),
           {{"IDPict", "P1"}, {"CatId", "C1"}, {"ItemCode", "C-1"}, {"ItemName", "O'Brien cup"}, {"Flag", 0},
            {"Dimension", "<b>10</b> & \"20\""}, {"PriceInd", 12.5}, {"MainPrice", 12.5}, {"ThumbPath", "th1.png"},
            {"ProductFullPageDetail", "detail1.htm"}, {"Buynow", "javascript:alert('buy')"}});
    insert(QStringLiteral("tblPictures"),
           {{"IDPict", "P2"}, {"CatId", "C1"}, {"ItemCode", "C-2"}, {"ItemName", "<script>alert(2)</script>"},
            {"Flag", 0}, {"PriceInd", 3}, {"MainPrice", 3}, {"ThumbPath", "th2.png"},
            {"ProductFullPageDetail", "javascript:alert('detail')"}});
    insert(QStringLiteral("Images"), {{"ProjectId", CurrentProjectId}, {"PictId", "P1"}, {"Index", 1}});
    insert(QStringLiteral("Images"), {{"ProjectId", CurrentProjectId}, {"PictId", "P2"}, {"Index", 2}});
    // The names match ThumbPath of the two products, and 100 by 100 matches the ThumbSize set
    // above. The suffix decides the picture format.
    for (const char* name : {"th1.png", "th2.png"}) {
        QImage img(100, 100, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        img.save(QDir(folder).filePath(QLatin1String(name)));
    }
    QFile detail(QDir(folder).filePath(QStringLiteral("detail1.htm")));
    detail.open(QIODevice::WriteOnly);
    detail.write("<html><body>Detail of P1</body></html>");
    detail.close();

    // The same folder as Path in the Project row, so that the page lands beside the pictures and
    // detail1.htm.
    PublishOutputFolder = folder;
    zk::mail::SalesCampaign campaign(DbConnection);
    campaign.Load();
    campaign.BuildCampaign();
    DbConnection.close();
    return campaign.pageWritten() ? 0 : 1;
}
