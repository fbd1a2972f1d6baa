// Friend requests from search to acceptance and removal, who may do what, remark names, mute
// switches and the organization directory.
#include "TestServer.h"

using namespace ovix;
using namespace ovix::test;

class Friends : public ServerTest {
protected:
    // Each test logs in three demo accounts by phone number and keeps their session tokens; every
    // request below passes one of them to act as that user.
    void SetUp() override
    {
        ServerTest::SetUp();
        lin = login("13800000001");
        chen = login("13800000002");
        zhao = login("13800000004");
    }
    HttpResult apply(qint64 uid, const QString &text, const QByteArray &token)
    {
        // The message travels in the query string, so it is percent-encoded; a raw & or space in
        // the text would otherwise break or end the parameter early.
        return http->send("POST", QString("/friend/apply/%1?message=%2").arg(uid).arg(QString::fromLatin1(QUrl::toPercentEncoding(text))), {}, token);
    }
    HttpResult accept(qint64 uid, const QByteArray &token, const QString &alias = {})
    {
        return http->post("/friend/accept", {{"uid", uid}, {"alias", alias}}, token);
    }
    QList<qint64> friendIds(const QByteArray &token)
    {
        // Gathers ids from both friendList and bothList of the account data and sorts them, so
        // callers can test for a friend without caring which list holds them.
        QList<qint64> ids;
        const QJsonObject data = http->get("/account/data", token).data().toObject();
        for (const char *list : {"friendList", "bothList"})
            for (const QJsonValue &u : data[list].toArray())
                ids << u["id"].toInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QByteArray lin, chen, zhao;
};

TEST_F(Friends, RequestReachesTheOtherSideLiveAndAcceptingMakesBothFriends)
{
    // Devices are bound before the request so the 105 and 106 records arrive live; waitFor matches
    // on the action and the sender id.
    PushClient zhaoDevice(pushUrl(zhao));
    ASSERT_EQ(zhaoDevice.bind(zhaolei), "200");
    PushClient linDevice(pushUrl(lin));
    ASSERT_EQ(linDevice.bind(linxiao), "200");

    const HttpResult found = http->get("/user/find/+8613800000004", lin);
    ASSERT_EQ(found.code(), 200);
    EXPECT_EQ(found.data()["id"].toInteger(), zhaolei);

    ASSERT_EQ(apply(zhaolei, "我是林晓 & 前端", lin).code(), 200);
    const auto request = zhaoDevice.waitFor("105", "10001");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->content, "我是林晓 & 前端");
    EXPECT_EQ(request->receiver, "10004");
    // A pending request alone does not make the two friends.
    EXPECT_FALSE(friendIds(zhao).contains(linxiao));

    // Accepting with an alias stores it as the accepter's remark for the requester, which is read
    // back through /user/10001.
    ASSERT_EQ(accept(linxiao, zhao, "小林").code(), 200);
    const auto accepted = linDevice.waitFor("106", "10004");
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(friendIds(zhao).contains(linxiao));
    EXPECT_TRUE(friendIds(lin).contains(zhaolei));
    EXPECT_EQ(http->get("/user/10001", zhao).data()["alias"].toString(), "小林");

    // The request is used up; friends can write to each other.
    EXPECT_EQ(accept(linxiao, zhao).code(), 404);
    // After acceptance the request is used up, so accepting again gives 404, and a new request to
    // an existing friend gives 409.
    EXPECT_EQ(apply(zhaolei, "again", lin).code(), 409);
    EXPECT_EQ(http->post("/message", {{"uid", linxiao}, {"content", "你好"}, {"format", 0}}, zhao).code(), 200);
}

TEST_F(Friends, NobodyAcceptsOrRemovesOnSomebodyElsesBehalf)
{
    // No request was sent to 陈默 by 赵磊: accepting would make them friends without asking.
    EXPECT_EQ(accept(zhaolei, chen).code(), 404);
    // 林晓 asked 赵磊; 陈默 cannot accept it.
    ASSERT_EQ(apply(zhaolei, "hi", lin).code(), 200);
    EXPECT_EQ(accept(linxiao, chen).code(), 404);
    EXPECT_FALSE(friendIds(chen).contains(zhaolei));
    // The requester cannot accept their own request.
    EXPECT_EQ(accept(zhaolei, lin).code(), 404);
    EXPECT_FALSE(friendIds(lin).contains(zhaolei));

    // Remarks and removals only over one's own friendships.
    EXPECT_EQ(http->post("/friend/alias", {{"uid", zhaolei}, {"alias", "x"}}, chen).code(), 404);
    EXPECT_EQ(http->send("DELETE", "/friend/10004", {}, chen).code(), 404);

    struct Case {
        const char *what;
        HttpResult result;
        int code;
    };
    // Every request in this list is sent while the list is built, in order, before any check runs;
    // the already-a-friend row expects lin and chen to be friends in the seed data, and a
    // 201-character text is over the length limit.
    const QList<Case> cases = {
        {"oneself", apply(linxiao, "me", lin), 400},
        {"unknown user", apply(99999, "who", lin), 404},
        {"already a friend", apply(chenmo, "again", lin), 409},
        {"no session", http->send("POST", "/friend/apply/10004?message=x"), 401},
        {"text too long", apply(zhaolei, QString(201, QChar('x')), lin), 400},
    };
    // Printing the response body makes a wrong status code readable in the failure output.
    for (const Case &c : cases)
        EXPECT_EQ(c.result.code(), c.code) << c.what << ": " << c.result.body.toStdString();
}

TEST_F(Friends, SecondRequestReplacesTheFirst)
{
    ASSERT_EQ(apply(zhaolei, "第一次", lin).code(), 200);
    ASSERT_EQ(apply(zhaolei, "第二次", lin).code(), 200);
    QList<QString> texts;
    // With no device bound, the requests wait in the offline list; both 105 records are kept in
    // sending order, yet a single accept settles the friendship.
    for (const QJsonValue &r : array(http->get("/message/lookup/offline", zhao).data()))
        if (r["action"].toString() == "105")
            texts << r["content"].toString();
    EXPECT_EQ(texts, QList<QString>({"第一次", "第二次"}));
    ASSERT_EQ(accept(linxiao, zhao).code(), 200);
    EXPECT_TRUE(friendIds(lin).contains(zhaolei));
}

TEST_F(Friends, RemovingEndsTheFriendshipOnBothSidesAndTellsTheOther)
{
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");
    ASSERT_EQ(http->post("/friend/alias", {{"uid", chenmo}, {"alias", "默默"}}, lin).code(), 200);
    EXPECT_EQ(http->get("/user/10002", lin).data()["alias"].toString(), "默默");

    // Deleting sends the other side a 107 record addressed to them, and the friendship leaves both
    // accounts' lists.
    ASSERT_EQ(http->send("DELETE", "/friend/10002", {}, lin).code(), 200);
    const auto removed = chenDevice.waitFor("107", "10001");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->receiver, "10002");
    EXPECT_FALSE(friendIds(lin).contains(chenmo));
    EXPECT_FALSE(friendIds(chen).contains(linxiao));
    // Still colleagues: they keep each other in the directory and may still write.
    EXPECT_EQ(http->post("/message", {{"uid", linxiao}, {"content", "还在"}, {"format", 0}}, chen).code(), 200);
    // A second delete finds no friendship and gives 404.
    EXPECT_EQ(http->send("DELETE", "/friend/10002", {}, lin).code(), 404);
}

TEST_F(Friends, MuteSwitchesOnlyForThingsTheUserHas)
{
    // The parameters go in the URL with an empty body; type 1 takes a user id, type 2 a group id,
    // and type 3 is used here with target 0.
    const auto silent = [&](const QByteArray &method, const QString &query) {
        return http->send(method, "/notification/silent?" + query, {}, lin).code();
    };
    EXPECT_EQ(silent("POST", "targetId=10002&type=1"), 200);
    EXPECT_EQ(silent("POST", "targetId=10002&type=1"), 200);   // twice is still one entry
    EXPECT_EQ(silent("POST", "targetId=0&type=3"), 200);
    QList<QPair<qint64, int>> entries;
    for (const QJsonValue &e : array(http->get("/account/data", lin).data()["silentNotificationList"]))
        entries << qMakePair(e["targetId"].toInteger(), e["type"].toInt());
    EXPECT_TRUE(entries.contains(qMakePair(qint64(10002), 1)));
    // Posting the same pair twice must leave exactly one entry, so muting is idempotent.
    EXPECT_EQ(entries.count(qMakePair(qint64(10002), 1)), 1);
    EXPECT_EQ(silent("DELETE", "targetId=10002&type=1"), 200);

    // An unknown target gives 404, while a non-numeric target or an unknown type gives 400.
    EXPECT_EQ(silent("POST", "targetId=99999&type=1"), 404);
    EXPECT_EQ(silent("POST", "targetId=2&type=2"), 200);       // 周末羽毛球: 林晓 is a member
    EXPECT_EQ(silent("POST", "targetId=424242&type=2"), 404);  // not a group of hers
    EXPECT_EQ(silent("POST", "targetId=x&type=1"), 400);
    EXPECT_EQ(silent("POST", "targetId=1&type=9"), 400);
}

TEST_F(Friends, OrganizationTreeAndMembersOnlyForItsMembers)
{
    const HttpResult tree = http->get("/organization", lin);
    ASSERT_EQ(tree.code(), 200) << tree.body.toStdString();
    EXPECT_EQ(tree.data()["name"].toString(), "澜歌科技");
    const QJsonArray roots = tree.data()["departmentList"].toArray();
    QStringList top;
    // Stays 0 unless a child department with that name is found, which the ASSERT_NE below catches
    // before the id is used.
    qint64 frontEnd = 0;
    for (const QJsonValue &d : roots) {
        top << d["name"].toString();
        for (const QJsonValue &child : d["children"].toArray())
            if (child["name"].toString() == "前端组")
                frontEnd = child["id"].toInteger();
    }
    EXPECT_EQ(top, QStringList({"研发中心", "产品部", "市场部"}));
    ASSERT_NE(frontEnd, 0);

    // The list is read with zhao's token rather than lin's, so a member other than the one listed
    // may read it.
    const HttpResult members = http->get(QString("/organization/department/%1/member").arg(frontEnd), zhao);
    ASSERT_EQ(members.code(), 200);
    const QJsonArray list = members.data().toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]["uid"].toInteger(), linxiao);
    EXPECT_EQ(list[0]["title"].toString(), "前端工程师");
    EXPECT_EQ(list[0]["departName"].toString(), "前端组");

    // 小澜 belongs to no organization.
    const QByteArray lan = login("13800000000");
    EXPECT_EQ(http->get("/organization", lan).code(), 404);
    EXPECT_EQ(http->get(QString("/organization/department/%1/member").arg(frontEnd), lan).code(), 404);
    // An unknown department id gives 404 even to an organization member.
    EXPECT_EQ(http->get("/organization/department/999/member", lin).code(), 404);
}
