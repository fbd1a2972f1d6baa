#pragma once
// Sending, forwarding, recalling, typing and read reports. Every operation checks who may do
// it, stores history and offline copies in one transaction and pushes after commit.
#include "domain/Delivery.h"
#include "push/Codes.h"

#include <QHash>
#include <QList>
#include <QString>

namespace ovix {

class Database;
class IdGenerator;

struct Draft {
    QString content;
    QString format = QString::number(formats::Text);
    QString title;         // JSON object text; empty means {}
    qint64 age = 0;        // burn-after-reading seconds, copied into the title for receivers
};

struct Sent {
    qint64 id = 0;
    qint64 timestamp = 0;
};

struct ForwardTarget {
    QString action;        // actions::ChatMessage to a user, actions::GroupMessage to a group
    qint64 id = 0;
    qint64 age = 0;
};

struct Forwarded {
    ForwardTarget target;
    Sent sent;
};

class MessageService {
public:
    MessageService(Database &db, IdGenerator &ids, Delivery &delivery)
        : m_db(db), m_ids(ids), m_delivery(delivery) {}

    Sent sendToUser(qint64 from, qint64 to, const Draft &draft);
    Sent sendToGroup(qint64 from, qint64 groupId, const Draft &draft);
    Sent sendRobotReply(qint64 robotId, const QString &content);
    QList<Forwarded> forward(qint64 from, const Draft &draft, const QList<ForwardTarget> &targets);
    void revoke(qint64 by, qint64 messageId, const QString &action);
    void typing(qint64 from, qint64 to);
    // Ids the reader may report are kept; others are silently ignored. Answers how many counted.
    int reportRead(qint64 reader, qint64 peer, const QList<qint64> &messageIds);
    int reportGroupRead(qint64 reader, qint64 groupId, const QHash<qint64, QList<qint64>> &byMember);
    // Drops burn-after-reading messages whose time after the first read has run out.
    void purgeBurned();

private:
    Sent appendToUser(qint64 from, qint64 to, const Draft &draft, Outbox &outbox);
    Sent appendToGroup(qint64 from, qint64 groupId, const Draft &draft, Outbox &outbox);
    void checkMayWriteTo(qint64 from, qint64 to);
    void checkMayWriteInGroup(qint64 from, qint64 groupId);
    QList<qint64> ownedIds(int kind, qint64 sender, qint64 target, const QList<qint64> &ids);
    void startBurning(const QList<qint64> &ids);

    Database &m_db;
    IdGenerator &m_ids;
    Delivery &m_delivery;
};

// Title JSON with extra keys set; throws ApiError 400 when the title is not a JSON object.
QString titleWith(const QString &title, const QJsonObject &extra);

} // namespace ovix
