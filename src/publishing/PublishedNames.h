#pragma once
// One spelling for every folder and fixed file of a published presentation,
// used by every writer and every linker. All lower case, so the pages work on
// case-sensitive file systems and web servers alike; links join with "/".
#include <QString>
#include <QStringList>

namespace zk::publishing {

namespace PubNames {
// Folders below the presentation folder.
inline const QString ProductPage = QStringLiteral("product_page");
inline const QString ThemeFiles = QStringLiteral("t_files");
// Folders below product_page.
inline const QString ThImages = QStringLiteral("th_images");          // listing thumbnails
inline const QString ShoppingCart = QStringLiteral("shoppingcart");   // cart pages and scripts
inline const QString FullSizeImgs = QStringLiteral("fullsizeimgs");   // full-size pictures
inline const QString Closeout = QStringLiteral("closeout");           // close-out pages and pictures
inline const QString CloseoutFullSize = QStringLiteral("fullsizeimgs"); // inside closeout
inline const QString StripThumbs = QStringLiteral("thumbs");          // 90-pixel strip thumbnails
inline const QString MapView = QStringLiteral("mappig");              // magnifier pages
inline const QString ZoomView = QStringLiteral("zoom");               // zoom pages
inline const QString ExternalFiles = QStringLiteral("externalfiles");
inline const QString Annexures = QStringLiteral("annexures");
inline const QString SlideShowImages = QStringLiteral("slideshowimgs");
inline const QString SlideShowThumbs = QStringLiteral("slideshowthumbs");
inline const QString PersonalInfo = QStringLiteral("personal_info");  // FAQ and terms documents
// Files.
inline const QString LogFile = QStringLiteral("logfile.txt");
inline const QString StartProgram = QStringLiteral("start.exe");
inline const QString AutorunFile = QStringLiteral("autorun.inf");
inline const QString DetailBackground = QStringLiteral("fullpgbackgroundimg"); // + extension, no dot
inline const QString ThumbPrefix = QStringLiteral("th_");
inline const QString PageExtension = QStringLiteral(".htm");
// Support files installed beside the program (program folder/jsfiles).
inline const QString SupportFolder = QStringLiteral("jsfiles");
inline const QString ViewerBand = QStringLiteral("spectrum.png");   // the slide viewer's colour band
}  // namespace PubNames

// The feature folders of product_page that a completed run removes when they
// stayed empty, in the order they are judged (fullsizeimgs before closeout).
QStringList EmptyFeatureFolders();

// Joins link parts with "/" (never a backslash), skipping empty parts.
QString LinkPath(std::initializer_list<QString> parts);

// True when `name` is a plain file name: not empty, not "." or "..", no
// folder separator of either kind, no drive colon, no control character.
// Stored values that become part of a path inside the output or data folder
// must pass this, else they are skipped and logged.
bool IsPlainFileName(const QString& name);

// The text after the last "." of the last path segment (either separator),
// without the dot; "" when there is none or it is not a plain name.
QString PlainExtension(const QString& path);

// Writes one file of a run: the bytes of WebFileBytes (pages declare UTF-8,
// scripts are 7-bit ASCII) through zk::WriteFileOrThrow, so the old file stays
// whole when the write fails and the failure (file and reason) ends the step.
void WritePublishedFile(const QString& text, const QString& path);
// Copies a file into the output the same way; throws when it cannot be
// written or the source cannot be read.
void CopyPublishedFile(const QString& from, const QString& to);

// The longest file-name base (UTF-8 bytes) made from a caption or a name;
// page numbers, the extension and the writer's part-file name still fit
// well under the 255 bytes a file system allows.
constexpr int kMaxNameBaseBytes = 100;
// `base` when it fits kMaxNameBaseBytes; else its first characters and "~"
// with eight hex digits of a hash of the whole base, so two long names that
// share their start stay apart and the same name always gives the same base.
QString CappedNameBase(const QString& base);

}  // namespace zk::publishing
