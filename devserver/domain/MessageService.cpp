/*
 * Implements the message operations on the messages table. Each operation that records something
 * checks the caller, inserts rows, collects one PushRecord per recipient in an Outbox, has
 * Delivery store that outbox inside the same transaction, commits, and pushes only after commit.
 * The private append helpers check and insert without opening a transaction of their own, which
 * lets forward run several of them under one. Message ids and notification record ids both come
 * from the shared IdGenerator. Read reports start burn countdowns that purgeBurned later enforces
 * by deleting rows.
 */
#include "domain/MessageService.h"

#include "domain/Ids.h"
#include "domain/Records.h"
#include "http/Envelope.h"
#include "push/Codes.h"
#include "store/Database.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

namespace ovix {

namespace {

// The stored kind of a conversation is its action code as a number (a revoke names it as text).
const int userKind = QString(actions::ChatMessage).toInt();
// The kind stored for a conversation is its action code read as a number; revoke compares the
// client's action text against this number.
const int groupKind = QString(actions::GroupMessage).toInt();

// Example: [5, 7] becomes "5,7". This is the content of read receipts.
QString joinIds(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(',');
}

QString idText(qint64 id) { return QString::number(id); }

} // namespace

// A nonblank title must parse as a JSON object. Keys from extra then overwrite the client's, so
// server-set name and age always win. Example: title {"name":"x","a":1} with extra {"name":"Li"}
// gives {"name":"Li","a":1}. A blank title starts from {}.
QString titleWith(const QString &title, const QJsonObject &extra)
{
    QJsonObject object;
    if (!title.trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(title.toUtf8());
        if (!doc.isObject())
            badInput(QStringLiteral("参数 title 必须是 JSON 对象"));
        object = doc.object();
    }
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void MessageService::checkMayWriteTo(qint64 from, qint64 to)
{
    // Writing to oneself and writing to an unknown user get the same not-found answer.
    if (from == to || !userExists(m_db, to))
        notFound(QStringLiteral("对方不存在"));
    // Friendship or a colleague link either one is enough.
    if (!areFriends(m_db, from, to) && !areColleagues(m_db, from, to))
        forbidden(QStringLiteral("对方不是您的好友"));
}

void MessageService::checkMayWriteInGroup(qint64 from, qint64 groupId)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT owner, state FROM chat_groups WHERE id = ?"), {groupId});
    // A missing group and a non-member get the same forbidden answer.
    if (!q.next() || !isGroupMember(m_db, groupId, from))
        forbidden(QStringLiteral("您不在该群中"));
    // State 1 mutes the group for everyone but the owner.
    if (q.value(1).toInt() == 1 && q.value(0).toLongLong() != from)
        forbidden(QStringLiteral("群组禁言中"));
}

Sent MessageService::appendToUser(qint64 from, qint64 to, const Draft &draft, Outbox &outbox)
{
    checkMayWriteTo(from, to);
    const Sent sent{m_ids.next(), nowMs()};
    // age goes into the title only when positive, so receivers can see it.
    const QString title = titleWith(draft.title, draft.age > 0 ? QJsonObject{{"age", draft.age}} : QJsonObject{});
    m_db.exec(QStringLiteral(R"(INSERT INTO messages (id, kind, sender, target, action, content, title, format, extra, age, created)
                                VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?))"),
              {sent.id, userKind, from, to, QString(actions::ChatMessage), draft.content, title, draft.format, draft.age,
               sent.timestamp});
    // The peer gets ChatMessage. The sender's other devices get OwnChatMessage addressed to the
    // sender, with the peer in the third id slot so they know the conversation.
    outbox.add(to, PushRecord{sent.id, actions::ChatMessage, draft.content, idText(from), idText(to), QString(), title, draft.format,
                              sent.timestamp});
    outbox.addToOtherDevices(from, PushRecord{sent.id, actions::OwnChatMessage, draft.content, idText(from), idText(from), idText(to),
                                              title, draft.format, sent.timestamp});
    return sent;
}

Sent MessageService::appendToGroup(qint64 from, qint64 groupId, const Draft &draft, Outbox &outbox)
{
    checkMayWriteInGroup(from, groupId);
    const Sent sent{m_ids.next(), nowMs()};
    // The display name in the title is the sender's own, whatever the client wrote there.
    QJsonObject extra{{"name", userName(m_db, from)}};
    if (draft.age > 0)
        extra.insert("age", draft.age);
    const QString title = titleWith(draft.title, extra);
    // The extra column keeps the sender id as text. The history rebuild reads it back, because
    // group rows put the group id in the sender place.
    m_db.exec(QStringLiteral(R"(INSERT INTO messages (id, kind, sender, target, action, content, title, format, extra, age, created)
                                VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"),
              {sent.id, groupKind, from, groupId, QString(actions::GroupMessage), draft.content, title, draft.format,
               idText(from), draft.age, sent.timestamp});
    // The sender is skipped here; their own other devices get the OwnGroupMessage copy below.
    for (qint64 member : groupMemberIds(m_db, groupId)) {
        if (member == from)
            continue;
        outbox.add(member, PushRecord{sent.id, actions::GroupMessage, draft.content, idText(groupId), idText(member), idText(from),
                                      title, draft.format, sent.timestamp});
    }
    outbox.addToOtherDevices(from, PushRecord{sent.id, actions::OwnGroupMessage, draft.content, idText(groupId), idText(from),
                                              idText(from), title, draft.format, sent.timestamp});
    return sent;
}

Sent MessageService::sendToUser(qint64 from, qint64 to, const Draft &draft)
{
    Outbox outbox;
    // The offline copies are stored before commit, so history and offline lists succeed or fail
    // together. Pushing after commit means nobody is told about a row that was rolled back.
    Transaction tx(m_db);
    const Sent sent = appendToUser(from, to, draft, outbox);
    m_delivery.store(outbox);
    tx.commit();
    m_delivery.push(outbox);
    return sent;
}

Sent MessageService::sendToGroup(qint64 from, qint64 groupId, const Draft &draft)
{
    Outbox outbox;
    Transaction tx(m_db);
    const Sent sent = appendToGroup(from, groupId, draft, outbox);
    m_delivery.store(outbox);
    tx.commit();
    m_delivery.push(outbox);
    return sent;
}

// This method does no permission check. The robot reply is stored with sender 0 and the robot id
// in extra, titled with the robot's name, and every group member gets a copy.
Sent MessageService::sendRobotReply(qint64 robotId, const QString &content)
{
    QSqlQuery r = m_db.exec(QStringLiteral("SELECT group_id, name FROM group_robots WHERE id = ?"), {robotId});
    if (!r.next())
        notFound(QStringLiteral("机器人不存在"));
    const qint64 groupId = r.value(0).toLongLong();
    const QString title = titleWith(QString(), {{"name", r.value(1).toString()}});
    const Sent sent{m_ids.next(), nowMs()};
    Outbox outbox;
    Transaction tx(m_db);
    m_db.exec(QStringLiteral(R"(INSERT INTO messages (id, kind, sender, target, action, content, title, format, extra, created)
                                VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?))"),
              {sent.id, groupKind, groupId, QString(actions::RobotMessage), content, title, QString::number(formats::Text),
               idText(robotId), sent.timestamp});
    for (qint64 member : groupMemberIds(m_db, groupId))
        outbox.add(member, PushRecord{sent.id, actions::RobotMessage, content, idText(groupId), idText(member), idText(robotId), title,
                                      QString::number(formats::Text), sent.timestamp});
    m_delivery.store(outbox);
    tx.commit();
    m_delivery.push(outbox);
    return sent;
}

QList<Forwarded> MessageService::forward(qint64 from, const Draft &draft, const QList<ForwardTarget> &targets)
{
    // One transaction: a refused target refuses the whole forward, so nothing is half-sent.
    QList<Forwarded> results;
    Outbox outbox;
    Transaction tx(m_db);
    for (const ForwardTarget &target : targets) {
        // Each target gets its own copy with its own age. Results come back in target order, each
        // with its own id.
        Draft copy = draft;
        copy.age = target.age;
        const Sent sent = target.action == actions::GroupMessage ? appendToGroup(from, target.id, copy, outbox)
                                                              : appendToUser(from, target.id, copy, outbox);
        results.append({target, sent});
    }
    m_delivery.store(outbox);
    tx.commit();
    m_delivery.push(outbox);
    return results;
}

void MessageService::revoke(qint64 by, qint64 messageId, const QString &action)
{
    // A missing message and someone else's message get the same not-found answer.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT kind, sender, target, revoked FROM messages WHERE id = ?"), {messageId});
    if (!q.next() || q.value(1).toLongLong() != by)
        notFound(QStringLiteral("消息不存在"));
    const int kind = q.value(0).toInt();
    // action must be the stored kind written as a number; a mismatch is refused before anything
    // changes.
    if (action != QString::number(kind))
        badInput(QStringLiteral("参数 action 与消息不符"));
    if (q.value(3).toInt() != 0)
        return;   // already recalled: nothing more to tell anyone
    const qint64 target = q.value(2).toLongLong();
    const qint64 now = nowMs();
    Outbox outbox;
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("UPDATE messages SET revoked = 1 WHERE id = ?"), {messageId});
    // The content of a recall notice is the id of the recalled message. A one-to-one recall tells
    // only the peer.
    if (kind == userKind) {
        outbox.add(target, PushRecord{m_ids.next(), actions::ChatRecalled, idText(messageId), idText(by), idText(target),
                                      QString(), QString(), QString::number(formats::Text), now});
    } else {
        // One record id is shared by all members' notices. The sender is excluded.
        const qint64 recordId = m_ids.next();
        for (qint64 member : groupMemberIds(m_db, target))
            if (member != by)
                outbox.add(member, PushRecord{recordId, actions::GroupRecalled, idText(messageId), idText(target),
                                              idText(member), idText(by), QString(), QString::number(formats::Text), now});
    }
    m_delivery.store(outbox);
    tx.commit();
    m_delivery.push(outbox);
}

void MessageService::typing(qint64 from, qint64 to)
{
    if (from == to || !userExists(m_db, to))
        notFound(QStringLiteral("对方不存在"));
    Outbox outbox;
    // Typing is pushed live only: nothing is stored and no transaction is opened, but it still
    // uses an id.
    outbox.addLiveOnly(to, PushRecord{m_ids.next(), actions::Typing, QString(), idText(from), idText(to), QString(),
                                      QString(), QString::number(formats::Text), nowMs()});
    m_delivery.push(outbox);
}

// Keeps the first occurrence of each id, in input order, and only where the message has this kind,
// sender and target. Example: [9, 9, 4] with only 9 matching gives [9]. 1000 unique ids run as two
// queries of 503 bound values each.
QList<qint64> MessageService::ownedIds(int kind, qint64 sender, qint64 target, const QList<qint64> &ids)
{
    // One query per batch; the batch stays under SQLite's smallest limit of bound values.
    constexpr qsizetype batch = 500;
    QList<qint64> unique;
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            unique << id;
        }
    QSet<qint64> found;
    for (qsizetype start = 0; start < unique.size(); start += batch) {
        const QList<qint64> part = unique.mid(start, batch);
        QVariantList values{kind, sender, target};
        for (qint64 id : part)
            values << id;
        // One placeholder per id in this batch.
        const QString marks = QStringList(part.size(), QStringLiteral("?")).join(',');
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT id FROM messages WHERE kind = ? AND sender = ? AND target = ? AND id IN (%1)").arg(marks),
            values);
        while (q.next())
            found.insert(q.value(0).toLongLong());
    }
    QList<qint64> owned;
    for (qint64 id : unique)
        if (found.contains(id))
            owned << id;
    return owned;
}

// The first read starts a burn message's countdown; once it has run out the message is gone from the
// history of everyone in the conversation (see purgeBurned).
void MessageService::startBurning(const QList<qint64> &ids)
{
    // The countdown starts only for messages with age > 0 and only once. Example: a read at now
    // 1000 with age 10 sets burn_at to 11000, and a later read leaves it unchanged.
    QSqlQuery update = m_db.prepare(
        QStringLiteral("UPDATE messages SET burn_at = ? + age * 1000 WHERE id = ? AND age > 0 AND burn_at = 0"));
    const qint64 now = nowMs();
    for (qint64 id : ids)
        m_db.run(update, {now, id});
}

void MessageService::purgeBurned()
{
    const qint64 now = nowMs();
    Transaction tx(m_db);
    // Copies still waiting in offline lists (the sender's other devices, a member who has not fetched
    // yet) go too, so no device brings a burned message back.
    m_db.exec(QStringLiteral("DELETE FROM offline_records WHERE action IN (?, ?, ?, ?) AND id IN "
                             "(SELECT id FROM messages WHERE burn_at > 0 AND burn_at <= ?)"),
              {QString(actions::ChatMessage), QString(actions::GroupMessage), QString(actions::OwnChatMessage),
               QString(actions::OwnGroupMessage), now});
    // Messages are deleted after the offline copies, because the first DELETE finds those copies
    // through the messages rows.
    m_db.exec(QStringLiteral("DELETE FROM messages WHERE burn_at > 0 AND burn_at <= ?"), {now});
    tx.commit();
}

int MessageService::reportRead(qint64 reader, qint64 peer, const QList<qint64> &messageIds)
{
    // Only messages the peer sent to the reader count. If none match, nothing is stored or pushed.
    const QList<qint64> ids = ownedIds(userKind, peer, reader, messageIds);
    if (ids.isEmpty())
        return 0;
    Outbox outbox;
    // The peer gets one PeerRead listing the counted ids, comma-joined.
    outbox.add(peer, PushRecord{m_ids.next(), actions::PeerRead, joinIds(ids), idText(reader), idText(peer), QString(),
                                QString(), QString::number(formats::Text), nowMs()});
    Transaction tx(m_db);
    startBurning(ids);
    m_delivery.store(outbox);
    tx.commit();
    m_delivery.push(outbox);
    return int(ids.size());
}

int MessageService::reportGroupRead(qint64 reader, qint64 groupId, const QHash<qint64, QList<qint64>> &byMember)
{
    if (!isGroupMember(m_db, groupId, reader))
        forbidden(QStringLiteral("您不在该群中"));
    Outbox outbox;
    QList<qint64> burning;
    int counted = 0;
    for (auto it = byMember.cbegin(); it != byMember.cend(); ++it) {
        // A member's reports on their own messages are skipped.
        if (it.key() == reader)
            continue;
        const QList<qint64> ids = ownedIds(groupKind, it.key(), groupId, it.value());
        if (ids.isEmpty())
            continue;
        counted += int(ids.size());
        burning << ids;
        // Each member whose messages were read gets one MembersRead listing those ids, naming the
        // reader in the third id slot.
        outbox.add(it.key(), PushRecord{m_ids.next(), actions::MembersRead, joinIds(ids), idText(groupId), idText(it.key()),
                                        idText(reader), QString(), QString::number(formats::Text), nowMs()});
    }
    // This still runs when nothing counted; the outbox is then empty and counted is 0.
    Transaction tx(m_db);
    startBurning(burning);
    m_delivery.store(outbox);
    tx.commit();
    m_delivery.push(outbox);
    return counted;
}

} // namespace ovix
