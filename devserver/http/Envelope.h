#pragma once
// The JSON envelope {code, message, data, token} every API answer carries.
#include "http/HttpTypes.h"

#include <QJsonObject>
#include <QJsonValue>
#include <stdexcept>

namespace ovix {

namespace code {
constexpr int ok = 200;
constexpr int badInput = 400;
constexpr int unauthorized = 401;
constexpr int forbidden = 403;
constexpr int notFound = 404;
constexpr int conflict = 409;
constexpr int tooLarge = 413;
constexpr int tooMany = 429;
constexpr int serverError = 500;
} // namespace code

// Answers code 200; `extra` adds top-level fields such as `token`, `timestamp` or `page`.
HttpResponse ok(const QJsonValue &data = QJsonValue(), const QJsonObject &extra = {});
// A failure the caller reads from the envelope; the HTTP status stays 200 unless given.
HttpResponse fail(int envelopeCode, const QString &message, int httpStatus = 200);

// Thrown by request readers and services; the front end turns it into fail(code, message).
struct ApiError : std::runtime_error {
    ApiError(int envelopeCode, const QString &message, int httpStatus = 200)
        : std::runtime_error(message.toStdString()), envelopeCode(envelopeCode),
          httpStatus(httpStatus), text(message) {}
    int envelopeCode;
    int httpStatus;
    QString text;
};

[[noreturn]] inline void badInput(const QString &message) { throw ApiError(code::badInput, message); }
[[noreturn]] inline void notFound(const QString &message) { throw ApiError(code::notFound, message); }
[[noreturn]] inline void forbidden(const QString &message) { throw ApiError(code::forbidden, message); }

} // namespace ovix
