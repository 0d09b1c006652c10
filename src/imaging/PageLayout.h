#pragma once
// Pages from outside laid out by a worker process before a view lays them out.
//
// Qt's text layout spends on a page what its structure asks, not what its
// characters do: a few kilobytes of nested tables overflow the stack of the
// thread that lays them out, a thousand of them or a paragraph of many
// inline pictures keep it busy for minutes. So a page the program did not
// write itself reaches a view only after the page worker (the helper program
// `ZomeleKaltoPages` beside the main programs) has laid it out offscreen at
// the view's width, with the view's font and style sheet, on a thread with a
// smaller stack than the program's window thread, within a memory limit, a
// CPU-time limit per page and a wall-clock limit. A page that passes a limit,
// crashes the worker or stalls it is refused with a sentence; the worker is
// ended and replaced. The character bound of PageFitsView is asked first (a
// quick refusal, no worker needed).
//
// The window thread never waits on a worker: Check answers later, on the
// receiver's thread, and ShowOutsidePage shows a short placeholder at once
// and the page (or the sentence) when the answer comes. Where the answer is
// needed before the user can go on, CheckAndWait keeps the window responsive
// with a progress dialog and Stop.
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextOption>

#include <functional>

#include <sys/types.h>

class QTextEdit;
class QWidget;

namespace PageLayout {

// The helper program's file name, beside the main programs.
inline constexpr const char* kProgramName = "ZomeleKaltoPages";

// What a view lays a page out with.
struct ViewSettings {
    int width = 800;                    // the text width, in pixels
    QString font;                       // QFont::toString() of the default font ("": the application's)
    QString styleSheet;                 // the document's default style sheet
    int wrapMode = int(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal margin = 4;                   // the document margin
};
// The settings a view lays its page out with now.
ViewSettings SettingsOf(const QTextEdit* view);

struct Limits {
    qint64 memoryBytes = 0;     // most memory a worker's data may take
    int cpuSeconds = 0;         // most CPU time one page may take
    int wallMilliseconds = 0;   // most time the program waits for one answer
};
// 1 GiB, 5 s of CPU time per page, an answer within 15 s.
Limits DefaultLimits();
Limits CurrentLimits();
// The limits workers are started with from now on (workers running keep
// theirs until they are replaced); answers kept are forgotten.
void SetLimits(const Limits& limits);

struct Answer {
    bool fits = false;
    QString reason;   // why not, in a sentence
};

// Whether a view with `settings` lays `page` out (`plain`: a plain text),
// answered by calling `done` on `receiver`'s thread (queued, never from
// within Check). The answer is dropped, and the page not laid out, when
// `receiver` is destroyed first. Check is called on `receiver`'s thread.
// An answer for the same page and settings is kept for the next ask.
void Check(const QString& page, bool plain, const ViewSettings& settings, QObject* receiver,
           std::function<void(const Answer&)> done);

// The same, waited for in a local event loop: after a moment a progress
// dialog over `parent` shows with Stop. False, with `answer` left as a
// refusal, when the user stopped.
bool CheckAndWait(const QString& page, bool plain, const ViewSettings& settings, QWidget* parent, Answer& answer);

// What a view shows while its page is laid out by the worker.
QString PlaceholderText();

// Shows `page` (`plain`: a plain text) from outside in `view`: the
// placeholder at once, then the page, or the sentence that says why it is
// not shown, when the worker answers. A page given to the view meanwhile
// (another ShowOutsidePage, any change of its text, or ForgetPendingPage)
// drops the answer. `shown`,
// when given, is called on the view's thread just after the view got the page
// or the sentence (with the answer), never when the answer is dropped.
void ShowOutsidePage(QTextEdit* view, const QString& page, bool plain = false,
                     std::function<void(const Answer&)> shown = {});
// What ShowOutsidePage does, with `show` in place of showing the page or the
// sentence: for a view that shows a page its own way (a browser's address).
void ShowWhenLaidOut(QTextEdit* view, const QString& page, bool plain, std::function<void(const Answer&)> show);
// The view is given a page of the program's own: a page still being laid out
// for it is not shown.
void ForgetPendingPage(QTextEdit* view);
// Whether the view waits for the worker's answer for a page.
bool PagePending(const QTextEdit* view);

// The path of the helper program: $ZOMELEKALTO_PAGE_WORKER when set, else
// beside the running program.
QString ProgramPath();

// The workers alive now (their process ids), for tests and measures.
QList<pid_t> Pids();

// The serving loop of the helper program: argv[1] "--serve", the socket's
// descriptor, the memory limit in bytes and the CPU limit in seconds.
int Serve(int argc, char** argv);

}  // namespace PageLayout
