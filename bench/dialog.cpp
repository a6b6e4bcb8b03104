// Open dialog benchmark: the time from the Ins key to the open dialog's first
// paint, its first and its second showing in one run, and the longest time
// the program was deaf while each showing lasted, for the player and for a
// bare Qt program showing Qt's file dialog, in turn, median of N runs each;
// besides, the longest step of the work the player does ahead after its first
// paint, and (for information) its longest stall between that paint and the
// first Ins. Each run starts with an empty configuration folder, as at a
// first start.
#include "goal.h"
#include "marks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

QString run(const QStringList &command)
{
    QProcess p;
    p.start(command.first(), command.mid(1));
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A started program and the marks it has printed ("name nanoseconds" lines).
class Marked
{
public:
    explicit Marked(const QString &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        // The player watches its stalls only when asked (the watch costs CPU).
        env.insert(QStringLiteral("KAVRO_BENCH_STALLS"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
    }
    ~Marked()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 pid() const { return m_process.processId(); }

    // The value of the `count`th mark `name` (from 1), waiting for it up to 20 s; -1 if none.
    qint64 wait(const QByteArray &name, int count = 1)
    {
        QElapsedTimer waited;
        waited.start();
        while (m_marks.value(name).size() < count && waited.elapsed() < 20000) {
            if (!m_process.waitForReadyRead(int(20000 - waited.elapsed())))
                break;
            m_out += m_process.readAllStandardOutput();
            for (qsizetype end; (end = m_out.indexOf('\n')) >= 0; m_out.remove(0, end + 1)) {
                const QList<QByteArray> parts = m_out.left(end).split(' ');
                if (parts.size() == 2)
                    m_marks[parts[0]].append(parts[1].toLongLong());
            }
        }
        return m_marks.value(name).value(count - 1, -1);
    }
    // Every mark `name` read so far.
    QList<qint64> all(const QByteArray &name) const { return m_marks.value(name); }

private:
    QTemporaryDir m_config;
    QProcess m_process;
    QByteArray m_out;
    QHash<QByteArray, QList<qint64>> m_marks;
};

struct Figures
{
    // Ins to the dialog's first paint; the longest stall while each showing
    // lasted (from Ins to Esc); the longest stall before the first Ins; the
    // longest step of the work done ahead before the first Ins.
    double paint[2] = {-1, -1}, shown[2] = {-1, -1}, before = -1, step = 0;
};

// One run: start, wait for the first paint and then a while, Ins, Esc, Ins, Esc.
Figures measure(const QString &program, int settleMs)
{
    Figures f;
    Marked p(program);
    if (p.wait("first-paint") < 0)
        return f;
    const QString window = run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(p.pid()), QStringLiteral("--name"),
                                QStringLiteral("^Kavro$")})
                               .section(u'\n', 0, 0);
    if (window.isEmpty())
        return f;
    QThread::msleep(settleMs);
    for (int i = 1; i <= 2; ++i) {
        run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QThread::msleep(100);
        // From the moment the key goes out: a program busy elsewhere takes it late.
        const qint64 sent = nowNs();
        run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Insert")});
        const qint64 paint = p.wait("dialog-paint", i);
        if (paint < 0)
            return f;
        f.paint[i - 1] = (paint - sent) / 1e6;
        if (i == 1) {
            f.before = p.wait("longest-stall", 1) / 1e6;
            for (const qint64 ns : p.all("ahead-step"))
                f.step = std::max(f.step, ns / 1e6);
        }
        // What the dialog does once shown (listing the folder, its icons)
        // happens meanwhile.
        QThread::msleep(1000);
        run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Escape")});
        if (p.wait("dialog-hide", i) < 0)
            return f;
        f.shown[i - 1] = p.wait("longest-stall", 2 * i) / 1e6;
        QThread::msleep(300);
    }
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    switchBenchMarksOn();
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // figures with a decimal point, whatever the language
    // bench_dialog [RUNS [SETTLE_MS [PROGRAM]]]
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    // How long after the first paint Ins is pressed: the player's work after
    // its first paint (the web engine, what it prepares for the dialog) is
    // done by then, and the stall figure covers that time.
    const int settleMs = argc > 2 ? std::max(0, atoi(argv[2])) : 2500;
    const QString programs[] = {argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(KAVRO_APP),
                                QStringLiteral(REF_APP)};
    // [program][figure]: Ins to paint (first, second showing), longest stall
    // while shown (first, second), longest stall before the first Ins.
    std::vector<double> v[2][5], steps;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const Figures f = measure(programs[k], settleMs);
            const double all[5] = {f.paint[0], f.paint[1], f.shown[0], f.shown[1], f.before};
            if (std::count_if(std::begin(all), std::end(all), [](double x) { return x < 0; })) {
                std::fprintf(stderr, "dialog: a run of %s showed no dialog\n", qPrintable(programs[k]));
                return 1;
            }
            for (int j = 0; j < 5; ++j)
                v[k][j].push_back(all[j]);
            if (k == 0)
                steps.push_back(f.step);
        }
    }
    double m[2][5];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 5; ++j)
            m[k][j] = median(v[k][j]);
    constexpr double goal = 150, stepGoal = 50;
    std::printf("open dialog, Ins to its first paint: kavro first %.1f ms, second %.1f ms; "
                "bare QFileDialog first %.1f ms, second %.1f ms (goal <= %.0f ms)\n"
                "open dialog, longest stall from Ins to Esc: kavro first %.1f ms, second %.1f ms; "
                "bare QFileDialog first %.1f ms, second %.1f ms (goal <= %.0f ms)\n"
                "longest stall from the first paint to the first Ins: kavro %.1f ms, bare %.1f ms; "
                "longest step of kavro's work done ahead %.1f ms, worst run %.1f ms (goal <= %.0f ms); "
                "median of %d runs each\n",
                m[0][0], m[0][1], m[1][0], m[1][1], goal, m[0][2], m[0][3], m[1][2], m[1][3], goal, m[0][4],
                m[1][4], median(steps), *std::max_element(steps.begin(), steps.end()), stepGoal, runs);
    bool within = withinGoal("open dialog, Ins to first paint, first showing (ms)", m[0][0], goal, 1);
    within = withinGoal("open dialog, Ins to first paint, second showing (ms)", m[0][1], goal, 1) && within;
    within = withinGoal("open dialog, longest stall, first showing (ms)", m[0][2], goal, 1) && within;
    within = withinGoal("open dialog, longest stall, second showing (ms)", m[0][3], goal, 1) && within;
    within = withinGoal("longest step of the work done ahead (ms)", median(steps), stepGoal, 1) && within;
    return within ? 0 : 1;
}
