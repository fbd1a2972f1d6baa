#include "domain/AdminAccess.h"

#include "app/ServerConfig.h"
#include "http/Envelope.h"

#include <QCryptographicHash>

namespace ovix {

void requireAdmin(const ServerConfig &config, const HttpRequest &request)
{
    if (config.adminToken.isEmpty())
        throw ApiError(code::notFound, QStringLiteral("接口不存在"), 404);
    // Compared as digests of equal length, so the time taken tells nothing about the token.
    const QByteArray given = QCryptographicHash::hash(request.header("admin-token"), QCryptographicHash::Sha256);
    const QByteArray expected = QCryptographicHash::hash(config.adminToken, QCryptographicHash::Sha256);
    unsigned char diff = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    if (diff != 0 || request.header("admin-token").isEmpty())
        throw ApiError(code::forbidden, QStringLiteral("管理口令无效"), 403);
}

} // namespace ovix
