/*
 * Sets up and takes down the process-wide state that a main-window test runs in. The constructor
 * points shared globals at a new TestEnv, opens DbConnection on its database and resets what an
 * earlier test may have left. The destructor goes the other way: windows first, then the
 * connection, then the TestEnv. Since this state is global, two fixtures must not be alive at
 * once. Rows are added later through DbConnection, with image files taken from one JPEG encoded
 * during construction.
 */
#include "BrowserFixture.h"

#include "platform/ProgramEnd.h"
#include "core/SharedState.h"
#include "core/ExternalWindows.h"
#include "mainwindow/MDIFormCat.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {
// The hook is a free function without access to a fixture, so its count lives at file scope and
// each constructor resets it.
int g_ends = 0;
void RecordEnd(int) { ++g_ends; }
}  // namespace

int BrowserFixture::endRequests()
{
    return g_ends;
}

void UnloadEverything()
{
    UnloadAllForms();
    // processEvents() does not deliver deferred deletions outside an event loop, so they are sent
    // by hand. The second pass takes objects that the events in between scheduled for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BrowserFixture::BrowserFixture(bool admin)
{
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    m_env = std::make_unique<TestEnv>();
    g_ends = 0;
    SetEndProgramHook(&RecordEnd);
    External() = ExternalWindows{};
    if (DbConnection.isOpen())
        DbConnection.close();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    DatabasePath = m_env->databasePath();
    TempFolderPath = QDir(m_env->drive()).filePath(DataNames::TempFolder);
    WorkFolderPath = QDir(TempFolderPath).filePath(DataNames::WorkFolder);
    QDir().mkpath(WorkFolderPath);
    QDir(DataFolderPath).mkpath(DataNames::Thumbnails);
    AdminMode = admin;
    ClassifiedMode = false;
    ThumbsPerPage = 200;
    CurrentProductId.clear();
    CurrentCategoryTag.clear();
    DialogProductId.clear();
    MoveSourceCategoryTag.clear();
    CallerFormTag.clear();
    PrintWizardFinished = false;
    MailByOutlook = false;
    addCategory(QStringLiteral("Root"), QStringLiteral("Category"), QStringLiteral("HeadRoot"));

    QImage img(105, 80, QImage::Format_RGB32);
    img.fill(QColor(90, 140, 200));
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when it is saved.
    QPainter(&img).fillRect(20, 20, 40, 30, Qt::yellow);
    QBuffer buf(&m_jpeg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
}

BrowserFixture::~BrowserFixture()
{
    // Windows go while the database and folders are still there for their closing code.
    UnloadEverything();
    External() = ExternalWindows{};
    SetEndProgramHook(nullptr);
    DbConnection.close();
    m_env.reset();
    // qgetenv() returns an empty array for an unset and for an empty variable alike, so both end
    // up unset.
    if (m_oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

void BrowserFixture::addCategory(const QString& id, const QString& name, const QString& parent)
{
    DbConnection.execute(QStringLiteral("insert into tblCategories(IDCat, Category, ParentId, IndexId) values(?,?,?,1)"),
                         {id, name, parent});
}

QString BrowserFixture::thumbnailPath(const QString& id) const
{
    return QDir(m_env->dataFolder()).filePath(DataNames::Thumbnails + QLatin1Char('/') + id + QStringLiteral(".jpg"));
}

QStringList BrowserFixture::addProducts(const QString& categoryId, int count, int first, bool withThumbnails)
{
    QStringList ids;
    zk::Transaction tx(DbConnection);
    // With first 5 and count 3 this makes dc5, dc6 and dc7; a count of 0 makes none.
    for (int n = first; n < first + count; ++n) {
        const QString id = QStringLiteral("dc%1").arg(n);
        const QString code = QStringLiteral("C%1").arg(n);
        const QString name = QStringLiteral("Product %1").arg(n);
        DbConnection.execute(
            QStringLiteral("insert into tblPictures(IDPict, SequenceI, CatId, ItemCode, ItemName, CoName, PictFileName, "
                           "OFileName, Comments, [File]) values(?,?,?,?,?,?,?,?,?,?)"),
            {id, n, categoryId, code, name, code + QLatin1Char('-') + name, id + QStringLiteral(".jpg"),
             id + QStringLiteral(".jpg"), QStringLiteral("Notes of %1").arg(code),
             QStringLiteral("<html><head><title>Comments</title></head><body topmargin=0><table><tr><td>%1</td></tr>"
                            "</table></body></html>")
                 .arg(code)});
        if (withThumbnails) {
            QFile t(thumbnailPath(id));
            t.open(QIODevice::WriteOnly);
            t.write(m_jpeg);
            // The picture in the data folder gets the same bytes as the thumbnail.
            QFile p(QDir(m_env->dataFolder()).filePath(id + QStringLiteral(".jpg")));
            p.open(QIODevice::WriteOnly);
            p.write(m_jpeg);
        }
        ids << id;
    }
    tx.commit();
    return ids;
}
