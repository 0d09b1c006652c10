#pragma once
// Helpers shared by the picture tests: fixture paths, a work folder, and
// pictures made on the fly.
#include "TestEnv.h"
#include "core/SharedState.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

inline QString Picture(const QString& name) { return TestEnv::fixture(QStringLiteral("pictures/") + name); }

// Points the work folder into the test's drive root.
inline void UseWorkFolder(const TestEnv& env)
{
    TempFolderPath = QDir(env.drive()).filePath(QStringLiteral("zomelekaltotemp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
}

// Copies a fixture into the drive root under `name`.
inline QString CopyFixture(const TestEnv& env, const QString& fixture, const QString& name)
{
    const QString target = QDir(env.drive()).filePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    QFile::copy(Picture(fixture), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Writes a picture of w x h in `format` ("jpeg", "png", "bmp", ...).
inline QString MakePicture(const TestEnv& env, const QString& name, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    const QString path = QDir(env.drive()).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path, format, 90);
    return path;
}

inline QSize SizeOf(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

inline QByteArray FormatOf(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}
