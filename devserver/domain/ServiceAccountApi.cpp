// Service accounts: the directory search, profiles, menus, following and unfollowing. Profiles and
// menus are public to every signed-in user; a follow is the user's own. A new follower gets the
// account's newest articles as a pushed article list (action 200, format 7), stored in one
// transaction with the follow and pushed after commit.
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

namespace ovix {

namespace {

// The cap is applied to the name query text.
constexpr int maxSearchText = 64;
constexpr int maxPageSize = 100;
// The pushed list has at most four entries.
constexpr int articlesPushed = 4;   // a banner and three items

// Path numbers where 0 has a meaning (page 0, size 0 = everything).
int pathNumber(const HttpRequest &request, int index, const QString &name, int max)
{
    bool numeric = false;
    // A missing parameter reads as an empty string, which fails toInt and is rejected like any
    // non-number.
    const int n = request.pathParams.value(index).toInt(&numeric);
    if (!numeric || n < 0 || n > max)
        badInput(QStringLiteral("参数 %1 格式错误").arg(name));
    return n;
}

// This returns a flat list with both levels together, where top-level entries have parentId 0. The
// order is sort, then id, so siblings keep the order they were sent in.
QJsonArray menuList(Database &db, qint64 serverId)
{
    QJsonArray menus;
    QSqlQuery m = db.exec(QStringLiteral(
                              "SELECT id, parent_id, name, type, code, content, sort FROM micro_menus WHERE server_id = ? ORDER BY sort, id"),
                          {serverId});
    while (m.next())
        menus.append(QJsonObject{{"id", m.value(0).toLongLong()}, {"serverId", serverId},
                                 {"parentId", m.value(1).toLongLong()}, {"name", m.value(2).toString()},
                                 {"type", m.value(3).toInt()}, {"code", m.value(4).toString()},
                                 {"content", m.value(5).toString()}, {"sort", m.value(6).toInt()}});
    return menus;
}

// accountJson reads these columns by position, so the order here must match its indices 0 to 6.
const QString accountColumns = QStringLiteral("id, account, name, description, greet, webhook, website");

QJsonObject accountJson(ServerContext &c, const QSqlQuery &s, bool withMenus)
{
    const qint64 id = s.value(0).toLongLong();
    QJsonObject account{{"id", id}, {"account", s.value(1).toString()}, {"name", s.value(2).toString()},
                        {"description", s.value(3).toString()}, {"greet", s.value(4).toString()},
                        {"webhook", absoluteUrl(s.value(5).toString(), c.config.publicBase)},
                        {"website", s.value(6).toString()}};
    if (withMenus)
        account.insert("menuList", menuList(c.db, id));
    return account;
}

qint64 knownAccount(ServerContext &c, HttpRequest &request, int index)
{
    const qint64 id = pathId(request, index, "id");
    if (!c.db.scalar(QStringLiteral("SELECT 1 FROM micro_servers WHERE id = ?"), {id}).isValid())
        notFound(QStringLiteral("服务号不存在"));
    return id;
}

bool follows(ServerContext &c, qint64 uid, qint64 serverId)
{
    return c.db.scalar(QStringLiteral("SELECT 1 FROM micro_subscriptions WHERE uid = ? AND server_id = ?"), {uid, serverId})
        .isValid();
}

// The search text is matched literally inside name or handle: % and _ typed by the user are no patterns.
QString likePattern(const QString &text)
{
    QString escaped = text;
    // Backslashes are escaped first. Otherwise the backslashes added for % and _ would be doubled.
    // "5%_a" becomes "%5\%\_a%".
    escaped.replace('\\', QStringLiteral("\\\\")).replace('%', QStringLiteral("\\%")).replace('_', QStringLiteral("\\_"));
    return '%' + escaped + '%';
}

HttpResponse search(ServerContext &c, HttpRequest &request)
{
    // Pages count from 0. With size 0 the page is ignored and all matches are returned.
    const int page = pathNumber(request, 0, QStringLiteral("page"), 1'000'000);
    const int size = pathNumber(request, 1, QStringLiteral("size"), maxPageSize);
    // Without a name query the pattern is "%%", which lists every account.
    const QString name = request.hasQuery("name") ? queryString(request, "name", maxSearchText).trimmed() : QString();
    QString sql = QStringLiteral("SELECT %1 FROM micro_servers WHERE name LIKE ? ESCAPE '\\' OR account LIKE ? ESCAPE '\\' ORDER BY id")
                      .arg(accountColumns);
    QVariantList args{likePattern(name), likePattern(name)};
    if (size > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        // OFFSET is page times size, so page 2 with size 20 starts at row 40.
        args << size << qint64(page) * size;
    }
    QJsonArray found;
    QSqlQuery s = c.db.exec(sql, args);
    while (s.next())
        found.append(accountJson(c, s, false));
    return ok(found);
}

HttpResponse detail(ServerContext &c, HttpRequest &request)
{
    const qint64 id = knownAccount(c, request, 0);
    QSqlQuery s = c.db.exec(QStringLiteral("SELECT %1 FROM micro_servers WHERE id = ?").arg(accountColumns), {id});
    // The row exists because knownAccount has just checked the id, so the result of next() is not
    // tested.
    s.next();
    return ok(accountJson(c, s, true));
}

HttpResponse menus(ServerContext &c, HttpRequest &request)
{
    return ok(menuList(c.db, knownAccount(c, request, 0)));
}

// The newest articles as one article-list message: the first is the banner, the rest the items.
std::optional<PushRecord> articleList(ServerContext &c, qint64 serverId, qint64 uid)
{
    // The newest articles come first, by descending id, up to articlesPushed of them.
    QSqlQuery a = c.db.exec(QStringLiteral("SELECT title, image, url FROM micro_articles WHERE server_id = ? ORDER BY id DESC LIMIT ?"),
                            {serverId, articlesPushed});
    QJsonArray entries;
    while (a.next())
        entries.append(QJsonObject{{"title", a.value(0).toString()},
                                   {"image", absoluteUrl(a.value(1).toString(), c.config.publicBase)},
                                   {"url", absoluteUrl(a.value(2).toString(), c.config.publicBase)}});
    // An account with no articles pushes nothing to a new follower.
    if (entries.isEmpty())
        return std::nullopt;
    // The newest article becomes the banner and the rest become items. Four rows give a banner and
    // three items, while one row gives a banner and an empty items array.
    const QJsonObject banner = entries.takeAt(0).toObject();
    const QJsonObject content{{"banner", banner}, {"items", entries}};
    return PushRecord{c.ids.next(), actions::ServiceAccountMessage,
                      QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)),
                      QString::number(serverId), QString::number(uid), QString(), QStringLiteral("{}"),
                      QString::number(formats::Article), nowMs()};
}

HttpResponse subscribe(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const qint64 id = knownAccount(c, request, 0);
    Outbox outbox;
    Transaction tx(c.db);
    // Following again is a no-op that still returns ok. The outbox then stays empty, but it is
    // still stored and pushed.
    if (!follows(c, me, id)) {
        c.db.exec(QStringLiteral("INSERT INTO micro_subscriptions (uid, server_id) VALUES (?, ?)"), {me, id});
        if (const auto articles = articleList(c, id, me))
            outbox.add(me, *articles);
    }
    // The record is stored in the same transaction as the follow, and it is pushed only once both
    // are committed.
    c.delivery.store(outbox);
    tx.commit();
    c.delivery.push(outbox);
    return ok();
}

HttpResponse unsubscribe(ServerContext &c, HttpRequest &request)
{
    const qint64 me = request.userId;
    const qint64 id = knownAccount(c, request, 0);
    Transaction tx(c.db);
    if (!follows(c, me, id))
        return fail(code::notFound, QStringLiteral("尚未关注该服务号"));
    c.db.exec(QStringLiteral("DELETE FROM micro_subscriptions WHERE uid = ? AND server_id = ?"), {me, id});
    // The user's mute entry of type 4 for this account is removed along with the follow.
    c.db.exec(QStringLiteral("DELETE FROM silent_notifications WHERE uid = ? AND target_id = ? AND type = 4"), {me, id});
    tx.commit();
    return ok();
}

} // namespace

void registerServiceAccountApi(Router &router, ServerContext &c)
{
    router.add("GET", "/micro/server/search/{page}/{size}", Access::User, withContext(c, search));
    router.add("GET", "/micro/server/menu/list/{id}", Access::User, withContext(c, menus));
    router.add("GET", "/micro/server/{id}", Access::User, withContext(c, detail));
    router.add("POST", "/micro/server/subscribe/{id}", Access::User, withContext(c, subscribe));
    router.add("DELETE", "/micro/server/subscribe/{id}", Access::User, withContext(c, unsubscribe));
}

} // namespace ovix
