/*
 * Decides who may see a moment and feeds the endpoints that show it and push its changes.
 * canSeeMoment checks one viewer against one moment in C++, and visibleToCondition states the same
 * test as SQL so that lists can be paged in the database; the two must be kept in step. Rows
 * selected with momentColumns are turned into JSON by momentJson, which adds the comments and
 * hides the chosen people from anyone but the author. A type 0 rule is set by an author against a
 * viewer and hides that author's moments from them. A type 1 rule is set by a viewer against an
 * author and keeps that author's moments out of the viewer's timeline and pushes.
 */
#include "domain/Moments.h"

#include "domain/Records.h"
#include "store/Database.h"

#include <QJsonDocument>
#include <QSet>

namespace ovix {

namespace {

// Looks for a matching row in moment_visible_users, meaning the viewer is on this moment's list of
// chosen people.
bool chosen(Database &db, qint64 momentId, qint64 uid)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM moment_visible_users WHERE moment_id = ? AND uid = ?"), {momentId, uid}).isValid();
}

// uid is the person who set the rule and target the person it is about, so the argument order
// decides which side of the rule is checked.
bool hasRule(Database &db, qint64 uid, qint64 target, int type)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM moment_rules WHERE uid = ? AND target_id = ? AND type = ?"), {uid, target, type}).isValid();
}

// Metadata as shown to someone other than the author: without the list of chosen people.
QString publicMetadata(const QString &stored)
{
    // Invalid or non-object stored text becomes an empty object, so the client then receives "{}".
    QJsonObject metadata = QJsonDocument::fromJson(stored.toUtf8()).object();
    metadata.remove(QStringLiteral("visibleList"));
    return QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
}

} // namespace

// Reads only the three columns that visibility checks and push records need, and gives nullopt
// when no row has this id.
std::optional<MomentRow> findMoment(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, uid, visible_type FROM moments WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return MomentRow{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt()};
}

bool canSeeMoment(Database &db, qint64 viewer, const MomentRow &moment)
{
    // The author passes before the friendship check, so an author sees their own moments whatever
    // the visibility is, including OnlyMe.
    if (viewer == moment.uid)
        return true;
    // The author's type 0 rule against this viewer overrides every visibility setting.
    if (!areFriends(db, viewer, moment.uid) || hasRule(db, moment.uid, viewer, 0))
        return false;
    switch (static_cast<Visibility>(moment.visibleType)) {
    case Visibility::Everyone:
        return true;
    case Visibility::OnlyChosen:
        return chosen(db, moment.id, viewer);
    case Visibility::AllButChosen:
        return !chosen(db, moment.id, viewer);
    // OnlyMe falls through to false for everyone but the author. A visibleType outside 0..3
    // matches no case and also ends in false.
    case Visibility::OnlyMe:
        break;
    }
    return false;
}

SqlCondition visibleToCondition(qint64 viewer, bool timeline)
{
    SqlCondition c;
    // Mirrors canSeeMoment: the author, or a friend (a friends row from the viewer to the author)
    // not barred by a type 0 rule and allowed by visible_type 0, 2 or 3. Type 1 has no branch, so
    // it only matches the author. The outer parentheses let callers join more terms with AND.
    c.sql = QStringLiteral(R"((m.uid = ? OR (
        EXISTS (SELECT 1 FROM friends f WHERE f.uid = ? AND f.friend_id = m.uid)
        AND NOT EXISTS (SELECT 1 FROM moment_rules r WHERE r.uid = m.uid AND r.target_id = ? AND r.type = 0)
        AND (m.visible_type = 0
             OR (m.visible_type = 2 AND EXISTS (SELECT 1 FROM moment_visible_users w WHERE w.moment_id = m.id AND w.uid = ?))
             OR (m.visible_type = 3 AND NOT EXISTS (SELECT 1 FROM moment_visible_users w WHERE w.moment_id = m.id AND w.uid = ?))))))");
    // Five placeholders, all bound to the viewer, in the order they appear in the SQL: author
    // check, friendship, rule, chosen, excluded.
    c.values = {viewer, viewer, viewer, viewer, viewer};
    if (timeline) {
        // Adds a sixth placeholder, so callers must append their own values after these ones.
        c.sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM moment_rules r WHERE r.uid = ? AND r.target_id = m.uid AND r.type = 1)");
        c.values << viewer;
    }
    return c;
}

QString momentColumns()
{
    // momentJson reads these columns by position 0 to 6, so their order here is part of the
    // contract.
    return QStringLiteral("m.id, m.uid, m.type, m.text, m.content, m.metadata, m.created");
}

QJsonObject commentJson(const QSqlQuery &row)
{
    // Positions follow the SELECT in commentList. The stored deleted flag is an integer, and any
    // non-zero value becomes true.
    return QJsonObject{
        {"id", row.value(0).toLongLong()},
        {"momentId", row.value(1).toLongLong()},
        {"uid", row.value(2).toLongLong()},
        {"type", row.value(3).toInt()},
        {"parentId", row.value(4).toLongLong()},
        {"content", row.value(5).toString()},
        {"deleted", row.value(6).toInt() != 0},
        {"createTime", row.value(7).toLongLong()},
    };
}

QJsonArray commentList(Database &db, qint64 momentId)
{
    QJsonArray list;
    // Deleted comments are kept in the list and flagged, not filtered out. Sorting by id gives
    // creation order, assuming ids grow.
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, moment_id, uid, type, parent_id, content, deleted, created "
                                         "FROM moment_comments WHERE moment_id = ? ORDER BY id"),
                          {momentId});
    while (q.next())
        list.append(commentJson(q));
    return list;
}

QJsonObject momentJson(Database &db, const QSqlQuery &row, qint64 viewer)
{
    const qint64 id = row.value(0).toLongLong();
    const qint64 uid = row.value(1).toLongLong();
    // The stored text is kept as a string, and for non-authors it is rewritten without
    // visibleList. content is likewise passed on as the stored JSON text, not as an object.
    const QString metadata = row.value(5).toString();
    return QJsonObject{
        {"id", id},
        {"uid", uid},
        {"type", row.value(2).toInt()},
        {"text", row.value(3).toString()},
        {"content", row.value(4).toString()},
        {"metadata", viewer == uid ? metadata : publicMetadata(metadata)},
        {"createTime", row.value(6).toLongLong()},
        {"commentList", commentList(db, id)},
    };
}

QList<qint64> momentAudience(Database &db, const MomentRow &moment)
{
    QList<qint64> audience;
    // Walks the author's friends rows in friend_id order, so the audience order is stable.
    QSqlQuery q = db.exec(QStringLiteral("SELECT friend_id FROM friends WHERE uid = ? ORDER BY friend_id"), {moment.uid});
    while (q.next()) {
        const qint64 friendId = q.value(0).toLongLong();
        // Skips friends who set a type 1 rule against the author before checking visibility. For
        // an OnlyMe moment no friend passes canSeeMoment, so nobody is notified.
        if (!hasRule(db, friendId, moment.uid, 1) && canSeeMoment(db, friendId, moment))
            audience << friendId;
    }
    return audience;
}

QList<qint64> commentAudience(Database &db, const MomentRow &moment, qint64 parentAuthor, qint64 actor)
{
    // Candidates may repeat. Example: author 1, parent author 5, commenters {1,3,5} give
    // [1,5,1,3,5].
    QList<qint64> candidates{moment.uid};
    if (parentAuthor)
        candidates << parentAuthor;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT uid FROM moment_comments WHERE moment_id = ? ORDER BY uid"), {moment.id});
    while (q.next())
        candidates << q.value(0).toLongLong();
    QList<qint64> audience;
    // Pre-seeding with the actor drops the actor and every later duplicate. With actor 3 the
    // example above gives [1,5], each one still subject to canSeeMoment. Type 1 rules are not
    // consulted here.
    QSet<qint64> seen{actor};
    for (qint64 uid : candidates) {
        if (seen.contains(uid))
            continue;
        seen.insert(uid);
        if (canSeeMoment(db, uid, moment))
            audience << uid;
    }
    return audience;
}

} // namespace ovix
