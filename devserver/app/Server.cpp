/*
 * Assembles and runs one reference server from its config. start creates the data directory, opens
 * the database, builds the services on it in dependency order, seeds demo data into an empty
 * database when asked, opens the push listener and makes it the delivery sink, then opens HTTP and
 * registers the APIs on the router. dispatch is the single HTTP entry point: it matches a route,
 * falls back to the client files, checks the access token on user routes and turns thrown errors
 * into envelope responses. All parts live in one Parts struct behind a pointer. stop closes the
 * listeners and push connections, then calls back.
 */
#include "app/Server.h"

#include "domain/Apis.h"
#include "domain/AutoReplier.h"
#include "domain/Context.h"
#include "domain/Delivery.h"
#include "domain/Ids.h"
#include "domain/MessageService.h"
#include "domain/Records.h"
#include "domain/Sessions.h"
#include "http/ClientFiles.h"
#include "http/Envelope.h"
#include "http/HttpFrontend.h"
#include "http/Router.h"
#include "push/PushServer.h"
#include "seed/DemoChats.h"
#include "seed/DemoData.h"
#include "storage/ObjectStore.h"
#include "storage/UploadSigner.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <QFile>
#include <QTextStream>

namespace ovix {

// Members are destroyed in reverse order of declaration, so the database outlives every service
// built on it, and the services outlive the HTTP and push front ends declared after them.
struct Server::Parts {
    ServerConfig config;
    Database db;
    std::unique_ptr<IdGenerator> ids;
    std::unique_ptr<Sessions> sessions;
    std::unique_ptr<Delivery> delivery;
    std::unique_ptr<MessageService> messages;
    std::unique_ptr<ObjectStore> objects;
    std::unique_ptr<UploadSigner> signer;
    std::unique_ptr<AutoReplier> bots;
    std::unique_ptr<ServerContext> context;
    std::unique_ptr<ClientFiles> clientFiles;
    Router router;
    std::unique_ptr<HttpFrontend> http;
    std::unique_ptr<PushServer> push;
};

namespace {

QString hostText(const QHostAddress &address)
{
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::LocalHost)
        return QStringLiteral("127.0.0.1");
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return '[' + address.toString() + ']';
    return address.toString();
}

} // namespace

// Only stores the config; nothing is opened until start.
Server::Server(ServerConfig config, QObject *parent) : QObject(parent), m(std::make_unique<Parts>())
{
    m->config = std::move(config);
}

Server::~Server()
{
    // Sockets go before the services they call into.
    m->http.reset();
    // The HTTP front end goes first, then push; the remaining parts go when m is destroyed.
    m->push.reset();
}

const ServerConfig &Server::config() const { return m->config; }
PushServer &Server::push() { return *m->push; }
// 0 before start or when start failed before HTTP was set up; otherwise the first port of the
// front end's listeners.
quint16 Server::httpPort() const { return m->http ? m->http->serverPorts().value(0) : 0; }
quint16 Server::pushPort() const { return m->push ? m->push->port() : 0; }

bool Server::start(QString *error)
{
    // An exception from any step, such as opening the database or creating the schema, ends in its
    // text in error and a false return.
    try {
        ServerConfig &config = m->config;
        // The same default parseServerConfig applies, kept here for configs built another way.
        if (config.updateDir.isEmpty())
            config.updateDir = config.dataDir + QStringLiteral("/update");
        if (!QDir().mkpath(config.dataDir) || !QDir().mkpath(config.filesDir())) {
            *error = QStringLiteral("cannot create the data directory %1").arg(config.dataDir);
            return false;
        }
        // Restricts the data directory to its owner (read, write, search).
        QFile::setPermissions(config.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m->db.open(config.databasePath());
        createSchema(m->db);

        m->ids = std::make_unique<IdGenerator>(m->db);
        m->sessions = std::make_unique<Sessions>(m->db);
        m->delivery = std::make_unique<Delivery>(m->db);
        m->messages = std::make_unique<MessageService>(m->db, *m->ids, *m->delivery);
        m->objects = std::make_unique<ObjectStore>(config.filesDir());
        m->signer = std::make_unique<UploadSigner>(UploadSigner::loadOrCreateSecret(config.uploadSecret, config.dataDir));
        m->bots = std::make_unique<AutoReplier>(m->db, *m->delivery, *m->messages, config.replyDelayMs);
        m->context.reset(new ServerContext{m->db, config, *m->sessions, *m->delivery, *m->ids, *m->objects,
                                           *m->signer, *m->messages, *m->bots});
        // Seeding happens only on an empty database, so restarting with the demo switch on does
        // not seed twice.
        const bool seeding = config.demo && isDatabaseEmpty(m->db);
        if (seeding)
            seedDemoData(m->db, *m->objects, config.demoPassword, config.passwordRounds);

        m->push = std::make_unique<PushServer>(
            PushServer::Options{config.pingIntervalSeconds * 1000, config.bindTimeoutSeconds * 1000},
            [this](qint64 uid, const QByteArray &token) {
                return !token.isEmpty() && m->sessions->userFor(token) == uid && userExists(m->db, uid);
            });
        if (!m->push->listen(config.bindAddress, config.pushPort)) {
            *error = QStringLiteral("cannot listen for push connections on port %1").arg(config.pushPort);
            return false;
        }
        // The sink is set only once push is listening; demo chats are seeded after this, so their
        // messages pass through a delivery that has a sink.
        m->delivery->setSink(m->push.get());
        if (seeding && config.demoChats)
            seedDemoChats(*m->messages);

        // Every HTTP request is handed to dispatch.
        m->http = std::make_unique<HttpFrontend>([this](HttpRequest &request) { return dispatch(request); });
        // 0 means no listener could be opened.
        if (m->http->listenGated(config.bindAddress, config.httpPort, config.bodyLimits) == 0) {
            *error = QStringLiteral("cannot listen for HTTP on port %1").arg(config.httpPort);
            return false;
        }
        config.publicBase = QStringLiteral("http://%1:%2").arg(hostText(config.bindAddress)).arg(httpPort());
        config.pushUrl = QStringLiteral("ws://%1:%2").arg(hostText(config.bindAddress)).arg(pushPort());
        // The client files need the public base and push URL, so they are built only after both
        // are known.
        m->clientFiles = std::make_unique<ClientFiles>(config.clientDir, config.publicBase, config.pushUrl);

        registerAccountApi(m->router, *m->context);
        registerSnapshotApi(m->router, *m->context);
        registerMessageApi(m->router, *m->context);
        registerHistoryApi(m->router, *m->context);
        registerFileApi(m->router, *m->context);
        registerHookApi(m->router, *m->context);
        registerAppUpdateApi(m->router, *m->context);
        registerStickerApi(m->router, *m->context);
        registerFriendApi(m->router, *m->context);
        registerOrganizationApi(m->router, *m->context);
        registerCallApi(m->router, *m->context);
        registerGroupCallApi(m->router, *m->context);
        registerGroupApi(m->router, *m->context);
        registerMomentApi(m->router, *m->context);
        registerCommentApi(m->router, *m->context);
        registerFavoriteApi(m->router, *m->context);
        registerServiceAccountApi(m->router, *m->context);
        registerOrganizationAdminApi(m->router, *m->context);
        registerServiceAccountAdminApi(m->router, *m->context);
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

void Server::stop(std::function<void()> done)
{
    // Closing the listeners stops new HTTP connections.
    if (m->http)
        for (QTcpServer *listener : m->http->servers())
            listener->close();
    // Without a push server there is nothing to wait for, so done runs at once.
    if (!m->push)
        return done();
    m->push->closeAll();
    auto *poll = new QTimer(this);
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms; done runs once no push connections remain or about 1000 ms have passed,
    // whichever comes first, and the timer then deletes itself.
    connect(poll, &QTimer::timeout, this, [this, poll, waited, done] {
        if (m->push->openConnections() > 0 && waited.elapsed() < 1000)
            return;
        poll->deleteLater();
        done();
    });
    poll->start(10);
}

HttpResponse Server::dispatch(HttpRequest &request)
{
    try {
        // The match gives the route, its path parameters, and whether the path exists under
        // another method.
        const Router::Match match = m->router.match(request.method, request.path);
        if (!match.route) {
            // Unmatched requests are first offered to the client files; then a known path with the
            // wrong method gets 405, anything else 404.
            if (auto page = m->clientFiles->serve(request))
                return *page;
            if (match.pathKnown)
                return fail(405, QStringLiteral("请求方法不支持"), 405);
            return fail(code::notFound, QStringLiteral("接口不存在"), 404);
        }
        request.pathParams = match.params;
        if (match.route->access == Access::User) {
            // User routes turn the access-token header into a user id; 0 means no live session and
            // ends in 401 before the handler runs.
            request.userId = m->sessions->userFor(request.header("access-token"));
            if (request.userId == 0)
                return fail(code::unauthorized, QStringLiteral("登录已失效，请重新登录"), 401);
        }
        return match.route->handler(request);
    } catch (const ApiError &e) {
        // An ApiError carries its own envelope code, text and HTTP status; any other exception is
        // logged to stderr with method and path and becomes a 500.
        return fail(e.envelopeCode, e.text, e.httpStatus);
    } catch (const std::exception &e) {
        QTextStream(stderr) << "devserver: " << request.method << ' ' << request.path << " failed: " << e.what()
                            << Qt::endl;
        return fail(code::serverError, QStringLiteral("服务器内部错误"), 500);
    }
}

} // namespace ovix
