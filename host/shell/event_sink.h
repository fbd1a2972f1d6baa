#pragma once

#include <QJsonValue>
#include <QString>

namespace ovix {

// Host-to-page events: handlers in the pages receive { event, payload }.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emitToAll(const QString &event, const QJsonValue &payload = QJsonValue::Null) = 0;
    // False when no web view has that label.
    virtual bool emitTo(const QString &label, const QString &event, const QJsonValue &payload = QJsonValue::Null) = 0;
};

} // namespace ovix
