#pragma once
// The push WebSocket: binds connections to accounts, drives the heartbeat, routes records to
// bound connections, records tags, and ends the older device's connection when an account
// binds from a new device.
#include "domain/Delivery.h"
#include "push/Frames.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

class QTcpServer;
class QWebSocket;
class QWebSocketServer;

namespace ovix {

class ClientFrameCheck;

class PushServer : public QObject, public PushSink {
    Q_OBJECT
public:
    struct Options {
        int pingIntervalMs = 30000;
        int bindTimeoutMs = 20000;
    };
    // Decides whether a connection may bind an account: the token the socket was opened with must be
    // a live session of exactly that account.
    using BindCheck = std::function<bool(qint64 uid, const QByteArray &token)>;

    PushServer(Options options, BindCheck bindCheck, QObject *parent = nullptr);
    ~PushServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

    void pushTo(qint64 uid, const PushRecord &record, const QString &exceptDevice) override;
    QString currentDevice(qint64 uid) const override;
    QList<qint64> usersTagged(const QString &tag) const;
    int openConnections() const { return int(m_connections.size()); }
    // Stops listening and closes every connection with "going away".
    void closeAll();

private:
    struct Connection {
        qint64 uid = 0;
        QByteArray token;   // from the socket URL's "token" query item; empty when none was given
        QString deviceId;
        QString deviceName;
        QSet<QString> tags;
        bool awaitingPong = false;
    };

    void acceptTcp();
    void accept();
    void onBinary(QWebSocket *socket, const QByteArray &frame);
    void onRequest(QWebSocket *socket, const SentRequest &request);
    void bind(QWebSocket *socket, const SentRequest &request);
    void reply(QWebSocket *socket, const QString &key, const QString &code, const QString &message);
    void heartbeat();
    void drop(QWebSocket *socket);

    Options m_options;
    BindCheck m_bindCheck;
    QTcpServer *m_listener;   // takes connections and puts a frame check on each before the WebSocket server
    QWebSocketServer *m_server;
    QTimer m_pingTimer;
    QHash<QWebSocket *, Connection> m_connections;
    QList<QPointer<ClientFrameCheck>> m_handshaking;   // connections whose WebSocket does not exist yet
    QHash<qint64, QString> m_currentDevice;
};

} // namespace ovix
