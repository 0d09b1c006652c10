/*
 * Runs pending window events on request and keeps one program-wide set of busy keys. Only a guard
 * that entered removes its key, so a refused guard's end leaves the running one in force.
 */
#include "platform/Yield.h"

#include <QCoreApplication>
#include <QSet>

namespace zk {

namespace {
QSet<QString>& busyKeys()
{
    static QSet<QString> keys;
    return keys;
}
}  // namespace

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

YieldGuard::YieldGuard(const QString& key) : m_key(key)
{
    if (busyKeys().contains(key))
        return;
    busyKeys().insert(key);
    m_entered = true;
}

YieldGuard::~YieldGuard()
{
    if (m_entered)
        busyKeys().remove(m_key);
}

bool YieldGuard::busy(const QString& key)
{
    return busyKeys().contains(key);
}

}  // namespace zk
