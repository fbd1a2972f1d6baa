#pragma once
// One running reference server: storage, services, the HTTP front end and the push socket.
#include "app/ServerConfig.h"

#include <QObject>
#include <functional>
#include <memory>

namespace ovix {

class PushServer;
struct HttpRequest;
struct HttpResponse;

class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(ServerConfig config, QObject *parent = nullptr);
    ~Server() override;

    bool start(QString *error);
    // Stops taking requests and connections, closes the push connections ("going away") and calls `done`
    // once they are gone, or after a second at most. Requests are answered whole within one event, so
    // nothing is left half-written; the database closes when the server is destroyed.
    void stop(std::function<void()> done);
    quint16 httpPort() const;
    quint16 pushPort() const;
    const ServerConfig &config() const;
    PushServer &push();

private:
    HttpResponse dispatch(HttpRequest &request);

    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace ovix
