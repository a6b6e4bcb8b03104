// Video benchmark, each figure beside its references from the same run, on a
// 1280x720 30 fps VP8 WebM with sound (a moving pattern), all playing to the
// same private sound server:
//  - CPU of the whole process over 10 s of playback: the player (opened and
//    started as a user would) against gst-launch-1.0 playbin showing the same
//    file through ximagesink (pictures put into an X window from memory, as
//    the player's window does), and against mpv --vo=x11; and, printed beside
//    them, the playback reference with a bare Qt video window (bench_ref_player
//    --video), what any Qt program showing pictures this way costs;
//  - pictures: none that the sink handed over in those 10 s may go unshown
//    (the player prints its counts every second while its marks are on);
//  - time from the play command to the first picture in the window, against
//    the same for gst-launch-1.0 playbin (from its start: it plays at once).
#include "../tests/common/soundserver.h"
#include "../tests/common/xtools.h"
#include "goal.h"
#include "marks.h"
#include "measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRuns = 5;

// The process's visible window that shows the pattern's picture: a window
// whose middle, a third of the way down, has one of the bars' colours.
bool showsPicture(qint64 pid)
{
    const QStringList ids = xt::run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                                                   QString::number(pid), u""_s})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(id.toULongLong())).toImage();
        if (shot.width() < 640 || shot.height() < 360)
            continue;
        const QRgb c = shot.pixel(shot.width() / 2, shot.height() / 3);
        const int high = qMax(qRed(c), qMax(qGreen(c), qBlue(c)));
        if (high > 150)
            return true;
    }
    return false;
}

// Milliseconds until `pid` shows the picture (-1: not within 10 s).
qint64 untilPicture(qint64 pid, const QElapsedTimer &since)
{
    return xt::waitFor([&] { return showsPicture(pid); }, 10000) ? since.elapsed() : -1;
}

struct Run
{
    double cpu = -1;
    qint64 firstPictureMs = -1;
    // Pictures handed over and not shown while the CPU was measured; -1: the
    // player told no counts.
    qint64 delivered = -1, skipped = -1;
};

// The player's latest counts in `marks`: pictures handed over, and not shown.
std::pair<qint64, qint64> lastCounts(const QString &marks)
{
    std::pair<qint64, qint64> counts{-1, -1};
    auto it = QRegularExpression(u"pictures delivered (\\d+) skipped (\\d+)"_s).globalMatch(marks);
    while (it.hasNext()) {
        const auto m = it.next();
        counts = {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
    }
    return counts;
}

// The player: Ins, the file's path, Return, Ctrl+P; the first picture, then
// 10 s of playback; then it is closed and tells what it showed.
Run player(const QString &file, const SoundServer &sound)
{
    Run run;
    xt::Player p({}, {sound.environment()});
    if (!p.openFile(file))
        return run;
    p.activate();
    QElapsedTimer t;
    t.start();
    xt::run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"ctrl+p"_s});
    run.firstPictureMs = untilPicture(p.process().processId(), t);
    QThread::msleep(1000);
    const auto before = lastCounts(p.errors());
    run.cpu = cpuOver(p.process().processId(), 10);
    const auto after = lastCounts(p.errors());
    if (before.first >= 0 && after.first >= 0) {
        run.delivered = after.first - before.first;
        run.skipped = after.second - before.second;
    }
    // How each picture not shown went (over the whole playback).
    for (const QString &line : p.errors().split(u'\n'))
        if (line.contains(u"picture not shown"_s))
            std::printf("%s\n", qPrintable(line));
    xt::closeWindow(p.window());
    p.waitExit(10000);
    return run;
}

// A reference program that starts playing at once.
Run reference(const QString &program, const QStringList &args, const SoundServer &sound, bool timeFirstPicture)
{
    Run run;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PULSE_SERVER"_s, sound.environment().section(u'=', 1));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted())
        return run;
    if (timeFirstPicture)
        run.firstPictureMs = untilPicture(p.processId(), t);
    QThread::msleep(timeFirstPicture ? 1000 : 1500);
    run.cpu = cpuOver(p.processId(), 10);
    p.kill();
    p.waitForFinished();
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    switchBenchMarksOn();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"moving.webm"_s);
    QProcess make;
    const QString pipeline = u"-q videotestsrc pattern=smpte horizontal-speed=4 num-buffers=540 "
                                      "! video/x-raw,width=1280,height=720,framerate=30/1 ! vp8enc deadline=1 "
                              "cpu-used=8 target-bitrate=2000000 ! queue ! mux. audiotestsrc num-buffers=780 "
                              "! audioconvert ! vorbisenc ! queue ! mux. webmmux name=mux ! filesink location="_s + file;
    make.start(u"gst-launch-1.0"_s, QProcess::splitCommand(pipeline));
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        std::fprintf(stderr, "video: could not make the test file\n");
        return 1;
    }
    SoundServer sound;
    if (!sound.start()) {
        std::fprintf(stderr, "video: no sound server: %s\n", qPrintable(sound.log()));
        return 1;
    }
    const QString uri = QUrl::fromLocalFile(file).toString();
    std::vector<double> ours, playbin, mpv, bare, oursFirst, playbinFirst;
    quint64 delivered = 0, skipped = 0;
    bool counted = true;
    for (int i = 0; i < kRuns; ++i) {
        const Run a = player(file, sound);
        const Run b = reference(u"gst-launch-1.0"_s, {u"-q"_s, u"playbin"_s, u"uri="_s + uri, u"video-sink=ximagesink"_s},
                                sound, true);
        const Run c = reference(u"mpv"_s, {u"--no-config"_s, u"--vo=x11"_s, u"--ao=pulse"_s, file}, sound, false);
        const Run d = reference(QStringLiteral(REF_PLAYER), {u"--video"_s, file}, sound, false);
        ours.push_back(a.cpu);
        playbin.push_back(b.cpu);
        mpv.push_back(c.cpu);
        bare.push_back(d.cpu);
        oursFirst.push_back(double(a.firstPictureMs));
        playbinFirst.push_back(double(b.firstPictureMs));
        if (a.delivered >= 0) {
            delivered += quint64(a.delivered);
            skipped += quint64(a.skipped);
        } else {
            counted = false;
        }
        std::printf("run %d: CPU kavro %.3f s, playbin %.3f s, mpv %.3f s, bare Qt video window %.3f s; "
                    "first picture kavro %lld ms, playbin %lld ms\n",
                    i + 1, a.cpu, b.cpu, c.cpu, d.cpu, a.firstPictureMs, b.firstPictureMs);
        std::fflush(stdout);
    }
    const double cpu = median(ours), cpuPlaybin = median(playbin), cpuMpv = median(mpv), cpuBare = median(bare);
    const double first = median(oursFirst), firstPlaybin = median(playbinFirst);
    bool within = true;
    if (cpu <= 0 || cpuPlaybin <= 0 || cpuMpv <= 0 || cpuBare <= 0 || first < 0 || firstPlaybin <= 0 || !counted) {
        std::printf("NOT MEASURED: a program did not run, or showed no picture, or the player told no counts\n");
        within = false;
    }
    std::printf("CPU over 10 s of 720p video: kavro %.3f s, playbin (ximagesink) %.3f s, ratio %.2f (goal <= 1.10); "
                "mpv (x11) %.3f s, ratio %.2f (goal <= 1.00)\n",
                cpu, cpuPlaybin, cpu / cpuPlaybin, cpuMpv, cpu / cpuMpv);
    std::printf("the same work in a bare Qt program: %.3f s, %.2f x playbin; kavro %.2f x it\n", cpuBare,
                cpuBare / cpuPlaybin, cpu / cpuBare);
    std::printf("pictures over the measured 10 s: %llu handed over by the sink, %llu not shown (goal 0)\n", delivered,
                skipped);
    std::printf("play to first picture: kavro %.0f ms, playbin %.0f ms, ratio %.2f (goal <= 1.20)\n", first,
                firstPlaybin, first / firstPlaybin);
    within = withinGoal("CPU ratio to playbin over 10 s of 720p video", cpu / cpuPlaybin, 1.10) && within;
    within = withinGoal("CPU ratio to mpv over 10 s of 720p video", cpu / cpuMpv, 1.00) && within;
    within = withinGoal("pictures not shown", double(skipped), 0, 0) && within;
    within = withinGoal("ratio of the time to the first picture", first / firstPlaybin, 1.20) && within;
    return within ? 0 : 1;
}
