#pragma once
// Thin adapter over Qt's HTTP server: converts requests to our types, answers CORS preflights
// and adds CORS headers, and writes our responses. All routing lives behind `Dispatch`.
#include "http/HttpTypes.h"
#include "http/RequestGate.h"

#include <QAbstractHttpServer>
#include <functional>

namespace ovix {

class HttpFrontend : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Dispatch = std::function<HttpResponse(HttpRequest &)>;
    explicit HttpFrontend(Dispatch dispatch, QObject *parent = nullptr);
    // Listens with a request gate in front of every connection; answers the port, 0 on failure.
    quint16 listenGated(const QHostAddress &address, quint16 port, BodyLimits limits);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Dispatch m_dispatch;
};

} // namespace ovix
