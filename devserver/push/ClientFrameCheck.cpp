#include "push/ClientFrameCheck.h"

#include <QTcpSocket>

namespace ovix {

namespace {

// Bytes a frame header needs once its first two are known.
qsizetype headerLength(const QByteArray &start)
{
    const quint8 second = quint8(start[1]);
    const int lengthCode = second & 0x7f;
    const qsizetype extended = lengthCode == 126 ? 2 : lengthCode == 127 ? 8 : 0;
    return 2 + extended + ((second & 0x80) ? 4 : 0);
}

quint64 payloadLength(const QByteArray &header)
{
    const int lengthCode = quint8(header[1]) & 0x7f;
    const int extended = lengthCode == 126 ? 2 : lengthCode == 127 ? 8 : 0;
    if (extended == 0)
        return quint64(lengthCode);
    quint64 length = 0;
    for (int i = 0; i < extended; ++i)
        length = (length << 8) | quint8(header[2 + i]);
    return length;
}

} // namespace

ClientFrameCheck::ClientFrameCheck(QTcpSocket *socket) : QObject(socket), m_socket(socket)
{
    connect(socket, &QTcpSocket::readyRead, this, &ClientFrameCheck::inspect);
}

void ClientFrameCheck::attach()
{
    if (m_attached)
        return;
    m_attached = true;
    m_leftover = m_socket->bytesAvailable();
    // Connected after the WebSocket's own reader, so it runs once that reader is done with each arrival.
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientFrameCheck::rememberLeftover);
}

void ClientFrameCheck::rememberLeftover()
{
    m_leftover = m_socket->bytesAvailable();
}

void ClientFrameCheck::inspect()
{
    if (m_failed)
        return;
    const qint64 available = m_socket->bytesAvailable();
    // Before the WebSocket exists, the handshake reader takes whole handshakes; nothing is left over.
    const QByteArray data = m_socket->peek(available).mid(m_attached ? qMin(m_leftover, available) : 0);
    qsizetype at = 0;
    while (at < data.size()) {
        if (!m_inFrames) {
            m_pending += data.mid(at);
            const qsizetype end = m_pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            at = data.size() - (m_pending.size() - (end + 4));
            m_pending.clear();
            m_inFrames = true;
        } else if (m_payloadLeft > 0) {
            const qint64 step = qint64(qMin<quint64>(m_payloadLeft, quint64(data.size() - at)));
            m_payloadLeft -= quint64(step);
            at += step;
        } else {
            m_pending += data[at++];
            if (m_pending.size() < 2 || m_pending.size() < headerLength(m_pending))
                continue;
            if ((quint8(m_pending[1]) & 0x80) == 0)
                return fail();
            m_payloadLeft = payloadLength(m_pending);
            m_pending.clear();
        }
    }
}

// Nobody reads the offending frame: the connection gets a close frame "protocol error" and ends.
void ClientFrameCheck::fail()
{
    m_failed = true;
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    static const char closeProtocolError[] = {char(0x88), 0x02, char(0x03), char(0xea)};
    m_socket->write(closeProtocolError, sizeof closeProtocolError);
    m_socket->disconnectFromHost();
}

} // namespace ovix
