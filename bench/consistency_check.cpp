// The start-up consistency check on a generated catalogue: products with their
// picture, thumbnail, special thumbnail, map picture and a close-out graphic,
// all present, plus offer lines; a few products miss their thumbnail (rebuilt)
// and a few their picture and its source (deleted). Prints the check's time
// for 10,000 and 20,000 products (the median of three runs each) and how the
// time grows; the last line carries the 10,000 figure.
#include "catalogue/ConsistencyCheck.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray jpegBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(20, 60, 140));
    g.setColorAt(1, QColor(230, 200, 120));
    p.fillRect(img.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Lays out a data folder with `products` products and runs the check; returns seconds.
double runCheck(int products, const QString& emptyDatabase)
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Images"));
    for (const char* sub : {"Th_Images/Th_Additional", "Closeout", "MappingImgs", "BSDA", "EFA", "PersionalInfo"})
        QDir().mkpath(data + QLatin1Char('/') + QLatin1String(sub));
    WorkFolderPath = root.filePath(QStringLiteral("work"));
    QDir().mkpath(WorkFolderPath);
    DataFolderPath = data;
    DatabasePath = data + QStringLiteral("/thumbs.mdb");
    if (!QFile::copy(emptyDatabase, DatabasePath))
        qFatal("no empty database at %s", qPrintable(emptyDatabase));
    QFile::setPermissions(DatabasePath, QFile::ReadOwner | QFile::WriteOwner);

    const QByteArray picture = jpegBytes(700, 525);
    const QByteArray thumb = jpegBytes(105, 79);
    const QByteArray small = jpegBytes(60, 45);
    const QString source = root.filePath(QStringLiteral("source.jpg"));
    writeFile(source, picture);

    DbConnection.close();
    DbConnection.open(DatabasePath);
    {
        zk::Transaction tx(DbConnection);
        for (int i = 1; i <= products; ++i) {
            const QString id = QStringLiteral("dc%1").arg(i);
            const bool noThumb = i % 500 == 7;     // rebuilt from the picture
            const bool gone = i % 1000 == 13;      // picture and source missing: deleted
            if (!gone)
                writeFile(data + QLatin1Char('/') + id + QStringLiteral(".jpg"), picture);
            if (!noThumb)
                writeFile(data + QStringLiteral("/Th_Images/") + id + QStringLiteral("t.jpg"), thumb);
            writeFile(data + QStringLiteral("/Th_Images/Th_Additional/") + id + QStringLiteral("s.jpg"), small);
            writeFile(data + QStringLiteral("/MappingImgs/") + id + QStringLiteral("m.jpg"), small);
            writeFile(data + QStringLiteral("/Closeout/") + id + QStringLiteral("_c.jpg"), small);
            DbConnection.execute(
                QStringLiteral("insert into tblPictures (IDPict, Path, PictFileName, OFileName, AdditionalThumbPath, "
                               "AdditionalThumbPathMain, ImgMapFName, OImgMapFName, ItemCode, ItemName, ItemWeight) "
                               "values (?,?,?,?,?,?,?,?,?,?,?)"),
                {id, gone ? root.filePath(QStringLiteral("missing.jpg")) : source, id + QStringLiteral(".jpg"),
                 id + QStringLiteral("t.jpg"), id + QStringLiteral("s.jpg"), source, id + QStringLiteral("m.jpg"), source,
                 i % 10 == 0 ? QStringLiteral("A/B %1").arg(i) : QStringLiteral("C%1").arg(i), QStringLiteral("Item %1").arg(i), 1.5});
            DbConnection.execute(QStringLiteral("insert into tblCloseout (PictId, PathC, CFileName) values (?,?,?)"),
                                 {id, source, id + QStringLiteral("_c.jpg")});
            if (i % 4 == 0)
                DbConnection.execute(QStringLiteral("insert into OfferItem (OfferId, PictId, Quantity) values ('1', ?, 3)"), {id});
        }
        tx.commit();
    }
    DbConnection.execute(QStringLiteral("insert into OfferDetail (OfferId) values ('1')"));
    // The catalogue settles before the clock starts, as one that has lain on
    // disk since its last session: the setup's files and database pages are
    // written out, so that the check is not charged for writing them back.
    DbConnection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const int rootFd = ::open(QFile::encodeName(root.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
        ::syncfs(rootFd);
        ::close(rootFd);
    }

    QElapsedTimer timer;
    timer.start();
    DataFolderSync sync;
    sync.SynchronizeDataFolder();
    const double seconds = timer.nsecsElapsed() / 1e9;

    const int left = DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt();
    const int costs = DbConnection.scalar(QStringLiteral("select count(*) from CostInfo")).toInt();
    std::printf("%d products: %.2f s (%d kept, %d cost rows)\n", products, seconds, left, costs);
    std::fflush(stdout);
    DbConnection.close();
    return seconds;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir drive;
    qputenv("ZOMELEKALTO_DRIVE", drive.path().toUtf8());
    AdminMode = true;
    const QString emptyDatabase = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Thumbs.mdb"));
    auto median = [&](int products) {
        double t[3] = {runCheck(products, emptyDatabase), runCheck(products, emptyDatabase),
                       runCheck(products, emptyDatabase)};
        std::sort(t, t + 3);
        return t[1];
    };
    const double ten = median(10000);
    const double twenty = median(20000);
    std::printf("%.2f ratio 20,000/10,000 products (target <= 2.2)\n", twenty / ten);
    std::printf("%.2f s consistency check of 10,000 products (20,000: %.2f s, ratio %.2f; target <= 2.5 s)\n", ten,
                twenty, twenty / ten);
    return 0;
}
