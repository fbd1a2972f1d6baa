/*
 * Builds the JSON shapes for users, groups and pushed records, and answers who-relates-to-whom
 * questions straight from the tables. userRecord hides phone and mail unless maySeeContacts allows
 * them, and maySeeContacts relies on areFriends and areColleagues. groupRecord fills in memberList
 * and robotList with further queries, and it passes robot webhooks through absoluteUrl. Every
 * function runs its own queries on the given Database and returns an empty object, empty list,
 * false or 0 when no row matches.
 */
#include "domain/Records.h"

#include "store/Database.h"

namespace ovix {

QJsonObject recordJson(const PushRecord &r)
{
    // The client reads the time under both names, so createTime repeats timestamp.
    return QJsonObject{{"id", r.id},          {"action", r.action},     {"content", r.content},
                       {"sender", r.sender},  {"receiver", r.receiver}, {"extra", r.extra},
                       {"title", r.title},    {"format", r.format},     {"timestamp", r.timestamp},
                       {"createTime", r.timestamp}};
}

namespace {

// Phone and mail only for the person themself, people they count as friends and colleagues:
// otherwise walking the user ids would list everybody's phone number.
bool maySeeContacts(Database &db, qint64 uid, qint64 viewer)
{
    // A viewer of 0 never sees contacts. areFriends is asked whether uid lists the viewer, not the
    // other way round.
    return viewer != 0 && (viewer == uid || areFriends(db, uid, viewer) || areColleagues(db, uid, viewer));
}

} // namespace

QJsonObject userRecord(Database &db, qint64 uid, qint64 viewer)
{
    // The LEFT JOINs keep users who have no department or no alias. Where a user has several
    // departments, ORDER BY m.id LIMIT 1 picks the earliest membership. The bound values follow
    // placeholder order: viewer for the friends join, then uid.
    QSqlQuery q = db.exec(QStringLiteral(R"(
        SELECT u.id, u.name, u.motto, u.telephone, u.gender, u.email,
               COALESCE(o.id, 0), COALESCE(o.name, ''), COALESCE(d.name, ''), COALESCE(m.title, ''),
               COALESCE(f.alias, '')
        FROM users u
        LEFT JOIN department_members m ON m.uid = u.id
        LEFT JOIN departments d ON d.id = m.department_id
        LEFT JOIN organizations o ON o.id = d.organization_id
        LEFT JOIN friends f ON f.uid = ? AND f.friend_id = u.id
        WHERE u.id = ? ORDER BY m.id LIMIT 1)"),
                          {viewer, uid});
    if (!q.next())
        return {};
    // The client keeps both keys in its user table, so hidden ones stay as empty strings.
    const bool contacts = maySeeContacts(db, uid, viewer);
    QJsonObject user{{"id", q.value(0).toLongLong()},
                     {"name", q.value(1).toString()},
                     {"motto", q.value(2).toString()},
                     {"telephone", contacts ? q.value(3).toString() : QString()},
                     {"email", contacts ? q.value(5).toString() : QString()},
                     {"remove", 0},
                     {"disturb", 0}};
    // Gender is a number code (1 male, 0 female); unknown means absent.
    bool known = false;
    // The column is read as text. Empty or NULL fails toInt, so "1" gives gender 1, while ""
    // leaves the key out.
    const int gender = q.value(4).toString().toInt(&known);
    if (known)
        user.insert("gender", gender);
    // COALESCE turns "no organization" into 0, so the four organization keys appear only for
    // members.
    if (q.value(6).toLongLong() != 0) {
        user.insert("organizationId", q.value(6).toLongLong());
        user.insert("organizationName", q.value(7).toString());
        user.insert("departName", q.value(8).toString());
        user.insert("title", q.value(9).toString());
    }
    if (!q.value(10).toString().isEmpty())
        user.insert("alias", q.value(10).toString());
    return user;
}

QString userName(Database &db, qint64 uid)
{
    return db.scalar(QStringLiteral("SELECT name FROM users WHERE id = ?"), {uid}).toString();
}

bool userExists(Database &db, qint64 uid)
{
    // Any valid scalar counts as a found row. The selected value does not matter.
    return db.scalar(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {uid}).isValid();
}

bool areFriends(Database &db, qint64 a, qint64 b)
{
    // The check is one-way: it asks whether a has listed b, which does not imply that b has listed
    // a.
    return db.scalar(QStringLiteral("SELECT 1 FROM friends WHERE uid = ? AND friend_id = ?"), {a, b}).isValid();
}

QList<qint64> friendsAndColleagues(Database &db, qint64 uid)
{
    // The first part finds people who have listed uid as a friend. The second finds every member
    // of every department in any organization where uid holds a membership, and this includes uid
    // itself. UNION drops people found both ways.
    QSqlQuery q = db.exec(QStringLiteral(R"(
        SELECT uid FROM friends WHERE friend_id = ?
        UNION
        SELECT mb.uid FROM department_members ma JOIN departments da ON da.id = ma.department_id
                      JOIN departments db ON db.organization_id = da.organization_id
                      JOIN department_members mb ON mb.department_id = db.id
        WHERE ma.uid = ?)"),
                          {uid, uid});
    QList<qint64> out;
    while (q.next())
        if (q.value(0).toLongLong() != uid)
            out << q.value(0).toLongLong();
    return out;
}

bool areColleagues(Database &db, qint64 a, qint64 b)
{
    // This is true when any membership of a and any membership of b fall in the same organization.
    // If a equals b, it is true whenever a has a department.
    return db.scalar(QStringLiteral(R"(
        SELECT 1 FROM department_members ma JOIN departments da ON da.id = ma.department_id,
                      department_members mb JOIN departments db ON db.id = mb.department_id
        WHERE ma.uid = ? AND mb.uid = ? AND da.organization_id = db.organization_id LIMIT 1)"),
                     {a, b})
        .isValid();
}

QString absoluteUrl(const QString &stored, const QString &publicBase)
{
    return stored.startsWith('/') ? publicBase + stored : stored;
}

QJsonObject groupRecord(Database &db, qint64 groupId, const QString &publicBase)
{
    QSqlQuery g = db.exec(QStringLiteral("SELECT id, name, owner, notice, state, created FROM chat_groups WHERE id = ?"),
                          {groupId});
    if (!g.next())
        return {};
    // The creation time is written under both createTime and createtime.
    QJsonObject group{{"id", g.value(0).toLongLong()}, {"name", g.value(1).toString()},
                      {"uid", g.value(2).toLongLong()}, {"notice", g.value(3).toString()},
                      {"state", g.value(4).toInt()},    {"createTime", g.value(5).toLongLong()},
                      {"createtime", g.value(5).toLongLong()}};
    QJsonArray members;
    QSqlQuery m = db.exec(QStringLiteral(R"(
        SELECT gm.uid, u.name, gm.alias, gm.type, gm.created FROM group_members gm
        JOIN users u ON u.id = gm.uid WHERE gm.group_id = ? ORDER BY gm.type DESC, gm.created, gm.uid)"),
                          {groupId});
    while (m.next())
        members.append(QJsonObject{{"uid", m.value(0).toLongLong()}, {"groupId", groupId},
                                   {"name", m.value(1).toString()},  {"alias", m.value(2).toString()},
                                   {"type", m.value(3).toInt()},     {"createTime", m.value(4).toLongLong()}});
    QJsonArray robots;
    QSqlQuery r = db.exec(QStringLiteral(
                              "SELECT id, uid, name, uuid, webhook, state, created FROM group_robots WHERE group_id = ? ORDER BY id"),
                          {groupId});
    while (r.next())
        robots.append(QJsonObject{{"id", r.value(0).toLongLong()}, {"groupId", groupId},
                                  {"uid", r.value(1).toLongLong()}, {"name", r.value(2).toString()},
                                  {"uuid", r.value(3).toString()},
                                  {"webhook", absoluteUrl(r.value(4).toString(), publicBase)},
                                  {"state", r.value(5).toInt()},   {"createtime", r.value(6).toLongLong()}});
    group.insert("memberList", members);
    group.insert("robotList", robots);
    return group;
}

bool isGroupMember(Database &db, qint64 groupId, qint64 uid)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM group_members WHERE group_id = ? AND uid = ?"), {groupId, uid})
        .isValid();
}

QList<qint64> groupMemberIds(Database &db, qint64 groupId)
{
    QList<qint64> ids;
    // The ids are sorted ascending by uid.
    QSqlQuery q = db.exec(QStringLiteral("SELECT uid FROM group_members WHERE group_id = ? ORDER BY uid"), {groupId});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

} // namespace ovix
