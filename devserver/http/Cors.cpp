#include "http/Cors.h"

#include <QRegularExpression>

namespace ovix {

bool isAllowedOrigin(const QByteArray &origin)
{
    if (origin == "ovix://app")
        return true;
    static const QRegularExpression loopback(
        QStringLiteral(R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?$)"));
    return loopback.match(QString::fromLatin1(origin)).hasMatch();
}

void addCorsHeaders(const QByteArray &origin, HttpResponse &response)
{
    // Always set, since the answer differs by origin.
    response.addHeader("Vary", "Origin");
    if (origin.isEmpty() || !isAllowedOrigin(origin))
        return;
    response.addHeader("Access-Control-Allow-Origin", origin);
    response.addHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    response.addHeader("Access-Control-Allow-Headers",
                       "access-token, content-type, x-app-language, x-app-type, x-app-version");
    response.addHeader("Access-Control-Expose-Headers", "Content-Disposition");
    response.addHeader("Access-Control-Max-Age", "600");
}

} // namespace ovix
