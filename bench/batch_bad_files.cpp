// Sound thumbnails among bad files: a page of 200 stored thumbnails decoded
// as the thumbnail pane asks for them (shares of the page on the windows'
// picture threads, several files to an exchange with a worker, files that
// misbehaved before in a share of their own once the others are done), with 0, 1, 13 and
// 32 of them bad files of each kind the workers' test switch fakes: a crash,
// an abort, a spin to the CPU limit, a stall past the wall-clock limit and a
// run past the memory limit. The figure is the time until every sound
// thumbnail of the page is in, side by side with the same page without the
// bad files; each page is asked twice, first when its bad files are new to
// the program, then again.
//
// The limits are short so that the runs end in reasonable time: 1 s of CPU
// time, 4 s of wall-clock time and 256 MB for a worker (the defaults are
// 20 s, 120 s and 1.5 GiB). The wall-clock limit counts a new worker's
// start, which takes over a second when eight start at once on a busy
// machine: a shorter one would refuse sound files. Last line: the largest delay over the sound-only
// time of the first asks.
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
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");   // the bad files' faults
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
    const char* kinds[] = {"segv", "abort", "spin", "stall", "hog"};
    const QSet<QString> allSound(thumbs.begin(), thumbs.end());
    AskPage(thumbs, allSound);   // (the workers started)
    double worstFirst = 0, worstAgain = 0, soundOnlyAll = 0;
    int runs = 0, made = 0;
    for (const char* kind : kinds) {
        for (int bad : {1, 13, 32}) {
            // The bad files spread over the page, new files each time.
            QStringList page = thumbs;
            QSet<QString> sound = allSound;
            for (int k = 0; k < bad; ++k) {
                const int at = k * kPage / bad + kPage / (2 * bad);
                const QString path = dir.filePath(QStringLiteral("bad%1.jpg").arg(++made));
                if (!Write(path, QByteArray("zk-test:") + kind + QByteArray(64, '\0')))
                    return 1;
                sound.remove(page.at(at));
                page[at] = path;
            }
            const double soundOnly = AskPage(thumbs, allSound);
            const double first = AskPage(page, sound);
            const double again = AskPage(page, sound);
            const double soundOnly2 = AskPage(thumbs, allSound);
            const double base = (soundOnly + soundOnly2) / 2;
            soundOnlyAll += base;
            ++runs;
            worstFirst = std::max(worstFirst, first - base);
            worstAgain = std::max(worstAgain, again - base);
            std::printf("%-5s %2d bad: sound thumbnails in %.2f s first, %.2f s again (sound only %.2f s)\n", kind, bad,
                        first, again, base);
            std::fflush(stdout);
        }
    }
    std::printf("%.2f s most delay of the sound thumbnails asked again (sound only %.2f s; target <= 2)\n", worstAgain,
                soundOnlyAll / runs);
    std::printf("%.2f s most delay of the sound thumbnails behind bad files new to the program (sound only %.2f s; "
                "target <= 2)\n",
                worstFirst, soundOnlyAll / runs);
    return 0;
}
