// Service accounts: search, profile, menus, following with the pushed article list, unfollowing, and
// that the web hook answers only followers.
#include "TestServer.h"

#include <QJsonDocument>

using namespace ovix;
using namespace ovix::test;

// Each test starts from the seeded demo data and logs in two accounts whose follow lists differ.
class ServiceAccounts : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        lan = login("13800000000");   // follows nothing
        lin = login("13800000001");   // follows 澜歌服务号 (1)
    }
    // Ids of the service accounts in the snapshot's microServerList, kept in snapshot order.
    QList<qint64> followed(const QByteArray &token)
    {
        QList<qint64> ids;
        for (const QJsonValue &s : array(http->get("/account/data", token).data()["microServerList"]))
            ids << s["id"].toInteger();
        return ids;
    }
    QList<qint64> searchIds(const QString &name, const QByteArray &token, const QString &paging = "0/0")
    {
        QList<qint64> ids;
        // The name is percent-encoded, so Chinese text and a bare % reach the server as literal
        // characters; paging goes into the path exactly as given.
        const QString path = "/micro/server/search/" + paging + "?name=" + QString::fromLatin1(QUrl::toPercentEncoding(name));
        for (const QJsonValue &s : array(http->get(path, token).data()))
            ids << s["id"].toInteger();
        return ids;
    }

    QByteArray lan, lin;
};

TEST_F(ServiceAccounts, SearchMatchesNameOrHandleLiterallyAndPages)
{
    EXPECT_EQ(searchIds("澜歌", lan), (QList<qint64>{1, 2}));
    EXPECT_EQ(searchIds("资讯", lan), QList<qint64>{2});
    EXPECT_EQ(searchIds("ovix_news", lan), QList<qint64>{2});
    EXPECT_EQ(searchIds("%", lan), QList<qint64>{});          // no pattern characters
    EXPECT_EQ(searchIds("ovix", lan, "1/1"), QList<qint64>{2});
    const QJsonObject found = array(http->get("/micro/server/search/0/0?name=" + QString::fromLatin1(QUrl::toPercentEncoding("资讯")), lan).data())[0].toObject();
    // The webhook is derived from the server's public base and the account id.
    EXPECT_EQ(found["webhook"].toString(), base() + "/micro/hook/2");
}

TEST_F(ServiceAccounts, FollowingBringsTheArticlesAndTheHookAnswersUntilUnfollowed)
{
    PushClient device(pushUrl(lan));
    // A bound device is needed to receive the article list that is pushed on follow.
    ASSERT_EQ(device.bind(xiaolan), "200");

    const HttpResult profile = http->get("/micro/server/2", lan);
    ASSERT_EQ(profile.code(), 200);
    EXPECT_EQ(profile.data()["name"].toString(), "澜歌资讯");
    EXPECT_EQ(profile.data()["menuList"].toArray().size(), 4);
    EXPECT_EQ(array(http->get("/micro/server/menu/list/2", lan).data()).size(), 4);
    // Before following, the hook refuses the caller with 403.
    EXPECT_EQ(http->post("/micro/hook/2", {{"content", "你好"}, {"action", "text"}}, lan).code(), 403);

    ASSERT_EQ(http->send("POST", "/micro/server/subscribe/2", {}, lan).code(), 200);
    // Action 200 from sender 2 carries the article list; its content is a JSON string holding a
    // banner and items.
    const auto articles = device.waitFor("200", "2");
    ASSERT_TRUE(articles);
    EXPECT_EQ(articles->format, "7");
    const QJsonObject list = QJsonDocument::fromJson(articles->content.toUtf8()).object();
    EXPECT_EQ(list["banner"]["title"].toString(), "澜歌 IM+ 3.2.0 更新说明");
    EXPECT_EQ(list["items"].toArray().size(), 2);
    EXPECT_EQ(followed(lan), QList<qint64>{2});

    // Following again changes nothing and sends no second article list.
    ASSERT_EQ(http->send("POST", "/micro/server/subscribe/2", {}, lan).code(), 200);
    // Counts offline records with action 200 to prove that the repeated follow queued no second
    // list.
    int lists = 0;
    for (const QJsonValue &r : array(http->get("/message/lookup/offline", lan).data()))
        lists += r["action"].toString() == "200";
    EXPECT_EQ(lists, 1);

    const HttpResult answer = http->post("/micro/hook/2", {{"content", "你好"}, {"action", "text"}}, lan);
    ASSERT_EQ(answer.code(), 200);
    EXPECT_TRUE(answer.data()["content"].toString().contains("你好"));

    ASSERT_EQ(http->send("DELETE", "/micro/server/subscribe/2", {}, lan).code(), 200);
    EXPECT_EQ(followed(lan), QList<qint64>{});
    EXPECT_EQ(http->post("/micro/hook/2", {{"content", "还在吗"}}, lan).code(), 403);
}

TEST_F(ServiceAccounts, AccessRules)
{
    struct Case {
        const char *what;
        QByteArray method;
        QString path;
        QByteArray token;
        int code;
    };
    const QList<Case> cases = {
        {"profile of an unknown account", "GET", "/micro/server/99", lan, 404},
        {"menus of an unknown account", "GET", "/micro/server/menu/list/99", lan, 404},
        {"following an unknown account", "POST", "/micro/server/subscribe/99", lan, 404},
        {"unfollowing what one does not follow", "DELETE", "/micro/server/subscribe/1", lan, 404},
        {"a page size beyond the limit", "GET", "/micro/server/search/0/1000?name=x", lan, 400},
        {"search without a session", "GET", "/micro/server/search/0/0?name=x", {}, 401},
        {"profile without a session", "GET", "/micro/server/1", {}, 401},
        {"following without a session", "POST", "/micro/server/subscribe/2", {}, 401},
        {"a follower unfollows", "DELETE", "/micro/server/subscribe/1", lin, 200},
    };
    for (const Case &c : cases) {
        const HttpResult r = http->send(c.method, c.path, {}, c.token);
        // Refusals without a session may come as a bare HTTP status with no envelope code, so the
        // status is compared whenever code() is 0.
        EXPECT_EQ(r.code() ? r.code() : r.status, c.code) << c.what;
    }
    // Somebody else's unfollow or failed follow left 小澜 without accounts.
    EXPECT_EQ(followed(lan), QList<qint64>{});
}
