/*
 * Trims the input, accepts 11 digits starting with 1 with or without "+86", and returns them with
 * "+86" in front.
 */
#include "domain/Phone.h"

#include <QRegularExpression>

namespace ovix {

std::optional<QString> normalizePhone(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^(?:\+86)?(1[0-9]{10})$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return QStringLiteral("+86") + m.captured(1);
}

} // namespace ovix
