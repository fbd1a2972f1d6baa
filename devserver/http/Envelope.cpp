/*
 * Builds the JSON envelope bodies. ok copies extra first and then sets code, message and data, so
 * extra cannot override those three keys, while fail always sends null data.
 */
#include "http/Envelope.h"

#include <QJsonDocument>

namespace ovix {

HttpResponse ok(const QJsonValue &data, const QJsonObject &extra)
{
    QJsonObject envelope = extra;
    envelope.insert("code", code::ok);
    envelope.insert("message", "success");
    envelope.insert("data", data);
    HttpResponse response;
    response.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return response;
}

HttpResponse fail(int envelopeCode, const QString &message, int httpStatus)
{
    QJsonObject envelope{{"code", envelopeCode}, {"message", message}, {"data", QJsonValue()}};
    HttpResponse response;
    response.status = httpStatus;
    response.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace ovix
