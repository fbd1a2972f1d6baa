/*
 * Converts single JSON values to and from text by wrapping them in a one-element array, since
 * QJsonDocument only holds arrays and objects.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace ovix {

// JSON text for any value (QJsonDocument alone only takes objects and arrays).
inline QString toJsonText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the outer brackets: the string "a" becomes ["a"] and then "a".
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

inline std::optional<QJsonValue> fromJsonText(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    // The count check refuses text like "1,2", which would parse as two elements.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

} // namespace ovix
