#pragma once
// The program's wiring: every entry of the table of other areas' windows
// (core/ExternalWindows.h) tied to its area, and the services the areas take
// from each other at start-up. Linking this file in installs it (External()
// then starts with the wired table).
#include "core/ExternalWindows.h"

#include <QStringList>

// The program's own table, every entry wired to its area (what External()
// starts with).
ExternalWindows WiredExternalWindows();

// Names of the entries that are still empty (for the report and the log).
QStringList UnwiredExternalEntries();
