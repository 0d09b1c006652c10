#include "captions/CaptionHooks.h"

#include "catalogue/ProductUpkeep.h"
#include "presentations/ProjectHelpers.h"

namespace {
ProductRefreshHook g_refreshHook = nullptr;
}

QString CleanCaptionText(const QString& text)
{
    return stripSpecialChars(text);
}

void SetProductRefreshHook(ProductRefreshHook hook)
{
    g_refreshHook = hook;
}

void RefreshProductContents()
{
    if (g_refreshHook)
        g_refreshHook();
    else
        UpdateAllContents();
}
