// Streams an installer of SIZE_MB (default 256) from a loopback server through the host's update download and,
// as the baseline, through a plain QNetworkReply read whole into memory. Prints per side the time, MB/s and the
// growth of the process's peak resident memory, and for the download the number of progress events.
#include "services/update/update_downloader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

using namespace ovix;

namespace {

// 1 MiB: the unit of SIZE_MB and of each block written.
constexpr qint64 kBlock = 1024 * 1024;

// Peak resident set (VmHWM) in MiB.
double peakMiB()
{
    // VmHWM is given in kB, so dividing by 1024 gives MiB, e.g. "VmHWM:  262144 kB" gives 256;
    // without such a line the result is 0.
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Serves SIZE bytes of a repeated 1 MiB block to every request, writing as the socket drains.
class BlockServer {
public:
    // Listens on a loopback port chosen by the system; the content is m_size bytes of the one
    // block repeated.
    BlockServer(qint64 size) : m_size(size), m_block(kBlock, 'u')
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { start(socket); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/installer.bin").arg(m_server.serverPort()); }
    QByteArray sha256() const
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Hashes exactly m_size bytes, the last block cut short, e.g. 2.5 MiB hashes blocks of 1,
        // 1 and 0.5 MiB, matching what start writes.
        for (qint64 sent = 0; sent < m_size; sent += kBlock)
            hash.addData(QByteArrayView(m_block).first(std::min(kBlock, m_size - sent)));
        return hash.result().toHex();
    }

private:
    void start(QTcpSocket *socket)
    {
        // The request is discarded unread; every request gets the same response.
        socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_size) + "\r\nConnection: close\r\n\r\n");
        // The sent count lives on the heap, shared by the refill callback and freed when the
        // socket is destroyed.
        auto *sent = new qint64(0);
        auto more = [this, socket, sent] {
            // Refills only while less than 4 MiB is queued, so the server's buffers stay bounded
            // however big the installer is; each bytesWritten tops it up again.
            while (*sent < m_size && socket->bytesToWrite() < 4 * kBlock) {
                const qint64 n = std::min(kBlock, m_size - *sent);
                socket->write(m_block.constData(), n);
                *sent += n;
            }
            // Disconnects once everything is queued and written; the Content-Length header already
            // tells the client where the body ends.
            if (*sent >= m_size && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QObject::connect(socket, &QObject::destroyed, [sent] { delete sent; });
        more();
    }

    qint64 m_size;
    QByteArray m_block;
    QTcpServer m_server;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // SIZE_MB when it is a positive number, else 256.
    const qint64 sizeMb = qEnvironmentVariableIntValue("SIZE_MB") > 0 ? qEnvironmentVariableIntValue("SIZE_MB") : 256;
    const qint64 size = sizeMb * kBlock;
    BlockServer server(size);
    QTemporaryDir downloads;

    UpdateDownloadState state;
    // Announces the URL, digest and size the download is checked against.
    state.announce({server.url(), server.sha256(), quint64(size)}, QUrl(server.url()));
    UpdateDownloadEnv env;
    // Points the download at the temporary directory; openFile does nothing, so no installer is
    // opened.
    env.downloadsFolder = [&](QString &folder) {
        folder = downloads.path();
        return QString();
    };
    env.openFile = [](const QString &) { return QString(); };

    // Peak resident memory only grows, so each later reading minus the one before shows how far a
    // step pushed the peak.
    const double peak0 = peakMiB();
    int events = 0;
    QElapsedTimer clock;
    clock.start();
    const UpdateDownloadResult result =
        downloadUpdate(server.url(), "installer.bin", state, env, [&](const QJsonObject &) { ++events; });
    const double downloadSeconds = clock.elapsed() / 1000.0;
    const double peak1 = peakMiB();
    if (!result.ok) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(result.text));
        return 1;
    }

    QNetworkAccessManager network;
    clock.restart();
    // The baseline is a plain GET whose whole body is buffered in memory.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.url()))));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray whole = reply->readAll();
    const double baselineSeconds = clock.elapsed() / 1000.0;
    const double peak2 = peakMiB();

    std::printf("installer: %lld MiB over loopback\n", sizeMb);
    std::printf("update download (to disk, SHA-256 checked): %.2f s, %.0f MiB/s, peak memory +%.0f MiB, %d progress events\n",
                downloadSeconds, sizeMb / downloadSeconds, peak1 - peak0, events);
    std::printf("baseline (read whole into memory):          %.2f s, %.0f MiB/s, peak memory +%.0f MiB (%lld MiB read)\n",
                baselineSeconds, sizeMb / baselineSeconds, peak2 - peak1, qint64(whole.size() / kBlock));
    std::printf("time ratio download/baseline: %.2f\n", downloadSeconds / baselineSeconds);
    return 0;
}
