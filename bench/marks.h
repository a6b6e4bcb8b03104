// The marks the player prints for the benchmarks (its first paint, the open
// dialog's times, the video's picture counts) come only while its logging
// category "kavro.bench" is on: switched on here, before any program starts,
// for every program the benchmark starts.
#pragma once

#include <QByteArray>
#include <QtGlobal>

inline void switchBenchMarksOn()
{
    QByteArray rules = qgetenv("QT_LOGGING_RULES");
    if (!rules.isEmpty())
        rules += ';';
    rules += QByteArrayLiteral("kavro.bench.debug=true");
    qputenv("QT_LOGGING_RULES", rules);
}
