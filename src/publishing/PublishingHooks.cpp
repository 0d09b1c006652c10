#include "publishing/PublishingHooks.h"

#include "publishing/CartPages.h"
#include "publishing/ListingPages.h"

namespace zk::publishing {

PublishingHooks& Hooks()
{
    static PublishingHooks hooks = [] {
        PublishingHooks h;
        InstallCartAndDocumentBuilders(h);
        InstallListingAndDetailBuilders(h);
        return h;
    }();
    return hooks;
}

}  // namespace zk::publishing
