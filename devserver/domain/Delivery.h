#pragma once
// Delivery of pushed records: each record waits in its owner's offline list until acknowledged,
// and goes live to the owner's bound push connections. Callers collect records in an Outbox,
// store it inside their transaction and push it after commit, so nothing is pushed that was
// not stored.
#include "push/Frames.h"

#include <QJsonArray>
#include <QList>
#include <QHash>
#include <functional>
#include <optional>

namespace ovix {

class Database;

// Where live records go; implemented by the push server.
class PushSink {
public:
    virtual ~PushSink() = default;
    // Sends to every connection bound to `uid` except those bound from `exceptDevice`.
    virtual void pushTo(qint64 uid, const PushRecord &record, const QString &exceptDevice) = 0;
    // Device of the newest bind of `uid`, empty when none.
    virtual QString currentDevice(qint64 uid) const = 0;
};

struct Outgoing {
    qint64 owner = 0;
    PushRecord record;
    bool keep = true;               // false: live only (typing notices)
    bool otherDevicesOnly = false;  // the sender's copies (109, 320)
};

class Outbox {
public:
    void add(qint64 owner, const PushRecord &record) { m_items.append({owner, record, true, false}); }
    void addLiveOnly(qint64 owner, const PushRecord &record) { m_items.append({owner, record, false, false}); }
    void addToOtherDevices(qint64 owner, const PushRecord &record) { m_items.append({owner, record, true, true}); }
    void addLiveToOtherDevices(qint64 owner, const PushRecord &record) { m_items.append({owner, record, false, true}); }
    const QList<Outgoing> &items() const { return m_items; }

private:
    QList<Outgoing> m_items;
};

class Delivery {
public:
    explicit Delivery(Database &db) : m_db(db) {}
    void setSink(PushSink *sink) { m_sink = sink; }

    void store(const Outbox &outbox);   // inside the caller's transaction
    void push(const Outbox &outbox);    // after commit
    void send(const Outbox &outbox);    // store in its own transaction, then push

    QJsonArray offlineList(qint64 owner);
    int acknowledge(qint64 owner, qint64 id, const std::optional<QString> &action);
    // Drops what the owner's last offline list showed (everything when it never asked), so a
    // record that arrived after that list is not lost.
    int acknowledgeAll(qint64 owner);

    using Observer = std::function<void(qint64 owner, const PushRecord &record)>;
    void observe(Observer observer) { m_observers.append(std::move(observer)); }

private:
    Database &m_db;
    PushSink *m_sink = nullptr;
    QHash<qint64, qint64> m_listedUpTo;   // owner -> highest seq of its last offline list
    QList<Observer> m_observers;
};

} // namespace ovix
