#pragma once
// Files under <data-dir>/files/<bucket>/<key>. Only known buckets; keys from a safe character set
// with at most a few "/"-separated parts, none starting with a dot, so no key leaves its bucket.
#include <QByteArray>
#include <QString>
#include <optional>

namespace ovix {

struct BucketRule {
    qint64 maxBytes = 0;
    bool keyIsOwnerId = false;   // avatars, banners, wallpapers: key must be the uploader's id
};

class ObjectStore {
public:
    explicit ObjectStore(QString root) : m_root(std::move(root)) {}

    static std::optional<BucketRule> bucket(const QString &name);
    static bool isValidKey(const QString &key);

    // A key that would need an existing file as its folder, or that names an existing folder, cannot be
    // stored ("a/b" is a file and "a/b/c" is asked for, or the reverse).
    bool collides(const QString &bucket, const QString &key) const;
    // Writes atomically; false on an I/O failure (nothing is left half-written).
    bool put(const QString &bucket, const QString &key, const QByteArray &data);
    // Path of a stored file, or nothing.
    std::optional<QString> find(const QString &bucket, const QString &key) const;

private:
    QString pathOf(const QString &bucket, const QString &key) const;
    QString m_root;
};

} // namespace ovix
