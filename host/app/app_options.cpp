#include "app/app_options.h"

#include "app/identity.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace ovix {

namespace {

bool hasScheme(const QString &text, std::initializer_list<const char *> schemes)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    for (const char *scheme : schemes) {
        if (url.scheme() == QLatin1String(scheme))
            return true;
    }
    return false;
}

} // namespace

QJsonObject AppOptions::siteConfig() const
{
    QJsonObject config;
    if (!apiBase.isEmpty())
        config.insert("apiBase", apiBase);
    if (!pushUrl.isEmpty())
        config.insert("pushUrl", pushUrl);
    return config;
}

QString AppOptions::resolvedProfileDir() const
{
    if (!profileDir.isEmpty())
        return profileDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/profile");
}

AppOptions parseAppOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption apiBase("api-base", "API server address (http or https).", "URL");
    const QCommandLineOption pushUrl("push-url", "Push server address (ws or wss).", "URL");
    const QCommandLineOption profileDir("profile-dir", "Directory for web storage and IndexedDB.", "DIR");
    parser.addOptions({apiBase, pushUrl, profileDir});
    parser.parse(arguments); // unknown options are the web engine's

    AppOptions options;
    options.apiBase = parser.value(apiBase);
    options.pushUrl = parser.value(pushUrl);
    options.profileDir = parser.value(profileDir);
    if (!options.apiBase.isEmpty() && !hasScheme(options.apiBase, {"http", "https"}))
        options.error = QStringLiteral("--api-base must be an http or https URL: %1").arg(options.apiBase);
    else if (!options.pushUrl.isEmpty() && !hasScheme(options.pushUrl, {"ws", "wss"}))
        options.error = QStringLiteral("--push-url must be a ws or wss URL: %1").arg(options.pushUrl);
    else if (parser.isSet(profileDir) && options.profileDir.isEmpty())
        options.error = QStringLiteral("--profile-dir needs a directory");
    if (!options.profileDir.isEmpty())
        options.profileDir = QDir(options.profileDir).absolutePath();
    return options;
}

QString singleInstanceName(const QString &userName, const QString &profileDir)
{
    QString name = QStringLiteral("%1-%2").arg(QLatin1String(identity::kBundleId), userName);
    if (!profileDir.isEmpty()) {
        const QByteArray digest = QCryptographicHash::hash(profileDir.toUtf8(), QCryptographicHash::Sha256);
        name += QLatin1Char('-') + QString::fromLatin1(digest.toHex().left(12));
    }
    return name;
}

} // namespace ovix
