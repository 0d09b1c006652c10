#pragma once
// A small SMTP server for the mail tests.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

#include "platform/SettingsFile.h"

// A small SMTP server on 127.0.0.1, on a thread of its own (the transport
// blocks the test's thread while it talks). It speaks EHLO, AUTH PLAIN, MAIL,
// RCPT, DATA and QUIT, and keeps what it was sent.
class SmtpSink : public QObject {
    Q_OBJECT
public:
    struct Received {
        QString from;
        QStringList recipients;
        QByteArray data;
        QString login;   // "user\0password" of AUTH PLAIN
    };

    QString user, password;        // empty user: no login needed
    QString rejectRecipient;       // answered with 550

    quint16 start()
    {
        m_thread.start();
        moveToThread(&m_thread);
        quint16 port = 0;
        QMetaObject::invokeMethod(this, [this, &port] {
            m_server = new QTcpServer(this);
            m_server->listen(QHostAddress::LocalHost, 0);
            port = m_server->serverPort();
            connect(m_server, &QTcpServer::newConnection, this, &SmtpSink::accept);
        }, Qt::BlockingQueuedConnection);
        return port;
    }
    void stop()
    {
        QMetaObject::invokeMethod(this, [this] { delete m_server; m_server = nullptr; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QList<Received> messages()
    {
        QMutexLocker l(&m_mutex);
        return m_messages;
    }

private:
    void accept()
    {
        QTcpSocket* s = m_server->nextPendingConnection();
        auto state = std::make_shared<Received>();
        auto inData = std::make_shared<bool>(false);
        auto authPending = std::make_shared<bool>(false);
        auto authed = std::make_shared<bool>(false);
        s->write("220 sink ESMTP ready\r\n");
        connect(s, &QTcpSocket::readyRead, this, [=, this] {
            while (s->canReadLine()) {
                QByteArray line = s->readLine();
                line.chop(2);
                if (*inData) {
                    if (line == ".") {
                        *inData = false;
                        QMutexLocker l(&m_mutex);
                        m_messages.append(*state);
                        s->write("250 2.0.0 queued\r\n");
                    } else {
                        state->data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
                    }
                    continue;
                }
                const QByteArray cmd = line.left(4).toUpper();
                auto checkLogin = [&](const QByteArray& b64) {
                    state->login = QString::fromUtf8(QByteArray::fromBase64(b64)).mid(1);
                    const QString want = user + QChar(0) + password;
                    if (state->login == want) {
                        *authed = true;
                        s->write("235 2.7.0 Authentication successful\r\n");
                    } else {
                        s->write("535 5.7.8 Authentication credentials invalid\r\n");
                    }
                };
                if (*authPending) {
                    *authPending = false;
                    checkLogin(line);
                } else if (cmd == "EHLO" || cmd == "HELO") {
                    s->write(user.isEmpty() ? "250-sink\r\n250 SIZE 10000000\r\n" : "250-sink\r\n250-AUTH PLAIN\r\n250 SIZE 10000000\r\n");
                } else if (cmd == "AUTH") {
                    const QList<QByteArray> parts = line.split(' ');
                    if (parts.size() >= 3)
                        checkLogin(parts[2]);
                    else {
                        *authPending = true;
                        s->write("334 \r\n");
                    }
                } else if (cmd == "MAIL") {
                    if (!user.isEmpty() && !*authed) {
                        s->write("530 5.7.0 Authentication required\r\n");
                        continue;
                    }
                    state->from = QString::fromLatin1(line.mid(line.indexOf('<') + 1, line.indexOf('>') - line.indexOf('<') - 1));
                    s->write("250 OK\r\n");
                } else if (cmd == "RCPT") {
                    const QString to = QString::fromLatin1(line.mid(line.indexOf('<') + 1, line.indexOf('>') - line.indexOf('<') - 1));
                    if (!rejectRecipient.isEmpty() && to == rejectRecipient) {
                        s->write("550 5.1.1 No such user here\r\n");
                    } else {
                        state->recipients << to;
                        s->write("250 OK\r\n");
                    }
                } else if (cmd == "DATA") {
                    *inData = true;
                    s->write("354 End data with <CR><LF>.<CR><LF>\r\n");
                } else if (cmd == "QUIT") {
                    s->write("221 Bye\r\n");
                    s->disconnectFromHost();
                } else if (cmd == "RSET" || cmd == "NOOP") {
                    s->write("250 OK\r\n");
                } else {
                    s->write("502 Command not implemented\r\n");
                }
            }
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    QThread m_thread;
    QTcpServer* m_server = nullptr;
    QMutex m_mutex;
    QList<Received> m_messages;
};

// Decodes every base64 part body of a MIME text (enough for these messages).
QByteArray decodedParts(const QByteArray& mime);
// The header block of a MIME text.
QByteArray headersOf(const QByteArray& mime);
// The attachments (and inline parts) of a MIME text as a mail reader sees
// them, read by Python's email package: each part's file name and content
// type, in message order.
QList<QPair<QString, QString>> AttachmentsAsRead(const QByteArray& mime);

// Saves the mail server settings of a test: 127.0.0.1 at `port` without TLS,
// sending as sales@example.com.
inline bool SaveLocalMailServer(quint16 port)
{
    zk::MailSettings server;
    server.host = "127.0.0.1";
    server.port = port;
    server.tls = false;
    server.from = "sales@example.com";
    return zk::SaveMailSettings(server);
}
