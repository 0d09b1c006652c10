#pragma once
// "Open" and "Print" of a document with the desktop's registered program.
#include <QString>
#include <QStringList>

namespace zk {

// Opens a file (or a web address) with the desktop's opener (xdg-open). False
// when the file is missing or the opener cannot start. When the desktop
// cannot open it (no opener, or the opener fails, which is known once it
// ends) the user is told so with the file's path.
bool ShellOpen(const QString& pathOrUrl);
// Prints a document through the desktop's print command (`lp <file>`), without
// waiting for the printer. False when the file is missing or lp cannot start.
bool ShellPrint(const QString& path);

// Tests replace the two actions: the hook gets "open" or "print" and the path
// and returns the result. nullptr restores the desktop.
using ShellHook = bool (*)(const QString& verb, const QString& path);
void SetShellHook(ShellHook hook);

}  // namespace zk
