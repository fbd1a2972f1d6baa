#pragma once
// Qt's HTTP server keeps a whole request in memory before anyone sees it, however large its body.
// The gate sits in front: it watches each connection's bytes as they arrive (before the HTTP server
// reads them), and a request whose head is too large, whose body is not announced by Content-Length,
// or whose announced body is over its limit is answered at once and its connection closed. The
// body is never buffered, and the other connections never wait for it.
#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace ovix {

struct BodyLimits {
    qint64 general = 1024 * 1024;        // every request but the upload form
    qint64 upload = 51 * 1024 * 1024;    // POST /file/upload: the largest bucket plus the form around it
};

// Listening socket whose connections each get a gate before the HTTP server takes them.
class GatedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GatedTcpServer(BodyLimits limits, QObject *parent = nullptr) : QTcpServer(parent), m_limits(limits) {}

protected:
    void incomingConnection(qintptr handle) override;

private:
    BodyLimits m_limits;
};

class RequestGate : public QObject {
    Q_OBJECT
public:
    // Must be created before anything else listens to the socket's readyRead, so it sees new bytes first.
    RequestGate(QTcpSocket *socket, BodyLimits limits);

private:
    void inspect();
    // Consumes from `data` at `at`; false once the connection has been refused.
    bool readHead(const QByteArray &data, qsizetype &at);
    void refuse(int status, const QString &message, const QByteArray &origin);
    void discard();

    QTcpSocket *m_socket;
    BodyLimits m_limits;
    QByteArray m_head;         // the head of the current request, until its blank line
    qint64 m_bodyLeft = 0;     // body bytes of the current request still to pass
    bool m_refused = false;
};

} // namespace ovix
