/*
 * Keeps routes in insertion order and picks, for a method and path, the fitting route with the
 * most literal segments. score tests one pattern against the path's segments and collects
 * parameter values; match runs it over every route.
 */
#include "http/Router.h"

namespace ovix {

namespace {

// Empty segments are skipped, so "/a//b/" and "a/b" both give [a, b].
QStringList split(const QString &path) { return path.split('/', Qt::SkipEmptyParts); }

bool isParam(const QString &segment) { return segment.startsWith('{') && segment.endsWith('}'); }
bool isRest(const QString &segment) { return segment.startsWith(QLatin1String("{*")); }

// Number of literal segments matched, or -1 when the pattern does not fit the path.
int score(const Route &route, const QStringList &parts, QStringList *params)
{
    const bool rest = !route.segments.isEmpty() && isRest(route.segments.last());
    // A rest pattern needs at least as many path segments as it has, so its last segment takes one
    // or more.
    if (rest ? parts.size() < route.segments.size() : route.segments.size() != parts.size())
        return -1;
    int literals = 0;
    QStringList values;
    for (int i = 0; i < parts.size(); ++i) {
        if (rest && i == route.segments.size() - 1) {
            // The rest segment takes everything left: "/file/{*key}" against "/file/a/b" scores 1
            // literal with params ["a/b"].
            values << parts.mid(i).join('/');
            break;
        }
        if (isParam(route.segments[i])) {
            values << parts[i];
        } else if (route.segments[i] == parts[i]) {
            ++literals;
        } else {
            return -1;
        }
    }
    if (params)
        *params = values;
    return literals;
}

} // namespace

void Router::add(const QByteArray &method, const QString &pattern, Access access, Handler handler)
{
    m_routes.push_back(Route{method, split(pattern), access, std::move(handler)});
}

Router::Match Router::match(const QByteArray &method, const QString &path) const
{
    const QStringList parts = split(path);
    Match best;
    int bestScore = -1;
    for (const Route &route : m_routes) {
        QStringList params;
        const int s = score(route, parts, &params);
        if (s < 0)
            continue;
        // Set for any fitting pattern, whatever its method, so a path can be known while route
        // stays null.
        best.pathKnown = true;
        // Strictly greater means that among equal scores the first route added wins.
        if (route.method == method && s > bestScore) {
            bestScore = s;
            best.route = &route;
            best.params = params;
        }
    }
    return best;
}

} // namespace ovix
