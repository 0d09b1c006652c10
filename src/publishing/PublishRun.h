#pragma once
// The publishing run: writes one presentation project (kinds 1 to 6) into its
// output folder as static pages, step by step. Headless: the window
// (FrmProgress) only shows what the run reports through RunView and passes
// Stop; tests drive the run without any window.
//
//     PublishRun run(DbConnection, &view);
//     run.state().RunProjectId = CurrentProjectId;
//     run.setOutputFolder(folder);
//     run.PublishPresentation();   // true when the run completed
//
// The run builds into the folder it is handed, never into the one the
// presentation's row names: the row is given the new folder only when the
// run completes, so that no run that ends short of it (Stop, a refusal, a
// failure, the program killed) leaves the presentation naming an unfinished
// folder.
//
// Yielding: the run calls yieldNow() often; it hands control to the window
// system whenever 20 ms have passed since the last time (and at the points
// where the run always yields), so the window stays live and Stop is seen.
#include "publishing/Pictures.h"
#include "publishing/PublishingHooks.h"
#include "publishing/RunState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace zk { class Connection; class OutputSync; class WriteFailureWatch; }

namespace zk::publishing {

class PictureWorkAhead;
class EarlyPictures;

// Rows of the status grid, top to bottom.
enum class StatusRow {
    Validating,        // "Validating Catalog Contents"
    NavigationMenu,    // "Navigation Menu Creation"
    FullSizeGraphics,  // "Processing Full Sized Graphics"
    Thumbnails,        // "Thumbnail Creation"
    ViewPages,         // "Catalog View Pages Creation"
    DetailPages,       // "Catalog Product Detail Page Creation"
    SlideShow,         // "Slide Show  Creation"
    SearchPage,        // "Search Page Creation"
};
QString StatusRowCaption(StatusRow row);

// How a run ended.
enum class RunEnd {
    NotRun,
    Completed,         // all 27 steps
    Stopped,           // at a Stop test
    Refused,           // No at the missing-files question
    NoProjectRow,      // the project row is missing
    NoUsablePicture,   // no product left to publish; the output folder is removed
    Failed,            // an error in a step
};

// What the run shows. The window implements it; tests record it.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void setStatusCell(StatusRow, const QString&) {}
    virtual void setCountCell(StatusRow, const QString&) {}
    // Progress in tenths of a percent (0..1000).
    virtual void setProgress(int) {}
    virtual void setStatusLine(const QString&) {}
    // Hands control to the window system once (DoEvents).
    virtual void processEvents();
};

// Stores `folder` as the presentation's output folder (Project.Path and
// CustomCD.PPath, one transaction): done by a run once it is complete.
void RecordPublishedFolder(zk::Connection& db, const QString& projectId, const QString& folder);

class PublishRun {
public:
    explicit PublishRun(zk::Connection& db, RunView* view = nullptr);
    ~PublishRun();
    PublishRun(const PublishRun&) = delete;
    PublishRun& operator=(const PublishRun&) = delete;

    RunState& state() { return m_state; }
    const RunState& state() const { return m_state; }
    zk::Connection& db() { return m_db; }
    PublishingHooks& hooks() { return m_hooks; }
    RunView& view() { return *m_view; }

    // Runs the whole publication once. True when it completed.
    bool PublishPresentation();
    RunEnd end() const { return m_end; }
    // The step that failed (for a Failed end) and the error text.
    int failedStep() const { return m_failedStep; }
    QString failure() const { return m_failure; }

    // Stop (also Esc, Exit and the close box while the run goes).
    void requestStop() { m_state.StopRequested = true; }
    // The output folder the run builds into (PublishOutputFolder unless set).
    void setOutputFolder(const QString& folder) { m_state.OutputFolder = folder; }

    // ---- Services for the builders ------------------------------------------
    // While the pictures are worked beside the pages, a row reads Completed
    // only once they are all made (the validation's row excepted): the pages
    // of a row show them.
    void setStatus(StatusRow row, const QString& text);
    void setCount(StatusRow row, const QString& text) { m_view->setCountCell(row, text); }
    // Moves the bar from `from` to `to` percent (yields once first). While
    // the pictures are worked beside the pages the bar goes no further than
    // the share of their work done, so that it stands where the run is.
    void StepProgress(int from, int to);
    // Yields when 20 ms have passed since the last yield.
    void yieldNow();
    // Yields now, whatever the time.
    void yieldAlways();
    // Number of worker threads for the picture work (0 = the pool's own choice).
    void setPictureThreads(int n) { m_pictureThreads = n; }
    int pictureThreads() const { return m_pictureThreads; }

    // The data root (parent of the data folder, holding Template) and the
    // program folder (holding jsfiles); taken from the shared state unless set.
    void setDataRoot(const QString& path) { m_dataRoot = path; }
    void setProgramFolder(const QString& path) { m_programFolder = path; }
    QString dataRoot() const;
    QString programFolder() const;
    QString dataFolder() const;         // the data folder (pictures), DataFolderPath unless set
    void setDataFolder(const QString& path)
    {
        m_dataFolder = path;
        m_ownPicturePaths.clear();   // (found in another folder)
        m_specialThumbPaths.clear();
    }
    QString themeFolder() const;        // dataRoot/Template/<theme>, "" when the name is not plain
    QString supportFolder() const;      // programFolder/jsfiles
    QString productPagePath() const;    // OutputPath/product_page

    // A product's own picture (data folder/PictFileName) and special thumbnail
    // (data folder/Th_Images/Th_Additional/AdditionalThumbPath); "" when the
    // stored name is empty or not a plain file name (then logged once).
    QString ownPicturePath(const QString& pictFileName);
    QString specialThumbPath(const QString& additionalThumbPath);
    // Both are found once per run (a name is looked up case-insensitively
    // in the data folder). A step that wrote pictures (below the output
    // folder) says so: they are found again where the two folders overlap.
    void picturesWritten();

    // A picture's size, measured once per run (header only where possible),
    // and the file it was measured from: the picture steps measure a file
    // again that is no longer that one.
    struct Measured {
        bool ok = false;
        int width = 0;
        int height = 0;
        PictureFileStamp stamp;
        // Not ok because no picture worker read the file (no verdict on it;
        // not kept: asked again the next time).
        bool unanswered = false;
        // Not ok because its reading met a limit (the picture costs too much
        // here, now): no verdict on it; logged when it is measured.
        bool tooCostly = false;
        // Not ok because the file could not be read here (this user may not
        // open it, a read of it failed, ...): no verdict on it either; logged
        // with the cause when it is measured.
        bool notRead = false;
        QString notReadReason;
    };
    Measured measurePicture(const QString& path);
    // Whether the picture workers' verdicts may be acted on in this run: they
    // read the program's own sound picture (asked until they do, once a run
    // when they do). False, with `reason` set, when they do not.
    bool pictureVerdictsHold(QString* reason);
    bool isLoadable(const QString& path) { return !path.isEmpty() && measurePicture(path).ok; }

    // Reads the headers of many pictures at once on the picture-work pool, so
    // that the measurePicture and decodeEstimate calls that follow find them
    // measured.
    void measureAhead(const QStringList& paths);
    // The most memory the work on a picture holds at once (the picture-work
    // pool's estimate, from its header), read once per run.
    qint64 decodeEstimate(const QString& path);

    // While the run builds its pages beside its picture work (the normal
    // way), the work in progress; null while the run works one step after
    // the other. Tests may switch the overlap off.
    PictureWorkAhead* pictureWorkAhead() { return m_ahead.get(); }
    // Once the headers are read (the pictures beside the pages): the first
    // of `ownPictures` (in the picture step's order) that it will fit into
    // the detail box are begun on the pool, so that the pool works while the
    // steps before the picture step run. Null until then, and after the
    // pictures.
    void startEarlyPictures(const QStringList& ownPictures);
    // How many pictures startEarlyPictures starts at most.
    int earlyPictureCount() const;
    EarlyPictures* earlyPictures() { return m_early.get(); }
    void setPicturesBesidePages(bool on) { m_picturesBesidePages = on; }
    // A picture file the work in progress will write (it counts as there).
    void foreseeFile(const QString& path) { m_foreseenFiles.insert(path); }
    // A file the picture steps may write: it stays when a Stop cuts their
    // work short and the pages built ahead of them are taken away.
    void notePictureFile(const QString& path);
    // Worker threads: the log line of a picture that failed where the run
    // foresaw it made. Logged when the run ends without working the
    // pictures again (a Stop); a run that works them again logs its own.
    void noteUnforeseenFailure(const QString& logLine);
    // While the steps run again after pictures came out other than foreseen:
    // whether `path` is a picture file the first pass wrote whole and that is
    // still there. The picture steps keep it rather than write it again (a
    // full disk would refuse the second copy of a picture it already holds),
    // so each picture is counted, and logged, as it stands at the end. False
    // at any other time. Any thread.
    bool keepsPictureWrittenBefore(const QString& path);
    // Whether a picture the run writes is there (or foreseen to be).
    bool pictureFileExists(const QString& path) const;

    // Thumbnails the full-size step made from the pictures it decoded anyway
    // (each source is decoded once): the thumbnail step of the same size and
    // folder takes each product's outcome from here instead of decoding again.
    struct PreparedThumbnails {
        int size = 0;
        QString folder;
        QHash<QString, bool> written;   // product id -> the thumbnail was written
        QHash<QString, QString> writeFailures;   // product id -> why it could not be written
        // Beside the pages: product id -> set once the job has written it.
        QHash<QString, std::shared_ptr<std::atomic<bool>>> onDisk;
    };
    PreparedThumbnails& preparedThumbnails() { return m_preparedThumbs; }

    // ---- The 27 steps (public so tests can drive single steps) --------------
    void step01_FormatsAndStyles();
    void step02_CompanyName();
    void step03_GatewayPicks();
    bool step04_ReadSettings();
    void step05_SingleListing();
    void step06_CurrencyTranslationInclusion();
    bool step07_Validate();
    void step08_Rules();
    bool step09_ProjectRow();
    void step10_Captions();
    void step11_OutputAndTheme();
    bool step12_SupportFiles();
    void step13_SlideShowQuestion();
    void step14_PageFolders();
    void step15_ThemeForms();
    void step16_CdFiles();
    void step17_HeaderCartBodyFooter();
    bool step18_FullSizeGraphics();
    bool step19_Thumbnails();
    bool step20_PictureCheck();
    void step21_Scripts();
    bool step22_Listings();
    void step23_GatewayPage();
    void step24_ListingsDone();
    bool step25_LastStopTest();
    void step26_DetailsAndExtras();
    void step27_Finish();

    // The body tag of detail, close-out and slide-show pages (also copies the
    // background picture); part of step 17.
    void BuildBodyTag();
    // Resets the Flag marks and per-run columns of the project's products.
    void ResetRunMarks();

private:
    bool stopTest();                      // true when the run must end (Stop requested)
    template <class F> bool runStep(int number, F&& body);
    bool runStepsFrom18To26();
    bool runPicturesBesidePages();
    // Shows the bar at `tenths`, or as far as the picture work allows.
    void showProgress(int tenths);
    // Waits for the work in progress, yielding; with `stopCancels` a Stop
    // while it is worked leaves the jobs not yet started out.
    struct PictureWait {
        bool asForeseen = true;   // every job ran and came out as foreseen
        bool stopped = false;     // a Stop came while the pictures were worked
        QStringList unmade;       // the products whose pictures it left unmade, as the log names them
    };
    PictureWait waitForPictures(bool stopCancels);
    // The rows from the full-size step on, blank again (status and count).
    void clearRowsFromPictures();
    // After a Stop that left pictures unmade: what the run wrote beside
    // them (`written`), but for the pictures themselves, is removed (each
    // file logged) and the rows of the steps after the pictures are blank
    // again, as when the run stops after its picture steps.
    void removeWorkBuiltOnPictures(const QSet<QString>& written);
    // Appends the lines noteUnforeseenFailure took to the log.
    void logUnforeseenFailures();
    // After a failed step: no row of that step or a later one stays Completed.
    void showFailedRows();

    zk::Connection& m_db;
    RunView m_defaultView;
    RunView* m_view;
    PublishingHooks m_hooks;              // copy of Hooks() taken when the run is made
    RunState m_state;
    RunEnd m_end = RunEnd::NotRun;
    int m_failedStep = 0;
    QString m_failure;
    zk::WriteFailureWatch* m_writeWatch = nullptr;   // failed writes of the run in progress
    QElapsedTimer m_sinceYield;
    int m_pictureThreads = 0;
    bool m_slideShowQuestionAsked = false;
    bool m_projectWasCreated = false;
    QString m_dataRoot;
    QString m_dataFolder;
    QHash<QString, Measured> m_measured;
    bool m_verdictsHold = false;
    QHash<QString, qint64> m_decodeBytes;
    QString m_rowStatus[8];                  // what each status cell shows
    int m_progressAsked = 0;                 // where the steps put the bar (tenths of a percent)
    int m_progressShown = 0;                 // where the bar stands
    PreparedThumbnails m_preparedThumbs;
    bool m_picturesBesidePages = true;
    std::unique_ptr<EarlyPictures> m_early;     // (its takers, the work ahead, end first)
    std::unique_ptr<PictureWorkAhead> m_ahead;
    QSet<QString> m_foreseenFiles;
    QSet<QString> m_pictureFiles;   // (cleaned paths)
    QSet<QString> m_picturesWrittenBefore;   // (cleaned paths; not changed while the steps run again)
    QSet<QString> m_picturesKept;            // guarded by m_keptMutex
    std::mutex m_keptMutex;
    std::mutex m_unforeseenMutex;
    QStringList m_unforeseenFailures;   // guarded by m_unforeseenMutex
    QList<StatusRow> m_rowsCompleteWhenDone;   // Completed once the pictures are all made
    std::unique_ptr<zk::OutputSync> m_outputSync;   // begun while the last pictures are worked
    QSet<QString> m_loggedNames;
    QHash<QString, QString> m_ownPicturePaths, m_specialThumbPaths;   // stored name -> path found
    QString m_programFolder;
};

}  // namespace zk::publishing
