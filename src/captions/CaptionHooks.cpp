#include "captions/CaptionHooks.h"

#include "catalogue/ProductUpkeep.h"

namespace {
ProductRefreshHook g_refreshHook = nullptr;
}

QString CleanCaptionText(const QString& text)
{
    // To be handed to stripSpecialChars of the presentation area once that
    // area is in the build; until then the text is stored as typed (values are
    // bound, so no character can change a statement).
    return text;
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
