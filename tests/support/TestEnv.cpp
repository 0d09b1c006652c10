/*
 * Builds a temporary drive for a test and points the process environment at it, so code that looks
 * up its drive or settings folder there lands inside that drive. The constructor saves both
 * variables before replacing them, and the destructor puts them back. Since the environment
 * belongs to the whole process, two overlapping instances must be destroyed in reverse order.
 */
#include "TestEnv.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

TestEnv::TestEnv(bool withDataFolder)
{
    m_oldDrive = qgetenv("ZOMELEKALTO_DRIVE");
    qputenv("ZOMELEKALTO_DRIVE", m_drive.path().toUtf8());
    // Tests never read or write the real ~/.config.
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_drive.filePath(QStringLiteral(".config")).toUtf8());
    m_prompts = std::make_unique<zk::ScriptedPrompts>();
    if (withDataFolder) {
        m_dataFolder = m_drive.filePath(QStringLiteral("ZomeleKalto_Files/Images"));
        QDir().mkpath(m_dataFolder);
        const QString empty = zk::ProgramPath(QStringLiteral("Thumbs.mdb"));
        if (!QFile::copy(empty, databasePath()))
            qFatal("TestEnv: cannot copy the empty database %s", qPrintable(empty));
        // QFile::copy carries the source's permissions over, so a read-only installed original
        // would otherwise give a database the tests could not write.
        QFile(databasePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

TestEnv::~TestEnv()
{
    // The temporary folder is a member, removed only after this body ends, when the variables no
    // longer name it.
    m_prompts.reset();
    if (m_oldDrive.isEmpty())
        qunsetenv("ZOMELEKALTO_DRIVE");
    else
        qputenv("ZOMELEKALTO_DRIVE", m_oldDrive);
    if (m_oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TestEnv::programFolder() const
{
    return zk::ProgramFolder();
}

QString TestEnv::databasePath() const
{
    // Without a data folder m_dataFolder is empty, and the path falls in the current directory.
    return QDir(m_dataFolder).filePath(QStringLiteral("thumbs.mdb"));
}

void TestEnv::open(zk::Connection& db) const
{
    db.open(databasePath());
}

QString TestEnv::writeFile(const QString& relativeToDrive, const QByteArray& bytes) const
{
    const QString path = m_drive.filePath(relativeToDrive);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // WriteOnly truncates, so a second write to the same path replaces the first.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("TestEnv: cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

QString TestEnv::fixture(const QString& name)
{
    return QDir(qEnvironmentVariable("ZK_TEST_FIXTURES")).filePath(name);
}

QByteArray TestEnv::encodedPicture(const char* format, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A format Qt cannot write leaves the returned bytes empty.
    image.save(&buffer, format);
    return bytes;
}

QByteArray TestEnv::tinyGif()
{
    return QByteArray::fromHex(
        "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}
