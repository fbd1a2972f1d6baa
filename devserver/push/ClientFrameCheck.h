#pragma once
// Qt's WebSocket server takes frames from clients whether they are masked or not, but every frame a
// client sends must be masked; a connection that sends one unmasked is failed (close code 1002) before
// the frame is acted on. The check reads the connection's bytes as they arrive, ahead of the WebSocket,
// and needs to be told where the WebSocket left off after each arrival (`attach` once the WebSocket
// for the connection exists).
#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace ovix {

class ClientFrameCheck : public QObject {
    Q_OBJECT
public:
    // Must be created before anything else listens to the socket's readyRead.
    explicit ClientFrameCheck(QTcpSocket *socket);
    QTcpSocket *socket() const { return m_socket; }
    // Called once the WebSocket reads the connection: from then on, what it leaves unread after each
    // arrival is not new to the check on the next one.
    void attach();

private:
    void inspect();
    void rememberLeftover();
    void fail();

    QTcpSocket *m_socket;
    bool m_attached = false;
    bool m_failed = false;
    qint64 m_leftover = 0;        // bytes already inspected that the WebSocket has not read yet
    bool m_inFrames = false;      // past the opening handshake
    QByteArray m_pending;         // handshake or frame header bytes gathered so far
    quint64 m_payloadLeft = 0;    // payload bytes of the current frame still to pass
};

} // namespace ovix
