#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ovix {

// One secret entry of the host in the system keyring. Every call blocks until the keyring has
// answered and may run on any thread; the error texts are the keyring's own, empty on success.
class CredentialStore {
public:
    struct ReadResult {
        QString error;
        std::optional<QByteArray> data; // nullopt: nothing stored
    };

    virtual ~CredentialStore() = default;

    virtual QString write(const QByteArray &data) = 0;
    virtual ReadResult read() = 0;
    // Removing an entry that is not there succeeds.
    virtual QString remove() = 0;
};

} // namespace ovix
