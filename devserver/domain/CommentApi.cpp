// Comments, replies and likes on moments. Whoever may see a moment may comment on it, answer its
// comments and like it; only the author of a comment or like removes it. A new one is pushed as 502
// and a removed one as 503 to the people concerned (the moment's author, the one answered and those who
// took part before): `extra` is the moment's author and `title` the one answered, so each receiver can
// tell whether it concerns them.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "domain/Moments.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"
#include "store/Database.h"

namespace ovix {

namespace {

// Length cap handed to body.string for the content field.
constexpr int maxComment = 2000;
// These values are stored in moment_comments.type, and praise's SQL matches `type = 2` literally,
// so Like must stay 2.
enum CommentType { Comment = 0, Reply = 1, Like = 2 };

// Holds only the columns the handlers check; content and created are not loaded, so `one` reads
// the row again for its answer.
struct CommentRow {
    qint64 id = 0;
    qint64 momentId = 0;
    qint64 uid = 0;
    int type = 0;
    qint64 parentId = 0;
    bool deleted = false;
};

// Gives nullopt only when no row has the id; deleted placeholders are still found, so callers
// check `deleted` themselves.
std::optional<CommentRow> findComment(Database &db, qint64 id)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, moment_id, uid, type, parent_id, deleted FROM moment_comments WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return CommentRow{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toInt(),
                      q.value(4).toLongLong(), q.value(5).toInt() != 0};
}

// A missing moment and one the viewer may not see end in the same notFound, so a hidden moment
// looks absent; the dereference after it relies on notFound not returning.
MomentRow visibleMoment(ServerContext &c, qint64 viewer, qint64 momentId)
{
    const auto moment = findMoment(c.db, momentId);
    if (!moment || !canSeeMoment(c.db, viewer, *moment))
        notFound(QStringLiteral("动态不存在"));
    return *moment;
}

// Id 0 means "no parent" and answers 0, which notify turns into an empty title; an id with no row
// gives an invalid QVariant, which toLongLong also reads as 0.
qint64 authorOf(Database &db, qint64 commentId)
{
    return commentId ? db.scalar(QStringLiteral("SELECT uid FROM moment_comments WHERE id = ?"), {commentId}).toLongLong() : 0;
}

// Each receiver gets its own record with a fresh id: content is the comment id, sender the moment
// id, receiver that user, extra the moment's author, title the parent's author, format the comment
// type. Example: reply 77 on moment 9 by user 3, answering user 5, gives content "77", sender "9",
// extra "3", title "5", format "1".
void notify(ServerContext &c, Outbox &outbox, const QString &action, const MomentRow &moment, qint64 commentId,
            int type, qint64 parentAuthor, qint64 actor)
{
    // outbox.add keeps the record, so it also waits in each receiver's offline list until
    // acknowledged.
    for (qint64 uid : commentAudience(c.db, moment, parentAuthor, actor))
        outbox.add(uid, PushRecord{c.ids.next(), action, QString::number(commentId), QString::number(moment.id), QString::number(uid),
                                   QString::number(moment.uid), parentAuthor ? QString::number(parentAuthor) : QString(),
                                   QString::number(type), nowMs()});
}

// Shared by comment and praise: insert, build the records, store them inside the transaction,
// commit, and push only after commit, so nobody is reached live by a record that was never stored.
HttpResponse added(ServerContext &c, const MomentRow &moment, qint64 me, int type, qint64 parentId, const QString &content)
{
    const qint64 now = nowMs();
    Outbox outbox;
    Transaction tx(c.db);
    const qint64 id = c.db.insert(QStringLiteral("INSERT INTO moment_comments (moment_id, uid, type, parent_id, content, created) "
                                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                                  {moment.id, me, type, parentId, content, now});
    // authorOf runs inside the transaction after the insert; parentId 0 (comments and likes)
    // yields parentAuthor 0.
    notify(c, outbox, actions::MomentCommented, moment, id, type, authorOf(c.db, parentId), me);
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
    // The answer carries the new id and the creation time that was stored.
    return ok(id, {{"timestamp", now}});
}

// The body's `uid` names the commenter; the session says who that is, so it is not read.
HttpResponse comment(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    const QString content = body.string("content", maxComment);
    // Whitespace-only content is refused, but the content is stored untrimmed.
    if (content.trimmed().isEmpty())
        badInput(QStringLiteral("内容不能为空"));
    // Type defaults to Comment, and Like (2) is refused here, so likes can only come through
    // praise with its one-per-user check.
    const int type = int(body.optionalInteger("type", Comment));
    if (type != Comment && type != Reply)
        badInput(QStringLiteral("参数 type 格式错误"));
    // Visibility is checked before the parent, so a hidden moment answers "not found" whatever
    // parentId says.
    const MomentRow moment = visibleMoment(c, me, body.id("momentId"));
    qint64 parentId = 0;
    if (type == Reply) {
        // parentId is read only for replies; for a plain comment the body's parentId is ignored
        // and 0 is stored.
        const auto parent = findComment(c.db, body.id("parentId"));
        // The parent must belong to this moment, not be a like and not be a deleted placeholder;
        // every case gives the same not-found. Since only likes are excluded, a reply may answer
        // another reply.
        if (!parent || parent->momentId != moment.id || parent->type == Like || parent->deleted)
            return fail(code::notFound, QStringLiteral("评论不存在"));
        parentId = parent->id;
    }
    return added(c, moment, me, type, parentId, content);
}

HttpResponse praise(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const MomentRow moment = visibleMoment(c, me, pathId(request, 0, "momentId"));
    // No row gives an invalid QVariant, so isValid means this user has already liked the moment.
    if (c.db.scalar(QStringLiteral("SELECT 1 FROM moment_comments WHERE moment_id = ? AND uid = ? AND type = 2"), {moment.id, me}).isValid())
        return fail(code::conflict, QStringLiteral("已经赞过了"));
    return added(c, moment, me, Like, 0, QString());
}

HttpResponse one(ServerContext &c, HttpRequest &request)
{
    const auto found = findComment(c.db, pathId(request, 0, "id"));
    if (!found)
        return fail(code::notFound, QStringLiteral("评论不存在"));
    // The returned moment is unused; the call only rejects a comment whose moment the viewer may
    // not see.
    visibleMoment(c, request.userId, found->momentId);
    // A deleted placeholder is still answered here, since only existence and visibility are
    // checked; commentJson reads the columns in this order.
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT id, moment_id, uid, type, parent_id, content, deleted, created "
                                           "FROM moment_comments WHERE id = ?"),
                            {found->id});
    q.next();
    return ok(commentJson(q));
}

// A comment that replies hang on stays as a deleted placeholder, so the replies keep their context.
HttpResponse remove(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    Outbox outbox;
    // The transaction opens before the lookup, so the checks and the delete or update see the same
    // state.
    Transaction tx(c.db);
    const auto found = findComment(c.db, pathId(request, 0, "id"));
    // An existing placeholder counts as gone, so a second removal answers not found.
    if (!found || found->deleted)
        return fail(code::notFound, QStringLiteral("评论不存在"));
    // Visibility comes before ownership: an author who can no longer see the moment gets not
    // found, not forbidden.
    const MomentRow moment = visibleMoment(c, me, found->momentId);
    if (found->uid != me)
        return fail(code::forbidden, QStringLiteral("只能删除自己的评论"));
    // Notifying before the row changes lets authorOf still find the parent's author; the record
    // carries the removed row's type, so receivers can tell a removed like from a removed comment.
    notify(c, outbox, actions::MomentUncommented, moment, found->id, found->type, authorOf(c.db, found->parentId), me);
    if (c.db.scalar(QStringLiteral("SELECT 1 FROM moment_comments WHERE parent_id = ?"), {found->id}).isValid())
        c.db.exec(QStringLiteral("UPDATE moment_comments SET deleted = 1 WHERE id = ?"), {found->id});
    else
        c.db.exec(QStringLiteral("DELETE FROM moment_comments WHERE id = ?"), {found->id});
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
    return ok();
}

} // namespace

// All four routes need a signed-in user, and each handler takes the caller from request.userId.
void registerCommentApi(Router &router, ServerContext &c)
{
    router.add("POST", "/comment", Access::User, withContext(c, comment));
    router.add("POST", "/comment/praise/{momentId}", Access::User, withContext(c, praise));
    router.add("GET", "/comment/{id}", Access::User, withContext(c, one));
    router.add("DELETE", "/comment/{id}", Access::User, withContext(c, remove));
}

} // namespace ovix
