// Playback benchmarks, each beside its reference in the same run:
//  - CPU time over 10 s of playing a 60 s Ogg Vorbis file: the player (opened
//    and started as a user would) against gst-launch-1.0 playbin;
//  - opening a one-hour MP3: the player's open command against a bare playbin preroll;
//  - opening a one-hour VBR MP3 with no Xing frame (half silence, half noise):
//    the same, and the length against the length it was made with.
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
#include <cmath>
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
    if (!makeTone(ogg, 60.0, u"vorbisenc ! oggmux"_s) || !makeTone(mp3, 3600.0, u"lamemp3enc target=bitrate cbr=true bitrate=64 ! id3v2mux"_s)) {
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

    // Open of a one-hour VBR MP3 without a length header: its length is
    // counted from the frames while the pipeline prerolls.
    const QString vbr = dir.filePath(u"hour-vbr.mp3"_s);
    const int halfBuffers = 1800 * 44100 / 1024;
    const double madeMs = 2.0 * halfBuffers * 1024 * 1000 / 44100;
    const QString half = u"audiotestsrc wave=%1 num-buffers=%2 samplesperbuffer=1024 ! "
                         "audio/x-raw,rate=44100,channels=1 ! c. "_s;
    QProcess encode;
    encode.start(u"gst-launch-1.0"_s,
                 QStringList{u"-q"_s}
                     + QProcess::splitCommand(QString(u"concat name=c ! identity single-segment=true ! audioconvert ! "
                                              "lamemp3enc ! filesink location=\"%1\" "_s.arg(vbr)
                                              + half.arg(u"silence"_s).arg(halfBuffers)
                                              + half.arg(u"pink-noise"_s).arg(halfBuffers))));
    QFile vbrFile(vbr);
    if (!encode.waitForFinished(300000) || encode.exitCode() != 0 || !vbrFile.open(QIODevice::ReadOnly)) {
        std::printf("NOT MEASURED: open of a one-hour VBR MP3 (could not make it)\n");
        return 1;
    }
    // GStreamer's encoder writes no Xing frame: the first frame holds sound.
    const QByteArray firstFrame = vbrFile.read(1024);
    if (firstFrame.contains("Xing") || firstFrame.contains("Info") || firstFrame.contains("VBRI")) {
        std::printf("NOT MEASURED: the one-hour VBR MP3 has a length header\n");
        return 1;
    }
    std::vector<double> vbrOpens, vbrBare;
    int vbrLength = 0;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        Form1->MediaPlayer1->setFileName(vbr);
        Form1->MediaPlayer1->Open();
        vbrLength = Form1->MediaPlayer1->Length();
        Form1->Gauge1->setMaxValue(vbrLength);
        vbrOpens.push_back(t.nsecsElapsed() / 1e6);
        Form1->MediaPlayer1->Close();
        vbrBare.push_back(bareOpen(vbr));
    }
    const double vo = median(vbrOpens), vp = median(vbrBare);
    constexpr double vbrOpenGoal = 1.5;
    constexpr double lengthGoalMs = 500;
    const double lengthError = std::abs(vbrLength - madeMs);
    std::printf("open of a one-hour VBR MP3 without a Xing frame: kavro %.1f ms, bare playbin preroll %.1f ms, ratio "
                "%.2f (goal <= %.2f); length %d ms, made %.0f ms, off by %.0f ms (goal <= %.0f)\n",
                vo, vp, vo / vp, vbrOpenGoal, vbrLength, madeMs, lengthError, lengthGoalMs);
    within = withinGoal("open ratio of a one-hour VBR MP3", vo / vp, vbrOpenGoal) && within;
    within = withinGoal("length error (ms) of a one-hour VBR MP3", lengthError, lengthGoalMs, 0) && within;
    return within ? 0 : 1;
}
