#include "bridge/bridge_endpoint.h"

#include "bridge/json_text.h"
#include "shell/app_origin.h"

#include <QCoreApplication>
#include <QWebEnginePage>

namespace ovix {

BridgeEndpoint::BridgeEndpoint(QString label, QWebEnginePage *page, const CommandTable &commands,
                               EventRouter routeEvent, QObject *parent)
    : QObject(parent), m_label(std::move(label)), m_page(page), m_commands(commands),
      m_routeEvent(std::move(routeEvent))
{
}

bool BridgeEndpoint::isAppPage() const
{
    return m_page && isAppOrigin(m_page->url());
}

Caller BridgeEndpoint::caller() const
{
    QPointer<BridgeEndpoint> self(const_cast<BridgeEndpoint *>(this));
    // Channel messages may come from a task-pool thread; they are queued to the endpoint's thread.
    ChannelSender send = [self](int channelId, const QJsonValue &message) {
        const QString text = toJsonText(message);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, channelId, text] {
                if (self && self->isAppPage())
                    emit self->channelMessage(channelId, text);
            },
            Qt::QueuedConnection);
    };
    return {m_label, m_page ? m_page->url() : QUrl(), send};
}

void BridgeEndpoint::deliverEvent(const QString &event, const QJsonValue &payload)
{
    if (isAppPage())
        emit eventDelivered(event, toJsonText(payload));
}

void BridgeEndpoint::invoke(int callId, const QString &name, const QString &argsJson)
{
    // Text that is not JSON reaches the table as a non-object, which its argument check refuses
    // (after the origin and name checks, like any other call).
    const QJsonValue args = argsJson.isEmpty() ? QJsonValue(QJsonValue::Null)
                                               : fromJsonText(argsJson).value_or(QJsonValue(QStringLiteral("<不是 JSON>")));
    QPointer<BridgeEndpoint> self(this);
    m_commands.dispatch(name, args, caller(), this, [self, callId](const CommandOutcome &outcome) {
        if (self)
            emit self->commandReplied(callId, outcome.ok, outcome.ok ? toJsonText(outcome.value) : outcome.error);
    });
}

void BridgeEndpoint::emitEvent(const QString &target, const QString &event, const QString &payloadJson)
{
    if (!isAppPage() || event.isEmpty())
        return;
    const std::optional<QJsonValue> payload = fromJsonText(payloadJson);
    if (m_routeEvent)
        m_routeEvent(target, event, payload.value_or(QJsonValue::Null));
}

} // namespace ovix
