#pragma once
// Reading what a view of outside pages shows, for tests: the renderer answers
// later, so each read runs the event loop until the answer came.
#include "outsidepage/OutsidePage.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest>

#include <memory>

// The text of the page given last to `view` as its renderer laid it out, once
// it has been shown; the sentence in its place when it was refused.
inline QString ShownText(OutsidePageView* view, int timeoutMs = 60'000)
{
    if (!QTest::qWaitFor([view] { return !view->isLoading(); }, timeoutMs))
        return QStringLiteral("(the page is still loading)");
    if (!view->sentence().isEmpty())
        return view->sentence();
    if (!view->isShown())
        return QString();   // given no page
    auto text = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    view->page()->toPlainText([text, done](const QString& shown) {
        *text = shown;
        *done = true;
    });
    QTest::qWaitFor([done] { return *done; }, timeoutMs);
    return *text;
}

// What `script`, run in the program's own world on the view's page, gives.
inline QVariant Evaluate(OutsidePageView* view, const QString& script, int timeoutMs = 60'000)
{
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result, done](const QVariant& value) {
        *result = value;
        *done = true;
    });
    QTest::qWaitFor([done] { return *done; }, timeoutMs);
    return *result;
}
