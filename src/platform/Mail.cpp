/*
 * Turns a MailMessage into MIME text and hands it to libcurl for delivery over SMTP, with a login
 * when a user is set. The one-argument SendMail loads the settings, gets the password from
 * MailPassword or a prompt, and passes both to the three-argument one. That one checks sender,
 * recipients and TLS first, then builds the text, then connects, so a mail that fails a check
 * causes no network traffic. The part builders return headers, a blank line and a body together,
 * which lets one part be nested in another. MailPassword keeps the password sealed in the
 * settings, under a key held in a separate file.
 */
#include "platform/Mail.h"

#include "platform/Error.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include <curl/curl.h>
#include <sodium.h>

#include <mutex>

namespace zk {

// ---------------------------------------------------------------- addresses

QStringList MailMessage::splitAddresses(const QString& list)
{
    // Semicolons become commas first, so one split handles both separators. The pieces are not
    // checked here; SendMail checks each recipient before it connects.
    QString s = list;
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList out;
    for (const QString& part : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString a = part.trimmed();
        if (!a.isEmpty())
            out << a;
    }
    return out;
}

bool IsValidMailAddress(const QString& address)
{
    if (address.isEmpty() || address.size() > 254)
        return false;
    const int at = address.indexOf(QLatin1Char('@'));
    // There must be exactly one "@" with text on both sides: "a@b" passes with at = 1, while "@b"
    // (at = 0) and "a@" (at = last index) fail. A dot in the domain is not required, so
    // "root@localhost" passes.
    if (at <= 0 || at == address.size() - 1 || address.count(QLatin1Char('@')) != 1)
        return false;
    for (QChar c : address) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7f)
            return false;  // blanks, line breaks and control characters
        // These characters have a meaning of their own in address headers, or would end the
        // "<...>" that SendMail puts around each address.
        switch (c.unicode()) {
        case '<': case '>': case '(': case ')': case ',': case ';': case ':': case '"': case '[': case ']': case '\\':
            return false;
        default:
            break;
        }
    }
    const QString domain = address.mid(at + 1);
    return !domain.startsWith(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.')) && !domain.contains(QLatin1Char('@'));
}

// ---------------------------------------------------------------- MIME

namespace {

bool isAscii(const QString& s)
{
    // Tab is the one control character let through. A line break makes the text count as not
    // ASCII, so callers strip or replace breaks before they ask.
    for (QChar c : s)
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != QLatin1Char('\t')))
            return false;
    return true;
}

// A header text: line breaks removed, encoded as RFC 2047 words when not plain ASCII.
QByteArray headerText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (isAscii(s))
        return s.toLatin1();
    // Encoded words of at most 45 input bytes each (75 characters encoded), not splitting a character.
    QByteArray out;
    QByteArray chunk;
    for (int i = 0; i < s.size(); ++i) {
        QString ch = s.mid(i, 1);
        // A surrogate pair is taken as one unit, and i++ skips its second half. Encoding the
        // halves separately would not give valid UTF-8.
        if (s[i].isHighSurrogate() && i + 1 < s.size())
            ch = s.mid(i++, 2);
        const QByteArray bytes = ch.toUtf8();
        // 45 bytes are 60 base64 characters, and the 12 characters of framing make a word of 72,
        // within the 75 that RFC 2047 allows. The line break and blank written after the word fold
        // the header; mail readers drop that white space between two encoded words.
        if (chunk.size() + bytes.size() > 45) {
            out += "=?UTF-8?B?" + chunk.toBase64() + "?=\r\n ";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return out;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // Reserves the text plus two bytes per line end. 100 bytes of data give 136 characters,
    // written as lines of 76 and 60, so 136 + 2 + 2 = 140 bytes are needed and reserved. Empty
    // data gives no line at all.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76) {
        out += b.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// A parameter value in quotes (file names): quotes and line breaks dropped;
// a name that is not plain ASCII as RFC 2047 words, the form mail readers
// take in Content-Type's name.
QByteArray quotedParam(const QString& value)
{
    QString s = value;
    // A quote or backslash inside the name would end or alter the quoted string, so both are
    // dropped instead of escaped.
    s.remove(QLatin1Char('"'));
    s.remove(QLatin1Char('\\'));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return "\"" + headerText(s) + "\"";
}

// The file name parameter of Content-Disposition, with the white space that
// leads it after the ";". A plain ASCII name goes in quotes; any other is
// written as RFC 2231 says: UTF-8, percent-encoded, on lines of its own,
// split into numbered sections where it would make a long line.
QByteArray fileNameParam(const QString& value)
{
    QString s = value;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    if (isAscii(s))
        return " filename=" + quotedParam(s);
    static const QByteArray plain("!#$&+-.^_`|~");
    QList<QByteArray> sections;
    // The charset prefix stands only at the start of the first section and counts towards that
    // section's length.
    QByteArray current = "UTF-8''";
    for (const char c : s.toUtf8()) {
        const uchar u = uchar(c);
        const bool keep =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || plain.contains(c);
        // A byte outside the plain set becomes "%" and two hex digits: "é" is C3 A9 in UTF-8 and
        // gives "%C3%A9". The padding keeps two digits for bytes below 0x10, so 1 gives "%01".
        const QByteArray piece =
            keep ? QByteArray(1, c) : "%" + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        // The test comes before the append, so a section holds at most 60 characters and a "%XX"
        // group is never cut in two.
        if (current.size() + piece.size() > 60) {
            sections << current;
            current.clear();
        }
        current += piece;
    }
    sections << current;
    if (sections.size() == 1)
        return "\r\n filename*=" + sections.first();
    QByteArray out;
    // Sections are numbered from 0, and the second "*" marks each as percent-encoded:
    // "filename*0*=...", then "filename*1*=...". The ";" goes before every section but the first,
    // because the caller has already written one.
    for (int i = 0; i < sections.size(); ++i)
        out += (i > 0 ? ";\r\n filename*" : "\r\n filename*") + QByteArray::number(i) + "*=" + sections.at(i);
    return out;
}

QByteArray textPart(const QString& body, const char* subtype)
{
    QByteArray part;
    part += QByteArray("Content-Type: text/") + subtype + "; charset=UTF-8\r\n";
    part += "Content-Transfer-Encoding: base64\r\n\r\n";
    // Base64 keeps body lines short and pure ASCII whatever the text holds, so no line of the text
    // can look like a boundary.
    part += base64Lines(body.toUtf8());
    return part;
}

QByteArray multipart(const char* subtype, const QByteArray& boundary, const QList<QByteArray>& parts)
{
    // The blank line ends this part's own headers. As the result starts with a Content-Type
    // header, it can be an element of `parts` in an outer multipart or follow directly on the
    // message headers.
    QByteArray out = QByteArray("Content-Type: multipart/") + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const QByteArray& p : parts)
        out += "--" + boundary + "\r\n" + p + "\r\n";
    // The "--" after the boundary closes the multipart; without it a reader cannot tell a complete
    // message from one cut short.
    out += "--" + boundary + "--\r\n";
    return out;
}

QByteArray attachmentPart(const MailAttachment& a)
{
    QByteArray data = a.data;
    // Bytes held in memory win over the path. Otherwise the file is read now, while the message is
    // built, so it must still exist at that time.
    if (data.isEmpty()) {
        QFile f(a.path);
        if (!f.open(QIODevice::ReadOnly))
            throwRuntimeError(RuntimeError::FileNotFound, QStringLiteral("File not found: %1").arg(a.path));
        data = f.readAll();
    }
    const QString name = a.name.trimmed().isEmpty() ? QFileInfo(a.path).fileName() : a.name.trimmed();
    QString type = a.contentType;
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFileNameAndData(name, data).name();
    // The type is written into a header line as it stands, so a line break in it would start a new
    // header. Such a type, or an empty one, is replaced by the generic binary type.
    if (type.isEmpty() || type.contains(QLatin1Char('\n')) || type.contains(QLatin1Char('\r')))
        type = QStringLiteral("application/octet-stream");
    QByteArray part = "Content-Type: " + type.toLatin1() + "; name=" + quotedParam(name) + "\r\n";
    part += "Content-Transfer-Encoding: base64\r\n";
    if (!a.contentId.isEmpty()) {
        QString cid = a.contentId;
        // The angle brackets are added below, so any the caller supplied are removed first:
        // "<logo>" and "logo" both give "<logo>", which the HTML refers to as cid:logo.
        cid.remove(QRegularExpression(QStringLiteral("[<>\\r\\n\\s]")));
        part += "Content-ID: <" + cid.toLatin1() + ">\r\n";
        part += "Content-Disposition: inline;" + fileNameParam(name) + "\r\n\r\n";
    } else {
        part += "Content-Disposition: attachment;" + fileNameParam(name) + "\r\n\r\n";
    }
    part += base64Lines(data);
    return part;
}

// An address as it goes into a header: line breaks never reach the header block.
QByteArray headerAddress(const QString& address)
{
    QString a = address.trimmed();
    a.remove(QLatin1Char('\r'));
    a.remove(QLatin1Char('\n'));
    return a.toUtf8();
}

QByteArray addressList(const QStringList& list)
{
    QByteArray out;
    for (const QString& a : list) {
        if (!out.isEmpty())
            out += ", ";
        out += headerAddress(a);
    }
    return out;
}

}  // namespace

MailAttachment FileAttachment(const QString& path, const QString& name)
{
    MailAttachment a;
    a.path = path;
    a.name = name.trimmed();
    const QString suffix = QFileInfo(path).suffix();
    // With a file ending in ".pdf", "Report" becomes "Report.pdf", while "Report.PDF" stays as it
    // is because case is ignored. An empty name is left empty, and attachmentPart then uses the
    // file's own name.
    if (!a.name.isEmpty() && !suffix.isEmpty() && !a.name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        a.name += QLatin1Char('.') + suffix;
    a.contentType = QMimeDatabase().mimeTypeForFile(path).name();
    return a;
}

QByteArray BuildMimeMessage(const MailMessage& m, const QString& boundarySeed)
{
    const QString seed = boundarySeed.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : boundarySeed;
    int boundaryNo = 0;
    // Each call gives a new number, so nested multiparts have different boundaries. The "=_" at
    // the start cannot occur in base64 text, so encoded content never matches a boundary.
    auto boundary = [&]() { return QStringLiteral("=_zk_%1_%2").arg(seed).arg(++boundaryNo).toLatin1(); };

    QByteArray head;
    head += "From: " + headerAddress(m.from) + "\r\n";
    if (!m.to.isEmpty())
        head += "To: " + addressList(m.to) + "\r\n";
    if (!m.cc.isEmpty())
        head += "Cc: " + addressList(m.cc) + "\r\n";
    head += "Subject: " + headerText(m.subject) + "\r\n";
    {
        // RFC 2822 date with a numeric zone.
        const QDateTime now = QDateTime::currentDateTime();
        // The offset is in minutes here, and the sign is written apart from the digits: -210 gives
        // "-", 210 / 60 = 3 and 210 % 60 = 30, thus "-0330".
        const int offset = now.offsetFromUtc() / 60;
        const QString zone = QStringLiteral("%1%2%3").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0')).arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
        // The C locale gives the English day and month names that the date format demands,
        // whatever language the user has set.
        head += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone.toLatin1() + "\r\n";
    }
    const QString domain = m.from.section(QLatin1Char('@'), 1);
    head += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
        + (domain.isEmpty() ? QByteArray("localhost") : headerAddress(domain)) + ">\r\n";
    head += "MIME-Version: 1.0\r\n";
    if (m.highImportance)
        head += "Importance: high\r\nX-Priority: 1\r\n";
    if (m.readReceipt)
        head += "Disposition-Notification-To: " + headerAddress(m.from) + "\r\n";
    if (m.confidential)
        head += "Sensitivity: Company-Confidential\r\n";

    // Body: text and/or HTML.
    QByteArray body;
    // A message with neither body still gets an empty plain text part, so there is always one body
    // part to send or to wrap.
    const bool hasText = !m.textBody.isEmpty() || m.htmlBody.isEmpty();
    const bool hasHtml = !m.htmlBody.isEmpty();
    if (hasText && hasHtml)
        body = multipart("alternative", boundary(), {textPart(m.textBody, "plain"), textPart(m.htmlBody, "html")});
    else if (hasHtml)
        body = textPart(m.htmlBody, "html");
    else
        body = textPart(m.textBody, "plain");

    QList<QByteArray> inlineParts, fileParts;
    for (const MailAttachment& a : m.attachments) {
        // Inline parts need an HTML body to refer to them; without one, such an attachment goes
        // with the ordinary files.
        if (!a.contentId.isEmpty() && hasHtml)
            inlineParts << attachmentPart(a);
        else
            fileParts << attachmentPart(a);
    }
    // The wrapping order matters: "related" joins the body with the parts its HTML refers to, and
    // "mixed" then puts the files around that. A mail with everything nests as
    // mixed(related(alternative(text, html), inline parts), files).
    if (!inlineParts.isEmpty())
        body = multipart("related", boundary(), QList<QByteArray>{body} + inlineParts);
    if (!fileParts.isEmpty())
        body = multipart("mixed", boundary(), QList<QByteArray>{body} + fileParts);
    // No blank line is added between the two: `body` begins with its own Content-Type headers,
    // which complete the header block and end it.
    return head + body;
}

// ---------------------------------------------------------------- password store

namespace MailPassword {

namespace {
const QString kPasswordValue = QStringLiteral("Password");
const QString kPrefix = QStringLiteral("secretbox:");

bool sodiumReady()
{
    // The static runs sodium_init() once per process. It returns 1 when the library is already
    // initialised, hence the test for >= 0 and not for 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads the key; false when missing, of the wrong size or readable by others.
bool readKey(const QString& path, QByteArray* key)
{
    QFile f(path);
    if (!f.exists())
        return false;
    const QFile::Permissions loose = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if (f.permissions() & loose)
        return false;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *key = f.readAll();
    // On false, `key` may hold bytes of the wrong length, so callers must go by the result and not
    // by the content.
    return key->size() == int(crypto_secretbox_KEYBYTES);
}

bool makeKey(const QString& path, QByteArray* key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray k(int(crypto_secretbox_KEYBYTES), '\0');
    randombytes_buf(k.data(), size_t(k.size()));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The permissions are set before the key is written, so the bytes are at no time in a file
    // that others may read. QSaveFile puts the file under its final name only in commit(), so a
    // failed write leaves no partial key behind.
    if (!f.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return false;
    if (f.write(k) != k.size() || !f.commit())
        return false;
    *key = k;
    return true;
}
}  // namespace

QString KeyFilePath(const QString& settingsPath)
{
    return QFileInfo(settingsPath).absoluteDir().filePath(QStringLiteral("mail.key"));
}

bool Remember(const QString& password, const QString& settingsPath)
{
    if (!sodiumReady())
        return false;
    const QString keyPath = KeyFilePath(settingsPath);
    QByteArray key;
    if (!readKey(keyPath, &key)) {
        // readKey gives false both for a missing and for a refused key, and only the missing one
        // may be created. A new key over an existing file would make a password sealed under the
        // old key unreadable.
        if (QFile::exists(keyPath))
            return false;  // a key file others may read is not used (nor replaced silently)
        if (!makeKey(keyPath, &key))
            return false;
    }
    const QByteArray plain = password.toUtf8();
    // Each seal takes a new random nonce, since secretbox must not use the same nonce twice with
    // one key. The nonce is not secret and is stored in front of the box.
    QByteArray nonce(int(crypto_secretbox_NONCEBYTES), '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray box(plain.size() + int(crypto_secretbox_MACBYTES), '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()), reinterpret_cast<const unsigned char*>(plain.constData()),
                          quint64(plain.size()), reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    // Recall relies on this layout: prefix, then base64 of nonce (24 bytes) and box (16 bytes of
    // MAC plus the text). An 8-byte password gives 24 + 16 + 8 = 48 bytes, thus 64 characters
    // after the prefix.
    const QString sealed = kPrefix + QString::fromLatin1((nonce + box).toBase64());
    return Settings(kMailGroup, settingsPath).writeString(kPasswordValue, sealed);
}

QString Recall(bool* found, const QString& settingsPath)
{
    if (found)
        *found = false;
    if (!sodiumReady())
        return QString();
    const QString sealed = Settings(kMailGroup, settingsPath).readString(kPasswordValue);
    // A value without the prefix counts as no password at all, so one typed into the settings file
    // in plain form is not used.
    if (!sealed.startsWith(kPrefix))
        return QString();
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
    const int nonceBytes = int(crypto_secretbox_NONCEBYTES);
    // Anything under 24 + 16 = 40 bytes cannot be a sealed value, and would make the size of
    // `plain` below negative. Exactly 40 bytes is an empty password, which is why callers must
    // look at `found` and not at the text.
    if (raw.size() < nonceBytes + int(crypto_secretbox_MACBYTES))
        return QString();
    QByteArray key;
    if (!readKey(KeyFilePath(settingsPath), &key))
        return QString();
    const QByteArray nonce = raw.left(nonceBytes);
    const QByteArray box = raw.mid(nonceBytes);
    QByteArray plain(box.size() - int(crypto_secretbox_MACBYTES), '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              reinterpret_cast<const unsigned char*>(box.constData()), quint64(box.size()),
                                              reinterpret_cast<const unsigned char*>(nonce.constData()),
                                              reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    // Opening fails when the key is not the one used for sealing or the stored bytes were changed.
    // The caller sees the same result as for no password, and SendMail then asks for it.
    if (rc != 0)
        return QString();
    if (found)
        *found = true;
    return QString::fromUtf8(plain);
}

bool Forget(const QString& settingsPath)
{
    // Only the sealed value goes; the key file is left in place, and the next Remember uses it
    // again.
    return Settings(kMailGroup, settingsPath).remove(kPasswordValue);
}

}  // namespace MailPassword

// ---------------------------------------------------------------- sending

namespace {

// The message text and how much of it libcurl has taken. It must outlive curl_easy_perform, which
// gets only its address.
struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

size_t readPayload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    // libcurl calls this again until it returns 0, and `pos` carries the progress between calls.
    // With 40000 bytes and a 16384-byte buffer the calls return 16384, 16384, 7232 and then 0.
    const qsizetype n = qMin(room, up->data.size() - up->pos);
    if (n <= 0)
        return 0;
    memcpy(buffer, up->data.constData() + up->pos, size_t(n));
    up->pos += n;
    return size_t(n);
}

// Filled by debugSink during the transfer. The error line is kept apart because later replies
// overwrite `last`, and the refusal is what the user needs to see.
struct Replies {
    QString last;        // the server's last reply line
    QString lastError;   // its last 4xx/5xx reply line
};

// Keeps the server's replies (never what we send: that may hold the login).
int debugSink(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type == CURLINFO_HEADER_IN) {
        auto* replies = static_cast<Replies*>(user);
        // The data has no terminating zero, so its length comes from `size`.
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (!line.isEmpty()) {
            replies->last = line;
            if (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5')))
                replies->lastError = line;
        }
    }
    return 0;
}

bool isLoopback(const QString& host)
{
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost"))
        return true;
    QHostAddress a;
    return a.setAddress(h) && a.isLoopback();
}

MailResult failure(const QString& text, long code = 0, int curlCode = 0)
{
    MailResult r;
    r.ok = false;
    r.message = text;
    r.serverCode = code;
    r.curlCode = curlCode;
    return r;
}

}  // namespace

MailResult SendMail(const MailMessage& message, const MailSettings& server, const QString& password)
{
    static std::once_flag curlInit;
    // The global set-up of libcurl must be done once, before any handle is made, even when several
    // threads send at the same time.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    if (!server.isConfigured())
        return failure(QStringLiteral("No mail server is set up (host in the [Mail] settings)."));
    const QString host = server.host.trimmed();
    // The host is pasted into the URL below, where these characters would change which part of it
    // is read as the host.
    if (host.contains(QLatin1Char('/')) || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('@')))
        return failure(QStringLiteral("The mail server name \"%1\" is not usable.").arg(host));
    // A copy is needed because the sender may be filled in: the message's own, else the settings'
    // From, else the user name. A user name that is not a mail address then fails the check below.
    MailMessage m = message;
    if (m.from.trimmed().isEmpty())
        m.from = !server.from.isEmpty() ? server.from : server.user;
    m.from = m.from.trimmed();
    if (!IsValidMailAddress(m.from))
        return failure(QStringLiteral("The sender address \"%1\" is not valid.").arg(m.from));
    // This list goes to the server as the envelope and decides who gets the mail. Bcc receivers
    // appear only here, as BuildMimeMessage leaves them out of the headers.
    const QStringList recipients = m.to + m.cc + m.bcc;
    if (recipients.isEmpty())
        return failure(QStringLiteral("The mail has no recipient."));
    for (const QString& r : recipients)
        if (!IsValidMailAddress(r))
            return failure(QStringLiteral("The recipient address \"%1\" is not valid.").arg(r));
    const bool login = !server.user.isEmpty();
    if (login && !server.tls && !isLoopback(host))
        return failure(QStringLiteral("The mail server must use TLS to log in: the password would cross the network in the clear."));

    Upload up;
    // An attachment that cannot be opened throws out of BuildMimeMessage and becomes an ordinary
    // failure here. No curl handle or recipient list exists yet, so there is nothing to free.
    try {
        up.data = BuildMimeMessage(m);
    } catch (const AppError& e) {
        return failure(e.description());
    }

    CURL* curl = curl_easy_init();
    if (!curl)
        return failure(QStringLiteral("The mail transport could not start."));
    // On port 465 TLS starts with the connection (smtps). On other ports, such as 587, the
    // connection starts plain as smtp and is raised to TLS by STARTTLS.
    const bool implicitTls = server.tls && server.port == 465;
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(server.port).toUtf8();
    const QByteArray from = "<" + m.from.toLatin1() + ">";
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r.toLatin1() + ">").constData());
    const QByteArray user = server.user.toUtf8();
    QByteArray pass = password.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    Replies replies;

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl does not copy this list, so it may be freed only after the transfer. The upload, the
    // error buffer and the replies are likewise used by address.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(up.data.size()));
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS; a weaker level could
    // go on in the clear and send the login that way.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(server.tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // This limits the connection phase only, not the time the upload takes.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl calls the debug function only in verbose mode, so without this line the server's
    // replies would not be collected.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugSink);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &replies);
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
    }

    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    // The code must be read before curl_easy_cleanup, which ends the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    sodium_memzero(pass.data(), size_t(pass.size()));

    if (rc != CURLE_OK) {
        // The text grows from general to specific: libcurl's standard wording, its detail in
        // brackets if there is one, then the server's own line, with a 4xx or 5xx reply preferred
        // to the last one.
        QString text = QStringLiteral("The mail was not sent: %1").arg(QString::fromUtf8(curl_easy_strerror(rc)));
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (!detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(detail);
        const QString said = !replies.lastError.isEmpty() ? replies.lastError : replies.last;
        if (!said.isEmpty())
            text += QStringLiteral(". The server said: %1").arg(said);
        return failure(text, code, int(rc));
    }
    MailResult ok;
    ok.ok = true;
    ok.serverCode = code;
    // On success too the message is filled, with the last reply line, so a non-empty message does
    // not mean failure.
    ok.message = replies.last;
    return ok;
}

MailResult SendMail(const MailMessage& message)
{
    const MailSettings server = LoadMailSettings();
    // The three-argument SendMail tests this as well, but testing it here avoids asking for a
    // password when there is no server to use it on.
    if (!server.isConfigured())
        return failure(QStringLiteral("No mail server is set up (host in the [Mail] settings)."));
    QString password;
    if (!server.user.isEmpty()) {
        bool found = false;
        password = MailPassword::Recall(&found);
        if (!found) {
            bool ok = false;
            password = Prompts().inputSecret(kAppTitle, QStringLiteral("Password of %1 on %2:").arg(server.user, server.host), &ok);
            // `ok` tells a cancelled prompt from an empty password, which is passed on. A password
            // typed here serves this one mail; nothing in this function stores it.
            if (!ok)
                return failure(QStringLiteral("Sending was cancelled."));
        }
    }
    return SendMail(message, server, password);
}

}  // namespace zk
