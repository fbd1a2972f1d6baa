// Groups: who may read and manage them, and the main flows with the records the other members get.
// Demo group 1 "澜歌产品群": owner 林晓, members 陈默, 王芳, 赵磊; 小澜 is not in it.
#include "TestServer.h"

#include <QJsonDocument>
#include <QUrl>

using namespace ovix;
using namespace ovix::test;

namespace {

// Serializes the body compactly; call sends it as the raw request body.
QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Builds the groupId plus idList body shared by the invite and member-delete requests.
QJsonObject idsBody(qint64 groupId, const QJsonArray &ids) { return {{"groupId", groupId}, {"idList", ids}}; }

} // namespace

class Groups : public ServerTest {
protected:
    void SetUp() override
    {
        // Logs in five demo accounts and keeps their tokens for acting as each user.
        ServerTest::SetUp();
        lan = login("13800000000");
        lin = login("13800000001");
        chen = login("13800000002");
        wang = login("13800000003");
        zhao = login("13800000004");
    }
    HttpResult call(const QByteArray &method, const QString &path, const QByteArray &token, const QJsonObject &body = {})
    {
        // An empty object sends no body at all, so GET and DELETE requests carry none.
        return http->send(method, path, body.isEmpty() ? QByteArray() : json(body), token);
    }
    QList<qint64> memberIds(qint64 groupId, const QByteArray &token)
    {
        QList<qint64> ids;
        for (const QJsonValue &m : http->get(QString("/group/%1").arg(groupId), token).data()["memberList"].toArray())
            ids << m["uid"].toInteger();
        // Sorted so the result compares equal to an ascending list of ids whatever order the
        // server lists members in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    HttpResult sendToGroup(qint64 groupId, const QByteArray &token)
    {
        return http->post("/message/group", {{"groupId", groupId}, {"content", "大家好"}, {"format", 0}}, token);
    }

    QByteArray lan, lin, chen, wang, zhao;
};

// Every manage endpoint refuses a plain member (403) and somebody outside the group (404, as if it did not
// exist); the owner gets through. Each row runs on a fresh server.
struct AccessCase {
    const char *name;
    QByteArray method;
    QString path;
    QJsonObject body;
    // Expected status codes for the owner, a plain member and an outsider calling the same
    // endpoint.
    int owner, member, outsider;
};

class GroupAccess : public Groups, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(GroupAccess, OnlyThoseAllowedGetThrough)
{
    const AccessCase &c = GetParam();
    // The owner goes last because its call can dissolve or hand over the group, which would change
    // what the two earlier calls get.
    EXPECT_EQ(call(c.method, c.path, lan, c.body).code(), c.outsider) << "outsider";
    EXPECT_EQ(call(c.method, c.path, chen, c.body).code(), c.member) << "member";
    EXPECT_EQ(call(c.method, c.path, lin, c.body).code(), c.owner) << "owner";
}

// Each row becomes its own test named after its name field, so the names must be unique
// identifiers; the rename value in the path is already percent-encoded.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupAccess,
    ::testing::Values(
        AccessCase{"read", "GET", "/group/1", {}, 200, 200, 404},
        AccessCase{"rename", "PATCH", "/group/1/name?name=%E6%96%B0%E5%90%8D", {}, 200, 403, 404},
        AccessCase{"notice", "POST", "/group/notice/add", {{"groupId", 1}, {"text", "公告"}}, 200, 403, 404},
        AccessCase{"remove", "POST", "/group/member/delete", idsBody(1, {zhaolei}), 200, 403, 404},
        AccessCase{"mute", "POST", "/group/block/1", {}, 200, 403, 404},
        AccessCase{"unmute", "DELETE", "/group/block/1", {}, 200, 403, 404},
        AccessCase{"transfer", "POST", "/group/transfer/1?uid=10003", {}, 200, 403, 404},
        AccessCase{"alias", "POST", "/group/member/alias", {{"groupId", 1}, {"alias", "小名"}}, 200, 200, 404},
        AccessCase{"invite", "POST", "/group/invite", idsBody(1, {xiaolan}), 200, 200, 404},
        // The owner cannot leave, only dissolve.
        AccessCase{"quit", "DELETE", "/group/member/quit/1", {}, 403, 200, 404},
        AccessCase{"dissolve", "DELETE", "/group/1", {}, 200, 403, 404}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Groups, CreatedGroupReachesTheMembersLiveAndTheyChatAtOnce)
{
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");

    // The id list mixes a number and a numeric string, so both forms must be accepted.
    const HttpResult created = http->post("/group", {{"name", "林晓、陈默、王芳"}, {"idList", QJsonArray{chenmo, QString::number(wangfang)}}}, lin);
    ASSERT_EQ(created.code(), 200);
    const qint64 groupId = created.data().toInteger();
    // A new group's id must be above 2, clear of the demo groups 1 and 2.
    ASSERT_GT(groupId, 2);

    // The 300 record has the group as its sender, the creator's uid in extra, and a JSON title
    // holding the creator's name.
    const auto added = chenDevice.waitFor("300", QString::number(groupId));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->extra, QString::number(linxiao));
    EXPECT_EQ(QJsonDocument::fromJson(added->title.toUtf8())["name"].toString(), "林晓");

    const QJsonObject group = http->get(QString("/group/%1").arg(groupId), chen).data().toObject();
    EXPECT_EQ(group["uid"].toInteger(), linxiao);
    EXPECT_EQ(memberIds(groupId, chen), (QList<qint64>{linxiao, chenmo, wangfang}));
    // A member can write to the new group at once, with no extra join step.
    ASSERT_EQ(sendToGroup(groupId, chen).code(), 200);
    // Only the owner is an owner.
    for (const QJsonValue &m : group["memberList"].toArray())
        EXPECT_EQ(m["type"].toInt(), m["uid"].toInteger() == linxiao ? 1 : 0);
}

TEST_F(Groups, CreatingNeedsANameAndPeopleTheCreatorCanReach)
{
    // An empty name, an empty list, a list holding only the creator and a non-numeric id each give
    // 400; an unknown user gives 404.
    EXPECT_EQ(http->post("/group", {{"name", ""}, {"idList", QJsonArray{chenmo}}}, lin).code(), 400);
    EXPECT_EQ(http->post("/group", {{"name", "空群"}, {"idList", QJsonArray{}}}, lin).code(), 400);
    EXPECT_EQ(http->post("/group", {{"name", "只有我"}, {"idList", QJsonArray{linxiao}}}, lin).code(), 400);
    EXPECT_EQ(http->post("/group", {{"name", "坏"}, {"idList", QJsonArray{"abc"}}}, lin).code(), 400);
    EXPECT_EQ(http->post("/group", {{"name", "没人"}, {"idList", QJsonArray{99999}}}, lin).code(), 404);
    // A colleague who is not a friend may be brought in.
    EXPECT_EQ(http->post("/group", {{"name", "同事"}, {"idList", QJsonArray{zhaolei}}}, wang).code(), 200);
    // The name the client makes of three people with the longest names fits.
    const QString longName = QString(32, u'甲') + u'、' + QString(32, u'乙') + u'、' + QString(32, u'丙') + u'等';
    // Worked example: 32+1+32+1+32+1 gives 99 characters, which is accepted, while 104 is refused,
    // so the limit lies between the two.
    EXPECT_EQ(http->post("/group", {{"name", longName}, {"idList", QJsonArray{chenmo}}}, lin).code(), 200);
    EXPECT_EQ(http->post("/group", {{"name", longName + QString(5, u'丁')}, {"idList", QJsonArray{chenmo}}}, lin).code(), 400);
}

TEST_F(Groups, ARepeatedCreationRequestAnswersTheGroupItMadeOnce)
{
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");
    // The requestId makes creation idempotent per creator: repeating the same body gives back the
    // first group's id, with no second group and no second push.
    const QJsonObject body{{"name", "评审 + 复盘"}, {"idList", QJsonArray{chenmo}}, {"requestId", "f3a9c2d4-1"}};
    const HttpResult first = http->post("/group", body, lin);
    ASSERT_EQ(first.code(), 200);
    const qint64 groupId = first.data().toInteger();
    ASSERT_TRUE(chenDevice.waitFor("300", QString::number(groupId)));

    const HttpResult again = http->post("/group", body, lin);
    ASSERT_EQ(again.code(), 200);
    EXPECT_EQ(again.data().toInteger(), groupId);
    // The same id from someone else, or another id, is another request.
    const HttpResult other = http->post("/group", {{"name", "评审"}, {"idList", QJsonArray{linxiao}}, {"requestId", "f3a9c2d4-1"}}, chen);
    ASSERT_EQ(other.code(), 200);
    EXPECT_NE(other.data().toInteger(), groupId);
    QJsonObject fresh = body;
    fresh["requestId"] = "f3a9c2d4-2";
    EXPECT_NE(http->post("/group", fresh, lin).data().toInteger(), groupId);
    // Nobody heard twice of the first group, and its owner has it once.
    chenDevice.waitFor("999", {}, 300);
    // The earlier wait, for an action that never comes, gives any duplicate 300 record time to
    // arrive before the records are counted.
    int heard = 0;
    for (const PushRecord &r : chenDevice.records)
        heard += r.action == "300" && r.sender == QString::number(groupId);
    EXPECT_EQ(heard, 1);
    int listed = 0;
    for (const QJsonValue &g : http->get("/account/data", lin).data()["groupList"].toArray())
        listed += g["id"].toInteger() == groupId;
    EXPECT_EQ(listed, 1);
    // A requestId of 65 characters is over the length limit and gives 400.
    EXPECT_EQ(http->post("/group", {{"name", "x"}, {"idList", QJsonArray{chenmo}}, {"requestId", QString(65, 'a')}}, lin).code(), 400);
}

TEST_F(Groups, InvitedMembersAreAnnouncedToThoseAlreadyIn)
{
    PushClient wangDevice(pushUrl(wang));
    ASSERT_EQ(wangDevice.bind(wangfang), "200");
    PushClient lanDevice(pushUrl(lan));
    ASSERT_EQ(lanDevice.bind(xiaolan), "200");

    // A plain member may invite; chenmo is already in group 1, so the request also shows that an
    // existing member is skipped rather than refused.
    ASSERT_EQ(http->post("/group/invite", idsBody(1, {xiaolan, chenmo}), chen).code(), 200);
    ASSERT_TRUE(lanDevice.waitFor("300", "1"));
    const auto joined = wangDevice.waitFor("311", "1");
    ASSERT_TRUE(joined);
    // Only the one who was new is announced.
    EXPECT_EQ(QJsonDocument::fromJson(joined->content.toUtf8()).object(), (QJsonObject{{"10000", "小澜"}}));
    // The newcomer's own token now reads the group, so the membership took effect at once.
    EXPECT_TRUE(memberIds(1, lan).contains(xiaolan));
}

TEST_F(Groups, ARemovedMemberLosesTheGroup)
{
    PushClient zhaoDevice(pushUrl(zhao));
    ASSERT_EQ(zhaoDevice.bind(zhaolei), "200");
    PushClient wangDevice(pushUrl(wang));
    ASSERT_EQ(wangDevice.bind(wangfang), "200");

    // The owner cannot remove themself this way; the attempt gives 400.
    EXPECT_EQ(http->post("/group/member/delete", idsBody(1, {linxiao}), lin).code(), 400);
    ASSERT_EQ(http->post("/group/member/delete", idsBody(1, {zhaolei}), lin).code(), 200);
    ASSERT_TRUE(zhaoDevice.waitFor("301", "1"));
    // The remaining members get a 312 record whose content is the removed uid, while the removed
    // member gets 301.
    const auto removed = wangDevice.waitFor("312", "1");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->content, "10004");

    // Afterwards the removed member is treated as an outsider when reading the group (404) and is
    // refused when writing or reading history (403).
    EXPECT_EQ(http->get("/group/1", zhao).code(), 404);
    EXPECT_EQ(sendToGroup(1, zhao).code(), 403);
    EXPECT_EQ(http->get("/message/lookup/group?id=1", zhao).code(), 403);
}

TEST_F(Groups, OwnerManagesAndTheOthersHearOfIt)
{
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");

    // Percent-encoding keeps the & and the spaces inside the name value; the raw name comes back
    // in the 304 record.
    ASSERT_EQ(call("PATCH", "/group/1/name?name=" + QUrl::toPercentEncoding("新名字 & 其他"), lin).code(), 200);
    const auto renamed = chenDevice.waitFor("304", "1");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->content, "新名字 & 其他");
    EXPECT_EQ(call("PATCH", "/group/1/name?name=", lin).code(), 400);

    ASSERT_EQ(http->post("/group/notice/add", {{"groupId", 1}, {"text", "周三评审"}}, lin).code(), 200);
    EXPECT_EQ(chenDevice.waitFor("305", "1")->content, "周三评审");
    EXPECT_EQ(http->get("/group/1", chen).data()["notice"].toString(), "周三评审");

    // Mute all: members cannot write, the owner still can.
    ASSERT_EQ(call("POST", "/group/block/1", lin).code(), 200);
    // Muting and unmuting push 308 and 309 records to the members.
    ASSERT_TRUE(chenDevice.waitFor("308", "1"));
    EXPECT_EQ(sendToGroup(1, chen).code(), 403);
    EXPECT_EQ(sendToGroup(1, lin).code(), 200);
    ASSERT_EQ(call("DELETE", "/group/block/1", lin).code(), 200);
    ASSERT_TRUE(chenDevice.waitFor("309", "1"));
    EXPECT_EQ(sendToGroup(1, chen).code(), 200);

    ASSERT_EQ(http->post("/group/member/alias", {{"groupId", 1}, {"alias", "产品林"}}, lin).code(), 200);
    // The 318 record carries the uid whose group alias changed in content and the new alias in
    // extra.
    const auto alias = chenDevice.waitFor("318", "1");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->content, "10001");
    EXPECT_EQ(alias->extra, "产品林");

    // Handing over: only to a member; afterwards the old owner is a member like the others.
    EXPECT_EQ(call("POST", "/group/transfer/1?uid=10000", lin).code(), 404);
    // After the handover the group's uid field names the new owner; the old owner loses management
    // rights (403 on muting) and may now quit, while the new owner may not.
    ASSERT_EQ(call("POST", "/group/transfer/1?uid=10002", lin).code(), 200);
    EXPECT_EQ(http->get("/group/1", lin).data()["uid"].toInteger(), chenmo);
    EXPECT_EQ(call("POST", "/group/block/1", lin).code(), 403);
    EXPECT_EQ(call("DELETE", "/group/member/quit/1", chen).code(), 403);
    ASSERT_EQ(call("DELETE", "/group/member/quit/1", lin).code(), 200);
    // Leaving pushes a 302 record with the leaver's uid to the members who remain.
    const auto left = chenDevice.waitFor("302", "1");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->content, "10001");
    EXPECT_FALSE(memberIds(1, chen).contains(linxiao));
}

TEST_F(Groups, DissolvingEndsTheGroupForEverybody)
{
    PushClient wangDevice(pushUrl(wang));
    ASSERT_EQ(wangDevice.bind(wangfang), "200");
    // Dissolving pushes 303 to the members; afterwards the group reads as 404 for its former
    // owner, a second dissolve gives 404, and the group leaves wang's group list.
    ASSERT_EQ(call("DELETE", "/group/1", lin).code(), 200);
    ASSERT_TRUE(wangDevice.waitFor("303", "1"));
    EXPECT_EQ(http->get("/group/1", lin).code(), 404);
    EXPECT_EQ(call("DELETE", "/group/1", lin).code(), 404);
    for (const QJsonValue &g : http->get("/account/data", wang).data()["groupList"].toArray())
        EXPECT_NE(g["id"].toInteger(), 1);
}
