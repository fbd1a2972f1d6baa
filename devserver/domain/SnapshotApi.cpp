// The account snapshot a client loads after login: "/account/data" carries people, groups,
// stickers, service accounts and mute entries; "/account/data/second" the organization and the
// moment visibility lists.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "store/Database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace ovix {

namespace {

// Collects the first column of every row, in the query's order.
QList<qint64> ids(Database &db, const QString &sql, const QVariantList &values)
{
    QList<qint64> out;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// Builds one userRecord per id in the given order, seen by viewer. An id with no user row adds an
// empty object.
QJsonArray users(Database &db, const QList<qint64> &uids, qint64 viewer)
{
    QJsonArray list;
    for (qint64 uid : uids)
        list.append(userRecord(db, uid, viewer));
    return list;
}

// Only packs the user has subscribed to are included. Each pack runs its own item query, and both
// packs and items are ordered by id.
QJsonArray emoticons(Database &db, qint64 uid)
{
    QJsonArray packs;
    QSqlQuery p = db.exec(QStringLiteral(R"(SELECT e.id, e.name, e.description, e.type, e.state FROM emoticons e
        JOIN emoticon_subscriptions s ON s.emoticon_id = e.id WHERE s.uid = ? ORDER BY e.id)"),
                          {uid});
    while (p.next()) {
        const qint64 packId = p.value(0).toLongLong();
        QJsonArray items;
        QSqlQuery i = db.exec(QStringLiteral("SELECT id, name, type FROM emoticon_items WHERE emoticon_id = ? ORDER BY id"),
                              {packId});
        while (i.next())
            items.append(QJsonObject{{"id", i.value(0).toLongLong()}, {"emoticonId", packId},
                                     {"name", i.value(1).toString()}, {"type", i.value(2).toInt()}});
        packs.append(QJsonObject{{"id", packId}, {"name", p.value(1).toString()},
                                 {"description", p.value(2).toString()}, {"type", p.value(3).toInt()},
                                 {"state", p.value(4).toInt()}, {"itemList", items}});
    }
    return packs;
}

// This is the same account shape, with menus, that the service account endpoints return, limited
// to accounts the user follows.
QJsonArray microServers(Database &db, qint64 uid, const QString &publicBase)
{
    QJsonArray list;
    QSqlQuery s = db.exec(QStringLiteral(R"(SELECT m.id, m.account, m.name, m.description, m.greet, m.webhook, m.website
        FROM micro_servers m JOIN micro_subscriptions s ON s.server_id = m.id WHERE s.uid = ? ORDER BY m.id)"),
                          {uid});
    while (s.next()) {
        const qint64 serverId = s.value(0).toLongLong();
        QJsonArray menus;
        QSqlQuery m = db.exec(QStringLiteral(
                                  "SELECT id, parent_id, name, type, code, content, sort FROM micro_menus WHERE server_id = ? ORDER BY sort, id"),
                              {serverId});
        while (m.next())
            menus.append(QJsonObject{{"id", m.value(0).toLongLong()}, {"serverId", serverId},
                                     {"parentId", m.value(1).toLongLong()}, {"name", m.value(2).toString()},
                                     {"type", m.value(3).toInt()}, {"code", m.value(4).toString()},
                                     {"content", m.value(5).toString()}, {"sort", m.value(6).toInt()}});
        list.append(QJsonObject{{"id", serverId}, {"account", s.value(1).toString()},
                                {"name", s.value(2).toString()}, {"description", s.value(3).toString()},
                                {"greet", s.value(4).toString()},
                                {"webhook", absoluteUrl(s.value(5).toString(), publicBase)},
                                {"website", s.value(6).toString()}, {"menuList", menus}});
    }
    return list;
}

QJsonValue organization(Database &db, qint64 uid)
{
    // The organization comes from the user's earliest membership. With no membership the result is
    // null, and accountDataSecond then leaves the key out.
    const QVariant orgId = db.scalar(QStringLiteral(R"(SELECT d.organization_id FROM department_members m
        JOIN departments d ON d.id = m.department_id WHERE m.uid = ? ORDER BY m.id LIMIT 1)"),
                                     {uid});
    if (!orgId.isValid())
        return QJsonValue();
    const QString orgName = db.scalar(QStringLiteral("SELECT name FROM organizations WHERE id = ?"), {orgId}).toString();
    QJsonArray departments;
    QSqlQuery d = db.exec(QStringLiteral(
                              "SELECT id, parent_id, name, leader_uid FROM departments WHERE organization_id = ? ORDER BY id"),
                          {orgId});
    // Every department of the organization is listed, with parentId and leaderUid as stored.
    while (d.next())
        departments.append(QJsonObject{{"id", d.value(0).toLongLong()}, {"organizationId", orgId.toLongLong()},
                                       {"parentId", d.value(1).toLongLong()}, {"name", d.value(2).toString()},
                                       {"leaderUid", d.value(3).toLongLong()}});
    QJsonArray members;
    QSqlQuery m = db.exec(QStringLiteral(R"(SELECT m.id, m.uid, u.name, m.department_id, d.name, m.title
        FROM department_members m JOIN departments d ON d.id = m.department_id JOIN users u ON u.id = m.uid
        WHERE d.organization_id = ? ORDER BY m.id)"),
                          {orgId});
    // Every membership in the organization is listed, so a person in two departments appears
    // twice.
    while (m.next())
        members.append(QJsonObject{{"id", m.value(0).toLongLong()}, {"uid", m.value(1).toLongLong()},
                                   {"name", m.value(2).toString()}, {"departmentId", m.value(3).toLongLong()},
                                   {"departName", m.value(4).toString()}, {"title", m.value(5).toString()},
                                   {"organizationId", orgId.toLongLong()}, {"organizationName", orgName}});
    return QJsonObject{{"id", orgId.toLongLong()}, {"name", orgName}, {"departmentList", departments},
                       {"memberList", members}};
}

HttpResponse accountData(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    // These are people the user has listed as friends, one direction only.
    const QList<qint64> friendIds = ids(c.db, QStringLiteral("SELECT friend_id FROM friends WHERE uid = ? ORDER BY friend_id"), {me});
    // Everyone sharing an organization with the user, other than the user, appears once thanks to
    // DISTINCT.
    const QList<qint64> colleagueIds = ids(c.db, QStringLiteral(R"(SELECT DISTINCT mb.uid
        FROM department_members ma JOIN departments da ON da.id = ma.department_id,
             department_members mb JOIN departments db ON db.id = mb.department_id
        WHERE ma.uid = ? AND mb.uid <> ? AND da.organization_id = db.organization_id ORDER BY mb.uid)"),
                                           {me, me});
    const QSet<qint64> colleagues(colleagueIds.cbegin(), colleagueIds.cend());
    const QSet<qint64> friends(friendIds.cbegin(), friendIds.cend());
    QList<qint64> onlyFriends, both, onlyColleagues;
    // Each person lands in exactly one list. With friends {2, 3} and colleagues {3, 4}, friendList
    // is [2], bothList is [3] and contactList is [4].
    for (qint64 id : friendIds)
        (colleagues.contains(id) ? both : onlyFriends) << id;
    for (qint64 id : colleagueIds)
        if (!friends.contains(id))
            onlyColleagues << id;

    QJsonArray groups;
    // Full group records are built for each group the user belongs to, in ascending group id
    // order.
    for (qint64 groupId : ids(c.db, QStringLiteral("SELECT group_id FROM group_members WHERE uid = ? ORDER BY group_id"), {me}))
        groups.append(groupRecord(c.db, groupId, c.config.publicBase));

    QJsonArray silent;
    // Mute entries are ordered by type, then target.
    QSqlQuery s = c.db.exec(QStringLiteral("SELECT target_id, type FROM silent_notifications WHERE uid = ? ORDER BY type, target_id"),
                            {me});
    while (s.next())
        silent.append(QJsonObject{{"targetId", s.value(0).toLongLong()}, {"type", s.value(1).toInt()}});

    // The user is the viewer, so alias is the user's own remark name, and contacts show wherever
    // maySeeContacts allows them.
    return ok(QJsonObject{{"friendList", users(c.db, onlyFriends, me)},
                          {"bothList", users(c.db, both, me)},
                          {"contactList", users(c.db, onlyColleagues, me)},
                          {"groupList", groups},
                          {"emoticonList", emoticons(c.db, me)},
                          {"microServerList", microServers(c.db, me, c.config.publicBase)},
                          {"silentNotificationList", silent}});
}

QJsonArray momentRule(Database &db, qint64 uid, int type)
{
    QJsonArray list;
    // Type 0 rows feed momentBlackedList and type 1 rows feed momentIgnoredList, each sorted by
    // target id.
    for (qint64 id : ids(db, QStringLiteral("SELECT target_id FROM moment_rules WHERE uid = ? AND type = ? ORDER BY target_id"),
                         {uid, type}))
        list.append(id);
    return list;
}

HttpResponse accountDataSecond(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    QJsonObject data{{"momentBlackedList", momentRule(c.db, me, 0)},
                     {"momentIgnoredList", momentRule(c.db, me, 1)}};
    const QJsonValue org = organization(c.db, me);
    if (!org.isNull())
        data.insert("organization", org);
    return ok(data);
}

HttpResponse groupById(ServerContext &c, HttpRequest &request)
{
    const qint64 groupId = pathId(request, 0, "id");
    // A missing group and a group the user is not in get the same answer, so the reply does not
    // reveal which groups exist.
    if (!isGroupMember(c.db, groupId, request.userId))
        return fail(code::notFound, QStringLiteral("群组不存在或您不在群内"));
    return ok(groupRecord(c.db, groupId, c.config.publicBase));
}

} // namespace

void registerSnapshotApi(Router &router, ServerContext &c)
{
    // All three routes need a signed-in user, whose id the handlers read from request.userId.
    router.add("GET", "/account/data", Access::User, withContext(c, accountData));
    router.add("GET", "/account/data/second", Access::User, withContext(c, accountDataSecond));
    router.add("GET", "/group/{id}", Access::User, withContext(c, groupById));
}

} // namespace ovix
