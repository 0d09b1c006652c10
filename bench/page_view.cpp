// Showing a product's detail page: 100 product pages (a heading, the
// product's picture beside a table of twenty fields, three paragraphs of
// description, each page with a picture file of its own beside it) shown one
// after the other in the view of pages from outside (the web engine, its
// renderer a process of its own) and, side by side in the same run, in a
// text view (QTextBrowser given the page by setHtml, its pictures read from
// the page's folder).
//
// Per page and view: the time from asking the view for the page to the
// view's first paint once the page was laid out, and the window thread's
// longest gap meanwhile (a 5 ms timer on that thread; the gap runs on until
// the page's first paint and 100 ms after it). Each page goes to the two
// views in turn, the order alternating from page to page. The median and the
// worst of both are printed per view; last line: the ratio of the medians of
// the first paint, and the engine's worst gap.
#include "outsidepage/OutsidePage.h"

#include "Pairs.h"
#include "WindowHold.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kAfterPaintMs = 100;
constexpr int kGiveUpMs = 60'000;

QByteArray ProductPage(int n)
{
    QByteArray rows;
    for (int f = 1; f <= 20; ++f)
        rows += "<tr><td class=\"label\">Field " + QByteArray::number(f) + "</td><td>Value " + QByteArray::number(n * 31 + f)
                + " of product " + QByteArray::number(n) + "</td></tr>";
    QByteArray text;
    for (int p = 0; p < 3; ++p)
        text += "<p>Product " + QByteArray::number(n)
                + " is made of oiled teak, folds flat for the winter and carries two adults. The frame is joined "
                  "with brass screws, the seat is woven by hand, and every piece is checked before it leaves "
                  "the workshop.</p>";
    return "<html><head><meta charset=\"utf-8\"><style>body { font-family: sans-serif; font-size: 10pt; } "
           ".label { font-weight: bold; color: #1e5aa0; } td { padding: 2px 6px; }</style></head><body>"
           "<h2>Garden chair " + QByteArray::number(n) + "</h2><table><tr><td valign=\"top\"><img src=\"p"
           + QByteArray::number(n) + ".png\" width=\"240\" height=\"180\"></td><td valign=\"top\"><table>" + rows
           + "</table></td></tr></table>" + text + "</body></html>";
}

struct Sample {
    double paintMs = 0;
    double gapMs = 0;
    bool ok = false;
};

Sample ShowInEngine(OutsidePageView& view, bench::PaintWatch& watch, bench::WindowHold& gap, const QByteArray& page,
                    const QString& folder)
{
    Sample s;
    bool shown = false;
    const auto connection = QObject::connect(&view, &OutsidePageView::shown, &view, [&] {
        shown = true;
        watch.painted = false;   // the first paint once the page is laid out
        watch.armed = true;
    });
    QElapsedTimer clock;
    watch.armed = false;
    watch.painted = false;
    gap.reset();
    clock.start();
    view.showPage(page, folder, OutsidePage::Kind::Html, QStringLiteral("productdetailinfo.html"));
    s.ok = bench::Await([&] { return (shown && watch.painted) || !view.sentence().isEmpty(); }, kGiveUpMs) && view.sentence().isEmpty();
    s.paintMs = clock.nsecsElapsed() / 1e6;
    bench::Spin(kAfterPaintMs);
    s.gapMs = double(gap.longest());
    QObject::disconnect(connection);
    return s;
}

Sample ShowInTextView(QTextBrowser& view, bench::PaintWatch& watch, bench::WindowHold& gap, const QByteArray& page,
                      const QString& folder)
{
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    view.setSearchPaths({folder});
    watch.painted = false;
    watch.armed = true;
    view.setHtml(QString::fromUtf8(page));
    view.viewport()->update();
    s.ok = bench::Await([&] { return watch.painted; }, kGiveUpMs);
    s.paintMs = clock.nsecsElapsed() / 1e6;
    bench::Spin(kAfterPaintMs);
    s.gapMs = double(gap.longest());
    return s;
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
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    for (int n = 0; n < kPages; ++n) {
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(n * 37 % 360, 160, 220));
        QPainter p(&picture);
        p.setBrush(QColor::fromHsv(n * 71 % 360, 200, 120));
        p.drawEllipse(40, 30, 160, 120);
        p.end();
        picture.save(QDir(dir.path()).filePath(QStringLiteral("p%1.png").arg(n)));
    }

    QWidget window;
    window.resize(1000, 700);
    OutsidePageView engine(&window);
    engine.setGeometry(0, 0, 500, 700);
    QTextBrowser text(&window);
    text.setGeometry(500, 0, 500, 700);
    window.show();
    auto* engineWatch = new bench::PaintWatch(engine.engineView(), &window);
    auto* textWatch = new bench::PaintWatch(text.viewport(), &window);
    bench::WindowHold gap;

    // One page first to each view (the engine starts its renderer).
    engine.showPage("<html><body>start</body></html>", dir.path());
    bench::Await([&] { return engine.isShown(); }, kGiveUpMs);

    std::vector<double> enginePaint, engineGap, textPaint, textGap, ratios;
    int failed = 0;
    for (int n = 0; n < kPages; ++n) {
        const QByteArray page = ProductPage(n);
        Sample e, t;
        if (n % 2 == 0) {
            e = ShowInEngine(engine, *engineWatch, gap, page, dir.path());
            t = ShowInTextView(text, *textWatch, gap, page, dir.path());
        } else {
            t = ShowInTextView(text, *textWatch, gap, page, dir.path());
            e = ShowInEngine(engine, *engineWatch, gap, page, dir.path());
        }
        if (!e.ok || !t.ok) {
            ++failed;
            continue;
        }
        enginePaint.push_back(e.paintMs);
        engineGap.push_back(e.gapMs);
        textPaint.push_back(t.paintMs);
        textGap.push_back(t.gapMs);
    }
    if (enginePaint.empty()) {
        std::printf("no page was shown by both views\n");
        return 1;
    }
    const double engineMedian = bench::median(enginePaint);
    const double textMedian = bench::median(textPaint);
    std::printf("pages shown by both views: %zu of %d (%d not)\n", enginePaint.size(), kPages, failed);
    std::printf("engine:    first paint median %.1f ms, worst %.1f ms; longest gap median %.0f ms, worst %.0f ms\n",
                engineMedian, Worst(enginePaint), bench::median(engineGap), Worst(engineGap));
    std::printf("text view: first paint median %.1f ms, worst %.1f ms; longest gap median %.0f ms, worst %.0f ms\n",
                textMedian, Worst(textPaint), bench::median(textGap), Worst(textGap));
    std::printf("%.2f ratio engine/text view first paint, median (engine %.0f ms, text view %.0f ms; longest gap %.0f ms; "
                "target <= 2, gap < 250 ms)\n",
                textMedian > 0 ? engineMedian / textMedian : 0.0, engineMedian, textMedian, Worst(engineGap));
    return failed == 0 ? 0 : 1;
}
