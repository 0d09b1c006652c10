/*
 * Locates, checks and creates the small text file that holds the sheet key. Both entry points get
 * its path from the settings path, and reading hands out a key only when the file's permissions
 * and content pass. Creation draws a key only when no file stands there; otherwise it falls back
 * on the same checked read.
 */
#include "core/SheetKey.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SheetKey {

namespace {

bool validKey(const QByteArray& key)
{
    if (key.size() != kLength)
        return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

}  // namespace

QString KeyFilePath(const QString& settingsPath)
{
    return QFileInfo(settingsPath).absoluteDir().filePath(kFileName);
}

QString Read(const QString& settingsPath)
{
    QFile f(KeyFilePath(settingsPath));
    if (!f.exists())
        return QString();
    const QFile::Permissions loose = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if ((f.permissions() & loose) || !f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray key = f.readAll().trimmed();
    return validKey(key) ? QString::fromLatin1(key) : QString();
}

QString ReadOrCreate(const QString& settingsPath)
{
    const QString path = KeyFilePath(settingsPath);
    // An existing file is never replaced: when Read refuses it, the result is empty and no new key
    // is made.
    if (QFileInfo::exists(path))
        return Read(settingsPath);
    if (sodium_init() < 0)
        return QString();
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray key;
    for (int i = 0; i < kLength; ++i)
        key.append(alphabet[randombytes_uniform(62)]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    // Access is narrowed before the key is written, and QSaveFile puts the file under its final
    // name only at commit.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || f.write(key) != key.size() || !f.commit())
        return QString();
    return QString::fromLatin1(key);
}

}  // namespace SheetKey
