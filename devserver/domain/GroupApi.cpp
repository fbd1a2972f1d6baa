// Groups: creating with members, inviting, removing, leaving, dissolving, renaming, the notice, one's own
// name in a group, handing ownership over and the all-members mute. Every member may read, invite, set their
// own name and leave; only the owner manages (rename, notice, remove, mute, transfer, dissolve), and the owner
// cannot leave, only dissolve. Each change is stored together with the records the other members get
// (300 to 312, 318) in one transaction, then pushed. The one asking applies the change on their side
// themselves and gets no record.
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

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace ovix {

namespace {

// A new group is named after up to three people (32 characters each) with their separators.
constexpr int maxName = 100;
// Upper bounds on the notice text, one's own name in a group, the ids in one request and the
// members of a whole group, and the length of a client's requestId. Inputs above these limits are
// rejected.
constexpr int maxNotice = 2000;
constexpr int maxAlias = 32;
constexpr int maxMembers = 500;
constexpr int maxRequestId = 64;

// Ids go into push records as decimal text.
QString idText(qint64 id) { return QString::number(id); }

// Builds the title of a record as a compact JSON object: the name Ann gives {"name":"Ann"}. Going
// through QJsonDocument escapes any quotes or backslashes in the name.
QString nameTitle(const QString &name)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"name", name}}).toJson(QJsonDocument::Compact));
}

// One row of chat_groups as memberGroup reads it. state is the all-members mute flag that setMuted
// writes: 1 for muted, 0 for not.
struct Group {
    qint64 id = 0;
    qint64 owner = 0;
    QString name;
    QString notice;
    int state = 0;
};

// Members only: to anybody else a group looks like it does not exist, so ids cannot be probed.
Group memberGroup(ServerContext &c, qint64 groupId, qint64 me)
{
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT id, owner, name, notice, state FROM chat_groups WHERE id = ?"), {groupId});
    if (!q.next() || !isGroupMember(c.db, groupId, me))
        notFound(QStringLiteral("群组不存在"));
    // The columns are read in the order of the SELECT: id, owner, name, notice, state.
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(), q.value(4).toInt()};
}

// Membership is checked first, so a non-member gets the same not-found as for a missing group, and
// only a member who is not the owner is refused as forbidden.
Group ownedGroup(ServerContext &c, qint64 groupId, qint64 me)
{
    const Group group = memberGroup(c, groupId, me);
    if (group.owner != me)
        forbidden(QStringLiteral("只有群主可以这样做"));
    return group;
}

// Distinct user ids of `idList`, in the order given.
QList<qint64> idList(const JsonBody &body)
{
    QList<qint64> ids;
    for (const QJsonValue &v : body.array(QStringLiteral("idList"))) {
        // An id may come as a JSON number or as text. For example, [5, "5", 7] yields [5, 7],
        // because the repeated 5 is skipped below.
        const std::optional<qint64> id = v.isDouble() ? std::optional<qint64>(v.toInteger()) : parseId(v.toString());
        // A single zero, negative or unparsable id rejects the whole request.
        if (!id || *id <= 0)
            badInput(QStringLiteral("参数 idList 格式错误"));
        if (!ids.contains(*id))
            ids << *id;
    }
    // Both checks apply after duplicates are dropped, so a list that repeats one id 600 times
    // counts as one member.
    if (ids.isEmpty())
        badInput(QStringLiteral("请选择成员"));
    if (ids.size() > maxMembers)
        badInput(QStringLiteral("成员太多"));
    return ids;
}

// People are brought into a group only by someone who can reach them: a friend or a colleague.
void checkMayBring(ServerContext &c, qint64 me, const QList<qint64> &ids)
{
    // The asking user is skipped, so naming yourself is not an error here.
    for (qint64 id : ids) {
        if (id == me)
            continue;
        // Every other id must exist and be a friend or colleague of the asker. The first id that
        // fails stops the request before anything is written.
        if (!userExists(c.db, id))
            notFound(QStringLiteral("用户不存在"));
        if (!areFriends(c.db, me, id) && !areColleagues(c.db, me, id))
            forbidden(QStringLiteral("只能邀请好友或同事"));
    }
}

PushRecord groupRecord(ServerContext &c, const QString &action, qint64 groupId, qint64 to, const QString &content,
                       const QString &extra, const QString &title)
{
    // The group id fills the slot that the call records in GroupCallApi fill with the sender. Each
    // record gets a fresh id from c.ids, the text format and the current time.
    return PushRecord{c.ids.next(), action, content, idText(groupId), idText(to), extra, title, QString::number(formats::Text), nowMs()};
}

// The same event to every member but the one who caused it.
void toOthers(ServerContext &c, Outbox &outbox, qint64 groupId, qint64 me, const QString &action,
              const QString &content, const QString &extra, const QString &title)
{
    // The member list is read inside the caller's transaction, so it already reflects any
    // deletions made before this call.
    for (qint64 member : groupMemberIds(c.db, groupId))
        if (member != me)
            outbox.add(member, groupRecord(c, action, groupId, member, content, extra, title));
}

void commitAndPush(ServerContext &c, Transaction &tx, const Outbox &outbox)
{
    // The records are stored before the commit, so they are saved or dropped together with the
    // change. They are pushed only after the commit, so nobody hears of a change that was not
    // written.
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
}

void addMembers(ServerContext &c, qint64 groupId, const QList<qint64> &ids, qint64 now)
{
    // INSERT OR IGNORE skips ids that are already members without failing. Type 0 marks an
    // ordinary member; create inserts the owner with type 1.
    for (qint64 id : ids)
        c.db.exec(QStringLiteral("INSERT OR IGNORE INTO group_members (group_id, uid, type, created) VALUES (?, ?, 0, ?)"),
                  {groupId, id, now});
}

// The group an earlier request with this id created, when there was one.
std::optional<qint64> createdFor(ServerContext &c, qint64 me, const QString &requestId)
{
    // An empty requestId turns off the repeat check.
    if (requestId.isEmpty())
        return std::nullopt;
    // The lookup is scoped by owner, so two users who happen to send the same requestId never see
    // each other's group.
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT group_id FROM group_creations WHERE owner = ? AND request_id = ?"),
                            {me, requestId});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// A client that lost the answer (or whose follow-up fetch failed) repeats the request with the same
// `requestId` and gets the group it already made instead of a second one.
HttpResponse create(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    const QString requestId = body.optionalString(QStringLiteral("requestId"), {}, maxRequestId);
    // A repeated request returns the earlier group before any validation. A retry with a different
    // name or member list still gets the first group.
    if (const auto made = createdFor(c, me, requestId))
        return ok(*made);
    const QString name = body.string(QStringLiteral("name"), maxName).trimmed();
    if (name.isEmpty())
        badInput(QStringLiteral("名称不能为空"));
    QList<qint64> ids = idList(body);
    // The creator may be listed. They are removed so they are not added twice, and a list that
    // holds only the creator is rejected as empty.
    ids.removeAll(me);
    if (ids.isEmpty())
        badInput(QStringLiteral("请选择成员"));
    // Every check runs before the transaction starts, so a rejected request writes nothing.
    checkMayBring(c, me, ids);
    const qint64 now = nowMs();
    Outbox outbox;
    Transaction tx(c.db);
    const qint64 groupId = c.db.exec(QStringLiteral("INSERT INTO chat_groups (name, owner, created) VALUES (?, ?, ?)"),
                                     {name, me, now})
                               .lastInsertId()
                               .toLongLong();
    // The creator's row has type 1, the same owner marker that transfer later moves.
    c.db.exec(QStringLiteral("INSERT INTO group_members (group_id, uid, type, created) VALUES (?, ?, 1, ?)"), {groupId, me, now});
    // The requestId mapping is written in the same transaction as the group, so a retry finds it
    // only once the group itself was committed.
    if (!requestId.isEmpty())
        c.db.exec(QStringLiteral("INSERT INTO group_creations (owner, request_id, group_id) VALUES (?, ?, ?)"),
                  {me, requestId, groupId});
    addMembers(c, groupId, ids, now);
    const QString title = nameTitle(userName(c.db, me));
    // Only the people added get a record: empty content, the creator's id as extra and the
    // creator's name as title.
    for (qint64 id : ids)
        outbox.add(id, groupRecord(c, actions::AddedToGroup, groupId, id, QString(), idText(me), title));
    commitAndPush(c, tx, outbox);
    return ok(groupId);
}

// New members hear they were added (300); those already in hear who joined (311).
HttpResponse invite(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    // Inviting needs only membership, not ownership.
    const Group group = memberGroup(c, body.id(QStringLiteral("groupId")), me);
    const QList<qint64> asked = idList(body);
    // Every listed id is checked, including people already in the group, so one unreachable id
    // stops the whole invite.
    checkMayBring(c, me, asked);
    QList<qint64> fresh;
    for (qint64 id : asked)
        if (!isGroupMember(c.db, group.id, id))
            fresh << id;
    // If everyone listed is already a member, the call succeeds and nothing is stored or pushed.
    if (fresh.isEmpty())
        return ok();
    // The cap covers the resulting group size. For example, 498 members plus 3 new ones gives 501,
    // which is over 500 and refused.
    if (groupMemberIds(c.db, group.id).size() + fresh.size() > maxMembers)
        return fail(code::badInput, QStringLiteral("群成员已满"));
    Outbox outbox;
    Transaction tx(c.db);
    // The member list is read before the new members are inserted, so newcomers get only their own
    // added record and not the joined notice.
    const QList<qint64> before = groupMemberIds(c.db, group.id);
    addMembers(c, group.id, fresh, nowMs());
    const QString title = nameTitle(userName(c.db, me));
    // Maps each newcomer's id text to their name, for example {"7":"Bo","9":"Cy"}. It becomes the
    // content sent to the existing members other than the inviter.
    QJsonObject joined;
    for (qint64 id : fresh) {
        joined.insert(idText(id), userName(c.db, id));
        outbox.add(id, groupRecord(c, actions::AddedToGroup, group.id, id, QString(), idText(me), title));
    }
    const QString content = QString::fromUtf8(QJsonDocument(joined).toJson(QJsonDocument::Compact));
    for (qint64 member : before)
        if (member != me)
            outbox.add(member, groupRecord(c, actions::MembersJoined, group.id, member, content, idText(me), title));
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse removeMembers(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    // Only the owner may remove members.
    const Group group = ownedGroup(c, body.id(QStringLiteral("groupId")), me);
    QList<qint64> gone;
    // Listing yourself fails the whole request. Listed ids that are not members are skipped
    // without error.
    for (qint64 id : idList(body)) {
        if (id == me)
            return fail(code::badInput, QStringLiteral("不能移除自己"));
        if (isGroupMember(c.db, group.id, id))
            gone << id;
    }
    if (gone.isEmpty())
        return ok();
    Outbox outbox;
    Transaction tx(c.db);
    const QString title = nameTitle(userName(c.db, me));
    QStringList goneText;
    for (qint64 id : gone) {
        // Each removed person is deleted and gets their own removal record.
        c.db.exec(QStringLiteral("DELETE FROM group_members WHERE group_id = ? AND uid = ?"), {group.id, id});
        outbox.add(id, groupRecord(c, actions::RemovedFromGroup, group.id, id, QString(), idText(me), title));
        goneText << idText(id);
    }
    // The content is the removed ids joined by commas, for example "7,9". The deletions above run
    // first, so the removed people are not sent this record.
    toOthers(c, outbox, group.id, me, actions::MembersRemoved, goneText.join(','), idText(me), title);
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse quit(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    // The group id comes from the path segment, not from the body.
    const Group group = memberGroup(c, pathId(request, 0, "id"), me);
    if (group.owner == me)
        return fail(code::forbidden, QStringLiteral("群主不能退出群聊，只能解散"));
    Outbox outbox;
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("DELETE FROM group_members WHERE group_id = ? AND uid = ?"), {group.id, me});
    // Also drops the leaver's type-2 silent_notifications row for this group.
    c.db.exec(QStringLiteral("DELETE FROM silent_notifications WHERE uid = ? AND target_id = ? AND type = 2"), {me, group.id});
    // The leaver is already deleted, so toOthers does not reach them. Both content and extra carry
    // the leaver's id.
    toOthers(c, outbox, group.id, me, actions::MemberLeft, idText(me), idText(me), nameTitle(userName(c.db, me)));
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse dissolve(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const Group group = ownedGroup(c, pathId(request, 0, "id"), me);
    Outbox outbox;
    Transaction tx(c.db);
    // This must run before the member rows are deleted. Afterwards groupMemberIds would return
    // nobody and no one would be told.
    toOthers(c, outbox, group.id, me, actions::GroupDissolved, QString(), idText(me), nameTitle(userName(c.db, me)));
    // The rows that refer to the group go first and the group row last. The silent_notifications
    // rows of all members for this group are removed as well.
    c.db.exec(QStringLiteral("DELETE FROM group_members WHERE group_id = ?"), {group.id});
    c.db.exec(QStringLiteral("DELETE FROM group_robots WHERE group_id = ?"), {group.id});
    c.db.exec(QStringLiteral("DELETE FROM silent_notifications WHERE target_id = ? AND type = 2"), {group.id});
    c.db.exec(QStringLiteral("DELETE FROM chat_groups WHERE id = ?"), {group.id});
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse rename(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const Group group = ownedGroup(c, pathId(request, 0, "id"), me);
    // The new name is read from the query string, not from a JSON body.
    const QString name = queryString(request, QStringLiteral("name"), maxName).trimmed();
    if (name.isEmpty())
        badInput(QStringLiteral("名称不能为空"));
    // An unchanged name succeeds without a write or any record.
    if (name == group.name)
        return ok();
    Outbox outbox;
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("UPDATE chat_groups SET name = ? WHERE id = ?"), {name, group.id});
    toOthers(c, outbox, group.id, me, actions::GroupRenamed, name, idText(me), nameTitle(userName(c.db, me)));
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse notice(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    const Group group = ownedGroup(c, body.id(QStringLiteral("groupId")), me);
    // A missing text field defaults to empty, which clears the notice.
    const QString text = body.optionalString(QStringLiteral("text"), {}, maxNotice);
    // An unchanged notice produces no write and no records.
    if (text == group.notice)
        return ok();
    Outbox outbox;
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("UPDATE chat_groups SET notice = ? WHERE id = ?"), {text, group.id});
    toOthers(c, outbox, group.id, me, actions::GroupNoticeChanged, text, idText(me), nameTitle(userName(c.db, me)));
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse alias(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    const Group group = memberGroup(c, body.id(QStringLiteral("groupId")), me);
    // An empty alias is allowed and clears the member's name in the group.
    const QString text = body.optionalString(QStringLiteral("alias"), {}, maxAlias).trimmed();
    // There is no unchanged check here, unlike rename and notice, so every call writes and
    // notifies.
    Outbox outbox;
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("UPDATE group_members SET alias = ? WHERE group_id = ? AND uid = ?"), {text, group.id, me});
    // The content is the member's id, the extra is the new alias, and the title is empty.
    toOthers(c, outbox, group.id, me, actions::MemberAliasChanged, idText(me), text, QString());
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse transfer(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const Group group = ownedGroup(c, pathId(request, 0, "id"), me);
    // The new owner is read from the uid query parameter.
    const qint64 heir = queryId(request, QStringLiteral("uid"));
    // Transferring to yourself succeeds with no change.
    if (heir == me)
        return ok();
    if (!isGroupMember(c.db, group.id, heir))
        return fail(code::notFound, QStringLiteral("对方不在群中"));
    Outbox outbox;
    Transaction tx(c.db);
    // The owner column and the member types change together: the heir gets type 1 and every other
    // member, including the former owner, gets type 0.
    c.db.exec(QStringLiteral("UPDATE chat_groups SET owner = ? WHERE id = ?"), {heir, group.id});
    c.db.exec(QStringLiteral("UPDATE group_members SET type = CASE WHEN uid = ? THEN 1 ELSE 0 END WHERE group_id = ?"),
              {heir, group.id});
    // The content is the heir's id. The former owner gets no record, but the heir does, as one of
    // the others.
    toOthers(c, outbox, group.id, me, actions::GroupOwnerChanged, idText(heir), idText(me), nameTitle(userName(c.db, me)));
    commitAndPush(c, tx, outbox);
    return ok();
}

// state is 1 when called from block and 0 when called from unblock.
HttpResponse setMuted(ServerContext &c, HttpRequest &request, int state)
{
    const qint64 me = request.userId;
    const Group group = ownedGroup(c, pathId(request, 0, "id"), me);
    // If the group is already in the requested state, nothing is written or pushed.
    if (group.state == state)
        return ok();
    Outbox outbox;
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("UPDATE chat_groups SET state = ? WHERE id = ?"), {state, group.id});
    toOthers(c, outbox, group.id, me, state ? actions::GroupDisabled : actions::GroupEnabled, QString(), idText(me),
             nameTitle(userName(c.db, me)));
    commitAndPush(c, tx, outbox);
    return ok();
}

HttpResponse block(ServerContext &c, HttpRequest &request) { return setMuted(c, request, 1); }
HttpResponse unblock(ServerContext &c, HttpRequest &request) { return setMuted(c, request, 0); }

} // namespace

// Every route needs a signed-in user. The group id is in the path for dissolve, rename, quit,
// transfer and block, and in the body for invite, remove, alias and notice.
void registerGroupApi(Router &router, ServerContext &c)
{
    router.add("POST", "/group", Access::User, withContext(c, create));
    router.add("DELETE", "/group/{id}", Access::User, withContext(c, dissolve));
    router.add("PATCH", "/group/{id}/name", Access::User, withContext(c, rename));
    router.add("POST", "/group/invite", Access::User, withContext(c, invite));
    router.add("POST", "/group/member/delete", Access::User, withContext(c, removeMembers));
    router.add("DELETE", "/group/member/quit/{id}", Access::User, withContext(c, quit));
    router.add("POST", "/group/member/alias", Access::User, withContext(c, alias));
    router.add("POST", "/group/notice/add", Access::User, withContext(c, notice));
    router.add("POST", "/group/transfer/{id}", Access::User, withContext(c, transfer));
    router.add("POST", "/group/block/{id}", Access::User, withContext(c, block));
    router.add("DELETE", "/group/block/{id}", Access::User, withContext(c, unblock));
}

} // namespace ovix
