// The push socket: bind, live routing, second device, heartbeat, unbound and bad frames, tags.
#include "TestServer.h"
#include "push/PushServer.h"

#include <QTcpSocket>

using namespace ovix;
using namespace ovix::test;

// Uses the fixture with no adjust override, so the server runs with the base test settings.
class Push : public ServerTest {};

// Short heartbeat and bind periods, though not so short that a slow sanitizer build on a busy
// machine misses an answered ping between two beats.
class PushHeartbeat : public ServerTest {
protected:
    // Called by ServerTest::SetUp after the base settings are filled in and before the Server is
    // built, so these two values override them.
    void adjust(ServerConfig &config) override
    {
        config.pingIntervalSeconds = 2;
        config.bindTimeoutSeconds = 2;
    }
};

TEST_F(Push, OnlyTheAccountsOwnLiveTokenBindsIt)
{
    const QByteArray lin = login("13800000001");
    const QByteArray chen = login("13800000002");
    const QByteArray linAgain = login("13800000001");   // a second session of the same account
    // Every case binds as linxiao, so chen's token and unknown tokens must be refused even though
    // the socket itself connects.
    const struct {
        const char *what;
        QString url;
        const char *code;
    } cases[] = {
        {"no token", pushUrl(), "403"},
        {"unknown token", pushUrl("0123abcd"), "403"},
        {"another user's token", pushUrl(chen), "403"},
        {"own token", pushUrl(lin), "200"},
        {"own other session", pushUrl(linAgain), "200"},
    };
    for (const auto &c : cases) {
        PushClient client(c.url);
        ASSERT_TRUE(client.isConnected()) << c.what;   // connecting needs no token, binding does
        EXPECT_EQ(client.bind(linxiao), c.code) << c.what;
        // A refused bind still gets a reply frame keyed client_bind rather than a silent drop or a
        // close.
        EXPECT_EQ(client.replies.last().key, "client_bind") << c.what;
    }

    // A token stops binding once its session ends, also on a socket opened before the logout.
    PushClient opened(pushUrl(lin));
    // Logging out ends only the lin session; linAgain is a separate token of the same account and
    // stays live, as the last check shows.
    ASSERT_EQ(http->get("/user/logout", lin).code(), 200);
    EXPECT_EQ(opened.bind(linxiao), "403");
    // A temporary client whose destructor aborts the socket right after the bind reply comes back.
    EXPECT_EQ(PushClient(pushUrl(lin)).bind(linxiao), "403");
    EXPECT_EQ(PushClient(pushUrl(linAgain)).bind(linxiao), "200");
}

TEST_F(Push, LiveRecordsMatchTheOfflineCopy)
{
    const QByteArray lin = login("13800000001");
    const QByteArray chen = login("13800000002");
    PushClient device(pushUrl(chen));
    ASSERT_EQ(device.bind(chenmo), "200");

    // The post returns the new record's id in data, and both the live frame and the stored offline
    // copy must carry that same id.
    const HttpResult sent = http->post("/message", {{"content", "hi"}, {"format", 0}, {"title", "{}"}, {"uid", chenmo}}, lin);
    // waitFor polls the records PushClient decoded from Message frames; this plain message arrives
    // with action "0".
    const auto live = device.waitFor("0");
    ASSERT_TRUE(live);
    const QJsonObject stored = array(http->get("/message/lookup/offline", chen).data())[0].toObject();
    EXPECT_EQ(live->id, sent.data().toInteger());
    EXPECT_EQ(live->id, stored["id"].toInteger());
    EXPECT_EQ(live->sender, stored["sender"].toString());
    EXPECT_EQ(live->receiver, stored["receiver"].toString());
    EXPECT_EQ(live->timestamp, stored["timestamp"].toInteger());

    // The typing notice reaches the device as action 108 from 10001, but unlike the message it
    // leaves no offline copy, so the offline list still holds one record.
    http->send("POST", "/message/typing?uid=10002", {}, lin);
    EXPECT_TRUE(device.waitFor("108", "10001"));
    EXPECT_EQ(array(http->get("/message/lookup/offline", chen).data()).size(), 1);
}

TEST_F(Push, ASecondDeviceEndsTheFirst)
{
    const QByteArray lin = login("13800000001");
    PushClient first(pushUrl(lin));
    PushClient sameDevice(pushUrl(lin));
    ASSERT_EQ(first.bind(linxiao, "device-a"), "200");
    ASSERT_EQ(sameDevice.bind(linxiao, "device-a"), "200");   // a reconnect of the same device
    // Binding the same deviceId again must not close the earlier socket; no disconnect within 300
    // ms is taken as proof.
    EXPECT_FALSE(first.waitClosed(300));

    PushClient second(pushUrl(lin));
    // A different deviceId takes over the account: each earlier socket gets action 999 carrying
    // the new device's name, and then it is closed.
    ASSERT_EQ(second.bind(linxiao, "device-b", "Firefox"), "200");
    const auto notice = first.waitFor("999");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->content, "Firefox");
    EXPECT_TRUE(first.waitClosed());
    EXPECT_TRUE(sameDevice.waitClosed());
    EXPECT_FALSE(second.closed);
    // The takeover notice goes only to the old sockets; the new one receives no record at all.
    EXPECT_TRUE(second.records.isEmpty());
}

TEST_F(PushHeartbeat, HeartbeatAndUnboundConnections)
{
    const QByteArray lin = login("13800000001");
    const QByteArray chen = login("13800000002");
    PushClient answering(pushUrl(lin));
    ASSERT_EQ(answering.bind(linxiao), "200");
    // false turns off pong replies, so this socket counts pings but never answers them.
    PushClient silent(pushUrl(chen), false);
    ASSERT_EQ(silent.bind(chenmo, "device-c"), "200");
    // Never bound, so the server closes it once bindTimeoutSeconds runs out.
    PushClient unbound(pushUrl(lin));

    // Only the order of events is checked, never how long they took.
    EXPECT_TRUE(unbound.waitClosed());
    EXPECT_EQ(unbound.closeReason, "not bound in time");
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_EQ(silent.closeReason, "heartbeat timeout");
    // The silent socket was pinged before it was dropped, so its close follows unanswered pings
    // rather than a lack of pings.
    EXPECT_GE(silent.pings, 1);
    // Three pings mean the answering socket outlived at least two beats that would have ended a silent one.
    EXPECT_TRUE(waitUntil([&] { return answering.pings >= 3 || answering.closed; }));
    EXPECT_GE(answering.pings, 3);
    EXPECT_FALSE(answering.closed) << answering.closeReason.toStdString();
}

TEST_F(Push, BadFramesAreDroppedWithoutClosing)
{
    const QByteArray lin = login("13800000001");
    PushClient client(pushUrl(lin));
    client.sendFrame(QByteArray("\x07garbage", 8));
    client.sendFrame(QByteArray("\x03\x0a\x40x", 4));      // SentBody whose string runs past the end
    client.sendFrame(QByteArray("\x00PANG", 5));
    client.sendFrame(QByteArray());
    client.sendFrame(frames::message(PushRecord{1, "0", "x", "1", "2", {}, {}, "0", 1}));   // server-only type
    // None of these frames draws a reply, and the connection stays usable for a normal bind right
    // after them.
    EXPECT_TRUE(client.replies.isEmpty());
    EXPECT_EQ(client.bind(linxiao), "200");
    EXPECT_FALSE(client.closed);
}

TEST_F(Push, TagsAreRecordedPerConnection)
{
    const QByteArray lin = login("13800000001");
    PushClient client(pushUrl(lin));
    client.sendFrame(frames::sentBody(SentRequest{"client_set_tag", 0, {{"tag", "call-1"}}}));
    // An unbound socket still gets a reply to client_set_tag, with code 401.
    ASSERT_TRUE(waitUntil([&] { return client.replies.size() == 1; }));
    EXPECT_EQ(client.replies.last().code, "401");   // not bound yet

    ASSERT_EQ(client.bind(linxiao), "200");
    client.sendFrame(frames::sentBody(SentRequest{"client_set_tag", 0, {{"tag", "call-1"}}}));
    // Three replies in all: the refused tag, the bind, and the accepted tag.
    ASSERT_TRUE(waitUntil([&] { return client.replies.size() == 3; }));
    // usersTagged reads the server's tag table directly; the tag maps to the bound user's id.
    EXPECT_EQ(server->push().usersTagged("call-1"), QList<qint64>({linxiao}));
    // Removal carries no tag name, yet it still clears call-1 for this connection.
    client.sendFrame(frames::sentBody(SentRequest{"client_remove_tag", 0, {}}));
    ASSERT_TRUE(waitUntil([&] { return client.replies.size() == 4; }));
    EXPECT_TRUE(server->push().usersTagged("call-1").isEmpty());
}

TEST_F(Push, PagesConnectFromOurOriginsAndTheHostsOpaqueOneOnly)
{
    const std::pair<const char *, bool> cases[] = {
        {"null", true}, {"ovix://app", true}, {"http://127.0.0.1:5173", true}, {"https://elsewhere.example", false}};
    for (const auto &[origin, allowed] : cases) {
        // The constructor argument sets the Origin header the server sees; "null" is sent as the
        // literal opaque origin.
        QWebSocket socket{QString::fromLatin1(origin)};
        socket.open(QUrl(pushUrl()));
        // Waits for either outcome, since a refused origin ends in UnconnectedState instead of
        // ConnectedState.
        waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState; });
        EXPECT_EQ(socket.state() == QAbstractSocket::ConnectedState, allowed) << origin;
        // abort drops the socket at once, so each case starts from a fresh connection.
        socket.abort();
    }
}

namespace {

// A WebSocket frame as a client writes it, masked or (wrongly) not.
QByteArray clientFrame(const QByteArray &payload, bool masked)
{
    QByteArray frame;
    // 0x82 sets FIN together with the binary opcode.
    frame += char(0x82);
    const char maskBit = masked ? char(0x80) : char(0);
    // Lengths under 126 fit in the seven-bit field; longer ones use the 126 marker followed by a
    // 16-bit big-endian length.
    if (payload.size() < 126) {
        frame += char(maskBit | char(payload.size()));
    } else {
        frame += char(maskBit | 126);
        frame += char((payload.size() >> 8) & 0xff);
        frame += char(payload.size() & 0xff);
    }
    // An unmasked frame carries no key, so the payload follows the header directly.
    if (!masked)
        return frame + payload;
    const char key[4] = {0x11, 0x22, 0x33, 0x44};
    frame.append(key, 4);
    // Each payload byte is XORed with the key byte at its position modulo 4, following the
    // WebSocket masking rule.
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame += char(payload[i] ^ key[i % 4]);
    return frame;
}

} // namespace

TEST_F(Push, AnUnmaskedClientFrameFailsTheConnection)
{
    const QByteArray lin = login("13800000001");
    const QByteArray bind = frames::sentBody(SentRequest{QStringLiteral("client_bind"), 1700000000000,
                                                         {{"uid", QString::number(linxiao)}, {"deviceId", "raw"}}});
    for (const bool masked : {true, false}) {
        // A raw TCP socket, so the test writes the upgrade request and every frame byte by hand.
        QTcpSocket socket;
        QByteArray received;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, server->pushPort());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        const QUrl url(pushUrl(lin));
        socket.write("GET /?" + url.query(QUrl::FullyEncoded).toLatin1() +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        ASSERT_TRUE(waitUntil([&] { return received.contains("\r\n\r\n"); }));
        // 101 means the upgrade succeeded; the buffer is then cleared so that only server frames
        // remain in it.
        ASSERT_TRUE(received.startsWith("HTTP/1.1 101")) << received.toStdString();
        received.clear();
        // A masked ping answer first, then the bind, split across two writes.
        const QByteArray frame = clientFrame(frames::pong(), true) + clientFrame(bind, masked);
        // Holding back the last five bytes leaves the bind frame incomplete, so the server must
        // buffer a partial frame across reads.
        socket.write(frame.left(frame.size() - 5));
        socket.flush();
        // A condition that is never true makes this a 50 ms pause that keeps running the event
        // loop.
        waitUntil([] { return false; }, 50);
        socket.write(frame.right(5));
        if (masked) {
            // A leading 0x82 is a binary frame from the server, which is the bind reply.
            EXPECT_TRUE(waitUntil([&] { return received.startsWith(char(0x82)); })) << "the bind is answered";
            EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
        } else {
            EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
            EXPECT_EQ(received.left(4), QByteArray("\x88\x02\x03\xea", 4)) << "close frame 1002, and no answer to the bind";
        }
    }
}
