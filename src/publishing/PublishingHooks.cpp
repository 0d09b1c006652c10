#include "publishing/PublishingHooks.h"

#include "publishing/CartPages.h"

namespace zk::publishing {

PublishingHooks& Hooks()
{
    static PublishingHooks hooks = [] {
        PublishingHooks h;
        InstallCartAndDocumentBuilders(h);
        return h;
    }();
    return hooks;
}

}  // namespace zk::publishing
