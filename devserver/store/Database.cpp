/*
 * Wraps one named QtSql SQLite connection. open configures the connection. prepare, run, exec,
 * scalar and insert bind values by position and turn any failure into DbError. begin, commit and
 * rollback drive the transactions that Transaction scopes.
 */
#include "store/Database.h"

#include <QSqlError>
#include <QUuid>

namespace ovix {

// A per-instance UUID name keeps each object's connection separate in Qt's connection registry, so
// a second Database on the same file does not take over the first one's connection.
Database::Database() : m_name(QStringLiteral("ovix-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Database::~Database()
{
    if (m_db.isValid()) {
        m_db.close();
        // The handle is dropped before removeDatabase, because Qt warns about a connection that a
        // QSqlDatabase object still refers to.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

void Database::open(const QString &filePath)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(filePath);
    if (!m_db.open())
        throw DbError("cannot open database: " + m_db.lastError().text().toStdString());
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

QSqlQuery Database::prepare(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.prepare(sql))
        throw DbError("prepare failed: " + query.lastError().text().toStdString() + " in " + sql.toStdString());
    return query;
}

void Database::run(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        // A null QString would bind as SQL NULL; our text columns hold "" for "nothing".
        const QVariant &value = values[i];
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, value);
    }
    if (!query.exec())
        throw DbError("statement failed: " + query.lastError().text().toStdString() + " in " +
                      query.lastQuery().toStdString());
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = prepare(sql);
    run(query, values);
    return query;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    // A query with no rows gives an invalid QVariant, which callers can tell apart from a stored 0
    // or empty string.
    return query.next() ? query.value(0) : QVariant();
}

qint64 Database::insert(const QString &sql, const QVariantList &values)
{
    return exec(sql, values).lastInsertId().toLongLong();
}

void Database::begin()
{
    if (!m_db.transaction())
        throw DbError("begin failed: " + m_db.lastError().text().toStdString());
}

void Database::commit()
{
    if (!m_db.commit())
        throw DbError("commit failed: " + m_db.lastError().text().toStdString());
}

// Unlike begin and commit, this never throws, so Transaction's destructor can call it while a
// DbError is unwinding.
void Database::rollback() { m_db.rollback(); }

} // namespace ovix
