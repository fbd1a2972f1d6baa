// Group call signalling: only the people invited take part, only those who joined signal, and only to
// others who joined; a call from a group reaches only its members; nine people at most.
// 林晓 calls 陈默 and 王芳 from the product group (1); 小兰 is not in that group.
#include "TestServer.h"

#include <QJsonDocument>

using namespace ovix;
using namespace ovix::test;

namespace {

const QString tag = QStringLiteral("u") + QString(31, QLatin1Char('a'));

QJsonObject members(std::initializer_list<qint64> ids)
{
    QJsonObject map;
    for (qint64 id : ids)
        map.insert(QString::number(id), QStringLiteral("名%1").arg(id));
    return map;
}

} // namespace

class GroupCalls : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        lin = login("13800000001");
        chen = login("13800000002");
        wang = login("13800000003");
        lan = login("13800000000");
    }
    HttpResult start(const QJsonObject &member, const QByteArray &token, qint64 group = 1, const QString &t = tag)
    {
        return http->post("/webrtc/group/video", {{"member", member}, {"tag", t}, {"groupId", group}}, token);
    }
    HttpResult form(const QString &path, const QByteArray &body, const QByteArray &token)
    {
        return http->send("POST", "/webrtc/group/" + path, body, token, {{"content-type", "application/x-www-form-urlencoded"}});
    }
    HttpResult onTag(const QString &path, const QByteArray &token) { return form(path, "tag=" + tag.toLatin1(), token); }
    HttpResult offer(qint64 uid, const QByteArray &token)
    {
        return http->post("/webrtc/group/transmit/offer", {{"uid", uid}, {"description", "v=0"}, {"video", 1}, {"audio", 1}, {"tag", tag}}, token);
    }

    QByteArray lin, chen, wang, lan;
};

TEST_F(GroupCalls, TheCallRunsAmongThoseWhoJoined)
{
    PushClient linDevice(pushUrl(lin));
    ASSERT_EQ(linDevice.bind(linxiao), "200");
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");
    PushClient wangDevice(pushUrl(wang));
    ASSERT_EQ(wangDevice.bind(wangfang), "200");

    ASSERT_EQ(start(members({linxiao, chenmo, wangfang}), lin).code(), 200);
    const auto invitation = chenDevice.waitFor("911", "10001");
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->extra, tag);
    EXPECT_EQ(QJsonDocument::fromJson(invitation->content.toUtf8()).object().keys(), QStringList({"10001", "10002", "10003"}));
    ASSERT_TRUE(wangDevice.waitFor("911", "10001"));

    // Nobody signals before joining.
    EXPECT_EQ(offer(linxiao, chen).code(), 404);
    ASSERT_EQ(http->post("/webrtc/group/accept", {{"audio", 1}, {"video", 1}, {"tag", tag}}, chen).code(), 200);
    EXPECT_EQ(linDevice.waitFor("912", "10002")->content, R"({"video":1})");
    // Signalling only to somebody who joined.
    EXPECT_EQ(offer(wangfang, lin).code(), 404);
    ASSERT_EQ(offer(chenmo, lin).code(), 200);
    const auto sdp = chenDevice.waitFor("920", "10001");
    ASSERT_TRUE(sdp);
    EXPECT_EQ(sdp->content, "v=0");
    EXPECT_EQ(QJsonDocument::fromJson(sdp->extra.toUtf8()).object().value("tag").toString(), tag);

    // The late joiner is announced to both who are in the call.
    ASSERT_EQ(http->post("/webrtc/group/accept", {{"audio", 1}, {"video", 0}, {"tag", tag}}, wang).code(), 200);
    ASSERT_TRUE(linDevice.waitFor("912", "10003"));
    ASSERT_TRUE(chenDevice.waitFor("912", "10003"));
    ASSERT_EQ(form("microphone/switch", "value=false&tag=" + tag.toLatin1(), wang).code(), 200);
    EXPECT_EQ(chenDevice.waitFor("915", "10003")->content, "false");

    // One leaves, the others go on; the one who left signals no more.
    ASSERT_EQ(onTag("quit", chen).code(), 200);
    ASSERT_TRUE(wangDevice.waitFor("918", "10002"));
    EXPECT_EQ(offer(wangfang, chen).code(), 404);
    EXPECT_EQ(offer(chenmo, wang).code(), 404);
    ASSERT_EQ(offer(wangfang, lin).code(), 200);

    // Only the caller ends the call for everybody.
    EXPECT_EQ(onTag("finish", wang).code(), 404);
    ASSERT_EQ(onTag("finish", lin).code(), 200);
    ASSERT_TRUE(wangDevice.waitFor("924", "10001"));
    EXPECT_EQ(offer(wangfang, lin).code(), 404);
}

TEST_F(GroupCalls, OnlyGroupMembersTakePartAndNineAtMost)
{
    // The caller must be in the group, and so must everybody invited.
    EXPECT_EQ(start(members({xiaolan, linxiao}), lan).code(), 404);
    EXPECT_EQ(start(members({linxiao, xiaolan}), lin).code(), 403);
    // Ten people are one too many, wherever they come from.
    EXPECT_EQ(start(members({linxiao, 10002, 10003, 10004, 20001, 20002, 20003, 20004, 20005, 20006}), lin).code(), 400);
    EXPECT_EQ(start(members({linxiao}), lin).code(), 400);
    EXPECT_EQ(start(members({linxiao, chenmo}), lin, 1, "bad-tag").code(), 400);

    ASSERT_EQ(start(members({linxiao, chenmo}), lin).code(), 200);
    // Somebody not invited neither answers nor signals; an invited one does not act for the caller.
    EXPECT_EQ(onTag("reject", wang).code(), 404);
    EXPECT_EQ(http->post("/webrtc/group/accept", {{"audio", 1}, {"video", 1}, {"tag", tag}}, lan).code(), 404);
    EXPECT_EQ(onTag("cancel", chen).code(), 404);
    EXPECT_EQ(http->post("/webrtc/group/add", {{"tag", tag}, {"newMember", members({wangfang})}, {"type", "11"}}, chen).code(), 404);
    // The caller adds only group members, and not beyond the limit.
    EXPECT_EQ(http->post("/webrtc/group/add", {{"tag", tag}, {"newMember", members({xiaolan})}, {"type", "11"}}, lin).code(), 403);
    EXPECT_EQ(http->post("/webrtc/group/add", {{"tag", tag}, {"newMember", members({10003, 20001, 20002, 20003, 20004, 20005, 20006, 20007})}, {"type", "11"}}, lin).code(), 400);
    ASSERT_EQ(http->post("/webrtc/group/add", {{"tag", tag}, {"newMember", members({wangfang})}, {"type", "11"}}, lin).code(), 200);
    ASSERT_EQ(onTag("reject", wang).code(), 200);
    // Refused once; re-invited by the caller, it may answer again.
    EXPECT_EQ(onTag("reject", wang).code(), 404);
    ASSERT_EQ(http->post("/webrtc/group/recall", {{"tag", tag}, {"uid", wangfang}, {"type", "11"}}, lin).code(), 200);
    ASSERT_EQ(onTag("busy", wang).code(), 200);

    // A cancelled call is gone for everybody.
    ASSERT_EQ(onTag("cancel", lin).code(), 200);
    EXPECT_EQ(http->post("/webrtc/group/accept", {{"audio", 1}, {"video", 1}, {"tag", tag}}, chen).code(), 404);
}
