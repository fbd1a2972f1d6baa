/*
 * Builds a ServerConfig from command-line arguments and an optional INI settings file.
 * parseServerConfig declares the options, parses them, opens the file named by --config, and reads
 * each setting through Settings, where a command-line value wins over the file's and the option's
 * default is used when neither gives one. Each value is checked in turn and the first invalid one
 * ends parsing with an error text and no config; a help request also returns its text as the
 * error. The upload secret, admin token and demo password come only from environment variables.
 */
#include "app/ServerConfig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ovix {

namespace {

// Accepts 0 to 65535; text such as "abc", "-1" or "70000" returns false and leaves port untouched.
bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

// One setting: the command line's value when given, else the settings file's, else the option's default.
class Settings {
public:
    Settings(const QCommandLineParser &parser, const QSettings *file) : m_parser(parser), m_file(file) {}

    // Set means given on the command line or present with a non-blank value in the file.
    bool isSet(const QCommandLineOption &option) const { return m_parser.isSet(option) || fileHas(option); }
    QString value(const QCommandLineOption &option) const
    {
        // The file's value is trimmed; a blank file entry falls back to the command line's
        // default.
        if (m_parser.isSet(option) || !fileHas(option))
            return m_parser.value(option);
        return m_file->value(fileKey(option)).toString().trimmed();
    }
    // A switch: given on the command line, or true/yes/1/on in the file.
    bool enabled(const QCommandLineOption &option) const
    {
        if (m_parser.isSet(option))
            return true;
        // The file text is trimmed and lowered, so "Yes " counts as on. The command line can only
        // turn a switch on; without it, any other file text means off.
        const QString text = fileHas(option) ? m_file->value(fileKey(option)).toString().trimmed().toLower() : QString();
        return text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1")
            || text == QLatin1String("on");
    }
    // A path: relative ones in the file are taken from the file's folder.
    QString path(const QCommandLineOption &option) const
    {
        // Command-line paths resolve against the current directory, file paths against the file's
        // folder: with /srv/a/server.ini and data_dir=data the result is /srv/a/data; an absolute
        // value is kept as it is.
        if (m_parser.isSet(option) || !fileHas(option))
            return QDir(m_parser.value(option)).absolutePath();
        return QFileInfo(m_file->fileName()).dir().absoluteFilePath(value(option));
    }

private:
    // "--data-dir" is "server/data_dir"; the demo switches live in their own group.
    static QString fileKey(const QCommandLineOption &option)
    {
        // Uses the option's first name, e.g. "reply-delay-ms" becomes "server/reply_delay_ms".
        QString key = option.names().constFirst();
        key.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (key == QLatin1String("demo"))
            return QStringLiteral("demo/enabled");
        if (key == QLatin1String("demo_chats"))
            return QStringLiteral("demo/chats");
        return QStringLiteral("server/") + key;
    }
    bool fileHas(const QCommandLineOption &option) const
    {
        // A missing, empty or whitespace-only entry counts as absent, as does having no file at
        // all.
        return m_file && !m_file->value(fileKey(option)).toString().trimmed().isEmpty();
    }

    const QCommandLineParser &m_parser;
    const QSettings *m_file;
};

} // namespace

std::optional<ServerConfig> parseServerConfig(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("澜歌 IM+ reference server"));
    parser.addHelpOption();
    // Port 0 lets the system choose a free port.
    const QCommandLineOption httpPort("http-port", "REST and file port.", "port", "0");
    const QCommandLineOption pushPort("push-port", "Push WebSocket port.", "port", "0");
    const QCommandLineOption dataDir("data-dir", "Directory of the database and stored files.", "dir");
    const QCommandLineOption clientDir("client-dir", "Built client to serve at /.", "dir");
    const QCommandLineOption updateDir("update-dir", "Directory holding update.json and installers.", "dir");
    const QCommandLineOption demo("demo", "Seed demo data into a new database.");
    const QCommandLineOption demoChats("demo-chats", "With --demo: start a few conversations among the demo people.");
    const QCommandLineOption host("host", "Address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption ping("ping-interval", "Seconds between heartbeat pings.", "seconds", "30");
    const QCommandLineOption bindTimeout("bind-timeout", "Seconds a push connection may stay unbound.", "seconds", "20");
    const QCommandLineOption smsCode("fixed-sms-code", "Issue this verification code every time (tests).", "code");
    const QCommandLineOption replyDelay("reply-delay-ms", "Delay before 小澜 answers.", "ms", "1200");
    const QCommandLineOption configFile("config", "Settings file (INI); options given here win over it.", "file");
    const QCommandLineOption maxBody("max-body-kib", "Largest request body but uploads, in KiB.", "kib", "1024");
    parser.addOptions({configFile, httpPort, pushPort, dataDir, clientDir, updateDir, demo, demoChats, host, ping, bindTimeout, smsCode,
                       replyDelay, maxBody});
    // parse rather than process, so bad arguments come back as error text instead of ending the
    // program.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet("help")) {
        *error = parser.helpText();
        return std::nullopt;
    }

    // Kept in an optional that lives until the end of parsing, because Settings holds a pointer to
    // it.
    std::optional<QSettings> file;
    if (parser.isSet(configFile)) {
        const QString path = parser.value(configFile);
        if (!QFileInfo(path).isReadable()) {
            *error = QStringLiteral("cannot read the settings file %1").arg(path);
            return std::nullopt;
        }
        file.emplace(path, QSettings::IniFormat);
        // A file that exists but cannot be read as INI is rejected here rather than silently
        // ignored.
        if (file->status() != QSettings::NoError) {
            *error = QStringLiteral("the settings file %1 is not a valid INI file").arg(path);
            return std::nullopt;
        }
    }
    const Settings settings(parser, file ? &*file : nullptr);

    ServerConfig config;
    if (!readPort(settings.value(httpPort), &config.httpPort) || !readPort(settings.value(pushPort), &config.pushPort)) {
        *error = QStringLiteral("ports must be numbers from 0 to 65535");
        return std::nullopt;
    }
    // The data directory has no default, so it must come from the command line or the file.
    if (!settings.isSet(dataDir)) {
        *error = QStringLiteral("--data-dir (or data_dir in the settings file) is required");
        return std::nullopt;
    }
    config.dataDir = settings.path(dataDir);
    if (settings.isSet(clientDir))
        config.clientDir = settings.path(clientDir);
    // Without an update directory it defaults to "update" under the data directory.
    config.updateDir = settings.isSet(updateDir) ? settings.path(updateDir) : config.dataDir + QStringLiteral("/update");
    config.demo = settings.enabled(demo);
    // The chats switch counts only when demo data is on.
    config.demoChats = config.demo && settings.enabled(demoChats);
    // setAddress takes only a literal address, so a host name is rejected; the default is
    // 127.0.0.1.
    if (!config.bindAddress.setAddress(settings.value(host))) {
        *error = QStringLiteral("--host must be an IP address");
        return std::nullopt;
    }
    bool ok = false;
    // Ping interval and bind timeout must be at least 1 second; the reply delay below may be 0.
    config.pingIntervalSeconds = settings.value(ping).toInt(&ok);
    if (!ok || config.pingIntervalSeconds < 1) {
        *error = QStringLiteral("--ping-interval must be a positive number of seconds");
        return std::nullopt;
    }
    config.bindTimeoutSeconds = settings.value(bindTimeout).toInt(&ok);
    if (!ok || config.bindTimeoutSeconds < 1) {
        *error = QStringLiteral("--bind-timeout must be a positive number of seconds");
        return std::nullopt;
    }
    config.replyDelayMs = settings.value(replyDelay).toInt(&ok);
    if (!ok || config.replyDelayMs < 0) {
        *error = QStringLiteral("--reply-delay-ms must be a number of milliseconds");
        return std::nullopt;
    }
    const qint64 maxBodyKib = settings.value(maxBody).toLongLong(&ok);
    // 1 to 1048576 KiB, so at most 1 GiB; stored in bytes, e.g. 1024 becomes 1048576.
    if (!ok || maxBodyKib < 1 || maxBodyKib > 1024 * 1024) {
        *error = QStringLiteral("--max-body-kib must be a number of KiB from 1 to 1048576");
        return std::nullopt;
    }
    config.bodyLimits.general = maxBodyKib * 1024;
    // Read from the command line only; a value in the settings file is not consulted.
    config.fixedSmsCode = parser.value(smsCode);
    // The upload secret comes from the environment so it never shows in a process list.
    config.uploadSecret = qgetenv("OVIX_UPLOAD_SECRET");
    config.adminToken = qgetenv("OVIX_ADMIN_TOKEN");
    // An empty variable leaves the config's own demo password in place.
    if (qEnvironmentVariableIsSet("OVIX_DEMO_PASSWORD") && !qEnvironmentVariable("OVIX_DEMO_PASSWORD").isEmpty())
        config.demoPassword = qEnvironmentVariable("OVIX_DEMO_PASSWORD");
    return config;
}

} // namespace ovix
