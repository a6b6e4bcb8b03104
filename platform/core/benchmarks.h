// Benchmark marks: what the benchmarks (bench/) read of a running program,
// which is the program as shipped. The marks are lines on its standard
// streams, printed with printf in the formats the benchmarks parse (not
// through Qt's message handler, which may send them to the journal), and only
// while the logging category "kavro.bench" has its debug messages on:
// QT_LOGGING_RULES="kavro.bench.debug=true", which the benchmarks set for the
// programs they start. Off by default; then each mark costs a flag's test.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(benchMarks)

inline bool benchMarksOn()
{
    return benchMarks().isDebugEnabled();
}
