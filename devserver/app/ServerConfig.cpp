#include "app/ServerConfig.h"

#include <QCommandLineParser>
#include <QDir>

namespace ovix {

namespace {

bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

std::optional<ServerConfig> parseServerConfig(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("澜歌 IM+ reference server"));
    parser.addHelpOption();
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
    parser.addOptions({httpPort, pushPort, dataDir, clientDir, updateDir, demo, demoChats, host, ping, bindTimeout, smsCode,
                       replyDelay});
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet("help")) {
        *error = parser.helpText();
        return std::nullopt;
    }

    ServerConfig config;
    if (!readPort(parser.value(httpPort), &config.httpPort) || !readPort(parser.value(pushPort), &config.pushPort)) {
        *error = QStringLiteral("ports must be numbers from 0 to 65535");
        return std::nullopt;
    }
    if (!parser.isSet(dataDir)) {
        *error = QStringLiteral("--data-dir is required");
        return std::nullopt;
    }
    config.dataDir = QDir(parser.value(dataDir)).absolutePath();
    if (parser.isSet(clientDir))
        config.clientDir = QDir(parser.value(clientDir)).absolutePath();
    config.updateDir = parser.isSet(updateDir) ? QDir(parser.value(updateDir)).absolutePath()
                                               : config.dataDir + QStringLiteral("/update");
    config.demo = parser.isSet(demo);
    config.demoChats = config.demo && parser.isSet(demoChats);
    if (!config.bindAddress.setAddress(parser.value(host))) {
        *error = QStringLiteral("--host must be an IP address");
        return std::nullopt;
    }
    bool ok = false;
    config.pingIntervalSeconds = parser.value(ping).toInt(&ok);
    if (!ok || config.pingIntervalSeconds < 1) {
        *error = QStringLiteral("--ping-interval must be a positive number of seconds");
        return std::nullopt;
    }
    config.bindTimeoutSeconds = parser.value(bindTimeout).toInt(&ok);
    if (!ok || config.bindTimeoutSeconds < 1) {
        *error = QStringLiteral("--bind-timeout must be a positive number of seconds");
        return std::nullopt;
    }
    config.replyDelayMs = parser.value(replyDelay).toInt(&ok);
    if (!ok || config.replyDelayMs < 0) {
        *error = QStringLiteral("--reply-delay-ms must be a number of milliseconds");
        return std::nullopt;
    }
    config.fixedSmsCode = parser.value(smsCode);
    // The upload secret comes from the environment so it never shows in a process list.
    config.uploadSecret = qgetenv("OVIX_UPLOAD_SECRET");
    if (qEnvironmentVariableIsSet("OVIX_DEMO_PASSWORD") && !qEnvironmentVariable("OVIX_DEMO_PASSWORD").isEmpty())
        config.demoPassword = qEnvironmentVariable("OVIX_DEMO_PASSWORD");
    return config;
}

} // namespace ovix
