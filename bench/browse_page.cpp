// Browsing speed of the catalogue browser: a generated catalogue of 10,000
// products (with their 105 x 105 thumbnail files), the time to fill one page
// of 200 thumbnails through the browser, side by side with only decoding those
// 200 thumbnail files. Moving to other pages must not run the product query
// again.
#include "core/SharedState.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kProducts = 10000;
constexpr int kCategories = 20;   // 500 products each: 3 pages of 200
constexpr int kPage = 200;
constexpr int kRounds = 9;   // the best of each, so that other load on the machine weighs less

int g_listingQueries = 0;
int CountListing(unsigned, void*, void* statement, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql && QByteArray(sql).contains("CatId = ?"))
        ++g_listingQueries;
    return 0;
}

QByteArray Thumbnail(int n)
{
    QImage img(105, 84, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(n * 37 % 360, 140, 220));
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawEllipse(18, 10, 68, 64);
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(n));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return bytes;
}

double Best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("ZOMELEKALTO_PROGRAM_DIR"))
        qputenv("ZOMELEKALTO_PROGRAM_DIR", QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin")).toUtf8());
    QTemporaryDir drive;
    qputenv("ZOMELEKALTO_DRIVE", drive.path().toUtf8());
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    DataFolderPath = QDir(drive.path()).filePath(DataNames::DefaultDataFolder);
    DatabasePath = QDir(DataFolderPath).filePath(DataNames::Database);
    TempFolderPath = QDir(drive.path()).filePath(DataNames::TempFolder);
    WorkFolderPath = QDir(TempFolderPath).filePath(DataNames::WorkFolder);
    const QString thumbs = QDir(DataFolderPath).filePath(DataNames::Thumbnails);
    QDir().mkpath(thumbs);
    QDir().mkpath(WorkFolderPath);
    if (!QFile::copy(zk::ProgramPath(DataNames::EmptyDatabase), DatabasePath)) {
        std::fprintf(stderr, "cannot copy the empty database from %s\n", qPrintable(zk::ProgramPath(DataNames::EmptyDatabase)));
        return 1;
    }
    QFile(DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(DatabasePath);

    // The catalogue.
    QElapsedTimer gen;
    gen.start();
    {
        zk::Transaction tx(DbConnection);
        DbConnection.execute(QStringLiteral("insert into tblCategories(IDCat, Category, ParentId, IndexId) values('Root', 'Category', 'HeadRoot', 1)"));
        for (int c = 1; c <= kCategories; ++c)
            DbConnection.execute(QStringLiteral("insert into tblCategories(IDCat, Category, ParentId, IndexId) values(?, ?, 'Root', ?)"),
                                 {QStringLiteral("cat%1").arg(c), QStringLiteral("Category %1").arg(c), c + 1});
        QVector<QByteArray> pictures;
        for (int k = 0; k < 64; ++k)
            pictures << Thumbnail(k);
        for (int n = 1; n <= kProducts; ++n) {
            const QString id = QStringLiteral("dc%1").arg(n);
            const QString code = QStringLiteral("PR %1").arg(n);
            DbConnection.execute(
                QStringLiteral("insert into tblPictures(IDPict, SequenceI, CatId, ItemCode, ItemName, CoName, PictFileName, "
                               "OFileName, Comments, [File]) values(?,?,?,?,?,?,?,?,?,?)"),
                {id, n, QStringLiteral("cat%1").arg((n - 1) % kCategories + 1), code, QStringLiteral("Product %1").arg(n),
                 code + QStringLiteral("-Product"), id + QStringLiteral(".jpg"), id + QStringLiteral(".jpg"),
                 QStringLiteral("Notes"), QStringLiteral("<html><body>%1</body></html>").arg(code)});
            QFile f(QDir(thumbs).filePath(id + QStringLiteral(".jpg")));
            f.open(QIODevice::WriteOnly);
            f.write(pictures[n % pictures.size()]);
        }
        tx.commit();
    }
    std::printf("catalogue: %d products in %d categories, thumbnails written (%.1f s)\n", kProducts, kCategories,
                gen.elapsed() / 1000.0);

    AdminMode = true;
    ThumbsPerPage = kPage;
    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QCoreApplication::processEvents();

    // The thumbnail files of the first page of each category, as the listing orders them.
    auto pageFiles = [&thumbs](int category) {
        QStringList files;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select OFileName from tblPictures where CatId = ? and Flag = 0 order by SequenceI limit ?"),
            {QStringLiteral("cat%1").arg(category), kPage});
        for (const QVariantList& r : rs.rows())
            files << QDir(thumbs).filePath(r.value(0).toString());
        return files;
    };

    // Warm-up: one fill and one decode pass.
    browser.Fill_Thumbs(QStringLiteral("cat1"));
    for (const QString& f : pageFiles(1))
        QImageReader(f).read();

    std::vector<double> fills, decodes;
    int shown = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int category = 2 + round % (kCategories - 2);
        const QStringList files = pageFiles(category);
        QElapsedTimer t;
        t.start();
        int decoded = 0;
        for (const QString& f : files) {
            QImageReader reader(f);
            if (!reader.read().isNull())
                ++decoded;
        }
        decodes.push_back(t.nsecsElapsed() / 1e9);
        if (decoded != kPage)
            std::fprintf(stderr, "decoded only %d of %d\n", decoded, kPage);

        t.restart();
        browser.Fill_Thumbs(QStringLiteral("cat%1").arg(category));
        fills.push_back(t.nsecsElapsed() / 1e9);
        shown = browser.ItemCount();
    }
    std::printf("page of %d thumbnails: %d shown\n", kPage, shown);

    // Moving between pages reads no listing again.
    sqlite3_trace_v2(DbConnection.handle(), SQLITE_TRACE_STMT, &CountListing, nullptr);
    g_listingQueries = 0;
    browser.Fill_Thumbs(QStringLiteral("cat9"));
    const int afterQuery = g_listingQueries;
    QElapsedTimer move;
    move.start();
    browser.cmdNavigation_Click(1);
    browser.cmdNavigation_Click(1);
    browser.cmdNavigation_Click(0);
    const double moveSeconds = move.nsecsElapsed() / 1e9 / 3;
    sqlite3_trace_v2(DbConnection.handle(), 0, nullptr, nullptr);
    std::printf("listing queries: %d for the category, %d more for three page moves (%.3f s per page)\n", afterQuery,
                g_listingQueries - afterQuery, moveSeconds);

    const double fill = Best(fills);
    const double decode = Best(decodes);
    UnloadAllForms();
    DbConnection.close();
    std::printf("%.2f ratio page fill/decode alone (fill %.3f s, decode %.3f s; target <= 2)\n", fill / decode, fill,
                decode);
    return 0;
}
