#pragma once
// Yielding to the window system from a long run on the window thread.
//
//     zk::YieldGuard guard;               // refuses a second run while one is going
//     if (!guard.entered()) return;       // a run is already going (re-entry by a click)
//     for (...) { ...; zk::DoEvents(); if (stopRequested) break; }
#include <QString>

namespace zk {

// Processes the pending events of the window system once (DoEvents).
void DoEvents();

// Re-entry guard for a run that yields: the first guard of a key enters, a
// second one while the first lives does not. Keys are free texts (one per run).
class YieldGuard {
public:
    explicit YieldGuard(const QString& key = QStringLiteral("default"));
    ~YieldGuard();
    YieldGuard(const YieldGuard&) = delete;
    YieldGuard& operator=(const YieldGuard&) = delete;

    bool entered() const { return m_entered; }
    explicit operator bool() const { return m_entered; }
    // True while a guard of `key` is in force.
    static bool busy(const QString& key = QStringLiteral("default"));

private:
    QString m_key;
    bool m_entered = false;
};

}  // namespace zk
