/*
 * Writes a fontconfig file naming one font directory and a cache inside the caller's directory,
 * then points FONTCONFIG_FILE at it. The variable is set last, so a failure on the way leaves the
 * environment unchanged.
 */
#include "PinnedFonts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

bool PinDejaVuFonts(const QTemporaryDir& dir)
{
    const QString fonts = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    if (!QFileInfo::exists(fonts + QStringLiteral("/DejaVuSans.ttf")))
        return false;
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile conf(path);
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // With append_last DejaVu Sans stands behind the families asked for, so it serves only where
    // those are not found.
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n<dir>%1</dir>\n<cachedir>%2</cachedir>\n"
                              "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\">"
                              "<string>DejaVu Sans</string></edit></match>\n</fontconfig>\n")
                   .arg(fonts, dir.filePath(QStringLiteral("cache")))
                   .toUtf8());
    if (!conf.flush())
        return false;
    conf.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
    return true;
}
