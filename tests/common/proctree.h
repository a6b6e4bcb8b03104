// The processor time a process and the processes it started (at any depth)
// have taken, and which of them are alive, read from /proc: for tests of
// what a program and its helper processes (the web engine's) cost when idle.
#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <unistd.h>

struct ProcessTree
{
    QList<qint64> pids;   // below the root, at any depth
    qint64 ticks = 0;     // utime + stime of the root (when counted) and those, in clock ticks

    // The processes below `root` and the time they (and `root`, if `withRoot`) took.
    static ProcessTree of(qint64 root, bool withRoot = true)
    {
        QHash<qint64, qint64> parent, ticks;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!number || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            parent.insert(pid, fields.value(1).toLongLong());
            ticks.insert(pid, fields.value(11).toLongLong() + fields.value(12).toLongLong());
        }
        ProcessTree tree;
        for (auto it = ticks.cbegin(); it != ticks.cend(); ++it) {
            qint64 p = it.key();
            if (p == root) {
                tree.ticks += withRoot ? it.value() : 0;
                continue;
            }
            for (int depth = 0; depth < 64 && p > 1; ++depth)
                if ((p = parent.value(p)) == root) {
                    tree.ticks += it.value();
                    tree.pids << it.key();
                    break;
                }
        }
        return tree;
    }

    // The share of one core taken between two readings `ms` apart, in per cent.
    static double cpu(const ProcessTree &before, const ProcessTree &after, qint64 ms)
    {
        return 100.0 * double(after.ticks - before.ticks) / double(::sysconf(_SC_CLK_TCK)) / (double(ms) / 1000.0);
    }
};

// Whether process `pid` is alive (a zombie is not).
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}
