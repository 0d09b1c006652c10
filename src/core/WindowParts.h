#pragma once
// Small builders the browsing windows share.
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QLabel;
class QPushButton;
class OutsidePageView;
class QWidget;

// A heading bar: white bold text on the header blue, named `name`.
QLabel* HeadingLabel(QWidget* parent, const QString& name, const QString& text,
                     Qt::Alignment alignment = Qt::AlignCenter);

// The product's detail page "WebBrowser" (links are not followed), shown by
// the web engine.
OutsidePageView* DetailPageView(QWidget* parent);

// Enables or disables the controls (the window locked while a page fills),
// except those whose array name, or else object name, is in `keep` (lower case).
void EnableControls(const QList<QWidget*>& controls, const QStringList& keep, bool enabled);

// Sets up a new presentation of `kind` from no project (the start window opens it).
void PrepareNewPresentation(int kind);

// Button `index` of the control array `array`: named "array(index)", with the
// array's name in the property "arrayName" (as a window's locking reads it);
// a click calls `click`.
QPushButton* ArrayButton(QWidget* parent, const QString& array, int index, const QString& caption,
                         const QString& tip, const std::function<void()>& click = {});
