#pragma once
// Moments as stored and as shown: who may see a moment, its JSON with the comments, and who hears of
// its changes. Shared by the moment and comment endpoint families.
#include <QJsonArray>
#include <QSqlQuery>
#include <QVariantList>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace ovix {

class Database;

// Visibility chosen when posting.
enum class Visibility { Everyone = 0, OnlyMe = 1, OnlyChosen = 2, AllButChosen = 3 };

struct MomentRow {
    qint64 id = 0;
    qint64 uid = 0;
    int visibleType = 0;
};

std::optional<MomentRow> findMoment(Database &db, qint64 id);

// The author sees everything of theirs. Anyone else must be the author's friend, not barred by the
// author ("不让TA看"), and allowed by the moment's visibility.
bool canSeeMoment(Database &db, qint64 viewer, const MomentRow &moment);

// The same rule as an SQL condition on `m` (a row of moments), with the values it binds: lists stay
// pageable in SQL. With `timeline`, authors the viewer chose not to see ("不看TA") are left out too.
struct SqlCondition {
    QString sql;
    QVariantList values;
};
SqlCondition visibleToCondition(qint64 viewer, bool timeline);

// The moment with its visible comments; the chosen people are the author's own business.
QJsonObject momentJson(Database &db, const QSqlQuery &row, qint64 viewer);
QJsonObject commentJson(const QSqlQuery &row);
QJsonArray commentList(Database &db, qint64 momentId);
// Columns momentJson reads, in its order.
QString momentColumns();

// Friends of the author who may see the moment and did not choose to skip the author's moments.
QList<qint64> momentAudience(Database &db, const MomentRow &moment);
// People concerned by a comment on the moment: the author, whoever it answers and everyone who
// commented or liked before, as long as they may still see the moment; never the actor.
QList<qint64> commentAudience(Database &db, const MomentRow &moment, qint64 parentAuthor, qint64 actor);

} // namespace ovix
