// A page that names a great many files its folder does not have: a page of
// 0.9 MB naming 20,000 missing pictures, its folder holding 3,000 files,
// shown in the view of pages from outside; then a small page of the same
// folder (the next page). Side by side in the same run, as the baseline, a
// page of the same size that names no file.
//
// Per page: the time from asking the view for it until it was shown or its
// sentence came (the view's load bound is 15 s), and the window thread's
// longest stretch meanwhile (less the time it waited for a core: the
// machine's load). Over the whole run: the most descriptors the program held
// open at once, and of them the most that were deleted shared-memory files,
// counted by a thread of its own every 20 ms. Three rounds, the order of the
// page and its baseline alternating; last line: the page's median time, with
// the worst stretch, the peak of descriptors and the next page's time.
//
// With --unbounded, the load bound is lifted instead, and the page is shown
// naming 2,500, 5,000, 10,000 and 20,000 missing pictures, and then as many
// pictures that the page itself marks broken (an empty data address: no
// request): how long the engine itself takes until the page has loaded, and
// the CPU time its renderer spent; last line: the time at 20,000.
#include "outsidepage/OutsidePage.h"

#include "Pairs.h"
#include "WindowGap.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

constexpr int kFolderFiles = 3000;
constexpr int kMissing = 20000;
constexpr qsizetype kPageBytes = 900 * 1024;
constexpr int kRounds = 3;
constexpr int kGiveUpMs = 120'000;

// The descriptors the program holds open, and how many of them are deleted
// shared-memory files; the peaks of both since the start.
class DescriptorWatch {
public:
    DescriptorWatch()
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                count();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~DescriptorWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    int peak() const { return m_peak; }
    int peakShared() const { return m_peakShared; }

private:
    void count()
    {
        DIR* dir = ::opendir("/proc/self/fd");
        if (!dir)
            return;
        int all = 0, shared = 0;
        char target[512];
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            ++all;
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = 0;
            const std::string t(target);
            if (t.find("(deleted)") != std::string::npos
                && (t.find("/dev/shm") != std::string::npos || t.find("memfd:") != std::string::npos
                    || t.find("shmem") != std::string::npos))
                ++shared;
        }
        ::closedir(dir);
        m_peak = std::max(m_peak.load(), all);
        m_peakShared = std::max(m_peakShared.load(), shared);
    }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_peak{0};
    std::atomic<int> m_peakShared{0};
};

QByteArray Filler(qsizetype bytes)
{
    QByteArray text;
    int n = 0;
    while (text.size() < bytes)
        text += "<p>Paragraph " + QByteArray::number(++n)
                + ": oiled teak, folds flat for the winter, carries two adults.</p>\n";
    return text;
}

// The page naming `count` pictures its folder does not have (or, `broken`,
// as many pictures of an empty data address, which fail without a request).
QByteArray MissingPicturesPage(int count = kMissing, bool broken = false)
{
    QByteArray body;
    for (int n = 0; n < count; ++n)
        body += broken ? QByteArray("<img src=\"data:,\" width=\"4\" height=\"4\">")
                       : "<img src=\"missing" + QByteArray::number(n) + ".jpg\" width=\"4\" height=\"4\">";
    return "<html><head><meta charset=\"utf-8\"></head><body>" + body
           + Filler(kPageBytes - body.size() - 64) + "</body></html>";
}

QByteArray PlainPage()
{
    return "<html><head><meta charset=\"utf-8\"></head><body>" + Filler(kPageBytes - 64) + "</body></html>";
}

QByteArray NextPage()
{
    return "<html><body><h2>Garden chair</h2><img src=\"pic17.png\"><p>Oiled teak.</p></body></html>";
}

// The CPU time the calling thread has used, in seconds.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Sample {
    double seconds = 0;
    double windowCpu = 0;   // the window thread's CPU time meanwhile, s
    qint64 heldMs = 0;
    bool shown = false;
    QString sentence;
};

// Runs the event loop, as the program's window does, until `view` answered
// (or the give-up time), or for `ms` when no view is given.
void RunLoop(OutsidePageView* view, int ms)
{
    QEventLoop loop;
    if (view) {
        QObject::connect(view, &OutsidePageView::shown, &loop, &QEventLoop::quit);
        QObject::connect(view, &OutsidePageView::refused, &loop, &QEventLoop::quit);
    }
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Sample Show(OutsidePageView& view, const QByteArray& page, const QString& folder)
{
    Sample s;
    WindowGap gap;
    QElapsedTimer clock;
    const double cpu = ThreadCpuSeconds();
    clock.start();
    view.showPage(page, folder, OutsidePage::Kind::Html, QStringLiteral("productdetailinfo.html"));
    if (view.isLoading())
        RunLoop(&view, kGiveUpMs);
    s.seconds = clock.nsecsElapsed() / 1e9;
    s.shown = view.isShown();
    s.sentence = view.sentence();
    // The stretch runs on a little after the answer (what the page left to do).
    RunLoop(nullptr, 300);
    s.heldMs = gap.longestHeld();
    s.windowCpu = ThreadCpuSeconds() - cpu;
    return s;
}

// The CPU time the process `pid` has used, in seconds (0: gone).
double ProcessCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(rest.value(11).toLongLong() + rest.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The load bound lifted: how long the engine takes over the page by the
// number of missing pictures it names.
int Unbounded(OutsidePageView& view, const QString& folder)
{
    OutsidePage::Limits limits = OutsidePage::DefaultLimits();
    limits.loadMilliseconds = 600'000;
    OutsidePage::SetLimits(limits);
    double at20000 = 0, brokenAt20000 = 0, rendererAt20000 = 0;
    for (const bool broken : {false, true}) {
        for (const int count : {2500, 5000, 10000, 20000}) {
            Show(view, "<html><body>start</body></html>", folder);
            const qint64 pid = view.rendererPid();
            const double cpu = ProcessCpuSeconds(pid);
            const Sample s = Show(view, MissingPicturesPage(count, broken), folder);
            const double rendererCpu = view.rendererPid() == pid ? ProcessCpuSeconds(pid) - cpu : -1;
            std::printf("%5d %s: %.2f s (%s), renderer's CPU %.2f s, window thread's CPU %.2f s, held %lld ms\n", count,
                        broken ? "pictures of an empty data address" : "missing pictures", s.seconds,
                        s.shown ? "shown" : qPrintable(s.sentence), rendererCpu, s.windowCpu,
                        static_cast<long long>(s.heldMs));
            std::fflush(stdout);
            if (count == 20000) {
                (broken ? brokenAt20000 : at20000) = s.seconds;
                if (!broken)
                    rendererAt20000 = rendererCpu;
            }
        }
    }
    std::printf("%.2f s the engine took to load the page naming 20000 missing pictures, load bound lifted (renderer's "
                "CPU %.2f s; the same page with 20000 pictures that fail without a request %.2f s; view's bound 15 s)\n",
                at20000, rendererAt20000, brokenAt20000);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    OutsidePage::PrepareEngine();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString folder = dir.path();
    QByteArray png;
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(QDir(folder).filePath(QStringLiteral("pic0.png")));
        QFile f(QDir(folder).filePath(QStringLiteral("pic0.png")));
        f.open(QIODevice::ReadOnly);
        png = f.readAll();
    }
    for (int n = 1; n < kFolderFiles; ++n) {
        QFile f(QDir(folder).filePath(QStringLiteral("pic%1.png").arg(n)));
        if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size())
            return 1;
    }
    const QByteArray missing = MissingPicturesPage();
    const QByteArray plain = PlainPage();
    const QByteArray next = NextPage();

    DescriptorWatch descriptors;
    OutsidePageView view;
    view.resize(800, 600);
    view.show();
    Show(view, "<html><body>start</body></html>", folder);   // the engine starts its renderer
    if (app.arguments().contains(QStringLiteral("--unbounded")))
        return Unbounded(view, folder);

    std::vector<double> pageTimes, plainTimes, nextTimes;
    qint64 worstHeld = 0;
    int notShown = 0;
    for (int round = 0; round < kRounds; ++round) {
        Sample page, base;
        if (round % 2 == 0) {
            page = Show(view, missing, folder);
            const Sample after = Show(view, next, folder);
            base = Show(view, plain, folder);
            nextTimes.push_back(after.seconds);
            worstHeld = std::max(worstHeld, after.heldMs);
            notShown += after.shown ? 0 : 1;
        } else {
            base = Show(view, plain, folder);
            page = Show(view, missing, folder);
            const Sample after = Show(view, next, folder);
            nextTimes.push_back(after.seconds);
            worstHeld = std::max(worstHeld, after.heldMs);
            notShown += after.shown ? 0 : 1;
        }
        std::printf("round %d: page %.2f s (%s, held %lld ms, window thread's CPU %.2f s), baseline %.2f s (held %lld ms), next page %.2f s\n",
                    round + 1, page.seconds, page.shown ? "shown" : qPrintable(page.sentence),
                    static_cast<long long>(page.heldMs), page.windowCpu, base.seconds, static_cast<long long>(base.heldMs),
                    nextTimes.back());
        std::fflush(stdout);
        pageTimes.push_back(page.seconds);
        plainTimes.push_back(base.seconds);
        worstHeld = std::max({worstHeld, page.heldMs, base.heldMs});
        notShown += (page.shown ? 0 : 1) + (base.shown ? 0 : 1);
    }
    const double pageMedian = bench::median(pageTimes);
    const double plainMedian = bench::median(plainTimes);
    std::printf("pages not shown (their sentence came): %d of %d\n", notShown, 3 * kRounds);
    std::printf("descriptors: peak %d open, of them peak %d deleted shared-memory files\n", descriptors.peak(),
                descriptors.peakShared());
    std::printf("%.2f s the page naming %d missing pictures answered, median (worst %.2f s; baseline page of the same "
                "size naming no file %.2f s; next page median %.2f s, worst %.2f s; window's longest stretch %lld ms; "
                "peak %d descriptors; target <= 16 s, stretch < 250 ms)\n",
                pageMedian, kMissing, *std::max_element(pageTimes.begin(), pageTimes.end()), plainMedian,
                bench::median(nextTimes), *std::max_element(nextTimes.begin(), nextTimes.end()),
                static_cast<long long>(worstHeld), descriptors.peak());
    return 0;
}
