// UpdateAllContents over a generated catalogue: every product's display name,
// detail texts and copies refreshed in one walk. Runs at 5,000 and 10,000
// products, each with 2,000 album lines and 2,000 offer lines, each run on a
// fresh catalogue; runs of the two sizes interleaved, the ratio of the two
// taken per pair. Prints the median time of each; the last line is the
// 10,000-product time, with the median of the ratios.
#include "Pairs.h"
#include "captions/Captions.h"
#include "catalogue/ProductUpkeep.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

// Takes the folder from the environment variable if that is not empty, else ../bin relative to the
// executable. It is called for each run, as every run starts from a new copy.
QString emptyDatabase()
{
    const QByteArray env = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    const QString programDir = env.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"))
                                             : QString::fromLocal8Bit(env);
    return QDir(programDir).filePath(QStringLiteral("Thumbs.mdb"));
}

// Fills the open database in one transaction. All products share one category and one unit, and
// their texts differ only by number, so the work for each product is about the same at both sizes.
void generate(int products, int albumLines, int offerLines)
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("INSERT INTO TblUnitOfMeasure (Id, UnitofM) VALUES (1, 'Kg')"));
    DbConnection.execute(QStringLiteral("INSERT INTO tblCategories (IDCat, ParentId, Category) VALUES ('Cat1', 'Root', 'Rings')"));
    for (int i = 1; i <= products; ++i) {
        DbConnection.execute(
            QStringLiteral("INSERT INTO tblPictures (IDPict, SequenceI, CatId, ItemCode, ItemName, PriceInd, MainPrice, "
                           "ItemUnit, ItemWeight, ItemL, ItemW, ItemH, CBM, CBF, AddInfo1, Briefnote, Dimension) "
                           "VALUES (?, ?, 'Cat1', ?, ?, ?, ?, 1, 1.5, 50, 40, 30, '0.0600', 2.12, 'gold', "
                           "'a fine ring', 'small')"),
            {QStringLiteral("dc%1").arg(i), i, QStringLiteral("R%1").arg(i), QStringLiteral("Ring %1").arg(i),
             10.0 + i, 12.0 + i});
    }
    DbConnection.execute(QStringLiteral("INSERT INTO AlbumDetail (IdAlbum, AName) VALUES (1, 'Album')"));
    DbConnection.execute(QStringLiteral("INSERT INTO OfferDetail (OfferId) VALUES ('O1')"));
    // Steps of 7 spread the lines over the catalogue, and the leading 1 keeps the number within 1
    // to products. With 5,000 products, i = 1,000 gives 7,000 % 5,000 = 2,000 and so dc2001. As 7
    // shares no factor with 5,000 or 10,000, the 2,000 lines name 2,000 different products.
    for (int i = 0; i < albumLines; ++i)
        DbConnection.execute(QStringLiteral("INSERT INTO AlbumItem (AlbumId, PictId, PriceInd) VALUES (1, ?, ?)"),
                             {QStringLiteral("dc%1").arg(1 + (i * 7) % products), 5.0 + i});
    // The same spread with steps of 11, which also shares no factor with either size, so no
    // product gets two offer lines.
    for (int i = 0; i < offerLines; ++i)
        DbConnection.execute(QStringLiteral("INSERT INTO OfferItem (OfferId, PictId, Quantity) VALUES ('O1', ?, 3)"),
                             {QStringLiteral("dc%1").arg(1 + (i * 11) % products)});
    tx.commit();
}

// Each call builds and discards a whole catalogue, because the walk changes the data and a second
// one over it would not start from the same state. Only UpdateAllContents is timed.
double run(int products)
{
    QTemporaryDir dir;
    const QString db = QDir(dir.path()).filePath(QStringLiteral("thumbs.mdb"));
    if (!QFile::copy(emptyDatabase(), db)) {
        std::fprintf(stderr, "cannot copy the empty database %s\n", qPrintable(emptyDatabase()));
        std::exit(1);
    }
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(db);
    DataFolderPath = dir.path();
    // The line counts are the same for both sizes, so only the number of products differs between
    // the two runs of a pair.
    generate(products, 2000, 2000);
    QElapsedTimer timer;
    timer.start();
    const bool ok = UpdateAllContents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The generator leaves Comments unset, so a non-empty value shows that the walk has reached
    // the product. The count is taken after the clock has been read.
    const int refreshed = DbConnection.scalar(QStringLiteral("SELECT count(*) FROM tblPictures WHERE Comments <> ''")).toInt();
    // The connection is shared by all runs and has to be closed before the next one opens its own
    // file, and before the temporary folder is removed on return.
    DbConnection.close();
    // Both tests are needed: the walk must report success and must also have filled every product.
    // Otherwise a walk that stopped early would count as a quick one.
    if (!ok || refreshed != products) {
        std::fprintf(stderr, "the walk failed (%d of %d products refreshed)\n", refreshed, products);
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set only when the caller has not chosen a platform, and before the QApplication reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // The captions, the currency symbol and AdminMode are globals that run() does not touch, so
    // setting them once before the first pair serves all runs.
    CaptionItemCode = QStringLiteral("Code");
    CaptionItemName = QStringLiteral("Name");
    CaptionPrice = QStringLiteral("Price");
    CaptionLength = QStringLiteral("Length");
    CaptionWidth = QStringLiteral("Width");
    CaptionHeight = QStringLiteral("Height");
    CaptionVolume = QStringLiteral("Volume");
    CaptionWeight = QStringLiteral("Weight");
    CaptionCustomField1 = QStringLiteral("Metal");
    CaptionBriefNotes = QStringLiteral("Notes");
    CurrencySymbol = QStringLiteral("$");
    AdminMode = true;

    // The larger size goes first, so f.ours holds the 10,000-product time and the ratio is large
    // over small. Time that grows in step with the products gives 2.00, while quadratic growth
    // would come near 4.
    const bench::PairFigures f = bench::RunPairs([] { return run(10000); }, [] { return run(5000); });
    std::printf("%.2f s UpdateAllContents, 5,000 products (2,000 album and 2,000 offer lines)\n", f.baseline);
    std::printf("%.2f s UpdateAllContents, 10,000 products (2,000 album and 2,000 offer lines)\n", f.ours);
    std::printf("%.2f s UpdateAllContents over 10,000 products (medians of %d pairs; 5,000: %.2f s; ratio %.2f, "
                "linear 2.00; target < 10 s)\n",
                f.ours, f.pairs, f.baseline, f.ratio);
    return 0;
}
