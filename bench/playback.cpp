// Playback benchmarks, each beside its reference in the same run:
//  - CPU time over 10 s of playing a 60 s Ogg Vorbis file: the player (opened
//    and started as a user would) against gst-launch-1.0 playbin;
//  - opening a one-hour MP3: the player's open command against a bare playbin preroll.
#include "platform/app/application.h"
#include "platform/graphics/graphics.h"
#include "player/SDIMAIN.h"
#include "../tests/common/media.h"
#include "../tests/common/xtools.h"
#include "goal.h"
#include "measure.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gst/gst.h>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

// The player: Ins, the file's path, Return, Ctrl+P, then 10 s of playback.
static double playerCpu(const QString &file)
{
    xt::Player player;
    player.activate();
    player.keys(u"Insert"_s);
    xt::waitWindow(u"Открыть файл мультимедиа"_s, player.process().processId());
    xt::typeText(file);
    xt::run(u"xdotool"_s, {u"key"_s, u"Return"_s});
    QThread::msleep(500);
    player.activate();
    player.keys(u"ctrl+p"_s);
    QThread::msleep(1000);
    return cpuOver(player.process().processId(), 10);
}

// A program that starts playing at once, after its first 1.5 s.
static double programCpu(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    QThread::msleep(1500);
    const double cpu = cpuOver(p.processId(), 10);
    p.kill();
    p.waitForFinished();
    return cpu;
}

// A bare playbin brought to PAUSED (prerolled), in milliseconds.
static double bareOpen(const QString &file)
{
    QElapsedTimer t;
    t.start();
    GstElement *pipeline = gst_element_factory_make("playbin", nullptr);
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
    g_object_set(pipeline, "uri", uri.constData(), nullptr);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *msg = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                 GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    gint64 duration = 0;
    gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration);
    const double ms = t.nsecsElapsed() / 1e6;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ms;
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TPicture::RegisterPngAndJpeg();
    gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    const QString ogg = dir.filePath(u"minute.ogg"_s);
    const QString mp3 = dir.filePath(u"hour.mp3"_s);
    if (!makeTone(ogg, 60.0, u"vorbisenc ! oggmux"_s) || !makeTone(mp3, 3600.0, u"lamemp3enc bitrate=64 ! id3v2mux"_s)) {
        std::fprintf(stderr, "playback: could not make the test files\n");
        return 1;
    }
    // CPU: the three in turn, five runs each.
    std::vector<double> ours, ref, pipeline;
    for (int i = 0; i < 5; ++i) {
        ours.push_back(playerCpu(ogg));
        ref.push_back(programCpu(QStringLiteral(REF_PLAYER), {ogg}));
        pipeline.push_back(programCpu(u"gst-launch-1.0"_s,
                                  {u"-q"_s, u"playbin"_s, u"uri="_s + QUrl::fromLocalFile(ogg).toString()}));
    }
    const double a = median(ours), b = median(ref), c = median(pipeline);
    constexpr double cpuGoal = 1.05;
    std::printf("CPU over 10 s of Ogg playback: kavro %.3f s; reference player %.3f s, ratio %.2f (goal <= %.2f); "
                "bare playbin %.3f s, ratio %.2f\n",
                a, b, b > 0 ? a / b : 0.0, cpuGoal, c, c > 0 ? a / c : 0.0);
    bool within = false;
    if (a <= 0 || b <= 0 || c <= 0) // a process that had gone (or never ran) leaves no figure to judge
        std::printf("NOT MEASURED: CPU over 10 s of Ogg playback\n");
    else
        within = withinGoal("CPU ratio to the reference player over 10 s of Ogg playback", a / b, cpuGoal);

    // Open of a one-hour MP3: the player's open (and length) against a bare preroll.
    Application->CreateForm(Form1);
    std::vector<double> opens, bare;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        Form1->MediaPlayer1->setFileName(mp3);
        Form1->MediaPlayer1->Open();
        Form1->Gauge1->setMaxValue(Form1->MediaPlayer1->Length());
        opens.push_back(t.nsecsElapsed() / 1e6);
        Form1->MediaPlayer1->Close();
        bare.push_back(bareOpen(mp3));
    }
    const double o = median(opens), p = median(bare);
    constexpr double openGoal = 1.10;
    std::printf("open of a one-hour MP3: kavro %.1f ms, bare playbin preroll %.1f ms, ratio %.2f (goal <= %.2f)\n", o,
                p, o / p, openGoal);
    within = withinGoal("open ratio of a one-hour MP3", o / p, openGoal) && within;
    return within ? 0 : 1;
}
