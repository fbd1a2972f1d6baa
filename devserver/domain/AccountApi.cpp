// Login, logout, registration with a verification code, user look-ups and one's own profile.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "domain/Passwords.h"
#include "domain/Phone.h"
#include "domain/Records.h"
#include "domain/Sessions.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>

namespace ovix {

namespace {

// A code allows a few guesses and a number gets at most one code a minute, so guessing six digits
// takes far longer than a code lives.
constexpr qint64 codeLifetimeMs = 10 * 60 * 1000;
constexpr qint64 codeResendMs = 60 * 1000;
constexpr int codeAttempts = 5;
// The same bound as at registration; a motto may run to a few lines.
constexpr int maxName = 32;
constexpr int maxMotto = 200;

QString phoneOrFail(const QString &text)
{
    const auto phone = normalizePhone(text);
    if (!phone)
        badInput(QStringLiteral("手机号格式不正确"));
    return *phone;
}

qint64 userIdByPhone(Database &db, const QString &phone)
{
    return db.scalar(QStringLiteral("SELECT id FROM users WHERE telephone = ?"), {phone}).toLongLong();
}

void logLine(const QString &line)
{
    QTextStream(stderr) << line << Qt::endl;
}

HttpResponse login(ServerContext &c, HttpRequest &request)
{
    const QString phone = phoneOrFail(queryString(request, "telephone"));
    const QString digest = queryString(request, "password");
    if (!isPasswordDigest(digest))
        badInput(QStringLiteral("密码格式不正确"));
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT id, password_hash FROM users WHERE telephone = ?"), {phone});
    if (!q.next())
        return fail(code::notFound, QStringLiteral("该手机号尚未注册"));
    if (!verifyPassword(digest, q.value(1).toString()))
        return fail(code::forbidden, QStringLiteral("密码错误"));
    const qint64 uid = q.value(0).toLongLong();
    const QString stored = q.value(1).toString();
    q.finish();
    // Databases seeded before each demo account had its own salt share one hash among them; the first
    // login with the right password gives the account a salt of its own.
    if (c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE password_hash = ?"), {stored}).toInt() > 1)
        c.db.exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                  {hashPassword(digest, c.config.passwordRounds), uid});
    const QString token = c.sessions.issue(uid);
    return ok(userRecord(c.db, uid, uid), {{"token", token}});
}

HttpResponse logout(ServerContext &c, HttpRequest &request)
{
    c.sessions.revoke(request.header("access-token"));
    return ok();
}

// Issues a code for a phone that is not registered yet and "texts" it (the server log stands in
// for the SMS gateway). The code is not handed to the caller, or the check would prove nothing;
// only a server started with a fixed test code, which is public anyway, answers it.
HttpResponse issueCode(ServerContext &c, HttpRequest &request)
{
    const QString phone = phoneOrFail(request.pathParams.value(0));
    if (userIdByPhone(c.db, phone) != 0)
        return fail(code::conflict, QStringLiteral("该手机号已注册"));
    const qint64 now = nowMs();
    const QVariant issued = c.db.scalar(QStringLiteral("SELECT issued FROM codes WHERE telephone = ?"), {phone});
    if (issued.isValid() && now - issued.toLongLong() < codeResendMs) {
        const qint64 wait = (issued.toLongLong() + codeResendMs - now + 999) / 1000;
        return fail(code::tooMany, QStringLiteral("验证码已发送，请 %1 秒后再获取").arg(wait));
    }
    QString value = c.config.fixedSmsCode;
    if (value.isEmpty())
        value = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QChar('0'));
    c.db.exec(QStringLiteral(
                  "INSERT OR REPLACE INTO codes (telephone, code, expires, attempts, issued) VALUES (?, ?, ?, 0, ?)"),
              {phone, value, now + codeLifetimeMs, now});
    logLine(QStringLiteral("sms: verification code for %1 is %2").arg(phone, value));
    return ok(c.config.fixedSmsCode.isEmpty() ? QString() : value);
}

HttpResponse sendSms(ServerContext &c, HttpRequest &request)
{
    const QString phone = phoneOrFail(queryString(request, "phone"));
    const QVariant stored = c.db.scalar(
        QStringLiteral("SELECT code FROM codes WHERE telephone = ? AND expires >= ? AND attempts < ?"),
        {phone, nowMs(), codeAttempts});
    if (!stored.isValid())
        return fail(code::notFound, QStringLiteral("请先获取验证码"));
    logLine(QStringLiteral("sms: verification code for %1 is %2").arg(phone, stored.toString()));
    return ok();
}

HttpResponse registerUser(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const QString name = body.string("name", 32).trimmed();
    if (name.isEmpty())
        badInput(QStringLiteral("昵称不能为空"));
    const QString phone = phoneOrFail(body.string("telephone", 32));
    const QString digest = body.string("password", 64);
    if (!isPasswordDigest(digest))
        badInput(QStringLiteral("密码格式不正确"));
    const QString given = body.optionalString("code", {}, 16).trimmed();

    Transaction tx(c.db);
    QSqlQuery stored = c.db.exec(QStringLiteral("SELECT code, attempts FROM codes WHERE telephone = ? AND expires >= ?"),
                                 {phone, nowMs()});
    if (!stored.next() || given.isEmpty())
        return fail(code::badInput, QStringLiteral("验证码错误或已过期"));
    const QString expected = stored.value(0).toString();
    const int attempts = stored.value(1).toInt();
    stored.finish();
    if (attempts >= codeAttempts)
        return fail(code::badInput, QStringLiteral("验证码错误次数过多，请重新获取"));
    if (expected != given) {
        // Counted even though the answer is a failure: the count is what stops guessing.
        c.db.exec(QStringLiteral("UPDATE codes SET attempts = attempts + 1 WHERE telephone = ?"), {phone});
        tx.commit();
        return fail(code::badInput, QStringLiteral("验证码错误或已过期"));
    }
    if (userIdByPhone(c.db, phone) != 0)
        return fail(code::conflict, QStringLiteral("该手机号已注册"));
    const qint64 uid = c.db.insert(
        QStringLiteral("INSERT INTO users (telephone, name, password_hash, created) VALUES (?, ?, ?, ?)"),
        {phone, name, hashPassword(digest, c.config.passwordRounds), nowMs()});
    c.db.exec(QStringLiteral("DELETE FROM codes WHERE telephone = ?"), {phone});
    const QString token = c.sessions.issue(uid);
    tx.commit();
    return ok(userRecord(c.db, uid, uid), {{"token", token}});
}

HttpResponse userIdOfPhone(ServerContext &c, HttpRequest &request)
{
    const QString phone = phoneOrFail(request.pathParams.value(0));
    const qint64 uid = userIdByPhone(c.db, phone);
    if (uid == 0)
        return fail(code::notFound, QStringLiteral("该手机号尚未注册"));
    return ok(uid);
}

HttpResponse userById(ServerContext &c, HttpRequest &request)
{
    const QJsonObject user = userRecord(c.db, pathId(request, 0, "uid"), request.userId);
    if (user.isEmpty())
        return fail(code::notFound, QStringLiteral("用户不存在"));
    return ok(user);
}

HttpResponse findUser(ServerContext &c, HttpRequest &request)
{
    const auto phone = normalizePhone(request.pathParams.value(0));
    const qint64 uid = phone ? userIdByPhone(c.db, *phone) : 0;
    if (uid == 0)
        return fail(code::notFound, QStringLiteral("未找到该用户"));
    return ok(userRecord(c.db, uid, request.userId));
}

// Stores a profile field and tells the friends and colleagues (103 name, 104 motto), who show it at once.
void changeProfile(ServerContext &c, qint64 uid, const QString &column, const QString &action, const QString &value)
{
    Outbox outbox;
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("UPDATE users SET %1 = ? WHERE id = ?").arg(column), {value, uid});
    for (qint64 other : friendsAndColleagues(c.db, uid))
        outbox.add(other, PushRecord{c.ids.next(), action, value, QString::number(uid), QString::number(other), QString(),
                                     QString(), QString::number(formats::Text), nowMs()});
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
}

// The profile edits take no user id: the session names whose profile it is, so nobody edits another's.
HttpResponse editName(ServerContext &c, HttpRequest &request)
{
    const QString name = queryString(request, QStringLiteral("name"), maxName).trimmed();
    if (name.isEmpty())
        badInput(QStringLiteral("昵称不能为空"));
    changeProfile(c, request.userId, QStringLiteral("name"), actions::ContactRenamed, name);
    return ok(name);
}

// An empty motto clears it.
HttpResponse editMotto(ServerContext &c, HttpRequest &request)
{
    const QString motto = queryString(request, QStringLiteral("motto"), maxMotto).trimmed();
    changeProfile(c, request.userId, QStringLiteral("motto"), actions::ContactMottoChanged, motto);
    return ok(motto);
}

} // namespace

void registerAccountApi(Router &router, ServerContext &c)
{
    router.add("POST", "/user/login", Access::Public, withContext(c, login));
    router.add("GET", "/user/logout", Access::User, withContext(c, logout));
    router.add("POST", "/user/register", Access::Public, withContext(c, registerUser));
    router.add("GET", "/code/register/{phone}", Access::Public, withContext(c, issueCode));
    router.add("GET", "/sms/send", Access::Public, withContext(c, sendSms));
    router.add("GET", "/user/id/{phone}", Access::Public, withContext(c, userIdOfPhone));
    router.add("GET", "/user/find/{phone}", Access::User, withContext(c, findUser));
    router.add("GET", "/user/{uid}", Access::User, withContext(c, userById));
    router.add("PATCH", "/user/name", Access::User, withContext(c, editName));
    router.add("PATCH", "/user/motto", Access::User, withContext(c, editMotto));
}

} // namespace ovix
