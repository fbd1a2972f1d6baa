// Sticker packs: the shop's list, subscribing to a pack, and a pack's stickers. Packs on sale (state 0) are
// open to everybody logged in; a pack taken off sale stays readable for those who already have it.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Router.h"
#include "store/Database.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ovix {

namespace {

// Packs per mall page: page n starts after n*20 packs in id order, so page 3 skips 60 packs and
// lists the next 20.
constexpr int pageSize = 20;
// The emoticons.state value that marks a pack as on sale; every other state counts as off sale
// here.
constexpr int onSale = 0;

struct PackState {
    bool exists = false;
    bool forSale = false;
    bool subscribed = false;
};

// One query answers all three flags. The LEFT JOIN keeps the pack's row even without a
// subscription, leaving s.uid null. A pack id with no row at all gives the default all-false
// state.
PackState packState(Database &db, qint64 packId, qint64 uid)
{
    QSqlQuery q = db.exec(QStringLiteral(R"(SELECT e.state, s.uid FROM emoticons e
        LEFT JOIN emoticon_subscriptions s ON s.emoticon_id = e.id AND s.uid = ? WHERE e.id = ?)"),
                          {uid, packId});
    if (!q.next())
        return {};
    return {true, q.value(0).toInt() == onSale, !q.value(1).isNull()};
}

HttpResponse noSuchPack()
{
    return fail(code::notFound, QStringLiteral("表情包不存在"));
}

HttpResponse mall(ServerContext &c, HttpRequest &request)
{
    bool isNumber = false;
    const qint64 page = request.pathParams.value(0).toLongLong(&isNumber);
    // badInput throws, so nothing below runs for a non-number, a negative page or one past a
    // million; the bound also keeps page * pageSize small.
    if (!isNumber || page < 0 || page > 1000000)
        badInput(QStringLiteral("页码不合法"));
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT id, name, description, type, state FROM emoticons WHERE state = ? "
                                           "ORDER BY id LIMIT ? OFFSET ?"),
                            {onSale, pageSize, page * pageSize});
    QJsonArray packs;
    while (q.next())
        packs.append(QJsonObject{{"id", q.value(0).toLongLong()}, {"name", q.value(1).toString()},
                                 {"description", q.value(2).toString()}, {"type", q.value(3).toInt()},
                                 {"state", q.value(4).toInt()}});
    // The total counts every on-sale pack, not only this page, so the client can work out how many
    // pages there are.
    const qint64 total = c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM emoticons WHERE state = ?"), {onSale}).toLongLong();
    return ok(packs, {{"page", QJsonObject{{"page", page}, {"size", pageSize}, {"count", packs.size()}, {"total", total}}}});
}

HttpResponse subscribe(ServerContext &c, HttpRequest &request)
{
    const qint64 packId = pathId(request, 0, "id");
    const PackState pack = packState(c.db, packId, request.userId);
    // An off-sale pack answers not found unless this user already subscribes to it, the same rule
    // that items applies.
    if (!pack.exists || (!pack.forSale && !pack.subscribed))
        return noSuchPack();
    c.db.exec(QStringLiteral("INSERT OR IGNORE INTO emoticon_subscriptions (uid, emoticon_id) VALUES (?, ?)"),
              {request.userId, packId});
    return ok();
}

HttpResponse items(ServerContext &c, HttpRequest &request)
{
    const qint64 packId = pathId(request, 0, "id");
    const PackState pack = packState(c.db, packId, request.userId);
    // Same visibility rule as subscribe, so a subscriber keeps reading the stickers after the pack
    // leaves sale.
    if (!pack.exists || (!pack.forSale && !pack.subscribed))
        return noSuchPack();
    QSqlQuery q = c.db.exec(QStringLiteral("SELECT id, name, type FROM emoticon_items WHERE emoticon_id = ? ORDER BY id"),
                            {packId});
    QJsonArray list;
    while (q.next())
        list.append(QJsonObject{{"id", q.value(0).toLongLong()}, {"emoticonId", packId},
                                {"name", q.value(1).toString()}, {"type", q.value(2).toInt()}});
    return ok(list);
}

} // namespace

// All three routes need a logged-in user; the {page} and {id} segments arrive as pathParams[0],
// which mall and pathId read.
void registerStickerApi(Router &router, ServerContext &c)
{
    router.add("GET", "/emoticon/mall/list/{page}", Access::User, withContext(c, mall));
    router.add("POST", "/emoticon/{id}", Access::User, withContext(c, subscribe));
    router.add("GET", "/emoticon/item/list/{id}", Access::User, withContext(c, items));
}

} // namespace ovix
