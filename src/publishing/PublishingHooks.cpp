#include "publishing/PublishingHooks.h"

namespace zk::publishing {

PublishingHooks& Hooks()
{
    static PublishingHooks hooks;
    return hooks;
}

}  // namespace zk::publishing
