/*
 * Builds a small presentation on disk and in a database, hands out publishing runs over it, and
 * reads back what they wrote. The constructor opens the shared DbConnection, sets the shared
 * folder and setting variables, and inserts the base rows; tests then add categories and products,
 * call makeRun(), and check the result through tree() and read(). The variables and the connection
 * are shared by the whole process, so a fixture made while another is alive takes them over. After
 * that the older one can still use tree() and read(), which depend only on its own m_output.
 */
#include "PublishFixture.h"

#include "core/SharedState.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

// Counts the yield before the callback runs, so an onYield that looks at yields already finds the
// current one included. The emptiness test is needed because calling an empty std::function
// throws.
void RecordingView::processEvents()
{
    ++yields;
    if (onYield)
        onYield();
    zk::publishing::RunView::processEvents();
}

namespace {

// Works by relative path: an entry from/a/b.js lands in to/a/b.js. QFile::copy does not overwrite,
// so a file already present in the target keeps its old content, and a failed copy is not
// reported.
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

}  // namespace

// The order matters: the environment must be open before its data folder and drive are asked for,
// and the shared variables must be set before any run is made.
PublishFixture::PublishFixture(int kind, const QVariantMap& settings) : m_env(std::make_unique<TestEnv>())
{
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    TempFolderPath = QDir(m_env->drive()).filePath(QStringLiteral("zomelekaltotemp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
    CurrentProjectId = projectId();
    CdBuildMode = false;
    CurrencySymbol = QStringLiteral("US$");
    FullPageLinkSetting = 1;
    m_output = QDir(m_env->drive()).filePath(QStringLiteral("out/pres"));
    PublishOutputFolder = m_output;   // handed to the runs and windows made from here on
    m_program = QDir(m_env->drive()).filePath(QStringLiteral("program"));
    copyTree(QDir(m_env->programFolder()).filePath(QStringLiteral("jsfiles")), QDir(m_program).filePath(QStringLiteral("jsfiles")));
    // The themes live in the data root.
    copyTree(QDir(m_env->programFolder()).filePath(QStringLiteral("Template")),
             QDir(QFileInfo(DataFolderPath).absolutePath()).filePath(QStringLiteral("Template")));

    const QString font = QStringLiteral("<font face=Verdana size=2 color=000000>quisp</font>^Name=Verdana size=2");
    insert(QStringLiteral("Project"), {{"IdProject", projectId()}, {"Name", "Spring"}, {"Path", m_output}, {"Created", 0}});
    // Every column here is a default that a test may replace. Flags are stored as -1 for on and 0
    // for off, so by default the all-images listing, the category listings and the detail pages
    // are on.
    QVariantMap cd{{"ProjectId", projectId()}, {"Catalogtype", kind}, {"PStyle", "0"}, {"Pview", "0"},
                   {"Template", "Default"}, {"Cataloglangcode", "en"}, {"Thumbspickfrom", 0}, {"Imgspickfrom", 0},
                   {"CreateFullPage", -1}, {"Fullpgpickfrom", 0}, {"Fittoscreen", 0}, {"ThumbSize", 112},
                   {"IStyle", "0"}, {"Categorywise", -1}, {"Collectionwise", 0}, {"Allimages", -1},
                   {"CPgCFformat", font}, {"CpgVFformat", font}, {"FullContentfontformatC", font},
                   {"FullContentfontformatV", font}, {"FullContentfontformatH", font}, {"FullpageNavfontformat", font},
                   {"pageFooterfontformat", font}, {"SubNavfontformat", font}, {"NavHeaderfontformat", font},
                   {"NavContentfontformat", font}, {"NavHeaderAlign", "Left"}, {"NavContentAlign", "Left"},
                   {"SubNavAlign", "Center"}, {"pageFooterAlign", "Center"}, {"IPageImgColor", 0},
                   {"IPBackGround", "#ffffff"}, {"ShopCart", 0}, {"SlideShow", 0}, {"SearchPage", 0},
                   {"Gatewaypagetype", 0}, {"RowPage", 3}, {"ColPage", 3}, {"catalogpgswidth", 0}};
    // Overrides replace defaults by key, and map keys are case sensitive. A column must be spelled
    // as above, or the INSERT names it twice; a key not listed above, such as ShowCode, is simply
    // added.
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        cd.insert(it.key(), it.value());
    insert(QStringLiteral("CustomCD"), cd);
    insert(QStringLiteral("Person"), {{"compname", "Acme & Sons"}});
    insert(QStringLiteral("[Default]"), {{"Volume", 0}, {"currencysymbol", "US$"}, {"fullpgLinksetting", 1}});
    // The root of the category tree. Top-level categories made with addCategory() name "Root" as
    // their parent.
    insert(QStringLiteral("tblCategories"), {{"IDCat", "Root"}, {"Category", "Root"}, {"ParentId", "HeadRoot"}});
}

// The body runs before the members are destroyed, so the connection is closed while m_env and its
// folders still exist.
PublishFixture::~PublishFixture()
{
    DbConnection.close();
}

zk::Connection& PublishFixture::db()
{
    return DbConnection;
}

// A column name cannot be bound, so it goes into the statement text while the value is bound.
// Names must therefore be real CustomCD columns; one UPDATE is run for each.
void PublishFixture::setSettings(const QVariantMap& columns)
{
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        DbConnection.execute(QStringLiteral("UPDATE CustomCD SET [%1] = ? WHERE ProjectId = ?").arg(it.key()),
                             {it.value(), projectId()});
}

void PublishFixture::addCategory(const QString& id, const QString& parent, const QString& name)
{
    insert(QStringLiteral("tblCategories"), {{"IDCat", id}, {"Category", name}, {"ParentId", parent}});
}

// QImage::save picks the format from the file extension. The painter has to end before the save,
// since it is still active on the image until then.
QString PublishFixture::writePicture(const QString& path, int width, int height) const
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 40));
    QPainter p(&img);
    p.fillRect(0, 0, width / 2, height / 2, Qt::blue);
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path);
    return path;
}

// With a width of 0 no file is written, though the row still names one; tests that never copy
// pictures use this to stay quick. Entries in columns replace the default row values.
QString PublishFixture::addProduct(const QString& id, const QString& category, int width, int height,
                                   const QVariantMap& columns, const QString& fileName)
{
    const QString file = fileName.isEmpty() ? id.toLower() + QStringLiteral(".jpg") : fileName;
    if (width > 0)
        writePicture(QDir(DataFolderPath).filePath(file), width, height);
    QVariantMap row{{"IDPict", id}, {"CatId", category}, {"ItemCode", "C-" + id}, {"ItemName", "Name " + id},
                    {"PictFileName", file}, {"Flag", 0}, {"MainPrice", 10.5}};
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it)
        row.insert(it.key(), it.value());
    insert(QStringLiteral("tblPictures"), row);
    // The counter is raised before use, so the first product gets 1 and [Index] follows the order
    // of the addProduct() calls, whatever the ids are.
    insert(QStringLiteral("Images"), {{"ProjectId", projectId()}, {"PictId", id}, {"CodeName", id}, {"[Index]", ++m_index}});
    return id;
}

// Names, marks and values are filled in the same pass, so each mark lines up with its value. The
// table name is used as it stands, which is why a caller writes [Default] with its brackets.
qint64 PublishFixture::insert(const QString& table, const QVariantMap& columns)
{
    QStringList names, marks;
    zk::Params values;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
        // A key that already has brackets, such as [Index], is not wrapped a second time.
        names << (it.key().startsWith(QLatin1Char('[')) ? it.key() : QStringLiteral("[%1]").arg(it.key()));
        marks << QStringLiteral("?");
        values << it.value();
    }
    DbConnection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                         values);
    return DbConnection.lastInsertId();
}

QVariant PublishFixture::value(const QString& sql, const zk::Params& params)
{
    return DbConnection.scalar(sql, params);
}

// All runs of a fixture report to the same view, which is not reset here, so counts and logs add
// up over several runs.
std::unique_ptr<zk::publishing::PublishRun> PublishFixture::makeRun()
{
    auto run = std::make_unique<zk::publishing::PublishRun>(DbConnection, &view);
    run->setProgramFolder(m_program);
    return run;
}

// Sorted because QDirIterator promises no order.
QStringList PublishFixture::tree() const
{
    QStringList out;
    QDirIterator it(m_output, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(m_output).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A file that cannot be opened gives an empty string, so a check that a page does not contain
// something also passes when the page was never written.
QString PublishFixture::read(const QString& relative) const
{
    QFile f(QDir(m_output).filePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}
