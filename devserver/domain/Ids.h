#pragma once
#include <QtGlobal>

namespace ovix {

class Database;

// 64-bit server ids: milliseconds * 1000 + a counter, strictly increasing across restarts and
// still exact as a JavaScript number (below 2^53 for centuries).
class IdGenerator {
public:
    explicit IdGenerator(Database &db);
    qint64 next();

private:
    qint64 m_last = 0;
};

qint64 nowMs();

} // namespace ovix
