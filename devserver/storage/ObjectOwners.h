#pragma once
// Who stored each uploaded object, so an upload never replaces somebody else's file. Objects
// without a row (the seeded pictures) belong to no user: nobody may replace them by upload.
#include <QString>

namespace ovix {

class Database;
class ObjectStore;

class ObjectOwners {
public:
    ObjectOwners(Database &db, const ObjectStore &objects) : m_db(db), m_objects(objects) {}

    // True when the key is still free or `uid` stored what is there.
    bool mayStore(const QString &bucket, const QString &key, qint64 uid) const;
    // Remembers the first uploader of a key; later uploads by the same user keep it.
    void recordOwner(const QString &bucket, const QString &key, qint64 uid);

private:
    Database &m_db;
    const ObjectStore &m_objects;
};

} // namespace ovix
