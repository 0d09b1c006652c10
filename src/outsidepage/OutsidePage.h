#pragma once
// Pages the program did not write itself (a product's detail page, a theme's
// files, a page a user opens) are shown by the web engine, whose renderer
// parses, lays out and paints in a process of its own, under the engine's
// sandbox: the window thread only puts on screen what the renderer painted,
// so no page can hold the window however much it costs to lay out.
//
// Every view of such pages is an OutsidePageView on the one profile of
// OutsideProfile():
// - off the record: no cookies, cache, storage or history on disk;
// - a page's scripts do not run (the program's own scripts, run in the
//   application's world, do), no plugins, no downloads, no pop-ups;
// - a page reaches only its own files: it is loaded from the program's own
//   address scheme, under a host of its own that no other page can guess,
//   whose handler hands the page itself (and no other page) the regular
//   files of its folder (no "..", no link out of it), the program folder's
//   support files it names (from within "jsfiles" and "bgimages" only), and
//   its data addresses; nothing by file:, no web address. The files are
//   looked up and read off the window thread;
// - a clicked link is not followed: the view says which one (linkClicked).
//
// The renderers are watched: one that crashes, takes more than 1.5 GiB, has
// not finished loading a page within 15 s, or does not answer within 5 s when
// its view asks it something (a new page, a print, a key or a click on the
// page) is ended; a view whose page it held shows a sentence in its place,
// keeps the page whole (keptPage, for Save and Send), and shows the next page
// it is given (a new page its renderer did not answer for shows in a new
// one). A renderer this program ends is ended for its view at once: the
// sentence shows, and the next page goes to a new page of the engine, without
// waiting for the engine to tell the end (its helper processes may be slow to
// reap the renderer). A renderer is ended only while it is still the one its view holds
// (its process id and start time are checked right before). At most two
// renderer processes serve all views together.
//
// A page is printed as the PDF document its renderer makes of it. While a
// renderer prints, nothing asks it for an answer (a key, a click, a script
// of a view it serves wait until it printed): a print has a bound of its own,
// past which the renderer is ended. A renderer's end while it prints (by that
// bound, the memory bound, a crash or a kill from outside) only fails the
// print, at once: the engine hands nothing over for it. No renderer is ended
// before it took up a print asked of it (the engine cannot lose it then), and
// a page the engine may still hand a document to is not deleted.
//
// Esc and the window's access keys reach the window while a page has the
// focus.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QPageLayout;
class QPageRanges;
class QStackedWidget;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace OutsidePage {

// The address scheme outside pages are loaded from.
inline constexpr const char* kScheme = "zkpage";

// Prepares the engine; called before the application object is made (the
// program's main does, and a global constructor of PageEngine.cpp does for any
// program that links the view): registers the scheme, bounds the renderer
// processes, and turns the engine's sandbox off where it cannot run (as
// root, or where the kernel refuses its namespaces). Idempotent.
void PrepareEngine();
// Starts the engine (its profile, its helper processes and a first renderer)
// before any view needs it: the program calls it while the login window waits
// for the password, so the first page of a run does not wait on the start.
// Idempotent; without it the engine starts with the first page a view is
// given.
void StartEngine();
// Why the engine runs without its sandbox ("" when it runs with it).
QString SandboxOffReason();

// The one profile of every outside page (made on first use, on the window
// thread, after the application object).
QWebEngineProfile* Profile();

// The renderer processes that hold a view's page now (their process ids).
QList<qint64> RendererPids();

// The pages their renderers are printing now (the print taken up, its PDF
// document not handed over yet).
int PagesPrinting();

// When the process `pid` started (clock ticks after boot; 0: no such process).
quint64 ProcessStartTime(qint64 pid);
// Whether `pid` is a renderer of this program's engine that started at
// `startTime` (not another process that got the id after it ended).
bool IsOwnRenderer(qint64 pid, quint64 startTime);

// The bounds a renderer is held to.
struct Limits {
    qint64 memoryBytes = 0;    // most resident memory of one renderer
    int loadMilliseconds = 0;  // most time a page may take to load
    int answerMilliseconds = 5'000;   // most time a renderer may take to answer its view
};
// 1.5 GiB, 15 s and 5 s.
Limits DefaultLimits();
Limits CurrentLimits();
void SetLimits(const Limits& limits);

// The sentences a view shows in place of a page.
QString CrashedSentence();
QString MemorySentence();
QString SlowSentence();
QString EndedSentence();
QString TooLargeSentence();
QString UnreadableSentence();
QString UnansweredSentence();
QString NoRendererSentence();

// Why a page was not printed (each ends the sentence the user is told).
QString NotShownToPrint();          // no page shows (it is loading, or a sentence is in its place)
QString PrintingAlready();          // the page is being printed already
QString UnansweredBeforePrint();    // its renderer did not answer before the print
QString EndedBeforePrint();         // its renderer ended (crashed, was killed) before the print
QString EndedWhilePrinting();       // its renderer ended (crashed, was killed) while it printed
QString MemoryWhilePrinting();      // its renderer passed the memory bound while it printed
QString SlowPrint();                // the print took longer than its bound

// What a page's text is.
enum class Kind { Html, Markdown, PlainText };
// The kind of a file by its name (".md": Markdown, ".txt": plain text, else HTML).
Kind KindOfFile(const QString& path);

// Writes the page file `path` off the window thread: `bytes` is called on a
// thread of its own and what it returns is written whole by the program's file
// writer. The writes given here run one after another, in the order given. A
// view asked to show `path` before they ended reads it once every write of it
// given before has ended. When `bytes` throws or the write fails, `failed` is
// called on the window thread with the error (rethrow it to report it).
void WritePageFileBehind(const QString& path, std::function<QByteArray()> bytes,
                         std::function<void(std::exception_ptr)> failed);
// True while a write of `path` given to WritePageFileBehind has not ended.
bool PageFileBeingWritten(const QString& path);
// The number of writes given to WritePageFileBehind so far (of every file): a
// reader's mark for awaitPageWrites.
quint64 PageWritesGiven();
// Waits until every write of `path` given before `mark` was taken
// (PageWritesGiven() then) has ended; writes given after are not waited for.
void awaitPageWrites(const QString& path, quint64 mark);

}  // namespace OutsidePage

// A view of outside pages. The window thread never waits on it: a page given
// to it shows when its renderer painted it (shown), or its sentence does
// (refused).
class OutsidePageView : public QWidget {
    Q_OBJECT
public:
    explicit OutsidePageView(QWidget* parent = nullptr);
    ~OutsidePageView() override;

    // Shows `page` (its text, of `kind`), whose own files are those of
    // `folder` (may be empty: the page reaches none). `name` is the page's
    // file name in that folder ("" for a page without one).
    void showPage(const QByteArray& page, const QString& folder, OutsidePage::Kind kind = OutsidePage::Kind::Html,
                  const QString& name = QString());
    // Shows the page in the file `path` (read within the page bound, a long
    // one off the window thread; a file that is not a regular file, or too
    // large, shows its sentence at once).
    void showFile(const QString& path);
    // Shows the picture `path` alone (its folder's other files are not reached).
    void showPicture(const QString& path);
    // Shows nothing.
    void clear();
    // A style sheet of the program's own laid over every page of this view
    // (after the page's own style sheets).
    void setUserStyleSheet(const QString& css);
    // Shows the page on show again (one in place of a sentence, too).
    void reload();

    // The page given last, kept whole, byte for byte as given (empty: none).
    QByteArray keptPage() const { return m_kept; }
    // The file the page came from ("" when given as text).
    QString keptFile() const { return m_file; }
    // The sentence shown in place of the page ("" while the page shows or loads).
    QString sentence() const { return m_sentence; }
    // Whether the page given last is still loading.
    bool isLoading() const { return m_loading; }
    // Whether the page given last has been shown.
    bool isShown() const { return m_shown; }

    // The engine's view and page, made on first use (for printing, and for reading the page's
    // document with toHtml or a script of the application's world).
    QWebEngineView* engineView() const;
    QWebEnginePage* page() const;
    // The renderer process of this view's page (0: none yet).
    qint64 rendererPid() const;
    // Whether the renderer that went last was ended for not answering within
    // the answer bound (false: it ended otherwise, or none went yet).
    bool rendererStoppedAnswering() const { return m_stoppedAnswering; }

    // Runs `script` in the program's own world of the page on show and hands
    // `done` its value (`answered` true). A renderer that does not answer
    // within the answer bound is ended, as for a key or a click; `done` then
    // gets `answered` false, as when the renderer ends meanwhile.
    void askPage(const QString& script, std::function<void(const QVariant& value, bool answered)> done);

    // The page on show as a PDF document of `layout`'s sheets (those of
    // `ranges`; all when empty), handed to `done` on the window thread, never
    // from within this call; on failure the document is empty and `failure`
    // says why (see NotShownToPrint and the rest). The renderer is asked
    // first (one that does not answer within the answer bound is ended, and
    // nothing prints). A print taking longer than `boundMilliseconds` ends
    // the renderer. The page prints on when the view is deleted meanwhile.
    void printToPdf(const QPageLayout& layout, const QPageRanges& ranges, int boundMilliseconds,
                    std::function<void(const QByteArray& pdf, const QString& failure)> done);

    // Ends the renderer of this view's page (when it is still the one the
    // view holds: its process id and start time are checked right before)
    // and says `sentence` in the page's place at once; the next page goes to
    // a new renderer. Not called from within a signal or a callback of the
    // engine (a queued call is).
    void endRenderer(const QString& sentence);

signals:
    // The page given last has been laid out and painted.
    void shown();
    // The page given last is not shown: `sentence` is in its place.
    void refused(const QString& sentence);
    // A link on the page was clicked (it is not followed).
    void linkClicked(const QUrl& url);

private:
    friend class OutsideWebPage;
    friend class RendererWatch;
    friend class PageKeys;
    friend class PrintDesk;
    // A renderer as this view knows it: its process id and when it started.
    struct Renderer {
        qint64 pid = 0;
        quint64 started = 0;
    };
    void load(const QByteArray& html, const QString& folder, const QString& name);
    void fileRead(const QString& path, bool read, const QByteArray& bytes);
    void showSentence(const QString& sentence);
    void loadFinished(bool ok);
    void rendererStarted(qint64 pid);
    void rendererEnded(int status);
    // Puts a new page of the engine in the place of the one whose renderer
    // is about to be ended (`unanswered`: for not answering within the
    // answer bound), and lets that one go.
    void renewPage(bool unanswered = false);
    // The renderer of this view's page was ended by this program: `sentence`
    // takes the page's place ("" : the page being loaded shows again in a
    // new renderer, once; then the sentence of a renderer that did not answer).
    void rendererGone(const QString& sentence);
    void makePage();
    // Asks the renderer for an answer; `then` is called with whether it came
    // (false: the renderer was ended, or ended).
    void askRenderer(std::function<void(bool)> then = {});
    void rendererAnswered(bool answered);
    void notAnswered();
    // The renderer of this view's page printed what it owed: an ask held
    // back meanwhile is made now.
    void printsEnded();
    void forgetEntry();
    void ensureEngine();
    void applyUserStyleSheet();

    QStackedWidget* m_stack = nullptr;
    QWebEngineView* m_view = nullptr;
    QLabel* m_sentenceLabel = nullptr;
    class OutsideWebPage* m_page = nullptr;
    class QTimer* m_loadTimer = nullptr;
    class QTimer* m_answerTimer = nullptr;   // runs while an answer of the renderer is due
    Renderer m_renderer;     // the renderer of this view's page now
    Renderer m_asked;        // the renderer an answer is due from
    quint64 m_askSerial = 0;
    QList<std::function<void(bool)>> m_whenAnswered;
    bool m_askHeld = false;     // an ask waits until the renderer printed
    bool m_noRenderer = false;  // the engine could not start a renderer for this view's page
    bool m_stoppedAnswering = false;   // the renderer that went last was ended for not answering
    int m_inPageSignal = 0;     // > 0 while a handler of a signal of the engine's page runs

    QByteArray m_kept;
    QString m_file;
    QString m_sentence;
    QString m_site;          // the site of this view's pages (the end of each page's host)
    QString m_host;          // the host the page on show was loaded from
    QByteArray m_html;       // what the page on show was loaded as
    QString m_folder;
    QString m_name;
    QString m_userCss;
    quint64 m_markdownSerial = 0;
    bool m_loading = false;
    bool m_shown = false;
    int m_reshown = 0;       // times the page on show was shown again after another page ended its renderer
    Renderer m_heldBefore;   // the renderer at the time the page on show was asked for (it held the page before)
};
