/*
 * Cleans caption text and routes product refreshes through two replaceable function pointers: the
 * one set by SetProductRefreshHook wins over the installed one, and with neither set a refresh
 * does nothing.
 */
#include "captions/CaptionHooks.h"

#include "core/ProjectHelpers.h"

namespace {
ProductRefreshHook g_installed = nullptr;   // the program's refresh (product upkeep)
ProductRefreshHook g_refreshHook = nullptr; // a test's stand-in
}

QString CleanCaptionText(const QString& text)
{
    return stripSpecialChars(text);
}

void InstallProductRefresh(ProductRefreshHook refresh)
{
    g_installed = refresh;
}

void SetProductRefreshHook(ProductRefreshHook hook)
{
    g_refreshHook = hook;
}

void RefreshProductContents()
{
    if (g_refreshHook)
        g_refreshHook();
    else if (g_installed)
        g_installed();
}
