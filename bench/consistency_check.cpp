// The start-up consistency check on a generated catalogue: products with their
// picture, thumbnail, special thumbnail, map picture and a close-out graphic,
// all present, plus offer lines; a few products miss their thumbnail (rebuilt)
// and a few their picture and its source (deleted).
//
// Two catalogues are laid out once, of 10,000 and of 20,000 products, and the
// check runs on them in interleaved pairs (bench::RunPairs, the 20,000 side
// against the 10,000 side). Before each run the catalogue is put back as it
// was laid out (its database copied back, the files the check made removed and
// those it deleted written again). The catalogues settle on disk before the
// first run, and what a restore writes before each run, as a catalogue that
// has lain there since its last session, so that the check is not charged for
// writing back what the set-up wrote. Each run's result, and its closing
// word (the products it deleted), is compared with the expected one. Prints the median times of both sizes and the median of the per-pair
// growth 20,000/10,000; the last line carries the 10,000 figure.
#include "catalogue/ConsistencyCheck.h"
#include "core/SharedState.h"
#include "imaging/PictureAnswers.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include "Pairs.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A run takes well over 100 ms, but a read that misses the page cache or a
// file-system call that waits for the journal can stall one run on a shared
// machine: nine pairs keep the medians steady.
constexpr int kPairs = 9;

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

// Writes out what the file system holds unwritten of a file or folder (of the
// whole file system with `whole`).
void settle(const QString& path, bool whole = false)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (whole)
            ::syncfs(fd);
        else
            ::fsync(fd);
        ::close(fd);
    }
}

class Catalogue {
public:
    Catalogue(int products, const QString& emptyDatabase) : m_products(products)
    {
        m_data = m_root.filePath(QStringLiteral("Images"));
        for (const char* sub : {"Th_Images/Th_Additional", "Closeout", "MappingImgs", "BSDA", "EFA", "PersionalInfo"})
            QDir().mkpath(m_data + QLatin1Char('/') + QLatin1String(sub));
        m_work = m_root.filePath(QStringLiteral("work"));
        QDir().mkpath(m_work);
        m_database = m_data + QStringLiteral("/thumbs.mdb");
        m_saved = m_root.filePath(QStringLiteral("thumbs.laidout"));
        if (!QFile::copy(emptyDatabase, m_database))
            qFatal("no empty database at %s", qPrintable(emptyDatabase));
        QFile::setPermissions(m_database, QFile::ReadOwner | QFile::WriteOwner);

        const QByteArray picture = jpegBytes(700, 525);
        const QByteArray thumb = jpegBytes(105, 79);
        const QByteArray small = jpegBytes(60, 45);
        const QString source = m_root.filePath(QStringLiteral("source.jpg"));
        writeFile(source, picture);
        auto lay = [this](const QString& relative, const QByteArray& bytes) {
            writeFile(m_data + QLatin1Char('/') + relative, bytes);
            m_files.insert(relative, bytes);
        };

        select();
        {
            zk::Transaction tx(DbConnection);
            for (int i = 1; i <= products; ++i) {
                const QString id = QStringLiteral("dc%1").arg(i);
                const bool noThumb = i % 500 == 7;     // rebuilt from the picture
                const bool gone = i % 1000 == 13;      // picture and source missing: deleted
                if (gone)
                    ++m_deleted;
                if (!gone)
                    lay(id + QStringLiteral(".jpg"), picture);
                if (!noThumb)
                    lay(QStringLiteral("Th_Images/") + id + QStringLiteral("t.jpg"), thumb);
                lay(QStringLiteral("Th_Images/Th_Additional/") + id + QStringLiteral("s.jpg"), small);
                lay(QStringLiteral("MappingImgs/") + id + QStringLiteral("m.jpg"), small);
                lay(QStringLiteral("Closeout/") + id + QStringLiteral("_c.jpg"), small);
                DbConnection.execute(
                    QStringLiteral("insert into tblPictures (IDPict, Path, PictFileName, OFileName, AdditionalThumbPath, "
                                   "AdditionalThumbPathMain, ImgMapFName, OImgMapFName, ItemCode, ItemName, ItemWeight) "
                                   "values (?,?,?,?,?,?,?,?,?,?,?)"),
                    {id, gone ? m_root.filePath(QStringLiteral("missing.jpg")) : source, id + QStringLiteral(".jpg"),
                     id + QStringLiteral("t.jpg"), id + QStringLiteral("s.jpg"), source, id + QStringLiteral("m.jpg"), source,
                     i % 10 == 0 ? QStringLiteral("A/B %1").arg(i) : QStringLiteral("C%1").arg(i),
                     QStringLiteral("Item %1").arg(i), 1.5});
                DbConnection.execute(QStringLiteral("insert into tblCloseout (PictId, PathC, CFileName) values (?,?,?)"),
                                     {id, source, id + QStringLiteral("_c.jpg")});
                if (i % 4 == 0)
                    DbConnection.execute(QStringLiteral("insert into OfferItem (OfferId, PictId, Quantity) values ('1', ?, 3)"), {id});
            }
            tx.commit();
        }
        DbConnection.execute(QStringLiteral("insert into OfferDetail (OfferId) values ('1')"));
        DbConnection.close();   // checkpoints the log into the file
        if (!QFile::copy(m_database, m_saved))
            qFatal("cannot keep the laid-out database");
    }

    // Puts the catalogue back as laid out, runs the check on it and returns
    // the check's seconds.
    double run(zk::ScriptedPrompts& prompts)
    {
        restore();
        select();
        prompts.clear();
        // Nothing kept of the last run's picture answers: each run asks the
        // workers as the check at a program's start does.
        PictureAnswers::Clear();
        QElapsedTimer timer;
        timer.start();
        DataFolderSync sync;
        sync.SynchronizeDataFolder();
        const double seconds = timer.nsecsElapsed() / 1e9;

        const int left = DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt();
        const int costs = DbConnection.scalar(QStringLiteral("select count(*) from CostInfo")).toInt();
        const int cleaned = DbConnection.scalar(QStringLiteral("select count(*) from tblPictures where ItemCode like 'AB %'")).toInt();
        if (left != m_products - m_deleted || costs != left || cleaned != m_products / 10)
            qFatal("%d products: the check kept %d products with %d cost rows and %d cleaned codes", m_products, left, costs,
                   cleaned);
        // What the check says once it is done: only that it deleted the
        // products whose picture and source were missing.
        const QString deleted = QStringLiteral("The start-up check deleted %1 products,").arg(m_deleted);
        if (prompts.count() != 1 || !prompts.lastMessage().startsWith(deleted))
            qFatal("%d products: the check said %s", m_products, qPrintable(prompts.messages().join(QStringLiteral(" | "))));
        DbConnection.close();
        return seconds;
    }
    int deleted() const { return m_deleted; }

private:
    void select()
    {
        WorkFolderPath = m_work;
        DataFolderPath = m_data;
        DatabasePath = m_database;
        DbConnection.close();
        DbConnection.open(DatabasePath);
    }
    void restore()
    {
        DbConnection.close();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(m_database + suffix);
        if (!QFile::copy(m_saved, m_database))
            qFatal("cannot put the database back");
        QFile::setPermissions(m_database, QFile::ReadOwner | QFile::WriteOwner);
        settle(m_database);
        QHash<QString, QByteArray> missing = m_files;
        QDirIterator it(m_data, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(m_data.size() + 1);
            if (!relative.contains(QLatin1Char('/')) && relative.startsWith(DataNames::Database))
                continue;
            if (!missing.remove(relative) && !QFile::remove(path))
                qFatal("cannot remove %s", qPrintable(path));
        }
        for (auto f = missing.cbegin(); f != missing.cend(); ++f) {
            writeFile(m_data + QLatin1Char('/') + f.key(), f.value());
            settle(m_data + QLatin1Char('/') + f.key());
        }
        QDirIterator folders(m_data, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext())
            settle(folders.next());
        settle(m_data);
    }

    QTemporaryDir m_root;
    int m_products = 0;
    int m_deleted = 0;
    QString m_data, m_work, m_database, m_saved;
    QHash<QString, QByteArray> m_files;   // relative path -> content, as laid out
};

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir drive;
    qputenv("ZOMELEKALTO_DRIVE", drive.path().toUtf8());
    AdminMode = true;
    // The check's closing box is answered (and read) here.
    zk::ScriptedPrompts prompts;
    const QString emptyDatabase = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Thumbs.mdb"));

    QElapsedTimer gen;
    gen.start();
    Catalogue ten(10000, emptyDatabase);
    Catalogue twenty(20000, emptyDatabase);
    settle(drive.path(), true);
    std::printf("catalogues of 10,000 and 20,000 products laid out (%.0f s)\n", gen.elapsed() / 1000.0);
    std::fflush(stdout);

    int pair = 0;
    const bench::PairFigures f = bench::RunPairs(
        [&] {
            const double s = twenty.run(prompts);
            std::printf("pair %d: 20,000 products %.3f s\n", pair / 2 + 1, s);
            std::fflush(stdout);
            ++pair;
            return s;
        },
        [&] {
            const double s = ten.run(prompts);
            std::printf("pair %d: 10,000 products %.3f s\n", pair / 2 + 1, s);
            std::fflush(stdout);
            ++pair;
            return s;
        },
        kPairs);
    std::printf("%d pairs; each run kept all but %d and %d products and gave each a cost row\n", f.pairs, ten.deleted(),
                twenty.deleted());
    std::printf("%.2f growth 20,000/10,000 products, median of per-pair ratios (target <= 2.1)\n", f.ratio);
    std::printf("%.2f s consistency check of 10,000 products, median (20,000: %.2f s; growth %.2f; target <= 0.9 s)\n",
                f.baseline, f.ours, f.ratio);
    return 0;
}
