// The catalogue browser's thumbnails come from picture workers without the
// window waiting on them: a stalled worker leaves the window answering and
// the page listed with placeholders, a picture that cannot be read keeps its
// product on the page, and refilling a category keeps no pictures behind.
#include "StoppedWorkers.h"
#include "BrowserFixture.h"
#include "HangGuard.h"

#include "app/ZomeleKalto/ExternalWiring.h"
#include "catalogue/frmAddtoDB.h"
#include "core/ExternalWindows.h"
#include "core/FrameServices.h"
#include "core/SharedState.h"
#include "mainwindow/MDIFormCat.h"
#include "imaging/PictureWorkers.h"
#include "mainwindow/frmMain.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>

namespace {

frmMain& openBrowser()
{
    frmMain& b = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    return b;
}

// The fixture's thumbnails are 105 x 80; the placeholder fills the whole box.
bool showsPicture(const QListWidgetItem* item)
{
    return item->icon().actualSize(QSize(105, 105)) == QSize(105, 80);
}

int picturesShown(const frmMain& b)
{
    int shown = 0;
    for (int i = 0; i < b.LstView->count(); ++i)
        shown += showsPicture(b.LstView->item(i)) ? 1 : 0;
    return shown;
}

// The longest time between two turns of the window's event loop while
// `work` runs, measured by a timer that asks for a turn every 20 ms.
template <typename Work>
qint64 longestStall(Work work)
{
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = qMax(longest, since.restart());
    });
    since.start();
    tick.start();
    work();
    longest = qMax(longest, since.elapsed());
    tick.stop();
    return longest;
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int pixelMappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    maps.open(QIODevice::ReadOnly);
    return int(maps.readAll().count("zk-pixels"));
}

// A photo-like product picture (noise compresses poorly, as photos do).
QByteArray photoJpeg(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x + int(seed)) % 256, y % 256, int(random.bounded(256)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

}  // namespace

class TestThumbPictures : public QObject {
    Q_OBJECT
private slots:
    void stalledWorkerLeavesTheWindowAnswering();
    void unreadableThumbnailKeepsItsProduct();
    void refillsKeepNothingBehind();
    void importPaneLeavesOutUnreadablePictures();
};

void TestThumbPictures::stalledWorkerLeavesTheWindowAnswering()
{
    HangGuard guard(180'000, "the page did not fill with a stalled picture worker");
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    const QStringList ids = fx.addProducts(QStringLiteral("catR"), 12);
    // The first product's page, shown beside the pane after the fill, has a picture too.
    DbConnection.execute(QStringLiteral("update tblPictures set [File] = ? where IDPict = ?"),
                         {QStringLiteral("<html><body><p>Ring</p><img src=\"%1\"></body></html>")
                              .arg(QUrl::fromLocalFile(QDir(fx.dataFolder()).filePath(QStringLiteral("dc1.jpg"))).toString()),
                          ids.first()});
    frmMain& b = openBrowser();
    b.Fill_Thumbs(QStringLiteral("catR"));   // the workers are started
    QTRY_COMPARE_WITH_TIMEOUT(picturesShown(b), ids.size(), 60'000);

    // Every worker is stopped, and so is any started meanwhile.
    StoppedWorkers stopped;
    stopped.start();
    QVERIFY(!stopped.pids.isEmpty());

    const qint64 stall = longestStall([&] { b.Fill_Thumbs(QStringLiteral("catR")); });
    qInfo("stopped %d workers; the window waited at most %lld ms; %d of %d pictures shown", int(stopped.pids.size()),
          stall, picturesShown(b), int(ids.size()));
    QVERIFY2(stall < 1000, qPrintable(QStringLiteral("the window waited %1 ms").arg(stall)));
    // Every product is listed, those whose pictures wait with the placeholder.
    QCOMPARE(b.ItemTags(), ids);
    QVERIFY(picturesShown(b) < ids.size());
    QVERIFY(!b.PageFilling);
    QVERIFY(b.LstView->isEnabled());
    // The window goes on answering while the worker stays stopped.
    const qint64 idle = longestStall([] { QTest::qWait(1500); });
    QVERIFY2(idle < 1000, qPrintable(QStringLiteral("the window waited %1 ms").arg(idle)));

    // The workers go on: the pictures join their products.
    stopped.resume();
    QTRY_COMPARE_WITH_TIMEOUT(picturesShown(b), ids.size(), 150'000);
    QCOMPARE(b.ItemTags(), ids);
}

// A thumbnail that is no picture, an empty one and one a worker refuses as
// too large, and those that cannot be read here (a read error on its open, a
// pipe or a link to nothing in its place): the products stay on the page
// with the placeholder, in order.
void TestThumbPictures::unreadableThumbnailKeepsItsProduct()
{
    HangGuard guard;
    const bool shim = dlsym(RTLD_DEFAULT, "zk_io_errors_loaded") != nullptr;
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    const QStringList ids = fx.addProducts(QStringLiteral("catR"), 8);
    auto write = [&](const QString& id, const QByteArray& bytes) {
        QFile f(fx.thumbnailPath(id));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(QStringLiteral("dc2"), QByteArray("this is no picture at all"));
    write(QStringLiteral("dc3"), QByteArray());
    // A PNG header claiming a picture far past the pixel limit.
    QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    huge += QByteArray::fromHex("00010000000100000806000000");
    huge += QByteArray(4, '\0');
    write(QStringLiteral("dc4"), huge);
    const QByteArray pipe = QFile::encodeName(fx.thumbnailPath(QStringLiteral("dc6")));
    QVERIFY(QFile::remove(fx.thumbnailPath(QStringLiteral("dc6"))) && ::mkfifo(pipe.constData(), 0644) == 0);
    QVERIFY(QFile::remove(fx.thumbnailPath(QStringLiteral("dc7")))
            && QFile::link(fx.thumbnailPath(QStringLiteral("unmounted/dc7")), fx.thumbnailPath(QStringLiteral("dc7"))));
    // (Opening it fails with EIO through the suite's shim, when loaded.)
    QVERIFY(::chmod(QFile::encodeName(fx.thumbnailPath(QStringLiteral("dc8"))).constData(), shim ? 01644 : 0644) == 0);
    qputenv("ZK_TEST_IO_ERRORS", "open");
    const auto putBack = qScopeGuard([] { qunsetenv("ZK_TEST_IO_ERRORS"); });
    frmMain& b = openBrowser();
    b.Fill_Thumbs(QStringLiteral("catR"));
    QCOMPARE(b.ItemTags(), ids);
    QTRY_COMPARE_WITH_TIMEOUT(picturesShown(b), shim ? 2 : 3, 60'000);
    for (int i = 0; i < b.LstView->count(); ++i) {
        const QListWidgetItem* item = b.LstView->item(i);
        const QString tag = item->data(ThumbPane::TagRole).toString();
        const bool readable =
            tag == QLatin1String("dc1") || tag == QLatin1String("dc5") || (!shim && tag == QLatin1String("dc8"));
        QCOMPARE(showsPicture(item), readable);
        QVERIFY(!item->icon().isNull());
    }
}

// Showing the same category again and again keeps the program's memory and
// its mappings of the workers' answers where they were after the warm-up.
void TestThumbPictures::refillsKeepNothingBehind()
{
    HangGuard guard(600'000, "refills took longer than ten minutes");
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    const QStringList ids = fx.addProducts(QStringLiteral("catR"), 7);
    for (int i = 0; i < ids.size(); ++i) {
        QFile picture(QDir(fx.dataFolder()).filePath(ids.at(i) + QStringLiteral(".jpg")));
        QVERIFY(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
        picture.write(photoJpeg(700, 525, quint32(i + 1)));
        // The product's page shows its photo.
        DbConnection.execute(QStringLiteral("update tblPictures set [File] = ? where IDPict = ?"),
                             {QStringLiteral("<html><body><p>%1</p><img src=\"%2\"></body></html>")
                                  .arg(ids.at(i), QUrl::fromLocalFile(picture.fileName()).toString()),
                              ids.at(i)});
    }
    frmMain& b = openBrowser();
    auto refill = [&] {
        b.Fill_Thumbs(QStringLiteral("catR"));
        QTRY_COMPARE_WITH_TIMEOUT(picturesShown(b), ids.size(), 60'000);
        QTest::qWait(20);   // the detail page's picture and the list's repaint
    };
    // Warm-up: the icons' pixmap cache of the list fills up to its bound.
    for (int i = 0; i < 60; ++i)
        refill();
    const long memoryBefore = residentKilobytes();
    const int mappingsBefore = pixelMappings();
    for (int i = 0; i < 50; ++i)
        refill();
    const long grown = residentKilobytes() - memoryBefore;
    const int mappingsGrown = pixelMappings() - mappingsBefore;
    qInfo("after 50 refills: %ld KB more resident memory, %d more mappings (%d before)", grown, mappingsGrown,
          mappingsBefore);
    // A refill of the old kind kept each picture's mapping (four here, 180 KB).
    QVERIFY2(grown < 4 * 1024, qPrintable(QStringLiteral("%1 KB more").arg(grown)));
    QVERIFY2(mappingsGrown <= 2, qPrintable(QStringLiteral("%1 more mappings").arg(mappingsGrown)));
    // Nor are the answers of the pages gone kept by the icons' cache (it held
    // some 270 of them here, up to its bound).
    QVERIFY2(pixelMappings() <= 8, qPrintable(QStringLiteral("%1 mappings").arg(pixelMappings())));
}

// A file that reads as a picture by its header but whose picture cannot be
// decoded gets no thumbnail in the import's file pane: no item, nothing to
// tick (and no file icon in its place); the pictures around it are listed.
void TestThumbPictures::importPaneLeavesOutUnreadablePictures()
{
    HangGuard guard;
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 1);
    const QDir folder(fx.drive() + QStringLiteral("/photos"));
    QVERIFY(QDir().mkpath(folder.path()));
    auto encoded = [](const char* format) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("a-good.jpg"), encoded("JPEG"));
    // A PNG whose header is sound and whose picture data is not.
    QByteArray png = encoded("PNG");
    const qsizetype idat = png.indexOf("IDAT");
    QVERIFY(idat > 0);
    for (qsizetype i = idat + 4; i < idat + 24 && i < png.size(); ++i)
        png[i] = char(0xA5);
    write(QStringLiteral("b-damaged.png"), png);
    write(QStringLiteral("c-text.jpg"), QByteArray("no picture in here"));
    write(QStringLiteral("d-good.png"), encoded("PNG"));

    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("CmdAddtoDb")));
    QCoreApplication::processEvents();
    auto* window = qobject_cast<frmAddtoDB*>(ActiveChildWindow());
    QVERIFY(window);
    QCOMPARE(window->CombViews->currentText(), QStringLiteral("Thumbnail View"));
    window->ChkExt[FilterPNG]->click();
    window->chooseFolder(folder.path());
    QCOMPARE(window->listCount(), 2);
    QCOMPARE(QFileInfo(window->listKey(0)).fileName(), QStringLiteral("a-good.jpg"));
    QCOMPARE(QFileInfo(window->listKey(1)).fileName(), QStringLiteral("d-good.png"));
}

QTEST_MAIN(TestThumbPictures)
#include "tst_thumbpictures.moc"
