#pragma once

#include "platform/credential_store.h"
#include "platform/serial_job_queue.h"

namespace ovix {

// The entry in the Secret Service through QtKeychain, with no plain-file fallback. Every job runs on one
// long-lived thread of the store's, one at a time: the library's job executor and its D-Bus connection stay
// bound to the thread they were first used on, so jobs started from short-lived pool threads stall for good,
// and jobs started from several threads at once crash it. A keyring that does not answer in time gets
// "系统密钥环没有响应".
class KeychainCredentialStore : public CredentialStore {
public:
    KeychainCredentialStore(QString service, QString key,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));

    void write(const QByteArray &data, Done done) override;
    void read(ReadDone done) override;
    void remove(Done done) override;

private:
    QString m_service;
    QString m_key;
    SerialJobQueue m_jobs;
};

} // namespace ovix
