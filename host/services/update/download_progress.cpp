/*
 * Computes a capped download percentage, builds the JSON progress event, and lets the throttle
 * decide from its last percent and time whether an event goes out.
 */
#include "services/update/download_progress.h"

#include <limits>

namespace ovix {

quint8 downloadPercent(quint64 downloaded, quint64 total)
{
    if (total == 0)
        return 0;
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    // Saturates instead of overflowing: downloaded 50 of total 200 gives 5000 / 200 = 25.
    const quint64 scaled = downloaded > max / 100 ? max : downloaded * 100;
    return quint8(std::min<quint64>(100, scaled / total));
}

QJsonObject progressEvent(quint64 downloaded, quint64 total, quint8 percent)
{
    return {{"downloaded", double(downloaded)}, {"total", double(total)}, {"percent", int(percent)}};
}

bool ProgressThrottle::shouldEmit(quint8 percent, Clock::time_point now)
{
    if (m_lastPercent == percent && now - m_last < kInterval)
        return false;
    m_lastPercent = percent;
    m_last = now;
    return true;
}

} // namespace ovix
