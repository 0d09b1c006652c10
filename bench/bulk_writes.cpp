// Bulk writes over a generated catalogue of 10,000 products (2,000 album and
// 2,000 offer lines): the price update, the currency change and the
// renumbering of a category, each through the program's own routine with its
// refresh of every copy, in products per second. Beside them, the plain price
// UPDATE loop alone (no refresh) as the reference. Every run is on a fresh
// catalogue; after a first run of each that is not counted, rounds of the
// four interleaved, the order rotating, and each figure is the median over the
// rounds. The detail texts are checked outside the timed part. The last line
// is the slowest of the three routines.
#include "Pairs.h"
#include "captions/Captions.h"
#include "catalogue/CurrencyChange.h"
#include "catalogue/PriceUpdate.h"
#include "catalogue/ProductUpkeep.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kProducts = 10000;

QString emptyDatabase()
{
    const QByteArray env = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    const QString programDir = env.isEmpty()
        ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"))
        : QString::fromLocal8Bit(env);
    return QDir(programDir).filePath(QStringLiteral("Thumbs.mdb"));
}

void generate(int products, int albumLines, int offerLines)
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("INSERT INTO TblUnitOfMeasure (Id, UnitofM) VALUES (1, 'Kg')"));
    DbConnection.execute(QStringLiteral(
        "INSERT INTO tblCategories (IDCat, ParentId, Category, CatCode, StartVal, LastVal) "
        "VALUES ('Cat1', 'Root', 'Rings', 'RG', 1, 1)"));
    for (int i = 1; i <= products; ++i) {
        DbConnection.execute(
            QStringLiteral("INSERT INTO tblPictures (IDPict, SequenceI, CatId, ItemCode, ItemName, PriceInd, MainPrice, "
                           "Discount, ItemUnit, ItemWeight, ItemL, ItemW, ItemH, CBM, CBF, AddInfo1, Briefnote, "
                           "Dimension, Flag) VALUES (?, ?, 'Cat1', ?, ?, ?, ?, 0, 1, 1.5, 50, 40, 30, '0.0600', 2.12, "
                           "'gold', 'a fine ring', 'small', 0)"),
            {QStringLiteral("dc%1").arg(i), i, QStringLiteral("R%1").arg(i), QStringLiteral("Ring %1").arg(i),
             10.0 + i, 10.0 + i});
        DbConnection.execute(QStringLiteral("INSERT INTO CostInfo (PictId) VALUES (?)"), {QStringLiteral("dc%1").arg(i)});
    }
    DbConnection.execute(QStringLiteral("INSERT INTO AlbumDetail (IdAlbum, AName) VALUES (1, 'Album')"));
    DbConnection.execute(QStringLiteral("INSERT INTO OfferDetail (OfferId) VALUES ('O1')"));
    for (int i = 0; i < albumLines; ++i)
        DbConnection.execute(QStringLiteral("INSERT INTO AlbumItem (AlbumId, PictId, PriceInd, MainPrice, Discount) "
                                            "VALUES (1, ?, ?, ?, 0)"),
                             {QStringLiteral("dc%1").arg(1 + (i * 7) % products), 5.0 + i, 5.0 + i});
    for (int i = 0; i < offerLines; ++i)
        DbConnection.execute(QStringLiteral("INSERT INTO OfferItem (OfferId, PictId, Quantity) VALUES ('O1', ?, 3)"),
                             {QStringLiteral("dc%1").arg(1 + (i * 11) % products)});
    tx.commit();
}

// Runs `work` on a fresh catalogue; the seconds of `work`.
double timed(const std::function<bool(const QStringList& ids)>& work, bool refreshes)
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
    CurrencySymbol = QStringLiteral("$");
    generate(kProducts, 2000, 2000);
    // The generated rows are copied from the log into the database before the
    // clock starts, as the commit itself used to do: nothing of the set-up is
    // still being written while the routine is timed.
    for (int tries = 0; tries < 100; ++tries)
        if (DbConnection.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).toInt() == 0)
            break;
    // The set-up's files (and the earlier runs') go to the disk now, not while
    // the routine writes.
    const int dirFd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::syncfs(dirFd);
        ::close(dirFd);
    }
    QStringList ids;
    for (const QVariantList& row :
         DbConnection.query(QStringLiteral("SELECT IDPict FROM tblPictures ORDER BY SequenceI")).rows())
        ids << row.value(0).toString();
    QElapsedTimer timer;
    timer.start();
    const bool ok = work(ids);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The bench's own check that every product was refreshed, outside the time.
    const bool refreshed =
        DbConnection.scalar(QStringLiteral("SELECT count(*) FROM tblPictures WHERE Comments <> ''")).toInt()
        == kProducts;
    DbConnection.close();
    if (!ok || (refreshes && !refreshed)) {
        std::fprintf(stderr, "a routine failed\n");
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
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
    AdminMode = true;

    using Work = std::function<bool(const QStringList& ids)>;
    const Work plainLoop = [](const QStringList& ids) {
        zk::Transaction tx(DbConnection);
        for (const QString& id : ids)
            DbConnection.execute(QStringLiteral("UPDATE tblPictures SET PriceInd = PriceInd * 1.1 WHERE IDPict = ?"),
                                 {id});
        tx.commit();
        return true;
    };
    const Work priceUpdate = [](const QStringList& ids) {
        PriceUpdate::Apply(10, PriceUpdate::Direction::Increase, ids);
        return true;
    };
    const Work currencyChange = [](const QStringList&) {
        return CurrencyChange::Apply(QStringLiteral("$"), QStringLiteral("EUR"), false, 0.9);
    };
    const Work renumbering = [](const QStringList&) {
        int counter = 1;
        return RenumberCategoryProducts(QStringLiteral("RG"), counter, QStringLiteral("Cat1"), true)
            && counter == kProducts + 1;
    };
    // Warm-up: the process's first catalogue for each, not counted.
    timed(plainLoop, false);
    for (const Work* w : {&priceUpdate, &currencyChange, &renumbering})
        timed(*w, true);
    const std::vector<std::vector<double>> times = bench::RunRounds({
        [&] { return timed(plainLoop, false); },
        [&] { return timed(priceUpdate, true); },
        [&] { return timed(currencyChange, true); },
        [&] { return timed(renumbering, true); },
    });
    const auto rate = [&times](size_t side) { return kProducts / bench::median(times[side]); };
    const double plain = rate(0), price = rate(1), currency = rate(2), renumber = rate(3);
    std::printf("%.0f products/s plain price UPDATE loop, no refresh (reference)\n", plain);
    std::printf("%.0f products/s price update (10 %% up, every copy refreshed)\n", price);
    std::printf("%.0f products/s currency change (UpdateAllContents with its progress window)\n", currency);
    std::printf("%.0f products/s renumbering a category of 10,000\n", renumber);

    const double slowest = std::min({price, currency, renumber});
    std::printf("%.0f products/s slowest of price update, currency change and renumbering over 10,000 products "
                "(medians of %zu rounds: price %.0f, currency %.0f, renumber %.0f; plain loop %.0f; target >= 25000)\n",
                slowest, times[0].size(), price, currency, renumber, plain);
    return 0;
}
