#include "shell/log_redaction.h"

#include <QRegularExpression>

namespace ovix {

QString loggableUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString withoutTokens(const QString &text)
{
    // Also the percent-encoded separators a URL quoted inside another URL has.
    static const QRegularExpression token(QStringLiteral(R"(((?:[?&;]|%26|%3F)token(?:=|%3D))[^&#\s'"<>]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString redacted = text;
    return redacted.replace(token, QStringLiteral("\\1<redacted>"));
}

} // namespace ovix
