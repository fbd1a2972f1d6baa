/*
 * Parses the host's own command-line flags, answers --help and --version, and builds the
 * single-instance socket name. hostOptions is the one list of the three value flags, shared by the
 * parser and the help text so the two stay in step. parseAppOptions stores the first unusable
 * value in error rather than failing, and it leaves unknown options for the web engine.
 * immediateAnswer runs its own parse, so help and version can be answered before any window
 * exists.
 */
#include "app/app_options.h"

#include "app/identity.h"
#include "app/server_config.h"
#include "platform/platform_defaults.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace ovix {

namespace {

QList<QCommandLineOption> hostOptions()
{
    return {{"api-base", "API server address (http or https).", "URL"},
            {"push-url", "Push server address (ws or wss).", "URL"},
            {"profile-dir", "Directory for web storage and IndexedDB.", "DIR"}};
}

} // namespace

QJsonObject AppOptions::siteConfig() const
{
    return ServerAddresses{apiBase, pushUrl}.asSiteConfig();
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
    const QList<QCommandLineOption> known = hostOptions();
    // The indices follow the order in hostOptions; the references point into known, which lives
    // until the function returns.
    const QCommandLineOption &apiBase = known[0], &pushUrl = known[1], &profileDir = known[2];
    parser.addOptions(known);
    parser.parse(arguments); // unknown options are the web engine's

    AppOptions options;
    options.apiBase = parser.value(apiBase);
    options.pushUrl = parser.value(pushUrl);
    options.profileDir = parser.value(profileDir);
    // Only the first problem is reported: --api-base is checked first, then --push-url, then a
    // --profile-dir given with an empty value.
    if (!options.apiBase.isEmpty() && !isApiAddress(options.apiBase))
        options.error = QStringLiteral("--api-base must be an http or https URL: %1").arg(options.apiBase);
    else if (!options.pushUrl.isEmpty() && !isPushAddress(options.pushUrl))
        options.error = QStringLiteral("--push-url must be a ws or wss URL: %1").arg(options.pushUrl);
    else if (parser.isSet(profileDir) && options.profileDir.isEmpty())
        options.error = QStringLiteral("--profile-dir needs a directory");
    // A relative directory is made absolute against the current working directory.
    if (!options.profileDir.isEmpty())
        options.profileDir = QDir(options.profileDir).absolutePath();
    return options;
}

std::optional<QString> immediateAnswer(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
    const QList<QCommandLineOption> options = hostOptions() + QList<QCommandLineOption>{help, version};
    parser.addOptions(options);
    parser.parse(arguments);
    if (parser.isSet(version))
        return QStringLiteral("%1 %2\n").arg(QLatin1String(identity::kExecutableName), QLatin1String(identity::kVersion));
    if (!parser.isSet(help))
        return std::nullopt;
    QString text = QStringLiteral("Usage: %1 [options]\n%2 %3, desktop instant-messaging client.\n\nOptions:\n")
                       .arg(QLatin1String(identity::kExecutableName), QString::fromUtf8(identity::kDisplayName),
                            QLatin1String(identity::kVersion));
    for (const QCommandLineOption &option : options) {
        QStringList names;
        for (const QString &name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QLatin1Char(' ') + option.valueName();
        // A negative width left-aligns the names and pads them to 22 characters; a longer entry
        // pushes its description further right.
        text += QStringLiteral("  %1  %2\n").arg(left, -22).arg(option.description());
    }
    text += QStringLiteral("\nServer addresses not given as options come from %1, then %2.\n")
                .arg(platformDefaults().userConfigFile, platformDefaults().systemConfigFile);
    return text;
}

QString singleInstanceName(const QString &userName, const QString &profileDir)
{
    QString name = QStringLiteral("%1-%2").arg(QLatin1String(identity::kBundleId), userName);
    if (!profileDir.isEmpty()) {
        const QByteArray digest = QCryptographicHash::hash(profileDir.toUtf8(), QCryptographicHash::Sha256);
        // The first 12 hex characters of the SHA-256 of the path tell profiles apart. With no
        // profile directory, the name is the bundle id and the user name alone.
        name += QLatin1Char('-') + QString::fromLatin1(digest.toHex().left(12));
    }
    return name;
}

} // namespace ovix
