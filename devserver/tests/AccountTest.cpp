// Login, logout, registration with a verification code, and user look-ups.
#include "TestServer.h"

#include <QFile>

using namespace ovix;
using namespace ovix::test;

using Accounts = ServerTest;

TEST_F(Accounts, LoginAnswersTokenAndUserOrTheRightFailure)
{
    const HttpResult good = http->send("POST", "/user/login?telephone=%2B8613800000001&password=" + md5("ovix1234"));
    EXPECT_EQ(good.code(), 200);
    EXPECT_EQ(good.envelope.value("token").toString().size(), 64);
    EXPECT_EQ(good.data()["id"].toInteger(), linxiao);
    EXPECT_EQ(good.data()["name"].toString(), "林晓");
    EXPECT_EQ(good.data()["telephone"].toString(), "+8613800000001");

    const struct {
        QString query;
        int code;
    } failures[] = {{"telephone=%2B8613800000001&password=" + md5("wrong"), 403},
                    {"telephone=%2B8613900000009&password=" + md5("ovix1234"), 404},
                    {"telephone=12345&password=" + md5("ovix1234"), 400},
                    {"telephone=%2B8613800000001&password=ovix1234", 400},
                    {"telephone=%2B8613800000001", 400}};
    for (const auto &f : failures) {
        const HttpResult r = http->send("POST", "/user/login?" + f.query);
        EXPECT_EQ(r.code(), f.code) << f.query.toStdString();
        EXPECT_FALSE(r.envelope.contains("token")) << f.query.toStdString();
    }
}

TEST_F(Accounts, LogoutEndsTheSessionOnly)
{
    const QByteArray first = login("13800000001");
    const QByteArray second = login("13800000001");
    EXPECT_EQ(http->get("/user/logout", first).code(), 200);
    EXPECT_EQ(http->get("/account/data", first).status, 401);
    EXPECT_EQ(http->get("/account/data", second).code(), 200);
}

TEST_F(Accounts, RegistrationNeedsTheIssuedCode)
{
    const QString phone = "+8613900000001";
    const QJsonObject form{{"name", "新用户"}, {"telephone", phone}, {"password", md5("secret-1")}};

    QJsonObject withoutCode = form;
    withoutCode["code"] = "123456";
    EXPECT_EQ(http->post("/user/register", withoutCode).code(), 400);   // no code issued yet

    const HttpResult issued = http->get("/code/register/" + phone);
    EXPECT_EQ(issued.code(), 200);
    EXPECT_EQ(issued.data().toString(), "123456");                      // a fixed test code is public anyway
    EXPECT_EQ(http->get("/sms/send?phone=13900000001&code=").code(), 200);

    QJsonObject wrong = form;
    wrong["code"] = "654321";
    EXPECT_EQ(http->post("/user/register", wrong).code(), 400);
    EXPECT_EQ(http->get("/user/id/" + phone).code(), 404);

    QJsonObject right = form;
    right["code"] = "123456";
    const HttpResult registered = http->post("/user/register", right);
    ASSERT_EQ(registered.code(), 200) << registered.body.toStdString();
    const qint64 id = registered.data()["id"].toInteger();
    EXPECT_GT(id, zhaolei);
    const QByteArray token = registered.envelope.value("token").toString().toLatin1();
    EXPECT_EQ(http->get("/user/" + QString::number(id), token).data()["name"].toString(), "新用户");
    EXPECT_EQ(http->get("/user/id/" + phone).data().toInteger(), id);

    EXPECT_EQ(http->post("/user/register", right).code(), 400);          // the code is used up
    EXPECT_EQ(http->get("/code/register/" + phone).code(), 409);         // the phone is taken
    EXPECT_EQ(http->send("POST", "/user/login?telephone=%2B8613900000001&password=" + md5("secret-1")).code(), 200);
}

class RandomCodes : public ServerTest {
protected:
    void adjust(ServerConfig &config) override { config.fixedSmsCode.clear(); }
};

TEST_F(RandomCodes, IssuedCodesAreNeverHandedOut)
{
    const HttpResult issued = http->get("/code/register/+8613900000003");
    EXPECT_EQ(issued.code(), 200);
    EXPECT_TRUE(issued.data().toString().isEmpty());
    EXPECT_EQ(http->get("/sms/send?phone=13900000004&code=1").code(), 404);   // nothing issued for that phone
}

TEST_F(Accounts, PasswordDigestsAreNeverStored)
{
    login("13800000001");
    QFile file(server->config().databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray everything = file.readAll();
    QFile wal(server->config().databasePath() + "-wal");
    if (wal.open(QIODevice::ReadOnly))
        everything += wal.readAll();
    EXPECT_FALSE(everything.contains(md5("ovix1234").toLatin1()));
    EXPECT_TRUE(everything.contains("pbkdf2-sha256$1000$"));
}

TEST_F(Accounts, UserLookUps)
{
    const QByteArray token = login("13800000001");
    EXPECT_EQ(http->get("/user/id/+8613800000004").data().toInteger(), zhaolei);
    EXPECT_EQ(http->get("/user/id/13800000004").data().toInteger(), zhaolei);

    const QJsonObject chen = http->get("/user/10002", token).data().toObject();
    EXPECT_EQ(chen["alias"].toString(), "老陈");            // 林晓's remark name for 陈默
    EXPECT_EQ(chen["departName"].toString(), "研发中心");
    EXPECT_EQ(chen["organizationName"].toString(), "澜歌科技");
    EXPECT_EQ(chen["gender"], QJsonValue(1));   // a number: the client's user table rejects text there

    EXPECT_EQ(http->get("/user/find/+8613800000003", token).data()["id"].toInteger(), wangfang);
    EXPECT_EQ(http->get("/user/find/+8613999999999", token).code(), 404);
    EXPECT_EQ(http->get("/user/99999", token).code(), 404);
    EXPECT_EQ(http->get("/user/abc", token).code(), 400);
}
