// The benchmarks' logging category, off unless switched on.
#include "platform/core/benchmarks.h"

Q_LOGGING_CATEGORY(benchMarks, "kavro.bench", QtInfoMsg)
