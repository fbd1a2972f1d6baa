/*
 * Computes and checks HMAC-SHA256 upload signatures and supplies the secret they are keyed with.
 * sign joins the four grant fields into one message and hex-encodes the MAC. verify recomputes
 * that signature and compares it byte by byte. loadOrCreateSecret chooses the key: a configured
 * value first, then the value stored in the data directory, then a newly generated one that it
 * writes to that file.
 */
#include "storage/UploadSigner.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <stdexcept>

namespace ovix {

QString UploadSigner::sign(const QString &bucket, const QString &key, qint64 expiresSeconds, qint64 uploader) const
{
    // Fields are joined with newlines, so bucket "b", key "k", expiry 600 and uploader 10001 sign
    // the bytes "b\nk\n600\n10001".
    const QByteArray message = bucket.toUtf8() + '\n' + key.toUtf8() + '\n' + QByteArray::number(expiresSeconds) +
                               '\n' + QByteArray::number(uploader);
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, m_secret, QCryptographicHash::Sha256).toHex());
}

bool UploadSigner::verify(const QString &bucket, const QString &key, qint64 expiresSeconds, qint64 uploader,
                          const QString &signature) const
{
    const QByteArray expected = sign(bucket, key, expiresSeconds, uploader).toLatin1();
    const QByteArray given = signature.toLatin1();
    if (expected.size() != given.size())
        return false;
    // Differences are ORed over every byte instead of returning at the first mismatch, so when the
    // lengths match the loop always covers the full length.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

QByteArray UploadSigner::loadOrCreateSecret(const QByteArray &configured, const QString &dataDir)
{
    if (!configured.isEmpty())
        return configured;
    QFile file(dataDir + QStringLiteral("/upload-secret"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray secret = file.readAll().trimmed();
        if (!secret.isEmpty())
            return secret;
        file.close();
    }
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    // The 32 random bytes become 64 hex characters, which contain no whitespace that the trimmed()
    // read on a later start could strip.
    const QByteArray secret = raw.toHex();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the upload secret in the data directory");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(secret);
    return secret;
}

} // namespace ovix
