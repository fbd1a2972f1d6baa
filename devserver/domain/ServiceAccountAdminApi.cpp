// The operator's upkeep of a service account. Its followers hear of each change as a record, stored with
// the change and pushed after commit, and reload the account's profile and menus:
//   202 profile (name, handle, description, greeting, website)   203 menus replaced   204 web hook changed
#include "domain/AdminAccess.h"
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QJsonArray>
#include <QUrl>

namespace ovix {

namespace {

// This is the length cap for profile fields and for menu content.
constexpr int maxText = 500;
constexpr int maxMenus = 5;       // top-level entries
constexpr int maxSubMenus = 5;    // entries under one top-level entry

qint64 knownAccount(ServerContext &c, const HttpRequest &request)
{
    // The id comes from the first path parameter. An unknown account ends the request with
    // notFound before any change is made.
    const qint64 id = pathId(request, 0, "id");
    if (!c.db.scalar(QStringLiteral("SELECT 1 FROM micro_servers WHERE id = ?"), {id}).isValid())
        notFound(QStringLiteral("服务号不存在"));
    return id;
}

// The caller must already have opened tx and made its change, and this function commits it. It
// writes one record per follower, with empty content, the account id as sender and the follower as
// receiver. The records are stored inside the transaction and pushed only after commit, so
// followers never hear of a change that was rolled back.
void tellFollowers(ServerContext &c, Transaction &tx, qint64 serverId, const QString &action)
{
    Outbox outbox;
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT uid FROM micro_subscriptions WHERE server_id = ?"), {serverId});
    while (q.next()) {
        const qint64 uid = q.value(0).toLongLong();
        outbox.add(uid, PushRecord{c.ids.next(), action, QString(), QString::number(serverId), QString::number(uid),
                                   QString(), QString(), QString::number(formats::Text), nowMs()});
    }
    // The follower query is finished before the store and commit that follow.
    q.finish();
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
}

HttpResponse changeProfile(ServerContext &c, HttpRequest &request)
{
    requireAdmin(c.config, request);
    const qint64 id = knownAccount(c, request);
    const JsonBody body(request);
    Transaction tx(c.db);
    // Column names come only from this fixed list, so the %1 in the UPDATE never holds client
    // text.
    for (const QString column : {QStringLiteral("name"), QStringLiteral("account"), QStringLiteral("description"),
                                 QStringLiteral("greet"), QStringLiteral("website")}) {
        if (!body.has(column))
            continue;
        const QString value = body.string(column, maxText).trimmed();
        // Absent keys are left unchanged. Name and handle may not be blank, while the other three
        // can be cleared with an empty string. Followers are told even when the body sets nothing.
        if (value.isEmpty() && (column == QLatin1String("name") || column == QLatin1String("account")))
            badInput(QStringLiteral("参数 %1 不能为空").arg(column));
        c.db.exec(QStringLiteral("UPDATE micro_servers SET %1 = ? WHERE id = ?").arg(column), {value, id});
    }
    tellFollowers(c, tx, id, actions::ServiceAccountProfileChanged);
    return ok();
}

void insertMenu(Database &db, qint64 serverId, qint64 parentId, int sort, const QJsonObject &menu)
{
    const JsonBody item(menu);
    // The name is capped at 32 characters, code at 64 and content at maxText, and type defaults to
    // 0. The sort value is the item's index in its array.
    const QString name = item.string(QStringLiteral("name"), 32).trimmed();
    if (name.isEmpty())
        badInput(QStringLiteral("菜单名称不能为空"));
    const qint64 id = db.insert(
        QStringLiteral("INSERT INTO micro_menus (server_id, parent_id, name, type, code, content, sort) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {serverId, parentId, name, item.optionalInteger(QStringLiteral("type"), 0),
         item.optionalString(QStringLiteral("code"), {}, 64), item.optionalString(QStringLiteral("content"), {}, maxText), sort});
    if (!item.has(QStringLiteral("children")))
        return;
    // The item's own row is already inserted at this point. A child that carries children is
    // rejected, which limits menus to two levels, and the open transaction never reaches commit.
    if (parentId != 0)
        badInput(QStringLiteral("菜单最多两层"));
    const QJsonArray children = item.array(QStringLiteral("children"));
    if (children.size() > maxSubMenus)
        badInput(QStringLiteral("子菜单最多 %1 个").arg(maxSubMenus));
    // The new row's id becomes parent_id for each child, and each child's sort restarts at 0.
    for (qsizetype i = 0; i < children.size(); ++i)
        insertMenu(db, serverId, id, int(i), children[i].toObject());
}

HttpResponse replaceMenus(ServerContext &c, HttpRequest &request)
{
    requireAdmin(c.config, request);
    const qint64 id = knownAccount(c, request);
    const QJsonArray menus = JsonBody(request).array(QStringLiteral("menuList"));
    // The top-level count is checked before the transaction opens, so an over-long list changes
    // nothing.
    if (menus.size() > maxMenus)
        badInput(QStringLiteral("菜单最多 %1 个").arg(maxMenus));
    Transaction tx(c.db);
    // Replacing means deleting every menu row of the account and inserting the new tree, all in
    // one transaction.
    c.db.exec(QStringLiteral("DELETE FROM micro_menus WHERE server_id = ?"), {id});
    for (qsizetype i = 0; i < menus.size(); ++i) {
        if (!menus[i].isObject())
            badInput(QStringLiteral("参数 menuList 格式错误"));
        insertMenu(c.db, id, 0, int(i), menus[i].toObject());
    }
    tellFollowers(c, tx, id, actions::ServiceAccountMenusChanged);
    return ok();
}

// A web hook is a path on this server or an http(s) address; pages post the followers' messages to it.
HttpResponse changeWebhook(ServerContext &c, HttpRequest &request)
{
    requireAdmin(c.config, request);
    const qint64 id = knownAccount(c, request);
    const QString webhook = JsonBody(request).string(QStringLiteral("webhook"), 1024).trimmed();
    const QUrl url(webhook, QUrl::StrictMode);
    // "//host/x" is a scheme-relative address, not a server path, so it is excluded. For example,
    // "/hooks/a" passes as a server path.
    const bool serverPath = webhook.startsWith('/') && !webhook.startsWith(QLatin1String("//"));
    const bool web = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
                     !url.host().isEmpty();
    if (!serverPath && !web)
        badInput(QStringLiteral("参数 webhook 须为 http(s) 地址或本服务器路径"));
    Transaction tx(c.db);
    c.db.exec(QStringLiteral("UPDATE micro_servers SET webhook = ? WHERE id = ?"), {webhook, id});
    tellFollowers(c, tx, id, actions::ServiceAccountWebhookChanged);
    return ok();
}

} // namespace

void registerServiceAccountAdminApi(Router &router, ServerContext &c)
{
    // These routes are public to the router. requireAdmin inside each handler does the access
    // check.
    router.add("PATCH", "/admin/micro/server/{id}", Access::Public, withContext(c, changeProfile));
    router.add("PUT", "/admin/micro/server/{id}/menu", Access::Public, withContext(c, replaceMenus));
    router.add("PATCH", "/admin/micro/server/{id}/webhook", Access::Public, withContext(c, changeWebhook));
}

} // namespace ovix
