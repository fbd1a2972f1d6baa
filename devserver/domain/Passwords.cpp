/*
 * Stores and checks passwords that arrive as a 32-character lower-case hex digest, never the typed
 * text. hashPassword draws a fresh 16-byte salt and runs PBKDF2 with SHA-256 over the digest to
 * get a 32-byte key, then writes rounds, salt and key into one string. verifyPassword reads that
 * string back and repeats the derivation with the stored salt and rounds.
 */
#include "domain/Passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

namespace ovix {

namespace {

constexpr int keyLength = 32;

QByteArray derive(const QString &digest, const QByteArray &salt, int rounds)
{
    // The digest is hex, so its Latin-1 bytes are exactly the typed characters.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, digest.toLatin1(), salt,
                                              rounds, keyLength);
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    // The early return on length only reveals the length, which is fixed at 32 bytes for
    // well-formed stored hashes.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Every byte pair is visited, with no exit at the first mismatch, so the time taken does not
    // show how many leading bytes matched.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

bool isPasswordDigest(const QString &digest)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
    return re.match(digest).hasMatch();
}

QString hashPassword(const QString &digest, int rounds)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // With the default rounds this gives "pbkdf2-sha256$60000$" followed by 32 hex characters of
    // salt, a "$", and 64 hex characters of key.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(digest, salt, rounds).toHex()));
}

bool verifyPassword(const QString &digest, const QString &stored)
{
    const QStringList parts = stored.split('$');
    // Anything other than exactly four "$"-separated fields with this scheme name counts as a
    // wrong password rather than an error.
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    // A damaged hex field decodes to a different length than the 32-byte derived key, so the
    // comparison then fails on size.
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    return constantTimeEqual(derive(digest, salt, rounds), expected);
}

} // namespace ovix
