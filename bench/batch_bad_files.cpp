// Sound thumbnails among bad files: a page of 200 stored thumbnails decoded
// as the thumbnail pane asks for them (shares of the page on the windows'
// picture threads, several files to an exchange with a worker, files that
// misbehaved before in a share of their own once the others are done), with
// 0, 1, 13 and 32 of them bad files of each kind: files on which the worker
// crashes, aborts, spins to the CPU limit, stalls past the wall-clock limit
// or runs past the memory limit (the suite's picture worker, which the
// benchmark runs, does so for files that ask it to). The figure is the time
// until every sound thumbnail of the page is in, side by side with the same
// page without the bad files; each page is asked twice, first when its bad
// files are new to the program, then again.
//
// Then the same with 32 bad files of each kind on a machine kept busy by
// busy loops of the benchmark's own, one for each core (a load of 8 on 8
// cores), once with the workers forked from the starter and once with each
// worker started from nothing, kind by kind in turn; and what a worker's
// start costs in CPU time each way.
//
// The limits are short so that the runs end in reasonable time: 1 s of CPU
// time, 4 s of wall-clock time and 256 MB for a worker (the program's
// defaults are 60 s, 300 s and 1.5 GiB). The wall-clock limit counts a new
// worker's start, which takes over a second when eight start at once on a
// busy machine: a shorter one would refuse sound files. Last line: the
// largest delay over the sound-only time of the first asks on the busy
// machine, with the starter and without.
//
// Arguments (for a look at one case): kinds to run, only on the busy machine.
#include "imaging/PictureWorkers.h"

#include "Pairs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/types.h>

namespace {

constexpr int kPage = 200;

QByteArray Thumbnail(int n)
{
    QImage img(105, 79, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(n * 37 % 360, 140, 230));
    QPainter p(&img);
    p.setBrush(QColor::fromHsv(n * 71 % 360, 180, 250));
    p.drawEllipse(18, 10, 68, 54);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 100);
    return bytes;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Asks for the page as the thumbnail pane does; the seconds until every file
// of `sound` is in (the bad files may still be asked for then: the run ends
// when they are in too).
double AskPage(const QStringList& page, const QSet<QString>& sound)
{
    PictureWorkers::Request request;
    request.op = PictureWorkers::Op::Decode;
    request.targets = {QSize()};
    QStringList first, last;
    for (const QString& path : page)
        (PictureWorkers::MisbehavedBefore(path) ? last : first).append(path);
    QThreadPool* threads = PictureWorkers::WindowThreads();
    const qsizetype shares = qMax(1, 2 * threads->maxThreadCount());
    const qsizetype per = qBound(qsizetype(1), (first.size() + shares - 1) / shares, qsizetype(PictureWorkers::kBatchFiles));
    std::vector<QStringList> split;
    for (qsizetype from = 0; from < first.size(); from += per)
        split.push_back(first.mid(from, per));

    std::mutex mutex;
    std::condition_variable arrived;
    int soundIn = 0, allIn = 0, soundShown = 0;
    std::map<quint32, int> failures;
    double soundTime = 0;
    QElapsedTimer clock;
    clock.start();
    const std::function<void(const QStringList&)> decode = [&](const QStringList& share) {
        const PictureWorkers::ScopedPoolTask task(threads);
        QList<PictureWorkers::Answer> answers;
        QList<bool> answered;
        PictureWorkers::CallTogether(request, share, answers, answered, [&](qsizetype i) {
            const bool shown = answered.at(i) && answers.at(i).ok && !answers.at(i).images.isEmpty();
            std::lock_guard lock(mutex);
            ++allIn;
            if (sound.contains(share.at(i))) {
                soundShown += shown ? 1 : 0;
                if (!shown)
                    ++failures[answers.at(i).failure];
                if (++soundIn == sound.size())
                    soundTime = clock.nsecsElapsed() / 1e9;
            }
            arrived.notify_all();
        });
    };
    // (the share of the files that misbehaved before once the others are done)
    std::atomic<qsizetype> soundLeft{qsizetype(split.size())};
    const auto startLast = [&] {
        if (!last.isEmpty())
            threads->start([&] { decode(last); });
    };
    if (split.empty())
        startLast();
    for (const QStringList& share : split)
        threads->start([&, share] {
            decode(share);
            if (soundLeft.fetch_sub(1) == 1)
                startLast();
        });
    {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return allIn == page.size(); });
    }
    threads->waitForDone();   // (the shares' threads use what is here)
    if (soundShown != sound.size()) {
        QString why;
        for (const auto& [failure, count] : failures)
            why += QStringLiteral(" %1 failure %2,").arg(count).arg(failure);
        std::fprintf(stderr, "only %d of %d sound thumbnails shown (%s)\n", soundShown, int(sound.size()), qPrintable(why));
    }
    return soundTime;
}

// CPU time the threads of the process `pid` have had so far, in
// milliseconds, as the scheduler counts it; -1 when not known.
double CpuMs(pid_t pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    double ns = 0;
    for (const QString& t : threads) {
        QFile f(tasks + QLatin1Char('/') + t + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// Busy loops, one on each of `count` threads, while it lives.
class Load {
public:
    explicit Load(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 100000; ++k)
                        asm volatile("" ::: "memory");
                }
            });
    }
    ~Load()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

void SetStarter(bool on)
{
    if (on)
        qunsetenv("ZOMELEKALTO_PICTURE_WORKER_NO_STARTER");
    else
        qputenv("ZOMELEKALTO_PICTURE_WORKER_NO_STARTER", "1");
    PictureWorkers::EndIdleWorkers();
}

// The median CPU time of a new worker until it answered one thumbnail's
// size, and of the starter for it (0 without one), in milliseconds.
std::pair<double, double> StartCost(const QByteArray& thumbnail)
{
    std::vector<double> worker, starter;
    PictureWorkers::Request request;
    request.op = PictureWorkers::Op::HeaderBytes;   // (bytes: no answer is kept for them)
    // (The starter's CPU time from one start to the next: what it spent
    // on one worker, whether forked when asked or forked ahead.)
    double starterBefore = -1;
    for (int i = 0; i < 10; ++i) {
        PictureWorkers::EndIdleWorkers();
        const pid_t from = PictureWorkers::StarterPid();
        const double starterNow = from > 0 ? CpuMs(from) : -1;
        if (starterBefore >= 0 && starterNow >= 0)
            starter.push_back(starterNow - starterBefore);
        starterBefore = starterNow;
        PictureWorkers::Answer answer;
        if (!PictureWorkers::Call(request, QString(), thumbnail, answer))
            continue;
        const QList<pid_t> pids = PictureWorkers::Pids();
        if (pids.size() == 1)
            worker.push_back(CpuMs(pids.first()));
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty())
            return -1.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(worker), starter.empty() ? 0.0 : median(starter)};
}

struct Figures {
    double first = 0, again = 0, base = 0;
};

// A page with `bad` new bad files of `kind` spread over it, asked first and
// again, beside the page without them.
Figures RunBad(const char* kind, int bad, const QStringList& thumbs, const QTemporaryDir& dir, int& made)
{
    const QSet<QString> allSound(thumbs.begin(), thumbs.end());
    QStringList page = thumbs;
    QSet<QString> sound = allSound;
    for (int k = 0; k < bad; ++k) {
        const int at = k * kPage / bad + kPage / (2 * bad);
        const QString path = dir.filePath(QStringLiteral("bad%1.jpg").arg(++made));
        if (!Write(path, QByteArray("zk-test:") + kind + QByteArray(64, '\0')))
            std::abort();
        sound.remove(page.at(at));
        page[at] = path;
    }
    const double soundOnly = AskPage(thumbs, allSound);
    Figures f;
    f.first = AskPage(page, sound);
    f.again = AskPage(page, sound);
    const double soundOnly2 = AskPage(thumbs, allSound);
    f.base = (soundOnly + soundOnly2) / 2;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");   // the bad files' faults
    qputenv("ZOMELEKALTO_PICTURE_WORKER", ZK_TEST_PICTURE_WORKER);   // the worker that fakes them
    QCoreApplication app(argc, argv);
    if (PictureWorkers::ProgramPath().isEmpty()) {
        std::fprintf(stderr, "no picture worker beside the benchmark\n");
        return 1;
    }
    PictureWorkers::SetLimits({256LL * 1024 * 1024, 1, 4000});
    QTemporaryDir dir;
    QStringList thumbs;
    for (int i = 0; i < kPage; ++i) {
        thumbs << dir.filePath(QStringLiteral("t%1.jpg").arg(i));
        if (!Write(thumbs.last(), Thumbnail(i)))
            return 1;
    }
    std::vector<const char*> kinds = {"segv", "abort", "spin", "stall", "hog"};
    const QStringList asked = app.arguments().mid(1);
    std::vector<QByteArray> askedKinds;
    for (const QString& kind : asked)
        askedKinds.push_back(kind.toLatin1());
    if (!askedKinds.empty()) {
        kinds.clear();
        for (const QByteArray& kind : askedKinds)
            kinds.push_back(kind.constData());
    }
    const QSet<QString> allSound(thumbs.begin(), thumbs.end());
    AskPage(thumbs, allSound);   // (the workers started)
    int made = 0;
    if (askedKinds.empty()) {
        double worstFirst = 0, worstAgain = 0, soundOnlyAll = 0;
        int runs = 0;
        for (const char* kind : kinds) {
            for (int bad : {1, 13, 32}) {
                const Figures f = RunBad(kind, bad, thumbs, dir, made);
                soundOnlyAll += f.base;
                ++runs;
                worstFirst = std::max(worstFirst, f.first - f.base);
                worstAgain = std::max(worstAgain, f.again - f.base);
                std::printf("%-5s %2d bad: sound thumbnails in %.2f s first, %.2f s again (sound only %.2f s)\n", kind,
                            bad, f.first, f.again, f.base);
                std::fflush(stdout);
            }
        }
        std::printf("%.2f s most delay of the sound thumbnails asked again (sound only %.2f s; target <= 2)\n",
                    worstAgain, soundOnlyAll / runs);
        std::printf("%.2f s most delay of the sound thumbnails behind bad files new to the program (sound only %.2f s; "
                    "target <= 2)\n",
                    worstFirst, soundOnlyAll / runs);
        std::fflush(stdout);
    }

    // On a busy machine, with the starter and without, kind by kind in turn.
    const int cores = QThread::idealThreadCount();
    double worst[2] = {0, 0}, soundOnly[2] = {0, 0};
    int runs[2] = {0, 0};
    {
        const Load load(cores);
        for (const char* kind : kinds) {
            for (const bool starter : {true, false}) {
                SetStarter(starter);
                AskPage(thumbs, allSound);   // (the workers started this way)
                const Figures f = RunBad(kind, 32, thumbs, dir, made);
                worst[starter] = std::max(worst[starter], f.first - f.base);
                soundOnly[starter] += f.base;
                ++runs[starter];
                std::printf("load %d, %-16s %-5s 32 bad: sound thumbnails in %.2f s first, %.2f s again (sound only "
                            "%.2f s)\n",
                            cores, starter ? "starter:" : "without starter:", kind, f.first, f.again, f.base);
                std::fflush(stdout);
            }
        }
    }
    double cost[2] = {0, 0}, starterCost = 0;
    for (const bool starter : {true, false}) {
        SetStarter(starter);
        const auto [worker, forks] = StartCost(Thumbnail(0));
        cost[starter] = worker + forks;
        if (starter)
            starterCost = forks;
    }
    SetStarter(true);
    std::printf("a worker's start: %.1f ms of CPU time forked from the starter (%.1f ms of it the starter's), %.1f ms "
                "started from nothing\n",
                cost[1], starterCost, cost[0]);
    std::printf("%.2f s most delay behind bad files, starter (without: %.2f s; sound only %.2f s; 32 bad files of each "
                "kind at load %d on %d cores; target <= 2 s)\n",
                worst[1], worst[0], soundOnly[1] / qMax(1, runs[1]), cores, cores);
    return 0;
}
