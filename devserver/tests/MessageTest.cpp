// Sending, routing into offline lists, acknowledgements, recall, read reports, forward,
// history, robots and 小澜.
#include "TestServer.h"

#include <QJsonDocument>

using namespace ovix;
using namespace ovix::test;

// Fixture that logs in four seeded users before each test and wraps the send, group send and
// offline-list calls the message tests share.
class Messages : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        lin = login("13800000001");
        chen = login("13800000002");
        wang = login("13800000003");
        zhao = login("13800000004");
    }
    // Posts a one-to-one text message with an empty JSON title; age is left out of the body when
    // zero, so the default sends no age at all.
    HttpResult sendTo(qint64 uid, const QString &content, const QByteArray &token, qint64 age = 0)
    {
        QJsonObject body{{"content", content}, {"format", 0}, {"title", "{}"}, {"uid", uid}};
        if (age)
            body["age"] = age;
        return http->post("/message", body, token);
    }
    // Sends format as the string "0" and a made-up name in the title; the group test below checks
    // the server replaces that name with the sender's own.
    HttpResult sendToGroup(qint64 groupId, const QString &content, const QByteArray &token)
    {
        return http->post("/message/group",
                          {{"content", content}, {"format", "0"}, {"title", R"({"name":"假名字"})"}, {"groupId", groupId}},
                          token);
    }
    QJsonArray offline(const QByteArray &token) { return array(http->get("/message/lookup/offline", token).data()); }
    // Reduces the offline list to its action codes, in list order, for compact comparisons.
    QList<QString> actions(const QByteArray &token)
    {
        QList<QString> out;
        for (const QJsonValue &r : offline(token))
            out << r["action"].toString();
        return out;
    }

    QByteArray lin, chen, wang, zhao;
};

TEST_F(Messages, OneToOneMessageWaitsInTheReceiversOfflineListUntilAcknowledged)
{
    // Age 30 is expected to end up inside the stored title JSON rather than as a field of its own.
    const HttpResult sent = sendTo(chenmo, "你好 {微笑}", lin, 30);
    ASSERT_EQ(sent.code(), 200) << sent.body.toStdString();
    const qint64 id = sent.data().toInteger();
    EXPECT_GT(id, 0);
    EXPECT_GT(sent.envelope["timestamp"].toInteger(), 0);

    const QJsonArray list = offline(chen);
    ASSERT_EQ(list.size(), 1);
    const QJsonObject record = list[0].toObject();
    EXPECT_EQ(record["id"].toInteger(), id);
    EXPECT_EQ(record["action"].toString(), "0");
    EXPECT_EQ(record["content"].toString(), "你好 {微笑}");
    EXPECT_EQ(record["sender"].toString(), "10001");
    EXPECT_EQ(record["receiver"].toString(), "10002");
    EXPECT_EQ(record["format"].toString(), "0");
    EXPECT_EQ(QJsonDocument::fromJson(record["title"].toString().toUtf8())["age"].toInt(), 30);
    // The record's createTime must equal the timestamp of the send answer.
    EXPECT_EQ(record["createTime"].toInteger(), sent.envelope["timestamp"].toInteger());

    // The sender's other devices get their copy as 109.
    EXPECT_EQ(actions(lin), QList<QString>({"109"}));

    // Another action with the same id is a different record; the right one removes it.
    http->send("POST", QString("/message/receive/%1?action=3").arg(id), {}, chen);
    EXPECT_EQ(offline(chen).size(), 1);
    http->send("POST", QString("/message/receive/%1?action=0").arg(id), {}, chen);
    EXPECT_TRUE(offline(chen).isEmpty());
}

TEST_F(Messages, OfflineListIsOldestFirstAndReceiveAllKeepsWhatCameAfterIt)
{
    sendTo(chenmo, "一", lin);
    sendTo(chenmo, "二", wang);
    const QJsonArray listed = offline(chen);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0]["content"].toString(), "一");
    EXPECT_LT(listed[0]["id"].toInteger(), listed[1]["id"].toInteger());

    sendTo(chenmo, "三", lin);   // arrives after the list was fetched
    // receive/all must clear only what the last fetch listed; the third message, sent after that
    // fetch, stays, so a device does not lose a message it has not yet seen.
    EXPECT_EQ(http->send("POST", "/message/receive/all", {}, chen).code(), 200);
    const QJsonArray left = offline(chen);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]["content"].toString(), "三");
}

TEST_F(Messages, WhoMayWriteToWhom)
{
    // A fresh account registered with a verification code; it has no friends or colleagues, so it
    // may write to nobody.
    const QJsonObject form{{"name", "陌生人"}, {"telephone", "+8613900000002"}, {"password", md5("x")}, {"code", "123456"}};
    http->get("/code/register/+8613900000002");
    const QByteArray stranger = http->post("/user/register", form).envelope["token"].toString().toLatin1();

    // Each line probes one permission rule: a stranger gets 403, a colleague 200, writing to
    // oneself or to uid 99999 gets 404, and a group the sender is not in, or group 77, gets 403.
    EXPECT_EQ(sendTo(chenmo, "hi", stranger).code(), 403);
    EXPECT_EQ(sendTo(linxiao, "hi", zhao).code(), 200);        // colleagues may write without being friends
    EXPECT_EQ(sendTo(linxiao, "hi", lin).code(), 404);         // not to oneself
    EXPECT_EQ(sendTo(99999, "hi", lin).code(), 404);
    EXPECT_EQ(sendToGroup(2, "hi", zhao).code(), 403);         // 赵磊 is not in the badminton group
    EXPECT_EQ(sendToGroup(77, "hi", lin).code(), 403);
    // Nothing from the refused sends reached chen.
    EXPECT_TRUE(offline(chen).isEmpty());
}

TEST_F(Messages, GroupMessageReachesTheOtherMembersWithTheSendersRealName)
{
    // Group 1 holds all four users, so each of the three others gets exactly one record.
    const HttpResult sent = sendToGroup(1, "大家好", chen);
    ASSERT_EQ(sent.code(), 200);
    for (const QByteArray &token : {lin, wang, zhao}) {
        const QJsonArray list = offline(token);
        ASSERT_EQ(list.size(), 1);
        // In a group record sender holds the group id and extra holds the sending user's id.
        EXPECT_EQ(list[0]["action"].toString(), "3");
        EXPECT_EQ(list[0]["sender"].toString(), "1");
        EXPECT_EQ(list[0]["extra"].toString(), "10002");
        EXPECT_EQ(QJsonDocument::fromJson(list[0]["title"].toString().toUtf8())["name"].toString(), "陈默");
    }
    // The sender's own list receives only its copy for other devices.
    EXPECT_EQ(actions(chen), QList<QString>({"320"}));
}

TEST_F(Messages, RevokeOnlyByTheSenderAndTellsTheOthers)
{
    const qint64 id = sendTo(chenmo, "说错了", lin).data().toInteger();
    // The receiver asking to recall gets 404 rather than 403; only the sender's request succeeds.
    EXPECT_EQ(http->send("DELETE", QString("/message/revoke/%1?action=0").arg(id), {}, chen).code(), 404);
    EXPECT_EQ(http->send("DELETE", QString("/message/revoke/%1?action=0").arg(id), {}, lin).code(), 200);
    // The receiver's list now holds the original and, after it, a revoke record whose content is
    // the recalled id.
    const QJsonArray list = offline(chen);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]["action"].toString(), "101");
    EXPECT_EQ(list[1]["content"].toString(), QString::number(id));

    // History keeps the recalled message in place, with its action changed and placeholder text
    // instead of the original content.
    const QJsonArray history = array(http->get("/message/lookup/p2p?id=10001", chen).data());
    EXPECT_EQ(history[0]["action"].toString(), "101");
    EXPECT_EQ(history[0]["content"].toString(), "撤回了一条消息");

    // Recall works in group 2 as well; members get a record whose extra names the sender.
    const qint64 groupId = sendToGroup(2, "发错群了", wang).data().toInteger();
    EXPECT_EQ(http->send("DELETE", QString("/message/revoke/%1?action=3").arg(groupId), {}, wang).code(), 200);
    EXPECT_EQ(offline(lin).last()["action"].toString(), "310");
    EXPECT_EQ(offline(lin).last()["extra"].toString(), "10003");
}

TEST_F(Messages, ReadReportsReachTheSendersOfThoseMessagesOnly)
{
    // lin's sends put copies in lin's own list; the fetch between the two receive/all calls lets
    // the second one clear them, so afterwards lin's list holds only the read receipt.
    const qint64 a = sendTo(chenmo, "a", lin).data().toInteger();
    const qint64 b = sendTo(chenmo, "b", lin).data().toInteger();
    const qint64 foreign = sendTo(chenmo, "c", wang).data().toInteger();
    http->send("POST", "/message/receive/all", {}, lin);
    offline(lin);
    http->send("POST", "/message/receive/all", {}, lin);

    // foreign was sent by wang, not lin, so only a and b count: the answer is 2 and the single
    // receipt carries them as "a,b".
    const HttpResult read = http->post("/message/read", {{"idList", QJsonArray{a, b, foreign}}, {"uid", linxiao}}, chen);
    EXPECT_EQ(read.data().toInt(), 2);
    const QJsonArray list = offline(lin);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]["action"].toString(), "100");
    EXPECT_EQ(list[0]["content"].toString(), QString("%1,%2").arg(a).arg(b));
    EXPECT_EQ(list[0]["sender"].toString(), "10002");

    const qint64 g = sendToGroup(1, "组消息", wang).data().toInteger();
    // Group read reports map each sender's id to the ids read; wang, the sender, gets a receipt
    // with lin's id in extra.
    const HttpResult groupRead = http->post(
        "/message/read/group", {{"content", QJsonObject{{"10003", QJsonArray{g}}}}, {"groupId", 1}}, lin);
    EXPECT_EQ(groupRead.data().toInt(), 1);
    const QJsonValue receipt = offline(wang).last();
    EXPECT_EQ(receipt["action"].toString(), "321");
    EXPECT_EQ(receipt["extra"].toString(), "10001");
    EXPECT_EQ(receipt["content"].toString(), QString::number(g));
}

TEST_F(Messages, ReadReportsTakeAtMostAThousandIds)
{
    const qint64 a = sendTo(chenmo, "a", lin).data().toInteger();
    const qint64 g = sendToGroup(1, "组消息", wang).data().toInteger();
    // full holds exactly 1000 entries: a at index 0 and every odd index, and at each even index an
    // id no message has; only a is a real message to chen, so the answer is 1.
    QJsonArray full{a};
    for (int i = 1; i < 1000; ++i)
        full.append(i % 2 ? a : a + 1000 + i);   // repeats and ids of nothing
    // One more entry makes 1001, which must be refused with a message naming the limit.
    QJsonArray tooMany = full;
    tooMany.append(a);

    EXPECT_EQ(http->post("/message/read", {{"idList", full}, {"uid", linxiao}}, chen).data().toInt(), 1);
    const HttpResult refused = http->post("/message/read", {{"idList", tooMany}, {"uid", linxiao}}, chen);
    EXPECT_EQ(refused.code(), 400);
    EXPECT_TRUE(refused.envelope["message"].toString().contains("1000")) << refused.body.toStdString();

    // In a group the limit is over all members together.
    QJsonArray half;
    for (int i = 0; i < 500; ++i)
        half.append(g);
    // Two members with 500 ids each reach exactly 1000 and are accepted; 500 plus 501 makes 1001
    // and is refused, so the count is summed across members rather than taken per member.
    const QJsonObject atLimit{{"10003", half}, {"10004", half}};
    QJsonArray halfAndOne = half;
    halfAndOne.append(g);
    const QJsonObject overLimit{{"10003", half}, {"10004", halfAndOne}};
    EXPECT_EQ(http->post("/message/read/group", {{"content", atLimit}, {"groupId", 1}}, lin).data().toInt(), 1);
    EXPECT_EQ(http->post("/message/read/group", {{"content", overLimit}, {"groupId", 1}}, lin).code(), 400);
}

TEST_F(Messages, ForwardIsAllOrNothing)
{
    // Forwards to group 2 and to chenmo at once; the answer lists one entry per receiver in
    // request order, each with its own new message id.
    const QJsonObject good{{"content", "转发内容"}, {"extra", ""}, {"format", 0},
                           {"receiver", QJsonArray{QJsonObject{{"action", "3"}, {"id", 2}, {"age", 0}},
                                                   QJsonObject{{"action", "0"}, {"id", chenmo}, {"age", 10}}}}};
    const HttpResult forwarded = http->post("/message/forward", good, wang);
    ASSERT_EQ(forwarded.code(), 200) << forwarded.body.toStdString();
    const QJsonArray answer = forwarded.data().toArray();
    ASSERT_EQ(answer.size(), 2);
    EXPECT_EQ(answer[0]["action"].toString(), "3");
    EXPECT_EQ(answer[0]["id"].toInteger(), 2);
    EXPECT_NE(answer[0]["mid"].toInteger(), answer[1]["mid"].toInteger());

    QJsonObject bad = good;
    // The second receiver, group 99, is not allowed; the whole forward fails with 403 and the
    // first receiver, allowed on its own, gets nothing either.
    bad["receiver"] = QJsonArray{QJsonObject{{"action", "0"}, {"id", linxiao}}, QJsonObject{{"action", "3"}, {"id", 99}}};
    EXPECT_EQ(http->post("/message/forward", bad, wang).code(), 403);
    EXPECT_TRUE(array(http->get("/message/lookup/p2p?id=10003", lin).data()).isEmpty());
}

TEST_F(Messages, HistoryPagesNewestFirstByFromId)
{
    // Of the 25 messages only i = 9 and 19 go from chen to lin; all belong to the same two-person
    // chat.
    for (int i = 0; i < 25; ++i) {
        const bool fromChen = i % 10 == 9;
        EXPECT_EQ(sendTo(fromChen ? linxiao : chenmo, QString::number(i), fromChen ? chen : lin).code(), 200);
    }
    // A message in another chat must not appear in these pages.
    sendTo(wangfang, "not in this chat", lin);

    QList<QString> contents;
    std::optional<qint64> fromId;
    QList<int> pageSizes;
    // Pages are followed by passing the last id seen as fromId until a page is shorter than 20;
    // the guard ends the loop if pages never shrink. 25 messages give pages of 20 and 5, newest
    // first, so contents run from 24 down to 0.
    for (int guard = 0; guard < 5; ++guard) {
        const QString path = "/message/lookup/p2p?id=10002" + (fromId ? QString("&fromId=%1").arg(*fromId) : QString());
        const HttpResult page = http->get(path, lin);
        const QJsonArray list = page.data().toArray();
        // The count in the envelope's page object must equal the items on that page.
        EXPECT_EQ(page.envelope["page"]["count"].toInt(), list.size());
        pageSizes << int(list.size());
        for (const QJsonValue &r : list)
            contents << r["content"].toString();
        if (list.size() < 20)
            break;
        fromId = list.last()["id"].toInteger();
    }
    EXPECT_EQ(pageSizes, QList<int>({20, 5}));
    QList<QString> expected;
    for (int i = 24; i >= 0; --i)
        expected << QString::number(i);
    EXPECT_EQ(contents, expected);

    // zhao, outside group 2, may not read its history; members see each message with the sender's
    // id in extra.
    EXPECT_EQ(http->get("/message/lookup/group?id=2", zhao).code(), 403);
    sendToGroup(2, "g", chen);
    EXPECT_EQ(array(http->get("/message/lookup/group?id=2", wang).data()).at(0)["extra"].toString(), "10002");
}

TEST_F(Messages, BurnedMessagesLeaveTheHistoryOfBothPeopleOnceTheirTimeAfterReadingIsUp)
{
    // Collects the content of every history record at a path, newest first.
    const auto contents = [&](const QString &path, const QByteArray &token) {
        QStringList out;
        for (const QJsonValue &r : array(http->get(path, token).data()))
            out << r["content"].toString();
        return out;
    };
    // kept has no age; burn and unread burn one second after being read; groupBurn does the same
    // in group 2.
    const qint64 kept = sendTo(chenmo, "kept", lin).data().toInteger();
    const qint64 burn = sendTo(chenmo, "burn after reading", lin, 1).data().toInteger();
    const qint64 unread = sendTo(chenmo, "burns once read", lin, 1).data().toInteger();
    const qint64 groupBurn = http->post("/message/group", {{"content", "group burn"}, {"format", 0}, {"title", "{}"},
                                                           {"groupId", 2}, {"age", 1}}, chen).data().toInteger();
    ASSERT_GT(kept, 0);
    ASSERT_GT(groupBurn, 0);
    const QString p2p = "/message/lookup/p2p?id=";
    // Before any read report all three messages are listed, newest first.
    EXPECT_EQ(contents(p2p + "10002", lin), QStringList({"burns once read", "burn after reading", "kept"}));

    // Only kept and burn are reported read; unread is never reported, so its second never starts
    // counting.
    ASSERT_EQ(http->post("/message/read", {{"idList", QJsonArray{kept, burn}}, {"uid", linxiao}}, chen).code(), 200);
    ASSERT_EQ(http->post("/message/read/group", {{"content", QJsonObject{{"10002", QJsonArray{groupBurn}}}}, {"groupId", 2}}, wang).code(), 200);
    // Read, but its second is not up yet.
    EXPECT_TRUE(contents(p2p + "10001", chen).contains("burn after reading"));
    // Waits just over one second with a condition that never holds, letting the one-second age run
    // out for the messages read above.
    waitUntil([] { return false; }, 1100);
    // Both people's histories lose the read burning message while kept and the unread one remain.
    for (const auto &[path, token] : {std::pair{p2p + "10002", lin}, std::pair{p2p + "10001", chen}})
        EXPECT_EQ(contents(path, token), QStringList({"burns once read", "kept"})) << path.toStdString();
    for (const QByteArray &member : {lin, chen, wang})
        EXPECT_FALSE(contents("/message/lookup/group?id=2", member).contains("group burn"));
    // The copies still waiting for the sender's other devices are gone with it.
    for (const QJsonValue &r : offline(lin))
        EXPECT_NE(r["id"].toInteger(), burn);
    // unread is checked only by its content, so its id is otherwise unused.
    Q_UNUSED(unread);
}

TEST_F(Messages, RobotAnswersAMentionInItsGroup)
{
    // The group lists its robots with full webhook URLs; cutting off the server base leaves the
    // path to post to.
    const QJsonObject group = http->get("/group/1", lin).data().toObject();
    const QString hook = group["robotList"][0]["webhook"].toString().mid(base().size());
    const qint64 own = sendToGroup(1, "@小助手  今天开会吗", lin).data().toInteger();
    const qint64 others = sendToGroup(1, "别人的", chen).data().toInteger();

    // Posting the hook for chen's message as lin is refused, and an unknown robot path gives 404.
    EXPECT_EQ(http->post(hook, {{"uuid", "x"}, {"messageId", others}, {"content", "冒名"}}, lin).code(), 403);
    EXPECT_EQ(http->post("/robot/hook/no-such-robot", {{"messageId", own}}, lin).code(), 404);
    EXPECT_EQ(http->post(hook, {{"uuid", "x"}, {"messageId", own}, {"content", "今天<b>开会</b>吗"}}, lin).code(), 200);

    // The robot answers asynchronously, so the test polls until a reply record shows up in wang's
    // list.
    ASSERT_TRUE(waitUntil([&] { return actions(wang).contains("4"); }));
    const QJsonValue reply = offline(wang).last();
    EXPECT_EQ(reply["extra"].toString(), "1");
    // The reply carries the hook's content with its HTML markup escaped.
    EXPECT_TRUE(reply["content"].toString().contains("今天&lt;b&gt;开会&lt;/b&gt;吗"));
    EXPECT_TRUE(actions(lin).contains("4"));   // the one who asked sees the answer too
}

TEST_F(Messages, XiaolanAnswersWithReceiptTypingAndReply)
{
    // A push client bound as lin receives the receipt, typing notice and reply as they happen.
    PushClient device(pushUrl(lin));
    ASSERT_EQ(device.bind(linxiao), "200");
    const qint64 id = sendTo(xiaolan, "在吗", lin).data().toInteger();
    const auto receipt = device.waitFor("100", "10000");
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->content, QString::number(id));
    // The typing notice arrives by push but, as the last check shows, is not stored in the offline
    // list.
    EXPECT_TRUE(device.waitFor("108", "10000"));
    const auto reply = device.waitFor("0", "10000");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->content.contains("在吗"));
    EXPECT_FALSE(actions(lin).contains("108"));   // typing is never kept
}

TEST_F(Messages, ServiceAccountHookAnswersFollowersOnly)
{
    const QString hook = "/micro/hook/1";
    // The text action echoes the content back in a format-0 reply.
    const HttpResult text = http->post(hook, {{"content", "你好"}, {"format", 0}, {"title", "{}"}, {"action", "text"}}, lin);
    ASSERT_EQ(text.code(), 200);
    EXPECT_EQ(text.data()["format"].toInt(), 0);
    EXPECT_TRUE(text.data()["content"].toString().contains("你好"));

    // The menu action answers with format 6 and a URL on this server.
    const HttpResult menu = http->post(hook, {{"content", "help"}, {"action", "menu"}, {"uid", linxiao}}, lin);
    EXPECT_EQ(menu.data()["format"].toInt(), 6);
    EXPECT_TRUE(menu.data()["url"].toString().startsWith(base()));

    // An account that does not follow service account 1 is refused, and so is lin posting to hook
    // 9.
    EXPECT_EQ(http->post(hook, {{"content", "hi"}}, login("13800000000")).code(), 403);   // 小澜 does not follow it
    EXPECT_EQ(http->post("/micro/hook/9", {{"content", "hi"}}, lin).code(), 403);
}

class DemoChats : public Messages {
protected:
    // Turns on seeding of opening conversations when the server starts.
    void adjust(ServerConfig &config) override { config.demoChats = true; }
};

TEST_F(DemoChats, OpeningConversationsWaitInTheOfflineListsOnce)
{
    QStringList seen;
    for (const QJsonValue &r : offline(lin))
        seen << r["action"].toString() + ":" + r["sender"].toString();
    // 林晓's own messages come back as her copies for other devices (109, 320).
    EXPECT_EQ(seen.join(' ').toStdString(), "0:10000 0:10002 109:10001 0:10002 320:1 3:1 3:2 3:2");

    // Started again on the same data: nothing is seeded twice.
    ServerConfig config = server->config();
    // The HTTP client is dropped first and the old server destroyed before a new one starts with
    // the same config, and thus the same data dir.
    http.reset();
    server.reset();
    server = std::make_unique<Server>(config);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    http = std::make_unique<Http>(server->config().publicBase);
    // A count of 8 for chen means the restart added nothing to what the first start seeded.
    EXPECT_EQ(offline(login("13800000002")).size(), 8);
}
