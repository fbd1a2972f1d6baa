#pragma once
// Passwords arrive as the lower-case hex MD5 of the typed text. We keep a salted PBKDF2-HMAC-SHA256
// of that digest, written as "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <QString>

namespace ovix {

bool isPasswordDigest(const QString &digest);   // 32 lower-case hex characters
constexpr int defaultPasswordRounds = 60000;
QString hashPassword(const QString &digest, int rounds = defaultPasswordRounds);
bool verifyPassword(const QString &digest, const QString &stored);

} // namespace ovix
