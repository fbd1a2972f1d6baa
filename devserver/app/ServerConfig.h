#pragma once
// Settings of one server run, from the command line and the environment.
#include "http/RequestGate.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

namespace ovix {

struct ServerConfig {
    QHostAddress bindAddress = QHostAddress::LocalHost;
    quint16 httpPort = 0;            // 0: any free port
    quint16 pushPort = 0;
    QString dataDir;
    QString clientDir;
    QString updateDir;               // update.json and installers; default <data-dir>/update
    bool demo = false;
    bool demoChats = false;          // with demo: opening conversations among the demo people
    int pingIntervalSeconds = 30;
    int bindTimeoutSeconds = 20;     // a push connection that never binds is closed after this
    QString fixedSmsCode;            // tests: every verification code is this one
    QByteArray uploadSecret;
    QByteArray adminToken;           // OVIX_ADMIN_TOKEN: the operator's endpoints; empty: they do not exist         // empty: a per-data-dir random secret in <data-dir>/upload-secret
    int replyDelayMs = 1200;
    BodyLimits bodyLimits;           // request bodies over these are refused before they are read         // 小澜's thinking time before answering
    QString demoPassword = QStringLiteral("ovix1234");   // OVIX_DEMO_PASSWORD overrides
    // PBKDF2 rounds for new password hashes. Not a command-line setting: only the in-process tests
    // lower it, so that their many logins stay fast under AddressSanitizer.
    int passwordRounds = 60000;

    // Filled in once the ports are open.
    QString publicBase;              // http://host:port
    QString pushUrl;                 // ws://host:port

    QString databasePath() const { return dataDir + QStringLiteral("/devserver.sqlite"); }
    QString filesDir() const { return dataDir + QStringLiteral("/files"); }
};

// Parses arguments (argv[0] included); on error answers nothing and fills `error`.
std::optional<ServerConfig> parseServerConfig(const QStringList &arguments, QString *error);

} // namespace ovix
