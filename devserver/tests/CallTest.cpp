// One-to-one call signalling: each step reaches the peer as its push record, and nobody signals a
// call they are not part of, out of its order, or to somebody they may not call.
// 林晓 calls 陈默 (friends); 王芳 is a friend of both but not in the call.
#include "TestServer.h"

#include <QJsonDocument>

using namespace ovix;
using namespace ovix::test;

class Calls : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        lin = login("13800000001");
        chen = login("13800000002");
        wang = login("13800000003");
    }
    HttpResult form(const QString &path, const QByteArray &body, const QByteArray &token)
    {
        return http->send("POST", path, body, token, {{"content-type", "application/x-www-form-urlencoded"}});
    }
    HttpResult to(const QString &path, qint64 target, const QByteArray &token)
    {
        return form(path, "targetId=" + QByteArray::number(target) + "&audio=true&video=true", token);
    }
    HttpResult transmit(const QString &kind, qint64 uid, const QJsonValue &content, const QByteArray &token)
    {
        return http->post("/webrtc/transmit/" + kind, {{"uid", uid}, {"content", content}}, token);
    }

    QByteArray lin, chen, wang;
};

TEST_F(Calls, EachStepOfACallReachesThePeer)
{
    PushClient linDevice(pushUrl(lin));
    ASSERT_EQ(linDevice.bind(linxiao), "200");
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");

    ASSERT_EQ(to("/webrtc/video", chenmo, lin).code(), 200);
    const auto ring = chenDevice.waitFor("901", "10001");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->receiver, "10002");
    // The offered call waits in the callee's offline list until acknowledged; signalling inside the call does not.
    EXPECT_EQ(array(http->get("/message/lookup/offline", chen).data()).size(), 1);

    ASSERT_EQ(to("/webrtc/accept", linxiao, chen).code(), 200);
    ASSERT_TRUE(linDevice.waitFor("902", "10002"));

    const QString sdp = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\n";
    ASSERT_EQ(transmit("offer", chenmo, sdp, lin).code(), 200);
    EXPECT_EQ(chenDevice.waitFor("908", "10001")->content, sdp);
    ASSERT_EQ(transmit("answer", linxiao, sdp, chen).code(), 200);
    EXPECT_EQ(linDevice.waitFor("909", "10002")->content, sdp);

    // A candidate sent as an object arrives as its JSON text; one sent as text arrives unchanged.
    const QJsonObject candidate{{"candidate", "candidate:1 1 udp 1 127.0.0.1 5000 typ host"}, {"sdpMid", "0"}};
    ASSERT_EQ(transmit("ice", chenmo, candidate, lin).code(), 200);
    EXPECT_EQ(QJsonDocument::fromJson(chenDevice.waitFor("907", "10001")->content.toUtf8()).object(), candidate);
    ASSERT_EQ(transmit("ice", linxiao, R"({"candidate":"x"})", chen).code(), 200);
    EXPECT_EQ(linDevice.waitFor("907", "10002")->content, R"({"candidate":"x"})");

    ASSERT_EQ(to("/webrtc/hangup", linxiao, chen).code(), 200);
    ASSERT_TRUE(linDevice.waitFor("905", "10002"));
    // The call is over: nothing more goes through.
    EXPECT_EQ(transmit("ice", chenmo, candidate, lin).code(), 404);
    EXPECT_EQ(to("/webrtc/hangup", chenmo, lin).code(), 404);
    EXPECT_EQ(array(http->get("/message/lookup/offline", chen).data()).size(), 1);
}

TEST_F(Calls, OnlyThePartiesSignalACallAndEachStepInItsTurn)
{
    // Nobody calls themself, an unknown user or a stranger.
    EXPECT_EQ(to("/webrtc/voice", linxiao, lin).code(), 404);
    EXPECT_EQ(to("/webrtc/voice", 99999, lin).code(), 404);
    EXPECT_EQ(form("/webrtc/voice", "targetId=abc", lin).code(), 400);
    ASSERT_EQ(http->get("/code/register/+8613900000009").code(), 200);
    const HttpResult stranger = http->post("/user/register", {{"name", "路人"}, {"telephone", "+8613900000009"},
                                                             {"password", md5("secret-1")}, {"code", "123456"}});
    ASSERT_EQ(stranger.code(), 200);
    const QByteArray strangerToken = stranger.envelope.value("token").toString().toLatin1();
    EXPECT_EQ(to("/webrtc/voice", linxiao, strangerToken).code(), 403);

    // Nothing to accept, refuse or end before a call was placed.
    EXPECT_EQ(to("/webrtc/accept", linxiao, chen).code(), 404);
    EXPECT_EQ(to("/webrtc/busy", linxiao, chen).code(), 404);
    EXPECT_EQ(to("/webrtc/cancel", chenmo, lin).code(), 404);

    ASSERT_EQ(to("/webrtc/voice", chenmo, lin).code(), 200);
    // Somebody outside the call can do nothing with it.
    for (const char *path : {"/webrtc/accept", "/webrtc/reject", "/webrtc/busy", "/webrtc/hangup"})
        EXPECT_EQ(to(path, linxiao, wang).code(), 404) << path;
    EXPECT_EQ(to("/webrtc/cancel", chenmo, wang).code(), 404);
    // The caller does not answer their own call, and the callee does not cancel it for the caller.
    EXPECT_EQ(to("/webrtc/accept", chenmo, lin).code(), 404);
    EXPECT_EQ(to("/webrtc/cancel", linxiao, chen).code(), 404);
    // No offer, answer or candidate before the call is accepted.
    EXPECT_EQ(transmit("offer", chenmo, "v=0", lin).code(), 404);
    EXPECT_EQ(transmit("ice", linxiao, "{}", chen).code(), 404);

    ASSERT_EQ(to("/webrtc/accept", linxiao, chen).code(), 200);
    // Accepted once; the callee sends no offer and the caller no answer; a third person sends neither.
    EXPECT_EQ(to("/webrtc/accept", linxiao, chen).code(), 404);
    EXPECT_EQ(transmit("offer", linxiao, "v=0", chen).code(), 404);
    EXPECT_EQ(transmit("answer", chenmo, "v=0", lin).code(), 404);
    EXPECT_EQ(transmit("ice", linxiao, "{}", wang).code(), 404);
    EXPECT_EQ(transmit("offer", chenmo, "", lin).code(), 400);
    EXPECT_EQ(transmit("offer", chenmo, "v=0", lin).code(), 200);

    // A refused call is over for both.
    ASSERT_EQ(to("/webrtc/video", wangfang, chen).code(), 200);
    ASSERT_EQ(to("/webrtc/reject", chenmo, wang).code(), 200);
    EXPECT_EQ(to("/webrtc/accept", chenmo, wang).code(), 404);
    EXPECT_EQ(to("/webrtc/cancel", wangfang, chen).code(), 404);
}
