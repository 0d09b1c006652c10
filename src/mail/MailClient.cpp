/*
 * Holds the one set of hooks for the whole process.
 */
#include "mail/MailClient.h"

namespace zk::mail {

// Built on first use; callers share it by reference.
MailClientHooks& MailClient()
{
    static MailClientHooks hooks;
    return hooks;
}

}  // namespace zk::mail
