#pragma once
// Session tokens: 32 random bytes as hex, handed to the client once. Only their SHA-256 is
// stored, so a copy of the data file does not hold usable sessions. Tokens expire after 30 days.
#include <QString>

namespace ovix {

class Database;

class Sessions {
public:
    explicit Sessions(Database &db) : m_db(db) {}

    QString issue(qint64 uid);
    qint64 userFor(const QByteArray &token);   // 0 when unknown or expired
    void revoke(const QByteArray &token);

private:
    Database &m_db;
};

} // namespace ovix
