// Favorites: copies of chat messages a user keeps on the server. A favorite belongs to the one who
// kept it; to anybody else it does not exist (404), so ids tell nothing about other people's notes.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Ids.h"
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

constexpr int maxContent = 65536;
constexpr int maxExtra = 1024;
constexpr int maxPageSize = 200;

// Every format but text carries its fields as a JSON object; anything else could not be shown
// again, so it is refused instead of stored.
void checkContent(int format, const QString &content)
{
    if (format == formats::Text) {
        if (content.trimmed().isEmpty())
            badInput(QStringLiteral("收藏内容不能为空"));
        return;
    }
    if (!QJsonDocument::fromJson(content.toUtf8()).isObject())
        badInput(QStringLiteral("收藏内容格式错误"));
}

int formatField(const JsonBody &body)
{
    const qint64 format = body.optionalInteger("format", -1);
    if (format < 0 || format > formats::Highest)
        badInput(QStringLiteral("参数 format 格式错误"));
    return static_cast<int>(format);
}

// A query number that may be 0 (page, format); absent answers the fallback.
int queryNumber(const HttpRequest &request, const QString &key, int fallback, int max)
{
    if (!request.hasQuery(key) || request.queryValue(key).isEmpty())
        return fallback;
    bool numeric = false;
    const int n = request.queryValue(key).toInt(&numeric);
    if (!numeric || n < 0 || n > max)
        badInput(QStringLiteral("参数 %1 格式错误").arg(key));
    return n;
}

QJsonObject noteJson(const QSqlQuery &q)
{
    return QJsonObject{{"id", q.value(0).toLongLong()}, {"format", q.value(1).toInt()},
                       {"content", q.value(2).toString()}, {"extra", q.value(3).toString()},
                       {"timestamp", q.value(4).toLongLong()}};
}

HttpResponse copy(ServerContext &c, HttpRequest &request)
{
    const JsonBody body(request);
    const int format = formatField(body);
    const QString content = body.string("content", maxContent);
    const QString extra = body.jsonText("extra", QStringLiteral("{}"));
    if (extra.size() > maxExtra || !QJsonDocument::fromJson(extra.toUtf8()).isObject())
        badInput(QStringLiteral("参数 extra 格式错误"));
    checkContent(format, content);
    const qint64 now = nowMs();
    QSqlQuery q = c.db.exec(QStringLiteral("INSERT INTO notes (uid, format, content, extra, created) VALUES (?, ?, ?, ?, ?)"),
                            {request.userId, format, content, extra, now});
    return ok(QJsonObject{{"id", q.lastInsertId().toLongLong()}, {"format", format}, {"content", content},
                          {"extra", extra}, {"timestamp", now}});
}

// Newest first. Without `size` everything comes at once (what the favorites page loads); with it,
// `page` counts from 0. `format` keeps one kind.
HttpResponse list(ServerContext &c, HttpRequest &request)
{
    const int format = queryNumber(request, QStringLiteral("format"), -1, formats::Highest);
    const int size = queryNumber(request, QStringLiteral("size"), 0, maxPageSize);
    const int page = queryNumber(request, QStringLiteral("page"), 0, 1'000'000);
    QString sql = QStringLiteral("SELECT id, format, content, extra, created FROM notes WHERE uid = ?");
    QVariantList args{request.userId};
    if (format >= 0) {
        sql += QStringLiteral(" AND format = ?");
        args << format;
    }
    sql += QStringLiteral(" ORDER BY id DESC");
    if (size > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        args << size << qint64(page) * size;
    }
    QJsonArray notes;
    QSqlQuery q = c.db.exec(sql, args);
    while (q.next())
        notes.append(noteJson(q));
    return ok(notes);
}

HttpResponse remove(ServerContext &c, HttpRequest &request)
{
    const qint64 id = pathId(request, 0, "id");
    QSqlQuery q = c.db.exec(QStringLiteral("DELETE FROM notes WHERE id = ? AND uid = ?"), {id, request.userId});
    if (q.numRowsAffected() < 1)
        return fail(code::notFound, QStringLiteral("收藏不存在"));
    return ok();
}

} // namespace

void registerFavoriteApi(Router &router, ServerContext &c)
{
    router.add("POST", "/note/copy", Access::User, withContext(c, copy));
    router.add("GET", "/note/list", Access::User, withContext(c, list));
    router.add("DELETE", "/note/{id}", Access::User, withContext(c, remove));
}

} // namespace ovix
