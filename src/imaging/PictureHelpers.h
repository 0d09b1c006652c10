#pragma once
// The JPEG codec wrapper and the core picture helpers.
#include <QString>

#include <memory>

class cDIBSection;
class pcMemDC;

// Decodes a JPEG file into the picture (24 bits a pixel; a grey JPEG becomes
// grey pixels). Shows its own warnings and answers false on failure.
bool ReadJpeg(cDIBSection& picture, const QString& fileName);
// Encodes the picture into a JPEG file at quality 1..100. An existing file is
// replaced only once the new one is written, and the new file keeps the old
// file's times and permissions. Failures throw zk::AppError 26001.
bool WriteJpeg(cDIBSection& picture, const QString& fileName, int quality);
// The file's thumbnail fitted into width x height; null after a failure
// (reported).
std::unique_ptr<pcMemDC> MakeThumbnail(const QString& fileName, int height, int width);
// Height and width of a picture file; written only when it opens (true).
bool GetImageSize(const QString& fileName, int& height, int& width);
// Tells the user why the picture at `path` could not be read, as the import's
// list of failed files says it: "<file name>: <PictureIO::FailureReason>".
void ShowPictureRefusal(const QString& path);
