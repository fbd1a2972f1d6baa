#pragma once
// Typed reading of request fields (JSON body or query); a missing or wrong-typed field throws
// ApiError 400 naming the field, so handlers read straight through their happy path.
#include "http/HttpTypes.h"

#include <QJsonObject>
#include <optional>

namespace ovix {

class JsonBody {
public:
    explicit JsonBody(const HttpRequest &request);   // throws on a body that is not a JSON object
    explicit JsonBody(QJsonObject object) : m_object(std::move(object)) {}

    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const { return m_object.contains(key) && !m_object.value(key).isNull(); }

    QString string(const QString &key, int maxLength = 65536) const;
    QString optionalString(const QString &key, const QString &fallback = {}, int maxLength = 65536) const;
    // Ids arrive as JSON numbers or decimal text.
    qint64 id(const QString &key) const;
    qint64 optionalInteger(const QString &key, qint64 fallback = 0) const;
    // A JSON text field that some callers send as an object: normalised to compact JSON text.
    QString jsonText(const QString &key, const QString &fallback = {}) const;
    QJsonArray array(const QString &key) const;
    QJsonObject subObject(const QString &key) const;

private:
    QJsonObject m_object;
};

// The fields of a JSON body, or of a form body (any other content type) as text fields.
JsonBody jsonOrFormBody(const HttpRequest &request);

// Query-string readers with the same rules.
QString queryString(const HttpRequest &request, const QString &key, int maxLength = 1024);
qint64 queryId(const HttpRequest &request, const QString &key);
std::optional<qint64> optionalQueryId(const HttpRequest &request, const QString &key);
qint64 pathId(const HttpRequest &request, int index, const QString &name);

// Decimal text to a positive id, or nothing.
std::optional<qint64> parseId(const QString &text);

} // namespace ovix
