#pragma once
// The demo's talking parties: 小澜 answers every one-to-one message after a short delay (read
// receipt, typing notice, then a reply), and group robots answer when mentioned.
#include <QObject>

namespace ovix {

class Database;
class Delivery;
class MessageService;

class AutoReplier : public QObject {
    Q_OBJECT
public:
    AutoReplier(Database &db, Delivery &delivery, MessageService &messages, int delayMs, QObject *parent = nullptr);

    void robotMentioned(qint64 robotId, const QString &content);

    static constexpr const char *phone = "+8613800000000";

private:
    void answer(qint64 peer, qint64 messageId, const QString &format, const QString &content);
    qint64 replierId();

    Database &m_db;
    MessageService &m_messages;
    int m_delayMs;
};

QString replyText(const QString &format, const QString &content);

} // namespace ovix
