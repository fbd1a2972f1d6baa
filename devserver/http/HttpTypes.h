#pragma once
// Our own request/response shapes, so endpoint code never touches the HTTP server library.
#include "http/FormFields.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace ovix {

struct HttpRequest {
    QByteArray method;                       // upper case: GET, POST, ...
    QString path;                            // decoded, always starting with "/"
    FormFields query;                        // decoded query string
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
    QStringList pathParams;                  // values of the {name} segments, in order
    qint64 userId = 0;                       // set once the session token is checked

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString queryValue(const QString &key) const { return query.value(key); }
    bool hasQuery(const QString &key) const { return query.has(key); }
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }
};

} // namespace ovix
