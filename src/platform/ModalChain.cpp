#include "platform/ModalChain.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace zk {

namespace {

// Whether `w` was opened by `owner`: `owner` is one of its parents, at any depth.
bool openedBy(const QWidget* w, const QWidget* owner)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p == owner)
            return true;
    return false;
}

int depth(const QWidget* w)
{
    int n = 0;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        ++n;
    return n;
}

// A window on show as a modal window (a box or dialog in its exec, or opened modal).
bool shownModal(const QWidget* w)
{
    return w->isWindow() && w->isVisible() && w->testAttribute(Qt::WA_ShowModal)
           && w->windowModality() != Qt::NonModal && w->windowHandle();
}

// Whether the modal window `w` is missing from Qt's chain: a modal window is
// in front of every window that was on show when it came, so while it is on
// show the front is it or a window opened after it - never a window that
// opened it, and never none.
bool missingFromChain(const QWidget* w)
{
    const QWidget* front = ModalFront();
    return front != w && (!front || openedBy(w, front));
}

// Activates a modal window once it is exposed (a window the window manager
// has not yet shown again may be refused the keys), unless another window is
// in front of it by then; then goes.
class ActivateWhenExposed : public QObject {
public:
    explicit ActivateWhenExposed(QWidget* widget) : QObject(widget->windowHandle()), m_widget(widget)
    {
        widget->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            if (m_widget && ModalFront() == m_widget) {
                window->raise();
                window->requestActivate();
            }
            window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

class Keeper : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A native window made again, or a window of the chain closing: the
        // chain is looked at once the events being handled now are done.
        if ((event->type() == QEvent::WinIdChange || event->type() == QEvent::Hide) && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow() && !m_repairQueued) {
            m_repairQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_repairQueued = false;
                repair();
            });
        }
        return false;
    }

private:
    // Puts every modal window missing from Qt's chain back in front, the
    // windows that opened others first, so the innermost ends in front.
    void repair()
    {
        QList<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (shownModal(w))
                shown.append(w);
        std::stable_sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) { return depth(a) < depth(b); });
        const QList<QPointer<QWidget>> modal(shown.begin(), shown.end());
        for (const QPointer<QWidget>& w : modal) {
            if (!w || !shownModal(w) || !missingFromChain(w))
                continue;
            // Qt enters a window in the chain when its native window is
            // shown: the native window is shown again (the widget stays on
            // show, and its exec goes on).
            QWindow* native = w->windowHandle();
            native->setVisible(false);
            if (!w)
                continue;
            native->setVisible(true);
            // It takes the keys once the window manager has shown it again.
            new ActivateWhenExposed(w);
        }
    }

    bool m_repairQueued = false;
};

QPointer<Keeper> g_keeper;

}  // namespace

void KeepModalChain()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_keeper)
        return;
    g_keeper = new Keeper;
    g_keeper->setParent(app);
    app->installEventFilter(g_keeper);
}

QWidget* ModalFront()
{
    QWidget* front = QApplication::activeModalWidget();
    return front && front->isVisible() ? front : nullptr;
}

}  // namespace zk

// Every program with windows keeps its modal chain from its start.
static void zkKeepModalChainFromStart()
{
    zk::KeepModalChain();
}
Q_COREAPP_STARTUP_FUNCTION(zkKeepModalChainFromStart)
