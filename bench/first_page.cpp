// The first page of a run: how long the window thread is held from asking a
// view for the program's first page to the page's first paint, in a fresh
// process each time (the engine starts once per process), with a window
// already on screen.
//
// Side by side, in runs that alternate:
// - ours: the engine is started (OutsidePage::StartEngine) while a first
//   window waits, as the login window waits for the password (2 s), and the
//   page comes after;
// - baseline: the engine starts with the first page, as it did before.
//
// Per run the longest stretch the window thread was held (a 5 ms timer on
// it, less the time it waited for a core, as the window tests measure it) and
// the time to the first paint. Printed per side: the medians and the worst;
// also the hold the start gave the waiting window in ours. Last line: the
// ratio of the medians of the first page's hold.
#include "outsidepage/OutsidePage.h"

#include "Pairs.h"
#include "WindowHold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;          // per side
constexpr int kPasswordWaitMs = 2000;
constexpr int kGiveUpMs = 60'000;

// One run in this process: prints "<first page's hold> <first paint> <start's hold>" in ms.
int Child(bool early)
{
    QLabel login(QStringLiteral("Password: ********"));
    login.resize(320, 160);
    login.show();
    bench::Spin(300);   // on screen
    bench::WindowHold hold(bench::WindowHold::Count::LessCoreWaits);
    qint64 startHold = 0;
    if (early) {
        hold.reset();
        OutsidePage::StartEngine();
        bench::Spin(kPasswordWaitMs);
        startHold = hold.longest();
    } else {
        bench::Spin(kPasswordWaitMs);
    }
    login.hide();

    QWidget window;
    window.resize(800, 600);
    OutsidePageView view(&window);
    view.setGeometry(0, 0, 800, 600);
    window.show();
    bench::Spin(300);
    bool shown = false;
    bench::PaintWatch* watch = nullptr;
    QObject::connect(&view, &OutsidePageView::shown, &view, [&] {
        shown = true;
        if (watch) {
            watch->painted = false;
            watch->armed = true;
        }
    });
    QElapsedTimer clock;
    hold.reset();
    clock.start();
    view.showPage("<html><body><h2>Garden chair 1</h2><p>Teak, oiled, folds flat.</p></body></html>", QString());
    watch = new bench::PaintWatch(view.engineView());
    const bool ok = bench::Await([&] { return (shown && watch->painted) || !view.sentence().isEmpty(); }, kGiveUpMs) && shown;
    const double paintMs = clock.nsecsElapsed() / 1e6;
    bench::Spin(100);
    std::printf("%lld %.1f %lld\n", hold.longest(), paintMs, startHold);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

struct Run {
    double holdMs = 0;
    double paintMs = 0;
    double startHoldMs = 0;
    bool ok = false;
};

Run RunChild(const QString& program, bool early)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--child"), early ? QStringLiteral("early") : QStringLiteral("late")});
    Run r;
    if (!child.waitForFinished(3 * kGiveUpMs) || child.exitCode() != 0)
        return r;
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    r.holdMs = f.value(0).toDouble();
    r.paintMs = f.value(1).toDouble();
    r.startHoldMs = f.value(2).toDouble();
    r.ok = f.size() == 3;
    return r;
}

double Worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv)
{
    OutsidePage::PrepareEngine();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--child"))
        return Child(args.at(2) == QLatin1String("early"));

    std::vector<double> oursHold, oursPaint, oursStart, baseHold, basePaint;
    int failed = 0;
    for (int i = 0; i < kRuns; ++i) {
        for (int side = 0; side < 2; ++side) {
            const bool early = (i + side) % 2 == 0;
            const Run r = RunChild(app.applicationFilePath(), early);
            if (!r.ok) {
                ++failed;
                continue;
            }
            (early ? oursHold : baseHold).push_back(r.holdMs);
            (early ? oursPaint : basePaint).push_back(r.paintMs);
            if (early)
                oursStart.push_back(r.startHoldMs);
        }
    }
    if (oursHold.empty() || baseHold.empty()) {
        std::printf("no run showed its first page\n");
        return 1;
    }
    const double ours = bench::median(oursHold);
    const double base = bench::median(baseHold);
    std::printf("runs: %zu started early, %zu late (%d failed)\n", oursHold.size(), baseHold.size(), failed);
    std::printf("started early: first page held the window median %.0f ms, worst %.0f ms; first paint median %.0f ms; "
                "the start held the waiting window median %.0f ms, worst %.0f ms\n",
                ours, Worst(oursHold), bench::median(oursPaint), bench::median(oursStart), Worst(oursStart));
    std::printf("started with the page: first page held the window median %.0f ms, worst %.0f ms; first paint median %.0f ms\n",
                base, Worst(baseHold), bench::median(basePaint));
    std::printf("%.2f ratio started early/with the first page, the first page's longest hold of the window, median "
                "(early %.0f ms, with the page %.0f ms; target: early < 250 ms)\n",
                base > 0 ? ours / base : 0.0, ours, base);
    return failed == 0 ? 0 : 1;
}
