/*
 * Checks and records upload ownership in the stored_objects table, and consults the ObjectStore
 * only when a key has no owner row.
 */
#include "storage/ObjectOwners.h"

#include "storage/ObjectStore.h"
#include "store/Database.h"

namespace ovix {

bool ObjectOwners::mayStore(const QString &bucket, const QString &key, qint64 uid) const
{
    const QVariant owner =
        m_db.scalar(QStringLiteral("SELECT owner FROM stored_objects WHERE bucket = ? AND key = ?"), {bucket, key});
    // With an owner row, only that user may store. Without one, the key is free only while no file
    // exists there.
    if (owner.isValid())
        return owner.toLongLong() == uid;
    return !m_objects.find(bucket, key).has_value();
}

void ObjectOwners::recordOwner(const QString &bucket, const QString &key, qint64 uid)
{
    m_db.exec(QStringLiteral("INSERT OR IGNORE INTO stored_objects (bucket, key, owner) VALUES (?, ?, ?)"),
              {bucket, key, uid});
}

} // namespace ovix
