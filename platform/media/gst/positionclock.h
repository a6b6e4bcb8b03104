// PositionClock: the playback position, carried forward by a monotonic clock between the pipeline's position queries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// A position query walks the whole pipeline (tens of microseconds, taken ten
// times a second by the progress tick), so while playback is seen to flow at
// the clock's pace the position is carried forward from a query by the time
// since, and asked again every second. The rules:
//
// - Paused or stopped, every reading is a query, taken as it is.
// - The first reading after playback starts (play, resume) is a query and the
//   anchor of this stretch of playing. A query 300 ms or more after the anchor
//   tells whether the position moved at the clock's pace (within 5 %): it is
//   flowing or not, and that query is the new anchor.
// - Flowing, a reading less than a second after the anchor is the anchor's
//   position plus the time since, without a query; from a second on, it is a
//   query again (which re-checks the pace).
// - Playing, the position does not go back: not when carried forward, and not
//   for a query less than 50 ms behind while flowing (a query lags the clock).
// - A query that fails leaves the position where it was.
// - reset() puts it at 0 (open, close, a rewind).
//
// The position is not clamped to the length: the caller knows the length.
class PositionClock
{
public:
    // Monotonic milliseconds.
    using Clock = std::function<std::int64_t()>;
    // The pipeline's position in ms; nothing when it cannot tell.
    using Query = std::function<std::optional<int>()>;

    explicit PositionClock(Query query, Clock clock = steadyClock());

    // The system's monotonic clock.
    static Clock steadyClock();

    // Playback starts or resumes: the next reading while playing anchors anew.
    void started();
    // The position is back at 0, and any anchor is gone.
    void reset();
    // The position now; `playing` tells whether playback runs.
    int read(bool playing);

private:
    Query m_query;
    Clock m_clock;
    int m_lastMs = 0;
    // Where a query found playback in this stretch of playing, when, and
    // whether the position has been seen to move at the clock's pace since.
    bool m_anchored = false;
    int m_anchorMs = 0;
    std::int64_t m_anchorAt = 0;
    bool m_flowing = false;
};
