#pragma once

#include "platform/credential_store.h"

namespace ovix {

// The entry in the Secret Service through QtKeychain, with no plain-file fallback. Each call runs
// its job in a local event loop on the calling thread, so a worker thread can wait for it.
class KeychainCredentialStore : public CredentialStore {
public:
    KeychainCredentialStore(QString service, QString key);

    QString write(const QByteArray &data) override;
    ReadResult read() override;
    QString remove() override;

private:
    QString m_service;
    QString m_key;
};

} // namespace ovix
