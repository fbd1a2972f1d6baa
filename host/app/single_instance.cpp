/*
 * Keeps one running process per socket path. claimOrHandOver first tries to send a newline-ended
 * "reopen" line to a server already listening there. Only when that fails does it listen on the
 * path itself and emit reopenRequested for each such line a later launch sends. release closes
 * that server so another process can take the path, and the destructor calls it too.
 */
#include "app/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace ovix {

namespace {

constexpr int kTimeoutMs = 2000;
constexpr char kReopen[] = "reopen\n";

} // namespace

QString singleInstanceServerPath(const QString &runtimeDir, const QString &profileDir, const QString &name)
{
    // An empty runtime directory falls back to the profile directory, e.g. ("", "/home/u/.p",
    // "sock") gives "/home/u/.p/sock".
    return QDir(runtimeDir.isEmpty() ? profileDir : runtimeDir).absoluteFilePath(name);
}

SingleInstance::SingleInstance(QString serverPath, QObject *parent) : QObject(parent), m_path(std::move(serverPath)) {}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::notifyRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    // Any step that times out (2000 ms each) counts as no running instance.
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(kReopen);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

bool SingleInstance::claimOrHandOver()
{
    if (notifyRunningInstance())
        return false;

    // The parent directory must exist before listen can create the socket there.
    QDir().mkpath(QFileInfo(m_path).absolutePath()); // a profile directory on first launch
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // Nobody answered, so the name is left over from a process that died.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path))
            qWarning("single instance: cannot listen on %s: %s", qPrintable(m_path),
                     qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // Each connection's socket deletes itself once the peer disconnects.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only whole lines are read: a partial line stays buffered until the next
                // readyRead, and lines other than "reopen" are ignored.
                while (socket->canReadLine()) {
                    if (socket->readLine().trimmed() == "reopen")
                        emit reopenRequested();
                }
            });
        }
    });
    return true;
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        // Nulling the pointer makes a later call, such as the destructor's, do nothing.
        m_server = nullptr;
    }
}

} // namespace ovix
