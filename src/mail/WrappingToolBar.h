#pragma once
// A tool bar of text buttons that wraps onto as many rows as its width needs,
// so that every button stays in view at its own size however narrow the
// window (a QToolBar hides what does not fit behind an overflow arrow).
#include <QWidget>

class QAction;
class QToolButton;

class WrappingToolBar : public QWidget {
    Q_OBJECT
public:
    explicit WrappingToolBar(QWidget* parent = nullptr);

    // A button for a new action named `key`, showing `text` with `text` as its tip.
    QAction* addTool(const QString& key, const QString& text);
    void addSeparator();
    // The narrowest the bar is meant to be made: a quarter of the width of all
    // its buttons in one row (so at most about five rows), never narrower than
    // its widest button.
    int narrowestWidth() const;
    // The button that runs `action` (null for an action of another bar).
    QToolButton* buttonFor(const QAction* action) const;
};
