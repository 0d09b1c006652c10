/*
 * Measures, judges, converts and imports picture files, and makes thumbnails, previews and slides
 * from them. A path usually goes through OnDisk and KindOf, then LoadPicture decodes it through
 * PictureClient and a PictureIO writer saves the image. Failures come back as a plain result, as a
 * status to an optional cGDIP, and as the thread's noted failure in PictureIO. JudgePicture,
 * PictureRefused, PictureTooCostly and PictureNotReadReason interpret that note, so they must run
 * on the thread that read the picture, before another routine clears or replaces it. Measured
 * sizes and the keep or resize settings are globals shared by these functions.
 */
#include "imaging/PicturePipeline.h"

#include "platform/ErrModule.h"
#include "imaging/PictureHelpers.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/ImageProperties.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkers.h"
#include "imaging/PictureSettings.h"
#include "imaging/cGDIP.h"
#include "imaging/cThumbnailGenerator.h"
#include "platform/Error.h"
#include "platform/IconStore.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// How the pipeline treats a picture type.
enum class Kind { Jpeg, GifOrPng, Psd, Unknown, Other };

// Unknown is kept apart from Other because LoadPicture refuses Unknown without asking a decoder,
// while a recognised type that has no case of its own is simply decoded.
Kind KindOf(const QString& path)
{
    switch (GetPictureType(path)) {
    case PictureType::Jpeg: return Kind::Jpeg;
    case PictureType::Gif:
    case PictureType::Png: return Kind::GifOrPng;
    case PictureType::Psd: return Kind::Psd;
    case PictureType::Unknown: return Kind::Unknown;
    default: return Kind::Other;
    }
}

// QDir takes an empty path as the current directory, so callers have to make sure that
// WorkFolderPath is set first.
QString WorkFile(const QString& name) { return QDir(WorkFolderPath).filePath(name); }

void DeleteWorkFile(const QString& name)
{
    // Without this check a file of the same name in the current directory would be deleted.
    if (WorkFolderPath.isEmpty())
        return;
    const QString path = WorkFile(name);
    // A folder of that name is left alone, and a missing file is no error, so callers can clean up
    // without knowing whether the file was made.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}

// False when no work folder is set, without trying to create one. The folder's parents must exist
// already, since EnsureFolder creates the last level alone.
bool EnsureWorkFolder() { return !WorkFolderPath.isEmpty() && PictureIO::EnsureFolder(WorkFolderPath); }

// Cuts off the last extension alone: "a.b.psd" gives "a.b".
QString BaseName(const QString& path) { return QFileInfo(path).completeBaseName(); }

// Accepts a null gdip, which is how PrepareImportPicture imports without error reports; the noted
// failure still tells the reason then.
void ReportStatus(cGDIP* gdip, int status)
{
    if (gdip && status != GdipStatus::Ok)
        gdip->Error(status, QStringLiteral("cBitmap"));
}

// The functions that call LoadPicture catch this themselves, so a zero box reaches their callers
// as a failed result.
[[noreturn]] void DivisionByZero()
{
    throw zk::AppError(11, zk::kRuntimeSource, QStringLiteral("Division by zero"));
}

// The source as spelled on disk (callers may hand it in lower case).
QString OnDisk(const QString& path) { return zk::FindCaseInsensitive(path); }

// Decodes `path`, fitted into the box when `fit` (never enlarged). Photoshop
// pictures are read through FreeImage, everything else by the image readers
// (a JPEG at reduced size when the box allows it). Null on failure, with the
// failure reported through `gdip`. Throws run-time error 11 for a box with a
// zero side.
QImage LoadPicture(const QString& path, Kind kind, bool fit, int boxWidth, int boxHeight, cGDIP* gdip)
{
    // Tested before the file is looked at, so a bad box throws even for a missing picture.
    // Negative sides count as well as zero.
    if (fit && (boxWidth <= 0 || boxHeight <= 0))
        DivisionByZero();
    // No decoder is asked here; only the file's existence chooses between the two reasons.
    // ResizeToBmp passes this kind on purpose to have Photoshop files refused.
    if (kind == Kind::Unknown) {
        const bool exists = QFileInfo(path).exists();
        PictureIO::NoteFailure(exists ? PictureIO::Failure::Unreadable : PictureIO::Failure::Missing);
        ReportStatus(gdip, exists ? GdipStatus::UnknownImageFormat : GdipStatus::FileNotFound);
        return QImage();
    }
    if (kind == Kind::Psd) {
        QImage image = PictureClient::LoadWithFreeImage(path);
        if (image.isNull()) {
            // NoteFailure lets a more telling reason noted on the way, such as too large, stand;
            // "unreadable" fills in where there is none.
            PictureIO::NoteFailure(PictureIO::Failure::Unreadable);
            ReportStatus(gdip, GdipStatus::UnknownImageFormat);
            return image;
        }
        // The FreeImage load takes no target size, so the whole picture is in memory before it is
        // scaled. FittedSize has already settled the proportions, which is why the scaling may
        // ignore them, and a picture that fits is not resampled.
        if (fit) {
            const QSize target = PictureIO::FittedSize(image.size(), boxWidth, boxHeight);
            if (target != image.size())
                image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    }
    QSize target;
    // Decode gives a picture of exactly the target size, so handing it the box itself would
    // distort the picture. The header is read first to work out the fitted size. Without `fit` the
    // target stays invalid and Decode returns the whole picture.
    if (fit) {
        QSize size;
        if (!PictureClient::ReadHeader(path, size)) {
            ReportStatus(gdip, QFileInfo(path).exists() ? GdipStatus::UnknownImageFormat : GdipStatus::FileNotFound);
            return QImage();
        }
        target = PictureIO::FittedSize(size, boxWidth, boxHeight);
    }
    int status = GdipStatus::Ok;
    QImage image = PictureClient::Decode(path, target, &status);
    // ReportStatus says nothing for Ok, so a null image that came without a status is reported as
    // an unknown format.
    if (image.isNull())
        ReportStatus(gdip, status == GdipStatus::Ok ? GdipStatus::UnknownImageFormat : status);
    return image;
}

// Names that differ in more than letter case count as different files, even where a link makes
// them one. For names equal but for case, the canonical paths decide when both files exist;
// otherwise the names alone do.
bool SameFile(const QString& a, const QString& b)
{
    if (a.toLower() != b.toLower())
        return false;
    const QFileInfo fa(OnDisk(a)), fb(OnDisk(b));
    return fa.exists() && fb.exists() ? fa.canonicalFilePath() == fb.canonicalFilePath() : true;
}

}  // namespace

bool FitInsideBox(int& width, int& height, int boxWidth, int boxHeight)
{
    if (boxWidth <= 0 || boxHeight <= 0)
        return false;
    const double w = width, h = height;
    const bool tall = h >= boxHeight, wide = w >= boxWidth;
    const double rH = h / boxHeight, rW = w / boxWidth;
    // Follows the default rounding mode: 800 x 5 in a 400 x 400 box has rW 2, and the height 2.5
    // becomes 2, not 3.
    auto round = [](double v) { return int(std::nearbyint(v)); };   // halves to even
    if (tall && !wide) {
        height = boxHeight;
        width = round(w / rH);
    } else if (wide && !tall) {
        width = boxWidth;
        height = round(h / rW);
    } else if (tall && wide) {
        // The side that overshoots its limit by the larger ratio sets the scale; dividing by the
        // smaller ratio would leave the other side outside the box. Equal ratios give the box
        // itself, with no rounding.
        if (rH > rW) {
            height = boxHeight;
            width = round(w / rH);
        } else if (rH < rW) {
            width = boxWidth;
            height = round(h / rW);
        } else {
            width = boxWidth;
            height = boxHeight;
        }
    }
    return true;
}

// Leaves the size in the shared globals. They are zeroed first, so after a failed reading they
// hold 0 x 0 and not the size of the picture measured before.
bool ReadPictureSize(const QString& path)
{
    MeasuredPictureHeight = 0;
    MeasuredPictureWidth = 0;
    ImageProperties properties;
    const bool ok = properties.OpenImage(OnDisk(path));
    if (ok) {
        MeasuredPictureHeight = properties.Height();
        MeasuredPictureWidth = properties.Width();
    }
    properties.CloseImage();
    return ok;
}

// Does what ReadPictureSize does but into the caller's variables, leaving the shared measured size
// alone. Both are 0 after a failure.
bool GetPictureSize(int& width, int& height, const QString& path)
{
    width = 0;
    height = 0;
    ImageProperties properties;
    const bool ok = properties.OpenImage(OnDisk(path));
    if (ok) {
        height = properties.Height();
        width = properties.Width();
    }
    properties.CloseImage();
    return ok;
}

// Leaves its result in MeasuredPictureWidth and MeasuredPictureHeight. What a failure leaves there
// depends on where it happens: a refused Photoshop, GIF or PNG header returns before the globals
// are touched, while a failure inside ReadPictureSize leaves them at 0.
bool MeasurePicture(const QString& path, cGDIP* gdip, QWidget* window)
{
    Q_UNUSED(window);
    try {
        const QString source = OnDisk(path);
        if (!QFileInfo(source).isFile())
            return false;
        DeleteWorkFile(QStringLiteral("psdtemp.bmp"));
        const Kind kind = KindOf(source);
        bool ok = false;
        if (kind == Kind::Psd) {
            // Measured from the Photoshop header; a header that fails the
            // checks leaves the values as they were.
            QSize size;
            if (!ReadPsdHeader(source, size)) {
                PictureIO::NoteFailure(PictureIO::Failure::Unreadable);
                ReportStatus(gdip, GdipStatus::UnknownImageFormat);
                return false;
            }
            MeasuredPictureHeight = size.height();
            MeasuredPictureWidth = size.width();
            ok = true;
        } else if (kind == Kind::GifOrPng) {
            QSize size;
            // The header goes through PictureClient first, so a GIF or PNG that it refuses is
            // reported through gdip, which ReadPictureSize has no access to. The size read here is
            // dropped; ReadPictureSize sets the globals.
            if (!PictureClient::ReadHeader(source, size)) {
                ReportStatus(gdip, GdipStatus::UnknownImageFormat);
                return false;
            }
            ok = ReadPictureSize(source);
        } else {
            ok = ReadPictureSize(source);
        }
        DeleteWorkFile(QStringLiteral("psdtemp.bmp"));
        return ok;
    } catch (...) {
        ReportError(QString(), false);
        DeleteWorkFile(QStringLiteral("psdtemp.bmp"));
        return false;
    }
}

namespace {

// Decode and Header both end in PictureClient::FileIsReadable, with and without decoding the
// pixels. Photoshop goes through FreeImage, and Empty is answered without a worker.
enum class ReadableTest { Decode, Photoshop, Empty, Header };

// The test PictureIsReadable makes of a file, from its name and first bytes,
// as GetPictureType decides its kind: a ".gif" name (whatever it holds) and a
// GIF or PNG signature are decoded, a Photoshop picture is loaded, anything
// else is read for its header.
bool hasGifName(const QString& source)
{
    return source.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}

// `head` needs the first 8 bytes, the length of the longest signature compared, the PNG one. The
// order matters: the name is tested before emptiness, so an empty file named .gif is sent to the
// decoder and not answered as Empty.
ReadableTest readableTestOf(const QString& source, const QByteArray& head)
{
    if (hasGifName(source) || head.startsWith("GIF87a") || head.startsWith("GIF89a")
        || head.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return ReadableTest::Decode;
    if (head.startsWith("8BPS"))
        return ReadableTest::Photoshop;
    if (head.isEmpty())
        return ReadableTest::Empty;
    return ReadableTest::Header;
}

}  // namespace

// Asks for the readability answers of many files at once, ahead of the PictureIsReadable calls
// that will want them. It returns nothing, and a file left out here is simply tested when its turn
// comes. It does nothing while no workers are in use.
void PrefetchReadable(const QStringList& paths)
{
    if (!PictureWorkers::Active())
        return;
    // The test each file takes, from its first bytes: read on as many
    // threads as the pool runs workers (each read is a few calls to the
    // system, and a run holds a thousand files and more).
    std::vector<ReadableTest> tests(size_t(paths.size()), ReadableTest::Empty);
    // Runs on several threads at once without a lock: `tests` has its full size beforehand, each
    // call writes the entries of its own range alone, and each has its own FileBytes. An entry
    // whose file cannot be opened stays Empty and so enters neither batch.
    const auto classify = [&](qsizetype from, qsizetype to) {
        PictureIO::FileBytes file;
        for (qsizetype i = from; i < to; ++i) {
            const QString& path = paths.at(i);
            if (path.isEmpty())
                continue;
            const QString source = QDir::cleanPath(path);
            // (one that cannot be opened is asked the long way, by the test itself)
            if (file.openHead(source, 8))
                tests[size_t(i)] = readableTestOf(source, file.bytes());
            file.close();
        }
        // (The calling thread's noted failure is its own.)
        PictureIO::ClearFailure();
    };
    // classify also runs on this thread and clears its noted failure, so the caller's is saved
    // here and noted again after the reading.
    const PictureIO::Failure before = PictureIO::LastFailure();
    constexpr qsizetype kLeastShare = 64;
    // A share holds at least about 64 files, so short lists start no thread. With 8 ideal threads,
    // 1000 paths give 1000 / 64 = 15, bounded to 8 shares of 125; 100 paths give one share, read
    // by the calling thread.
    const qsizetype shares =
        qBound<qsizetype>(1, paths.size() / kLeastShare, qsizetype(qMax(2, QThread::idealThreadCount())));
    const qsizetype per = (paths.size() + shares - 1) / qMax<qsizetype>(1, shares);
    std::vector<std::thread> threads;
    // The start of the first range not yet handed to a thread. It begins after the first share,
    // which the calling thread keeps for itself. When starting a thread throws, the step to the
    // next range has not happened, so `from` still marks the share that got no thread.
    qsizetype from = per;
    try {
        for (; from < paths.size(); from += per)
            threads.emplace_back(classify, from, qMin(paths.size(), from + per));
    } catch (...) {
        // (No thread to be had: the calling thread reads the rest.)
    }
    classify(0, qMin(paths.size(), per));
    // Reached with work left only when a thread could not be started; everything from that share
    // to the end is read here.
    if (from < paths.size())
        classify(from, paths.size());
    // The threads must be joined before `tests` is read below, and a std::thread destroyed while
    // still joinable ends the program.
    for (std::thread& t : threads)
        t.join();
    if (before != PictureIO::Failure::None)
        PictureIO::NoteFailure(before);
    QStringList decoded, headers;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Photoshop, empty and unopened files are dropped here, as no Readable request suits them.
        // The names are cleaned as PictureIsReadable cleans them, so both ask about the same path.
        switch (tests[size_t(i)]) {
        case ReadableTest::Decode: decoded.append(QDir::cleanPath(paths.at(i))); break;
        case ReadableTest::Header: headers.append(QDir::cleanPath(paths.at(i))); break;
        default: break;
        }
    }
    PictureWorkers::Request request;
    request.op = PictureWorkers::Op::Readable;
    // Number 0 asks for the header test and 1 for the full decode. PictureIsReadable looks for
    // kept header answers under the same operation and number, so the two places must agree.
    request.number = 0;
    PictureAnswers::Prefetch(request, headers);
    request.number = 1;
    PictureAnswers::Prefetch(request, decoded);
}

// Clears the noted failure first, so that an earlier picture's reason is not taken for this one's.
// PictureRefused may replace the noted failure with Empty or Changed; PictureNotReadReason can
// then put a NotRead verdict into words.
PictureVerdict JudgePicture(const QString& path)
{
    PictureIO::ClearFailure();
    if (PictureIsReadable(path))
        return PictureVerdict::Readable;
    return NoPictureAnswer()    ? PictureVerdict::NoAnswer
           : PictureTooCostly() ? PictureVerdict::TooCostly
           : PictureRefused()   ? PictureVerdict::Damaged
                                : PictureVerdict::NotRead;
}

// Tells whether the picture itself was read and found bad, as opposed to not being read. This is
// more than a query: it can change the noted failure. A second call gives the same answer, because
// Empty and Changed fail the first test.
bool PictureRefused()
{
    const PictureIO::Failure failure = PictureIO::LastFailure();
    if (failure != PictureIO::Failure::Unreadable && failure != PictureIO::Failure::Damaged
        && failure != PictureIO::Failure::Bounded)
        return false;
    // A refusal is of the bytes the decoder read: it holds for the file only
    // when there were bytes, and the file is the same after that reading as
    // before it.
    if (PictureIO::LastOpenedFileEmpty()) {
        PictureIO::NoteFailure(PictureIO::Failure::Empty);
        return false;
    }
    // Also true when this thread has opened no picture file since the last ClearFailure; the
    // refusal then stands as noted.
    if (PictureIO::LastOpenedFileUnchanged())
        return true;
    PictureIO::NoteFailure(PictureIO::Failure::Changed);
    return false;
}

// The noted failure comes first because it describes the moment of the reading. The file's present
// state is consulted only when the note says nothing useful, and not at all for an empty path.
QString PictureNotReadReason(const QString& path)
{
    switch (PictureIO::LastFailure()) {
    case PictureIO::Failure::Denied: return QStringLiteral("permission denied");
    case PictureIO::Failure::ReadError: return QStringLiteral("read error");
    case PictureIO::Failure::NotRegular: return QStringLiteral("not a regular file");
    case PictureIO::Failure::Missing: return QStringLiteral("no longer there");
    case PictureIO::Failure::Empty: return QStringLiteral("empty file");
    case PictureIO::Failure::Changed: return QStringLiteral("changed while it was read");
    default: break;
    }
    // (What the name is now, through links.)
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (!info.exists())
            return QStringLiteral("no longer there");
        if (!info.isFile())
            return QStringLiteral("not a regular file");
        if (!info.isReadable())
            return QStringLiteral("permission denied");
    }
    return QStringLiteral("could not be read");
}

// A name that does not exist reads as a broken link here, because NoFileReason answers a plainly
// missing name itself before it calls this.
QString LookFailureReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return QStringLiteral("link that cannot be followed");
    case EIO: return QStringLiteral("read error");
    default: return QStringLiteral("could not be read");
    }
}

// Explains a name that gave no readable file. An empty string means that nothing has the name at
// all. A regular file gets the general "could not be read", since its type does not explain the
// failure.
QString NoFileReason(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // lstat looks at the name itself, so a link whose target is gone is still found and gets its
    // own reason below instead of passing for a missing file.
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? QString() : LookFailureReason(errno);
    // For a link, stat overwrites `st` with what the link leads to, so the final test judges the
    // target and not the link.
    if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0)
        return LookFailureReason(errno);
    return S_ISREG(st.st_mode) ? QStringLiteral("could not be read") : QStringLiteral("not a regular file");
}

// These failures say that the picture costs too much or is stored in a way the program does not
// decode, not that it is broken. PictureRefused therefore leaves them out.
bool PictureTooCostly()
{
    const PictureIO::Failure failure = PictureIO::LastFailure();
    return failure == PictureIO::Failure::Limit || failure == PictureIO::Failure::TooLarge
           || failure == PictureIO::Failure::Unsupported;
}

namespace {

// The sound picture of the program's own: two colours side by side, as JPEG
// data (made once; writing needs no worker).
constexpr QRgb kSoundLeft = 0xff1e78c8;
constexpr QRgb kSoundRight = 0xffdc6414;
// Both sides are even, so half the size is exactly 32 x 24 and the border between the colours
// falls on a whole column, 32 here and 16 at half size.
const QSize kSoundSize(64, 48);

// Encoded on the first call and kept for the life of the process; the initialisation of a local
// static also holds when several threads call at once.
QByteArray soundPicture()
{
    static const QByteArray bytes = [] {
        QImage image(kSoundSize, QImage::Format_RGB32);
        image.fill(kSoundLeft);
        // Paints columns 32 to 63; the left half keeps the fill colour.
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)
                image.setPixel(x, y, kSoundRight);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        return jpeg;
    }();
    return bytes;
}

// The tolerance of 24 per channel allows for JPEG loss and scaling while keeping the two colours
// apart: left is (30, 120, 200) and right (220, 100, 20), so green differs by just 20 but red by
// 190 and blue by 180.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 24 && qAbs(qGreen(a) - qGreen(b)) <= 24 && qAbs(qBlue(a) - qBlue(b)) <= 24;
}

// The sound picture written afresh as a file of the work folder (a new file
// each time, so that no answer kept for an earlier one stands in for its
// reading); "" when it cannot be written.
QString writeSoundPicture()
{
    // The system's temporary folder serves when no work folder is set, so the check can still run
    // then.
    const QString folder = WorkFolderPath.isEmpty() ? QDir::tempPath() : WorkFolderPath;
    if (!PictureIO::EnsureFolder(folder))
        return QString();
    // The process number in the name keeps two running copies of the program from replacing or
    // deleting each other's test file.
    const QString path =
        QDir(folder).filePath(QStringLiteral("zk-sound-picture-%1.jpg").arg(QCoreApplication::applicationPid()));
    return PictureIO::WriteEncoded(soundPicture(), path) ? path : QString();
}

}  // namespace

// Checks the whole path a picture takes, from the file through a worker back to pixels, with a
// picture whose content is known. On failure it drops the kept answers and, when `reason` is
// given, says why. The test file is removed either way.
bool WorkersReadSoundPicture(QString* reason)
{
    // (The caller's noted failure is left as it was.)
    const PictureIO::Failure before = PictureIO::LastFailure();
    PictureIO::ClearFailure();
    const QString path = writeSoundPicture();
    const bool written = !path.isEmpty();
    // Read as a picture of the catalogue is: a file handed to a worker.
    bool sound = written && PictureClient::FileIsReadable(path, true);
    if (sound) {
        // Asking for half the size tests the scaled decode too. The size is compared before any
        // pixel is read, so a null image fails there. The samples at (2, 12) and (29, 12) lie near
        // the outer edges, well away from the border at column 16, where scaling blends the
        // colours.
        const QSize half(kSoundSize.width() / 2, kSoundSize.height() / 2);
        const QImage image = PictureClient::Decode(path, half);
        sound = image.size() == half && near(image.pixel(2, half.height() / 2), kSoundLeft)
                && near(image.pixel(half.width() - 3, half.height() / 2), kSoundRight);
    }
    if (written)
        QFile::remove(path);
    // (What they answered for files before is forgotten: none of it holds.)
    if (!sound)
        PictureAnswers::Clear();
    // The failed write is tested first, since no worker was asked in that case. The other texts
    // depend on the noted failure, so this has to come before ClearFailure below.
    if (!sound && reason)
        *reason = !written ? QStringLiteral("a sound picture of the program's own could not be written to the work "
                                            "folder, so no answer of the picture program %1 can be checked")
                                 .arg(QString::fromLatin1(PictureWorkers::kProgramName))
                  : NoPictureAnswer()
                      ? NoPictureAnswerReason()
                  : PictureIO::LastFailure() == PictureIO::Failure::ReadError
                      ? QStringLiteral("a sound picture of the program's own could not be read from the work "
                                       "folder (read error), so none of the picture program's answers can be "
                                       "trusted")
                      : QStringLiteral("the picture program %1 did not read a sound picture of the program's own "
                                       "as it is, so none of its answers can be trusted")
                            .arg(QString::fromLatin1(PictureWorkers::kProgramName));
    PictureIO::ClearFailure();
    if (before != PictureIO::Failure::None)
        PictureIO::NoteFailure(before);
    return sound;
}

// The note is dependable even after several steps: NoAnswer replaces any other failure and none
// replaces it until ClearFailure.
bool NoPictureAnswer()
{
    return PictureIO::LastFailure() == PictureIO::Failure::NoAnswer;
}

QString NoPictureAnswerReason()
{
    return QStringLiteral("no picture worker answered (the picture program %1 could not be started or gave no "
                          "answer in time)")
        .arg(QString::fromLatin1(PictureWorkers::kProgramName));
}

// Tries a kept answer first, then reads 8 bytes to choose the test, and leaves the costly part to
// a worker. It does not clear the noted failure on entry, so a caller that wants the reason for
// this file clears it beforehand, as JudgePicture does. An exception counts as not readable and is
// not reported.
bool PictureIsReadable(const QString& path)
{
    try {
        if (path.isEmpty())
            return false;
        // The name as given first; the letter-case search only when no file has it.
        QString source = QDir::cleanPath(path);
        // A header test a worker answered for the file as it is now, found
        // without opening it. Only a header test is taken so: a file's
        // content alone chose it (GIF and PNG content is decoded, a
        // Photoshop or empty file never asks a worker), which is still its
        // content; a GIF's name asks for the decode whatever the content.
        if (PictureWorkers::Active() && !hasGifName(source)) {
            PictureWorkers::Request header;
            header.op = PictureWorkers::Op::Readable;
            header.number = 0;
            PictureAnswers::Key key;
            PictureWorkers::Answer kept;
            if (PictureAnswers::KeyOfPath(source, header, key) && PictureAnswers::Find(key, kept)) {
                // The kept reason is noted again, so that JudgePicture reaches the same verdict as
                // after a fresh reading. Zero is Failure::None, which needs no note.
                if (kept.failure != 0)
                    PictureIO::NoteFailure(PictureIO::Failure(kept.failure));
                return kept.ok;
            }
        }
        // Only the first bytes are read here; a picture worker reads the rest.
        PictureIO::FileBytes file;
        if (!file.openHead(source, 8)) {
            // The search for another letter case is for missing names alone; a file that exists
            // but cannot be opened fails with the reason already noted.
            if (!file.missing())
                return false;
            const QString onDisk = OnDisk(path);
            // The same name coming back means that the search found no other spelling, so a second
            // try would fail the same way.
            if (onDisk == source || !file.openHead(onDisk, 8))
                return false;
            source = onDisk;
        }
        const QByteArray bytes = file.bytes();
        file.close();
        switch (readableTestOf(source, bytes)) {
        case ReadableTest::Decode: return PictureClient::FileIsReadable(source, true);
        case ReadableTest::Photoshop: {
            QSize size;
            // The Photoshop header is checked first, so a bad one is refused without the full load
            // through FreeImage.
            if (ReadPsdHeader(source, size) && !PictureClient::LoadWithFreeImage(source).isNull())
                return true;
            // (Its head was read: a refusal that names no reason is the decoder's.)
            if (PictureIO::LastFailure() == PictureIO::Failure::None)
                PictureIO::NoteFailure(PictureIO::Failure::Unreadable);
            return false;
        }
        case ReadableTest::Empty: PictureIO::NoteFailure(PictureIO::Failure::Empty); return false;
        case ReadableTest::Header: break;
        }
        return PictureClient::FileIsReadable(source, false);
    } catch (...) {
        return false;
    }
}

// Imports the picture and makes its thumbnail from the imported file, not from the source.
// `readable` and the result differ on purpose: a sound picture that could not be written gives
// readable true and result false, so the caller can tell a bad picture from a failed import.
bool PrepareImportPicture(const QString& source, const QString& picture, const QString& thumbnail,
                          bool& readable)
{
    readable = PictureIsReadable(source);
    if (!readable)
        return false;
    try {
        // The header test reads no coded data: the first decode (the fitted
        // picture's or the thumbnail's) tells a damaged JPEG.
        const bool made = ImportProductPicture(source, picture, nullptr, nullptr);
        const QImage image =
            made ? LoadPicture(picture, KindOf(picture), true, kThumbnailBox, kThumbnailBox, nullptr) : QImage();
        // ImportProductPicture clears the noted failure when it starts, so Damaged here comes from
        // the import or the thumbnail's decode and not from the readability test. It takes back
        // the earlier "readable".
        if (image.isNull() && PictureIO::LastFailure() == PictureIO::Failure::Damaged)
            readable = false;
        return !image.isNull() && PictureIO::WriteJpeg(image, thumbnail, kPipelineJpegQuality);
    } catch (...) {
        return false;
    }
}

// `extension` comes without its dot. KeepGifOriginal decides for whatever picture could be
// measured; its type is not looked at. A picture that cannot be measured gets .jpg.
// ReadPictureSize overwrites the shared measured size on the way.
QString PictureTargetName(const QString& path, const QString& baseName, const QString& extension,
                          QWidget* window)
{
    Q_UNUSED(window);
    try {
        if (!ReadPictureSize(path))
            return baseName + QStringLiteral(".jpg");
        if (KeepGifOriginal)
            return baseName + QLatin1Char('.') + extension;
        return baseName + QStringLiteral(".jpg");
    } catch (...) {
        ReportError(QString(), false);
        return baseName + QLatin1Char('.') + extension;
    }
}

bool ResizeToBmp(const QString& source, const QString& target, cGDIP* gdip, bool fit, int boxWidth,
                 int boxHeight, QWidget* window)
{
    Q_UNUSED(window);
    try {
        const QString path = OnDisk(source);
        // Photoshop pictures are converted first by the callers; here they
        // are read like any other file, so they fail.
        const Kind kind = KindOf(path) == Kind::Psd ? Kind::Unknown : Kind::Other;
        // Without a box the old target is removed before the write, so a failed write leaves no
        // file there. The fitted branch lets WriteBmp replace the target, which keeps the old file
        // on failure. In both, a source that cannot be decoded leaves the target untouched.
        if (!fit) {
            const QImage image = LoadPicture(path, kind, false, 0, 0, gdip);
            if (image.isNull())
                return false;
            if (QFileInfo(target).isFile())
                QFile::remove(target);
            return PictureIO::WriteBmp(image, target) && QFileInfo(target).isFile();
        }
        const QImage image = LoadPicture(path, kind, true, boxWidth, boxHeight, gdip);
        return !image.isNull() && PictureIO::WriteBmp(image, target);
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

bool ConvertPsdToBmp(const QString& source, const QString& target, QWidget* window)
{
    try {
        // Removed first, so that a BMP from an earlier conversion cannot be taken for the result
        // of one that failed.
        if (QFileInfo(target).isFile())
            QFile::remove(target);
        EnsureWorkFolder();
        return PictureClient::ConvertWithFreeImage(source, target, window);
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

// Returns 1 when the BMP was written, 0 when the conversion failed, and 2 when the type is not
// converted here, JPEG and unknown files included. With 2 no target is written, so a caller that
// needs the file must test for 1 and not for non-zero.
int ConvertToBmp(const QString& source, cGDIP* gdip, const QString& target, QWidget* window)
{
    try {
        switch (KindOf(OnDisk(source))) {
        case Kind::GifOrPng: return ResizeToBmp(source, target, gdip, false, 0, 0, window) ? 1 : 0;
        case Kind::Psd: return ConvertPsdToBmp(source, target, window) ? 1 : 0;
        default: return 2;
        }
    } catch (...) {
        ReportError(QString(), false);
        return 0;
    }
}

// Reads the picture at its full size and accepts whatever Decode reads, not BMP alone. Exceptions
// give false without a report, unlike in the conversions above.
bool SaveBmpAsJpeg(const QString& source, const QString& target, unsigned char quality)
{
    try {
        const QImage image = PictureClient::Decode(OnDisk(source));
        return !image.isNull() && PictureIO::WriteJpeg(image, target, quality);
    } catch (...) {
        return false;
    }
}

// The box height comes before the width here, the reverse of ResizeToBmp and LoadPicture; swapped
// arguments would compile without complaint. The noted failure is cleared first, so afterwards it
// tells of this copy alone.
bool CopyResizedPicture(const QString& source, const QString& target, cGDIP* gdip, bool fit, int boxHeight,
                        int boxWidth, bool asJpeg, QWidget* window)
{
    Q_UNUSED(window);
    bool result = false;
    PictureIO::ClearFailure();
    try {
        const QString path = OnDisk(source);
        const QImage image = LoadPicture(path, KindOf(path), fit, boxWidth, boxHeight, gdip);
        if (!image.isNull())
            result = asJpeg ? PictureIO::WriteJpeg(image, target, kPipelineJpegQuality)
                            : PictureIO::WriteBmp(image, target);
    } catch (...) {
        ReportError(QString(), false);
        result = false;
    }
    // Runs after success, failure and exception alike; DeleteWorkFile does nothing when the file
    // is not there.
    DeleteWorkFile(QStringLiteral("tempbmp.bmp"));
    return result;
}

// Chooses by type and settings whether the file is copied unchanged, fitted into the product box,
// re-encoded at full size or refused. Whatever is decoded is written as JPEG, whatever the
// target's extension. Exceptions give false without a report.
bool ImportProductPicture(const QString& source, const QString& target, cGDIP* gdip, QWidget* window)
{
    Q_UNUSED(window);
    bool result = false;
    PictureIO::ClearFailure();
    try {
        DeleteWorkFile(QStringLiteral("tempbmp.bmp"));
        const QString path = OnDisk(source);
        const Kind kind = KindOf(path);
        enum class Action { Nothing, Copy, Fit, Reencode, Refuse } action = Action::Refuse;
        const bool same = SameFile(source, target);
        switch (kind) {
        case Kind::Jpeg:
            // Resizing wins over keeping the original for JPEGs, while for GIF and PNG below
            // keeping wins over resizing. With both settings on, a JPEG is fitted and a GIF is
            // copied.
            action = ResizeJpg ? Action::Fit : KeepJpgOriginal ? (same ? Action::Nothing : Action::Copy) : Action::Reencode;
            break;
        case Kind::GifOrPng:
            action = KeepGifOriginal ? (same ? Action::Nothing : Action::Copy) : ResizeGif ? Action::Fit : Action::Reencode;
            break;
        case Kind::Unknown:
            action = Action::Refuse;
            break;
        // Photoshop pictures and the remaining known types are fitted whatever the settings say.
        default:
            action = Action::Fit;
            break;
        }
        switch (action) {
        case Action::Refuse:
            result = false;
            break;
        case Action::Nothing:
            result = true;
            break;
        case Action::Copy:
            // The bytes are copied without being decoded, so damaged picture data is not noticed
            // here; PrepareImportPicture finds it when it decodes the copy for the thumbnail.
            result = PictureIO::CopyFileSafely(path, target);
            break;
        case Action::Fit:
        case Action::Reencode: {
            const bool fit = action == Action::Fit;
            const QImage image = LoadPicture(path, kind, fit, kProductPictureBox, kProductPictureBox, gdip);
            // The picture is completely in memory before the target is written, so source and
            // target may be the same file.
            result = !image.isNull() && PictureIO::WriteJpeg(image, target, kPipelineJpegQuality);
            break;
        }
        }
    } catch (...) {
        result = false;
    }
    DeleteWorkFile(QStringLiteral("tempbmp.bmp"));
    return result;
}

// False does not always mean failure: a path that the list already holds gives false too, and its
// icon stays as it was. The box height comes before the width. The icon is a QPixmap, so this
// belongs on the GUI thread.
bool AddThumbnailToImageList(const QString& path, const QString& id, int height, int width, cGDIP* gdip,
                             QWidget* window, zk::IconStore& imageList)
{
    Q_UNUSED(window);
    QString converted;
    bool result = false;
    try {
        EnsureWorkFolder();
        const QString source = OnDisk(path);
        if (!imageList.contains(path)) {
            const Kind kind = KindOf(source);
            QString current = source;
            bool ok = true;
            if (kind == Kind::Psd) {
                // The desktop does not read Photoshop pictures: hand it a BMP work copy.
                converted = WorkFile(QStringLiteral("Psd") + BaseName(source) + QStringLiteral(".bmp"));
                // Anything but 1 means that there is no BMP to go on with, including 2, "not
                // converted".
                ok = EnsureWorkFolder() && ConvertToBmp(source, gdip, converted, window) == 1;
                current = converted;
            }
            // Screens out files that cannot be measured before a thumbnail is asked for, and
            // overwrites the shared measured size as a side effect.
            if (ok && ReadPictureSize(current)) {
                std::unique_ptr<pcMemDC> dc = MakeThumbnail(current, height, width);
                // An empty pcMemDC stands in, so that the Picture call below has an object to work
                // on.
                if (!dc)
                    dc = std::make_unique<pcMemDC>();
                const QImage picture = dc->Picture(0, 0, -1, -1);
                if (!picture.isNull() && !picture.size().isEmpty()) {
                    // Stored under the path as the caller gave it, not its spelling on disk,
                    // because the contains test above uses the same key.
                    imageList.add(path, QPixmap::fromImage(picture), id);
                    result = true;
                }
            }
        }
    } catch (...) {
        result = false;
    }
    // `converted` is declared outside the try block so that the work copy is removed after an
    // exception too. It is empty for anything but a Photoshop picture, so the caller's own file is
    // not touched.
    if (!converted.isEmpty() && QFileInfo(converted).isFile())
        QFile::remove(converted);
    return result;
}

// Returns the path of a BMP in the work folder, or "" on failure. The name is fixed, so the next
// successful preview overwrites this one; a caller must finish with the file, or copy it, before
// asking again.
QString MakePreviewPicture(cGDIP* gdip, const QString& path, int height, int width, QWidget* window)
{
    Q_UNUSED(window);
    try {
        DeleteWorkFile(QStringLiteral("psdtemp.bmp"));
        if (!EnsureWorkFolder())
            return QString();
        // A width of 0 asks for a square box: height 200 gives 200 x 200. When the height is 0 as
        // well, LoadPicture throws, and the result is "" with the error reported.
        if (width == 0)
            width = height;
        const QString source = OnDisk(path);
        const QImage image = LoadPicture(source, KindOf(source), true, width, height, gdip);
        if (image.isNull())
            return QString();
        const QString preview = WorkFile(QStringLiteral("PriviewImg.bmp"));
        return PictureIO::WriteBmp(image, preview) ? preview : QString();
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

// Takes height before width and treats a width of 0 as MakePreviewPicture does. The noted failure
// is not cleared here, so after a failure it may be older than this call unless the caller cleared
// it.
bool MakeSlideshowPicture(cGDIP* gdip, const QString& source, const QString& target, bool fit, int height,
                          int width, bool asJpeg, QWidget* window)
{
    Q_UNUSED(window);
    Q_UNUSED(fit);   // the slide is the desktop thumbnail of the picture: always fitted into the box
    try {
        if (width == 0)
            width = height;
        const QString path = OnDisk(source);
        const QImage image = LoadPicture(path, KindOf(path), true, width, height, gdip);
        if (image.isNull())
            return false;
        return asJpeg ? PictureIO::WriteJpeg(image, target, kPipelineJpegQuality) : PictureIO::WriteBmp(image, target);
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}
