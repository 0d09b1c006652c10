#pragma once
// Drives the mail editor's page, which the web engine's renderer edits in a
// process of its own: every answer comes back later, so each helper waits
// for it (with a hang guard's bound, not a timing).
#include "outsidepage/OutsidePage.h"
#include "mail/FrmEditor.h"

#include <QVariant>

#include <memory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>

namespace editor_page {

constexpr int kWaitMs = 60'000;

// Until the page given last can be edited, or its sentence shows.
inline bool WaitForPage(FrmEditor& editor)
{
    return QTest::qWaitFor([&editor] { return editor.PageShown() || !editor.PageSentence().isEmpty(); }, kWaitMs)
           && editor.PageShown();
}

// Runs `script` in the program's own world of the page and waits for its answer.
inline QVariant RunInPage(FrmEditor& editor, const QString& script)
{
    // The answer may come after the wait gave up (or never, from a renderer
    // that ended): it goes to a place of its own.
    struct Answer {
        QVariant value;
        bool answered = false;
    };
    auto answer = std::make_shared<Answer>();
    editor.Editor()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
        answer->value = v;
        answer->answered = true;
    });
    (void)QTest::qWaitFor([&editor, answer] { return answer->answered || !editor.PageSentence().isEmpty(); }, kWaitMs);
    return answer->value;
}

inline QString BodyText(FrmEditor& editor)
{
    return RunInPage(editor, QStringLiteral("document.body ? document.body.innerText.trim() : ''")).toString();
}

// Selects the first place the page's text holds `text` (all of it when empty).
inline bool SelectText(FrmEditor& editor, const QString& text)
{
    const QString script = QStringLiteral(R"((function (wanted) {
        var s = window.getSelection(), r = document.createRange();
        if (!wanted) { r.selectNodeContents(document.body); s.removeAllRanges(); s.addRange(r); return true; }
        var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (var n = w.nextNode(); n; n = w.nextNode()) {
            var at = n.data.indexOf(wanted);
            if (at >= 0) { r.setStart(n, at); r.setEnd(n, at + wanted.length); s.removeAllRanges(); s.addRange(r); return true; }
        }
        return false;
    })('%1'))").arg(QString(text).replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'")));
    return RunInPage(editor, script).toBool();
}

// Types `text` into the page as the user would, and waits until the page holds it.
inline bool TypeInPage(FrmEditor& editor, const QString& text)
{
    QWidget* keys = editor.Editor()->engineView()->focusProxy();
    if (!keys)
        return false;
    // Keys reach the page once the engine has given it the focus.
    editor.Editor()->engineView()->setFocus();
    if (!QTest::qWaitFor([&editor] { return RunInPage(editor, QStringLiteral("document.hasFocus()")).toBool(); }, kWaitMs))
        return false;
    RunInPage(editor, QStringLiteral(
        "var s = window.getSelection(), r = document.createRange(); r.selectNodeContents(document.body);"
        "r.collapse(false); s.removeAllRanges(); s.addRange(r); true"));
    QTest::keyClicks(keys, text);
    return QTest::qWaitFor([&editor, &text] { return BodyText(editor).endsWith(text.trimmed()); }, kWaitMs);
}

}  // namespace editor_page
