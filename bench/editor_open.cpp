// The mail editor's Open of two large pages: a 9 MB newsletter whose one
// photo is held in a data address, and a 27 MB page of text and tables. Side
// by side in the same run, the same files shown by the plain view of pages
// from outside (OutsidePageView::showFile), the baseline.
// Then a 27 MB page whose 20 MB style sheet is a data address, given to the
// editor as its Open gives a page once read (SetDocumentHTML), beside the
// same page given to the plain view (showPage).
// Then a paste of 17 MB of HTML (text and tables) into a short page: the
// editor's Paste command, beside the engine's own paste into the same page
// made editable in a plain view (the baseline: no editor around it).
//
// Per case and side: the window thread's longest stretch without a turn (a
// 5 ms timer on that thread) from the Open until the page can be edited (the
// plain view: until it is shown) and 200 ms after, and the time to that
// point; for the paste, from the command until the pasted end shows in the
// page, and the editor's pause after an edit and its read of the document
// after. Three rounds, the sides alternating in order. Last line: the
// editor's worst stretch over all cases against the target of 250 ms.
// Between them, the newsletter edited in the editor: the document read and
// kept after the editing pauses, beside the engine handing the same document
// to a plain view's window thread.
// `editor_open open`, `editor_open style`, `editor_open keep` or
// `editor_open paste` runs one stage alone.
#include "outsidepage/OutsidePage.h"
#include "mail/FrmEditor.h"
#include "platform/Prompt.h"

#include "Pairs.h"
#include "WindowHold.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cmath>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Three rounds (ZK_BENCH_ROUNDS another count, e.g. one for a profiler).
const int kRounds = qEnvironmentVariableIsSet("ZK_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("ZK_BENCH_ROUNDS") : 3;
constexpr int kAfterMs = 200;
constexpr int kGiveUpMs = 120'000;
// The editor keeps the document 2 s after an edit: watched for this long after the paste shows.
constexpr int kAfterPasteMs = 5000;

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
    bool ok = false;        // the page was shown, or its sentence (refused: true)
    bool refused = false;
};

Sample OpenInEditor(FrmEditor& editor, zk::ScriptedPrompts& prompts, bench::WindowHold& gap, const QString& path)
{
    // Away from the page first (an empty one), so that each Open starts alike.
    editor.SetDocumentHTML(QStringLiteral("<p>start</p>"));
    bench::Await([&] { return editor.PageShown() || !editor.PageSentence().isEmpty(); }, kGiveUpMs);
    bench::Spin(kAfterMs);
    Sample s;
    prompts.answerFile(path);
    editor.DocumentPath.clear();   // set again once the file is read
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    editor.RunCommand(QStringLiteral("open"));
    if (qEnvironmentVariableIsSet("ZK_BENCH_DETAIL"))
        std::printf("  Open command itself: %.0f ms\n", clock.nsecsElapsed() / 1e6);
    s.ok = bench::Await([&] {
        return editor.DocumentPath == path && (editor.PageShown() || !editor.PageSentence().isEmpty());
    }, kGiveUpMs);
    s.ms = clock.nsecsElapsed() / 1e6;
    s.refused = !editor.PageShown();
    if (s.refused)
        std::printf("  the editor did not show %s after %.0f ms: %s\n", qPrintable(QFileInfo(path).fileName()), s.ms,
                    qPrintable(editor.PageSentence()));
    bench::Spin(kAfterMs);
    s.gapMs = double(gap.longest());
    return s;
}

// The page `text` given to the editor as its Open gives a page once read.
Sample GiveToEditor(FrmEditor& editor, bench::WindowHold& gap, const QString& text, const QString& path)
{
    editor.SetDocumentHTML(QStringLiteral("<p>start</p>"));
    bench::Await([&] { return editor.PageShown() || !editor.PageSentence().isEmpty(); }, kGiveUpMs);
    bench::Spin(kAfterMs);
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    editor.SetDocumentHTML(text, path);
    if (qEnvironmentVariableIsSet("ZK_BENCH_DETAIL"))
        std::printf("  SetDocumentHTML itself: %.0f ms\n", clock.nsecsElapsed() / 1e6);
    s.ok = bench::Await([&] { return editor.PageShown() || !editor.PageSentence().isEmpty(); }, kGiveUpMs);
    s.ms = clock.nsecsElapsed() / 1e6;
    s.refused = !editor.PageShown();
    if (s.refused)
        std::printf("  the editor did not show the page after %.0f ms: %s\n", s.ms, qPrintable(editor.PageSentence()));
    bench::Spin(kAfterMs);
    s.gapMs = double(gap.longest());
    return s;
}

// The same page's bytes given to the plain view.
Sample GiveToView(OutsidePageView& view, bench::WindowHold& gap, const QByteArray& bytes, const QString& folder)
{
    view.showPage("<p>start</p>", QString());
    bench::Await([&] { return view.isShown() || !view.sentence().isEmpty(); }, kGiveUpMs);
    bench::Spin(kAfterMs);
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    view.showPage(bytes, folder);
    s.ok = bench::Await([&] { return view.isShown() || !view.sentence().isEmpty(); }, kGiveUpMs);
    s.ms = clock.nsecsElapsed() / 1e6;
    s.refused = !view.isShown();
    if (s.refused)
        std::printf("  the plain view did not show the page after %.0f ms: %s\n", s.ms, qPrintable(view.sentence()));
    bench::Spin(kAfterMs);
    s.gapMs = double(gap.longest());
    return s;
}

Sample ShowInView(OutsidePageView& view, bench::WindowHold& gap, const QString& path)
{
    view.showPage("<p>start</p>", QString());
    bench::Await([&] { return view.isShown() || !view.sentence().isEmpty(); }, kGiveUpMs);
    bench::Spin(kAfterMs);
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    view.showFile(path);
    s.ok = bench::Await([&] { return view.isShown() || !view.sentence().isEmpty(); }, kGiveUpMs);
    s.ms = clock.nsecsElapsed() / 1e6;
    s.refused = !view.isShown();
    if (s.refused)
        std::printf("  the plain view did not show %s after %.0f ms: %s\n", qPrintable(QFileInfo(path).fileName()), s.ms,
                    qPrintable(view.sentence()));
    bench::Spin(kAfterMs);
    s.gapMs = double(gap.longest());
    return s;
}

// Runs `script` in the program's own world of `page` and waits for its
// answer, while `shown` (a renderer that ended never answers).
QVariant RunInPage(QWebEnginePage* page, const QString& script, const std::function<bool()>& shown)
{
    auto answer = std::make_shared<std::pair<bool, QVariant>>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
        *answer = {true, v};
    });
    bench::Await([&] { return answer->first || !shown(); }, kGiveUpMs);
    return answer->second;
}

const QString kCaretAtEnd = QStringLiteral(
    "var s = window.getSelection(), r = document.createRange(); r.selectNodeContents(document.body);"
    "r.collapse(false); s.removeAllRanges(); s.addRange(r); true");
// The pasted text's end, and whether the page holds it.
const QString kPasteEnd = QStringLiteral("The offer ends on the last day of June.");
const QString kHoldsPasteEnd = QStringLiteral("document.body.textContent.lastIndexOf('%1') >= 0").arg(kPasteEnd);

// Pastes `html` from the clipboard at the end of `page` (editable, while
// `shown`), by `paste`; the time until the page holds its end, and the
// longest stretch until then and `afterMs` after.
Sample Paste(QWebEnginePage* page, const std::function<bool()>& shown, const std::function<void()>& paste,
             bench::WindowHold& gap, const QString& html, int afterMs)
{
    auto* data = new QMimeData;
    data->setHtml(html);
    QApplication::clipboard()->setMimeData(data);
    RunInPage(page, kCaretAtEnd, shown);
    bench::Spin(kAfterMs);
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    paste();
    // Asked a few times a second, one question at a time.
    bool holds = false;
    while (!holds && shown() && clock.elapsed() < kGiveUpMs) {
        holds = RunInPage(page, kHoldsPasteEnd, shown).toBool();
        if (!holds)
            bench::Spin(200);
    }
    // A page past the renderer's bounds is ended: the window's hold until then counts.
    s.ok = holds || !shown();
    s.refused = !holds;
    s.ms = clock.nsecsElapsed() / 1e6;
    if (!holds)
        std::printf("  the paste did not show after %.0f ms%s\n", s.ms, shown() ? "" : ": the page was ended");
    bench::Spin(afterMs);
    s.gapMs = double(gap.longest());
    QApplication::clipboard()->clear();
    return s;
}

// An edit of the page on show in the editor, and its pause: the editor reads
// the engine's document and keeps it (watched for kAfterPasteMs after the edit).
Sample KeepInEditor(FrmEditor& editor, zk::ScriptedPrompts& prompts, bench::WindowHold& gap, const QString& path)
{
    // From a page on show (not the sentence of a page before).
    editor.SetDocumentHTML(QStringLiteral("<p>start</p>"));
    bench::Await([&] { return editor.PageShown(); }, kGiveUpMs);
    prompts.answerFile(path);
    editor.DocumentPath.clear();
    editor.RunCommand(QStringLiteral("open"));
    if (!bench::Await([&] {
            return editor.DocumentPath == path && (editor.PageShown() || !editor.PageSentence().isEmpty());
        }, kGiveUpMs) || !editor.PageShown())
        return {};
    bench::Spin(kAfterMs);
    const auto shown = [&] { return editor.PageShown(); };
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    RunInPage(editor.Editor()->page(), QStringLiteral("document.body.appendChild(document.createElement('p')).textContent = 'x'; true"),
              shown);
    editor.MarkKeyPress();
    bench::Spin(kAfterPasteMs);
    s.ok = true;
    s.ms = clock.nsecsElapsed() / 1e6;
    s.gapMs = double(gap.longest());
    return s;
}

// The same page in a plain view: the engine hands its document (serialised
// as the editor reads it) to the window thread.
Sample KeepInView(OutsidePageView& view, bench::WindowHold& gap, const QString& path)
{
    view.showFile(path);
    if (!bench::Await([&] { return view.isShown() || !view.sentence().isEmpty(); }, kGiveUpMs) || !view.isShown())
        return {};
    bench::Spin(kAfterMs);
    const auto shown = [&] { return view.isShown(); };
    Sample s;
    QElapsedTimer clock;
    gap.reset();
    clock.start();
    const QString html = RunInPage(view.page(), QStringLiteral("document.documentElement.outerHTML"), shown).toString();
    s.ok = !html.isEmpty();
    s.ms = clock.nsecsElapsed() / 1e6;
    bench::Spin(kAfterPasteMs - int(s.ms) > 0 ? kAfterPasteMs - int(s.ms) : 0);
    s.gapMs = double(gap.longest());
    return s;
}

Sample PasteInEditor(FrmEditor& editor, bench::WindowHold& gap, const QString& html)
{
    editor.SetDocumentHTML(QStringLiteral("<html><body><p>Dear customer,</p></body></html>"));
    // (The sentence of the page before stays until this one is given to the engine.)
    if (!bench::Await([&] { return editor.PageShown(); }, kGiveUpMs))
        return {};
    return Paste(editor.Editor()->page(), [&] { return editor.PageShown(); },
                 [&] { editor.RunCommand(QStringLiteral("paste")); }, gap, html, kAfterPasteMs);
}

Sample PasteInView(OutsidePageView& view, bench::WindowHold& gap, const QString& html)
{
    view.showPage("<html><body><p>Dear customer,</p></body></html>", QString());
    if (!bench::Await([&] { return view.isShown() || !view.sentence().isEmpty(); }, kGiveUpMs) || !view.isShown())
        return {};
    const auto shown = [&] { return view.isShown(); };
    RunInPage(view.page(), QStringLiteral("document.designMode = 'on'; true"), shown);
    return Paste(view.page(), shown, [&] {
        view.engineView()->setFocus();
        view.page()->triggerAction(QWebEnginePage::Paste);
    }, gap, html, kAfterPasteMs);
}

double Worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Says that the stage `name` measured nothing (no round of it had both
// sides show or refuse their page in time), in place of figures of nothing.
void SayUnmeasured(const QString& name)
{
    std::printf("%s: nothing measured: no round had both sides show or refuse the page within %d s\n",
                qPrintable(name), kGiveUpMs / 1000);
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
    // ZK_BENCH_RENDERER_MB: another memory bound of a renderer, for a look at
    // pages past the default one.
    const qint64 memory = qEnvironmentVariableIsSet("ZK_BENCH_RENDERER_MB")
                              ? qEnvironmentVariable("ZK_BENCH_RENDERER_MB").toLongLong() * 1024 * 1024
                              : OutsidePage::DefaultLimits().memoryBytes;
    OutsidePage::SetLimits({memory, kGiveUpMs});
    zk::ScriptedPrompts prompts;
    prompts.setDefaultAnswer(zk::MsgResult::No);
    const QString only = app.arguments().value(1);
    const bool opens = only.isEmpty() || only == QLatin1String("open");
    const bool pastes = only.isEmpty() || only == QLatin1String("paste");
    const bool keeps = only.isEmpty() || only == QLatin1String("keep");
    const bool styles = only.isEmpty() || only == QLatin1String("style");

    struct Page {
        const char* name;
        QString path;
    };
    QList<Page> pages;
    if (opens || keeps) {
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
    if (opens) {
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
    bench::WindowHold gap;

    double editorWorst = 0;
    double viewWorstOfAll = 0;
    int failed = 0;
    // The stages with figures, which the last line is made of, and those without.
    QStringList measured, unmeasured;
    for (const Page& page : pages) {
        if (!opens)
            break;
        std::vector<double> editorMs, editorGap, viewMs, viewGap;
        int editorRefused = 0, viewRefused = 0;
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
            editorRefused += e.refused;
            viewRefused += v.refused;
        }
        const QString stage = QStringLiteral("Open of the %1").arg(QLatin1String(page.name));
        if (editorMs.empty()) {
            SayUnmeasured(stage);
            unmeasured << stage;
            continue;
        }
        measured << stage;
        std::printf("%s: editor Open to editable (or refused) median %.0f ms, longest stretch median %.0f ms, worst %.0f ms; "
                    "plain view to shown (or refused) median %.0f ms, longest stretch median %.0f ms, worst %.0f ms; "
                    "refused by the renderer's bounds: editor %d, plain view %d of %zu\n",
                    page.name, bench::median(editorMs), bench::median(editorGap), Worst(editorGap),
                    bench::median(viewMs), bench::median(viewGap), Worst(viewGap), editorRefused, viewRefused,
                    editorMs.size());
        editorWorst = std::max(editorWorst, Worst(editorGap));
        viewWorstOfAll = std::max(viewWorstOfAll, Worst(viewGap));
    }
    if (styles) {
        // A style sheet of 15 MB (a few rules, and notes on them), 20 MB as a
        // data address, and 7 MB of text and tables.
        QByteArray css = "h3 { color: #2a4d14; } td { padding: 2px 6px; }\n";
        for (int n = 0; css.size() < 15'000'000; ++n)
            css += "/* garden chair " + QByteArray::number(n) + ": oiled teak, brass screws, woven seat */\n";
        const QByteArray bytes = "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"data:text/css;base64,"
                                 + css.toBase64() + "\"></head><body>" + Paragraphs(7'000'000) + "</body></html>";
        const QString path = QDir(dir.path()).filePath(QStringLiteral("styled.htm"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        const QString text = QString::fromUtf8(bytes);
        const char* name = "27 MB page, its 20 MB style sheet a data address";
        std::printf("%s: %.1f MB\n", name, bytes.size() / 1e6);
        std::vector<double> editorMs, editorGap, viewMs, viewGap;
        int editorRefused = 0, viewRefused = 0;
        for (int round = 0; round < kRounds; ++round) {
            Sample e, v;
            if (round % 2 == 0) {
                e = GiveToEditor(editor, gap, text, path);
                v = GiveToView(view, gap, bytes, dir.path());
            } else {
                v = GiveToView(view, gap, bytes, dir.path());
                e = GiveToEditor(editor, gap, text, path);
            }
            if (!e.ok || !v.ok) {
                ++failed;
                continue;
            }
            editorMs.push_back(e.ms);
            editorGap.push_back(e.gapMs);
            viewMs.push_back(v.ms);
            viewGap.push_back(v.gapMs);
            editorRefused += e.refused;
            viewRefused += v.refused;
        }
        const QString stage = QStringLiteral("the page with a 20 MB data style sheet");
        if (editorMs.empty()) {
            SayUnmeasured(QLatin1String(name));
            unmeasured << stage;
        } else {
            measured << stage;
            std::printf("%s: editor given the page to editable (or refused) median %.0f ms, longest stretch median %.0f "
                        "ms, worst %.0f ms; plain view to shown (or refused) median %.0f ms, longest stretch median %.0f "
                        "ms, worst %.0f ms; refused by the renderer's bounds: editor %d, plain view %d of %zu\n",
                        name, bench::median(editorMs), bench::median(editorGap), Worst(editorGap),
                        bench::median(viewMs), bench::median(viewGap), Worst(viewGap), editorRefused, viewRefused,
                        editorMs.size());
            editorWorst = std::max(editorWorst, Worst(editorGap));
            viewWorstOfAll = std::max(viewWorstOfAll, Worst(viewGap));
        }
    }
    if (keeps && !pages.isEmpty()) {
        const Page& page = pages.first();   // the newsletter
        std::vector<double> editorGap, viewGap;
        for (int round = 0; round < kRounds; ++round) {
            Sample e, v;
            if (round % 2 == 0) {
                e = KeepInEditor(editor, prompts, gap, page.path);
                v = KeepInView(view, gap, page.path);
            } else {
                v = KeepInView(view, gap, page.path);
                e = KeepInEditor(editor, prompts, gap, page.path);
            }
            if (!e.ok || !v.ok) {
                ++failed;
                continue;
            }
            editorGap.push_back(e.gapMs);
            viewGap.push_back(v.gapMs);
        }
        const QString stage = QStringLiteral("the newsletter kept after an edit");
        if (editorGap.empty()) {
            SayUnmeasured(QStringLiteral("%1, edited").arg(QLatin1String(page.name)));
            unmeasured << stage;
        } else {
            measured << stage;
            std::printf("%s, edited: the editor's edit and the document kept after its pause, longest stretch median "
                        "%.0f ms, worst %.0f ms; the engine handing the document to a plain view's window thread, "
                        "longest stretch median %.0f ms, worst %.0f ms\n",
                        page.name, bench::median(editorGap), Worst(editorGap), bench::median(viewGap),
                        Worst(viewGap));
            editorWorst = std::max(editorWorst, Worst(editorGap));
            viewWorstOfAll = std::max(viewWorstOfAll, Worst(viewGap));
        }
    }
    if (pastes) {
        const qint64 pasteBytes = qEnvironmentVariableIsSet("ZK_BENCH_PASTE_BYTES")
                                      ? qEnvironmentVariable("ZK_BENCH_PASTE_BYTES").toLongLong()
                                      : 17'000'000;
        const QString html = QString::fromUtf8(Paragraphs(pasteBytes)) + QStringLiteral("<p>%1</p>").arg(kPasteEnd);
        std::printf("paste: %.1f MB of HTML\n", html.toUtf8().size() / 1e6);
        std::vector<double> editorMs, editorGap, viewMs, viewGap;
        int editorRefused = 0, viewRefused = 0;
        for (int round = 0; round < kRounds; ++round) {
            Sample e, v;
            if (round % 2 == 0) {
                e = PasteInEditor(editor, gap, html);
                v = PasteInView(view, gap, html);
            } else {
                v = PasteInView(view, gap, html);
                e = PasteInEditor(editor, gap, html);
            }
            if (!e.ok || !v.ok) {
                ++failed;
                continue;
            }
            editorMs.push_back(e.ms);
            editorGap.push_back(e.gapMs);
            viewMs.push_back(v.ms);
            viewGap.push_back(v.gapMs);
            editorRefused += e.refused;
            viewRefused += v.refused;
        }
        const QString stage = QStringLiteral("a 17 MB paste");
        if (editorMs.empty()) {
            SayUnmeasured(QStringLiteral("17 MB paste"));
            unmeasured << stage;
        } else {
            measured << stage;
            std::printf("17 MB paste: editor to pasted (or ended) median %.0f ms, longest stretch (the document kept "
                        "after) median %.0f ms, worst %.0f ms; the engine's own paste in a plain view median %.0f ms, "
                        "longest stretch median %.0f ms, worst %.0f ms; ended by the renderer's bounds: editor %d, "
                        "plain view %d of %zu\n",
                        bench::median(editorMs), bench::median(editorGap), Worst(editorGap), bench::median(viewMs),
                        bench::median(viewGap), Worst(viewGap), editorRefused, viewRefused, editorMs.size());
            editorWorst = std::max(editorWorst, Worst(editorGap));
            viewWorstOfAll = std::max(viewWorstOfAll, Worst(viewGap));
        }
    }
    if (failed)
        std::printf("%d rounds where a side neither showed nor refused its page in time\n", failed);
    // The last line: from the stages that measured something only.
    if (measured.isEmpty())
        std::printf("no longest window-thread stretch: no stage measured anything (%s)\n",
                    qPrintable(unmeasured.join(QStringLiteral(", "))));
    else
        std::printf("%.0f ms longest window-thread stretch, editor: %s (plain view %.0f ms; target < 250 ms)%s%s\n",
                    editorWorst, qPrintable(measured.join(QStringLiteral(", "))), viewWorstOfAll,
                    unmeasured.isEmpty() ? "" : "; nothing measured for ",
                    qPrintable(unmeasured.join(QStringLiteral(", "))));
    return failed == 0 ? 0 : 1;
}
