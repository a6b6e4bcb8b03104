// Start-up benchmark: time from exec to the first paint of the main window, for
// the player and for three bare Qt references (a frameless window, the same
// drawing one text, and the same with shared GL contexts), in turn, median of
// N runs each. The goal is against the bare window drawing "0%": the player
// must draw that text, and the fonts any text needs cost more than the rest.
#include "goal.h"
#include "marks.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

static qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// One start: milliseconds from starting the process to its first-paint mark.
static double measure(const QString &program, const QStringList &args = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 start = nowNs();
    p.start(program, args);
    double ms = -1;
    QByteArray out;
    while (p.waitForReadyRead(20000)) {
        out += p.readAllStandardOutput();
        const int at = out.indexOf("first-paint ");
        const int end = out.indexOf('\n', at);
        if (at >= 0 && end > at) {
            ms = (out.mid(at + 12, end - at - 12).toLongLong() - start) / 1e6;
            break;
        }
    }
    p.kill();
    p.waitForFinished();
    return ms;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int main(int argc, char *argv[])
{
    switchBenchMarksOn();
    QCoreApplication app(argc, argv);
    // bench_startup [RUNS [PROGRAM [REFERENCE]]]: other programs for an A/B
    // comparison (two builds of the player, say); both must print the mark.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KAVRO_APP);
    const QString reference = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(REF_APP);
    // The player and three references, in turn: the bare window, the same
    // drawing "0%" (the goal's measure: what any text costs, the fonts), and
    // the same sharing GL contexts.
    struct Series
    {
        QString program;
        QStringList args;
        std::vector<double> ms;
    } series[] = {{program, {}, {}},
                  {reference, {}, {}},
                  {reference, {QStringLiteral("--text")}, {}},
                  {reference, {QStringLiteral("--share-gl")}, {}}};
    // One warm-up each so that all start from a warm file cache.
    for (const Series &s : series)
        measure(s.program, s.args);
    for (int i = 0; i < runs; ++i)
        for (Series &s : series)
            s.ms.push_back(measure(s.program, s.args));
    for (const Series &s : series) {
        if (std::count(s.ms.begin(), s.ms.end(), -1.0)) {
            std::fprintf(stderr, "startup: a run showed no first paint\n");
            return 1;
        }
    }
    const double a = median(series[0].ms), b = median(series[1].ms), t = median(series[2].ms),
                 c = median(series[3].ms);
    // The player must draw "0%": the bare window drawing it is the floor.
    constexpr double goal = 1.10;
    std::printf("first paint: kavro %.1f ms; bare window drawing \"0%%\" %.1f ms, ratio %.2f (goal <= %.2f); "
                "bare window %.1f ms, ratio %.2f; "
                "bare window sharing GL contexts %.1f ms, ratio %.2f; %d runs each\n",
                a, t, a / t, goal, b, a / b, c, a / c, runs);
    return withinGoal("first paint ratio to the bare window drawing \"0%\"", a / t, goal) ? 0 : 1;
}
