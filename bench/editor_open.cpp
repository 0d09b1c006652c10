// The mail editor's Open of two large pages: a 9 MB newsletter whose one
// photo is held in a data address, and a 27 MB page of text and tables. Side
// by side in the same run, the same files shown by the plain view of pages
// from outside (OutsidePageView::showFile), the baseline.
//
// Per page and side: the window thread's longest stretch without a turn (a
// 5 ms timer on that thread) from the Open until the page can be edited (the
// plain view: until it is shown) and 200 ms after, and the time to that
// point. Three rounds, the sides alternating in order. Last line: the
// editor's worst stretch over both pages against the target of 250 ms.
#include "imaging/OutsidePage.h"
#include "mail/FrmEditor.h"
#include "platform/Prompt.h"

#include "Pairs.h"

#include <QApplication>
#include <QBuffer>
#include <cmath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kAfterMs = 200;
constexpr int kGiveUpMs = 120'000;

// The window thread's longest stretch without a turn since the last reset.
class GapMeter : public QObject {
public:
    GapMeter()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    void reset()
    {
        m_clock.restart();
        m_longest = 0;
    }
    qint64 longest() const { return std::max(m_longest, m_clock.elapsed()); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_longest = 0;
};

bool Await(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kGiveUpMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kAfterMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A photo of noise, which JPEG does not shrink much: about `bytes` of JPEG.
QByteArray NoisePhoto(qint64 bytes)
{
    const int side = int(std::sqrt(double(bytes) / 1.1));
    QImage image(side, side, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xff000000u | (random->generate() & 0xffffffu);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

QByteArray Paragraphs(qint64 bytes)
{
    QByteArray text;
    for (int n = 0; text.size() < bytes; ++n) {
        text += "<h3>Garden chair " + QByteArray::number(n) + "</h3><table><tr><td>Code</td><td>GC-" + QByteArray::number(n)
                + "</td></tr><tr><td>Price</td><td>" + QByteArray::number(49 + n % 50) + ".90</td></tr></table>"
                "<p>Made of oiled teak, it folds flat for the winter and carries two adults. The frame is joined with "
                "brass screws, the seat is woven by hand, and every piece is checked before it leaves the workshop.</p>\n";
    }
    return text;
}

struct Sample {
    double ms = 0;
    double gapMs = 0;
    bool ok = false;
};

Sample OpenInEditor(FrmEditor& editor, zk::ScriptedPrompts& prompts, GapMeter& gap, const QString& path)
{
    // Away from the page first (an empty one), so that each Open starts alike.
    editor.SetDocumentHTML(QStringLiteral("<p>start</p>"));
    Await([&] { return editor.PageShown() || !editor.PageSentence().isEmpty(); });
    Settle();
    Sample s;
    prompts.answerFile(path);
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    editor.RunCommand(QStringLiteral("open"));
    if (qEnvironmentVariableIsSet("ZK_BENCH_DETAIL"))
        std::printf("  Open command itself: %.0f ms\n", clock.nsecsElapsed() / 1e6);
    s.ok = Await([&] { return editor.PageShown() || !editor.PageSentence().isEmpty(); }) && editor.PageShown();
    s.ms = clock.nsecsElapsed() / 1e6;
    Settle();
    s.gapMs = double(gap.longest());
    return s;
}

Sample ShowInView(OutsidePageView& view, GapMeter& gap, const QString& path)
{
    view.showPage("<p>start</p>", QString());
    Await([&] { return view.isShown() || !view.sentence().isEmpty(); });
    Settle();
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    view.showFile(path);
    s.ok = Await([&] { return view.isShown() || !view.sentence().isEmpty(); }) && view.isShown();
    s.ms = clock.nsecsElapsed() / 1e6;
    Settle();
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
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    OutsidePage::PrepareEngine();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Laid out on a busy machine too: the renderer's load bound is not what is measured.
    OutsidePage::SetLimits({OutsidePage::DefaultLimits().memoryBytes, kGiveUpMs});
    zk::ScriptedPrompts prompts;
    prompts.setDefaultAnswer(zk::MsgResult::No);

    struct Page {
        const char* name;
        QString path;
    };
    QList<Page> pages;
    {
        const QByteArray photo = NoisePhoto(7'000'000);
        const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><h1>Spring offer</h1>"
                                "<p>Our garden furniture, fresh from the workshop.</p><img src=\"data:image/jpeg;base64,"
                                + photo.toBase64() + "\" width=\"600\">" + Paragraphs(200'000) + "</body></html>";
        const QString path = QDir(dir.path()).filePath(QStringLiteral("newsletter.htm"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            return 1;
        pages.append({"9 MB newsletter, photo in a data address", path});
        std::printf("%s: %.1f MB\n", pages.last().name, page.size() / 1e6);
    }
    {
        const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body>" + Paragraphs(27'000'000) + "</body></html>";
        const QString path = QDir(dir.path()).filePath(QStringLiteral("catalogue.htm"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
            return 1;
        pages.append({"27 MB page of text and tables", path});
        std::printf("%s: %.1f MB\n", pages.last().name, page.size() / 1e6);
    }

    FrmEditor editor;
    editor.resize(900, 700);
    editor.show();
    QWidget window;
    window.resize(900, 700);
    OutsidePageView view(&window);
    view.setGeometry(0, 0, 900, 700);
    window.show();
    GapMeter gap;

    double editorWorst = 0;
    double viewWorstOfAll = 0;
    int failed = 0;
    for (const Page& page : pages) {
        std::vector<double> editorMs, editorGap, viewMs, viewGap;
        for (int round = 0; round < kRounds; ++round) {
            Sample e, v;
            if (round % 2 == 0) {
                e = OpenInEditor(editor, prompts, gap, page.path);
                v = ShowInView(view, gap, page.path);
            } else {
                v = ShowInView(view, gap, page.path);
                e = OpenInEditor(editor, prompts, gap, page.path);
            }
            if (!e.ok || !v.ok) {
                ++failed;
                continue;
            }
            editorMs.push_back(e.ms);
            editorGap.push_back(e.gapMs);
            viewMs.push_back(v.ms);
            viewGap.push_back(v.gapMs);
        }
        std::printf("%s: editor Open to editable median %.0f ms, longest stretch median %.0f ms, worst %.0f ms; "
                    "plain view to shown median %.0f ms, longest stretch median %.0f ms, worst %.0f ms\n",
                    page.name, bench::median(editorMs), bench::median(editorGap), Worst(editorGap),
                    bench::median(viewMs), bench::median(viewGap), Worst(viewGap));
        editorWorst = std::max(editorWorst, Worst(editorGap));
        viewWorstOfAll = std::max(viewWorstOfAll, Worst(viewGap));
    }
    if (failed)
        std::printf("%d rounds where a side did not show its page\n", failed);
    std::printf("%.0f ms longest window-thread stretch, editor Open of the two pages (plain view %.0f ms; target < 250 ms)\n",
                editorWorst, viewWorstOfAll);
    return failed == 0 ? 0 : 1;
}
