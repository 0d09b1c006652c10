/*
 * Builds an isolated world for a core test and takes it down again. The constructor saves two
 * environment variables, fills a temporary program folder from the build, redirects both variables
 * and only then creates the TestEnv. Tests call openDatabase afterwards to point the global paths
 * and DbConnection at that world. The destructor undoes this, and resetSharedState runs at both
 * ends.
 */
#include "CoreTestEnv.h"

#include "platform/ErrModule.h"
#include "platform/ProgramEnd.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"
#include "platform/Instance.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(from);
    while (it.hasNext()) {
        const QString p = it.next();
        // The path relative to the source keeps the nesting: from/a/b.png lands at to/a/b.png.
        const QString target = QDir(to).filePath(base.relativeFilePath(p));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(p, target);
    }
}
}  // namespace

CoreTestEnv::CoreTestEnv(bool withDataFolder)
{
    // Read before ZOMELEKALTO_PROGRAM_DIR is redirected below, since the copies need the build's
    // folder as their source.
    const QString build = zk::ProgramFolder();   // the build's program folder (set by the test runner)
    m_oldProgram = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    QFile::copy(QDir(build).filePath(QStringLiteral("Thumbs.mdb")), QDir(m_program.path()).filePath(QStringLiteral("Thumbs.mdb")));
    QFile::copy(QDir(build).filePath(QStringLiteral("TIPOFDAY.TXT")), QDir(m_program.path()).filePath(QStringLiteral("TIPOFDAY.TXT")));
    copyTree(QDir(build).filePath(QStringLiteral("Template")), QDir(m_program.path()).filePath(QStringLiteral("Template")));
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // The fixture copies the empty database from the program folder.
    qputenv("ZOMELEKALTO_PROGRAM_DIR", m_program.path().toUtf8());
    m_env = std::make_unique<TestEnv>(withDataFolder);
    resetSharedState();
}

CoreTestEnv::~CoreTestEnv()
{
    // The connection and both locks are let go while the TestEnv, whose data folder holds the
    // database, still exists.
    DbConnection.close();
    zk::ReleaseInstanceLock();
    zk::ReleaseDataFolderLock();
    m_env.reset();
    qputenv("ZOMELEKALTO_PROGRAM_DIR", m_oldProgram);
    // qgetenv gives an empty array for an unset variable, so an empty saved value is restored as
    // unset.
    if (m_oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    resetSharedState();
}

QString CoreTestEnv::path(const QString& relativeToDrive) const
{
    return QDir(drive()).filePath(relativeToDrive);
}

void CoreTestEnv::openDatabase(bool seed)
{
    DataFolderPath = dataFolder();
    DatabasePath = m_env->databasePath();
    DbConnection.close();
    DbConnection.open(DatabasePath);
    if (seed)
        SeedDefaultRecords();
}

void CoreTestEnv::resetSharedState()
{
    DbConnection.close();
    DataFolderPath.clear();
    DatabasePath.clear();
    TempFolderPath.clear();
    WorkFolderPath.clear();
    AdminMode = false;
    LoginAccepted = 0;
    SynchronizeAtStart = false;
    CurrencySymbol.clear();
    ThemeName = QStringLiteral("Default");
    ThumbsPerPage = 200;
    FullPageLinkSetting = 0;
    DefaultUnitId = 1;
}

QByteArray CoreTestEnv::readFile(const QString& path)
{
    QFile f(path);
    // A file that can't be opened and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
