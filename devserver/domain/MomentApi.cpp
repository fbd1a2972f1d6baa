// Moments: posting with pictures, a video or a link, the timeline of the user and their friends, one
// person's album, one moment, the profile's gallery, deleting, and the per-person visibility rules.
// A new moment is pushed as 500 and a deleted one as 501 to the friends who may see it; both wait in
// the offline lists of those not connected.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "domain/Moments.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace ovix {

namespace {

// Page n skips n*10 rows. Example: page 2 uses OFFSET 20, and page 0 is the first page.
constexpr int pageSize = 10;
// The profile gallery returns at most this many picture moments and is not paged.
constexpr int galleryCount = 4;
constexpr int maxText = 5000;
// A Pictures post must carry between 1 and 9 picture objects.
constexpr int maxPictures = 9;
// Every picture and video object must name exactly this bucket, or the post is refused.
const QString momentBucket = QStringLiteral("ovix-moment-space");

// These values are stored in moments.type, and the gallery's IN (0, 4) depends on OnePicture being
// 0 and Pictures being 4.
enum MomentType { OnePicture = 0, Link = 1, Video = 2, TextOnly = 3, Pictures = 4 };

int pageOf(const HttpRequest &request, int index)
{
    bool numeric = false;
    // A missing path parameter reads as an empty string, which leaves numeric false and is refused
    // like text.
    const int page = request.pathParams.value(index).toInt(&numeric);
    if (!numeric || page < 0)
        badInput(QStringLiteral("参数 page 格式错误"));
    return page;
}

// Object keys are plain names in the moment bucket: a post cannot point at another bucket's files.
bool isKey(const QJsonValue &value)
{
    // Allows 1 to 128 letters, digits, dots, underscores and hyphens. There is no slash, so a key
    // cannot hold a path, and ".." is refused separately because single dots are allowed. Example:
    // "a.jpg" passes, "a..jpg" fails.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    return value.isString() && pattern.match(value.toString()).hasMatch() && !value.toString().contains(QStringLiteral(".."));
}

bool isPicture(const QJsonValue &value)
{
    const QJsonObject p = value.toObject();
    // toObject on a non-object yields an empty object, so the isObject test is what stops a bare
    // string from passing.
    return value.isObject() && p.value("bucket").toString() == momentBucket && isKey(p.value("image")) && isKey(p.value("thumb"));
}

bool isVideo(const QJsonValue &value)
{
    const QJsonObject v = value.toObject();
    return value.isObject() && v.value("bucket").toString() == momentBucket && isKey(v.value("video")) && isKey(v.value("image"));
}

bool isLink(const QJsonValue &value)
{
    // Allows an optional http or https scheme, a host of at least two dot-separated labels, an
    // optional port, and then any path, query or fragment without whitespace. A single-label host
    // is refused.
    static const QRegularExpression web(QStringLiteral("^(https?://)?[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:\\d+)?([/?#]\\S*)?$"));
    const QJsonObject l = value.toObject();
    // The title must be a JSON string, and an empty string is accepted.
    return value.isObject() && web.match(l.value("link").toString()).hasMatch() && l.value("title").isString();
}

void checkContent(int type, const QString &content, const QString &text)
{
    // Text that is not JSON gives a null document, whose object() and array() are empty, so the
    // validators below fail on it.
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8());
    bool valid = false;
    switch (type) {
    case OnePicture:
        valid = isPicture(doc.object());
        break;
    case Pictures: {
        const QJsonArray list = doc.array();
        valid = doc.isArray() && !list.isEmpty() && list.size() <= maxPictures
                && std::all_of(list.begin(), list.end(), [](const QJsonValue &p) { return isPicture(p); });
        break;
    }
    case Video:
        valid = isVideo(doc.object());
        break;
    case Link:
        valid = isLink(doc.object());
        break;
    case TextOnly:
        // Content is ignored here. The text must contain something besides whitespace.
        if (text.trimmed().isEmpty())
            badInput(QStringLiteral("不能发表空内容"));
        valid = true;
        break;
    default:
        // This also catches a post without type, because post passes -1 as the default.
        badInput(QStringLiteral("参数 type 格式错误"));
    }
    // All shape failures give one content error, without saying which part failed.
    if (!valid)
        badInput(QStringLiteral("参数 content 格式错误"));
}

// text is the JSON stored in moments.metadata. visibleList holds the deduplicated uids that post
// writes to moment_visible_users.
struct Metadata {
    QString text;
    QList<qint64> visibleList;
};

// Only the known fields are kept, and the chosen people only where the visibility uses them.
Metadata readMetadata(const JsonBody &body, int visibleType)
{
    // Metadata comes as JSON text defaulting to "{}", and a non-object result counts as empty.
    const QJsonObject given = QJsonDocument::fromJson(body.jsonText("metadata", QStringLiteral("{}")).toUtf8()).object();
    Metadata m;
    // Only device (empty when missing or not a string) and location (when it is an object) are
    // kept. Every other client field is dropped.
    QJsonObject kept{{"device", given.value("device").toString()},
                     {"location", given.value("location").isObject() ? given.value("location") : QJsonObject()}};
    // 2 and 3 are OnlyChosen and AllButChosen in Visibility; for the other types any list sent is
    // discarded.
    if (visibleType == 2 || visibleType == 3) {
        QSet<qint64> seen;
        QJsonArray list;
        for (const QJsonValue &v : given.value("visibleList").toArray()) {
            // Accepts numbers or numeric strings. Non-positive values, unparseable strings and
            // repeats are skipped. Example: ["7", 7, 0] keeps only 7.
            const qint64 uid = v.isString() ? v.toString().toLongLong() : v.toInteger();
            if (uid > 0 && !seen.contains(uid)) {
                seen.insert(uid);
                m.visibleList << uid;
                list.append(uid);
            }
        }
        if (m.visibleList.isEmpty())
            badInput(QStringLiteral("没有选择好友"));
        kept.insert("visibleList", list);
    }
    m.text = QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
    return m;
}

PushRecord momentRecord(ServerContext &c, const QString &action, const MomentRow &moment, qint64 to)
{
    // Each recipient gets a record with a fresh id carrying the moment id, the recipient and the
    // author as strings, plus the Text format and the current time.
    return PushRecord{c.ids.next(), action, QString(), QString::number(moment.id), QString::number(to),
                      QString::number(moment.uid), QString(), QString::number(formats::Text), nowMs()};
}

HttpResponse post(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 me = request.userId;
    // A missing type becomes -1, which checkContent rejects.
    const int type = int(body.optionalInteger("type", -1));
    // With no visibleType the moment is visible to every friend.
    const int visibleType = int(body.optionalInteger("visibleType", 0));
    if (visibleType < 0 || visibleType > 3)
        badInput(QStringLiteral("参数 visibleType 格式错误"));
    const QString text = body.optionalString("text", {}, maxText);
    const QString content = type == TextOnly ? QString() : body.jsonText("content");
    // All validation happens before the transaction opens, so bad input never reaches the
    // database.
    checkContent(type, content, text);
    const Metadata metadata = readMetadata(body, visibleType);

    Outbox outbox;
    Transaction tx(c.db);
    const qint64 id = c.db.insert(QStringLiteral("INSERT INTO moments (uid, type, text, content, metadata, created, visible_type) "
                                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                  {me, type, text, content, metadata.text, nowMs(), visibleType});
    // Chosen rows must be written before momentAudience runs, because canSeeMoment reads them for
    // visibility 2 and 3.
    for (qint64 uid : metadata.visibleList)
        c.db.exec(QStringLiteral("INSERT INTO moment_visible_users (moment_id, uid) VALUES (?, ?)"), {id, uid});
    const MomentRow moment{id, me, visibleType};
    for (qint64 uid : momentAudience(c.db, moment))
        outbox.add(uid, momentRecord(c, actions::MomentPublished, moment, uid));
    // Records are stored inside the transaction, so they commit or vanish together with the
    // moment. Pushing waits until after commit so nobody is told of a moment that was rolled back.
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
    // The client receives the new moment's id.
    return ok(id);
}

// One page of moments matching `where` (on `m`), newest first, with the paging the client reads.
HttpResponse page(ServerContext &c, qint64 viewer, const SqlCondition &where, int pageNumber)
{
    const qint64 total = c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM moments m WHERE ") + where.sql, where.values).toLongLong();
    QVariantList values = where.values;
    // LIMIT and OFFSET come after the condition's own placeholders, matching their order in the
    // SQL.
    values << pageSize << qint64(pageNumber) * pageSize;
    // The id tie-break keeps the order stable for moments with the same created time, so rows do
    // not shift between pages.
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT %1 FROM moments m WHERE %2 ORDER BY m.created DESC, m.id DESC LIMIT ? OFFSET ?")
                                .arg(momentColumns(), where.sql),
                            values);
    QJsonArray list;
    while (q.next())
        list.append(momentJson(c.db, q, viewer));
    // Ceiling division. Example: 21 moments give 3 pages, none gives 0, and a page past the end
    // returns an empty list.
    const qint64 countPage = (total + pageSize - 1) / pageSize;
    return ok(list, {{"page", QJsonObject{{"currentPage", pageNumber}, {"countPage", countPage}, {"count", total}}}});
}

// The author placeholder is put first in both the SQL and the values, because placeholders bind in
// order. Example: [v,v,v,v,v] becomes [author,v,v,v,v,v].
SqlCondition byAuthor(SqlCondition where, qint64 author)
{
    where.sql = QStringLiteral("m.uid = ? AND ") + where.sql;
    where.values.prepend(author);
    return where;
}

HttpResponse timeline(ServerContext &c, HttpRequest &request)
{
    // The viewer's own moments plus friends' moments they may see, minus authors they set a type 1
    // rule against.
    return page(c, request.userId, visibleToCondition(request.userId, true), pageOf(request, 0));
}

HttpResponse mine(ServerContext &c, HttpRequest &request)
{
    // Every one of the viewer's own moments matches the m.uid = ? branch, so this list includes
    // OnlyMe posts.
    return page(c, request.userId, byAuthor(visibleToCondition(request.userId, false), request.userId), pageOf(request, 0));
}

HttpResponse other(ServerContext &c, HttpRequest &request)
{
    const qint64 author = pathId(request, 0, "uid");
    // The author is path parameter 0 and the page is parameter 1. An unknown uid simply gives an
    // empty page.
    return page(c, request.userId, byAuthor(visibleToCondition(request.userId, false), author), pageOf(request, 1));
}

HttpResponse gallery(ServerContext &c, HttpRequest &request)
{
    const qint64 author = pathId(request, 0, "uid");
    SqlCondition where = byAuthor(visibleToCondition(request.userId, false), author);
    where.values << galleryCount;
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT %1 FROM moments m WHERE m.type IN (0, 4) AND %2 ORDER BY m.created DESC, m.id DESC LIMIT ?")
                                .arg(momentColumns(), where.sql),
                            where.values);
    QJsonArray list;
    while (q.next()) {
        QJsonObject moment = momentJson(c.db, q, request.userId);
        // Comments are still queried by momentJson and then dropped from each gallery item.
        moment.remove("commentList");
        list.append(moment);
    }
    return ok(list);
}

// A moment the viewer may not see answers the same as one that does not exist.
HttpResponse one(ServerContext &c, HttpRequest &request)
{
    const auto moment = findMoment(c.db, pathId(request, 0, "id"));
    // Answering notFound for moments the viewer cannot see avoids revealing that they exist.
    if (!moment || !canSeeMoment(c.db, request.userId, *moment))
        return fail(code::notFound, QStringLiteral("动态不存在"));
    // Selected again with momentColumns, because momentJson needs a query row in that column
    // order.
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT %1 FROM moments m WHERE m.id = ?").arg(momentColumns()), {moment->id});
    q.next();
    return ok(momentJson(c.db, q, request.userId));
}

HttpResponse remove(ServerContext &c, HttpRequest &request)
{
    Outbox outbox;
    // The transaction opens before the lookup, so the check, the audience and the deletes all work
    // on one state.
    Transaction tx(c.db);
    const auto moment = findMoment(c.db, pathId(request, 0, "id"));
    if (!moment || !canSeeMoment(c.db, request.userId, *moment))
        return fail(code::notFound, QStringLiteral("动态不存在"));
    // Because the author always passes canSeeMoment, only another person who can see the moment
    // reaches this refusal.
    if (moment->uid != request.userId)
        return fail(code::forbidden, QStringLiteral("只能删除自己的动态"));
    // The audience is computed before moment_visible_users is cleared, because visibility 2 and 3
    // depend on those rows.
    for (qint64 uid : momentAudience(c.db, *moment))
        outbox.add(uid, momentRecord(c, actions::MomentDeleted, *moment, uid));
    // Comments and chosen rows are deleted before the moment row itself.
    c.db.exec(QStringLiteral("DELETE FROM moment_comments WHERE moment_id = ?"), {moment->id});
    c.db.exec(QStringLiteral("DELETE FROM moment_visible_users WHERE moment_id = ?"), {moment->id});
    c.db.exec(QStringLiteral("DELETE FROM moments WHERE id = ?"), {moment->id});
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
    return ok();
}

// type 0: the person may not see the user's moments; type 1: the user does not see the person's.
std::pair<qint64, int> ruleTarget(ServerContext &c, HttpRequest &request)
{
    // uid comes from path parameter 0 and type from parameter 1. Rows always record the caller as
    // uid and the other person as target_id.
    const qint64 target = pathId(request, 0, "uid");
    bool numeric = false;
    const int type = request.pathParams.value(1).toInt(&numeric);
    if (!numeric || (type != 0 && type != 1))
        badInput(QStringLiteral("参数 type 格式错误"));
    // A rule about oneself gets the same notFound answer as an unknown user.
    if (target == request.userId || !userExists(c.db, target))
        notFound(QStringLiteral("用户不存在"));
    return {target, type};
}

HttpResponse ruleOn(ServerContext &c, HttpRequest &request)
{
    const auto [target, type] = ruleTarget(c, request);
    // OR IGNORE turns a conflicting insert into a no-op, so repeating the request still answers
    // ok.
    c.db.exec(QStringLiteral("INSERT OR IGNORE INTO moment_rules (uid, target_id, type) VALUES (?, ?, ?)"), {request.userId, target, type});
    return ok();
}

HttpResponse ruleOff(ServerContext &c, HttpRequest &request)
{
    const auto [target, type] = ruleTarget(c, request);
    // Removing a rule that does not exist also answers ok.
    c.db.exec(QStringLiteral("DELETE FROM moment_rules WHERE uid = ? AND target_id = ? AND type = ?"), {request.userId, target, type});
    return ok();
}

} // namespace

void registerMomentApi(Router &router, ServerContext &c)
{
    // Every route needs a signed-in user. Rules are set with POST and cleared with DELETE on the
    // same path.
    router.add("POST", "/moment", Access::User, withContext(c, post));
    router.add("GET", "/moment/timeline/{page}", Access::User, withContext(c, timeline));
    router.add("GET", "/moment/list/me/{page}", Access::User, withContext(c, mine));
    router.add("GET", "/moment/list/other/{uid}/{page}", Access::User, withContext(c, other));
    router.add("GET", "/moment/gallery/{uid}", Access::User, withContext(c, gallery));
    router.add("GET", "/moment/{id}", Access::User, withContext(c, one));
    router.add("DELETE", "/moment/{id}", Access::User, withContext(c, remove));
    router.add("POST", "/moment/rule/{uid}/{type}", Access::User, withContext(c, ruleOn));
    router.add("DELETE", "/moment/rule/{uid}/{type}", Access::User, withContext(c, ruleOff));
}

} // namespace ovix
