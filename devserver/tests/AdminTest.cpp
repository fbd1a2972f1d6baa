// The operator's organization and service-account upkeep: only with the operator's token, and each change
// reaches the people it concerns as its record.
#include "TestServer.h"

#include <QJsonDocument>

using namespace ovix;
using namespace ovix::test;

class Admin : public ServerTest {
protected:
    // Overriding adjust gives this fixture's server an operator token; AdminOff below uses
    // ServerTest as it is, so its server has none.
    void adjust(ServerConfig &config) override { config.adminToken = "operator-secret"; }
    // Sends the body as compact JSON, with the token in the admin-token header. The token defaults
    // to the configured one, so a test passes another token, or an empty one, only to check
    // refusal. An empty body object goes out as {}.
    HttpResult admin(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                     const QByteArray &token = "operator-secret")
    {
        return http->send(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), {},
                          {{"Content-Type", "application/json"}, {"admin-token", token}});
    }
    // The records of these actions in a person's offline list, as "action:content".
    QStringList heard(const char *phone, const QStringList &actions)
    {
        QStringList out;
        // Logs in as the given phone and reads that person's whole offline list. Only records
        // whose action is listed are kept, each as action:sender:content, in the order the list
        // returns them. A comparison with a QStringList therefore checks the order too.
        for (const QJsonValue &r : array(http->get("/message/lookup/offline", login(phone)).data()))
            if (actions.contains(r["action"].toString()))
                out << r["action"].toString() + ":" + r["sender"].toString() + ":" + r["content"].toString();
        return out;
    }
};

using AdminOff = ServerTest;

TEST_F(AdminOff, WithoutAConfiguredTokenTheEndpointsDoNotExist)
{
    // The header is present but empty, and the answer is 404 rather than 403: without a configured
    // token the routes are not there at all.
    const HttpResult r = http->send("PATCH", "/admin/organization/1", R"({"name":"x"})", {},
                                    {{"Content-Type", "application/json"}, {"admin-token", ""}});
    EXPECT_EQ(r.status, 404);
}

TEST_F(Admin, OnlyTheOperatorsTokenChangesAnything)
{
    // An empty token and one that differs only in the case of its last letter are both refused, so
    // the match must be exact.
    EXPECT_EQ(admin("PATCH", "/admin/organization/1", {{"name", "别人"}}, "").status, 403);
    EXPECT_EQ(admin("PATCH", "/admin/organization/1", {{"name", "别人"}}, "operator-secreT").status, 403);
    // A user's session is no operator token.
    EXPECT_EQ(http->send("PATCH", "/admin/organization/1", R"({"name":"别人"})", login("13800000001")).status, 403);
    // None of the three refused attempts left a rename record for a member of the organization.
    EXPECT_TRUE(heard("13800000001", {"400"}).isEmpty());
}

TEST_F(Admin, OrganizationChangesReachItsMembersAndWhoLeft)
{
    ASSERT_EQ(admin("PATCH", "/admin/organization/1", {{"name", "澜歌集团"}}).code(), 200);
    // The new department sits under department 3. Its id comes back as the data and is used as a
    // path segment in every call that follows.
    const HttpResult added = admin("POST", "/admin/organization/1/department", {{"name", "设计组"}, {"parentId", 3}});
    ASSERT_EQ(added.code(), 200) << added.body.toStdString();
    const QString dept = QString::number(added.data().toInteger());
    ASSERT_EQ(admin("PATCH", "/admin/department/" + dept, {{"name", "体验设计组"}, {"leaderUid", zhaolei}}).code(), 200);
    ASSERT_EQ(admin("POST", "/admin/department/" + dept + "/member", {{"uid", zhaolei}, {"title", "设计师"}}).code(), 200);
    ASSERT_EQ(admin("PATCH", "/admin/department/" + dept + "/member/10004", {{"title", "主设计师"}}).code(), 200);
    EXPECT_EQ(admin("DELETE", "/admin/department/" + dept).code(), 409);   // not while it has a member
    // He is taken out of department 3 as well, so the removal from the new department leaves him
    // in no department of the organization.
    ASSERT_EQ(admin("DELETE", "/admin/department/3/member/10004").code(), 200);
    ASSERT_EQ(admin("DELETE", "/admin/department/" + dept + "/member/10004").code(), 200);
    ASSERT_EQ(admin("DELETE", "/admin/department/" + dept).code(), 200);

    const QStringList actions{"400", "401", "402", "403", "404", "405", "406"};
    // The records come in the order of the calls: rename, department added, department edited,
    // member added, title changed, two member removals, department removed. Every record has
    // sender 1.
    const QStringList all{"400:1:1", "401:1:" + dept, "402:1:" + dept, "404:1:10004", "406:1:10004",
                          "405:1:10004", "405:1:10004", "403:1:" + dept};
    EXPECT_EQ(heard("13800000001", actions), all);
    EXPECT_EQ(heard("13800000003", actions), all);
    // 赵磊 left the organization with the last removal: he hears of it, and of nothing after.
    EXPECT_EQ(heard("13800000004", actions), all.mid(0, 7));
    EXPECT_TRUE(heard("13800000000", actions).isEmpty());   // 小澜 is in no organization

    // Bad input changes nothing and tells nobody.
    EXPECT_EQ(admin("PATCH", "/admin/department/1", {{"parentId", 2}}).code(), 400);   // below itself
    EXPECT_EQ(admin("PATCH", "/admin/department/999", {{"name", "x"}}).code(), 404);
    EXPECT_EQ(admin("POST", "/admin/department/1/member", {{"uid", 99999}}).code(), 404);
    // 13800000002 still holds exactly the eight records, so none of the three refused calls added
    // one.
    EXPECT_EQ(heard("13800000002", actions).size(), all.size());
}

TEST_F(Admin, ServiceAccountChangesReachItsFollowers)
{
    // The greeting contains an ampersand; the profile check below expects it back unchanged.
    ASSERT_EQ(admin("PATCH", "/admin/micro/server/1", {{"name", "澜歌服务"}, {"greet", "欢迎 & 你好"}}).code(), 200);
    const QJsonObject menu{{"menuList", QJsonArray{QJsonObject{{"name", "帮助"}, {"type", 1}, {"content", "请问"}},
                                                   QJsonObject{{"name", "更多"}, {"children", QJsonArray{QJsonObject{{"name", "关于"}}}}}}}};
    ASSERT_EQ(admin("PUT", "/admin/micro/server/1/menu", menu).code(), 200);
    ASSERT_EQ(admin("PATCH", "/admin/micro/server/1/webhook", {{"webhook", "https://hooks.example.com/lange"}}).code(), 200);
    // A javascript: address, a scheme-relative one, ftp and an empty string are each refused. The
    // https address set above still stands afterwards.
    for (const char *bad : {"javascript:alert(1)", "//evil.example", "ftp://x", ""})
        EXPECT_EQ(admin("PATCH", "/admin/micro/server/1/webhook", {{"webhook", bad}}).code(), 400) << bad;

    const QStringList actions{"202", "203", "204"};
    // Each of the three changes gives one record with sender 1 and empty content; the new values
    // are read from the profile itself.
    EXPECT_EQ(heard("13800000002", actions), QStringList({"202:1:", "203:1:", "204:1:"}));
    EXPECT_TRUE(heard("13800000000", actions).isEmpty());   // 小澜 does not follow it

    const QByteArray chen = login("13800000002");
    const QJsonObject profile = http->get("/micro/server/1", chen).data().toObject();
    EXPECT_EQ(profile["name"].toString(), "澜歌服务");
    EXPECT_EQ(profile["greet"].toString(), "欢迎 & 你好");
    EXPECT_EQ(profile["webhook"].toString(), "https://hooks.example.com/lange");
    QStringList names;
    for (const QJsonValue &m : array(http->get("/micro/server/menu/list/1", chen).data()))
        names << m["name"].toString();
    // Both lists are sorted, so the menu is compared as a set of names. The child item of the
    // nested entry is listed alongside the top-level ones.
    names.sort();
    QStringList expected{"帮助", "更多", "关于"};
    expected.sort();
    EXPECT_EQ(names, expected);
}
