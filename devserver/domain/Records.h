#pragma once
// JSON shapes shared by several endpoint families.
#include "push/Frames.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ovix {

class Database;

// A pushed record as JSON: the nine fields plus `createTime` (offline list, history).
QJsonObject recordJson(const PushRecord &record);

// Public user record; with a viewer, `alias` is the viewer's remark name for that user. `telephone`
// and `email` are filled only for the user themself, their friends and colleagues (empty otherwise).
QJsonObject userRecord(Database &db, qint64 uid, qint64 viewer = 0);   // empty when unknown
QString userName(Database &db, qint64 uid);
bool userExists(Database &db, qint64 uid);
bool areFriends(Database &db, qint64 a, qint64 b);
bool areColleagues(Database &db, qint64 a, qint64 b);
// Everybody who counts `uid` as a friend or shares an organization with them (not `uid` itself).
QList<qint64> friendsAndColleagues(Database &db, qint64 uid);

// Group record with memberList and robotList; webhooks that are server paths get `publicBase`.
QJsonObject groupRecord(Database &db, qint64 groupId, const QString &publicBase);
bool isGroupMember(Database &db, qint64 groupId, qint64 uid);
QList<qint64> groupMemberIds(Database &db, qint64 groupId);

QString absoluteUrl(const QString &stored, const QString &publicBase);

} // namespace ovix
