#pragma once

#include "commands/command_table.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

namespace ovix {

// The host's side of the bridge in one web view, published to the page over QWebChannel as
// "ovixHost". Calls and events from a page that is not of the private origin are refused here,
// whatever the page's script does.
class BridgeEndpoint : public QObject {
    Q_OBJECT
public:
    // Routes an event a page emitted: to every web view when `target` is empty, else to that label.
    using EventRouter = std::function<void(const QString &target, const QString &event, const QJsonValue &payload)>;

    // The URL of the page the endpoint serves, as it is now (pages navigate).
    using PageUrl = std::function<QUrl()>;

    BridgeEndpoint(QString label, PageUrl pageUrl, const CommandTable &commands, EventRouter routeEvent,
                   QObject *parent = nullptr);

    QString label() const { return m_label; }
    bool isAppPage() const;
    Caller caller() const;

    // Delivers an event to the page; pages of other origins get nothing.
    void deliverEvent(const QString &event, const QJsonValue &payload);

    // Called by the page script.
    Q_INVOKABLE void invoke(int callId, const QString &name, const QString &argsJson);
    Q_INVOKABLE void emitEvent(const QString &target, const QString &event, const QString &payloadJson);
    // The page has painted its first content: its window may appear.
    Q_INVOKABLE void notePainted();

signals:
    void pagePainted();
    void commandReplied(int callId, bool ok, const QString &resultJson);
    void eventDelivered(const QString &event, const QString &payloadJson);
    void channelMessage(int channelId, const QString &messageJson);

private:
    QString m_label;
    PageUrl m_pageUrl;
    const CommandTable &m_commands;
    EventRouter m_routeEvent;
};

} // namespace ovix
