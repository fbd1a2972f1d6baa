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

} // namespace ovix
