#include "publishing/PublishingHooks.h"

#include "publishing/CartPages.h"
#include "publishing/SlideShow.h"

namespace zk::publishing {

PublishingHooks& Hooks()
{
    static PublishingHooks hooks = [] {
        PublishingHooks h;
        InstallCartAndDocumentBuilders(h);
        InstallSlideShowAndSearchBuilders(h);
        return h;
    }();
    return hooks;
}

}  // namespace zk::publishing
