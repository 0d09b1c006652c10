#pragma once
// The pictures of the main window's menu items and tool buttons, and of the
// child windows, keyed by their names (empty icon when a name has none).
#include <QIcon>
#include <QString>

QIcon MenuIcon(const QString& name);
