#pragma once
#include <QString>

namespace ovix {

class Database;
class ObjectStore;

bool isDatabaseEmpty(Database &db);
// Demo people, organization, groups with a robot, stickers, a service account, moments and 小澜.
void seedDemoData(Database &db, ObjectStore &objects, const QString &password, int passwordRounds);

} // namespace ovix
