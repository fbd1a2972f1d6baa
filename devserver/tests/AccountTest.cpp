// Login, logout, registration with a verification code, and user look-ups.
#include "TestServer.h"
#include "store/Database.h"

#include <QFile>
#include <QSet>
#include <QUrl>

using namespace ovix;
using namespace ovix::test;

using Accounts = ServerTest;

namespace {

// A second connection to the server's data file: for fields no endpoint sets, and for letting time pass.
void changeData(const QString &dataFile, const QString &statement)
{
    // A separate Database object gets its own connection name, so it opens the server's file
    // alongside the server's connection and closes it when the function returns.
    Database db;
    db.open(dataFile);
    db.exec(statement);
}

QJsonObject registerForm(const QString &phone, const QString &code)
{
    // The password is sent as an MD5 digest, the form login also expects; the login test shows a
    // plain password answered with 400.
    return {{"name", "新用户"}, {"telephone", phone}, {"password", md5("secret-1")}, {"code", code}};
}

} // namespace

TEST_F(Accounts, LoginAnswersTokenAndUserOrTheRightFailure)
{
    // The leading + of the phone number is sent as %2B, because a raw + in a query string decodes
    // to a space.
    const HttpResult good = http->send("POST", "/user/login?telephone=%2B8613800000001&password=" + md5("ovix1234"));
    EXPECT_EQ(good.code(), 200);
    EXPECT_EQ(good.envelope.value("token").toString().size(), 64);
    EXPECT_EQ(good.data()["id"].toInteger(), linxiao);
    EXPECT_EQ(good.data()["name"].toString(), "林晓");
    EXPECT_EQ(good.data()["telephone"].toString(), "+8613800000001");

    // Every failure must come without a token. A wrong digest gives 403 and an unknown phone gives
    // 404. A malformed phone, an undigested password or a missing password each give 400.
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
    // A logged-out token is refused with HTTP status 401, so this line checks status rather than
    // code(), while the other session keeps working.
    EXPECT_EQ(http->get("/account/data", first).status, 401);
    EXPECT_EQ(http->get("/account/data", second).code(), 200);
}

TEST_F(Accounts, RegistrationNeedsTheIssuedCode)
{
    const QString phone = "+8613900000001";
    const QJsonObject form{{"name", "新用户"}, {"telephone", phone}, {"password", md5("secret-1")}};

    QJsonObject withoutCode = form;
    withoutCode["code"] = "123456";
    // Registration before any code was issued for the phone fails, even with the fixed test code.
    EXPECT_EQ(http->post("/user/register", withoutCode).code(), 400);   // no code issued yet

    const HttpResult issued = http->get("/code/register/" + phone);
    EXPECT_EQ(issued.code(), 200);
    EXPECT_EQ(issued.data().toString(), "123456");                      // a fixed test code is public anyway
    // /sms/send takes the phone without +86 and answers 200 for a phone that has an issued code,
    // even when the code parameter is empty.
    EXPECT_EQ(http->get("/sms/send?phone=13900000001&code=").code(), 200);

    QJsonObject wrong = form;
    wrong["code"] = "654321";
    EXPECT_EQ(http->post("/user/register", wrong).code(), 400);
    // A rejected code creates no account: the phone still has no id.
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

    // The code was used up by the successful registration.
    EXPECT_EQ(http->post("/user/register", right).code(), 400);          // the code is used up
    // Once the phone is registered, asking for a code answers 409 instead of 200.
    EXPECT_EQ(http->get("/code/register/" + phone).code(), 409);         // the phone is taken
    // The password chosen at registration can log in.
    EXPECT_EQ(http->send("POST", "/user/login?telephone=%2B8613900000001&password=" + md5("secret-1")).code(), 200);
}

class RandomCodes : public ServerTest {
protected:
    // Clearing fixedSmsCode makes this fixture's server generate its own codes instead of using a
    // known one.
    void adjust(ServerConfig &config) override { config.fixedSmsCode.clear(); }
};

TEST_F(RandomCodes, IssuedCodesAreNeverHandedOut)
{
    const HttpResult issued = http->get("/code/register/+8613900000003");
    EXPECT_EQ(issued.code(), 200);
    // With random codes, the issue endpoint answers 200 but leaves the code out of its data.
    EXPECT_TRUE(issued.data().toString().isEmpty());
    // The phone 13900000004 differs from the one issued above, so /sms/send finds nothing to
    // match.
    EXPECT_EQ(http->get("/sms/send?phone=13900000004&code=1").code(), 404);   // nothing issued for that phone
}

TEST_F(Accounts, PasswordDigestsAreNeverStored)
{
    login("13800000001");
    QFile file(server->config().databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Under WAL journaling, recent writes can sit in the -wal file, so both files are searched.
    // The -wal file may be absent, which is why its open is not asserted.
    QByteArray everything = file.readAll();
    QFile wal(server->config().databasePath() + "-wal");
    if (wal.open(QIODevice::ReadOnly))
        everything += wal.readAll();
    // The digest sent at login must not appear in the stored bytes, while the stored hash carries
    // the pbkdf2-sha256 prefix.
    EXPECT_FALSE(everything.contains(md5("ovix1234").toLatin1()));
    EXPECT_TRUE(everything.contains("pbkdf2-sha256$1000$"));
}

TEST_F(Accounts, EveryAccountHasItsOwnSaltAndSharedOnesAreReplacedAtLogin)
{
    // Each call opens a fresh connection and returns every user's password hash in id order, so
    // index 1 is the user with the second-lowest id.
    const auto hashes = [&] {
        Database db;
        db.open(server->config().databasePath());
        QSqlQuery q = db.exec("SELECT password_hash FROM users ORDER BY id");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    const QStringList seeded = hashes();
    ASSERT_EQ(seeded.size(), 5);
    // A set drops duplicates, so a size of 5 means no two seeded hashes are equal.
    EXPECT_EQ(QSet<QString>(seeded.begin(), seeded.end()).size(), 5);

    // A database from before: every demo account carries the same hash. Logins keep working and each
    // account that logs in leaves the shared hash behind.
    changeData(server->config().databasePath(), "UPDATE users SET password_hash = '" + seeded[1] + "'");
    // These phones belong to users 10001 and 10002, indexes 1 and 2 in id order. Each login is
    // expected to replace that account's shared hash.
    login("13800000001");
    login("13800000002");
    const QStringList after = hashes();
    // After logging in, the two accounts hold hashes that differ from each other and from the
    // shared one.
    EXPECT_NE(after[1], after[2]);
    EXPECT_NE(after[1], seeded[1]);
    // User 10003 has not logged in since the update, so it still holds the shared hash.
    EXPECT_EQ(after[3], seeded[1]);   // not logged in yet: untouched, still works
    login("13800000003");
    login("13800000001");
    // A rehashed account still refuses a wrong password with 403.
    EXPECT_EQ(http->send("POST", "/user/login?telephone=%2B8613800000002&password=" + md5("wrong")).code(), 403);
}

TEST_F(Accounts, UserLookUps)
{
    const QByteArray token = login("13800000001");
    // The /user/id lookup needs no token and accepts the number with or without the +86 prefix.
    EXPECT_EQ(http->get("/user/id/+8613800000004").data().toInteger(), zhaolei);
    EXPECT_EQ(http->get("/user/id/13800000004").data().toInteger(), zhaolei);

    // Fetched with 林晓's token, the profile of user 10002 also carries department and organization
    // names.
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

TEST_F(Accounts, CodesAllowFiveGuessesAndOneRequestAMinute)
{
    const QString phone = "+8613900000005";
    ASSERT_EQ(http->get("/code/register/" + phone).code(), 200);
    const HttpResult again = http->get("/code/register/" + phone);
    // A second request for the same phone within the wait gets 429, with a message containing 秒后.
    EXPECT_EQ(again.code(), 429);
    EXPECT_TRUE(again.envelope["message"].toString().contains("秒后")) << again.body.toStdString();
    EXPECT_EQ(http->get("/code/register/+8613900000006").code(), 200);   // other numbers are not held up

    // Five wrong guesses, 000000 to 000004, use up the allowed attempts.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(http->post("/user/register", registerForm(phone, QString("00000%1").arg(i))).code(), 400);
    const HttpResult locked = http->post("/user/register", registerForm(phone, "123456"));
    EXPECT_EQ(locked.code(), 400);                                      // the right code no longer counts
    EXPECT_TRUE(locked.envelope["message"].toString().contains("重新获取")) << locked.body.toStdString();
    // mid(3) drops "+86", so the lookup uses 13900000005; after the lockout no code is found for
    // it.
    EXPECT_EQ(http->get("/sms/send?phone=" + phone.mid(3)).code(), 404);
    EXPECT_EQ(http->get("/code/register/" + phone).code(), 429);       // and a new one waits for the minute

    // Moving issued back by 60000, a minute in milliseconds, lets the wait pass without sleeping.
    changeData(server->config().databasePath(), "UPDATE codes SET issued = issued - 60000");
    ASSERT_EQ(http->get("/code/register/" + phone).code(), 200);
    // The new code starts with a fresh attempt count, so after one wrong guess the right code is
    // still accepted.
    EXPECT_EQ(http->post("/user/register", registerForm(phone, "000000")).code(), 400);
    EXPECT_EQ(http->post("/user/register", registerForm(phone, "123456")).code(), 200);
}

TEST_F(Accounts, PhoneAndMailOnlyForThemselvesFriendsAndColleagues)
{
    // No endpoint sets email, so it is written directly to give user 10001 an address that can be
    // shown or hidden.
    changeData(server->config().databasePath(), "UPDATE users SET email = 'lin@example.com' WHERE id = 10001");
    http->get("/code/register/+8613900000007");
    const HttpResult registered = http->post("/user/register", registerForm("+8613900000007", "123456"));
    const QByteArray stranger = registered.envelope["token"].toString().toLatin1();
    const QString strangerId = QString::number(registered.data()["id"].toInteger());
    EXPECT_EQ(registered.data()["telephone"].toString(), "+8613900000007");   // one's own record

    // Oneself, a friend and a colleague of 10001 see its phone and email. The stranger sees
    // neither, whether through /user/<id> or /user/find. 林晓 does not see the stranger's, because
    // the stranger is neither her friend nor her colleague.
    const struct {
        QByteArray viewer;
        QString path;
        bool shown;
    } cases[] = {{login("13800000001"), "/user/10001", true},     // oneself
                 {login("13800000002"), "/user/10001", true},     // a friend
                 {login("13800000004"), "/user/10001", true},     // a colleague, not a friend
                 {stranger, "/user/10001", false},
                 {stranger, "/user/find/+8613800000001", false},
                 {stranger, "/user/10000", false},
                 {login("13800000001"), "/user/" + strangerId, false}};
    for (const auto &c : cases) {
        const QJsonObject user = http->get(c.path, c.viewer).data().toObject();
        const std::string label = c.path.toStdString() + (c.shown ? " shown" : " hidden");
        // Every viewer sees the name; only telephone and email are emptied for viewers who may not
        // see them.
        EXPECT_FALSE(user["name"].toString().isEmpty()) << label;
        EXPECT_EQ(user["telephone"].toString().isEmpty(), !c.shown) << label;
        EXPECT_TRUE(user.contains("email")) << label;                // the client keeps the key either way
        EXPECT_EQ(user["email"].toString().isEmpty(), !c.shown) << label;
    }
}

TEST_F(Accounts, ProfileEditsChangeOnlyTheCallersOwnRecord)
{
    const QByteArray lin = login("13800000001");
    const QByteArray chen = login("13800000002");
    const auto query = [](const char *key, const QString &value) {
        // Builds paths like /user/name?name=..., percent-encoding the value so that spaces,
        // newlines and + arrive unchanged.
        return QStringLiteral("/user/%1?%1=").arg(key) + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };

    EXPECT_EQ(http->send("PATCH", query("name", "  林小晓 "), {}, lin).data().toString(), "林小晓");
    EXPECT_EQ(http->send("PATCH", query("motto", "一行\n两行"), {}, lin).code(), 200);
    const QJsonObject seenByFriend = http->get("/user/10001", chen).data().toObject();
    EXPECT_EQ(seenByFriend["name"].toString(), "林小晓");
    EXPECT_EQ(seenByFriend["motto"].toString(), "一行\n两行");
    EXPECT_EQ(http->get("/user/10002", chen).data()["name"].toString(), "陈默");   // the friend's own is untouched
    EXPECT_EQ(http->send("PATCH", query("motto", ""), {}, lin).code(), 200);       // an empty motto clears it
    EXPECT_EQ(http->get("/user/10001", lin).data()["motto"].toString(), "");

    // Requests without a token fail on HTTP status 401. The rest reach the handler and are refused
    // with code 400: a name that is blank after trimming, a 33-character name, a 201-character
    // motto, or a path without its parameter.
    const struct {
        QString path;
        QByteArray token;
        int status;
        int code;
    } refused[] = {{query("name", "新名字"), {}, 401, 0},
                   {query("motto", "新签名"), {}, 401, 0},
                   {query("name", "   "), lin, 200, 400},
                   {query("name", QString(33, QChar(u'名'))), lin, 200, 400},
                   {query("motto", QString(201, QChar(u'字'))), lin, 200, 400},
                   {"/user/name", lin, 200, 400},
                   {"/user/motto", lin, 200, 400}};
    for (const auto &r : refused) {
        const HttpResult answer = http->send("PATCH", r.path, {}, r.token);
        EXPECT_EQ(answer.status, r.status) << r.path.toStdString();
        // A zero code means only the HTTP status is checked, as for the 401 rows.
        if (r.code)
            EXPECT_EQ(answer.code(), r.code) << r.path.toStdString();
    }
    EXPECT_EQ(http->get("/user/10001", lin).data()["name"].toString(), "林小晓");   // refusals changed nothing
}

TEST_F(Accounts, NameAndMottoChangesReachFriendsAndColleaguesLive)
{
    // The new account is neither a friend nor a colleague of 林晓, so it is the case that should
    // hear nothing.
    ASSERT_EQ(http->get("/code/register/+8613900000002").code(), 200);
    const HttpResult stranger = http->post("/user/register", registerForm("+8613900000002", "123456"));
    ASSERT_EQ(stranger.code(), 200);
    const QByteArray strangerToken = stranger.envelope["token"].toString().toLatin1();

    const QByteArray lin = login("13800000001");
    const QByteArray chen = login("13800000002");
    PushClient chenDevice(pushUrl(chen));
    ASSERT_EQ(chenDevice.bind(chenmo), "200");
    // In the query, + decodes to a space, %2B to a plus and the percent-escaped bytes to 林晓. This
    // gives the name "Lin Xiao 林晓" and the motto "a + b".
    ASSERT_EQ(http->send("PATCH", "/user/name?name=Lin+Xiao+%E6%9E%97%E6%99%93", {}, lin).code(), 200);
    ASSERT_EQ(http->send("PATCH", "/user/motto?motto=a+%2B+b", {}, lin).code(), 200);

    // The name change arrives as action 103 from sender 10001, addressed to 10002, with the new
    // name as its content.
    const auto live = chenDevice.waitFor("103", "10001");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->content, "Lin Xiao 林晓");
    EXPECT_EQ(live->receiver, "10002");
    ASSERT_TRUE(chenDevice.waitFor("104", "10001"));
    EXPECT_EQ(chenDevice.waitFor("104", "10001")->content, "a + b");

    // 小澜 is only a friend, 赵磊 only a colleague; the stranger and 林晓 herself hear nothing.
    const struct {
        const char *phone;
        QByteArray token;
        bool told;
    } people[] = {{"13800000000", {}, true}, {"13800000002", chen, true}, {"13800000003", {}, true},
                  {"13800000004", {}, true}, {"13800000001", lin, false}, {"13900000002", strangerToken, false}};
    // Each person's offline records are read. Those told must hold exactly the 103 and 104 records
    // in that order, including chen, who already received them live. 林晓 and the stranger hold
    // neither record.
    for (const auto &p : people) {
        const QByteArray token = p.token.isEmpty() ? login(p.phone) : p.token;
        QStringList changes;
        for (const QJsonValue &r : array(http->get("/message/lookup/offline", token).data()))
            if (r["sender"].toString() == "10001" && (r["action"] == "103" || r["action"] == "104"))
                changes << r["action"].toString() + ":" + r["content"].toString();
        EXPECT_EQ(changes, p.told ? QStringList({"103:Lin Xiao 林晓", "104:a + b"}) : QStringList()) << p.phone;
    }
}
