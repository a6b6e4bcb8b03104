// What the playback benchmarks measure a process by: its CPU time, read from the kernel, and medians.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>

#include <algorithm>
#include <vector>

// CPU seconds a process's threads have run, to the nanosecond: the sum of the
// first field of each thread's schedstat. (The clock ticks of /proc/PID/stat
// come in 10 ms steps, too coarse for the 0.1 to 0.2 s a 10 s window holds.)
inline double cpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    bool any = false;
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly)) {
            ns += f.readAll().split(' ').value(0).toDouble();
            any = true;
        }
    }
    return any ? ns / 1e9 : -1;
}

// The CPU seconds a process spends over the next `seconds` of real time.
inline double cpuOver(qint64 pid, int seconds)
{
    const double start = cpuSeconds(pid);
    QThread::sleep(seconds);
    return cpuSeconds(pid) - start;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
