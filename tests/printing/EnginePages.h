#pragma once
// What the window tests of the printed catalogue, the albums and the offers
// share about pages shown by the web engine: the window thread's longest gap,
// the text a view shows, and the crafted pages those windows are tried with.
#include "CraftedPages.h"

#include "outsidepage/OutsidePage.h"

#include "WindowGap.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest>

// Starts the web engine (its profile, its first renderer, the window's first
// drawing by it) once in a process, by showing a small page; false when it
// does not show within 90 s. The engine's start is no page's doing: the
// window thread's gaps are measured after it.
inline bool StartEngine()
{
    static bool started = false;
    if (!started) {
        OutsidePageView view;
        view.show();
        view.showPage("<html><body>start</body></html>", QString());
        started = QTest::qWaitFor([&view] { return view.isShown(); }, 90'000);
    }
    return started;
}

// Waits (the window turning) until `view` shows its page or the sentence in
// its place; false after a minute.
inline bool WaitShownOrRefused(const OutsidePageView& view)
{
    return QTest::qWaitFor([&view] { return view.isShown() || !view.sentence().isEmpty(); }, 60'000);
}

// The text of the page `view` shows ("" when it shows none).
inline QString ShownText(OutsidePageView& view)
{
    if (!view.isShown())
        return QString();
    QString text;
    bool done = false;
    view.page()->toPlainText([&text, &done](const QString& t) {
        text = t;
        done = true;
    });
    QTest::qWaitFor([&done] { return done; }, 60'000);
    return text;
}

// What `script` gives, run in the program's own world on the page `view`
// shows (invalid when the page gave no answer within a minute).
inline QVariant Evaluate(OutsidePageView& view, const QString& script)
{
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&result, &done](const QVariant& value) {
        result = value;
        done = true;
    });
    QTest::qWaitFor([&done] { return done; }, 60'000);
    return result;
}

// The pages the windows are tried with: CraftedPage's, and two more.
inline QStringList EngineTrialKinds()
{
    return {QStringLiteral("@import of a 400 px style sheet, 20,000 words"), QStringLiteral("22 nested tables"),
            QStringLiteral("5,000 nested tables"), QStringLiteral("100,000 one-pixel GIFs"), QStringLiteral("50,000 nested divs")};
}

inline QByteArray EngineTrialPage(const QString& kind)
{
    if (kind == QLatin1String("@import of a 400 px style sheet, 20,000 words")) {
        QByteArray words;
        for (int i = 0; i < 20000; ++i)
            words += "word" + QByteArray::number(i % 97) + ' ';
        return "<html><head><style>@import url(\"data:text/css;base64," + QByteArray("p { font-size: 400px }").toBase64()
               + "\");</style></head><body><p>" + words + "</p></body></html>";
    }
    if (kind == QLatin1String("22 nested tables"))
        return crafted_pages_detail::Nested("<table><tr><td>", "</td></tr></table>", 22);
    return CraftedPage(kind);
}
