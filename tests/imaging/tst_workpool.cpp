// The picture-work pool: order of delivery, the calling thread, stop, the
// shared decode-memory budget and yielding while workers run.
#include "imaging/PictureWorkPool.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class TestWorkPool : public QObject {
    Q_OBJECT
private slots:
    void deliversInOrderOnCallingThread_data();
    void deliversInOrderOnCallingThread();
    void stopDiscardsRunningAndSkipsRest();
    void budgetBoundsConcurrentDecodes_data();
    void budgetBoundsConcurrentDecodes();
    void workExceptionReachesFinishAsFailure();
    void yieldsWhileWaiting();
    void feedStartsLaterGroupsFirst_data();
    void feedStartsLaterGroupsFirst();
    void feedStopLeavesTheRestInTheFeed();
};

void TestWorkPool::deliversInOrderOnCallingThread_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("1 thread") << 1;
    QTest::newRow("4 threads") << 4;
}

void TestWorkPool::deliversInOrderOnCallingThread()
{
    QFETCH(int, threads);
    const int n = 40;
    QVector<int> finishedOrder;
    std::atomic<int> maxParallel{0}, parallel{0};
    QThread* caller = QThread::currentThread();
    bool allOnCaller = true;
    bool workOffCaller = true;
    std::mutex m;
    QVector<PictureWorkPool::Job> jobs;
    for (int i = 0; i < n; ++i) {
        PictureWorkPool::Job job;
        // Later jobs are quicker: without ordering they would overtake.
        job.work = [&, i] {
            const int now = ++parallel;
            int seen = maxParallel.load();
            while (now > seen && !maxParallel.compare_exchange_weak(seen, now)) {}
            {
                std::lock_guard<std::mutex> lock(m);
                if (QThread::currentThread() == caller) workOffCaller = false;
            }
            QThread::usleep(static_cast<unsigned long>((n - i) * 150));
            --parallel;
        };
        job.finish = [&, i](bool ok) {
            QVERIFY(ok);
            if (QThread::currentThread() != caller) allOnCaller = false;
            finishedOrder.append(i);
        };
        jobs.append(job);
    }
    PictureWorkPool pool(threads);
    const auto summary = pool.run(jobs);
    QCOMPARE(summary.finished, n);
    QCOMPARE(summary.stopped, false);
    QVector<int> expected(n);
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(finishedOrder, expected);
    QVERIFY(allOnCaller);
    QVERIFY(workOffCaller);
    QVERIFY(maxParallel.load() <= threads);
    if (threads > 1) QVERIFY(maxParallel.load() > 1);
}

void TestWorkPool::stopDiscardsRunningAndSkipsRest()
{
    const int n = 30;
    int finished = 0, discarded = 0;
    std::atomic<int> workRan{0};
    QVector<PictureWorkPool::Job> jobs;
    for (int i = 0; i < n; ++i) {
        PictureWorkPool::Job job;
        job.work = [&] {
            ++workRan;
            QThread::msleep(2);
        };
        job.finish = [&](bool) { ++finished; };
        job.discard = [&] { ++discarded; };
        jobs.append(job);
    }
    PictureWorkPool pool(4);
    const auto summary = pool.run(jobs, [&] { return finished >= 5; });
    QVERIFY(summary.stopped);
    QCOMPARE(finished, 5);
    QCOMPARE(summary.finished, 5);
    QCOMPARE(summary.discarded, discarded);
    // Every job that ran was either finished or discarded; the rest never started.
    QCOMPARE(workRan.load(), summary.finished + summary.discarded);
    QCOMPARE(summary.notStarted, n - workRan.load());
    QVERIFY(summary.notStarted > 0);
}

void TestWorkPool::budgetBoundsConcurrentDecodes_data()
{
    QTest::addColumn<QVector<qint64>>("costs");
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<qint64>("expectedPeak");
    QTest::addColumn<bool>("feed");   // the jobs handed in through a feed
    for (bool feed : {false, true}) {
        const char* how = feed ? ", fed" : "";
        QTest::addRow("three fit at once%s", how) << QVector<qint64>(12, 30) << qint64(100) << qint64(90) << feed;
        QTest::addRow("oversized runs alone%s", how)
            << QVector<qint64>{10, 10, 500, 10, 10} << qint64(100) << qint64(500) << feed;
        QTest::addRow("exact fit%s", how) << QVector<qint64>(8, 25) << qint64(100) << qint64(100) << feed;
    }
}

void TestWorkPool::budgetBoundsConcurrentDecodes()
{
    QFETCH(QVector<qint64>, costs);
    QFETCH(qint64, budget);
    QFETCH(qint64, expectedPeak);
    QFETCH(bool, feed);
    std::mutex m;
    qint64 live = 0, peak = 0;
    bool bigShared = false;
    int liveJobs = 0;
    QVector<PictureWorkPool::Job> jobs;
    for (qint64 cost : costs) {
        PictureWorkPool::Job job;
        job.decodeBytes = cost;
        job.work = [&, cost] {
            {
                std::lock_guard<std::mutex> lock(m);
                live += cost;
                ++liveJobs;
                peak = std::max(peak, live);
                if (cost > budget && liveJobs > 1) bigShared = true;
            }
            QThread::msleep(5);
            {
                std::lock_guard<std::mutex> lock(m);
                if (cost > budget && liveJobs > 1) bigShared = true;
                live -= cost;
                --liveJobs;
            }
        };
        jobs.append(job);
    }
    PictureWorkPool pool(8, budget);
    PictureWorkPool::Summary summary;
    if (feed) {
        PictureWorkPool::Feed fed;
        fed.add(jobs.mid(0, 2));
        fed.add(jobs.mid(2));
        fed.close();
        summary = pool.run(fed);
    } else {
        summary = pool.run(jobs);
    }
    QCOMPARE(summary.finished, int(costs.size()));
    QVERIFY(!bigShared);
    QVERIFY2(peak <= expectedPeak, qPrintable(QString::number(peak)));
    QCOMPARE(pool.peakDecodeBytes(), expectedPeak);
}

void TestWorkPool::workExceptionReachesFinishAsFailure()
{
    QVector<bool> results;
    QVector<PictureWorkPool::Job> jobs(3);
    jobs[0].work = [] {};
    jobs[1].work = [] { throw std::runtime_error("bad picture"); };
    jobs[2].work = [] {};
    for (auto& job : jobs) job.finish = [&](bool ok) { results.append(ok); };
    PictureWorkPool pool(2);
    const auto summary = pool.run(jobs);
    QCOMPARE(results, (QVector<bool>{true, false, true}));
    QCOMPARE(summary.failed, 1);
}

void TestWorkPool::yieldsWhileWaiting()
{
    // Each job's work ends only after the calling thread yielded four more
    // times while it waited: a pool that blocked without yielding would hold
    // the work until the time-out, however loaded the machine is.
    std::atomic<int> yields{0};
    std::atomic<bool> timedOut{false};
    QVector<PictureWorkPool::Job> jobs(2);
    for (auto& job : jobs) {
        job.work = [&] {
            const int until = yields.load() + 4;
            QElapsedTimer clock;
            clock.start();
            while (yields.load() < until) {
                if (clock.elapsed() > 30000) {
                    timedOut = true;
                    return;
                }
                QThread::msleep(1);
            }
        };
    }
    PictureWorkPool pool(1);
    pool.run(jobs, {}, [&] { ++yields; });
    QVERIFY(!timedOut);
    QVERIFY(yields.load() >= 8);
}

// Jobs handed in while the pool runs: a group added later goes before the
// jobs not yet started, each group's finishes come in its own order on the
// calling thread, and the run ends once the feed is closed and its jobs done.
void TestWorkPool::feedStartsLaterGroupsFirst_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("1 thread") << 1;
    QTest::newRow("4 threads") << 4;
}

void TestWorkPool::feedStartsLaterGroupsFirst()
{
    QFETCH(int, threads);
    PictureWorkPool::Feed feed;
    std::mutex m;
    std::condition_variable cv;
    int startedCount = 0;
    bool gateOpen = false;
    QStringList started;
    QStringList finished;
    QThread* caller = QThread::currentThread();
    bool allOnCaller = true;
    const int n = 3 * threads;
    // Waits (bounded, so a faulty pool fails instead of hanging) until `ready`.
    auto waitFor = [&](const std::function<bool()>& ready) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), ready);
    };
    auto group = [&](const QString& name, int count, const std::function<void()>& first) {
        QVector<PictureWorkPool::Job> jobs;
        for (int i = 1; i <= count; ++i) {
            const QString id = name + QString::number(i);
            PictureWorkPool::Job job;
            job.work = [&, id, name, first, i, count] {
                {
                    std::lock_guard<std::mutex> lock(m);
                    started << id;
                    ++startedCount;
                    if (name == QLatin1String("b") && i == count)
                        gateOpen = true;
                }
                cv.notify_all();
                if (i == 1 && first)
                    first();
                // The other first-round jobs hold their workers until the
                // second group has started, so one worker alone takes the
                // second group and its start order is the pool's own.
                if (name == QLatin1String("a") && i > 1 && i <= threads)
                    waitFor([&] { return gateOpen; });
                // Later jobs are quicker: without ordering they would overtake.
                QThread::usleep(static_cast<unsigned long>((count - i + 1) * 300));
            };
            job.finish = [&, id](bool ok) {
                QVERIFY(ok);
                if (QThread::currentThread() != caller) allOnCaller = false;
                finished << id;
            };
            jobs.append(job);
        }
        return jobs;
    };
    // The first job waits until every worker holds a job, then hands in the
    // second group from its worker and closes the feed.
    feed.add(group(QStringLiteral("a"), n, [&] {
        waitFor([&] { return startedCount >= threads; });
        feed.add(group(QStringLiteral("b"), n, {}));
        feed.close();
    }));
    PictureWorkPool pool(threads);
    const auto summary = pool.run(feed);
    QCOMPARE(summary.finished, 2 * n);
    QCOMPARE(summary.notStarted, 0);
    QVERIFY(allOnCaller);
    QStringList a, b;
    for (int i = 1; i <= n; ++i) {
        a << QStringLiteral("a%1").arg(i);
        b << QStringLiteral("b%1").arg(i);
    }
    QCOMPARE(finished.filter(QStringLiteral("a")), a);
    QCOMPARE(finished.filter(QStringLiteral("b")), b);
    // The first round of the first group, then the whole second group in its
    // order, then the rest of the first group.
    QStringList firstRound = started.mid(0, threads);
    firstRound.sort();
    QCOMPARE(firstRound, a.mid(0, threads));
    QCOMPARE(started.mid(threads, n), b);
    QStringList rest = started.mid(threads + n);
    rest.sort();
    QStringList restExpected = a.mid(threads);
    restExpected.sort();
    QCOMPARE(rest, restExpected);
}

void TestWorkPool::feedStopLeavesTheRestInTheFeed()
{
    PictureWorkPool::Feed feed;
    const int n = 30;
    int finished = 0, discarded = 0;
    std::atomic<int> workRan{0};
    QVector<PictureWorkPool::Job> jobs;
    for (int i = 0; i < n; ++i) {
        PictureWorkPool::Job job;
        job.work = [&] {
            ++workRan;
            QThread::msleep(2);
        };
        job.finish = [&](bool) { ++finished; };
        job.discard = [&] { ++discarded; };
        jobs.append(job);
    }
    feed.add(jobs);   // (not closed: the stop alone ends the run)
    PictureWorkPool pool(4);
    const auto summary = pool.run(feed, [&] { return finished >= 5; });
    QVERIFY(summary.stopped);
    QCOMPARE(summary.finished, 5);
    QCOMPARE(summary.discarded, discarded);
    QCOMPARE(workRan.load(), summary.finished + summary.discarded);
    QCOMPARE(summary.notStarted, n - workRan.load());
    QVERIFY(summary.notStarted > 0);
}

QTEST_GUILESS_MAIN(TestWorkPool)
#include "tst_workpool.moc"
