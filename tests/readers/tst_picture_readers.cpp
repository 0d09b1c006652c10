// Every reader of pictures in the program refuses the crafted pictures (a PNG
// whose text chunk claims 2 GB, a PNG of 300 compressed text chunks, a JPEG of
// 20,000 scans, JPEGs of 400 scans over a large picture, such JPEGs in a TIFF
// strip, TIFFs of 1, 2 and 4 MB whose strips each name the whole file, a
// sparse TIFF of 3 GB, a BigTIFF whose strip places lie near 2^64, a TIFF of
// 4 M one-pixel tiles, JPEG strips whose byte count is missing or 0 or whose
// Compression tag is typed BYTE, LONG or LONG8) before any decoder sees them,
// with the reason the import gives, and within bounded memory; ordinary
// progressive JPEGs (a large one too) and JPEG-compressed TIFFs (strips and
// tiles) pass each.
// A small progressive CMYK JPEG whose four components' coefficients alone
// take more than the decode budget is refused as too large by each of them.
//
// Each reader runs in a child process, this program run again as
//
//     test_picture_readers --reader <reader> <picture file>
//
// which sets up a fresh world, hands the file to that reader and prints
// "reason: <what the reader said, or none when it took the picture>",
// "elapsed: <ms>" and "peak: <VmHWM in kB>" of the child and its picture
// workers together, so that each peak is the reader's own.
#include "../mainwindow/BrowserFixture.h"
#include "CraftedPictures.h"
#include "PngChunks.h"
#include "../publishing/PublishFixture.h"
#include "../spreadsheet/SheetFixture.h"

#include "catalogue/ConsistencyCheck.h"
#include "catalogue/ImportEngine.h"
#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkers.h"
#include "mail/FrmEditor.h"
#include "mainwindow/frmMain.h"
#include "core/ThumbPane.h"
#include "presentations/WizardLogic.h"
#include "publishing/MapViews.h"
#include "search/PictureWindows.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetPrimitives.h"
#include "spreadsheet/SheetState.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QThread>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <tuple>

// The import's gate, from imaging/PicturePipeline.h (which cannot be included
// beside spreadsheet/SheetPrimitives.h: both name their thumbnail box).
bool PictureIsReadable(const QString& path);

namespace {

QByteArray readFixture(const QString& name)
{
    QFile f(TestEnv::fixture(QStringLiteral("pictures/") + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kTooLarge = QStringLiteral("the picture is too large to import");
const QString kDamaged = QStringLiteral("the file is not a readable picture");
const QString kTaken = QStringLiteral("none");
const QString kBounded = QStringLiteral("the picture is too large or damaged");
// The start-up check keeps a picture that meets a limit, with its product, and
// says it was too large to check.
const QString kKeptTooLarge = QStringLiteral("kept: too large to check");
constexpr qint64 kMaxPeakKb = 400 * 1024;
// What a reader that shows a picture whole may hold besides: a picture at the
// pixel limit, 32 bits a pixel, and one copy of it.
constexpr qint64 kWholePictureKb = PictureIO::kMaxPixels * 4 * 2 / 1024;
constexpr qint64 kMaxTiffPeakKb = 100 * 1024;   // the crafted TIFFs
// The web engine that shows pages from outside: its libraries are mapped in
// every process of the program, and a window that shows a page runs the
// engine's browser side in the program's own process.
constexpr qint64 kEngineLibrariesKb = 64 * 1024;
constexpr qint64 kEngineBrowserKb = 256 * 1024;
qint64 EngineKb(const QString& reader)
{
    return kEngineLibrariesKb
           + (reader == QLatin1String("mainwindow") || reader == QLatin1String("mail") ? kEngineBrowserKb : 0);
}
constexpr qint64 kSparseBytes = 3LL << 30;
constexpr int kChildTimeoutMs = 120'000;

const QStringList kReaders = {QStringLiteral("import"),      QStringLiteral("publishing"), QStringLiteral("search"),
                              QStringLiteral("map"),         QStringLiteral("wizard"),     QStringLiteral("spreadsheet"),
                              QStringLiteral("mail"),        QStringLiteral("mainwindow"), QStringLiteral("prechecks"),
                              QStringLiteral("gate"),        QStringLiteral("startup")};

// ---- The child's side ----------------------------------------------------

// The sparse TIFF is made anew at `to` (a copy would write all its bytes).
void copyTo(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    const bool copied = QFileInfo(from).size() == kSparseBytes ? WriteSparseJpegTiff(to, kSparseBytes) : QFile::copy(from, to);
    if (!copied)
        qFatal("cannot copy %s to %s", qPrintable(from), qPrintable(to));
}

// The reason in the message "<file name>: <reason>" the reader showed; none
// when it showed no such message.
QString shownReason(const zk::ScriptedPrompts& prompts, const QString& file)
{
    const QString head = QFileInfo(file).fileName() + QStringLiteral(": ");
    for (const QString& text : prompts.messages())
        if (text.startsWith(head))
            return text.mid(head.size());
    return prompts.messages().isEmpty() ? kTaken : QStringLiteral("message: ") + prompts.messages().join(QLatin1Char('|'));
}

// The reason the import would list for what the picture routines of this
// thread noted; none when they noted nothing.
QString notedReason(const QString& file)
{
    return PictureIO::LastFailure() == PictureIO::Failure::None ? kTaken : ImportFailureReason(file);
}

// The picture import of a folder holding the file: its list of failed files.
QString readByImport(const QString& file)
{
    PublishFixture fx;
    fx.addCategory(QStringLiteral("cat1"), QStringLiteral("Root"), QStringLiteral("Crafted"));
    const QString folder = QDir(fx.env().drive()).filePath(QStringLiteral("in"));
    copyTo(file, QDir(folder).filePath(QFileInfo(file).fileName()));
    QVector<bool> boxes(FilterBoxCount, true);   // every kind of picture
    const FolderImportResult result = ImportFolderIntoCategory(folder, QStringLiteral("cat1"), ImportFilterPattern(boxes));
    if (result.inserted == 1)
        return kTaken;
    return result.failures.isEmpty() ? QStringLiteral("no failure listed") : result.failures.first().reason;
}

// A publishing run of a presentation of one product with the picture.
QString readByPublishing(const QString& file)
{
    PublishFixture fx(1);
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    const QString name = QFileInfo(file).fileName();
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"), 0, 0, {}, name);
    const QString picture = QDir(DataFolderPath).filePath(name);
    copyTo(file, picture);
    PictureIO::ClearFailure();
    auto run = fx.makeRun();
    run->PublishPresentation();   // (a run left with no usable product ends early)
    if (fx.value(QStringLiteral("select Flag from tblPictures where IDPict = 'dc1'")).toInt() == 0
        && fx.tree().contains(QStringLiteral("product_page/th_images/th_dc1.jpg")))
        return kTaken;
    return notedReason(picture);
}

// The search window's picture view of a picture file.
QString readBySearch(const QString& file)
{
    PublishFixture fx;
    bool shown = false;
    SetPictureViewerShow([&](FrmViveImage&) { shown = true; });
    ShowPictureFile(file, QStringLiteral("Crafted"));
    SetPictureViewerShow(nullptr);
    return shown ? kTaken : shownReason(fx.prompts(), file);
}

// The magnifying map view of a product whose map picture it is, shown by the
// program's own presenter (a window that opens is closed at once).
QString readByMapView(const QString& file)
{
    PublishFixture fx;
    const QString name = QFileInfo(file).fileName();
    fx.insert(QStringLiteral("tblPictures"),
              {{"IDPict", "dc1"}, {"ItemCode", "A-1"}, {"PictFileName", "dc1.jpg"}, {"ImgMapFName", name}});
    copyTo(file, QDir(DataFolderPath).filePath(QStringLiteral("MappingImgs/") + name));
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            opened = qobject_cast<zk::publishing::MagnifierWindow*>(window) != nullptr;
            window->close();
        }
    });
    closer.start(20);
    zk::publishing::ShowMagnifyingMapView(QStringLiteral("dc1"));
    return opened ? kTaken : shownReason(fx.prompts(), file);
}

// The presentation wizard's measure of the products' special thumbnails.
QString readByWizard(const QString& file)
{
    PublishFixture fx;
    const QString name = QFileInfo(file).fileName();
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 40, 30, {{"AdditionalThumbPath", name}});
    copyTo(file, QDir(DataFolderPath).filePath(DataNames::Thumbnails + QLatin1Char('/') + DataNames::SpecialThumbnails
                                               + QLatin1Char('/') + name));
    PictureIO::ClearFailure();
    return Wizard::CustomThumbSize(fx.projectId(), 1) > 0 ? kTaken : notedReason(file);
}

// The spreadsheet program's picture cells: a thumbnail and a full-scale picture.
QString readBySpreadsheet(const QString& file)
{
    SheetFixture f;
    ExcelWorkbook = std::make_unique<zk::Workbook>();
    FullScaleWorksheet = &ExcelWorkbook->addWorksheet(QStringLiteral("Full scale view"));
    ItemWorksheet = &ExcelWorkbook->addWorksheet(QStringLiteral("Thumbnail view"));
    ClearSheetErrors();
    PutCell(SheetModule::Catalogue, file, 7, 1, 1);
    PutCell(SheetModule::Catalogue, file, 7, 1, 2);
    const bool inserted = ItemWorksheet->pictures().size() == 1 && FullScaleWorksheet->pictures().size() == 1;
    const QStringList kept = PendingSheetErrors();
    ExcelWorkbook.reset();
    const QString head = QFileInfo(file).fileName() + QStringLiteral(": ");
    for (const QString& message : kept)
        if (message.startsWith(head))
            return message.mid(head.size());
    return inserted && kept.isEmpty() ? kTaken : QStringLiteral("kept: ") + kept.join(QLatin1Char('|'));
}

// The mail editor: "insert picture" of the file (a page that names it is
// read by the web engine's renderer, not by the program).
QString readByMailEditor(const QString& file)
{
    PublishFixture fx;
    FrmEditor editor;
    if (!QTest::qWaitFor([&editor] { return editor.PageShown(); }, kChildTimeoutMs))
        return QStringLiteral("the editor's page did not show");
    fx.prompts().answerFile(file);
    const qsizetype boxes = fx.prompts().messages().size();
    editor.RunCommand(QStringLiteral("image"));
    const bool inserted = fx.prompts().messages().size() == boxes;   // a refused picture says why
    return inserted ? kTaken : shownReason(fx.prompts(), file);
}

// The main window's catalogue browser: the thumbnail pane showing the
// product's thumbnail, and the detail page naming the picture.
QString readByMainWindow(const QString& file)
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    const QString id = fx.addProducts(QStringLiteral("catR"), 1).first();
    copyTo(file, fx.thumbnailPath(id));
    DbConnection.execute(QStringLiteral("update tblPictures set [File] = ? where IDPict = ?"),
                         {QStringLiteral("<html><body><p>Ring</p><img src=\"%1\"></body></html>")
                              .arg(QUrl::fromLocalFile(file).toString()),
                          id});
    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    PictureIO::ClearFailure();
    browser.Fill_Thumbs(QStringLiteral("catR"));
    // The product stays on the pane whatever its thumbnail; the picture comes
    // from a worker, or the reason it was refused.
    if (browser.LstView->count() != 1)
        return QStringLiteral("product left off the pane");
    const QListWidgetItem* item = browser.LstView->item(0);
    QDeadlineTimer answered(kChildTimeoutMs);
    while (item->data(ThumbPane::PictureRole).toInt() == ThumbPane::kPictureWaiting && !answered.hasExpired())
        QTest::qWait(10);
    const int state = item->data(ThumbPane::PictureRole).toInt();
    if (state == ThumbPane::kPictureWaiting)
        return QStringLiteral("no answer for the thumbnail");
    if (state != ThumbPane::kPictureShown)
        PictureIO::NoteFailure(PictureIO::Failure(state));
    const QString reason = state == ThumbPane::kPictureShown ? kTaken : notedReason(fx.thumbnailPath(id));
    browser.FunFillImfo(id);
    // The page, and the picture it names, are the web engine's to read.
    QTest::qWaitFor([&browser] { return !browser.WebBrowser->isLoading(); }, kChildTimeoutMs);
    UnloadEverything();
    return reason;
}

// The checks every picture passes before a decoder sees it.
QString readByPreChecks(const QString& file)
{
    PictureIO::ClearFailure();
    return PictureClient::PassesPreChecks(file) ? kTaken : notedReason(file);
}

// The import's gate: the file read once, its header and completeness.
QString readByGate(const QString& file)
{
    PictureIO::ClearFailure();
    return PictureIsReadable(file) ? kTaken : notedReason(file);
}

// The start-up check of the data folder, on a product whose picture it is and
// whose source is gone: an unreadable picture takes the product with it.
QString readByStartUpCheck(const QString& file)
{
    PublishFixture fx;
    const QString name = QFileInfo(file).fileName();
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 0, 0,
                  {{"Path", QDir(fx.env().drive()).filePath(QStringLiteral("gone/") + name)}}, name);
    copyTo(file, QDir(DataFolderPath).filePath(name));
    PictureIO::ClearFailure();
    DataFolderSync().SynchronizeDataFolder();
    if (fx.value(QStringLiteral("select count(*) from tblPictures where IDPict = 'dc1'")).toInt() != 1)
        return notedReason(file);
    return fx.env().prompts().lastMessage().contains(QLatin1String("too large to check")) ? kKeptTooLarge : kTaken;
}

int runReader(const QString& reader, const QString& file)
{
    const QHash<QString, std::function<QString(const QString&)>> readers = {
        {QStringLiteral("import"), readByImport},       {QStringLiteral("publishing"), readByPublishing},
        {QStringLiteral("search"), readBySearch},       {QStringLiteral("map"), readByMapView},
        {QStringLiteral("wizard"), readByWizard},       {QStringLiteral("spreadsheet"), readBySpreadsheet},
        {QStringLiteral("mail"), readByMailEditor},     {QStringLiteral("mainwindow"), readByMainWindow},
        {QStringLiteral("prechecks"), readByPreChecks}, {QStringLiteral("gate"), readByGate},
        {QStringLiteral("startup"), readByStartUpCheck},
    };
    if (!readers.contains(reader))
        return 2;
    QElapsedTimer timer;
    timer.start();
    const QString reason = readers.value(reader)(file);
    std::printf("reason: %s\nelapsed: %lld\npeak: %lld\nownpeak: %lld\n", qPrintable(reason), qint64(timer.elapsed()),
                ProcessTreePeakKb(), ProcessStatusKb());
    std::fflush(stdout);
    return 0;
}

}  // namespace

// ---- The test's side -----------------------------------------------------

class TestPictureReaders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyReader_data();
    void everyReader();
    void jpegSegmentsAndBmpRows_data();
    void jpegSegmentsAndBmpRows();
    void jpegTiffLayouts_data();
    void jpegTiffLayouts() { everyReader(); }
    void boundedByTheWorkers_data();
    void boundedByTheWorkers();

private:
    // Runs `reader` on the file in a child and compares what it said.
    void expectReader(const QString& reader, const QString& file, const QString& reason);
    QTemporaryDir m_files;
};

void TestPictureReaders::initTestCase()
{
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("claims-2gb.png"), ChunkBombPng("tEXt")},
        {QStringLiteral("text-chunks.png"), CompressedTextPng(300, 1 << 20, "zTXt")},
        {QStringLiteral("many-scans.jpg"), ManyScanJpeg(2048, 2048, 20000)},
        {QStringLiteral("progressive.jpg"), ManyScanJpeg(320, 240, 10)},
        {QStringLiteral("400-scans.jpg"), ManyScanJpeg(2048, 2048, 400)},
        {QStringLiteral("400-scans-8000.jpg"), ManyScanJpeg(8000, 8000, 400)},
        {QStringLiteral("many-scans-in.tif"), JpegInTiff(ManyScanJpeg(1024, 1024, 20006), 1024, 1024)},
        {QStringLiteral("400-scans-in.tif"), JpegInTiff(ManyScanJpeg(2048, 2048, 400), 2048, 2048)},
        {QStringLiteral("progressive-6000.jpg"), ManyScanJpeg(6000, 4000, 12)},
        {QStringLiteral("whole-file-strips-1mb.tif"), WholeFileStripsTiff(1 << 20)},
        {QStringLiteral("whole-file-strips-2mb.tif"), WholeFileStripsTiff(2 << 20)},
        {QStringLiteral("whole-file-strips-4mb.tif"), WholeFileStripsTiff(4 << 20)},
        {QStringLiteral("far-offset.tif"), FarOffsetBigTiff()},
        {QStringLiteral("jpeg-strips.tif"), readFixture(QStringLiteral("jpeg-strips.tif"))},
        {QStringLiteral("jpeg-tiles.tif"), readFixture(QStringLiteral("jpeg-tiles.tif"))},
        {QStringLiteral("cmyk-14000.jpg"), FrameJpeg(14000, 14000, {0x11, 0x11, 0x11, 0x11}, true)},
    };
    for (const auto& [name, bytes] : files) {
        QVERIFY(!bytes.isEmpty());
        QFile f(m_files.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    QVERIFY(WriteSparseJpegTiff(m_files.filePath(QStringLiteral("sparse-3gb.tif")), kSparseBytes));
    // JPEG data in TIFFs that a walk of the directory must not skip: 4 M tiles
    // of one pixel (a 24 MB file), a strip of 90 scans over 8192 x 8192 whose
    // byte count is missing or 0, and a strip of 400 scans over 2048 x 2048
    // whose Compression tag has another integer type than SHORT.
    QVERIFY(WriteOnePixelTilesTiff(m_files.filePath(QStringLiteral("one-pixel-tiles.tif")), 2048, 2048));
    const QByteArray ninety = ManyScanJpeg(8192, 8192, 90), fourHundred = ManyScanJpeg(2048, 2048, 400);
    QList<QPair<QString, QByteArray>> layouts = {
        {QStringLiteral("counts-missing.tif"),
         LaidOutJpegTiff(ninety, 8192, 8192, {false, 3, JpegTiffLayout::Counts::Missing})},
        {QStringLiteral("counts-zero.tif"),
         LaidOutJpegTiff(ninety, 8192, 8192, {false, 3, JpegTiffLayout::Counts::Zero})},
    };
    for (const auto& [type, name] : {std::pair(1, "byte"), std::pair(4, "long"), std::pair(16, "long8")})
        for (const bool bigEndian : {false, true})
            layouts.append({QStringLiteral("compression-%1-%2.tif").arg(QLatin1String(name), bigEndian ? "be" : "le"),
                            LaidOutJpegTiff(fourHundred, 2048, 2048, {bigEndian, type})});
    for (const auto& [name, bytes] : layouts) {
        QFile f(m_files.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
}

void TestPictureReaders::everyReader_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    const QList<QPair<QString, QString>> files = {{QStringLiteral("claims-2gb.png"), kTooLarge},
                                                  {QStringLiteral("text-chunks.png"), kTooLarge},
                                                  {QStringLiteral("many-scans.jpg"), kDamaged},
                                                  {QStringLiteral("progressive.jpg"), kTaken},
                                                  {QStringLiteral("400-scans.jpg"), kDamaged},
                                                  {QStringLiteral("400-scans-8000.jpg"), kDamaged},
                                                  {QStringLiteral("many-scans-in.tif"), kDamaged},
                                                  {QStringLiteral("400-scans-in.tif"), kDamaged},
                                                  {QStringLiteral("progressive-6000.jpg"), kTaken},
                                                  {QStringLiteral("whole-file-strips-1mb.tif"), kDamaged},
                                                  {QStringLiteral("whole-file-strips-2mb.tif"), kDamaged},
                                                  {QStringLiteral("whole-file-strips-4mb.tif"), kDamaged},
                                                  {QStringLiteral("sparse-3gb.tif"), kTooLarge},
                                                  {QStringLiteral("far-offset.tif"), kDamaged},
                                                  {QStringLiteral("jpeg-strips.tif"), kTaken},
                                                  {QStringLiteral("jpeg-tiles.tif"), kTaken},
                                                  {QStringLiteral("cmyk-14000.jpg"), kTooLarge}};
    // The pre-checks leave a directory that points past the file to the
    // readers; the spreadsheet program, whose conversion takes any file they
    // pass, reports it as an invalid picture.
    const QHash<QString, QString> farOffset = {{QStringLiteral("prechecks"), kTaken},
                                               {QStringLiteral("spreadsheet"),
                                                QStringLiteral("kept: Invalid picture|Invalid picture")}};
    for (const QString& reader : kReaders)
        for (const auto& [file, reason] : files) {
            QString expected = file == QLatin1String("far-offset.tif") ? farOffset.value(reader, reason) : reason;
            if (reader == QLatin1String("startup") && expected == kTooLarge)
                expected = kKeptTooLarge;
            QTest::addRow("%s, %s", qPrintable(reader), qPrintable(file)) << reader << file << expected;
        }
}

// Every TIFF layout above is refused as damaged by every reader, in bounded
// memory and without a decoder going through its JPEG data.
void TestPictureReaders::jpegTiffLayouts_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QStringList files = {QStringLiteral("one-pixel-tiles.tif"), QStringLiteral("counts-missing.tif"),
                         QStringLiteral("counts-zero.tif")};
    for (const char* type : {"byte", "long", "long8"})
        for (const char* order : {"le", "be"})
            files.append(QStringLiteral("compression-%1-%2.tif").arg(QLatin1String(type), QLatin1String(order)));
    for (const QString& reader : kReaders)
        for (const QString& file : files)
            QTest::addRow("%s, %s", qPrintable(reader), qPrintable(file)) << reader << file << kDamaged;
}

void TestPictureReaders::everyReader()
{
    QFETCH(QString, reader);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    expectReader(reader, file, reason);
}

void TestPictureReaders::expectReader(const QString& reader, const QString& file, const QString& reason)
{
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--reader"), reader, m_files.filePath(file)}, kChildTimeoutMs);
    if (!child.failure.isEmpty())
        QFAIL(qPrintable(child.failure));
    const QHash<QString, QString>& said = child.said;
    const qint64 peak = said.value(QStringLiteral("peak")).toLongLong();
    qInfo("%s, %s: %s; peak %lld kB, %s ms", qPrintable(reader), qPrintable(file),
          qPrintable(said.value(QStringLiteral("reason"))), peak, qPrintable(said.value(QStringLiteral("elapsed"))));
    QCOMPARE(said.value(QStringLiteral("reason")), reason);
    QVERIFY(peak > 0);
    const qint64 bound = (file.endsWith(QLatin1String(".tif")) ? kMaxTiffPeakKb : kMaxPeakKb) + EngineKb(reader);
    QVERIFY2(peak < bound, qPrintable(QStringLiteral("peak %1 kB").arg(peak)));
}

// A JPEG's frame header wherever its segments put it: behind five 64 KB
// pieces of a colour profile (as print JPEGs carry them), a frame whose
// decoder takes more than the budget is refused as too large, and so is one
// behind a segment whose length field says 0, and a file of more segments
// before its frame than any photo holds; a sound progressive picture behind
// the same pieces is read. A photo with a few stray bytes between two header
// segments (which the decoders skip with a warning) and a BMP stored top row
// first are read.
void TestPictureReaders::jpegSegmentsAndBmpRows_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    const QByteArray cmyk = FrameJpeg(14000, 14000, {0x11, 0x11, 0x11, 0x11}, true);   // past the decode budget
    QByteArray photo = readFixture(QStringLiteral("photo.jpg"));
    QVERIFY(photo.size() > 24);
    photo.insert(4 + ((uchar(photo[4]) << 8) | uchar(photo[5])), QByteArray("\x5a\x00\x17", 3));   // after the first segment
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const QList<std::tuple<QString, QByteArray, QString>> files = {
        {QStringLiteral("profile-rgb-16000.jpg"), JpegWithSegments(FrameJpeg(16000, 16000, {0x11, 0x11, 0x11}, true), 5),
         kTooLarge},
        {QStringLiteral("profile-cmyk-14000.jpg"), JpegWithSegments(cmyk, 5), kTooLarge},
        {QStringLiteral("zero-length-cmyk-14000.jpg"), JpegWithSegments(cmyk, 1, 0, 0xE3).replace(4, 2, QByteArray(2, '\0')),
         kTooLarge},
        {QStringLiteral("segments-5000.jpg"), JpegWithSegments(ManyScanJpeg(64, 48, 3), 5000, 0, 0xFE), kTooLarge},
        {QStringLiteral("profile-progressive-6000.jpg"), JpegWithSegments(ManyScanJpeg(6000, 4000, 12), 5), kTaken},
        {QStringLiteral("stray-header-bytes.jpg"), photo, kTaken},
        {QStringLiteral("top-down.bmp"), TopDownBmp(image), kTaken},
    };
    for (const auto& [name, bytes, reason] : files) {
        QFile f(m_files.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    for (const QString& reader : kReaders)
        for (const auto& [name, bytes, reason] : files)
            QTest::addRow("%s, %s", qPrintable(reader), qPrintable(name))
                << reader << name << (reader == QLatin1String("startup") && reason == kTooLarge ? kKeptTooLarge : reason);
}

void TestPictureReaders::jpegSegmentsAndBmpRows()
{
    QFETCH(QString, reader);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    expectReader(reader, file, reason);
}

// Files whose cost the checks before the decoders do not foresee, or that
// make them read far: each reader takes or refuses them within the workers'
// limits, its own memory within the usual bound (and a picture taken whole
// besides). 1,200 comments of 64 KB before a small frame (kept and copied by
// the decoder; the estimate counts the copies), a TIFF of one progressive JPEG strip of 9500 x 9500
// pixels, a small JPEG followed by 64 MB and one behind 64 MB of stray bytes.
void TestPictureReaders::boundedByTheWorkers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("reasons");
    const QByteArray small = ManyScanJpeg(64, 48, 3);
    QByteArray trailing = small;
    trailing.append(QByteArray(64 << 20, '\x11'));
    QByteArray stray = small;
    stray.insert(2, QByteArray(64 << 20, '\x22'));
    const QList<std::tuple<QString, QByteArray, QStringList>> files = {
        {QStringLiteral("comments-1200.jpg"), JpegWithSegments(small, 1200, 65533, 0xFE), {kTaken, kTooLarge}},
        {QStringLiteral("progressive-strip-9500.tif"), JpegInTiff(FrameJpeg(9504, 9504, {0x11}, true), 9504, 9504),
         {kTaken, kTooLarge, kDamaged, kBounded, QStringLiteral("kept: Invalid picture|Invalid picture")}},
        {QStringLiteral("trailing-64mb.jpg"), trailing, {kTaken}},
        {QStringLiteral("stray-64mb.jpg"), stray, {kTooLarge, kDamaged, kBounded}},
    };
    for (const auto& [name, bytes, reasons] : files) {
        QFile f(m_files.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    for (const QString& reader : kReaders)
        for (const auto& [name, bytes, reasons] : files) {
            // (A limit met is no verdict for the start-up check: it keeps the picture.)
            QStringList expected = reasons;
            if (reader == QLatin1String("startup") && (reasons.contains(kTooLarge) || reasons.contains(kBounded)))
                expected.append(kKeptTooLarge);
            QTest::addRow("%s, %s", qPrintable(reader), qPrintable(name)) << reader << name << expected;
        }
}

void TestPictureReaders::boundedByTheWorkers()
{
    QFETCH(QString, reader);
    QFETCH(QString, file);
    QFETCH(QStringList, reasons);
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--reader"), reader, m_files.filePath(file)}, kChildTimeoutMs);
    if (!child.failure.isEmpty())
        QFAIL(qPrintable(child.failure));
    const QString said = child.said.value(QStringLiteral("reason"));
    const qint64 own = child.said.value(QStringLiteral("ownpeak")).toLongLong();
    const qint64 tree = child.said.value(QStringLiteral("peak")).toLongLong();
    qInfo("%s, %s: %s; peak %lld kB (the reader alone %lld kB), %s ms", qPrintable(reader), qPrintable(file),
          qPrintable(said), tree, own, qPrintable(child.said.value(QStringLiteral("elapsed"))));
    QVERIFY2(reasons.contains(said), qPrintable(said));
    QVERIFY(own > 0);
    QVERIFY2(own < kMaxPeakKb + EngineKb(reader) + (said == kTaken ? kWholePictureKb : 0), qPrintable(QStringLiteral("peak %1 kB").arg(own)));
    // Each worker within its memory limit, and no more than one at work here.
    const qint64 workerLimitKb = PictureWorkers::DefaultLimits().memoryBytes / 1024;
    QVERIFY2(tree - own < 2 * workerLimitKb, qPrintable(QStringLiteral("workers' peak %1 kB").arg(tree - own)));
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--reader") == 0) {
        QApplication app(argc, argv);
        return runReader(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestPictureReaders test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picture_readers.moc"
