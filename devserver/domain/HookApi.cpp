// Web hooks the devserver serves for its own demo parties: group robots and the service account.
#include "domain/Apis.h"
#include "domain/AutoReplier.h"
#include "domain/Context.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "store/Database.h"

#include <QJsonObject>

namespace ovix {

namespace {

// Wakes the robot whose uuid is in the path. The caller must name, by messageId, a group message
// they sent themselves in that robot's group. The content from the body is then handed to c.bots.
HttpResponse robotHook(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    QSqlQuery robot = c.db.exec(QStringLiteral("SELECT id, group_id FROM group_robots WHERE uuid = ?"),
                                {request.pathParams.value(0)});
    // An unknown uuid answers not found before the body's messageId is read.
    if (!robot.next())
        return fail(code::notFound, QStringLiteral("机器人不存在"));
    const qint64 groupId = robot.value(1).toLongLong();
    const qint64 messageId = body.id("messageId");
    const QString content = body.optionalString("content", {}, 8192);
    // Only a member's own message in the robot's group can wake it.
    const bool own = c.db.scalar(QStringLiteral("SELECT 1 FROM messages WHERE id = ? AND kind = 3 AND target = ? AND sender = ?"),
                                 {messageId, groupId, request.userId})
                         .isValid();
    if (!own)
        return fail(code::forbidden, QStringLiteral("消息不属于该群"));
    // The robot's row id, not its uuid, identifies it to the bots.
    c.bots.robotMentioned(robot.value(0).toLongLong(), content);
    return ok();
}

// Answers as the service account in the path, and only for a caller subscribed to it. The menu
// action returns a format 6 card titled with the account name and the first 32 characters of
// content, linking to the public base URL.
HttpResponse microHook(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const qint64 serverId = pathId(request, 0, "id");
    const QVariant name = c.db.scalar(QStringLiteral(R"(SELECT m.name FROM micro_servers m
        JOIN micro_subscriptions s ON s.server_id = m.id WHERE m.id = ? AND s.uid = ?)"),
                                      {serverId, request.userId});
    if (!name.isValid())
        return fail(code::forbidden, QStringLiteral("请先关注该服务号"));
    // The action defaults to text and is limited to 16 characters; any value other than menu gets
    // the text reply.
    const QString action = body.optionalString("action", QStringLiteral("text"), 16);
    const QString content = body.optionalString("content", {}, 8192);
    if (action == QLatin1String("menu"))
        return ok(QJsonObject{{"format", 6},
                              {"title", QStringLiteral("%1 · %2").arg(name.toString(), content.left(32))},
                              {"url", c.config.publicBase + QStringLiteral("/")}});
    // The text reply quotes at most 100 characters of the content, with its whitespace collapsed.
    return ok(QJsonObject{{"format", 0},
                          {"content", QStringLiteral("您好，这里是%1。您的留言「%2」已收到，我们会尽快回复。")
                                          .arg(name.toString(), content.simplified().left(100))}});
}

} // namespace

void registerHookApi(Router &router, ServerContext &c)
{
    router.add("POST", "/robot/hook/{uuid}", Access::User, withContext(c, robotHook));
    router.add("POST", "/micro/hook/{id}", Access::User, withContext(c, microHook));
}

} // namespace ovix
