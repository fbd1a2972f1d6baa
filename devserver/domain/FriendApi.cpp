// Friend requests, acceptance, removal and remark names, and the do-not-disturb switches. Each change
// is stored and the other person's record (105 request, 106 accepted, 107 removed) is written to
// their offline list in one transaction, then pushed.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QJsonObject>

namespace ovix {

namespace {

// Caps handed to queryString and optionalString for the request message and the remark name.
constexpr int maxRequestText = 200;
constexpr int maxAlias = 32;

QString idText(qint64 id) { return QString::number(id); }

// Both failures end the request; the callers rely on badInput and notFound not returning.
void checkOtherUser(ServerContext &c, qint64 me, qint64 other)
{
    if (other == me)
        badInput(QStringLiteral("不能添加自己"));
    if (!userExists(c.db, other))
        notFound(QStringLiteral("用户不存在"));
}

// Friend records carry empty extra and title and the text format; sender is `from` and receiver is
// `to`.
PushRecord friendRecord(ServerContext &c, const QString &action, qint64 from, qint64 to, const QString &content = {})
{
    return PushRecord{c.ids.next(), action, content, idText(from), idText(to), QString(), QString(),
                      QString::number(formats::Text), nowMs()};
}

// Storing inside the transaction and pushing after commit means a failed request pushes nothing.
void commitAndPush(ServerContext &c, Transaction &tx, const Outbox &outbox)
{
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
}

// A second request from the same person replaces the first, and the receiver hears of it again.
HttpResponse apply(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const qint64 target = pathId(request, 0, "uid");
    // A missing message becomes empty; a given one is length-capped first, then trimmed.
    const QString text = request.hasQuery("message") ? queryString(request, "message", maxRequestText).trimmed() : QString();
    checkOtherUser(c, me, target);
    // Being friends already is a conflict; a pending request is not, so repeating one just
    // replaces it.
    if (areFriends(c.db, me, target))
        return fail(code::conflict, QStringLiteral("对方已经是您的好友"));
    Outbox outbox;
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("INSERT OR REPLACE INTO friend_requests (requester, target, message, created) VALUES (?, ?, ?, ?)"),
              {me, target, text, nowMs()});
    outbox.add(target, friendRecord(c, actions::FriendRequested, me, target, text));
    commitAndPush(c, tx, outbox);
    return ok();
}

// Only a request that was really sent to the user can be accepted: otherwise anyone could make
// themselves the friend of anybody by "accepting" on their behalf.
HttpResponse accept(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    const qint64 requester = body.id("uid");
    const QString alias = body.optionalString("alias", {}, maxAlias).trimmed();
    Outbox outbox;
    Transaction tx(c.db);
    // Checked inside the transaction: the request must run from `requester` to the caller, not the
    // other way.
    if (!c.db.scalar(QStringLiteral("SELECT 1 FROM friend_requests WHERE requester = ? AND target = ?"), {requester, me}).isValid())
        return fail(code::notFound, QStringLiteral("好友申请不存在"));
    // Both directions are cleared, so a crossing request from the caller to the requester does not
    // linger once they are friends.
    c.db.exec(QStringLiteral("DELETE FROM friend_requests WHERE (requester = ? AND target = ?) OR (requester = ? AND target = ?)"),
              {requester, me, me, requester});
    // The caller's side is replaced to take the new alias; the requester's side is only inserted
    // when missing, so any remark they already had is kept.
    c.db.exec(QStringLiteral("INSERT OR REPLACE INTO friends (uid, friend_id, alias) VALUES (?, ?, ?)"), {me, requester, alias});
    c.db.exec(QStringLiteral("INSERT OR IGNORE INTO friends (uid, friend_id, alias) VALUES (?, ?, '')"), {requester, me});
    // Only the requester hears of the acceptance.
    outbox.add(requester, friendRecord(c, actions::FriendAccepted, me, requester));
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse remove(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const qint64 other = pathId(request, 0, "uid");
    Outbox outbox;
    Transaction tx(c.db);
    if (!areFriends(c.db, me, other))
        return fail(code::notFound, QStringLiteral("对方不是您的好友"));
    // Both rows go, so neither side keeps the other as a friend.
    c.db.exec(QStringLiteral("DELETE FROM friends WHERE (uid = ? AND friend_id = ?) OR (uid = ? AND friend_id = ?)"),
              {me, other, other, me});
    outbox.add(other, friendRecord(c, actions::FriendRemoved, me, other));
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse alias(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 other = body.id("uid");
    const QString alias = body.optionalString("alias", {}, maxAlias).trimmed();
    // An empty alias is accepted and clears the remark; nothing is pushed to the other person.
    if (!areFriends(c.db, request.userId, other))
        return fail(code::notFound, QStringLiteral("对方不是您的好友"));
    c.db.exec(QStringLiteral("UPDATE friends SET alias = ? WHERE uid = ? AND friend_id = ?"), {alias, request.userId, other});
    return ok();
}

// Do-not-disturb kinds: 1 a user, 2 a group, 3 the system notices (target 0), 4 a service account.
// The target must be something the user actually has, so the list stays the user's own.
struct SilentTarget {
    qint64 id = 0;
    int type = 0;
};

SilentTarget silentTarget(ServerContext &c, HttpRequest &request)
{
    // Any type outside 1 to 4 either fails the check below or matches no case and ends as not
    // found.
    const qint64 type = queryId(request, "type");
    const QString idValue = request.queryValue("targetId");
    bool numeric = false;
    const qint64 id = idValue.toLongLong(&numeric);
    if (!numeric || id < 0 || type > 4)
        badInput(QStringLiteral("参数 targetId 或 type 格式错误"));
    const qint64 me = request.userId;
    bool known = false;
    switch (type) {
    case 1:
        // A user cannot silence themselves.
        known = id != me && userExists(c.db, id);
        break;
    case 2:
        known = isGroupMember(c.db, id, me);
        break;
    case 3:
        known = id == 0;
        break;
    case 4:
        // A service account can be silenced only while the user is subscribed to it.
        known = c.db.scalar(QStringLiteral("SELECT 1 FROM micro_subscriptions WHERE uid = ? AND server_id = ?"), {me, id}).isValid();
        break;
    }
    if (!known)
        notFound(QStringLiteral("免打扰对象不存在"));
    return {id, static_cast<int>(type)};
}

HttpResponse silentOn(ServerContext &c, HttpRequest &request)
{
    const SilentTarget t = silentTarget(c, request);
    // OR IGNORE keeps a repeated switch-on from failing on a row that already exists.
    c.db.exec(QStringLiteral("INSERT OR IGNORE INTO silent_notifications (uid, target_id, type) VALUES (?, ?, ?)"),
              {request.userId, t.id, t.type});
    return ok();
}

HttpResponse silentOff(ServerContext &c, HttpRequest &request)
{
    const SilentTarget t = silentTarget(c, request);
    // Switching off something never switched on still answers ok.
    c.db.exec(QStringLiteral("DELETE FROM silent_notifications WHERE uid = ? AND target_id = ? AND type = ?"),
              {request.userId, t.id, t.type});
    return ok();
}

} // namespace

void registerFriendApi(Router &router, ServerContext &c)
{
    router.add("POST", "/friend/apply/{uid}", Access::User, withContext(c, apply));
    router.add("POST", "/friend/accept", Access::User, withContext(c, accept));
    router.add("POST", "/friend/alias", Access::User, withContext(c, alias));
    router.add("DELETE", "/friend/{uid}", Access::User, withContext(c, remove));
    router.add("POST", "/notification/silent", Access::User, withContext(c, silentOn));
    router.add("DELETE", "/notification/silent", Access::User, withContext(c, silentOff));
}

} // namespace ovix
