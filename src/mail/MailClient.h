#pragma once
// How the mail windows of this area reach the mail client: the window's mail
// session, the compose dialog and the transport. The main window sets the hook
// when it wires its table of other areas' windows; tests set their own.
#include <QString>

#include <functional>

class QObject;
namespace zk { struct MailMessage; }

namespace zk::mail {

struct MailClientHooks {
    // Signs on through the window's session when it has none, shows the
    // compose dialog with the message (the user may edit and complete it) and
    // sends it. False when nothing was sent (cancelled or failed; a failure is
    // shown by the client).
    std::function<bool(QObject* window, zk::MailMessage& message)> ComposeAndSend;
};

MailClientHooks& MailClient();

}  // namespace zk::mail
