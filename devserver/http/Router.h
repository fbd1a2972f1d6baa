#pragma once
// Route table: method + path pattern ("/user/{uid}") -> handler. Literal segments win over
// {param} segments, so "/user/logout" is not taken for a user id. A last segment "{*name}"
// takes the rest of the path (one or more segments).
#include "http/HttpTypes.h"

#include <functional>
#include <vector>

namespace ovix {

enum class Access { Public, User };

using Handler = std::function<HttpResponse(HttpRequest &)>;

struct Route {
    QByteArray method;
    QStringList segments;
    Access access;
    Handler handler;
};

class Router {
public:
    void add(const QByteArray &method, const QString &pattern, Access access, Handler handler);

    struct Match {
        const Route *route = nullptr;
        bool pathKnown = false;   // some route has this path, maybe with another method
        QStringList params;
    };
    Match match(const QByteArray &method, const QString &path) const;

private:
    std::vector<Route> m_routes;
};

} // namespace ovix
