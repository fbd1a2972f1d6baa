#pragma once
// Signatures of upload grants: HMAC-SHA256 over bucket, key, expiry and the uploader's id with a
// server secret, so the upload itself knows who was granted it.
#include <QByteArray>
#include <QString>

namespace ovix {

class UploadSigner {
public:
    explicit UploadSigner(QByteArray secret) : m_secret(std::move(secret)) {}

    QString sign(const QString &bucket, const QString &key, qint64 expiresSeconds, qint64 uploader) const;
    bool verify(const QString &bucket, const QString &key, qint64 expiresSeconds, qint64 uploader,
                const QString &signature) const;

    // The secret from the setting, else the data dir's own random one (created 0600 on first use).
    static QByteArray loadOrCreateSecret(const QByteArray &configured, const QString &dataDir);

private:
    QByteArray m_secret;
};

} // namespace ovix
