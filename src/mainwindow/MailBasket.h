#pragma once
// Mailing the products of a table of product keys (the selection basket) as one
// message: a numbered line per product with its detail text, and its picture
// attached. The user completes and sends the message in the compose window.
#include "platform/SettingsFile.h"

#include <QObject>
#include <QString>

#include <functional>

namespace zk { struct MailMessage; }

// A window's mail session: signs on to the configured mail server (asking for
// the server once when none is configured yet) and holds the session until
// SignOff. Each mail window owns one, named "MAPISession1".
class MailSession : public QObject {
    Q_OBJECT
public:
    explicit MailSession(QObject* parent = nullptr);
    ~MailSession() override;
    qint64 SessionID() const { return m_sessionId; }
    // Signs on; false when the user cancelled the logon or no server could be had.
    bool SignOn();
    void SignOff();

private:
    qint64 m_sessionId = 0;
};

// The window's session (created on first use, child of `window`, named "MAPISession1").
MailSession& MailSessionOf(QObject* window);

// One message of the products in `table` (a table with a PictId column).
void MailBasketProducts(MailSession& session, const QString& table);

// Signs on when the session has none, shows the compose window with `message`
// (an empty To with hidden recipients gets the sender's own address), checks
// every address and sends. False when nothing was sent; a failure is shown.
bool ComposeAndSendMessage(MailSession& session, zk::MailMessage& message);

// Tests replace the two windows: the compose hook gets the message (it may fill
// in recipients) and returns true to send it; the logon hook fills in the server
// (and a password, and whether to remember it) and returns true for OK.
using MailComposeHook = std::function<bool(zk::MailMessage& message)>;
using MailLogonHook = std::function<bool(zk::MailSettings& server, QString& password, bool& remember)>;
void SetMailComposeHook(MailComposeHook hook);
void SetMailLogonHook(MailLogonHook hook);
