// Object store: upload grants, the signed multipart upload, and stored files.
#include "domain/Apis.h"
#include "domain/Context.h"
#include "domain/Ids.h"
#include "http/Envelope.h"
#include "http/JsonFields.h"
#include "http/Multipart.h"
#include "http/Router.h"
#include "storage/ObjectOwners.h"
#include "storage/ObjectStore.h"
#include "storage/UploadSigner.h"
#include "store/Database.h"

#include <QFile>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QUrl>

namespace ovix {

namespace {

// Grants are valid for 900 seconds; expires is counted in Unix seconds, not milliseconds.
constexpr qint64 grantLifetimeSeconds = 15 * 60;

// Unknown bucket names fail here; the dereference relies on badInput not returning.
BucketRule ruleOrFail(const QString &bucket)
{
    const auto rule = ObjectStore::bucket(bucket);
    if (!rule)
        badInput(QStringLiteral("未知的存储空间"));
    return *rule;
}

// Keys named by the uploader's id are theirs by the key rule; any other key is free until someone
// stores it, and from then on only theirs (seeded objects are nobody's, so they stay as they are).
bool mayReplace(ServerContext &c, const BucketRule &rule, const QString &bucket, const QString &key, qint64 uid)
{
    return rule.keyIsOwnerId || ObjectOwners(c.db, c.objects).mayStore(bucket, key, uid);
}

HttpResponse notYours()
{
    return fail(code::forbidden, QStringLiteral("该文件已由他人上传，不能覆盖"));
}

HttpResponse collision()
{
    // The extra 409 is the HTTP status, alongside the body code.
    return fail(code::conflict, QStringLiteral("文件名与已有文件的路径冲突，请换一个文件名"), 409);
}

HttpResponse sign(ServerContext &c, HttpRequest &request)
{
    // Caps of 64 and 256 characters are handed to queryString.
    const QString bucket = queryString(request, "bucket", 64);
    const QString key = queryString(request, "name", 256);
    const BucketRule rule = ruleOrFail(bucket);
    if (!ObjectStore::isValidKey(key))
        badInput(QStringLiteral("文件名不合法"));
    // In owner-id buckets the key must be the caller's own id: user 42 can only sign key "42".
    if (rule.keyIsOwnerId && key != QString::number(request.userId))
        return fail(code::forbidden, QStringLiteral("只能上传自己的图片"));
    if (!mayReplace(c, rule, bucket, key, request.userId))
        return notYours();
    if (c.objects.collides(bucket, key))
        return collision();
    // Example: nowMs 5,000,000 gives 5,000 seconds, plus 900, so expires is 5,900.
    const qint64 expires = nowMs() / 1000 + grantLifetimeSeconds;
    const QJsonObject parameters{{"bucket", bucket},
                                 {"key", key},
                                 {"expires", QString::number(expires)},
                                 {"uploader", QString::number(request.userId)},
                                 {"signature", c.signer.sign(bucket, key, expires, request.userId)}};
    // host is the upload route; the parameters go back as form fields beside the file part.
    return ok(QJsonObject{{"host", c.config.publicBase + QStringLiteral("/file/upload")}, {"parameters", parameters}});
}

// The route is public: the uploader's identity comes only from the signed uploader field.
HttpResponse upload(ServerContext &c, HttpRequest &request)
{
    const auto parts = parseMultipart(request.header("content-type"), request.body);
    if (!parts)
        badInput(QStringLiteral("上传内容不是有效的表单"));
    QHash<QString, QString> fields;
    const FormPart *file = nullptr;
    // fields.insert replaces earlier values, and file is reassigned, so for a repeated part name
    // the last one wins.
    for (const FormPart &part : *parts) {
        if (part.name == QLatin1String("file"))
            file = &part;
        else
            fields.insert(part.name, QString::fromUtf8(part.data));
    }
    if (!file)
        badInput(QStringLiteral("缺少文件"));
    const QString bucket = fields.value("bucket");
    const QString key = fields.value("key");
    bool expiresOk = false;
    const qint64 expires = fields.value("expires").toLongLong(&expiresOk);
    bool uploaderOk = false;
    const qint64 uploader = fields.value("uploader").toLongLong(&uploaderOk);
    // Every malformed or unsigned case gives the same forbidden answer; the signature is checked
    // before the expiry, so "expired" is only told for a genuine grant.
    if (!ObjectStore::bucket(bucket) || !ObjectStore::isValidKey(key) || !expiresOk || !uploaderOk ||
        !c.signer.verify(bucket, key, expires, uploader, fields.value("signature")))
        return fail(code::forbidden, QStringLiteral("上传签名无效"));
    if (expires < nowMs() / 1000)
        return fail(code::forbidden, QStringLiteral("上传签名已过期"));
    const BucketRule rule = ruleOrFail(bucket);
    // The limit is shown in whole MB by integer division: a maxBytes of 5,242,880 reads as 5.
    if (file->data.size() > rule.maxBytes)
        return fail(code::tooLarge, QStringLiteral("文件过大（上限 %1 MB）").arg(rule.maxBytes / (1024 * 1024)), 413);
    // Checked again: two grants for one free key may both be out, and only the first upload takes it.
    if (!mayReplace(c, rule, bucket, key, uploader))
        return notYours();
    if (c.objects.collides(bucket, key))
        return collision();
    // The owner is recorded before the file is written; when put fails the handler returns before
    // commit, so that owner row is not committed.
    Transaction tx(c.db);
    if (!rule.keyIsOwnerId)
        ObjectOwners(c.db, c.objects).recordOwner(bucket, key, uploader);
    if (!c.objects.put(bucket, key, file->data))
        return fail(code::serverError, QStringLiteral("文件保存失败"), 500);
    tx.commit();
    return ok(QJsonObject{{"bucket", bucket},
                          {"key", key},
                          {"url", c.config.publicBase + "/file/" + bucket + "/" + key}});
}

QByteArray attachmentHeader(const QString &name)
{
    // Builds the ASCII fallback name: each character outside printable ASCII, and each quote or
    // backslash, becomes '_', so "résumé.pdf" becomes "r_sum_.pdf". The full name goes in
    // filename* as percent-encoded UTF-8.
    QByteArray ascii;
    for (QChar ch : name)
        ascii += (ch.unicode() >= 0x20 && ch.unicode() < 0x7f && ch != '"' && ch != '\\') ? char(ch.unicode()) : '_';
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

HttpResponse download(ServerContext &c, HttpRequest &request)
{
    const QString bucket = request.pathParams.value(0);
    // The {*key} parameter may span several path segments, so a key may contain slashes.
    const QString key = request.pathParams.value(1);
    const auto path = c.objects.find(bucket, key);
    // With no path the QFile gets an empty name; the !path test comes first, so open is not
    // reached then.
    QFile file(path.value_or(QString()));
    if (!path || !file.open(QIODevice::ReadOnly))
        return fail(code::notFound, QStringLiteral("文件不存在"), 404);
    HttpResponse response;
    response.body = file.readAll();
    // The type is chosen from both the key's file name and the stored bytes.
    response.contentType = QMimeDatabase().mimeTypeForFileNameAndData(key, response.body).name().toUtf8();
    // Stored files are outside input: never sniffed into something else, never run as a page.
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
    response.addHeader("Cache-Control", "no-cache");
    // The name is capped at 255 characters; without one no Content-Disposition is sent, and the
    // file is served with the sandboxing headers above.
    const QString name = request.queryValue("name").left(255);
    if (!name.isEmpty())
        response.addHeader("Content-Disposition", attachmentHeader(name));
    return response;
}

} // namespace

void registerFileApi(Router &router, ServerContext &c)
{
    router.add("GET", "/file/upload/sign", Access::User, withContext(c, sign));
    router.add("POST", "/file/upload", Access::Public, withContext(c, upload));
    router.add("GET", "/file/{bucket}/{*key}", Access::Public, withContext(c, download));
    // HEAD uses the same handler as GET.
    router.add("HEAD", "/file/{bucket}/{*key}", Access::Public, withContext(c, download));
}

} // namespace ovix
