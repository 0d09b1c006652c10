#include "SmtpSink.h"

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
        if (inBody && !line.contains(':'))
            b64 += line;
    }
    if (!b64.isEmpty())
        out += QByteArray::fromBase64(b64);
    return out;
}

QByteArray headersOf(const QByteArray& mime)
{
    return mime.left(mime.indexOf("\r\n\r\n"));
}

