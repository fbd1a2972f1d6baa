/*
 * Runs the push WebSocket endpoint: accepts TCP connections, puts a ClientFrameCheck in front of
 * each, hands them to QWebSocketServer and keeps one Connection record per socket in
 * m_connections. A socket carries the session token from its URL, must bind an account with a
 * client_bind request accepted by m_bindCheck within bindTimeoutMs, and may then hold one tag,
 * which pushTo and usersTagged read. A timer pings every socket and closes those that left the
 * previous ping unanswered. Binding an account on a new device notifies and closes its sockets on
 * other devices, and m_currentDevice keeps the device last bound per account.
 */
#include "push/Codes.h"
#include "push/PushServer.h"

#include "domain/Ids.h"
#include "http/Cors.h"
#include "push/ClientFrameCheck.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace ovix {

namespace {

// One limit serves both a single incoming frame and a whole incoming message.
constexpr qint64 maxIncomingFrame = 64 * 1024;

} // namespace

PushServer::PushServer(Options options, BindCheck bindCheck, QObject *parent)
    : QObject(parent), m_options(options), m_bindCheck(std::move(bindCheck)),
      m_listener(new QTcpServer(this)),
      m_server(new QWebSocketServer(QStringLiteral("ovix-push"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &PushServer::acceptTcp);
    // Pages may connect only from our own origins; programs without an Origin header may too. The desktop
    // host's pages live under a custom scheme, whose WebSocket handshakes carry the opaque origin "null"; a
    // connection still has to bind its own account with that account's session token before anything is
    // pushed to it.
    connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
            [](QWebSocketCorsAuthenticator *authenticator) {
                const QByteArray origin = authenticator->origin().toUtf8();
                authenticator->setAllowed(origin.isEmpty() || origin == "null" || isAllowedOrigin(origin));
            });
    connect(m_server, &QWebSocketServer::newConnection, this, &PushServer::accept);
    connect(&m_pingTimer, &QTimer::timeout, this, &PushServer::heartbeat);
    // The ping period also bounds silence: a socket has one whole interval to answer each ping.
    m_pingTimer.start(m_options.pingIntervalMs);
}

PushServer::~PushServer()
{
    // Signals to this object are cut and the table emptied before the abort, so no drop runs for
    // sockets deleted right here.
    const auto sockets = m_connections.keys();
    m_connections.clear();
    for (QWebSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool PushServer::listen(const QHostAddress &address, quint16 port) { return m_listener->listen(address, port); }

quint16 PushServer::port() const { return m_listener->serverPort(); }

void PushServer::closeAll()
{
    m_listener->close();
    m_pingTimer.stop();
    const auto sockets = m_connections.keys();
    for (QWebSocket *socket : sockets)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("server stopping"));
}

void PushServer::acceptTcp()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // The check must exist before QWebSocketServer takes the socket so it sees bytes first; it
        // waits in m_handshaking until its WebSocket appears.
        m_handshaking.append(new ClientFrameCheck(socket));
        m_server->handleConnection(socket);
    }
}

void PushServer::accept()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // The WebSocket does not tell which connection it came from; on one machine the peer's port does.
        m_handshaking.removeAll(nullptr);
        for (qsizetype i = 0; i < m_handshaking.size(); ++i) {
            QTcpSocket *raw = m_handshaking[i]->socket();
            if (raw->peerPort() == socket->peerPort() && raw->peerAddress() == socket->peerAddress()) {
                // From here the check counts what the WebSocket leaves unread; a socket whose
                // check is not found is still served.
                m_handshaking.takeAt(i)->attach();
                break;
            }
        }
        socket->setMaxAllowedIncomingMessageSize(maxIncomingFrame);
        socket->setMaxAllowedIncomingFrameSize(maxIncomingFrame);
        // The frames carry no credentials, so the session token rides on the URL. A socket without one
        // may stay connected (the client's state machine expects that) but can never bind.
        Connection connection;
        // The token is cut to 256 characters and kept as Latin-1; a URL without one leaves it
        // empty.
        connection.token = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded)
                               .left(256)
                               .toLatin1();
        m_connections.insert(socket, connection);
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray &frame) { onBinary(socket, frame); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
        // The socket is the timer's context, so the check disappears with it; a displaced record
        // carries uid -1, not 0, and is not closed here.
        QTimer::singleShot(m_options.bindTimeoutMs, socket, [this, socket] {
            if (m_connections.contains(socket) && m_connections.value(socket).uid == 0)
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not bound in time"));
        });
    }
}

void PushServer::drop(QWebSocket *socket)
{
    // The record goes first, then the account's current device is forgotten only when no remaining
    // socket still carries that uid.
    const auto it = m_connections.constFind(socket);
    if (it != m_connections.cend()) {
        const qint64 uid = it->uid;
        m_connections.erase(it);
        bool stillBound = false;
        for (const Connection &c : std::as_const(m_connections))
            stillBound = stillBound || c.uid == uid;
        if (uid != 0 && !stillBound)
            m_currentDevice.remove(uid);
    }
    // deleteLater because drop runs from the socket's own disconnected signal.
    socket->deleteLater();
}

void PushServer::onBinary(QWebSocket *socket, const QByteArray &frame)
{
    // Anything that is not a heartbeat answer or a well-formed request is dropped.
    if (!m_connections.contains(socket))
        return;
    const auto type = frames::typeOf(frame);
    if (type == FrameType::Pong) {
        // A Pong whose body is not exactly PONG leaves awaitingPong set, so the next heartbeat
        // closes the socket.
        if (frame.mid(1) == frames::pongBody)
            m_connections[socket].awaitingPong = false;
        return;
    }
    if (type == FrameType::SentBody) {
        if (const auto request = frames::decodeSentBody(frame))
            onRequest(socket, *request);
    }
}

void PushServer::onRequest(QWebSocket *socket, const SentRequest &request)
{
    Connection &connection = m_connections[socket];
    if (request.key == QLatin1String("client_bind")) {
        bind(socket, request);
    } else if (request.key == QLatin1String("client_set_tag") || request.key == QLatin1String("client_remove_tag")) {
        if (connection.uid == 0)
            return reply(socket, request.key, QStringLiteral("401"), QStringLiteral("not bound"));
        // Tags are cleared first, so a connection holds at most one tag, and client_remove_tag
        // clears whatever tag is held, whichever name it sends.
        connection.tags.clear();
        const QString tag = request.data.value(QStringLiteral("tag")).left(256);
        if (request.key == QLatin1String("client_set_tag") && !tag.isEmpty())
            connection.tags.insert(tag);
        reply(socket, request.key, QStringLiteral("200"), QStringLiteral("ok"));
    } else {
        // The echoed key is cut to 64 characters.
        reply(socket, request.key.left(64), QStringLiteral("404"), QStringLiteral("unknown request"));
    }
}

void PushServer::bind(QWebSocket *socket, const SentRequest &request)
{
    bool ok = false;
    const qint64 uid = request.data.value(QStringLiteral("uid")).toLongLong(&ok);
    // The uid text must parse to a positive number, and the token checked is the one stored from
    // the socket's URL.
    if (!ok || uid <= 0 || !m_bindCheck(uid, m_connections.value(socket).token))
        return reply(socket, request.key, QStringLiteral("403"), QStringLiteral("bind refused"));

    Connection &connection = m_connections[socket];
    connection.uid = uid;
    connection.deviceId = request.data.value(QStringLiteral("deviceId")).left(64);
    connection.deviceName = request.data.value(QStringLiteral("deviceName")).left(64);
    // Each bind overwrites the account's current device, including a repeated bind from the same
    // device.
    m_currentDevice.insert(uid, connection.deviceId);
    reply(socket, request.key, QStringLiteral("200"), QStringLiteral("bound"));

    // The account now lives on this device: older devices are told why, then let go. Sockets are
    // collected first because closing one may drop it from the table.
    const PushRecord notice{nowMs() * 1000, actions::LoggedInElsewhere, connection.deviceName, QString::number(uid),
                            QString::number(uid), QString(), QString(), QString::number(formats::Text), nowMs()};
    // The notice's id is the clock in milliseconds times 1000, so a clock of 5 ms gives id 5000;
    // its sender is the new device's name.
    QList<QWebSocket *> older;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        // Sockets of the same account with the same deviceId are kept, so only other devices are
        // displaced.
        if (it.key() == socket || it->uid != uid || it->deviceId == connection.deviceId)
            continue;
        it->uid = -1;   // no longer receives this account's records
        older << it.key();
    }
    for (QWebSocket *other : older) {
        // The notice goes out before the close so the old device learns why it is let go.
        other->sendBinaryMessage(frames::message(notice));
        other->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("logged in on another device"));
    }
}

void PushServer::reply(QWebSocket *socket, const QString &key, const QString &code, const QString &message)
{
    socket->sendBinaryMessage(frames::replyBody(Reply{key, code, message, nowMs(), {}}));
}

void PushServer::heartbeat()
{
    QList<QWebSocket *> silent;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        // Still awaiting from the previous tick means no Pong came within a whole interval.
        if (it->awaitingPong) {
            silent << it.key();
            continue;
        }
        it->awaitingPong = true;
        it.key()->sendBinaryMessage(frames::ping());
    }
    for (QWebSocket *socket : silent)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("heartbeat timeout"));
}

void PushServer::pushTo(qint64 uid, const PushRecord &record, const QString &exceptDevice)
{
    const QByteArray frame = frames::message(record);
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        // An empty exceptDevice sends to every socket bound to uid; displaced records carry -1 and
        // never match a positive uid.
        if (it->uid == uid && (exceptDevice.isEmpty() || it->deviceId != exceptDevice))
            it.key()->sendBinaryMessage(frame);
    }
}

QString PushServer::currentDevice(qint64 uid) const { return m_currentDevice.value(uid); }

QList<qint64> PushServer::usersTagged(const QString &tag) const
{
    QList<qint64> users;
    // Each uid appears once even when several of its sockets carry the tag; unbound and displaced
    // records fail uid > 0.
    for (const Connection &c : m_connections)
        if (c.uid > 0 && c.tags.contains(tag) && !users.contains(c.uid))
            users << c.uid;
    return users;
}

} // namespace ovix
