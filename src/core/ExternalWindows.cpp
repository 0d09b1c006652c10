#include "core/ExternalWindows.h"

namespace {
// Constant-initialised, so that a wiring installed while the program's static
// objects are made is never overwritten.
ExternalWindowsWiring g_wiring = nullptr;
}

void InstallExternalWindowsWiring(ExternalWindowsWiring wiring)
{
    g_wiring = wiring;
}

ExternalWindows& External()
{
    static ExternalWindows table = g_wiring ? g_wiring() : ExternalWindows{};
    return table;
}
