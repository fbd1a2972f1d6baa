/*
 * Watches each connection's bytes before the HTTP server reads them and answers oversized or
 * unannounced requests itself. GatedTcpServer gives every accepted socket a RequestGate before
 * queuing it; the gate peeks at new bytes without consuming them, gathers each request head in
 * m_head, checks it in readHead, then counts off the announced body through m_bodyLeft so that a
 * following request's head is found too. refuse unhooks every reader, writes a hand-built error
 * reply with Connection: close, half-closes once it is written and aborts the socket after
 * lingerMs.
 */
#include "http/RequestGate.h"

#include "http/Cors.h"
#include "http/Envelope.h"

#include <QTcpSocket>
#include <algorithm>
#include <QTimer>
#include <QUrl>
#include <sys/socket.h>

namespace ovix {

namespace {

constexpr qsizetype maxHead = 64 * 1024;
// After a refusal the peer may still be sending; its bytes are read and dropped for a moment so that
// closing does not reset the connection before the answer has been read.
constexpr int lingerMs = 2000;
// Read buffer cap while lingering, so a peer that keeps sending after a refusal is held to this
// much between discards.
constexpr qint64 lingerBuffer = 64 * 1024;

// Phrases exist only for the statuses refuse sends; any other status gets "Error".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

struct Head {
    QByteArray method;
    QString path;
    QByteArray origin;
    QList<QByteArray> contentLengths;
    bool transferEncoding = false;
};

Head parseHead(const QByteArray &head)
{
    Head out;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    out.method = requestLine.value(0);
    QByteArray target = requestLine.value(1);
    // The query string is cut before decoding, so "/file/upload?x=1" compares as "/file/upload".
    target = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    out.path = QUrl::fromPercentEncoding(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            out.contentLengths << value;
        else if (name == "transfer-encoding" && value.toLower() != "identity")
            out.transferEncoding = true;
        else if (name == "origin")
            out.origin = value;
    }
    return out;
}

} // namespace

void GatedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // Parented to the socket, the gate lives as long as the connection; it is built before
    // addPendingConnection so its readyRead slot runs ahead of the HTTP server's.
    new RequestGate(socket, m_limits);
    addPendingConnection(socket);
}

RequestGate::RequestGate(QTcpSocket *socket, BodyLimits limits) : QObject(socket), m_socket(socket), m_limits(limits)
{
    connect(socket, &QTcpSocket::readyRead, this, &RequestGate::inspect);
}

// The HTTP server reads everything available each time it is told, so what is available when the gate
// is told (first) is exactly what arrived since.
void RequestGate::inspect()
{
    if (m_refused)
        return;
    // peek leaves the bytes in the socket for the HTTP server; at walks them, with body bytes
    // counted off by m_bodyLeft first and the rest fed to readHead.
    const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
    qsizetype at = 0;
    while (at < data.size()) {
        if (m_bodyLeft > 0) {
            const qint64 step = qMin<qint64>(m_bodyLeft, data.size() - at);
            m_bodyLeft -= step;
            at += step;
        } else if (!readHead(data, at)) {
            return;
        }
    }
}

bool RequestGate::readHead(const QByteArray &data, qsizetype &at)
{
    // The blank line may straddle two arrivals, so the search starts a little before the new bytes.
    const qsizetype searchFrom = qMax<qsizetype>(0, m_head.size() - 3);
    m_head += data.mid(at);
    const qsizetype end = m_head.indexOf("\r\n\r\n", searchFrom);
    if (end < 0) {
        at = data.size();
        // A head with no blank line yet is refused only once it passes maxHead; until then its
        // bytes wait in m_head for the next arrival.
        if (m_head.size() > maxHead)
            refuse(431, QStringLiteral("请求头过大"), parseHead(m_head).origin);
        return !m_refused;
    }
    const qsizetype headLength = end + 4;
    // Points at where the body starts in data, since the bytes of m_head past the blank line came
    // from data's tail: m_head held 10 bytes, 20 arrive, the blank line ends at 28, so 2 are
    // surplus and at = 18.
    at = data.size() - (m_head.size() - headLength);
    const Head head = parseHead(m_head.left(headLength));
    m_head.clear();
    if (headLength > maxHead) {
        refuse(431, QStringLiteral("请求头过大"), head.origin);
        return false;
    }
    if (head.transferEncoding) {
        refuse(411, QStringLiteral("请求须注明内容长度"), head.origin);
        return false;
    }
    qint64 length = 0;
    bool haveLength = false;
    for (const QByteArray &text : head.contentLengths) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // Besides parsing, every Content-Length must be plain digits 0-9 and all must agree: "10"
        // twice passes, "10" with "12" gets 400.
        const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (!ok || !digits || (haveLength && value != length)) {
            refuse(400, QStringLiteral("请求长度不正确"), head.origin);
            return false;
        }
        length = value;
        haveLength = true;
    }
    // Only POST to exactly /file/upload gets the larger limit; a request with no Content-Length
    // counts as length 0.
    const bool upload = head.method == "POST" && head.path == QLatin1String("/file/upload");
    const qint64 limit = upload ? m_limits.upload : m_limits.general;
    if (length > limit) {
        refuse(413, QStringLiteral("请求内容过大（上限 %1 KB）").arg(limit / 1024), head.origin);
        return false;
    }
    m_bodyLeft = length;
    return true;
}

void RequestGate::refuse(int status, const QString &message, const QByteArray &origin)
{
    m_refused = true;
    // Nobody else reads this connection again; what it already holds is dropped.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (m_socket->isTransactionStarted())
        m_socket->rollbackTransaction();
    m_socket->setReadBufferSize(lingerBuffer);
    connect(m_socket, &QTcpSocket::readyRead, this, &RequestGate::discard);
    discard();

    HttpResponse response = fail(status == 413 ? code::tooLarge : code::badInput, message, status);
    addCorsHeaders(origin, response);
    // Built by hand because the HTTP server never sees this request; the exact Content-Length and
    // Connection: close tell the peer the reply is complete.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bytes += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    bytes += response.body;
    m_socket->write(bytes);

    // Our side ends once the answer is out; theirs may go on sending until it reads it.
    const auto endOurSide = [socket = m_socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    // bytesWritten retries the half-close after each chunk goes out; the direct call below covers
    // a reply that flush already wrote.
    connect(m_socket, &QTcpSocket::bytesWritten, this, endOurSide);
    m_socket->flush();
    endOurSide();
    // Aborts after lingerMs whatever the peer does; with the socket as context the timer goes away
    // if the socket is destroyed first.
    QTimer::singleShot(lingerMs, m_socket, [socket = m_socket] { socket->abort(); });
}

void RequestGate::discard()
{
    // skip drops the bytes without keeping them anywhere.
    m_socket->skip(m_socket->bytesAvailable());
}

} // namespace ovix
