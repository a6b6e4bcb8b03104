// A benchmark's figure against its goal, a ceiling the figure must not pass.
#pragma once

#include <cstdio>

// Whether `value` is within `goal`; when it is not, says so on a line of its
// own, with the figure and the goal, so that the run's exit code has a reason.
inline bool withinGoal(const char *figure, double value, double goal, int decimals = 2)
{
    if (value <= goal)
        return true;
    std::printf("OVER GOAL: %s %.*f, goal <= %.*f\n", figure, decimals, value, decimals, goal);
    std::fflush(stdout);
    return false;
}
