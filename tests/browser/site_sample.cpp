// Publishes a presentation the way a new user makes one, for site.mjs:
//     site_sample <folder> <theme> <kind> [fail-after <n>]
// The program's own start-up records and captions (the entire-catalogue
// caption set to "All Products" in the caption table, as a user types it), the
// project's default design settings record for the theme and the kind, the
// shipped themes, categories and products with accented names and real
// (photo-like) pictures. The site is written to <folder>/site.
//
// "fail-after <n>": publishes once, then again with every write after the
// n-th failing; exits 0 when the second run ended Failed naming the file, the
// pages of the first run are byte for byte as they were, and no part file
// stayed behind.
#include "../support/TestEnv.h"
#include "PinnedLocale.h"

#include "captions/Captions.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"
#include "platform/FileWriter.h"
#include "presentations/DesignDefaults.h"
#include "publishing/FrmProgress.h"
#include "publishing/PublishRun.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRadialGradient>
#include <atomic>
#include <cstdio>

using namespace zk::publishing;

namespace {

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(p));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(p, target);
    }
}

void insert(const QString& table, const QVariantMap& columns)
{
    QStringList names, marks;
    zk::Params values;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
        names << QStringLiteral("[%1]").arg(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    DbConnection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                         values);
}

// A photo-like picture: gradients, shapes and noise-free detail, so the
// picture steps resize and re-encode real content.
void writePhoto(const QString& path, int i)
{
    const int w = 640 + 37 * i, h = 480 + 23 * (i % 5);
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv((i * 29) % 360, 120, 240));
    sky.setColorAt(1, QColor::fromHsv((i * 29 + 80) % 360, 200, 90));
    p.fillRect(img.rect(), sky);
    for (int k = 0; k < 12; ++k) {
        QRadialGradient g(QPointF((k * 97 + i * 31) % w, (k * 53 + i * 17) % h), 40 + k * 6);
        g.setColorAt(0, QColor::fromHsv((k * 40 + i * 13) % 360, 180, 230));
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(g.center(), 40 + k * 6, 30 + k * 5);
    }
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path, "JPEG", 88);
}

QHash<QString, QByteArray> snapshot(const QString& folder)
{
    QHash<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(p), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    PinCLocale();   // the checks read the pages as a C desktop shows them
    if (argc < 4) {
        std::fprintf(stderr, "usage: site_sample <folder> <theme> <kind> [fail-after <n>]\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString theme = QString::fromLocal8Bit(argv[2]);
    const int kind = QString::fromLocal8Bit(argv[3]).toInt();
    const int failAfter = argc > 5 && QByteArray(argv[4]) == "fail-after" ? QByteArray(argv[5]).toInt() : -1;
    QDir().mkpath(folder + "/drive");
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(folder + "/drive"));
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    WorkFolderPath = folder + "/work";
    QDir().mkpath(WorkFolderPath);
    // The themes are installed beside the data folder, as the program does.
    copyTree(QDir(env.programFolder()).filePath("Template"), QFileInfo(DataFolderPath).absolutePath() + "/Template");

    // The program's own records and captions; the entire-catalogue caption as
    // a user would type it.
    SeedDefaultRecords();
    InitCaptionCatalog();
    DbConnection.execute("UPDATE tblLanguageCaption SET Captiontext = 'All Products' WHERE Captioncode = 'ecoll'");
    LoadCaptions(QStringLiteral("en"));
    DbConnection.execute("UPDATE Person SET compname = 'Müller & Söhne'");
    if (DbConnection.query("SELECT 1 FROM Person").isEmpty())
        insert("Person", {{"compname", QStringLiteral("Müller & Söhne")}});
    CurrencySymbol = "€";

    const QString site = folder + "/site";
    CurrentProjectId = QStringLiteral("site%1").arg(kind);
    PublishOutputFolder = site;
    insert("Project", {{"IdProject", CurrentProjectId}, {"Name", "Natur"}, {"Path", site}, {"Created", 0},
                       {"Typeid", "3"}});

    if (DbConnection.query("SELECT 1 FROM tblCategories WHERE IDCat = 'Root'").isEmpty())
        insert("tblCategories", {{"IDCat", "Root"}, {"Category", "Root"}, {"ParentId", "HeadRoot"}});
    const QStringList catIds = {QStringLiteral("Natur Grün"), QStringLiteral("Dünen & Meer"), QStringLiteral("Café")};
    for (const QString& id : catIds)
        insert("tblCategories", {{"IDCat", id}, {"Category", id}, {"ParentId", "Root"}});
    const QStringList names = {QStringLiteral("Stuhl Müller"), QStringLiteral("Dünen-Vase"), QStringLiteral("Crème Lampe"),
                               QStringLiteral("Tisch Öland"), QStringLiteral("Señor Teppich"), QStringLiteral("Kaffee Äthiopien"),
                               QStringLiteral("Große Schale"), QStringLiteral("Bücherregal"), QStringLiteral("Façade Bild")};
    for (int i = 0; i < names.size(); ++i) {
        const QString id = QStringLiteral("p%1").arg(i + 1);
        writePhoto(DataFolderPath + "/" + id + ".jpg", i);
        insert("tblPictures", {{"IDPict", id}, {"CatId", catIds[i % catIds.size()]}, {"ItemCode", "K-" + id},
                               {"ItemName", names[i]}, {"PictFileName", id + ".jpg"}, {"Flag", 0}, {"ChkNew", i == 1 ? -1 : 0},
                               {"MainPrice", 10.5 * (i + 1)}, {"DateInDB", QStringLiteral("2026-12-%1").arg(i + 1, 2, 10, QLatin1Char('0'))},
                               {"htmlText", QStringLiteral("<b>Schöne</b> Stücke aus den Dünen")}});
        insert("Images", {{"ProjectId", CurrentProjectId}, {"PictId", id}, {"CodeName", id}});
        // The album of an eAlbum (kind 4): album 3, the project's Typeid.
        insert("AlbumItem", {{"AlbumId", 3}, {"PictId", id}, {"MainPrice", 10.5 * (i + 1)}, {"PriceInd", 10 * (i + 1)}});
    }

    // The design settings record exactly as a new presentation gets it.
    ThemeName = theme;
    NewProjectMode = true;
    setDefaultDesignSettings(CurrentProjectId, kind);
    NewProjectMode = false;

    auto publish = [&]() {
        PublishRun run(DbConnection);
        const bool ok = run.PublishPresentation();
        WriteRunLog(run.state());
        return std::make_pair(ok, run.state().LogText);
    };
    const auto [ok, log] = publish();
    if (!ok) {
        std::fprintf(stderr, "site_sample: the run did not complete: %s\n", qPrintable(log));
        return 1;
    }
    if (failAfter < 0)
        return 0;

    // Again, with a disk that fills up part-way.
    DbConnection.execute("UPDATE Project SET Created = 0 WHERE IdProject = ?", {CurrentProjectId});
    const QHash<QString, QByteArray> before = snapshot(site);
    std::atomic<int> writes{0};
    QMutex failedMutex;
    QStringList failedFiles;   // picture writers run on several threads
    zk::SetWriteFaultForTesting([&](const QString& path) {
        if (++writes <= failAfter)
            return QString();
        QMutexLocker lock(&failedMutex);
        failedFiles << QDir::toNativeSeparators(path);
        return QStringLiteral("No space left on device");
    });
    PublishRun run(DbConnection);
    const bool second = run.PublishPresentation();
    zk::SetWriteFaultForTesting({});
    int problems = 0;
    if (second || run.end() != RunEnd::Failed) {
        std::fprintf(stderr, "site_sample: the failing run did not end Failed\n");
        ++problems;
    }
    const QString line = run.state().LogText;
    bool named = false;
    for (const QString& f : failedFiles)
        named = named || line.contains(f);
    if (!named || !line.contains("No space left on device")) {
        std::fprintf(stderr, "site_sample: the log does not name the file and the reason: %s\n", qPrintable(line));
        ++problems;
    }
    const QHash<QString, QByteArray> after = snapshot(site);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (it.key() == QLatin1String("logfile.txt"))
            continue;
        if (after.value(it.key()) != it.value()) {
            std::fprintf(stderr, "site_sample: %s changed or vanished\n", qPrintable(it.key()));
            ++problems;
        }
    }
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (it.key().endsWith(QLatin1String(".part"))) {
            std::fprintf(stderr, "site_sample: part file left behind: %s\n", qPrintable(it.key()));
            ++problems;
        }
    }
    std::printf("failing run: %d writes before the failure, %s\n", failAfter,
                qPrintable(failedFiles.value(0)));
    return problems == 0 ? 0 : 1;
}
