// Memory benchmark: PSS (and RSS) 3 s after start, summed over the program and
// every helper process it started, for the player and a bare Qt program with
// one web view, side by side, median of several runs.
#include "goal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

struct Usage
{
    // Both figures are sums over every process in the tree, converted from the kB of smaps_rollup
    // to MiB.
    double pssMiB = 0, rssMiB = 0;
};

static qint64 parentOf(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The process name in parentheses may hold spaces or ')', so the split starts two characters
    // after the last ')'. For example, "12 (a b) S 7 ..." becomes "S 7 ...", whose field 1 is the
    // parent 7.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// The process and all its descendants.
static QList<qint64> tree(qint64 root)
{
    QList<qint64> all{root};
    bool grew = true;
    // The /proc listing is read once. Passes repeat until one adds nothing, so a grandchild listed
    // before its parent is caught on a later pass. Non-numeric entries fail the ok check.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    while (grew) {
        grew = false;
        for (const QString &p : pids) {
            bool ok = false;
            const qint64 pid = p.toLongLong(&ok);
            if (ok && !all.contains(pid) && all.contains(parentOf(p))) {
                all << pid;
                grew = true;
            }
        }
    }
    return all;
}

static Usage usage(qint64 root)
{
    Usage u;
    for (qint64 pid : tree(root)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        // A process that has exited or cannot be read adds nothing.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            // simplified() collapses runs of spaces, so "Pss:   2048 kB" splits into three parts
            // and adds 2 MiB.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.value(0) == "Pss:")
                u.pssMiB += parts.value(1).toDouble() / 1024;
            else if (parts.value(0) == "Rss:")
                u.rssMiB += parts.value(1).toDouble() / 1024;
        }
    }
    return u;
}

static Usage measure(const QString &program)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // The program's output is forwarded, but its error output is dropped.
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, {});
    p.waitForStarted();
    QThread::sleep(3);
    const Usage u = usage(p.processId());
    // The program is asked to quit first and is killed only if it is still running after 5 s.
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
    QThread::msleep(500); // let the helpers go
    return u;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // With the five runs that main collects, this picks index 2, the middle value.
    return v[v.size() / 2];
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::vector<double> pss, rss, refPss, refRss;
    // The player and the reference take turns in each round.
    for (int i = 0; i < 5; ++i) {
        const Usage a = measure(QStringLiteral(KAVRO_APP));
        const Usage b = measure(QStringLiteral(REF_APP));
        pss.push_back(a.pssMiB);
        rss.push_back(a.rssMiB);
        refPss.push_back(b.pssMiB);
        refRss.push_back(b.rssMiB);
    }
    constexpr double goal = 1.10;
    // This is the ratio of the two medians, not a median of per-run ratios.
    const double ratio = median(pss) / median(refPss);
    std::printf("memory 3 s after start (PSS, all processes): kavro %.1f MiB, web view reference %.1f MiB, ratio %.2f "
                "(goal <= %.2f); RSS summed: kavro %.1f MiB, reference %.1f MiB\n",
                median(pss), median(refPss), ratio, goal, median(rss), median(refRss));
    return withinGoal("memory (PSS) ratio 3 s after start", ratio, goal) ? 0 : 1;
}
