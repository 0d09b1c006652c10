/*
 * Takes sent mail apart for checking: a line scan joins and decodes base64 bodies, a cut at the
 * first blank line gives the headers, and a Python child lists the attachments by a parser of its
 * own. The functions share no state; each takes the whole MIME text.
 */
#include "SmtpSink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// Decodes every base64 part body of a MIME text (enough for these messages).
QByteArray decodedParts(const QByteArray& mime)
{
    QByteArray out;
    const QList<QByteArray> chunks = mime.split('\n');
    bool inBody = false;
    QByteArray b64;
    for (QByteArray line : chunks) {
        line = line.trimmed();
        if (line.startsWith("Content-Transfer-Encoding: base64")) {
            inBody = false;
            b64.clear();
            continue;
        }
        // A blank line either ends a part's headers or closes a body already collected, which is
        // decoded at once.
        if (line.isEmpty()) {
            if (!b64.isEmpty()) {
                out += QByteArray::fromBase64(b64) + "\n";
                b64.clear();
            }
            inBody = true;
            continue;
        }
        if (line.startsWith("--")) {
            if (!b64.isEmpty())
                out += QByteArray::fromBase64(b64) + "\n";
            b64.clear();
            inBody = false;
            continue;
        }
        // Base64 has no colon, so a line with one is taken for a header and left out.
        if (inBody && !line.contains(':'))
            b64 += line;
    }
    // A body that runs to the end of the text has no boundary after it to trigger its decoding.
    if (!b64.isEmpty())
        out += QByteArray::fromBase64(b64);
    return out;
}

QByteArray headersOf(const QByteArray& mime)
{
    return mime.left(mime.indexOf("\r\n\r\n"));
}


QList<QPair<QString, QString>> AttachmentsAsRead(const QByteArray& mime)
{
    static const char* const script =
        "import sys, json, email\n"
        "from email import policy\n"
        "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)\n"
        "print(json.dumps([[p.get_filename(), p.get_content_type()] for p in m.walk()\n"
        "                  if p.get_content_disposition() in ('attachment', 'inline')]))\n";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    python.write(mime);
    // The script reads its input to the end, so it would wait until the timeout if the channel
    // stayed open.
    python.closeWriteChannel();
    QList<QPair<QString, QString>> parts;
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning("the mail reader failed: %s", python.readAllStandardError().constData());
        return parts;
    }
    // A part without a file name arrives as a JSON null and gives an empty string.
    for (const QJsonValue& v : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        parts.append({v.toArray().at(0).toString(), v.toArray().at(1).toString()});
    return parts;
}
