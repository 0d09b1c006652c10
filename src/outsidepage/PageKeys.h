#pragma once
#include "outsidepage/OutsidePage.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <QWebEngineView>

// Lets Esc and the window's access keys (Alt and a letter) pass a page that
// has the focus: the engine's input widget takes every key for the page, so
// the window's own shortcuts and its Esc would wait until Tab left the page.
// A key or a click given to the page also asks its renderer for an answer.
class PageKeys : public QObject {
public:
    explicit PageKeys(OutsidePageView* view) : QObject(view), m_view(view) {}

    // Watches `widget` (the engine's view and the input widgets it makes).
    void watch(QWidget* widget)
    {
        if (widget && widget->property("zkPageKeys").toBool() == false) {
            widget->setProperty("zkPageKeys", true);
            widget->installEventFilter(this);
        }
    }

protected:
    static bool ForTheWindow(const QKeyEvent* key)
    {
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier)
            return true;
        // An access key: Alt with a letter or a digit, nothing else held.
        return mods == Qt::AltModifier
               && ((key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
                   || (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watch(child);
            break;
        case QEvent::ShortcutOverride: {
            // Not taken for the page: the window's shortcut (an access key) acts.
            auto* key = static_cast<QKeyEvent*>(event);
            if (ForTheWindow(key)) {
                key->ignore();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (ForTheWindow(key)) {
                // Handed to the view, from where it goes up to the window as
                // a key no widget took.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                               ushort(key->count()));
                QCoreApplication::sendEvent(m_view, &copy);
                return true;
            }
            if (watched != m_view->m_view)
                m_view->askRenderer();
            break;
        }
        case QEvent::MouseButtonPress:
            if (watched != m_view->m_view)
                m_view->askRenderer();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    OutsidePageView* m_view;
};

