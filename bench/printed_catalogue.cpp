// The printed catalogue of 500 chosen products with generated 12-MP JPEG
// pictures in the layout "4(2*2)": the whole page writer (query, 500 fitted
// bitmaps, 125 pages, progress and yields) against fitting the same 500
// pictures into 250 px and writing them as BMP with the picture pipeline
// alone, side by side in one run. Prints the ratio last.
#include "printing/CatalogWriter.h"

#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "platform/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kProducts = 500;
constexpr int kDistinct = 6;          // distinct pictures, copied under every product's name
const QSize kPicture(4000, 3000);     // 12 MP

QImage Generated(int seed)
{
    QImage image(kPicture, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, kPicture.width(), kPicture.height());
    g.setColorAt(0, QColor::fromHsv((seed * 53) % 360, 200, 230));
    g.setColorAt(1, QColor::fromHsv((seed * 97 + 120) % 360, 180, 90));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 24));
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint((i * 377 + seed * 91) % kPicture.width(), (i * 211 + seed * 53) % kPicture.height()), 150 + i * 7, 90 + i * 5);
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    DataFolderPath = QDir(root.path()).filePath(QStringLiteral("data"));
    TempFolderPath = QDir(root.path()).filePath(QStringLiteral("temp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(DataFolderPath);
    QDir().mkpath(WorkFolderPath);
    const QString db = QDir(DataFolderPath).filePath(QStringLiteral("thumbs.mdb"));
    QFile::copy(QStringLiteral(ZK_EMPTY_DATABASE), db);
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(db);

    std::fprintf(stderr, "generating %d pictures of %dx%d ...\n", kProducts, kPicture.width(), kPicture.height());
    for (int i = 0; i < kDistinct; ++i)
        Generated(i).save(QDir(DataFolderPath).filePath(QStringLiteral("seed%1.jpg").arg(i)), "JPG", 90);
    {
        zk::Transaction t(DbConnection);
        DbConnection.execute(QStringLiteral("INSERT INTO TblUnitOfMeasure (Id, UnitofM) VALUES (1, 'Pcs')"));
        for (int i = 1; i <= kProducts; ++i) {
            const QString id = QStringLiteral("dc%1").arg(i);
            const QString file = QStringLiteral("p%1.jpg").arg(i);
            QFile::copy(QDir(DataFolderPath).filePath(QStringLiteral("seed%1.jpg").arg(i % kDistinct)),
                        QDir(DataFolderPath).filePath(file));
            DbConnection.execute(QStringLiteral("INSERT INTO tblPictures (IDPict, SequenceI, ItemCode, ItemName, PictFileName, "
                                                "ItemUnit, PriceInd, ItemWeight) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
                                 {id, i, QStringLiteral("C-%1").arg(i), QStringLiteral("Item %1").arg(i), file, 9.5 + i, 1.25});
            DbConnection.execute(QStringLiteral("INSERT INTO SelectItem (PictId) VALUES (?)"), {id});
        }
        t.commit();
    }

    // The picture pipeline alone: the same pictures, the same box, BMP files.
    const QString plainFolder = QDir(root.path()).filePath(QStringLiteral("plain"));
    QDir().mkpath(plainFolder);
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= kProducts; ++i)
        CopyResizedPicture(QDir(DataFolderPath).filePath(QStringLiteral("p%1.jpg").arg(i)),
                           QDir(plainFolder).filePath(QStringLiteral("dc%1.bmp").arg(i)), nullptr, true, 250, 250, false, nullptr);
    const double plain = t.elapsed() / 1000.0;

    printing::PrintedCatalogWriter writer;
    int bar = 0;
    writer.progress = [&bar](int v) { bar = v; };
    writer.yield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    printing::PrintChoices choices;
    choices.layoutIndex = 1;   // "4(2*2)"
    choices.companyName = QStringLiteral("Benchmark Traders");
    for (int box : {0, 1, 2, 14})
        choices.fields[box] = true;
    t.restart();
    const printing::WriteResult r = writer.WritePrintedCatalog(choices);
    const double ours = t.elapsed() / 1000.0;
    if (!r.ok || r.pages != kProducts / 4) {
        std::fprintf(stderr, "writer failed: ok %d, pages %d\n", int(r.ok), r.pages);
        return 1;
    }
    std::printf("products %d, pages %d, bar %d\n", r.products, r.pages, bar);
    std::printf("%.2f ratio ours/pipeline (ours %.2f s, pipeline %.2f s; target <= 1.3)\n", ours / plain, ours, plain);
    return 0;
}
