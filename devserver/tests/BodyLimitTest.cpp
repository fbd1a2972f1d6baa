// Request bodies over their limit are answered before they are read, without holding up anybody else.
#include "TestServer.h"

#include <QTcpSocket>

using namespace ovix;
using namespace ovix::test;

namespace {

// A raw HTTP connection, so a test can announce a body it never sends and watch what comes back.
struct RawConnection {
    explicit RawConnection(quint16 port)
    {
        // Bytes pile up in received, and a disconnect sets closed. Both handlers are attached
        // before connectToHost, so nothing that arrives early is missed.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Blocks in waitUntil until the socket is connected, so send can be called right after
        // construction.
        waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray &bytes) { socket.write(bytes); socket.flush(); }
    // Searches everything received so far. A test that reuses a connection clears received first,
    // so an earlier reply cannot satisfy the wait.
    bool waitFor(const QByteArray &text) { return waitUntil([&] { return received.contains(text); }); }

    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
};

QByteArray head(const QByteArray &method, const QByteArray &path, const QByteArray &extra)
{
    // Request line, Host and Origin, then extra, then the blank line that ends the head. extra
    // must end each of its headers with CRLF itself.
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://127.0.0.1:5173\r\n" + extra + "\r\n";
}

} // namespace

class BodyLimit : public ServerTest {
protected:
    void adjust(ServerConfig &config) override
    {
        // With 64 KiB general and 256 KiB for uploads, a 65536-byte body passes, 65537 is refused,
        // and a 200 KiB form to /file/upload passes.
        config.bodyLimits.general = 64 * 1024;
        config.bodyLimits.upload = 256 * 1024;
    }
    quint16 port() const { return server->httpPort(); }
};

TEST_F(BodyLimit, AnAnnouncedBodyOverTheLimitIsRefusedBeforeItIsSent)
{
    const struct {
        const char *name;
        QByteArray request;
        const char *status;
    } cases[] = {
        {"a gigabyte of JSON", head("POST", "/message", "Content-Length: 1073741824\r\n"), "HTTP/1.1 413"},
        {"a little over the limit", head("POST", "/user/register", "Content-Length: 65537\r\n"), "HTTP/1.1 413"},
        {"an upload over its own limit", head("POST", "/file/upload", "Content-Length: 314572800\r\n"), "HTTP/1.1 413"},
        {"a body of unknown length", head("POST", "/message", "Transfer-Encoding: chunked\r\n"), "HTTP/1.1 411"},
        {"a length that is not a number", head("POST", "/message", "Content-Length: 12abc\r\n"), "HTTP/1.1 400"},
        {"two different lengths", head("POST", "/message", "Content-Length: 5\r\nContent-Length: 6\r\n"), "HTTP/1.1 400"},
        {"an endless head", "GET / HTTP/1.1\r\nOrigin: http://127.0.0.1:5173\r\nX-Filler: " + QByteArray(70 * 1024, 'a'), "HTTP/1.1 431"},
    };
    for (const auto &c : cases) {
        RawConnection connection(port());
        // Each head is followed by 16 KiB of filler, far less than any announced length. The reply
        // must therefore come before the body could be complete.
        connection.send(c.request + QByteArray(16 * 1024, 'x'));
        EXPECT_TRUE(connection.waitFor("\r\n\r\n")) << c.name;
        EXPECT_TRUE(connection.received.startsWith(c.status)) << c.name << ": " << connection.received.left(60).toStdString();
        // Refusals still carry the CORS header for the request's Origin, so a browser client can
        // read them.
        EXPECT_TRUE(connection.received.contains("Access-Control-Allow-Origin: http://127.0.0.1:5173")) << c.name;
        // The connection ends although the announced body never came.
        EXPECT_TRUE(waitUntil([&] { return connection.closed; })) << c.name;
    }
}

TEST_F(BodyLimit, OtherClientsAreServedWhileABigRequestIsRefused)
{
    RawConnection big(port());
    // One MiB is written against an announced gigabyte. The ordinary request on its own connection
    // must still get 200 before the big one's 413 is looked for.
    big.send(head("POST", "/file/upload", "Content-Length: 1073741824\r\n") + QByteArray(1024 * 1024, 'x'));
    const HttpResult other = http->get("/user/id/+8613800000001");
    EXPECT_EQ(other.code(), 200);
    EXPECT_TRUE(big.waitFor("413"));
}

TEST_F(BodyLimit, BodiesWithinTheirLimitPassOnAKeptConnection)
{
    // One connection: a body at the limit, an upload above the general limit but within its own, then
    // one over the limit; the gate must follow where each request ends.
    RawConnection connection(port());
    const QByteArray json = R"({"content":"hi","format":0,"uid":10002})";
    QByteArray padded = json;
    // The pad field adds 7 bytes for "pad":" and 2 for the closing ", plus 65536 − json.size() − 9
    // letters p. The total is exactly 65536, the general limit.
    padded.insert(1, QByteArray(R"("pad":")") + QByteArray(64 * 1024 - json.size() - 9, 'p') + "\",");
    ASSERT_EQ(padded.size(), 64 * 1024);
    connection.send(head("POST", "/message", "Content-Type: application/json\r\nContent-Length: 65536\r\n") + padded);
    ASSERT_TRUE(connection.waitFor("\r\n\r\n"));
    // 401 means the body was read whole and the request reached the API, which needs a token.
    EXPECT_TRUE(connection.received.startsWith("HTTP/1.1 401")) << connection.received.left(60).toStdString();
    EXPECT_TRUE(connection.waitFor("}"));   // reached the API, which wants a token

    connection.received.clear();
    // 200 × 1024 = 204800 bytes: over the general 65536 but under the upload limit of 262144.
    const QByteArray form(200 * 1024, 'f');
    connection.send(head("POST", "/file/upload", "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
                                                     QByteArray::number(form.size()) + "\r\n") + form);
    ASSERT_TRUE(connection.waitFor("}"));
    EXPECT_TRUE(connection.received.startsWith("HTTP/1.1 200")) << connection.received.left(60).toStdString();

    connection.received.clear();
    // Only the head is sent. The announced 65537 is refused on the same kept connection, which is
    // then closed.
    connection.send(head("POST", "/message", "Content-Length: 65537\r\n"));
    EXPECT_TRUE(connection.waitFor("HTTP/1.1 413"));
    EXPECT_TRUE(waitUntil([&] { return connection.closed; }));
}
