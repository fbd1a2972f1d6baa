/*
 * Seeds the counter from the largest id already stored in messages or offline_records; next then
 * returns whichever is larger, the counter plus one or the current milliseconds times 1000.
 */
#include "domain/Ids.h"

#include "store/Database.h"

#include <QDateTime>

namespace ovix {

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

IdGenerator::IdGenerator(Database &db)
{
    const qint64 messages = db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM messages")).toLongLong();
    const qint64 records = db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM offline_records")).toLongLong();
    m_last = qMax(messages, records);
}

qint64 IdGenerator::next()
{
    m_last = qMax(m_last + 1, nowMs() * 1000);
    return m_last;
}

} // namespace ovix
