/*
 * Writes outbox records to offline_records, pushes them to the live sink and to observers, and
 * serves and acknowledges each owner's offline list. store and push are separate so a caller can
 * store inside its own transaction and push after commit; send does both for callers without one.
 * offlineList remembers, per owner, the highest seq it showed, and acknowledgeAll deletes only up
 * to that seq and then forgets it.
 */
#include "domain/Delivery.h"

#include "domain/Records.h"
#include "store/Database.h"

namespace ovix {

void Delivery::store(const Outbox &outbox)
{
    // Prepared once and run for each kept item; live-only items (keep false) are never stored.
    QSqlQuery insert = m_db.prepare(QStringLiteral(R"(INSERT INTO offline_records
        (owner, id, action, content, sender, receiver, extra, title, format, timestamp)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))"));
    for (const Outgoing &item : outbox.items()) {
        if (!item.keep)
            continue;
        const PushRecord &r = item.record;
        m_db.run(insert, {item.owner, r.id, r.action, r.content, r.sender, r.receiver, r.extra, r.title, r.format,
                          r.timestamp});
    }
}

void Delivery::push(const Outbox &outbox)
{
    for (const Outgoing &item : outbox.items()) {
        // Without a sink, records reach only the observers.
        if (m_sink) {
            // A sender's copy skips the device of that user's newest bind; when the user has no
            // bind, the empty device means the live push is skipped, though a kept record was
            // still stored.
            const QString except = item.otherDevicesOnly ? m_sink->currentDevice(item.owner) : QString();
            // With no device of the sender online there is no "other" device to reach live.
            if (!item.otherDevicesOnly || !except.isEmpty())
                m_sink->pushTo(item.owner, item.record, except);
        }
        // Observers get every item, including sender copies, with no device filtering.
        for (const Observer &observer : m_observers)
            observer(item.owner, item.record);
    }
}

void Delivery::send(const Outbox &outbox)
{
    {
        // The scope ends the transaction with its commit before push runs.
        Transaction tx(m_db);
        store(outbox);
        tx.commit();
    }
    push(outbox);
}

QJsonArray Delivery::offlineList(qint64 owner)
{
    QJsonArray list;
    qint64 highest = 0;
    QSqlQuery q = m_db.exec(QStringLiteral(R"(SELECT seq, id, action, content, sender, receiver, extra, title,
                                                     format, timestamp
                                              FROM offline_records WHERE owner = ? ORDER BY seq)"),
                            {owner});
    while (q.next()) {
        // Rows come in ascending seq, so highest ends at the last one; an empty list records 0,
        // and a later acknowledgeAll then deletes only seq ≤ 0.
        highest = q.value(0).toLongLong();
        const PushRecord r{q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toString(),   q.value(5).toString(), q.value(6).toString(),
                           q.value(7).toString(),   q.value(8).toString(), q.value(9).toLongLong()};
        list.append(recordJson(r));
    }
    m_listedUpTo.insert(owner, highest);
    return list;
}

int Delivery::acknowledge(qint64 owner, qint64 id, const std::optional<QString> &action)
{
    // A given action narrows the delete to that action; the count is 0 when nothing matched.
    QSqlQuery q = action
        ? m_db.exec(QStringLiteral("DELETE FROM offline_records WHERE owner = ? AND id = ? AND action = ?"),
                    {owner, id, *action})
        : m_db.exec(QStringLiteral("DELETE FROM offline_records WHERE owner = ? AND id = ?"), {owner, id});
    return q.numRowsAffected();
}

int Delivery::acknowledgeAll(qint64 owner)
{
    QSqlQuery q = m_listedUpTo.contains(owner)
        ? m_db.exec(QStringLiteral("DELETE FROM offline_records WHERE owner = ? AND seq <= ?"),
                    {owner, m_listedUpTo.value(owner)})
        : m_db.exec(QStringLiteral("DELETE FROM offline_records WHERE owner = ?"), {owner});
    // Forgetting the mark means the next acknowledgeAll with no list before it deletes everything
    // the owner has.
    m_listedUpTo.remove(owner);
    return q.numRowsAffected();
}

} // namespace ovix
