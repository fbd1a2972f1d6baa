#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace ovix {

// One secret entry of the host in the system keyring. Calls return at once; each answers exactly once, on any
// thread, within the store's own time-out. The error texts are the keyring's own, empty on success.
class CredentialStore {
public:
    struct ReadResult {
        QString error;
        std::optional<QByteArray> data; // nullopt: nothing stored
    };
    using Done = std::function<void(const QString &error)>;
    using ReadDone = std::function<void(const ReadResult &result)>;

    virtual ~CredentialStore() = default;

    virtual void write(const QByteArray &data, Done done) = 0;
    virtual void read(ReadDone done) = 0;
    // Removing an entry that is not there succeeds.
    virtual void remove(Done done) = 0;
};

} // namespace ovix
