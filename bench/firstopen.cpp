// First open benchmark: the longest time the player's windows could neither
// paint nor take input (the UI thread reached neither its event loop, seen by
// a 5 ms timer, nor a repaint), from the player window's first paint to the
// end of the first open of a file. Run with GStreamer's registry new
// (GST_REGISTRY names a file that does not exist yet, as after a first start
// or an upgrade of the plug-ins: GStreamer scans every plug-in) beside the
// same with the registry ready, each run a process of its own with the whole
// window set, as the program builds it; median of N runs each.
// Goal: the new registry's figure at most 1.2 times the ready one's.
#include "goal.h"

#include "about/unit2.h"
#include "platform/app/application.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/graphics.h"
#include "player/SDIMAIN.h"
#include "webpages/Unit4.h"
#include "webpages/Unit8.h"
#include "webpages/unit3.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Counts the longest gap between two moments the UI thread was free to paint
// or to take input.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        qApp->installEventFilter(this);
    }
    ~StallWatch() override { qApp->removeEventFilter(this); }
    double longestMs()
    {
        tick();
        return m_longest / 1e6;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            tick();
        return false;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestAt = m_last;
        }
        // Every long gap, with where it began, when asked (to find what stalls).
        if (m_listGaps && now - m_last > 30'000'000)
            std::fprintf(stderr, "firstopen: gap of %.1f ms from %.1f ms after the paint\n", (now - m_last) / 1e6, m_last / 1e6);
        m_last = now;
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0, m_longest = 0, m_longestAt = 0;
    const bool m_listGaps = qEnvironmentVariableIsSet("KAVRO_BENCH_GAPS");

public:
    double longestAtMs() const { return m_longestAt / 1e6; }
};

// One run, in this process: the program's start, then, from the first paint,
// the watch; the open; the figure on standard output.
int child(int argc, char *argv[], const QString &file)
{
    TApplication app(argc, argv);
    std::unique_ptr<StallWatch> watch;
    QObject::connect(&app, &TApplication::mainFormPainted, &app, [&] {
        watch = std::make_unique<StallWatch>();
        // The user opens a file at once: what the program started after the
        // paint (the web engine, GStreamer's start) is still under way.
        QTimer::singleShot(0, &app, [&] {
            try {
                Form1->MediaPlayer1->setFileName(file);
                Form1->MediaPlayer1->Open();
            } catch (const Exception &e) {
                std::fprintf(stderr, "firstopen: %s\n", qPrintable(e.message()));
                std::_Exit(2);
            }
            std::printf("stall %.3f\n", watch->longestMs());
            std::fprintf(stderr, "firstopen: longest stall %.1f ms, from %.1f ms after the paint\n", watch->longestMs(),
                         watch->longestAtMs());
            std::fflush(stdout);
            Application->Terminate();
        });
    });
    return app.start([] {
        TPicture::RegisterPngAndJpeg();
        Application->setTitle(u"Kavro"_s);
        Application->CreateForm(Form1);
        Application->CreateForm(AboutBox);
        Application->CreateForm(Form3);
        Application->CreateForm(Form4);
        Application->CreateForm(Form8);
    });
}

// The figure of one child run with the registry `registry`; -1 when it failed.
double run(const QString &self, const QString &file, const QString &registry)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"GST_REGISTRY"_s, registry);
    // Nothing of the user's: no page address reaches the network.
    env.insert(u"http_proxy"_s, u"http://127.0.0.1:9"_s);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {u"child"_s, file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("stall "))
            return line.mid(6).toDouble();
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]));
    std::setlocale(LC_NUMERIC, "C");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString self = QString::fromLocal8Bit(argv[0]);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"tone.ogg"_s);
    QProcess make;
    make.start(u"gst-launch-1.0"_s, {u"-q"_s, u"audiotestsrc"_s, u"num-buffers=50"_s, u"!"_s, u"vorbisenc"_s, u"!"_s,
                                     u"oggmux"_s, u"!"_s, u"filesink"_s, u"location="_s + file});
    if (!make.waitForFinished(30000) || make.exitCode() != 0) {
        std::fprintf(stderr, "firstopen: could not make the test file\n");
        return 1;
    }
    // A registry made once, ready for the runs that find one.
    const QString ready = dir.filePath(u"ready.bin"_s);
    if (run(self, file, ready) < 0) {
        std::fprintf(stderr, "firstopen: the player could not open the test file\n");
        return 1;
    }
    std::vector<double> fresh, kept;
    for (int i = 0; i < runs; ++i) {
        const double a = run(self, file, dir.filePath(u"new-%1.bin"_s.arg(i)));
        const double b = run(self, file, ready);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "firstopen: a run failed\n");
            return 1;
        }
        fresh.push_back(a);
        kept.push_back(b);
    }
    const double a = median(fresh), b = median(kept);
    std::printf("first open, longest stall from the first paint to its end: new registry %.1f ms, "
                "ready registry %.1f ms, ratio %.2f (goal <= 1.20); median of %d runs each\n",
                a, b, a / b, runs);
    return withinGoal("first open with a new registry, stall ratio", a / b, 1.2) ? 0 : 1;
}
