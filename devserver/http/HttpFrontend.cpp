/*
 * Adapts Qt's HTTP server to the app's own request and response types. handleRequest converts each
 * request and answers OPTIONS preflights itself with 204. Every other method goes to the dispatch
 * function, and then CORS headers are added and the status, headers and body are written.
 * listenGated puts a GatedTcpServer in front of each listening socket.
 */
#include "http/HttpFrontend.h"

#include "http/Cors.h"
#include "http/Envelope.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>

namespace ovix {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method));
    // Qt's key, such as Get, is upper-cased to GET to match HttpRequest::method.
    return key ? QByteArray(key).toUpper() : QByteArray("UNKNOWN");
}

HttpRequest convert(const QHttpServerRequest &request)
{
    HttpRequest out;
    out.method = methodName(request.method());
    out.path = request.url().path(QUrl::FullyDecoded);
    if (out.path.isEmpty())
        out.path = QStringLiteral("/");
    // The query is taken still encoded so that FormFields does the decoding and turns '+' into a
    // space, which an already decoded query would lose.
    out.query = FormFields::parse(request.url().query(QUrl::FullyEncoded).toLatin1());
    for (const auto &[name, value] : request.headers())
        out.headers.insert(name.toLower(), value);
    out.body = request.body();
    return out;
}

} // namespace

HttpFrontend::HttpFrontend(Dispatch dispatch, QObject *parent)
    : QAbstractHttpServer(parent), m_dispatch(std::move(dispatch))
{
}

quint16 HttpFrontend::listenGated(const QHostAddress &address, quint16 port, BodyLimits limits)
{
    auto *server = new GatedTcpServer(limits, this);
    if (!server->listen(address, port)) {
        // A server that failed to listen is deleted rather than bound; on success it stays
        // parented to this frontend.
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool HttpFrontend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HttpRequest ours = convert(request);
    HttpResponse response;
    if (ours.method == "OPTIONS") {
        response.status = 204;
        response.contentType.clear();
    } else {
        response = m_dispatch(ours);
    }
    addCorsHeaders(ours.header("origin"), response);

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(response.status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    for (const auto &[name, value] : response.headers)
        responder.writeHeader(name, value);
    const bool head = ours.method == "HEAD";
    // HEAD still reports the full body length while writing no body.
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    if (!head)
        responder.writeBody(response.body);
    else
        responder.writeBody(QByteArray());
    return true;
}

void HttpFrontend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const HttpResponse response = fail(code::notFound, QStringLiteral("接口不存在"), 404);
    makeResponder(request, socket).write(response.body, response.contentType,
                                         QHttpServerResponder::StatusCode::NotFound);
}

} // namespace ovix
