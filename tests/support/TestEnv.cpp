#include "TestEnv.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <zlib.h>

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
        QFile(databasePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

TestEnv::~TestEnv()
{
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
    image.save(&buffer, format);
    return bytes;
}

QByteArray TestEnv::tinyGif()
{
    return QByteArray::fromHex(
        "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

QByteArray TestEnv::pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    auto be32 = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    return be32(quint32(data.size())) + body + be32(crc);
}

QByteArray TestEnv::pngWithChunks(const QByteArray& before, const QByteArray& after)
{
    QByteArray png = encodedPicture("PNG", 4, 4);
    png.insert(png.size() - 12, after);   // before the end chunk
    png.insert(8 + 25, before);           // after the signature and the header chunk
    return png;
}

QByteArray TestEnv::chunkBombPng(const char* type)
{
    const QByteArray ihdr = QByteArray::fromHex("00000001000000010800000000");
    QByteArray bomb = pngChunk(type, QByteArray());
    bomb.replace(0, 4, QByteArray::fromHex("7fffffff"));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + bomb + pngChunk("IEND", QByteArray());
}
