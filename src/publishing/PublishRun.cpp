/*
 * Publishes one presentation as a chain of numbered steps that ends at the first step to return
 * false, throw or have a write fail. PublishPresentation drives the chain; the steps hand results
 * on through m_state, tell the RunView about status and progress, and note in m_end how the run
 * ended. The order matters: step 4 loads the settings the later steps read, and step 9 fixes the
 * output path. Steps 18 to 26 may run while a pool works the pictures; if a picture then comes out
 * otherwise than foretold, they are repeated from a saved state. Name lookups, picture sizes and
 * decode estimates are cached between steps.
 */
#include "publishing/PublishRun.h"

#include "platform/ErrModule.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Yield.h"
#include "presentations/Projects.h"
#include "publishing/Navigation.h"
#include "publishing/OutputFolder.h"
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/Pictures.h"
#include "publishing/ProductRules.h"
#include "publishing/PublishedNames.h"
#include "publishing/SupportFiles.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PicturePipeline.h"
#include "imaging/PictureWorkPool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <thread>
#include <utility>

namespace zk::publishing {

namespace {

const QString kMissingFilesQuestion = QStringLiteral(
    "One or more required files for presentation publishing is missing. Do you want to continue?");
const QString kSlideShowQuestion = QStringLiteral(
    "According to presentation setting, product graphics are to be picked from respective web URL and you have "
    "selected slide show building option as well. Slide show building uses application graphics of respective "
    "products. Click Yes to cancel slide show building or Click No to continue with slide show building");

// These texts are compared as well as shown: setStatus may hold back kCompleted, and
// showFailedRows looks for kExecuting and kCompleted in the remembered cells.
const QString kExecuting = QStringLiteral("Executing");
const QString kCompleted = QStringLiteral("Completed");
const QString kFailed = QStringLiteral("Failed");

// Kinds 1 to 6: start page base name and whether root-level pages are built.
QString startPageOfKind(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("icatalog");
    case 2: return QStringLiteral("eoffer");
    case 3: return QStringLiteral("eorder");
    case 4: return QStringLiteral("ealbum");
    case 5: return QStringLiteral("store");
    case 6: return QStringLiteral("catalog");
    // An unknown kind gives an empty name, and step 4 then leaves the start page name in the state
    // as it was.
    default: return QString();
    }
}

// Copies the theme folder `from` into `to`, replacing files of the same name.
// A symbolic link (to a file or a folder) is never followed: it is skipped and
// logged, so nothing from outside the theme reaches the site.
void copyThemeFolder(const QString& from, const QString& to, RunState& st)
{
    // mkpath also succeeds for a folder that is already there, so copying over an earlier output
    // works and only a real failure throws.
    if (!QDir().mkpath(to))
        zk::throwFileError(to, QStringLiteral("create"));
    // Hidden and system entries are asked for so that they are copied too; on Unix this also lists
    // links whose target is gone, which are then logged. Sorting by name gives the log a fixed
    // order.
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : entries) {
        const QString target = QDir(to).filePath(fi.fileName());
        // The link test has to come first: isDir and isFile answer for the target of a link, so a
        // linked folder would otherwise be copied.
        if (fi.isSymLink()) {
            st.log(QStringLiteral("Theme file skipped (symbolic link) - ") + fi.filePath());
        } else if (fi.isDir()) {
            copyThemeFolder(fi.filePath(), target, st);
        } else if (fi.isFile()) {
            CopyPublishedFile(fi.filePath(), target);
        }
    }
}

// Size of a picture file: from its header, or (Photoshop files and the like)
// through the picture pipeline.
PublishRun::Measured MeasurePictureFile(const QString& path)
{
    // At most one of ok, unanswered, tooCostly and notRead is set on return. None of them set
    // means that there is no picture under the path, or that a decoder refused its bytes.
    PublishRun::Measured m;
    if (path.isEmpty())
        return m;
    // (Something other than a file under the picture's name, a link that
    // cannot be followed among them, is no missing picture, nor a damaged
    // one: it could not be read here.)
    if (const QFileInfo info(path); !info.isFile()) {
        m.notReadReason = NoFileReason(path);
        m.notRead = !m.notReadReason.isEmpty();
        return m;
    }
    // Taken before the header is read, so that a file replaced during the reading carries the
    // stamp of the older one and not a stamp newer than its size.
    m.stamp = PictureFileStamp::of(path);
    QSize size;
    // Cleared before the attempt, so that a failure left by an earlier picture is not taken for
    // this one's.
    PictureIO::ClearFailure();
    if (PictureClient::ReadHeader(path, size) && size.isValid()) {
        m.ok = true;
        m.width = size.width();
        m.height = size.height();
        return m;
    }
    // Only the psd extension, in upper or lower case, takes this slower way. MeasurePicture leaves
    // its result in two shared variables, which are read at once, before another measurement can
    // replace them.
    if (QFileInfo(path).suffix().compare(QLatin1String("psd"), Qt::CaseInsensitive) == 0
        && MeasurePicture(path, nullptr, nullptr)) {
        m.ok = true;
        m.width = MeasuredPictureWidth;
        m.height = MeasuredPictureHeight;
    }
    // The order of these tests is a ranking: each flag needs the ones before it to be false. A
    // picture that got no answer is therefore unanswered and neither tooCostly nor notRead,
    // whatever the later questions would say.
    m.unanswered = !m.ok && NoPictureAnswer();
    m.tooCostly = !m.ok && !m.unanswered && PictureTooCostly();
    // (Only a decoder's refusal of the bytes it read is a verdict.)
    m.notRead = !m.ok && !m.unanswered && !m.tooCostly && !PictureRefused();
    if (m.notRead)
        m.notReadReason = PictureNotReadReason(path);
    return m;
}

}  // namespace

QString StatusRowCaption(StatusRow row)
{
    switch (row) {
    case StatusRow::Validating: return QStringLiteral("Validating Catalog Contents");
    case StatusRow::NavigationMenu: return QStringLiteral("Navigation Menu Creation");
    case StatusRow::FullSizeGraphics: return QStringLiteral("Processing Full Sized Graphics");
    case StatusRow::Thumbnails: return QStringLiteral("Thumbnail Creation");
    case StatusRow::ViewPages: return QStringLiteral("Catalog View Pages Creation");
    case StatusRow::DetailPages: return QStringLiteral("Catalog Product Detail Page Creation");
    case StatusRow::SlideShow: return QStringLiteral("Slide Show  Creation");
    case StatusRow::SearchPage: return QStringLiteral("Search Page Creation");
    }
    // Reached only by a value the switch does not name. The switch has no default, so a compiler
    // that checks enums can point out a new row without a caption.
    return QString();
}

// Both tables are updated in one transaction, so a failure between the two statements cannot leave
// them naming different folders. step27_Finish calls this inside a transaction of its own, so
// zk::Transaction has to allow nesting.
void RecordPublishedFolder(zk::Connection& db, const QString& projectId, const QString& folder)
{
    zk::Transaction tx(db);
    db.execute(QStringLiteral("UPDATE Project SET Path = ? WHERE IdProject = ?"), {folder, projectId});
    db.execute(QStringLiteral("UPDATE CustomCD SET PPath = ? WHERE ProjectId = ?"), {folder, projectId});
    tx.commit();
}

void RunView::processEvents()
{
    zk::DoEvents();
}

// Without a view the run uses its own default view, so m_view can be used without a null test. A
// view that is passed in is only pointed to and must outlive the run. The globals are copied into
// the state once, here; changing them later does not redirect a run that already exists.
PublishRun::PublishRun(zk::Connection& db, RunView* view)
    : m_db(db), m_view(view ? view : &m_defaultView), m_hooks(Hooks())
{
    m_state.DocTypeLine = DocTypeLineText();
    m_state.RunProjectId = CurrentProjectId;
    m_state.OutputFolder = PublishOutputFolder;
    m_state.CdBuild = CdBuildMode;
    m_sinceYield.start();
}

PublishRun::~PublishRun() = default;

QString PublishRun::dataRoot() const
{
    if (!m_dataRoot.isEmpty())
        return m_dataRoot;
    // The parent of the data folder: "/shop/Data" gives "/shop". With a slash at the end,
    // "/shop/Data/" would give "/shop/Data", because Qt takes the part after the last slash as the
    // file name.
    return QFileInfo(DataFolderPath).absolutePath();
}

QString PublishRun::dataFolder() const
{
    return m_dataFolder.isEmpty() ? DataFolderPath : m_dataFolder;
}

// Turns a picture name from the data into a path in the data folder, found without regard to case,
// and remembers the answer by name. An empty result means the name cannot be used. picturesWritten
// drops the remembered answers when new files may have changed them.
QString PublishRun::ownPicturePath(const QString& pictFileName)
{
    if (pictFileName.isEmpty())
        return QString();
    // A name with folder parts could lead out of the data folder, so it is refused. m_loggedNames
    // keeps the log to one line for a name, however often it is asked for.
    if (!IsPlainFileName(pictFileName)) {
        if (!m_loggedNames.contains(pictFileName)) {
            m_loggedNames.insert(pictFileName);
            m_state.log(QStringLiteral("Picture name skipped (not a plain file name) - ") + pictFileName);
        }
        return QString();
    }
    const auto found = m_ownPicturePaths.constFind(pictFileName);
    if (found != m_ownPicturePaths.constEnd())
        return *found;
    return *m_ownPicturePaths.insert(pictFileName, zk::FindCaseInsensitive(QDir(dataFolder()).filePath(pictFileName)));
}

// Works as ownPicturePath does, but for the special thumbnails folder and with a cache of its own.
// The two share m_loggedNames, so a bad name that occurs in both places is logged once, under
// whichever was asked first.
QString PublishRun::specialThumbPath(const QString& additionalThumbPath)
{
    if (additionalThumbPath.isEmpty())
        return QString();
    if (!IsPlainFileName(additionalThumbPath)) {
        if (!m_loggedNames.contains(additionalThumbPath)) {
            m_loggedNames.insert(additionalThumbPath);
            m_state.log(QStringLiteral("Thumbnail name skipped (not a plain file name) - ") + additionalThumbPath);
        }
        return QString();
    }
    const auto found = m_specialThumbPaths.constFind(additionalThumbPath);
    if (found != m_specialThumbPaths.constEnd())
        return *found;
    return *m_specialThumbPaths.insert(
        additionalThumbPath,
        zk::FindCaseInsensitive(QDir(dataFolder()).filePath(DataNames::Thumbnails + QLatin1Char('/')
                                                            + DataNames::SpecialThumbnails + QLatin1Char('/')
                                                            + additionalThumbPath)));
}

// Called after the steps that write pictures. Cached lookups can only have gone stale if the
// output lies in the data folder, the data folder lies in the output, or the two are the same;
// otherwise the caches are kept.
void PublishRun::picturesWritten()
{
    auto place = [](const QString& folder) {
        // canonicalFilePath resolves links, so two spellings of one folder compare equal. It is
        // empty for a folder that does not exist, and the cleaned absolute path then stands in.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
    };
    const QString data = place(dataFolder());
    const QString out = place(m_state.OutputPath);
    // The slash is added before comparing so that "/site/data2" does not count as lying within
    // "/site/data". An outer folder that already ends in a slash, such as the root, is used as it
    // is.
    auto within = [](const QString& inner, const QString& outer) {
        return inner == outer || inner.startsWith(outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/'));
    };
    if (m_state.OutputPath.isEmpty() || within(data, out) || within(out, data)) {
        m_ownPicturePaths.clear();
        m_specialThumbPaths.clear();
    }
}

// Measures a path once and answers from the cache after that, which also keeps the log lines below
// to one for each measurement.
PublishRun::Measured PublishRun::measurePicture(const QString& path)
{
    const auto it = m_measured.constFind(path);
    if (it != m_measured.constEnd())
        return it.value();
    Measured m = MeasurePictureFile(path);
    if (m.tooCostly)
        m_state.log(QStringLiteral("Picture too large to check here, its product left out and kept - ") + path);
    if (m.notRead)
        m_state.log(QStringLiteral("Picture could not be read here (%1), its product left out and kept - ")
                        .arg(m.notReadReason)
                    + path);
    // A picture without an answer has no verdict yet. It is left out of the cache, so the next
    // call tries it again.
    if (!m.unanswered)
        m_measured.insert(path, m);
    return m;
}

// Asks whether the picture workers can read a picture known to be sound. Only a yes is remembered;
// after a no, the next call asks again, and the sizes and verdicts gathered so far are dropped.
bool PublishRun::pictureVerdictsHold(QString* reason)
{
    if (m_verdictsHold)
        return true;
    m_verdictsHold = WorkersReadSoundPicture(reason);
    // (What was measured by workers that cannot be trusted is measured again.)
    if (!m_verdictsHold)
        m_measured.clear();
    return m_verdictsHold;
}

// Fills m_measured and m_decodeBytes for many pictures at once, so that later calls of
// measurePicture and decodeEstimate find their answers ready. It collects the new paths, reads
// their headers on the pool, then stores the results on the calling thread.
void PublishRun::measureAhead(const QStringList& paths)
{
    // One picture's slot. file says that the stamp was valid, read that the header gave a usable
    // size; both stay false until a job has filled the slot.
    struct Header {
        QString path;
        bool file = false;
        bool read = false;
        QSize size;
        qint64 decodeBytes = 0;
        PictureFileStamp stamp;
    };
    // The list has to be complete before the jobs are built: they hold a reference to it and write
    // into its elements, which adding more could move.
    std::vector<Header> headers;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (path.isEmpty() || m_measured.contains(path) || seen.contains(path))
            continue;
        seen.insert(path);
        Header h;
        h.path = path;
        headers.push_back(h);
    }
    // The headers asked of the picture workers many files at a time first;
    // the reads below then find them answered.
    QStringList asked;
    asked.reserve(qsizetype(headers.size()));
    for (const Header& h : headers)
        asked.append(h.path);
    PictureAnswers::Prefetch(PictureWorkers::Op::Header, asked);
    // A header is read in a fraction of a millisecond: the pool gets them in
    // runs of consecutive pictures, not one job each.
    std::vector<std::function<void()>> jobs;
    constexpr size_t kPerJob = 16;
    // With 40 pictures this makes three jobs, for the indexes 0 to 15, 16 to 31 and 32 to 39. The
    // ranges do not overlap, so the jobs write their slots without a lock.
    for (size_t from = 0; from < headers.size(); from += kPerJob) {
        // from is captured by value because the loop goes on changing it. headers is captured by
        // reference and lives until the jobs have been run below.
        jobs.push_back([&headers, from] {
            for (size_t i = from; i < std::min(headers.size(), from + kPerJob); ++i) {
                Header& h = headers[i];
                h.stamp = PictureFileStamp::of(h.path);
                h.file = h.stamp.valid;
                // (One reader for the size and the estimate: opening a reader
                // is the part of a header that does not run in parallel.)
                PictureIO::HeaderInfo info;
                h.read = h.file && PictureClient::ReadHeader(h.path, h.size, info) && h.size.isValid();
                // A header that was read also serves the estimate, which saves opening the file
                // again. If the header could not be read, the estimate is made from the path
                // alone.
                if (h.read)
                    h.decodeBytes = PictureWorkPool::EstimateDecodeBytes(h.path, info);
                else if (h.file)
                    h.decodeBytes = PictureWorkPool::EstimateDecodeBytes(h.path);
            }
        });
    }
    RunPictureJobs(*this, jobs);
    // The caches are filled here and not in the jobs, because they are plain containers without a
    // lock.
    for (const Header& h : headers) {
        if (h.file)
            m_decodeBytes.insert(h.path, h.decodeBytes);
        // (A picture whose header says nothing, such as a Photoshop file, is
        // measured the long way when it is asked for.)
        if (h.read) {
            Measured m;
            m.ok = true;
            m.width = h.size.width();
            m.height = h.size.height();
            m.stamp = h.stamp;
            m_measured.insert(h.path, m);
        } else if (!h.file && NoFileReason(h.path).isEmpty()) {
            // (Only nothing under the name is missing: anything else, a link
            // that cannot be followed among them, is measured the long way.)
            m_measured.insert(h.path, Measured{});
        }
    }
}

int PublishRun::earlyPictureCount() const
{
    // As many as the pool works through in the few steps before the picture
    // step; the rest wait for that step.
    const int threads = m_pictureThreads > 0 ? m_pictureThreads : PictureWorkPool::DefaultThreadCount();
    // With 4 threads this allows 64 pictures. A thread setting of zero or less means the pool's
    // default count, and max keeps the result at 16 even if that count were 0.
    return 16 * std::max(1, threads);
}

// Gives the pool a first batch of pictures that the picture step is certain to need, so that it
// has work during the steps before. Only pictures already measured are considered, and nothing is
// started when a setting makes the need uncertain.
void PublishRun::startEarlyPictures(const QStringList& ownPictures)
{
    const RunSettings& s = m_state.Settings;
    // (Only where every valid product gets its own detail page with its own
    // picture: the work is then the step's for certain.)
    if (!m_picturesBesidePages || !m_state.FitToScreen || !s.flag(QStringLiteral("CreateFullPage"))
        || s.integer(QStringLiteral("Fullpgpickfrom")) != 0 || s.integer(QStringLiteral("Imgspickfrom")) == 1)
        return;
    const int boxW = m_state.DetailBoxWidth, boxH = m_state.DetailBoxHeight;
    const int thumbBox = s.integer(QStringLiteral("ThumbSize"));
    const int most = earlyPictureCount();
    QList<EarlyPictures::Picture> early;
    for (const QString& path : ownPictures) {
        // The limit counts the pictures taken, not those looked at, so skipped pictures do not use
        // up places.
        if (early.size() >= most)
            break;
        const auto m = m_measured.constFind(path);
        // Left out are pictures without a good measurement and those that fit the detail box on
        // both sides. With a box of 400 by 300, a picture of 400 by 300 is skipped and one of 401
        // by 200 is taken.
        if (path.isEmpty() || m == m_measured.constEnd() || !m->ok || (m->width <= boxW && m->height <= boxH))
            continue;
        // The sizes the picture step asks for: the fitted picture and, for a
        // picture larger than the thumbnail, its thumbnail.
        const QSize size(m->width, m->height);
        QList<QSize> sizes{PictureIO::FittedSize(size, boxW, boxH)};
        // One side over the limit is enough: with ThumbSize 100, a picture of 800 by 90 gets a
        // thumbnail size as well. A ThumbSize of zero adds none.
        if (thumbBox > 0 && (size.width() > thumbBox || size.height() > thumbBox))
            sizes.append(PictureIO::FittedSize(size, thumbBox, thumbBox));
        early.append({path, sizes, decodeEstimate(path)});
    }
    if (early.isEmpty())
        return;
    if (!m_early)
        m_early = std::make_unique<EarlyPictures>(m_pictureThreads);
    m_early->start(early);
}

// Gives the decoding cost of a picture in bytes, from the cache that measureAhead fills where it
// can. It writes that cache without a lock, so the pool jobs call
// PictureWorkPool::EstimateDecodeBytes directly instead of this.
qint64 PublishRun::decodeEstimate(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const auto it = m_decodeBytes.constFind(path);
    if (it != m_decodeBytes.constEnd())
        return it.value();
    const qint64 bytes = PictureWorkPool::EstimateDecodeBytes(path);
    m_decodeBytes.insert(path, bytes);
    return bytes;
}

// While pages are built beside the pictures, a file the picture work is expected to write counts
// as existing. waitForPictures empties that set, and from then on only the disk decides.
bool PublishRun::pictureFileExists(const QString& path) const
{
    return m_foreseenFiles.contains(path) || QFileInfo::exists(path);
}

QString PublishRun::programFolder() const
{
    return m_programFolder.isEmpty() ? zk::ProgramFolder() : m_programFolder;
}

// An empty result means that no theme folder is used, and callers must test for it: a path built
// from an empty folder name would point to the current folder instead.
QString PublishRun::themeFolder() const
{
    if (!IsPlainFileName(m_state.ThemeName))
        return QString();
    const QString folder = zk::FindCaseInsensitive(
        QDir(dataRoot()).filePath(DataNames::TemplateFolder + QLatin1Char('/') + m_state.ThemeName));
    // A theme folder that is a symbolic link is not used (step 11 logs it).
    return QFileInfo(folder).isSymLink() ? QString() : folder;
}

QString PublishRun::supportFolder() const
{
    return zk::FindCaseInsensitive(QDir(programFolder()).filePath(PubNames::SupportFolder));
}

QString PublishRun::productPagePath() const
{
    return QDir(m_state.OutputPath).filePath(PubNames::ProductPage);
}

// For calls from busy loops: events are handled only if at least 20 milliseconds have passed since
// the last time, so frequent calls cost little.
void PublishRun::yieldNow()
{
    if (m_sinceYield.elapsed() >= 20)
        yieldAlways();
}

void PublishRun::yieldAlways()
{
    // While pictures are worked beside the pages, the bar depends on the pool's progress too. The
    // last value asked for is therefore worked out afresh at each yield, even when no step has
    // moved on.
    if (m_ahead) {
        m_ahead->show();
        showProgress(m_progressAsked);
    }
    m_view->processEvents();
    m_sinceYield.restart();
}

// Sets a row's cell and remembers its text for showFailedRows. During the work beside the pages,
// Completed is held back for the rows after validation, because a picture may still fail;
// waitForPictures shows it once the outcome is known.
void PublishRun::setStatus(StatusRow row, const QString& text)
{
    if (m_ahead && text == kCompleted && row != StatusRow::Validating) {
        if (!m_rowsCompleteWhenDone.contains(row))
            m_rowsCompleteWhenDone.append(row);
        return;
    }
    m_rowStatus[size_t(row)] = text;
    m_view->setStatusCell(row, text);
}

// Runs the bar through the whole range, both ends included: from 6 to 10 shows the values 60 to
// 100 in tenths of a percent. Events are handled once at the start, not at every value. An
// exception on the way is passed to ReportError and not to the step.
void PublishRun::StepProgress(int from, int to)
{
    try {
        yieldAlways();
        // 0.1 percent a step, as tenths of a percent.
        for (int v = from * 10; v <= to * 10; ++v)
            showProgress(v);
    } catch (...) {
        ReportError(QStringLiteral("FrmProgress.StepProgress"), false);
    }
}

// Shows a progress value, held back by the picture work where that runs beside the pages. The
// value asked for is kept apart from the one shown, so the bar can catch up later.
void PublishRun::showProgress(int tenths)
{
    m_progressAsked = tenths;
    int shown = tenths;
    if (m_ahead) {
        // (The pages run ahead of the pictures: the bar waits for them, and
        // never goes back while it waits.)
        const qint64 given = m_ahead->workGiven();
        if (given > 0) {
            // Example: 600 is asked for while 50 of 200 units of picture work are done. The share
            // is 250, so 250 is shown, or the present value if that is higher. Computing in double
            // avoids an overflow of the 64-bit product.
            const int share = int(double(m_ahead->workDone()) * 1000 / double(given));
            shown = std::max(m_progressShown, std::min(tenths, share));
        }
    }
    if (shown == m_progressShown)
        return;
    m_progressShown = shown;
    m_view->setProgress(shown);
}

// Besides answering, this records Stopped as the end of the run, so a step only has to return
// false after it says yes.
bool PublishRun::stopTest()
{
    if (!m_state.StopRequested)
        return false;
    m_end = RunEnd::Stopped;
    return true;
}

// Runs one step and turns an exception or a failed write into the Failed end, with the step's
// number and message for the closing line. If the body merely returns false, m_end stays as the
// body set it, which is how Stopped, Refused and the like get through.
template <class F>
bool PublishRun::runStep(int number, F&& body)
{
    try {
        const bool ok = body();
        // A write that failed where a builder went on still ends the run.
        if (m_writeWatch && m_writeWatch->failed()) {
            m_failedStep = number;
            m_failure = m_writeWatch->message();
            m_end = RunEnd::Failed;
            return false;
        }
        return ok;
    } catch (const zk::AppError& e) {
        m_failedStep = number;
        m_failure = e.description();
    } catch (const std::exception& e) {
        // what() gives plain bytes in the system's own encoding, so they are converted from that
        // and not read as UTF-8.
        m_failedStep = number;
        m_failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        m_failedStep = number;
        m_failure = QStringLiteral("unknown error");
    }
    m_end = RunEnd::Failed;
    return false;
}

// Carries out the whole run and returns true only if the last step completed. An object publishes
// once: RunStarted is not taken back, so a second call returns false without doing anything, as
// does a call the guard turns away while events are being handled.
bool PublishRun::PublishPresentation()
{
    zk::YieldGuard guard(QStringLiteral("PublishPresentation"));
    if (!guard.entered() || m_state.RunStarted)
        return false;
    m_state.RunStarted = true;
    m_end = RunEnd::NotRun;
    zk::WriteFailureWatch writeWatch;
    m_writeWatch = &writeWatch;
    // The watch lives in this function, while m_writeWatch is a member. Forget clears the pointer
    // on each way out, exceptions included, so it cannot point to a watch that is gone.
    struct Forget {
        zk::WriteFailureWatch*& watch;
        ~Forget() { watch = nullptr; }
    } forget{m_writeWatch};

    // Wraps a step that returns nothing so that it counts as successful. Such a step can end the
    // run only by throwing or through a failed write.
    auto plain = [](auto fn) { return [fn]() { fn(); return true; }; };
    // Later steps rely on earlier ones: step 10 uses the Created flag read in step 9, step 16 the
    // start page name from step 4, and step 17 copies into a folder made in step 14. Moving a step
    // means checking what it reads.
    const bool ok =
        runStep(1, plain([this] { step01_FormatsAndStyles(); }))
        && runStep(2, plain([this] { step02_CompanyName(); }))
        && runStep(3, plain([this] { step03_GatewayPicks(); }))
        && runStep(4, [this] { return step04_ReadSettings(); })
        && runStep(5, plain([this] { step05_SingleListing(); }))
        && runStep(6, plain([this] { step06_CurrencyTranslationInclusion(); }))
        && runStep(7, [this] { return step07_Validate(); })
        && runStep(8, plain([this] { step08_Rules(); }))
        && runStep(9, [this] { return step09_ProjectRow(); })
        && runStep(10, plain([this] { step10_Captions(); }))
        && runStep(11, plain([this] { step11_OutputAndTheme(); }))
        && runStep(12, [this] { return step12_SupportFiles(); })
        && runStep(13, plain([this] { step13_SlideShowQuestion(); }))
        && runStep(14, plain([this] { step14_PageFolders(); }))
        && runStep(15, plain([this] { step15_ThemeForms(); }))
        && runStep(16, plain([this] { step16_CdFiles(); }))
        && runStep(17, plain([this] { step17_HeaderCartBodyFooter(); }))
        && (m_picturesBesidePages ? runPicturesBesidePages() : runStepsFrom18To26())
        && runStep(27, plain([this] { step27_Finish(); }));
    // Step 27 may still need the sync object, so both helpers are released only after the chain,
    // whichever way it ended.
    m_outputSync.reset();
    m_early.reset();

    if (ok) {
        m_end = RunEnd::Completed;
        return true;
    }
    // Any end short of completion: say so, and leave no product hidden.
    QString line;
    switch (m_end) {
    case RunEnd::Stopped: line = QStringLiteral("Publishing stopped."); break;
    case RunEnd::Refused: line = QStringLiteral("Publishing cancelled: required files are missing."); break;
    case RunEnd::NoProjectRow: line = QStringLiteral("Publishing ended: the presentation was not found."); break;
    case RunEnd::NoUsablePicture:
        line = QStringLiteral("Publishing ended: no product of the presentation can be published.");
        break;
    case RunEnd::Failed:
        line = QStringLiteral("Publishing failed at step %1: %2").arg(m_failedStep).arg(m_failure);
        break;
    default: break;
    }
    // This has to see the cells as the failing step left them, so it runs before the closing line
    // and the reset.
    if (m_end == RunEnd::Failed)
        showFailedRows();
    if (!line.isEmpty()) {
        m_state.log(line);
        m_view->setStatusLine(line);
    }
    // A database error here is only logged, so that it does not hide why the run ended. After step
    // 20 the marks have been reset already; doing it twice does no harm, since fixed values are
    // written.
    try {
        ResetRunMarks();
    } catch (const zk::AppError& e) {
        m_state.log(QStringLiteral("The products of the presentation could not be reset: ") + e.description());
    }
    return false;
}

// Kept apart from the main chain because it may run twice in one publishing: first with m_ahead
// set and the pictures beside it, then without, in plain order.
bool PublishRun::runStepsFrom18To26()
{
    auto plain = [](auto fn) { return [fn]() { fn(); return true; }; };
    return runStep(18, [this] { return step18_FullSizeGraphics(); })
        && runStep(19, [this] { return step19_Thumbnails(); })
        && runStep(20, [this] { return step20_PictureCheck(); })
        && runStep(21, plain([this] { step21_Scripts(); }))
        && runStep(22, [this] { return step22_Listings(); })
        && runStep(23, plain([this] { step23_GatewayPage(); }))
        && runStep(24, plain([this] { step24_ListingsDone(); }))
        && runStep(25, [this] { return step25_LastStopTest(); })
        && runStep(26, plain([this] { step26_DetailsAndExtras(); }));
}

// The pictures are worked on the pool while the pages are built on this
// thread from the outcomes the pictures' headers foretell. Should a picture
// come out otherwise (a body that does not decode, a failed write, a file
// gone), everything from step 18 on is done again one step after the other
// from the state before it, so the output and the end of the run are those of
// a run that worked the pictures first.
bool PublishRun::runPicturesBesidePages()
{
    // The second pass starts from these copies. Anything steps 18 to 26 change that would alter
    // the outcome of a repeat has to be saved here and put back below, the Flag column in the
    // database included.
    const RunState stateBefore = m_state;
    const QHash<QString, Measured> measuredBefore = m_measured;
    const QSet<QString> loggedBefore = m_loggedNames;
    const PreparedThumbnails preparedBefore = m_preparedThumbs;
    const zk::Recordset flagsBefore = m_db.query(
        QStringLiteral("SELECT IDPict, Flag FROM tblPictures WHERE IDPict IN (SELECT PictId FROM Images WHERE ProjectId = ?)"),
        {m_state.RunProjectId});

    bool ok = false;
    bool asForeseen = false;
    QSet<QString> writtenAhead;
    {
        // Records the files written until the end of this block. The wait for the pictures lies
        // inside it, so that files finished late are on the list too.
        zk::WrittenFilesRecorder written;
        {
            std::lock_guard<std::mutex> lock(m_unforeseenMutex);
            m_unforeseenFailures.clear();
        }
        m_outputSync = std::make_unique<zk::OutputSync>(m_state.OutputPath);
        // From here until waitForPictures releases it, the mere presence of m_ahead changes how
        // setStatus, showProgress and yieldAlways behave. The steps themselves are called just as
        // in a plain run.
        m_ahead = std::make_unique<PictureWorkAhead>(m_pictureThreads);
        ok = runStepsFrom18To26();
        // The pages are written: they go to the disk while the last
        // pictures are worked.
        if (ok)
            m_outputSync->start();
        // A run that stopped at a Stop test finishes the picture work of the
        // steps before it, as those steps would have; otherwise a Stop while
        // the pictures are worked ends the run after them.
        const PictureWait waited = waitForPictures(m_end != RunEnd::Stopped);
        m_early.reset();
        asForeseen = waited.asForeseen;
        writtenAhead = written.files();
        // A failure or a lack of usable pictures says more than the user's stop, so those ends are
        // not overwritten.
        if (waited.stopped) {
            if (m_end != RunEnd::Failed && m_end != RunEnd::NoUsablePicture)
                m_end = RunEnd::Stopped;
            logUnforeseenFailures();
            for (const QString& product : std::as_const(waited.unmade))
                m_state.log(QStringLiteral("Picture not made (publishing stopped) - ") + product);
            // The pages were built on pictures that are not all made.
            if (ok && !asForeseen)
                removeWorkBuiltOnPictures(writtenAhead);
            return false;
        }
    }
    // These outcomes stand without a second pass. A failed pass whose pictures came out otherwise
    // is not among them: the failure may stem from pages built on a wrong forecast, so it is tried
    // again in order.
    if (asForeseen || m_end == RunEnd::Stopped || m_end == RunEnd::NoUsablePicture) {
        logUnforeseenFailures();
        return ok;
    }

    // A stop asked for during the first pass must survive the return to the older state, or the
    // user's request would be lost.
    const bool stop = m_state.StopRequested;
    m_state = stateBefore;
    m_state.StopRequested = stop;
    m_measured = measuredBefore;
    m_loggedNames = loggedBefore;
    m_preparedThumbs = preparedBefore;
    {
        zk::Transaction tx(m_db);
        // The columns come as IDPict, Flag, while the statement wants the flag first, hence value
        // 1 before value 0.
        for (const QVariantList& row : flagsBefore.rows())
            m_db.execute(QStringLiteral("UPDATE tblPictures SET Flag = ? WHERE IDPict = ?"), {row.value(1), row.value(0)});
        tx.commit();
    }
    // The first pass may have ended as Failed with a step number and message; none of that may
    // show up in the report on the second.
    m_end = RunEnd::NotRun;
    m_failedStep = 0;
    m_failure.clear();
    clearRowsFromPictures();
    // The second pass gets a watch of its own. A failure the first watch has already noted would
    // otherwise make runStep fail step 18 as soon as its body returned.
    zk::WriteFailureWatch again;
    zk::WriteFailureWatch* const first = m_writeWatch;
    m_writeWatch = &again;
    zk::WrittenFilesRecorder rewritten;
    // The pictures the first pass wrote whole are kept as they are.
    m_picturesWrittenBefore.clear();
    // Only files announced through notePictureFile may be reused. The pages were built on the
    // wrong forecast and are written again.
    for (const QString& file : std::as_const(writtenAhead)) {
        const QString clean = QDir::cleanPath(file);
        if (m_pictureFiles.contains(clean))
            m_picturesWrittenBefore.insert(clean);
    }
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        m_picturesKept.clear();
    }
    // m_ahead is gone by now, so this pass does its picture work within the steps, and Completed
    // is shown at once.
    ok = runStepsFrom18To26();
    m_writeWatch = first;
    m_picturesWrittenBefore.clear();
    QSet<QString> kept;
    {
        std::lock_guard<std::mutex> lock(m_keptMutex);
        kept.swap(m_picturesKept);
    }
    if (ok) {
        // What only the first pass wrote (pages of products whose picture
        // failed after all) is not part of this output.
        for (const QString& file : rewritten.files())
            kept.insert(QDir::cleanPath(file));
        // Example: a page from the first pass whose product is now left out is neither rewritten
        // nor kept, so it is deleted. Paths are cleaned on both sides because one file may have
        // been noted in two spellings. After a failed second pass nothing is deleted.
        for (const QString& file : std::as_const(writtenAhead)) {
            if (!kept.contains(QDir::cleanPath(file)))
                QFile::remove(file);
        }
    }
    return ok;
}

// Waits for the pool while events go on being handled, then settles what was held back: rows, bar
// and foreseen files. stopCancels says whether a user's stop may cut the wait short.
PublishRun::PictureWait PublishRun::waitForPictures(bool stopCancels)
{
    PictureWait result;
    // Step 20 may have done the waiting already, and then there is nothing left to settle.
    if (!m_ahead)
        return result;
    std::function<bool()> stop;
    if (stopCancels)
        stop = [this] { return m_state.StopRequested; };
    const PictureWorkAhead::Outcome outcome = m_ahead->wait([this] { yieldAlways(); }, stop);
    // Must come before the rows are set: as long as m_ahead exists, setStatus would only put
    // Completed back on the waiting list.
    m_ahead.reset();
    m_foreseenFiles.clear();
    // A row is Completed only when the pictures came out as foreseen; a
    // failed write shows in the picture rows. Otherwise the row stays as it
    // is until the steps are done again (or the run ends short of them), and
    // so does the bar.
    for (StatusRow row : std::as_const(m_rowsCompleteWhenDone)) {
        if (outcome.asForeseen)
            setStatus(row, kCompleted);
        else if (outcome.writeFailed && (row == StatusRow::FullSizeGraphics || row == StatusRow::Thumbnails))
            setStatus(row, kFailed);
    }
    m_rowsCompleteWhenDone.clear();
    if (outcome.asForeseen)
        showProgress(m_progressAsked);
    result.asForeseen = outcome.asForeseen;
    result.stopped = outcome.stopped;
    result.unmade = outcome.unmade;
    return result;
}

// Blanks the rows after validation before the second pass, so that they do not show results of the
// first. Validating belongs to step 7, which is not repeated.
void PublishRun::clearRowsFromPictures()
{
    for (StatusRow row : {StatusRow::NavigationMenu, StatusRow::FullSizeGraphics, StatusRow::Thumbnails,
                          StatusRow::ViewPages, StatusRow::DetailPages, StatusRow::SlideShow, StatusRow::SearchPage}) {
        setStatus(row, QString());
        setCount(row, QString());
    }
}

// Marks a file as a picture and not a page. Such files are spared when a stopped run removes its
// pages, and they can be reused by a second pass. The path is stored cleaned, as the lookups clean
// theirs too.
void PublishRun::notePictureFile(const QString& path)
{
    m_pictureFiles.insert(QDir::cleanPath(path));
}

// Holds the line back instead of logging it, because it is wanted only if the first pass stands.
// The list has a lock because picture work on other threads may add to it.
void PublishRun::noteUnforeseenFailure(const QString& logLine)
{
    std::lock_guard<std::mutex> lock(m_unforeseenMutex);
    m_unforeseenFailures.append(logLine);
}

// True tells the caller that the first pass already wrote this picture and that it is still on the
// disk, so it need not be made again. The set is empty outside the second pass, which makes the
// answer false at once. A picture that is kept is noted, or the clean-up after the pass would
// delete it.
bool PublishRun::keepsPictureWrittenBefore(const QString& path)
{
    if (m_picturesWrittenBefore.isEmpty() || path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    if (!m_picturesWrittenBefore.contains(clean) || !QFileInfo(clean).isFile())
        return false;
    std::lock_guard<std::mutex> lock(m_keptMutex);
    m_picturesKept.insert(clean);
    return true;
}

void PublishRun::logUnforeseenFailures()
{
    QStringList lines;
    {
        std::lock_guard<std::mutex> lock(m_unforeseenMutex);
        // The lines are taken out under the lock and logged after it is released, so that threads
        // adding lines do not wait for the log.
        lines.swap(m_unforeseenFailures);
    }
    for (const QString& line : std::as_const(lines))
        m_state.log(line);
}

// Used when a stop came after the pages were built but before their pictures were all made. It
// deletes what the pass wrote apart from the pictures, logs it by relative path, and blanks the
// rows of those pages.
void PublishRun::removeWorkBuiltOnPictures(const QSet<QString>& written)
{
    QStringList removed;
    for (const QString& file : written) {
        // remove returns false if the file could not be deleted, so the log names only files that
        // are really gone.
        if (!m_pictureFiles.contains(QDir::cleanPath(file)) && QFile::remove(file))
            removed.append(QDir(m_state.OutputPath).relativeFilePath(file));
    }
    // A QSet has no order, so the names are sorted to give the log a steady one.
    removed.sort();
    for (const QString& file : std::as_const(removed)) {
        const bool page = file.endsWith(PubNames::PageExtension, Qt::CaseInsensitive)
                          || file.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
        m_state.log((page ? QStringLiteral("Page removed") : QStringLiteral("File removed"))
                    + QStringLiteral(" (publishing stopped before its pictures were made) - ") + file);
    }
    for (StatusRow row : {StatusRow::NavigationMenu, StatusRow::ViewPages, StatusRow::DetailPages,
                          StatusRow::SlideShow, StatusRow::SearchPage}) {
        setStatus(row, QString());
        setCount(row, QString());
    }
}

// Brings the status cells in line with the step that failed. After a failure in step 23, for
// example, ViewPages (22 to 24) goes from Executing to Failed, while NavigationMenu (22) keeps its
// Completed. A step outside these spans, such as 8, marks no row as Failed.
void PublishRun::showFailedRows()
{
    // The steps that write each row's status cell.
    struct Span {
        StatusRow row;
        int first, last;
    };
    static const Span spans[] = {{StatusRow::Validating, 7, 7},      {StatusRow::FullSizeGraphics, 18, 18},
                                 {StatusRow::Thumbnails, 19, 19},    {StatusRow::NavigationMenu, 22, 22},
                                 {StatusRow::ViewPages, 22, 24},     {StatusRow::DetailPages, 26, 26},
                                 {StatusRow::SlideShow, 26, 26},     {StatusRow::SearchPage, 26, 26}};
    for (const Span& span : spans) {
        const QString& shown = m_rowStatus[size_t(span.row)];
        if (m_failedStep >= span.first && m_failedStep <= span.last) {
            if (shown == kCompleted || shown == kExecuting)
                setStatus(span.row, kFailed);
        } else if (m_failedStep < span.first && shown == kCompleted) {
            // A row whose steps come after the failed one cannot count as done, so a Completed
            // there is blanked.
            setStatus(span.row, QString());
        }
    }
}

// Takes back the marks a run leaves on the presentation's pictures and products, in one
// transaction so that the two tables stay in step. It is used after success as well as after
// failure, and running it again changes nothing.
void PublishRun::ResetRunMarks()
{
    zk::Transaction tx(m_db);
    m_db.execute(QStringLiteral("UPDATE tblPictures SET Flag = 0 WHERE IDPict IN "
                                "(SELECT PictId FROM Images WHERE ProjectId = ?)"),
                 {m_state.RunProjectId});
    m_db.execute(QStringLiteral("UPDATE Images SET fullpglink = 0, fullpgpath = '', validimage = 0, "
                                "Thumbrule = 0, Imagerule = 0 WHERE ProjectId = ?"),
                 {m_state.RunProjectId});
    tx.commit();
}

// ---- The steps -------------------------------------------------------------

void PublishRun::step01_FormatsAndStyles()
{
    AssignFFormatVal(*this);
    // Hooks are optional: the steps test each one before calling it, because calling an empty
    // std::function throws.
    if (m_hooks.SetImgHeightWidth)
        m_hooks.SetImgHeightWidth(*this);
    makeCSS(*this);
}

void PublishRun::step02_CompanyName()
{
    const zk::Recordset rs = m_db.query(QStringLiteral("SELECT compname FROM Person"));
    // Only the first row counts. With no row at all, the name already in the state is left alone.
    if (!rs.isEmpty())
        m_state.CompanyName = rs.text(QStringLiteral("compname"));
}

void PublishRun::step03_GatewayPicks()
{
    cleanGatewayPageProducts(m_state.RunProjectId);
}

bool PublishRun::step04_ReadSettings()
{
    const zk::Recordset rs =
        m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {m_state.RunProjectId});
    // Without this row no later step would have settings to work with. The exception makes runStep
    // end the run as Failed at step 4.
    if (rs.isEmpty())
        throw zk::AppError(3021, zk::kDatabaseSource,
                           QStringLiteral("The presentation has no settings row."));
    m_state.Settings.load(rs.fields(), rs.rows().first());
    CheckDesignSettings(m_state);
    const RunSettings& s = m_state.Settings;
    m_state.FitToScreen = s.flag(QStringLiteral("Fittoscreen"));
    m_state.Kind = s.integer(QStringLiteral("Catalogtype"));
    const QString start = startPageOfKind(m_state.Kind);
    if (!start.isEmpty())
        m_state.StartPageName = start;
    // Kinds 2 and 3, and unknown kinds, get no root-level pages. Steps 22 and 23 look at this
    // flag, not at the kind.
    m_state.RootLevel = m_state.Kind == 1 || m_state.Kind == 4 || m_state.Kind == 5 || m_state.Kind == 6;
    return true;
}

void PublishRun::step05_SingleListing()
{
    if (m_state.Settings.text(QStringLiteral("PStyle")) == QLatin1String("0") && m_hooks.DetermineSingleCat)
        m_hooks.DetermineSingleCat(*this);
}

void PublishRun::step06_CurrencyTranslationInclusion()
{
    currencysymbol(*this, m_state.Kind);
    m_state.LanguageTranslationScript = languageTranslation(*this);
    updateIncludeitem(*this);
}

bool PublishRun::step07_Validate()
{
    setStatus(StatusRow::Validating, kExecuting);
    if (stopTest())
        return false;
    ValidateThumbnails(*this);
    // After a stop the row stays at Executing, because the validation is not reported as complete.
    if (stopTest())
        return false;
    setStatus(StatusRow::Validating, kCompleted);
    return true;
}

void PublishRun::step08_Rules()
{
    setRules(*this);
}

bool PublishRun::step09_ProjectRow()
{
    const zk::Recordset rs =
        m_db.query(QStringLiteral("SELECT * FROM Project WHERE IdProject = ?"), {m_state.RunProjectId});
    if (rs.isEmpty()) {
        // Set by hand because returning false alone says nothing about the cause;
        // PublishPresentation picks its closing line from this value.
        m_end = RunEnd::NoProjectRow;
        return false;
    }
    // The folder handed to the run: the row names the last complete build's.
    if (m_state.OutputFolder.trimmed().isEmpty())
        throw zk::AppError(zk::RuntimeError::PathNotFound, zk::kRuntimeSource,
                           QStringLiteral("The presentation has no output folder."));
    // Cleaned for use during the run: "C:/site//old/../www" becomes "C:/site/www". OutputFolder
    // keeps its own spelling, and that is what step 27 stores in the database.
    m_state.OutputPath = QDir::cleanPath(m_state.OutputFolder);
    m_state.ThemeName = m_state.Settings.text(QStringLiteral("Template"));
    // The name becomes part of a path below the template folder, so one with folder parts is
    // dropped. The run then goes on without a theme.
    if (!m_state.ThemeName.isEmpty() && !IsPlainFileName(m_state.ThemeName)) {
        m_state.log(QStringLiteral("Theme name skipped (not a plain folder name) - ") + m_state.ThemeName);
        m_state.ThemeName.clear();
    }
    m_projectWasCreated = rs.flag(QStringLiteral("Created"));
    return true;
}

void PublishRun::step10_Captions()
{
    if (m_hooks.setCaptionValue)
        m_hooks.setCaptionValue(*this);
    // step27_Finish sets Created only at the end of a complete run, so a run that fails does not
    // by itself turn a new presentation into an existing one.
    NewProjectMode = !m_projectWasCreated;
}

void PublishRun::step11_OutputAndTheme()
{
    QDir out(m_state.OutputPath);
    if (!out.exists()) {
        if (!QDir().mkpath(m_state.OutputPath))
            zk::throwFileError(m_state.OutputPath, QStringLiteral("create"));
        // Step 20 may delete the whole output folder, but only if this run made it; a folder that
        // was there before may hold other files.
        m_state.CreatedOutputFolder = true;
    } else {
        PrepareExistingOutput(m_state.OutputPath);
    }
    const QString target = out.filePath(PubNames::ThemeFiles);
    const QString theme = themeFolder();
    if (!m_state.ThemeName.isEmpty() && IsPlainFileName(m_state.ThemeName)) {
        // themeFolder gives an empty path for a linked theme without saying why, so the folder is
        // looked up once more just to name the link in the log.
        const QString named = zk::FindCaseInsensitive(
            QDir(dataRoot()).filePath(DataNames::TemplateFolder + QLatin1Char('/') + m_state.ThemeName));
        if (QFileInfo(named).isSymLink())
            m_state.log(QStringLiteral("Theme skipped (symbolic link) - ") + named);
    }
    const QString source = theme.isEmpty() ? QString() : zk::FindCaseInsensitive(QDir(theme).filePath(PubNames::ThemeFiles));
    // Three cases follow: a link is skipped, a real folder is copied, and anything else counts as
    // having no files. Each way the target folder exists afterwards, or the step has thrown.
    if (!source.isEmpty() && QFileInfo(source).isSymLink()) {
        m_state.log(QStringLiteral("Theme file skipped (symbolic link) - ") + source);
        if (!QDir().mkpath(target))
            zk::throwFileError(target, QStringLiteral("create"));
    } else if (!source.isEmpty() && QFileInfo(source).isDir()) {
        copyThemeFolder(source, target, m_state);
    } else if (!QDir().mkpath(target)) {
        zk::throwFileError(target, QStringLiteral("create"));
    }
}

bool PublishRun::step12_SupportFiles()
{
    // Missing files do not end the run by themselves: the user may go on without them, and only
    // another answer than Yes gives the Refused end.
    if (chkFileIntegrity(*this))
        return true;
    if (zk::MsgBox(kMissingFilesQuestion, zk::MsgButtons::YesNo, zk::MsgIcon::Information) == zk::MsgResult::Yes)
        return true;
    m_end = RunEnd::Refused;
    return false;
}

void PublishRun::step13_SlideShowQuestion()
{
    RunSettings& s = m_state.Settings;
    // The question makes sense only when a slide show is wanted and the pictures come from the
    // web, which the value 1 in either setting below means. The flag keeps it from being put
    // twice.
    if (m_slideShowQuestionAsked || !s.flag(QStringLiteral("SlideShow")))
        return;
    if (s.integer(QStringLiteral("Imgspickfrom")) != 1 && s.integer(QStringLiteral("Fullpgpickfrom")) != 1)
        return;
    m_slideShowQuestionAsked = true;
    // Mind the direction of the answer: Yes cancels the slide show, and anything else keeps it.
    if (zk::MsgBox(kSlideShowQuestion, zk::MsgButtons::YesNo, zk::MsgIcon::Information) != zk::MsgResult::Yes)
        return;
    m_db.execute(QStringLiteral("UPDATE CustomCD SET SlideShow = 0 WHERE ProjectId = ?"), {m_state.RunProjectId});
    // The row and the loaded settings are changed together: step 26 reads only the loaded ones,
    // while the row makes the choice last beyond this run.
    s.set(QStringLiteral("SlideShow"), 0);
}

void PublishRun::step14_PageFolders()
{
    const QDir pp(productPagePath());
    // The empty entry stands for the product page folder itself, the others for folders inside it.
    for (const QString& f : {QString(), PubNames::ShoppingCart, PubNames::ThImages}) {
        const QString path = f.isEmpty() ? pp.path() : pp.filePath(f);
        if (!QDir().mkpath(path))
            zk::throwFileError(path, QStringLiteral("create"));
    }
}

void PublishRun::step15_ThemeForms()
{
    if (!m_state.Settings.flag(QStringLiteral("Additionalforms")))
        return;
    const QString theme = themeFolder();
    if (theme.isEmpty() || !QFileInfo(theme).isDir())
        return;
    const QDir src(theme);
    // Only files directly in the theme folder are taken, and they go to the top of the output.
    // Subfolders are left out by the filter.
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (fi.isSymLink()) {
            m_state.log(QStringLiteral("Theme file skipped (symbolic link) - ") + fi.filePath());
            continue;
        }
        CopyPublishedFile(fi.filePath(), QDir(m_state.OutputPath).filePath(fi.fileName()));
    }
}

void PublishRun::step16_CdFiles()
{
    if (!m_state.CdBuild)
        return;
    const QString exe = zk::FindCaseInsensitive(QDir(supportFolder()).filePath(PubNames::StartProgram));
    // A missing start program is only logged. The autorun file is then left out as well, because
    // it would name a program that is not on the disc.
    if (!QFileInfo(exe).isFile()) {
        m_state.log(QStringLiteral("File Missing - start.exe (used for auto run)"));
        return;
    }
    const QDir out(m_state.OutputPath);
    const QString target = out.filePath(PubNames::StartProgram);
    CopyPublishedFile(exe, target);
    // For kind 1 the second line reads "open=start.exe icatalog.htm", so the program receives the
    // start page as its argument.
    WritePublishedFile(QStringLiteral("[autorun]\r\nopen=start.exe ") + m_state.StartPageName + QStringLiteral(".htm"),
                       out.filePath(PubNames::AutorunFile));
}

void PublishRun::step17_HeaderCartBodyFooter()
{
    makeHeaderPage(*this);
    if (m_state.Settings.flag(QStringLiteral("ShopCart")) && m_hooks.shoppingCart)
        m_state.CartWritten = m_hooks.shoppingCart(*this);
    BuildBodyTag();
    pageFooter(*this);
}

// Builds the opening body tag from the background setting: mode 0 is a colour, mode 1 a picture,
// and any other mode leaves the tag empty. In mode 1 a picture that cannot be used falls back to a
// plain tag and does not end the run.
void PublishRun::BuildBodyTag()
{
    const RunSettings& s = m_state.Settings;
    const int mode = s.integer(QStringLiteral("IPageImgColor"));
    const QString bg = s.text(QStringLiteral("IPBackGround"));
    if (mode == 0) {
        // The colour is free text placed inside a quoted attribute, so it is escaped; a quote in
        // it would otherwise end the attribute early.
        m_state.BodyTag = QStringLiteral("<body bgcolor='") + zk::HtmlAttr(bg) + QStringLiteral("' leftmargin=0 topmargin=0>");
    } else if (mode == 1) {
        const QString file = bg.isEmpty() ? QString() : zk::FindCaseInsensitive(bg);
        if (!bg.isEmpty() && QFileInfo(file).isFile()) {
            const QString ext = PlainExtension(bg);
            // An empty extension is accepted only if the path has no dot at all. With a dot in it,
            // an empty result means that PlainExtension turned the extension down, and the picture
            // is skipped.
            if (!ext.isEmpty() || !bg.contains(QLatin1Char('.'))) {
                const QString name = PubNames::DetailBackground + ext;
                const QString target = QDir(productPagePath()).filePath(name);
                CopyPublishedFile(file, target);
                m_state.BodyTag = QStringLiteral("<body leftmargin=0 topmargin=0 Background='") + name + QStringLiteral("'>");
            } else {
                m_state.log(QStringLiteral("Background picture skipped (unusable extension) - ") + bg);
                m_state.BodyTag = QStringLiteral("<body>");
            }
        } else {
            m_state.BodyTag = QStringLiteral("<body>");
        }
    } else {
        m_state.BodyTag.clear();
    }
}

bool PublishRun::step18_FullSizeGraphics()
{
    setStatus(StatusRow::FullSizeGraphics, kExecuting);
    StepProgress(1, 5);
    yieldAlways();
    if (stopTest())
        return false;
    CopyFullSizeGraphics(*this);
    // Pictures just written may lie where names were looked up earlier, so those cached answers
    // are reconsidered before the thumbnails are made.
    picturesWritten();
    if (stopTest())
        return false;
    StepProgress(6, 10);
    setStatus(StatusRow::FullSizeGraphics, kCompleted);
    return true;
}

bool PublishRun::step19_Thumbnails()
{
    setStatus(StatusRow::Thumbnails, kExecuting);
    StepProgress(11, 30);
    CreateThumbnails(*this, m_state.Settings.integer(QStringLiteral("ThumbSize")),
                     QDir(productPagePath()).filePath(PubNames::ThImages));
    picturesWritten();
    StepProgress(31, 35);
    setStatus(StatusRow::Thumbnails, kCompleted);
    // The stop is tested after the row is set, so a stop here ends the run without taking back the
    // finished thumbnails.
    return !stopTest();
}

bool PublishRun::step20_PictureCheck()
{
    if (chkValidimgcount(*this))
        return true;
    // The wait must also come before the folder is removed, or pictures still being worked could
    // be written into it during the deletion.
    waitForPictures(true);   // (nothing is left to foresee: every product failed)
    ResetRunMarks();
    if (m_state.CreatedOutputFolder)
        QDir(m_state.OutputPath).removeRecursively();
    else
        m_state.log(QStringLiteral("The output folder was kept: it existed before this run - ") + m_state.OutputPath);
    m_end = RunEnd::NoUsablePicture;
    return false;
}

void PublishRun::step21_Scripts()
{
    if (m_state.Settings.flag(QStringLiteral("RightClick")))
        m_state.NoRightClickScript = RightClickScript(*this);
    m_state.SubNavigationBlockCss = fullpgContentCSS(*this, 5);
}

bool PublishRun::step22_Listings()
{
    RunState& st = m_state;
    const RunSettings& s = st.Settings;
    // The pages of every listing of the step are written on other threads
    // while the next are built; the step ends once they are all written.
    zk::WriteBehind pages;
    BuildListingPageNames(*this);
    // Either condition leads to the single listing, which takes the short way below: it builds no
    // navigation menu and returns before the category and collection views.
    const bool single = st.SingleGroupMode || s.text(QStringLiteral("PStyle")) == QLatin1String("1");
    if (single) {
        setStatus(StatusRow::ViewPages, kExecuting);
        st.ExtraLinksBar = additionalTreelinks(*this, false, true);
        st.SubNavigationBar = collectionsubnavigation(*this, false);
        // Root-level pages get their own copies of the bars. The last argument runs in opposite
        // directions: for the root, additionalTreelinks takes false but collectionsubnavigation
        // takes true.
        if (st.RootLevel) {
            st.ExtraLinksBarRoot = additionalTreelinks(*this, false, false);
            st.SubNavigationBarRoot = collectionsubnavigation(*this, true);
        }
        if (m_hooks.MakeSingleListing)
            m_hooks.MakeSingleListing(*this);
        pages.finish();
        if (stopTest())
            return false;
        yieldAlways();
        return true;
    }
    st.ExtraLinksBar = additionalTreelinks(*this, true, true);
    st.SubNavigationBar = collectionsubnavigation(*this, false);
    if (st.RootLevel) {
        st.ExtraLinksBarRoot = additionalTreelinks(*this, true, false);
        st.SubNavigationBarRoot = collectionsubnavigation(*this, true);
    }
    yieldAlways();
    setStatus(StatusRow::NavigationMenu, kExecuting);
    StepProgress(36, 40);
    if (stopTest())
        return false;
    st.NavigationMenu = MakeNavigationMenu(*this, true);
    if (st.RootLevel)
        st.NavigationMenuRoot = MakeNavigationMenu(*this, false);
    if (stopTest())
        return false;
    StepProgress(41, 50);
    setStatus(StatusRow::NavigationMenu, kCompleted);
    if (stopTest())
        return false;
    // This row stays at Executing when the step ends; step 24 completes it, after the gateway page
    // of step 23.
    setStatus(StatusRow::ViewPages, kExecuting);
    yieldAlways();
    StepProgress(51, 60);
    const QString view = s.text(QStringLiteral("Pview"));
    if (view == QLatin1String("0") || view == QLatin1String("1")) {
        if (stopTest())
            return false;
        const bool thumbs = view == QLatin1String("0");
        if (s.flag(QStringLiteral("Categorywise"))) {
            auto& hook = thumbs ? m_hooks.categoryThumbView : m_hooks.categoryListView;
            if (hook)
                hook(*this);
        }
        // The last argument picks the layout: 0 for thumbnails, 1 for a list, the same numbers as
        // in Pview.
        if (s.flag(QStringLiteral("Collectionwise")) && m_hooks.collectionView)
            m_hooks.collectionView(*this, thumbs ? 0 : 1);
        if (stopTest())
            return false;
    }
    if (s.flag(QStringLiteral("Allimages")) && m_hooks.catalogTypesql) {
        // The last choice only gives the reference something to bind to when Pview is neither 0
        // nor 1; the condition below keeps it from being used.
        auto& writer = view == QLatin1String("0") ? m_hooks.MakeThumbViewPages
                     : view == QLatin1String("1") ? m_hooks.MakeListViewPages
                                                   : m_hooks.MakeThumbViewPages;
        if ((view == QLatin1String("0") || view == QLatin1String("1")) && writer) {
            const SqlText q = m_hooks.catalogTypesql(*this);
            // The order is added to the hook's statement, so that statement must not end with an
            // ORDER BY of its own. Index is a reserved word in SQL, hence the brackets.
            const zk::Recordset rs = m_db.query(q.sql + QStringLiteral(" ORDER BY [Index]"), q.params);
            ListingArgs args;
            args.CatName = st.strAllimagescaption;
            args.blnCaption = true;
            writer(*this, rs, args);
        }
    }
    pages.finish();
    return true;
}

void PublishRun::step23_GatewayPage()
{
    if (m_state.RootLevel && m_hooks.makeProductPg)
        m_hooks.makeProductPg(*this);
}

void PublishRun::step24_ListingsDone()
{
    yieldAlways();
    StepProgress(61, 65);
    setStatus(StatusRow::ViewPages, kCompleted);
}

bool PublishRun::step25_LastStopTest()
{
    // The bodies of steps 26 and 27 make no stop test of their own. When pictures are worked
    // beside the pages, a later stop can still end the wait for them.
    return !stopTest();
}

void PublishRun::step26_DetailsAndExtras()
{
    const RunSettings& s = m_state.Settings;
    // Lets the flags below be tested without asking each time whether the hook is set.
    auto call = [this](const std::function<void(PublishRun&)>& hook) {
        if (hook)
            hook(*this);
    };
    if (s.flag(QStringLiteral("CreateFullPage")))
        call(m_hooks.MakeProductPages);
    if (s.flag(QStringLiteral("SlideShow")))
        call(m_hooks.Createslideshow);
    {
        // The four groups' listings are written on other threads while the
        // next are built, and waited for once.
        zk::WriteBehind pages;
        if (s.flag(QStringLiteral("Newitem")))
            call(m_hooks.newitemCollection);
        if (s.flag(QStringLiteral("Hotitem")))
            call(m_hooks.hotitemCollection);
        if (s.flag(QStringLiteral("Specialty")))
            call(m_hooks.specialityCollection);
        if (s.flag(QStringLiteral("Specialoffer")))
            call(m_hooks.specialofferCollection);
        pages.finish();
    }
    if (s.flag(QStringLiteral("responseSheet")))
        call(m_hooks.responseSheet);
    if (m_state.Kind == 2)
        call(m_hooks.eOffer);
    if (m_state.Kind == 3)
        call(m_hooks.eOrder);
    // The row and the bar move on even if no search page is wanted, so that both reach their end
    // in each complete run.
    setStatus(StatusRow::SearchPage, kExecuting);
    yieldAlways();
    StepProgress(86, 90);
    if (s.flag(QStringLiteral("SearchPage")) && m_hooks.SearchPage)
        m_hooks.SearchPage(*this, true);
    StepProgress(91, 100);
    setStatus(StatusRow::SearchPage, kCompleted);
}

void PublishRun::step27_Finish()
{
    // Done before the sync, so that what goes to the disk is the final shape of the output.
    removeEmptyfolder(*this);
    // One sync of the whole output (files are not synced one by one); the
    // run is not done until its files are on the disk. The products' marks
    // of this run are reset while the system writes out (a run that fails
    // resets them as well).
    QString why;
    // synced and why are written by the other thread. They may be read only after the join at the
    // end of the block below.
    bool synced = false;
    std::thread syncing([this, &why, &synced] {
        // A sync started while the pictures were being worked is finished here; without one, the
        // file system holding the output is synced in full.
        synced = m_outputSync ? m_outputSync->finish(&why) : zk::SyncFileSystem(m_state.OutputPath, &why);
    });
    // Joins even if the reset throws. A std::thread destroyed while still joinable would end the
    // whole program.
    struct Join {
        std::thread& t;
        ~Join() { t.join(); }
    };
    {
        Join join{syncing};
        ResetRunMarks();
    }
    // Throwing here makes the run fail at step 27 before the database is touched, so the
    // presentation goes on naming its earlier folder.
    if (!synced)
        throw zk::AppError(zk::RuntimeError::PathFileAccess, zk::kRuntimeSource,
                           QStringLiteral("Could not write %1 to disk: %2")
                               .arg(QDir::toNativeSeparators(m_state.OutputPath), why));
    StepProgress(81, 85);
    StepProgress(86, 100);
    m_view->setStatusLine(QStringLiteral("Your Project is created at ") + m_state.OutputPath);
    // The run is complete: from now on the presentation names this folder.
    zk::Transaction tx(m_db);
    // Created and the folder are stored in one transaction, so the presentation cannot be marked
    // as created while still naming another folder.
    m_db.execute(QStringLiteral("UPDATE Project SET Created = -1 WHERE IdProject = ?"), {m_state.RunProjectId});
    RecordPublishedFolder(m_db, m_state.RunProjectId, m_state.OutputFolder);
    tx.commit();
}

}  // namespace zk::publishing
