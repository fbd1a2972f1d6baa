/*
 * Issues, resolves and revokes login tokens. issue makes 32 random bytes, hands out their hex form
 * once, and stores only its SHA-256 with the uid and an expiry. userFor and revoke hash the
 * presented token the same way and look it up. Each issue first deletes expired rows.
 */
#include "domain/Sessions.h"

#include "domain/Ids.h"
#include "store/Database.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace ovix {

namespace {

// Thirty days is 2,592,000,000 ms.
constexpr qint64 lifetimeMs = 30LL * 24 * 3600 * 1000;

QString hashOf(const QByteArray &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

} // namespace

QString Sessions::issue(qint64 uid)
{
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    const QByteArray token = raw.toHex();
    m_db.exec(QStringLiteral("DELETE FROM sessions WHERE expires < ?"), {nowMs()});
    m_db.exec(QStringLiteral("INSERT INTO sessions (token_hash, uid, expires) VALUES (?, ?, ?)"),
              {hashOf(token), uid, nowMs() + lifetimeMs});
    return QString::fromLatin1(token);
}

qint64 Sessions::userFor(const QByteArray &token)
{
    // Empty and oversized tokens are refused before hashing. A missing or expired row converts to
    // 0.
    if (token.isEmpty() || token.size() > 256)
        return 0;
    return m_db.scalar(QStringLiteral("SELECT uid FROM sessions WHERE token_hash = ? AND expires >= ?"),
                       {hashOf(token.trimmed()), nowMs()})
        .toLongLong();
}

void Sessions::revoke(const QByteArray &token)
{
    m_db.exec(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {hashOf(token.trimmed())});
}

} // namespace ovix
