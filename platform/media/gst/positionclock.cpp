// PositionClock: when a reading is a query and when it is carried forward (the rules are in the header).
#include "platform/media/gst/positionclock.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
// How long a carried-forward position is trusted before the next query.
constexpr std::int64_t CarryMs = 1000;
// The shortest span over which the pace of playback is judged.
constexpr std::int64_t PaceSpanMs = 300;
// How far a query may lag what was carried forward without moving it back.
constexpr int LagMs = 50;
} // namespace

PositionClock::PositionClock(Query query, Clock clock) : m_query(std::move(query)), m_clock(std::move(clock)) {}

PositionClock::Clock PositionClock::steadyClock()
{
    return [] {
        using namespace std::chrono;
        return std::int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

void PositionClock::started()
{
    m_anchored = false;
}

void PositionClock::reset()
{
    m_lastMs = 0;
    m_anchored = false;
    m_flowing = false;
}

int PositionClock::read(bool playing)
{
    const std::int64_t now = m_clock();
    const bool anchored = playing && m_anchored;
    if (anchored && m_flowing && now - m_anchorAt < CarryMs) {
        const int carried = m_anchorMs + int(now - m_anchorAt);
        m_lastMs = std::max(m_lastMs, carried);
        return m_lastMs;
    }
    const std::optional<int> queried = m_query();
    if (!queried)
        return m_lastMs;
    const bool lagging = anchored && m_flowing && *queried < m_lastMs && m_lastMs - *queried < LagMs;
    if (!lagging)
        m_lastMs = *queried;
    if (!playing) {
        m_anchored = false;
        m_flowing = false;
    } else if (!anchored) {
        m_anchored = true;
        m_flowing = false;
        m_anchorMs = *queried;
        m_anchorAt = now;
    } else if (now - m_anchorAt >= PaceSpanMs) {
        const double rate = double(*queried - m_anchorMs) / double(now - m_anchorAt);
        m_flowing = rate > 0.95 && rate < 1.05;
        m_anchorMs = *queried;
        m_anchorAt = now;
    }
    return m_lastMs;
}
