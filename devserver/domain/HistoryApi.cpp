// Server-side history ("漫游记录"): one-to-one and group messages, newest first, 20 per page,
// older pages by `fromId`. Burned messages are not kept.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/MessageService.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <limits>

namespace ovix {

namespace {

// Page length is fixed; clients cannot choose it, and every response reports it back as page.size.
constexpr int pageSize = 20;
// Shown as the content of any recalled message, so history never returns the original text once it
// has been recalled.
const QString recalledText = QStringLiteral("撤回了一条消息");

// Column indexes follow the SELECT in page. For group rows the target column holds the group id
// and becomes the sender, the viewer becomes the receiver, and extra carries the stored sender id.
// One-to-one rows keep sender and target as stored.
PushRecord rowRecord(const QSqlQuery &q, bool group, qint64 viewer)
{
    // columns: id, sender, target, action, content, title, format, extra, created, revoked
    PushRecord r;
    r.id = q.value(0).toLongLong();
    r.action = q.value(3).toString();
    r.content = q.value(4).toString();
    r.title = q.value(5).toString();
    r.format = q.value(6).toString();
    r.timestamp = q.value(8).toLongLong();
    if (group) {
        r.sender = q.value(2).toString();
        r.receiver = QString::number(viewer);
        r.extra = q.value(7).toString();
    } else {
        r.sender = q.value(1).toString();
        r.receiver = q.value(2).toString();
    }
    // A recalled row keeps its id and timestamp. Its action becomes the matching recall code and
    // its content the fixed text, with the text format.
    if (q.value(9).toInt() != 0) {
        r.action = group ? actions::GroupRecalled : actions::ChatRecalled;
        r.content = recalledText;
        r.format = QString::number(formats::Text);
    }
    return r;
}

HttpResponse page(Database &db, const QString &where, QVariantList values, std::optional<qint64> fromId, bool group,
                  qint64 viewer)
{
    // These two values bind the trailing id and LIMIT placeholders, after the caller's own values.
    // Without fromId the bound is the largest qint64, so the first page starts at the newest
    // message. Passing the smallest id of a page fetches the next older twenty, because the filter
    // is id < fromId.
    values << fromId.value_or(std::numeric_limits<qint64>::max()) << pageSize;
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, sender, target, action, content, title, format, extra, created, revoked "
                                         "FROM messages WHERE ") +
                              where + QStringLiteral(" AND id < ? ORDER BY id DESC LIMIT ?"),
                          values);
    QJsonArray list;
    while (q.next())
        list.append(recordJson(rowRecord(q, group, viewer)));
    // page.count drops below 20 only on the last page, so a client can stop asking when it sees a
    // smaller count.
    return ok(list, {{"page", QJsonObject{{"count", list.size()}, {"size", pageSize}}}});
}

HttpResponse p2p(ServerContext &c, HttpRequest &request)
{
    // Expired burn messages are deleted first so they cannot appear in this page.
    c.messages.purgeBurned();
    const qint64 me = request.userId;
    const qint64 peer = queryId(request, "id");
    // The conversation is matched in both directions. The four values fill the placeholders in
    // order: me to peer, then peer to me.
    return page(c.db, QStringLiteral("kind = 0 AND ((sender = ? AND target = ?) OR (sender = ? AND target = ?))"),
                {me, peer, peer, me}, optionalQueryId(request, "fromId"), false, me);
}

HttpResponse group(ServerContext &c, HttpRequest &request)
{
    const qint64 groupId = queryId(request, "id");
    // Membership is checked before anything else, so a non-member gets forbidden without
    // triggering a purge.
    if (!isGroupMember(c.db, groupId, request.userId))
        return fail(code::forbidden, QStringLiteral("您不在该群中"));
    c.messages.purgeBurned();
    return page(c.db, QStringLiteral("kind = 3 AND target = ?"), {groupId}, optionalQueryId(request, "fromId"), true,
                request.userId);
}

} // namespace

void registerHistoryApi(Router &router, ServerContext &c)
{
    router.add("GET", "/message/lookup/p2p", Access::User, withContext(c, p2p));
    router.add("GET", "/message/lookup/group", Access::User, withContext(c, group));
}

} // namespace ovix
