// The e-mail campaign page of 2,000 products (thumbnail view, alt texts from
// the category and name, prices, buy-now links): writing the page with the
// campaign builder against running the same product query and writing a file
// of the page's size, side by side in one run: rounds of the two interleaved,
// the ratio taken per round. Prints the median of the ratios last.
#include "Pairs.h"
#include "mail/Campaign.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

// Sets the number of product rows and also the count in the printed page line, so the two stay in
// step. With 20 categories it comes to 100 products in each.
constexpr int kProducts = 2000;

// Writes what the builder will read: the project and its settings row, the sender, 20 categories
// and the products, each tied to the project by a row in Images. main gives the same project id to
// CurrentProjectId and to the baseline query, so the three must agree or the page has no products.
void fill(zk::Connection& db, const QString& project, const QString& output)
{
    // One transaction around some 4,000 inserts; without it SQLite would commit after each
    // statement and the set-up would crawl.
    zk::Transaction t(db);
    const QString font = QStringLiteral("<font face=Verdana size=2 color=000000>quisp</font>^Name=Verdana size=2");
    db.execute(QStringLiteral("INSERT INTO Project (IdProject, Name, Path) VALUES (?, 'Spring', ?)"), {project, output});
    db.execute(QStringLiteral(
                   "INSERT INTO CustomCD (ProjectId, Catalogtype, Thumbspickfrom, CreateFullPage, Pview, ColPage, "
                   "ThumbSize, ShowCode, ShowName, ShowPrice, ShowDimen, Buynow, ToolTip, CellHAlign, CellVAlign, cellpad, "
                   "cellspace, TableImgColor, TableBackGround, Gatewaypagetype, Cataloglangcode, CpgCFformat, CpgVFformat, "
                   "pageFooterfontformat, SubNavfontformat, pageFooterAlign, SubNavAlign) VALUES (?, 7, 2, -1, '0', 4, 112, "
                   "-1, -1, -1, -1, -1, 'xxCatNamexx', 'center', 'top', 2, 2, 0, '#ffffff', 0, 'en', ?, ?, ?, ?, 'Center', "
                   "'Center')"),
               {project, font, font, font, font});
    db.execute(QStringLiteral("INSERT INTO Person (compname, Email, web) VALUES ('Acme', 'sales@acme.example', "
                              "'http://acme.example')"));
    // Default and, further down, Index are SQL keywords, hence the brackets round them as names.
    db.execute(QStringLiteral("INSERT INTO [Default] (Volume) VALUES (0)"));
    for (int c = 0; c < 20; ++c)
        db.execute(QStringLiteral("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES (?, ?, 'Root')"),
                   {QStringLiteral("C%1").arg(c), QStringLiteral("Category %1").arg(c)});
    for (int i = 1; i <= kProducts; ++i) {
        // Ids run from dc1 to dc2000. The category is i % 20, matching C0 to C19 above: product 19
        // goes to C19, product 20 back to C0.
        const QString id = QStringLiteral("dc%1").arg(i);
        db.execute(QStringLiteral("INSERT INTO tblPictures (IDPict, CatId, ItemCode, ItemName, Dimension, PriceInd, "
                                  "MainPrice, Discount, Buynow, ThumbPath, ProductFullPageDetail, Flag) "
                                  "VALUES (?, ?, ?, ?, '10 x 20 cm', ?, ?, 0, ?, ?, ?, 0)"),
                   {id, QStringLiteral("C%1").arg(i % 20), QStringLiteral("CODE-%1").arg(i),
                    QStringLiteral("Product name %1").arg(i), 10.0 + i, 10.0 + i,
                    QStringLiteral("http://shop.example/buy/%1").arg(id), QStringLiteral("http://img.example/th/%1.jpg").arg(id),
                    QStringLiteral("http://shop.example/p/%1.htm").arg(id)});
        db.execute(QStringLiteral("INSERT INTO Images (ProjectId, PictId, [Index]) VALUES (?, ?, ?)"), {project, id, i});
    }
    t.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes over the user's locale on Unix, so the numeric part is put back to "C"
    // after it; earlier it would be overwritten.
    std::setlocale(LC_NUMERIC, "C");
    zk::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("thumbs.mdb"));
    QFile::copy(QStringLiteral(ZK_EMPTY_DATABASE), dbPath);
    // QFile::copy carries the permissions over, so a read-only empty database would give a copy
    // that cannot be written.
    QFile(dbPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(dbPath);
    DataFolderPath = dir.path();
    CurrencySymbol = QStringLiteral("US$");
    const QString project = QStringLiteral("ecampaigndc1");
    const QString output = dir.filePath(QStringLiteral("out"));
    fill(DbConnection, project, output);
    CurrentProjectId = project;
    PublishOutputFolder = output;

    // The whole run once (checks, frame values, page); then the page alone.
    zk::mail::SalesCampaign c(DbConnection);
    c.Load();
    QElapsedTimer whole;
    whole.start();
    c.BuildCampaign();
    const double run = whole.elapsed() / 1000.0;
    if (!c.pageWritten()) {
        std::fprintf(stderr, "the campaign page was not written\n");
        return 1;
    }
    // Read once, outside the clock: the settings query is not part of either side's time.
    const zk::Recordset rs1 = DbConnection.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {project});
    // Starts with the size from the whole run, so the baseline has a size to aim at even if it
    // were called first; each later run of ours renews it.
    qint64 pageSize = QFileInfo(c.pagePath()).size();
    auto ours = [&] {
        zk::mail::PageResult result{};
        const double seconds = bench::seconds([&] { result = c.makeProductPg(rs1); });
        if (result != zk::mail::PageResult::Written) {
            std::fprintf(stderr, "the campaign page was not written\n");
            std::exit(1);
        }
        pageSize = QFileInfo(c.pagePath()).size();
        return seconds;
    };
    // The baseline: the same product query, and a file of the page's size.
    auto base = [&] {
        return bench::seconds([&] {
            const zk::Recordset rs = DbConnection.query(zk::mail::SalesCampaign::ProductSql(0), {project});
            QByteArray bytes;
            bytes.reserve(pageSize);
            for (const QVariantList& row : rs.rows())
                for (const QVariant& v : row)
                    bytes += v.toString().toUtf8();
            // Cuts or pads to the exact page size: 300 bytes of text for a page of 1,000 get 700
            // spaces.
            bytes.resize(pageSize, ' ');
            QFile out(dir.filePath(QStringLiteral("plain.htm")));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.close();
        });
    };
    // The order of the arguments matters: the first is printed as ours and the second as
    // query+write, and the target reads the ratio that way round.
    const bench::PairFigures f = bench::RunPairs(ours, base);
    // A single measurement from the first run, not a median like the figures below.
    std::printf("whole run with the address checks: %.3f s\n", run);
    std::printf("page: %d products, %lld bytes\n", kProducts, static_cast<long long>(pageSize));
    std::printf("%.2f ratio ours/query+write (median of %d pairs; ours %.3f s, query+write %.3f s; target <= 2)\n", f.ratio,
                f.pairs, f.ours, f.baseline);
    return 0;
}
