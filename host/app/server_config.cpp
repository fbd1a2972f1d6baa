/*
 * Validates, reads, merges and writes the API and push server addresses kept in the server group
 * of INI files. An address counts only when it parses in strict mode with a host and one of the
 * allowed schemes. readServerAddresses drops a stored value that fails this check and notes the
 * file and key in problems. withConfiguredAddresses fills each missing address from the files in
 * order, so the first file with a valid value wins. saveServerAddresses checks both addresses
 * before touching the disk and answers an error text for the user, or an empty string on success.
 */
#include "app/server_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace ovix {

namespace {

const QString kApiKey = QStringLiteral("server/api_base");
const QString kPushKey = QStringLiteral("server/push_url");

bool hasScheme(const QString &text, std::initializer_list<const char *> schemes)
{
    const QUrl url(text, QUrl::StrictMode);
    // A matching scheme is not enough: an address that has no host is refused.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    for (const char *scheme : schemes) {
        if (url.scheme() == QLatin1String(scheme))
            return true;
    }
    return false;
}

QString readAddress(const QSettings &file, const QString &key, bool (*valid)(const QString &), const QString &path,
                    QStringList *problems)
{
    const QString value = file.value(key).toString().trimmed();
    // The value is trimmed first, and an empty value passes through as empty, meaning the file
    // does not set this key.
    if (value.isEmpty() || valid(value))
        return value;
    if (problems)
        problems->append(QStringLiteral("%1: %2 is not a usable address: %3").arg(path, key, value));
    return {};
}

} // namespace

QJsonObject ServerAddresses::asSiteConfig() const
{
    QJsonObject config;
    if (!apiBase.isEmpty())
        config.insert("apiBase", apiBase);
    if (!pushUrl.isEmpty())
        config.insert("pushUrl", pushUrl);
    return config;
}

bool isApiAddress(const QString &text) { return hasScheme(text, {"http", "https"}); }

bool isPushAddress(const QString &text) { return hasScheme(text, {"ws", "wss"}); }

ServerAddresses readServerAddresses(const QString &path, QStringList *problems)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        if (problems)
            problems->append(QStringLiteral("%1: cannot be read").arg(path));
        return {};
    }
    return {readAddress(file, kApiKey, isApiAddress, path, problems),
            readAddress(file, kPushKey, isPushAddress, path, problems)};
}

ServerAddresses withConfiguredAddresses(ServerAddresses given, const QStringList &files, QStringList *problems)
{
    for (const QString &path : files) {
        // Reading stops once both addresses are known; a file is still read when only one of them
        // is missing.
        if (!given.apiBase.isEmpty() && !given.pushUrl.isEmpty())
            break;
        const ServerAddresses found = readServerAddresses(path, problems);
        if (given.apiBase.isEmpty())
            given.apiBase = found.apiBase;
        if (given.pushUrl.isEmpty())
            given.pushUrl = found.pushUrl;
    }
    return given;
}

QString saveServerAddresses(const QString &path, const ServerAddresses &addresses)
{
    if (!isApiAddress(addresses.apiBase))
        return QStringLiteral("服务器地址必须以 http:// 或 https:// 开头");
    if (!isPushAddress(addresses.pushUrl))
        return QStringLiteral("推送地址必须以 ws:// 或 wss:// 开头");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("无法创建配置目录：%1").arg(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    file.setValue(kApiKey, addresses.apiBase);
    file.setValue(kPushKey, addresses.pushUrl);
    // sync writes to disk at once, so status() reports a failed write before the function answers.
    file.sync();
    if (file.status() != QSettings::NoError)
        return QStringLiteral("无法写入配置文件：%1").arg(path);
    return {};
}

} // namespace ovix
