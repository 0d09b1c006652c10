#pragma once
// The property items (TIFF/EXIF tags) embedded in a JPEG or TIFF file: tag
// id, tag type and the value bytes in little-endian order.
#include <QByteArray>
#include <QList>
#include <QString>

struct PictureProperty {
    int id = 0;
    int type = 0;      // 1 byte, 2 ASCII, 3 16-bit, 4 32-bit, 5 fraction, 7 undefined, 9 signed 32-bit, 10 signed fraction
    QByteArray value;  // little-endian
};

// The tags of IFD0 and of the EXIF and GPS sub-directories, in file order.
// Empty for a file without them; never reads outside the file.
QList<PictureProperty> ReadPictureProperties(const QString& path);
