/*
 * Fills one process-wide table of builders on the first call, area by area, and hands out that
 * same changeable table on every call.
 */
#include "publishing/PublishingHooks.h"

#include "publishing/CartPages.h"
#include "publishing/SlideShow.h"
#include "publishing/ListingPages.h"

namespace zk::publishing {

PublishingHooks& Hooks()
{
    static PublishingHooks hooks = [] {
        PublishingHooks h;
        InstallCartAndDocumentBuilders(h);
        InstallSlideShowAndSearchBuilders(h);
        InstallListingAndDetailBuilders(h);
        return h;
    }();
    return hooks;
}

}  // namespace zk::publishing
