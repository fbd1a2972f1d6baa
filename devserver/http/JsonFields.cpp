/*
 * Reads typed fields from a request for the endpoints, throwing ApiError through badInput whenever
 * a field is missing or malformed. A handler therefore either gets a valid value or never resumes.
 * JsonBody wraps a JSON object taken from the body, or built from form fields by jsonOrFormBody.
 * The query and path readers apply the same rules to strings from the URL, and every id reader
 * requires a positive integer.
 */
#include "http/JsonFields.h"

#include "http/Envelope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace ovix {

namespace {

[[noreturn]] void wrongField(const QString &key)
{
    badInput(QStringLiteral("参数 %1 缺失或格式错误").arg(key));
}

std::optional<qint64> integerOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Only whole numbers within ±2^53, where doubles are still exact, convert: 3.0 gives 3,
        // while 3.5 and 1e300 give nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 9007199254740992.0)
            return qint64(d);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        // Strings count too, so "42 " from a form field reads as 42.
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> parseId(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Zero and negative numbers are rejected, for example "0" or "-5".
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

JsonBody::JsonBody(const HttpRequest &request)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        badInput(QStringLiteral("请求体不是有效的 JSON 对象"));
    m_object = document.object();
}

QString JsonBody::string(const QString &key, int maxLength) const
{
    const QJsonValue value = m_object.value(key);
    // maxLength is counted in UTF-16 code units, the size of the QString.
    if (!value.isString() || value.toString().size() > maxLength)
        wrongField(key);
    return value.toString();
}

QString JsonBody::optionalString(const QString &key, const QString &fallback, int maxLength) const
{
    // A present key must still be a valid string; only a missing key gives the fallback.
    return has(key) ? string(key, maxLength) : fallback;
}

qint64 JsonBody::id(const QString &key) const
{
    const auto n = integerOf(m_object.value(key));
    if (!n || *n <= 0)
        wrongField(key);
    return *n;
}

qint64 JsonBody::optionalInteger(const QString &key, qint64 fallback) const
{
    if (!has(key))
        return fallback;
    const auto n = integerOf(m_object.value(key));
    if (!n)
        wrongField(key);
    return *n;
}

QString JsonBody::jsonText(const QString &key, const QString &fallback) const
{
    if (!has(key))
        return fallback;
    const QJsonValue value = m_object.value(key);
    // Strings up to 8192 units pass unchanged, an object is re-serialized compactly, and any other
    // type throws.
    if (value.isString() && value.toString().size() <= 8192)
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    wrongField(key);
}

QJsonArray JsonBody::array(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (!value.isArray())
        wrongField(key);
    return value.toArray();
}

QJsonObject JsonBody::subObject(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (!value.isObject())
        wrongField(key);
    return value.toObject();
}

JsonBody jsonOrFormBody(const HttpRequest &request)
{
    if (request.header("content-type").startsWith("application/json"))
        return JsonBody(request);
    QJsonObject fields;
    const FormFields form = FormFields::parse(request.body);
    for (const auto &[name, value] : form.items())
        if (!fields.contains(name))
            fields.insert(name, value);
    return JsonBody(fields);
}

QString queryString(const HttpRequest &request, const QString &key, int maxLength)
{
    // A present but empty value passes; only a missing key throws.
    if (!request.hasQuery(key))
        wrongField(key);
    const QString value = request.queryValue(key);
    if (value.size() > maxLength)
        wrongField(key);
    return value;
}

qint64 queryId(const HttpRequest &request, const QString &key)
{
    const auto n = parseId(request.queryValue(key));
    if (!n)
        wrongField(key);
    return *n;
}

std::optional<qint64> optionalQueryId(const HttpRequest &request, const QString &key)
{
    // An empty value counts as missing here, whereas a present, non-empty value must be a valid
    // id.
    if (!request.hasQuery(key) || request.queryValue(key).isEmpty())
        return std::nullopt;
    return queryId(request, key);
}

qint64 pathId(const HttpRequest &request, int index, const QString &name)
{
    // An index past the path parameters reads as an empty string, which parseId rejects.
    const auto n = parseId(request.pathParams.value(index));
    if (!n)
        wrongField(name);
    return *n;
}

} // namespace ovix
