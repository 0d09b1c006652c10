/*
 * Pushes a wait cursor onto Qt's override stack per guard and pops it once, with a shared count of
 * active guards.
 */
#include "platform/Cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace zk {

namespace {
int g_depth = 0;
}

WaitCursor::WaitCursor()
{
    // Without a GUI application no cursor is set, yet the guard still counts.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_active = true;
    ++g_depth;
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    // The destructor after an early restore stops here, or it would pop an outer guard's cursor.
    if (!m_active)
        return;
    m_active = false;
    --g_depth;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

int WaitCursor::depth()
{
    return g_depth;
}

}  // namespace zk
