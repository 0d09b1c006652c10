// Long pages in the views of pages from outside: how long the window thread
// is held while each is shown (from asking the view for the page until it
// shows or is refused, and a second after), beside an ordinary page (a shop's
// newsletter) in the same view:
// - a 31 MB page of one line (a file given to the page viewer);
// - 5,000 nested tables (the detail pane's view, its page file);
// - 1,000 nested tables (the search window's, which is the same view);
// - 100,000 one-pixel GIFs as the detail pane gets them: the stored page is
//   encoded and written to the page file, then shown; written behind the
//   window thread (as the program does) beside written on it (the baseline).
// The hold is the longest stretch between two ticks of a 5 ms timer on the
// window thread, less the time it waited for a core (as the window tests
// measure it). Each page is shown three times, in fresh views; printed: the
// worst per page. Last line: the worst hold over the long pages.
// `long_pages <case>` shows one case alone (for a profiler).
#include "core/WindowParts.h"
#include "core/FileHelpers.h"
#include "outsidepage/OutsidePage.h"

#include "Pairs.h"
#include "WindowHold.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kGiveUpMs = 120'000;

QByteArray NestedTables(int depth)
{
    return "<html><body>" + QByteArray("<table><tr><td>").repeated(depth) + "x"
           + QByteArray("</td></tr></table>").repeated(depth) + "</body></html>";
}

QByteArray OneLine(qint64 bytes)
{
    QByteArray words;
    words.reserve(bytes);
    const QByteArray word("garden chair teak oiled folds flat ");
    while (words.size() + word.size() < bytes - 64)
        words += word;
    return "<html><body><p>" + words + "</p></body></html>";
}

QByteArray Newsletter()
{
    QByteArray page("<html><body><h1>Our new garden range</h1><table width=\"100%\">");
    for (int row = 0; row < 6; ++row) {
        page += "<tr>";
        for (int column = 0; column < 3; ++column)
            page += "<td><table><tr><td><b>Garden chair " + QByteArray::number(row * 3 + column + 1)
                    + "</b><br>Teak, oiled, folds flat.</td></tr></table></td>";
        page += "</tr>";
    }
    return page + "</table></body></html>";
}

QByteArray OnePixelGifs(int count)
{
    QByteArray page("<html><body><p>");
    for (int i = 0; i < count; ++i) {
        QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
        gif += char(i & 0xff);
        gif += char((i >> 8) & 0xff);
        gif += char((i >> 16) & 0xff);
        gif += QByteArray("\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 19);
        page += "<img src=\"data:image/gif;base64," + gif.toBase64() + "\">";
    }
    return page + "</p></body></html>";
}

// How the page reaches its file before it is shown.
enum class Write { Bytes, Behind, OnWindowThread };

struct Case {
    const char* name;
    bool detailView;   // made as the detail pane's and the search window's view
    QByteArray page;
    Write write = Write::Bytes;
};

// The window thread's longest hold while `page` is shown in a fresh view, in ms
// (-1: neither shown nor refused).
qint64 Show(const Case& c, const QString& folder, bench::WindowHold& hold)
{
    QWidget window;
    window.resize(900, 700);
    OutsidePageView* view = c.detailView ? DetailPageView(&window) : new OutsidePageView(&window);
    view->setGeometry(0, 0, 900, 700);
    window.show();
    bench::Spin(200);
    const QString file = QDir(folder).filePath(QStringLiteral("productdetailinfo.html"));
    if (c.write == Write::Bytes) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(c.page) != c.page.size())
            return -1;
        hold.reset();
    } else {
        // The page as read from the catalogue.
        const QString stored = QString::fromUtf8(c.page);
        hold.reset();
        if (c.write == Write::Behind)
            OutsidePage::WritePageFileBehind(file, [stored, file] { return WebFileBytes(stored, file); }, {});
        else
            WriteTextFile(stored, file);
    }
    view->showFile(file);
    const bool ended = bench::Await([view] { return !view->isLoading(); }, kGiveUpMs);
    bench::Spin(1000);
    const qint64 held = hold.longest();
    std::fprintf(stderr, "  %s: %s, held %lld ms\n", c.name,
                 view->isShown() ? "shown" : qPrintable(view->sentence()), held);
    return ended ? held : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    OutsidePage::PrepareEngine();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::vector<Case> cases = {
        {"31 MB page of one line, page viewer", false, OneLine(31LL * 1024 * 1024)},
        {"5,000 nested tables, detail pane", true, NestedTables(5000)},
        {"1,000 nested tables, search window", true, NestedTables(1000)},
        {"100,000 one-pixel GIFs, detail pane, written on the window thread (baseline)", true, OnePixelGifs(100000),
         Write::OnWindowThread},
        {"100,000 one-pixel GIFs, detail pane, written behind", true, OnePixelGifs(100000), Write::Behind},
        {"ordinary page, detail pane", true, Newsletter()},
    };
    bench::WindowHold hold(bench::WindowHold::Count::LessCoreWaits);
    // The engine started first, as the program starts it before its first page.
    OutsidePage::StartEngine();
    bench::Spin(3000);

    const QString only = app.arguments().value(1);
    std::vector<qint64> worst(cases.size(), 0);
    bool failed = false;
    for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            if (!only.isEmpty() && !QString::fromLatin1(cases[i].name).startsWith(only))
                continue;
            const qint64 held = Show(cases[i], dir.path(), hold);
            failed = failed || held < 0;
            worst[i] = std::max(worst[i], held);
        }
    qint64 longest = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::printf("%s: the window thread held at most %lld ms\n", cases[i].name, worst[i]);
        if (i + 1 < cases.size() && cases[i].write != Write::OnWindowThread)
            longest = std::max(longest, worst[i]);
    }
    std::printf("%lld ms the window thread's longest hold on the long pages (ordinary page %lld ms; target < 250 ms)\n",
                longest, worst.back());
    return failed ? 1 : 0;
}
