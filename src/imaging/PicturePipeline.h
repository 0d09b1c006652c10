#pragma once
// The picture pipeline: the one place that measures, converts, fits,
// thumbnails and JPEG-encodes picture files. Every routine answers true/false
// (or a path, "" on failure) and shows no message of its own; callers word
// their own messages.
//
// `gdip` is the calling window's cGDIP (may be null); decoding failures are
// reported through its Error event. `window` is the calling window (may be
// null). Paths are native paths. Work files live in WorkFolderPath.
#include <QString>
#include <QStringList>

class cGDIP;
namespace zk { class IconStore; }
class QWidget;

// Size of the picture measured last by ReadPictureSize (pixels); both 0 after
// a measurement that failed. The product editor reads them.
inline int MeasuredPictureHeight = 0;
inline int MeasuredPictureWidth = 0;

// Box of an imported product picture, and the quality of every JPEG written here.
inline constexpr int kProductPictureBox = 700;
inline constexpr int kThumbnailBox = 105;
inline constexpr int kPipelineJpegQuality = 100;

// True when the file is a readable picture; MeasuredPictureHeight/Width then
// hold its size. A missing file answers false and leaves the two values as they were.
bool MeasurePicture(const QString& path, cGDIP* gdip, QWidget* window);

// MeasurePicture's answer without its size values, its messages or work
// files, safe on worker threads: a JPEG, BMP, TIFF or other picture is read
// once for its header and checked for completeness (a cut file is not
// readable); a GIF, PNG or PSD counts only when it decodes. No photo metadata
// is read.
bool PictureIsReadable(const QString& path);

// What PictureIsReadable's test says of a file. A picture is Damaged only
// when a decoder read its bytes and refused them (a worker's reading, or of
// its first bytes here: an empty file); NotRead when the file could not be
// read here (this user may not open it, a folder, a pipe or a device stands
// under its name, it is no longer there, a read of it failed, or a failure
// the program cannot name), which says nothing of the picture: a caller
// deletes, replaces or drops nothing on it and says which files it could not
// read and why (PictureNotReadReason); NoAnswer when no picture worker read it
// (none could be started, none answered in time, the worker was stopped or
// killed from outside), which says nothing of the picture: a caller deletes,
// replaces or drops nothing on it.
// TooCostly when the reading met a limit (the decode budget, the worker's
// memory or CPU limit): the picture costs too much here, on this machine now,
// which says nothing of whether it is broken: a caller keeps it as it is. So
// does a picture stored in a way the program does not decode.
enum class PictureVerdict { Readable, Damaged, NoAnswer, TooCostly, NotRead };
PictureVerdict JudgePicture(const QString& path);
// True when the last picture routine of this thread failed because a decoder
// read the picture's bytes and refused them (or its worker crashed on it):
// the only failure that is a verdict of "damaged". False for a file that
// could not be read here, no answer, a limit met, and a failure not named.
bool PictureRefused();
// Why the last picture routine of this thread could not read the file at
// `path` (see PictureVerdict::NotRead), in a few words: "permission denied",
// "read error", "not a regular file", "no longer there"; "could not be read"
// when the program cannot name it.
QString PictureNotReadReason(const QString& path);
// What stands under `path`, which names no regular file that could be
// opened: "" when nothing does (lstat finds no such name, the one proof that
// the file is missing), else why it could not be read here, as
// PictureNotReadReason says it ("not a regular file", "link that cannot be
// followed", "permission denied", "read error", "could not be read").
QString NoFileReason(const QString& path);
// The cause told for a name that is there but whose look at what it names
// (stat through its link) failed with the system's error `error`.
QString LookFailureReason(int error);
// True when the last picture routine of this thread failed on a limit, or on
// a picture stored in a way the program does not decode (see
// PictureVerdict::TooCostly).
bool PictureTooCostly();
// Whether the picture workers read a sound picture of the program's own, made
// here, as it is: its readable test and its decode, each asked of a worker
// (never answered from what was kept). The picture is a file written afresh
// in the work folder (WorkFolderPath; the system's temporary folder while
// none is set) and read through the same path as the catalogue's pictures,
// so that a read path that fails fails it too. A step that deletes, replaces or drops
// on a verdict asks this once before the first: when it is false no verdict
// of the workers can be trusted, and `reason` (when given) says why.
bool WorkersReadSoundPicture(QString* reason = nullptr);
// True when the last picture routine of this thread failed because no
// picture worker answered (see PictureVerdict::NoAnswer) rather than on the
// picture. The routines below that decode clear the thread's failure first.
bool NoPictureAnswer();
// The sentence a step that stopped on NoAnswer says, after its own words.
QString NoPictureAnswerReason();
// Asks the tests PictureIsReadable makes of many files at once (several
// files to a picture worker, the workers in parallel) and keeps the answers,
// so that PictureIsReadable of each file unchanged since answers at once.
void PrefetchReadable(const QStringList& paths);

// The import's file work for one picture, safe on worker threads (no shared
// state, no messages): when the source is readable (PictureIsReadable), its
// stored picture is written to `picture` by the import rule of
// ImportProductPicture and its thumbnail, fitted from that picture into
// kThumbnailBox like CopyResizedPicture, to `thumbnail`. `readable` gets the
// readability answer, false also for a JPEG whose decode found its coded data
// damaged (and false when no worker answered: NoPictureAnswer() then tells);
// the result is true when both files were written.
bool PrepareImportPicture(const QString& source, const QString& picture, const QString& thumbnail,
                          bool& readable);

// True when the file opens as a picture; sets MeasuredPictureHeight/Width (0, 0 first).
bool ReadPictureSize(const QString& path);

// True when the file opens; width and height are set to its size, or to 0.
bool GetPictureSize(int& width, int& height, const QString& path);

// The stored file name of an imported GIF or PNG: baseName + ".gif"/".png"
// when it is kept (KeepGifOriginal and readable), else baseName + ".jpg".
// `extension` is without the dot.
QString PictureTargetName(const QString& path, const QString& baseName, const QString& extension,
                          QWidget* window);

// Fits width x height into the box keeping the aspect ratio and never
// enlarging; false when the box has a zero side.
bool FitInsideBox(int& width, int& height, int boxWidth, int boxHeight);

// Re-saves `source` as a BMP at `target`, fitted into the box when `fit`.
bool ResizeToBmp(const QString& source, const QString& target, cGDIP* gdip, bool fit, int boxWidth,
                 int boxHeight, QWidget* window);

// GIF/PNG/PSD to BMP: 1 converted, 0 failed, 2 type not handled here.
int ConvertToBmp(const QString& source, cGDIP* gdip, const QString& target, QWidget* window);

// PSD (or any picture FreeImage reads) to a BMP work file.
bool ConvertPsdToBmp(const QString& source, const QString& target, QWidget* window);

// Writes `source` (any readable picture, normally a BMP) as a JPEG of `quality`.
bool SaveBmpAsJpeg(const QString& source, const QString& target, unsigned char quality);

// Resized copy: `source` fitted into boxWidth x boxHeight (when `fit`) written
// to `target` as a JPEG of quality 100 (asJpeg) or as a BMP. Note the order:
// box height before box width.
bool CopyResizedPicture(const QString& source, const QString& target, cGDIP* gdip, bool fit,
                        int boxHeight, int boxWidth, bool asJpeg, QWidget* window);

// Stores `source` as a product picture at `target` by the import rule of the
// options (KeepJpgOriginal, ResizeJpg, KeepGifOriginal, ResizeGif): copied,
// fitted into 700 x 700, or re-encoded; fitted/re-encoded pictures are JPEG
// data of quality 100 whatever the target's extension.
bool ImportProductPicture(const QString& source, const QString& target, cGDIP* gdip, QWidget* window);

// Adds the thumbnail of `path` (fitted into width x height) to `imageList`
// under the key `path` with the tag `id`. False, without a message, when the
// file is not a readable picture or the key is already in the list.
bool AddThumbnailToImageList(const QString& path, const QString& id, int height, int width, cGDIP* gdip,
                             QWidget* window, zk::IconStore& imageList);

// Writes the picture fitted into width x height (width 0 = height) as
// "PriviewImg.bmp" in the work folder and returns that path; "" on failure.
QString MakePreviewPicture(cGDIP* gdip, const QString& path, int height, int width, QWidget* window);

// Slide-show picture: `source` fitted into width x height (width 0 = height)
// written to `target` as JPEG (asJpeg) or BMP.
bool MakeSlideshowPicture(cGDIP* gdip, const QString& source, const QString& target, bool fit, int height,
                          int width, bool asJpeg, QWidget* window);
