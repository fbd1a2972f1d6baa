#include "bridge/bridge_endpoint.h"

#include "bridge/json_text.h"
#include "shell/app_origin.h"

#include <QCoreApplication>

namespace ovix {

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

} // namespace

BridgeEndpoint::BridgeEndpoint(QString label, PageUrl pageUrl, const CommandTable &commands, EventRouter routeEvent,
                               QObject *parent)
    : QObject(parent), m_label(std::move(label)), m_pageUrl(std::move(pageUrl)), m_commands(commands),
      m_routeEvent(std::move(routeEvent))
{
}

bool BridgeEndpoint::isAppPage() const
{
    return isAppOrigin(m_pageUrl());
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
    return {m_label, m_pageUrl(), send};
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
    const Caller from = caller();
    m_commands.dispatch(name, args, from, this, [self, callId, asked = from.pageUrl](const CommandOutcome &outcome) {
        // The page may have left the app while the command ran (a slow pool task, a child view that went on
        // to a web page); what the app asked for is not another origin's to read.
        if (self && sameOrigin(self->m_pageUrl(), asked))
            emit self->commandReplied(callId, outcome.ok, outcome.ok ? toJsonText(outcome.value) : outcome.error);
    });
}

void BridgeEndpoint::notePainted()
{
    if (isAppPage())
        emit pagePainted();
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
