#pragma once
// A write killed between its part file and the rename. The test executable
// runs itself again with "--hold-write <argument>": that child does its write
// of `argument`, stops at the file writer's last step before the rename and
// says so; the parent then kills it with SIGKILL.
#include <QString>

#include <functional>

namespace killedwrite {

// Called first in main: when this process is such a child, does `write`
// with the argument and never returns (the parent kills it); else false.
bool RunChildIfAsked(int argc, char** argv, const std::function<void(const QString& argument)>& write);

// In the parent: runs the child for `argument` and kills it at its stop.
// Returns the part file the child had made ("" on failure, with `error`).
QString KillBeforeRename(const QString& argument, QString* error);

}  // namespace killedwrite
