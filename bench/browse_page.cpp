// Browsing speed of the catalogue browser: categories of 500 and of 100,000
// products (with 105 px JPEG thumbnail files of quality 100, as the import
// writes them); the time to show the first page of 200 thumbnails through the
// browser, side by side with only decoding those 200 thumbnail files, and the
// memory the 100,000-product category takes. Page moves run no listing query
// beyond the page's own.
//
// The fill and the decode run in interleaved pairs (bench::RunPairs), per
// category. Each side starts from an idle window, as a click on a category
// does (what the window has left to paint is painted before the clock
// starts), and the fill's time runs until the window has painted what the
// fill left to paint: the page is shown when it is on the screen. Last line:
// the larger of the two medians of the per-pair ratios.
#include "core/SharedState.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "platform/Paths.h"

#include "Pairs.h"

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
#include <utility>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSmall = 500;
constexpr int kLarge = 100000;
constexpr int kPage = 200;
constexpr int kFilesPerCategory = 3 * kPage;   // thumbnail files for the first three pages
constexpr int kPairs = 15;   // per category; a side takes some 50 ms

int g_listingQueries = 0;
int CountListing(unsigned, void*, void* statement, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql && QByteArray(sql).contains("CatId = ?"))
        ++g_listingQueries;
    return 0;
}

// A photo-like thumbnail: gradient, shapes and grain, 105 x 79, quality 100.
QByteArray Thumbnail(int n)
{
    QImage img(105, 79, QImage::Format_RGB32);
    QLinearGradient g(0, 0, 105, 79);
    g.setColorAt(0, QColor::fromHsv(n * 37 % 360, 140, 230));
    g.setColorAt(1, QColor::fromHsv(n * 53 % 360, 200, 90));
    QPainter p(&img);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv(n * 71 % 360, 180, 250, 180));
    p.drawEllipse(18, 10, 68, 54);
    p.end();
    quint32 seed = quint32(n) * 2654435761u + 1;
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int d = int(seed >> 28) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 100);
    return bytes;
}

// Resident memory of this process, in megabytes.
double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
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

    // The catalogue: a category of 500 and one of 100,000 products, with the
    // thumbnail files of their first three pages.
    QElapsedTimer gen;
    gen.start();
    {
        zk::Transaction tx(DbConnection);
        DbConnection.execute(QStringLiteral("insert into tblCategories(IDCat, Category, ParentId, IndexId) values('Root', 'Category', 'HeadRoot', 1)"));
        QVector<QByteArray> pictures;
        for (int k = 0; k < 64; ++k)
            pictures << Thumbnail(k);
        int n = 0;
        for (const auto& [cat, size] : {std::pair{QStringLiteral("small"), kSmall}, std::pair{QStringLiteral("large"), kLarge}}) {
            DbConnection.execute(QStringLiteral("insert into tblCategories(IDCat, Category, ParentId, IndexId) values(?, ?, 'Root', ?)"),
                                 {cat, cat, size});
            for (int i = 1; i <= size; ++i) {
                ++n;
                const QString id = QStringLiteral("dc%1").arg(n);
                const QString code = QStringLiteral("PR %1").arg(n);
                DbConnection.execute(
                    QStringLiteral("insert into tblPictures(IDPict, SequenceI, CatId, ItemCode, ItemName, CoName, PictFileName, "
                                   "OFileName, Comments, [File]) values(?,?,?,?,?,?,?,?,?,?)"),
                    {id, i, cat, code, QStringLiteral("Product %1").arg(n), code + QStringLiteral("-Product"),
                     id + QStringLiteral(".jpg"), id + QStringLiteral(".jpg"), QStringLiteral("Notes"),
                     QStringLiteral("<html><body>%1</body></html>").arg(code)});
                if (i <= kFilesPerCategory) {
                    QFile f(QDir(thumbs).filePath(id + QStringLiteral(".jpg")));
                    f.open(QIODevice::WriteOnly);
                    f.write(pictures[n % pictures.size()]);
                }
            }
        }
        tx.commit();
    }
    std::printf("catalogue: %d + %d products, thumbnails written (%.1f s)\n", kSmall, kLarge, gen.elapsed() / 1000.0);

    AdminMode = true;
    ThumbsPerPage = kPage;
    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QCoreApplication::processEvents();

    // The thumbnail files of the first page of a category, as the listing orders them.
    auto pageFiles = [&thumbs](const QString& category) {
        QStringList files;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select OFileName from tblPictures where CatId = ? and Flag = 0 order by SequenceI, IDPict limit ?"),
            {category, kPage});
        for (const QVariantList& r : rs.rows())
            files << QDir(thumbs).filePath(r.value(0).toString());
        return files;
    };
    auto decodeAlone = [](const QStringList& files) {
        QElapsedTimer t;
        t.start();
        int decoded = 0;
        for (const QString& f : files) {
            QImageReader reader(f);
            if (!reader.read().isNull())
                ++decoded;
        }
        if (decoded != kPage)
            std::fprintf(stderr, "decoded only %d of %d\n", decoded, kPage);
        return t.nsecsElapsed() / 1e9;
    };

    // Warm-up on the small category, then the memory the large one takes.
    browser.Fill_Thumbs(QStringLiteral("small"));
    decodeAlone(pageFiles(QStringLiteral("small")));
    QCoreApplication::processEvents();
    const double before = ResidentMb();
    browser.Fill_Thumbs(QStringLiteral("large"));
    QCoreApplication::processEvents();
    const double growth = ResidentMb() - before;

    const QString categories[2] = {QStringLiteral("small"), QStringLiteral("large")};
    int shown[2] = {0, 0};
    bench::PairFigures figures[2];
    for (int c = 0; c < 2; ++c) {
        const QStringList files = pageFiles(categories[c]);
        figures[c] = bench::RunPairs(
            [&] {
                QCoreApplication::processEvents();
                QElapsedTimer t;
                t.start();
                browser.Fill_Thumbs(categories[c]);
                QCoreApplication::processEvents();
                const double seconds = t.nsecsElapsed() / 1e9;
                shown[c] = browser.ItemCount();
                return seconds;
            },
            [&] {
                QCoreApplication::processEvents();
                return decodeAlone(files);
            },
            kPairs);
    }

    // Moving between pages runs the page's own query only.
    sqlite3_trace_v2(DbConnection.handle(), SQLITE_TRACE_STMT, &CountListing, nullptr);
    g_listingQueries = 0;
    browser.Fill_Thumbs(QStringLiteral("large"));
    const int afterQuery = g_listingQueries;
    QElapsedTimer move;
    move.start();
    browser.cmdNavigation_Click(1);
    browser.cmdNavigation_Click(1);
    browser.cmdNavigation_Click(0);
    const double moveSeconds = move.nsecsElapsed() / 1e9 / 3;
    sqlite3_trace_v2(DbConnection.handle(), 0, nullptr, nullptr);
    std::printf("listing queries: %d for the category (count and page 1), %d for three page moves (%.3f s per page)\n",
                afterQuery, g_listingQueries - afterQuery, moveSeconds);

    double ratios[2];
    for (int c = 0; c < 2; ++c) {
        ratios[c] = figures[c].ratio;
        std::printf("%s category (%d products): first page of %d shown in %.3f s, decoding alone %.3f s (medians of %d "
                    "pairs), ratio %.2f (median of the pairs' ratios)\n",
                    qPrintable(categories[c]), c == 0 ? kSmall : kLarge, shown[c], figures[c].ours, figures[c].baseline,
                    figures[c].pairs, ratios[c]);
    }
    UnloadAllForms();
    DbConnection.close();
    std::printf("%.1f MB memory growth for the 100,000-product category (target < 10 MB)\n", growth);
    std::printf("%.2f ratio first page fill/decode alone, larger of 500 and 100,000 products (500: %.2f, 100,000: %.2f; "
                "target <= 1.0)\n",
                std::max(ratios[0], ratios[1]), ratios[0], ratios[1]);
    return 0;
}
