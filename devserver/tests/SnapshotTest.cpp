// The account snapshot: which people land in which list, groups, stickers, service accounts,
// mutes and the organization.
#include "TestServer.h"

using namespace ovix;
using namespace ovix::test;

using Snapshot = ServerTest;

namespace {
// Collects the integer under key from each element of a JSON array; a value that is not an array
// gives an empty list.
QList<qint64> ids(const QJsonValue &list, const char *key = "id")
{
    QList<qint64> out;
    for (const QJsonValue &v : list.toArray())
        out << v[key].toInteger();
    return out;
}
} // namespace

TEST_F(Snapshot, SortsPeopleIntoFriendsBothsAndColleagues)
{
    const QByteArray token = login("13800000001");
    // QList equality is ordered, so these checks fix both which list each seeded person lands in
    // and their order within it.
    const QJsonObject data = http->get("/account/data", token).data().toObject();
    EXPECT_EQ(ids(data["friendList"]), QList<qint64>({xiaolan}));
    EXPECT_EQ(ids(data["bothList"]), QList<qint64>({chenmo, wangfang}));
    EXPECT_EQ(ids(data["contactList"]), QList<qint64>({zhaolei}));
    // The alias is the caller's own name for chenmo, carried on that person's bothList entry.
    EXPECT_EQ(data["bothList"][0]["alias"].toString(), "老陈");

    // 小澜 is nobody's colleague: everyone is a plain friend to her.
    const QJsonObject hers = http->get("/account/data", login("13800000000")).data().toObject();
    EXPECT_EQ(ids(hers["friendList"]), QList<qint64>({linxiao, chenmo, wangfang, zhaolei}));
    EXPECT_TRUE(hers["contactList"].toArray().isEmpty());
}

TEST_F(Snapshot, CarriesGroupsStickersServiceAccountsAndMutes)
{
    // This seeded account has two groups, a sticker pack, a followed service account and a mute.
    const QJsonObject data = http->get("/account/data", login("13800000003")).data().toObject();
    const QJsonArray groups = data["groupList"].toArray();
    ASSERT_EQ(groups.size(), 2);
    const QJsonObject product = groups[0].toObject();
    EXPECT_EQ(product["name"].toString(), "澜歌产品群");
    EXPECT_EQ(product["uid"].toInteger(), linxiao);
    EXPECT_EQ(ids(product["memberList"], "uid").first(), linxiao);   // owner first
    EXPECT_EQ(product["memberList"].toArray().size(), 4);
    const QJsonObject robot = product["robotList"][0].toObject();
    EXPECT_EQ(robot["name"].toString(), "小助手");
    // Robot webhooks are derived from the public base and the robot's uuid.
    EXPECT_EQ(robot["webhook"].toString(), base() + "/robot/hook/" + robot["uuid"].toString());

    const QJsonObject pack = data["emoticonList"][0].toObject();
    EXPECT_EQ(ids(pack["itemList"]), QList<qint64>({1, 2, 3, 4}));
    const QJsonObject service = data["microServerList"][0].toObject();
    EXPECT_EQ(service["webhook"].toString(), base() + "/micro/hook/1");
    EXPECT_EQ(service["menuList"].toArray().size(), 3);
    // The mute entry is compared whole, so it must hold exactly targetId and type and nothing
    // else.
    EXPECT_EQ(data["silentNotificationList"][0].toObject(), QJsonObject({{"targetId", 2}, {"type", 2}}));

    // The pictures the lists point at exist.
    for (const QString path : {"/file/ovix-user-icon/10003", "/file/ovix-robot-logo/1", "/file/ovix-emoticon-item/1",
                               "/file/ovix-micro-server-icon/1"})
        EXPECT_EQ(http->get(path).status, 200) << path.toStdString();
}

TEST_F(Snapshot, SecondHalfHasTheOrganization)
{
    // The organization is served only by the second snapshot endpoint.
    const QJsonObject data = http->get("/account/data/second", login("13800000004")).data().toObject();
    const QJsonObject org = data["organization"].toObject();
    EXPECT_EQ(org["name"].toString(), "澜歌科技");
    EXPECT_EQ(org["departmentList"].toArray().size(), 4);
    const QJsonArray members = org["memberList"].toArray();
    EXPECT_EQ(members.size(), 4);
    for (const QJsonValue &m : members) {
        EXPECT_EQ(m["organizationName"].toString(), "澜歌科技");
        EXPECT_FALSE(m["departName"].toString().isEmpty());
        EXPECT_FALSE(m["title"].toString().isEmpty());
    }
    // momentBlackedList must be present as an array even when it has no entries.
    EXPECT_TRUE(data["momentBlackedList"].isArray());

    // Someone outside any organization gets none.
    EXPECT_FALSE(http->get("/account/data/second", login("13800000000")).data().toObject().contains("organization"));
}

TEST_F(Snapshot, GroupRecordOnlyForMembers)
{
    // A member gets group 2, while an outsider gets 404 rather than an answer with the group's
    // details.
    EXPECT_EQ(http->get("/group/2", login("13800000002")).data()["name"].toString(), "周末羽毛球");
    EXPECT_EQ(http->get("/group/2", login("13800000004")).code(), 404);
}
