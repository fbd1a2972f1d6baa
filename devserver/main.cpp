// 澜歌 IM+ reference server: REST, push WebSocket, object store and demo data on loopback.
#include "app/Server.h"
#include "app/ServerConfig.h"
#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devserver"));

    QString error;
    const auto config = ovix::parseServerConfig(app.arguments(), &error);
    if (!config) {
        QTextStream(stderr) << error << Qt::endl;
        return error.contains(QLatin1String("--help")) ? 0 : 2;
    }
    ovix::Server server(*config);
    if (!server.start(&error)) {
        QTextStream(stderr) << "devserver: " << error << Qt::endl;
        return 1;
    }
    // A service manager stops us with SIGTERM: finish cleanly and exit 0.
    ovix::TerminationSignals termination;
    QObject::connect(&termination, &ovix::TerminationSignals::terminationRequested, &server, [&server] {
        server.stop([] { QCoreApplication::quit(); });
    });
    QTextStream(stdout) << "devserver: http " << server.config().publicBase << " push " << server.config().pushUrl
                        << " data " << server.config().dataDir << Qt::endl;
    return app.exec();
}
