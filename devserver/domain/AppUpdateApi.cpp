// The update manifest and installers, served from the update directory (--update-dir).
#include "domain/Apis.h"
#include "domain/Context.h"
#include "http/Envelope.h"
#include "http/Router.h"
#include "storage/ObjectStore.h"

#include <QFile>
#include <QMimeDatabase>

namespace ovix {

namespace {

// Reads the whole file into the body. A file that cannot be opened gets a 404 with the not-found
// envelope. An empty content type is guessed from the file name.
HttpResponse serveFile(const QString &path, const QByteArray &contentType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(code::notFound, QStringLiteral("文件不存在"), 404);
    HttpResponse response;
    response.body = file.readAll();
    response.contentType = contentType.isEmpty() ? QMimeDatabase().mimeTypeForFile(path).name().toUtf8() : contentType;
    // no-cache makes clients revalidate, so a replaced manifest or installer is picked up.
    response.addHeader("Cache-Control", "no-cache");
    return response;
}

HttpResponse manifest(ServerContext &c, HttpRequest &)
{
    return serveFile(c.config.updateDir + QStringLiteral("/update.json"), "application/json");
}

HttpResponse installer(ServerContext &c, HttpRequest &request)
{
    const QString name = request.pathParams.value(0);
    // The name is one path segment. A slash is refused here as well as by the key check, so only
    // plain file names directly inside the update directory are served.
    if (!ObjectStore::isValidKey(name) || name.contains('/'))
        return fail(code::notFound, QStringLiteral("文件不存在"), 404);
    HttpResponse response = serveFile(c.config.updateDir + '/' + name, "application/octet-stream");
    // Only a file that was served gets the download header; a 404 passes through unchanged.
    if (response.status == 200)
        response.addHeader("Content-Disposition", "attachment; filename=\"" + name.toUtf8() + "\"");
    return response;
}

} // namespace

void registerAppUpdateApi(Router &router, ServerContext &c)
{
    router.add("GET", "/app/update.json", Access::Public, withContext(c, manifest));
    router.add("GET", "/app/download/{name}", Access::Public, withContext(c, installer));
}

} // namespace ovix
