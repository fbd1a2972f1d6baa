#pragma once

#include <QJsonObject>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace ovix {

// downloaded × 100 / total, capped at 100, with the multiplication saturating; 0 without a total.
quint8 downloadPercent(quint64 downloaded, quint64 total);

QJsonObject progressEvent(quint64 downloaded, quint64 total, quint8 percent);

// Keeps progress traffic bounded: an event when the percent changes or 150 ms have passed since the last one.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{150};

    explicit ProgressThrottle(Clock::time_point now) : m_last(now - std::chrono::seconds(1)) {}

    // Whether to emit now; emitting is recorded.
    bool shouldEmit(quint8 percent, Clock::time_point now);

private:
    Clock::time_point m_last;
    std::optional<quint8> m_lastPercent;
};

} // namespace ovix
