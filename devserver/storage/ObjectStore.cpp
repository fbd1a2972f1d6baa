/*
 * Maps a bucket and key to a file path under the root and reads or writes that file, after
 * checking the bucket against a fixed table and the key against a pattern. collides walks the
 * key's folder chain on disk, put writes through QSaveFile, and find returns a path only for an
 * existing regular file.
 */
#include "storage/ObjectStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>

namespace ovix {

namespace {

constexpr qint64 MiB = 1024 * 1024;

const QHash<QString, BucketRule> &buckets()
{
    // Built once. keyIsOwnerId is set for the avatar, banner and wallpaper buckets only.
    static const QHash<QString, BucketRule> rules = {
        {QStringLiteral("ovix-user-icon"), {2 * MiB, true}},
        {QStringLiteral("ovix-user-banner"), {5 * MiB, true}},
        {QStringLiteral("ovix-moment-wallpaper"), {5 * MiB, true}},
        {QStringLiteral("ovix-chat-space"), {50 * MiB, false}},
        {QStringLiteral("ovix-moment-space"), {50 * MiB, false}},
        {QStringLiteral("ovix-emoticon-logo"), {1 * MiB, false}},
        {QStringLiteral("ovix-emoticon-item"), {2 * MiB, false}},
        {QStringLiteral("ovix-micro-server-icon"), {1 * MiB, false}},
        {QStringLiteral("ovix-robot-logo"), {1 * MiB, false}},
    };
    return rules;
}

} // namespace

std::optional<BucketRule> ObjectStore::bucket(const QString &name)
{
    const auto it = buckets().constFind(name);
    if (it == buckets().cend())
        return std::nullopt;
    return *it;
}

bool ObjectStore::isValidKey(const QString &key)
{
    // A key has one to four parts separated by single slashes, each starting with a letter or
    // digit and at most 128 characters long. "10001" and "a/b.png" pass; ".x", "a//b" and "../x"
    // fail.
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z0-9][A-Za-z0-9._-]{0,127}(/[A-Za-z0-9][A-Za-z0-9._-]{0,127}){0,3}$)"));
    return key.size() <= 256 && re.match(key).hasMatch();
}

QString ObjectStore::pathOf(const QString &bucket, const QString &key) const
{
    // This is plain concatenation. put and find check the bucket and key before building a path.
    return m_root + '/' + bucket + '/' + key;
}

bool ObjectStore::collides(const QString &bucket, const QString &key) const
{
    if (QFileInfo(pathOf(bucket, key)).isDir())
        return true;
    QString folder = key;
    // For "a/b/c" the loop checks "a/b" and then "a"; a file at either one blocks the key.
    for (qsizetype slash = folder.lastIndexOf('/'); slash > 0; slash = folder.lastIndexOf('/')) {
        folder.truncate(slash);
        const QFileInfo info(pathOf(bucket, folder));
        if (info.exists() && !info.isDir())
            return true;
    }
    return false;
}

bool ObjectStore::put(const QString &bucket, const QString &key, const QByteArray &data)
{
    if (!ObjectStore::bucket(bucket) || !isValidKey(key))
        return false;
    const QString path = pathOf(bucket, key);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so returning
    // early leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    return file.commit();
}

std::optional<QString> ObjectStore::find(const QString &bucket, const QString &key) const
{
    if (!ObjectStore::bucket(bucket) || !isValidKey(key))
        return std::nullopt;
    const QString path = pathOf(bucket, key);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace ovix
