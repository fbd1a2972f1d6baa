// Message endpoints: send, group send, forward, revoke, typing, read reports, the offline list
// and its acknowledgements.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/MessageService.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace ovix {

namespace {

// 64 KiB cap on a message's content, enforced by JsonBody::string in draftOf.
constexpr int maxContent = 64 * 1024;
// Cap on receivers in one forward, which runs as a single transaction.
constexpr int maxTargets = 100;
// Read reports per request, all members of a group report together.
constexpr qsizetype maxReadIds = 1000;

// badInput rejects the request once count passes 1000. readGroup passes a running total, so the
// cap covers all members together.
void checkReadCount(qsizetype count)
{
    if (count > maxReadIds)
        badInput(QStringLiteral("一次最多报告 %1 条已读消息").arg(maxReadIds));
}

// An absent format means 0. Values from 0 to 999 are accepted and stored as decimal text.
QString formatOf(const JsonBody &body)
{
    const qint64 format = body.optionalInteger("format", 0);
    if (format < 0 || format > 999)
        badInput(QStringLiteral("参数 format 缺失或格式错误"));
    return QString::number(format);
}

// 0 means no burn-after-reading; a negative age is rejected.
qint64 ageOf(const JsonBody &body)
{
    const qint64 age = body.optionalInteger("age", 0);
    if (age < 0)
        badInput(QStringLiteral("参数 age 缺失或格式错误"));
    return age;
}

// Empty content is refused after the length check. title stays raw JSON text here and is parsed
// later by titleWith.
Draft draftOf(const JsonBody &body)
{
    Draft draft;
    draft.content = body.string("content", maxContent);
    if (draft.content.isEmpty())
        badInput(QStringLiteral("消息内容不能为空"));
    draft.format = formatOf(body);
    draft.title = body.jsonText("title");
    draft.age = ageOf(body);
    return draft;
}

// Each element is wrapped as {"id": value} so JsonBody::id applies the same checks as to an id
// field. One bad element fails the whole request.
QList<qint64> idList(const QJsonArray &array)
{
    QList<qint64> ids;
    for (const QJsonValue &value : array) {
        const JsonBody holder(QJsonObject{{"id", value}});
        ids << holder.id("id");
    }
    return ids;
}

HttpResponse send(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const Sent sent = c.messages.sendToUser(request.userId, body.id("uid"), draftOf(body));
    return ok(sent.id, {{"timestamp", sent.timestamp}});
}

HttpResponse sendGroup(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const Sent sent = c.messages.sendToGroup(request.userId, body.id("groupId"), draftOf(body));
    return ok(sent.id, {{"timestamp", sent.timestamp}});
}

HttpResponse forward(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    Draft draft = draftOf(body);
    const QJsonArray receivers = body.array("receiver");
    if (receivers.isEmpty() || receivers.size() > maxTargets)
        badInput(QStringLiteral("参数 receiver 缺失或格式错误"));
    QList<ForwardTarget> targets;
    for (const QJsonValue &value : receivers) {
        if (!value.isObject())
            badInput(QStringLiteral("参数 receiver 缺失或格式错误"));
        const JsonBody entry(value.toObject());
        // action defaults to a one-to-one message. Each target carries its own burn age, which
        // replaces the draft's.
        ForwardTarget target{entry.optionalString("action", actions::ChatMessage, 4), entry.id("id"), ageOf(entry)};
        if (target.action != actions::ChatMessage && target.action != actions::GroupMessage)
            badInput(QStringLiteral("参数 receiver.action 只能是 0 或 3"));
        targets << target;
    }
    // Forwarded copies drop the client's title, so they carry only keys the service adds, such as
    // name and age.
    draft.title.clear();
    QJsonArray answer;
    for (const Forwarded &f : c.messages.forward(request.userId, draft, targets))
        answer.append(QJsonObject{{"id", f.target.id}, {"action", f.target.action}, {"mid", f.sent.id},
                                  {"timestamp", f.sent.timestamp}});
    return ok(answer);
}

HttpResponse revoke(ServerContext &c, HttpRequest &request)
{
    const QString action = queryString(request, "action", 4);
    c.messages.revoke(request.userId, pathId(request, 0, "id"), action);
    return ok();
}

HttpResponse typing(ServerContext &c, HttpRequest &request)
{
    c.messages.typing(request.userId, queryId(request, "uid"));
    return ok();
}

HttpResponse read(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const QJsonArray ids = body.array("idList");
    checkReadCount(ids.size());
    return ok(c.messages.reportRead(request.userId, body.id("uid"), idList(ids)));
}

HttpResponse readGroup(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const QJsonObject content = body.subObject("content");
    QHash<qint64, QList<qint64>> byMember;
    qsizetype total = 0;
    // Keys are member ids as text; a key that parseId rejects, or a value that is not an array,
    // fails the request.
    for (auto it = content.begin(); it != content.end(); ++it) {
        const auto member = parseId(it.key());
        if (!member || !it.value().isArray())
            badInput(QStringLiteral("参数 content 缺失或格式错误"));
        const QJsonArray ids = it.value().toArray();
        total += ids.size();
        // The running total is checked after each member, so ten members with 101 ids each fail at
        // the tenth.
        checkReadCount(total);
        byMember.insert(*member, idList(ids));
    }
    return ok(c.messages.reportGroupRead(request.userId, body.id("groupId"), byMember));
}

HttpResponse offline(ServerContext &c, HttpRequest &request)
{
    return ok(c.delivery.offlineList(request.userId));
}

HttpResponse receive(ServerContext &c, HttpRequest &request)
{
    std::optional<QString> action;
    // An empty action is treated like an absent one, so acknowledge receives no action filter.
    if (request.hasQuery("action") && !request.queryValue("action").isEmpty())
        action = queryString(request, "action", 4);
    return ok(c.delivery.acknowledge(request.userId, pathId(request, 0, "id"), action));
}

HttpResponse receiveAll(ServerContext &c, HttpRequest &request)
{
    return ok(c.delivery.acknowledgeAll(request.userId));
}

} // namespace

void registerMessageApi(Router &router, ServerContext &c)
{
    router.add("POST", "/message", Access::User, withContext(c, send));
    router.add("POST", "/message/group", Access::User, withContext(c, sendGroup));
    router.add("POST", "/message/forward", Access::User, withContext(c, forward));
    router.add("DELETE", "/message/revoke/{id}", Access::User, withContext(c, revoke));
    router.add("POST", "/message/typing", Access::User, withContext(c, typing));
    router.add("POST", "/message/read", Access::User, withContext(c, read));
    router.add("POST", "/message/read/group", Access::User, withContext(c, readGroup));
    router.add("GET", "/message/lookup/offline", Access::User, withContext(c, offline));
    router.add("POST", "/message/receive/all", Access::User, withContext(c, receiveAll));
    router.add("POST", "/message/receive/{id}", Access::User, withContext(c, receive));
}

} // namespace ovix
