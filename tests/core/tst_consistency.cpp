// The start-up consistency check on a small data folder with missing,
// unreadable and surplus files.
#include "CoreTestEnv.h"
#include "UnansweringWorkers.h"

#include "catalogue/ConsistencyCheck.h"
#include "core/ImportWorkFiles.h"
#include "app/ZomeleKalto/MainModule.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PicturePipeline.h"
#include "imaging/PictureWorkers.h"
#include "platform/SettingsFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QtTest>

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString writePicture(const QString& path, int w, int h, const char* format = "JPEG")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    if (!img.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

struct Product {
    QString id;
    QVariant path;        // import source (full path), Null allowed
    QVariant picture;     // PictFileName
    QVariant thumb;       // OFileName
    QString special;      // AdditionalThumbPath
    QString specialMain;  // AdditionalThumbPathMain
    QString code;
    QString name;
};

void addProduct(const Product& p)
{
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, Path, PictFileName, OFileName, AdditionalThumbPath, "
                                        "AdditionalThumbPathMain, ItemCode, ItemName, ItemWeight) values (?,?,?,?,?,?,?,?,2.5)"),
                         {p.id, p.path, p.picture, p.thumb, p.special, p.specialMain, p.code, p.name});
}

bool exists(const QString& id)
{
    return DbConnection.scalar(QStringLiteral("select count(*) from tblPictures where IDPict = ?"), {id}).toInt() == 1;
}

QVariant column(const QString& table, const QString& col, const QString& keyCol, const QVariant& key)
{
    return DbConnection.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(col, table, keyCol), {key});
}

QByteArray encoded(const char* format) { return TestEnv::encodedPicture(format); }

// Every picture file under `folder` (its path below it) with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), CoreTestEnv::readFile(path));
    }
    return files;
}

// The product rows as the picture phases read and write them.
QStringList productRows()
{
    QStringList rows;
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select IDPict, PictFileName, OFileName, AdditionalThumbPath, ImgMapFName from tblPictures order by IDPict"));
    for (const QVariantList& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& cell : row)
            cells << cell.toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The stand-ins of the picture worker whose ends and answers are no verdict:
// each ends by itself before it is ready, or reads nothing as it is.
const QByteArray kExitsAtOnce = "exit 0";
// (As the system's loader ends a program one of whose libraries is missing.)
const QByteArray kLibraryMissing = "echo 'error while loading shared libraries' >&2; exit 127";
const QByteArray kGarbage = "printf 'this is no picture worker talking' >&100; exec sleep 60";
const QByteArray kCrashesAtStart = "kill -SEGV $$";
const QByteArray kMemoryFilesRefused = "LD_PRELOAD='" ZK_REFUSE_MEMFD_LIBRARY "' exec '@REAL@' \"$@\"";
const QByteArray kSaysDamaged = "FAKE_PICTURE_WORKER_SAYS=damaged exec '" ZK_FAKE_PICTURE_WORKER "' \"$@\"";

int saidNoAnswer(const zk::ScriptedPrompts& prompts)
{
    int said = 0;
    for (const QString& message : prompts.messages())
        said += message.contains(QLatin1String("no picture worker answered")) ? 1 : 0;
    return said;
}

}  // namespace

class TestConsistency : public QObject {
    Q_OBJECT
private slots:
    void fixtureDataFolder();
    void emptyTables();
    void interruptedImportFilesAndStrangers();
    void copiesOnlyPlainFilesOfTheirFolder_data();
    void copiesOnlyPlainFilesOfTheirFolder();
    void cutPicturesCountAsUnreadable_data();
    void cutPicturesCountAsUnreadable();
    void namesFindFilesInAnyLetterCase_data();
    void namesFindFilesInAnyLetterCase();
    void laterRowsSeeWhatTheCheckMadeAndDeleted();
    void noAnswerDeletesAndReplacesNothing_data();
    void noAnswerDeletesAndReplacesNothing();
    void thumbnailRemakeWithoutWorkerReplacesNothing();
    void manyDeletionsAreAskedFirst_data();
    void manyDeletionsAreAskedFirst();
    void pictureMeetingALimitIsKept();
    void filesNotReadHereAreKept_data();
    void filesNotReadHereAreKept();
    void nothingGoesWithoutProof_data();
    void nothingGoesWithoutProof();
};

void TestConsistency::fixtureDataFolder()
{
    CoreTestEnv env;
    env.openDatabase();
    AdminMode = true;
    KeepJpgOriginal = true;
    ResizeJpg = true;
    const QString data = env.dataFolder();
    const QString th = data + QStringLiteral("/Th_Images");
    const QString src = env.path(QStringLiteral("sources"));
    const QString good = writePicture(src + QStringLiteral("/good.jpg"), 300, 200);
    const QByteArray garbage("this is no picture at all");

    // One product per case.
    auto present = [&](const QString& id) {
        writePicture(data + QLatin1Char('/') + id + QStringLiteral(".jpg"), 300, 200);
        writePicture(th + QLatin1Char('/') + id + QStringLiteral("t.jpg"), 105, 70);
        return Product{id, good, id + QStringLiteral(".jpg"), id + QStringLiteral("t.jpg"), {}, {}, QStringLiteral("C") + id, QStringLiteral("N") + id};
    };
    addProduct(present(QStringLiteral("ok")));
    Product nullPath = present(QStringLiteral("nullpath"));
    nullPath.path = QVariant();
    addProduct(nullPath);
    Product emptyPath = present(QStringLiteral("emptypath"));
    emptyPath.path = QString(QLatin1String(""));
    addProduct(emptyPath);
    Product reimport = present(QStringLiteral("reimport"));
    QFile::remove(data + QStringLiteral("/reimport.jpg"));
    addProduct(reimport);
    Product gone = present(QStringLiteral("gone"));
    QFile::remove(data + QStringLiteral("/gone.jpg"));
    gone.path = src + QStringLiteral("/missing.jpg");
    addProduct(gone);
    Product garbled = present(QStringLiteral("garbled"));
    writeBytes(data + QStringLiteral("/garbled.jpg"), garbage);
    addProduct(garbled);
    Product folderName = present(QStringLiteral("folder"));
    folderName.picture = QStringLiteral("dir.jpg");
    QDir().mkpath(data + QStringLiteral("/dir.jpg"));   // a folder is no file
    addProduct(folderName);
    Product rethumb = present(QStringLiteral("rethumb"));
    QFile::remove(th + QStringLiteral("/rethumbt.jpg"));
    addProduct(rethumb);
    Product badThumb = present(QStringLiteral("badthumb"));
    writeBytes(th + QStringLiteral("/badthumbt.jpg"), garbage);
    addProduct(badThumb);
    Product noThumb = present(QStringLiteral("nothumb"));
    noThumb.thumb = QString(QLatin1String(""));
    addProduct(noThumb);
    Product special = present(QStringLiteral("special"));
    special.special = QStringLiteral("sp.jpg");
    special.specialMain = writePicture(src + QStringLiteral("/spmain.jpg"), 50, 40);
    addProduct(special);
    Product specialGone = present(QStringLiteral("specialgone"));
    specialGone.special = QStringLiteral("spgone.jpg");
    specialGone.specialMain = src + QStringLiteral("/nothere.jpg");
    addProduct(specialGone);
    Product specialBad = present(QStringLiteral("specialbad"));
    specialBad.special = QStringLiteral("spbad.jpg");
    writeBytes(th + QStringLiteral("/Th_Additional/spbad.jpg"), garbage);
    addProduct(specialBad);
    Product names = present(QStringLiteral("names"));
    names.code = QStringLiteral("A/B 12");
    names.name = QStringLiteral("  O'Neil  ");
    addProduct(names);
    // A surplus file nobody names stays where it is.
    writeBytes(data + QStringLiteral("/surplus.jpg"), garbage);
    writeBytes(th + QStringLiteral("/surplus/inner.txt"), "x");

    // Close-out graphics.
    writeBytes(data + QStringLiteral("/Closeout/okco.jpg"), garbage);   // present: never decoded
    DbConnection.execute(QStringLiteral("insert into tblCloseout (CloseID, PictId, PathC, CFileName) values "
                                        "(1, 'ok', '', 'okco.jpg'), (2, 'ok', ?, 'lost.jpg'), (3, 'ok', ?, ''), "
                                        "(4, 'nosuchproduct', ?, 'x.jpg')"),
                         {good, good, src + QStringLiteral("/missing.jpg")});
    // Map pictures.
    writePicture(data + QStringLiteral("/MappingImgs/okmap.jpg"), 20, 20);
    const QString mapSource = writePicture(src + QStringLiteral("/map.png"), 30, 30, "PNG");
    DbConnection.execute(QStringLiteral("update tblPictures set ImgMapFName = 'okmap.jpg' where IDPict = 'ok'"));
    DbConnection.execute(QStringLiteral("update tblPictures set ImgMapFName = 'old.png', OImgMapFName = ? where IDPict = 'emptypath'"), {mapSource});
    DbConnection.execute(QStringLiteral("update tblPictures set ImgMapFName = 'm.jpg', OImgMapFName = ? where IDPict = 'rethumb'"),
                         {src + QStringLiteral("/none.jpg")});
    // Multimedia files and external documents.
    const QString doc = src + QStringLiteral("/manual.pdf");
    writeBytes(doc, "%PDF");
    DbConnection.execute(QStringLiteral("insert into TblDisplayBigSizeNote (ID, IDPict, DesPath, FileName, WLFile) values "
                                        "(1, 'ok', ?, 'manual.pdf', -1), (2, 'ok', ?, 'gone.pdf', -1), (3, 'ok', ?, 'notkept.pdf', 0)"),
                         {doc, src + QStringLiteral("/nothere.pdf"), src + QStringLiteral("/nothere.pdf")});
    DbConnection.execute(QStringLiteral("insert into TblExternalFile (ID, IDPict, DesPath, FileName, WLFile) values (1, 'ok', ?, 'ext.pdf', -1)"),
                         {src + QStringLiteral("/nothere.pdf")});
    // Company documents: the FAQ is gone with its source, the terms come back.
    DbConnection.execute(QStringLiteral("update TblFAQ set FAQWLFile = -1, FAQDesPath = ?, FAQFileName = 'faq.pdf', "
                                        "WLFile = -1, DesPath = ?, FileName = 'terms.pdf' where Id = 1"),
                         {src + QStringLiteral("/nothere.pdf"), doc});
    // Offer lines, cost rows.
    DbConnection.execute(QStringLiteral("insert into OfferItem (PictId, Quantity, ProductWeight) values ('ok', 4, 0), ('nosuch', 3, 7)"));
    DbConnection.execute(QStringLiteral("insert into SupplierOfferItem (PictId, Quantity, ProductWeight) values ('ok', 2, 0)"));
    DbConnection.execute(QStringLiteral("insert into CostInfo (PictId, MakingCh) values ('ok', 9), (null, 0)"));

    // Nothing asked; what was deleted is said once, and written to the log.
    const char* deleted = "The start-up check deleted 2 products, with their pictures and thumbnails, because their "
                          "pictures were missing or damaged and could not be imported again: Cnullpath, Cgone.";
    QTest::ignoreMessage(QtWarningMsg, deleted);
    DataFolderSync sync;
    sync.SynchronizeDataFolder();
    QCOMPARE(env.prompts().count(), 1);
    QCOMPARE(env.prompts().lastMessage(),
             QString::fromLatin1(deleted)
                 + QStringLiteral("\n\nThese files could not be read here, and the check kept them and their products as "
                                  "they are: dir.jpg (not a regular file)."));

    // Products.
    QVERIFY(exists(QStringLiteral("ok")));
    QVERIFY(!exists(QStringLiteral("nullpath")));
    QVERIFY(exists(QStringLiteral("emptypath")));
    QVERIFY(exists(QStringLiteral("reimport")));
    QCOMPARE(column("tblPictures", "PictFileName", "IDPict", "reimport").toString(), QStringLiteral("reimport.jpg"));
    QCOMPARE(column("tblPictures", "OFileName", "IDPict", "reimport").toString(), QStringLiteral("reimportt.jpg"));
    QVERIFY(QImageReader(data + QStringLiteral("/reimport.jpg")).canRead());
    QVERIFY(!exists(QStringLiteral("gone")));
    QVERIFY(exists(QStringLiteral("garbled")));   // unreadable counts as missing: re-imported
    QVERIFY(QImageReader(data + QStringLiteral("/garbled.jpg")).canRead());
    // Something else under the picture's name is kept and named, its
    // source in place or not: nothing is imported in its stead.
    QVERIFY(exists(QStringLiteral("folder")));
    QCOMPARE(column("tblPictures", "PictFileName", "IDPict", "folder").toString(), QStringLiteral("dir.jpg"));
    QVERIFY(QFileInfo(data + QStringLiteral("/dir.jpg")).isDir());
    // Thumbnails.
    QVERIFY(exists(QStringLiteral("rethumb")));
    QCOMPARE(QImageReader(th + QStringLiteral("/rethumbt.jpg")).size(), QSize(105, 70));
    // A damaged thumbnail, or none named, is made again from the picture.
    QVERIFY(exists(QStringLiteral("badthumb")));
    QCOMPARE(QImageReader(th + QStringLiteral("/badthumbt.jpg")).size(), QSize(105, 70));
    QVERIFY(exists(QStringLiteral("nothumb")));
    QCOMPARE(column("tblPictures", "OFileName", "IDPict", "nothumb").toString(), QStringLiteral("nothumb.jpg"));
    QCOMPARE(QImageReader(th + QStringLiteral("/nothumb.jpg")).size(), QSize(105, 70));
    // Special thumbnails.
    QCOMPARE(CoreTestEnv::readFile(th + QStringLiteral("/Th_Additional/sp.jpg")), CoreTestEnv::readFile(special.specialMain));
    QCOMPARE(column("tblPictures", "AdditionalThumbPath", "IDPict", "special").toString(), QStringLiteral("sp.jpg"));
    QCOMPARE(column("tblPictures", "AdditionalThumbPath", "IDPict", "specialgone").toString(), QString());
    QCOMPARE(column("tblPictures", "AdditionalThumbPathMain", "IDPict", "specialgone").toString(), specialGone.specialMain);
    QCOMPARE(column("tblPictures", "AdditionalThumbPath", "IDPict", "specialbad").toString(), QString());
    QVERIFY(QFile::exists(th + QStringLiteral("/Th_Additional/spbad.jpg")));
    // Codes and names.
    QCOMPARE(column("tblPictures", "ItemCode", "IDPict", "names").toString(), QStringLiteral("AB 12"));
    QCOMPARE(column("tblPictures", "ItemName", "IDPict", "names").toString(), QStringLiteral("O'Neil"));
    QCOMPARE(column("tblPictures", "ItemCode", "IDPict", "ok").toString(), QStringLiteral("Cok"));
    // Surplus files stay.
    QVERIFY(QFile::exists(data + QStringLiteral("/surplus.jpg")));
    QVERIFY(QFile::exists(th + QStringLiteral("/surplus/inner.txt")));
    // Close-outs.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(CloseID) from (select CloseID from tblCloseout order by CloseID)")).toString(),
             QStringLiteral("1,2"));
    QCOMPARE(column("tblCloseout", "CFileName", "CloseID", 2).toString(), QStringLiteral("ok_good.jpg"));
    QVERIFY(QImageReader(data + QStringLiteral("/Closeout/ok_good.jpg")).canRead());
    // Maps.
    QCOMPARE(column("tblPictures", "ImgMapFName", "IDPict", "ok").toString(), QStringLiteral("okmap.jpg"));
    const QString copiedMap = column("tblPictures", "ImgMapFName", "IDPict", "emptypath").toString();
    QVERIFY(copiedMap.startsWith(QLatin1String("emptypath.")));
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/MappingImgs/") + copiedMap), CoreTestEnv::readFile(mapSource));
    QCOMPARE(column("tblPictures", "ImgMapFName", "IDPict", "rethumb").toString(), QString());
    QCOMPARE(column("tblPictures", "OImgMapFName", "IDPict", "rethumb").toString(), QString());
    // Multimedia and external documents.
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/BSDA/manual.pdf")), QByteArray("%PDF"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(ID) from (select ID from TblDisplayBigSizeNote order by ID)")).toString(),
             QStringLiteral("1,3"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from TblExternalFile")).toInt(), 0);
    // Company documents.
    zk::Recordset faq = DbConnection.query(QStringLiteral("select FAQWLFile, FAQDesPath, FAQFileName, WLFile, FileName from TblFAQ"));
    QCOMPARE(faq.integer(QStringLiteral("FAQWLFile")), 0);
    QCOMPARE(faq.text(QStringLiteral("FAQFileName")), QString());
    QVERIFY(faq.flag(QStringLiteral("WLFile")));
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/PersionalInfo/terms.pdf")), QByteArray("%PDF"));
    // Weights and cost rows.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select ProductWeight from OfferItem where PictId = 'ok'")).toDouble(), 10.0);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select ProductWeight from OfferItem where PictId = 'nosuch'")).toDouble(), 7.0);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select ProductWeight from SupplierOfferItem")).toDouble(), 5.0);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from CostInfo where PictId is not null")).toInt(),
             DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select MakingCh from CostInfo where PictId = 'ok'")).toDouble(), 9.0);

    // A second run changes nothing more.
    const int products = DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt();
    const int costs = DbConnection.scalar(QStringLiteral("select count(*) from CostInfo")).toInt();
    sync.SynchronizeDataFolder();
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from tblPictures")).toInt(), products);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from CostInfo")).toInt(), costs);
}

void TestConsistency::emptyTables()
{
    CoreTestEnv env;
    env.openDatabase();
    DbConnection.execute(QStringLiteral("delete from TblFAQ"));
    DataFolderSync sync;
    sync.SynchronizeDataFolder();
    for (const char* sub : {"Th_Images", "Th_Images/Th_Additional", "Closeout", "MappingImgs", "BSDA", "EFA", "PersionalInfo"})
        QVERIFY2(QFileInfo(env.dataFolder() + QLatin1Char('/') + QLatin1String(sub)).isDir(), sub);
    QCOMPARE(env.prompts().count(), 0);
}

// What an import killed before its commit leaves is removed at the next
// start; a committed product whose files kept their work names gets them
// renamed; a picture that no row names is never removed.
void TestConsistency::interruptedImportFilesAndStrangers()
{
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString th = data + QStringLiteral("/Th_Images");
    const QString source = writePicture(env.path(QStringLiteral("sources/a.jpg")), 300, 200);
    // Committed, killed before the rename.
    writePicture(data + QStringLiteral("/.zk-import-dc1.jpg"), 300, 200);
    writePicture(th + QStringLiteral("/.zk-import-dc1.jpg"), 105, 70);
    addProduct({QStringLiteral("dc1"), source, QStringLiteral("dc1.jpg"), QStringLiteral("dc1.jpg"), {}, {}, QStringLiteral("C1"), QStringLiteral("N1")});
    // Killed before the commit: no row.
    writePicture(data + QStringLiteral("/.zk-import-dc2.jpg"), 300, 200);
    writePicture(th + QStringLiteral("/.zk-import-dc2.jpg"), 105, 70);
    // Pictures no row names.
    writePicture(data + QStringLiteral("/stranger.jpg"), 300, 200);
    writePicture(th + QStringLiteral("/stranger.jpg"), 105, 70);

    QCOMPARE(SweepImportWorkFiles(), 2);
    DataFolderSync sync;
    sync.SynchronizeDataFolder();

    QVERIFY(exists(QStringLiteral("dc1")));
    QVERIFY(QImageReader(data + QStringLiteral("/dc1.jpg")).canRead());
    QVERIFY(QImageReader(th + QStringLiteral("/dc1.jpg")).canRead());
    for (const QString& folder : {data, th}) {
        QVERIFY(QDir(folder).entryList({QStringLiteral(".zk-import-*")}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(QFile::exists(folder + QStringLiteral("/stranger.jpg")));
    }
}

// A row may name any path as the source of a kept copy: only a plain file of
// the folder it names is copied, never one reached through a link out of it, a
// device, a system file or the program's settings.
void TestConsistency::copiesOnlyPlainFilesOfTheirFolder_data()
{
    QTest::addColumn<QString>("source");   // "@" stands for the drive root, "~" for the settings folder
    QTest::addColumn<bool>("copied");
    QTest::newRow("plain file") << "@/docs/manual.pdf" << true;
    QTest::newRow("plain file in another letter case") << "@/docs/MANUAL.pdf" << true;
    QTest::newRow("link inside its folder") << "@/docs/inside.pdf" << true;
    QTest::newRow("link out of its folder") << "@/docs/outside.pdf" << false;
    QTest::newRow("settings folder") << "~/mail.key" << false;
    QTest::newRow("system file") << "/etc/passwd" << false;
    QTest::newRow("device") << "/dev/zero" << false;
    QTest::newRow("folder") << "@/docs" << false;
}

void TestConsistency::copiesOnlyPlainFilesOfTheirFolder()
{
    QFETCH(QString, source);
    QFETCH(bool, copied);
    CoreTestEnv env;
    env.openDatabase();
    const QString docs = env.path(QStringLiteral("docs"));
    writeBytes(docs + QStringLiteral("/manual.pdf"), "%PDF manual");
    writeBytes(env.path(QStringLiteral("secret/key.txt")), "secret");
    QVERIFY(QFile::link(docs + QStringLiteral("/manual.pdf"), docs + QStringLiteral("/inside.pdf")));
    QVERIFY(QFile::link(env.path(QStringLiteral("secret/key.txt")), docs + QStringLiteral("/outside.pdf")));
    writeBytes(zk::ConfigFolder() + QStringLiteral("/mail.key"), "secret");
    source.replace(QLatin1Char('@'), env.drive()).replace(QLatin1Char('~'), zk::ConfigFolder());

    for (const char* table : {"TblExternalFile", "TblDisplayBigSizeNote"})
        DbConnection.execute(QStringLiteral("insert into %1 (ID, IDPict, DesPath, FileName, WLFile) values (1, 'x', ?, 'copy.pdf', -1)")
                                 .arg(QLatin1String(table)),
                             {source});
    DbConnection.execute(QStringLiteral("update TblFAQ set WLFile = -1, DesPath = ?, FileName = 'terms.pdf' where Id = 1"), {source});
    DataFolderSync sync;
    sync.SynchronizeDataFolder();

    const QString data = env.dataFolder();
    for (const QString& copy : {data + QStringLiteral("/EFA/copy.pdf"), data + QStringLiteral("/BSDA/copy.pdf"),
                                data + QStringLiteral("/PersionalInfo/terms.pdf")}) {
        QCOMPARE(QFile::exists(copy), copied);
        if (copied)
            QCOMPARE(CoreTestEnv::readFile(copy), QByteArray("%PDF manual"));
    }
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from TblExternalFile")).toInt(), copied ? 1 : 0);
}

// A picture, thumbnail, special thumbnail and map picture that were cut short
// count as unreadable whatever their kind; whole ones are left as they are.
void TestConsistency::cutPicturesCountAsUnreadable_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    const QByteArray jpeg = encoded("JPEG"), png = encoded("PNG");
    const QByteArray gif = TestEnv::tinyGif();
    QTest::newRow("jpeg") << ".jpg" << jpeg << true;
    QTest::newRow("jpeg cut") << ".jpg" << jpeg.left(jpeg.size() / 2) << false;
    QTest::newRow("png") << ".png" << png << true;
    QTest::newRow("png cut") << ".png" << png.left(png.size() - 12) << false;
    QTest::newRow("gif") << ".gif" << gif << true;
    QTest::newRow("gif cut") << ".gif" << gif.left(gif.size() - 4) << false;
}

void TestConsistency::cutPicturesCountAsUnreadable()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString th = data + QStringLiteral("/Th_Images");
    const QString source = writePicture(env.path(QStringLiteral("sources/good.jpg")), 300, 200);
    writeBytes(data + QStringLiteral("/p") + extension, bytes);
    writeBytes(th + QStringLiteral("/t") + extension, bytes);
    writeBytes(th + QStringLiteral("/Th_Additional/s") + extension, bytes);
    writeBytes(data + QStringLiteral("/MappingImgs/m") + extension, bytes);
    addProduct({QStringLiteral("p"), source, QStringLiteral("p") + extension, QStringLiteral("t") + extension,
                QStringLiteral("s") + extension, env.path(QStringLiteral("sources/nothere.jpg")), QStringLiteral("C"),
                QStringLiteral("N")});
    DbConnection.execute(QStringLiteral("update tblPictures set ImgMapFName = ? where IDPict = 'p'"), {QStringLiteral("m") + extension});

    DataFolderSync sync;
    sync.SynchronizeDataFolder();

    QVERIFY(exists(QStringLiteral("p")));
    // A cut picture is imported again from its source; a cut thumbnail is made again from it.
    const QString picture = column("tblPictures", "PictFileName", "IDPict", "p").toString();
    QCOMPARE(CoreTestEnv::readFile(data + QLatin1Char('/') + picture) == bytes, whole);
    QVERIFY(QImageReader(data + QLatin1Char('/') + picture).canRead());
    QCOMPARE(CoreTestEnv::readFile(th + QStringLiteral("/t") + extension) == bytes, whole);
    // A cut special thumbnail or map picture loses its reference.
    QCOMPARE(column("tblPictures", "AdditionalThumbPath", "IDPict", "p").toString() == QStringLiteral("s") + extension, whole);
    QCOMPARE(column("tblPictures", "ImgMapFName", "IDPict", "p").toString() == QStringLiteral("m") + extension, whole);
}

// A recorded name finds its file in the data folder in any letter case, the
// exact spelling first; a link counts as the plain file it leads to, a link to
// nothing as no file. A picture not found, without its source, takes its
// product with it; a folder or a link to nothing under its name is no
// picture and no missing one: its product stays.
void TestConsistency::namesFindFilesInAnyLetterCase_data()
{
    QTest::addColumn<QStringList>("files");   // name=kind: good, bad, link (to a good picture), dangling, folder
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<bool>("kept");
    QTest::newRow("exact") << QStringList{"p1.jpg=good"} << "p1.jpg" << true;
    QTest::newRow("other letter case") << QStringList{"p1.jpg=good"} << "P1.JPG" << true;
    QTest::newRow("exact spelling first, whole") << QStringList{"P1.jpg=good", "p1.jpg=bad"} << "P1.jpg" << true;
    QTest::newRow("exact spelling first, damaged") << QStringList{"P1.jpg=good", "p1.jpg=bad"} << "p1.jpg" << false;
    QTest::newRow("link to a picture") << QStringList{"p1.jpg=link"} << "P1.jpg" << true;
    QTest::newRow("link to nothing") << QStringList{"p1.jpg=dangling"} << "p1.jpg" << true;
    QTest::newRow("folder") << QStringList{"p1.jpg=folder"} << "P1.JPG" << true;
}

void TestConsistency::namesFindFilesInAnyLetterCase()
{
    QFETCH(QStringList, files);
    QFETCH(QString, recorded);
    QFETCH(bool, kept);
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString elsewhere = writePicture(env.path(QStringLiteral("elsewhere/good.jpg")), 300, 200);
    for (const QString& file : files) {
        const QString name = file.section(QLatin1Char('='), 0, 0), kind = file.section(QLatin1Char('='), 1);
        const QString path = data + QLatin1Char('/') + name;
        if (kind == QLatin1String("good"))
            writePicture(path, 300, 200);
        else if (kind == QLatin1String("bad"))
            writeBytes(path, "no picture");
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(elsewhere, path));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(env.path(QStringLiteral("elsewhere/nothing.jpg")), path));
        else
            QVERIFY(QDir().mkpath(path));
    }
    writePicture(data + QStringLiteral("/Th_Images/p1t.jpg"), 105, 70);
    addProduct({QStringLiteral("p1"), env.path(QStringLiteral("sources/missing.jpg")), recorded, QStringLiteral("p1t.jpg"), {}, {},
                QStringLiteral("C"), QStringLiteral("N")});

    DataFolderSync sync;
    sync.SynchronizeDataFolder();

    QCOMPARE(exists(QStringLiteral("p1")), kept);
    if (kept)
        QCOMPARE(column("tblPictures", "PictFileName", "IDPict", "p1").toString(), recorded);
}

// The check's own changes to a folder count for the rows after: a copy it made
// is found (in any letter case) by a later row that names it, also when it has
// made many; a file deleted with one product is gone for the next product that
// names it.
void TestConsistency::laterRowsSeeWhatTheCheckMadeAndDeleted()
{
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString doc = env.writeFile(QStringLiteral("sources/doc.pdf"), "%PDF");
    const QString missing = env.path(QStringLiteral("sources/missing.pdf"));
    constexpr int kCopies = 300;
    {
        zk::Transaction tx(DbConnection);
        for (int i = 1; i <= kCopies; ++i) {
            const QString name = QStringLiteral("f%1.pdf").arg(i);
            DbConnection.execute(QStringLiteral("insert into TblDisplayBigSizeNote (ID, IDPict, DesPath, FileName, WLFile) "
                                                "values (?, 'x', ?, ?, -1), (?, 'x', ?, ?, -1)"),
                                 {i, doc, name, kCopies + i, missing, name.toUpper()});
        }
        tx.commit();
    }
    // The first product goes (no import source), and its thumbnail with it;
    // the second names that thumbnail in another letter case: it is made
    // again under the name the second product records.
    const QString th = data + QStringLiteral("/Th_Images");
    const QString source = writePicture(env.path(QStringLiteral("sources/b.jpg")), 300, 200);
    writePicture(data + QStringLiteral("/a.jpg"), 300, 200);
    writePicture(data + QStringLiteral("/b.jpg"), 300, 200);
    writePicture(th + QStringLiteral("/Shared.jpg"), 105, 70);
    addProduct({QStringLiteral("a"), QVariant(), QStringLiteral("a.jpg"), QStringLiteral("Shared.jpg"), {}, {}, QStringLiteral("A"),
                QStringLiteral("A")});
    addProduct({QStringLiteral("b"), source, QStringLiteral("b.jpg"), QStringLiteral("shared.jpg"), {}, {}, QStringLiteral("B"),
                QStringLiteral("B")});

    DataFolderSync sync;
    sync.SynchronizeDataFolder();

    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from TblDisplayBigSizeNote")).toInt(), 2 * kCopies);
    QCOMPARE(QDir(data + QStringLiteral("/BSDA")).entryList(QDir::Files).size(), kCopies);
    QVERIFY(!exists(QStringLiteral("a")));
    QVERIFY(exists(QStringLiteral("b")));
    QCOMPARE(QDir(th).entryList(QDir::Files), QStringList{QStringLiteral("shared.jpg")});
    QCOMPARE(QImageReader(th + QStringLiteral("/shared.jpg")).size(), QSize(105, 70));
}

// A picture is judged damaged only on a worker's reading of it, after the
// worker said it was ready, and acted on only once the workers read a sound
// picture of the program's own. With no worker to answer (the program
// missing, not executable, or its workers stopped past the wall-clock limit),
// one that ends by itself, speaks garbage or crashes before it is ready, one
// refused memory files (it cannot hand a picture back) or one that says every
// picture is damaged, the check stops: every row and file stays as it was (a
// damaged picture, a damaged or missing thumbnail, a damaged special
// thumbnail and map picture included), and the reason is said once. With a
// worker the same catalogue is repaired.
void TestConsistency::noAnswerDeletesAndReplacesNothing_data()
{
    QTest::addColumn<int>("way");   // NoAnswerWay; -1: a worker answers; -2: the script stands in
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("noAnswer");   // the reason said is that no worker answered
    QTest::newRow("worker answers") << -1 << QByteArray() << false;
    QTest::newRow("worker missing") << int(NoAnswerWay::Missing) << QByteArray() << true;
    QTest::newRow("worker not executable") << int(NoAnswerWay::NotExecutable) << QByteArray() << true;
    QTest::newRow("workers stopped") << int(NoAnswerWay::Stopped) << QByteArray() << true;
    QTest::newRow("worker exits at once") << -2 << kExitsAtOnce << true;
    QTest::newRow("worker's library missing") << -2 << kLibraryMissing << true;
    QTest::newRow("worker speaks garbage") << -2 << kGarbage << true;
    QTest::newRow("worker crashes at start") << -2 << kCrashesAtStart << true;
    QTest::newRow("worker refused memory files") << -2 << kMemoryFilesRefused << true;
    QTest::newRow("worker says every picture is damaged") << -2 << kSaysDamaged << false;
}

void TestConsistency::noAnswerDeletesAndReplacesNothing()
{
    QFETCH(int, way);
    QFETCH(QByteArray, script);
    QFETCH(bool, noAnswer);
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString th = data + QStringLiteral("/Th_Images");
    const QByteArray garbage("this is no picture at all");
    const QString nowhere = env.path(QStringLiteral("sources/missing.jpg"));
    const auto product = [&](const QString& id, bool picture, int thumb /* 0 none, 1 whole, 2 damaged */) {
        if (picture)
            writePicture(data + QLatin1Char('/') + id + QStringLiteral(".jpg"), 300, 200);
        else
            writeBytes(data + QLatin1Char('/') + id + QStringLiteral(".jpg"), garbage);
        if (thumb == 1)
            writePicture(th + QLatin1Char('/') + id + QStringLiteral("t.jpg"), 105, 70);
        else if (thumb == 2)
            writeBytes(th + QLatin1Char('/') + id + QStringLiteral("t.jpg"), garbage);
        return Product{id, nowhere, id + QStringLiteral(".jpg"), id + QStringLiteral("t.jpg"), {}, {}, QStringLiteral("C") + id,
                       QStringLiteral("N") + id};
    };
    addProduct(product(QStringLiteral("a"), true, 1));
    addProduct(product(QStringLiteral("b"), false, 1));   // damaged picture, no source: goes
    addProduct(product(QStringLiteral("c"), true, 0));    // thumbnail made again
    addProduct(product(QStringLiteral("d"), true, 2));    // thumbnail replaced
    Product e = product(QStringLiteral("e"), true, 1);    // special thumbnail and map picture dropped
    e.special = QStringLiteral("es.jpg");
    addProduct(e);
    writeBytes(th + QStringLiteral("/Th_Additional/es.jpg"), garbage);
    writeBytes(data + QStringLiteral("/MappingImgs/em.jpg"), garbage);
    DbConnection.execute(QStringLiteral("update tblPictures set ImgMapFName = 'em.jpg' where IDPict = 'e'"));
    const QMap<QString, QByteArray> files = filesUnder(data);
    const QStringList rows = productRows();

    std::unique_ptr<UnansweringWorkers> unanswering;
    if (way != -1) {
        unanswering = way >= 0 ? std::make_unique<UnansweringWorkers>(NoAnswerWay(way))
                               : std::make_unique<UnansweringWorkers>(script);
        QVERIFY(unanswering->ready());
    }
    {
        // (A stand-in that answers has the time a busy machine needs.)
        std::unique_ptr<PictureWorkers::ScopedWallLimit> generous;
        if (way == -2)
            generous = std::make_unique<PictureWorkers::ScopedWallLimit>(60'000);
        DataFolderSync sync;
        sync.SynchronizeDataFolder();
    }
    unanswering.reset();

    if (way == -1) {
        QCOMPARE(env.prompts().count(), 1);
        QVERIFY2(env.prompts().lastMessage().startsWith(QLatin1String("The start-up check deleted 1 product,"))
                     && env.prompts().lastMessage().contains(QLatin1String(": Cb.")),
                 qPrintable(env.prompts().lastMessage()));
        QCOMPARE(productRows(), (QStringList{QStringLiteral("a|a.jpg|at.jpg||"), QStringLiteral("c|c.jpg|ct.jpg||"),
                                             QStringLiteral("d|d.jpg|dt.jpg||"), QStringLiteral("e|e.jpg|et.jpg||")}));
        QCOMPARE(QImageReader(th + QStringLiteral("/ct.jpg")).size(), QSize(105, 70));
        QCOMPARE(QImageReader(th + QStringLiteral("/dt.jpg")).size(), QSize(105, 70));
        return;
    }
    QCOMPARE(productRows(), rows);
    QCOMPARE(filesUnder(data).keys(), files.keys());
    QVERIFY(filesUnder(data) == files);
    QCOMPARE(env.prompts().count(), 1);
    QVERIFY2(env.prompts().lastMessage().contains(QLatin1String("deleted or replaced none")),
             qPrintable(env.prompts().lastMessage()));
    QCOMPARE(saidNoAnswer(env.prompts()), noAnswer ? 1 : 0);
}

// A thumbnail to be made again from its picture (damaged after the check
// ran) is neither made nor replaced while no worker answers; the reason is
// said once, however many thumbnails ask.
void TestConsistency::thumbnailRemakeWithoutWorkerReplacesNothing()
{
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString th = data + QStringLiteral("/Th_Images");
    writePicture(data + QStringLiteral("/p.jpg"), 300, 200);
    writePicture(th + QStringLiteral("/pt.jpg"), 105, 70);
    addProduct({QStringLiteral("p"), QVariant(QStringLiteral("")), QStringLiteral("p.jpg"), QStringLiteral("pt.jpg"), {}, {},
                QStringLiteral("C"), QStringLiteral("N")});
    DataFolderSync sync;
    sync.SynchronizeDataFolder();
    QVERIFY(exists(QStringLiteral("p")));
    writeBytes(th + QStringLiteral("/pt.jpg"), "this is no picture at all");
    const QMap<QString, QByteArray> files = filesUnder(data);
    const zk::Recordset row = DbConnection.query(QStringLiteral("select * from tblPictures where IDPict = 'p'"));
    {
        const UnansweringWorkers unanswering(NoAnswerWay::Missing);
        QVERIFY(unanswering.ready());
        QVERIFY(!sync.EnsureProductThumbnail(row));
        QVERIFY(!sync.EnsureProductThumbnail(row));
    }
    QVERIFY(filesUnder(data) == files);
    QCOMPARE(env.prompts().count(), 1);
    QCOMPARE(saidNoAnswer(env.prompts()), 1);
    // With a worker again, the damaged thumbnail is made again.
    QVERIFY(sync.EnsureProductThumbnail(row));
    QCOMPARE(QImageReader(th + QStringLiteral("/pt.jpg")).size(), QSize(105, 70));
}

// A check that would delete more than a tenth of the catalogue's products
// (and more than three) asks first, naming the count, No by default: No keeps
// every product and file; a smaller deletion is not asked.
void TestConsistency::manyDeletionsAreAskedFirst_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("damaged");   // pictures damaged, with no source to import again
    QTest::addColumn<int>("answer");    // zk::MsgResult scripted; -1: the default button
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("4 of 10, the default") << 10 << 4 << -1 << true << false;
    QTest::newRow("4 of 10, no") << 10 << 4 << int(zk::MsgResult::No) << true << false;
    QTest::newRow("4 of 10, yes") << 10 << 4 << int(zk::MsgResult::Yes) << true << true;
    QTest::newRow("4 of 40: a tenth") << 40 << 4 << -1 << false << true;
    QTest::newRow("3 of 5: three") << 5 << 3 << -1 << false << true;
}

void TestConsistency::manyDeletionsAreAskedFirst()
{
    QFETCH(int, products);
    QFETCH(int, damaged);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString th = data + QStringLiteral("/Th_Images");
    const QString nowhere = env.path(QStringLiteral("sources/missing.jpg"));
    writePicture(data + QStringLiteral("/sound.jpg"), 300, 200);
    writePicture(th + QStringLiteral("/sound.jpg"), 105, 70);
    const QByteArray sound = CoreTestEnv::readFile(data + QStringLiteral("/sound.jpg"));
    const QByteArray thumb = CoreTestEnv::readFile(th + QStringLiteral("/sound.jpg"));
    {
        zk::Transaction tx(DbConnection);
        for (int i = 0; i < products; ++i) {
            const QString id = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            writeBytes(data + QLatin1Char('/') + id + QStringLiteral(".jpg"),
                       i < damaged ? QByteArray("this is no picture at all") : sound);
            writeBytes(th + QLatin1Char('/') + id + QStringLiteral("t.jpg"), thumb);
            addProduct({id, nowhere, id + QStringLiteral(".jpg"), id + QStringLiteral("t.jpg"), {}, {}, id, id});
        }
        tx.commit();
    }
    const QMap<QString, QByteArray> files = filesUnder(data);
    const QStringList rows = productRows();
    if (answer >= 0)
        env.prompts().answer(zk::MsgResult(answer));

    DataFolderSync sync;
    sync.SynchronizeDataFolder();

    // The question, then what was deleted.
    QCOMPARE(env.prompts().count(), (asked ? 1 : 0) + (deleted ? 1 : 0));
    if (asked)
        QVERIFY2(env.prompts().messages().first().contains(QStringLiteral("delete %1 of the %2 products").arg(damaged).arg(products)),
                 qPrintable(env.prompts().messages().first()));
    if (!deleted) {
        QCOMPARE(productRows(), rows);
        QVERIFY(filesUnder(data) == files);
        return;
    }
    QCOMPARE(productRows().size(), products - damaged);
    for (int i = 0; i < products; ++i)
        QCOMPARE(exists(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'))), i >= damaged);
}

// A picture whose reading meets the worker's CPU limit costs too much here,
// which is no verdict on it: the check keeps it, its product and the missing
// thumbnail's row, and names it once; a damaged picture beside it still goes.
void TestConsistency::pictureMeetingALimitIsKept()
{
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString nowhere = env.path(QStringLiteral("sources/missing.jpg"));
    // (The test switch has the worker spin on this file's first bytes.)
    const QByteArray spin = QByteArray("zk-test:spin") + QByteArray(64, '\0');
    writeBytes(data + QStringLiteral("/costly.jpg"), spin);
    writeBytes(data + QStringLiteral("/broken.jpg"), "this is no picture at all");
    addProduct({QStringLiteral("costly"), nowhere, QStringLiteral("costly.jpg"), QStringLiteral("costlyt.jpg"), {}, {},
                QStringLiteral("C1"), QStringLiteral("N1")});
    addProduct({QStringLiteral("broken"), nowhere, QStringLiteral("broken.jpg"), QStringLiteral("brokent.jpg"), {}, {},
                QStringLiteral("C2"), QStringLiteral("N2")});
    const QByteArray testing = qgetenv("ZOMELEKALTO_PICTURE_WORKER_TESTING");
    qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");
    PictureWorkers::EndIdleWorkers();
    PictureAnswers::Clear();
    PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 1, PictureWorkers::DefaultLimits().wallMilliseconds});
    const auto restore = qScopeGuard([&] {
        PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
        PictureWorkers::EndIdleWorkers();
        if (testing.isNull())
            qunsetenv("ZOMELEKALTO_PICTURE_WORKER_TESTING");
        else
            qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", testing);
    });

    DataFolderSync sync;
    sync.SynchronizeDataFolder();

    QVERIFY(exists(QStringLiteral("costly")));
    QCOMPARE(CoreTestEnv::readFile(data + QStringLiteral("/costly.jpg")), spin);
    QCOMPARE(column(QStringLiteral("tblPictures"), QStringLiteral("OFileName"), QStringLiteral("IDPict"), QStringLiteral("costly")).toString(),
             QStringLiteral("costlyt.jpg"));
    QVERIFY(!exists(QStringLiteral("broken")));
    QCOMPARE(env.prompts().count(), 1);
    QVERIFY2(env.prompts().lastMessage().contains(QLatin1String("too large to check"))
                 && env.prompts().lastMessage().contains(QLatin1String("costly.jpg")),
             qPrintable(env.prompts().lastMessage()));
}

// A file the check could not read here is no verdict: this user may not open
// it, its open or a read of it fails (a failing disk, a share gone away; in
// the program, or in the worker only, after the program read its first
// bytes), a folder or a pipe stands under its name (as the row spells it, or
// in other letters), or it is removed while the check looks at it. Whatever
// the product's source (here: none left), every row and file stays, no
// thumbnail is made from it, and one sentence names each file with its cause.
void TestConsistency::filesNotReadHereAreKept_data()
{
    QTest::addColumn<QString>("way");      // the I/O-error shim's mode, or how the file is put there
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("capitals");    // a folder or pipe named in capitals ("P1.JPG")
    QTest::newRow("read error on open") << "open" << "read error" << false;
    QTest::newRow("read error") << "read" << "read error" << false;
    QTest::newRow("read error in the worker") << "worker-read" << "read error" << false;
    QTest::newRow("permission denied") << "denied" << "permission denied" << false;
    QTest::newRow("a folder in its place") << "folder" << "not a regular file" << false;
    QTest::newRow("a pipe in its place") << "fifo" << "not a regular file" << false;
    QTest::newRow("a folder in other letters") << "folder" << "not a regular file" << true;
    QTest::newRow("a pipe in other letters") << "fifo" << "not a regular file" << true;
    QTest::newRow("removed during the check") << "gone" << "no longer there" << false;
}

void TestConsistency::filesNotReadHereAreKept()
{
    QFETCH(QString, way);
    QFETCH(QString, reason);
    QFETCH(bool, capitals);
    const bool shim = way == QLatin1String("open") || way == QLatin1String("read") || way == QLatin1String("worker-read")
                      || way == QLatin1String("gone");
    if (shim && !dlsym(RTLD_DEFAULT, "zk_io_errors_loaded"))
        QSKIP("the I/O-error shim is not loaded: run this test through ctest, which preloads it");
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString th = data + QStringLiteral("/Th_Images");
    const QString nowhere = env.path(QStringLiteral("sources/missing.jpg"));
    // Five products whose sources are gone; p1 and p2 are not read here
    // (p2's thumbnail is missing, so the check would make it from p2.jpg).
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        writePicture(data + QLatin1Char('/') + id + QStringLiteral(".jpg"), 300, 200);
        if (i != 2)
            writePicture(th + QLatin1Char('/') + id + QStringLiteral("t.jpg"), 105, 70);
        addProduct({id, nowhere, id + QStringLiteral(".jpg"), id + QStringLiteral("t.jpg"), {}, {}, QStringLiteral("C") + id,
                    QStringLiteral("N") + id});
    }
    const QStringList unread{data + QStringLiteral("/p1.jpg"), data + QStringLiteral("/p2.jpg")};
    const auto spelled = [&](const QString& path) {
        return capitals ? QFileInfo(path).dir().filePath(QFileInfo(path).fileName().toUpper()) : path;
    };
    for (const QString& path : unread) {
        const QByteArray name = QFile::encodeName(spelled(path));
        if (shim) {
            QCOMPARE(::chmod(name.constData(), 01644), 0);   // (the shim's mark)
        } else if (way == QLatin1String("folder")) {
            QVERIFY(QFile::remove(path) && QDir().mkdir(spelled(path)));
        } else if (way == QLatin1String("fifo")) {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else {
            // Owned by another account, mode 600 (as root: this test runs
            // as "nobody" while the check runs).
            QCOMPARE(::chmod(name.constData(), geteuid() == 0 ? 0600 : 0), 0);
        }
    }
    QMap<QString, QByteArray> files = filesUnder(data);
    const QStringList rows = productRows();

    std::function<void()> putBack = [] {};
    if (shim) {
        // (Workers see the environment they were started with: new ones
        // are started for it, and again once it is put back.)
        qputenv("ZK_TEST_IO_ERRORS", way.toLatin1());
        PictureWorkers::EndIdleWorkers();
        PictureAnswers::Clear();
        putBack = [] {
            qunsetenv("ZK_TEST_IO_ERRORS");
            PictureWorkers::EndIdleWorkers();
        };
    } else if (way == QLatin1String("denied") && geteuid() == 0) {
        // Everything else of the test's folders is open to the other account.
        const passwd* other = ::getpwnam("nobody");
        const uid_t uid = other ? other->pw_uid : 65534;
        const gid_t gid = other ? other->pw_gid : 65534;
        QDirIterator it(env.drive(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QVERIFY(::chmod(QFile::encodeName(env.drive()).constData(), 0777) == 0);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!unread.contains(path))
                QVERIFY(::chmod(QFile::encodeName(path).constData(), it.fileInfo().isDir() ? 0777 : 0666) == 0);
        }
        // (The workers start now, as the program's user.)
        QVERIFY(WorkersReadSoundPicture());
        if (::setegid(gid) != 0 || ::seteuid(uid) != 0)
            QSKIP("cannot take the identity of another account here");
        putBack = [] {
            QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
        };
    }
    {
        const auto restore = qScopeGuard([&] { putBack(); });
        DataFolderSync sync;
        sync.SynchronizeDataFolder();
    }
    if (way == QLatin1String("gone")) {
        for (const QString& path : unread) {
            QVERIFY(!QFileInfo::exists(path));
            files.remove(QDir(data).relativeFilePath(path));
        }
    }

    QCOMPARE(productRows(), rows);
    QCOMPARE(filesUnder(data).keys(), files.keys());
    QVERIFY(filesUnder(data) == files);
    QCOMPARE(env.prompts().count(), 1);
    QCOMPARE(env.prompts().lastMessage(),
             QStringLiteral("These files could not be read here, and the check kept them and their products as they "
                            "are: %2 (%1), %3 (%1).")
                 .arg(reason, QFileInfo(spelled(unread[0])).fileName(), QFileInfo(spelled(unread[1])).fileName()));
}

// A file goes, or its row, or another file is put in its place, only on
// proof: missing is a name absent from a folder listed whole that lstat finds
// absent; damaged is bytes a decoder read and refused, the file the same
// before and after. Every other way a step of the check can fail to read a
// picture, a thumbnail, a special thumbnail, a map picture or a close-out
// graphic leaves every row and file as it was and is named in one sentence
// with its cause, whether the file's source is there or not. The controls,
// a file absent from a whole listing and a damaged one that stays the same,
// still take their product with them.
void TestConsistency::nothingGoesWithoutProof_data()
{
    QTest::addColumn<QString>("step");     // picture, thumbnail, special, map, closeout
    QTest::addColumn<QString>("way");      // how proof is missing (the shim's mode, or how the file is put there)
    QTest::addColumn<bool>("source");      // the file's source is in place
    QTest::addColumn<QString>("reason");   // "" for a control: the product goes
    const QString listed = QStringLiteral("its folder could not be listed");
    const QString folderDenied = QStringLiteral("permission denied on its folder");
    const QString readError = QStringLiteral("read error");
    const QString denied = QStringLiteral("permission denied");
    const QString dangling = QStringLiteral("link that cannot be followed");
    const QString other = QStringLiteral("not a regular file");
    const QString changed = QStringLiteral("changed while it was read");
    const QString empty = QStringLiteral("empty file");
    QTest::newRow("picture, listing cut short") << "picture" << "list-cut" << false << listed;
    QTest::newRow("picture, listing refused") << "picture" << "list-refused" << false << listed;
    QTest::newRow("picture, listing cut short, source there") << "picture" << "list-cut" << true << listed;
    QTest::newRow("picture, folder denied") << "picture" << "folder-denied" << false << folderDenied;
    QTest::newRow("picture, fstat error") << "picture" << "fstat" << false << readError;
    QTest::newRow("picture, link with a look that fails") << "picture" << "stat" << false << readError;
    QTest::newRow("picture, link to nothing") << "picture" << "dangling" << false << dangling;
    QTest::newRow("picture, link to nothing, source there") << "picture" << "dangling" << true << dangling;
    QTest::newRow("picture, link into a locked folder") << "picture" << "locked-link" << false << denied;
    QTest::newRow("picture, pipe, source there") << "picture" << "fifo" << true << other;
    QTest::newRow("picture, folder, source there") << "picture" << "folder" << true << other;
    QTest::newRow("picture, rewritten while read") << "picture" << "rewrite" << false << changed;
    QTest::newRow("picture, empty") << "picture" << "empty" << false << empty;
    QTest::newRow("thumbnail, listing cut short") << "thumbnail" << "list-cut" << false << listed;
    QTest::newRow("thumbnail, link to nothing") << "thumbnail" << "dangling" << false << dangling;
    QTest::newRow("thumbnail, rewritten while read") << "thumbnail" << "rewrite" << false << changed;
    QTest::newRow("thumbnail, empty") << "thumbnail" << "empty" << false << empty;
    QTest::newRow("special, listing cut short") << "special" << "list-cut" << false << listed;
    QTest::newRow("special, folder denied") << "special" << "folder-denied" << false << folderDenied;
    QTest::newRow("special, read error on open") << "special" << "open" << false << readError;
    QTest::newRow("special, file denied") << "special" << "denied" << false << denied;
    QTest::newRow("special, pipe, source there") << "special" << "fifo" << true << other;
    QTest::newRow("special, rewritten while read") << "special" << "rewrite" << false << changed;
    QTest::newRow("map, listing refused") << "map" << "list-refused" << false << listed;
    QTest::newRow("map, read error") << "map" << "read" << false << readError;
    QTest::newRow("map, pipe, source there") << "map" << "fifo" << true << other;
    QTest::newRow("map, folder") << "map" << "folder" << false << other;
    QTest::newRow("map, empty") << "map" << "empty" << false << empty;
    QTest::newRow("close-out, listing cut short") << "closeout" << "list-cut" << false << listed;
    QTest::newRow("close-out, listing cut short, source there") << "closeout" << "list-cut" << true << listed;
    QTest::newRow("close-out, folder denied") << "closeout" << "folder-denied" << false << folderDenied;
    QTest::newRow("close-out, link to nothing") << "closeout" << "dangling" << false << dangling;
    QTest::newRow("close-out, pipe, source there") << "closeout" << "fifo" << true << other;
    QTest::newRow("close-out, folder") << "closeout" << "folder" << false << other;
    // Controls.
    QTest::newRow("control: picture absent from a whole listing") << "picture" << "absent" << false << QString();
    QTest::newRow("control: picture damaged, unchanged") << "picture" << "damaged" << false << QString();
}

void TestConsistency::nothingGoesWithoutProof()
{
    QFETCH(QString, step);
    QFETCH(QString, way);
    QFETCH(bool, source);
    QFETCH(QString, reason);
    const QStringList shimModes{"list-cut", "list-refused", "fstat", "stat", "open", "read", "rewrite"};
    const bool shim = shimModes.contains(way);
    const bool asOther = way == QLatin1String("folder-denied") || way == QLatin1String("locked-link") || way == QLatin1String("denied");
    if (shim && !dlsym(RTLD_DEFAULT, "zk_io_errors_loaded"))
        QSKIP("the I/O-error shim is not loaded: run this test through ctest, which preloads it");
    if (asOther && geteuid() != 0)
        QSKIP("the test takes another account's identity, which needs root");
    CoreTestEnv env;
    env.openDatabase();
    const QString data = env.dataFolder();
    const QString sources = env.path(QStringLiteral("sources"));
    const QString nowhere = env.path(QStringLiteral("gone/missing.jpg"));
    // One product with every kind of file; the one of the step is the one
    // that proof is missing for.
    const QString picture = writePicture(data + QStringLiteral("/p1.jpg"), 300, 200);
    const QString thumb = writePicture(data + QStringLiteral("/Th_Images/p1t.jpg"), 105, 70);
    const QString special = writePicture(data + QStringLiteral("/Th_Images/Th_Additional/p1s.jpg"), 50, 40);
    const QString map = writePicture(data + QStringLiteral("/MappingImgs/p1m.jpg"), 20, 20);
    const QString closeout = writePicture(data + QStringLiteral("/Closeout/p1c.jpg"), 30, 30);
    const QString copy = writePicture(sources + QStringLiteral("/copy.jpg"), 300, 200);
    const QString target = step == QLatin1String("picture")     ? picture
                           : step == QLatin1String("thumbnail") ? thumb
                           : step == QLatin1String("special")   ? special
                           : step == QLatin1String("map")       ? map
                                                                : closeout;
    const auto sourceFor = [&](const char* of) { return QLatin1String(of) == step && source ? copy : nowhere; };
    addProduct({QStringLiteral("p1"), sourceFor("picture"), QStringLiteral("p1.jpg"), QStringLiteral("p1t.jpg"),
                QStringLiteral("p1s.jpg"), sourceFor("special"), QStringLiteral("C1"), QStringLiteral("N1")});
    DbConnection.execute(QStringLiteral("update tblPictures set ImgMapFName = 'p1m.jpg', OImgMapFName = ? where IDPict = 'p1'"),
                         {sourceFor("map")});
    DbConnection.execute(QStringLiteral("insert into tblCloseout (CloseID, PictId, PathC, CFileName) values (1, 'p1', ?, 'p1c.jpg')"),
                         {sourceFor("closeout")});
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray name = QFile::encodeName(target);
    const QString locked = env.path(QStringLiteral("locked"));
    std::function<void()> putBack = [] {};
    if (shim) {
        QVERIFY(::chmod(name.constData(), 01644) == 0);   // (the shim's mark)
        if (way == QLatin1String("stat")) {
            // A link to the marked file, which a look through fails at.
            const QString elsewhere = env.path(QStringLiteral("elsewhere/") + QFileInfo(target).fileName());
            QDir().mkpath(QFileInfo(elsewhere).absolutePath());
            QVERIFY(QFile::rename(target, elsewhere) && QFile::link(elsewhere, target));
        }
    } else if (way == QLatin1String("dangling")) {
        QVERIFY(QFile::remove(target) && QFile::link(env.path(QStringLiteral("unmounted/p1.jpg")), target));
    } else if (way == QLatin1String("locked-link")) {
        QDir().mkpath(locked);
        QVERIFY(QFile::rename(target, locked + QStringLiteral("/p1.jpg")) && QFile::link(locked + QStringLiteral("/p1.jpg"), target));
    } else if (way == QLatin1String("fifo")) {
        QVERIFY(QFile::remove(target));
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else if (way == QLatin1String("folder")) {
        QVERIFY(QFile::remove(target) && QDir().mkdir(target));
    } else if (way == QLatin1String("empty")) {
        writeBytes(target, QByteArray());
        QVERIFY(QFileInfo(target).size() == 0);
    } else if (way == QLatin1String("absent")) {
        QVERIFY(QFile::remove(target));
    } else if (way == QLatin1String("damaged")) {
        writeBytes(target, "this is no picture at all");
    }
    const QMap<QString, QByteArray> files = filesUnder(env.drive());
    const QStringList rows = productRows();
    const QString closeouts = DbConnection.scalar(QStringLiteral("select group_concat(CloseID || ':' || CFileName) from tblCloseout")).toString();

    if (shim) {
        // (Workers see the environment they were started with.)
        qputenv("ZK_TEST_IO_ERRORS", way.toLatin1());
        qputenv("ZK_TEST_IO_FOLDER", QFile::encodeName(folder));
        qputenv("ZK_TEST_IO_AFTER", "0");
        PictureWorkers::EndIdleWorkers();
        PictureAnswers::Clear();
        putBack = [] {
            qunsetenv("ZK_TEST_IO_ERRORS");
            qunsetenv("ZK_TEST_IO_FOLDER");
            qunsetenv("ZK_TEST_IO_AFTER");
            PictureWorkers::EndIdleWorkers();
        };
    } else if (asOther) {
        // Run as "nobody": everything of the test's folders is open to that
        // account but the step's folder, the locked folder or the file.
        const passwd* account = ::getpwnam("nobody");
        const uid_t uid = account ? account->pw_uid : 65534;
        const gid_t gid = account ? account->pw_gid : 65534;
        QVERIFY(::chmod(QFile::encodeName(env.drive()).constData(), 0777) == 0);
        QDirIterator it(env.drive(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!it.fileInfo().isSymLink())
                QVERIFY(::chmod(QFile::encodeName(path).constData(), it.fileInfo().isDir() ? 0777 : 0666) == 0);
        }
        const QString closed = way == QLatin1String("folder-denied") ? folder
                               : way == QLatin1String("locked-link") ? locked
                                                                     : target;
        // (The data folder may be passed through, not listed: the folders
        // in it stay open.)
        const mode_t closedMode = closed == data ? 0711 : 0700;
        QVERIFY(::chmod(QFile::encodeName(closed).constData(), closedMode) == 0);
        QVERIFY(WorkersReadSoundPicture());   // (the workers start now, as the program's user)
        if (::setegid(gid) != 0 || ::seteuid(uid) != 0)
            QSKIP("cannot take the identity of another account here");
        putBack = [] { QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0); };
    }
    if (reason.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The start-up check deleted 1 product")));
    {
        const auto restore = qScopeGuard([&] { putBack(); });
        DataFolderSync sync;
        sync.SynchronizeDataFolder();
    }

    QCOMPARE(env.prompts().count(), 1);
    if (reason.isEmpty()) {
        QVERIFY(!exists(QStringLiteral("p1")));
        QVERIFY2(env.prompts().lastMessage().startsWith(QLatin1String("The start-up check deleted 1 product")),
                 qPrintable(env.prompts().lastMessage()));
        return;
    }
    QCOMPARE(productRows(), rows);
    QCOMPARE(DbConnection.scalar(QStringLiteral("select group_concat(CloseID || ':' || CFileName) from tblCloseout")).toString(),
             closeouts);
    QCOMPARE(filesUnder(env.drive()).keys(), files.keys());
    QVERIFY(filesUnder(env.drive()) == files);
    QCOMPARE(env.prompts().lastMessage(),
             QStringLiteral("These files could not be read here, and the check kept them and their products as they "
                            "are: %1 (%2).")
                 .arg(QFileInfo(target).fileName(), reason));
}

QTEST_MAIN(TestConsistency)
#include "tst_consistency.moc"
