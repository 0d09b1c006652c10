#pragma once
// The mail transport: a MIME message (plain text and/or HTML, attachments,
// To/Cc/Bcc, subject, sender) sent with libcurl over SMTP to the server of the
// [Mail] group of registry.ini (SettingsFile.h).
//
// The password. It is never written in the clear. When the user asks to
// remember it, it is sealed with libsodium's secretbox under a random key kept
// in its own file `mail.key` (mode 0600) in the configuration folder, and only
// the sealed form ("secretbox:<base64 nonce+box>") goes into registry.ini. A
// key file with looser permissions is refused. Without a remembered password
// SendMail asks for it each time through the prompt service.
//
// A login is refused over a connection without TLS unless the server is on
// this machine (loopback): the password would otherwise cross the network in
// the clear. Without a user name no login is made.
#include "platform/SettingsFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zk {

struct MailAttachment {
    QString path;          // the file
    QString name;          // name shown to the receiver; empty: the file's name
    QString contentType;   // empty: guessed from the name
    QString contentId;     // non-empty: an inline part referenced by cid: from the HTML body
    QByteArray data;       // non-empty: the part's bytes, taken in place of a file (path unused)
};

// A file attached under `name`: the name ends in the file's suffix (added
// when it does not already), so that the receiver's mail program knows how to
// open it, and the part has the file's content type. An empty name leaves the
// file's own name.
MailAttachment FileAttachment(const QString& path, const QString& name);

struct MailMessage {
    QString from;          // empty: the [Mail] From (or the user name)
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString subject;
    QString textBody;
    QString htmlBody;
    QList<MailAttachment> attachments;

    // Optional headers.
    bool highImportance = false;     // Importance: high, X-Priority: 1
    bool readReceipt = false;        // Disposition-Notification-To: <from>
    bool confidential = false;       // Sensitivity: Company-Confidential

    // Splits "a@x; b@y, c@z" into addresses (trimmed, empty parts dropped).
    static QStringList splitAddresses(const QString& list);
};

struct MailResult {
    bool ok = false;
    QString message;        // failure text (the server's reply when there was one)
    long serverCode = 0;    // last SMTP reply code (e.g. 550), 0 when none
    int curlCode = 0;       // CURLcode, 0 on success

    explicit operator bool() const { return ok; }
};

// Builds the whole MIME message (headers and body, CRLF line ends). Bcc is not
// written into the headers. `boundarySeed` fixes the part boundaries (tests).
// Throws zk::AppError 53 when an attachment cannot be read.
QByteArray BuildMimeMessage(const MailMessage& message, const QString& boundarySeed = QString());

// Checks one address (local@domain, no blanks, no angle brackets or line breaks).
bool IsValidMailAddress(const QString& address);

// Sends `message` through `server` logging in with `password` (ignored without
// a user). Never throws; a failure is a result with ok false and the reason.
MailResult SendMail(const MailMessage& message, const MailSettings& server, const QString& password);
// Sends with the [Mail] settings and the remembered password; asks for the
// password through Prompts() when a user is set and none is remembered.
MailResult SendMail(const MailMessage& message);

// The remembered mail password.
namespace MailPassword {
// Seals and stores it (creating the key file when needed). False on failure.
bool Remember(const QString& password, const QString& settingsPath = RegistryFilePath());
// The remembered password; empty (and *found false) when none or unreadable.
QString Recall(bool* found = nullptr, const QString& settingsPath = RegistryFilePath());
// Forgets it.
bool Forget(const QString& settingsPath = RegistryFilePath());
// The key file beside the settings file.
QString KeyFilePath(const QString& settingsPath = RegistryFilePath());
}  // namespace MailPassword

}  // namespace zk
