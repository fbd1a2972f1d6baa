// The push socket: bind, live routing, second device, heartbeat, unbound and bad frames, tags.
#include "TestServer.h"
#include "push/PushServer.h"

using namespace ovix;
using namespace ovix::test;

class Push : public ServerTest {
protected:
    void adjust(ServerConfig &config) override
    {
        config.pingIntervalSeconds = 1;
        config.bindTimeoutSeconds = 2;
    }
};

TEST_F(Push, BindNeedsAnAccountWithASession)
{
    PushClient client(pushUrl());
    ASSERT_TRUE(client.isConnected());
    EXPECT_EQ(client.bind(linxiao), "403");   // nobody logged in yet
    EXPECT_EQ(client.bind(424242), "403");
    login("13800000001");
    PushClient later(pushUrl());   // a fresh socket: the first may have timed out unbound meanwhile
    EXPECT_EQ(later.bind(linxiao), "200");
    EXPECT_EQ(later.replies.last().key, "client_bind");
}

TEST_F(Push, LiveRecordsMatchTheOfflineCopy)
{
    const QByteArray lin = login("13800000001");
    const QByteArray chen = login("13800000002");
    PushClient device(pushUrl());
    ASSERT_EQ(device.bind(chenmo), "200");

    const HttpResult sent = http->post("/message", {{"content", "hi"}, {"format", 0}, {"title", "{}"}, {"uid", chenmo}}, lin);
    const auto live = device.waitFor("0");
    ASSERT_TRUE(live);
    const QJsonObject stored = array(http->get("/message/lookup/offline", chen).data())[0].toObject();
    EXPECT_EQ(live->id, sent.data().toInteger());
    EXPECT_EQ(live->id, stored["id"].toInteger());
    EXPECT_EQ(live->sender, stored["sender"].toString());
    EXPECT_EQ(live->receiver, stored["receiver"].toString());
    EXPECT_EQ(live->timestamp, stored["timestamp"].toInteger());

    http->send("POST", "/message/typing?uid=10002", {}, lin);
    EXPECT_TRUE(device.waitFor("108", "10001"));
    EXPECT_EQ(array(http->get("/message/lookup/offline", chen).data()).size(), 1);
}

TEST_F(Push, ASecondDeviceEndsTheFirst)
{
    login("13800000001");
    PushClient first(pushUrl());
    PushClient sameDevice(pushUrl());
    ASSERT_EQ(first.bind(linxiao, "device-a"), "200");
    ASSERT_EQ(sameDevice.bind(linxiao, "device-a"), "200");   // a reconnect of the same device
    EXPECT_FALSE(first.waitClosed(300));

    PushClient second(pushUrl());
    ASSERT_EQ(second.bind(linxiao, "device-b", "Firefox"), "200");
    const auto notice = first.waitFor("999");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->content, "Firefox");
    EXPECT_TRUE(first.waitClosed());
    EXPECT_TRUE(sameDevice.waitClosed());
    EXPECT_FALSE(second.closed);
    EXPECT_TRUE(second.records.isEmpty());
}

TEST_F(Push, HeartbeatAndUnboundConnections)
{
    login("13800000001");
    login("13800000002");
    PushClient answering(pushUrl());
    ASSERT_EQ(answering.bind(linxiao), "200");
    PushClient silent(pushUrl(), false);
    ASSERT_EQ(silent.bind(chenmo, "device-c"), "200");
    PushClient unbound(pushUrl());

    EXPECT_TRUE(unbound.waitClosed(8000));
    EXPECT_EQ(unbound.closeReason, "not bound in time");
    EXPECT_TRUE(silent.waitClosed(8000));
    EXPECT_EQ(silent.closeReason, "heartbeat timeout");
    EXPECT_GE(silent.pings, 1);
    waitUntil([&] { return answering.pings >= 3; }, 8000);
    EXPECT_GE(answering.pings, 3);
    EXPECT_FALSE(answering.closed);
}

TEST_F(Push, BadFramesAreDroppedWithoutClosing)
{
    login("13800000001");
    PushClient client(pushUrl());
    client.sendFrame(QByteArray("\x07garbage", 8));
    client.sendFrame(QByteArray("\x03\x0a\x40x", 4));      // SentBody whose string runs past the end
    client.sendFrame(QByteArray("\x00PANG", 5));
    client.sendFrame(QByteArray());
    client.sendFrame(frames::message(PushRecord{1, "0", "x", "1", "2", {}, {}, "0", 1}));   // server-only type
    EXPECT_TRUE(client.replies.isEmpty());
    EXPECT_EQ(client.bind(linxiao), "200");
    EXPECT_FALSE(client.closed);
}

TEST_F(Push, TagsAreRecordedPerConnection)
{
    login("13800000001");
    PushClient client(pushUrl());
    client.sendFrame(frames::sentBody(SentRequest{"client_set_tag", 0, {{"tag", "call-1"}}}));
    ASSERT_TRUE(waitUntil([&] { return client.replies.size() == 1; }));
    EXPECT_EQ(client.replies.last().code, "401");   // not bound yet

    ASSERT_EQ(client.bind(linxiao), "200");
    client.sendFrame(frames::sentBody(SentRequest{"client_set_tag", 0, {{"tag", "call-1"}}}));
    ASSERT_TRUE(waitUntil([&] { return client.replies.size() == 3; }));
    EXPECT_EQ(server->push().usersTagged("call-1"), QList<qint64>({linxiao}));
    client.sendFrame(frames::sentBody(SentRequest{"client_remove_tag", 0, {}}));
    ASSERT_TRUE(waitUntil([&] { return client.replies.size() == 4; }));
    EXPECT_TRUE(server->push().usersTagged("call-1").isEmpty());
}

TEST_F(Push, PagesConnectFromOurOriginsAndTheHostsOpaqueOneOnly)
{
    const std::pair<const char *, bool> cases[] = {
        {"null", true}, {"ovix://app", true}, {"http://127.0.0.1:5173", true}, {"https://elsewhere.example", false}};
    for (const auto &[origin, allowed] : cases) {
        QWebSocket socket{QString::fromLatin1(origin)};
        socket.open(QUrl(pushUrl()));
        waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState; });
        EXPECT_EQ(socket.state() == QAbstractSocket::ConnectedState, allowed) << origin;
        socket.abort();
    }
}
