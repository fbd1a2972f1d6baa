#pragma once
// One SQLite connection (QtSql). Every statement is prepared with bound values; a failing
// statement throws DbError so a handler's transaction rolls back and nothing is half-stored.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace ovix {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const QString &filePath);   // throws DbError
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    qint64 insert(const QString &sql, const QVariantList &values = {});   // answers the row id
    // For one statement run many times (rows of a fan-out): prepare once, then run with values.
    QSqlQuery prepare(const QString &sql);
    void run(QSqlQuery &prepared, const QVariantList &values);

    void begin();
    void commit();
    void rollback();

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Rolls back unless commit() was reached.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace ovix
